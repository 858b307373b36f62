// The online world: making it, joining and coming back, moving house, retiring, the once-a-second
// bookkeeping of the lords, the wars they announced and the one crown of the world.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/clock.h"
#include "core/defs.h"
#include "core/online_lords.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

// Every test gets a fresh small-map game with an online world already made. The tests then change
// its records directly to set up the state they need.
struct OnlineTest : ::testing::Test {
    // The clock must be declared before the game: members are initialised in order and the game's
    // setup takes the clock's address. It is also destroyed after the game, so the pointer stays
    // good throughout.
    FixedClock clk{1.75e9, Date{2026, 3, 7}};
    Game g{[this] {
        GameSetup s = fixture::small_map_setup();
        s.clock = &clk;
        return s;
    }()};

    // A fatal failure here keeps the test body from running on a world that was not made.
    void SetUp() override { ASSERT_EQ(g.world_new(Var::object()), ""); }

    // Gives the new lord's id, or an empty string when joining was refused. The region is put into
    // the options only when one is asked for, so leaving it out means no wish at all.
    std::string join(const char* name, const char* house, const char* region = "", bool female = false) {
        Var o{{"name", name}, {"house", house}, {"female", female}};
        if (*region) o["region"] = region;
        return g.join_human(o);
    }
    // Villages a lord may take in a region now.
    std::vector<std::string> free_villages(const std::string& rid) const {
        std::vector<std::string> out;
        for (const auto& sid : g.MAP.at(rid).sets) {
            const Settlement& s = g.S.at(sid);
            // The settlement that shares its id with the region is the shire's main seat and is
            // not open to newcomers. Building spots, ruins and places with an owner are left out
            // too.
            if (sid != rid && !g.SET.at(sid).spot && s.tier == "village" && s.owner == "free" && !s.ruin)
                out.push_back(sid);
        }
        return out;
    }
    // Lordships are held by pointer, so this reference stays good when other lords are added to
    // PX.
    Profile& pf(const std::string& h) { return g.PX.at(h)->P; }
    // Compares whole lines, so a change of a single letter in the wording fails the test.
    bool logged(const std::string& h, const std::string& text) {
        const auto& log = g.PX.at(h)->chronicle;
        return std::any_of(log.begin(), log.end(), [&](const ChronEntry& e) { return e.text == text; });
    }
    // Looks in the log of the whole world, whereas logged() looks in the chronicle of one lord.
    bool news(const std::string& text) const {
        return std::any_of(g.world_log.begin(), g.world_log.end(),
                           [&](const ChronEntry& e) { return e.text == text; });
    }
};

} // namespace

TEST_F(OnlineTest, NewWorldTakesOptionsOfTheirKindAndDefaultsForTheRest) {
    // A world made while a lord's perspective is current leaves no perspective behind.
    const std::string h = join("Corvellan", "Aldwick");
    ASSERT_FALSE(h.empty());
    g.see_as(h);
    g.human_online(h);
    // Three kinds of option are mixed here. Good values are taken, 12.4 becomes the whole number
    // 12, and a negative number, an unknown word or text in place of a number leaves the default
    // standing.
    ASSERT_EQ(g.world_new(Var{{"name", "Mercia"},
                              {"pvp", false},
                              {"max_humans", 12.4},
                              {"idle_days", -3},
                              {"chat", "loud"},
                              {"move_wait", "soon"},
                              {"war_notice", 600},
                              {"pace", 2}}),
              "");
    EXPECT_TRUE(g.multi);
    EXPECT_TRUE(g.running);
    EXPECT_EQ(g.me, "");
    EXPECT_TRUE(g.PX.empty() && g.humans.empty() && g.online.empty());
    EXPECT_EQ(g.pace, 2.0);
    const OnlineWorld& w = g.world;
    // A world that was never given options serves as the measure for the defaults.
    const OnlineWorld fresh;
    EXPECT_EQ(w.name, "Mercia");
    EXPECT_EQ(w.made_unix, clk.unix_time());
    // A lord had joined the world before this one, so ids are seen to start again from h1.
    EXPECT_EQ(w.next_h, 1);
    EXPECT_FALSE(w.pvp);
    EXPECT_EQ(w.max_humans, 12);
    EXPECT_EQ(w.war_notice, 600.0);
    EXPECT_EQ(w.idle_days, fresh.idle_days);
    EXPECT_EQ(w.chat, "all");
    EXPECT_EQ(w.move_wait, fresh.move_wait);
    // Goes through the table of defaults by key and compares the saved forms, so a key added to
    // the table is checked without touching this test. The three keys left out are those this call
    // changed.
    for (const WorldDefault& d : WORLD_DEFAULTS)
        if (d.key != "pvp" && d.key != "max_humans" && d.key != "war_notice") {
            EXPECT_EQ(save_value(w)[std::string(d.key)], save_value(fresh)[std::string(d.key)]) << d.key;
        }
    EXPECT_TRUE(w.notices.empty());
    EXPECT_EQ(w.crowned, "");
    EXPECT_TRUE(news("The old King is dead and the throne of England stands empty."));
    // The fields' defaults are the table's.
    EXPECT_EQ(fresh.max_humans, 2000);
    EXPECT_EQ(fresh.newcomer_peace, 172800.0);
    EXPECT_EQ(fresh.chat, "all");
    EXPECT_EQ(Game().world_new(), "The map could not be read.");
}

