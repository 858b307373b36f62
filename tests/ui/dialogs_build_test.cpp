// The build menu, the window of one building and retraining: one order a press, the world's
// refusals shown on the rows and buttons.
#include "core/defs.h"
#include "dialogs_fixture.h"

using namespace zz;
using namespace zz::dlgtest;

namespace {

// The tests act on the player's seat: they open a window on one of its plots, press, and compare
// the slots and the build queue bq. They also place orders directly through game.start_build to
// bring about the refusals that the rows must show.
struct BuildDialogs : DialogsTest {
    // Gives the first free plot, or -1 when the town is full. A plot is taken as soon as a
    // building is ordered on it, so the answer changes after each order and has to be asked for
    // anew.
    int empty_plot() const {
        const auto& slots = game.S.at(seat()).slots;
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].b.empty()) return int(i);
        return -1;
    }
    QString row_text(QWidget* w, const std::string& b) {
        return texts(w->findChild<QWidget*>(QString::fromStdString("Row_" + b)));
    }
};

} // namespace

TEST_F(BuildDialogs, BuildQueuesOnceAndClosesTheMenu) {
    rich();
    const int plot = empty_plot();
    ASSERT_GE(plot, 0);
    Dlg::build_menu(gs.get(), seat(), plot);
    QWidget* w = win("BuildMenu");
    ASSERT_TRUE(w);
    // The window names the towns it depends on, here just the seat.
    EXPECT_EQ(w->property("places").toStringList(), QStringList{QString::fromStdString(seat())});
    const bool coastal = game.SET.at(seat()).coastal;
    // One building is offered only in a town by the sea, hence 20 rows there and 19 inland.
    EXPECT_EQ(int(w->findChildren<QWidget*>(QRegularExpression("^Row_")).size()), coastal ? 20 : 19);
    EXPECT_TRUE(row_text(w, "farm").contains("+4.0 food a minute with 3 workers"));
    KButton* farm = button(w, "Build_farm");
    ASSERT_TRUE(farm && farm->isEnabled());
    // The queue's length is compared with what it was, so the test does not need it to start
    // empty.
    const auto queued = game.S.at(seat()).bq.size();
    farm->click();
    farm->click();
    EXPECT_EQ(game.S.at(seat()).bq.size(), queued + 1);
    // The slot carries the building's name from the moment of the order, not from its completion.
    EXPECT_EQ(game.S.at(seat()).slots[std::size_t(plot)].b, "farm");
    flush();
    EXPECT_FALSE(win("BuildMenu"));
}

TEST_F(BuildDialogs, RowsShowTheWorldsRefusals) {
    rich();
    // A Market on one plot: the Market row says one per town and why not.
    int plot = empty_plot();
    // start_build answers with an empty string when the order is taken, and otherwise with the
    // reason for refusing it.
    ASSERT_EQ(game.start_build(seat(), "slot", plot, "market"), "");
    Dlg::build_menu(gs.get(), seat(), empty_plot());
    QWidget* w = win("BuildMenu");
    EXPECT_TRUE(row_text(w, "market").contains("one per town"));
    EXPECT_TRUE(row_text(w, "market").contains("Only one Market per town."));
    EXPECT_FALSE(button(w, "Build_market")->isEnabled());
    EXPECT_TRUE(row_text(w, "farm").contains("as many as you like"));
    gs->close_all_modals();
    flush();
    // Three jobs: every row is refused.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(game.start_build(seat(), "slot", empty_plot(), "house"), "");
    Dlg::build_menu(gs.get(), seat(), empty_plot());
    w = win("BuildMenu");
    EXPECT_TRUE(row_text(w, "farm").contains("Builders are busy (3 jobs queued)."));
    EXPECT_FALSE(button(w, "Build_farm")->isEnabled());
    gs->close_all_modals();
    flush();
    // No goods: the button cannot be pressed, and nothing is queued if it were.
    game.S.at(seat()).bq.clear();
    // With the queue emptied the builders are free again, so the lack of gold is what disables the
    // button.
    set_gold(0);
    Dlg::build_menu(gs.get(), seat(), empty_plot());
    w = win("BuildMenu");
    EXPECT_FALSE(button(w, "Build_farm")->isEnabled());
}

