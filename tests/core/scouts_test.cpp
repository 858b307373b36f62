// Scouts: the chance of a report, sending and paying, a report brought home and going stale,
// a scout caught, the computer lords' spies, and what the lord knows of its own places.
#include <gtest/gtest.h>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

// The small map: the player holds Bodmin (cornwall); Exeter (devon) is a free town next door.
struct Scouts_ : ::testing::Test {
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;
    std::vector<std::string> toasts, intel_for;

    // The order matters: audio and both signals are hooked up after new_game, so the sounds,
    // toasts and reports recorded belong to the test itself. If new_game fails, gtest skips the
    // test body.
    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
        g.S.at("cornwall").seat = "Bodmin"; // messages name the seat as it is called now
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        g.intel_received.connect([this](const std::string& id) { intel_for.push_back(id); });
        // Gold is written through Purse, while the tests read it back with res.gold().
        Purse::of(g.F.at("player").res).gold() = 2000;
    }
    std::string last_log() const { return g.chronicle().empty() ? "" : g.chronicle().back().text; }
    // Runs the scout tick until the scout is back home (removed) or caught.
    void walk(const std::string& id) {
        // The limit of 20000 steps of 0.5 ends the loop for a scout that never arrives, so the
        // test fails on a later check and does not hang.
        for (int i = 0; i < 20000 && g.SC.contains(id); ++i)
            g._scouts(0.5);
    }
    // The id is empty unless exactly one scout is out, so a test must let the last one come home,
    // or clear SC, before it sends the next.
    std::string only_scout() const { return g.SC.size() == 1 ? g.SC.begin()->first : ""; }
};

} // namespace

TEST_F(Scouts_, ChanceOfAReport) {
    struct Case {
        const char* what;
        std::string tgt;
        int towers, keep, site_lvl;
        std::string owner;
        double lv, want;
    };
    // Settlements and sites have different limits: 0.08 to 0.95 for the first, 0.2 to 0.97 for the
    // second. At the level 5 site, ten scouting levels lift the chance from 0.5 to 0.8, which is
    // 0.03 a level.
    const Case cases[] = {
        {"free village", "launceston", 0, 0, 0, "free", 0, 0.65},
        {"lord's town", "launceston", 4, 3, 0, "severn", 0, 0.28},
        {"never below", "launceston", 20, 10, 0, "severn", 0, 0.08},
        {"never above", "launceston", 0, 0, 0, "free", 30, 0.95},
        {"level 10 at a level 5 site", "haldon", 0, 0, 5, "severn", 10, 0.8},
        {"level 0 at a level 5 site", "haldon", 0, 0, 5, "severn", 0, 0.5},
        {"site floor", "haldon", 0, 0, 20, "severn", 0, 0.2},
        {"site ceiling", "haldon", 0, 0, 0, "severn", 30, 0.97},
    };
    for (const auto& c : cases) {
        // Sites live in O and settlements in S. The name test is needed because the site ceiling
        // row has level 0 and would otherwise be looked up as a settlement.
        if (c.site_lvl || c.tgt == "haldon") {
            g.O.at(c.tgt).lvl = c.site_lvl;
            g.O.at(c.tgt).owner = c.owner;
        } else {
            Settlement& s = g.S.at(c.tgt);
            s.towers = c.towers;
            s.keep = c.keep;
            s.owner = c.owner;
        }
        EXPECT_NEAR(g.scout_chance(c.tgt, c.lv), c.want, 1e-9) << c.what;
    }
}

