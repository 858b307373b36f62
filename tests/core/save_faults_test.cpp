// Saves under faults: a write stopped at any step, damaged or stale summaries, hostile files.
#include "zz_paths.h"
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/clock.h"
#include "core/defs_research.h"
#include "core/packed_file.h"
#include "fixtures/fixture_map.h"
#include "sim/wilds.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path p;
    TempDir() {
        std::random_device rd;
        p = fs::temp_directory_path() / ("zz_fault_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

void put_text(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << s;
}

Var fixture_json(const std::string& name) {
    std::ifstream f(fs::path(ZZ_FIXTURES) / "hostile" / name);
    return Var::parse(f);
}

// Every change of a patch put into a dictionary, key by key (objects merged, anything else replaced).
void merge(Var& into, const Var& patch) {
    for (const auto& [k, v] : patch.items()) {
        if (v.is_object() && into.contains(k) && into[k].is_object())
            merge(into[k], v);
        else
            into[k] = v;
    }
}

struct HookGuard {
    ~HookGuard() { file_step_hook = nullptr; }
};

class SaveFaults : public ::testing::Test {
protected:
    TempDir dir;
    FixedClock clk{1.75e9};
    fs::path save = dir.p / "st_corvellan_save.dat";
    fs::path bak = dir.p / "st_corvellan_save.bak.dat";
    fs::path peek = dir.p / "st_corvellan_peek.json";

    GameSetup setup() {
        GameSetup s = fixture::small_map_setup();
        s.user_dir = dir.p;
        s.clock = &clk;
        return s;
    }
    // A new game saved once at rank 1, then played on to rank 3 (not saved yet).
    std::unique_ptr<Game> two_realms() {
        auto g = std::make_unique<Game>(setup());
        EXPECT_EQ(g->new_game(Var{{"name", "Edith"}}), "");
        g->P().rank = 1;
        EXPECT_TRUE(g->save_game());
        g->P().rank = 3;
        g->clock += 500;
        return g;
    }
    // What a player starting the game again sees and gets: the title's summary and the load.
    struct Seen {
        Var peek;
        bool loaded = false;
        int rank = -1;
    };
    Seen restart() {
        Game g(setup());
        Seen s;
        s.peek = g.peek_save();
        s.loaded = g.load_game();
        if (s.loaded) s.rank = g.P().rank;
        EXPECT_EQ(g.has_save(), s.loaded);
        return s;
    }
};

} // namespace

TEST_F(SaveFaults, AKillAtEveryFileStepLeavesTheLastGoodRealmOnTheTitle) {
    HookGuard guard;
    int steps_seen = 0;
    for (int kill_at = 0;; ++kill_at) {
        TempDir fresh;
        dir.p.swap(fresh.p); // each round in a folder of its own
        save = dir.p / "st_corvellan_save.dat";
        auto g = two_realms();
        int step = 0;
        std::vector<std::string> steps;
        file_step_hook = [&](std::string_view what, const fs::path& file) {
            steps.push_back(std::string(what) + " " + file.filename().string());
            return step++ != kill_at;
        };
        const bool saved = g->save_game();
        file_step_hook = nullptr;
        const Seen s = restart();
        SCOPED_TRACE("killed at " + (kill_at < int(steps.size()) ? steps[std::size_t(kill_at)] : "none"));
        ASSERT_TRUE(s.loaded);
        EXPECT_FALSE(s.peek.empty());
        EXPECT_FALSE(s.peek.contains("unreadable"));
        // Continue loads the old realm or the new one, and the summary describes the one it loads.
        EXPECT_TRUE(s.rank == 1 || s.rank == 3) << s.rank;
        EXPECT_EQ(s.peek["rank"], s.rank);
        EXPECT_EQ(s.peek["name"], "Edith");
        // Once the new save is in place the old one is its backup.
        if (s.rank == 3) {
            EXPECT_EQ(read_packed(dir.p / "st_corvellan_save.bak.dat").value()["P"]["rank"], 1);
        }
        dir.p.swap(fresh.p);
        if (saved && step <= kill_at) {
            steps_seen = step;
            break;
        }
    }
    EXPECT_GE(steps_seen, 9); // the save (and its backup's copy) and the summary, each written in steps
}

TEST_F(SaveFaults, TheSummaryOnlyDecoratesTheSaveItNames) {
    auto g = two_realms();
    std::ifstream was(peek);
    const std::string old_summary{std::istreambuf_iterator<char>(was), {}};
    ASSERT_TRUE(g->save_game());
    struct Case {
        const char* why;
        std::string summary; // "" leaves no summary file
    };
    for (const Case& c :
         std::vector<Case>{{"missing", ""},
                           {"damaged", "{\"v\": 6, \"name\": "},
                           {"not an object", "[1, 2]"},
                           {"an old format", R"({"v": 5, "name": "Old", "rank": 0})"},
                           {"left from the save before", old_summary},
                           {"of another save", R"({"v": 6, "name": "Other", "save": "0:1"})"}}) {
        fs::remove(peek);
        if (!c.summary.empty()) put_text(peek, c.summary);
        const Seen s = restart();
        EXPECT_TRUE(s.loaded) << c.why;
        EXPECT_EQ(s.peek["name"], "Edith") << c.why;
        EXPECT_EQ(s.peek["rank"], 3) << c.why;
        EXPECT_EQ(s.peek["regions"], 1) << c.why;
        EXPECT_EQ(s.peek["last_seen"], clk.unix_time()) << c.why;
    }
}

TEST_F(SaveFaults, AMissingSaveWithAReadableBackupIsStillTheRealm) {
    auto g = two_realms();
    ASSERT_TRUE(g->save_game());
    fs::remove(save); // as an older game's kill between its two renames left it
    const Seen s = restart();
    EXPECT_TRUE(s.loaded);
    EXPECT_EQ(s.rank, 1);
    EXPECT_EQ(s.peek["rank"], 1);

    // A damaged save is passed over for the backup by the summary as by the load.
    ASSERT_TRUE(g->save_game());
    put_text(save, "not a save");
    const Seen d = restart();
    EXPECT_TRUE(d.loaded);
    EXPECT_EQ(d.peek["rank"], d.rank);
}

TEST_F(SaveFaults, ASaveThatCannotBeReadIsSaidSoAndNeverHidden) {
    put_text(save, "x");
    Game g(setup());
    EXPECT_EQ(g.peek_save(), (Var{{"unreadable", true}}));
    EXPECT_FALSE(g.load_game());
    EXPECT_TRUE(fs::exists(save)); // untouched

    // A newer game's summary beside a save this game cannot read says what it is.
    put_text(peek, R"({"v": 7, "game": "2.0.0", "name": "Edmund"})");
    const Var n = g.peek_save();
    EXPECT_EQ(n["newer"], "2.0.0");
    EXPECT_EQ(n["name"], "Edmund");
    EXPECT_EQ(g.newer_save, "2.0.0");
}

TEST_F(SaveFaults, HostileSavesAreRefusedAndOutsideNumbersHeld) {
    // A 633-byte file that unpacks to 15 million values: refused, save and backup alike, at once.
    fs::copy_file(fs::path(ZZ_FIXTURES) / "hostile" / "save_bomb.dat", save);
    fs::copy_file(save, bak);
    Game g(setup());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(g.load_game());
    EXPECT_EQ(g.peek_save(), (Var{{"unreadable", true}}));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)); // seconds before the limits
    fs::remove(bak);

    // Patched saves: a huge pace is held in the range a new game offers; a place far off the map
    // refuses the save.
    Game maker(setup());
    ASSERT_EQ(maker.new_game(Var{{"nosave", true}}), "");
    struct Case {
        const char* fixture;
        bool loads;
        double pace;
    };
    for (const Case& c : {Case{"save_pace.json", true, 4.0}, Case{"save_far_army.json", false, 0},
                          Case{"save_far_vein.json", false, 0}}) {
        Var d = maker._save_dict();
        merge(d, fixture_json(c.fixture));
        ASSERT_TRUE(write_packed(save, d));
        Game l(setup());
        EXPECT_EQ(l.load_game(), c.loads) << c.fixture;
        if (!c.loads) continue;
        EXPECT_EQ(l.pace, c.pace) << c.fixture;
        // The catch-up after a long absence runs its bounded steps.
        const Var report = l.run_offline(30 * 86400.0);
        EXPECT_EQ(report["away"], 30 * 86400.0);
    }
}

