// Interception, claiming a site and founding a village: each finds the player's towns able to do
// it, lets the player choose one, and opens the order's window bound to that town.
#include <algorithm>
#include <cmath>
#include <memory>

#include <QLabel>
#include <QPointer>
#include <QSlider>

#include "core/armies.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/villages.h"
#include "ui/dialogs.h"
#include "ui/dlg_picks.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/world_ui.h"

namespace zz {

using dlg::qs;

namespace {

// Straight-line distance on the map, so (0,0) to (3,4) gives 5. Roads and terrain play no part,
// neither in the reach test for interception nor in the order in which towns are offered.
double dist(const Point& a, const Point& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// The ids sorted by their straight distance to a point, nearest first; equal ones keep their order.
std::vector<std::string> nearest_first(const Game& g, std::vector<std::string> ids, const Point& to) {
    std::stable_sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
        // Positions are looked up afresh for each comparison, so the cost grows with the number of
        // ids, and the ids should be ones place_pos knows.
        return dist(g.place_pos(a), to) < dist(g.place_pos(b), to);
    });
    return ids;
}

// What one order window keeps: its soldiers and whether its order has gone.
struct OrderState {
    // Holds guarded pointers to sliders that belong to the window, so a choice has to be read
    // while the window is still open.
    UnitPicks picks;
    // Goes true at the first accepted press and also when the window is destroyed; the order
    // buttons test it before they act.
    bool sent = false;
};

// The state lives as long as the window; once it is gone a late press does nothing.
std::shared_ptr<OrderState> state_of(const Window& w) {
    // Shared ownership lets the order button's closure and the destroyed handler hold one state,
    // whichever of them goes last.
    auto st = std::make_shared<OrderState>();
    // A child of the root, so Qt deletes it together with the window, and its destroyed signal
    // marks the order as gone without the window's own class knowing of it.
    auto* keeper = new QObject(w.root);
    QObject::connect(keeper, &QObject::destroyed, [st] { st->sent = true; });
    return st;
}

KButton* cancel_button(GameScreen* gs, const Window& w) {
    // Both pointers are guarded because the press comes later, when the screen or the window may
    // already be deleted; a raw pointer would dangle then.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    return K::button("Cancel", [screen, root] {
        if (screen && root) screen->close_modal(root);
    });
}

// "%s pays" with a cost against what the player has at the settlement, and the short-of line.
QString price_into(const Game& g, Box* body, const std::string& sid, const Goods& cost) {
    // One snapshot of the goods feeds both the price box and the returned line, so the two agree
    // with each other. The callers take an empty return as being able to pay.
    const Goods have = g.have_at(sid);
    body->add(K::price_box(QString("%1 pays").arg(qs(g.sname(sid))), cost, have, 17));
    return K::short_of(cost, have);
}

} // namespace

// --- interception ----------------------------------------------------------------------------------

void Dialogs::intercept(GameScreen* gs, const std::string& target_id) {
    if (!gs) return;
    const Game& g = gs->game();
    // 1. Where the quarry is and whose it is.
    Point at{};
    std::string owner;
    // The quarry may be an army or a cart: armies are searched first, then carts. An id found
    // among neither, such as one no longer on the road, ends the call without a message.
    if (const auto a = g.A.find(target_id); a != g.A.end()) {
        at = g.army_pos(target_id);
        owner = a->second.owner;
    } else if (const auto c = g.C.find(target_id); c != g.C.end()) {
        at = g.cart_pos(target_id);
        owner = c->second.owner;
    } else {
        return;
    }
    // 2.
    std::vector<std::string> srcs;
    // A town qualifies with at least one soldier in its garrison and a distance strictly below the
    // reach, measured to where the quarry is at this moment. A town exactly at the reach is left
    // out.
    for (const auto& sid : g.settlements_of(g.me))
        if (Game::men(g.place_gar(sid)) > 0 && dist(g.place_pos(sid), at) < Armies::INTERCEPT_REACH)
            srcs.push_back(sid);
    if (srcs.empty()) {
        gs->show_toast("None of your towns with soldiers is close enough.", "bad");
        return;
    }
    // 3.
    srcs = nearest_first(g, std::move(srcs), at);
    // The cut has to follow the sorting: with nine towns in reach, the three farthest are dropped.
    // Cutting first would keep six by their order in the realm instead.
    if (srcs.size() > 6) srcs.resize(6);
    QPointer<GameScreen> screen(gs);
    // The choice may come after this function has returned, so the closure owns copies of the ids
    // and watches the screen through a QPointer instead of keeping references to locals.
    pick_source(gs, srcs, "Ride out from where?", [screen, target_id, owner](const std::string& sid) {
        if (screen) _intercept_win(screen, sid, target_id, owner);
    });
}

