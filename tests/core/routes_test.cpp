/*
 * Checks how armies get about a small fixture map: which attacks and moves are allowed, which path
 * is found, what a sea crossing costs and how fast a host marches. Each test builds its own Realm,
 * changes owners, ruins, relations or harbours directly on the game and then queries it, so later
 * checks depend on the changes made before them. attack_route and can_move answer in text: an
 * empty string lets the army go, "no" refuses, and attack_route says "sea" for a crossing.
 */
#include <gtest/gtest.h>

#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

// The game is built before the constructor body runs, so the body can walk its settlement ids and
// give each a fresh record.
struct Realm {
    Game g = fixture::small_map_game();
    Realm() {
        for (const auto& sid : g.settlement_ids) {
            Settlement s;
            s.ruin = g.SET.at(sid).spot; // empty spots lie in ruins, as in a new game
            g.S.insert_or_assign(sid, s);
        }
        // F[f] adds the faction if it is missing. Wrapping "player" in std::string compares the
        // text, not the pointers.
        for (const char* f : {"player", "scots", "moray"})
            g.F[f].kind = f == std::string("player") ? "player" : "lord";
        g.F["free"].kind = "free";
    }
    void harbour(const std::string& sid, int level) {
        // Replaces the whole slot list, so the harbour is the only building left and a second call
        // overwrites the level.
        g.S.at(sid).slots = {{"harbour", level}};
        g._dirty(sid);
    }
};

} // namespace

TEST(Routes, MainSeatNeedsItsVillagesTakenFirst) {
    Realm r;
    Game& g = r.g;
    g.S.at("devon").owner = "player";                               // a neighbour of cornwall
    g.S.at("st_ives").owner = "player";                             // a village inside cornwall
    EXPECT_EQ(g.attack_route("player", "devon", "cornwall"), "no"); // launceston still lives
    // A village inside cornwall may strike the seat while launceston stands, which devon next door
    // may not.
    EXPECT_EQ(g.attack_route("player", "st_ives", "cornwall"), "");
    EXPECT_EQ(g.attack_route("player", "devon", "launceston"), "");
    g.S.at("launceston").ruin = true;
    EXPECT_EQ(g.attack_route("player", "devon", "cornwall"), "no"); // st_ives still stands
    g.S.at("st_ives").ruin = true;
    g.S.at("plymouth").owner = "player";
    EXPECT_EQ(g.attack_route("player", "devon", "cornwall"), "");
    // Refusals: not the source's owner, the same place, ruins, two regions away by land.
    EXPECT_EQ(g.attack_route("scots", "devon", "cornwall"), "no");
    EXPECT_EQ(g.attack_route("player", "devon", "devon"), "no");
    EXPECT_EQ(g.attack_route("player", "devon", "st_ives"), "no");
    EXPECT_EQ(g.attack_route("player", "devon", "london"), "no");
    EXPECT_EQ(g.attack_route("player", "devon", "nowhere"), "no");
}

TEST(Routes, SeaReachByHarbourLevel) {
    Realm r;
    Game& g = r.g;
    g.S.at("st_ives").owner = "player";
    // Cornwall's port lies about 284 map units from Wight's.
    r.harbour("st_ives", 2);
    EXPECT_FALSE(g.sea_reachable("st_ives", "wight"));
    EXPECT_EQ(g.attack_route("player", "st_ives", "wight"), "no");
    // The same distance is out of reach at level 2 and within it at level 3.
    r.harbour("st_ives", 3);
    EXPECT_TRUE(g.sea_reachable("st_ives", "wight"));
    EXPECT_EQ(g.attack_route("player", "st_ives", "wight"), "sea");
    EXPECT_FALSE(g.sea_reachable("st_ives", "wiltshire")); // an inland target
    EXPECT_FALSE(g.sea_reachable("launceston", "wight"));  // an inland source
    EXPECT_FALSE(g.sea_reachable("dartmoor", "wight"));    // a site never sails
}

