/*
 * Checks the unit table and what is built on it: names and plurals, lookups, culture lists and
 * upgrade paths. Special units are tested by filtering the whole table and comparing the ids
 * found, so a flag set on the wrong row fails as surely as a missing one. The later tests follow
 * ids from the lists back into the table, where they must find a usable unit. Adding or moving a
 * unit therefore touches several expectations here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/defs.h"

using namespace zz;

namespace {

// Collects the ids in table order, so the expected lists must be written in that order too. The
// parameter is a plain function pointer, which means the lambdas passed in cannot capture
// anything.
std::vector<std::string_view> ids_where(bool (*pred)(const Defs::UnitDef&)) {
    std::vector<std::string_view> out;
    for (const Defs::UnitDef& u : Defs::UNITS)
        if (pred(u)) out.push_back(u.id);
    return out;
}
using Ids = std::vector<std::string_view>;

} // namespace

TEST(DefsUnits, NamesAndPlurals) {
    struct Case {
        const char* unit;
        long long n;
        const char* want;
    };
    // Only a count of exactly 1 gives the singular; 0 and -1 take the plural. In a name with " of
    // " the part before it changes, so the templar becomes "Knights of the Order". An unknown id
    // stands in for its own name, which is why dragon gives "dragons" and empty text gives "s".
    const Case cases[] = {
        {"man_at_arms", 1, "Man-at-Arms"},
        {"man_at_arms", 0, "Men-at-Arms"},
        {"man_at_arms", 2, "Men-at-Arms"},
        {"templar", 1, "Knight of the Order"},
        {"templar", 3, "Knights of the Order"},
        {"sergeant", 5, "Mounted Sergeants"},
        {"crossbow", 2, "Crossbowmen"},
        {"spearman", 7, "Spearmen"},
        {"welsh_bow", 2, "Welsh Bowmen"},
        {"levy", 2, "Peasant Levies"},
        {"gallowglass", 2, "Gallowglasses"},
        {"archer", -1, "Archers"},
        {"merc_xbow", 2, "Genoese Crossbows"},
        {"levy", 1, "Peasant Levy"},
        {"dragon", 1, "dragon"},
        {"dragon", 4, "dragons"},
        {"", 2, "s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Defs::units_name(c.unit, c.n), c.want) << c.unit << " x" << c.n;

    // A y after a consonant turns into ies, but after a vowel it just takes an s, as in "Monkeys".
    // A final ss takes es, and man becomes men.
    const std::pair<const char*, const char*> plurals[] = {
        {"Monkey", "Monkeys"}, {"Levy", "Levies"},    {"Gallowglass", "Gallowglasses"},
        {"Bowman", "Bowmen"},  {"Archer", "Archers"}, {"", "s"},
    };
    for (const auto& [one, many] : plurals)
        EXPECT_EQ(Defs::_plural(one), many) << one;
    // " of " at the very start is not a split point.
    EXPECT_EQ(Defs::units_name(" of Foe", 2), " of Foes");
    EXPECT_EQ(Defs::unit_name("knight"), "Knight");
}

TEST(DefsUnits, LookupOfUnknownIdIsNull) {
    EXPECT_EQ(Defs::unit("dragon"), nullptr);
    EXPECT_EQ(Defs::unit(""), nullptr);
    // Stops the test before the name is read through a null pointer.
    ASSERT_NE(Defs::unit("rebel"), nullptr);
    EXPECT_EQ(Defs::unit("rebel")->name, "Peasant Rebel");
    EXPECT_TRUE(Defs::culture_units("klingon").empty());
    // The templar is a real unit without upgrades and dragon is no unit at all, yet both give the
    // same empty list. An empty answer therefore does not prove that an id is wrong.
    EXPECT_TRUE(Defs::upgrade_paths("templar").empty());
    EXPECT_TRUE(Defs::upgrade_paths("dragon").empty());
    // Texts that share a row's length and its first, second and last bytes, or nearly its id.
    for (const Defs::UnitDef& u : Defs::UNITS) {
        const std::string id(u.id);
        std::string inner = id;
        // The replacement must differ from the letter it replaces, so a q becomes z and anything
        // else becomes q: "levy" turns into "leqy". Index 2 needs ids of at least three letters.
        inner[2] = inner[2] == 'q' ? 'z' : 'q';
        // For "levy" the texts are "leqy", "levys", "lev" and "l". A lookup that compared only a
        // prefix or a few letters would accept some of them.
        for (const std::string& near : {inner, id + "s", id.substr(0, id.size() - 1), id.substr(0, 1)})
            EXPECT_EQ(Defs::unit(near), nullptr) << near;
    }
}

TEST(DefsUnits, TableFollowsDisplayOrder) {
    ASSERT_EQ(Defs::UNITS.size(), Defs::UNIT_ORDER.size());
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < Defs::UNITS.size(); ++i) {
        EXPECT_EQ(Defs::UNITS[i].id, Defs::UNIT_ORDER[i]);
        // The address must be that of row i, so the lookup, the table and the display order all
        // agree.
        EXPECT_EQ(Defs::unit(Defs::UNIT_ORDER[i]), &Defs::UNITS[i]);
        EXPECT_TRUE(seen.insert(Defs::UNITS[i].id).second) << Defs::UNITS[i].id;
        EXPECT_FALSE(Defs::UNITS[i].desc.empty()) << Defs::UNITS[i].id;
    }
}

// The special rows the rules single out, checked against the whole table so a slip in any row shows.
TEST(DefsUnits, SpecialRows) {
    // The same two mercenaries must turn up in this check and the next two: they take no training
    // time and belong to the tavern. A new mercenary has to meet all three.
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.merc(); }), (Ids{"sellsword", "merc_xbow"}));
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.time == 0; }), (Ids{"sellsword", "merc_xbow"}));
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.b == "tavern"; }),
              (Ids{"sellsword", "merc_xbow"}));
    // The three units without a building also have rank 99 and building level 0, as the next two
    // checks require.
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.b.empty(); }),
              (Ids{"brigand", "outlaw_archer", "rebel"}));
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.rank == 99; }),
              (Ids{"brigand", "outlaw_archer", "rebel"}));
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.bl == 0; }),
              (Ids{"brigand", "outlaw_archer", "rebel"}));
    // Most rows leave the second building unset. The optional itself is tested here, since b2()
    // would turn a missing value into empty text.
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.opt_b2.has_value(); }),
              (Ids{"templar", "royal_guard"}));
    EXPECT_EQ(Defs::unit("templar")->b2(), "church");
    EXPECT_EQ(Defs::unit("royal_guard")->b2(), "keep");
    EXPECT_EQ(Defs::unit("royal_guard")->bl2(), 5);
    // The look and the class are separate columns, so this check and the next make sure that they
    // name the same four engines.
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.look.is_engine(); }),
              (Ids{"ram", "mangonel", "ballista", "trebuchet"}));
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.cls == "siege"; }),
              (Ids{"ram", "mangonel", "ballista", "trebuchet"}));
    // The mounted flag and the horse's look have to go together: setting one without the other
    // fails here or in the next check.
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.look.mounted; }),
              (Ids{"hobelar", "sergeant", "horse_archer", "knight", "templar"}));
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return !u.look.horse.empty(); }),
              (Ids{"hobelar", "sergeant", "horse_archer", "knight", "templar"}));
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.look.weapon == "crossbow"; }),
              (Ids{"crossbow", "arbalest", "merc_xbow"}));
    EXPECT_EQ(ids_where([](const Defs::UnitDef& u) { return u.melee(); }), (Ids{"kern"}));
    // A unit may have no culture, but if it names one, that culture must have a list of units.
    for (const Defs::UnitDef& u : Defs::UNITS)
        EXPECT_TRUE(u.cult.empty() || !Defs::culture_units(u.cult).empty()) << u.id;
}

TEST(DefsUnits, OptionalColumnsTakeTheirDefaults) {
    const Defs::UnitDef& levy = *Defs::unit("levy");
    // The column itself stays empty and the accessor supplies the default: 1.0 for vscav, charge
    // and reach, 0 for pierce, wall and splash. Reading the optional directly would miss these
    // defaults.
    EXPECT_FALSE(levy.opt_vscav.has_value());
    EXPECT_EQ(levy.vscav(), 1.0);
    EXPECT_EQ(levy.charge(), 1.0);
    EXPECT_EQ(levy.reach(), 1.0);
    EXPECT_EQ(levy.pierce(), 0.0);
    EXPECT_EQ(levy.wall(), 0.0);
    EXPECT_EQ(levy.splash(), 0.0);
    EXPECT_FALSE(levy.melee());
    EXPECT_FALSE(levy.merc());
    EXPECT_EQ(levy.b2(), "");
    EXPECT_EQ(levy.bl2(), 0);

    // Rows that do fill the optional columns must give back their own values instead of the
    // defaults.
    const Defs::UnitDef& mangonel = *Defs::unit("mangonel");
    EXPECT_EQ(mangonel.wall(), 90);
    EXPECT_EQ(mangonel.splash(), 46);
    EXPECT_EQ(mangonel.look.engine, "mangonel");
    EXPECT_EQ(Defs::unit("halberdier")->vscav(), 2.4);
    EXPECT_EQ(Defs::unit("halberdier")->reach(), 1.4);
    EXPECT_EQ(Defs::unit("knight")->charge(), 2.4);
    EXPECT_EQ(Defs::unit("ballista")->pierce(), 0.9);
    const Defs::UnitDef& treb = *Defs::unit("trebuchet");
    EXPECT_EQ(treb.cost,
              (Defs::GoodsList{{"gold", 260}, {"wood", 320}, {"stone", 140}, {"iron", 30}, {"coal", 20}}));
    EXPECT_EQ(Defs::unit("billman")->cost,
              (Defs::GoodsList{{"gold", 44}, {"food", 14}, {"wood", 10}, {"iron", 10}, {"coal", 3}}));
}

TEST(DefsUnits, CultureListsAndUpgradePathsNameRealUnits) {
    const std::pair<const char*, std::size_t> lengths[] = {{"english", 19}, {"welsh", 5}, {"scottish", 8},
                                                           {"irish", 6},    {"norse", 4}, {"french", 7},
                                                           {"outlaw", 2},   {"rebel", 3}};
    // The expected lengths are matched by position, so the sizes must agree before the loop
    // indexes both.
    ASSERT_EQ(Defs::CULTURE_UNITS.size(), std::size(lengths));
    for (std::size_t i = 0; i < Defs::CULTURE_UNITS.size(); ++i) {
        const auto& c = Defs::CULTURE_UNITS[i];
        EXPECT_EQ(c.cult, lengths[i].first);
        EXPECT_EQ(c.units.size(), lengths[i].second) << c.cult;
        for (std::string_view u : c.units) {
            const Defs::UnitDef* def = Defs::unit(u);
            // The pointer is used right after this, so an unknown id has to end the test.
            ASSERT_NE(def, nullptr) << c.cult << ": " << u;
            // Only human lords raise these.
            EXPECT_FALSE(def->merc() || u == "templar" || u == "royal_guard") << c.cult << ": " << u;
        }
    }
    // Only the first three entries are compared, which fixes how the list begins without repeating
    // all 19.
    EXPECT_EQ((Ids(Defs::culture_units("english").begin(), Defs::culture_units("english").begin() + 3)),
              (Ids{"levy", "spearman", "archer"}));
    EXPECT_EQ(Defs::culture_units("norse").front(), "viking");
    EXPECT_EQ(Defs::culture_units("norse")[2], "archer");

    std::set<std::string_view> from;
    for (const auto& p : Defs::UPGRADE_PATHS) {
        ASSERT_NE(Defs::unit(p.from), nullptr) << p.from;
        // A unit may have just one row of upgrades, so its whole choice must stand in that row.
        EXPECT_TRUE(from.insert(p.from).second) << p.from;
        EXPECT_FALSE(p.into.empty()) << p.from;
        for (std::string_view u : p.into) {
            const Defs::UnitDef* def = Defs::unit(u);
            ASSERT_NE(def, nullptr) << p.from << " -> " << u;
            // The result of an upgrade must have a building of its own and may not be a mercenary,
            // which rules out the brigand and the sellsword.
            EXPECT_FALSE(def->b.empty() || def->merc()) << p.from << " -> " << u;
        }
    }
    // The list is copied into a vector so that it can be compared whole, including its order.
    EXPECT_EQ((Ids(Defs::upgrade_paths("archer").begin(), Defs::upgrade_paths("archer").end())),
              (Ids{"longbow", "crossbow"}));
    EXPECT_EQ((Ids(Defs::upgrade_paths("hobelar").begin(), Defs::upgrade_paths("hobelar").end())),
              (Ids{"sergeant", "horse_archer"}));
}