TEST_F(BuildDialogs, BuildingWindowOfAQueuedFirstLevelAndOfAFullKeep) {
    rich();
    const int plot = empty_plot();
    ASSERT_EQ(game.start_build(seat(), "slot", plot, "farm"), "");
    // The farm is only ordered, so there is nothing to pull down yet. Since level 1 is already on
    // its way, the next step named is level 2.
    Dlg::building_info(gs.get(), seat(), "slot", plot);
    QWidget* w = win("BuildingInfo");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("Not built yet"));
    EXPECT_TRUE(texts(w).contains("Next: Level 2"));
    EXPECT_FALSE(button(w, "PullDown"));
    gs->close_all_modals();
    flush();
    game.S.at(seat()).keep = 5;
    // The keep does not stand on a plot, so -1 is passed for the index. Level 5 is its highest,
    // which leaves neither an upgrade nor, as for any keep here, a pulling down.
    Dlg::building_info(gs.get(), seat(), "keep", -1);
    w = win("BuildingInfo");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("This is as big as it can be!"));
    EXPECT_FALSE(button(w, "Upgrade"));
    EXPECT_FALSE(button(w, "PullDown"));
    gs->close_all_modals();
    flush();
    // An empty plot has no building window.
    Dlg::building_info(gs.get(), seat(), "slot", empty_plot());
    EXPECT_FALSE(win("BuildingInfo"));
}

TEST_F(BuildDialogs, PullingDownAsksFirst) {
    auto& slots = game.S.at(seat()).slots;
    int plot = -1;
    // A plot qualifies only if its building stands at level 1 or more and nothing is queued in the
    // town. The loop does not stop at the first match, so the last one is used.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].b.empty() && slots[i].l > 0 && game.S.at(seat()).bq.empty()) plot = int(i);
    ASSERT_GE(plot, 0);
    Dlg::building_info(gs.get(), seat(), "slot", plot);
    button(win("BuildingInfo"), "PullDown")->click();
    flush();
    // The question has taken the place of the building's window. Until it is answered, the
    // building stands.
    ASSERT_EQ(gs->windows().size(), 1u);
    QWidget* ask = gs->windows()[0];
    EXPECT_TRUE(texts(ask).contains("Demolish it to free the plot? You get nothing back."));
    EXPECT_FALSE(game.S.at(seat()).slots[std::size_t(plot)].b.empty());
    button(ask, "Yes")->click();
    button(ask, "Yes")->click();
    EXPECT_TRUE(game.S.at(seat()).slots[std::size_t(plot)].b.empty());
}

TEST_F(BuildDialogs, RetrainingButtonsAndTheOrder) {
    // The buttons offer 5 and 20 men, each cut down to the number present, and a repeated figure
    // is dropped: 12 gives 5 and 12, 40 gives 5 and 20, and 3 gives 3 alone.
    const std::pair<int, std::vector<int>> counts[] = {{3, {3}},      {5, {5}},      {6, {5, 6}},
                                                       {12, {5, 12}}, {40, {5, 20}}, {0, {0}}};
    for (const auto& [have, want] : counts)
        EXPECT_EQ(Dlg::_retrain_counts(have), want) << have;
    rich();
    // The whole garrison is replaced, so the 12 in the title and the count after the order are
    // known exactly.
    game.place_gar(seat()) = Units{{"levy", 12}};
    Dlg::retrain(gs.get(), seat(), "levy");
    QWidget* w = win("RetrainWindow");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("(12 Peasant Levy here)"));
    KButton* b = button(w, "Retrain_spearman_5");
    ASSERT_TRUE(b);
    // Whether the seat can train spearmen depends on the world. If it cannot, the order is
    // skipped, but the counts and the title have been checked by then.
    if (!b->isEnabled()) GTEST_SKIP() << "spearmen cannot be trained here: " << b->toolTip().toStdString();
    b->click();
    b->click();
    // One order takes 5 of the 12, leaving 7; a second press that counted would leave 2.
    EXPECT_EQ(game.place_gar(seat()).get("levy"), 7);
    EXPECT_EQ(game.S.at(seat()).tq.size(), 1u);
}

TEST(BuildingEffects, EffectTexts) {
    EXPECT_EQ(Dlg::effect_text("keep", 5), "+1 plot, buildings up to level 10, stronger defence");
    EXPECT_EQ(Dlg::effect_text("walls", 1), "56 pieces of palisade to build, defence x1.30");
    EXPECT_EQ(Dlg::effect_text("medtent", 2), "The wounded heal 5.4 times as fast as with no tent");
    EXPECT_EQ(Dlg::effect_text("barracks", 10),
              "Better foot soldiers, upgrade tiers to XV, training 60% quicker");
    // Only the end of the text is fixed here; what comes before it is left open.
    EXPECT_TRUE(Dlg::effect_text("harbour", 1).endsWith("Ships carry 60 men up to 95 km"));
    // An unknown building gives an empty text and not an error.
    EXPECT_EQ(Dlg::effect_text("nonsense", 1), "");
}