TEST_F(OnlineTest, JoinCheckGivesTheFirstRefusal) {
    const std::string h = join("Corvellan", "Aldwick");
    ASSERT_FALSE(h.empty());
    // Valid arms, so that the row using them gets past that check and fails on the lord's name and
    // house alone.
    const Var arms = Var::array({"#b3121f", "plain", "#1e3f8c", "lion", "#1e3f8c"});
    // Corvellan of Aldwick is already taken, yet the rows with bad arms or a bad shire expect
    // their own messages. This fixes the order of the checks: name and house, then arms, then
    // shire, and the clash with another lord after these. The row with female set shows that the
    // list of names depends on it, and the last row that an empty region counts as no wish.
    const struct {
        Var opts;
        std::string want;
    } cases[] = {
        {Var{{"house", "Aldwick"}}, "Choose a name and a house."},
        {Var{{"name", 4}, {"house", "Aldwick"}}, "Choose a name and a house."},
        {Var{{"name", "Nobody"}, {"house", "Aldwick"}}, "Choose a name from the list."},
        {Var{{"name", "Corvellan"}, {"house", "Aldwick"}, {"female", true}}, "Choose a name from the list."},
        {Var{{"name", "Corvellan"}, {"house", "Nowhere at all"}}, "Choose a house from the list."},
        {Var{{"name", "Corvellan"}, {"house", "Aldwick"}, {"arms", Var::array({"#e8c25a"})}},
         "Choose your arms from the colours, divisions and beasts offered."},
        {Var{{"name", "Corvellan"}, {"house", "Aldwick"}, {"region", "atlantis"}}, "There is no such shire."},
        {Var{{"name", "Corvellan"}, {"house", "Aldwick"}, {"region", 3}}, "There is no such shire."},
        {Var{{"name", "Corvellan"}, {"house", "Aldwick"}, {"arms", arms}, {"region", "devon"}},
         "Corvellan of Aldwick is already a lord of this world. Choose another name or house."},
        {Var{{"name", "Corvellan"}, {"house", std::string(Defs::ONLINE_HOUSES[1])}, {"region", ""}}, ""},
    };
    // The accepted row needs a house other than the one already taken; if the table's second entry
    // were Aldwick, that row would be refused as a double.
    ASSERT_NE(Defs::ONLINE_HOUSES[1], "Aldwick");
    for (const auto& c : cases)
        EXPECT_EQ(g.join_check(c.opts), c.want) << c.opts.dump();
    // Retired lords keep their names; a full world is full.
    ASSERT_TRUE(g.retire_human(h));
    EXPECT_NE(g.join_check(Var{{"name", "Corvellan"}, {"house", "Aldwick"}}), "");
    // With no places at all even a free pair of name and house is refused, so the message can come
    // from nothing but the limit.
    g.world.max_humans = 0;
    EXPECT_EQ(g.join_check(Var{{"name", "Corvellan"}, {"house", std::string(Defs::ONLINE_HOUSES[1])}}),
              "This world is full.");
    // A single-player game ends the online world, and both ways of joining must then refuse.
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    EXPECT_EQ(g.join_check(Var{{"name", "Corvellan"}, {"house", "Aldwick"}}), "There is no world.");
    EXPECT_EQ(g.join_human(Var{{"name", "Corvellan"}, {"house", "Aldwick"}}), "");
}