TEST_F(Scouts_, SendingPaysAndRefuses) {
    const std::string no = "That cannot be done.";
    EXPECT_EQ(g.send_scout("devon", "cornwall"), no);
    EXPECT_EQ(g.send_scout("cornwall", "nowhere"), no);
    EXPECT_EQ(g.send_scout("cornwall", "cornwall"), no);
    EXPECT_EQ(g.send_scout("tintagel", "devon"), no);
    EXPECT_EQ(g.send_scout("cornwall", "devon", "severn"), no); // glamorgan is severn's, not cornwall
    g.P().tech["scouting"] = 2;
    EXPECT_EQ(g.scout_cost(), 35);
    // One gold short of the price. The refusal must leave both the gold and the list of scouts as
    // they were.
    Purse::of(g.F.at("player").res).gold() = 34;
    EXPECT_EQ(g.send_scout("cornwall", "devon"), "A scout costs 35 gold.");
    EXPECT_TRUE(g.SC.empty());
    EXPECT_EQ(g.F.at("player").res.gold(), 34);
    Purse::of(g.F.at("player").res).gold() = 100;
    ASSERT_EQ(g.send_scout("cornwall", "devon"), "");
    // 100 less the 35 for scouting level 2 leaves 65.
    EXPECT_EQ(g.F.at("player").res.gold(), 65);
    const Scout& s = g.SC.at(only_scout());
    EXPECT_EQ(s.id[0], 's');
    EXPECT_EQ(s.owner, "player");
    EXPECT_EQ(s.from, "cornwall");
    EXPECT_EQ(s.to, "devon");
    // The level comes from the sender's scouting tech at the time of sending.
    EXPECT_EQ(s.lvl, 2);
    EXPECT_FALSE(s.back);
    EXPECT_EQ(sounds.played.back(), "march");
    EXPECT_EQ(g.scout_pos(s.id), g.place_pos("cornwall"));
    // A scout turned into a Var and back must give the same Var again, so no field may be lost on
    // the way.
    EXPECT_EQ(to_var(from_var<Scout>(to_var(s))), to_var(s));
    // A computer lord's spy needs no gold and scouts at level 2.
    ASSERT_EQ(g.send_scout("glamorgan", "cornwall", "severn"), "");
    EXPECT_EQ(g.F.at("player").res.gold(), 65);
}

// A report brought home: its figures, the chronicle line, honour, and freshness for 1,500 seconds.
TEST_F(Scouts_, AReportArrivesAndGoesStale) {
    g.P().tech["scouting"] = 3;
    Settlement& exeter = g.S.at("devon");
    // Wall level 1 is what the chronicle line below calls a Palisade.
    exeter.walls = 1;
    int sent = 0;
    // A scout may be caught, so the test sends up to 30, one after another, until a report is
    // home.
    while (!g.P().intel.contains("devon") && sent < 30) {
        ASSERT_EQ(g.send_scout("cornwall", "devon"), "");
        ++sent;
        // Taken after sending and before the walk, so the 3 points can only come from the scout
        // reaching the town.
        const double honour = g.P().honour;
        const std::string id = only_scout();
        // Stops at the target, when the scout turns back or is caught, and not at home as walk
        // does. The honour is due at this point, before the way back.
        for (int i = 0; i < 20000 && g.SC.contains(id) && !g.SC.at(id).back; ++i)
            g._scouts(0.5);
        if (!g.SC.contains(id)) continue; // caught
        EXPECT_NEAR(g.P().honour - honour, 3.0, 1e-9);
        walk(id);
    }
    ASSERT_TRUE(g.P().intel.contains("devon"));
    const double t = g.clock;
    const IntelReport& r = g.P().intel.at("devon");
    EXPECT_EQ(r.owner, "free");
    EXPECT_EQ(r.gar, g.S.at("devon").gar);
    EXPECT_EQ(r.walls, 1);
    // The report holds whole people: the fraction is cut off, not rounded.
    EXPECT_EQ(r.pop, static_cast<int>(g.S.at("devon").pop));
    EXPECT_TRUE(r.res.has_value()); // scouting level 3 sees the goods
    EXPECT_TRUE(r.slots.has_value());
    EXPECT_FALSE(r.workers.has_value());
    // The count is 1 however many scouts were sent, since it goes up for a report and not for a
    // sending.
    EXPECT_EQ(g.P().stats.scouts, 1);
    EXPECT_EQ(intel_for, std::vector<std::string>{"devon"});
    EXPECT_EQ(toasts.back(), "Scout report from Exeter!");
    bool line = false;
    for (const auto& e : g.chronicle())
        line = line || e.text == "Your scout returned from Exeter: about " +
                                     std::to_string(Game::men(g.S.at("devon").gar)) + " soldiers, Palisade.";
    EXPECT_TRUE(line);
    // The limit itself is already stale: an age of 1499 is fresh and 1500 is not.
    g.clock = r.t + 1499.0;
    EXPECT_EQ(g.intel("devon")["fresh"], true);
    g.clock = r.t + 1500.0;
    EXPECT_EQ(g.intel("devon")["fresh"], false);
    EXPECT_EQ(g.intel("devon")["age"], 1500.0);
    // The clock was moved by hand for the two checks and is set back here.
    g.clock = t;
}

