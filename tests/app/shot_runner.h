#pragma once
// Runs the game in the scripted run mode, under Xvfb when it is installed (the screen's own
// pixels, popups included), else on the offscreen platform, and reads back the picture and
// where the run mode says its controls and popups stand.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

namespace shots {

struct Shot {
    QImage img;
    std::map<QString, QRect> widgets;
    std::vector<QRect> popups;
    QString out;
};

inline Shot take(const QString& mode, const QString& size, QStringList extra = {}) {
    Shot s;
    const QString file = QString("/tmp/zz_shot_%1_%2_%3.png").arg(mode, size).arg(::getpid());
    QStringList args{"--test=" + mode, "--screen=" + size, "--out=" + file, "--frames=30"};
    args << extra;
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
        if (w.size() == 5 && w[0] == "popup")
            s.popups.emplace_back(w[1].toInt(), w[2].toInt(), w[3].toInt(), w[4].toInt());
    }
    s.img.load(file);
    if (const char* dir = std::getenv("ZZ_SHOT_DIR"))
        s.img.save(QString(dir) + QString("/%1_%2.png").arg(mode, size));
    std::remove(file.toLocal8Bit().constData());
    return s;
}

} // namespace shots
