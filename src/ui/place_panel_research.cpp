// PlacePanel: the tab "Research": the scholars' queue, the soldier tiers and the works of the realm.
#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include "core/defs.h"
#include "core/game.h"
#include "ui/custom_draw.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/panel_text.h"
#include "ui/place_panel.h"

namespace zz {

namespace {

// Builds the research tab for one town as three blocks: orders in progress, a row per soldier
// kind, and a row per realm-wide work. Each row's fixed widgets are created inside a _part call
// keyed by a signature string, while what changes between rebuilds is set by a "live" closure that
// runs once on creation and is then pushed to _dyn. Those closures capture by value and read the
// game again through g_, since they outlive this call. Buttons go back to the game through
// start_research and cancel_research.
QColor qc(const Colour& c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

// Pairs a work's key with its icon name. The order here is the order of the rows in the tab, and
// several works share an icon.
const std::pair<std::string_view, std::string_view> WORK_ICONS[] = {
    {"minting", "gold"},  {"haggling", "market"}, {"husbandry", "farm"},  {"tools", "quarry"},
    {"masonry", "walls"}, {"treasury", "gold"},   {"roads", "sword"},     {"drill", "barracks"},
    {"cart_cap", "cart"}, {"cart_speed", "cart"}, {"cart_guard", "cart"}, {"scouting", "eye"}};

// A kind with no entry counts as tier 1, and a stored 0 is also raised to 1, so callers can use t
// + 1 as the next tier.
int tier_now(const Game& g, const std::string& u) {
    const auto& tiers = g.P().tiers;
    const auto it = tiers.find(u);
    return it == tiers.end() ? 1 : std::max(1, it->second);
}

} // namespace

void PlacePanel::_tab_research() {
    const Game& g = g_;
    // Copied so that the stored closures stay bound to this town even if pid changes later.
    const std::string sid = pid;
    _add_text("Research makes ALL your soldiers of a kind stronger, up to Tier XV. Higher tiers need bigger "
              "Barracks, Ranges, Stables or Workshops in the town doing the research.",
              K::C_INK2, 15);

    // at() throws for an unknown town, so the town must exist when the tab is built. The live
    // closures look it up more gently because they may run after it has gone.
    const auto& rq = g.S.at(sid).rq;
    QString queue_sig = "research|" + qs(sid);
    // Kind, id and level of each order go into the signature, for example
    // "research|<town>|tech:roads:2". Remaining time is left out, because the live closure updates
    // it without a new signature.
    for (const ResearchOrder& e : rq)
        queue_sig += fmt("|%s:%s:%d", e.k.c_str(), e.id.c_str(), e.l);
    if (!rq.empty())
        _part(queue_sig, [&] {
            KPanel* box = K::panel(K::C_PARCH2, K::C_WOOD3, 1, 8, 0);
            box->setObjectName("ResearchQueue");
            box->inner()->add(K::label("Scholars at work", 16, K::C_INK, "bold"));
            for (std::size_t i = 0; i < rq.size(); ++i) {
                const ResearchOrder& e = rq[i];
                zz::Box* row = K::hbox(6);
                row->add(K::icon("book", 24));
                zz::Box* col = K::vbox(1);
                const Defs::TechDef* td = e.k == "tech" ? Defs::tech(e.id) : nullptr;
                col->add(K::label(
                    e.k == "tier" ? fmt("%s Tier %s", Defs::unit_name(e.id).c_str(), Defs::roman(e.l).c_str())
                                  : fmt("%s %d", td ? std::string(td->name).c_str() : e.id.c_str(), e.l),
                    15, K::C_INK, "bold"));
                QProgressBar* bar = K::progress(0, 1, 8);
                col->add(bar);
                row->add(col, 1);
                QLabel* time = K::label("", 14, K::C_INK2);
                row->add(time);
                // The button passes the order's position in the queue, not its id, so rows must
                // stand in queue order.
                const double idx = double(i);
                KButton* x = K::small_button("x", [this, sid, idx] { g_.cancel_research(sid, idx); });
                x->setToolTip("Cancel");
                row->add(x);
                box->inner()->add(row);
                const auto live = [this, sid, i, bar, time] {
                    const auto s = g_.S.find(sid);
                    // The queue can become shorter than it was when the row was made, so the index
                    // is checked again before use.
                    if (s == g_.S.end() || i >= s->second.rq.size()) return;
                    const ResearchOrder& o = s->second.rq[i];
                    // o.t is the time left and o.tot the full time: with tot 200 and t 50 the bar
                    // stands at 0.75. A total of zero gives an empty bar instead of a division by
                    // zero.
                    const double f = o.tot > 0 ? std::clamp((o.tot - o.t) / o.tot, 0.0, 1.0) : 0.0;
                    bar->setValue(int(std::lround(f * bar->maximum())));
                    // Only the first order shows a countdown, scaled by the game pace: 600 left at
                    // pace 2 is shown as 300. The others read "waiting".
                    time->setText(i == 0 ? qs(Game::fmt_time(o.t / _pace())) : QString("waiting"));
                };
                live();
                _dyn.push_back(live);
            }
            body->add(box);
        });

    _heading("SOLDIER TIERS");
    const std::string culture = g.SET.at(sid).culture;
    const QColor c1 = qc(g.faction_color(g.me)), c2 = qc(g.faction_color2(g.me));
    int shown = 0;
    for (std::string_view uk : Defs::UNIT_ORDER) {
        const Defs::UnitDef* d = Defs::unit(uk);
        // Leaves out kinds without a building, mercenaries and tavern units, so they get no tier
        // row.
        if (!d || d->b.empty() || d->merc() || d->b == "tavern") continue;
        const std::string u(uk);
        const int t = tier_now(g, u);
        // A kind tied to another culture is hidden unless its tier is already above 1.
        if (!d->cult.empty() && d->cult != culture && t <= 1) continue;
        if (g.lvl(sid, d->b) <= 0) continue;
        // Counted outside the row builder, so the hint below depends only on which kinds pass the
        // filters.
        ++shown;
        // Tier and both faction colours are in the signature because the portrait, title and tier
        // bar are drawn from them and the live closure does not touch them.
        _part(QString("tier|%1|%2|%3|%4|%5").arg(qs(sid), qs(u), c1.name(), c2.name()).arg(t), [&] {
            zz::Box* row = K::hbox(6);
            row->setObjectName(qs("Tier_" + u));
            row->add(_portrait(u, 44, c1, c2, t));
            zz::Box* col = K::vbox(1);
            col->add(K::label(fmt("%s - Tier %s", std::string(d->name).c_str(), Defs::roman(t).c_str()), 15,
                              K::C_INK, "bold"));
            auto* bar = K::custom(
                [t](QPainter& p, QSize s) {
                    // Gaps scale with the height. At 190 by 10 with fifteen tiers the gap is 2 and
                    // each cell is (190 - 28) / 15 = 10.8 wide; the first t cells are gold.
                    const double gap = 2.0 * s.height() / 10.0;
                    const double w = (s.width() - gap * (Defs::MAX_TIER - 1)) / Defs::MAX_TIER;
                    for (int i = 0; i < Defs::MAX_TIER; ++i)
                        p.fillRect(QRectF(i * (w + gap), 0, w, s.height()),
                                   i < t ? K::C_GOLD : QColor(0, 0, 0, 25));
                },
                QSize(190, 10));
            col->add(bar);
            const std::string_view kit = Defs::tier_kit(u, t + 1);
            if (!kit.empty())
                col->add(
                    K::label(fmt("Tier %s adds %s", Defs::roman(t + 1).c_str(), std::string(kit).c_str()), 13,
                             K::C_INK2));
            zz::Box* cost_area = K::hbox(0);
            cost_area->setObjectName("CostArea");
            col->add(cost_area);
            row->add(col, 1);
            KButton* btn = _guarded(
                "Research", [this, sid, u] { return g_.start_research(sid, "tier", u); }, 80);
            btn->setObjectName("ResearchButton");
            row->add(btn);
            body->add(row);
            const auto live = [this, sid, u, btn, cost_area] {
                const Game& g = g_;
                if (!g.S.contains(sid)) return;
                const std::string why = g.research_check(sid, "tier", u);
                const int now = tier_now(g, u);
                // At the top tier there is no next cost, so the cost area gets empty goods and the
                // closure returns before asking for one.
                if (now >= Defs::MAX_TIER) {
                    _cost_into(cost_area, Goods{}, Goods{});
                    btn->setEnabled(false);
                    btn->setText("Max");
                    btn->setToolTip("");
                    return;
                }
                btn->setText("Research");
                const Goods cost = g.research_cost("tier", u);
                _cost_into(cost_area, cost, _have(sid));
                // Both conditions are needed: why covers the reasons research_check reports,
                // can_pay the goods in this town. If only the goods fall short, the tooltip still
                // describes the next tier.
                btn->setEnabled(why.empty() && g.can_pay(sid, cost));
                if (!why.empty()) {
                    btn->setToolTip(qs(why));
                } else {
                    const std::string_view kit = Defs::tier_kit(u, now + 1);
                    btn->setToolTip(
                        fmt("Tier %s: +6%% attack and health, +0.4 armour%s.", Defs::roman(now + 1).c_str(),
                            kit.empty() ? "" : (", and the men get " + std::string(kit)).c_str()) +
                        "\n" + fmt("Time: %s", Game::fmt_time(g.research_time("tier", u) / _pace()).c_str()));
                }
            };
            live();
            _dyn.push_back(live);
        });
    }
    if (shown == 0) _add_text("Build a Barracks, Range, Stables or Workshop here first.", K::C_INK2, 15);

    _heading("WORKS OF THE REALM");
    _add_text("Bought with gold and a few goods here, and good for every town you hold.", K::C_INK2, 15);
    for (const auto& [k, ic] : WORK_ICONS) {
        const Defs::TechDef* td = Defs::tech(k);
        if (!td) continue;
        const std::string key(k);
        // The level is part of the signature because the title "level / max" is written once here.
        // k and ic are copied by name, as they are structured bindings.
        _part(fmt("work|%s|%s|%d", sid.c_str(), key.c_str(), g.tech(k)), [&, k = k, ic = ic] {
            zz::Box* row = K::hbox(6);
            row->setObjectName(qs("Work_" + key));
            row->add(K::icon(std::string(ic), 30));
            zz::Box* col = K::vbox(1);
            col->add(K::label(fmt("%s  %d / %d", std::string(td->name).c_str(), g.tech(k), td->max), 15,
                              K::C_INK, "bold"));
            col->add(_text(qs(td->desc), K::C_INK2, 13));
            zz::Box* cost_area = K::hbox(0);
            cost_area->setObjectName("CostArea");
            col->add(cost_area);
            row->add(col, 1);
            KButton* btn = _guarded(
                "Research", [this, sid, key] { return g_.start_research(sid, "tech", key); }, 80);
            btn->setObjectName("ResearchButton");
            row->add(btn);
            body->add(row);
            const int mx = td->max;
            const auto live = [this, sid, key, mx, btn, cost_area] {
                const Game& g = g_;
                if (!g.S.contains(sid)) return;
                const std::string why = g.research_check(sid, "tech", key);
                // Same pattern as the tier rows, but the limit is the work's own maximum, copied
                // into mx.
                if (g.tech(key) >= mx) {
                    _cost_into(cost_area, Goods{}, Goods{});
                    btn->setEnabled(false);
                    btn->setText("Max");
                    btn->setToolTip("");
                    return;
                }
                btn->setText("Research");
                const Goods cost = g.research_cost("tech", key);
                _cost_into(cost_area, cost, _have(sid));
                btn->setEnabled(why.empty() && g.can_pay(sid, cost));
                // With no obstacle why is empty, which also clears a reason left from an earlier
                // run.
                btn->setToolTip(qs(why));
            };
            live();
            _dyn.push_back(live);
        });
    }
}

} // namespace zz