TEST_F(Scouts_, GoodsOnlyFromScoutingThree) {
    // Cardiff (glamorgan) draws on its lord's pool.
    for (int lv : {2, 3}) {
        // Without this the report from level 2 would end the next loop at once, and level 3 would
        // be checked against old figures.
        g.P().intel.clear();
        g.P().tech["scouting"] = lv;
        for (int n = 0; n < 40 && !g.P().intel.contains("glamorgan"); ++n) {
            ASSERT_EQ(g.send_scout("cornwall", "glamorgan"), "");
            walk(only_scout());
        }
        ASSERT_TRUE(g.P().intel.contains("glamorgan"));
        const auto& res = g.P().intel.at("glamorgan").res;
        ASSERT_TRUE(res.has_value());
        // Below level 3 the goods are there but empty, not absent, so a reader of the report must
        // check for both.
        EXPECT_EQ(res->empty(), lv < 3) << lv;
    }
}

TEST_F(Scouts_, ACaughtScoutIsLostAndTheLordRemembersIt) {
    g._change_owner("devon", "severn", Units{{"spearman", 10}});
    g.S.at("devon").towers = 20; // the chance drops to its floor
    // Counted after the change of owner, so that a modifier from the capture itself cannot pass
    // for the one about the spies.
    const std::size_t mods = g.F.at("severn").mods.size();
    bool caught = false;
    for (int n = 0; n < 20 && !caught; ++n) {
        ASSERT_EQ(g.send_scout("cornwall", "devon"), "");
        const std::string id = only_scout();
        for (int i = 0; i < 20000 && g.SC.contains(id) && !g.SC.at(id).back; ++i)
            g._scouts(0.5);
        caught = !g.SC.contains(id);
        // A scout that got through is still on its way back. Removing it lets only_scout find the
        // next one.
        g.SC.clear();
    }
    ASSERT_TRUE(caught);
    EXPECT_EQ(last_log(), "Your scout was caught at Exeter and never came back.");
    EXPECT_GT(g.F.at("severn").mods.size(), mods);
    EXPECT_EQ(g.F.at("severn").mods.back().r, "Caught your spies");
}

TEST_F(Scouts_, TheLordsSpies) {
    const std::string severn = g.F.at("severn").name;
    bool caught = false, seen = false;
    for (int n = 0; n < 200 && !(caught && seen); ++n) {
        // Even rounds have no towers and odd rounds have one, so both outcomes for a spy that gets
        // through come up.
        g.S.at("cornwall").towers = n % 2; // with towers, a spy that is not caught is seen
        ASSERT_EQ(g.send_scout("glamorgan", "cornwall", "severn"), "");
        const std::string id = only_scout();
        // Counted after sending, so any later growth comes from the walk; an unseen spy must add
        // no line.
        const std::size_t lines = g.chronicle().size();
        for (int i = 0; i < 20000 && g.SC.contains(id) && !g.SC.at(id).back; ++i)
            g._scouts(0.5);
        if (!g.SC.contains(id)) {
            caught = true;
            EXPECT_EQ(last_log(), "Your guards caught a spy from " + severn + " at Bodmin!");
            continue;
        }
        EXPECT_EQ(g.F.at("severn").intel_on, "cornwall");
        // The loop above stops on the very tick the spy turns back, so the time noted is still the
        // current clock.
        EXPECT_EQ(g.F.at("severn").intel_t, g.clock);
        if (n % 2 == 1) {
            seen = true;
            EXPECT_EQ(last_log(),
                      "Spies from " + severn + " were seen near Bodmin. They may be planning an attack!");
        } else {
            EXPECT_EQ(g.chronicle().size(), lines); // unseen
        }
        // The spy must be home before the next round, or only_scout would find two and return an
        // empty id.
        walk(id);
    }
    EXPECT_TRUE(caught);
    EXPECT_TRUE(seen);
}

TEST_F(Scouts_, WhatTheLordKnows) {
    // The lord's own place needs no report: its figures are read live, so the age is 0 and they
    // are fresh. Fields such as pop, slots and res, which a scout's report can carry, are left
    // out.
    const Var own = g.intel("cornwall");
    EXPECT_EQ(own["fresh"], true);
    EXPECT_EQ(own["age"], 0.0);
    EXPECT_EQ(own["owner"], "player");
    EXPECT_EQ(own["gar"], save_value(g.S.at("cornwall").gar));
    EXPECT_TRUE(own.contains("walls"));
    for (const char* k : {"pop", "slots", "res"})
        EXPECT_FALSE(own.contains(k)) << k;
    g.O.at("haldon").owner = "player";
    g.O.at("haldon").workers = 7.8;
    // Workers are cut down to whole ones, so 7.8 shows as 7.
    EXPECT_EQ(g.intel("haldon")["workers"], 7);
    // A place with no report and a place that does not exist both give an empty object.
    EXPECT_EQ(g.intel("devon"), Var::object());
    EXPECT_EQ(g.intel("nowhere"), Var::object());
}
