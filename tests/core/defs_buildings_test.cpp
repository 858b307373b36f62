/*
 * Checks the building tables in Defs, and the functions that look things up in them, against fixed
 * expected figures. One group of tests asks for costs, times, names and limits by id and level,
 * past both ends of the valid range too. Another walks the whole table and tests the rows against
 * each other and against the side lists of categories, plots, order and food. The last one
 * exercises the small goods list that carries costs. The tests share two helpers but no changing
 * state, so they can run in any order.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/defs.h"

using namespace zz;
using Defs::GoodsList;

namespace {

// Used only for failure messages, where it spells out the list that was actually returned; an
// empty list prints as nothing.
std::string show(const GoodsList& g) {
    std::string s;
    for (const auto& [good, amt] : g)
        s += std::string(good) + " " + std::to_string(amt) + "; ";
    return s;
}

bool known_building(std::string_view id) {
    return Defs::building(id) != nullptr;
}

} // namespace

TEST(DefsBuildings, WorkedCostsAndTimes) {
    struct Case {
        const char* b;
        int l;
        GoodsList cost;
        double time;
    };
    // The keep rows show the growth: time is 60 × 1.8 = 108 at level 2 and 60 × 1.8^4 = 629.856 at
    // level 5. Amounts land on multiples of 5, so 80 stone × 1.8 = 144 becomes 145.
    const Case cases[] = {
        {"keep", 2, {{"wood", 180}, {"stone", 145}, {"gold", 110}}, 108},
        {"keep", 5, {{"wood", 1050}, {"stone", 840}, {"gold", 630}}, 629.856},
        {"walls", 1, {{"wood", 90}}, 50},
        {"walls", 2, {{"wood", 160}, {"stone", 110}}, 90},
        {"towers", 8, {{"stone", 440}, {"wood", 190}, {"gold", 155}}, 190.735},
        {"farm", 2, {{"wood", 60}, {"gold", 15}}, 38.75}, // 14.5 gold rounds up
        {"farm", 10, {{"wood", 1135}, {"gold", 285}}, 1290.997},
        {"smithy", 3, {{"wood", 105}, {"stone", 85}, {"gold", 85}, {"iron", 20}, {"coal", 20}}, 108.113},
        {"keep", 1, {{"wood", 100}, {"stone", 80}, {"gold", 60}}, 60},
    };
    for (const Case& c : cases) {
        const GoodsList got = Defs::building_cost(c.b, c.l);
        EXPECT_EQ(got, c.cost) << c.b << ' ' << c.l << ": " << show(got);
        // Expected times are written to three decimals, so the tolerance is half of the last
        // digit.
        EXPECT_NEAR(Defs::building_time(c.b, c.l), c.time, 5e-4) << c.b << ' ' << c.l;
    }
    // A Palisade names no stone at all; stone walls name both goods.
    EXPECT_FALSE(Defs::building_cost("walls", 1).has("stone"));
    // Presence is tested with has() because get() gives 0 for a good that is missing, which would
    // look the same as a stored zero.
    EXPECT_TRUE(Defs::building_cost("walls", 2).has("stone"));
}

TEST(DefsBuildings, CostsConvertToGoodsAndVar) {
    // A good outside the cost reads as 0 from Goods, but the Var form leaves it out altogether, so
    // walls 1 dumps wood alone.
    const GoodsList c = Defs::building_cost("keep", 2);
    const Goods g = c.goods();
    EXPECT_EQ(g.get("wood"), 180);
    EXPECT_EQ(g.get("gold"), 110);
    EXPECT_EQ(g.get("coal"), 0);
    EXPECT_EQ(c.to_var().dump(), R"({"wood":180,"stone":145,"gold":110})");
    EXPECT_EQ(Defs::building_cost("walls", 1).to_var().dump(), R"({"wood":90})");
}

TEST(DefsBuildings, LevelNames) {
    // Levels below 0 read as level 0. Past the last name, or for a building without names, the
    // text falls back to "Level N", and an unknown id is treated like a building without names.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"keep", 0, "None"},        {"keep", 3, "Zizuze"},     {"keep", 5, "Fortress"},
        {"keep", 6, "Level 6"},     {"walls", 1, "Palisade"},  {"walls", 5, "Concentric Walls"},
        {"towers", 1, "1 Tower"},   {"towers", 8, "8 Towers"}, {"towers", 9, "Level 9"},
        {"oil", 3, "Murder Holes"}, {"pits", 1, "A Few Pits"}, {"moat", 2, "Moat"},
        {"farm", 0, "Not built"},   {"farm", 3, "Level 3"},    {"nothing", 0, "Not built"},
        {"nothing", 2, "Level 2"},  {"keep", -1, "None"},      {"farm", -4, "Not built"},
    };
    for (const auto& [b, l, want] : cases)
        EXPECT_EQ(Defs::lvl_name(b, l), want) << b << ' ' << l;
}

TEST(DefsBuildings, UnknownIdsAndLevelsGiveEmptyAnswers) {
    EXPECT_EQ(Defs::building("castle"), nullptr);
    EXPECT_EQ(Defs::building(""), nullptr);
    // Every row by its id; texts that share a row's length and its first, second and last bytes,
    // or nearly its id, by none.
    for (const Defs::BuildingDef& b : Defs::BUILDINGS) {
        // Compares addresses: the lookup must hand back the table's own row, not a copy or an
        // equal row elsewhere.
        EXPECT_EQ(Defs::building(b.id), &b) << b.id;
        const std::string id(b.id);
        std::string inner = id;
        // Needs ids of at least three bytes. The choice between 'q' and 'z' makes sure the byte
        // really changes, even where it already is a 'q'.
        inner[2] = inner[2] == 'q' ? 'z' : 'q';
        for (const std::string& near : {inner, id + "s", id.substr(0, id.size() - 1), id.substr(0, 1)})
            EXPECT_EQ(Defs::building(near), nullptr) << near;
    }
    // Unknown ids and levels below 1 give an empty list and a time of 0 instead of failing. Every
    // table row has a cost, so a caller must not take an empty list to mean a free building.
    EXPECT_TRUE(Defs::building_cost("castle", 1).empty());
    EXPECT_TRUE(Defs::building_cost("farm", 0).empty());
    EXPECT_TRUE(Defs::building_cost("farm", -3).empty());
    EXPECT_EQ(Defs::building_time("castle", 1), 0.0);
    EXPECT_EQ(Defs::building_time("farm", 0), 0.0);

    // Levels are held within range at both ends: -1 answers like 0, and 99 like 10. The wall
    // multiplier already stops growing at level 5, while the harbour figures still rise up to
    // level 10.
    const std::tuple<int, int, int, double> levels[] = {
        {-1, 0, 0, 1.0},     {0, 0, 0, 1.0},        {1, 60, 190, 1.3},     {5, 200, 520, 2.75},
        {6, 250, 640, 2.75}, {10, 500, 1250, 2.75}, {99, 500, 1250, 2.75},
    };
    for (const auto& [l, cap, range, mult] : levels) {
        EXPECT_EQ(Defs::harbour_cap(l), cap) << l;
        EXPECT_EQ(Defs::harbour_range(l), range) << l;
        EXPECT_EQ(Defs::wall_mult(l), mult) << l;
    }
}

TEST(DefsBuildings, OptionalColumnsReadTheirDefaults) {
    const auto* farm = Defs::building("farm");
    // Stops the test here on a missing row, since the lines below dereference the pointer.
    ASSERT_NE(farm, nullptr);
    EXPECT_FALSE(farm->fixed.has_value());
    EXPECT_FALSE(farm->is_fixed());
    EXPECT_TRUE(farm->reqs().empty());
    EXPECT_TRUE(farm->level_names().empty());
    EXPECT_TRUE(farm->eaten().empty());
    EXPECT_EQ(farm->product(), "food");
    EXPECT_EQ(farm->rate(), 4.0);
    EXPECT_EQ(farm->workers(), 3);

    // A building that makes nothing answers with an empty product and zeros, so callers need not
    // test the optional columns first.
    const auto* house = Defs::building("house");
    EXPECT_EQ(house->product(), "");
    EXPECT_EQ(house->rate(), 0.0);
    EXPECT_EQ(house->workers(), 0);

    const auto* charcoal = Defs::building("charcoal");
    EXPECT_EQ(charcoal->eaten(), (GoodsList{{"wood", 1.6}}));
}

// The flags, requirements and producers as the rules sum them up.
TEST(DefsBuildings, TableMatchesItsSummaries) {
    std::set<std::string> any_number, per_lord, one_each;
    for (const auto& b : Defs::BUILDINGS) {
        // The order of the tests matters: fixed works drop out first, and the many flag only
        // divides buildings that are already unique.
        if (b.is_fixed()) continue;
        if (!b.is_unique())
            any_number.insert(std::string(b.id));
        else if (b.is_many())
            per_lord.insert(std::string(b.id));
        else
            one_each.insert(std::string(b.id));
    }
    EXPECT_EQ(any_number, (std::set<std::string>{"house", "farm", "orchard", "dairy", "hunter", "woodcutter",
                                                 "quarry", "mine", "charcoal"}));
    EXPECT_EQ(per_lord,
              (std::set<std::string>{"storehouse", "barracks", "range", "stables", "workshop", "medtent"}));
    EXPECT_EQ(one_each, (std::set<std::string>{"market", "church", "tavern", "smithy", "harbour"}));

    const std::tuple<const char*, const char*, int> reqs[] = {{"towers", "walls", 1},
                                                              {"pits", "walls", 1},
                                                              {"moat", "walls", 2},
                                                              {"oil", "walls", 2},
                                                              {"workshop", "keep", 2}};
    int with_req = 0;
    for (const auto& b : Defs::BUILDINGS)
        with_req += b.reqs().empty() ? 0 : 1;
    // The loop below looks only at the five listed buildings; this count proves that no other row
    // has a requirement.
    EXPECT_EQ(with_req, 5);
    for (const auto& [b, need, lv] : reqs) {
        const auto r = Defs::building(b)->reqs();
        ASSERT_EQ(r.size(), 1u) << b;
        EXPECT_EQ(r[0].b, need);
        EXPECT_EQ(r[0].lv, lv);
    }

    int producers = 0;
    for (const auto& b : Defs::BUILDINGS)
        producers += b.prod ? 1 : 0;
    EXPECT_EQ(producers, 9);
    EXPECT_TRUE(Defs::building("harbour")->is_coastal());
    EXPECT_EQ(Defs::building("towers")->max, 8);
    EXPECT_EQ(Defs::building("moat")->max, 3);
}

TEST(DefsBuildings, TablesAreConsistent) {
    // The sum matches the groups above: 9 of any number, 6 per lord, 5 single ones and 6 fixed
    // works make 26.
    ASSERT_EQ(Defs::BUILDINGS.size(), 26u);
    std::set<std::string_view> ids;
    int fixed = 0;
    for (const auto& b : Defs::BUILDINGS) {
        EXPECT_TRUE(ids.insert(b.id).second) << "duplicate " << b.id;
        EXPECT_EQ(Defs::building(b.id), &b);
        EXPECT_FALSE(b.name.empty()) << b.id;
        EXPECT_FALSE(b.desc.empty()) << b.id;
        EXPECT_GT(b.time, 0.0) << b.id;
        EXPECT_FALSE(b.cost.empty()) << b.id;
        std::set<std::string_view> goods;
        for (const auto& [good, amt] : b.cost) {
            // index_of gives a negative number for a name that is not a known good, so this
            // catches misspelt goods in the table.
            EXPECT_GE(Goods::index_of(good), 0) << b.id << ' ' << good;
            EXPECT_TRUE(goods.insert(good).second) << b.id << ' ' << good;
            EXPECT_GT(amt, 0.0) << b.id;
        }
        bool cat_known = false;
        for (const auto& c : Defs::BUILDING_CATS)
            cat_known |= c.cat == b.cat;
        EXPECT_TRUE(cat_known) << b.id << ' ' << b.cat;
        for (const auto& r : b.reqs()) {
            EXPECT_TRUE(known_building(r.b)) << b.id << " needs " << r.b;
            EXPECT_GE(r.lv, 1);
        }
        if (b.is_fixed()) {
            ++fixed;
            EXPECT_EQ(b.cat, "defence");
            // Names start at level 0, hence the extra one: towers with a maximum of 8 need nine
            // names.
            EXPECT_EQ(b.level_names().size(), static_cast<std::size_t>(b.max) + 1) << b.id;
        } else {
            EXPECT_TRUE(b.level_names().empty()) << b.id;
        }
        if (b.many) {
            EXPECT_TRUE(b.is_unique()) << b.id;
        }
        if (b.prod) {
            EXPECT_GE(Goods::index_of(*b.prod), 0) << b.id;
        }
        for (const auto& [good, amt] : b.eaten())
            EXPECT_GE(Goods::index_of(good), 0) << b.id;
    }
    EXPECT_EQ(fixed, 6);

    // The plot buildings are exactly the buildings that are not defence works, in table order.
    std::size_t i = 0;
    for (const auto& b : Defs::BUILDINGS)
        if (!b.is_fixed()) {
            // Guards the index on the next line if the table has more plot buildings than the
            // list; the check after the loop catches a list that is too long.
            ASSERT_LT(i, Defs::PLOT_BUILDINGS.size());
            EXPECT_EQ(Defs::PLOT_BUILDINGS[i++], b.id);
        }
    EXPECT_EQ(i, Defs::PLOT_BUILDINGS.size());

    // The phrase-book order plus moat, pits and oil names every building once.
    std::set<std::string_view> ordered(Defs::BUILDING_ORDER.begin(), Defs::BUILDING_ORDER.end());
    // A set drops repeats, so equal sizes mean the order list holds no id twice.
    EXPECT_EQ(ordered.size(), Defs::BUILDING_ORDER.size());
    for (auto id : {"moat", "pits", "oil"})
        EXPECT_TRUE(ordered.insert(id).second);
    // Each insert above had to be new, so the three works are absent from the order list; equality
    // then rules out both missing and unknown ids.
    EXPECT_EQ(ordered, ids);

    for (auto id : Defs::FOOD_BUILDINGS) {
        ASSERT_TRUE(known_building(id)) << id;
        EXPECT_EQ(Defs::building(id)->product(), "food") << id;
    }
}

TEST(DefsBuildings, GoodsListKeepsOneEntryPerGood) {
    GoodsList g{{"wood", 10}, {"gold", 5}};
    // Adding a good that is already listed replaces its amount instead of summing: wood goes from
    // 10 to 20, not 30.
    g.add("wood", 20);
    EXPECT_EQ(g, (GoodsList{{"wood", 20}, {"gold", 5}}));
    // Four new goods join wood and gold to make six entries; the second "food" finds its existing
    // entry and takes no room.
    for (auto good : {"food", "stone", "iron", "coal", "food"})
        g.add(good, 1);
    EXPECT_EQ(g.size(), 6u);
    g.add("extra", 1); // a seventh kind has no room and is dropped, never written past the end
    EXPECT_EQ(g.size(), 6u);
    EXPECT_EQ(g.get("extra"), 0.0);
    EXPECT_NE(g, (GoodsList{{"gold", 5}, {"wood", 20}}));
}
