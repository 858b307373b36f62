// The notices: the report of time away, events that must be answered, the daily tribute, a new
// title, the end of the game and the welcome.
#include <QMouseEvent>

#include "dialogs_fixture.h"

using namespace zz;
using namespace zz::dlgtest;

namespace {

// Builds the smallest report the tests need: one gain, one loss, and no battles or news. A test
// adds further keys to its own copy.
Var away_report(double away) {
    Var r = Var::object();
    r["away"] = away;
    r["gained"] = {{"gold", 900}, {"food", -120}};
    r["battles"] = Var::array();
    r["news"] = Var::array();
    return r;
}

} // namespace

using NoticeDialogs = DialogsTest;

// Tries the limits from both sides: 59 seconds shows nothing, 43200 seconds (exactly 12 hours)
// shows a plain report, and 43201 adds the passage on a long absence.
TEST_F(NoticeDialogs, OfflineReportByTheLengthOfTheAbsence) {
    Dlg::offline_report(gs.get(), away_report(59));
    EXPECT_FALSE(win("OfflineReport")) << "under a minute nothing is shown";
    Dlg::offline_report(gs.get(), away_report(43200));
    QWidget* w = win("OfflineReport");
    ASSERT_TRUE(w);
    EXPECT_FALSE(texts(w).contains("Your long absence"));
    EXPECT_TRUE(texts(w).contains("+900"));
    EXPECT_TRUE(texts(w).contains("-120"));
    EXPECT_TRUE(texts(w).contains("All was quiet in your lands."));
    // With no battles in the report there is nothing to watch, so the button is not made at all.
    EXPECT_FALSE(button(w, "Battle Reports - watch what happened"));
    button(w, "ToWork")->click();
    flush();
    EXPECT_FALSE(win("OfflineReport"));

    Var r = away_report(43201);
    // Three lines of news, the first and last the same, must come out as two.
    r["news"] = Var::array({"Wessex took Exeter.", "The harvest was good.", "Wessex took Exeter."});
    r["battles"] = Var::array({{{"text", "The Danes were beaten off."}, {"won", true}}});
    r["lost"] = Var::array({"launceston"});
    Dlg::offline_report(gs.get(), r);
    w = win("OfflineReport");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("Your long absence"));
    EXPECT_EQ(texts(w).count("Wessex took Exeter."), 1) << "a repeated line of news is listed once";
    EXPECT_TRUE(texts(w).contains("LOST: Launceston"));
    KButton* rep = button(w, "Battle Reports - watch what happened");
    ASSERT_TRUE(rep);
    // One press does two things: it closes this report and opens the window of battle reports.
    rep->click();
    flush();
    EXPECT_FALSE(win("OfflineReport"));
    EXPECT_TRUE(win("ReportsWindow"));
}

// With 10 gold in hand neither answer can be paid for, yet the last one stays open. Without that
// rule a window that cannot be closed would hold a poor player for good.
TEST_F(NoticeDialogs, AnEventMustBeAnsweredAndItsLastAnswerIsAlwaysOpen) {
    set_gold(10);
    Var e = Var::object();
    e["title"] = "A Travelling Fair";
    e["text"] = "Merchants ask leave to hold a fair.";
    e["region"] = seat();
    e["choices"] = Var::array({{{"t", "Pay for the feast"}, {"res", {{"gold", -200}}}},
                               {{"t", "Send them away"}, {"res", {{"gold", -500}}}}});
    // The event is stored as the current one before the signal goes out, as the answer is checked
    // against that state below.
    game.current_event() = e;
    game.event_popup.emit(e);
    QWidget* w = win("EventWindow");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->property("closable").toBool());
    EXPECT_FALSE(button(w, "Choice_0")->isEnabled()) << "200 gold cannot be paid";
    EXPECT_TRUE(button(w, "Choice_1")->isEnabled()) << "the last answer is never closed";
    button(w, "Choice_1")->click();
    // The second press finds the event already answered and has to do nothing.
    button(w, "Choice_1")->click();
    EXPECT_TRUE(game.current_event().is_null() || game.current_event().empty());
    flush();
    EXPECT_FALSE(win("EventWindow"));
}

