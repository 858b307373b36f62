/*
 * Checks how a computer lord's opinion of the player is built up, cached and put into words, and
 * what a declaration of war does to it. Most tests build a small World by hand, write straight
 * into the game's records, then read back the labelled parts, their clamped sum or the stored
 * modifiers. A computed opinion stands until something clears it, so a test that writes a field
 * directly between two readings must clear the cache itself, through _invalidate or by emptying
 * _op. The clock is set by hand too, in seconds, since fading is worked out from the time passed
 * and needs no ticking.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

using namespace zz;

namespace {

using Parts = std::vector<std::pair<std::string, double>>;

// A world made by hand: the player and a few computer lords, no map unless a test lays one out.
struct World {
    Game g{GameSetup{.seed = 3}};
    World() {
        g.F["player"].kind = "player";
        g.P().name = "Edmund";
        // The four natures have different base values, which later sums rely on: honourable 12,
        // cunning -6, aggressive -18 and defensive 0. Northumbria, being English, is the one lord
        // here without the further -6 for being foreign.
        lord("northumbria", "honourable", "english", "House Percy");
        lord("scots", "cunning", "scottish", "Kingdom of Scots");
        lord("moray", "aggressive", "scottish", "Mormaer of Moray");
        lord("gwynedd", "defensive", "welsh", "Prince of Gwynedd");
    }
    // Calling this with an id that exists already rewrites that lord's fields; the reference
    // returned is to the stored record, not to a copy.
    Faction& lord(const std::string& id, const std::string& pers, const std::string& cult,
                  const std::string& name) {
        Faction& f = g.F[id];
        f.id = id;
        f.kind = "lord";
        f.pers = pers;
        f.cult = cult;
        f.name = name;
        return f;
    }
    // A settlement of the map: its region, whether it is the seat, and its holder.
    void place(const std::string& sid, const std::string& region, bool main, const std::string& owner) {
        // A second call for the same id replaces the info and the holder but leaves other state,
        // such as the ruin flag, as it was. These are direct writes, so the closing _invalidate is
        // what keeps old opinions from being read back.
        SettlementInfo info;
        info.id = sid;
        info.region = region;
        info.main = main;
        g.SET[sid] = info;
        g.S[sid].owner = owner;
        g._invalidate();
    }
    // Call it once per region: a repeat would add the id to region_ids again, and the length of
    // that list is what the share of the realm is measured against.
    void region(const std::string& rid, std::vector<std::string> neighbors) {
        g.MAP[rid].id = rid;
        g.MAP[rid].neighbors = std::move(neighbors);
        g.region_ids.push_back(rid);
    }
    Parts parts(const std::string& fid) { return g.opinion_parts(fid); }
    std::vector<Mod>& mods(const std::string& fid) { return g.lv(fid).mods; }
};

// Returns the first part with this label. An absent part gives nullopt and not 0, so a test can
// tell "not shown" from "shown with no weight".
std::optional<double> part(const Parts& parts, const std::string& label) {
    for (const auto& [l, v] : parts)
        if (l == label) return v;
    return std::nullopt;
}

} // namespace

TEST(Opinion, ModifiersFadeByTheHourTowardsZero) {
    World w;
    Game& g = w.g;
    struct Case {
        double v, d, t, clock, want;
    };
    // The value moves towards zero by the hourly rate times the hours passed. For -3 fading by 3
    // an hour, 2400 seconds is two thirds of an hour, so 2 is taken off and -1 is left.
    const Case cases[] = {
        {-3, 3, 0, 0, -3},          {-3, 3, 0, 2400, -1},    // shown until 40 minutes have passed
        {-3, 3, 0, 2401, -0.99917}, {10, 4, 0, 3 * 3600, 0}, // a positive value stops at 0
        {-20, 4, 0, 36000, 0},      {5, 0, 0, 1e6, 5},       // no fading
        {-8, 2, 7200, 3600, -8}, // set after the clock (a loaded save): no fading yet
    };
    for (const auto& c : cases) {
        g.clock = c.clock;
        // The tolerance is needed because one expected value, -0.99917, is itself rounded.
        EXPECT_NEAR(g.mod_value(Mod{"x", c.v, c.d, c.t}), c.want, 1e-4)
            << c.v << " " << c.d << " " << c.clock;
    }

    // A modifier under 1 in size neither shows nor counts.
    g.clock = 0.0;
    g.add_mod("gwynedd", "Insulted our envoy", -3.0, 3.0);
    EXPECT_EQ(part(w.parts("gwynedd"), "Insulted our envoy"), -3.0);
    g.clock = 2400.0;
    // Setting the clock is a plain write that clears no cache, so it is emptied by hand before the
    // next reading.
    g._op.clear();
    EXPECT_EQ(part(w.parts("gwynedd"), "Insulted our envoy"), -1.0);
    g.clock = 2401.0;
    g._op.clear();
    EXPECT_FALSE(part(w.parts("gwynedd"), "Insulted our envoy"));
    EXPECT_EQ(g.opinion("gwynedd"), -6.0);   // nature 0 and "Foreign to them" only
    EXPECT_EQ(w.mods("gwynedd").size(), 1u); // faded, but kept
}

// A repeat adds to the value as first stored, not to what is left after fading. The first -20 has
// lost 4 an hour for 5 hours and stands at 0, yet the second brings it to -40 and not to -20.
TEST(Opinion, ARepeatedReasonAddsWholeAndRestartsTheFading) {
    World w;
    Game& g = w.g;
    g.add_mod("scots", "Robbed our carts", -20.0, 4.0);
    g.clock = 5 * 3600.0; // fully faded by now
    g.add_mod("scots", "Robbed our carts", -20.0, 9.0);
    ASSERT_EQ(w.mods("scots").size(), 1u);
    // This reference points into the list, so use it before a new reason is added: growth may move
    // the entries.
    const Mod& m = w.mods("scots")[0];
    EXPECT_EQ(m.v, -40.0);
    EXPECT_EQ(m.d, 4.0); // the fading stays as first set
    EXPECT_EQ(m.t, g.clock);
    EXPECT_EQ(part(w.parts("scots"), "Robbed our carts"), -40.0);
    // Five more would make -140, but the stored value is held at -100. The 500 that follows starts
    // from that bound, giving 400, which is held at 100.
    for (int i = 0; i < 5; ++i)
        g.add_mod("scots", "Robbed our carts", -20.0, 4.0);
    EXPECT_EQ(w.mods("scots")[0].v, -100.0);
    g.add_mod("scots", "Robbed our carts", 500.0, 4.0);
    EXPECT_EQ(w.mods("scots")[0].v, 100.0);
}

// A faded modifier costs nothing but its place, so the list is tidied just when a new reason
// arrives and 30 are already held. The counts below step through 29, 30 and then the tidying.
TEST(Opinion, FadedModifiersAreDroppedOnlyWhenTheListIsFull) {
    World w;
    Game& g = w.g;
    auto fill = [&](int n, double d) {
        // The label comes from the current size, so the second fill carries on at r10. Reusing a
        // label would merge into the old entry and the list would not grow.
        for (int i = 0; i < n; ++i)
            g.add_mod("scots", "r" + std::to_string(w.mods("scots").size()), -5.0, d);
    };
    fill(10, 5.0); // faded within the hour
    fill(19, 0.0); // never fade
    g.clock = 7200.0;
    g.add_mod("scots", "new 1", -5.0, 1.0); // 29 held: nothing dropped
    EXPECT_EQ(w.mods("scots").size(), 30u);
    // The repeat makes r3 worth -6 from now on, so it is no longer faded when the next new reason
    // triggers the tidying.
    g.add_mod("scots", "r3", -1.0, 1.0); // a repeat at 30 drops nothing either
    EXPECT_EQ(w.mods("scots").size(), 30u);
    g.add_mod("scots", "new 2", -5.0, 1.0);
    const auto& mods = w.mods("scots");
    // 30 held, less r0 to r2 and r4 to r9, leaves 21; "new 2" makes 22. The survivors keep their
    // order, which puts r3 in front.
    ASSERT_EQ(mods.size(), 22u); // nine faded ones gone; "r3" was refreshed and stays
    EXPECT_EQ(mods[0].r, "r3");
    EXPECT_EQ(mods.back().r, "new 2");
    // None faded: the list grows past 30.
    for (int i = 0; i < 12; ++i)
        g.add_mod("scots", "more " + std::to_string(i), -5.0, 0.0);
    // 22 and 12 make 34. Thirty is thus the point where tidying is tried, not a limit, and a
    // reason that still counts is not thrown away to make room.
    EXPECT_EQ(w.mods("scots").size(), 34u);
}

// Refused calls leave no modifier behind: the target must be a known computer lord, the reason
// must have a text, and both numbers must be finite. A NaN let in would spread through every sum
// it entered.
TEST(Opinion, AddModChecksItsArguments) {
    World w;
    Game& g = w.g;
    g.F["free"].kind = "free";
    const double inf = INFINITY;
    const std::tuple<std::string, std::string, double, double> refused[] = {
        {"nobody", "x", -5, 1}, {"player", "x", -5, 1}, {"free", "x", -5, 1},    {"scots", "", -5, 1},
        {"scots", "x", NAN, 1}, {"scots", "x", inf, 1}, {"scots", "x", -5, NAN}, {"scots", "x", -5, -inf},
    };
    for (const auto& [fid, r, v, d] : refused) {
        g.add_mod(fid, r, v, d);
        // Looking up "nobody" here creates the record, but only after add_mod has run, so the call
        // itself still met an unknown id.
        EXPECT_TRUE(g.F[fid].mods.empty()) << fid << " " << r << " " << v << " " << d;
    }
    g.add_mod("scots", "Gift", 5.0, -3.0); // a fading below 0 would make it grow: it keeps still
    ASSERT_EQ(w.mods("scots").size(), 1u);
    EXPECT_EQ(w.mods("scots")[0].d, 0.0);
}

// The order of the parts is fixed as well as their values, because the lists are compared element
// by element. The sum is -6 + 15 + 6 + 6 - 6 - 12 + 12 = 15.
TEST(Opinion, PartsInOrderWithTheirValues) {
    World w;
    Game& g = w.g;
    Faction& scots = g.F["scots"];
    scots.mood = 0.5;
    scots.temper = 0.5; // round(0.5 * 11) = 6 (half away from zero)
    g.add_mod("scots", "Sent a gift", 15.0, 1.0);
    // The end of the truce lies far beyond the clock, which stays near the start in this test.
    g.set_rel("player", "scots", "truce", Var{{"until", 1e9}});
    g.F["moray"].name = "Mormaer of Moray";
    g.set_rel("moray", "scots", "war");
    g.set_rel("moray", "player", "war");
    g.P().crowned = true;
    const Parts want{{"Nature (Schemer)", -6},
                     {"Sent a gift", 15},
                     {"In good humour today", 6},
                     {"Truce", 6},
                     {"Foreign to them", -6},
                     {"Fears the English Crown", -12},
                     {"Common enemy: Mormaer of Moray", 12}};
    EXPECT_EQ(w.parts("scots"), want);
    EXPECT_EQ(g.opinion("scots"), 15.0);
    // An English lord does not fear the Crown, nor is it foreign.
    EXPECT_EQ(w.parts("northumbria"), (Parts{{"Nature (Honourable)", 12}}));
}

TEST(Opinion, MoodRelationAndMightParts) {
    struct Case {
        const char* what;
        double mood;
        std::optional<double> temper;
        const char* rel;
        double my_power, their_power;
        std::string pers;
        Parts want; // after nature and culture
    };
    // The limits are strict: a mood of 0.35 still shows nothing, and a power of 20 against 10 is
    // not yet more than twice. A lord with no power is counted as 1, so 2.5 against 0 is judged as
    // 2.5 against 2. A merchant turns the same advantage into 8 where an honourable lord gives
    // -10.
    const Case cases[] = {
        {"calm", 0.35, 1.0, "peace", 0, 0, "honourable", {}},
        {"glad, temper unset", 1.0, std::nullopt, "peace", 0, 0, "honourable", {{"In good humour today", 8}}},
        {"foul", -1.0, 1.0, "peace", 0, 0, "honourable", {{"In a foul temper today", -18}}},
        {"war", 0, 0.3, "war", 0, 0, "honourable", {{"At war with you", -30}}},
        {"ally", 0, 0.3, "alliance", 0, 0, "honourable", {{"Your ally", 20}}},
        {"vassal", 0, 0.3, "vassal", 0, 0, "honourable", {{"Your vassal", 10}}},
        {"twice is not more", 0, 0.3, "peace", 20, 10, "honourable", {}},
        {"envied", 0, 0.3, "peace", 21, 10, "honourable", {{"Envies your might", -10}}},
        {"weak lord counts as 1", 0, 0.3, "peace", 2.5, 0, "honourable", {{"Envies your might", -10}}},
        {"feared", 0, 0.3, "peace", 21, 10, "merchant", {{"Respects your might", 8}}},
    };
    for (const auto& c : cases) {
        World w;
        Game& g = w.g;
        Faction& f = g.F["northumbria"];
        f.pers = c.pers;
        f.mood = c.mood;
        f.temper = c.temper;
        g.set_rel("player", "northumbria", c.rel);
        // Both powers are written in directly, so the ratio is exact and needs no troops or towns.
        g._fp["player"] = c.my_power;
        g._fp["northumbria"] = c.their_power;
        Parts got = w.parts("northumbria");
        // Erasing the first element of an empty list would be undefined, so the test stops here if
        // there are no parts. The element dropped is the nature; this lord is English and has no
        // culture part.
        ASSERT_FALSE(got.empty());
        got.erase(got.begin());
        EXPECT_EQ(got, c.want) << c.what;
    }
}

// Two parts depend on the map: a shared border, which comes from regions and their seats, and the
// size of the player's realm, which comes from seats as a share of all regions.
TEST(Opinion, BorderAndRealm) {
    World w;
    Game& g = w.g;
    // Three regions in a row: march - vale - fen. Moray holds the vale's seat, Scots a village of the fen.
    w.region("march", {"vale"});
    w.region("vale", {"march", "fen"});
    w.region("fen", {"vale"});
    w.place("vale_seat", "vale", true, "moray");
    w.place("fen_seat", "fen", true, "free");
    w.place("fen_village", "fen", false, "scots");
    w.place("march_seat", "march", true, "free");
    w.place("march_village", "march", false, "player");
    // The fillers have an id but no map entry and no neighbours, so they raise the region count to
    // 100 without creating borders. One seat is then exactly one percent.
    for (int i = 0; i < 97; ++i)
        g.region_ids.push_back("filler" + std::to_string(i)); // 100 regions
    // A village next door is no border; a settlement in the same region is.
    EXPECT_FALSE(part(w.parts("moray"), "Shares a border"));
    w.place("vale_village", "vale", false, "player");
    EXPECT_EQ(part(w.parts("moray"), "Shares a border"), -10.0); // aggressive
    EXPECT_FALSE(part(w.parts("scots"), "Shares a border"));
    // The seat of a neighbouring region is a border; a ruin is held by nobody.
    g.S["vale_village"].ruin = true;
    g._invalidate();
    EXPECT_FALSE(part(w.parts("moray"), "Shares a border"));
    g.S["march_seat"].owner = "player";
    g._invalidate();
    // March and vale are neighbours, so the player's seat in the march touches Moray. The Scots
    // sit in the fen, which borders the vale alone, and remain out of reach.
    EXPECT_EQ(part(w.parts("moray"), "Shares a border"), -10.0);
    EXPECT_FALSE(part(w.parts("scots"), "Shares a border"));

    // The realm: seats held out of 100 regions.
    const std::tuple<int, const char*, std::optional<double>> realm[] = {
        {12, "peace", std::nullopt},    {13, "peace", -6.5},
        {20, "peace", -10.0},           {80, "war", -30.0},
        {20, "alliance", std::nullopt}, {20, "vassal", std::nullopt},
        {20, "truce", -10.0},
    };
    for (const auto& [seats, rel, want] : realm) {
        for (int i = 0; i < 80; ++i)
            w.place("seat" + std::to_string(i), "filler" + std::to_string(i), true,
                    i < seats ? "player" : "free");
        // The march seat was given to the player above. Left there it would count as one more, and
        // the row with 12 seats would be judged as 13 and show -6.5.
        g.S["march_seat"].owner = "free";
        g._invalidate();
        g.set_rel("player", "gwynedd", rel, Var{{"until", 1e9}});
        EXPECT_EQ(part(w.parts("gwynedd"), "Fears your growing realm"), want) << seats << " " << rel;
    }
}

TEST(Opinion, CommonEnemyIsTheFirstLivingLordInOrder) {
    World w;
    Game& g = w.g;
    // This lord is added last and its id sorts after "moray", yet it is expected first, so the
    // order tested is neither that of creation nor that of the alphabet.
    w.lord("regency", "honourable", "english", "The Regency");
    // Regency comes first but is dead; Northumbria is at war with only one of them.
    g.F["regency"].alive = false;
    for (const char* fid : {"regency", "moray"}) {
        g.set_rel(fid, "scots", "war");
        g.set_rel(fid, "player", "war");
    }
    g.set_rel("northumbria", "scots", "war");
    const Parts parts = w.parts("scots");
    int enemies = 0;
    for (const auto& [label, v] : parts)
        if (label.rfind("Common enemy: ", 0) == 0) ++enemies;
    EXPECT_EQ(enemies, 1);
    EXPECT_EQ(part(parts, "Common enemy: Mormaer of Moray"), 12.0);
    g.F["regency"].alive = true;
    // Reviving a lord by writing the flag clears nothing, so the cache is emptied before asking
    // again.
    g._op.clear();
    EXPECT_EQ(part(w.parts("scots"), "Common enemy: The Regency"), 12.0);
}

// The parts are reported in full, and the bound of -100 applies to their sum alone: -18 - 6 - 30 -
// 76 = -130 becomes -100.
TEST(Opinion, ClampedSumAndItsWord) {
    World w;
    Game& g = w.g;
    // -18 nature, -6 foreign, -30 war, then reasons to reach -130.
    g.set_rel("player", "moray", "war");
    g.add_mod("moray", "Burned our villages", -76.0, 0.0);
    double sum = 0.0;
    for (const auto& [l, v] : w.parts("moray"))
        sum += v;
    EXPECT_EQ(sum, -130.0);
    EXPECT_EQ(g.opinion("moray"), -100.0);
    EXPECT_EQ(Game::mood_word(g.opinion("moray")), "Hateful");
    EXPECT_EQ(g.opinion("nobody"), 0.0);
    // Asking about an unknown id gives 0 and must not leave an entry in the cache.
    EXPECT_FALSE(g._op.contains("nobody"));

    // The limits mirror each other around zero, and the value on a limit belongs to the stronger
    // word: 8 is already Cordial and -8 already Wary, with Neutral strictly between them.
    const std::pair<double, const char*> words[] = {
        {100, "Devoted"}, {50, "Devoted"},    {49.9, "Friendly"}, {25, "Friendly"},  {24.9, "Cordial"},
        {8, "Cordial"},   {7.9, "Neutral"},   {-7.9, "Neutral"},  {-8, "Wary"},      {-24.9, "Wary"},
        {-25, "Hostile"}, {-49.9, "Hostile"}, {-50, "Hateful"},   {-100, "Hateful"},
    };
    for (const auto& [op, word] : words)
        EXPECT_EQ(Game::mood_word(op), word) << op;
}

TEST(Opinion, CacheIsClearedWhereTheWorldChanges) {
    World w;
    Game& g = w.g;
    // Fills the cache for two lords, so that the checks after it can tell a full clearing from the
    // loss of one entry. It has to be run again after each clearing, or an empty cache would prove
    // nothing.
    const auto cached = [&] {
        g.opinion("scots");
        g.opinion("northumbria");
        ASSERT_EQ(g._op.size(), 2u);
    };
    cached();
    // Until cleared, the opinion stands as it was computed.
    g.F["scots"].mods.push_back(Mod{"Unseen", -50, 0, 0});
    // Still nature -6 and foreign -6; the -50 just pushed is not seen.
    EXPECT_EQ(g.opinion("scots"), -12.0);
    // add_mod drops that lord's entry only.
    g.add_mod("scots", "Caught your spies", -4.0, 6.0);
    EXPECT_FALSE(g._op.contains("scots"));
    EXPECT_TRUE(g._op.contains("northumbria"));
    // The fresh sum takes in both modifiers: -12 - 50 - 4 = -66.
    EXPECT_EQ(g.opinion("scots"), -66.0);

    cached();
    // A change of relation empties the whole cache, not one entry: war between the player and the
    // Scots could give another lord a common enemy.
    g.set_rel("player", "scots", "peace");
    EXPECT_TRUE(g._op.empty());
    cached();
    g._invalidate();
    EXPECT_TRUE(g._op.empty());
    cached();
    g._economy(1.0);
    EXPECT_TRUE(g._op.empty());
    cached();
    w.place("hold", "r", false, "scots");
    // Placing the hold cleared the cache through _invalidate, so it is filled once more; otherwise
    // the check after the change of owner would pass without testing it.
    cached();
    g._change_owner("hold", "player", Units{});
    EXPECT_TRUE(g._op.empty());
}

TEST(Opinion, EachHumanLordOnlineHasHisOwnStanding) {
    // The game is given a pointer to this clock. Declared first, the clock is destroyed last and
    // outlives the game.
    FixedClock clock{1.7e9};
    Game g{GameSetup{.seed = 5, .clock = &clock}};
    g.multi = true;
    g.humans.clear();
    for (const char* h : {"h1", "h2"}) {
        g.PX[h] = std::make_unique<Lordship>();
        g.PX[h]->P.name = std::string("Lord ") + h;
        g.humans.push_back(h);
        g.F[h].kind = "player";
    }
    Faction& scots = g.F["scots"];
    scots.kind = "lord";
    scots.pers = "honourable";
    scots.cult = "english";
    g._reset_perspective("h1");
    g.add_mod("scots", "Sent a gift", 20.0, 0.0);
    g.set_rel("h2", "scots", "war");
    // Nature 12 and the gift 20. The war belongs to h2 and takes nothing off here.
    EXPECT_EQ(g.opinion("scots"), 32.0);
    {
        // The view is switched for as long as this object lives. The end of the block switches
        // back to h1 and empties the cache again, so neither lord reads the other's figures.
        SeeAs as(g, "h2");
        EXPECT_TRUE(g._op.empty()); // the switch cleared h1's opinions
        // Nature 12 less 30 for h2's own war; the gift from h1 does not count.
        EXPECT_EQ(g.opinion("scots"), -18.0);
        EXPECT_FALSE(g.P().lv.contains("scots")); // asking made no view
    }
    EXPECT_TRUE(g._op.empty());
    EXPECT_EQ(g.opinion("scots"), 32.0);
    EXPECT_TRUE(scots.mods.empty()); // online the faction record keeps none
    // The world's own perspective: only the lord's own parts.
    g._reset_perspective("");
    EXPECT_EQ(g.opinion_parts("scots"), (Parts{{"Nature (Honourable)", 12}}));
}

// Breaking a truce, an alliance or a vassal's bond counts as betrayal: the victim gets an extra
// grievance and the other lords hear of it. War out of peace angers the victim alone.
TEST(DeclareWar, FromPeaceTruceAllianceAndWar) {
    struct Case {
        const char* before;
        bool betrayal;
    };
    for (const Case c :
         {Case{"peace", false}, Case{"truce", true}, Case{"alliance", true}, Case{"vassal", true}}) {
        World w;
        Game& g = w.g;
        g.F["moray"].alive = false;
        g.set_rel("player", "scots", c.before, Var{{"until", 1e9}});
        g.clock = 100.0;
        const Var r = g.ai->declare_war("scots");
        EXPECT_EQ(r, (Var{{"ok", true},
                          {"text", "Nothing personal, Edmund. Your shires are simply too tempting."}}))
            << c.before;
        EXPECT_EQ(g.get_rel("player", "scots"), "war");
        // The order matters in this comparison: the betrayal is recorded before the declaration.
        std::vector<Mod> want;
        if (c.betrayal) want.push_back(Mod{"Betrayed us", -45, 2, 100});
        want.push_back(Mod{"Declared war on us", -20, 3, 100});
        EXPECT_EQ(w.mods("scots"), want) << c.before;
        if (c.betrayal) {
            // The weight of the broken oath depends on the hearer's nature: 0.95 of -12 for the
            // honourable, 0.8 for the defensive and 0.5 for the aggressive, which is -11.4, -9.6
            // and -6.
            EXPECT_EQ(w.mods("northumbria"), (std::vector<Mod>{{"Oath-breaker", -12 * 0.95, 2, 100}}));
            EXPECT_EQ(w.mods("gwynedd"), (std::vector<Mod>{{"Oath-breaker", -12 * 0.8, 2, 100}}));
            // A fallen house hears of it too.
            EXPECT_EQ(w.mods("moray"), (std::vector<Mod>{{"Oath-breaker", -12 * 0.5, 2, 100}}));
        } else {
            EXPECT_TRUE(w.mods("northumbria").empty());
            EXPECT_TRUE(w.mods("moray").empty());
        }
        std::vector<std::pair<std::string, std::string>> log;
        for (const auto& e : g.chronicle())
            log.emplace_back(e.text, e.kind);
        std::vector<std::pair<std::string, std::string>> want_log;
        if (c.betrayal) want_log.emplace_back("Edmund broke faith with the Kingdom of Scots!", "bad");
        want_log.emplace_back("You have declared war on the Kingdom of Scots.", "war");
        EXPECT_EQ(log, want_log) << c.before;
        EXPECT_EQ(part(w.parts("scots"), "At war with you"), -30.0);

        // Again: nothing changes.
        g.clock = 200.0;
        EXPECT_EQ(g.ai->declare_war("scots"), (Var{{"ok", false}, {"text", "Already at war."}}));
        // Had the reasons been added again, the -20 would now be -40 and its time 200 instead of
        // 100.
        EXPECT_EQ(w.mods("scots"), want);
        EXPECT_EQ(g.chronicle().size(), want_log.size());
    }
}

TEST(DeclareWar, OnlyOnAComputerLord) {
    World w;
    Game& g = w.g;
    g.F["h9"].kind = "player";
    g.F["free"].kind = "free";
    for (const char* fid : {"h9", "nobody"}) {
        EXPECT_EQ(g.ai->declare_war(fid), (Var{{"ok", false}, {"text", "That cannot be done."}})) << fid;
    }
    // No relation was ever set for this pair, so peace is also the answer for two sides with no
    // record.
    EXPECT_EQ(g.get_rel("player", "h9"), "peace");
    EXPECT_EQ(g.ai->declare_war("free")["text"], "That cannot be done.");
    EXPECT_TRUE(g.chronicle().empty());
}

TEST(Lines, EveryKindForEveryPersonality) {
    const char* kinds[] = {"accept", "refuse", "war_declare"};
    // The loop below indexes both tables up to 3, so the test must stop here if the count differs.
    ASSERT_EQ(Defs::LINES.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(Defs::LINES[k].kind, kinds[k]);
        for (std::size_t i = 0; i < Defs::PERSONALITIES.size(); ++i) {
            const auto pers = Defs::PERSONALITIES[i].id;
            EXPECT_EQ(Defs::LINES[k].by[i].first, pers); // in the order of the natures
            EXPECT_FALSE(Defs::line(kinds[k], pers).empty()) << kinds[k] << " " << pers;
        }
    }
    for (const auto& p : Defs::PERSONALITIES) {
        const std::string raw(Defs::line("war_declare", p.id));
        const auto at = raw.find("{player}");
        ASSERT_NE(at, std::string::npos) << p.id;
        // Each war line holds the placeholder exactly once, which is what lets the expected text
        // be built from one cut.
        EXPECT_EQ(raw.find("{player}", at + 1), std::string::npos) << p.id;
        // The name itself contains the placeholder, to show that inserted text is not searched
        // again. The 8 in the next line is the length of "{player}".
        const std::string said = Defs::war_line(p.id, "Lady {player} of Kent");
        EXPECT_EQ(said, raw.substr(0, at) + "Lady {player} of Kent" + raw.substr(at + 8)) << p.id;
    }
    EXPECT_EQ(Defs::war_line("honourable", "Edmund"),
              "Edmund, you leave us no choice. Our houses are at war.");
    EXPECT_EQ(Defs::line("accept", "merchant"), "Done! A pleasure doing business.");
    EXPECT_EQ(Defs::line("refuse", "pious"), "I must refuse, and I will pray for you.");
    // An unknown kind or personality gives an empty line, not an error.
    EXPECT_TRUE(Defs::line("threaten", "pious").empty());
    EXPECT_TRUE(Defs::line("accept", "greedy").empty());
    EXPECT_EQ(Defs::refused_alliance("cunning", 12.0, 40.0),
              "Hmm. No, I think not. (They need to like you more: 12 / 40)");
    // The opinion is cut towards zero for display: -7.6 is shown as -7, where rounding would give
    // -8.
    EXPECT_EQ(Defs::refused_alliance("defensive", -7.6, 40.0),
              "We cannot accept. (They need to like you more: -7 / 40)");
}