void Dialogs::_intercept_win(GameScreen* gs, const std::string& sid, const std::string& target_id,
                             const std::string& owner) {
    if (!gs) return;
    const Game& g = gs->game();
    // Checked again because time may pass between the offer and the choice, and the town can have
    // changed hands meanwhile.
    if (g.place_owner(sid) != g.me) return;
    // 4.
    Window w = _win(gs, "Intercept!", 560);
    w.root->setObjectName("InterceptWindow");
    _bind(w, {sid});
    // 5.
    if (const auto f = g.F.find(owner);
        f != g.F.end() && f->second.kind == "lord" && g.get_rel(g.me, owner) != "war")
        w.body->add(K::wrap_label(QString("Attacking them means WAR with %1!").arg(qs(f->second.name)), 18,
                                  K::C_BAD, 520));
    // 6.
    w.body->add(K::wrap_label("Your soldiers will ride after them and fight in the open field - no walls to "
                              "hide behind. Fast horsemen catch them sooner.",
                              17, K::C_INK, 520));
    // 7.
    auto st = state_of(w);
    // With true each row starts at the full count, so pressing the button with the sliders
    // untouched sends the whole garrison. The claim and found windows pass false and start from
    // nobody.
    st->picks.add_rows(w.body, g.place_gar(sid), true);
    // 8.
    w.footer->add(cancel_button(gs, w));
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    KButton* ride = K::accent_button("Ride!", [screen, root, st, sid, target_id] {
        if (!screen || st->sent) return;
        // Set before the window closes and before the order goes out, so a second press that
        // arrives in between cannot send the same order twice.
        st->sent = true;
        Game& g = screen->game();
        // Read before close_modal: the sliders go with the window, and chosen skips deleted ones,
        // so reading later could give an empty choice. The garrison is fetched anew here, because
        // men may have left since the window opened.
        const Var units = st->picks.chosen(g.place_gar(sid));
        if (root) screen->close_modal(root);
        // 9. An army id comes back on success, else the refusal.
        const std::string r = g.intercept(sid, target_id, units);
        // The first letter tells the two replies apart: a small 'a' is taken as an army id, other
        // non-empty text is shown as the refusal. Refusals must therefore not begin with a small
        // 'a'. An empty reply shows nothing.
        if (!r.empty() && r[0] == 'a') {
            screen->show_toast(QString("Your riders gallop out of %1!").arg(qs(g.sname(sid))), "war");
            screen->rebuild_panel();
        } else if (!r.empty()) {
            screen->show_toast(qs(r), "bad");
            K::play("deny");
        }
    });
    ride->setObjectName("Ride");
    // The ground for greying is worked out once, while the window is being built; the press still
    // handles a refusal from the game itself.
    WorldUI::grey(ride, WorldUI::attack_block(g, target_id), w.body, 520);
    w.footer->add(ride);
}

// --- claiming a site -------------------------------------------------------------------------------

int Dialogs::_claim_most(double pop) {
    // Eight people are kept back and fractions are dropped: 20.7 people leave 12 to spare. A
    // population that is not finite counts as none to spare, which also avoids converting such a
    // value to int.
    const double spare = std::isfinite(pop) ? std::floor(pop - 8.0) : 0.0;
    // The result is the smaller of the spare people and what a first-level camp holds, but at
    // least 1, so that the slider's range from 1 up stays valid. A population of 5 gives -3,
    // raised to 1.
    return std::max(1, int(std::min<double>(Defs::camp_workers(1), spare)));
}

