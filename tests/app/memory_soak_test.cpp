// The game left running on its game screen for four minutes (ZZ_SOAK_S seconds when set, at least
// two; ZZ_SOAK_S=600 gives the ten-minute run, longer than the test run allows), on the shaded map
// and on the flat one (the program's folder without its shaders, as a build that
// lacked them): its resident memory stays within a tenth of what it was after the first minute.
// And played at 1920 x 1080 by the scripted player (zooms, pans, selections, marches and carts):
// its memory stays within 15 % of what it was after two minutes (ZZ_SOAK_S=1800 for the half-hour
// run). The share of a core each run took is printed, not checked: the machine's load moves it.
#include "zz_paths.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

int soak_seconds() {
    const char* s = std::getenv("ZZ_SOAK_S");
    const int n = s ? std::atoi(s) : 0;
    return n >= 120 ? n : 240;
}

// The resident memory (kB) the run printed at each minute, in order; empty when it did not run.
std::vector<long> soak(const QString& exe, bool& flat, QString& out, const QStringList& extra = {}) {
    std::vector<long> rss;
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) return rss;
    QProcess x, p;
    x.start(xvfb, {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    QString display;
    while (display.isEmpty() && x.waitForReadyRead(30000))
        if (x.canReadLine()) display = QString::fromUtf8(x.readLine()).trimmed();
    if (display.isEmpty()) return rss;
    const fs::path home = fs::temp_directory_path() / ("zz_soak_home_" + std::to_string(::getpid()));
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", ":" + display);
    env.remove("XAUTHORITY");
    env.insert("HOME", QString::fromStdString(home.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((home / ".local/share").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((home / "run").string()));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zz-no-session-bus");
    // Freed memory is handed back for reuse at once, so that what stays resident is what is held.
    env.insert("ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=0");
    env.insert("LP_NUM_THREADS", "2");
    p.setProcessEnvironment(env);
    const int secs = soak_seconds();
    QStringList args{"--test=game", "--frames=-1", "--soak=" + QString::number(secs)};
    args << (extra.isEmpty() ? QStringList{"--screen=1280x720"} : extra);
    p.start(exe, args);
    const bool ended = p.waitForFinished((secs + 180) * 1000);
    if (!ended) p.kill();
    x.terminate();
    if (!x.waitForFinished(5000)) x.kill();
    fs::remove_all(home);
    out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    flat = out.contains("the map is drawn flat");
    for (const QString& line : out.split('\n')) {
        const QStringList w = line.split(' ', Qt::SkipEmptyParts);
        if (w.size() == 3 && w[0] == "rss") rss.push_back(w[2].toLong());
        if (w.size() == 3 && w[0] == "cpu")
            std::printf("after %s s: %s %% of a core\n", qPrintable(w[1]), qPrintable(w[2]));
    }
    return rss;
}

void expect_steady(const std::vector<long>& rss, const QString& out) {
    ASSERT_GE(rss.size(), 3u) << out.toStdString();
    const long minute = rss[1], last = rss.back();
    EXPECT_LE(last, minute + minute / 10)
        << "resident memory after a minute " << minute << " kB, at the end " << last << " kB";
}

} // namespace

TEST(MemorySoak, PlayedMapAt1080StaysWithin15PercentOfItsSecondMinute) {
    bool flat = false;
    QString out;
    const auto rss = soak(ZZ_EXE, flat, out, {"--screen=1920x1080", "--play", "--every=30"});
    if (rss.empty() && QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb";
    EXPECT_FALSE(flat) << out.toStdString();
    ASSERT_GE(rss.size(), 6u) << out.toStdString();
    const long two = rss[4], last = rss.back(); // every 30 s from 0: the fifth is at two minutes
    EXPECT_LE(last, two + two * 15 / 100)
        << "resident memory after two minutes " << two << " kB, at the end " << last << " kB";
}

TEST(MemorySoak, ShadedMapStaysWithinATenthOfItsFirstMinute) {
    bool flat = false;
    QString out;
    const auto rss = soak(ZZ_EXE, flat, out);
    if (rss.empty() && QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb";
    EXPECT_FALSE(flat) << out.toStdString();
    expect_steady(rss, out);
}

TEST(MemorySoak, FlatMapStaysWithinATenthOfItsFirstMinute) {
    // The program in a folder of its own with every runtime folder but the shaders.
    const fs::path exe(ZZ_EXE);
    const fs::path dir = exe.parent_path() / ("soak_flat_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* d : {"data", "art", "fonts", "audio", "licences"})
        fs::create_directory_symlink(fs::path(ZZ_SOURCE_DIR) / d, dir / d);
    std::error_code ec;
    fs::create_hard_link(exe, dir / exe.filename(), ec);
    if (ec) fs::copy_file(exe, dir / exe.filename());
    bool flat = false;
    QString out;
    const auto rss = soak(QString::fromStdString((dir / exe.filename()).string()), flat, out);
    fs::remove_all(dir);
    if (rss.empty() && QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb";
    EXPECT_TRUE(flat) << out.toStdString();
    expect_steady(rss, out);
}
