// Windows on the game screen through the scripted run mode: the march window, the battle result
// and the report of time away lie whole inside a 1280 by 720 window and are drawn.
#include <cstdio>
#include <map>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct DialogShot {
    QImage img;
    std::map<QString, QRect> widgets;
    QString out;
};

DialogShot shoot(const QString& dlg, const QString& size) {
    DialogShot s;
    const QString file = QString("/tmp/zz_dlg_%1_%2_%3.png").arg(dlg, size).arg(::getpid());
    const QStringList args{"--test=game", "--screen=" + size, "--out=" + file, "--frames=30", "--dlg=" + dlg};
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
    std::remove(file.toLocal8Bit().constData());
    return s;
}

} // namespace

class DialogShots : public ::testing::TestWithParam<const char*> {};

TEST_P(DialogShots, TheWindowLiesInsideTheScreenOnParchment) {
    const DialogShot s = shoot(GetParam(), "1280x720");
    ASSERT_FALSE(s.img.isNull()) << s.out.toStdString();
    ASSERT_EQ(s.img.size(), QSize(1280, 720));
    ASSERT_TRUE(s.widgets.count("DialogPanel")) << s.out.toStdString();
    const QRect panel = s.widgets.at("DialogPanel");
    EXPECT_TRUE(QRect(QPoint(0, 0), s.img.size()).contains(panel)) << "the window runs off the screen";
    EXPECT_GT(panel.width(), 300);
    EXPECT_GT(panel.height(), 120);
    // The window's paper is light parchment among the dimmed screen.
    int light = 0, all = 0;
    for (int y = panel.top() + 20; y < panel.bottom() - 20; y += 7)
        for (int x = panel.left() + 20; x < panel.right() - 20; x += 7) {
            ++all;
            if (s.img.pixelColor(x, y).lightness() > 170) ++light;
        }
    EXPECT_GT(light, all / 2) << "the window is not drawn";
    const QColor dim = s.img.pixelColor(panel.left() / 2, s.img.height() / 2);
    EXPECT_LT(dim.lightness(), 90) << "the screen behind is dimmed: " << dim.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, DialogShots, ::testing::Values("march", "result", "report"));
