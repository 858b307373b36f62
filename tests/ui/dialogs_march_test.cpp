// The march window and the choosing of a source: counts never beyond what is there, one army
// per press, refusals told, the window closed when its source is lost.
#include <QSlider>

#include "dialogs_fixture.h"

using namespace zz;
using namespace zz::dlgtest;

namespace {

struct MarchDialogs : DialogsTest {
    // Gives null when the window has no slider for that unit, which the callers assert on before
    // use.
    QSlider* slider(QWidget* w, const std::string& u) {
        return w->findChild<QSlider*>(QString::fromStdString("Slider_" + u));
    }
};

} // namespace

// Covers the whole path from window to army: the sliders limit the count, the send button follows
// the sliders, and the order takes the chosen men out of the garrison.
TEST_F(MarchDialogs, SendsTheChosenMenOnceAndSaysSo) {
    const Units before = game.place_gar(seat());
    // More than four are needed, so that sending 4 is a real part of the garrison and leaves
    // somebody behind.
    ASSERT_GT(before.get("spearman"), 4);
    Dlg::march(gs.get(), seat(), "launceston", "attack");
    QWidget* w = win("MarchWindow");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("Attack Launceston"));
    EXPECT_TRUE(texts(w).contains("You have never scouted here - their real strength is unknown."));
    EXPECT_TRUE(texts(w).contains("Arrives in about "));
    // Every slider starts at the whole count; a slider cannot go past it.
    for (const auto& [u, n] : before) {
        ASSERT_TRUE(slider(w, u)) << u;
        EXPECT_EQ(slider(w, u)->value(), n);
        // Asking for 50 too many leaves the slider at n, because the garrison count is its
        // maximum.
        slider(w, u)->setValue(n + 50);
        EXPECT_EQ(slider(w, u)->value(), n);
        // Each slider ends at zero, so after the loop nobody is chosen and the send button has to
        // be off.
        slider(w, u)->setValue(0);
    }
    KButton* send = button(w, "SendButton");
    EXPECT_FALSE(send->isEnabled()) << "nobody chosen";
    EXPECT_TRUE(texts(w).contains("Hopeless!?"));
    slider(w, "spearman")->setValue(4);
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(texts(w).contains(QString("4 / %1").arg(before.get("spearman"))));
    const auto armies = game.A.size();
    send->click();
    // The second press comes before any flush, while the button still exists. It must not give a
    // second order.
    send->click();
    ASSERT_EQ(game.A.size(), armies + 1) << "one army for one window";
    // The first entry is the army just sent as long as no other was on the map before.
    const Army& a = game.A.begin()->second;
    EXPECT_EQ(a.units, (Units{{"spearman", 4}}));
    EXPECT_EQ(game.place_gar(seat()).get("spearman"), before.get("spearman") - 4);
    EXPECT_TRUE(toasts().contains("Your army marches on Launceston!"));
    flush();
    EXPECT_FALSE(win("MarchWindow"));
}

// Half rounds down for each unit by itself: 7 spearmen give 3 and 2 archers give 1.
TEST_F(MarchDialogs, HalfDropsTheOddManAndNoneEmptiesTheArmy) {
    Units gar{{"spearman", 7}, {"archer", 2}};
    // The garrison is replaced before the window opens, since the sliders take their ranges from
    // it.
    game.place_gar(seat()) = gar;
    Dlg::march(gs.get(), seat(), "launceston", "raid");
    QWidget* w = win("MarchWindow");
    ASSERT_TRUE(w);
    button(w, "Half")->click();
    EXPECT_EQ(slider(w, "spearman")->value(), 3);
    EXPECT_EQ(slider(w, "archer")->value(), 1);
    button(w, "None")->click();
    EXPECT_FALSE(button(w, "SendButton")->isEnabled());
    button(w, "All")->click();
    EXPECT_EQ(slider(w, "spearman")->value(), 7);
    // The garrison shrinks while the window is open: the order takes only who is there.
    game.place_gar(seat()) = Units{{"spearman", 2}};
    // The sliders still ask for 7 spearmen and some archers, but 2 spearmen are all that remain.
    // The army gets those 2 and no entry for archers, so the garrison is read again at the moment
    // of the order.
    button(w, "SendButton")->click();
    ASSERT_EQ(game.A.size(), 1u);
    EXPECT_EQ(game.A.begin()->second.units, (Units{{"spearman", 2}}));
    EXPECT_EQ(game.A.begin()->second.mode, "raid");
    EXPECT_TRUE(toasts().contains("Your army rides out to raid Launceston!"));
}

