// PlacePanel: the tab "Carts": the town's carts, the sites sending goods here, and the market.
#include <cmath>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include "core/defs.h"
#include "core/game.h"
#include "ui/custom_draw.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/panel_text.h"
#include "ui/place_panel.h"

namespace zz {

// Reads carts and sites once while building, so the "-" and "+" buttons call rebuild() to show
// their effect. Only the market buttons are kept up to date by a closure in _dyn, and that part is
// reached only when the town has a Market.
void PlacePanel::_tab_trade() {
    const Game& g = g_;
    const std::string sid = pid;

    zz::Box* carts = K::icon_label("cart",
                                   fmt("Carts: %d free of %d  (each carries %d)", g.carts_free(sid),
                                       g.carts_total(sid), int(g.cart_capacity(g.me))),
                                   16, K::C_INK, 24, "bold");
    carts->setObjectName("CartsLine");
    carts->box()->addStretch(1);
    body->add(carts);
    _add_text("Carts haul goods from your resource sites and between your towns. They can be robbed on the "
              "road - send soldiers as escort! More carts come with each Market level; research Bigger Carts "
              "and Faster Horses at a Market.",
              K::C_INK2, 15);
    KButton* send = K::accent_button(
        "Send goods by cart...",
        [this, sid] {
            if (actions.send_carts) actions.send_carts(sid);
        },
        0, K::C_GREEN);
    send->setObjectName("SendCarts");
    // Sending needs a second town as well as a free cart. The tooltip explains only the first, as
    // the line above already shows how many carts are free.
    const bool alone = g.settlements_of(g.me).size() < 2;
    send->setEnabled(!alone && g.carts_free(sid) > 0);
    if (alone) send->setToolTip("You need a second town to send goods to.");
    body->add(send);

    std::vector<std::string> sending;
    // The end test must precede the look at home. Sites that serve another of the player's towns
    // are left out here and appear in that town's tab.
    for (const auto& oid : g.sites_of(g.me))
        if (const auto o = g.O.find(oid); o != g.O.end() && o->second.home == sid) sending.push_back(oid);
    if (!sending.empty()) {
        _heading("SITES SENDING GOODS HERE");
        for (const auto& oid : sending) {
            const auto& info = g.SITES.at(oid);
            const Defs::SiteKindDef* kd = Defs::site_kind(info.kind);
            // Both buttons capture this count and send an absolute number: at 2 carts "-" asks for
            // 1 and "+" for 3. The rebuild after each click gives them the new count to start
            // from.
            const int n = g.O.at(oid).carts;
            zz::Box* row = K::hbox(6);
            row->setObjectName(qs("SiteCarts_" + oid));
            // A site kind unknown to Defs has no good to picture, so the general site icon stands
            // in.
            row->add(K::icon(kd ? std::string(kd->res) : "site", 22));
            row->add(K::small_button(qs(info.name), [this, oid] {
                if (gs) gs->select_place(qs(oid));
            }));
            row->box()->addStretch(1);
            row->add(K::small_button("-", [this, oid, n] {
                g_.site_set_carts(oid, n - 1);
                rebuild();
            }));
            row->add(K::label(fmt(n == 1 ? "%d cart" : "%d carts", n), 15, K::C_INK, "bold"));
            row->add(K::small_button("+", [this, oid, n] {
                g_.site_set_carts(oid, n + 1);
                rebuild();
            }));
            body->add(row);
        }
    }

    _heading("MARKET");
    // Ends the tab early, so the code below can rely on a Market being here when it asks for
    // prices.
    if (g.lvl(sid, "market") <= 0) {
        _add_text("Build a Market here to sell goods for gold - and to buy goods with it.", K::C_INK2, 15);
        return;
    }
    _add_text("Gold buys what you lack. A bigger Market - and the Merchant Guild upgrade - gives better "
              "prices both "
              "ways.",
              K::C_INK2, 15);
    auto* grid_w = new QWidget;
    grid_w->setObjectName("MarketGrid");
    auto* grid = new QGridLayout(grid_w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(K::u(6));
    grid->setVerticalSpacing(K::u(4));
    grid->addWidget(K::label("SELL", 14, K::C_INK2, "bold"), 0, 2, Qt::AlignCenter);
    grid->addWidget(K::label("BUY", 14, K::C_INK2, "bold"), 0, 3, Qt::AlignCenter);
    // What the closure needs to judge a button after this method has returned; price is for one
    // unit, the same figure the tooltip names.
    struct Btn {
        std::string k;
        KButton* b;
        int amt;
        bool sell;
        double price;
    };
    std::vector<Btn> btns;
    // Row 0 holds the headings SELL and BUY, so the goods start at 1.
    int r = 1;
    for (std::string_view kv : Game::LOCAL_RES) {
        const std::string k(kv);
        const QString lower = qs(Defs::res_name(k)).toLower();
        grid->addWidget(K::icon(k, 22), r, 0);
        grid->addWidget(K::label(qs(Defs::res_name(k)), 15, K::C_INK, "bold"), r, 1);
        for (const bool sell : {true, false}) {
            zz::Box* cell = K::hbox(3);
            const double price = sell ? g.sell_price(sid, k) : g.buy_price(sid, k);
            for (const int amt : {50, 200}) {
                KButton* b = K::small_button(QString::number(amt), [this, sid, k, amt, sell] {
                    _toast_err(sell ? g_.sell_goods(sid, k, amt) : g_.buy_goods(sid, k, amt));
                });
                b->setObjectName(qs((sell ? "Sell_" : "Buy_") + k + "_" + std::to_string(amt)));
                // The total is rounded against the player: down for a sale, up for a purchase. At
                // a price of 0.33, 50 units come to 16.5, shown as 16 gold when selling and 17
                // when buying.
                b->setToolTip(sell ? fmt("Sell %d %s for %d gold (%.2f each).", amt,
                                         lower.toUtf8().constData(), int(amt * price), price)
                                   : fmt("Buy %d %s for %d gold (%.2f each).", amt,
                                         lower.toUtf8().constData(), int(std::ceil(amt * price)), price));
                cell->add(b);
                btns.push_back({k, b, amt, sell, price});
            }
            cell->add(K::label(fmt("%.2f", price), 13, K::C_INK2));
            grid->addWidget(cell, r, sell ? 2 : 3);
        }
        ++r;
    }
    body->add(grid_w);
    const auto live = [this, sid, btns] {
        const Game& g = g_;
        if (!g.S.contains(sid)) return;
        const auto f = g.F.find(g.me);
        // A missing faction entry counts as no gold, so the buy buttons are marked as too dear
        // instead of the lookup failing.
        const double gold = f == g.F.end() ? 0.0 : f->second.res.gold();
        for (const Btn& x : btns) {
            if (x.sell) {
                // One unit in stock is enough to enable a sale, also on the button for 200.
                x.b->setEnabled(g.stock_of(sid, x.k) >= 1);
                continue;
            }
            x.b->setEnabled(true);
            K::cant_pay(x.b, "");
            // Buying likewise asks only for the gold of a single unit, while the message names the
            // full price. At 0.50 each the button for 200 stays unmarked with 20 gold; with 0.30
            // it is marked, naming 100.
            if (gold < x.price) K::cant_pay_gold(x.b, std::ceil(x.amt * x.price));
        }
    };
    live();
    _dyn.push_back(live);
}

} // namespace zz
