// PlacePanel: the own town view (header, figures, goods strip, tabs) and the tab "Town": the
// building queue, the defences, the wall repair, the plots and the people's policies.
#include <algorithm>
#include <cmath>
#include <memory>

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include "core/counted.h"
#include "core/defs.h"
#include "core/game.h"
#include "ui/custom_draw.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/panel_text.h"
#include "ui/place_panel.h"

namespace zz {

namespace {

// Edits a copy of the label's palette and sets it back, as a change to the copy alone would not
// reach the widget. Only WindowText changes, the role a QLabel draws its text with.
void set_col(QLabel* l, const QColor& c) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

// Scales v of mx to the bar's own maximum, so callers may pass any unit. On a bar with maximum
// 1000, v 30 of mx 120 gives 0.25 and the value 250. An mx of zero or less shows an empty bar
// instead of dividing by it.
void set_bar(QProgressBar* bar, double v, double mx) {
    const double f = mx > 0 ? std::clamp(v / mx, 0.0, 1.0) : 0.0;
    // lround has no usable result for a value that is not finite, so such a value empties the bar.
    bar->setValue(std::isfinite(f) ? int(std::lround(f * bar->maximum())) : 0);
}

// A key that Defs does not know is shown as it is, so the label still says something.
QString bname(std::string_view b) {
    const Defs::BuildingDef* d = Defs::building(b);
    return d ? qs(d->name) : qs(b);
}

} // namespace

// Describes a building at level l in one line. An unknown key gives an empty string, and so does a
// known one with neither a product nor a branch in the chain below.
std::string PlacePanel::effect_text(const std::string& b, int l, const std::string&) {
    const Defs::BuildingDef* d = Defs::building(b);
    if (!d) return "";
    QString t;
    // Producers are handled first and return early, so the chain further down serves only
    // buildings without a product. Output and workers grow in step with the level: a rate of 2.0
    // and 3 workers read as +8.0 and 12 workers at level 4.
    if (!d->product().empty()) {
        t = fmt("+%.1f %s a minute with %s", d->rate() * l,
                qs(Defs::res_name(d->product())).toLower().toUtf8().constData(),
                counted(d->workers() * l, "worker", "workers").c_str());
        if (b == "charcoal") t += fmt(" (burns %.1f wood)", d->eaten().get("wood") * l);
        // The range is halved on its way into the text: a harbour_range of 100 reads as 50 km.
        if (b == "harbour")
            t += fmt(", +%.1f gold. Ships carry %d men up to %d km", 1.5 * l, Defs::harbour_cap(l),
                     Defs::harbour_range(l) / 2);
        return t.toStdString();
    }
    // One and a half tiers for each level, rounded down and held at 15. Level 3 gives 4, level 5
    // gives 7 and level 10 gives 15, so the cap first matters at level 11.
    const auto tier_word = [l] { return Defs::roman(std::min(15, int(std::floor(l * 1.5)))); };
    if (b == "house")
        t = fmt("Room for %d more people", 10 * l);
    else if (b == "storehouse")
        t = fmt("+%d storage for every good", 300 * l);
    else if (b == "market")
        t = fmt("+%.1f gold a minute, %d carts, sell goods", 1.5 * l, 1 + 2 * l);
    else if (b == "church")
        t = fmt("+%.1f happiness, honour every minute", 2.5 * l);
    else if (b == "tavern")
        t = fmt("+%.1f happiness, hire mercenaries", 2.5 * l);
    else if (b == "smithy")
        t = fmt("All your soldiers %d%% stronger", 2 * l);
    else if (b == "medtent")
        t = fmt("The wounded heal %.1f times as fast as with no tent",
                (1 + Defs::HEAL_STEP * (l - 1)) / Defs::HEAL_BARE);
    else if (b == "barracks")
        t = fmt("Better foot soldiers, upgrade tiers to %s, training %d%% quicker", tier_word().c_str(),
                6 * l);
    else if (b == "range")
        t = fmt("Better archers, upgrade tiers to %s, training %d%% quicker", tier_word().c_str(), 6 * l);
    else if (b == "stables")
        t = fmt("Better horsemen, upgrade tiers to %s, training %d%% quicker", tier_word().c_str(), 6 * l);
    else if (b == "workshop")
        t = fmt("Siege engines, upgrade tiers to %s, building %d%% quicker", tier_word().c_str(), 6 * l);
    else if (b == "keep")
        t = fmt("+%d plot, buildings up to level %d, stronger defence", 1, std::min(10, 2 * l));
    else if (b == "walls")
        t = fmt("%d pieces of %s to build, defence x%.2f", 40 + 16 * l,
                qs(Defs::lvl_name("walls", l)).toLower().toUtf8().constData(), Defs::wall_mult(l));
    else if (b == "towers")
        t = fmt("%s to place: each shoots attackers and holds 8 archers",
                counted(l, "tower", "towers").c_str());
    else if (b == "moat")
        t = fmt("%d squares of moat to dig: attackers wade at half speed", 24 * l);
    else if (b == "pits")
        t = fmt("%d hidden killing pits to place", 10 * l);
    else if (b == "oil")
        t = fmt("%d oil pots for your walls, burning %d%% hotter", 2 * l, 40 * l);
    return t.toStdString();
}

// --- the own town view ---------------------------------------------------------------------------

void PlacePanel::_build_town() {
    const Game& g = g_;
    // A copy, because the callbacks below are stored and run later: they must keep to the town
    // this view was built for, even when pid has moved on.
    const std::string sid = pid;
    const auto& info = g.SET.at(sid);
    const QString kind = cap_first(qs(info.tier));
    const bool seat = g.P().seat == sid;
    _header(g.P().arms, qs(g.sname(sid)), _seat_sub(sid, kind, seat ? "  -  your seat" : ""));

    // "Back" is offered only while the open town view shows this very town; with another town open
    // the player still gets "Enter Town". The null tests must come first, since both gs and
    // town_view are dereferenced here.
    if (gs && gs->in_town() && gs->town_view && gs->town_view->property("sid").toString() == qs(sid)) {
        _part("leave", [&] {
            body->add(K::accent_button(
                "Back to the World Map",
                [this] {
                    // The click comes long after the button was made, so gs is tested again here.
                    if (gs) gs->leave_town();
                },
                0, K::C_BLUE));
        });
    } else {
        // The id is part of the signature because the callback captures it. The "leave" part has
        // none, as its callback is the same for every town.
        _part("enter|" + qs(sid), [&] {
            KButton* enter = K::accent_button(
                "Enter Town",
                [this, sid] {
                    if (gs) Q_EMIT gs->request_settlement(qs(sid));
                },
                0, K::C_GREEN);
            enter->setObjectName("EnterTown");
            enter->setToolTip("See this town up close in 3D and build on its plots.");
            body->add(enter);
        });
    }
    // These two signatures name the town but none of its numbers. Changing numbers are written
    // into the labels by the closures that both methods put in _dyn.
    _part("figures|" + qs(sid), [&] { _figures(sid); });
    _part("goods|" + qs(sid), [&] { _goods_strip(sid); });

    _tabs({{"town", "Town"},
           {"army", "Army"},
           {"recruit", "Recruit"},
           {"research", "Research"},
           {"trade", "Carts"}});
    // A tab name that matches none of these falls through to the tab "Town".
    if (tab == "army")
        _tab_army();
    else if (tab == "recruit")
        _tab_recruit();
    else if (tab == "research")
        _tab_research();
    else if (tab == "trade")
        _tab_trade();
    else
        _tab_town();
}

// Creates the labels empty and leaves the filling to one closure, which runs once at the end and
// is then kept in _dyn. First fill and later updates thus share the same code.
void PlacePanel::_figures(const std::string& sid) {
    // Four live figures in two columns.
    zz::Box* figs = K::vbox(2);
    zz::Box* r1 = K::hbox(8);
    zz::Box* r2 = K::hbox(8);
    // Returns the cell for the tooltip and the label for the text. The label is the first QLabel
    // that findChild meets, so this relies on icon_label putting no other QLabel ahead of its
    // text.
    const auto fig = [](zz::Box* row, const std::string& ic) {
        zz::Box* cell = K::icon_label(ic, "", 16, K::C_INK, 22, "bold");
        cell->box()->addStretch(1);
        row->add(cell, 1);
        return std::pair<zz::Box*, QLabel*>(cell, cell->findChild<QLabel*>());
    };
    auto [pop_c, pop_l] = fig(r1, "pop");
    auto [hap_c, hap_l] = fig(r1, "happy");
    auto [men_c, men_l] = fig(r2, "men");
    auto [wk_c, wk_l] = fig(r2, "worker");
    figs->add(r1);
    figs->add(r2);
    body->add(figs);
    pop_c->setToolTip("Peasants live in houses. They work the farms and workshops, and become your "
                      "soldiers.\nHappy, well-fed towns grow. Build Houses for more room.");
    // The captures with "=" make plain pointer copies of the structured bindings, which C++ before
    // C++20 does not let a lambda capture by name.
    const auto figures = [this, sid, pop_l = pop_l, hap_l = hap_l, hap_c = hap_c, men_l = men_l,
                          men_c = men_c, wk_l = wk_l, wk_c = wk_c] {
        const Game& g = g_;
        const auto s = g.S.find(sid);
        // A stored closure can outlive the town's entry in g.S. Then the labels keep their last
        // text; at() would throw instead.
        if (s == g.S.end()) return;
        const EconSnap& e = g.econ(sid);
        pop_l->setText(fmt("People: %d / %d", int(s->second.pop), g.pop_cap(sid)));
        const int hap = int(s->second.hap);
        hap_l->setText(fmt("Happiness: %d%%  (-> %d%%)", hap, int(e.hap_target)));
        // Green from 50, red below 30, amber between. The test uses the whole number that is
        // shown, so 49.9 reads 49% and is amber, and text and colour agree.
        set_col(hap_l, hap >= 50 ? K::C_GOOD : hap < 30 ? K::C_BAD : QColor("#9a6a10"));
        QString tip = fmt("Happiness moves towards %d%%:", int(e.hap_target));
        // Each part is rounded by itself while the target is cut to a whole number, so the lines
        // need not add up exactly: two parts of 2.4 show as +2 each though together they make 4.8.
        for (const auto& [label, amt] : e.hap_parts)
            tip += fmt("\n  %+d  %s", int(std::lround(amt)), label.c_str());
        tip += "\nHappy people work harder and the town grows. Below 16% they may REVOLT!";
        hap_c->setToolTip(tip);
        men_l->setText(fmt("Soldiers: %d", Game::men(s->second.gar)));
        men_c->setToolTip(fmt("Defence strength: %d", int(g.defence_power(sid))));
        wk_l->setText(fmt("Workers: %d%%", int(e.fill * 100)));
        // The limit is just under 1, so a tiny shortfall is not painted red: 0.995 reads 99% and
        // is still green, 0.98 is red.
        set_col(wk_l, e.fill >= 0.99 ? K::C_GOOD : K::C_BAD);
        wk_c->setToolTip(fmt("Farms and workshops here need %d workers; you have %d people.\nBuildings "
                             "without enough workers make less.",
                             e.need, int(s->second.pop)));
    };
    figures();
    _dyn.push_back(figures);
}

// Makes one cell for each good in LOCAL_RES and remembers its widgets in a list. The closure takes
// its own copy of that list, so it can fill the cells after this method has returned.
void PlacePanel::_goods_strip(const std::string& sid) {
    zz::Box* strip = K::hbox(4);
    strip->setObjectName("GoodsStrip");
    // Ties a good to the widgets that show it. The pointers do not own them, so the closure that
    // holds these cells must not run once the strip is gone.
    struct Cell {
        std::string k;
        QWidget* w;
        QLabel* amt;
        QLabel* rate;
    };
    std::vector<Cell> cells;
    for (std::string_view k : Game::LOCAL_RES) {
        zz::Box* c = K::vbox(0);
        c->setObjectName(qs(k));
        zz::Box* top = K::hbox(3);
        top->add(K::icon(std::string(k), 22));
        QLabel* a = K::label("", 16, K::C_INK, "bold");
        top->add(a);
        c->add(top);
        QLabel* r = K::label("", 13, K::C_GOOD);
        c->add(r);
        strip->add(c, 1);
        cells.push_back({std::string(k), c, a, r});
    }
    body->add(strip);
    const auto goods = [this, sid, cells] {
        const Game& g = g_;
        const auto s = g.S.find(sid);
        // Once the town has another owner the strip is no longer updated, so the player does not
        // follow the new owner's stock.
        if (s == g.S.end() || s->second.owner != g.me) return;
        const EconSnap& e = g.econ(sid);
        const int cap = g.store_cap(sid);
        for (const Cell& c : cells) {
            const double have = g.stock_of(sid, c.k);
            // Stock is a fraction and may stop a little short of the cap, so the last unit already
            // counts as full: with a cap of 800, 799.3 is full and 798.9 is not.
            const bool full = have >= cap - 1;
            c.amt->setText(qs(Game::fmt_num(have)));
            set_col(c.amt, full ? QColor("#b0401a") : K::C_INK);
            double rate = e.rate.get(c.k);
            // Food is shown net of what is eaten: 20 made, 12.5 for the people and 3 for the
            // soldiers leave +4.5. The other goods show their rate unchanged.
            if (c.k == "food") rate -= e.eat + e.upkeep;
            c.rate->setText(K::fmt_rate(rate));
            set_col(c.rate, rate >= 0 ? K::C_GOOD : K::C_BAD);
            QString tip = fmt("%s here: %d / %d", std::string(Defs::res_name(c.k)).c_str(), int(have), cap);
            if (c.k == "food") tip += fmt("\nPeople eat %.1f and soldiers %.1f a minute.", e.eat, e.upkeep);
            if (full) tip += "\nFULL! Build a Storehouse or send goods away by cart.";
            c.w->setToolTip(tip);
        }
    };
    goods();
    _dyn.push_back(goods);
}

// --- the tab "Town" --------------------------------------------------------------------------------

void PlacePanel::_tab_town() {
    const std::string sid = pid;
    _heading("DEFENCES");
    _repair_box(sid);
    // These stand on no plot, so the index is -1, and the key is at the same time the name of the
    // building.
    for (const char* k : {"keep", "walls", "towers"})
        _building_row(sid, k, -1, k);
    // Moat, pits, oil and the castle view are offered only from Walls level 1; before that a hint
    // takes their place.
    if (g_.lvl(sid, "walls") > 0) {
        for (const char* k : {"moat", "pits", "oil"})
            _building_row(sid, k, -1, k);
        _part("castle|" + qs(sid), [&] {
            KButton* castle = K::accent_button(
                "Build the Zizuze && Post Troops...", // "&&" shows one ampersand, not a shortcut
                [this, sid] {
                    if (gs) gs->open_castle(qs(sid));
                },
                0, K::C_BLUE);
            castle->setToolTip("Lay out your walls, towers, gatehouse, moat and pits yourself, and stand "
                               "your men where you want them.");
            body->add(castle);
        });
    } else {
        _add_text("Build Walls to start your castle: then you can lay out walls and towers yourself, post "
                  "troops on them, and add a moat, killing pits and boiling oil.",
                  K::C_INK2, 15);
    }

    // The plots as the world holds them: building the view never writes to the world.
    const auto& slots = g_.S.at(sid).slots;
    int used = 0;
    for (const Plot& p : slots)
        used += p.free() ? 0 : 1;
    _heading(fmt("PLOTS  (%d of %d used)", used, int(slots.size())));
    // The row gets the plot's real index, not a running number, because orders and demolition
    // address the plot by it. With plots 0 and 2 in use the rows are for 0 and 2.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].free()) _building_row(sid, "slot", int(i), slots[i].b);
    const int free_n = int(slots.size()) - used;
    if (free_n > 0) {
        // The button's text holds the count, so the count belongs in the signature: using up a
        // plot gives a new signature and with it a new text.
        _part(fmt("empty|%s|%d", sid.c_str(), free_n), [&] {
            KButton* b = K::button(fmt("Build on an empty plot (%d free)...", free_n), [this, sid] {
                const auto s = g_.S.find(sid);
                if (s == g_.S.end()) return;
                // The free plot is looked up on the click, since the plots may have changed after
                // the button was made. The menu opens for the first free one, and nothing happens
                // if none is left.
                for (std::size_t i = 0; i < s->second.slots.size(); ++i)
                    if (s->second.slots[i].free()) {
                        if (actions.build_menu) actions.build_menu(sid, int(i));
                        return;
                    }
            });
            b->setObjectName("BuildEmpty");
            body->add(b);
        });
    } else {
        _add_text("Every plot is used. Upgrade the Keep for more plots, or pull down a building.", K::C_INK2,
                  15);
    }

    _part("sep", [&] { body->add(K::sep_line()); });
    _heading("THE PEOPLE");
    std::vector<QString> rations, work;
    for (std::string_view n : Defs::RATIONS)
        rations.push_back(qs(n));
    for (std::string_view n : Defs::WORK)
        work.push_back(qs(n));
    // The tooltips are matched to the names by position, so their order must follow Defs::RATIONS.
    // The same position is what set_policy receives. The row for work below depends on Defs::WORK
    // in the same way.
    _policy_row(sid, "rations", "Food", rations,
                {"Half: people eat half, -15 happiness", "Normal", "Extra: +50% food eaten, +10 happiness",
                 "Double: food x2, +18 happiness"});
    _policy_row(
        sid, "work", "Work", work,
        {"Rest days: -20% goods, +10 happiness", "Normal hours", "Long hours: +25% goods, -12 happiness"});
    // Last, so that the builders' box coming and going never moves a button above it.
    _queue_box(sid);
}

// The signature lists building and level of each order, as in "queue|t1|house:2|market:1", so an
// order added, finished or cancelled changes it. Progress is left out on purpose, as the closure
// in _queue_rows moves the bar without new widgets. With no orders there is no box.
void PlacePanel::_queue_box(const std::string& sid) {
    const auto& bq = g_.S.at(sid).bq;
    if (bq.empty()) return;
    QString sig = "queue|" + qs(sid);
    for (const BuildOrder& e : bq)
        sig += fmt("|%s:%d", e.b.c_str(), e.l);
    _part(sig, [&] { _queue_rows(sid); });
}

// The builders work on the front order only, so just the first row gets a moving bar, a time and
// "Hurry"; the rows behind it say "waiting". Each row can be cancelled.
void PlacePanel::_queue_rows(const std::string& sid) {
    const auto& bq = g_.S.at(sid).bq;
    KPanel* box = K::panel(K::C_PARCH2, K::C_WOOD3, 1, 8, 0);
    box->setObjectName("BuildQueue");
    box->inner()->add(K::label("Builders at work", 16, K::C_INK, "bold"));
    for (std::size_t i = 0; i < bq.size(); ++i) {
        const BuildOrder& e = bq[i];
        zz::Box* row = K::hbox(6);
        row->add(K::icon(bicon(e.b), 26));
        zz::Box* col = K::vbox(1);
        col->add(K::label(QString("%1 -> %2").arg(bname(e.b), qs(Defs::lvl_name(e.b, e.l))), 15, K::C_INK,
                          "bold"));
        QProgressBar* bar = K::progress(0, 1, 8);
        col->add(bar);
        row->add(col, 1);
        QLabel* time = K::label(i == 0 ? "" : "waiting", 14, K::C_INK2);
        row->add(time);
        if (i == 0) {
            KButton* hurry = K::small_button("Hurry", [this, sid] {
                // When _rushed() returns true the click ends here and rush_build is not called.
                if (_rushed()) return;
                _toast_err(g_.rush_build(sid));
            });
            hurry->setObjectName("Hurry");
            hurry->setToolTip("Pay gold to finish this at once.");
            row->add(hurry);
            const auto live = [this, sid, bar, time, hurry] {
                const Game& g = g_;
                const auto s = g.S.find(sid);
                // The queue can run empty while this closure is still stored, and front() on an
                // empty queue is undefined.
                if (s == g.S.end() || s->second.bq.empty()) return;
                // Read anew on each run. A reference to the order the row was built from could
                // dangle after the queue has changed.
                const BuildOrder& f = s->second.bq.front();
                // t is the time left and tot the whole, so the difference is the work done: tot
                // 120 with t 90 fills a quarter.
                set_bar(bar, f.tot - f.t, f.tot);
                // Dividing by the pace turns the order's time into the time the player waits: 90
                // at pace 2 shows as 45.
                time->setText(qs(Game::fmt_time(f.t / _pace())));
                const int price = g.rush_cost(sid);
                hurry->setText(fmt("Hurry %dg", price));
                // Each run starts from an enabled button and marks it short again only if gold is
                // below the price, so it recovers once there is enough. A missing faction entry
                // counts as short.
                hurry->setEnabled(true);
                K::cant_pay(hurry, "");
                const auto fac = g.F.find(g.me);
                if (fac == g.F.end() || fac->second.res.gold() < price) K::cant_pay_gold(hurry, price);
            };
            live();
            _dyn.push_back(live);
        }
        // The order is cancelled by its place in the queue, fixed when the row is made. This holds
        // because a changed queue gets a new signature in _queue_box, and so new rows.
        const double idx = double(i);
        KButton* x = K::small_button("x", [this, sid, idx] { g_.cancel_build(sid, idx); });
        x->setToolTip("Cancel");
        row->add(x);
        box->inner()->add(row);
    }
    body->add(box);
}

QWidget* PlacePanel::_level_dots(int cur, int mx) const {
    auto* d = K::custom(
        [cur, mx](QPainter& p, QSize s) {
            p.setRenderHint(QPainter::Antialiasing, true);
            // Each dot takes 10 units of width, plus 2 for the edges, and k turns units into
            // pixels. With mx 5 that is 52 units; at 104 pixels k is 2 and the third dot sits at
            // 26 * 2 = 52, the exact middle.
            const double k = s.width() / (10.0 * mx + 2);
            for (int i = 0; i < mx; ++i) {
                p.setBrush(i < cur ? K::C_GOLD : QColor(0, 0, 0, 25));
                // The outline shrinks with the dots but stays at least 0.6 wide, so that it
                // remains visible in a small widget.
                p.setPen(QPen(K::C_INK2, std::max(0.6, 0.8 * k)));
                p.drawEllipse(QPointF((i * 10 + 6) * k, s.height() / 2.0), 3.6 * k, 3.6 * k);
            }
        },
        QSize(10 * mx + 2, 14));
    d->setFixedSize(K::u(10 * mx + 2), K::u(14));
    d->setObjectName("LevelDots");
    d->setProperty("cur", cur);
    d->setProperty("max", mx);
    return d;
}

// Works out level, limit and tooltip, and puts all three into the signature. When one of them
// changes the row is built anew, which is why _building_parts can treat them as fixed. A building
// unknown to Defs gets no row.
void PlacePanel::_building_row(const std::string& sid, const std::string& key, int i, const std::string& b) {
    const Game& g = g_;
    const Defs::BuildingDef* d = Defs::building(b);
    if (!d) return;
    const bool plot = key == "slot";
    // A plot is asked for by index, since the same building may stand on several plots. The fixed
    // works are found by their key.
    const int cur = plot ? g.plot_level(sid, i) : g.lvl(sid, key);
    const bool main_seat = g.SET.at(sid).main;
    // Keep and Walls have a limit that depends on the town: 5 in a main seat, 3 elsewhere. The
    // rest take the limit of their definition.
    const int mx = (key == "keep" || key == "walls") ? (main_seat ? 5 : 3) : d->max;
    QString tip = qs(d->desc);
    if (cur > 0) tip += "\n\nNow: " + qs(effect_text(b, cur, sid));
    _part(fmt("building|%s|%s|%d|%s|%d|%d|", sid.c_str(), key.c_str(), i, b.c_str(), cur, mx) + tip,
          [&] { _building_parts(sid, key, i, b, cur, mx, tip); });
}

// Lays out the widgets once, then lets one closure choose the state of the row. It tests in this
// order: already in the queue, at the limit, forbidden by build_check, affordable, too expensive.
// The first that fits decides button and tooltips.
void PlacePanel::_building_parts(const std::string& sid, const std::string& key, int i, const std::string& b,
                                 int cur, int mx, const QString& tip) {
    const bool plot = key == "slot";
    zz::Box* row = K::hbox(6);
    row->setObjectName(qs("Row_" + (plot ? key + std::to_string(i) : key)));
    row->setProperty("building", qs(b));
    row->add(K::icon(bicon(b), 30));
    zz::Box* col = K::vbox(1);
    zz::Box* name = K::hbox(6);
    name->add(K::label(bname(b), 16, K::C_INK, "bold"));
    name->add(_level_dots(cur, mx));
    name->box()->addStretch(1);
    col->add(name);
    QLabel* state = K::label(cur == 0 ? "Not built" : qs(Defs::lvl_name(b, cur)), 14, K::C_INK2);
    state->setObjectName("BuildState");
    state->setWordWrap(true);
    col->add(state);
    zz::Box* cost_area = K::hbox(0);
    cost_area->setObjectName("CostArea");
    col->add(cost_area);
    row->add(col, 1);

    const QString word = cur == 0 ? "Build" : "Upgrade";
    KButton* btn = _guarded(
        word, [this, sid, key, i, b] { return g_.start_build(sid, key, i, b); }, 76);
    btn->setObjectName("BuildButton");
    row->add(btn);
    // Only a building standing on a plot can be pulled down, so Keep, Walls and the other fixed
    // works have no such button.
    if (plot && cur > 0) {
        const QString n = bname(b);
        KButton* x = K::small_button("x", [this, sid, i, n] {
            // With no confirm handler set nothing is demolished: the deed happens only in the
            // callback handed to it.
            if (!actions.confirm) return;
            actions.confirm(
                fmt("Pull down %s?", n.toUtf8().constData()),
                fmt("Demolish the %s to free the plot? You get nothing back.", n.toUtf8().constData()),
                [this, sid, i] {
                    g_.demolish(sid, i);
                    rebuild();
                });
        });
        x->setObjectName("Demolish");
        x->setToolTip("Demolish");
        row->add(x);
    }
    row->setToolTip(tip);

    const auto live = [this, sid, key, i, b, cur, mx, tip, word, row, btn, cost_area, state] {
        const Game& g = g_;
        const auto s = g.S.find(sid);
        if (s == g.S.end()) return;
        // While the builders have this in hand the row says how far they are, and offers no
        // second order to pay for.
        const auto say = [state](const QString& t) {
            if (state->text() != t) state->setText(t);
        };
        const auto& bq = s->second.bq;
        // Orders for plots share the key "slot", so the index must match too; otherwise an order
        // on plot 2 would block the row of plot 3. For the fixed works the key alone is enough.
        const auto job = std::find_if(bq.begin(), bq.end(), [&](const BuildOrder& e) {
            return e.k == key && (key != "slot" || e.i == i);
        });
        if (job != bq.end()) {
            const QString built = qs(Defs::lvl_name(b, cur));
            if (job == bq.begin()) {
                // Cut down, not rounded, so 99.9 still reads 99% and 100% appears only when no
                // time is left. A total of zero shows 0% instead of dividing by it.
                const int pct =
                    job->tot > 0 ? int(std::clamp((job->tot - job->t) / job->tot, 0.0, 1.0) * 100) : 0;
                say((cur == 0 ? QString("Being built") : built + " - upgrading") + QString(": %1%").arg(pct));
            } else {
                say(cur == 0 ? QString("Waiting for the builders") : built + " - upgrade waiting");
            }
            _cost_into(cost_area, Goods{}, Goods{});
            btn->setEnabled(false);
            btn->setText("At work");
            btn->setToolTip("The builders are at work on this. Order the next level once they are done.");
            // An earlier run may have left the tooltip with cost and time of the next level, so
            // the plain one is put back.
            row->setToolTip(tip);
            return;
        }
        say(cur == 0 ? QString("Not built") : qs(Defs::lvl_name(b, cur)));
        const std::string why = g.build_check(sid, key, i, b);
        const int next = g.build_next_level(sid, key, i);
        const Defs::BuildingDef* d = Defs::building(b);
        // Has to come before the cost, time and effect of the next level are looked up, as there
        // is nothing to offer past the limit. Both limits count: a Keep outside the main seat has
        // mx 3, so a next level of 4 reads "Max" even if its definition goes higher.
        if (next > mx || (d && next > d->max)) {
            _cost_into(cost_area, Goods{}, Goods{});
            btn->setEnabled(false);
            btn->setText("Max");
            row->setToolTip(tip);
            btn->setToolTip("");
            return;
        }
        btn->setText(word);
        const Goods cost = Defs::building_cost(b, next).goods();
        _cost_into(cost_area, cost, _have(sid));
        const QString row_tip =
            tip + "\n\n" +
            fmt("Next: %s - %s", Defs::lvl_name(b, next).c_str(), effect_text(b, next, sid).c_str()) + "\n" +
            fmt("Time: %s", Game::fmt_time(Defs::building_time(b, next) / _pace()).c_str());
        row->setToolTip(row_tip);
        // The rule that forbids the order is named before the price. "Not enough resources"
        // therefore appears only when goods are all that is missing. Cost and row tooltip are
        // already set, so the player sees them in each of the three cases.
        if (!why.empty()) {
            btn->setEnabled(false);
            btn->setToolTip(qs(why));
        } else if (g.can_pay(sid, cost)) {
            btn->setEnabled(true);
            btn->setToolTip(row_tip);
        } else {
            btn->setEnabled(false);
            btn->setToolTip("Not enough resources here.");
        }
    };
    live();
    _dyn.push_back(live);
    body->add(row);
}

// Shows one of two faces: a progress bar while a repair runs, or else the button with its cost and
// time. The choice is made when the box is built, so starting a repair needs a rebuild to switch
// over.
void PlacePanel::_repair_box(const std::string& sid) {
    const Game& g = g_;
    const double dmg = g.wall_damage(sid);
    // Written as a negation so that a damage value that is not a number also leaves the box out.
    if (!(dmg > 0)) return;
    KPanel* box = K::panel(K::C_PARCH, K::C_BAD, 2, 8, 0);
    box->setObjectName("RepairBox");
    zz::Box* head = K::hbox(6);
    head->add(K::icon("warning", 24));
    QLabel* title =
        K::label(fmt("THE WALLS ARE DAMAGED  (%d%%)", int(std::lround(dmg * 100))), 16, K::C_BAD, "bold");
    head->add(title, 1);
    box->inner()->add(head);
    QLabel* t =
        _text("Broken walls protect far less, and the next attacker finds the breaches already made. A "
              "town you take keeps all its buildings - but you must mend what the assault broke.",
              K::C_INK, 15);
    box->inner()->add(t);
    if (g.S.at(sid).rep) {
        QProgressBar* bar = K::progress(0, 1, 8);
        QLabel* line = K::label("", 15, K::C_INK, "bold");
        zz::Box* work = K::vbox(0);
        work->add(bar);
        work->add(line);
        work->box()->addStretch(1);
        // As tall as the order it took the place of, so the rows under the box stay where the
        // click on "Repair the Walls" left them.
        const std::unique_ptr<KButton> order(K::accent_button("Repair the Walls", {}, 0, K::C_GREEN));
        // Neither this label nor the button above is ever shown. They have no parent to delete
        // them, so unique_ptr does it when the block ends.
        const std::unique_ptr<QLabel> takes(K::label("Takes", 14, K::C_INK2));
        // Polishing applies style and font, which Qt otherwise does only when a widget is first
        // shown. Without it the size hints could be those of an unstyled widget, and the reserved
        // height would be off.
        order->ensurePolished();
        takes->ensurePolished();
        work->setMinimumHeight(order->sizeHint().height() + takes->sizeHint().height());
        box->inner()->add(work);
        const auto live = [this, sid, bar, line, title] {
            const Game& g = g_;
            const auto s = g.S.find(sid);
            // rep becomes empty when the masons finish, and the lines below dereference it, so a
            // late run must stop here.
            if (s == g.S.end() || !s->second.rep) return;
            set_bar(bar, s->second.rep->tot - s->second.rep->t, s->second.rep->tot);
            line->setText(
                fmt("Masons at work - done in %s", Game::fmt_time(s->second.rep->t / _pace()).c_str()));
            title->setText(fmt("THE WALLS ARE DAMAGED  (%d%%)", int(std::lround(g.wall_damage(sid) * 100))));
        };
        live();
        _dyn.push_back(live);
    } else {
        const Goods cost = g.repair_cost(sid);
        zz::Box* row = K::hbox(8);
        KButton* go = K::accent_button(
            "Repair the Walls",
            [this, sid] {
                // An empty answer means the work has begun; any other text is the reason it has
                // not. The rebuild follows in both cases and, on success, swaps the button for the
                // masons' bar.
                const std::string why = g_.start_repair(sid);
                if (!why.empty()) _toast_err(why);
                rebuild();
            },
            0, K::C_GREEN);
        go->setObjectName("RepairWalls");
        row->add(go);
        row->add(K::cost_row(cost, _have(sid), 15));
        row->box()->addStretch(1);
        box->inner()->add(row);
        box->inner()->add(
            K::label(fmt("Takes %s", Game::fmt_time(g.repair_time(sid) / _pace()).c_str()), 14, K::C_INK2));
        // Tests the same cost that the row beside the button shows, so the two agree until the
        // next rebuild.
        const auto live = [this, sid, cost, go] {
            if (g_.S.contains(sid)) go->setEnabled(g_.can_pay(sid, cost));
        };
        live();
        _dyn.push_back(live);
    }
    body->add(box);
}

// Draws one button for each name and marks the one in force. The position in names is the value of
// the policy: it is compared with the current setting and sent to set_policy. The signature
// includes the current value, so a new choice moves the mark.
void PlacePanel::_policy_row(const std::string& sid, const std::string& key, const QString& label_text,
                             const std::vector<QString>& names, const std::vector<QString>& tips) {
    const Settlement& s = g_.S.at(sid);
    // Any key other than "rations" is read as the work policy.
    const int cur = key == "rations" ? s.rations : s.work;
    QStringList sig{"policy", qs(sid), qs(key), label_text, QString::number(cur)};
    for (const QString& n : names)
        sig << n;
    for (const QString& t : tips)
        sig << t;
    _part(sig.join('|'), [&] {
        zz::Box* row = K::hbox(4);
        row->setObjectName(qs("Policy_" + key));
        QLabel* l = K::label(label_text, 16, K::C_INK, "bold");
        l->setMinimumWidth(K::u(52));
        row->add(l);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Only the first word fits on the small button, so "Long hours" becomes "Long"; the
            // tooltip says the rest.
            const QString word = names[i].section(' ', 0, 0);
            KButton* b = K::small_button(word, [this, sid, key, i] {
                g_.set_policy(sid, key, double(i));
                rebuild();
            });
            // A list of tips shorter than the names leaves the last buttons without a tooltip
            // instead of reading past its end.
            if (i < tips.size()) b->setToolTip(tips[i]);
            if (int(i) == cur) _mark_chosen(b);
            row->add(b, 1);
        }
        body->add(row);
    });
}

} // namespace zz
