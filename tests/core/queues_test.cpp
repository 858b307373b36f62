#include <gtest/gtest.h>

#include "core/defs_buildings.h"
#include "core/lordship.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

using fixture::Sounds;

// The player's castle at cornwall on the small map; glamorgan is the computer lord "severn"'s.
struct Queues : ::testing::Test {
    Game g = fixture::small_map_game();
    Sounds sounds;
    std::vector<std::string> toasts, changed;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.P().honour = 0; // counted from nothing, without the first day's tribute
        g.audio = &sounds;
        g.toast.connect([this](const std::string& text, const std::string&) { toasts.push_back(text); });
        g.region_changed.connect([this](const std::string& sid) { changed.push_back(sid); });
    }
    Settlement& s(const std::string& sid = "cornwall") { return g.S.at(sid); }
    void job(const std::string& key, int i, const std::string& b, int l, double t,
             const std::string& sid = "cornwall") {
        s(sid).bq.push_back(BuildOrder{key, i, b, l, t, t, {}});
        if (key == "slot" && s(sid).slots[static_cast<std::size_t>(i)].free())
            s(sid).slots[static_cast<std::size_t>(i)] = Plot{b, 0};
    }
    void men(const std::string& u, int n, double each, const std::string& sid = "cornwall") {
        s(sid).tq.push_back(TrainOrder{u, n, each, each, static_cast<double>(n), std::nullopt});
    }
    void study(const std::string& k, const std::string& id, int l, double t) {
        s().rq.push_back(ResearchOrder{k, id, l, t, t, {}});
    }
};

} // namespace

TEST_F(Queues, OnlyTheFirstEntryOfEachQueueRuns) {
    job("slot", 5, "farm", 1, 10);
    job("slot", 6, "house", 1, 10);
    men("levy", 3, 4);
    men("spearman", 3, 4);
    study("tech", "masonry", 1, 10);
    study("tech", "drill", 1, 10);
    g._queues(3);
    EXPECT_EQ(s().bq[0].t, 7);
    EXPECT_EQ(s().bq[1].t, 10);
    EXPECT_EQ(s().tq[0].t, 1);
    EXPECT_EQ(s().tq[1].t, 4);
    EXPECT_EQ(s().rq[0].t, 7);
    EXPECT_EQ(s().rq[1].t, 10);
    EXPECT_TRUE(changed.empty());
}

TEST_F(Queues, SoldiersJoinOneAtATime) {
    men("spearman", 10, 5);
    g._queues(4.99);
    EXPECT_EQ(s().gar.get("spearman"), 16);
    g._queues(0.01);
    EXPECT_EQ(s().gar.get("spearman"), 17);
    for (int k = 0; k < 8; ++k)
        g._queues(5);
    EXPECT_EQ(s().gar.get("spearman"), 25);
    EXPECT_TRUE(toasts.empty());
    g._queues(5);
    EXPECT_EQ(s().gar.get("spearman"), 26);
    EXPECT_TRUE(s().tq.empty());
    EXPECT_EQ(toasts, std::vector<std::string>{"Training complete at St Corvellan's Zizuze"});
    EXPECT_EQ(changed, std::vector<std::string>{"cornwall"});
    EXPECT_EQ(g.P().stats.trained, 10);
    EXPECT_NEAR(g.P().honour, 10 * 1.7 * 0.12, 1e-9);

    // One long step gives the whole entry at once.
    men("spearman", 10, 5);
    g._queues(60);
    EXPECT_EQ(s().gar.get("spearman"), 36);
    EXPECT_TRUE(s().tq.empty());
}

TEST_F(Queues, AtMostFiveHundredMenATick) {
    men("levy", 1200, 1);
    men("spearman", 5, 1);
    g._queues(5000);
    EXPECT_EQ(s().gar.get("levy"), 18 + 500);
    EXPECT_EQ(s().tq[0].n, 700);
    g._queues(0.001); // the men owed from the long step keep coming
    EXPECT_EQ(s().gar.get("levy"), 18 + 1000);
    g._queues(0.001);
    EXPECT_EQ(s().gar.get("levy"), 18 + 1200);
    ASSERT_EQ(s().tq.size(), 1u);
    EXPECT_EQ(s().tq[0].t, 1); // time left over is not carried to the next entry
    EXPECT_EQ(g.P().stats.trained, 1200);
}

TEST_F(Queues, OneBuildingAndOneStudyATickWithNoTimeCarried) {
    job("slot", 5, "farm", 1, 10);
    job("slot", 6, "house", 1, 1);
    study("tech", "masonry", 1, 10);
    study("tech", "drill", 1, 1);
    g._queues(600);
    EXPECT_EQ(s().slots[5], (Plot{"farm", 1}));
    EXPECT_EQ(s().slots[6], (Plot{"house", 0}));
    ASSERT_EQ(s().bq.size(), 1u);
    EXPECT_EQ(s().bq[0].t, 1);
    ASSERT_EQ(s().rq.size(), 1u);
    EXPECT_EQ(s().rq[0].t, 1);
    EXPECT_EQ(g.tech("masonry"), 1);
    EXPECT_EQ(g.tech("drill"), 0);
}

