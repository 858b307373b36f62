// The carts window: goods and an escort sent by cart from one of the player's towns to another.
#include <algorithm>
#include <cmath>
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSlider>

#include "core/defs.h"
#include "core/game.h"
#include "ui/dialogs.h"
#include "ui/dlg_picks.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"

namespace zz {

using dlg::qs;

namespace {

// One slider step stands for this many goods. CartState::amount multiplies by it and the slider
// range in send_carts divides by it, so both must use the same constant.
constexpr int LOAD_STEP = 10;

// The state shared by the window's controls and the Send button. Widgets are held through
// QPointer, because Qt may delete them while a lambda still holds this state.
struct CartState {
    std::string src;
    std::vector<std::string> dests;
    double cap = 1.0;
    int free = 0;
    UnitPicks escort;
    QPointer<QComboBox> to;
    // Per good of the load: its slider (steps of ten), its top and the amount label.
    struct Load {
        std::string good;
        int top = 0;
        QPointer<QSlider> slider;
        QPointer<QLabel> amount;
    };
    std::vector<Load> load;
    QPointer<QLabel> line;
    // Set once the carts have left or the window is destroyed. The Send handler tests it first, so
    // a second press sends nothing.
    bool sent = false;

    // The last slider step may stand for less than ten goods, so the result is cut to the top.
    // With a top of 47 the slider runs to 5, and 5 gives min(50, 47) = 47. A slider that is gone
    // counts as 0.
    static int amount(const Load& l) { return l.slider ? std::min(l.slider->value() * LOAD_STEP, l.top) : 0; }
    int total() const {
        int n = 0;
        for (const auto& l : load)
            n += amount(l);
        return n;
    }
};

// Recomputes the amounts, the total and the carts needed from the sliders, so nothing is stored
// that could go stale. With 45 goods and carts of 20 the line shows 3 carts, and it turns to the
// bad colour if fewer than 3 are free. It gives no more than a warning: the Send button stays
// enabled and Game::send_carts decides.
void rewrite(CartState& st) {
    for (auto& l : st.load)
        if (l.amount) l.amount->setText(QString::number(CartState::amount(l)));
    if (!st.line) return;
    const int tot = st.total();
    const int need = Dialogs::_carts_for(tot, st.cap);
    st.line->setText(QString("Load: %1 goods = %2 cart%3 (%4 free, each carries %5)")
                         .arg(tot)
                         .arg(need)
                         .arg(need == 1 ? "" : "s")
                         .arg(st.free)
                         .arg(int(st.cap)));
    st.line->setStyleSheet(QString("color: %1;").arg((need > st.free ? K::C_BAD : K::C_INK).name()));
}

} // namespace

// The most of one good that could go if it had the free carts to itself. A store of 37.8 with 3
// carts of 20 gives min(37.8, 60), so 37. Negative inputs count as 0, as does a store that is not
// finite. The small addition keeps a value such as 29.9999999999 from falling to 29.
int Dialogs::_cart_top(double store, double cap, int free) {
    const double room = std::max(0.0, cap) * std::max(0, free);
    const double have = std::isfinite(store) ? std::max(0.0, store) : 0.0;
    return int(std::floor(std::min(have, room) + 1e-9));
}

// Rounds up to whole carts: 45 goods at 20 a cart are 2.25, so 3. The small subtraction stops
// rounding noise just above a whole number from costing an extra cart. The negated tests also turn
// NaN into 0 and prevent a division by zero.
int Dialogs::_carts_for(double load, double cap) {
    if (!(load > 0) || !(cap > 0)) return 0;
    return int(std::ceil(load / cap - 1e-9));
}

void Dialogs::send_carts(GameScreen* gs, const std::string& src) {
    if (!gs) return;
    // The lambda copies src, since the parameter is only a reference and may not outlive this
    // call.
    Refit fit(gs, [gs, src] { send_carts(gs, src); });
    const Game& g = gs->game();
    const auto s = g.S.find(src);
    if (s == g.S.end() || g.place_owner(src) != g.me) return;
    auto st = std::make_shared<CartState>();
    st->src = src;
    // 1. The other towns a cart can reach.
    for (const auto& sid : g.settlements_of(g.me))
        if (sid != src && !g.cart_route(g.me, src, sid).pts.empty()) st->dests.push_back(sid);
    if (st->dests.empty()) {
        gs->show_toast("No road or sea route to your other towns.", "bad");
        return;
    }
    // 2.
    Window w = _win(gs, QString("Send carts from %1").arg(qs(g.sname(src))), 600);
    w.root->setObjectName("CartsWindow");
    _bind(w, {src});
    // 3.
    Box* to_row = K::hbox(10);
    to_row->add(K::label("To:", 18, K::C_INK, "bold"));
    auto* to = new QComboBox;
    to->setObjectName("CartsTo");
    to->setFont(K::font_px("body", 17));
    to->setMinimumWidth(K::u(260));
    for (const auto& d : st->dests)
        to->addItem(qs(g.sname(d)), qs(d));
    to->setCurrentIndex(0);
    to_row->add(to);
    to_row->box()->addStretch(1);
    w.body->add(to_row);
    st->to = to;
    // 4. Taken once.
    st->cap = g.cart_capacity(g.me);
    st->free = g.carts_free(src);
    // 5. One row a local good.
    std::weak_ptr<CartState> ws = st;
    const auto changed = [ws] {
        if (auto p = ws.lock()) rewrite(*p);
    };
    for (std::string_view good : Game::LOCAL_RES) {
        const std::string key(good);
        const double store = g.stock_of(src, key);
        CartState::Load l;
        l.good = key;
        l.top = _cart_top(store, st->cap, st->free);
        Box* row = K::hbox(10);
        Box* name =
            K::icon_label(key, QString("%1 (%2)").arg(qs(Defs::res_name(good))).arg(int(std::floor(store))),
                          17, K::C_INK, 24);
        name->setMinimumWidth(K::u(170));
        row->add(name);
        auto* sl = new QSlider(Qt::Horizontal);
        sl->setObjectName(qs("Load_" + key));
        // Rounded up so that a last partial ten can be reached: a top of 47 gives (47 + 9) / 10 =
        // 5 steps, while a top of 0 gives no steps.
        sl->setRange(0, (l.top + LOAD_STEP - 1) / LOAD_STEP);
        sl->setSingleStep(1);
        sl->setPageStep(1);
        sl->setFocusPolicy(Qt::NoFocus);
        sl->setEnabled(l.top > 0);
        row->add(sl, 1);
        QLabel* amt = K::label("0", 17, K::C_INK, "bold");
        amt->setObjectName(qs("Amount_" + key));
        amt->setMinimumWidth(K::u(56));
        amt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->add(amt);
        l.slider = sl;
        l.amount = amt;
        QObject::connect(sl, &QSlider::valueChanged, sl, [changed](int) { changed(); });
        // The vector takes a copy, so the slider and label must be set in l before this line.
        st->load.push_back(l);
        w.body->add(row);
    }
    // 6.
    st->line = K::label("", 17, K::C_INK, "bold");
    st->line->setObjectName("LoadLine");
    w.body->add(st->line);
    // 7.
    if (!g.place_gar(src).empty()) {
        w.body->add(K::sep_line());
        w.body->add(K::wrap_label("Escort (soldiers ride with the carts and come back with them):", 17,
                                  K::C_INK2, 560));
        st->escort.add_rows(w.body, g.place_gar(src), false);
    }
    // 8.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("Cancel", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
    KButton* send = K::accent_button(
        "Send carts",
        [screen, root, st] {
            if (!screen || st->sent || !st->to) return;
            Game& g = screen->game();
            // An empty or unknown id falls to the ownership test below like a lost town.
            const std::string dst = st->to->currentData().toString().toStdString();
            // A destination lost while the window stood open is no longer a choice.
            if (g.place_owner(dst) != g.me || g.is_ruin(dst)) {
                screen->show_toast("That cannot be done.", "bad");
                K::play("deny");
                return;
            }
            Var goods = Var::object();
            for (const auto& l : st->load)
                if (const int n = CartState::amount(l); n > 0) goods[l.good] = n;
            // The escort is worked out from the garrison as it stands now, not as it stood when
            // the window opened.
            const Var escort = st->escort.chosen(g.place_gar(st->src));
            // An empty string means the carts left. Anything else is the reason for refusal, and
            // sent stays false so the player can try again.
            const std::string why = g.send_carts(st->src, dst, goods, escort);
            if (!why.empty()) {
                // The window stays, so the load can be changed.
                screen->show_toast(qs(why), "bad");
                K::play("deny");
                return;
            }
            st->sent = true;
            if (root) screen->close_modal(root);
            screen->show_toast(QString("Carts roll out of %1.").arg(qs(g.sname(st->src))), "good");
            screen->rebuild_panel();
        },
        0, K::C_GREEN);
    send->setObjectName("SendCarts");
    w.footer->add(send);
    // Runs after the load line exists, so the window opens showing 0 goods and 0 carts instead of
    // an empty line.
    rewrite(*st);
    // A child of the window's root, so it dies with the window and its signal marks the state as
    // sent. Later calls of the Send handler then stop at their first test.
    auto* keeper = new QObject(w.root);
    QObject::connect(keeper, &QObject::destroyed, [st] { st->sent = true; });
}

} // namespace zz
