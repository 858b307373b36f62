// The build menu of an empty plot, the window of one building, and retraining veterans.
#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include "core/defs.h"
#include "core/game.h"
#include "ui/dialogs.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/shield_rect.h"

namespace zz {

using dlg::qcol;
using dlg::qs;

namespace {

// One decimal is kept even for whole values, so 3 prints as 3.0 and the figures in the effect
// texts line up in style.
QString one(double v) {
    return QString::number(v, 'f', 1);
}

// The base time of a level at the game's pace.
QString build_time(const Game& g, std::string_view b, int l) {
    // The time is divided by the pace: at pace 2 a 60-second level shows as 30 seconds. A pace of
    // zero or less counts as 1, which keeps the division below from blowing up.
    const double pace = g.pace > 0 ? g.pace : 1.0;
    return qs(Game::fmt_time(Defs::building_time(b, l) / pace));
}

// Looks the settlement up with find, so an unknown sid simply answers false, and a ruin is refused
// whoever its owner is. The three windows below call this before they use S.at(sid), which would
// throw on a missing key.
bool mine(const Game& g, const std::string& sid) {
    const auto s = g.S.find(sid);
    return s != g.S.end() && !s->second.ruin && s->second.owner == g.me;
}

} // namespace

// Gives the one-line effect of building b at level l, worked out from l alone and not from the
// state of any game. An unknown id, or a building with no text here, gives an empty string, which
// build_menu takes as a sign to leave the line out.
QString Dialogs::effect_text(const std::string& b, int l) {
    const Defs::BuildingDef* d = Defs::building(b);
    if (!d) return "";
    // Upgrade tier reached at this level: one and a half times the level, rounded down and capped
    // at 15. Level 3 gives 4.5, so tier 4; level 10 gives exactly 15, and higher levels stay
    // there.
    const auto tier_to = [l] { return qs(Defs::roman(std::min(15, int(std::floor(l * 1.5))))); };
    // Producers are handled first and return from inside this block, so the comparisons further
    // down are reached only by buildings without a product.
    if (!d->product().empty()) {
        QString t = QString("+%1 %2 a minute with %3")
                        .arg(one(d->rate() * l))
                        .arg(qs(Defs::res_name(d->product())).toLower())
                        .arg(dlg::counted(d->workers() * l, "worker", "workers"));
        // Extra text for a producer is appended to the common sentence. The wood burnt grows with
        // the level like the output does, and a definition without an eats entry shows 0.0 instead
        // of following a null pointer.
        if (b == "charcoal")
            t += QString(" (burns %1 wood)").arg(one((d->eats ? d->eats->get("wood") : 0.0) * l));
        if (b == "harbour")
            t += QString(", +%1 gold. Ships carry %2 men up to %3 km")
                     .arg(one(1.5 * l))
                     .arg(Defs::harbour_cap(l))
                     .arg(Defs::harbour_range(l) / 2);
        return t;
    }
    if (b == "house") return QString("Room for %1 more people").arg(10 * l);
    if (b == "storehouse") return QString("+%1 storage for every good").arg(300 * l);
    // At level 2 this reads +3.0 gold a minute and 5 carts: the gold is 1.5 per level, the carts
    // are one plus two per level.
    if (b == "market")
        return QString("+%1 gold a minute, %2 carts, sell goods").arg(one(1.5 * l)).arg(1 + 2 * l);
    if (b == "church") return QString("+%1 happiness, honour every minute").arg(one(2.5 * l));
    if (b == "tavern") return QString("+%1 happiness, hire mercenaries").arg(one(2.5 * l));
    if (b == "smithy") return QString("All your soldiers %1% stronger").arg(2 * l);
    // The level term is zero at level 1, so a first tent shows 1 / HEAL_BARE; each further level
    // adds HEAL_STEP before the division. The figure is therefore relative to healing with no
    // tent, not to the level before.
    if (b == "medtent")
        return QString("The wounded heal %1 times as fast as with no tent")
            .arg(one((1.0 + Defs::HEAL_STEP * (l - 1)) / Defs::HEAL_BARE));
    if (b == "barracks")
        return QString("Better foot soldiers, upgrade tiers to %1, training %2% quicker")
            .arg(tier_to())
            .arg(6 * l);
    if (b == "range")
        return QString("Better archers, upgrade tiers to %1, training %2% quicker").arg(tier_to()).arg(6 * l);
    if (b == "stables")
        return QString("Better horsemen, upgrade tiers to %1, training %2% quicker")
            .arg(tier_to())
            .arg(6 * l);
    if (b == "workshop")
        return QString("Siege engines, upgrade tiers to %1, building %2% quicker").arg(tier_to()).arg(6 * l);
    // The plot count is 1 at every level because it is the gain of that level, not a total. The
    // building cap is twice the level up to 10: level 3 allows 6, and from level 5 on it stays at
    // 10.
    if (b == "keep")
        return QString("+%1 plot, buildings up to level %2, stronger defence")
            .arg(1)
            .arg(std::min(10, 2 * l));
    // Level 2 gives 40 + 32 = 72 pieces. The multiplier is printed with two decimals, not through
    // one(), so small steps between levels stay visible.
    if (b == "walls")
        return QString("%1 pieces of %2 to build, defence x%3")
            .arg(40 + 16 * l)
            .arg(qs(Defs::lvl_name("walls", l)).toLower())
            .arg(QString::number(Defs::wall_mult(l), 'f', 2));
    if (b == "towers")
        return dlg::counted(l, "tower", "towers") + " to place: each shoots attackers and holds 8 archers";
    if (b == "moat") return QString("%1 squares of moat to dig: attackers wade at half speed").arg(24 * l);
    if (b == "pits") return QString("%1 hidden killing pits to place").arg(10 * l);
    if (b == "oil") return QString("%1 oil pots for your walls, burning %2% hotter").arg(2 * l).arg(40 * l);
    return "";
}

void Dialogs::build_menu(GameScreen* gs, const std::string& sid, int idx) {
    if (!gs) return;
    // The callback opens this same menu again with the same arguments. It holds its own copy of
    // sid, since the parameter is only a reference to the caller's string.
    Refit fit(gs, [gs, sid, idx] { build_menu(gs, sid, idx); });
    const Game& g = gs->game();
    if (!mine(g, sid)) {
        gs->show_toast("That cannot be done.", "bad");
        return;
    }
    const Settlement& s = g.S.at(sid);
    // 1.
    Window w = _win(gs, QString("Build on a plot in %1").arg(qs(g.sname(sid))), 720);
    w.root->setObjectName("BuildMenu");
    _bind(w, {sid});
    // 2.
    int empty = 0;
    for (const auto& p : s.slots)
        if (p.b.empty()) ++empty;
    w.body->add(K::wrap_label(QString("Fill your plots as you please: more farms to feed an army, more "
                                      "quarries for walls, more Barracks to "
                                      "train faster. You have %1 empty plot%2 here; a plot can be cleared "
                                      "again with the x beside it, and "
                                      "every Keep level adds one more.")
                                  .arg(empty)
                                  .arg(empty == 1 ? "" : "s"),
                              16, K::C_INK2, 680));
    // 3. - 6.
    const bool coastal = g.SET.contains(sid) && g.SET.at(sid).coastal;
    const Goods have = g.have_at(sid);
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // One flag shared by the Build buttons of all rows. The first click sets it, and any later
    // click, in the same row or another, does nothing, so one opened menu starts at most one
    // building.
    auto done = std::make_shared<bool>(false);
    Box* list = K::vbox(6);
    bool first = true;
    for (std::string_view bv : Defs::PLOT_BUILDINGS) {
        const Defs::BuildingDef* d = Defs::building(bv);
        // Skipped before the separator is considered, so a building that is left out leaves no
        // stray line behind.
        if (!d || (d->is_coastal() && !coastal)) continue;
        // An owned string is needed here: the click handler keeps b beyond this loop, and the
        // calls below take a std::string.
        const std::string b(bv);
        // An empty answer means the building is allowed; otherwise the text is the reason, which
        // greys the title, appears in the row and becomes the button's tooltip.
        const std::string why = g.build_check(sid, "slot", idx, b);
        if (!first) list->add(K::sep_line(K::C_PARCH3));
        first = false;
        Box* row = K::hbox(10);
        row->setObjectName(qs("Row_" + b));
        row->add(K::icon(b, 44));
        Box* col = K::vbox(2);
        Box* top = K::hbox(8);
        top->add(K::label(qs(d->name), 19, why.empty() ? K::C_INK : K::C_INK2, "bold"));
        if (g.can_have_many(sid, b)) {
            const int n = g.count_of(sid, b);
            top->add(K::label(n > 0 ? QString("as many as you like - you have %1").arg(n)
                                    : QString("as many as you like"),
                              15, K::C_GOOD));
        } else {
            top->add(K::label("one per town", 15, K::C_INK2));
        }
        top->box()->addStretch(1);
        col->add(top);
        col->add(K::wrap_label(qs(d->desc), 15, K::C_INK2, 470));
        const QString eff = effect_text(b, 1);
        if (!eff.isEmpty()) col->add(K::label(eff, 15, K::C_GOOD));
        const Goods cost = Defs::building_cost(b, 1).goods();
        Box* price = K::hbox(10);
        price->add(K::cost_row(cost, have, 15));
        price->add(dlg::icon_line("time", build_time(g, b, 1), 15, K::C_INK2, 18));
        price->box()->addStretch(1);
        col->add(price);
        if (!why.empty()) {
            QLabel* r = K::label(qs(why), 15, K::C_BAD);
            r->setObjectName("Refusal");
            col->add(r);
        }
        row->add(col, 1);
        KButton* go = K::accent_button(
            "Build",
            [screen, root, sid, idx, b, done] {
                // The screen may be gone by the time of the click; QPointer then reads as null and
                // the handler stops.
                if (!screen || *done) return;
                *done = true;
                if (root) screen->close_modal(root);
                _told(screen, screen->game().start_build(sid, "slot", idx, b));
            },
            0, K::C_GREEN);
        go->setObjectName(qs("Build_" + b));
        // Both the rules and the purse must agree. When both refuse, the tooltip gives the rule's
        // reason, and the shortage is explained only if no rule stands in the way.
        go->setEnabled(why.empty() && g.can_pay(sid, cost));
        if (!why.empty())
            go->setToolTip(qs(why));
        else if (!g.can_pay(sid, cost))
            K::cant_pay(go, K::short_of(cost, have));
        row->add(go);
        row->box()->setAlignment(go, Qt::AlignVCenter);
        list->add(row);
    }
    auto* sc = K::scroll(list, K::u(300));
    sc->setMinimumHeight(K::u(440));
    sc->setMaximumHeight(K::u(620));
    w.body->add(sc, 1);
}

// Serves two kinds of building. With key "slot" the plot idx decides which building is meant; any
// other key must name a fixed building. After that b holds the building and cur its level, while
// key and idx go on to the game calls unchanged.
void Dialogs::building_info(GameScreen* gs, const std::string& sid, const std::string& key, int idx) {
    if (!gs) return;
    const Game& g = gs->game();
    if (!mine(g, sid)) return;
    const Settlement& s = g.S.at(sid);
    // 1.
    std::string b;
    int cur = 0;
    if (key == "slot") {
        // The order matters: a negative idx is turned away before it is converted to an unsigned
        // index, and the range is checked before the slot is read. An empty plot has no window of
        // its own.
        if (idx < 0 || idx >= int(s.slots.size()) || s.slots[std::size_t(idx)].b.empty()) return;
        b = s.slots[std::size_t(idx)].b;
        cur = g.plot_level(sid, idx);
    } else {
        const Defs::BuildingDef* fd = Defs::building(key);
        if (!fd || !fd->is_fixed()) return;
        b = key;
        cur = g.lvl(sid, key);
        // A fixed building has no plot, so whatever idx the caller passed is replaced before it
        // reaches build_next_level, build_check and start_build.
        idx = -1;
    }
    const Defs::BuildingDef* d = Defs::building(b);
    if (!d) return;
    // 2.
    Window w = _win(gs, QString("%1 - %2").arg(qs(d->name), qs(g.sname(sid))), 560);
    w.root->setObjectName("BuildingInfo");
    _bind(w, {sid});
    // 3.
    Box* head = K::hbox(12);
    head->add(K::icon(b, 64));
    Box* col = K::vbox(3);
    col->add(K::label(cur > 0 ? qs(Defs::lvl_name(b, cur)) : QString("Not built yet"), 21, K::C_INK, "head"));
    col->add(K::wrap_label(qs(d->desc), 16, K::C_INK2, 440));
    if (cur > 0) col->add(K::wrap_label("Now: " + effect_text(b, cur), 16, K::C_GOOD, 440));
    head->add(col, 1);
    w.body->add(head);
    // 4.
    const int next = g.build_next_level(sid, key, idx);
    const std::string why = g.build_check(sid, key, idx, b);
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    auto done = std::make_shared<bool>(false);
    // 5. / 6.
    if (next <= d->max) {
        w.body->add(K::sep_line());
        w.body->add(K::label(QString("Next: %1").arg(qs(Defs::lvl_name(b, next))), 19, K::C_INK, "bold"));
        const QString eff = effect_text(b, next);
        if (!eff.isEmpty()) w.body->add(K::wrap_label(eff, 16, K::C_GOOD, 500));
        const Goods cost = Defs::building_cost(b, next).goods();
        const Goods have = g.have_at(sid);
        w.body->add(K::price_box("Cost:", cost, have, 16));
        w.body->add(dlg::icon_line("time", build_time(g, b, next), 16, K::C_INK2, 18));
        if (!why.empty()) {
            QLabel* r = K::wrap_label(qs(why), 16, K::C_BAD, 500);
            r->setObjectName("Refusal");
            w.body->add(r);
        }
        KButton* go = K::accent_button(
            cur > 0 ? "Upgrade" : "Build",
            [screen, root, sid, key, idx, b, done] {
                if (!screen || *done) return;
                *done = true;
                if (root) screen->close_modal(root);
                _told(screen, screen->game().start_build(sid, key, idx, b));
            },
            0, K::C_GREEN);
        go->setObjectName("Upgrade");
        go->setEnabled(why.empty() && g.can_pay(sid, cost));
        if (!why.empty())
            go->setToolTip(qs(why));
        else if (!g.can_pay(sid, cost))
            K::cant_pay(go, K::short_of(cost, have));
        w.footer->add(go);
    } else {
        w.body->add(K::label("This is as big as it can be!", 18, K::C_GOOD, "bold"));
    }
    // 7.
    if (key == "slot" && cur > 0) {
        const QString name = qs(d->name);
        KButton* down = K::button("Pull down", [screen, root, sid, idx, name] {
            if (!screen) return;
            if (root) screen->close_modal(root);
            // The window is closed before the question is put. The inner callback checks the
            // screen again because it runs later, when the screen may have gone.
            confirm(screen, QString("Pull down %1?").arg(name),
                    "Demolish it to free the plot? You get nothing back.", [screen, sid, idx] {
                        if (!screen) return;
                        screen->game().demolish(sid, idx);
                        screen->rebuild_panel();
                    });
        });
        down->setObjectName("PullDown");
        w.footer->add(down);
    }
    // 8.
    w.footer->add(K::button("Close", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
}

// Amounts offered for retraining, never more than there are men: 3 gives {3}, 5 gives {5}, 12
// gives {5, 12} and 50 gives {5, 20}. Zero or less gives {0}, so the list is never empty, and
// retrain disables that button.
std::vector<int> Dialogs::_retrain_counts(int have) {
    std::vector<int> out{std::min(5, std::max(0, have))};
    if (have > 5) out.push_back(std::min(20, have));
    return out;
}

void Dialogs::retrain(GameScreen* gs, const std::string& sid, const std::string& from_u) {
    if (!gs) return;
    const Game& g = gs->game();
    if (!mine(g, sid) || !Defs::unit(from_u)) return;
    // 1.
    Window w = _win(gs, QString("Retrain %1").arg(qs(Defs::unit_name(from_u))), 620);
    w.root->setObjectName("RetrainWindow");
    _bind(w, {sid});
    // Read once as the window opens; the amounts on the buttons are fixed from it, and the game's
    // own answer decides when one is clicked.
    const int have = g.S.at(sid).gar.get(from_u);
    // 2.
    w.body->add(
        K::wrap_label(QString("Veterans can be trained into better soldiers. It costs less than raising new "
                              "men, and needs no new peasants. (%1 %2 here)")
                          .arg(have)
                          .arg(qs(Defs::unit_name(from_u))),
                      16, K::C_INK2, 580));
    const QColor c1 = qcol(g.faction_color(g.me)), c2 = qcol(g.faction_color2(g.me));
    const Goods at = g.have_at(sid);
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    auto done = std::make_shared<bool>(false);
    // 3. / 4.
    for (std::string_view to_v : Defs::upgrade_paths(from_u)) {
        const std::string to(to_v);
        const Defs::UnitDef* ud = Defs::unit(to);
        if (!ud) continue;
        Box* row = K::hbox(10);
        row->add(K::unit_portrait(to, QSize(56, 56), c1, c2, g.tier_of(g.me, to)));
        Box* col = K::vbox(2);
        col->add(K::label(qs(ud->name), 19, K::C_INK, "bold"));
        col->add(K::wrap_label(qs(ud->desc), 15, K::C_INK2, 330));
        // Price for a single man, which is what the row shows. Each button multiplies it by its
        // own number for the check on payment, so x5 may be open while x20 is not.
        const Goods one_cost = Game::retrain_cost(from_u, to);
        col->add(K::cost_row(one_cost, at, 15));
        // The check is on the target unit, so a refusal is printed once in the row and disables
        // each of its buttons.
        const std::string why = g.unit_check(sid, to);
        if (!why.empty()) col->add(K::label(qs(why), 15, K::C_BAD));
        row->add(col, 1);
        for (int n : _retrain_counts(have)) {
            KButton* go = K::small_button(QString("x%1").arg(n), [screen, root, sid, from_u, to, n, done] {
                if (!screen || *done) return;
                *done = true;
                if (root) screen->close_modal(root);
                // An empty string means success and the panel is rebuilt to show the new garrison;
                // otherwise the text is the reason and goes out as a toast.
                const std::string r = screen->game().retrain(sid, from_u, to, n);
                if (!r.empty())
                    screen->show_toast(qs(r), "bad");
                else
                    screen->rebuild_panel();
            });
            go->setObjectName(qs("Retrain_" + to + "_" + std::to_string(n)));
            const Goods cost = one_cost * double(n);
            // The test n > 0 matters when none of these soldiers are here: the only button is then
            // x0, whose cost of nothing must not make it clickable.
            go->setEnabled(why.empty() && n > 0 && g.can_pay(sid, cost));
            if (!why.empty()) go->setToolTip(qs(why));
            row->add(go);
            row->box()->setAlignment(go, Qt::AlignVCenter);
        }
        w.body->add(row);
    }
    w.footer->add(K::button("Close", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
}

} // namespace zz
