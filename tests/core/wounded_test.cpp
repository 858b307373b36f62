/*
 * Drives the healing of wounded men on a small-map game: men are laid up with _add_wounded, and
 * _heal_tick then turns seconds into points at the settlement's heal_speed and spends them man by
 * man, moving each healed man into the garrison. The unspent points stay in heal_p between ticks,
 * healed_n counts the men healed so far in the batch, and heal_emit holds the clock of the last
 * change told. All three go back to their start values once the last man is up. The fixture
 * gathers sounds, toasts and change signals in lists, so the tests can check what the player is
 * told as well as what the records hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/audio_port.h"
#include "core/defs_buildings.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Keeps the name and loudness of each sound asked for and plays nothing; the third argument is
// dropped.
struct Sounds : AudioPort {
    std::vector<std::pair<std::string, double>> played;
    void play(std::string_view name, double db, double) override { played.emplace_back(name, db); }
};

// A new game on the small map: the player's castle at cornwall holds 18 levies, 16 spearmen and
// 10 archers; glamorgan is the seat of the computer lord "severn".
struct Wounded : ::testing::Test {
    Game g = fixture::small_map_game();
    Sounds sounds;
    std::vector<std::string> changed, toasts;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        // Hooked up only after new_game, so whatever is told while the game is being set up stays
        // out of the lists. Tests that expect exactly one toast or sound rely on this.
        g.audio = &sounds;
        g.region_changed.connect([this](const std::string& sid) { changed.push_back(sid); });
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
    }
    Settlement& s(const std::string& sid = "cornwall") { return g.S.at(sid); }
    // Writes one tent per level into the slots from 5 on, straight into the record, hence the
    // _dirty call afterwards. A shorter list leaves tents from an earlier call standing.
    void tents(const std::vector<int>& levels) {
        for (std::size_t i = 0; i < levels.size(); ++i)
            s().slots.at(5 + i) = Plot{"medtent", levels[i]};
        g._dirty("cornwall");
    }
};

} // namespace

TEST_F(Wounded, SpeedAndTimesByMedicalTents) {
    struct Case {
        std::vector<int> tents;
        double speed, spearman;
    };
    // The best tent sets the speed and tents do not add up: levels 1 and 2 together give 1.7, not
    // 2.7, and level 3 gives no more than that. A spearman costs 8.5 points, so he takes 8.5 /
    // 0.25 = 34 s without a tent and 8.5 / 1.7 = 5 s at best.
    const Case cases[] = {{{}, 0.25, 34.0}, {{1}, 1.0, 8.5}, {{1, 2}, 1.7, 5.0}, {{3}, 1.7, 5.0}};
    for (const Case& c : cases) {
        // Slots 5 and 6 are emptied first. Otherwise the level 2 tent of the third case would
        // still stand in slot 6 during the fourth.
        for (std::size_t i = 5; i < 7; ++i)
            s().slots.at(i) = Plot{};
        tents(c.tents);
        EXPECT_DOUBLE_EQ(g.heal_speed("cornwall"), c.speed) << c.tents.size();
        EXPECT_NEAR(g.heal_time("cornwall", "spearman"), c.spearman, 1e-9);
        EXPECT_EQ(g.heal_time("cornwall", "dragon"), 0.0);
    }
    // Two spearmen and a knight, 4 points already gathered, at speed 1.7.
    g._add_wounded("cornwall", Units{{"spearman", 2}, {"knight", 1}});
    s().heal_p = 4.0;
    // Two spearmen at 8.5 points and a knight at 22 * 1.7 = 37.4 make 54.4. Less the 4 gathered,
    // that is 50.4 points, or about 29.6 s.
    EXPECT_NEAR(g.heal_all_time("cornwall"), (2 * 8.5 + 22 * 1.7 - 4.0) / 1.7, 1e-9);
    // More points than the men need must give a time of 0, not a negative one.
    s().heal_p = 1e9;
    EXPECT_EQ(g.heal_all_time("cornwall"), 0.0);
    EXPECT_EQ(g.heal_all_time("nowhere"), 0.0);
}

TEST_F(Wounded, OneManHealsWithoutTentAndTheKeysGo) {
    g._add_wounded("cornwall", Units{{"spearman", 1}});
    const int healed0 = g.P().stats.healed, gar0 = s().gar.get("spearman");
    g.clock = 100.0;
    // 33.9 s at speed 0.25 give 8.475 points, just short of the 8.5 he needs; the next 0.1 s
    // brings the missing 0.025.
    g._heal_tick("cornwall", 33.9);
    EXPECT_EQ(s().wounded.get("spearman"), 1);
    EXPECT_NEAR(s().heal_p, 33.9 * 0.25, 1e-9);
    g._heal_tick("cornwall", 0.1);
    EXPECT_TRUE(s().wounded.empty());
    EXPECT_EQ(s().heal_p, 0.0);
    EXPECT_EQ(s().healed_n, 0);
    EXPECT_EQ(s().heal_emit, -99.0);
    EXPECT_EQ(s().gar.get("spearman"), gar0 + 1);
    EXPECT_EQ(g.P().stats.healed, healed0 + 1);
    EXPECT_EQ(g.chronicle().back().text,
              "The wounded at " + g.sname("cornwall") + " are fit to fight again: 1 man healed.");
    EXPECT_EQ(g.chronicle().back().kind, "good");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], "1 wounded man is fit to fight again at " + g.sname("cornwall"));
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0], (std::pair<std::string, double>{"train", -5.0}));
    // The last man's change is told at once, whatever the throttle says.
    EXPECT_EQ(changed.back(), "cornwall");
}

TEST_F(Wounded, OneLongTickAgreesWithManyShortOnes) {
    Game h = fixture::small_map_game();
    ASSERT_EQ(h.new_game(Var{{"nosave", true}}), "");
    const Units w{{"archer", 4}, {"levy", 3}};
    g._add_wounded("cornwall", w);
    h._add_wounded("cornwall", w);
    g._heal_tick("cornwall", 100.0);
    for (int i = 0; i < 100; ++i)
        h._heal_tick("cornwall", 1.0);
    // 25 points: the three levies (5.1 each) first, then one archer (8.5), 1.2 left.
    EXPECT_EQ(s().wounded, (Units{{"archer", 3}}));
    EXPECT_EQ(h.S.at("cornwall").wounded, s().wounded);
    EXPECT_EQ(h.S.at("cornwall").gar, s().gar);
    EXPECT_EQ(h.S.at("cornwall").healed_n, 4);
    // Three archers still lie wounded, so the batch is not over and its count stands at 4 instead
    // of going back to 0.
    EXPECT_EQ(s().healed_n, 4);
    EXPECT_NEAR(h.S.at("cornwall").heal_p, s().heal_p, 1e-9);
    EXPECT_NEAR(s().heal_p, 1.2, 1e-9);
    EXPECT_EQ(h.P().stats.healed, g.P().stats.healed);
}

TEST_F(Wounded, CatchUpHealsAtMostTwoThousandACallAndStaysQuiet) {
    g.offline_mode = true;
    g.offline_report = Var{{"healed", 0}};
    g._add_wounded("cornwall", Units{{"levy", 2500}});
    const int gar0 = s().gar.get("levy");
    // A million seconds give 250000 points while 2500 levies need only 12750, so it is the cap on
    // men per call that stops at 2000, not a lack of points.
    g._heal_tick("cornwall", 1.0e6);
    EXPECT_EQ(s().wounded.get("levy"), 500);
    EXPECT_EQ(s().healed_n, 2000);
    EXPECT_EQ(g.offline_report["healed"], 2000);
    // One second adds only 0.25 points. The last 500 men are paid for from the points the first
    // call left in heal_p, so the cap delays healing without losing it.
    g._heal_tick("cornwall", 1.0);
    EXPECT_TRUE(s().wounded.empty());
    EXPECT_EQ(s().gar.get("levy"), gar0 + 2500);
    EXPECT_EQ(g.offline_report["healed"], 2500);
    // The text counts the whole batch over both calls, 2000 and 500, as healed_n is carried from
    // one to the next. The chronicle is written even in catch-up; only toasts and sounds are held
    // back.
    EXPECT_EQ(g.chronicle().back().text,
              "The wounded at " + g.sname("cornwall") + " are fit to fight again: 2500 men healed.");
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(sounds.played.empty());
    // A report without the count is left as it is.
    g.offline_report = Var{{"away", 1}};
    g._add_wounded("cornwall", Units{{"levy", 1}});
    g._heal_tick("cornwall", 100.0);
    EXPECT_FALSE(g.offline_report.contains("healed"));
}

TEST_F(Wounded, ProgressIsToldAtMostEveryThreeSeconds) {
    g._add_wounded("cornwall", Units{{"levy", 10}});
    tents({1});
    struct Step {
        double clock, dt;
        bool told;
    };
    // Each step heals a man (5.1 points at speed 1).
    const Step steps[] = {
        {10.0, 5.1, true}, {11.0, 5.1, false}, {12.9, 5.1, false}, {13.0, 5.1, true}, {20.0, 1.0, false}};
    for (const Step& st : steps) {
        changed.clear();
        g.clock = st.clock;
        g._heal_tick("cornwall", st.dt);
        EXPECT_EQ(!changed.empty(), st.told) << st.clock;
    }
    EXPECT_EQ(s().heal_emit, 13.0);
}

TEST_F(Wounded, BadStepsChangeNothing) {
    g._add_wounded("cornwall", Units{{"levy", 2}});
    const Var before = to_var(s());
    for (double dt : {kNaN, kInf, -kInf, -5.0, 0.0}) {
        g._heal_tick("cornwall", dt);
        EXPECT_EQ(to_var(s()), before) << dt;
    }
    // No settlement has this id; the call must simply return.
    g._heal_tick("nowhere", 10.0);
    // A loaded record with broken progress starts again from nothing.
    s().heal_p = kNaN;
    g._heal_tick("cornwall", 4.0);
    // 4 s at speed 0.25 is 1 point, which shows that the NaN was replaced by 0 before adding, as
    // NaN plus anything stays NaN.
    EXPECT_EQ(s().heal_p, 1.0);
    EXPECT_TRUE(std::isfinite(g.heal_all_time("cornwall")));
}

TEST_F(Wounded, ChangeOfHandsAndComputerLordsDropTheWounded) {
    g._add_wounded("cornwall", Units{{"levy", 3}});
    s().heal_p = 2.0;
    s().healed_n = 4;
    s().heal_emit = 50.0;
    s().clear_healing();
    EXPECT_TRUE(s().wounded.empty());
    EXPECT_EQ(s().heal_p, 0.0);
    EXPECT_EQ(s().healed_n, 0);
    EXPECT_EQ(s().heal_emit, -99.0);
    // A computer lord's settlement lets its wounded go at the queue tick, healing none.
    g._add_wounded("glamorgan", Units{{"levy", 3}});
    const Units gar = s("glamorgan").gar;
    const std::vector<std::string> only{"glamorgan"};
    // 1000 s would give 250 points even without a tent, far more than the 15.3 three levies need.
    // The unchanged garrison therefore shows that they were dropped, not healed.
    g._queues(1000.0, &only);
    EXPECT_TRUE(s("glamorgan").wounded.empty());
    EXPECT_EQ(s("glamorgan").gar, gar);
}

TEST_F(Wounded, PickingAndMerging) {
    int three = 0, four = 0;
    for (int i = 0; i < 200; ++i) {
        // The share of 10 archers falls between 3 and 4, and chance decides the odd man, so both
        // counts must turn up often in 200 draws. Rams are never wounded.
        const Units w = g._pick_wounded(Units{{"archer", 10}, {"ram", 4}}, Units{}, Defs::WOUND_WIN);
        EXPECT_FALSE(w.has("ram"));
        const int n = w.get("archer");
        three += n == 3;
        four += n == 4;
        EXPECT_TRUE(n == 3 || n == 4) << n;
    }
    EXPECT_GT(three, 50);
    EXPECT_GT(four, 50);
    // Kinds not lost, unknown kinds and broken shares give none; a share of 1 gives all.
    EXPECT_TRUE(g._pick_wounded(Units{{"archer", 5}}, Units{{"archer", 5}}, 1.0).empty());
    EXPECT_TRUE(g._pick_wounded(Units{{"dragon", 5}}, Units{}, 1.0).empty());
    EXPECT_TRUE(g._pick_wounded(Units{{"archer", 5}}, Units{}, kNaN).empty());
    // The second set is who is left: 5 - 2 = 3 archers were lost, and a share of 1 picks them all.
    // A share above 1, as in the next line, counts as 1.
    EXPECT_EQ(g._pick_wounded(Units{{"archer", 5}}, Units{{"archer", 2}}, 1.0), (Units{{"archer", 3}}));
    EXPECT_EQ(g._pick_wounded(Units{{"archer", 5}}, Units{}, 7.0), (Units{{"archer", 5}}));

    // Counts of the same kind are added, and a kind the game does not know is left out.
    EXPECT_EQ(Game::_merge_units(Units{{"archer", 2}, {"dragon", 3}}, Units{{"archer", 1}, {"levy", 1}}),
              (Units{{"archer", 3}, {"levy", 1}}));
    // The archer goes before the knight, who costs more points. An unknown kind is still named,
    // and an empty string means nobody is left.
    EXPECT_EQ(Game::_next_wounded(Units{{"knight", 1}, {"archer", 2}}), "archer");
    EXPECT_EQ(Game::_next_wounded(Units{{"dragon", 1}}), "dragon");
    EXPECT_EQ(Game::_next_wounded(Units{}), "");

    // Laying wounded: nothing for empty counts or a place that is no settlement.
    g._add_wounded("nowhere", Units{{"archer", 1}});
    g._add_wounded("cornwall", Units{});
    EXPECT_TRUE(g.wounded("cornwall").empty());
    g._add_wounded("cornwall", Units{{"archer", 1}, {"dragon", 2}});
    g._add_wounded("cornwall", Units{{"archer", 2}});
    EXPECT_EQ(g.wounded("cornwall"), (Units{{"archer", 3}}));
}

TEST_F(Wounded, ReportText) {
    // Only cornwall gets a tent, so the advice to build one must be missing there and present for
    // glamorgan.
    tents({1});
    const std::string corn = g.sname("cornwall"), glam = g.sname("glamorgan");
    struct Case {
        Var summary;
        std::string want;
    };
    // The men of all kinds are added up, and the sum picks the wording: "was" and "him" for one,
    // "were" and "them" for more. An empty or absent wounded_at means that the army is still
    // carrying them, and a place the game does not know is called "home".
    const Case cases[] = {
        {Var::object(), ""},
        {Var{{"wounded", Var::object()}, {"wounded_at", ""}}, ""},
        {Var{{"wounded", {{"archer", 1}}}, {"wounded_at", ""}},
         "1 of your fallen was only wounded. The army is carrying him home to be healed."},
        {Var{{"wounded", {{"archer", 1}, {"levy", 2}}}},
         "3 of your fallen were only wounded. The army is carrying them home to be healed."},
        {Var{{"wounded", {{"archer", 2}}}, {"wounded_at", "glamorgan"}},
         "2 of your fallen were only wounded, and are being tended at " + glam +
             " - build a Medical Tent there to heal them much faster."},
        {Var{{"wounded", {{"levy", 1}}}, {"wounded_at", "cornwall"}},
         "1 of your fallen was only wounded, and is being tended at " + corn + "."},
        {Var{{"wounded", {{"levy", 2}}}, {"wounded_at", "atlantis"}},
         "2 of your fallen were only wounded, and are being tended at home - build a Medical Tent there to "
         "heal them much faster."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.wounded_text(c.summary), c.want) << c.summary.dump();
}
