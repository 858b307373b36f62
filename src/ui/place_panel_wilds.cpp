// PlacePanel: the view of a find lying in the country, with the carts already after it and the
// button that sends the player's own.
#include <algorithm>
#include <cmath>
#include <memory>

#include <QLabel>
#include <QProgressBar>

#include "core/defs.h"
#include "core/game.h"
#include "sim/wilds.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/map_port.h"
#include "ui/panel_text.h"
#include "ui/place_panel.h"

namespace zz {

namespace {

// The icon of the one good left, else the cart.
std::string goods_icon(const Goods& g) {
    std::string only;
    int kinds = 0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (g[i] > 0) {
            ++kinds;
            only = std::string(Defs::RES[i]);
        }
    return kinds == 1 ? only : "cart";
}

int reach_km() {
    return int(Wilds::FIND_REACH / 2.0);
}

} // namespace

void PlacePanel::_build_find() {
    const Game& g = g_;
    const Wilds& w = *g.wilds;
    const std::string fid = pid;
    const Defs::FindKindDef& kind = w.find_kind(fid);
    // 1. The header.
    zz::Box* row = K::hbox(10);
    row->setObjectName("PanelHeader");
    row->add(K::icon(goods_icon(w.find_goods(fid)), 52));
    zz::Box* col = K::vbox(2);
    QLabel* t = K::title(qs(kind.name), 25);
    t->setObjectName("PanelTitle");
    t->setWordWrap(true);
    col->add(t);
    QLabel* sub = K::label(qs(Wilds::_cap(w.find_where(fid))), 16, K::C_INK2);
    sub->setWordWrap(true);
    col->add(sub);
    row->add(col, 1);
    KButton* info_b = K::small_button("?", [this] {
        if (actions.guide) actions.guide("wilds");
    });
    info_b->setToolTip("Open the handbook");
    row->add(info_b);
    row->box()->setAlignment(info_b, Qt::AlignTop);
    KButton* close = K::small_button("X", [this] {
        if (gs && gs->map) gs->map->set_selected("");
        show_place("");
    });
    close->setObjectName("PanelClose");
    row->add(close);
    row->box()->setAlignment(close, Qt::AlignTop);
    body->add(row);
    // 2.
    _add_text(qs(kind.desc), K::C_INK, 15);
    // 3-4. The goods left and the gauge, against the total when the view was built.
    const double total = std::max(1.0, w.find_total(fid));
    zz::Box* goods_row = K::hbox(6);
    IconRect* goods_ic = K::icon(goods_icon(w.find_goods(fid)), 22);
    goods_row->add(goods_ic);
    QLabel* goods_l = K::label("", 15, K::C_INK, "bold");
    goods_l->setObjectName("FindGoods");
    goods_l->setWordWrap(true);
    goods_row->add(goods_l, 1);
    body->add(goods_row);
    QProgressBar* bar = K::progress(0, 1, 10, K::C_GOLD);
    body->add(bar);
    // 5-6.
    QLabel* mine = _text("", K::C_GOOD, 15);
    mine->setObjectName("FindMine");
    body->add(mine);
    QLabel* rivals = _text("", K::C_BAD, 15);
    rivals->setObjectName("FindRivals");
    body->add(rivals);
    // 7.
    body->add(K::sep_line());
    _add_text("There is only so much here, and when it is gone it is gone. Send carts from a town within "
              "reach: they drive out, load up, bring it home and go again until the last of it is fetched - "
              "if nobody else gets there first.",
              K::C_INK, 15);
    // 8. Fixed when the view is built.
    const std::vector<std::string> reach = w.gather_sources(fid, false);
    // 9.
    QLabel* reason = _text("", K::C_BAD, 15);
    reason->setObjectName("FindReason");
    body->add(reason);
    KButton* send = K::accent_button(
        "Send carts...",
        [this, fid] {
            if (actions.gather) actions.gather(fid);
        },
        0, K::C_GREEN);
    send->setObjectName("SendCartsFind");
    body->add(send);
    // 10. The refresher; nothing once the find is gone.
    const auto live = [this, fid, reach, total, goods_ic, goods_l, bar, mine, rivals, reason, send] {
        const Game& g = g_;
        if (!g.wilds || !g.wilds->is_find(fid)) return;
        const Wilds& w = *g.wilds;
        const Goods left = w.find_goods(fid);
        goods_ic->set_icon(goods_icon(left));
        goods_l->setText(fmt("About %s left", Defs::res_str(left).c_str()));
        bar->setValue(int(std::lround(std::clamp(w.find_left(fid) / total, 0.0, 1.0) * bar->maximum())));
        const int n = w.carts_on(fid, true);
        mine->setText(fmt("%d of your carts %s fetching it home.", n, n == 1 ? "is" : "are"));
        mine->setVisible(n > 0);
        std::string names;
        for (const auto& r : w.rivals_on(fid)) {
            if (!names.empty()) names += " and ";
            names += g.who(r);
        }
        rivals->setText(fmt("Carts of %s are after it too!", names.c_str()));
        rivals->setVisible(!names.empty());
        int free = 0;
        for (const auto& sid : reach)
            if (g.place_owner(sid) == g.me && !g.is_ruin(sid)) free += g.carts_free(sid);
        QString why, tip;
        if (reach.empty()) {
            why = fmt("None of your towns is near enough: carts will go about %d km for a find.", reach_km());
            tip = fmt("Carts will go about %d km for a find.", reach_km());
        } else if (free < 1) {
            const std::string who =
                reach.size() == 1 ? g.sname(reach[0]) : std::string("your towns in reach");
            why =
                fmt("Every cart of %s is busy. Carts come free when their errands end, and a Market gives a "
                    "town more of them.",
                    who.c_str());
            tip = "No cart is free just now.";
        } else {
            tip = "Choose the town, how many carts and whether soldiers ride with them.";
        }
        reason->setText(why);
        reason->setVisible(!why.isEmpty());
        send->setEnabled(free >= 1);
        send->setToolTip(tip);
    };
    live();
    _dyn.push_back(live);
}

} // namespace zz
