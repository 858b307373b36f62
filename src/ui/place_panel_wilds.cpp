// PlacePanel: the views of the wilds: a find lying in the country, with the carts already after it
// and the button that sends the player's own; and an outlaw camp, with its hoard, the peace bought
// from it and the button that storms it. Both head their view with the thing's map picture.
#include <algorithm>
#include <cmath>
#include <memory>

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include "core/defs.h"
#include "core/game.h"
#include "media/res.h"
#include "sim/wilds.h"
#include "ui/custom_draw.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/map_port.h"
#include "ui/map_view.h"
#include "ui/map_view_port.h"
#include "ui/panel_text.h"
#include "ui/place_panel.h"

namespace zz {

namespace {

// The icon of the one good left, else the cart.
std::string goods_icon(const Goods& g) {
    // Holds the last kind found with anything left, so it is of use only when the count comes to
    // one: 5 of a single good gives that good's icon, while two kinds, or none at all, give the
    // cart.
    std::string only;
    int kinds = 0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (g[i] > 0) {
            ++kinds;
            only = std::string(Defs::RES[i]);
        }
    return kinds == 1 ? only : "cart";
}

// The world map behind the screen's centre view, if it is one.
const MapView* map_view(GameScreen* gs) {
    // With no screen, no map or any port but these two the answer is null, and the header then
    // turns to the packaged picture.
    if (!gs || !gs->map) return nullptr;
    if (auto* port = dynamic_cast<MapViewPort*>(gs->map)) return port->view();
    if (auto* port = dynamic_cast<MapFlatPort*>(gs->map)) return port->view();
    return nullptr;
}

// Half of FIND_REACH with any fraction cut off. The number goes into the sentences for the player
// and decides nothing here: the towns in reach come from gather_sources.
int reach_km() {
    return int(Wilds::FIND_REACH / 2.0);
}

} // namespace

void PlacePanel::_wild_header(const std::string& pic, const QString& title, const QString& sub,
                              const QString& who, QColor who_col) {
    zz::Box* row = K::hbox(10);
    row->setObjectName("PanelHeader");
    // The map's own picture when it has one, else the packaged image.
    std::optional<QPixmap> img;
    // A null image among the map's icons counts as no picture, which leaves img empty and lets the
    // packaged one be tried.
    if (const MapView* view = map_view(gs))
        if (const auto it = view->icons.find(pic); it != view->icons.end() && !it->second.isNull())
            img = QPixmap::fromImage(it->second);
    if (!img) img = Res::texture("art/map/" + pic + ".png", true);
    if (img && !img->isNull()) {
        // The painter keeps its own copy of the pixmap, so it does not lean on the map view or its
        // icons after this call.
        CustomDraw* shown = K::custom(
            [img = *img](QPainter& p, QSize s) {
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                // The picture keeps its shape and is centred: one of 100 by 50 in the 52 by 52
                // square is drawn 52 by 26, starting 13 from the top.
                const QSizeF fit = QSizeF(img.size()).scaled(QSizeF(s), Qt::KeepAspectRatio);
                const QPointF at((s.width() - fit.width()) / 2, (s.height() - fit.height()) / 2);
                p.drawPixmap(QRectF(at, fit), img, QRectF(img.rect()));
            },
            QSize(52, 52));
        shown->setObjectName("WildPicture");
        shown->setProperty("pic", qs(pic));
        shown->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        row->add(shown);
        row->box()->setAlignment(shown, Qt::AlignTop);
    }
    _header_words(row, title, sub, who, who_col, "wilds");
}

// Lays out the widgets once, several of them with empty labels, and leaves the changing words, the
// gauge and the button's state to the refresher at the end. Needs g.wilds to exist and pid to name
// a find.
void PlacePanel::_build_find() {
    const Game& g = g_;
    const Wilds& w = *g.wilds;
    // A copy, because the button and the refresher run long after this call and must stay with the
    // find the view was built for.
    const std::string fid = pid;
    const Defs::FindKindDef& kind = w.find_kind(fid);
    // 1. The header.
    _wild_header(w.icon(fid), qs(kind.name), qs(Wilds::_cap(w.find_where(fid))));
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
        // Reads the game afresh at each run. The captured widgets are bare pointers, so this entry
        // has to leave _dyn before they are destroyed.
        const Game& g = g_;
        if (!g.wilds || !g.wilds->is_find(fid)) return;
        const Wilds& w = *g.wilds;
        const Goods left = w.find_goods(fid);
        goods_ic->set_icon(goods_icon(left));
        goods_l->setText(fmt("About %s left", Defs::res_str(left).c_str()));
        // The share of the first total, held to 0..1 and scaled to the bar: 20 left of 80 sets a
        // quarter of the maximum. The total was raised to at least 1 when the view was built, so
        // an empty find does not divide by zero.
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
        // The list of towns is as old as the view, so owner and ruin are asked again here: a town
        // lost since then adds no carts.
        int free = 0;
        for (const auto& sid : reach)
            if (g.place_owner(sid) == g.me && !g.is_ruin(sid)) free += g.carts_free(sid);
        // An empty reach must be tested first, as it also leaves free at 0 and would otherwise be
        // told as busy carts.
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
        // The button opens in just the case that gives no reason: one free cart is enough, and a
        // free cart means that reach was not empty.
        send->setEnabled(free >= 1);
        send->setToolTip(tip);
    };
    // Run once by hand so that the labels are filled from the start, then kept in _dyn for the
    // later refreshes.
    live();
    _dyn.push_back(live);
}