TEST_F(Queues, FinishedBuildingsAreAnnounced) {
    job("slot", 5, "farm", 1, 10);
    g._queues(10);
    EXPECT_EQ(g.lvl("cornwall", "farm"), 1);
    EXPECT_EQ(g.sum_lvl("cornwall", "farm"), 2); // the cache was dropped
    EXPECT_EQ(toasts, std::vector<std::string>{"Wheat Farm at St Corvellan's Zizuze is now Level 1"});
    EXPECT_EQ(sounds.played, std::vector<std::string>{"built"});
    EXPECT_EQ(changed, std::vector<std::string>{"cornwall"});
    EXPECT_EQ(g.P().honour, 5);

    // A keep level opens its plot at once.
    const std::size_t plots = s().slots.size();
    job("keep", -1, "keep", 2, 5);
    g._queues(5);
    EXPECT_EQ(s().keep, 2);
    EXPECT_EQ(s().slots.size(), plots + 1);
    EXPECT_EQ(toasts.back(), "Keep at St Corvellan's Zizuze is now Stone Keep");

    // A job for a level already passed takes nothing away.
    s().walls = 3;
    job("walls", -1, "walls", 2, 5);
    g._queues(5);
    EXPECT_EQ(s().walls, 3);
}

TEST_F(Queues, StudiesCompleteForTheLord) {
    study("tier", "spearman", 2, 5);
    study("tech", "masonry", 3, 5);
    g._queues(5);
    EXPECT_EQ(g.P().tiers.at("spearman"), 2);
    EXPECT_EQ(g.chronicle().back().text, "Your Spearmen are now Tier II!");
    EXPECT_EQ(toasts, std::vector<std::string>{"Research complete at St Corvellan's Zizuze"});
    g._queues(5);
    EXPECT_EQ(g.tech("masonry"), 3);
    EXPECT_EQ(g.chronicle().back().text, "Master Masons researched to level 3.");
    EXPECT_EQ(g.P().honour, (5 + 4) + (5 + 6));
    EXPECT_EQ(changed, (std::vector<std::string>{"cornwall", "cornwall"}));
}

TEST_F(Queues, ComputerLordsWorkSilentlyAndKeepNoWounded) {
    job("slot", 0, "house", 9, 5, "glamorgan");
    men("spearman", 2, 1, "glamorgan");
    s("glamorgan").wounded.set("spearman", 4);
    s().wounded.set("spearman", 4);
    const double honour = g.P().honour;
    g._queues(5);
    EXPECT_EQ(g.plot_level("glamorgan", 0), 9);
    EXPECT_TRUE(s("glamorgan").tq.empty());
    EXPECT_TRUE(s("glamorgan").wounded.empty());
    EXPECT_EQ(s().wounded.get("spearman"), 4); // a human lord's wait to be healed
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(g.P().honour, honour);
    EXPECT_EQ(g.P().stats.trained, 0);
    EXPECT_EQ(changed, (std::vector<std::string>{"glamorgan", "glamorgan"}));
}

TEST_F(Queues, TheCatchUpCountsInsteadOfTelling) {
    g.offline_mode = true;
    g.offline_report = Var{{"built", 0}, {"trained", 0}};
    job("slot", 5, "farm", 1, 10);
    men("spearman", 3, 1);
    g._queues(10);
    EXPECT_EQ(g.offline_report["built"], 1);
    EXPECT_EQ(g.offline_report["trained"], 3);
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(g.P().honour, 5 + 3 * 1.7 * 0.12);
}

