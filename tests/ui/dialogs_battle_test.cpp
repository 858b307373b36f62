// The battle flow through its windows: the prompt, the captain's choice or wait, the result and
// the reports, each battle applied exactly once.
#include <QTimer>

#include "battle/battle_record.h"
#include "core/clock.h"
#include "core/fields.h"
#include "core/profile.h"
#include "core/settlement.h"
#include "dialogs_fixture.h"
#include "ui/dlg_battle.h"
#include "ui/world_ui.h"

using namespace zz;
using namespace zz::dlgtest;

namespace {

// Each helper fills one battle or report with the player, game.me, on a chosen side. A test starts
// the battle, presses the buttons of the window it opened and checks game.pending_battles,
// gs->prompt_open and the windows that remain. Presses take effect at once, while windows are
// replaced only at the next flush().
struct BattleDialogs : DialogsTest {
    // The seat's garrison attacks a free village; the battle waits for the player.
    void attack(const std::string& id = "b1", const std::string& target = "launceston") {
        // Both armies are read from the garrisons at the time of the call, and the defender is
        // whoever owns the target then. Starting the battle is also what opens the prompt, so any
        // setting a test needs must be made before this call.
        BattleRecord b;
        b.id = id;
        b.region = target;
        b.att = game.me;
        b.def = game.place_owner(target);
        b.aunits = game.place_gar(seat());
        b.dunits = game.place_gar(target);
        b.from = seat();
        game._start_battle(b);
    }
    // The seat is raided by the danes.
    void raid(const std::string& id, int spears) {
        // The player defends here, so the prompt speaks of the seat, and the number of raiders is
        // the test's to choose.
        BattleRecord b;
        b.id = id;
        b.region = seat();
        b.att = "danes";
        b.def = game.me;
        b.aunits = Units{{"spearman", spears}};
        b.dunits = game.place_gar(seat());
        b.kind = "raid";
        b.mode = "raid";
        game._start_battle(b);
    }
    // A report of a battle against the danes: 10 of ours (4 lost) against 8 of theirs (all lost).
    BattleReport report(std::int64_t id, const std::string& side, bool won, bool commanded,
                        const std::string& at) {
        BattleReport r;
        // The report is dated now, which is why the list can call its age "just now".
        r.id = id;
        r.unix = game.real_clock().unix_time();
        Var b = Var::object();
        b["region"] = at;
        // The danes always take the side the player does not, and the armies follow: with side
        // "def" the 8 spearmen are the attackers and the 10 are the defenders.
        b["att"] = side == "att" ? game.me : std::string("danes");
        b["def"] = side == "att" ? std::string("danes") : game.me;
        b["aunits"] = side == "att" ? Var{{"spearman", 10}} : Var{{"spearman", 8}};
        b["dunits"] = side == "att" ? Var{{"spearman", 8}} : Var{{"spearman", 10}};
        r.b = b;
        r.side = side;
        r.won = won;
        // won is told from the player's side and att_won from the attacker's. A lost defence, side
        // "def" with won false, therefore gives att_won true.
        r.att_won = side == "att" ? won : !won;
        r.foe = "Danish Vikings";
        r.place = game.place_name(at);
        r.commanded = commanded;
        // Only the player's survivors are filled in, 6 of 10, so 4 are lost. The other side's list
        // stays empty, which counts all 8 as lost. The figures are the same whether the battle was
        // won or not.
        if (side == "att")
            r.aleft = Units{{"spearman", 6}};
        else
            r.dleft = Units{{"spearman", 6}};
        return r;
    }
};

} // namespace

