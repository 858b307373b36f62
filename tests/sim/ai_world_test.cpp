// The lords at work in a whole world: a headless game advanced for hours with a fixed seed, the
// same seed giving the same world, a march on the player's town with its warning, and an army
// turned back with its line in the player's chronicle.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/defs.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"

using namespace zz;

namespace {

struct WorldRun {
    std::unique_ptr<Game> g;
    double first_raid_on_player = -1.0; // the player's age when a raid first came for the player
    int raids = 0;
    int lord_marches = 0;
};

WorldRun run_world(std::uint64_t seed, double hours) {
    WorldRun run;
    run.g = std::make_unique<Game>(fixture::small_map_setup(seed));
    Game& g = *run.g;
    EXPECT_EQ(g.new_game(Var{{"nosave", true}}), "");
    IdMap<bool> seen;
    for (double t = 0; t < hours * 3600.0; t += 1.0) {
        g.advance(1.0);
        g._resolve_pending_battles(); // the player leaves every battle to the automatic one
        for (const auto& [id, a] : g.A) {
            if (seen.contains(id)) continue;
            seen[id] = true;
            if (a.kind == "raid") {
                ++run.raids;
                if (g.place_owner(a.target) == "player" && run.first_raid_on_player < 0)
                    run.first_raid_on_player = g.age();
            } else if (g.F.contains(a.owner) && g.F.at(a.owner).kind == "lord" && a.mode == "attack") {
                ++run.lord_marches;
            }
        }
    }
    return run;
}

std::vector<std::string> chronicle_of(const Game& g) {
    std::vector<std::string> out;
    for (const auto& e : g.chronicle())
        out.push_back(e.text);
    return out;
}

int plot_levels(const Game& g, const std::string& fid) {
    int n = 0;
    for (const auto& sid : g.settlements_of(fid)) {
        const Settlement& s = g.S.at(sid);
        n += s.keep + s.walls + s.towers;
        for (const auto& p : s.slots)
            n += p.l;
    }
    return n;
}

} // namespace

TEST(AiWorld, FourHoursOfLordsAtWork) {
    Game start(fixture::small_map_setup(21));
    ASSERT_EQ(start.new_game(Var{{"nosave", true}}), "");
    const auto held0 = start.settlements_of("regency").size();
    const int built0 = plot_levels(start, "regency");
    const int men0 = start.faction_men("regency");

    WorldRun run = run_world(21, 4.0);
    Game& g = *run.g;
    // The lords grow: more places, more buildings, more men.
    EXPECT_GT(g.settlements_of("regency").size(), held0);
    EXPECT_GT(plot_levels(g, "regency"), built0);
    EXPECT_GT(g.faction_men("regency"), men0);
    EXPECT_GE(run.lord_marches,
              3); // the letter beat draws from the same generator, so the count moves with it
    // The raiders come, and never at the player before the grace is over.
    EXPECT_GT(run.raids, 0);
    if (run.first_raid_on_player >= 0) {
        EXPECT_GT(run.first_raid_on_player, 0.8 * Game::RAID_GRACE);
    }
    // Lords holding nothing on this map fell and the news said so.
    const auto lines = chronicle_of(g);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("has been destroyed.") != std::string::npos;
    }));
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
}

TEST(AiWorld, SameSeedSameWorld) {
    WorldRun a = run_world(8, 1.5);
    WorldRun b = run_world(8, 1.5);
    EXPECT_EQ(chronicle_of(*a.g), chronicle_of(*b.g));
    for (const auto& [sid, s] : a.g->S) {
        EXPECT_EQ(s.owner, b.g->S.at(sid).owner) << sid;
        EXPECT_EQ(s.gar, b.g->S.at(sid).gar) << sid;
    }
    EXPECT_EQ(a.g->rng, b.g->rng);
}

