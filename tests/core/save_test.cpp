/*
 * Checks how a realm is written to disk, read back, repaired or refused. The usual path builds a
 * world with new_game, lets save_game write it or puts a doctored _save_dict in its place, then
 * loads the file in a second Game, and world_of turns the records into one value to compare. The
 * Save fixture gives each test its own folder for the save, its backup and a small JSON summary.
 * The order of saves matters, because a later save turns the one before it into the backup. A
 * fixed clock keeps time stamps equal between the two games.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "core/clock.h"
#include "core/defs.h"
#include "core/packed_file.h"
#include "core/safe_parse.h"
#include "fixtures/fixture_map.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

// A fresh user folder for one test, removed afterwards.
struct TempDir {
    fs::path p;
    TempDir() {
        // Two random draws go into the name, so test processes running at the same time do not
        // share a folder.
        std::random_device rd;
        p = fs::temp_directory_path() / ("zz_save_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal without throwing; an exception that
        // left a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

// Tests that must tell two worlds apart pass another seed for the second one. Only a pointer to
// the clock goes in, so the clock must outlive the Game that uses it.
GameSetup setup_in(const fs::path& dir, Clock* clock, std::uint64_t seed = 7) {
    GameSetup s = fixture::small_map_setup(seed);
    s.user_dir = dir;
    s.clock = clock;
    return s;
}

// The records a load must bring back exactly.
Var world_of(Game& g) {
    // C, SC, veins and wilds are in the save file too but are not compared here, so a change in
    // how they load does not show through this function.
    return Var{{"S", save_value(g.S)},
               {"F", save_value(g.F)},
               {"O", save_value(g.O)},
               {"A", save_value(g.A)},
               {"P", to_var(g.P())},
               {"rel", save_value(g.rel)},
               {"clock", g.clock},
               {"next_id", g.next_id},
               {"pace", g.pace},
               {"log", save_value(g.chronicle())},
               {"pending", g.pending_battles},
               {"offers", g.offers()}};
}

// A file that cannot be read gives the same empty bytes as an empty file, so two failed reads
// would compare as equal.
Bytes file_bytes(const fs::path& p) {
    return read_file(p).value_or(Bytes{});
}

// Binary mode keeps newline bytes as they are on every platform, and trunc leaves no tail of a
// longer old file. The stream closes on return, so the file is complete before the next load.
void put_bytes(const fs::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
void put_text(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << s;
}

Var read_save(const fs::path& p) {
    return read_packed(p).value_or(Var());
}

class Save : public ::testing::Test {
protected:
    // Members are built in the order they are declared, and the three paths below read dir.p, so
    // dir must stay above them. It is also destroyed last, after the Games that live in a test
    // body.
    TempDir dir;
    FixedClock clk{1.75e9};
    fs::path save = dir.p / "st_corvellan_save.dat";
    fs::path bak = dir.p / "st_corvellan_save.bak.dat";
    fs::path peek = dir.p / "st_corvellan_peek.json";

    // A world made and saved by new_game, in its own Game.
    std::unique_ptr<Game> saved_world(const Var& opts = Var::object()) {
        auto g = std::make_unique<Game>(setup_in(dir.p, &clk));
        // An ASSERT macro returns without a value and so does not compile in a function that
        // returns a pointer. A failed new_game is recorded here and the Game is still handed back.
        EXPECT_EQ(g->new_game(opts), "");
        return g;
    }
};

} // namespace

TEST_F(Save, NewGameSavesAndALoadBringsBackEveryRecord) {
    auto g1 = saved_world(Var{{"name", "Edith"}, {"female", true}, {"pace", 2.0}});
    ASSERT_TRUE(fs::exists(save));
    ASSERT_TRUE(fs::exists(peek));
    EXPECT_FALSE(fs::exists(bak)); // nothing to keep yet
    // Some state that a new game lacks: a relation record with a limit, a pending battle, a letter.
    g1->set_rel("player", std::string(Defs::LORD_IDS[0]), "truce", Var{{"until", 900.0}});
    g1->pending_battles.push_back(
        Var{{"region", "devon"}, {"aunits", {{"levy", 3}}}, {"dunits", Var::object()}});
    g1->offers().push_back(Var{{"from", "lord_x"}, {"needs_answer", true}});
    g1->clock = 1234.5;
    g1->next_id = 77;
    // This is the second save of this world, so the file that new_game wrote becomes the backup.
    ASSERT_TRUE(g1->save_game());
    EXPECT_TRUE(fs::exists(bak));

    // No new_game runs on g2, so its records and its running flag can only come from the load.
    Game g2(setup_in(dir.p, &clk));
    EXPECT_TRUE(g2.has_save());
    // Set on purpose to the value that the load must change; otherwise the check below could pass
    // without load_game touching the flag.
    g2.paused = true;
    ASSERT_TRUE(g2.load_game());
    EXPECT_TRUE(g2.running);
    EXPECT_FALSE(g2.paused);
    EXPECT_FALSE(g2.multi);
    EXPECT_EQ(g2.me, "player");
    EXPECT_EQ(world_of(g2), world_of(*g1));
    EXPECT_EQ(g2.P().last_seen, clk.unix_time());
    EXPECT_EQ(g2.settlements_of("player"), g1->settlements_of("player")); // caches rebuilt from the records
    EXPECT_TRUE(g2.current_event().empty());
}

TEST_F(Save, ARealmSavedWithTheOldDefaultGoldKeepsItsArms) {
    // Houses founded before the default arms took the gold of the swatches bear "#e8c25a".
    auto g1 = saved_world();
    const std::vector<std::string> old{"#b3121f", "plain", "#e8c25a", "lion", "#e8c25a"};
    g1->P().arms = old;
    ASSERT_TRUE(g1->save_game());
    Game g2(setup_in(dir.p, &clk));
    ASSERT_TRUE(g2.load_game());
    EXPECT_EQ(g2.P().arms, old);
    // The summary must show the same five texts, so neither way of reading the realm may swap the
    // old gold for the new one.
    EXPECT_EQ(g2.peek_save()["arms"], Var::array({"#b3121f", "plain", "#e8c25a", "lion", "#e8c25a"}));
}

TEST_F(Save, KeepsTheLast150ChronicleLines) {
    // With nosave, new_game writes no file, so the save_game below makes the first one.
    auto g = saved_world(Var{{"nosave", true}});
    // Of 200 numbered lines the last 150 stay, which leaves 50 to 199. Lines logged by new_game
    // itself are older and drop out before them.
    for (int i = 0; i < 200; ++i)
        g->add_log("line " + std::to_string(i));
    ASSERT_TRUE(g->save_game());
    const Var d = read_save(save);
    ASSERT_EQ(d["log"].size(), 150u);
    EXPECT_EQ(d["log"].back()["text"], "line 199");
    EXPECT_EQ(d["log"].front()["text"], "line 50");
    for (const char* k : {"v", "game", "clock", "pace", "next_id", "S", "F", "A", "C", "SC", "O", "P", "rel",
                          "offers", "log", "pending", "veins", "wilds"})
        EXPECT_TRUE(d.contains(k)) << k;
    // The format number and the version text are stored apart, and either one can mark a save as
    // newer.
    EXPECT_EQ(d["v"], 6);
    EXPECT_EQ(d["game"], std::string(Defs::VERSION));
}

TEST_F(Save, ABrokenSaveFallsBackToTheBackup) {
    auto g1 = saved_world();
    const Var first = world_of(*g1);
    // The changed clock tells the two files apart: 0 in the backup, 500 in the save.
    g1->clock = 500.0;
    ASSERT_TRUE(g1->save_game());
    EXPECT_EQ(read_save(bak)["clock"], 0.0); // the first save became the backup
    Bytes b = file_bytes(save);
    // Half a packed file is still there but cannot be unpacked, so the load has to notice damage
    // and not just a missing file.
    b.resize(b.size() / 2);
    put_bytes(save, b);

    Game g2(setup_in(dir.p, &clk));
    ASSERT_TRUE(g2.load_game());
    // A clock of 0 and not 500 shows that the world came from the backup.
    EXPECT_EQ(g2.clock, 0.0);
    EXPECT_EQ(world_of(g2)["S"], first["S"]);
}

TEST_F(Save, AFileThatCannotBeUsedLeavesTheWorldAsItWas) {
    auto g1 = saved_world(Var{{"nosave", true}});
    const Var good = g1->_save_dict();
    // Each change is made to a fresh copy of good, so a case carries its own damage and none from
    // the case before.
    auto with = [&](auto change) {
        Var d = good;
        change(d);
        return pack_value(d);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Bytes packed = pack_value(good);
    // The cases go from the outside in: raw bytes, packing, the type of the top value, the format
    // number, then the set of settlements and their records.
    const std::vector<Case> cases{
        {"empty", {}},
        {"truncated", Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 3))},
        {"not zstd", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"zstd of bytes that are not msgpack", zstd_pack(Bytes{0xc1, 0xc1, 0xc1})},
        {"a list", pack_value(Var::array({1, 2, 3}))},
        {"no S", with([](Var& d) { d.erase("S"); })},
        {"S a list", with([](Var& d) { d["S"] = Var::array(); })},
        {"format 5", with([](Var& d) { d["v"] = 5; })},
        {"format NaN", with([&](Var& d) { d["v"] = nan; })},
        {"a settlement short", with([](Var& d) { d["S"].erase("cornwall"); })},
        {"a settlement not on the map", with([](Var& d) {
             // Moving the record to another name keeps the number of settlements the same, so a
             // check of the count alone would miss it.
             Var s = d["S"]["cornwall"];
             d["S"].erase("cornwall");
             d["S"]["atlantis"] = s;
         })},
        {"a settlement that is no record", with([](Var& d) { d["S"]["cornwall"] = 7; })},
    };

    // Another seed, name and clock make this world differ from the one in the files, so a load
    // that copied some records before it refused would show against before.
    Game g2(setup_in(dir.p, &clk, 9));
    ASSERT_EQ(g2.new_game(Var{{"nosave", true}, {"name", "Other"}}), "");
    g2.clock = 42.0;
    const Var before = world_of(g2);
    for (const auto& c : cases) {
        put_bytes(save, c.bytes);
        // The last round left its file as the backup. It must go, so that the refusal is about
        // this case's file alone.
        std::error_code ec;
        fs::remove(bak, ec);
        EXPECT_FALSE(g2.load_game()) << c.name;
        EXPECT_EQ(world_of(g2), before) << c.name;
        // A file that is unusable or too old must not be reported as newer. NaN tests this well,
        // since it is neither below nor above any format number.
        EXPECT_EQ(g2.newer_save, "") << c.name;
        // The same file as the backup, behind a save that is gone, changes nothing either.
        fs::rename(save, bak);
        EXPECT_FALSE(g2.load_game()) << c.name;
        EXPECT_EQ(world_of(g2), before) << c.name;
    }
}

TEST_F(Save, LoadingCleansTheRecords) {
    auto g1 = saved_world(Var{{"nosave", true}});
    Var d = g1->_save_dict();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Counts are rounded, and what is not a positive count is dropped: 3.5 becomes 4, 0.2 rounds
    // to 0 and goes, and so do NaN and -4.
    d["S"]["cornwall"]["gar"] = Var{{"levy", 3.5}, {"archer", 0.2}, {"spearman", nan}, {"knight", -4}};
    d["S"]["devon"]["pop"] = nan;
    d["S"]["devon"]["keep"] = 2.6;
    // Without an age the load takes one from the clock, up to a cap: 20000 gives 9000 here, and
    // the second load at 100 gives 100.
    d["P"].erase("age");
    d["P"]["rank"] = 2;
    d["clock"] = 20000.0;
    d["pace"] = nan;
    // Units in a pending battle are cleaned the same way: levy 2.5 becomes 3, while archer 0 and
    // the text "x" are dropped, which leaves dunits empty. The bare 5 is no battle, so one entry
    // remains.
    d["pending"] =
        Var::array({Var{{"aunits", {{"levy", 2.5}, {"archer", 0}}}, {"dunits", {{"spearman", "x"}}}}, 5});
    // The record is a good one under an unknown id, so the load must check ids against the map.
    // The site erased on the next line must be filled in again.
    d["O"]["nowhere"] = d["O"].begin().value();
    d["O"].erase(g1->site_ids.front());
    ASSERT_TRUE(write_packed(save, d));

    Game g2(setup_in(dir.p, &clk));
    ASSERT_TRUE(g2.load_game());
    EXPECT_EQ(g2.S.at("cornwall").gar, (Units{{"levy", 4}}));
    EXPECT_EQ(g2.S.at("devon").keep, 3);
    EXPECT_TRUE(std::isfinite(g2.S.at("devon").pop));
    // The age is optional, so the test has to stop here before it reads an empty one.
    ASSERT_TRUE(g2.P().age);
    EXPECT_EQ(*g2.P().age, 9000.0);
    EXPECT_EQ(g2.pace, 1.0);
    ASSERT_EQ(g2.pending_battles.size(), 1u);
    EXPECT_EQ(g2.pending_battles[0]["aunits"], (Var{{"levy", 3}}));
    EXPECT_EQ(g2.pending_battles[0]["dunits"], Var::object());
    EXPECT_FALSE(g2.O.contains("nowhere"));
    for (const auto& oid : g2.site_ids)
        EXPECT_TRUE(g2.O.contains(oid)) << oid;
    // A young lord's age is the clock.
    d["P"]["rank"] = 2;
    d["clock"] = 100.0;
    ASSERT_TRUE(write_packed(save, d));
    ASSERT_TRUE(g2.load_game());
    EXPECT_EQ(*g2.P().age, 100.0);
}

TEST_F(Save, ANewerGamesSaveIsNeverLoadedNorLost) {
    auto g1 = saved_world(Var{{"nosave", true}});
    Var d = g1->_save_dict();
    ASSERT_TRUE(g1->save_game()); // a good save...
    ASSERT_TRUE(g1->save_game()); // ...and a good backup
    // Versions compare by number, part by part: 1.10.0 is above 1.9.2 because 10 is above 9,
    // though as plain text it would sort below.
    d["game"] = "1.10.0";
    d["clock"] = 777.0;
    ASSERT_TRUE(write_packed(save, d));

    Game g2(setup_in(dir.p, &clk, 9));
    ASSERT_EQ(g2.new_game(Var{{"nosave", true}}), "");
    const Var before = world_of(g2);
    EXPECT_FALSE(g2.load_game()); // the good backup is not tried
    EXPECT_EQ(g2.newer_save, "1.10.0");
    EXPECT_EQ(world_of(g2), before);

    // Saving after the refused load puts the newer file aside under its version, writes this world
    // and clears newer_save. The clock of 777 identifies the file put aside.
    ASSERT_TRUE(g2.save_game());
    EXPECT_EQ(g2.newer_save, "");
    EXPECT_EQ(read_save(dir.p / "st_corvellan_save_from_1.10.0.dat")["clock"], 777.0);
    EXPECT_EQ(read_save(save)["game"], std::string(Defs::VERSION));

    // A newer format with no version text, and a text that tries to name another folder: the
    // file put aside stays in the user's folder.
    d["game"] = "";
    // Format 7 is above this game's 6, which is enough to mark the save as newer. The value stays
    // in d for the rest of the test.
    d["v"] = 7;
    ASSERT_TRUE(write_packed(save, d));
    EXPECT_FALSE(g2.load_game());
    EXPECT_EQ(g2.newer_save, "a newer one");
    d["game"] = "../../9.9.9 x";
    ASSERT_TRUE(write_packed(save, d));
    EXPECT_FALSE(g2.load_game());
    // newer_save keeps the text as it was written. Only the file name is changed: slashes and the
    // space become underscores, and the dots stay.
    EXPECT_EQ(g2.newer_save, "../../9.9.9 x");
    ASSERT_TRUE(g2.save_game());
    EXPECT_TRUE(fs::exists(dir.p / "st_corvellan_save_from_.._.._9.9.9_x.dat"));

    // The name is taken: the next free number is used.
    ASSERT_TRUE(write_packed(save, d));
    EXPECT_FALSE(g2.load_game());
    ASSERT_TRUE(g2.save_game());
    EXPECT_TRUE(fs::exists(dir.p / "st_corvellan_save_from_.._.._9.9.9_x_2.dat"));

    // Deleting the realm puts a newer save aside too.
    d["game"] = "1.10.0";
    ASSERT_TRUE(write_packed(save, d));
    EXPECT_FALSE(g2.load_game());
    // The plain name for 1.10.0 was taken earlier in this test, so this copy gets the number 2.
    g2.delete_save();
    EXPECT_TRUE(fs::exists(dir.p / "st_corvellan_save_from_1.10.0_2.dat"));
    EXPECT_FALSE(fs::exists(save));
    EXPECT_FALSE(fs::exists(bak));
    EXPECT_FALSE(fs::exists(peek));
    EXPECT_FALSE(g2.has_save());
}

TEST_F(Save, AnOlderGamesSaveIsCopiedOnceAndFourCopiesStay) {
    auto g1 = saved_world(Var{{"nosave", true}});
    // Five copies from earlier versions, oldest first.
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 5; ++i) {
        const fs::path p = dir.p / ("st_corvellan_save_before_1.8." + std::to_string(i) + ".dat");
        put_text(p, "old");
        // Files written in one quick loop could share a time stamp. The ages set here run from 10
        // hours for 1.8.0 down to 6 for 1.8.4, so their order is certain.
        fs::last_write_time(p, now - std::chrono::hours(10 - i));
    }
    Var d = g1->_save_dict();
    d["game"] = "1.9.1";
    ASSERT_TRUE(write_packed(save, d));
    // Read before the load, because the copy must match the older game's file byte for byte and
    // not be packed anew.
    const Bytes written = file_bytes(save);

    Game g2(setup_in(dir.p, &clk));
    ASSERT_TRUE(g2.load_game());
    const fs::path copy = dir.p / "st_corvellan_save_before_1.9.2.dat";
    EXPECT_EQ(file_bytes(copy), written);
    int copies = 0;
    for (const auto& e : fs::directory_iterator(dir.p))
        if (e.path().filename().string().rfind("st_corvellan_save_before_", 0) == 0) ++copies;
    // Five old copies and the new one make six. Four may stay, so the two oldest, 1.8.0 and 1.8.1,
    // go.
    EXPECT_EQ(copies, 4);
    EXPECT_FALSE(fs::exists(dir.p / "st_corvellan_save_before_1.8.0.dat"));
    EXPECT_FALSE(fs::exists(dir.p / "st_corvellan_save_before_1.8.1.dat"));
    EXPECT_TRUE(fs::exists(dir.p / "st_corvellan_save_before_1.8.4.dat"));

    // Loading it again makes no second copy.
    d["clock"] = 99.0;
    ASSERT_TRUE(write_packed(save, d));
    ASSERT_TRUE(g2.load_game());
    // The save now holds a clock of 99, so a copy made by the second load would differ from these
    // bytes.
    EXPECT_EQ(file_bytes(copy), written);
}

TEST_F(Save, TheSummary) {
    Game none(setup_in(dir.p, &clk));
    EXPECT_EQ(none.peek_save(), Var::object());

    auto g = saved_world(Var{{"name", "Edith"}, {"female", true}, {"house", "House Wessex"}});
    // A seat and two villages of one region and another region's seat are two shires, as the
    // title's line and the hall count them.
    for (const char* sid : {"launceston", "st_ives", "devon"})
        g->_change_owner(sid, "player", Units{{"levy", 1}});
    g->P().rank = 2;
    ASSERT_TRUE(g->save_game());
    const Var p = g->peek_save();
    EXPECT_EQ(p["name"], "Edith");
    EXPECT_EQ(p["house"], "House Wessex");
    EXPECT_EQ(p["rank"], 2);
    EXPECT_EQ(p["female"], true);
    EXPECT_EQ(p["regions"], 2);
    EXPECT_EQ(p["last_seen"], clk.unix_time());
    EXPECT_EQ(p["crowned"], false);
    EXPECT_EQ(p["arms"], save_value(g->P().arms));
    EXPECT_FALSE(p.contains("newer"));

    // A summary that is old, damaged or of another shape only loses its say: the save describes
    // itself (faults of the summary: save_faults_test.cpp).
    for (const char* bad :
         {R"({"v": 5, "game": "1.8.0", "name": "Old"})", "", "[1,2]", "{\"v\": 6", "\xff\xfe"}) {
        put_text(peek, bad);
        const Var d = g->peek_save();
        ASSERT_TRUE(d.contains("name")) << bad << " " << d.dump();
        EXPECT_EQ(d["name"], "Edith") << bad;
        EXPECT_EQ(d["regions"], 2) << bad;
        EXPECT_EQ(d["rank"], 2) << bad;
    }
    // A newer game's summary beside a save this game cannot read marks the save as newer.
    put_text(save, "a newer game's own format");
    // Format 6 is this game's own, so the version text alone marks the summary as newer. Odd
    // fields get plain values: a name of 3 reads as "?", arms that are no list as an empty list,
    // and the absent regions as 1.
    put_text(peek, R"({"v": 6, "game": "2.0.0", "name": 3, "arms": "x"})");
    // The backup from the second save is still good, yet the answer comes from the newer summary
    // and not from it.
    const Var n = g->peek_save();
    EXPECT_EQ(n["newer"], "2.0.0");
    EXPECT_EQ(n["name"], "?");
    EXPECT_EQ(n["regions"], 1);
    EXPECT_EQ(n["arms"], Var::array());
    // peek_save sets newer_save by itself, with no load_game before it.
    EXPECT_EQ(g->newer_save, "2.0.0");
    fs::remove(save);
    fs::remove(bak);
    put_text(peek, R"({"v": 6, "game": "1.9.2", "name": "Edith"})");
    EXPECT_EQ(g->peek_save(), Var::object()); // no save beside it
}

TEST_F(Save, NothingIsWrittenWithoutAFolderOnlineOrBeforeAGame) {
    // This setup names no user folder. new_game must still succeed, and the file calls after it
    // return false.
    Game g(fixture::small_map_setup());
    EXPECT_FALSE(g.save_game()); // not running
    ASSERT_EQ(g.new_game(), "");
    EXPECT_FALSE(g.save_game()); // no folder
    EXPECT_FALSE(g.has_save());
    EXPECT_FALSE(g.load_game());

    Game online(setup_in(dir.p, &clk));
    // This game has a folder and is running, so the refusal comes from the world option. The last
    // check also shows that new_game wrote no save of its own.
    ASSERT_EQ(online.new_game(Var{{"world", true}}), "");
    EXPECT_FALSE(online.save_game());
    EXPECT_FALSE(fs::exists(save));
}
