#pragma once
// Runs the game in the scripted run mode, on an Xvfb display of its own when it is installed
// (the screen's own pixels, popups included), else on the offscreen platform, and reads back the
// picture and where the run mode says its controls and popups stand.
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

// How long a run of the game may take: a generous bound, since on a busy machine a run that plays
// battles takes several times its quiet time, and the run mode's own limits count its steps.
inline constexpr int RUN_BOUND_MS = 480000;

struct Shot {
    QImage img;
    std::map<QString, QRect> widgets;
    std::vector<QRect> popups;
    QString out;
    int code = -1; // the run's exit status
};

inline Shot take(const QString& mode, const QString& size, QStringList extra = {}) {
    Shot s;
    const QString file = QString("/tmp/zz_shot_%1_%2_%3.png").arg(mode, size).arg(::getpid());
    QStringList args{"--test=" + mode, "--screen=" + size, "--out=" + file, "--frames=30"};
    args << extra;
    QProcess p, x;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    // No session bus: on a bare display the accessibility bridge would have one started through
    // the display, which hangs now and then when several runs start at once.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zz-no-session-bus");
    // A display of its own: Xvfb picks a free number and writes it once it takes connections
    // (xvfb-run's own pick can hang when several runs start at once).
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    QString display;
    if (!xvfb.isEmpty()) {
        x.start(xvfb, {"-displayfd", "1", "-screen", "0", "2600x1500x24", "-nolisten", "tcp"});
        while (display.isEmpty() && x.waitForReadyRead(30000))
            if (x.canReadLine()) display = QString::fromUtf8(x.readLine()).trimmed();
    }
    if (!display.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", ":" + display);
        env.remove("XAUTHORITY");
    } else {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    p.setProcessEnvironment(env);
    p.start(ZZ_EXE, args);
    const bool ended = p.waitForFinished(RUN_BOUND_MS);
    if (!ended) p.kill();
    if (x.state() != QProcess::NotRunning) {
        x.terminate();
        if (!x.waitForFinished(5000)) x.kill();
    }
    if (!ended) {
        ADD_FAILURE() << "the run did not end";
        return s;
    }
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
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
