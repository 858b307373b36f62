// The seat's town tab in a screenshot of the scripted run mode: the panel at the right edge
// under the top bar, its tab row and a building row inside it, drawn in parchment.
#include <unistd.h>

#include <map>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

struct PanelShot {
    QImage img;
    std::map<QString, QRect> widgets;
    QString out;
};

PanelShot shoot(const QString& size) {
    PanelShot s;
    const QString file = QString("/tmp/zz_panel_%1_%2.png").arg(size).arg(::getpid());
    const QStringList args{"--test=game", "--screen=" + size, "--out=" + file,
                           "--frames=30", "--sel=seat",       "--tab=town"};
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (!xvfb.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "xcb");
        p.setProcessEnvironment(env);
        p.start(xvfb, QStringList{"-a", "-s", "-screen 0 2600x1500x24", ZZ_EXE} + args);
    } else {
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(ZZ_EXE, args);
    }
    if (!p.waitForFinished(120000)) {
        p.kill();
        ADD_FAILURE() << "the run did not end";
        return s;
    }
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : s.out.split('\n')) {
        const QStringList w = line.split(' ', Qt::SkipEmptyParts);
        if (w.size() == 6 && w[0] == "widget")
            s.widgets[w[1]] = QRect(w[2].toInt(), w[3].toInt(), w[4].toInt(), w[5].toInt());
    }
    s.img.load(file);
    QFile::remove(file);
    return s;
}

} // namespace

class PanelShots : public ::testing::TestWithParam<const char*> {};

TEST_P(PanelShots, TheSeatsTownTabShowsItsBuildingRows) {
    const PanelShot s = shoot(GetParam());
    ASSERT_FALSE(s.img.isNull()) << s.out.toStdString();
    for (const char* name : {"TopBar", "PlacePanel", "PanelTabs", "Row_keep"})
        ASSERT_TRUE(s.widgets.count(name)) << name << "\n" << s.out.toStdString();
    const QRect panel = s.widgets.at("PlacePanel"), bar = s.widgets.at("TopBar");
    EXPECT_GE(panel.top(), bar.bottom()) << "under the top bar";
    EXPECT_LE(s.img.width() - panel.right(), s.img.width() / 50) << "at the right edge";
    EXPECT_TRUE(panel.contains(s.widgets.at("PanelTabs")));
    const QRect row = s.widgets.at("Row_keep");
    EXPECT_TRUE(panel.contains(row.center()));
    // Parchment between the row's icon and its button.
    const QColor c = s.img.pixelColor(row.left() + row.width() / 2, row.top() + 2);
    EXPECT_GT(c.lightness(), 150) << c.name().toStdString();
    EXPECT_GT(c.red(), c.blue()) << c.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PanelShots, ::testing::Values("1280x720", "1920x1080", "1024x600"));