TEST_F(OnlineTest, AJoiningLordRaisesABannerInAFreeVillage) {
    ASSERT_FALSE(free_villages("devon").empty());
    // A clock that is not zero shows that the times below are counted from the moment of joining
    // and not from the start of the world.
    g.clock = 500.0;
    const std::string h = join("Corvellan", "Aldwick", "devon");
    ASSERT_EQ(h, "h1");
    EXPECT_EQ(g.world.next_h, 2);
    EXPECT_EQ(g.humans, std::vector<std::string>{"h1"});
    EXPECT_EQ(g.me, ""); // switched back
    const Profile& p = pf(h);
    const std::string seat = p.seat;
    EXPECT_EQ(g.SET.at(seat).region, "devon");
    EXPECT_EQ(p.seat_region, "devon");
    EXPECT_EQ(p.joined, 500.0);
    // The newcomer's peace runs for 172800 seconds, which is 48 hours, and so ends at 173300 here.
    EXPECT_EQ(p.peace_until, 500.0 + 172800.0);
    EXPECT_EQ(p.event_t, 300.0);
    EXPECT_FALSE(p.retired);
    // The profile's default arms are not of the player's colours: arms are drawn.
    ASSERT_TRUE(Game::valid_arms(Var(p.arms)));
    // Drawn arms have a plain field, with one colour used for both the second and the last of the
    // five entries.
    EXPECT_EQ(p.arms[1], "plain");
    EXPECT_EQ(p.arms[2], p.arms[4]);
    const auto& cs = Defs::ARMS_COLOURS;
    const auto c1 = std::find(cs.begin(), cs.end(), p.arms[0]) - cs.begin();
    // The second colour stands three places after the first in the table and wraps round at its
    // end. A first colour in the last place would be paired with the one at index 2.
    EXPECT_EQ(p.arms[2], cs[std::size_t(c1 + 3) % cs.size()]);

    const Faction& f = g.F.at(h);
    EXPECT_EQ(f.kind, "player");
    EXPECT_EQ(f.name, "House Aldwick");
    EXPECT_EQ(f.ruler, "Corvellan");
    EXPECT_EQ(f.pers, "honourable");
    EXPECT_EQ(f.c1, p.arms[0]);
    EXPECT_EQ(f.c2, p.arms[2]);
    // Comparing all the goods at once proves that the purse holds 450 gold and nothing else.
    Goods gold;
    gold.gold() = 450;
    EXPECT_EQ(f.res.goods(), gold);

    const Settlement& s = g.S.at(seat);
    EXPECT_EQ(s.owner, h);
    EXPECT_EQ(s.seat, "Corvellan's Zizuze");
    EXPECT_EQ(g.settlements_of(h), std::vector<std::string>{seat});
    // A computer lord may have no faction on the small map, so those not found are skipped.
    for (const auto id : Defs::LORD_IDS)
        if (g.F.contains(std::string(id))) {
            EXPECT_EQ(g.get_rel(h, std::string(id)), "peace") << id;
        }
    EXPECT_TRUE(logged(h, "Corvellan of Aldwick raises a banner over " + g.SET.at(seat).name + " in " +
                              g.MAP.at("devon").name + "."));

    // A house that already says so keeps its name; chosen arms are kept; a lady is a lady.
    const Var arms = Var::array({"#1e3f8c", "quarterly", "#b3121f", "stag", "#e5b00e"});
    const std::string h2 = g.join_human(Var{{"name", "Aelfgifu"},
                                            {"house", "House Tregarth"},
                                            {"female", true},
                                            {"arms", arms},
                                            {"region", "cornwall"}});
    ASSERT_EQ(h2, "h2");
    EXPECT_EQ(g.F.at(h2).name, "House Tregarth");
    EXPECT_TRUE(pf(h2).female);
    EXPECT_EQ(Var(pf(h2).arms), arms);
    // The same name and house again is refused.
    EXPECT_EQ(join("Corvellan", "Aldwick"), "");
    // The refused attempt just above used up no id: two lords have joined, and the next would be
    // h3.
    EXPECT_EQ(g.world.next_h, 3);
}

TEST_F(OnlineTest, JoiningRefusesWhatItCannotTakeAndChangesNothing) {
    // The records are kept in their saved form, which allows one comparison at the end to catch a
    // change in any saved field.
    const Var before = save_value(static_cast<const WorldRecords&>(g));
    const std::string long_name(Game::LORD_NAME_MAX + 1, 'a'), long_house(Game::HOUSE_NAME_MAX + 1, 'b');
    // Each row has a single fault. Missing options are no fault here: join_human fills in a name
    // or house that is not given, while join_check insists on both.
    const Var cases[] = {
        Var{{"name", long_name}}, Var{{"house", long_house}},  Var{{"name", Var::array()}},
        Var{{"house", 12}},       Var{{"region", "atlantis"}}, Var{{"region", Var::object()}},
        Var{{"human", "h99"}},   // no such lord
        Var{{"human", 1}},       // no id at all
        Var{{"human", "scots"}}, // a computer lord is no retired human
    };
    for (const Var& c : cases) {
        EXPECT_EQ(g.join_human(c), "") << c.dump();
        EXPECT_TRUE(g.PX.empty()) << c.dump();
        EXPECT_EQ(g.world.next_h, 1) << c.dump();
    }
    // A join that failed halfway, after taking a village or making a faction, would differ here
    // even though PX is empty and no id was used.
    EXPECT_EQ(save_value(static_cast<const WorldRecords&>(g)), before);
    // Exactly at the limits is accepted.
    EXPECT_EQ(g.join_human(Var{{"name", std::string(Game::LORD_NAME_MAX, 'a')}}), "h1");
    // One lord is in the world by now, so a limit of one makes it full.
    g.world.max_humans = 1;
    EXPECT_EQ(join("Corvellan", "Aldwick"), "");
}

TEST_F(OnlineTest, StartsGoToTheLeastSettledRegionsButTheWantedOneFirst) {
    // The region with the most room is settled by a lord; wanted, it still comes first while it has
    // a free village, and without a wish it comes after every region with fewer lords.
    std::string crowded;
    // The region with the most free villages is the hardest case: if room alone decided, it would
    // be picked again in spite of its lord.
    for (const auto& rid : g.region_ids)
        if (crowded.empty() || free_villages(rid).size() > free_villages(crowded).size()) crowded = rid;
    // One village goes to the lord who joins next, and at least one must be left for the picks
    // that ask for this region.
    ASSERT_GE(free_villages(crowded).size(), 2u);
    ASSERT_FALSE(join("Corvellan", "Aldwick", crowded.c_str()).empty());
    // The pick may fall differently each time, so one agreeing result would prove little.
    for (int i = 0; i < 20; ++i) {
        const std::string sid = g._pick_start(crowded);
        EXPECT_EQ(g.SET.at(sid).region, crowded);
        const std::string any = g._pick_start();
        ASSERT_FALSE(any.empty());
        EXPECT_NE(g.SET.at(any).region, crowded);
    }
    // No free village anywhere: no start, and joining is refused.
    for (auto it = g.S.begin(); it != g.S.end(); ++it)
        if (it->second.owner == "free") it.value().ruin = true;
    // Ruined villages do not count as free, so even a region asked for by name has nothing to
    // give.
    EXPECT_EQ(g._pick_start("cornwall"), "");
    EXPECT_EQ(join("Corvellan", "Coldharbour"), "");
}