// The same "move" is asked for twice, and the owner of the target decides what the window becomes.
// A place that is not ours gives an attack with the choice to conquer or burn; our own place gives
// a plain transfer without that choice.
TEST_F(MarchDialogs, AMoveToAStrangerIsAnAttackAndAMoveHomeIsNot) {
    Dlg::march(gs.get(), seat(), "launceston", "move");
    QWidget* w = win("MarchWindow");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("Attack Launceston"));
    EXPECT_TRUE(button(w, "Conquer") && button(w, "Burn"));
    EXPECT_EQ(button(w, "SendButton")->text(), "March!");
    // The first window is closed and flushed away, so that the next search by name cannot find it
    // again.
    gs->close_all_modals();
    flush();
    // The village becomes ours with an empty garrison, which is enough for the second window to
    // treat it as home.
    game._change_owner("launceston", game.me, Units{});
    Dlg::march(gs.get(), seat(), "launceston", "move");
    w = win("MarchWindow");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("Send soldiers to Launceston"));
    EXPECT_FALSE(button(w, "Conquer"));
    EXPECT_EQ(button(w, "SendButton")->text(), "Send Soldiers");
    button(w, "SendButton")->click();
    EXPECT_TRUE(toasts().contains("Your army is on its way to Launceston!"));
}

TEST_F(MarchDialogs, LosingTheSourceClosesTheWindow) {
    Dlg::march(gs.get(), seat(), "launceston", "attack");
    ASSERT_TRUE(win("MarchWindow"));
    game._change_owner(seat(), "free", Units{});
    // The signal is sent by hand after the owner has changed, so whoever listens already sees the
    // new owner. The window closes and no army leaves.
    game.region_changed.emit(seat());
    flush();
    EXPECT_FALSE(win("MarchWindow"));
    EXPECT_TRUE(toasts().contains("St Corvellan's Zizuze is no longer yours."));
    EXPECT_TRUE(game.A.empty());
}

TEST_F(MarchDialogs, SourcesAndPicking) {
    // A garrison of none is no source; a source of one is taken without asking.
    EXPECT_EQ(Dlg::attack_sources(game, "launceston").size(), 1u);
    // Collects each answer in order. The same list serves all three calls, so its length also
    // shows how often the callback ran.
    std::vector<std::string> got;
    // An empty list neither calls back nor opens a window. The next call, with one source, answers
    // before it returns, so the list then holds the seat alone.
    Dlg::pick_source(gs.get(), {}, "Attack from where?", [&](const std::string& id) { got.push_back(id); });
    Dlg::pick_source(gs.get(), {seat()}, "Attack from where?",
                     [&](const std::string& id) { got.push_back(id); });
    EXPECT_EQ(got, std::vector<std::string>{seat()});
    EXPECT_TRUE(gs->windows().empty());
    // Two sources ask, bound to both.
    game._change_owner("st_ives", game.me, Units{{"spearman", 3}});
    Dlg::pick_source(gs.get(), {seat(), "st_ives"}, "Attack from where?",
                     [&](const std::string& id) { got.push_back(id); });
    ASSERT_EQ(gs->windows().size(), 1u);
    QWidget* w = gs->windows()[0];
    // The window carries the ids of its sources in this property, and both must be there.
    EXPECT_EQ(w->property("places").toStringList().size(), 2);
    KButton* b = button(w, "St Ives  -  3 soldiers");
    ASSERT_TRUE(b);
    b->click();
    b->click();
    // One entry is left from the single source and one comes from this window, so the second press
    // added nothing.
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(got.back(), "st_ives");
    // Nobody anywhere: attack_on refuses.
    gs->close_all_modals();
    flush();
    // Both garrisons are emptied because either one with soldiers in it would still count as a
    // source.
    game.place_gar(seat()) = Units{};
    game.place_gar("st_ives") = Units{};
    Dlg::attack_on(gs.get(), "launceston");
    EXPECT_TRUE(toasts().contains("None of your soldiers can reach it."));
    EXPECT_TRUE(gs->windows().empty());
}

// Source and target are swapped here: the march would start from a village we do not hold. It is
// refused with a toast before any window opens.
TEST_F(MarchDialogs, AWindowFromAPlaceNotOursOpensNothing) {
    Dlg::march(gs.get(), "launceston", seat(), "attack");
    EXPECT_TRUE(gs->windows().empty());
    EXPECT_TRUE(toasts().contains("That cannot be done."));
}

// The time the window gives is the time of the legs the order gives the army, roads and all.
TEST_F(MarchDialogs, TheArrivalTimeIsThatOfTheLegsTheOrderGives) {
    game._change_owner("launceston", game.me, Units{});
    // The roads are set before the window opens, so that the estimate and the order are both
    // worked out with them.
    game.P().tech["roads"] = 5;
    Dlg::march(gs.get(), seat(), "launceston", "move");
    QWidget* w = win("MarchWindow");
    ASSERT_TRUE(w);
    QString shown;
    for (auto* l : w->findChildren<QLabel*>())
        if (l->text().startsWith("Arrives in about ")) shown = l->text();
    ASSERT_FALSE(shown.isEmpty());
    button(w, "SendButton")->click();
    ASSERT_EQ(game.A.size(), 1u);
    const Army& a = game.A.begin()->second;
    // The legs are summed and then divided by the pace: legs of 30 and 60 at pace 2 would show the
    // time for 45. A pace of zero or less counts as 1, which also avoids a division by zero.
    double t = 0.0;
    for (const double leg : a.legs)
        t += leg;
    const double pace = game.pace > 0 ? game.pace : 1.0;
    // Both sides go through fmt_time, so the comparison is between texts rounded in the same way.
    EXPECT_EQ(shown.toStdString(), "Arrives in about " + Game::fmt_time(t / pace));
}
