// Screenshots through the scripted run mode, under Xvfb when it is installed (the screen's own
// pixels, popups included), else on the offscreen platform; the pictures are probed where the
// run mode says its controls stand.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include "app/shot_runner.h"

namespace {

using shots::Shot;
using shots::take;

// The share of pixels in r that are not near black, and whether r holds more than one colour.
double lit_share(const QImage& img, const QRect& r, bool* varied) {
    int lit = 0, all = 0;
    QColor first;
    *varied = false;
    for (int y = r.top(); y <= r.bottom(); y += 3)
        for (int x = r.left(); x <= r.right(); x += 3) {
            const QColor c = img.pixelColor(x, y);
            if (all == 0) first = c;
            if (c != first) *varied = true;
            ++all;
            if (c.lightness() > 40) ++lit;
        }
    return all ? double(lit) / all : 0.0;
}

// A run of the scripted run mode with no display: its exit status and what it printed.
struct Headless {
    int code = -1;
    QString out;
};
Headless run_headless(const QStringList& args, const QString& home = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!home.isEmpty()) {
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home);
    }
    p.setProcessEnvironment(env);
    p.start(ZZ_EXE, args);
    Headless r;
    if (!p.waitForFinished(shots::RUN_BOUND_MS)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "the run did not end: " << args.join(' ').toStdString();
        return r;
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace

class Screenshots : public ::testing::TestWithParam<const char*> {};

TEST_P(Screenshots, NewGameFitsAndItsDropDownIsDrawn) {
    const QString size = GetParam();
    const Shot s = take("newgame", size, {"--popup"});
    ASSERT_FALSE(s.img.isNull()) << s.out.toStdString();
    const QRect win(QPoint(0, 0), s.img.size());
    ASSERT_TRUE(s.widgets.count("RaiseBanner")) << s.out.toStdString();
    const QRect go = s.widgets.at("RaiseBanner");
    EXPECT_TRUE(win.contains(go)) << "the button lies outside the window";
    const QColor c = s.img.pixelColor(go.left() + 6, go.center().y());
    EXPECT_GT(c.red(), c.blue() + 40) << "the red accent button: " << c.name().toStdString();
    ASSERT_FALSE(s.popups.empty()) << s.out.toStdString();
    bool varied = false;
    const QRect list = s.popups.front().intersected(win);
    EXPECT_GT(lit_share(s.img, list, &varied), 0.8) << "the drop-down is drawn black";
    EXPECT_TRUE(varied) << "the drop-down shows no entries";
}

TEST_P(Screenshots, GameScreenShowsTheTopBar) {
    const QString size = GetParam();
    const Shot s = take("game", size, {"--sel=seat"});
    ASSERT_FALSE(s.img.isNull()) << s.out.toStdString();
    ASSERT_TRUE(s.widgets.count("TopBar")) << s.out.toStdString();
    const QRect bar = s.widgets.at("TopBar");
    EXPECT_EQ(bar.top(), 0);
    EXPECT_EQ(bar.width(), s.img.width());
    EXPECT_GT(bar.height(), 30);
    EXPECT_LT(bar.bottom(), s.img.height() / 6) << "the bar keeps to the top";
    // Inside the panel, past the lord's lines and before the goods: the bar widget keeps a margin
    // below the panel where the map shows through.
    const QColor dark = s.img.pixelColor(bar.width() / 4, bar.height() * 3 / 4);
    EXPECT_LT(dark.lightness(), 90) << "the dark panel: " << dark.name().toStdString();
    EXPECT_TRUE(s.widgets.count("QuestPanel"));
    EXPECT_TRUE(s.widgets.count("PlacePanel")) << "the seat is selected";
}

TEST_P(Screenshots, TitleMenuInTheWindow) {
    const Shot s = take("title", GetParam());
    ASSERT_TRUE(s.widgets.count("TitleColumn")) << s.out.toStdString();
    EXPECT_TRUE(QRect(QPoint(0, 0), s.img.size()).contains(s.widgets.at("TitleColumn")));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screenshots, ::testing::Values("1280x720", "1920x1080", "1024x600"));

// The offline catch-up prints its lines, and its game (saved at once) never goes into the player's
// save folder: twice run, the player's realm is still there, with no backup made of it.
TEST(ScriptedRun, OfflinePrintsItsLinesAndLeavesThePlayersRealmAlone) {
    const QString home = QString("/tmp/zz_offline_home_%1").arg(::getpid());
    const std::filesystem::path saves = home.toStdString() + "/zizuze";
    std::filesystem::create_directories(saves);
    const std::string realm = "the player's own realm";
    std::ofstream(saves / "st_corvellan_save.dat") << realm;
    for (int i = 0; i < 2; ++i) {
        const Headless r = run_headless({"--test=offline", "--hours=2"}, home);
        const std::string out = r.out.toStdString();
        EXPECT_EQ(r.code, 0) << out;
        EXPECT_TRUE(r.out.contains(QRegularExpression("offline 2\\.0h took \\d+ ms"))) << out;
        EXPECT_TRUE(r.out.contains("battles: ")) << out;
        EXPECT_TRUE(r.out.contains("player towns: ")) << out;
        EXPECT_TRUE(r.out.contains(QRegularExpression("armies \\d+ carts \\d+ offers \\d+"))) << out;
    }
    std::stringstream kept;
    kept << std::ifstream(saves / "st_corvellan_save.dat").rdbuf();
    EXPECT_EQ(kept.str(), realm);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(saves))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"st_corvellan_save.dat"});
    std::filesystem::remove_all(home.toStdString());
}