// The walk of the busy settlements is kept from frame to frame; every frame it must work them as a
// walk made afresh would: a busy settlement that changes hands is worked as its new lord's, or not
// at all once it is a free town's, and one newly busy takes its place in its lord's list. The same
// frames run with a full look asked for each time.
TEST(QueuesWalk, KeptAsAWalkMadeAfreshWould) {
    struct Run {
        Game g = fixture::small_map_game();
        std::vector<std::string> changed;
        explicit Run() {
            EXPECT_EQ(g.new_game(Var{{"nosave", true}}), "");
            g.region_changed.connect([this](const std::string& sid) { changed.push_back(sid); });
        }
        void work(const std::string& sid, double t) {
            g.S.at(sid).bq.push_back(BuildOrder{"slot", 0, "house", 9, t, t, {}});
            g._mark_busy(sid);
        }
        // The first and the last of the player's settlements, in the order of the player's list,
        // once the player has gained a free town that has no work.
        std::vector<std::string> two_of_the_player() {
            for (const auto& [sid, st] : g.S)
                if (st.owner == "free" && !st.ruin && st.bq.empty() && st.tq.empty() && st.rq.empty()) {
                    g._change_owner(sid, "player", Units{});
                    break;
                }
            const std::vector<std::string>& l = g.settlements_of("player");
            if (l.size() < 2) return {};
            return {l.front(), l.back()};
        }
        void frames(int n, bool afresh) {
            for (int i = 0; i < n; ++i) {
                if (afresh) g._busy_scan = true;
                g._queues(1.0 / 60.0);
            }
        }
    };
    Run kept, fresh;
    for (Run* r : {&kept, &fresh}) {
        const bool afresh = r == &fresh;
        r->work("cornwall", 0.5);
        r->work("glamorgan", 0.5);
        r->frames(10, afresh);
        // Changing hands clears the queues; work given at once keeps the settlement busy.
        r->g._change_owner("glamorgan", "player", Units{});
        r->work("glamorgan", 1.0 / 3.0); // due with cornwall's
        r->frames(10, afresh);
        r->g._change_owner("glamorgan", "free", Units{});
        r->work("glamorgan", 0.2);
        r->work("cornwall", 0.2);
        r->frames(40, afresh);
        // Work given while the walk stands, at a town before a busy one in the lord's list and due
        // in the same frame: the two finish in the order of the list.
        const std::vector<std::string> two = r->two_of_the_player();
        ASSERT_EQ(two.size(), 2u);
        r->work(two[1], 0.5);
        r->frames(5, afresh);
        r->work(two[0], r->g.S.at(two[1]).bq.front().t);
        r->frames(40, afresh);
        r->changed.push_back("|");
    }
    EXPECT_EQ(kept.changed, fresh.changed);
    EXPECT_FALSE(kept.g.S.at("glamorgan").bq.empty()); // a free town's queue waits
    EXPECT_TRUE(kept.g.S.at("cornwall").bq.empty());
}

// Online the tick keeps the settlements with work: a connected lord's run every frame, all
// others once a second with the seconds gathered.
TEST(QueuesOnline, BusySettlementsAndTheSlowGroup) {
    Game g = fixture::small_map_game();
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    g.multi = true;
    g.humans = {"h1"};
    g.PX["h1"] = std::make_unique<Lordship>();
    g.F["h1"].kind = "player";
    g.S.at("cornwall").owner = "h1";
    g._invalidate();
    g.human_online("h1");
    g.gain("h1", Goods::from_var(Var{{"gold", 100}}));
    g._reset_perspective("h1");
    ASSERT_EQ(g.train("cornwall", "spearman", 2), "");
    EXPECT_TRUE(g._busy.contains("cornwall"));
    g._reset_perspective("");

    g.S.at("glamorgan").bq.push_back(BuildOrder{"slot", 0, "house", 9, 2.5, 2.5, {}});
    g.S.at("devon").bq.push_back(BuildOrder{"slot", 0, "house", 9, 2.5, 2.5, {}}); // the free towns'
    const double each = g.S.at("cornwall").tq[0].each;
    const double dt = 0.05; // the server's frame
    g._queues(dt);          // the first tick scans every settlement
    EXPECT_FALSE(g._busy_scan);
    EXPECT_TRUE(g._busy.contains("glamorgan"));
    EXPECT_FALSE(g._busy.contains("devon"));
    EXPECT_DOUBLE_EQ(g.S.at("cornwall").tq[0].t, each - dt);
    EXPECT_EQ(g.S.at("glamorgan").bq[0].t, 2.5);

    int ticks = 1;
    while (!g.S.at("glamorgan").bq.empty() && ticks < 1000) {
        g._queues(dt);
        ++ticks;
    }
    // Due at 2.5 seconds; done within a second of that.
    EXPECT_GE(ticks * dt, 2.5);
    EXPECT_LE(ticks * dt, 3.5 + dt);
    EXPECT_EQ(g.plot_level("glamorgan", 0), 9);
    EXPECT_EQ(g.me, "");
    EXPECT_EQ(g.S.at("devon").bq[0].t, 2.5);
    while (!g.S.at("cornwall").tq.empty() && ticks < 1000) {
        g._queues(dt);
        ++ticks;
    }
    EXPECT_NEAR(ticks * dt, 2 * each, dt + 1e-9);
    EXPECT_FALSE(g._busy.contains("glamorgan")); // no work left
    EXPECT_EQ(g.S.at("cornwall").gar.get("spearman"), 18);
    EXPECT_EQ(g.PX["h1"]->P.stats.trained, 2);
    g._queues(dt);
    EXPECT_TRUE(g._busy.empty());
}
