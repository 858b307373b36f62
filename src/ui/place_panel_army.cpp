// PlacePanel: the tabs "Army" (the garrison, sending men out, retraining, dismissal, upkeep and
// the wounded) and "Recruit" (the training queue, the kinds the town trains, mercenaries).
#include <algorithm>
#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include "core/defs.h"
#include "core/game.h"
#include "core/hire_check.h"
#include "ui/custom_draw.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/panel_text.h"
#include "ui/place_panel.h"

namespace zz {

namespace {

// The channels go to fromRgbF as fractions, where 1.0 is full strength, not as values from 0 to
// 255. The casts only narrow them to the type Qt takes here.
QColor qc(const Colour& c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

QString uname(std::string_view u) {
    return qs(Defs::unit_name(u));
}

} // namespace

// Attack and hit points grow by the tier's multiplier, armour by a flat 0.4 for each tier above
// the first, and range not at all. The casts cut instead of rounding, so a base armour of 3 shows
// 3 at tier 1, still 3 at tier 3 (3.8) and 4 at t = 4 (4.2). An unknown kind gives all zeros.
PlacePanel::Strength PlacePanel::strength(std::string_view u, int t) {
    const Defs::UnitDef* d = Defs::unit(u);
    if (!d) return {};
    const double m = Game::tier_mult(t);
    return {int(d->atk * m), int(d->arm + 0.4 * (t - 1)), int(d->hp * m), d->rng > 0 ? int(d->rng) : 0};
}

// Takes its numbers from strength(), so the cutting to whole numbers happens in one place. The
// range is printed for kinds that have one, and the two special traits are added as words. An
// unknown kind gives an empty line instead of a row of zeros.
std::string PlacePanel::stat_line(const std::string& u, int t) {
    const Defs::UnitDef* d = Defs::unit(u);
    if (!d) return "";
    const Strength k = strength(u, t);
    QString s = fmt("Atk %d  Arm %d  HP %d", k.atk, k.arm, k.hp);
    if (d->rng > 0) s += fmt("  Rng %d", k.rng);
    if (d->opt_vscav) s += "  Anti-horse";
    if (d->opt_wall) s += "  Breaks walls";
    return s.toStdString();
}

// --- the tab "Army" --------------------------------------------------------------------------------

void PlacePanel::_tab_army() {
    const Game& g = g_;
    // A copy, because the button handlers below capture it and run long after this method has
    // returned, when pid may already name another place. The lookup on the next line uses at(), so
    // pid must be an existing settlement when this tab is built.
    const std::string sid = pid;
    const Settlement& s = g.S.at(sid);

    zz::Box* picks = K::hbox(6);
    KButton* attack = K::accent_button(
        "Attack...",
        [this, sid] {
            if (gs) gs->begin_pick(sid, "attack");
        },
        0, K::C_RED);
    attack->setToolTip(
        "Pick a target: villages in this shire or next door, resource sites, or (with a "
        "Harbour) lands across the sea.\nMain towns can only be attacked from a village you hold "
        "in their shire.");
    picks->add(attack, 1);
    KButton* move = K::button("Move", [this, sid] {
        if (gs) gs->begin_pick(sid, "move");
    });
    move->setToolTip("Send soldiers to one of your other towns or sites.");
    picks->add(move, 1);
    KButton* scout = K::button("Scout", [this, sid] {
        if (gs) gs->begin_pick(sid, "scout");
    });
    scout->setObjectName("Scout");
    scout->setToolTip(
        fmt("Send a scout (%d gold) to spy on a town or site. Scouts can be caught!", g.scout_cost()));
    K::cant_pay_gold(scout, g.scout_cost());
    picks->add(scout, 1);
    body->add(picks);

    // Level 0 means no harbour and no line. The distance shown is half of harbour_range, in whole
    // numbers: a range of 120 reads as "up to 60 km".
    const int harbour = g.lvl(sid, "harbour");
    if (harbour > 0)
        body->add(K::icon_label("ship",
                                fmt("Ships carry %d men a crossing, up to %d km", g.ship_capacity(sid),
                                    Defs::harbour_range(harbour) / 2),
                                15, K::C_INK));

    if (s.gar.empty()) _add_text("No soldiers are stationed here.", K::C_BAD);
    const QColor c1 = qc(g.faction_color(g.me)), c2 = qc(g.faction_color2(g.me));
    // Walking UNIT_ORDER instead of the garrison keeps the rows in the same order however the
    // garrison was filled. Kinds with no men left are skipped, so an empty garrison adds no rows,
    // while the food and militia lines below still appear.
    for (std::string_view uk : Defs::UNIT_ORDER) {
        const int n = s.gar.get(uk);
        if (n <= 0) continue;
        const std::string u(uk);
        const Defs::UnitDef* d = Defs::unit(u);
        const int t = g.tier_of(g.me, u);
        zz::Box* row = K::hbox(6);
        row->setObjectName(qs("Gar_" + u));
        row->add(_portrait(u, 44, c1, c2, t));
        zz::Box* col = K::vbox(0);
        col->add(K::label(fmt("%s  (Tier %s)", Defs::unit_name(u).c_str(), Defs::roman(t).c_str()), 15,
                          K::C_INK, "bold"));
        col->add(K::label(qs(stat_line(u, t)), 13, K::C_INK2));
        row->add(col, 1);
        row->add(K::label(fmt("x %d", n), 20, K::C_INK, "head"));
        const auto paths = Defs::upgrade_paths(u);
        // The button exists only for kinds that have something to be retrained into. It just opens
        // the retrain window through actions, and does nothing when that hook has not been filled
        // in.
        if (!paths.empty()) {
            QStringList names;
            for (std::string_view p : paths)
                names << uname(p);
            KButton* up = K::small_button("Up", [this, sid, u] {
                if (actions.retrain) actions.retrain(sid, u);
            });
            up->setObjectName("Retrain");
            up->setToolTip("Retrain into: " + names.join(", "));
            row->add(up);
        }
        const bool merc = d && d->merc();
        KButton* minus = K::small_button("-", [this, sid, u, merc] {
            // The count is read at the click, since the garrison may have changed since the row
            // was built. At most ten go at once: 25 men give k = 10, 4 men give 4, and none, or a
            // town that is gone, ends the handler without a question.
            const int have = g_.S.contains(sid) ? g_.S.at(sid).gar.get(u) : 0;
            const int k = std::min(10, have);
            if (k <= 0 || !actions.confirm) return;
            const QString men = fmt("%d %s", k, Defs::units_name(u, k).c_str());
            const QString text =
                merc ? fmt("Send %s away? Hired men do not come back: you would have to hire them again.",
                           men.toUtf8().constData())
                     : fmt("Send %s home to their farms? They will be townsfolk again, and must be trained "
                           "anew to fight.",
                           men.toUtf8().constData());
            // The dialog answers later, so the order is given in a callback that holds its own
            // copies of town, kind and number. The number stays the one the player was asked
            // about. The owner is checked again because the town may have fallen while the
            // question stood open.
            actions.confirm("Send soldiers home?", text, [this, sid, u, k] {
                if (g_.place_owner(sid) == g_.me) g_.dismiss(sid, u, k);
            });
        });
        minus->setObjectName("Dismiss");
        minus->setToolTip("Send up to 10 home to their farms (saves upkeep).");
        row->add(minus);
        if (d) row->setToolTip(qs(d->desc));
        body->add(row);
    }

    const Units allies = g.allied_units(sid);
    if (!allies.empty())
        body->add(K::label(fmt("Friendly soldiers helping: %d", Game::men(allies)), 15, K::C_GOOD, "bold"));
    _wounded_rows(sid);

    body->add(K::sep_line());
    // Each kind's men are weighted by its own upkeep: 10 men at 1 and 5 men at 2 make a food_w of
    // 20. The gold sum is divided by 60 further down for the figure a minute, so a gold_w of 120
    // is shown as 2.0.
    double food_w = 0, gold_w = 0;
    for (const auto& [u, n] : s.gar)
        if (const Defs::UnitDef* d = Defs::unit(u)) {
            food_w += n * d->upk;
            gold_w += n * d->gupk;
        }
    const EconSnap& e = g.econ(sid);
    // What the town makes, less what is eaten and less the upkeep: a rate of 30 with 12 eaten and
    // 10 upkeep leaves 8. Below zero the whole line turns to the warning colour, and exactly zero
    // still counts as enough.
    const double spare = e.rate.get("food") - e.eat - e.upkeep;
    zz::Box* food = K::icon_label("food",
                                  fmt("Soldiers here eat %.1f food a minute  (the town has %s to spare)",
                                      food_w * Game::SOLDIER_EAT, K::fmt_rate(spare).toUtf8().constData()),
                                  15, spare >= 0 ? K::C_INK : K::C_BAD, 22, "bold");
    food->setObjectName("SoldierFood");
    // The sentence is long, and unwrapped it would push the view wider. Wrapping needs the label
    // to take the row's free width, hence the stretch factor.
    if (auto* l = food->findChild<QLabel*>()) {
        l->setWordWrap(true);
        food->box()->setStretchFactor(l, 1);
    }
    food->setToolTip(
        "Soldiers are fed by the town they are stationed in.\nThe more soldiers you keep here, the "
        "more food this town must make - build and upgrade farms,\nor send food by cart. If the "
        "food runs out, soldiers begin to desert.");
    body->add(food);
    if (gold_w > 0)
        body->add(
            K::icon_label("gold", fmt("Paid soldiers cost %.1f gold a minute", gold_w / 60), 15, K::C_INK));
    body->add(K::label(fmt("Militia: %d townsfolk will help defend", g.militia(sid)), 15, K::C_INK2));
}

// Called by _tab_army between the garrison and the upkeep lines. With no wounded it returns before
// adding anything, the separator included, so a healthy town shows no empty section. That early
// return also means the healing lines below have at least one wounded kind to work with.
void PlacePanel::_wounded_rows(const std::string& sid) {
    const Game& g = g_;
    const Units w = g.wounded(sid);
    if (w.empty()) return;
    body->add(K::sep_line());
    zz::Box* head = K::hbox(6);
    head->add(K::icon("medtent", 26));
    head->add(K::label(fmt("WOUNDED: %d", Game::men(w)), 18, K::C_RED, "head"), 1);
    KButton* info = K::small_button("?", [this] {
        if (actions.guide) actions.guide("soldiers");
    });
    info->setToolTip("Open the handbook");
    head->add(info);
    body->add(head);
    QStringList parts;
    for (std::string_view u : Defs::UNIT_ORDER)
        if (const int n = w.get(u); n > 0) parts << fmt("%d %s", n, Defs::units_name(u, n).c_str());
    // Second pass for wounded kinds that UNIT_ORDER does not hold. Without it they would be
    // counted in the heading's total but missing from the list under it.
    for (const auto& [u, n] : w)
        if (std::find(Defs::UNIT_ORDER.begin(), Defs::UNIT_ORDER.end(), u) == Defs::UNIT_ORDER.end())
            parts << fmt("%d %s", n, Defs::units_name(u, n).c_str());
    _add_text(parts.join(", "), K::C_INK, 15);
    // Names the kind used for the time per man. Both times are divided by the pace before they are
    // shown, as elsewhere in the panel: a time of 120 at a pace of 2 is given as 60.
    const std::string next = Game::_next_wounded(w);
    const std::string each = Game::fmt_time(g.heal_time(sid, next) / _pace());
    const std::string all = Game::fmt_time(g.heal_all_time(sid) / _pace());
    // With a tent the line gives the time per man and for all; without one it gives only the
    // total, in the warning colour. The "4 times" is fixed text, not worked out here, so it has to
    // be changed by hand if the healing rule changes.
    QLabel* l =
        g.lvl(sid, "medtent") > 0
            ? _text(fmt("A %s is back on his feet about every %s; all of them in %s.",
                        uname(next).toLower().toUtf8().constData(), each.c_str(), all.c_str()),
                    K::C_INK, 15)
            : _text(fmt("No Medical Tent here: they mend slowly on their own (all of them in %s). Build one "
                        "and they heal 4 times as fast.",
                        all.c_str()),
                    K::C_BAD, 15);
    l->setToolTip(
        "Some of your men who fall in battle are only wounded and are carried home.\nThey heal one by one "
        "and go back to the garrison. A bigger Medical Tent - or more of them - heals faster.");
    body->add(l);
}

// --- the tab "Recruit" -------------------------------------------------------------------------------

void PlacePanel::_tab_recruit() {
    const Game& g = g_;
    const std::string sid = pid;
    _add_text(
        "Every soldier is a peasant from this town (siege engines need 3). Keep your people happy so the "
        "town grows!",
        K::C_INK2, 15);
    const QColor c1 = qc(g.faction_color(g.me)), c2 = qc(g.faction_color2(g.me));
    for (const std::string& u : g.available_units(sid))
        _unit_row(sid, u, c1, c2, false);
    // Both hired kinds are named here and do not come from available_units. _unit_row adds nothing
    // for a kind the definitions do not know, so renaming one of them there would make its row
    // vanish without an error.
    if (g.lvl(sid, "tavern") > 0) {
        _heading("MERCENARIES - arrive at once");
        _unit_row(sid, "sellsword", c1, c2, true);
        _unit_row(sid, "merc_xbow", c1, c2, true);
    } else {
        _add_text("Build an Inn here to hire mercenaries in an emergency.", K::C_INK2, 15);
    }
    // The queue stands under every row it can grow from: a box that came and went above them
    // would move the very button being clicked again.
    const auto& tq = g.S.at(sid).tq;
    if (!tq.empty()) {
        // The signature holds what _train_queue builds in for good: the town, the two colours, and
        // each order's kind and tier in queue order. Men left and times are kept out because the
        // refreshers set them, so the box is reused while an order counts down and made anew when
        // an order is added, removed or changes tier.
        QString sig = QString("train|%1|%2|%3").arg(qs(sid), c1.name(), c2.name());
        for (const TrainOrder& e : tq)
            sig += fmt("|%s:%d", e.u.c_str(), g.tier_of(g.me, e.u));
        _part(sig, [&] { _train_queue(sid, c1, c2); });
    }
}

// Builds one row per order with blank labels and lets the row's refresher write the text, so the
// first showing and later updates share one piece of code. It adds to body and _dyn directly and
// is meant to run inside _part, which keeps both together.
void PlacePanel::_train_queue(const std::string& sid, QColor c1, QColor c2) {
    const Game& g = g_;
    const auto& tq = g.S.at(sid).tq;
    {
        KPanel* box = K::panel(K::C_PARCH2, K::C_WOOD3, 1, 8, 0);
        box->setObjectName("TrainQueue");
        box->inner()->add(K::label("Training", 16, K::C_INK, "bold"));
        for (std::size_t i = 0; i < tq.size(); ++i) {
            const TrainOrder& e = tq[i];
            zz::Box* row = K::hbox(6);
            row->add(_portrait(e.u, 34, c1, c2, g.tier_of(g.me, e.u)));
            zz::Box* col = K::vbox(1);
            QLabel* line = K::label("", 15, K::C_INK, "bold");
            col->add(line);
            QProgressBar* bar = K::progress(0, 1, 8);
            col->add(bar);
            row->add(col, 1);
            QLabel* time = K::label("", 14, K::C_INK2);
            row->add(time);
            // Rows are tied to a place in the queue, not to a particular order. When the first
            // order is done and the rest move up, the refresher and the cancel button of a row
            // both speak of whatever now stands at that place.
            const double idx = double(i);
            KButton* x = K::small_button("x", [this, sid, idx] { g_.cancel_train(sid, idx); });
            x->setToolTip("Cancel");
            row->add(x);
            box->inner()->add(row);
            // Looks the town and the order up anew on each pass and keeps no reference to them, as
            // the town can be lost and the queue can shrink between passes. A row whose place no
            // longer exists leaves its last text alone.
            const auto live = [this, sid, i, line, bar, time] {
                const auto s = g_.S.find(sid);
                if (s == g_.S.end() || i >= s->second.tq.size()) return;
                const TrainOrder& o = s->second.tq[i];
                line->setText(
                    fmt("%d x %s%s", o.n, Defs::unit_name(o.u).c_str(), o.from ? " (retrain)" : ""));
                if (i == 0) {
                    // o.t is the time still needed for the man in training, so each less t is what
                    // has been done. With each = 20, t = 5 and n = 4 the bar stands at 15/20,
                    // three quarters, and the time left is 5 + 20 * 3 = 65 before the pace. An
                    // each of 0 gives an empty bar and no division by zero.
                    const double v = o.each - o.t;
                    bar->setValue(
                        o.each > 0 ? int(std::lround(std::clamp(v / o.each, 0.0, 1.0) * bar->maximum())) : 0);
                    time->setText(qs(Game::fmt_time((o.t + o.each * (o.n - 1)) / _pace())));
                } else {
                    // Orders further back have not started, so they show the full length of their
                    // own training, n times each. The wait for the orders in front is not
                    // included.
                    bar->setValue(0);
                    time->setText(qs(Game::fmt_time(o.each * o.n / _pace())));
                }
            };
            live();
            _dyn.push_back(live);
        }
        body->add(box);
    }
}

// Works out what shapes the row, namely the refusal, the tier and the training time, then leaves
// the building to _unit_parts through _part. An unknown kind is dropped here, which _unit_parts
// relies on, since it uses the definition without a test of its own.
void PlacePanel::_unit_row(const std::string& sid, const std::string& u, QColor c1, QColor c2, bool merc) {
    const Game& g = g_;
    const Defs::UnitDef* d = Defs::unit(u);
    if (!d) return;
    std::string why;
    // The orders' own checks, in their own words.
    why = merc ? merc_check(g, sid, u) : g.unit_check(sid, u);
    const int t = g.tier_of(g.me, u);
    // Training speed divides the time and each level of "drill" takes 5% off: a time of 60 at
    // speed 1.5 with drill 2 is 60 / 1.5 * 0.9 = 36, before the pace. Hired men come at once and
    // get no text.
    const QString each_text = merc ? QString()
                                   : fmt("%s each", Game::fmt_time(d->time / g.train_speed(sid, d->b) *
                                                                   (1 - 0.05 * g.tech("drill")) / _pace())
                                                        .c_str());
    // Everything _unit_parts bakes into its widgets is named here, the refusal included, so a row
    // is remade when the reason changes. The town's goods are left out because the row's refresher
    // reads them anew.
    _part(QString("unit|%1|%2|%3|%4|%5|%6|%7|%8")
              .arg(qs(sid), qs(u), c1.name(), c2.name(), merc ? "m" : "", qs(why), QString::number(t),
                   each_text),
          [&] { _unit_parts(sid, u, c1, c2, merc, why, t, each_text); });
}

void PlacePanel::_unit_parts(const std::string& sid, const std::string& u, QColor c1, QColor c2, bool merc,
                             const std::string& why, int t, const QString& each_text) {
    const Defs::UnitDef* d = Defs::unit(u);
    zz::Box* row = K::hbox(6);
    row->setObjectName(qs("Unit_" + u));
    QWidget* pic = _portrait(u, 48, c1, c2, t);
    if (!why.empty()) {
        auto* fx = new QGraphicsOpacityEffect(pic);
        fx->setOpacity(0.45);
        pic->setGraphicsEffect(fx);
    }
    row->add(pic);
    zz::Box* col = K::vbox(1);
    QString name = qs(d->name);
    if (t > 1) name += fmt("  (Tier %s)", Defs::roman(t).c_str());
    QLabel* nl = K::label(name, 15, why.empty() ? K::C_INK : K::C_INK2, "bold");
    // With the Ignored policy the name's own length no longer counts towards the width of the row,
    // so a long name cannot widen the panel. The minimum keeps a readable piece of it.
    nl->setMinimumWidth(K::u(60));
    nl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->add(nl);
    col->add(_text(qs(stat_line(u, t)), K::C_INK2, 13));
    zz::Box* cost_area = K::hbox(0);
    cost_area->setObjectName("CostArea");
    col->add(cost_area);
    if (!why.empty()) {
        QLabel* r = _text(qs(why), K::C_BAD, 13);
        r->setObjectName("Refusal");
        col->add(r);
    }
    row->add(col, 1);

    zz::Box* right = K::vbox(2);
    // Two amounts a line keep the row narrow enough for the panel.
    zz::Box* btns = K::vbox(3);
    zz::Box* line = nullptr;
    std::vector<int> amounts = merc ? std::vector<int>{5, 10} : std::vector<int>{1, 5, 10, 25};
    // Siege engines replace either list of amounts, hired or trained, with smaller steps.
    if (d->cls == "siege") amounts = {1, 2};
    std::vector<std::pair<int, KButton*>> buttons;
    for (const int n : amounts) {
        KButton* b = _guarded(merc ? fmt("Hire %d", n) : fmt("+%d", n), [this, sid, u, n, merc] {
            return merc ? g_.hire_mercs(sid, u, n) : g_.train(sid, u, n);
        });
        b->setObjectName(qs("Train_" + std::to_string(n)));
        if (!why.empty()) {
            b->setEnabled(false);
            b->setToolTip(qs(why));
        }
        // A new line starts when the number of buttons already made is even: 1, 5, 10, 25 become
        // two lines of two, while 5, 10 fit on one. The count is taken before the new button is
        // added.
        if (!line || buttons.size() % 2 == 0) {
            line = K::hbox(3);
            line->align_end();
            btns->add(line);
        }
        line->add(b);
        buttons.emplace_back(n, b);
    }
    right->add(btns);
    if (!merc) {
        QLabel* tl = K::label(each_text, 13, K::C_INK2);
        right->add(tl);
        right->box()->setAlignment(tl, Qt::AlignRight);
    }
    row->add(right);
    row->setToolTip(qs(d->desc));
    body->add(row);

    const Goods one = d->cost.goods();
    const bool refused = !why.empty();
    // The cost row is kept current even for a refused kind, but its buttons stay disabled as
    // built. Otherwise each button is tested against the price of its full number, so with 30 gold
    // a man "+5" needs 150 and can be off while "+1" is on. Hired men are tested on the lord's
    // gold alone, trained men on all the goods of this town.
    const auto live = [this, sid, one, refused, merc, buttons, cost_area] {
        const Game& g = g_;
        if (!g.S.contains(sid)) return;
        _cost_into(cost_area, one, _have(sid));
        if (refused) return;
        for (const auto& [n, b] : buttons) {
            const Goods all = one * n;
            b->setEnabled(merc ? g.can_afford(g.me, Goods{{all.gold(), 0, 0, 0, 0, 0}})
                               : g.can_pay(sid, all));
        }
    };
    live();
    _dyn.push_back(live);
}

} // namespace zz
