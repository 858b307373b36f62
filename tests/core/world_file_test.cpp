// The world file of an online world: what it keeps, how it is written safely, and the files it
// refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <thread>

#include "core/clock.h"
#include "core/defs.h"
#include "core/log.h"
#include "core/packed_file.h"
#include "core/world_file.h"
#include "fixtures/fixture_map.h"
#include "sim/wilds.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path p;
    TempDir() {
        std::random_device rd;
        p = fs::temp_directory_path() / ("zz_world_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

// Everything the world file keeps, through the records' field tables.
Var kept(const Game& g) {
    Var d = save_value(static_cast<const WorldRecords&>(g));
    d["PX"] = save_value(g.PX);
    d["world"] = save_value(g.world);
    d["humans"] = save_value(g.humans);
    d["WP"] = save_value(g.WP());
    d["world_log"] = save_value(g.world_log);
    d["wilds"] = g.wilds->save_state();
    return d;
}

struct WorldFile : ::testing::Test {
    TempDir dir;
    fs::path file = dir.p / "world" / "world.dat";
    FixedClock clk{1.75e9, Date{2026, 3, 7}};
    Game g{[this] {
        GameSetup s = fixture::small_map_setup();
        s.clock = &clk;
        return s;
    }()};
    std::vector<std::string> logs;
    LogSink was;

    void SetUp() override {
        was = set_log_sink([this](std::string_view, std::string_view t) { logs.emplace_back(t); });
        ASSERT_EQ(g.world_new(Var{{"name", "Wessex"}}), "");
        for (const char* house : {"Aldwick", "Bramley", "Clifton"}) {
            const std::string h = g.join_human(Var{{"name", "Corvellan"}, {"house", house}});
            ASSERT_FALSE(h.empty());
        }
        // A little of everything a world holds.
        g.clock = 4321.5;
        g.human_online("h1");
        g.set_rel("h1", "h2", "notice", Var{{"begin", 9000.0}});
        g.world.notices.push_back(WarNotice{"h1", "h2", 9000.0});
        g.PX.at("h2")->event = Var{{"id", "fire"}, {"choices", Var::array()}};
        g.PX.at("h3")->P.move_t = 12.0;
        g.PX.at("h3")->P.hmail.push_back(HumanMail{.id = 5, .k = "peace", .from = "h1", .open = true});
        g.A["a77"] = Army{.id = "a77", .owner = "h1", .pts = {{1.5, 2.25}, {3, 4}}, .legs = {10}};
        g.world.motd = "first";
        g.retire_human("h3");
    }
    void TearDown() override {
        file_step_hook = nullptr;
        set_log_sink(was);
    }
    Var load_into_fresh(const fs::path& p) {
        Game other{[this] {
            GameSetup s = fixture::small_map_setup(99);
            s.clock = &clk;
            return s;
        }()};
        if (!other.world_load(p)) return Var();
        return kept(other);
    }
};

} // namespace

TEST_F(WorldFile, RoundTripsEveryRecordAndKeepsThePerspective) {
    {
        SeeAs as(g, "h1");
        g.add_log("A fresh line for the first lord.");
        ASSERT_TRUE(g.world_save(file));
        EXPECT_EQ(g.me, "h1");
    }
    EXPECT_TRUE(g._world_file_ok(file));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    const Var before = kept(g);

    Game other{[this] {
        GameSetup s = fixture::small_map_setup(99);
        s.clock = &clk;
        return s;
    }()};
    ASSERT_EQ(other.new_game(Var{{"nosave", true}}), ""); // a single-player game is replaced whole
    ASSERT_TRUE(other.world_load(file));
    EXPECT_EQ(kept(other), before);
    EXPECT_TRUE(other.multi && other.running);
    EXPECT_EQ(other.me, "");
    EXPECT_TRUE(other.online.empty()); // nobody is connected after a load
    EXPECT_TRUE(other.offers().empty() && other.chronicle().empty() && other.current_event().empty());
    const auto& log = other.PX.at("h1")->chronicle;
    EXPECT_EQ(log.back().text, "A fresh line for the first lord.");
    EXPECT_EQ(other.PX.at("h2")->event["id"], "fire"); // each lord's open event is kept
    // The loaded world plays on: a lord joins with the next id.
    EXPECT_EQ(other.join_human(Var{{"name", "Corvellan"}, {"house", "Dalton"}}), "h4");
}

TEST_F(WorldFile, OnlyARunningOnlineWorldIsSaved) {
    Game solo{fixture::small_map_setup()};
    EXPECT_FALSE(solo.world_save(file)); // no world at all
    ASSERT_EQ(solo.new_game(Var{{"nosave", true}}), "");
    EXPECT_FALSE(solo.world_save(file));
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

// Stopped at any step, as by a kill, or failing there, the last good file still loads.
TEST_F(WorldFile, AWriteStoppedAtAnyStepLeavesTheLastGoodFile) {
    ASSERT_TRUE(g.world_save(file));
    for (const char* step : {"open", "write", "sync", "read", "backup", "rename"}) {
        g.world.motd = std::string("second at ") + step;
        file_step_hook = [step](std::string_view s, const fs::path&) { return s != step; };
        EXPECT_FALSE(g.world_save(file)) << step;
        file_step_hook = nullptr;
        const Var w = load_into_fresh(file);
        ASSERT_TRUE(w.is_object()) << step;
        EXPECT_EQ(w["world"]["motd"], "first") << step;
        fs::remove(file.string() + ".tmp");
    }
    // The read-back checks the file as it stands on disk: a byte more than was written is refused.
    g.world.motd = "grown";
    file_step_hook = [](std::string_view s, const fs::path& f) {
        if (s == "read") std::ofstream(f, std::ios::binary | std::ios::app).put('\0');
        return true;
    };
    EXPECT_FALSE(g.world_save(file));
    file_step_hook = nullptr;
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_EQ(load_into_fresh(file)["world"]["motd"], "first");
    // A folder in the way of the temporary file: the write fails and leaves the old file be.
    fs::create_directories(file.string() + ".tmp/x");
    g.world.motd = "blocked";
    EXPECT_FALSE(g.world_save(file));
    EXPECT_EQ(load_into_fresh(file)["world"]["motd"], "first");
    fs::remove_all(file.string() + ".tmp");
    // Once written, the old file is the backup.
    g.world.motd = "second";
    ASSERT_TRUE(g.world_save(file));
    EXPECT_EQ(load_into_fresh(file)["world"]["motd"], "second");
    EXPECT_EQ(load_into_fresh(file.string() + ".bak")["world"]["motd"], "first");
}

// The world's bytes are made with the job. The writing, on a thread of its own as the server runs
// it, takes the pieces as they are packed, and holds the world as it was then while the world runs
// on; a job made and written later writes the same.
TEST_F(WorldFile, AJobWritesTheWorldAsItWasWhenMade) {
    ASSERT_TRUE(g.world_save(file));
    g.world.motd = "when made";
    const Var made = kept(g);
    bool ok = false;
    std::thread writer;
    const auto job = world_file_job(
        g, file, [&](const WorldFileJob& j) { writer = std::thread([&ok, j] { ok = write_world_job(j); }); });
    ASSERT_TRUE(job);
    g.world.motd = "changed after";
    for (int i = 0; i < 20; ++i)
        g.advance(1.0);
    writer.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(load_into_fresh(file.string() + ".bak")["world"]["motd"], "first");
    EXPECT_EQ(load_into_fresh(file), made);
    const auto later = world_file_job(g, file);
    ASSERT_TRUE(later && write_world_job(*later));
    EXPECT_EQ(load_into_fresh(file)["world"]["motd"], "changed after");
}

TEST_F(WorldFile, FilesThatAreNoWorldAreRefusedAndChangeNothing) {
    ASSERT_TRUE(g.world_save(file));
    const auto good = *read_file(file);
    const Var d = *read_packed(file);
    auto write_bytes = [&](const Bytes& b) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    auto with = [&](const char* key, Var v) {
        Var x = d;
        if (v.is_discarded())
            x.erase(key);
        else
            x[key] = std::move(v);
        return pack_value(x);
    };
    Bytes flipped = good;
    flipped[flipped.size() / 2] ^= 0x10;
    const Bytes cases[] = {
        Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)), // truncated
        flipped,
        Bytes{},
        with("PX", Var(Var::value_t::discarded)),
        with("S", Var::array()),
        with("multi", false),
        with("multi", "yes"),
        with("v", 7), // a format newer than this game reads
        pack_value(Var::array({1, 2, 3})),
        pack_value(Var{{"multi", true}, {"S", Var::object()}}),
    };
    // The world as it stands, to be left as it was by every refusal.
    g.world.motd = "running";
    const Var before = kept(g);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        write_bytes(cases[i]);
        logs.clear();
        EXPECT_FALSE(g._world_file_ok(file)) << i;
        EXPECT_FALSE(g.world_load(file)) << i;
        EXPECT_FALSE(logs.empty()) << i;
        EXPECT_EQ(kept(g), before) << i;
    }
    // Larger than any world: refused before it is read.
    write_bytes(good);
    fs::resize_file(file, (256u << 20) + 1);
    logs.clear();
    EXPECT_FALSE(g.world_load(file));
    EXPECT_FALSE(logs.empty());
    EXPECT_FALSE(g.world_load(dir.p / "no such file"));
    EXPECT_EQ(kept(g), before);

    // The game's version text does not matter, nor does an older format.
    for (const Var& v : {Var{{"game", "99.0.0"}}, Var{{"v", 5}}}) {
        Var x = d;
        x.update(v);
        write_bytes(pack_value(x));
        EXPECT_TRUE(g.world_load(file)) << v.dump();
    }
    EXPECT_EQ(g.world.motd, "first");
}