TEST_F(OnlineTest, MovingHouseLeavesThePlacesBehindStrippedAndKeepsTheGold) {
    const std::string h = join("Corvellan", "Aldwick", "cornwall");
    ASSERT_FALSE(h.empty());
    g.human_online(h);
    const std::string old_seat = pf(h).seat;
    // More than the 450 gold of a newcomer, so that keeping the purse can be told from filling it
    // afresh.
    Purse::of(g.F.at(h).res).gold() = 1234;
    {
        // Gives the castle walls, a moat, people, broken carts and a defence plan, so that the
        // checks after the move have something to find gone.
        Settlement& s = g.S.at(old_seat);
        s.walls = 2;
        s.moat = 1;
        s.pop = 300;
        s.broken_carts = 2;
        s.dplan = Var{{"towers", Var::object()}};
    }
    g._set_damage(old_seat, 0.4);
    // An open letter, an offer and an event are all waiting for an answer when the lord leaves;
    // the move must close the first and clear the other two.
    pf(h).hmail.push_back(HumanMail{.id = 1, .k = "peace", .from = "h7", .open = true});
    g.PX.at(h)->offers.push_back(Var{{"from", "scots"}, {"needs_answer", true}});
    g.PX.at(h)->event = Var{{"id", "fire"}};
    g.clock = 1000.0;

    // Moving acts on the lord whose perspective is current, so the perspective is held to the end
    // of the test.
    SeeAs as(g, h);
    EXPECT_EQ(g.move_check("atlantis"), "There is no such shire.");
    EXPECT_EQ(g.move_check(""), "");
    ASSERT_EQ(g.move_home("devon"), "");
    const Profile& p = g.P();
    EXPECT_EQ(p.seat_region, "devon");
    EXPECT_EQ(g.S.at(p.seat).owner, h);
    // The list holds the new seat alone, so the old castle has left the lord's count as well as
    // changing its owner.
    EXPECT_EQ(g.settlements_of(h), std::vector<std::string>{p.seat});
    EXPECT_EQ(g.F.at(h).res.gold(), 1234.0);
    EXPECT_EQ(p.moves, 1);
    EXPECT_EQ(p.move_t, 1000.0);
    EXPECT_FALSE(p.hmail.at(0).open);
    EXPECT_TRUE(g.offers().empty());
    EXPECT_TRUE(g.current_event().empty());
    EXPECT_TRUE(g.online.contains(h));
    EXPECT_FALSE(p.retired);
    EXPECT_TRUE(g.F.at(h).alive);
    // The old castle is a free village again, without its works, its stores reset.
    const Settlement& old = g.S.at(old_seat);
    EXPECT_EQ(old.owner, "free");
    EXPECT_EQ(old.seat, g.SET.at(old_seat).name);
    EXPECT_EQ(old.moat, 0);
    EXPECT_EQ(old.dmg, 0.0);
    EXPECT_TRUE(old.dplan.empty());
    // The 300 people are cut down to a village's number, at most 1.15 * 22 = 25.3.
    EXPECT_LE(old.pop, 1.15 * 22 + 1e-9);
    EXPECT_LE(int(old.slots.size()), g.slot_count(old_seat));
    // These are set amounts, whatever the stores held before the lord left.
    EXPECT_EQ(old.res.get("food"), 150.0);
    EXPECT_EQ(old.res.get("iron"), 20.0);
    EXPECT_EQ(old.res.get("coal"), 0.0);
    EXPECT_EQ(old.broken_carts, 0.0);
    const std::string line = "You have left Corvellan's Zizuze in " + g.MAP.at("cornwall").name +
                             " behind and raised your banner over " + g.SET.at(p.seat).name + " in " +
                             g.MAP.at("devon").name + ".";
    EXPECT_TRUE(logged(h, line));
    EXPECT_TRUE(news("Corvellan of Aldwick has left " + g.MAP.at("cornwall").name +
                     " and raised a new banner in " + g.MAP.at("devon").name + "."));

    // Ten game hours later the wait is not over; a poor lord keeps at least 450 gold.
    g.clock += 36000.0;
    // The message gives the length of the wait: 10 hours have gone and 14 remain, so it is 24
    // hours or 86400 seconds from the last move.
    EXPECT_EQ(g.move_home(""), "You moved not long ago. You can move again in 14h 00m.");
    // 36000 + 50400 = 86400, so this move falls on the very second the wait ends and must be
    // allowed.
    g.clock += 50400.0;
    Purse::of(g.F.at(h).res).gold() = 10;
    ASSERT_EQ(g.move_home(""), "");
    // The purse is raised to 450 when it holds less and left alone when it holds more, as the 1234
    // gold above showed.
    EXPECT_EQ(g.F.at(h).res.gold(), 450.0);
    EXPECT_EQ(g.P().moves, 2);
    // Nowhere to go: nothing changes.
    g.clock += 90000.0;
    // The clock has run past the 24 hours, so the refusal below can come only from the lack of
    // villages.
    for (auto it = g.S.begin(); it != g.S.end(); ++it)
        if (it->second.owner == "free") it.value().ruin = true;
    // The seat is copied before the attempt; asking the profile afterwards would compare it with
    // itself.
    const std::string seat = g.P().seat;
    EXPECT_EQ(g.move_home(""), "There is no free village to go to just now. Please try again later.");
    EXPECT_EQ(g.P().seat, seat);
}

