// What the lords keep between ticks to skip work: the letters' next lapse time and the hints to
// their own records must never hide a change.
#include <gtest/gtest.h>

#include "core/defs.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"

using namespace zz;

namespace {

struct Kept : ::testing::Test {
    Game g = fixture::small_map_game(4);
    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.clock = 1000.0;
        g.P().offer_cd = 1e9; // no new letters
    }
    std::vector<std::string> lords() const {
        std::vector<std::string> out;
        for (const std::string_view id : Defs::LORD_IDS)
            if (g.F.contains(std::string(id)) && g.F.at(std::string(id)).alive) out.emplace_back(id);
        return out;
    }
    void letter(const std::string& id, double exp) {
        g.offers().push_back(Var{{"id", id}, {"type", "greeting"}, {"from", lords().front()}, {"exp", exp}});
    }
};

} // namespace

// Each case looks at the letters once (so the next lapse time is kept), changes something, and
// looks again: the letter must lapse exactly as if nothing were kept.
TEST_F(Kept, ALetterLapsesOnTimeWhateverChangedAfterTheLastLook) {
    struct Case {
        const char* what;
        void (*change)(Game&);
        bool gone;
    };
    const Case cases[] = {
        {"nothing, the time not yet come", [](Game&) {}, false},
        {"the clock passed the letter's time", [](Game& g) { g.clock += 501.0; }, true},
        {"the letter's time moved earlier", [](Game& g) { g.offers()[0]["exp"] = g.clock - 1.0; }, true},
        {"a letter already due was added",
         [](Game& g) {
             g.offers().push_back(Var{{"id", "o-late"}, {"type", "news"}, {"exp", g.clock - 5.0}});
         },
         true},
    };
    for (const Case& c : cases) {
        g.clock = 1000.0;
        g.offers() = Var::array();
        letter("o-kept", g.clock + 500.0);
        g.ai->_offers_tick(0.0);
        ASSERT_EQ(g.offers().size(), 1u) << c.what;
        EXPECT_EQ(g._audit_caches(), std::vector<std::string>{}) << c.what;
        c.change(g);
        const std::size_t before = g.offers().size();
        g.ai->_offers_tick(0.0);
        EXPECT_EQ(g.offers().size() < before, c.gone) << c.what;
        EXPECT_EQ(g._audit_caches(), std::vector<std::string>{}) << c.what;
    }
}

// The lords' timers run down by the step for every lord, also after the faction table was
// rebuilt in another order, so each lord's hint now points at another lord's row.
TEST_F(Kept, EveryLordsTimerRunsDownAfterTheFactionTableIsReordered) {
    const std::vector<std::string> ids = lords();
    ASSERT_GE(ids.size(), 2u);
    const auto reset = [&] {
        for (const auto& id : ids) {
            g.F.at(id).ai_t = 100.0;
            g.F.at(id).car_t = 1000.0;
        }
    };
    reset();
    g.ai->tick(0.5);
    for (const auto& id : ids)
        EXPECT_DOUBLE_EQ(g.F.at(id).ai_t, 99.5) << id;
    // The first lords go to the back of the table, one by one.
    for (std::size_t k = 0; k < ids.size() / 2; ++k) {
        Faction f = g.F.at(ids[k]);
        g.F.erase(ids[k]);
        g.F[ids[k]] = std::move(f);
    }
    reset();
    g.ai->tick(0.5);
    for (const auto& id : ids) {
        EXPECT_DOUBLE_EQ(g.F.at(id).ai_t, 99.5) << id;
        EXPECT_DOUBLE_EQ(g.F.at(id).car_t, 999.5) << id;
    }
}

// The sorties are passed over while no raider holds a settlement: a raider taking one afterwards,
// with a garrison large enough, must sally from it as if nothing were kept.
TEST_F(Kept, ARaiderThatTakesASettlementSalliesFromIt) {
    g.ai->tick(0.5);
    for (const std::string_view rid : Defs::RAIDER_IDS)
        ASSERT_TRUE(g.settlements_of(std::string(rid)).empty()) << rid;
    const std::string sid = g.settlements_of(lords().front()).front();
    Units gar;
    gar.add("viking", 200);
    g._change_owner(sid, "danes", gar);
    EXPECT_EQ(g.settlements_of("danes"), std::vector<std::string>{sid});
    bool sallied = false;
    for (int i = 0; i < 40 && !sallied; ++i) {
        g.ai->tick(100.0);
        for (const auto& [aid, a] : g.A)
            if (a.owner == "danes" && a.from == sid) sallied = true;
    }
    EXPECT_TRUE(sallied);
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
}
