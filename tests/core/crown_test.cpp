/*
 * Plays a small fixture map through coronation, sovereignty, the loss of the Crown and the fall of
 * the last stronghold, and checks what each leaves behind. The fixture gives a test its own
 * directory, a clock moved by hand, and listeners that count coronations and collect endings.
 * Tests change owners directly through take and lose, then run _checks or advance, where the
 * consequences are drawn. As seats change hands without battles, the sums of honour and the hall
 * entries can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/crown.h"
#include "core/defs.h"
#include "core/safe_parse.h"
#include "fixtures/fixture_map.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path p;
    TempDir() {
        std::random_device rd;
        p = fs::temp_directory_path() / ("zz_crown_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
    }
    ~TempDir() {
        // The error_code overload reports failure instead of throwing, which matters because an
        // exception leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

const std::vector<std::string> ENGLAND{"cornwall", "devon", "wiltshire", "london", "wight"};

// Compared by equality in lines(), so a change of a single character in the game's text makes the
// count 0.
const char* const CROWNED_LINE =
    "Long live King Corvellan! You have been crowned at Westminster. Now hold the "
    "Crown against every pretender and rebel.";
const char* const SOVEREIGN_LINE =
    "Corvellan is now Sovereign of all Britain and Ireland, from Shetland to Jersey!";

struct CrownTest : ::testing::Test {
    // The directory and the clock stand before the game because its setup reads dir.p and keeps
    // the address of clk; destruction runs backwards, so the game goes first.
    TempDir dir;
    FixedClock clk{1.75e9, Date{2026, 3, 7}};
    Game g{[this] {
        GameSetup s = fixture::small_map_setup();
        s.user_dir = dir.p;
        s.clock = &clk;
        return s;
    }()};
    IdMap<std::string> first_owner;
    int crowned = 0;
    std::vector<Var> over;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var::object()), "");
        g.P().quest_idx = int(Defs::QUESTS.size()); // no quest honour in the sums below
        // Recorded before a test moves anything, so that lose can hand a place back.
        for (const auto& [sid, s] : g.S)
            first_owner[sid] = s.owner;
        g.crowned_signal.connect([this] { ++crowned; });
        g.game_over.connect([this](const Var& e) { over.push_back(e); });
    }
    // Only the owner changes here, with an empty garrison; the coronation and its honour come with
    // the _checks that a test calls afterwards.
    void take(const std::string& sid) { g._change_owner(sid, "player", Units{}, false); }
    // Gives a place back to whoever held it when the game began, or to a computer lord.
    void lose(const std::string& sid) {
        std::string o = first_owner[sid];
        if (o == "player" || o.empty()) o = std::string(Defs::LORD_IDS[0]);
        g._change_owner(sid, o, Units{}, false);
    }
    void take_england() {
        for (const auto& sid : ENGLAND)
            take(sid);
    }
    int lines(const std::string& text) {
        int n = 0;
        for (const auto& e : g.chronicle())
            n += e.text == text;
        return n;
    }
    Var hall() { return g.load_hall(); }
    bool save_exists() { return fs::exists(dir.p / std::string(Game::SAVE_FILE)); }
};

} // namespace

TEST_F(CrownTest, HoldingEveryEnglishSeatCrownsOnceThenEveryRegionMakesSovereign) {
    // Cornwall is not taken because the player holds it from the start; these three make four of
    // the five seats.
    take("devon");
    take("wiltshire");
    take("london");
    g._checks();
    EXPECT_FALSE(g.P().crowned); // the Isle of Wight still stands apart
    EXPECT_EQ(g.reign_seconds(), 0.0);

    take("wight");
    // Read after the last seat is taken and before the check, so the 300 measured below is the
    // crown's alone.
    const double honour = g.P().honour, t = g.clock;
    g._checks();
    // A reference, so the expectations further down read the profile as later checks leave it.
    const Profile& p = g.P();
    EXPECT_TRUE(p.crowned);
    EXPECT_EQ(p.rank, 7);
    EXPECT_EQ(p.crown_unix, clk.unix_time());
    EXPECT_GE(p.pretender_t, t + 1800.0);
    EXPECT_LT(p.pretender_t, t + 3600.0);
    EXPECT_DOUBLE_EQ(p.honour, honour + 300.0);
    EXPECT_EQ(lines(CROWNED_LINE), 1);
    EXPECT_EQ(crowned, 1);
    EXPECT_FALSE(p.sovereign); // Glamorgan is not held
    EXPECT_TRUE(g.running);

    // Only the outer clock moves, not the game's own, which shows that a reign is measured in
    // clock time since crown_unix.
    clk.advance(90.0);
    EXPECT_EQ(g.reign_seconds(), 90.0);
    g._checks();
    EXPECT_EQ(crowned, 1);
    EXPECT_EQ(p.crown_unix, clk.unix_time() - 90.0);

    take("glamorgan");
    g._checks();
    g._checks();
    EXPECT_TRUE(p.sovereign);
    // Severn fell with its last town, Cardiff: 60 honour on top of the crown's and the sovereign's.
    EXPECT_DOUBLE_EQ(p.honour, honour + 800.0 + 60.0);
    EXPECT_EQ(lines(SOVEREIGN_LINE), 1);
    EXPECT_TRUE(g.running);
    EXPECT_TRUE(over.empty());
}

TEST_F(CrownTest, LosingLondonOrHalfOfEnglandEndsTheReign) {
    struct Case {
        std::vector<std::string> lost;
        const char* why; // nullptr: the Crown is kept
    };
    // Holding 3 of 5 seats with London keeps the Crown; 2 of 5 loses it even with London still
    // held.
    const Case cases[] = {
        {{"london"}, "London has fallen"},
        {{"wight", "wiltshire"}, nullptr}, // 3 of 5 with London
        {{"wight", "wiltshire", "devon"}, "Half of England is lost"},
        {{"wight", "wiltshire", "devon", "london"}, "London has fallen"}, // London is named first
    };
    for (const Case& c : cases) {
        // A lost reign ends the game and removes its save, so each case needs a fresh directory,
        // clock and game.
        TempDir d2;
        FixedClock clk2{1.75e9, Date{2026, 3, 7}};
        GameSetup s = fixture::small_map_setup();
        s.user_dir = d2.p;
        s.clock = &clk2;
        Game h(s);
        ASSERT_EQ(h.new_game(Var::object()), "");
        const std::string other = std::string(Defs::LORD_IDS[0]);
        for (const auto& sid : ENGLAND)
            h._change_owner(sid, "player", Units{}, false);
        h._checks();
        ASSERT_TRUE(h.P().crowned);
        std::vector<Var> ends;
        h.game_over.connect([&](const Var& e) { ends.push_back(e); });
        for (const auto& sid : c.lost)
            h._change_owner(sid, other, Units{}, false);
        // The second check shows that an ended game does not send its ending twice.
        h._checks();
        h._checks();
        const std::string label = c.lost.back();
        if (!c.why) {
            EXPECT_TRUE(h.running) << label;
            EXPECT_TRUE(ends.empty()) << label;
            EXPECT_TRUE(h.has_save()) << label;
            continue;
        }
        EXPECT_FALSE(h.running) << label;
        ASSERT_EQ(ends.size(), 1u) << label;
        EXPECT_EQ(ends[0]["kind"], "crown_lost") << label;
        EXPECT_EQ(ends[0]["why"], c.why) << label;
        EXPECT_FALSE(h.has_save()) << label;
        EXPECT_EQ(h.load_hall(), Var::array({ends[0]})) << label;
    }
}

TEST_F(CrownTest, TheHallEntryAndScoreOfAReign) {
    take_england();
    g._checks();
    ASSERT_TRUE(g.P().crowned);
    // Makes sure a save is there now, so that its absence at the end proves a removal.
    ASSERT_TRUE(save_exists());
    clk.advance(3600.0);
    Profile& p = g.P();
    p.stats.max_regions = 12;
    p.stats.conquered = 4;
    p.stats.won = 9;
    p.honour = 1000.0;
    lose("london");
    // Here the ending is reached through the ordinary passing of time. The outer clock stays put,
    // so the reign remains exactly 3600 seconds.
    g.advance(1.0);
    g.advance(1.0);

    ASSERT_EQ(over.size(), 1u);
    const Var& e = over[0];
    EXPECT_EQ(e["kind"], "crown_lost");
    EXPECT_EQ(e["why"], "London has fallen");
    EXPECT_EQ(e["name"], "Corvellan");
    EXPECT_EQ(e["house"], "House of St Corvellan");
    EXPECT_EQ(e["title"], "King");
    EXPECT_EQ(e["crowned"], true);
    EXPECT_EQ(e["reign"], 3600.0);
    EXPECT_EQ(e["max_regions"], 12);
    EXPECT_EQ(e["conquered"], 4);
    EXPECT_EQ(e["won"], 9);
    EXPECT_EQ(e["arms"], Var::array({"#b3121f", "plain", "#e5b00e", "lion", "#e5b00e"}));
    EXPECT_EQ(e["played"], 3600.0); // the game began at the first reading of the clock
    EXPECT_EQ(e["date"], "2026-03-07");
    // That is 12 regions at 100 each, 3600 seconds at one point per 36, and half of 1000 honour.
    EXPECT_EQ(e["score"], 1800); // 1200 + 100 + 500

    EXPECT_FALSE(g.running);
    EXPECT_EQ(hall(), Var::array({e}));
    EXPECT_FALSE(save_exists());
    for (auto name : {Game::SAVE_BAK, Game::PEEK_FILE})
        EXPECT_FALSE(fs::exists(dir.p / std::string(name)));

    // Nothing more happens once the game is over.
    g._end_game("fallen", "again");
    g._checks();
    EXPECT_EQ(over.size(), 1u);
    EXPECT_EQ(hall().size(), 1u);
}

TEST(CrownScore, CutTowardZero) {
    // The parts are added first and cut once: 1.997 + 0.45 = 2.447 gives 2, where cutting each
    // part would give 1. Half of -3 is -1.5 and becomes -1, not -2. An endless reign (1e300 *
    // 1e300 is infinity) scores 0.
    EXPECT_EQ(Crown::score(12, 3600.0, 1000.0), 1800);
    EXPECT_EQ(Crown::score(0, 71.9, 0.9), 2); // 1.997 + 0.45
    EXPECT_EQ(Crown::score(0, 0.0, -3.0), -1);
    EXPECT_EQ(Crown::score(3, 1e300 * 1e300, 0.0), 0);
}

TEST_F(CrownTest, TheLastSettlementLostEndsTheGameAsFallen) {
    // A copy of the list, since lose changes what the player holds while the loop runs.
    const std::vector<std::string> mine = g.settlements_of("player");
    ASSERT_FALSE(mine.empty());
    for (const auto& sid : mine)
        lose(sid);
    g._checks();
    g._checks();
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0]["kind"], "fallen");
    EXPECT_EQ(over[0]["why"], "Your last stronghold has fallen");
    EXPECT_EQ(over[0]["crowned"], false);
    EXPECT_EQ(over[0]["reign"], 0.0);
    EXPECT_FALSE(g.running);
    EXPECT_EQ(hall().size(), 1u);
    EXPECT_FALSE(save_exists());
}

TEST_F(CrownTest, OnlineNoSinglePlayerEnd) {
    g.multi = true;
    g._end_game("fallen", "Your last stronghold has fallen");
    EXPECT_TRUE(g.running);
    EXPECT_TRUE(over.empty());
    // Set back so that the fixture is torn down as the single-player game it was set up as.
    g.multi = false;
}