TEST_F(OnlineTest, OnlyAnActiveLordOfAnOnlineWorldMayMove) {
    // Nobody's perspective is current at this point, so there is no lord to move.
    EXPECT_EQ(g.move_home("devon"), "Only a lord of an online world can move to a new place.");
    const std::string h = join("Corvellan", "Aldwick");
    ASSERT_TRUE(g.retire_human(h));
    {
        // The block ends the perspective before a new game replaces the lords it refers to.
        SeeAs as(g, h);
        EXPECT_EQ(g.move_home("devon"), "You hold no lands to leave.");
    }
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    EXPECT_EQ(g.move_check(), "Only a lord of an online world can move to a new place.");
}

TEST_F(OnlineTest, RetiringFreesEverythingTheLordHeldAndTheLordMayComeBack) {
    const std::string h = join("Aelfgifu", "Aldwick", "cornwall", true);
    const std::string other = join("Corvellan", "Bramley", "devon");
    ASSERT_FALSE(h.empty() || other.empty());
    g.human_online(h);
    const std::string seat = pf(h).seat;
    // A second place, a site, travellers, dealings with another lord, aid, mail and the crown.
    const std::string village2 = free_villages("cornwall").empty() ? "" : free_villages("cornwall").front();
    if (!village2.empty()) g._change_owner(village2, h, Units{{"levy", 5}}, true);
    const std::string oid = g.MAP.at("cornwall").sites.front();
    g._setup_site(oid, h, seat, 10);
    g._invalidate();
    // One army, cart and scout for the lord who leaves, and one army for the other lord that must
    // still be there afterwards.
    g.A["a900"] = Army{.id = "a900", .owner = h};
    g.C["c901"] = Cart{.id = "c901", .owner = h};
    g.SC["s902"] = Scout{.id = "s902", .owner = h};
    g.A["a903"] = Army{.id = "a903", .owner = other};
    g.set_rel(h, other, "war");
    g.set_rel("h12", "scots", "war"); // an id that begins with the lord's is another lord's
    g.world.notices.push_back(WarNotice{other, h, 99.0});
    const std::string other_seat = pf(other).seat;
    // Aid is written down on both sides: the host's castle knows whose men it shelters and where
    // they came from, and the lender's profile knows where they stand. Retiring must clear both,
    // or one side would point at a lord who holds nothing.
    g.S.at(other_seat).allies[h] = Units{{"spearman", 4}};
    g.S.at(other_seat).ally_home[h] = seat;
    pf(h).aid_out[other_seat] = AidOut{.u = Units{{"spearman", 4}}, .until = 9e9, .home = seat};
    // The alliance is entered with both lords, and the other lord's list must lose its entry too.
    pf(h).allies = {other};
    pf(other).allies = {h};
    pf(h).hmail.push_back(HumanMail{.id = 3, .k = "peace", .from = other, .open = true});
    pf(h).msgs.push_back(PlayerMsg{.id = 4});
    pf(h).muted = {other};
    // The crown is also recorded twice, in the profile and in the world.
    pf(h).crowned = true;
    g.world.crowned = h;

    ASSERT_TRUE(g.retire_human(h));
    // This reference is used again after the lord comes back, so returning must fill the same
    // profile and not put a new one in its place.
    const Profile& p = pf(h);
    EXPECT_TRUE(p.retired);
    EXPECT_EQ(p.seat, "");
    EXPECT_FALSE(p.crowned);
    EXPECT_EQ(g.world.crowned, "");
    EXPECT_FALSE(g.online.contains(h));
    EXPECT_FALSE(g.F.at(h).alive);
    EXPECT_TRUE(g.settlements_of(h).empty());
    EXPECT_TRUE(g.sites_of(h).empty());
    for (const std::string& sid : {seat, village2}) {
        if (sid.empty()) continue;
        const Settlement& s = g.S.at(sid);
        EXPECT_EQ(s.owner, "free") << sid;
        EXPECT_EQ(s.seat, g.SET.at(sid).name) << sid;
        // A freed place gets a garrison of twelve, whatever stood there before; the second village
        // had five men.
        EXPECT_EQ(s.gar.total(), 12) << sid;
    }
    EXPECT_FALSE(g.A.contains("a900") || g.C.contains("c901") || g.SC.contains("s902"));
    EXPECT_TRUE(g.A.contains("a903"));
    // The entry is removed altogether and not merely set back to peace.
    EXPECT_FALSE(g.rel.contains(Game::rel_key(h, other)));
    EXPECT_TRUE(g.rel.contains(Game::rel_key("h12", "scots")));
    EXPECT_TRUE(g.world.notices.empty());
    EXPECT_FALSE(g.S.at(other_seat).allies.contains(h));
    EXPECT_FALSE(g.S.at(other_seat).ally_home.contains(h));
    EXPECT_TRUE(p.aid_out.empty() && p.allies.empty() && pf(other).allies.empty());
    EXPECT_TRUE(p.hmail.empty() && p.msgs.empty() && p.muted.empty() && p.lv.empty());
    // The word "Her" follows from the lord having joined as female.
    EXPECT_TRUE(news("Aelfgifu of Aldwick has left the realm. Her lands are free once more."));
    // The lord keeps a place in the world, and no second retirement.
    EXPECT_EQ(g.humans.size(), 2u);
    EXPECT_TRUE(g.is_human(h));
    // Retiring twice, an unknown id and a computer lord are all refused without harm to the rest.
    EXPECT_FALSE(g.retire_human(h));
    EXPECT_FALSE(g.retire_human("h99"));
    EXPECT_FALSE(g.retire_human("scots"));

    // Coming back: a new first castle, the gold of a newcomer, the newcomer's peace.
    g.clock = 777.0;
    // Unlike a lord who moves house, one who returns gets the newcomer's 450 gold, and these 5
    // show that the purse is filled again.
    Purse::of(g.F.at(h).res).gold() = 5;
    // The id alone is enough: name and house come from the profile that was kept.
    ASSERT_EQ(g.join_human(Var{{"human", h}, {"region", "wiltshire"}}), h);
    EXPECT_FALSE(p.retired);
    EXPECT_EQ(p.seat_region, "wiltshire");
    EXPECT_EQ(g.S.at(p.seat).owner, h);
    // The peace is counted from the return, 777 + 172800 = 173577, and not from the first time the
    // lord joined.
    EXPECT_EQ(p.peace_until, 777.0 + 172800.0);
    EXPECT_EQ(p.age, 0.0);
    EXPECT_TRUE(g.F.at(h).alive);
    EXPECT_EQ(g.F.at(h).res.gold(), 450.0);
    EXPECT_TRUE(logged(h, "Aelfgifu of Aldwick returns, and raises a banner over " + g.sname(p.seat) +
                              " in " + g.MAP.at("wiltshire").name + "."));
    EXPECT_EQ(g.join_human(Var{{"human", h}}), ""); // no longer retired
}

