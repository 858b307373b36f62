#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/game.h"

using namespace zz;

namespace {

struct World {
    Game g{GameSetup{.seed = 1}};
    World() {
        g.F["player"].kind = "player";
        g.F["scots"].kind = "lord";
        g.F["moray"].kind = "lord";
        g.F["danes"].kind = "raider";
        g.F["free"].kind = "free";
    }
};

} // namespace

TEST(Relations, ReadingRules) {
    World w;
    Game& g = w.g;
    g.set_rel("danes", "scots", "peace"); // stored, but raiders are at war with all
    g.set_rel("moray", "scots", "alliance");
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"danes", "danes", "self"},     {"danes", "scots", "war"},   {"scots", "free", "war"},
        {"player", "", "war"},          {"player", "nobody", "war"}, {"player", "scots", "peace"},
        {"scots", "moray", "alliance"},
    };
    for (const auto& [a, b, want] : cases)
        EXPECT_EQ(g.get_rel(a, b), want) << a << " " << b;
    EXPECT_TRUE(g.friendly("scots", "scots"));
    EXPECT_FALSE(g.hostile("scots", "scots"));
    EXPECT_TRUE(g.hostile("player", "nobody"));
    EXPECT_TRUE(g.friendly("moray", "scots"));
    EXPECT_EQ(Game::rel_key("player", "danes"), "danes|player");
}

TEST(Relations, TruceEndsLazilyWithoutSignals) {
    World w;
    Game& g = w.g;
    int signals = 0;
    g.offers_changed.connect([&] { ++signals; });
    g._op["scots"] = 5.0;
    g.set_rel("scots", "player", "truce", Var{{"until", 100.0}});
    EXPECT_EQ(signals, 1);
    EXPECT_TRUE(g._op.empty());
    g.clock = 100.0;
    EXPECT_EQ(g.get_rel("player", "scots"), "truce");
    g._op["scots"] = 5.0;
    g.clock = 100.5;
    EXPECT_EQ(g.get_rel("player", "scots"), "peace");
    const Relation& r = g.rel.at("player|scots");
    EXPECT_EQ(r.s, "peace");
    EXPECT_EQ(r.until, 100.0); // kept as it was
    EXPECT_EQ(signals, 1);
    EXPECT_FALSE(g._op.empty());
    // A truce with no end reads as over at once.
    g.set_rel("scots", "moray", "truce");
    EXPECT_EQ(g.get_rel("moray", "scots"), "peace");
}

// Reads are kept between changes; every way the relations or the factions change is seen by the
// next read, and the cache audit finds what is kept true.
TEST(Relations, ReadsFollowEveryChange) {
    World w;
    Game& g = w.g;
    g.set_rel("scots", "moray", "war");
    EXPECT_EQ(g.get_rel("moray", "scots"), "war");
    EXPECT_EQ(g.get_rel("player", "scots"), "peace");
    EXPECT_EQ(g.get_rel("player", "wessex"), "war"); // not yet a faction
    g.set_rel("moray", "scots", "alliance");
    EXPECT_EQ(g.get_rel("scots", "moray"), "alliance");
    g.F["wessex"].kind = "lord";
    EXPECT_EQ(g.get_rel("player", "wessex"), "peace");
    g.set_rel("player", "wessex", "truce", Var{{"until", 50.0}});
    EXPECT_EQ(g.get_rel("wessex", "player"), "truce");
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
    g.clock = 60.0;
    EXPECT_EQ(std::as_const(g).get_rel("wessex", "player"), "peace");
    EXPECT_EQ(g.rel.at("player|wessex").s, "truce");
    // A fallen lord's relations go with it.
    g._lord_destroyed("moray", "scots");
    EXPECT_EQ(g.get_rel("scots", "moray"), "peace");
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
    // Whatever is loaded over the records is read afresh.
    g.rel.insert_or_assign("moray|scots", Relation{.s = "war"});
    g._invalidate();
    EXPECT_EQ(g.get_rel("scots", "moray"), "war");
}

// Past the first few score factions the reads are kept another way; both ways follow changes, and
// a truce ended by a read leaves what is kept agreeing with the record.
TEST(Relations, ManyFactionsAndEndedTruces) {
    World w;
    Game& g = w.g;
    std::vector<std::string> lords;
    for (int i = 0; i < 90; ++i) {
        lords.push_back("lord" + std::to_string(i));
        g.F[lords.back()].kind = "lord";
    }
    for (int i = 0; i + 1 < 90; i += 2)
        g.set_rel(lords[i], lords[i + 1], i % 4 == 0 ? "alliance" : "war");
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i + 1 < 90; i += 2) {
            EXPECT_EQ(g.get_rel(lords[i + 1], lords[i]), i % 4 == 0 ? "alliance" : "war") << i;
            EXPECT_EQ(g.get_rel(lords[i], "player"), "peace");
            EXPECT_EQ(g.get_rel(lords[i], "danes"), "war");
        }
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
    g.set_rel(lords[88], lords[89], "truce", Var{{"until", 10.0}});
    EXPECT_EQ(g.get_rel(lords[89], lords[88]), "truce");
    g.clock = 20.0;
    EXPECT_EQ(g.get_rel(lords[88], lords[89]), "peace");
    EXPECT_EQ(g.rel.at(Game::rel_key(lords[88], lords[89])).s, "peace");
    g.set_rel("scots", "player", "truce", Var{{"until", 10.0}});
    EXPECT_EQ(g.get_rel("player", "scots"), "peace");
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
    EXPECT_EQ(g.get_rel(lords[0], lords[1]), "alliance");
}