// An event the world raises while the player is clicking waits until the button is up and a
// moment has passed, so it never takes a click meant for what was under the pointer; and a press
// made before it was shown is no click of its buttons.
TEST_F(NoticeDialogs, AnEventWaitsForTheClickToEndAndIgnoresAPressFromBeforeIt) {
    long long now = 50000;
    bool held = false;
    // The screen's clock and its view of the left button are replaced, so the test sets time and
    // button itself and needs no real waiting.
    gs->now_ms = [&] { return now; };
    gs->left_held = [&] { return held; };
    // Sends the event straight to the centre of the widget. A press reports the left button as
    // down and a release reports no button, as Qt does for a real click.
    const auto mouse = [&](QWidget* w, QEvent::Type t) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        const Qt::MouseButtons down = t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(t, at, w->mapToGlobal(at), Qt::LeftButton, down, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    Var e = Var::object();
    e["title"] = "A Travelling Fair";
    e["text"] = "Merchants ask leave to hold a fair.";
    e["region"] = seat();
    e["choices"] = Var::array({{{"t", "Welcome them"}, {"res", Var::object()}}, {{"t", "Send them away"}}});
    game.current_event() = e;

    // Pressed on the map: the event waits for the release, and for 300 ms after it.
    mouse(gs->map->widget(), QEvent::MouseButtonPress);
    held = true;
    game.event_popup.emit(e);
    // Frames are run by hand. Each one gives the screen a chance to show a waiting notice, and
    // this one must leave it in the queue.
    gs->_frame(0.016);
    EXPECT_FALSE(win("EventWindow"));
    EXPECT_EQ(gs->notices_waiting(), 1);
    // A full second is far more than the calm time, so it is the held button alone that keeps the
    // event back here.
    now += 1000;
    gs->_frame(0.016);
    EXPECT_FALSE(win("EventWindow")) << "the button is still held";
    held = false;
    mouse(gs->map->widget(), QEvent::MouseButtonRelease);
    // The release came at 51000, so at 51299 the event still waits and at 51300 it opens. The
    // limit itself already counts as calm.
    now += GameScreen::NOTICE_CALM_MS - 1;
    gs->_frame(0.016);
    EXPECT_FALSE(win("EventWindow")) << "just after the release";
    now += 1;
    gs->_frame(0.016);
    QWidget* w = win("EventWindow");
    ASSERT_TRUE(w);
    EXPECT_EQ(gs->notices_waiting(), 0);

    // A click begun on it after it was shown is its own.
    KButton* b = button(w, "Choice_1");
    ASSERT_TRUE(b);
    // Counts the clicks the button really reports: a press and release that both come after the
    // window was shown must make exactly one.
    int answered = 0;
    QObject::connect(b, &QPushButton::clicked, [&] { ++answered; });
    mouse(b, QEvent::MouseButtonPress);
    mouse(b, QEvent::MouseButtonRelease);
    EXPECT_EQ(answered, 1);
}

// Three notices that share no state, each opened on its own and closed before the next window.
TEST_F(NoticeDialogs, TributeRankAndWelcome) {
    Var info = Var::object();
    info["day"] = 10;
    info["rew"] = {{"gold", 875}};
    info["honour"] = 84;
    Dlg::daily(gs.get(), info);
    QWidget* w = win("DailyTribute");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("Day 10 in a row!"));
    // The row has seven tiles, and on day 10 all seven are marked as reached, so a streak longer
    // than the row does not start it afresh.
    EXPECT_EQ(w->findChildren<QWidget*>("DayReached").size(), 7);
    EXPECT_TRUE(texts(w).contains("Received: 875 gold, and 84 honour."));
    gs->close_all_modals();

    EXPECT_TRUE(Dlg::_rank_text(game, 0).startsWith("Your deeds are sung in every hall. "));
    EXPECT_TRUE(Dlg::_rank_text(game, 1).contains("Your buildings may now rise to level 3."));

    Dlg::welcome(gs.get());
    w = win("Welcome");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("You hold only St Corvellan's Zizuze, the main town of Cornwall"));
    button(w, "ForStCorvellan")->click();
    flush();
    EXPECT_FALSE(win("Welcome"));
}

