// The battle prompt with the captain's wait, the captain's own fight, the result window and the
// list of battle reports.
#include "ui/dlg_battle.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include "battle/battle_record.h"
#include "core/clock.h"
#include "core/defs.h"
#include "core/fields.h"
#include "core/game.h"
#include "core/names.h"
#include "ui/dialogs.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/shield_rect.h"

namespace zz {

using dlg::flag;
using dlg::num;
using dlg::qcol;
using dlg::qs;
using dlg::str;

// Counts whole seconds down on a one-second interval. The caller sets on_tick and fight and then
// calls start(); nothing runs before that.
CaptainWaits::CaptainWaits(int seconds, QObject* parent) : QTimer(parent), left(seconds) {
    setObjectName("CaptainWaits");
    setInterval(1000);
    connect(this, &QTimer::timeout, this, [this] { tick(); });
}

void CaptainWaits::tick() {
    // A wait created with 0 or less never calls fight, so "no wait" must be handled by the caller,
    // as battle_prompt does by not making a timer at all.
    if (left <= 0) return;
    --left;
    if (left > 0) {
        if (on_tick) on_tick(left);
        return;
    }
    // The timer is stopped and the callback moved into a local before the call: fight closes the
    // window that owns this timer, and the closure must not depend on the timer's own storage
    // while it runs.
    stop();
    if (auto f = std::move(fight)) f();
}

namespace {

// Anything but an object gives an empty army, so a missing field in a summary or report counts as
// no men.
Units units_of(const Var& v) {
    Units u;
    if (v.is_object()) load_value(u, v);
    return u;
}

// A whole number for a line of text.
int whole(double v) {
    // Rounds down, so 12.9 becomes 12; NaN and infinity become 0, because converting them to int
    // is undefined.
    return std::isfinite(v) ? int(std::floor(v)) : 0;
}

QString lower(std::string_view s) {
    return qs(s).toLower();
}

// Runs the check for waiting battles on the next frame, while the screen is still shown. The
// screen is held as a plain object: this may run while the screen itself is being freed.
void check_later(const QPointer<QObject>& alive) {
    // The timer hangs on qApp, so it does not need the screen to live until it fires. The cast and
    // the visibility test are made then, not now, and a screen half destroyed no longer casts to
    // GameScreen.
    QTimer::singleShot(0, qApp, [alive] {
        auto* gs = qobject_cast<GameScreen*>(alive.data());
        if (gs && gs->isVisible()) gs->check_pending();
    });
}

} // namespace

QString Dialogs::battle_title(const Game& g, const Var& b) {
    const QString place = qs(g.place_name(str(b, "region")));
    return flag(b, "field") ? QString("Battle near %1!").arg(place) : QString("Battle for %1!").arg(place);
}

Box* Dialogs::_army_strip(const Game& g, const Units& units, QColor c1, QColor c2, const std::string& fid) {
    // Rows of eight cells, so a large army wraps rather than widens the window.
    Box* col = K::vbox(4);
    // The strip, its rows and its cells all let the mouse through, so whatever lies beneath them
    // still gets the presses.
    col->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    Box* row = nullptr;
    int cells = 0;
    // Walking the fixed unit order rather than the army itself keeps the portraits in the same
    // sequence for both sides.
    for (std::string_view u : Defs::UNIT_ORDER) {
        const int n = units.get(u);
        if (n <= 0) continue;
        // The counter rises only for units that are present. The first and the ninth of them open
        // a row, and the row just filled gets a stretch to keep its cells to the left; the last
        // row gets its own after the loop.
        if (cells++ % 8 == 0) {
            if (row) row->box()->addStretch(1);
            row = K::hbox(6);
            row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            col->add(row);
        }
        Box* cell = K::vbox(2);
        cell->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        // Without a faction id there is no tier to look up, so the portraits are drawn at tier 1.
        cell->add(
            K::unit_portrait(std::string(u), QSize(44, 44), c1, c2, fid.empty() ? 1 : g.tier_of(fid, u)));
        QLabel* l = K::label(QString::number(n), 16, K::C_INK, "bold");
        l->setAlignment(Qt::AlignHCenter);
        cell->add(l);
        row->add(cell);
    }
    if (row) row->box()->addStretch(1);
    return col;
}

int Dialogs::battle_wait(const Game& g) {
    const Var& s = g.settings;
    double w = 60.0;
    if (s.is_object() && s.contains("battle_wait") && s["battle_wait"].is_number())
        w = s["battle_wait"].get<double>();
    if (!std::isfinite(w)) w = 60.0;
    // Rounding comes before the clamp: 0.4 becomes 0, which means no wait at all, -5 becomes 0 and
    // 5000 becomes 3600.
    return int(std::clamp(std::round(w), 0.0, 3600.0));
}

QString Dialogs::_wait_words(double sec) {
    const int n = int(std::ceil(std::isfinite(sec) ? sec : 0.0));
    // Minutes are rounded up so the note never promises less time than is left: 120 gives 2
    // minutes and 121 already gives 3, while 119 is still told in seconds.
    if (n >= 120) return QString("%1 minutes").arg((n + 59) / 60);
    return QString("%1 second%2").arg(n).arg(n == 1 ? "" : "s");
}

// Looks the id up in the list of waiting battles, then fights the record passed in, not the entry
// found. Callers have to expect an empty object back; captain_fought and battle_result both accept
// one.
Var Dialogs::_decide(Game& g, const Var& b) {
    const std::string id = str(b, "id");
    bool waiting = false;
    if (g.pending_battles.is_array())
        for (const auto& e : g.pending_battles)
            if (str(e, "id") == id) waiting = true;
    // An empty id is refused even when it matched, since a waiting entry without an id would also
    // read as an empty string.
    if (!waiting || id.empty()) return Var::object();
    const BattleRecord rec = from_var<BattleRecord>(b);
    return g.apply_battle(rec, g.auto_battle(rec), false);
}

// The prompt ends in one of four ways: the wait runs out, the captain decides, the player takes
// command, or the window is destroyed unanswered. All four share one done flag, and the first to
// set it shuts out the others. The window has no "X", so it cannot simply be waved away.
void Dialogs::battle_prompt(GameScreen* gs, const Var& b) {
    if (!gs || !b.is_object()) return;
    Game& g = gs->game();
    const BattleRecord rec = from_var<BattleRecord>(b);
    // 1.
    Window w = _win(gs, battle_title(g, b), 760, false);
    w.root->setObjectName("BattlePrompt");
    // 2.
    const bool attacking = rec.att == g.me;
    // Worked out once from the record; the militia, walls and other works named below all come
    // from it.
    const BattleCtx ctx = g.battle_ctx(rec);
    const bool site = g.is_site(rec.region);
    // 3. The two sides.
    Box* sides = K::hbox(16);
    const auto side_col = [&](const std::string& fid, const Units& units, bool att) {
        Box* col = K::vbox(4);
        const auto f = g.F.find(fid);
        Box* head = K::hbox(8);
        head->add(K::shield(f != g.F.end() ? f->second.arms : std::vector<std::string>{}, QSize(48, 56)));
        Box* names = K::vbox(2);
        names->add(K::label(att ? "ATTACKERS" : "DEFENDERS", 16, K::C_RED, "bold"));
        // A faction that is not in the table is shown by its bare id, with an empty shield.
        names->add(K::label(fid == g.me ? QString("You") : qs(f != g.F.end() ? f->second.name : fid), 20,
                            K::C_INK, "head"));
        // Militia count only for the defenders and are included in the total: 20 soldiers with 5
        // militia read as 25 men, and the "+ 5" line under the portraits explains the difference
        // rather than adding to it.
        const int men = Game::men(units) + (att ? 0 : ctx.militia);
        names->add(K::label(dlg::counted(men, "man", "men"), 17, K::C_INK2));
        head->add(names, 1);
        col->add(head);
        col->add(_army_strip(g, units, qcol(g.faction_color(fid)), qcol(g.faction_color2(fid)), fid));
        if (!att && ctx.militia > 0)
            col->add(K::label(
                QString("+ %1 %2").arg(ctx.militia).arg(site ? "workers with picks" : "townsfolk militia"),
                16, K::C_INK2));
        col->box()->addStretch(1);
        return col;
    };
    sides->add(side_col(rec.att, rec.aunits, true), 1);
    QLabel* vs = K::label("VS", 40, K::C_RED, "head");
    vs->setAlignment(Qt::AlignCenter);
    sides->add(vs);
    sides->add(side_col(rec.def, rec.dunits, false), 1);
    w.body->add(sides);
    // 4. The defences.
    QString def;
    // The order of these cases matters. A field battle also carries a region, the place it is
    // near, so it must be caught first or that place's walls would be described. Town walls come
    // last, once camps and sites are ruled out.
    if (rec.field) {
        def = "An open-field battle - no walls.";
    } else if (ctx.site == "camp") {
        def = "An outlaw camp: tents behind a fence of stakes.";
    } else if (site) {
        // A region missing from SITES, or a kind without a definition, falls back to the plain
        // word "site".
        const auto it = g.SITES.find(rec.region);
        const Defs::SiteKindDef* k = it == g.SITES.end() ? nullptr : Defs::site_kind(it->second.kind);
        def = QString("A %1 (%2).")
                  .arg(k ? lower(k->name) : QString("site"))
                  .arg(lower(Defs::camp_lv_name(ctx.camp)));
    } else if (ctx.walls <= 0) {
        def = "Open ground - no walls.";
    } else {
        // A town without a keep says so, as its panel does.
        def = QString("%1, %2, %3")
                  .arg(qs(Defs::lvl_name("walls", ctx.walls)), dlg::counted(ctx.towers, "tower", "towers"),
                       ctx.keep > 0 ? qs(Defs::lvl_name("keep", ctx.keep)) : QString("No keep"));
        // Only works above level 0 are listed, and they are added to the walls, towers and keep on
        // the same line.
        QStringList works;
        for (const auto& [key, lv] :
             {std::pair<const char*, int>{"moat", ctx.moat}, {"pits", ctx.pits}, {"oil", ctx.oil}})
            if (lv > 0) works << lower(Defs::lvl_name(key, lv));
        if (!works.isEmpty()) def += ", " + works.join(", ");
    }
    w.body->add(dlg::icon_line("walls", def, 18));
    // 5.
    if (rec.sea) w.body->add(dlg::icon_line("ship", "The attackers are landing from their ships.", 18));
    if (rec.mode == "raid") w.body->add(K::label("They are raiding - to steal, not to stay.", 18));
    if (rec.mode == "raze")
        w.body->add(K::label("They mean to BURN it to the ground!", 18, K::C_BAD, "bold"));
    // 6. The captain's view.
    double p = g.battle_odds(rec);
    // The odds are used as the attacker's chance, so a defender sees the remainder: 0.7 for the
    // attacker leaves 0.3, which _odds_words calls "Hopeless!".
    if (!attacking) p = 1.0 - p;
    const auto [words, col] = _odds_words(p);
    Box* view = K::hbox(6);
    view->add(K::label("Your captain's view:", 22, K::C_INK, "head"));
    QLabel* wl = K::label(words, 22, col, "head");
    wl->setObjectName("CaptainView");
    view->add(wl);
    view->box()->addStretch(1);
    w.body->add(view);
    // 7. The captain's wait.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // Held by shared pointer because the closures outlive this call and each keeps a copy; a plain
    // bool would be separate in each of them.
    auto done = std::make_shared<bool>(false);
    const int wait = battle_wait(g);
    // A wait of 0 makes neither note nor timer, and the battle then waits for one of the buttons.
    if (wait > 0) {
        QLabel* note = K::label("", 17, K::C_INK2);
        note->setObjectName("WaitNote");
        // The bare pointer to the note is sound because the timer calling this belongs to the same
        // window and is destroyed with it.
        const auto say = [note](int left) {
            note->setText(QString("If you give no order, your captain fights it himself in %1.")
                              .arg(_wait_words(left)));
        };
        // Shown once by hand, since the first tick comes only after a full second.
        say(wait);
        w.body->add(note);
        // As a child of the window, the timer ends with it, so answering by a button also ends the
        // countdown.
        auto* t = new CaptainWaits(wait, w.root);
        t->on_tick = say;
        t->fight = [screen, root, b, done] {
            if (!screen || *done) return;
            *done = true;
            if (root) screen->close_modal(root);
            // With done set, the destroyed handler below leaves prompt_open alone, so each answer
            // has to clear it itself. Here it must happen before captain_fought, which ends by
            // asking for the next waiting battle.
            screen->prompt_open = false;
            // The summary is empty when the battle was settled in the meantime; captain_fought
            // then shows no toast and goes on to the next one.
            const Var s = _decide(screen->game(), b);
            captain_fought(screen, s);
        };
        t->start();
    }
    // 8. The footer.
    KButton* captain = K::button("Let the Captain Decide", [screen, root, b, done] {
        if (!screen || *done) return;
        *done = true;
        if (root) screen->close_modal(root);
        screen->prompt_open = false;
        const Var s = _decide(screen->game(), b);
        // The panel is rebuilt after the battle has been applied, so it shows the new state behind
        // the result window.
        screen->rebuild_panel();
        battle_result(screen, s);
    });
    captain->setObjectName("CaptainDecides");
    captain->setToolTip("Resolve the battle instantly.");
    w.footer->add(captain);
    KButton* lead = K::accent_button("Take Command!", [screen, root, b, done] {
        if (!screen || *done) return;
        *done = true;
        if (root) screen->close_modal(root);
        screen->prompt_open = false;
        // Nothing is decided here: the record goes out by signal, and whoever listens starts the
        // commanded battle.
        Q_EMIT screen->request_battle(b);
    });
    lead->setObjectName("TakeCommand");
    lead->setToolTip("Watch and lead the battle yourself. Earn more honour!");
    const Units& mine = attacking ? rec.aunits : rec.dunits;
    // A defender without soldiers may still take command when militia turn out; the button is
    // disabled only when there are neither.
    if (Game::men(mine) <= 0 && ctx.militia <= 0) {
        lead->setEnabled(false);
        lead->setToolTip("You have no soldiers there to command!");
    }
    w.footer->add(lead);
    // A prompt closed unanswered (every window closed for a pick, say) is offered again.
    QPointer<QObject> alive(static_cast<QObject*>(gs));
    // The handler keeps the screen as a QPointer to QObject, because the window may be destroyed
    // in the course of the screen's own destruction, when it can no longer be used as a
    // GameScreen.
    QObject::connect(w.root, &QObject::destroyed, [alive, done] {
        if (!alive || *done) return;
        // Put off to the event loop, so no new prompt opens while this window is still being torn
        // down. prompt_open is cleared even on a hidden screen, but the battle is offered again
        // only on a visible one.
        QTimer::singleShot(0, qApp, [alive] {
            auto* screen = qobject_cast<GameScreen*>(alive.data());
            if (!screen) return;
            screen->prompt_open = false;
            if (screen->isVisible()) screen->check_pending();
        });
    });
}

// Reports a battle fought by the captain after the wait ran out, with a sound and a toast rather
// than a window. The check for further battles runs in every case, even for an empty summary or a
// battle between others.
void Dialogs::captain_fought(GameScreen* gs, const Var& s) {
    if (!gs) return;
    const Game& g = gs->game();
    const std::string att = str(s, "att"), def = str(s, "def");
    if (s.is_object() && !s.empty() && (att == g.me || def == g.me)) {
        const bool aw = flag(s, "att_won");
        // The summary tells only whether the attacker won; for a defending player the result is
        // turned round.
        const bool won = att == g.me ? aw : !aw;
        K::play(won ? "victory" : "defeat");
        const std::string region = str(s, "region");
        const QString place = region.empty() ? QString("the field") : qs(g.place_name(region));
        gs->show_toast(
            QString("You gave no order, so your captain fought at %1 himself: %2 (See Battle Reports.)")
                .arg(place, won ? "VICTORY!" : "defeat."),
            won ? "good" : "bad");
    }
    gs->check_pending();
}

// Shows the outcome from the player's side. The stages below add a line only where the summary has
// something to tell, and closing the window leads on to the next waiting battle.
void Dialogs::battle_result(GameScreen* gs, const Var& s) {
    if (!gs) return;
    Game& g = gs->game();
    const std::string att = str(s, "att"), def = str(s, "def");
    // 1.
    if (!s.is_object() || s.empty() || (att != g.me && def != g.me)) {
        // No window is opened on this path, so no destroyed signal will follow; without this call
        // the remaining battles would not be offered from here.
        gs->check_pending();
        return;
    }
    // 2.
    const bool attacked = att == g.me;
    const bool won = attacked ? flag(s, "att_won") : !flag(s, "att_won");
    K::play(won ? "victory" : "defeat");
    Window w = _win(gs, won ? "VICTORY!" : "DEFEAT", 560);
    w.root->setObjectName("BattleResult");
    const QColor tone = won ? K::C_GOOD : K::C_BAD;
    // 3.
    const std::string text = str(s, "text");
    w.body->add(K::wrap_label(text.empty() ? (won ? "Victory!" : "Defeat.") : qs(text), 22, tone, 520));
    // 4.
    const int mine = whole(num(s, attacked ? "alost" : "dlost"));
    // The two keys swap with the side: for a defender "dlost" holds his own men and "alost" the
    // enemy's.
    const int theirs = whole(num(s, attacked ? "dlost" : "alost"));
    w.body->add(dlg::icon_line("skull", "Your losses: " + dlg::counted(mine, "man", "men"), 19));
    // The line on the wounded appears only when at least one man is counted, which also covers a
    // summary without that field.
    if (Game::men(units_of(dlg::sub(s, "wounded"))) > 0) {
        QLabel* l = K::wrap_label(qs(g.wounded_text(s)), 17, K::C_GOOD, 470);
        Box* row = K::hbox(8);
        row->add(K::icon("medtent", 22));
        row->add(l, 1);
        w.body->add(row);
    }
    w.body->add(dlg::icon_line("war", "Enemy losses: " + dlg::counted(theirs, "man", "men"), 19));
    if (num(s, "honour") > 0)
        w.body->add(dlg::icon_line("honour", QString("Honour gained: %1").arg(whole(num(s, "honour"))), 19));
    const Goods plunder = Goods::from_var(dlg::sub(s, "plunder"));
    if (!plunder.empty()) {
        const QString lead = attacked && won ? "Plunder taken: " : "Stolen from you: ";
        w.body->add(dlg::icon_line("gold", lead + qs(Defs::res_str(plunder)), 18));
    }
    // 5.
    const double dmg = num(s, "wall_dmg");
    // Damage is a share of one: 0.05 or less goes unmentioned, and 0.234 is shown as 23%.
    if (dmg > 0.05) {
        const int pct = int(std::round(dmg * 100.0));
        const std::string region = str(s, "region");
        // Ownership is asked as it stands now, after the battle. A town the player has just taken
        // therefore counts as his and gets the "captured" wording, while a town he has just lost
        // gets no advice on repairs. Sites are not in S and are never ours here.
        const bool ours = g.S.contains(region) && g.place_owner(region) == g.me;
        if (ours) {
            const QString t =
                flag(s, "captured")
                    ? QString("The walls are damaged (%1%). The town keeps its buildings, but repair the "
                              "walls (Town "
                              "tab) before the next attack.")
                          .arg(pct)
                    : QString("Your walls are damaged (%1%). Repair them (Town tab) before the next attack.")
                          .arg(pct);
            w.body->add(K::wrap_label(t, 17, K::C_BAD, 520));
        } else if (attacked && !won) {
            // Only a failed attack gets this hint; after a victory there is no point in urging a
            // second strike.
            w.body->add(K::wrap_label(
                QString("Their walls are damaged (%1%). Strike again before they are repaired!").arg(pct), 17,
                K::C_INK, 520));
        }
    }
    // 6.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    const auto& reps = g.P().reports;
    if (!reps.empty()) {
        const BattleReport& last = reps.back();
        // Copied into a Var of its own, because the button may be pressed long after the list of
        // reports has changed and a reference into it would not be reliable.
        const Var rep = to_var(last);
        // A report without the field counts as commanded; ours always carry it.
        if (!last.commanded && str(last.b, "region") == str(s, "region")) {
            // Offered only if the newest report is of a battle the player did not command and
            // names the same region, which is how it is matched to this summary.
            KButton* watch = K::button("Watch the Battle", [screen, root, rep] {
                if (!screen) return;
                if (root) screen->close_modal(root);
                Q_EMIT screen->request_replay(report_battle(rep));
            });
            watch->setObjectName("WatchBattle");
            watch->setToolTip("Your captains fought this one without you. See how it went.");
            w.footer->add(watch);
        }
    }
    KButton* cont = K::accent_button(
        "Continue",
        [screen, root] {
            if (screen && root) screen->close_modal(root);
        },
        0, K::C_GREEN);
    cont->setObjectName("Continue");
    w.footer->add(cont);
    // 7. However the window goes, the next waiting battle is offered on the next frame.
    QPointer<QObject> alive(static_cast<QObject*>(gs));
    QObject::connect(w.root, &QObject::destroyed, [alive] {
        if (alive) check_later(alive);
    });
}

// Each band in larger units starts at one and a half of them, so rounding gives 2 or more and "1
// minutes" never appears: 90 seconds reads as 2 minutes, 5400 as 2 hours and 129600 as 2 days. A
// time in the future reads as "just now".
QString Dialogs::_ago(double unix, double now) {
    const double d = now - unix;
    if (d < 90) return "just now";
    if (d < 3600) return QString("%1 minutes ago").arg(int(std::round(d / 60.0)));
    if (d < 5400) return "an hour ago";
    if (d < 86400) return QString("%1 hours ago").arg(int(std::round(d / 3600.0)));
    if (d < 129600) return "yesterday";
    return QString("%1 days ago").arg(int(std::round(d / 86400.0)));
}

// Losses are the men who marched less the men left: 40 with 28 left makes 12 lost. If the
// survivors are missing from the report, the whole army counts as lost.
QString Dialogs::report_tally(const Var& rep) {
    const Var& b = dlg::sub(rep, "b");
    // Any side other than "att" is read as the defender's, which decides whose numbers are called
    // "Your".
    const bool att = str(rep, "side") == "att";
    const Units a = units_of(dlg::sub(b, "aunits")), d = units_of(dlg::sub(b, "dunits"));
    const Units al = units_of(dlg::sub(rep, "aleft")), dl = units_of(dlg::sub(rep, "dleft"));
    const int am = Game::men(a), dm = Game::men(d);
    // Held at 0, so a report with more men left than it started with does not show a negative
    // loss.
    const int alost = std::max(0, am - Game::men(al)), dlost = std::max(0, dm - Game::men(dl));
    return QString("Your %1 lost %2;  their %3 lost %4.")
        .arg(dlg::counted(att ? am : dm, "man", "men"))
        .arg(att ? alost : dlost)
        .arg(dlg::counted(att ? dm : am, "man", "men"))
        .arg(att ? dlost : alost);
}

Var Dialogs::report_battle(const Var& rep) {
    // A copy, so the marks set below do not touch the report itself. If the battle is missing, the
    // replay starts from an empty object instead of failing.
    Var r = dlg::sub(rep, "b");
    if (!r.is_object()) r = Var::object();
    // Overwrites the battle's own id; the id of the report is kept apart under "report".
    r["id"] = "replay";
    if (rep.is_object() && rep.contains("id")) r["report"] = rep["id"];
    r["replay"] = true;
    // These values of the report replace any of the same name in the battle; one the report lacks
    // leaves the battle's value as it was.
    for (const char* k : {"ctx", "side", "att_won", "text", "aleft", "dleft"})
        if (rep.is_object() && rep.contains(k)) r[k] = rep[k];
    // Taken from the whole report, because the losses need both the battle's starting units and
    // the survivors stored beside it.
    r["tally"] = report_tally(rep).toStdString();
    return r;
}

void Dialogs::reports(GameScreen* gs) {
    if (!gs) return;
    Game& g = gs->game();
    // 1.
    Window w = _win(gs, "Battle Reports", 760);
    w.root->setObjectName("ReportsWindow");
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // Holds both pointers weakly, so the same closure serves either footer and does nothing once
    // the window or the screen has gone.
    const auto close = [screen, root] {
        if (screen && root) screen->close_modal(root);
    };
    const auto& reps = g.P().reports;
    // 2.
    if (reps.empty()) {
        w.body->add(
            K::wrap_label("No battles yet. Every attack on your lands, and every attack you make, is written "
                          "up here - and you can watch each one again.",
                          18, K::C_INK, 700));
        w.footer->add(K::button("Close", close));
        return;
    }
    // 3.
    w.body->add(K::wrap_label(
        "Every attack on your lands and every attack you made, newest first. Press Watch to see "
        "the battle again on the field.",
        17, K::C_INK2, 700));
    Box* list = K::vbox(6);
    const double now = g.real_clock().unix_time();
    // New reports stand at the end of the list, so walking it backwards puts the latest on top.
    for (auto it = reps.rbegin(); it != reps.rend(); ++it) {
        // Each card's Watch button keeps its own copy, which stays valid if the list of reports
        // changes while the window is open.
        const Var rep = to_var(*it);
        const QColor tone = it->won ? K::C_GOOD : K::C_BAD;
        // The seen mark is read while the cards are built and must stay ahead of the report_seen
        // call after the list, or new reports would not stand out in the very window that first
        // shows them.
        auto* card = K::panel(it->seen ? QColor("#e6d7b0") : QColor("#f3e6bf"), tone, 2, 8, 0);
        card->setObjectName(it->seen ? "ReportSeen" : "ReportNew");
        Box* row = K::hbox(10);
        row->add(K::icon("war", 28, tone));
        Box* col = K::vbox(2);
        const bool field = flag(it->b, "field");
        // A field battle is worded the same for both sides, so it is tested before the side is.
        const QString head =
            field ? QString("You met %1 in the field").arg(qs(Names::in_text(it->foe)))
            : it->side == "def"
                ? QString("%1 attacked %2").arg(qs(Names::in_text(it->foe, true)), qs(it->place))
                : QString("You attacked %1 (%2)").arg(qs(it->place), qs(it->foe));
        // Later tests overwrite earlier ones, so a town both taken and burned reads as burned. A
        // successful attack has its own wording only for a capture.
        QString verdict = it->won ? "VICTORY" : "DEFEAT";
        if (it->side == "def" && !it->won && it->captured) verdict = "DEFEAT - THE TOWN WAS TAKEN";
        if (it->side == "def" && !it->won && it->razed) verdict = "DEFEAT - THE TOWN WAS BURNED";
        if (it->side == "att" && it->won && it->captured) verdict = "VICTORY - YOU TOOK IT";
        Box* top = K::hbox(10);
        QLabel* hl = K::label(head, 18, K::C_INK, "bold");
        hl->setWordWrap(true);
        top->add(hl, 1);
        top->add(K::label(verdict, 16, tone, "bold"));
        col->add(top);
        // Being away is tested before being in command, so a report marked with both mentions only
        // the absence.
        const QString when = (it->away        ? QString("while you were away, ")
                              : it->commanded ? QString("you commanded, ")
                                              : QString()) +
                             _ago(it->unix, now);
        col->add(K::label(QString("%1   (%2)").arg(report_tally(rep), when), 15, K::C_INK2));
        row->add(col, 1);
        KButton* watch = K::accent_button(
            "Watch",
            [screen, root, rep] {
                if (!screen) return;
                if (root) screen->close_modal(root);
                Q_EMIT screen->request_replay(report_battle(rep));
            },
            0, K::C_BLUE);
        watch->setToolTip("See this battle again, in 3D.");
        row->add(watch);
        card->inner()->add(row);
        list->add(card);
    }
    list->box()->addStretch(1);
    auto* sc = K::scroll(list, K::u(300));
    // A short list gets just its own height and a small margin, so no empty space is held open; a
    // long one stops at 520 units and scrolls.
    sc->setMinimumHeight(std::min(K::u(520), list->sizeHint().height() + K::u(8)));
    sc->setMaximumHeight(K::u(560));
    w.body->add(sc);
    // 5.
    g.report_seen(-1);
    w.footer->add(K::button("Close", close));
}

} // namespace zz
