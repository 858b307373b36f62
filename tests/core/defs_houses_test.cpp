/*
 * Checks the tables about people and land: houses, starts, required regions, online names,
 * cultures, ranks and personalities. Much of the work is cross-checking, since the tables refer to
 * each other by id and a misspelt id would otherwise show only when looked up. The totals hang
 * together as well: the regions held by lords and the free starts are counted separately and then
 * added up to the number of required regions. Adding a lord, a start or a name means changing the
 * matching counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "core/defs.h"
#include "core/map_data.h"

using namespace zz;

namespace {

// Accepts a hash and six digits in lower case only: "#1a2b3c" passes, "#1A2B3C" does not. The
// length is tested first, so c[0] exists when it is read.
bool is_colour(std::string_view c) {
    if (c.size() != 7 || c[0] != '#') return false;
    return std::all_of(c.begin() + 1, c.end(),
                       [](char ch) { return std::isdigit(ch) || (ch >= 'a' && ch <= 'f'); });
}

bool contains(const std::vector<std::string_view>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

TEST(DefsHouses, RowsInOrder) {
    // The fixed indexes 16, 23 and 24 onward below depend on this size, so a wrong count ends the
    // test.
    ASSERT_EQ(Defs::HOUSES.size(), 29u);
    for (std::size_t i = 0; i < Defs::LORD_IDS.size(); ++i)
        EXPECT_EQ(Defs::HOUSES[i].id, Defs::LORD_IDS[i]);
    // The 23 lords fill rows 0 to 22, which puts the free house at 23 and the raiders from 24 on.
    EXPECT_EQ(Defs::HOUSES[23].id, Defs::FREE_ID);
    for (std::size_t i = 0; i < Defs::RAIDER_IDS.size(); ++i)
        EXPECT_EQ(Defs::HOUSES[24 + i].id, Defs::RAIDER_IDS[i]);
    // The player has no row in this table, so code that looks up an owner has to expect null for
    // that id.
    EXPECT_EQ(Defs::house("player"), nullptr);
    EXPECT_EQ(Defs::house(""), nullptr);
    EXPECT_EQ(Defs::house("tyrone"), &Defs::HOUSES[16]);
}

TEST(DefsHouses, LordsByCultureAndNature) {
    std::map<std::string_view, int> by_cult, by_pers;
    std::set<std::string_view> starts;
    int n_starts = 0;
    for (std::string_view id : Defs::LORD_IDS) {
        const Defs::HouseDef* h = Defs::house(id);
        ASSERT_NE(h, nullptr) << id;
        ++by_cult[h->cult];
        ++by_pers[h->pers];
        EXPECT_FALSE(h->start.empty()) << id;
        EXPECT_FALSE(h->motto.empty()) << id;
        EXPECT_GT(h->power, 1.0) << id;
        for (std::string_view rid : h->start) {
            ++n_starts;
            // insert reports false for an id already in the set, so a region given to two lords is
            // caught at the second one.
            EXPECT_TRUE(starts.insert(rid).second) << rid << " is held by two lords";
        }
    }
    // Comparing whole maps also catches a misspelt culture, which would appear as an extra key.
    // The counts here and those of the natures below each add up to the 23 lords.
    EXPECT_EQ(by_cult, (std::map<std::string_view, int>{
                           {"english", 8}, {"irish", 6}, {"welsh", 3}, {"scottish", 3}, {"norse", 3}}));
    EXPECT_EQ(by_pers, (std::map<std::string_view, int>{{"aggressive", 6},
                                                        {"cunning", 5},
                                                        {"honourable", 4},
                                                        {"defensive", 3},
                                                        {"merchant", 3},
                                                        {"pious", 2}}));
    // This total comes back in the sum of required regions in StartsAndRequiredRegions.
    EXPECT_EQ(n_starts, 52);
    // The first entry of the list is tested, so the order of a lord's regions matters here.
    EXPECT_EQ(Defs::house("regency")->start.front(), "london");
    EXPECT_EQ(Defs::house("scots")->start.size(), 5u);
}

TEST(DefsHouses, EveryRowIsWellFormed) {
    // The trailing spaces make each entry match a whole title and not the beginning of a longer
    // word.
    const std::string_view lady[] = {"Lady ",     "Queen ",   "Dame ",  "Countess ",
                                     "Princess ", "Duchess ", "Abbess "};
    for (const Defs::HouseDef& h : Defs::HOUSES) {
        EXPECT_NE(Defs::personality(h.pers), nullptr) << h.id;
        EXPECT_FALSE(Defs::culture_units(h.cult).empty()) << h.id;
        EXPECT_TRUE(is_colour(h.c1) && is_colour(h.c2)) << h.id;
        // The arms have five parts: colours at 0, 2 and 4, a division at 1 and a charge at 3.
        EXPECT_TRUE(is_colour(h.arms[0]) && is_colour(h.arms[2]) && is_colour(h.arms[4])) << h.id;
        const bool known_division = std::find(Defs::ARMS_DIVISIONS.begin(), Defs::ARMS_DIVISIONS.end(),
                                              h.arms[1]) != Defs::ARMS_DIVISIONS.end();
        // A house may bear a charge from either list, so the second is searched when the first has
        // no match.
        const bool known_charge = std::find(Defs::ARMS_CHARGES.begin(), Defs::ARMS_CHARGES.end(),
                                            h.arms[3]) != Defs::ARMS_CHARGES.end() ||
                                  std::find(Defs::LORD_ONLY_CHARGES.begin(), Defs::LORD_ONLY_CHARGES.end(),
                                            h.arms[3]) != Defs::LORD_ONLY_CHARGES.end();
        EXPECT_TRUE(known_division && known_charge) << h.id;
        EXPECT_FALSE(h.name.empty() || h.ruler.empty()) << h.id;
        const bool is_lady = std::any_of(std::begin(lady), std::end(lady),
                                         [&](std::string_view p) { return h.ruler.starts_with(p); });
        // An equality instead of an implication: mercia must have a lady's title, and no other
        // house may have one.
        EXPECT_EQ(is_lady, h.id == "mercia") << h.id << ": " << h.ruler;
    }
    // These are the houses outside the lords: they hold no land at the start and have a power of
    // exactly 1.0, where every lord must be above it.
    for (std::string_view id : {"free", "danes", "french", "outlaws", "rebels", "pretender"}) {
        const Defs::HouseDef& h = *Defs::house(id);
        EXPECT_EQ(h.power, 1.0) << id;
        EXPECT_TRUE(h.start.empty()) << id;
        // Only the free house goes without a motto; the other five need one.
        EXPECT_EQ(h.motto.empty(), id == "free") << id;
    }
    EXPECT_EQ(Defs::house("free")->pers, "defensive");
    EXPECT_EQ(Defs::house("free")->cult, "english");
    EXPECT_TRUE(Defs::house("tyrone")->name.ends_with(" of Tyrone"));
    EXPECT_TRUE(Defs::house("galloway")->ruler.ends_with(" of Galloway"));
}

TEST(DefsHouses, StartsAndRequiredRegions) {
    ASSERT_EQ(Defs::STARTS.size(), 8u);
    EXPECT_EQ(Defs::STARTS.front().id, Defs::DEFAULT_START);
    EXPECT_EQ(Defs::start("kent"), &Defs::STARTS[1]);
    // A region can be real and required without being a start, and then the lookup gives null.
    EXPECT_EQ(Defs::start("london"), nullptr);

    const std::vector<std::string_view>& req = Defs::required_region_ids();
    // The set drops repeats, so equal sizes mean that no region is listed twice.
    EXPECT_EQ(std::set<std::string_view>(req.begin(), req.end()).size(), req.size());
    for (const Defs::HouseDef& h : Defs::HOUSES)
        for (std::string_view rid : h.start)
            EXPECT_TRUE(contains(req, rid)) << rid;
    for (const Defs::StartDef& s : Defs::STARTS) {
        EXPECT_TRUE(contains(req, s.id)) << s.id;
        EXPECT_FALSE(s.blurb.empty()) << s.id;
        // No house may hold a start region. This also keeps the two groups apart, so that their
        // counts can simply be added below.
        for (const Defs::HouseDef& h : Defs::HOUSES)
            EXPECT_EQ(std::find(h.start.begin(), h.start.end(), s.id), h.start.end())
                << s.id << " is held by " << h.id;
    }
    for (std::string_view rid :
         {"london", "cornwall", "pembroke", "northamptonshire", "ceredigion", "perth", "offaly"})
        EXPECT_TRUE(contains(req, rid)) << rid;
    // 52 regions held by lords, 8 starts and 3 that are neither, 63 in all.
    EXPECT_EQ(req.size(), 52u + 8u + 3u);
}

TEST(DefsHouses, OnlineNameLists) {
    EXPECT_EQ(Defs::ONLINE_NAMES_M.size(), 60u);
    EXPECT_EQ(Defs::ONLINE_NAMES_F.size(), 60u);
    EXPECT_EQ(Defs::ONLINE_HOUSES.size(), 125u);
    // Looks for a neighbouring pair whose left name is greater than or equal to the right one.
    // Since equal names count as a find, this rules out duplicates as well as wrong order. The
    // binary searches below rely on the lists being sorted.
    auto strictly_sorted = [](const auto& list) {
        return std::adjacent_find(list.begin(), list.end(), std::greater_equal<>()) == list.end();
    };
    EXPECT_TRUE(strictly_sorted(Defs::ONLINE_NAMES_M));
    EXPECT_TRUE(strictly_sorted(Defs::ONLINE_NAMES_F));
    EXPECT_TRUE(strictly_sorted(Defs::ONLINE_HOUSES));
    EXPECT_TRUE(std::binary_search(Defs::ONLINE_NAMES_M.begin(), Defs::ONLINE_NAMES_M.end(), "Corvellan"));
    // No name may stand in both lists, so a given name belongs to just one of them.
    for (std::string_view f : Defs::ONLINE_NAMES_F)
        EXPECT_FALSE(std::binary_search(Defs::ONLINE_NAMES_M.begin(), Defs::ONLINE_NAMES_M.end(), f)) << f;

    // One capital followed by plain lower-case letters, which shuts out spaces, hyphens and
    // accents. The test for empty text comes first because w[0] is read next. The cast is needed
    // since isupper is undefined for negative char values.
    auto one_word = [](std::string_view w) {
        return !w.empty() && std::isupper(static_cast<unsigned char>(w[0])) &&
               std::all_of(w.begin() + 1, w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    };
    for (std::string_view n : Defs::ONLINE_NAMES_M)
        EXPECT_TRUE(one_word(n)) << n;
    for (std::string_view n : Defs::ONLINE_NAMES_F)
        EXPECT_TRUE(one_word(n)) << n;
    for (std::string_view h : Defs::ONLINE_HOUSES)
        EXPECT_TRUE(one_word(h) && h.size() >= 3 && h.size() <= 12) << h;
}

TEST(DefsHouses, CultureOfRegion) {
    struct Case {
        const char* country;
        bool island;
        const char* want;
    };
    // Among these pairs the island flag matters only for SCT, where the mainland is scottish and
    // the islands are norse. Codes that are empty, unknown or in lower case fall back to english.
    const Case cases[] = {
        {"ENG", false, "english"}, {"ENG", true, "english"},   {"WLS", false, "welsh"},
        {"WLS", true, "welsh"},    {"SCT", false, "scottish"}, {"SCT", true, "norse"},
        {"MAN", true, "norse"},    {"IRE", false, "irish"},    {"CHI", true, "english"},
        {"", false, "english"},    {"XYZ", false, "english"},  {"sct", false, "english"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Defs::culture_of_region(c.country, c.island), c.want) << c.country << " " << c.island;
    // The overload for a Region must agree with the two-argument form for the same country and
    // flag.
    Region r;
    r.country = "SCT";
    r.island = true;
    EXPECT_EQ(Defs::culture_of_region(r), "norse");
}

TEST(DefsRanks, TitlesAndLookups) {
    struct Case {
        int index;
        bool female;
        const char* want;
    };
    // An index out of range is moved to the nearest end: 8 and 100 give the title of rank 7, -1
    // and -50 that of rank 0.
    const Case cases[] = {{3, true, "Countess"},  {8, false, "King"},      {-1, true, "Dame"},
                          {0, false, "Knight"},   {7, true, "Queen"},      {100, true, "Queen"},
                          {-50, false, "Knight"}, {4, true, "Marchioness"}};
    for (const Case& c : cases)
        EXPECT_EQ(Defs::rank_title(c.index, c.female), c.want) << c.index;

    // Unlike rank_title, this lookup does not clamp, so callers must be ready for null outside 0
    // to 7.
    EXPECT_EQ(Defs::rank(-1), nullptr);
    EXPECT_EQ(Defs::rank(8), nullptr);
    ASSERT_NE(Defs::rank(7), nullptr);
    EXPECT_EQ(Defs::rank(7)->honour, -1); // the crown alone gives it, so a Prince cannot buy it
    // Stops one short of the end, because the last row's -1 would break the climb. With eight
    // ranks, i runs from 1 to 6.
    for (std::size_t i = 1; i + 1 < Defs::RANKS.size(); ++i)
        EXPECT_GT(Defs::RANKS[i].honour, Defs::RANKS[i - 1].honour) << Defs::RANKS[i].id;

    EXPECT_EQ(Defs::ration_name(1), "Normal rations");
    EXPECT_EQ(Defs::ration_name(4), "");
    EXPECT_EQ(Defs::work_name(2), "Long hours");
    EXPECT_EQ(Defs::work_name(-1), "");
}

TEST(DefsRanks, Personalities) {
    const std::string_view order[] = {"honourable", "aggressive", "merchant",
                                      "cunning",    "pious",      "defensive"};
    // Equal sizes are needed before the loop indexes both arrays with the same i.
    ASSERT_EQ(Defs::PERSONALITIES.size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const Defs::PersonalityDef& p = Defs::PERSONALITIES[i];
        EXPECT_EQ(p.id, order[i]);
        EXPECT_FALSE(p.desc.empty()) << p.id;
        // The five traits are fractions from 0 to 1. The base is on another scale and may be
        // negative, as the -18 below shows.
        for (double t : {p.aggr, p.trade, p.trust, p.fear, p.greed})
            EXPECT_TRUE(t >= 0 && t <= 1) << p.id;
    }
    EXPECT_EQ(Defs::personality("aggressive")->name, "Warmonger");
    EXPECT_EQ(Defs::personality("aggressive")->base, -18);
    EXPECT_EQ(Defs::personality("saintly"), nullptr);
}
