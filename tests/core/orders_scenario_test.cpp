// A player's first orders, end to end through the frame loop: build a farm and train ten
// spearmen at the first castle, then let the world run until both are done.
#include <gtest/gtest.h>

#include "core/defs_buildings.h"
#include "core/defs_units.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

using fixture::Sounds;

} // namespace

TEST(OrdersScenario, BuildAFarmAndTrainTenSpearmen) {
    Game g = fixture::small_map_game();
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    ASSERT_TRUE(g.running);
    Sounds sounds;
    g.audio = &sounds;
    std::vector<std::pair<double, std::string>> changed, toasts;
    // The computer lords' own towns change as they build and train; only the player's are counted.
    g.region_changed.connect([&](const std::string& sid) {
        if (g.place_owner(sid) == "player") changed.emplace_back(g.clock, sid);
    });
    g.toast.connect([&](const std::string& text, const std::string& kind) {
        EXPECT_EQ(kind, "good");
        toasts.emplace_back(g.clock, text);
    });
    const Settlement& home = g.S.at("cornwall");
    const Goods start = g.have_at("cornwall");
    const Units gar = home.gar;

    // The orders pay at once and take the recruits from the people.
    ASSERT_EQ(g.build_check("cornwall", "slot", 5, "farm"), "");
    ASSERT_EQ(g.start_build("cornwall", "slot", 5, "farm"), "");
    ASSERT_EQ(g.unit_check("cornwall", "spearman"), "");
    ASSERT_EQ(g.train("cornwall", "spearman", 10), "");
    const Goods farm = Defs::building_cost("farm", 1).goods();
    const Goods men = Defs::unit("spearman")->cost.goods() * 10;
    EXPECT_EQ(g.have_at("cornwall"), start - farm - men);
    EXPECT_EQ(g.F.at("player").res.gold(), 450 + 95 - 10 - 140);
    EXPECT_EQ(home.pop, 44 - 10);
    EXPECT_EQ(home.slots[5], (Plot{"farm", 0}));
    EXPECT_EQ(home.gar, gar);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"build", "train"}));
    ASSERT_EQ(changed.size(), 2u);

    // The frame loop runs the queues.
    const double t0 = g.clock;
    const double farm_time = Defs::building_time("farm", 1);
    const double each = 5.0 / g.train_speed("cornwall", "barracks");
    const double frame = 0.25;
    for (int f = 0; f < 1000 && (!home.bq.empty() || !home.tq.empty()); ++f) {
        const int before = home.gar.get("spearman");
        g.process(frame);
        EXPECT_LE(home.gar.get("spearman") - before, 1) << "one man a frame at most at this pace";
        if (home.gar.get("spearman") > before) {
            // The k-th man is ready k times the time per man after the order.
            const int k = home.gar.get("spearman") - gar.get("spearman");
            EXPECT_GE(g.clock - t0 + 1e-9, k * each);
            EXPECT_LT(g.clock - t0, k * each + frame);
        }
    }
    ASSERT_TRUE(home.bq.empty());
    ASSERT_TRUE(home.tq.empty());

    EXPECT_EQ(home.slots[5], (Plot{"farm", 1}));
    EXPECT_EQ(g.lvl("cornwall", "farm"), 1);
    EXPECT_EQ(g.sum_lvl("cornwall", "farm"), 2);
    Units want = gar;
    want.add("spearman", 10);
    EXPECT_EQ(home.gar, want);
    EXPECT_EQ(g.P().stats.built, 1);
    EXPECT_EQ(g.P().stats.trained, 10);

    // Each completion tells the owner once, in the frame it happens.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].second, "Wheat Farm at St Corvellan's Zizuze is now Level 1");
    EXPECT_GE(toasts[0].first - t0 + 1e-9, farm_time);
    EXPECT_LT(toasts[0].first - t0, farm_time + frame);
    EXPECT_EQ(toasts[1].second, "Training complete at St Corvellan's Zizuze");
    EXPECT_GE(toasts[1].first - t0 + 1e-9, 10 * each);
    EXPECT_LT(toasts[1].first - t0, 10 * each + frame);
    ASSERT_EQ(changed.size(), 4u);
    for (const auto& [t, sid] : changed)
        EXPECT_EQ(sid, "cornwall");
    EXPECT_EQ(changed[2].first, toasts[0].first);
    EXPECT_EQ(changed[3].first, toasts[1].first);
    EXPECT_EQ(sounds.played.back(), "built");
}