// Two battles are started before anything is answered, to show that they are offered one at a
// time: prompt, result, then the second prompt.
TEST_F(BattleDialogs, CaptainDecidesOnceThenResultThenTheNextPrompt) {
    attack("b1");
    attack("b2", "st_ives");
    ASSERT_EQ(game.pending_battles.size(), 2u);
    QWidget* prompt = win("BattlePrompt");
    ASSERT_TRUE(prompt) << "battle_ready opens the prompt";
    EXPECT_TRUE(gs->prompt_open);
    // The prompt offers no closing of its own; the player has to choose, or let the wait run out.
    EXPECT_FALSE(prompt->property("closable").toBool());
    EXPECT_TRUE(texts(prompt).contains("Battle for Launceston!"));
    EXPECT_TRUE(
        texts(prompt).contains("If you give no order, your captain fights it himself in 60 seconds."));

    int applied = 0;
    // army_changed stands for the battle being applied, so counting it shows whether the second
    // press applied it again.
    const auto h = game.army_changed.connect([&] { ++applied; });
    KButton* captain = button(prompt, "CaptainDecides");
    ASSERT_TRUE(captain);
    captain->click();
    captain->click(); // a second press before the window is gone does nothing
    // The handler writes to a local of this test, while game belongs to the fixture and outlives
    // the test body, so it is taken off as soon as the count is done.
    game.army_changed.disconnect(h);
    EXPECT_EQ(applied, 1) << "the battle was applied once";
    ASSERT_EQ(game.pending_battles.size(), 1u);
    EXPECT_EQ(game.pending_battles[0]["id"], "b2");
    // The flag is already down before the window itself is replaced; the flush below brings the
    // result.
    EXPECT_FALSE(gs->prompt_open);
    flush();
    QWidget* result = win("BattleResult");
    ASSERT_TRUE(result);
    EXPECT_FALSE(win("BattlePrompt")) << "the next prompt waits for the result window";
    EXPECT_TRUE(texts(result).contains("Your losses: "));

    // Leaving the result offers the next waiting battle on the next frame.
    button(result, "Continue")->click();
    // b2 has been pending all along. It was held back only by the open result window, so one flush
    // after Continue is enough to bring its prompt.
    flush();
    EXPECT_FALSE(win("BattleResult"));
    EXPECT_TRUE(win("BattlePrompt"));
    EXPECT_TRUE(texts(win("BattlePrompt")).contains("Battle for St Ives!"));
}

TEST_F(BattleDialogs, TheCaptainFightsWhenTheWaitRunsOut) {
    // The wait is read when the prompt is built, so it has to be set before the raid starts.
    game.settings["battle_wait"] = 3;
    raid("r1", 30);
    QWidget* prompt = win("BattlePrompt");
    ASSERT_TRUE(prompt);
    auto* timer = prompt->findChild<CaptainWaits*>("CaptainWaits");
    ASSERT_TRUE(timer);
    // The timer really runs, but the test drives it by calling tick() itself, so no real seconds
    // have to pass.
    EXPECT_TRUE(timer->isActive());
    auto note = [&] { return prompt->findChild<QLabel*>("WaitNote")->text(); };
    EXPECT_TRUE(note().endsWith("in 3 seconds."));
    // Each tick takes one second off: 3 becomes 2, then 1, where the note changes to the singular
    // "second". The battle must still be pending at 1.
    timer->tick();
    timer->tick();
    EXPECT_TRUE(note().endsWith("in 1 second.")) << note().toStdString();
    EXPECT_TRUE(game.pending_battles.size() == 1u);
    int applied = 0;
    const auto h = game.army_changed.connect([&] { ++applied; });
    // The third tick takes the wait from 1 to 0, and the battle is fought within that call, before
    // any flush.
    timer->tick();
    EXPECT_TRUE(game.pending_battles.empty());
    timer->tick(); // nothing more happens once the wait is over
    game.army_changed.disconnect(h);
    EXPECT_EQ(applied, 1);
    flush();
    EXPECT_FALSE(win("BattlePrompt"));
    EXPECT_FALSE(win("BattleResult")) << "the captain's fight is told by a toast";
    EXPECT_FALSE(gs->prompt_open);
    bool told = false;
    // Only the start of the toast is compared, because how the fight ended follows after the colon
    // and depends on the battle.
    for (const QString& t : toasts())
        told = told ||
               t.startsWith("You gave no order, so your captain fought at St Corvellan's Zizuze himself: ");
    EXPECT_TRUE(told) << toasts().join(" | ").toStdString();
}

TEST_F(BattleDialogs, ForEverShowsNoNoteAndTakeCommandHandsTheBattleOver) {
    // A wait of 0 means no limit: neither the timer nor the note about it is made.
    game.settings["battle_wait"] = 0;
    attack("b1");
    QWidget* prompt = win("BattlePrompt");
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(prompt->findChild<CaptainWaits*>());
    EXPECT_FALSE(prompt->findChild<QLabel*>("WaitNote"));
    Var asked;
    int asks = 0;
    // Taking command only asks for the battle through this signal. The record it carries is kept,
    // to check that it is the battle the prompt was about.
    QObject::connect(gs.get(), &GameScreen::request_battle, [&](const Var& b) {
        asked = b;
        ++asks;
    });
    KButton* lead = button(prompt, "TakeCommand");
    ASSERT_TRUE(lead && lead->isEnabled());
    // The battle is led on the field now.
    EXPECT_EQ(lead->toolTip(), "Watch and lead the battle yourself. Earn more honour!");
    lead->click();
    // The first press has already handed the battle over, so the second must not send the request
    // again.
    lead->click();
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(asked["id"], "b1");
    EXPECT_FALSE(gs->prompt_open);
    EXPECT_EQ(game.pending_battles.size(), 1u) << "the battle scene settles it, not the prompt";
}