void Dialogs::claim(GameScreen* gs, const std::string& oid) {
    if (!gs) return;
    const Game& g = gs->game();
    const auto info = g.SITES.find(oid);
    if (info == g.SITES.end()) return;
    // 1.
    std::vector<std::string> srcs;
    // An empty answer from claim_check means that the town may claim the site; a text would be the
    // reason against it.
    for (const auto& sid : g.settlements_of(g.me))
        if (g.claim_check(sid, oid).empty()) srcs.push_back(sid);
    if (srcs.empty()) {
        gs->show_toast("None of your towns is close enough.", "bad");
        return;
    }
    // 2.
    srcs = nearest_first(g, std::move(srcs), info->second.pos);
    QPointer<GameScreen> screen(gs);
    pick_source(gs, srcs, "Send workers from where?", [screen, oid](const std::string& sid) {
        if (screen) _claim_win(screen, sid, oid);
    });
}

void Dialogs::_claim_win(GameScreen* gs, const std::string& sid, const std::string& oid) {
    if (!gs) return;
    const Game& g = gs->game();
    const auto info = g.SITES.find(oid);
    const auto s = g.S.find(sid);
    // Site, town and ownership are looked up again, since the choice of town may come some time
    // after the list was made.
    if (info == g.SITES.end() || s == g.S.end() || g.place_owner(sid) != g.me) return;
    const Defs::SiteKindDef* kd = Defs::site_kind(info->second.kind);
    const QString town = qs(g.sname(sid)), site = qs(info->second.name);
    // 3.
    Window w = _win(gs, QString("Claim %1").arg(site), 580);
    w.root->setObjectName("ClaimWindow");
    _bind(w, {sid});
    // 4.
    const double per = (kd ? kd->amt : 0.0) * info->second.rich;
    const QString good = kd ? qs(Defs::res_name(kd->res)).toLower() : QString();
    w.body->add(
        K::wrap_label(QString("Peasants from %1 will walk to the site, build a camp and start work. Each "
                              "worker makes %2 %3 a minute (more on rich land). Carts will haul the "
                              "goods home.")
                          .arg(town)
                          .arg(per, 0, 'f', 2)
                          .arg(good),
                      17, K::C_INK, 540));
    // 5. The workers.
    const int most = _claim_most(s->second.pop);
    auto st = state_of(w);
    Box* row = K::hbox(10);
    row->add(K::icon("worker", 26));
    QLabel* lead = K::label("Workers:", 17, K::C_INK, "bold");
    lead->setMinimumWidth(K::u(150));
    row->add(lead);
    auto* workers = new QSlider(Qt::Horizontal);
    workers->setObjectName("Workers");
    workers->setRange(1, most);
    workers->setSingleStep(1);
    // Starts at 10 workers or at the most allowed if that is fewer, so a limit of 6 starts at 6.
    workers->setValue(std::min(10, most));
    // With a limit of 1 there is nothing to choose, so the slider is shown but cannot be moved.
    workers->setEnabled(most > 1);
    workers->setFocusPolicy(Qt::NoFocus);
    row->add(workers, 1);
    QLabel* count = K::label(QString::number(workers->value()), 17, K::C_INK, "bold");
    count->setObjectName("WorkerCount");
    count->setMinimumWidth(K::u(48));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->add(count);
    // The label is the context object, so the connection ends if the label is deleted first. The
    // starting number was written above, because setValue ran before this connection existed.
    QObject::connect(workers, &QSlider::valueChanged, count,
                     [count](int v) { count->setText(QString::number(v)); });
    w.body->add(row);
    // 6. Guards.
    if (!g.place_gar(sid).empty()) {
        w.body->add(K::label("Guards (optional) - outlaws love an unguarded camp:", 17, K::C_INK2));
        // Without a garrison these rows are never added, and chosen then gives an empty object,
        // which sends the workers unguarded.
        st->picks.add_rows(w.body, g.place_gar(sid), false);
    }
    // 7.
    w.body->add(K::sep_line());
    const QString miss = price_into(g, w.body, sid, Defs::CLAIM_COST.goods());
    // 8.
    w.footer->add(cancel_button(gs, w));
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    QPointer<QSlider> wk(workers);
    KButton* go = K::accent_button(
        "Claim it!",
        [screen, root, st, wk, sid, oid] {
            // The slider is tested too, because the number of workers is read from it; without it
            // there is no number to send.
            if (!screen || st->sent || !wk) return;
            st->sent = true;
            Game& g = screen->game();
            const int n = wk->value();
            const Var guards = st->picks.chosen(g.place_gar(sid));
            if (root) screen->close_modal(root);
            // 9.
            const std::string why = g.claim_site(sid, oid, n, guards);
            // Here an empty answer is the success, the reverse of intercept, which returns an id.
            // The window is already closed by now, so a refusal is told on the screen.
            if (!why.empty()) {
                _told(screen, why);
                return;
            }
            screen->show_toast(QString("Your people set out for %1.").arg(qs(g.place_name(oid))), "good");
            screen->rebuild_panel();
        },
        0, K::C_GREEN);
    go->setObjectName("ClaimIt");
    // This goes by the goods held when the window opened; claim_site gives its own answer at the
    // press.
    if (!miss.isEmpty()) K::cant_pay(go, miss);
    w.footer->add(go);
}

