// The lords' clock: the think queue over successive ticks, the long steps of a catch-up, the
// world clock with its era and unit rank, and a lord that holds nothing falling at its next stage.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/defs.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"

using namespace zz;

namespace {

struct AiClock : ::testing::Test {
    Game g = fixture::small_map_game(3);
    void SetUp() override { ASSERT_EQ(g.new_game(Var{{"nosave", true}}), ""); }
    // Every lord's timer far away, so only the lords a test names come due.
    void hold_all() {
        for (const auto id : Defs::LORD_IDS)
            if (g.F.contains(std::string(id))) g.F.at(std::string(id)).ai_t = 1e9;
    }
    int queued(const std::string& fid) const {
        return static_cast<int>(std::count_if(g.ai->_think_q.begin(), g.ai->_think_q.end(),
                                              [&](const auto& j) { return j.first == fid; }));
    }
};

} // namespace

TEST_F(AiClock, ShortStepsRunOneStageATickAndNeverQueueALordTwice) {
    hold_all();
    ASSERT_FALSE(g.settlements_of("regency").empty());
    Faction& f = g.F.at("regency");
    f.ai_t = 0.05;
    g.ai->tick(0.1);
    // Queued and stage 0 run in the same tick; the timer is drawn afresh at once.
    ASSERT_EQ(g.ai->_think_q.size(), 1u);
    EXPECT_EQ(g.ai->_think_q.front(), (std::pair<std::string, int>{"regency", 1}));
    EXPECT_GE(f.ai_t, 22.0 - 0.1);
    EXPECT_LE(f.ai_t, 42.0);
    // Its timer runs out again while it thinks: it is not queued a second time.
    f.ai_t = -1.0;
    g.ai->tick(0.1);
    EXPECT_EQ(queued("regency"), 1);
    EXPECT_EQ(g.ai->_think_q.front().second, 2);
    g.ai->tick(0.1);
    g.ai->tick(0.1);
    EXPECT_EQ(g.ai->_think_q.front().second, 4);
    g.ai->tick(0.1);
    EXPECT_EQ(queued("regency"), 0) << "the job ends after stage 4";
}

TEST_F(AiClock, SlowFramesDrainInProportionToTheStep) {
    hold_all();
    for (const auto id : {"regency", "severn"})
        g.F.at(id).ai_t = 0.0;
    // A step of 1.5 game seconds runs six stages: both lords' first three stages.
    g.ai->tick(1.5);
    ASSERT_EQ(g.ai->_think_q.size(), 1u);
    EXPECT_EQ(g.ai->_think_q.front(), (std::pair<std::string, int>{"severn", 1}));
}

TEST_F(AiClock, LongStepsLetAQuarterOfTheDueLordsThinkInTurn) {
    std::vector<std::string> due;
    for (const auto id : Defs::LORD_IDS) {
        g.F.at(std::string(id)).ai_t = -1.0;
        due.emplace_back(id);
    }
    for (int step = 0; step < 4; ++step) {
        g.ai->tick(3.0);
        EXPECT_TRUE(g.ai->_think_q.empty()) << "nobody is queued in a long step";
        int thought = 0;
        for (const auto& id : due)
            if (g.F.at(id).ai_t > 0.0) ++thought;
        EXPECT_GE(thought, (step + 1) * 5);
        EXPECT_LE(thought, (step + 1) * 6);
    }
    for (const auto& id : due)
        EXPECT_GT(g.F.at(id).ai_t, 0.0) << id << " thinks once in four long steps";
}

TEST_F(AiClock, ALordWithoutSettlementsFallsAtItsNextStage) {
    ASSERT_TRUE(g.settlements_of("northumbria").empty());
    EXPECT_FALSE(g.ai->_think_stage("northumbria", 0));
    EXPECT_FALSE(g.F.at("northumbria").alive);
    ASSERT_TRUE(g.F.at("northumbria").dead_t);
    bool told = false;
    for (const auto& e : g.chronicle())
        if (e.text.find("has been destroyed.") != std::string::npos &&
            e.text.find(g.F.at("northumbria").name) == 0)
            told = true;
    EXPECT_TRUE(told);
    // A dead lord's timers stand still.
    const double t = g.F.at("northumbria").ai_t;
    g.ai->tick(1.0);
    EXPECT_EQ(g.F.at("northumbria").ai_t, t);
}

TEST_F(AiClock, WorldClockEraAndRankFollowTheProfile) {
    const double held = static_cast<double>(std::min<std::size_t>(g.settlements_of("player").size(), 30));
    const double span = 1500.0 + 150.0 * held;
    struct Row {
        double age, clock;
        int era_level, rank;
    };
    for (const Row& r : {Row{0.0, 0.0, 2, 1}, Row{span, span, 2, 1}, Row{span + 2000.0, span + 500.0, 2, 2},
                         Row{span + 40000.0, span + 10000.0, 5, 6}}) {
        g.P().age = r.age;
        EXPECT_DOUBLE_EQ(g.ai->world_clock(), r.clock) << r.age;
        EXPECT_EQ(g.ai->era_level(), r.era_level) << r.age;
        EXPECT_EQ(g.ai->era(), r.era_level - 2) << r.age;
        EXPECT_EQ(g.ai->ai_rank(), r.rank) << r.age;
    }
    g.ai->era_force = 3;
    EXPECT_EQ(g.ai->era(), 3);
}
