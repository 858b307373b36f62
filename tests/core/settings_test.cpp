/*
 * Checks the two JSON files that a Game keeps in the user folder outside a save: the settings and
 * the hall of past reigns. No test here starts a world. The settings are read when a Game is
 * constructed, so a test writes the file first and then makes a new Game, while load_hall reads
 * its file again on each call. Damaged files must give the defaults or an empty hall.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/game.h"
#include "core/safe_parse.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path p;
    TempDir() {
        std::random_device rd;
        p = fs::temp_directory_path() / ("zz_settings_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

// No clock is set, and the fixed seed keeps the runs alike.
GameSetup in(const fs::path& dir) {
    GameSetup s;
    s.user_dir = dir;
    s.seed = 1;
    return s;
}

void put_text(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << s;
}

Var hall_entry(double score, const std::string& name) {
    return Var{{"name", name}, {"score", score}};
}

} // namespace

TEST(Settings, DefaultsAndWhatTheFileOverrides) {
    TempDir dir;
    // With no file in the folder the settings must be just these four.
    const Var defaults{{"music", 0.55}, {"sfx", 0.8}, {"fullscreen", false}, {"blood", true}};
    EXPECT_EQ(Game(in(dir.p)).settings, defaults);

    put_text(dir.p / "settings.json", R"({"sfx": 0.2, "detail": 1, "later_key": "x"})");
    Game g(in(dir.p));
    EXPECT_EQ(g.settings["sfx"], 0.2);
    EXPECT_EQ(g.settings["music"], 0.55);
    EXPECT_EQ(g.settings["fullscreen"], false);
    EXPECT_EQ(g.settings["blood"], true);
    EXPECT_EQ(g.settings["detail"], 1);
    EXPECT_EQ(g.settings["later_key"], "x"); // kept for a later edition that knows it

    // Anything that is not one JSON object is ignored.
    for (const char* bad : {"[1, 2]", "", "{\"sfx\": 0.2", "0.5", "{\"sfx\": NaN}", "\xff{}"}) {
        put_text(dir.p / "settings.json", bad);
        EXPECT_EQ(Game(in(dir.p)).settings, defaults) << bad;
    }
}

TEST(Settings, RoundTripAndNoFolder) {
    TempDir dir;
    {
        Game g(in(dir.p));
        g.settings["sfx"] = 0.1;
        // A zero is a real setting and must come back as 0, not as if it were missing.
        g.settings["battle_wait"] = 0.0;
        g.settings["ui_scale"] = 1.25;
        g.save_settings();
    }
    Game g(in(dir.p));
    EXPECT_EQ(g.settings["sfx"], 0.1);
    EXPECT_EQ(g.settings["battle_wait"], 0.0);
    EXPECT_EQ(g.settings["ui_scale"], 1.25);
    EXPECT_EQ(g.settings["music"], 0.55);

    // This setup has no user folder.
    Game nowhere{GameSetup{}};
    nowhere.save_settings(); // no folder: nothing to write, nothing thrown
    nowhere.add_to_hall(hall_entry(5, "x"));
    EXPECT_EQ(nowhere.load_hall(), Var::array());
}

TEST(Hall, BestFirstAndAtMostThirty) {
    TempDir dir;
    Game g(in(dir.p));
    EXPECT_EQ(g.load_hall(), Var::array());
    // The scores run from 100 for k0 to 129 for k29, added lowest first, so the hall has to sort
    // them.
    for (int i = 0; i < 30; ++i)
        g.add_to_hall(hall_entry(100 + i, "k" + std::to_string(i)));
    Var h = g.load_hall();
    ASSERT_EQ(h.size(), 30u);
    EXPECT_EQ(h.front()["score"], 129);
    EXPECT_EQ(h.back()["score"], 100);

    g.add_to_hall(hall_entry(50, "low")); // below every other: not kept
    h = g.load_hall();
    ASSERT_EQ(h.size(), 30u);
    EXPECT_EQ(h.back()["name"], "k0");

    g.add_to_hall(hall_entry(115.5, "mid")); // above the lowest: it goes in, the lowest goes out
    h = g.load_hall();
    ASSERT_EQ(h.size(), 30u);
    // With 115.5 added, k0 and its 100 drop out, so k1 with 101 is now the lowest.
    EXPECT_EQ(h.back()["name"], "k1");
    bool found = false;
    for (std::size_t i = 0; i < h.size(); ++i)
        if (h[i]["name"] == "mid") {
            found = true;
            // The fraction counts: 115.5 stands between 116 and 115, so scores are not cut to
            // whole numbers before sorting.
            EXPECT_EQ(h[i - 1]["score"], 116);
            EXPECT_EQ(h[i + 1]["score"], 115);
        }
    EXPECT_TRUE(found);

    // A missing or odd score reads as 0.
    g.add_to_hall(Var{{"name", "none"}});
    // A score of 0 is below the 101 of k1, so the new entry is not kept.
    EXPECT_EQ(g.load_hall().back()["name"], "k1");
}

TEST(Hall, BrokenFilesReadAsEmptyAndOnlineReignsStayOut) {
    TempDir dir;
    Game g(in(dir.p));
    for (const char* bad : {"{}", "", "[1, 2", "\"x\""}) {
        put_text(dir.p / "hall_of_kings.json", bad);
        EXPECT_EQ(g.load_hall(), Var::array()) << bad;
    }
    put_text(dir.p / "hall_of_kings.json", R"([{"name": "a", "score": "high"}, 7])");
    // The two odd entries stay in the list and rank as 0, so a score of 1 is enough to come first.
    g.add_to_hall(hall_entry(1, "b"));
    const Var h = g.load_hall();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h.front()["name"], "b");

    g.multi = true;
    // A score of 1000 would lead the list, so an unchanged hall shows that the multi flag kept it
    // out.
    g.add_to_hall(hall_entry(1000, "online"));
    EXPECT_EQ(g.load_hall(), h);
}
