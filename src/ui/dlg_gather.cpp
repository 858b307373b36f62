// Carts sent out to fetch a find of the wilds, and the outlaws' demand for gold.
#include <algorithm>
#include <cmath>
#include <memory>

#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTimer>

#include "core/defs.h"
#include "core/game.h"
#include "sim/wilds.h"
#include "ui/dialogs.h"
#include "ui/dlg_picks.h"
#include "ui/dlg_util.h"
#include "ui/follow.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"

namespace zz {

using dlg::qs;

namespace {

// Turns game time into real time: callers divide by the result, so a span of 600 at pace 2 reads
// as 300. The floor of 0.01 keeps a zero or negative pace from breaking the division. NaN and
// infinity need their own test, because std::max would hand a NaN first argument straight back.
double pace_of(const Game& g) {
    return std::isfinite(g.pace) ? std::max(g.pace, 0.01) : 1.0;
}

// What one open gather window knows, shared between the slider handler, the Send button and the
// window's keeper object. The widgets are held as QPointers, which turn null when the window
// deletes them, so code that outlives a widget can test before touching it.
struct GatherState {
    std::string src, fid;
    double cap = 1.0;
    UnitPicks escort;
    QPointer<QSlider> carts;
    QPointer<QLabel> count, trips;
    int free = 0;
    // Set by the first click on Send and again when the window is destroyed; once true, Send does
    // nothing.
    bool sent = false;
};

// Refills the cart count and the trips line from the slider's present value. It runs once when the
// window is built and then on each slider move. The find is looked up afresh each time, since
// others may have emptied it while the window stood open.
void rewrite(const Game& g, GatherState& st) {
    const int n = st.carts ? st.carts->value() : 1;
    if (st.count) st.count->setText(QString("%1 of %2 free").arg(n).arg(st.free));
    if (!st.trips) return;
    if (!g.wilds || !g.wilds->is_find(st.fid)) {
        st.trips->setText("It is all gone.");
        return;
    }
    const double left = g.wilds->find_left(st.fid);
    // With 250 left, carts that carry 100 and 2 carts, one trip fetches 200, so this gives 2
    // trips. A trip time of 300 at pace 2 then shows as 300 * 2 / 2 = 300.
    const int trips = Dialogs::_gather_trips(left, st.cap, n);
    const double t = g.wilds->trip_time(st.src, st.fid) * trips / pace_of(g);
    st.trips->setText(QString("Each cart carries %1: %2 trip%3 there and back, about %4 in all.")
                          .arg(int(st.cap))
                          .arg(trips)
                          .arg(trips == 1 ? "" : "s")
                          .arg(qs(Game::fmt_time(t))));
}

// "They wait 3m 12s for your answer.": the real time the outlaws' demand has left.
QString demand_left_text(const Game& g, const std::string& oid) {
    // Without wilds an empty object stands in, so the test below answers for a missing demand and
    // for one from another camp alike.
    const Var d = g.wilds ? g.wilds->demand() : Var::object();
    if (!d.is_object() || d.value("oid", std::string()) != oid) return "They wait no longer.";
    const auto e = d.find("exp");
    if (e == d.end() || !e->is_number()) return "They wait for your answer.";
    // "exp" lies on the same scale as g.clock. With exp 1000, clock 616 and pace 2, the outlaws
    // wait (1000 - 616) / 2 = 192 more. A moment already past is held at zero rather than shown as
    // negative.
    const double left = std::max(0.0, e->get<double>() - g.clock) / pace_of(g);
    return QString("They wait %1 for your answer.").arg(qs(Game::fmt_time(left)));
}

} // namespace

// Rounds the load up to whole trips of the whole train. The tests are written as !(x > 0) so that
// NaN gives 0 trips too, and they keep the divisor above zero.
int Dialogs::_gather_trips(double left, double cap, int carts) {
    if (!(left > 0) || !(cap > 0) || carts < 1) return 0;
    // 300 left with 3 carts of 50 is exactly 2 trips; 301 makes it 3. The small subtraction keeps
    // a quotient that rounding pushed a hair above a whole number from costing an extra trip.
    return int(std::ceil(left / (cap * carts) - 1e-9));
}

// The top of the slider: no more carts than are free, and no more than the load needs. 5 free and
// 3 needed gives 3; 2 free and 9 needed gives 2. It never falls below 1, so the slider's range
// 1..most stays valid even with no cart free.
int Dialogs::_gather_most(int free, int needed) {
    return std::max(1, std::min(free, needed));
}

// Decides which town sends the carts. With one source town it goes straight to _gather_win; with
// several it first opens a window with a button for each town, and the click leads to _gather_win.
void Dialogs::gather(GameScreen* gs, const std::string& fid) {
    if (!gs) return;
    const Game& g = gs->game();
    if (!g.wilds) return;
    // 1.
    if (!g.wilds->is_find(fid)) {
        gs->show_toast("There is nothing left there.", "bad");
        return;
    }
    // 2.
    const std::vector<std::string> srcs = g.wilds->gather_sources(fid, true);
    if (srcs.empty()) {
        gs->show_toast("None of your towns in reach has a cart free.", "bad");
        return;
    }
    // 3.
    QPointer<GameScreen> screen(gs);
    if (srcs.size() == 1) {
        _gather_win(gs, srcs[0], fid);
        return;
    }
    // 4. The first eight, nearest first.
    const std::vector<std::string> shown(srcs.begin(), srcs.begin() + std::min<std::size_t>(srcs.size(), 8));
    Window w = _win(gs, "Send carts from where?", 520);
    w.root->setObjectName("GatherFrom");
    _bind(w, shown);
    QPointer<QWidget> root(w.root);
    // One flag shared by all the town buttons, so only the first click counts. It lives on the
    // heap because the handlers run after this method has returned.
    auto done = std::make_shared<bool>(false);
    for (const auto& sid : shown) {
        const int free = g.carts_free(sid);
        const double trip = g.wilds->trip_time(sid, fid) / pace_of(g);
        const QString text = QString("%1  -  %2 free cart%3, a trip takes %4")
                                 .arg(qs(g.sname(sid)))
                                 .arg(free)
                                 .arg(free == 1 ? "" : "s")
                                 .arg(qs(Game::fmt_time(trip)));
        // The town and the find are captured by value: sid is a reference into a local list that
        // is gone by the time of the click.
        w.body->add(K::button(text, [screen, root, done, sid, fid] {
            if (*done || !screen) return;
            *done = true;
            if (root) screen->close_modal(root);
            _gather_win(screen, sid, fid);
        }));
    }
}

// Builds the window where carts and escort are chosen. The checks of gather() are repeated because
// the player may have come through the town list, and the find or the town can have changed while
// that list was open.
void Dialogs::_gather_win(GameScreen* gs, const std::string& src, const std::string& fid) {
    if (!gs) return;
    const Game& g = gs->game();
    if (!g.wilds) return;
    // 1.
    if (!g.wilds->is_find(fid)) {
        gs->show_toast("There is nothing left there.", "bad");
        return;
    }
    // A town that is gone, in other hands or in ruins ends the matter without a word.
    if (!g.S.contains(src) || g.place_owner(src) != g.me || g.is_ruin(src)) return;
    const Defs::FindKindDef& kind = g.wilds->find_kind(fid);
    const QString town = qs(g.sname(src));
    // 2.
    Window w = _win(gs, QString("Send Carts for %1").arg(qs(kind.the)), 580);
    w.root->setObjectName("GatherWindow");
    _bind(w, {src});
    // 3.
    w.body->add(
        K::wrap_label(QString("Carts from %1 will drive out to %2 %3, load up and bring it home - and go "
                              "again until the last of it is fetched, or somebody else has taken it.")
                          .arg(town)
                          .arg(qs(kind.a))
                          .arg(qs(g.wilds->find_where(fid))),
                      17, K::C_INK, 540));
    // 4.
    const Goods there = g.wilds->find_goods(fid);
    // Holds the last kind of goods seen, so it is meaningful only when kinds ends at 1. A find of
    // two kinds, or of none, gets the cart icon instead.
    std::string only;
    int kinds = 0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (there[i] > 0) {
            ++kinds;
            only = std::string(Defs::RES[i]);
        }
    w.body->add(dlg::icon_line(kinds == 1 ? only : "cart",
                               QString("There now: about %1").arg(qs(Defs::res_str(there))), 17, K::C_INK,
                               24));
    // 5. Taken once, when the window opens.
    auto st = std::make_shared<GatherState>();
    st->src = src;
    st->fid = fid;
    // At least 1, so that _gather_trips gets a capacity it can divide by.
    st->cap = std::max(g.cart_capacity(g.me), 1.0);
    st->free = g.carts_free(src);
    const int most = _gather_most(st->free, g.wilds->carts_for(fid, g.me));
    Box* row = K::hbox(10);
    row->add(K::icon("cart", 26));
    QLabel* lead = K::label("Carts:", 17, K::C_INK, "bold");
    lead->setMinimumWidth(K::u(90));
    row->add(lead);
    auto* carts = new QSlider(Qt::Horizontal);
    carts->setObjectName("Carts");
    carts->setRange(1, most);
    carts->setSingleStep(1);
    carts->setPageStep(1);
    // Starts at the full useful number. The handler is connected further down, so this change does
    // not reach rewrite(); the call at the end of the method does the first fill.
    carts->setValue(most);
    // With a range of 1..1 there is nothing to choose, so the slider is shown but locked.
    carts->setEnabled(most > 1);
    carts->setFocusPolicy(Qt::NoFocus);
    row->add(carts, 1);
    QLabel* count = K::label("", 17, K::C_INK, "bold");
    count->setObjectName("CartCount");
    count->setMinimumWidth(K::u(110));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->add(count);
    w.body->add(row);
    st->carts = carts;
    st->count = count;
    // 6.
    st->trips = K::wrap_label("", 17, K::C_INK2, 540);
    st->trips->setObjectName("TripsLine");
    w.body->add(st->trips);
    QPointer<GameScreen> screen(gs);
    // The slider's handler holds the state weakly and so does not prolong its life; the Send
    // handler and the keeper hold the strong references. With the slider as context object, the
    // connection ends when the slider does.
    std::weak_ptr<GatherState> ws = st;
    QObject::connect(carts, &QSlider::valueChanged, carts, [screen, ws](int) {
        if (auto p = ws.lock(); p && screen) rewrite(screen->game(), *p);
    });
    // 7.
    if (!g.place_gar(src).empty()) {
        w.body->add(K::sep_line());
        w.body->add(K::wrap_label(
            "Escort (soldiers ride with the carts until the errand is done; robbers think twice):", 17,
            K::C_INK2, 540));
        st->escort.add_rows(w.body, g.place_gar(src), false);
    }
    // 8.
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("Cancel", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
    KButton* send = K::accent_button(
        "Send carts",
        [screen, root, st] {
            // The flag goes up before anything else, so a second click cannot send a second train.
            if (!screen || st->sent || !st->carts) return;
            st->sent = true;
            Game& g = screen->game();
            // The slider and the escort picks are read before the window closes, because closing
            // may take the widgets with it. The escort is worked out against the garrison as it
            // stands at the click, not as it stood when the window opened.
            const int n = st->carts->value();
            const Var escort = st->escort.chosen(g.place_gar(st->src));
            if (root) screen->close_modal(root);
            // The name is copied out before the order is given, so the toast does not depend on
            // the find still being known afterwards.
            const std::string what = g.wilds ? std::string(g.wilds->find_kind(st->fid).the) : std::string();
            const std::string why = g.send_gather(st->src, st->fid, n, escort);
            // An empty string means the carts are on their way; anything else is the reason they
            // are not, and it is shown in place of the good news.
            if (!why.empty()) {
                _told(screen, why);
                return;
            }
            screen->show_toast(
                QString("Carts roll out of %1 for %2.").arg(qs(g.sname(st->src))).arg(qs(what)), "good");
            screen->rebuild_panel();
        },
        0, K::C_GREEN);
    send->setObjectName("SendGather");
    w.footer->add(send);
    rewrite(g, *st);
    // A child of the window that dies with it. Its destroyed signal marks the state as sent, so
    // however the window closes, Cancel included, a late click on Send comes to nothing.
    auto* keeper = new QObject(w.root);
    QObject::connect(keeper, &QObject::destroyed, [st] { st->sent = true; });
}

// --- the outlaws' demand ------------------------------------------------------------------------------

void Dialogs::camp_demand(GameScreen* gs, const Var& d) {
    if (!gs) return;
    const Game& g = gs->game();
    const std::string oid = dlg::str(d, "oid"), town = dlg::str(d, "town");
    // The default of -1 makes a demand without a sum fail the range test below.
    const double gold_d = dlg::num(d, "gold", -1.0);
    // 1. A demand that names no live camp, or no sum a lord could pay, is not shown.
    if (!g.wilds || !g.wilds->camp_live(oid)) return;
    // Written so that NaN fails as well. The upper bound also keeps the conversion to int in
    // range; exactly 1e6 still passes, and 250.9 is asked as 250.
    if (!(gold_d >= 0.0) || gold_d > 1e6) return;
    const int gold = int(std::floor(gold_d));
    const QString place = qs(g.place_name(town)), camp = qs(g.place_name(oid));
    // 2.
    K::play("letter");
    Window w = _win(gs, "The Outlaws Demand Gold", 560, false);
    w.root->setObjectName("DemandWindow");
    // 3.
    w.body->add(K::wrap_label(
        QString("A hooded rider brings word to %1 from the outlaws of %2:").arg(place).arg(camp), 17,
        K::C_INK, 520));
    // 4.
    QLabel* ask =
        K::wrap_label(QString("\"Pay us %1 gold, or we burn your barns.\"").arg(gold), 26, K::C_BAD, 520);
    ask->setObjectName("DemandWords");
    ask->setAlignment(Qt::AlignCenter);
    w.body->add(ask);
    // 5.
    const auto o = g.O.find(oid);
    // A camp without an entry counts as 0 men. The player is told only an approximate number.
    const int men = o != g.O.end() ? Game::men(o->second.gar) : 0;
    w.body->add(
        K::wrap_label(QString("There are %1 of them in the camp. Pay, and they leave your lands alone for a "
                              "while - and are the richer for it. Refuse, and they come for %2. Either "
                              "way, the surest cure is to march on the camp and take their hoard.")
                          .arg(qs(Wilds::approx(men)))
                          .arg(place),
                      17, K::C_INK, 520));
    // 6.
    Goods cost;
    cost.gold() = gold;
    Goods have;
    have.gold() = g.total_res(g.me, "gold");
    w.body->add(K::price_box("They ask", cost, have, 17));
    // Worked out once, at opening; gold that comes in later does not change it. When it is not
    // empty, it marks the Pay button as out of reach at the end.
    const QString miss = K::short_of(cost, have);
    // The time the outlaws still wait, in real time, moving with the clock.
    QLabel* left = K::label(demand_left_text(g, oid), 16, K::C_INK2);
    left->setObjectName("DemandLeft");
    left->setAlignment(Qt::AlignCenter);
    w.body->add(left);
    // 7. Answered once, by one button or the other.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // Shared by both buttons, the timer and the keeper, which raises it when the window is
    // destroyed. Only a payment that did not go through lowers it again.
    auto done = std::make_shared<bool>(false);
    auto* keeper = new QObject(w.root);
    QObject::connect(keeper, &QObject::destroyed, [done] { *done = true; });
    // The window follows the demand: it closes when the demand is gone, with the outlaws' last
    // word when they did not wait.
    auto* watch = new QTimer(w.root);
    QObject::connect(watch, &QTimer::timeout, w.root,
                     [screen, root, done, oid, left = QPointer<QLabel>(left)] {
                         // While a payment is being made "done" is already true, so a tick that
                         // falls into that time leaves the window alone.
                         if (!screen || !root || *done) return;
                         const Game& g = screen->game();
                         const Var now = g.wilds ? g.wilds->demand() : Var::object();
                         // Compared by camp, so a new demand from another camp counts as the end
                         // of this one.
                         if (now.is_object() && now.value("oid", std::string()) == oid) {
                             // The label is touched only when the wording has changed, which
                             // spares needless repaints between ticks.
                             if (const QString t = demand_left_text(g, oid); left && t != left->text())
                                 left->setText(t);
                             return;
                         }
                         *done = true;
                         screen->close_modal(root);
                         // A dead camp gets its own message. A live camp with no paid time left
                         // means the demand ran out. If paid time is left, the gold has been
                         // handed over, and the window closes without a toast.
                         if (!g.wilds || !g.wilds->camp_live(oid))
                             screen->show_toast(Wilds::CAMP_GONE, "bad");
                         else if (g.wilds->paid_left(oid) <= 0.0)
                             screen->show_toast(Wilds::DEMAND_LAPSED, "bad");
                         screen->rebuild_panel();
                     });
    watch->start(Follow::POLL_MS);
    KButton* refuse = K::button("Refuse", [screen, root, done] {
        if (*done || !screen) return;
        *done = true;
        if (root) screen->close_modal(root);
        screen->game().refuse_demand();
        screen->rebuild_panel();
    });
    refuse->setObjectName("RefuseDemand");
    refuse->setToolTip(QString("They will march on %1. Be ready for them.").arg(place));
    w.footer->add(refuse);
    KButton* pay = K::accent_button(
        QString("Pay %1 gold").arg(gold),
        [screen, root, done] {
            if (*done || !screen) return;
            *done = true;
            // Unlike Refuse, the payment is tried while the window is still open, because some
            // answers must leave it open. The screen is tested again afterwards, since it may have
            // gone during the call.
            const std::string why = screen->game().pay_demand();
            if (!screen) return;
            // Online the answer may not come in time, and the gold may still have reached the
            // world; or the world could not take the deed just now (too many orders at once, a
            // busy world). Either way the demand stays open, with its window, until the player
            // answers again or the world tells it is gone.
            if (!why.empty() && !Wilds::demand_refusal(why) && root) {
                *done = false;
                screen->show_toast(qs(why), "bad");
                return;
            }
            if (root) screen->close_modal(root);
            // The window is closed by now, so a payment that failed here is entered as a refusal
            // and the demand does not stay unanswered.
            if (!why.empty()) {
                screen->show_toast(qs(why), "bad");
                K::play("deny");
                screen->game().refuse_demand();
            }
            screen->rebuild_panel();
        },
        0, K::C_GREEN);
    pay->setObjectName("PayDemand");
    pay->setToolTip("They take the gold and leave your lands alone for a while.");
    if (!miss.isEmpty()) K::cant_pay(pay, miss, "Refuse - or find the gold another time.");
    w.footer->add(pay);
}

} // namespace zz