// The defending side has no dunits at all, so the player has no men there to lead. The button
// stays in place, disabled, with the reason as its tooltip.
TEST_F(BattleDialogs, NobodyToCommandDisablesTakeCommand) {
    BattleRecord b;
    b.id = "e1";
    b.region = "carn_brea";
    b.att = "danes";
    b.def = game.me;
    b.aunits = Units{{"spearman", 5}};
    b.field = true;
    game._start_battle(b);
    QWidget* prompt = win("BattlePrompt");
    ASSERT_TRUE(prompt);
    KButton* lead = button(prompt, "TakeCommand");
    EXPECT_FALSE(lead->isEnabled());
    EXPECT_EQ(lead->toolTip(), "You have no soldiers there to command!");
    EXPECT_TRUE(texts(prompt).contains("An open-field battle - no walls."));
}

TEST_F(BattleDialogs, ADecidedBattleIsNeverDecidedAgain) {
    attack("b1");
    // This is an object of its own, not a reference into pending_battles, since deciding the
    // battle changes that list and the same record is passed in twice.
    const Var b = game.pending_battles[0];
    const Var first = Dlg::_decide(game, b);
    EXPECT_FALSE(first.empty());
    // An empty summary is the answer for a battle that is no longer pending, so callers can tell
    // it from a fought one.
    EXPECT_TRUE(Dlg::_decide(game, b).empty());
    // A summary without the player opens nothing and shows nothing.
    gs->close_all_modals();
    flush();
    Dlg::battle_result(gs.get(), Var::object());
    // The summary of a real battle is reused with both sides changed to other houses, so the only
    // thing wrong with it is that the player is on neither side.
    Var other = first;
    other["att"] = "danes";
    other["def"] = "wessex";
    Dlg::battle_result(gs.get(), other);
    flush();
    EXPECT_FALSE(win("BattleResult"));
}

TEST_F(BattleDialogs, WatchTheBattleOnlyForWhatTheCaptainFought) {
    attack("b1");
    gs->close_all_modals();
    gs->prompt_open = false;
    // The battle is decided before the flush. A prompt closed while its battle is still pending
    // would be offered again at that flush, as APromptClosedUnansweredComesBack shows; once
    // decided there is nothing left to offer.
    const Var sm = Dlg::_decide(game, game.pending_battles[0]);
    flush();
    // The summary is the same in both passes and only the report's commanded flag differs, so the
    // button has to follow the report.
    for (const bool commanded : {false, true}) {
        game.P().reports.clear();
        game.P().reports.push_back(report(1, "att", true, commanded, "launceston"));
        Dlg::battle_result(gs.get(), sm);
        QWidget* w = win("BattleResult");
        ASSERT_TRUE(w);
        EXPECT_EQ(button(w, "WatchBattle") != nullptr, !commanded);
        int replays = 0;
        // The result window is the context of the connection, so the connection ends with the
        // window. Otherwise the second pass would still call a handler holding the first pass's
        // counter.
        QObject::connect(gs.get(), &GameScreen::request_replay, w, [&](const Var& b) {
            ++replays;
            EXPECT_EQ(b["id"], "replay");
            EXPECT_EQ(b["replay"], true);
            // Worked from the report: 10 - 6 = 4 of ours lost, and 8 - 0 = 8 of theirs.
            EXPECT_EQ(b["tally"], "Your 10 men lost 4;  their 8 men lost 8.");
        });
        // In the commanded pass there is no button to press, and the count must stay at 0.
        if (KButton* watch = button(w, "WatchBattle")) watch->click();
        EXPECT_EQ(replays, commanded ? 0 : 1);
        gs->close_all_modals();
        flush();
    }
}

