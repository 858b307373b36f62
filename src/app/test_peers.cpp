/*
 * Drives one of two game processes through a fixed list of steps, chosen by role, by pressing the
 * same buttons and reading the same labels a player would. The caller ticks it; a tick either
 * waits on a pending screen shot or tries the present step once, and a step that returns true
 * hands over to the next. The two processes share no channel of their own here: one lord's step
 * waits until the other lord's deed shows in its own copy of the world, so the two lists must stay
 * matched in order. What has to outlive a tick (step number, tick counts, seats, report count)
 * lies in PeersScript, while a Ctx is built anew for each try. Steps lean on the window or
 * selection the step before left open, so moving or dropping one can starve a later one.
 */
#include "app/test_peers.h"

#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/game.h"
#include "core/lordship.h"
#include "core/profile.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/message_ui.h"
#include "ui/widgets.h"
#include "ui/world_ui.h"

namespace zz {

namespace {

// The shire the second lord moves to.
constexpr const char* MOVE_TO = "hallamshire";

// Flushed at once, so that a program reading the output through a pipe sees the line when the step
// happens and not when the buffer fills.
void say(const std::string& s) {
    std::printf("peers: %s\n", s.c_str());
    std::fflush(stdout);
}

// The other lord's castle as this world knows it: the seat of the profile when the lord holds it.
std::string seat_of(const Game& g, const std::string& h) {
    // The profile may be absent or held as a null pointer; both give the empty string, as does a
    // seat that is not in S or belongs to another lord. Callers read empty as "not known yet" and
    // try again on a later tick.
    if (const auto p = g.PX.find(h); p != g.PX.end() && p->second) {
        const std::string& seat = p->second->P.seat;
        if (g.S.contains(seat) && g.S.at(seat).owner == h) return seat;
    }
    return {};
}

// True for any incoming message of that lord, however old, so it tells that he has written at some
// time and not that something new has come.
bool message_from(const Game& g, const std::string& h) {
    for (const PlayerMsg& m : g.P().msgs)
        if (m.dir == "in" && m.who == h) return true;
    return false;
}

// A button of the open windows by its name or text, the topmost window first; else one of the
// screen's panels.
KButton* button(GameScreen* gs, const QString& key) {
    const auto fits = [&key](const KButton* b) { return b->objectName() == key || b->text() == key; };
    // The windows are walked from the back of the list, so a confirmation opened over another
    // window is searched before the one beneath it. A button of a window counts even while hidden;
    // a button found through the whole screen must be visible, which keeps the hidden tabs of the
    // panels out.
    const auto wins = gs->windows();
    for (auto it = wins.rbegin(); it != wins.rend(); ++it)
        for (KButton* b : (*it)->findChildren<KButton*>())
            if (fits(b)) return b;
    for (KButton* b : gs->findChildren<KButton*>())
        if (fits(b) && b->isVisible()) return b;
    return nullptr;
}

// Presses a button as the player would: only one that is there and not greyed.
bool press(GameScreen* gs, const QString& key) {
    KButton* b = button(gs, key);
    if (!b || !b->isEnabled()) return false;
    // Told before the click, and the button is not touched after it, because the click may close
    // the window the button belongs to.
    say("press " + key.toStdString());
    b->click();
    return true;
}

// Gives the open window itself even when the name belongs to a widget inside it, so callers can
// search the whole window for further widgets. Null when no open window matches.
QWidget* window(GameScreen* gs, const QString& name) {
    for (QWidget* w : gs->windows())
        if (w->objectName() == name || w->findChild<QWidget*>(name)) return w;
    return nullptr;
}

// The march window's sliders set to a single spearman.
bool one_spearman(GameScreen* gs) {
    QWidget* w = window(gs, "MarchWindow");
    if (!w) return false;
    QSlider* spear = nullptr;
    // Every other unit slider goes to zero, so whatever the window chose at first does not march
    // along. The spearman's slider is set after the loop, once it is known to exist and to allow
    // at least one.
    for (QSlider* s : w->findChildren<QSlider*>()) {
        if (s->objectName() == "Slider_spearman")
            spear = s;
        else if (s->objectName().startsWith("Slider_"))
            s->setValue(0);
    }
    // With no spearman at home the maximum is 0 and the caller's step fails for this tick; it is
    // tried again on the next, so a spearman trained meanwhile still lets the script go on.
    if (!spear || spear->maximum() < 1) return false;
    spear->setValue(1);
    return true;
}

// The chosen button of a scrolling list brought into sight, as the player scrolled to it.
void scroll_to(GameScreen* gs, const QString& key) {
    KButton* b = button(gs, key);
    // Climbs from the button to the nearest scroll area around it. A missing button or one outside
    // any scroll area leaves everything as it is.
    for (QWidget* w = b ? b->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* sc = qobject_cast<QScrollArea*>(w)) {
            sc->ensureWidgetVisible(b);
            return;
        }
}

// What a step gets to work with for one try. A step returns true when finished and false to be
// called again next tick, so whatever it does before returning false is repeated and must bear
// that. `h` refers to the script's own `other`, so it follows when the meeting fills that in. A
// `shot` set in a try that returns false is lost with the Ctx.
struct Ctx {
    Game& g;
    GameScreen* gs;
    PeersScript& sc;
    const std::string& h;
    std::string shot; // the shot the step asks for once it is done
    void fresh() const { gs->close_all_modals(); }
    WorldUI::Rel rel() const { return WorldUI::rel(g, h); }
};

using Step = std::pair<const char*, bool (*)(Ctx&)>;

// A window is given three seconds to draw itself anew, counted from the tick at which the world
// it shows changed, not from the start of the step (which may wait long for the change itself).
bool grace_over(Ctx& c) {
    // The first call of a step only notes the tick. If the change is seen at tick 120, the answer
    // is false until tick 150, when 150 - 120 reaches 30, three seconds at 100 ms a tick. Callers
    // must test the world's change before calling this, or the time runs from too early.
    if (c.sc.seen < 0) c.sc.seen = c.sc.ticks;
    return c.sc.ticks - c.sc.seen >= 30;
}

// The open house window has drawn itself anew for the standing of now. A window that does not is
// told of, and opened anew, so the run goes on.
bool house_shows(Ctx& c) {
    const QWidget* w = window(c.gs, "HouseWindow");
    const QLabel* l = w ? w->findChild<QLabel*>("HouseRelation") : nullptr;
    // Compared by its beginning only, as the label may carry more after the relation's word, such
    // as a countdown.
    if (l && l->text().startsWith(QString::fromStdString(WorldUI::rel_word(c.g, c.h, true)))) return true;
    if (!grace_over(c)) return false;
    say("the house window was not drawn anew");
    c.fresh();
    WorldUI::house(c.gs, c.h);
    return true;
}

// The keeper's announcement, once it is in the world's news: told with where it shows (the ticker,
// its own toast), on the map with no window open.
bool keepers_news(Ctx& c) {
    const auto lines = WorldUI::chronicle_lines(c.g);
    // Searched from the end, so with several announcements the last one in the list is taken.
    const auto it =
        std::find_if(lines.rbegin(), lines.rend(), [](const ChronEntry& e) { return e.kind == "announce"; });
    if (it == lines.rend()) return false;
    c.fresh();
    // From here on a kick ends the script on the gate, with no log-in again.
    c.sc.await_kick = true;
    const QString text = QString::fromStdString(it->text);
    bool ticker = false, toast = false;
    for (const QLabel* l : c.gs->ticker->findChildren<QLabel*>())
        ticker = ticker || l->text() == text;
    for (const QWidget* card : c.gs->findChildren<QWidget*>("Toast"))
        for (const QLabel* l : card->findChildren<QLabel*>())
            toast = toast || l->text() == text;
    // Where the news was found is only reported: the step ends well whether or not the ticker and
    // the toast carry it, and the test reading the output can judge.
    say("news: " + it->text + (ticker ? " (in the ticker)" : " (not in the ticker)") +
        (toast ? " (a toast)" : " (no toast)"));
    c.shot = "news";
    return true;
}

// The last step: nothing more to do but wait for the keeper's kick, read on the gate.
bool keepers_kick(Ctx& c) {
    // It never finishes by itself. Either the caller sees the game leave the world and ends the
    // run on the gate, or the tick limit reports the script stuck here. The count is 1 on the
    // first try, so the line is said once.
    if (c.sc.ticks == 1) say("waiting for the keeper");
    return false;
}

// The relation words of the other lord in the open players tab.
std::string players_tab_word(Ctx& c) {
    const QWidget* w = window(c.gs, "DiplomacyWindow");
    if (w)
        for (const QWidget* row : w->findChildren<QWidget*>("Player"))
            if (row->property("human").toString() == QString::fromStdString(c.h))
                if (const auto* l = row->findChild<QLabel*>("PlayerRelation")) return l->text().toStdString();
    // Empty when the tab is closed or the lord has no row in it; callers then see a word that does
    // not match the relation.
    return {};
}

// --- the first lord ---------------------------------------------------------------------------------

const std::vector<Step>& steps_a() {
    // Built once and run in this order. The names are used only to tell where a run got stuck. The
    // waits pair with deeds in the second lord's list: the answer, the taking of peace, the taking
    // of the alliance and the move.
    static const std::vector<Step> steps{
        {"the composer",
         [](Ctx& c) {
             c.fresh();
             MessageUI::Opts o;
             o.to = c.h;
             o.pid = "g_hail";
             o.args = Var::array({c.h});
             MessageUI::compose(c.gs, o);
             c.shot = "compose";
             return true;
         }},
        {"sending the message",
         [](Ctx& c) {
             if (!press(c.gs, "Send")) return false;
             say("wrote g_hail to " + c.h);
             return true;
         }},
        {"the answer",
         [](Ctx& c) {
             if (!message_from(c.g, c.h)) return false;
             c.fresh();
             Dialogs::diplomacy(c.gs, "", "messages");
             say("read the answer of " + c.h);
             c.shot = "answer";
             return true;
         }},
        {"the declaration of war",
         [](Ctx& c) {
             c.fresh();
             WorldUI::house(c.gs, c.h);
             if (!press(c.gs, "HouseDeclareWar")) return false;
             c.shot = "declare";
             return true;
         }},
        {"saying yes to war", [](Ctx& c) { return press(c.gs, "Yes"); }},
        {"the notice",
         [](Ctx& c) {
             const std::string s = c.rel().s;
             // War is accepted too, since the notice may be over before this tick sees it. The
             // standing is tested first so that the three seconds for redrawing start when it
             // changes.
             if ((s != "notice" && s != "war") || !house_shows(c)) return false;
             say("declared war: " + WorldUI::rel_word(c.g, c.h));
             c.shot = "notice";
             return true;
         }},
        {"the countdown",
         [](Ctx& c) {
             // The open window counts the notice down in place.
             const QWidget* w = window(c.gs, "HouseWindow");
             const QLabel* l = w ? w->findChild<QLabel*>("HouseRelation") : nullptr;
             const std::string now = l ? l->text().toStdString() : "";
             // The first tick that finds the house window notes it and its text, for later ticks
             // to compare with. Until there is a window nothing is noted and the step waits. The
             // step before left that window open.
             if (c.sc.count_win == nullptr) {
                 c.sc.count_win = w;
                 c.sc.count_from = now;
                 return false;
             }
             // The same window must show another text that is still a countdown: "War declared"
             // with a new remainder passes, while a turn to the word for war does not. The stored
             // pointer is only compared, never followed, so it may outlive its window.
             if (w == c.sc.count_win && now != c.sc.count_from && now.starts_with("War declared")) {
                 say("countdown moved: " + c.sc.count_from + " -> " + now);
                 c.shot = "countdown";
                 return true;
             }
             // Past this point no countdown can be seen any more: the war has begun, or the window
             // was closed or replaced. It is told and the step passes, so the rest of the run
             // still takes place.
             if (c.rel().s == "war" || w != c.sc.count_win) {
                 say("the countdown was not drawn anew (" + c.sc.count_from + ")");
                 return true;
             }
             return false;
         }},
        {"the war",
         [](Ctx& c) {
             if (c.rel().s != "war" || !house_shows(c)) return false;
             say("at war");
             c.shot = "war";
             return true;
         }},
        {"the march window",
         [](Ctx& c) {
             c.fresh();
             c.sc.my_seat = c.g.P().seat;
             Dialogs::march(c.gs, c.sc.my_seat, c.sc.their_seat, "attack");
             if (!one_spearman(c.gs)) return false;
             // Counted before the army leaves, so that the battle can be told by the list growing:
             // with 0 reports now, the battle step waits for 1.
             c.sc.reports = c.g.P().reports.size();
             c.shot = "attack";
             return true;
         }},
        {"the march",
         [](Ctx& c) {
             if (!press(c.gs, "SendButton")) return false;
             say("marched on " + c.sc.their_seat);
             return true;
         }},
        {"the battle",
         [](Ctx& c) {
             const auto& reps = c.g.P().reports;
             if (reps.size() <= c.sc.reports) return false;
             // The game may have opened the news by itself; it is opened here only when it has
             // not, so that the shot shows one window.
             if (!window(c.gs, "BattleNews")) WorldUI::battle_news(c.gs, reps.back());
             say(std::string("battle fought: ") + (reps.back().won ? "won" : "lost"));
             c.shot = "battle";
             return true;
         }},
        {"the offer of peace",
         [](Ctx& c) {
             c.fresh();
             WorldUI::house(c.gs, c.h);
             if (!press(c.gs, "HouseOfferPeace")) return false;
             say("offered peace");
             c.shot = "peace_offered";
             return true;
         }},
        {"the peace",
         [](Ctx& c) {
             if (c.rel().s != "peace" || !house_shows(c)) return false;
             say("peace made");
             c.shot = "peace";
             return true;
         }},
        {"the offer of alliance",
         [](Ctx& c) {
             // The house window is normally still open from the peace. It is opened again only
             // when missing, so a try that finds the button greyed does not rebuild the window
             // every tick.
             if (!window(c.gs, "HouseWindow")) WorldUI::house(c.gs, c.h);
             if (!press(c.gs, "HouseOfferAlliance")) return false;
             say("offered alliance");
             return true;
         }},
        {"the alliance",
         [](Ctx& c) {
             if (!WorldUI::is_ally(c.g, c.h) || !house_shows(c)) return false;
             say("allies");
             c.shot = "allies";
             return true;
         }},
        {"the ally's castle",
         [](Ctx& c) {
             c.fresh();
             c.gs->select_place(QString::fromStdString(c.sc.their_seat));
             c.shot = "ally_place";
             return true;
         }},
        {"the guard window",
         [](Ctx& c) {
             // The guard button belongs to the castle selected in the step before. If the slider
             // cannot be set, the next try presses it again.
             if (!press(c.gs, "SendGuard") || !one_spearman(c.gs)) return false;
             c.shot = "guard";
             return true;
         }},
        {"sending guards",
         [](Ctx& c) {
             if (!press(c.gs, "SendButton")) return false;
             say("sent guards to " + c.sc.their_seat);
             return true;
         }},
        {"the guards standing",
         [](Ctx& c) {
             if (!c.g.P().aid_out.contains(c.sc.their_seat)) return false;
             // Closing the windows leaves the castle's panel, whose call-home button is the sign
             // that it was redrawn. The guards are looked for in the world first, so the grace
             // counts from their arrival.
             c.fresh();
             // The ally's castle in the panel tells of them by itself.
             const KButton* home = button(c.gs, "CallHome");
             if (!home && !grace_over(c)) return false;
             if (!home) {
                 say("the panel was not drawn anew");
                 c.gs->select_place(QString::fromStdString(c.sc.their_seat));
             }
             say("guards stand at " + c.sc.their_seat);
             c.shot = "guards";
             return true;
         }},
        {"ending the alliance",
         [](Ctx& c) {
             c.fresh();
             WorldUI::house(c.gs, c.h);
             if (!press(c.gs, "HouseEndAlliance")) return false;
             c.shot = "end_alliance";
             return true;
         }},
        {"saying yes to the end", [](Ctx& c) { return press(c.gs, "Yes"); }},
        {"the peace after the alliance",
         [](Ctx& c) {
             if (WorldUI::is_ally(c.g, c.h) || !house_shows(c)) return false;
             const KButton* war = button(c.gs, "HouseDeclareWar");
             say("war check " + WorldUI::war_check(c.g, c.h) +
                 (war && !war->isEnabled() ? " (Declare War greyed)" : " (Declare War open)"));
             say(c.g.P().aid_out.contains(c.sc.their_seat) ? "guards still there" : "guards gone home");
             c.shot = "fell_out";
             return true;
         }},
        {"the other's move",
         [](Ctx& c) {
             const std::string now = seat_of(c.g, c.h);
             // Empty covers the moment when the profile and the castle's owner do not agree yet,
             // which must not be taken for a move.
             if (now.empty() || now == c.sc.their_seat) return false;
             c.fresh();
             c.gs->select_place(QString::fromStdString(now));
             say("saw " + c.h + " move to " + now + " in " + c.g.place_region(now));
             // Replaced only after the comparison above has served; until then it holds the castle
             // of the first meeting, to which the march and the guards went.
             c.sc.their_seat = now;
             c.shot = "moved";
             return true;
         }},
        {"the keeper's news", keepers_news},
        {"the keeper's kick", keepers_kick},
    };
    return steps;
}

// --- the second lord --------------------------------------------------------------------------------

const std::vector<Step>& steps_b() {
    // The counterpart of the first lord's list. It mostly waits for a change in the world and then
    // answers it, and the first lord's next steps wait for those answers in turn.
    static const std::vector<Step> steps{
        {"the other players",
         [](Ctx& c) {
             c.fresh();
             Dialogs::diplomacy(c.gs, "", "players");
             c.shot = "players";
             return true;
         }},
        {"the message",
         [](Ctx& c) {
             if (!message_from(c.g, c.h)) return false;
             c.fresh();
             Dialogs::diplomacy(c.gs, "", "messages");
             say("read a message from " + c.h);
             c.shot = "message";
             return true;
         }},
        {"a quick answer",
         [](Ctx& c) {
             for (QWidget* w : c.gs->windows())
                 for (KButton* b : w->findChildren<KButton*>())
                     if (b->property("answer").isValid() && b->isEnabled()) {
                         // Read before the click, since answering may do away with the button.
                         const std::string pid = b->property("answer").toString().toStdString();
                         b->click();
                         say("answered " + pid);
                         // The first lord declares war only after reading this answer, so the
                         // count is taken before their battle can add a report.
                         c.sc.reports = c.g.P().reports.size();
                         return true;
                     }
             return false;
         }},
        {"the players tab",
         [](Ctx& c) {
             c.fresh();
             Dialogs::diplomacy(c.gs, "", "players");
             say("players tab: " + players_tab_word(c));
             return true;
         }},
        {"the players tab at war",
         [](Ctx& c) {
             // Left open, the tab turns to the war declared meanwhile.
             const std::string s = c.rel().s;
             if (s != "notice" && s != "war") return false;
             const std::string now = players_tab_word(c);
             // The tab opened by the step before is not opened again here, because the point is
             // whether it follows the world by itself. After the grace the run goes on with
             // whatever the tab shows.
             if (!now.starts_with(WorldUI::rel_word(c.g, c.h, true))) {
                 if (!grace_over(c)) return false;
                 say("the players tab was not drawn anew (" + now + ")");
             }
             say("players tab: " + now);
             c.shot = "players_war";
             return true;
         }},
        {"the declaration of war",
         [](Ctx& c) {
             const std::string s = c.rel().s;
             if (s != "notice" && s != "war") return false;
             c.fresh();
             Dialogs::diplomacy(c.gs, "", "letters");
             say("war declared on me: " + WorldUI::rel_word(c.g, c.h));
             c.shot = "war_declared";
             return true;
         }},
        {"the war",
         [](Ctx& c) {
             if (c.rel().s != "war") return false;
             say("at war");
             return true;
         }},
        {"the battle",
         [](Ctx& c) {
             const auto& reps = c.g.P().reports;
             if (reps.size() <= c.sc.reports) return false;
             if (!window(c.gs, "BattleNews")) WorldUI::battle_news(c.gs, reps.back());
             say(std::string("battle fought: ") + (reps.back().won ? "won" : "lost"));
             c.shot = "battle";
             return true;
         }},
        {"the offer of peace",
         [](Ctx& c) {
             // A negative result means there is no offer. Looking in the world first keeps the
             // window from being opened before it has an offer to show.
             if (WorldUI::_offer_from(c.g, c.h) < 0) return false;
             c.fresh();
             WorldUI::house(c.gs, c.h);
             say("peace offered");
             c.shot = "peace_offer";
             return true;
         }},
        {"accepting peace",
         [](Ctx& c) {
             if (!press(c.gs, "HouseAcceptPeace")) return false;
             say("accepted peace");
             return true;
         }},
        {"the peace",
         [](Ctx& c) {
             if (c.rel().s != "peace") return false;
             say("peace made");
             return true;
         }},
        {"the offer of alliance",
         [](Ctx& c) {
             if (WorldUI::ally_offer_from(c.g, c.h) < 0) return false;
             c.fresh();
             Dialogs::diplomacy(c.gs, "", "letters");
             say("alliance offered");
             c.shot = "ally_offer";
             return true;
         }},
        {"accepting the alliance",
         [](Ctx& c) {
             if (!press(c.gs, "Accept the Alliance")) return false;
             say("accepted the alliance");
             return true;
         }},
        {"the alliance",
         [](Ctx& c) {
             if (!WorldUI::is_ally(c.g, c.h)) return false;
             say("allies");
             return true;
         }},
        {"the guards",
         [](Ctx& c) {
             const std::string seat = c.g.P().seat;
             // Counts the men of allies in the castle, so the step waits until the guards have
             // arrived and not merely set out.
             if (Game::men(c.g.allied_units(seat)) <= 0) return false;
             c.fresh();
             c.gs->select_place(QString::fromStdString(seat));
             // The result is not used: without the tab the step still passes, and the shot shows
             // the panel as it stands.
             press(c.gs, "Army"); // the panel's tab that counts them
             say("guards of " + c.h + " stand at " + seat);
             c.shot = "guards_here";
             return true;
         }},
        {"the end of the alliance",
         [](Ctx& c) {
             if (WorldUI::is_ally(c.g, c.h)) return false;
             c.fresh();
             WorldUI::house(c.gs, c.h);
             say("alliance ended: " + WorldUI::war_check(c.g, c.h));
             c.shot = "fell_out";
             return true;
         }},
        {"the moving window",
         [](Ctx& c) {
             c.fresh();
             // The old seat is kept so that the last part of the move can tell the new one from
             // it.
             c.sc.my_seat = c.g.P().seat;
             WorldUI::move(c.gs);
             if (!press(c.gs, QString("Move_") + MOVE_TO)) return false;
             // Pressed first and scrolled to after, so the shot shows the shire already chosen.
             // The key here is "Move_hallamshire".
             scroll_to(c.gs, QString("Move_") + MOVE_TO);
             c.shot = "move";
             return true;
         }},
        {"moving there",
         [](Ctx& c) {
             if (!press(c.gs, "MoveThere")) return false;
             c.shot = "move_confirm";
             return true;
         }},
        {"saying yes to the move", [](Ctx& c) { return press(c.gs, "Yes"); }},
        {"the new seat",
         [](Ctx& c) {
             const std::string& seat = c.g.P().seat;
             // The seat must differ from the old one, exist in this world and belong to this lord.
             // The existence test has to come before `at`, which throws for a missing key.
             if (seat == c.sc.my_seat || !c.g.S.contains(seat) || c.g.S.at(seat).owner != c.g.me)
                 return false;
             // The game screen greets the lord there within half a second.
             if (c.sc.ticks < 10) return false;
             say("moved to " + seat + " in " + c.g.place_region(seat));
             c.shot = "new_seat";
             return true;
         }},
        {"the keeper's news", keepers_news},
        {"the keeper's kick", keepers_kick},
    };
    return steps;
}

} // namespace

// Called once per timer tick while the game is in the world. At most one thing happens in a call:
// a pending shot is waited for or taken, or the present step is tried once. After `finished` is
// set it does nothing.
void peers_tick(Game& g, GameScreen* gs, PeersScript& sc,
                const std::function<void(const std::string&)>& shot) {
    if (sc.finished || !gs) return;
    // A window opened in an earlier tick, shot once it stands.
    if (!sc.shot_next.empty()) {
        // Five ticks pass and the sixth shoots, about half a second after the step. These ticks
        // return before the step's count goes up, so they do not use up its waiting time.
        if (++sc.shot_wait < 6) return; // past the window's fade-in
        sc.shot_wait = 0;
        char name[80];
        // The number goes up with each shot, so the files sort in the order taken: the first
        // lord's first shot is "01_meet".
        std::snprintf(name, sizeof name, "%02d_%s", ++sc.shots, sc.shot_next.c_str());
        shot(name);
        say(std::string("shot ") + name);
        sc.shot_next.clear();
        return;
    }
    ++sc.ticks;
    Ctx c{g, gs, sc, sc.other, {}};
    // Moves on to the next step and clears both tick marks, so its limit and its grace start
    // afresh. An empty shot name means the next tick goes straight to the next step.
    const auto done = [&] {
        ++sc.step;
        sc.ticks = 0;
        sc.seen = -1;
        sc.shot_next = c.shot;
    };
    // Step 0 is the meeting, common to both roles. It returns before the limit below is looked at,
    // so one game may wait as long as it takes for the other to sign up and get a castle.
    if (sc.step == 0) {
        const auto others = WorldUI::others(g);
        if (others.empty() || seat_of(g, others.front()).empty()) return;
        sc.other = others.front();
        sc.their_seat = seat_of(g, sc.other);
        say("met " + sc.other + " " + WorldUI::who(g, sc.other) + " at " + sc.their_seat + " in " +
            g.place_region(sc.their_seat) + "; my seat " + g.P().seat + " in " + g.place_region(g.P().seat));
        c.fresh();
        // Only the first lord opens a window here; the second takes no shot of the meeting and
        // goes directly to his own list.
        if (sc.role == "a") {
            WorldUI::house(gs, sc.other);
            c.shot = "meet";
        }
        return done();
    }
    // Any role other than "a" plays the second lord. Step 1 is entry 0 of the list, as step 0 was
    // the meeting.
    const auto& steps = sc.role == "a" ? steps_a() : steps_b();
    const std::size_t i = static_cast<std::size_t>(sc.step - 1);
    if (i >= steps.size()) {
        say("done");
        sc.finished = true;
        return;
    }
    // The step is tried before the limit is tested, so one that succeeds on tick 600 still counts.
    // Otherwise, at 600 ticks, about a minute, its name is told and the script ends.
    if (steps[i].second(c)) return done();
    if (sc.ticks >= PEERS_WAIT_TICKS) {
        say(std::string("stuck at ") + steps[i].first);
        sc.finished = true;
    }
}

} // namespace zz
