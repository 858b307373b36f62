/*
 * Checks what the game's records hold when blank and how they come back from stored data, whole or
 * damaged. A record becomes a Var, is packed as msgpack, unpacked and read with from_var, and the
 * two Var forms are compared. Elsewhere from_var is given a handwritten Var with missing keys,
 * wrong types or numbers out of range, and the resulting fields are examined. Tables of records go
 * through save_value and load_value, where a bad entry costs only itself. The tests share no
 * changing state, so they can run in any order.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/faction.h"
#include "core/lordship.h"
#include "core/online_world.h"
#include "core/profile.h"
#include "core/settlement.h"
#include "core/site_state.h"

using namespace zz;

namespace {

// Saved, packed, unpacked and loaded again: what a save or a world file does to a record.
template <class T> T through_file(const T& rec) {
    // The calls run from the inside out. Going through the packed bytes matters: handing the Var
    // straight to from_var would not show a value that msgpack changes or loses.
    return from_var<T>(Var::from_msgpack(Var::to_msgpack(to_var(rec))));
}

// NaN compares false with every number under < and >, so a plain range check can let it through.
// It has to be tested for on its own.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// These values are also what damaged or missing keys mostly fall back on, so changing a default
// changes what existing files load as. Profile::age is an exception: blank it is 0.0, but read
// from a file without the key it has no value.
TEST(Records, BlankRecordsHoldTheirDefaults) {
    const Settlement s;
    EXPECT_EQ(s.owner, "free");
    EXPECT_EQ(s.res.get("food"), 150);
    EXPECT_EQ(s.res.get("wood"), 150);
    EXPECT_EQ(s.res.get("stone"), 60);
    EXPECT_EQ(s.res.get("iron"), 20);
    EXPECT_EQ(s.res.get("coal"), 0);
    EXPECT_EQ(s.hap, 60.0);
    EXPECT_EQ(s.rations, 1);
    EXPECT_EQ(s.work, 1);
    EXPECT_EQ(s.conq, -99999.0);
    EXPECT_EQ(s.hit_t, -9999.0);
    EXPECT_EQ(s.revolt_t, -9999.0);
    EXPECT_EQ(s.heal_emit, -99.0);
    EXPECT_TRUE(s.dplan.is_object());
    EXPECT_FALSE(s.castle.custom);
    EXPECT_FALSE(s.rep.has_value());
    EXPECT_EQ(s.dmg, 0.0);

    const SiteState o;
    EXPECT_EQ(o.owner, "");
    EXPECT_EQ(o.lvl, 0);
    EXPECT_EQ(o.hit_t, -9999.0);
    EXPECT_EQ(o.claim_t, -9999.0);
    EXPECT_FALSE(o.spent.has_value());
    EXPECT_TRUE(o.store.empty());

    const Faction f;
    EXPECT_TRUE(f.alive);
    EXPECT_EQ(f.ai_t, 30.0);
    EXPECT_EQ(f.power, 1.0);
    EXPECT_EQ(f.car_t, 300.0);
    EXPECT_EQ(f.intel_t, -9999.0);
    EXPECT_EQ(f.broken_t, -99999.0);
    EXPECT_FALSE(f.plot.has_value());
    EXPECT_FALSE(f.temper.has_value());
    // A faction starts with nothing in res, unlike a settlement, which starts stocked.
    EXPECT_TRUE(f.res.empty());

    const Profile p;
    EXPECT_EQ(p.name, "Corvellan");
    EXPECT_EQ(p.house, "House of St Corvellan");
    EXPECT_EQ(p.arms, (std::vector<std::string>{"#b3121f", "plain", "#e5b00e", "lion", "#e5b00e"}));
    EXPECT_EQ(p.tax, 1);
    EXPECT_EQ(p.stats.max_regions, 1);
    EXPECT_EQ(p.stats.get("conquered"), 0);
    EXPECT_EQ(p.tech.size(), 4u);
    // at() throws on a missing key, so scouting has to be present at level 0, not merely absent.
    EXPECT_EQ(p.tech.at("scouting"), 0);
    EXPECT_EQ(p.age, 0.0);
    EXPECT_EQ(p.vein_t, 1800.0);
    EXPECT_EQ(p.rank_told, -1);
    EXPECT_EQ(p.offer_cd, 300.0);
    EXPECT_FALSE(p.move_t.has_value());

    const OnlineWorld w;
    EXPECT_EQ(w.name, "Albion");
    EXPECT_EQ(w.max_humans, 2000);
    EXPECT_TRUE(w.pvp);
    EXPECT_EQ(w.newcomer_peace, 172800.0);
    EXPECT_EQ(w.war_notice, 43200.0);
    EXPECT_EQ(w.seat_shield, 28800.0);
    EXPECT_EQ(w.idle_days, 30);
    EXPECT_EQ(w.chat, "all");
    EXPECT_EQ(w.aid_max, 600);
    EXPECT_EQ(w.lords_cap, 4500.0);
    EXPECT_EQ(w.next_mail, 1);
}

TEST(Records, KeysAbsentFromAFileReadAsDefaults) {
    // An old save knows none of the later keys.
    const Settlement s = from_var<Settlement>(Var{{"owner", "player"}});
    EXPECT_EQ(s.owner, "player");
    // Containers come out empty, numbers at their default and optionals without a value; a missing
    // key does not make the load fail.
    EXPECT_TRUE(s.wounded.empty());
    EXPECT_EQ(s.dmg, 0.0);
    EXPECT_FALSE(s.rep.has_value());
    EXPECT_EQ(s.allies_t, 0.0);
    // A profile without an age is told apart, so the loader can derive one.
    EXPECT_FALSE(from_var<Profile>(Var::object()).age.has_value());
}

TEST(Records, EveryRecordRoundTripsExactly) {
    // The fields are mostly given values other than their defaults. A field lost on the way would
    // read back as its default, and a default put in here would hide the loss, so a new field
    // needs a telling value too.
    Settlement s;
    s.owner = "player";
    s.gar = {{"levy", 18}, {"spearman", 16}};
    s.allies["scots"] = {{"archer", 4}};
    s.keep = 2;
    s.walls = 3;
    s.towers = 8;
    s.moat = 1;
    s.dplan = Var{{"gate", Var::array({"spearman", 4})}};
    // The free plot lies between two built ones. If it were dropped on saving, the farm would move
    // from index 2 to 1 and the build order below, which names plot 2, would point past the end.
    s.slots = {Plot{"house", 2}, Plot{}, Plot{"farm", 0}};
    s.bq = {BuildOrder{"slot", 2, "farm", 1, 12.5, 30.0, Goods{{5, 0, 20, 0, 0, 0}}}};
    // One order without its last member and one with it, so both the absent and the written form
    // of that key make the trip.
    s.tq = {TrainOrder{"archer", 3, 4.0, 6.0, 3.0, std::nullopt},
            TrainOrder{"pikeman", 1, 2.0, 8.0, 0.0, "spearman"}};
    s.rq = {ResearchOrder{"tier", "archer", 2, 10.0, 40.0, {}}};
    s.pop = 44.75;
    s.seat = "St Corvellan's Zizuze";
    s.tier = "town";
    s.wounded = {{"archer", 2}};
    s.ally_until["h3"] = 900.5;
    s.ally_home["h3"] = "bodmin";
    s.dmg = 0.4;
    s.rep = WallRepair{10.0, 20.0, 0.4, {}};

    SiteState o;
    o.owner = "outlaws";
    o.workers = 14.5;
    o.gar = {{"brigand", 6}, {"outlaw_archer", 3}};
    o.store.set("gold", 31.25);
    o.lvl = 2;
    o.cq = {CampLevelOrder{3, 5.0, 60.0}};
    o.spent = 1234.5;
    o.np = "bodmin";
    o.dem_h = "h2";

    Faction f;
    f.id = "scots";
    f.kind = "lord";
    f.arms = {"#1e3f8c", "saltire", "#f2efe6", "none", "#f2efe6"};
    Purse::of(f.res).set("gold", 500);
    f.mods = {Mod{"Betrayed us", -45.0, 2.0, 100.0}};
    f.aop["moray"] = -7.5;
    f.orders = {TimedOrder{"strike", "perth", "carlisle", "attack", 50.0, 400.0}};
    f.plot = BetrayalPlot{"player", "carlisle", "perth", 700.0};
    f.temper = 0.42;
    f.dead_t = 99.0;

    Profile p;
    p.female = true;
    p.stats.add("won", 3);
    p.stats.add("bought", 12.5);
    p.tiers["archer"] = 2;
    p.intel["york"] = IntelReport{.t = 50.0,
                                  .gar = {{"spearman", 30}},
                                  .owner = "northumbria",
                                  .walls = 3,
                                  .slots = std::vector<SeenPlot>{{"house", 3}},
                                  .pop = 120};
    // A blank profile has age 0.0, so the empty age has to be set by hand. It must survive as a
    // missing key and not come back as 0.0.
    p.age = std::nullopt;
    p.reports.push_back(
        BattleReport{.id = 17, .b = Var{{"region", "york"}}, .aleft = {{"levy", 3}}, .seen = true});
    p.reports.push_back(BattleReport{}); // a report without an id
    p.lv["scots"].weary = 3.5;
    p.hmail.push_back(
        HumanMail{.id = 4, .k = "ally_attacked", .from = "h2", .at = 88.0, .men = 40, .back = false});
    p.aid_out["york"] = AidOut{{{"knight", 5}}, 3000.0, "ripon"};
    p.msgs.push_back(
        PlayerMsg{.id = 9, .dir = "in", .who = "h2", .ch = "p", .p = "greet", .a = Var::array({"x"})});
    p.move_t = 12.0;
    p.w_paid["wc12"] = 400.0;
    p.events.push_back(Var{{"k", "rank"}, {"t", 3.0}, {"used", Var::array()}});

    OnlineWorld w;
    w.pvp = false;
    w.notices = {WarNotice{"h1", "h2", 43200.0}};
    w.crowned = "h1";

    Lordship ls;
    ls.P = p;
    ls.offers = Var::array({Var{{"from", "scots"}, {"needs_answer", true}}});
    ls.chronicle = {ChronEntry{1.7e9, "You have declared war on the Scots.", "war", ""}};
    ls.event = Var{{"id", "plague"}};
    // The table owns its entries through unique_ptr, so ls is copied into a new Lordship, and the
    // load below fills an empty table in place instead of using through_file.
    IdMap<std::unique_ptr<Lordship>> px;
    px["h1"] = std::make_unique<Lordship>(ls);

    // Both sides are compared in their Var form, so the check covers what to_var writes. A new
    // field is covered once to_var writes it and it is given a value above.
    EXPECT_EQ(to_var(through_file(s)), to_var(s));
    EXPECT_EQ(to_var(through_file(o)), to_var(o));
    EXPECT_EQ(to_var(through_file(f)), to_var(f));
    EXPECT_EQ(to_var(through_file(p)), to_var(p));
    EXPECT_EQ(to_var(through_file(w)), to_var(w));
    IdMap<std::unique_ptr<Lordship>> px2;
    ASSERT_TRUE(load_value(px2, Var::from_msgpack(Var::to_msgpack(save_value(px)))));
    EXPECT_EQ(save_value(px2), save_value(px));

    // The shapes on disk are the ones the rules and the clients read.
    const Var sv = to_var(s);
    // A free plot is written as an empty object and not left out, which keeps the index of every
    // plot after it.
    EXPECT_EQ(sv["slots"][1], Var::object());
    EXPECT_EQ(sv["slots"][0], (Var{{"b", "house"}, {"l", 2}}));
    // An optional without a value leaves its key out; it is not written as null.
    EXPECT_FALSE(sv["tq"][0].contains("from"));
    // A notice is stored by position and without keys, so the order of its members is part of the
    // file format. The seen plots of an intel report, checked below, work the same way.
    EXPECT_EQ(to_var(w)["notices"][0], Var::array({"h1", "h2", 43200.0}));
    const Var fv = to_var(f);
    EXPECT_EQ(fv["mods"][0]["r"], "Betrayed us"); // the lord view lies flat on the faction record
    EXPECT_EQ(to_var(p)["intel"]["york"]["slots"][0], Var::array({"house", 3}));
    EXPECT_FALSE(to_var(p)["intel"]["york"].contains("workers"));
    EXPECT_FALSE(to_var(p)["reports"][1].contains("id"));
}

TEST(Records, WrongTypesTakeDefaultsAndRangesClamp) {
    // Each key is read by itself: a bad value spoils its own field, and the fields beside it still
    // load.
    const Var v = Var{
        {"owner", 7},
        {"keep", "3"},
        {"walls", 99},
        {"towers", 8.6},
        {"moat", -2},
        {"rations", 3.5},
        {"work", 1e300},
        {"hap", kNaN},
        {"pop", -40},
        {"gar", Var::array({1, 2})},
        {"allies", Var{{"scots", Var{{"spearman", 2.6}, {"archer", 0.2}}}, {"danes", "many"}}},
        {"res", "lots"},
        {"dplan", Var::array({1})},
        {"castle", "ruined"},
        {"slots", Var::array({Var{{"b", "house"}, {"l", 2.6}}, "junk", Var{{"b", "farm"}, {"l", 40}}})},
        {"bq", Var{{"k", "slot"}}},
        {"tq", Var::array({Var{{"u", "archer"}, {"n", "five"}}, 3})},
        {"rep", "soon"},
        {"dmg", 4.0},
        {"seat", Var::object()},
    };
    const Settlement s = from_var<Settlement>(v);
    // Types are not converted: the number 7 does not become the text "7", and the text "3" for
    // keep does not become 3. Both fields take their defaults.
    EXPECT_EQ(s.owner, "free");
    EXPECT_EQ(s.keep, 0);
    // A number of the right type but out of range moves to the nearest limit instead of the
    // default: 99 walls become 5, and a moat of -2 becomes 0.
    EXPECT_EQ(s.walls, 5);
    EXPECT_EQ(s.towers, 8);
    EXPECT_EQ(s.moat, 0);
    EXPECT_EQ(s.rations, 3);
    // 1e300 fits no int, and converting it would be undefined behaviour, so the limit has to be
    // applied while the value is still a double.
    EXPECT_EQ(s.work, 2);
    // NaN has no nearest limit, so it takes the default of 60, while the -40 given for pop is
    // clamped to 0.
    EXPECT_EQ(s.hap, 60.0);
    EXPECT_EQ(s.pop, 0.0);
    EXPECT_TRUE(s.gar.empty());
    ASSERT_EQ(s.allies.size(), 1u);
    // Counts of men round to the nearest whole: 2.6 gives 3, while 0.2 gives 0 and the unit is
    // dropped. The danes' entry is text and no table of units, so it goes altogether.
    EXPECT_EQ(s.allies.at("scots"), (Units{{"spearman", 3}}));
    EXPECT_EQ(s.res.goods(), Settlement::default_res());
    EXPECT_EQ(s.dplan, Var::object());
    EXPECT_EQ(s.castle, SettlementCastle{});
    // A damaged plot stays a free plot in its place, so the plots after it keep their indices.
    ASSERT_EQ(s.slots.size(), 3u);
    EXPECT_EQ(s.slots[0], (Plot{"house", 3}));
    EXPECT_TRUE(s.slots[1].free());
    EXPECT_EQ(s.slots[2], (Plot{"farm", 10}));
    EXPECT_TRUE(s.bq.empty());
    // Unlike a plot, a queue entry that is no object is dropped, so the 3 is gone. The archer
    // order stays, with n at 0 because "five" is not a number.
    ASSERT_EQ(s.tq.size(), 1u);
    EXPECT_EQ(s.tq[0].n, 0);
    EXPECT_FALSE(s.rep.has_value());
    EXPECT_EQ(s.dmg, Settlement::DMG_MAX);
    EXPECT_EQ(s.seat, "");

    const SiteState o = from_var<SiteState>(Var{{"lvl", "2"},
                                                {"spent", kNaN},
                                                {"carts", 2.5},
                                                {"out", -1},
                                                {"gar", Var{{"brigand", 3.5}, {"outlaw_archer", 0.2}}}});
    EXPECT_EQ(o.lvl, 0);
    // For an optional number NaN means no value at all.
    EXPECT_FALSE(o.spent.has_value());
    EXPECT_EQ(o.carts, 3);
    EXPECT_EQ(o.out, 0);
    EXPECT_EQ(o.gar, (Units{{"brigand", 4}}));

    const Profile p = from_var<Profile>(Var{{"tax", 9},
                                            {"rank", 42},
                                            {"stats", Var::array()},
                                            {"lv", Var{{"scots", "junk"}, {"danes", Var{{"weary", 2}}}}},
                                            {"tiers", Var{{"archer", 1.5}, {"pike", "x"}}},
                                            {"w_demand", 5},
                                            {"reports", Var::array({Var{{"id", "x"}, {"seen", 1}}})},
                                            {"arms", "red"}});
    EXPECT_EQ(p.tax, 3);
    EXPECT_EQ(p.rank, Profile::RANK_MAX);
    EXPECT_EQ(p.stats.max_regions, 1);
    ASSERT_EQ(p.lv.size(), 1u);
    // Maps are read entry by entry: the scots' text is dropped and the danes' record is kept. In
    // tiers below, "pike" goes the same way and 1.5 rounds to 2.
    EXPECT_EQ(p.lv.at("danes").weary, 2.0);
    EXPECT_EQ(p.tiers.size(), 1u);
    EXPECT_EQ(p.tiers.at("archer"), 2);
    EXPECT_EQ(p.w_demand, Var::object());
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_FALSE(p.reports[0].id.has_value());
    // The number 1 is not taken as true; only a real boolean sets the flag.
    EXPECT_FALSE(p.reports[0].seen);
    EXPECT_EQ(p.arms.size(), 5u);
    EXPECT_EQ(from_var<Profile>(Var{{"rank", -3}, {"tax", -2}}).rank, 0);

    const OnlineWorld w = from_var<OnlineWorld>(
        Var{{"pvp", "yes"},
            {"notices",
             Var::array({Var::array({"h1", "h2", 5.0}), Var::array({"h1"}), Var::array({"h1", 2, 5.0})})},
            {"next_mail", 0},
            {"roll", "x"}});
    // "yes" is no boolean either. The result is true because that is the default, not because the
    // word was understood.
    EXPECT_TRUE(w.pvp);
    // A notice is kept only when whole: the second has one member out of three, and the third has
    // a number where a name belongs.
    EXPECT_EQ(w.notices, (std::vector<WarNotice>{{"h1", "h2", 5.0}}));
    EXPECT_EQ(w.next_mail, 1);
    EXPECT_TRUE(w.roll.is_array());

    // One bad record in a table does not stop the others from loading.
    IdMap<Settlement> table;
    // The load still returns true although two of the three entries are dropped: "a" is a number
    // and "c" an array, and neither is an object.
    ASSERT_TRUE(load_value(table, Var{{"a", 5}, {"b", Var{{"walls", 2}}}, {"c", Var::array()}}));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at("b").walls, 2);

    const Lordship ls =
        from_var<Lordship>(Var{{"offers", "none"}, {"event", Var::array()}, {"chronicle", 3}});
    EXPECT_TRUE(ls.offers.is_array());
    EXPECT_TRUE(ls.event.is_object());
    EXPECT_TRUE(ls.chronicle.empty());
}

TEST(Records, StatsByName) {
    Stats st;
    // A whole-number tally rounds what is added, so 2.6 counts as 3, while "bought" holds
    // fractions and keeps 0.25.
    EXPECT_TRUE(st.add("won", 2.6));
    EXPECT_TRUE(st.add("bought", 0.25));
    // An unknown name is refused and creates no new tally. Since get answers 0.0 for it, the false
    // returned here is what gives a misspelt name away.
    EXPECT_FALSE(st.add("nonsense", 1));
    // NaN is refused before the tally is touched; "won" still reads 3 below.
    EXPECT_FALSE(st.add("won", kNaN));
    EXPECT_EQ(st.won, 3);
    EXPECT_EQ(st.get("won"), 3.0);
    EXPECT_EQ(st.get("bought"), 0.25);
    EXPECT_EQ(st.get("nonsense"), 0.0);
}