namespace {

// Regency holds Tavistock next to the player's Launceston, at war with the player.
struct AiAtWar : ::testing::Test {
    Game g = fixture::small_map_game(6);
    std::vector<std::string> toasts;
    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        g.S.at("tavistock").owner = "regency";
        g.S.at("tavistock").gar = Units{{"spearman", 150}, {"archer", 40}};
        g.S.at("launceston").owner = "player";
        g.S.at("launceston").gar = Units{{"levy", 2}};
        g._invalidate();
        g.P().age = Game::PLAYER_GRACE + 600.0;
        g.set_rel("regency", "player", "war");
        g.clock = 100.0;
    }
    std::vector<std::string> marches_on_player() const {
        std::vector<std::string> out;
        for (const auto& [id, a] : g.A)
            if (a.owner == "regency" && g.place_owner(a.target) == "player") out.push_back(id);
        return out;
    }
};

} // namespace

TEST_F(AiAtWar, ALordScoutsFirstThenMarchesOnThePlayersTownAndThePlayerIsWarned) {
    Faction& f = g.F.at("regency");
    // Without word of the player's strength the lord sends no army.
    const Plan blind = g.ai->_plan("regency", g.settlements_of("regency"), "player");
    ASSERT_TRUE(blind.best.valid);
    EXPECT_EQ(blind.best.t, "launceston");
    g.ai->_strike("regency", blind, 0);
    EXPECT_TRUE(marches_on_player().empty());
    EXPECT_GT(f.spy_cd, g.clock);
    // Its scout is on the way to the player's town; a second waits for the cooldown.
    const auto scouts = [&] {
        return std::count_if(g.SC.begin(), g.SC.end(), [](const auto& e) {
            return e.second.owner == "regency" && e.second.to == "launceston";
        });
    };
    EXPECT_EQ(scouts(), 1);
    g.ai->_strike("regency", blind, 0);
    EXPECT_EQ(scouts(), 1);
    // A scout's report has come back: now it strikes.
    g.lv("regency").intel_t = g.clock;
    const Plan plan = g.ai->_plan("regency", g.settlements_of("regency"), "player");
    g.ai->_strike("regency", plan, 1);
    const auto ids = marches_on_player();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_GT(f.atk_cd, g.clock);
    ASSERT_FALSE(toasts.empty());
    EXPECT_NE(toasts.back().find(g.who("regency")), std::string::npos);
    EXPECT_NE(toasts.back().find("Launceston"), std::string::npos);
    // Peace made while it marches: the army turns back and the player reads why.
    g.set_rel("regency", "player", "peace");
    g.ai->_marches();
    EXPECT_TRUE(marches_on_player().empty());
    EXPECT_EQ(g.chronicle().back().text, "The army of " + f.name + " has turned back from Launceston.");
}

TEST_F(AiAtWar, TurnedBackArmiesTellThePlayerWhy) {
    struct Row {
        const char* why;
        const char* tail;
    };
    for (const Row& r :
         {Row{"hopeless", "has turned back from Launceston - it is too strongly held for them."},
          Row{"home", "has turned back from Launceston to defend its own lands."},
          Row{"feint", "who marched on Launceston have turned back. It was a feint!"}}) {
        const std::string id = [&] {
            ActFor act(g, "regency");
            return g.send_army("regency", "tavistock", "launceston", Units{{"spearman", 5}});
        }();
        ASSERT_FALSE(id.empty());
        g.F.at("regency").atk_cd = 0.0;
        g.ai->_turn_home(id, r.why);
        EXPECT_FALSE(g.A.contains(id));
        const std::string& line = g.chronicle().back().text;
        EXPECT_NE(line.find(r.tail), std::string::npos) << line;
        EXPECT_EQ(line.find(g.F.at("regency").name), r.why == std::string("feint") ? 11u : 12u) << line;
        // Every reason but a feint holds the next attack back 90 s.
        EXPECT_EQ(g.F.at("regency").atk_cd, r.why == std::string("feint") ? 0.0 : g.clock + 90.0);
    }
}