// --- founding a village ----------------------------------------------------------------------------

void Dialogs::found(GameScreen* gs, const std::string& sid) {
    if (!gs) return;
    const Game& g = gs->game();
    // Here sid is the place to be settled, not the sending town; it is handed on to _found_win as
    // ruin, after src.
    if (!g.S.contains(sid)) return;
    // 1. In the world's order of settlements.
    std::vector<std::string> srcs;
    for (const auto& src : g.settlements_of(g.me))
        if (g.found_check(src, sid).empty()) srcs.push_back(src);
    if (srcs.empty()) {
        gs->show_toast("None of your towns can send settlers here.", "bad");
        return;
    }
    QPointer<GameScreen> screen(gs);
    pick_source(gs, srcs, "Send settlers from where?", [screen, sid](const std::string& src) {
        if (screen) _found_win(screen, src, sid);
    });
}

void Dialogs::_found_win(GameScreen* gs, const std::string& src, const std::string& ruin) {
    if (!gs) return;
    const Game& g = gs->game();
    // Only the sending town's owner is checked again. Whether the place can still be settled is
    // left to the answer of found_village.
    if (!g.S.contains(ruin) || !g.S.contains(src) || g.place_owner(src) != g.me) return;
    const QString town = qs(g.sname(src));
    // 2.
    Window w = _win(gs, "Found a village", 560);
    w.root->setObjectName("FoundWindow");
    _bind(w, {src});
    // 3.
    w.body->add(
        K::wrap_label(QString("%1 peasants from %2 will settle here and build a new village. Send a few "
                              "soldiers to protect them on the road!")
                          .arg(Villages::SETTLERS)
                          .arg(town),
                      17, K::C_INK, 520));
    // 4.
    const QString miss = price_into(g, w.body, src, Villages::FOUND_COST.goods());
    // 5.
    auto st = state_of(w);
    st->picks.add_rows(w.body, g.place_gar(src), false);
    // 6.
    w.footer->add(cancel_button(gs, w));
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    KButton* go = K::accent_button(
        "Send settlers",
        [screen, root, st, src, ruin] {
            if (!screen || st->sent) return;
            st->sent = true;
            Game& g = screen->game();
            // Taken before the window closes, for the same reason as in the other order windows.
            // The number of settlers is not passed on: the player chooses only the guards.
            const Var guards = st->picks.chosen(g.place_gar(src));
            if (root) screen->close_modal(root);
            // 7.
            const std::string why = g.found_village(src, ruin, guards);
            if (!why.empty()) {
                _told(screen, why);
                return;
            }
            screen->show_toast(QString("Settlers set out from %1.").arg(qs(g.sname(src))), "good");
            screen->rebuild_panel();
        },
        0, K::C_GREEN);
    go->setObjectName("SendSettlers");
    // Depends on price_into having run earlier, since its returned line decides whether the button
    // is marked as too dear.
    if (!miss.isEmpty()) K::cant_pay(go, miss);
    w.footer->add(go);
}

} // namespace zz