TEST_F(WorldFile, ADamagedLoadDropsWhatIsNoLordAndKeepsIdsUnique) {
    Var d = [&] {
        EXPECT_TRUE(g.world_save(file));
        return *read_packed(file);
    }();
    d["PX"]["scots"] = d["PX"]["h1"]; // a computer lord is no human lord
    d["PX"]["h9"] = d["PX"]["h2"];    // a lord missing from the list of humans and from F
    d["PX"]["h9"]["P"]["name"] = "Ninth";
    d["humans"] = Var::array({"h2", "h2", "h1", "nobody"});
    d["world"]["next_h"] = 2;
    d["F"].erase("h9");
    ASSERT_TRUE(write_packed(file, d));
    ASSERT_TRUE(g.world_load(file));
    EXPECT_FALSE(g.PX.contains("scots"));
    EXPECT_EQ(g.humans, (std::vector<std::string>{"h2", "h1", "h3", "h9"}));
    EXPECT_EQ(g.world.next_h, 10);
    ASSERT_TRUE(g.F.contains("h9"));
    EXPECT_EQ(g.F.at("h9").kind, "player");
    EXPECT_EQ(g.join_human(Var{{"name", "Corvellan"}, {"house", "Dalton"}}), "h10");
}

// A world file holding a place far off the map is refused, and the world keeps saving and loading
// its last good state; a far place the running world comes to hold is never written.
TEST_F(WorldFile, FarPlacesNeverCostTheLastGoodWorld) {
    ASSERT_TRUE(g.world_save(file));
    const Var d = *read_packed(file);
    const Var far = Var::array({1e10, 5.0});
    for (const Var& patch : {Var{{"C", {{"c1", {{"owner", "h1"}, {"kind", "gather"}, {"fpos", far}}}}}},
                             Var{{"A", {{"a1", {{"owner", "h1"}, {"pts", Var::array({far})}}}}}},
                             Var{{"wilds", {{"finds", {{"wf1", {{"pos", far}}}}}}}}}) {
        Var x = d;
        x.merge_patch(patch);
        const fs::path bad = dir.p / "bad.dat";
        ASSERT_TRUE(write_packed(bad, x));
        EXPECT_FALSE(g.world_load(bad)) << patch.dump();
    }
    const auto before = read_file(file);
    g.C["c_far"] = Cart{.id = "c_far", .owner = "h1", .fpos = Point{1e10, 5.0}};
    EXPECT_FALSE(g.world_save(file));
    EXPECT_EQ(read_file(file), before);
    g.C.erase("c_far");
    for (int i = 0; i < 50; ++i) {
        g.advance(2.0);
        ASSERT_TRUE(g.world_save(file)) << i;
        ASSERT_TRUE(g.world_load(file)) << i;
    }
    EXPECT_TRUE(load_into_fresh(file).is_object());
}