TEST_F(OnlineTest, TheBookkeepingOfEachSecond) {
    const std::string on = join("Corvellan", "Aldwick", "cornwall");
    const std::string away = join("Corvellan", "Bramley", "devon");
    const std::string gone = join("Corvellan", "Coldharbour", "wiltshire");
    ASSERT_FALSE(on.empty() || away.empty() || gone.empty());
    g.human_online(on);
    // Sets a known start for the ages, so that the sums below can be compared exactly.
    for (const auto& h : {on, away, gone})
        pf(h).age = 0.0;
    // One lord is put a day beyond the thirty-day limit and the other a day short of it. Absence
    // is measured with the clock of the real world, not the game's.
    pf(gone).last_seen = clk.unix_time() - 31 * 86400.0;
    pf(away).last_seen = clk.unix_time() - 29 * 86400.0;
    int popups = 0;
    g.event_popup.connect([&](const Var&) { ++popups; });

    // Ten seconds make a connected lord ten seconds older and one who is away only a tenth of
    // that, so 10 and 1.
    g._humans_tick(10.0);
    EXPECT_EQ(pf(on).age, 10.0);
    EXPECT_DOUBLE_EQ(*pf(away).age, 1.0);
    EXPECT_EQ(pf(on).event_t, 290.0);
    EXPECT_EQ(pf(away).event_t, 300.0);    // only connected lords' timers run
    EXPECT_FALSE(pf(on).last_day.empty()); // the daily tribute came to the connected lord
    EXPECT_TRUE(pf(away).last_day.empty());
    EXPECT_TRUE(pf(gone).retired); // thirty days away
    EXPECT_FALSE(pf(away).retired);
    EXPECT_EQ(g.me, "");

    // The timer stood at 290 and runs out exactly here. An event is drawn and the timer is set
    // again to somewhere between 420 and 840.
    g._humans_tick(290.0);
    EXPECT_GE(pf(on).event_t, 420.0);
    EXPECT_LE(pf(on).event_t, 840.0);
    EXPECT_LE(popups, 1); // a storm drawn inland opens nothing

    // With idle_days 0 nobody is retired for being away.
    g.world.idle_days = 0;
    // The longest absence that can be written down, so nothing but the setting of 0 can spare this
    // lord.
    pf(away).last_seen = 0.0;
    g._humans_tick(1.0);
    EXPECT_FALSE(pf(away).retired);
}

TEST_F(OnlineTest, TheIdleWalkVisitsTenLordsASecond) {
    // Leaves room for the thirty lords put into the world below.
    g.world.max_humans = 100;
    for (int i = 0; i < 30; ++i) {
        // These lords are written straight into the records, with no castle, so retiring must also
        // cope with a lord who holds nothing.
        auto l = std::make_unique<Lordship>();
        l->P.last_seen = 0.0; // long gone
        const std::string h = "h" + std::to_string(100 + i);
        // The lordship is moved into the map, after which l is empty and must not be used.
        g.PX.insert_or_assign(h, std::move(l));
        g.humans.push_back(h);
        g.F[h].kind = "player";
    }
    g._humans_tick(1.0);
    auto retired = [&] {
        return std::count_if(g.PX.begin(), g.PX.end(), [](const auto& kv) { return kv.second->P.retired; });
    };
    // Ten of the thirty in the first second. The next two seconds must go on from where the walk
    // stopped, since starting over would never reach the last lords.
    EXPECT_EQ(retired(), 10);
    g._humans_tick(1.0);
    g._humans_tick(1.0);
    EXPECT_EQ(retired(), 30);
}