// --- outlaw camps -----------------------------------------------------------------------------------

void PlacePanel::_build_camp(const std::string& oid) {
    const Game& g = g_;
    const Wilds& w = *g.wilds;
    const SiteInfo& info = g.SITES.at(oid);
    const bool live = w.camp_live(oid);
    _wild_header(w.icon(oid), qs(info.name), qs("Outlaw camp " + w.camp_where(oid)), live ? "Outlaws" : "",
                 K::C_RED);
    if (!live) {
        _add_text("The camp has been cleared out. Nothing is left but ashes and a few broken stakes.",
                  K::C_INK, 15);
        return;
    }
    if (const Defs::SiteKindDef* kd = Defs::site_kind("camp")) _add_text(qs(kd->desc), K::C_INK, 15);
    _heading("THEIR HOARD");
    zz::Box* hoard = K::hbox(0);
    hoard->setObjectName("Hoard");
    body->add(hoard);
    QLabel* paid = _text("", K::C_GOOD, 15);
    paid->setObjectName("PaidOff");
    body->add(paid);
    // The hoard row is made again only when the hoard changed.
    const auto refresh = [this, oid, hoard, paid] {
        const Game& g = g_;
        if (!g.wilds || !g.wilds->camp_live(oid)) return;
        const Goods h = g.wilds->hoard(oid);
        // Each good's amount ends in a semicolon, as in 12;0;5; so that 1 and 23 cannot pass for
        // 12 and 3. The text is kept as a property of the row; a fresh row has none, which differs
        // and makes the first run fill it.
        QString sig;
        for (std::size_t i = 0; i < Goods::N; ++i)
            sig += QString::number(h[i]) + ';';
        if (hoard->property("sig").toString() != sig) {
            hoard->setProperty("sig", sig);
            K::clear(hoard);
            QWidget* row = h.empty() ? static_cast<QWidget*>(_text("Nothing yet.", K::C_INK2, 15))
                                     : static_cast<QWidget*>(K::cost_row(h));
            hoard->add(row, 1);
            // A widget added under a parent already on screen starts out hidden, so it is shown
            // here; at the first build it appears along with its parent.
            if (hoard->isVisible()) row->show();
        }
        // The time left is divided by the pace before it is told: 600 at a pace of 2 reads as 300.
        // At 0 or below the line is hidden.
        const double left = g.wilds->paid_left(oid);
        if (left > 0)
            paid->setText(fmt("You have paid them off. They will leave your lands alone for %s.",
                              Game::fmt_time(left / _pace()).c_str()));
        paid->setVisible(left > 0);
    };
    refresh();
    _dyn.push_back(refresh);
    _add_text(
        "Storm the camp and it is gone for good, and your men carry the whole hoard home. Left alone "
        "it grows: it robs carts on the roads near it, raids weak villages and sites, and demands gold.",
        K::C_INK, 15);
    _intel_box(oid);
    body->add(K::sep_line());
    // Asked once at build, and the refresher does not touch it. Whatever is added below this
    // return is missing from the view when no town or site can march.
    if (attack_sources(oid).empty()) {
        _add_text("None of your towns or sites with soldiers is close enough to march on it.", K::C_INK2, 15);
        return;
    }
    KButton* atk = K::accent_button(
        "Attack the camp...",
        [this, oid] {
            if (actions.attack_on) actions.attack_on(oid, "attack");
        },
        0, K::C_RED);
    atk->setObjectName("AttackCamp");
    atk->setToolTip("Choose your soldiers and march. Win, and the hoard is yours.");
    body->add(atk);
}

} // namespace zz
