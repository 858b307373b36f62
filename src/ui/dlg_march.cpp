// The march window: soldiers chosen by kind, the route's time and ships, the mode and the odds.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>

#include "battle/battle_record.h"
#include "core/armies.h"
#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"
#include "sim/wilds.h"
#include "ui/dialogs.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/shield_rect.h"
#include "ui/world_ui.h"

namespace zz {

using dlg::qcol;
using dlg::qs;

namespace {

// What one open march window knows and rewrites.
struct MarchState {
    // Dialogs::march settles the mode as attack, raid, raze, move or aid. After that only the mode
    // buttons change it, and only among the first three.
    std::string from, to, owner, mode;
    // These flags are fixed while the window is built. refresh reads them but never works them out
    // again, so a change of mode leaves the choice of sea or land as it was.
    bool hostile = false, sea = false, declare = false, has_intel = false;
    // Empty means the march may go. Any text is the reason shown to the player; it keeps the send
    // button disabled and makes send_march return early.
    std::string block;
    // The garrison as it stood when the window opened, and the upper limit for the sliders and for
    // army_of.
    Units present;
    std::map<std::string, int> chosen;
    // The widgets belong to the window, not to this state. A QPointer turns null when its widget
    // is destroyed, so refresh tests each one before writing to it.
    std::map<std::string, QPointer<QSlider>> sliders;
    std::map<std::string, QPointer<QLabel>> counts;
    QPointer<QLabel> ships, odds, eta;
    QPointer<KButton> send;
    std::map<std::string, QPointer<KButton>> mode_btns;
    // Set once an order has begun or the window has been destroyed, and never cleared.
    bool sent = false;
};

// Kinds with no men chosen are left out, and each number is capped by the garrison. With 40 chosen
// and 25 present, the army gets 25.
Units army_of(const MarchState& st) {
    Units u;
    for (const auto& [k, n] : st.chosen)
        if (n > 0) u.set(k, std::min(n, st.present.get(k)));
    return u;
}

// Rewrites every changing text from the state. It runs once when the window is complete, then
// after each slider change or mode click. A widget this window does not have, such as the odds on
// a friendly march, is null and is skipped.
void refresh(Game& g, MarchState& st) {
    const Units army = army_of(st);
    const int n = Game::men(army);
    for (const auto& [k, lab] : st.counts)
        if (lab) lab->setText(QString("%1 / %2").arg(st.chosen[k]).arg(st.present.get(k)));
    if (st.ships) {
        if (!st.sea) {
            st.ships->setText("");
        } else {
            const int trips = g.sea_trips(st.from, n);
            st.ships->setText(trips <= 1
                                  ? QString("Ships: %1 in one crossing").arg(dlg::counted(n, "man", "men"))
                                  : QString("Ships: %1 in %2 crossings (a slower voyage)")
                                        .arg(dlg::counted(n, "man", "men"))
                                        .arg(trips));
        }
    }
    if (st.hostile && st.odds) {
        // This record exists only to ask for an estimate and is dropped at the end of the block.
        BattleRecord b;
        b.region = st.to;
        b.att = g.me;
        b.def = st.owner;
        b.aunits = army;
        const auto it = g.P().intel.find(st.to);
        // A scouted garrison is used as the scouts reported it, even if it has changed since.
        // Without a report the estimate takes the place's present garrison, and the label then
        // gives only the words with a question mark, not the percentage.
        b.dunits = it != g.P().intel.end() ? it->second.gar : g.place_gar(st.to);
        b.sea = st.sea;
        // With nobody chosen the chance is set to 0 without asking for the odds of an empty army.
        const double p = n > 0 ? g.battle_odds(b) : 0.0;
        const auto [words, col] = Dialogs::_odds_words(p);
        // Rounding down keeps a near certainty from reading as certain: 0.999 shows as 99%, and
        // 100% needs a full 1.0.
        st.odds->setText(st.has_intel ? QString("%1  (%2%)").arg(words).arg(int(std::floor(p * 100.0)))
                                      : QString("%1?  (guess - send a scout to be sure!)").arg(words));
        st.odds->setStyleSheet(QString("color: %1;").arg(col.name()));
    }
    if (st.eta) {
        // The same way and legs the order gives the army.
        const Route way = g.armies->way(g.me, st.from, st.to, st.mode, st.sea);
        // The legs are worked out for the chosen army, so the sum is taken again on every refresh
        // rather than once.
        double t = 0.0;
        for (const double leg : g.armies->legs_of(g.me, st.from, way, army))
            t += leg;
        // A faster game shortens the time shown: a total of 600 at pace 2 is formatted as 300. A
        // pace of zero or less counts as 1, which also avoids dividing by zero.
        const double pace = g.pace > 0 ? g.pace : 1.0;
        st.eta->setText(QString("Arrives in about %1").arg(qs(Game::fmt_time(t / pace))));
    }
    // These are the same three conditions send_march tests again before it gives the order.
    if (st.send) st.send->setEnabled(n > 0 && st.block.empty() && !st.sent);
    // The map is empty when add_modes was not called, so friendly marches and marches on camps
    // pass over this loop.
    for (const auto& [m, b] : st.mode_btns) {
        if (!b) continue;
        dlg::mark_choice(b, m == st.mode);
    }
}

// Turns a relation into the noun needed after "You will BREAK your". "vassal" becomes "vassalage",
// while "truce" already fits and passes through unchanged.
QString rel_word(const std::string& rel) {
    if (rel == "alliance") return "alliance";
    if (rel == "vassal") return "vassalage";
    return qs(rel);
}

// The tests run from camp to site to settlement, and the first match decides the text. A place
// that is none of these gives an empty string.
QString defences_text(const Game& g, const std::string& to) {
    if (g.wilds && g.wilds->is_camp(to))
        return "An outlaw camp: tents behind a fence of stakes. Beat the band and the camp is gone - and "
               "your "
               "men carry its hoard home.";
    if (g.is_site(to)) {
        const auto& info = g.SITES.at(to);
        const Defs::SiteKindDef* k = Defs::site_kind(info.kind);
        const auto o = g.O.find(to);
        // A site with no entry in O counts as level 0.
        const int lvl = o == g.O.end() ? 0 : o->second.lvl;
        return QString("A %1 with a %2")
            .arg(qs(k ? k->name : info.kind).toLower())
            .arg(qs(Defs::camp_lv_name(lvl)).toLower());
    }
    const auto s = g.S.find(to);
    if (s == g.S.end()) return "";
    const Settlement& st = s->second;
    QString t = QString("Walls: %1   Towers: %2")
                    .arg(st.walls > 0 ? qs(Defs::lvl_name("walls", st.walls)) : QString("none"))
                    .arg(st.towers);
    // Moat, pits and oil are listed only where there is a wall, and only those above level 0.
    // Without walls the line ends after the towers.
    if (st.walls > 0)
        for (const auto& [key, lv] :
             {std::pair<const char*, int>{"moat", st.moat}, {"pits", st.pits}, {"oil", st.oil}})
            if (lv > 0) t += "   " + qs(Defs::lvl_name(key, lv));
    return t;
}

// The buttons that choose how a hostile march ends: conquest, raid or burning.
void add_modes(GameScreen* gs, const std::shared_ptr<MarchState>& st, Box* body) {
    Box* row = K::hbox(8);
    struct ModeBtn {
        const char* m;
        const char* text;
        const char* tip;
    };
    static constexpr ModeBtn MODES[] = {
        {"attack", "Conquer", "Take it and keep it."},
        {"raid", "Raid", "Steal goods and come home. Faster and safer than holding it."},
        {"raze", "Burn", "Destroy it. Villages become ruins. Others will call you cruel!"}};
    // The buttons hold the state weakly, so a click does nothing once the state is gone.
    std::weak_ptr<MarchState> ws = st;
    for (const auto& m : MODES) {
        const std::string key = m.m;
        KButton* b = K::button(m.text, [ws, key, gp = QPointer<GameScreen>(gs)] {
            auto s = ws.lock();
            if (!s || !gp) return;
            // Only the mode changes here. The refresh that follows asks for the way again with the
            // new mode, so the arrival time can change along with the marked button.
            s->mode = key;
            K::play("click");
            refresh(gp->game(), *s);
        });
        b->setToolTip(m.tip);
        st->mode_btns[key] = b;
        row->add(b);
    }
    row->box()->addStretch(1);
    body->add(row);
}

// One row a unit kind of the garrison, each with a slider of the men chosen.
void add_units(GameScreen* gs, const Game& g, const std::shared_ptr<MarchState>& st, Box* body) {
    const QColor c1 = qcol(g.faction_color(g.me)), c2 = qcol(g.faction_color2(g.me));
    if (Game::men(st->present) <= 0) {
        body->add(K::label("There are no soldiers here!", 19, K::C_BAD));
    } else {
        Box* list = K::vbox(4);
        std::weak_ptr<MarchState> ws = st;
        for (std::string_view u : Defs::UNIT_ORDER) {
            const int have = st->present.get(u);
            if (have <= 0) continue;
            const std::string key(u);
            // The whole garrison starts out chosen, which matches the slider's first value below.
            st->chosen[key] = have;
            Box* row = K::hbox(10);
            row->add(K::unit_portrait(key, QSize(40, 40), c1, c2, g.tier_of(g.me, u)));
            QLabel* name = K::label(qs(Defs::unit_name(u)), 18);
            name->setMinimumWidth(K::u(170));
            row->add(name);
            auto* sl = new QSlider(Qt::Horizontal);
            sl->setRange(0, have);
            sl->setSingleStep(1);
            // A page step moves about a tenth of the men: 25 for 250 men, but still 1 for 7, where
            // the division alone would give 0.
            sl->setPageStep(std::max(1, have / 10));
            sl->setValue(have);
            sl->setFocusPolicy(Qt::NoFocus);
            sl->setObjectName(qs("Slider_" + key));
            row->add(sl, 1);
            QLabel* cnt = K::label("", 18);
            cnt->setMinimumWidth(K::u(90));
            cnt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->add(cnt);
            st->sliders[key] = sl;
            st->counts[key] = cnt;
            // Connected after the range and value are set, so building the row triggers no refresh
            // while the window is half made. The slider is also the context object, which ends the
            // connection when it is destroyed.
            QObject::connect(sl, &QSlider::valueChanged, sl, [ws, key, gp = QPointer<GameScreen>(gs)](int v) {
                auto s = ws.lock();
                if (!s || !gp) return;
                s->chosen[key] = std::clamp(v, 0, s->present.get(key));
                refresh(gp->game(), *s);
            });
            list->add(row);
        }
        // Up to eight rows stand directly in the window; from the ninth on they go into a scroll
        // area of limited height.
        if (list->box()->count() > 8) {
            auto* sc = K::scroll(list, K::u(300));
            sc->setMaximumHeight(K::u(330));
            body->add(sc);
        } else {
            body->add(list);
        }
    }
}

// All, Half, None and the ships line.
void add_shares(const std::shared_ptr<MarchState>& st, Box* body) {
    Box* row = K::hbox(8);
    std::weak_ptr<MarchState> ws = st;
    // Moves the sliders and leaves the rest to their valueChanged handlers, which update the
    // chosen numbers and refresh. Multiplying comes before dividing: half of 7 is 7 * 1 / 2 = 3,
    // while dividing first would give 0.
    const auto set_all = [ws](int num, int den) {
        auto s = ws.lock();
        if (!s) return;
        for (auto& [k, sl] : s->sliders)
            if (sl) sl->setValue(s->present.get(k) * num / den);
    };
    row->add(K::small_button("All", [set_all] { set_all(1, 1); }));
    row->add(K::small_button("Half", [set_all] { set_all(1, 2); }));
    row->add(K::small_button("None", [set_all] { set_all(0, 1); }));
    st->ships = K::label("", 17, K::C_INK2);
    row->add(st->ships, 1);
    body->add(row);
}

// The defences and the odds of an attack.
void add_odds(const Game& g, const std::shared_ptr<MarchState>& st, Box* body) {
    const std::string& to = st->to;
    body->add(dlg::icon_line("war", defences_text(g, to), 18));
    // The player's own place counts as known without a scout's report.
    st->has_intel = st->owner == g.me || g.P().intel.contains(to);
    if (!st->has_intel)
        body->add(K::wrap_label("You have never scouted here - their real strength is unknown.", 17, K::C_BAD,
                                560));
    st->odds = K::label("", 22, K::C_INK, "head");
    body->add(st->odds);
    const auto s = g.S.find(to);
    if (s != g.S.end() && s->second.walls >= 2)
        body->add(K::label("Stone walls! Bring battering rams or siege engines.", 17, K::C_INK2));
    body->add(K::label("Nearby lords may see your army march and send men to stop it.", 17, K::C_INK2));
}

// Sends the army the window chose, declaring war first where the march needs it.
void send_march(const QPointer<GameScreen>& screen, const QPointer<QWidget>& root,
                const std::shared_ptr<MarchState>& st) {
    if (!screen || st->sent) return;
    Game& g = screen->game();
    const Units army = army_of(*st);
    if (Game::men(army) <= 0 || !st->block.empty()) return;
    // Marked before war is declared or the army is sent, so another click returns at the top.
    // Every path from here on closes the window, so the mark never has to be undone.
    st->sent = true;
    if (st->declare && g.ai) {
        const Var res = g.ai->declare_war(st->owner);
        // In the online world the march stops unless the reply is an object with ok set to true.
        // Outside it the reply is not examined and the army goes on.
        if (g.multi && !(res.is_object() && res.value("ok", false))) {
            if (root) screen->close_modal(root);
            const std::string t = dlg::str(res, "text");
            screen->show_toast(t.empty() ? "The war could not be declared." : qs(t), "bad");
            return;
        }
    }
    // An empty id means that no army set out. The window closes in that case too, and a war
    // declared above is not taken back.
    const std::string aid = g.send_army(g.me, st->from, st->to, army, st->sea, st->mode);
    if (root) screen->close_modal(root);
    if (aid.empty()) {
        screen->show_toast("The army could not find a way there.", "bad");
        return;
    }
    const QString verb = st->mode == "raid"   ? "rides out to raid"
                         : st->mode == "raze" ? "marches to burn"
                         : st->mode == "move" ? "is on its way to"
                         : st->mode == "aid"  ? "is on its way to stand guard at"
                                              : "marches on";
    screen->show_toast(QString("Your army %1 %2!").arg(verb, qs(g.place_name(st->to))),
                       st->hostile ? "war" : "info");
    screen->rebuild_panel();
}

} // namespace

void Dialogs::march(GameScreen* gs, const std::string& from, const std::string& to,
                    const std::string& mode_in) {
    if (!gs) return;
    Game& g = gs->game();
    const bool known = g.S.contains(to) || g.SITES.contains(to);
    // The march needs a known destination that differs from the start, and a start the player
    // owns. Otherwise no window opens.
    if (!known || from == to || g.place_owner(from) != g.me) {
        gs->show_toast("That cannot be done.", "bad");
        return;
    }
    auto st = std::make_shared<MarchState>();
    st->from = from;
    st->to = to;
    st->owner = g.place_owner(to);
    st->mode = mode_in;
    // 1. A move to a place neither the player's nor a friend's is an attack.
    st->hostile = st->mode == "attack" || st->mode == "raid" || st->mode == "raze";
    // For example, "move" towards a stranger's village becomes "attack", so the player gets the
    // odds, the modes and any warning of war.
    if (st->mode == "move" && st->owner != g.me && !g.friendly(g.me, st->owner)) {
        st->mode = "attack";
        st->hostile = true;
    }
    if (!st->hostile && st->mode != "move" && st->mode != "aid") st->mode = "move";
    // 2.
    st->sea = st->hostile ? g.attack_route(g.me, from, to) == "sea" : g.can_move(g.me, from, to) == "sea";
    // 3.
    const bool guard = st->mode == "aid" && WorldUI::is_other(g, st->owner);
    // Aid that does not count as guarding another's place becomes a plain move, so the title, the
    // route check and the closing message agree.
    if (st->mode == "aid" && !guard) st->mode = "move";
    const QString to_name = qs(g.place_name(to)), from_name = qs(g.place_name(from));
    // 4.
    const QString title = st->hostile ? QString("Attack %1").arg(to_name)
                          : guard     ? QString("Stand guard at %1").arg(to_name)
                                      : QString("Send soldiers to %1").arg(to_name);
    Window w = _win(gs, title, 600);
    w.root->setObjectName("MarchWindow");
    _bind(w, {from});
    Box* body = w.body;
    // 5.1 The route.
    body->add(dlg::icon_line(
        st->sea ? "ship" : "march",
        QString("Marching %1")
            .arg(st->sea ? QString("by SHIP from %1").arg(from_name) : QString("from %1").arg(from_name)),
        19));
    // 5.2 Standing guard.
    if (guard)
        body->add(K::wrap_label(
            QString(
                "They will stand guard there with %1 for %2, or until you call them home - whether your ally "
                "is at the game or away. You go on feeding and paying them from %3. No more than %4 allied "
                "soldiers may stand in one place.")
                .arg(qs(WorldUI::who(g, st->owner)))
                .arg(qs(Game::fmt_time(g.aid_stay())))
                .arg(from_name)
                .arg(g.aid_max()),
            17, K::C_INK2, 560));
    // 5.3 War to declare.
    const auto fo = g.F.find(st->owner);
    const std::string rel = g.get_rel(g.me, st->owner);
    // War is declared only on an owner of kind "lord" with whom there is no war yet. This one flag
    // drives the warning, the text of the send button and the declaration in send_march.
    st->declare = st->hostile && fo != g.F.end() && fo->second.kind == "lord" && rel != "war";
    if (st->declare) {
        QString t = QString("This will DECLARE WAR on %1.").arg(qs(fo->second.name));
        if (rel == "truce" || rel == "alliance" || rel == "vassal")
            t += QString(" You will BREAK your %1 - every lord will think less of your word!")
                     .arg(rel_word(rel));
        body->add(K::wrap_label(t, 18, K::C_BAD, 560));
    }
    // 5.4 The online world's reason against this attack.
    if (st->hostile) st->block = WorldUI::attack_block(g, to);
    // The window refuses a way the routes do not know, as the gate does.
    if (st->block.empty()) st->block = g.armies->send_check(g.me, from, to, st->mode, st->sea);
    // Only one reason is shown. The route check runs only when the attack check found nothing, so
    // the attack's reason comes first.
    if (!st->block.empty()) body->add(K::wrap_label(qs(st->block), 18, K::C_BAD, 560));
    // 5.5 The modes.
    const bool camp = g.wilds && g.wilds->is_camp(to);
    // An outlaw camp offers no choice between conquest, raid and burning, so the mode settled
    // above stands.
    if (st->hostile && !camp) add_modes(gs, st, body);
    // 5.6 One row a unit kind of the garrison.
    st->present = g.place_gar(from);
    // The garrison must be read before this call, which builds the rows, the first choice and the
    // sliders from it.
    add_units(gs, g, st, body);
    // 5.7 All, Half, None and the ships line.
    add_shares(st, body);
    // 5.8
    body->add(K::sep_line());
    // 5.9 The defences and the odds.
    if (st->hostile) add_odds(g, st, body);
    // 5.10
    st->eta = K::label("", 18);
    body->add(st->eta);
    // 6. The footer.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("Cancel", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
    // A button shows "&&" as one ampersand.
    const QString send_text = st->declare   ? "Declare War && March!"
                              : st->hostile ? "March!"
                                            : "Send Soldiers";
    // This button holds the state strongly, unlike the sliders and mode buttons. No ownership
    // cycle arises, because the state refers back to the button only through a QPointer.
    st->send = K::accent_button(send_text, [screen, root, st] { send_march(screen, root, st); });
    st->send->setObjectName("SendButton");
    w.footer->add(st->send);
    // 7.
    refresh(g, *st);
    // The state lives as long as the window.
    auto* keeper = new QObject(w.root);
    // The keeper is a child of the window and dies with it. Its handler then marks the state as
    // sent, so a callback still holding the state cannot start a march.
    QObject::connect(keeper, &QObject::destroyed, [st] { st->sent = true; });
}

} // namespace zz