TEST_F(OnlineTest, AnnouncedWarsBeginWhenTheirTimeComes) {
    const std::string a = join("Corvellan", "Aldwick", "cornwall");
    const std::string b = join("Aelfgifu", "Bramley", "devon", true);
    const std::string c = join("Corvellan", "Coldharbour", "wiltshire");
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    g.clock = 1000.0;
    // A war needs both a notice whose time has come and a relation that still says so.
    g.set_rel(a, b, "notice");
    g.set_rel(a, c, "peace"); // called off
    // With the clock at 1000 the first notice is due to the second and starts its war. The second
    // is overdue, but peace was made meanwhile, so it is dropped. The third has one second left
    // and stays in the list.
    g.world.notices = {WarNotice{a, b, 1000.0}, WarNotice{a, c, 900.0}, WarNotice{b, c, 1001.0}};
    // The third lord is named in the dropped notice and in the waiting one, and neither may write
    // a line to the chronicle.
    const auto lines_c = g.PX.at(c)->chronicle.size();
    g._war_notices();
    EXPECT_EQ(g.get_rel(a, b), "war");
    EXPECT_EQ(g.get_rel(a, c), "peace");
    const std::vector<WarNotice> left{WarNotice{b, c, 1001.0}};
    EXPECT_EQ(g.world.notices, left);
    // Each side gets its own words, and "her" follows the sex of the lord on the other side.
    EXPECT_TRUE(logged(a, "The war with " + g.who(b) + " has begun. Your armies may march on her lands."));
    EXPECT_TRUE(logged(b, "The war with " + g.who(a) + " has begun. Look to your walls!"));
    EXPECT_EQ(g.PX.at(c)->chronicle.size(), lines_c);
}

TEST_F(OnlineTest, TheWorldKeepsOneCrownAndTheRankBelowItWhenLost) {
    const std::string h = join("Corvellan", "Aldwick", "cornwall");
    const std::string k = join("Corvellan", "Bramley", "devon");
    ASSERT_FALSE(h.empty() || k.empty());
    // The regions that count as England on the small map. Their ids are also those of their main
    // seats, which is why they can be handed to _change_owner below.
    const std::vector<std::string> england{"cornwall", "devon", "wiltshire", "london", "wight"};
    for (const auto& rid : england)
        g._change_owner(rid, h, Units{}, false);
    // A low rank to start from shows that the crown lifts a lord straight to 7 without the steps
    // between.
    pf(h).rank = 2;
    const double honour = pf(h).honour;
    g._world_crown();
    EXPECT_EQ(g.world.crowned, h);
    EXPECT_TRUE(pf(h).crowned);
    EXPECT_EQ(pf(h).rank, 7);
    EXPECT_DOUBLE_EQ(pf(h).honour, honour + 300.0);
    EXPECT_TRUE(news("King " + g.who(h) + " has been crowned at Westminster!"));
    EXPECT_EQ(g.me, "");
    // Holding every region too makes the lord sovereign, once.
    g._change_owner("glamorgan", h, Units{}, false);
    // Taken after the coronation, so that the 500 for holding every region is measured apart from
    // the 300 for the crown.
    const double before = pf(h).honour;
    g._world_crown();
    EXPECT_TRUE(pf(h).sovereign);
    EXPECT_DOUBLE_EQ(pf(h).honour, before + 500.0);
    // The check runs again and again while the lord still holds everything, so the reward must not
    // be paid a second time.
    g._world_crown();
    EXPECT_DOUBLE_EQ(pf(h).honour, before + 500.0);

    // London lost: the Crown goes, the rank below it stays; another lord is crowned later.
    g._change_owner("london", k, Units{}, false);
    g._world_crown();
    EXPECT_EQ(g.world.crowned, "");
    EXPECT_FALSE(pf(h).crowned);
    // The rank falls one step, from 7 to 6, and not back to the 2 held before the coronation.
    EXPECT_EQ(pf(h).rank, 6);
    EXPECT_TRUE(logged(h, "The Crown is lost: London has fallen."));
    EXPECT_TRUE(news(g.who(h) + " has lost the Crown of England. The throne stands empty."));
    for (const auto& rid : england)
        g._change_owner(rid, k, Units{}, false);
    g._world_crown();
    EXPECT_EQ(g.world.crowned, k);
    // Half of England lost, London held.
    g._change_owner("cornwall", h, Units{}, false);
    g._change_owner("devon", h, Units{}, false);
    g._change_owner("wiltshire", h, Units{}, false);
    g._world_crown();
    EXPECT_EQ(g.world.crowned, "");
    EXPECT_TRUE(logged(k, "The Crown is lost: half of England is lost."));
    // A crowned lord who retires loses it without a word.
    for (const auto& rid : england)
        g._change_owner(rid, k, Units{}, false);
    // The crown has to be won again first, since it was lost just above.
    g._world_crown();
    ASSERT_EQ(g.world.crowned, k);
    // The length of the log is kept to show that this loss adds no news.
    const auto lines = g.world_log.size();
    // The flag is set directly and not through retire_human, which clears the crown itself; here
    // _world_crown has to notice on its own.
    g.PX.at(k)->P.retired = true;
    g._world_crown();
    EXPECT_EQ(g.world.crowned, "");
    EXPECT_EQ(g.world_log.size(), lines);
}

