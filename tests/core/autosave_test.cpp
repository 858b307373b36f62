// The frame loop's autosave, written on a thread of its own: saves in order, none lost at exit,
// and a failure reported on the frame after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/packed_file.h"
#include "fixtures/fixture_map.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path p;
    TempDir() {
        std::random_device rd;
        p = fs::temp_directory_path() / ("zz_autosave_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

class Autosave : public ::testing::Test {
protected:
    TempDir dir;
    FixedClock clk{1.75e9};
    fs::path save = dir.p / "st_corvellan_save.dat";
    fs::path bak = dir.p / "st_corvellan_save.bak.dat";
    std::vector<std::string> logged;
    LogSink old_sink;

    void SetUp() override {
        old_sink = set_log_sink([this](std::string_view k, std::string_view t) {
            logged.push_back(std::string(k) + ": " + std::string(t));
        });
    }
    void TearDown() override {
        file_step_hook = nullptr;
        set_log_sink(old_sink);
    }

    std::unique_ptr<Game> world(int rank) {
        GameSetup s = fixture::small_map_setup(7);
        s.user_dir = dir.p;
        s.clock = &clk;
        auto g = std::make_unique<Game>(s);
        EXPECT_EQ(g->new_game(Var{{"name", "Edith"}}), "");
        g->P().rank = rank;
        return g;
    }
    int rank_in(const fs::path& p) {
        const auto v = read_packed(p);
        return v ? (*v)["P"]["rank"].get<int>() : -1;
    }
    // Frames, a millisecond apart, until the autosave's outcome is known (ten seconds at most).
    void frames_until_known(Game& g) {
        for (int i = 0; i < 10000 && !g.autosave_ok; ++i) {
            g.process(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

} // namespace

// Saves in the order they were asked for, whichever way: the frame's, a second frame's while the
// first may still be writing, and one asked for at once; and the last one in flight when the game
// goes is written whole before it is gone.
TEST_F(Autosave, SavesLandInOrderAndNoneIsLostAtExit) {
    auto g = world(1);
    g->P().rank = 2;
    g->_autosave();
    g->P().rank = 3;
    g->_autosave(); // waits for the one before: never two writers on one file
    g->P().rank = 4;
    EXPECT_TRUE(g->save_game());
    EXPECT_EQ(rank_in(save), 4);
    EXPECT_EQ(rank_in(bak), 3);
    EXPECT_EQ(g->autosave_ok, true);

    g->P().rank = 5;
    g->_autosave();
    g.reset(); // the game goes with the save in flight
    EXPECT_EQ(rank_in(save), 5);
    EXPECT_EQ(rank_in(bak), 4);
    EXPECT_FALSE(fs::exists(dir.p / "st_corvellan_save.dat.tmp"));

    GameSetup s = fixture::small_map_setup(7);
    s.user_dir = dir.p;
    s.clock = &clk;
    Game again(s);
    ASSERT_TRUE(again.load_game());
    EXPECT_EQ(again.P().rank, 5);
    EXPECT_EQ(again.peek_save()["rank"], 5);
}

// The autosave only starts the write: every step of the file is taken on the save thread.
TEST_F(Autosave, TheFileIsWrittenOnTheSaveThread) {
    auto g = world(1);
    std::vector<std::string> steps;
    std::thread::id writer;
    file_step_hook = [&](std::string_view step, const fs::path&) {
        steps.emplace_back(step);
        writer = std::this_thread::get_id();
        return true;
    };
    g->_autosave();
    frames_until_known(*g);
    EXPECT_EQ(g->autosave_ok, true);
    EXPECT_FALSE(steps.empty());
    EXPECT_NE(writer, std::this_thread::get_id());
}

// A write that fails on the save thread: the last good save stays, and the frame after it says so
// in the log and in autosave_ok; the next autosave tries again and succeeds.
TEST_F(Autosave, AFailureIsReportedOnTheNextFrame) {
    auto g = world(1);
    ASSERT_TRUE(g->save_game());
    g->P().rank = 2;
    file_step_hook = [](std::string_view step, const fs::path&) { return step != "rename"; };
    logged.clear();
    g->_autosave();
    frames_until_known(*g);
    file_step_hook = nullptr;
    EXPECT_EQ(g->autosave_ok, false);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("autosave was not written"), std::string::npos) << logged.back();
    EXPECT_EQ(rank_in(save), 1);

    g->autosave_ok.reset();
    g->_autosave();
    frames_until_known(*g);
    EXPECT_EQ(g->autosave_ok, true);
    EXPECT_EQ(rank_in(save), 2);
    EXPECT_EQ(rank_in(bak), 1);
}
