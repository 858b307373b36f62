// Defence plans: the automatic spread of a garrison over the stations, the lord's own shares,
// and the orders that set and drop them.
#include <gtest/gtest.h>

#include <limits>

#include "core/defence.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

struct Defence_ : ::testing::Test {
    Game g = fixture::small_map_game();
    std::vector<std::string> changed;
    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.region_changed.connect([this](const std::string& sid) { changed.push_back(sid); });
    }
    Settlement& s() { return g.S.at("cornwall"); }
    void works(int walls, int towers, const Units& gar) {
        s().walls = walls;
        s().towers = towers;
        s().gar = gar;
        s().dplan = Var::object();
    }
    int at(const DefPlan& p, const char* st, const char* u) { return p.at(st).get(u); }
};

} // namespace

TEST_F(Defence_, RoomsAndWhoMayStandWhere) {
    works(2, 3, {});
    const DefRoom room = g.def_caps("cornwall");
    EXPECT_EQ(room.at("left"), 40);
    EXPECT_EQ(room.at("gate"), 20);
    EXPECT_EQ(room.at("right"), 40);
    EXPECT_EQ(room.at("towers"), 30);
    works(0, 3, {});
    EXPECT_EQ(g.def_caps("cornwall").at("towers"), 0);
    EXPECT_TRUE(g.def_station_ok("archer", "towers"));
    EXPECT_FALSE(g.def_station_ok("spearman", "towers"));
    EXPECT_TRUE(g.def_station_ok("spearman", "gate"));
    EXPECT_FALSE(g.def_station_ok("knight", "left"));
    EXPECT_TRUE(g.def_station_ok("knight", "yard"));
    EXPECT_FALSE(g.def_station_ok("archer", "moat"));
    EXPECT_EQ(DefencePlans::def_name("yard"), "Courtyard");
}

TEST_F(Defence_, AutomaticPlans) {
    works(2, 1, Units{{"archer", 50}, {"spearman", 30}});
    const DefPlan p = g.def_plan("cornwall");
    EXPECT_EQ(at(p, "towers", "archer"), 10);
    EXPECT_EQ(at(p, "gate", "archer"), 8);
    EXPECT_EQ(at(p, "gate", "spearman"), 7);
    EXPECT_EQ(at(p, "left", "archer"), 16);
    EXPECT_EQ(at(p, "left", "spearman"), 7);
    EXPECT_EQ(at(p, "right", "archer"), 16);
    EXPECT_EQ(at(p, "right", "spearman"), 7);
    EXPECT_EQ(at(p, "yard", "spearman"), 9);
    EXPECT_EQ(at(p, "yard", "archer"), 0);

    works(1, 2, Units{{"archer", 20}});
    EXPECT_EQ(at(g.def_plan("cornwall"), "towers", "archer"), 20);

    // No walls: everyone in the courtyard, whatever is stored.
    works(0, 2, Units{{"archer", 20}, {"knight", 3}});
    s().dplan = Var{{"f", {{"archer", {{"left", 1.0}}}}}};
    const DefPlan open = g.def_plan("cornwall");
    EXPECT_EQ(Game::def_count(open, "yard"), 23);
    EXPECT_EQ(Game::def_count(open, "left"), 0);
}

TEST_F(Defence_, SettingAStationStoresShares) {
    works(2, 1, Units{{"archer", 50}, {"spearman", 30}, {"knight", 4}});
    ASSERT_FALSE(g.def_is_custom("cornwall"));
    g.def_set("cornwall", "spearman", "gate", 100);
    ASSERT_TRUE(g.def_is_custom("cornwall"));
    // The automatic plan of the moment became shares for every unit.
    const Var& f = s().dplan["f"];
    EXPECT_DOUBLE_EQ(f["archer"]["towers"].get<double>(), 10.0 / 50.0);
    // Room at the gate 20 less the 8 archers there; at most the spearmen not standing elsewhere.
    EXPECT_EQ(at(g.def_plan("cornwall"), "gate", "spearman"), 12);
    EXPECT_EQ(changed.back(), "cornwall");

    // A larger garrison keeps the shares, within the rooms: 24 wanted at a gate of 20.
    s().gar.add("spearman", 30);
    EXPECT_EQ(at(g.def_plan("cornwall"), "gate", "spearman"), 20);
    EXPECT_EQ(at(g.def_plan("cornwall"), "left", "spearman"), 14);

    // Nothing happens for horsemen, the courtyard, units not there, others' places or bad numbers.
    const Var before = s().dplan;
    g.def_set("cornwall", "knight", "left", 2);
    g.def_set("cornwall", "archer", "yard", 2);
    g.def_set("cornwall", "pikeman", "gate", 2);
    g.def_set("cornwall", "archer", "gate", std::numeric_limits<double>::quiet_NaN());
    g.def_set("devon", "levy", "gate", 2);
    EXPECT_EQ(s().dplan, before);
    EXPECT_FALSE(g.def_is_custom("devon"));

    g.def_reset("cornwall");
    EXPECT_FALSE(g.def_is_custom("cornwall"));
    // Automatic again: a quarter of 60 is 15, but the archers hold 8 of the gate's 20.
    EXPECT_EQ(at(g.def_plan("cornwall"), "gate", "spearman"), 12);
}