TEST(Routes, ShippingAndLegs) {
    Realm r;
    Game& g = r.g;
    r.harbour("st_ives", 2); // 90 men a crossing
    // 121 men at 90 a crossing need two trips, 90 and then 31. Zero men still count as one trip.
    EXPECT_EQ(g.sea_trips("st_ives", 121), 2);
    EXPECT_DOUBLE_EQ(g.sea_slow("st_ives", 121), 1.5);
    EXPECT_EQ(g.sea_trips("st_ives", 0), 1);
    EXPECT_EQ(g.ship_capacity("dartmoor"), 60);
    EXPECT_EQ(g.sea_trips("launceston", 10), 10); // no harbour: one man a crossing

    const auto pts = g._sea_pts("st_ives", "wight");
    ASSERT_EQ(pts.size(), 6u);
    const auto legs = Game::_legs(pts, 0.5, true, 1.5);
    ASSERT_EQ(legs.size(), 5u);
    // Six points make five legs, and index 2 is the crossing between points 2 and 3. Its speed is
    // 1.4 / 1.5, about 0.93, and a leg never takes less than 3.0, even between equal points.
    const double crossing = std::hypot(pts[3][0] - pts[2][0], pts[3][1] - pts[2][1]);
    EXPECT_DOUBLE_EQ(legs[2], std::max(3.0, crossing / (1.4 / 1.5)));
    EXPECT_EQ(Game::_legs({{5, 5}, {5, 5}}, 0.5, false), std::vector<double>{3.0});
}

TEST(Routes, PathsPassOnlyThroughFriendlyLand) {
    Realm r;
    Game& g = r.g;
    g.S.at("cornwall").owner = "player";
    // Devon and its villages belong to a lord at peace with the player.
    for (const char* sid : {"devon", "plymouth", "tavistock"})
        g.S.at(sid).owner = "scots";
    EXPECT_TRUE(g.region_path("player", "cornwall", "wiltshire").empty());
    // A region at peace can be the goal, but passing through it to wiltshire takes the alliance
    // made below.
    EXPECT_EQ(g.region_path("player", "cornwall", "devon"), (std::vector<std::string>{"cornwall", "devon"}));
    g.set_rel("player", "scots", "alliance");
    EXPECT_EQ(g.region_path("player", "cornwall", "wiltshire"),
              (std::vector<std::string>{"cornwall", "devon", "wiltshire"}));
    EXPECT_EQ(g.free_land_path("cornwall", "london").size(), 4u);
    EXPECT_TRUE(g.free_land_path("cornwall", "glamorgan").empty());
    EXPECT_EQ(g.region_path("player", "cornwall", "cornwall"), std::vector<std::string>{"cornwall"});

    const Route land = g.any_route("cornwall", "london");
    EXPECT_FALSE(land.sea);
    EXPECT_EQ(land.pts.size(), 4u); // the two seats between and both ends
    const Route sea = g.any_route("cornwall", "glamorgan");
    EXPECT_TRUE(sea.sea);
    EXPECT_EQ(sea.pts.size(), 6u);
    EXPECT_TRUE(g.any_route("cornwall", "nowhere").pts.empty());
}

TEST(Routes, MovesAndSpeeds) {
    Realm r;
    Game& g = r.g;
    g.S.at("cornwall").owner = "player";
    g.S.at("london").owner = "player";
    EXPECT_EQ(g.can_move("player", "cornwall", "london"), "no"); // free land lies between
    EXPECT_EQ(g.can_move("player", "cornwall", "devon"), "no");  // not ours nor a friend's
    for (const char* sid : {"devon", "wiltshire"})
        g.S.at(sid).owner = "player";
    EXPECT_EQ(g.can_move("player", "cornwall", "london"), "");

    EXPECT_NEAR(g.army_speed({{"levy", 10}}), 0.55 * 58 / 56, 1e-12);
    // With a ram along, the host makes 0.55 * 30 / 56, about 0.295, well below the levy's 0.57. An
    // empty army gets the plain 0.55.
    EXPECT_NEAR(g.army_speed({{"knight", 5}, {"ram", 1}}), 0.55 * 30 / 56, 1e-12);
    EXPECT_NEAR(g.army_speed({}), 0.55, 1e-12);
    EXPECT_NEAR(g.army_speed({{"hobelar", 3}}), 1.375, 1e-12);
}