TEST_F(BattleDialogs, ReportsListNewestFirstAndMarksThemSeen) {
    Dlg::reports(gs.get());
    EXPECT_TRUE(texts(win("ReportsWindow")).contains("No battles yet."));
    gs->close_all_modals();
    flush();
    // The older report is added first, so the order of the list is the reverse of the order of
    // storage.
    game.P().reports.push_back(report(1, "def", false, false, seat()));
    game.P().reports.push_back(report(2, "att", true, true, "launceston"));
    // This mark turns a plain defeat into the headline that the town was taken.
    game.P().reports[0].captured = true;
    Dlg::reports(gs.get());
    QWidget* w = win("ReportsWindow");
    ASSERT_TRUE(w);
    // Opening the list marks the reports seen, yet this window still shows both as new. The change
    // is visible only the next time the list is opened.
    EXPECT_EQ(w->findChildren<QWidget*>("ReportNew").size(), 2);
    const QString t = texts(w);
    EXPECT_TRUE(t.contains("Danish Vikings attacked St Corvellan's Zizuze"));
    EXPECT_TRUE(t.contains("DEFEAT - THE TOWN WAS TAKEN"));
    EXPECT_TRUE(t.contains("You attacked Launceston (Danish Vikings)"));
    // indexOf gives -1 for a missing text, which would pass as "first"; the contains checks above
    // rule that out.
    EXPECT_LT(t.indexOf("You attacked Launceston"), t.indexOf("attacked St Corvellan's Zizuze"))
        << "newest first";
    EXPECT_TRUE(t.contains("(you commanded, just now)"));
    gs->close_all_modals();
    flush();
    Dlg::reports(gs.get());
    EXPECT_EQ(win("ReportsWindow")->findChildren<QWidget*>("ReportNew").size(), 0);
    EXPECT_EQ(win("ReportsWindow")->findChildren<QWidget*>("ReportSeen").size(), 2);
}

TEST(BattleWords, WaitAgeAndOddsTables) {
    EXPECT_EQ(Dlg::_wait_words(300), "5 minutes");
    // 179 seconds is 2.98 minutes and is written as 3, while 119 is still given in seconds, so the
    // change of unit lies between them.
    EXPECT_EQ(Dlg::_wait_words(179), "3 minutes");
    EXPECT_EQ(Dlg::_wait_words(119), "119 seconds");
    EXPECT_EQ(Dlg::_wait_words(1), "1 second");
    // A fixed moment is passed in, so the ages do not depend on the real clock.
    const double now = 1.0e9;
    EXPECT_EQ(Dlg::_ago(now - 10, now), "just now");
    // Ages go to the nearest whole unit: 100 s is 1.67 minutes, so 2; 4000 s is 1.11 hours, so
    // one; 129600 s is exactly 1.5 days and goes up to 2.
    EXPECT_EQ(Dlg::_ago(now - 100, now), "2 minutes ago");
    EXPECT_EQ(Dlg::_ago(now - 4000, now), "an hour ago");
    EXPECT_EQ(Dlg::_ago(now - 6000, now), "2 hours ago");
    EXPECT_EQ(Dlg::_ago(now - 100000, now), "yesterday");
    EXPECT_EQ(Dlg::_ago(now - 129600, now), "2 days ago");
    // Each threshold belongs to the better wording: 0.35 is still "Likely defeat" and 0.3499
    // already "Hopeless!".
    const std::pair<double, const char*> odds[] = {{0.75, "Certain victory"}, {0.6, "Likely victory"},
                                                   {0.48, "An even fight"},   {0.35, "Likely defeat"},
                                                   {0.3499, "Hopeless!"},     {0.0, "Hopeless!"}};
    for (const auto& [p, words] : odds)
        EXPECT_EQ(Dlg::_odds_words(p).first, words) << p;
}

TEST_F(BattleDialogs, TheWaitSettingIsKeptInRange) {
    // A missing or non-numeric setting falls back to 60 seconds. A number is held between 0 and
    // 3600, so -5 becomes 0, which means no limit, and 99999 becomes one hour.
    const std::pair<Var, int> cases[] = {
        {Var(), 60}, {Var(-5), 0}, {Var(99999), 3600}, {Var("soon"), 60}, {Var(45), 45}};
    for (const auto& [v, want] : cases) {
        // A null stands for a setting that was never made, so the key is removed rather than
        // stored as null.
        if (v.is_null())
            game.settings.erase("battle_wait");
        else
            game.settings["battle_wait"] = v;
        EXPECT_EQ(Dlg::battle_wait(game), want) << v.dump();
    }
}