// Compares the tiles with the gold really paid and not with a fixed sum, so the test holds
// whatever share the towns add.
TEST_F(NoticeDialogs, TheTributesTileShowsTheGoldThatCame) {
    // The first day's tribute as the world pays it, to a lord with three towns.
    for (const char* sid : {"launceston", "st_ives"})
        game._change_owner(sid, "player", Units{{"levy", 1}});
    ASSERT_EQ(game.settlements_of(game.me).size(), 3u);
    Var paid;
    // The listener has to be in place before check_daily runs, as it is the only way the test
    // learns what was paid.
    game.daily_tribute.connect([&](const Var& v) { paid = v; });
    // With the last day cleared, the world takes today as not yet paid and sends the tribute.
    game.P().last_day.clear();
    game.check_daily();
    ASSERT_TRUE(paid.is_object());
    Dlg::daily(gs.get(), paid);
    QWidget* w = win("DailyTribute");
    ASSERT_TRUE(w);
    const int gold = int(Goods::from_var(paid["rew"]).gold());
    EXPECT_GT(gold, 80) << "the towns add their share";
    EXPECT_TRUE(texts(w).contains(QString("Received: %1 gold").arg(gold))) << texts(w).toStdString();
    // The tiles are read in the order the search returns them, and the checks below take that as
    // the order of the days.
    QStringList tiles;
    for (QLabel* l : w->findChildren<QLabel*>("DayGold"))
        tiles << l->text();
    ASSERT_EQ(tiles.size(), 7);
    EXPECT_EQ(tiles[0], QString::number(gold)) << "the day paid shows what came";
    // The days ahead with the same share of the towns, day 7 with its chest.
    EXPECT_EQ(tiles[1], QString::number(gold + 80));
    // Each day adds 80 to the one before, and the seventh adds 300 more. If 110 gold came today,
    // the second tile would read 190 and the seventh 110 + 480 + 300 = 890.
    EXPECT_EQ(tiles[6], QString::number(gold + 6 * 80 + 300));
}

// Opens two windows beforehand, one of them not closable by the player, and expects the end of the
// game to remove both and leave its own alone.
TEST_F(NoticeDialogs, TheEndOfTheGameClosesEveryWindowFirst) {
    Window stuck = K::window("A prompt", 300);
    gs->open_modal(stuck.root, false);
    Dlg::welcome(gs.get());
    int asked = 0;
    QObject::connect(gs.get(), &GameScreen::request_title, [&] { ++asked; });
    Var info = Var::object();
    info["kind"] = "crown_lost";
    info["why"] = "London has fallen";
    info["name"] = "Corvellan";
    // 4000 seconds are 1 hour, 6 minutes and 40 seconds. The text drops the seconds and writes the
    // minutes with two digits.
    info["reign"] = 4000;
    info["score"] = 512;
    Dlg::game_over(gs.get(), info);
    ASSERT_EQ(gs->windows().size(), 1u);
    QWidget* w = win("GameOver");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("Corvellan reigned for 1h 06m before the crown was taken."));
    EXPECT_TRUE(texts(w).contains("Score: 512"));
    button(w, "Begin Again")->click();
    button(w, "Begin Again")->click();
    // The title screen is asked for once, though the button was pressed twice.
    EXPECT_EQ(asked, 1);
}

// A title that already ends in an exclamation mark keeps it, and one without gets it added, so
// "Timber!" and "Strong Walls" both end with a single mark.
TEST_F(NoticeDialogs, AFinishedQuestIsToldWithOneMarkAfterItsTitle) {
    for (const auto& [title, want] : std::vector<std::pair<const char*, const char*>>{
             {"Timber!", "Quest complete: Timber!  Reward: 60 gold"},
             {"Strong Walls", "Quest complete: Strong Walls!  Reward: 60 gold"}}) {
        Dlg::quest_done(gs.get(), Var{{"title", title}, {"rew", {{"gold", 60}}}});
        ASSERT_FALSE(toasts().isEmpty());
        // The newest toast is the last in the list, so the toast from the first round does not
        // disturb the second.
        EXPECT_EQ(toasts().back().toStdString(), want);
    }
}