// The whole map: a new world seats its two thousand lords with villages to spare; beyond
// max_humans, the map's free villages are what bounds it, and "hello" never offers more. Then lords
// come and go and move house; every lord's castle is its own and the caches agree with the records.
TEST(OnlineWorldMap, ANewWorldSeatsTwoThousandLords) {
    // Must outlive the game, which keeps a pointer to it, and is therefore declared first.
    FixedClock clk{1.75e9, Date{2026, 3, 7}};
    GameSetup setup = fixture::full_map_setup();
    setup.clock = &clk;
    Game g(setup);
    ASSERT_EQ(g.world_new(), "");
    // The sums further down are all reckoned from this number and not from a fixed one, so
    // villages can be added to the map without breaking them.
    const int free0 = g.free_seats();
    EXPECT_GE(free0, 2200);
    // There is more room than the limit allows, so the limit is what is offered.
    EXPECT_EQ(g.seats_offered(), 2000);
    int i = 0;
    // Makes the next lord of a fixed series. The number goes up on refused attempts too, so no
    // pair of name and house is tried twice in a row.
    const auto join = [&] {
        const auto k = std::size_t(i++);
        const auto& names = k / 2 % 2 ? Defs::ONLINE_NAMES_F : Defs::ONLINE_NAMES_M;
        // Every four lords share a place in the name lists: two men with the first two houses of a
        // group and two women with the other two. When a list is used up, its names begin again
        // with the next four houses. Lord 5 is a man with name 1 and house 1, and lord 6 a woman
        // with name 1 and house 2. No pair comes twice until the houses themselves run out.
        const std::size_t n = k / 4 % names.size(), house = k / 4 / names.size() * 4 + k % 4;
        return g.join_human(
            Var{{"name", std::string(names[n])},
                {"house", std::string(Defs::ONLINE_HOUSES[house % Defs::ONLINE_HOUSES.size()])},
                {"female", k / 2 % 2 == 1}});
    };
    for (int k = 0; k < 2000; ++k)
        ASSERT_NE(join(), "") << "lord " << k << " found no village";
    EXPECT_EQ(g.humans_active().size(), 2000u);
    // Each lord takes exactly one village.
    EXPECT_EQ(g.free_seats(), free0 - 2000);
    EXPECT_EQ(g.seats_offered(), 2000);
    EXPECT_EQ(join(), ""); // max_humans
    // A world that would take more lords than it has villages offers what it can seat.
    g.world.max_humans = 100000;
    // The offer is the lords already seated plus the free villages, which comes to free0 again.
    EXPECT_EQ(g.seats_offered(), 2000 + free0 - 2000);
    int more = 0;
    // Ends at the first refusal, which must come when the villages run out. A double name would
    // also stop it, and the count below would then fall short.
    while (!join().empty())
        ++more;
    EXPECT_EQ(more, free0 - 2000);
    EXPECT_EQ(g.free_seats(), 0);
    EXPECT_EQ(g.seats_offered(), int(g.humans_active().size()));
    // Lords leave, which frees their villages for others, and some move house.
    std::vector<std::string> active = g.humans_active();
    // The list is a copy taken beforehand, so retiring lords does not disturb the walk through it.
    for (std::size_t k = 0; k < 40; ++k)
        ASSERT_TRUE(g.retire_human(active[k]));
    // Takes the forty who left off the copy, so that its size is again the number of active lords.
    active.erase(active.begin(), active.begin() + 40);
    EXPECT_GE(g.free_seats(), 40);
    EXPECT_EQ(g.seats_offered(), int(active.size()) + g.free_seats());
    for (std::size_t k = 0; k < 10; ++k) {
        // The perspective ends with each turn of the loop, before the next lord's begins.
        SeeAs as(g, active[k]);
        g.human_online(active[k]);
        EXPECT_EQ(g.move_home(""), "") << active[k];
    }
    // Used as a set of the seats already seen: insert reports false when two lords claim the same
    // village.
    IdMap<bool> seats;
    for (const auto& [h, l] : g.PX) {
        const Profile& p = l->P;
        if (p.retired) {
            EXPECT_TRUE(g.settlements_of(h).empty()) << h;
            EXPECT_FALSE(g.F.at(h).alive) << h;
            continue;
        }
        // Exactly one place, and the one the profile names: a moved lord who still held the old
        // castle would fail here.
        ASSERT_EQ(g.settlements_of(h), std::vector<std::string>{p.seat}) << h;
        EXPECT_TRUE(seats.insert({p.seat, true}).second) << h;
        EXPECT_EQ(g.S.at(p.seat).owner, h);
    }
    // The audit lists what does not agree, so an empty answer is the good one. It is run after
    // joining, retiring and moving have all changed owners.
    EXPECT_TRUE(g._audit_caches().empty());
    // One second of bookkeeping over the whole crowd must also end with nobody's perspective left
    // current.
    g._humans_tick(1.0);
    EXPECT_EQ(g.me, "");
}