// Each kind of far-off or out-of-range value a file can hold: the save holding it loads with the
// value brought into range, or is refused whole for its backup; fifty saves and loads later the
// last good realm still loads. A far place the running world comes to hold is never saved.
TEST_F(SaveFaults, FarOffAndOutOfRangeValuesNeverCostTheLastGoodRealm) {
    const Var far = Var::array({1e10, 5.0});
    const Var near = Var::array({70.0, 145.0});
    struct Case {
        const char* what;
        Var patch;
        bool loads;
    };
    const std::vector<Case> cases{
        {"army pos", {{"A", {{"a1", {{"owner", "player"}, {"pos", far}}}}}}, false},
        {"army way", {{"A", {{"a1", {{"owner", "player"}, {"pts", Var::array({near, far})}}}}}}, false},
        {"cart way", {{"C", {{"c1", {{"owner", "player"}, {"pts", Var::array({far})}}}}}}, false},
        {"cart find", {{"C", {{"c1", {{"owner", "player"}, {"kind", "gather"}, {"fpos", far}}}}}}, false},
        {"scout way", {{"SC", {{"s1", {{"owner", "player"}, {"pts", Var::array({near, far})}}}}}}, false},
        {"vein", {{"veins", {{"v1", {{"region", "cornwall"}, {"pos", far}}}}}}, false},
        {"find",
         {{"wilds", {{"finds", {{"wf1", {{"kind", "timber"}, {"region", "cornwall"}, {"pos", far}}}}}}}},
         false},
        {"camp", {{"wilds", {{"camps", {{"wc1", {{"region", "cornwall"}, {"pos", far}}}}}}}}, false},
        {"place gone", {{"wilds", {{"gone", {{"wf0", {{"name", "Old"}, {"pos", far}}}}}}}}, false},
        {"age", {{"P", {{"age", 1e308}}}}, true},
        {"clock", {{"clock", 1e308}, {"P", {{"age", nullptr}}}}, true},
        {"camp level and carts",
         {{"O", {{"carn_brea", {{"lvl", 1e9}, {"broken", 1.8e19}, {"carts", 1e12}}}}}},
         true},
        {"hosts at the int limit",
         {{"S", {{"cornwall", {{"gar", {{"levy", 2147483647}, {"archer", 2147483647}}}, {"pop", 1e10}}}}},
          {"A",
           {{"a1", {{"owner", "player"}, {"units", {{"levy", 2147483647}}}, {"pts", Var::array({near})}}}}}},
         true},
        {"house strength", Var::object(), true}, // every house's, below
        {"find goods",
         {{"wilds",
           {{"finds",
             {{"wf1",
               {{"kind", "timber"}, {"region", "cornwall"}, {"pos", near}, {"goods", {{"wood", 3e9}}}}}}}}}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir fresh;
        dir.p.swap(fresh.p);
        save = dir.p / "st_corvellan_save.dat";
        bak = dir.p / "st_corvellan_save.bak.dat";
        auto g = two_realms();
        ASSERT_TRUE(g->save_game()); // the save at rank 3, its backup at rank 1
        Var d = g->_save_dict();
        merge(d, c.patch);
        if (std::string_view(c.what) == "house strength")
            for (auto& [fid, f] : d["F"].items())
                f["power"] = 9.3e18;
        ASSERT_TRUE(write_packed(save, d));

        Game l(setup());
        ASSERT_TRUE(l.load_game());
        EXPECT_EQ(l.P().rank, c.loads ? 3 : 1); // loaded in range, or the backup's realm
        if (c.loads) {
            EXPECT_LE(l.age(), 1e9);
            EXPECT_LE(l.clock, 1e9);
            EXPECT_LE(l.O.at("carn_brea").lvl, Defs::CAMP_MAX);
            EXPECT_LE(l.O.at("carn_brea").broken, l.O.at("carn_brea").carts);
            EXPECT_LT(l.faction_men("player"), 1 << 30);
            for (const auto& [fid, f] : l.F)
                EXPECT_LE(f.power, 10.0) << fid;
            for (const auto& [id, f] : l.wilds->finds)
                EXPECT_LT(l.wilds->find_left(id), 1e7) << id;
        }
        Game again(setup());
        for (int i = 0; i < 50; ++i) {
            l.advance(2.0);
            ASSERT_TRUE(l.save_game()) << i; // read back as a load before it is written
            if (i % 10 == 9) {
                ASSERT_TRUE(again.load_game()) << i;
            }
        }
        EXPECT_FALSE(Game(setup()).peek_save().contains("unreadable"));
        dir.p.swap(fresh.p);
    }

    // A far place in the running world: no save is written, and the last good one stays with its
    // backup.
    auto g = two_realms();
    ASSERT_TRUE(g->save_game());
    const auto before = read_file(save), backup = read_file(bak);
    g->C["c_far"] = Cart{.id = "c_far", .owner = "player", .fpos = Point{1e10, 5.0}};
    EXPECT_FALSE(g->save_game());
    EXPECT_EQ(read_file(save), before);
    EXPECT_EQ(read_file(bak), backup);
    g->C.erase("c_far");
    EXPECT_TRUE(g->save_game());
    EXPECT_TRUE(restart().loaded);
}