// What the run mode cannot do it says, and the run ends with exit status 2; a list of shot times
// is taken as one.
TEST(ScriptedRun, ARefusalEndsTheRunWithItsWordsAndExitStatusTwo) {
    const std::pair<QStringList, QString> cases[] = {
        {{"--test=battle", "--twalls=9"}, "twalls: That cannot be done."},
        {{"--test=battle", "--bshot=0,x"}, "bshot: That cannot be done."},
        {{"--test=battle", "--bshot=0,2e6"}, "bshot: That cannot be done."},
        {{"--test=battle", "--target=nowhere"}, "target: That cannot be done."},
        {{"--test=game", "--world", "--start=atlantis"}, "world: the first lord could not join"},
        // Refused on the way, the run still shows what it can and takes its picture.
        {{"--test=town", "--tfocus=nothing", "--frames=2"}, "tfocus: no nothing in the town"},
        {{"--test=clicks", "--script=tests/no_such_script"}, "clicks: no script tests/no_such_script"},
    };
    for (const auto& [args, words] : cases) {
        const Headless r = run_headless(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(words)) << args.join(' ').toStdString() << "\n" << r.out.toStdString();
    }
    const Headless shots = run_headless({"--test=game", "--bshot=0,25", "--frames=1"});
    EXPECT_EQ(shots.code, 0) << shots.out.toStdString();
}

// The castle probe presses inside the building zone wherever the editor's camera shows it at the
// window's size: its wall, tower, pit and oil pot are placed, at either size.
TEST(ScriptedRun, TheCastleProbePlacesItsPiecesAtEverySize) {
    for (const char* size : {"1280x720", "1920x1080"}) {
        const Shot s = take(
            "game", size, {"--dlg=castle", "--castletest", "--walls=3", "--towers=2", "--pits=1", "--oil=1"});
        const std::string at = std::string(size) + "\n" + s.out.toStdString();
        EXPECT_EQ(s.code, 0) << at;
        const auto used = [&](const char* stage) {
            const QRegularExpression re(QString("%1.*\\{\"wall\":(\\d+),\"tower\":(\\d+),\"gate\":\\d+,"
                                                "\"moat\":\\d+,\"pit\":(\\d+),\"oil\":(\\d+)\\}")
                                            .arg(stage));
            const auto m = re.match(s.out);
            std::array<int, 4> n{-1, -1, -1, -1};
            if (m.hasMatch())
                for (int i = 0; i < 4; ++i)
                    n[std::size_t(i)] = m.captured(i + 1).toInt();
            return n;
        };
        const auto first = used("cell under screen centre"), walled = used("after wall drag"),
                   placed = used("after pieces and postings");
        ASSERT_GE(first[0], 0) << at;
        EXPECT_GT(walled[0], first[0] + 10) << "the wall drag built its row: " << at;
        EXPECT_TRUE(s.out.contains("after wall drag: {") && s.out.contains("} custom true")) << at;
        EXPECT_EQ(placed[1], walled[1] + 1) << "a tower: " << at;
        EXPECT_EQ(placed[2], walled[2] + 1) << "a pit: " << at;
        EXPECT_EQ(placed[3], walled[3] + 1) << "an oil pot: " << at;
        EXPECT_TRUE(s.out.contains("closed: in_castle false")) << at;
    }
}

// The castle editor opens with its whole grid in view: every corner on the screen, right of the
// tools and above the hints, at the normal and the largest interface size.
TEST(ScreenshotsOfTheCastle, TheWholeGridLiesBesideTheTools) {
    for (const auto& [size, ui] : {std::pair{"1280x720", "1"}, std::pair{"1920x1080", "1"},
                                   std::pair{"1280x720", "1.6"}, std::pair{"1920x1080", "1.6"}}) {
        const Shot s = take("castle", size, {QString("--uiscale=") + ui});
        const std::string at = std::string(size) + " at " + ui;
        ASSERT_TRUE(s.widgets.count("CastleTools") && s.widgets.count("CastleHints"))
            << at << s.out.toStdString();
        const QRect tools = s.widgets.at("CastleTools"), hints = s.widgets.at("CastleHints");
        int corners = 0;
        const QRegularExpression grid("^grid (-?\\d+) (-?\\d+)$", QRegularExpression::MultilineOption);
        for (auto it = grid.globalMatch(s.out); it.hasNext();) {
            const auto m = it.next();
            const QPoint p(m.captured(1).toInt(), m.captured(2).toInt());
            ++corners;
            EXPECT_GT(p.x(), tools.right()) << at << ": a corner under the tools";
            EXPECT_LT(p.x(), s.img.width()) << at;
            EXPECT_GT(p.y(), 0) << at;
            EXPECT_LT(p.y(), hints.top()) << at << ": a corner under the hints";
        }
        EXPECT_EQ(corners, 4) << at << s.out.toStdString();
    }
}