TEST_F(BattleDialogs, APromptClosedUnansweredComesBack) {
    attack("b1");
    ASSERT_TRUE(win("BattlePrompt"));
    gs->close_all_modals(); // as a pick on the map does
    flush();
    EXPECT_TRUE(win("BattlePrompt")) << "the waiting battle is offered again";
    // The flag must be up again with the new prompt, and the battle must not have been queued a
    // second time.
    EXPECT_TRUE(gs->prompt_open);
    EXPECT_EQ(game.pending_battles.size(), 1u);
}

// One and many take their own forms wherever a count is written: the battle prompt and its
// defences (a town without a keep says so), the result, a report's tally, the top bar, a post
// of soldiers in the castle, and an ally's alarm at a house of many.
TEST_F(BattleDialogs, CountsTakeTheirOwnFormForOneAndForMany) {
    Settlement& s = game.S.at("launceston");
    // One level of wall, one tower and no keep give the line "Palisade, 1 tower, No keep". They
    // are set before the battle starts because the prompt is built from them.
    s.walls = 1;
    s.towers = 1;
    s.keep = 0;
    game._invalidate();
    BattleRecord b;
    b.id = "b1";
    b.region = "launceston";
    b.att = game.me;
    b.def = game.place_owner("launceston");
    b.aunits = Units{{"spearman", 1}};
    b.dunits = Units{{"spearman", 3}};
    b.from = seat();
    game._start_battle(b);
    QWidget* prompt = win("BattlePrompt");
    ASSERT_TRUE(prompt);
    // The text is taken now, since the prompt is closed further down before the result is opened.
    const QString shown = texts(prompt);
    Var summary = Var::object();
    summary["att"] = game.me;
    summary["def"] = b.def;
    summary["att_won"] = false;
    summary["alost"] = 1;
    summary["dlost"] = 3;
    Var rep = Var::object();
    rep["side"] = "att";
    // One man attacked and none is left, so 1 lost; of 3 defenders 2 are left, so also 1 lost.
    // This puts a singular and a plural into one tally.
    rep["b"] = Var{{"aunits", {{"spearman", 1}}}, {"dunits", {{"spearman", 3}}}};
    rep["aleft"] = Var::object();
    rep["dleft"] = Var{{"spearman", 2}};
    HumanMail alarm;
    alarm.k = "ally_attacked";
    alarm.from = game.me;
    alarm.by = "outlaws";
    alarm.place = seat();
    alarm.men = 1;
    alarm.at = game.clock + 60.0;
    // Line breaks become spaces, so the wording is found however the label is split into lines.
    const QString top = gs->sub_label->text().replace('\n', ' ');

    // Both checks are needed: the right form must appear, and the wrong one must appear nowhere in
    // the same text. The search is for plain substrings, so "1 men" would also be found in "11
    // men"; the armies of 1 and 3 avoid that.
    struct Case {
        QString text, wanted, unwanted;
    };
    const std::vector<Case> cases{
        {shown, "1 man\n", "1 men"},
        {shown, "Palisade, 1 tower, No keep", "None"},
        {top, "1 town,", "1 towns"},
        {top, "1 shire,", "1 shires"},
        {Dialogs::report_tally(rep), "Your 1 man lost 1;  their 3 men lost 1.", "1 men"},
        {QString::fromStdString(WorldUI::mail_text(game, alarm)), "Outlaws march on", "Outlaws marches"},
        {QString::fromStdString(WorldUI::mail_text(game, alarm)), "with 1 man.", "1 men"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.text.contains(c.wanted)) << c.text.toStdString() << " | " << c.wanted.toStdString();
        EXPECT_FALSE(c.text.contains(c.unwanted))
            << c.text.toStdString() << " | " << c.unwanted.toStdString();
    }
    gs->close_all_modals();
    flush();
    Dlg::battle_result(gs.get(), summary);
    QWidget* result = win("BattleResult");
    ASSERT_TRUE(result);
    // The line of losses may be followed by another or stand last. Both endings are accepted, but
    // nothing may follow "man" on the line itself.
    EXPECT_TRUE(texts(result).contains("Your losses: 1 man\n") ||
                texts(result).endsWith("Your losses: 1 man"))
        << texts(result).toStdString();
    EXPECT_TRUE(texts(result).contains("Enemy losses: 3 men"));
}
