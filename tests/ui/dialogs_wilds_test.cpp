// The windows of the wilds: carts sent for a find (who can send, the carts offered, the trips,
// one order a press, the window closed when its town is lost), the outlaws' demand (paid once,
// refused, short of gold, gone stale), gathering carts in the cart window, and an outlaw camp's
// view in the place panel.
#include <algorithm>

#include <QMouseEvent>
#include <QSlider>

#include "battle/battle_record.h"
#include "core/deed_answer.h"
#include "core/online_port.h"
#include "core/site_state.h"
#include "dialogs_fixture.h"
#include "sim/wilds.h"
#include "ui/place_panel.h"

using namespace zz;
using namespace zz::dlgtest;

namespace {

// The seat (cornwall, at 70,145) with a Market, an empty wilds, and old enough for the outlaws.
struct WildsDialogs : DialogsTest {
    Wilds& w() { return *game.wilds; }
    void SetUp() override {
        DialogsTest::SetUp();
        w().clear();
        w()._seeded = true;
        game.P().age = 5000.0;
        market(1);
    }
    void market(int lvl) {
        game.S.at(seat()).slots[0] = lvl > 0 ? Plot{"market", lvl} : Plot{};
        game._invalidate();
    }
    std::string find_at(double dx, double dy, const std::string& kind = "timber") {
        const Point p = game.place_pos(seat());
        return w().spawn_find(false, true, kind, Point{p[0] + dx, p[1] + dy});
    }
    std::string camp(int men) {
        const Point p = game.place_pos(seat());
        const std::string id = w().spawn_camp(false, true, Point{p[0] + 30, p[1]});
        if (id.empty()) return id;
        SiteState& o = game.O.find(id).value();
        o.gar = Units{{"brigand", men}};
        Wilds::_set_lvl(o);
        return id;
    }
    Var demand(const std::string& oid, int gold) {
        Var d = Var::object();
        d["oid"] = oid;
        d["town"] = seat();
        d["gold"] = gold;
        d["t"] = game.clock;
        d["exp"] = game.clock + Wilds::DEMAND_WAIT;
        w().set_demand(d);
        return d;
    }
    // A camp of 15 asks 100 gold of a lord who has 500: its window open, and the camp's id.
    QWidget* demand_window(std::string& oid) {
        oid = camp(15);
        if (oid.empty()) return nullptr;
        set_gold(500);
        Dlg::camp_demand(gs.get(), demand(oid, 100));
        return win("DemandWindow");
    }
    int gather_carts() const {
        int n = 0;
        for (const auto& [cid, c] : game.C)
            if (c.kind == "gather") n += c.n;
        return n;
    }
};

// An online world that takes every deed and answers each with what it is told to say (by default,
// nothing in time).
struct Net : OnlinePort {
    std::vector<std::string> sent;
    std::string said{DEED_NO_ANSWER};
    bool deed(std::string_view name, const Var&) override {
        sent.emplace_back(name);
        return true;
    }
    Var answer(const Var&) override { return said; }
};

} // namespace

TEST_F(WildsDialogs, TripsAndTheMostCartsWorthSending) {
    struct Case {
        double left, cap;
        int carts, trips;
    };
    for (const Case c : {Case{250, 60, 2, 3}, Case{120, 60, 2, 1}, Case{121, 60, 2, 2}, Case{60, 60, 1, 1},
                         Case{0, 60, 3, 0}, Case{50, 0, 1, 0}, Case{50, 60, 0, 0}})
        EXPECT_EQ(Dlg::_gather_trips(c.left, c.cap, c.carts), c.trips) << c.left << " " << c.carts;
    // The smaller of the free carts and the carts needed, never below one.
    EXPECT_EQ(Dlg::_gather_most(3, 5), 3);
    EXPECT_EQ(Dlg::_gather_most(3, 1), 1);
    EXPECT_EQ(Dlg::_gather_most(0, 4), 1);
}

TEST_F(WildsDialogs, GatherRefusesWithoutAFindOrAFreeCart) {
    Dlg::gather(gs.get(), "f404");
    EXPECT_TRUE(gs->windows().empty());
    EXPECT_TRUE(toasts().contains("There is nothing left there."));
    const std::string fid = find_at(20, 0);
    ASSERT_FALSE(fid.empty());
    // Every cart of the seat broken: nobody in reach has one free.
    game.S.at(seat()).broken_carts = 50;
    game._invalidate();
    Dlg::gather(gs.get(), fid);
    EXPECT_TRUE(gs->windows().empty());
    EXPECT_TRUE(toasts().contains("None of your towns in reach has a cart free."));
}

TEST_F(WildsDialogs, GatherWindowOffersTheCartsWorthSendingAndSendsOnce) {
    market(3);
    const std::string fid = find_at(20, 0, "timber");
    ASSERT_FALSE(fid.empty());
    const int free = game.carts_free(seat());
    ASSERT_GE(free, 2);
    Dlg::gather(gs.get(), fid);
    QWidget* win_ = win("GatherWindow");
    ASSERT_TRUE(win_) << "one town in reach: no picker";
    const int need = w().carts_for(fid, game.me);
    auto* carts = win_->findChild<QSlider*>("Carts");
    ASSERT_TRUE(carts);
    EXPECT_EQ(carts->minimum(), 1);
    EXPECT_EQ(carts->maximum(), std::min(free, need));
    EXPECT_EQ(carts->value(), carts->maximum());
    EXPECT_TRUE(texts(win_).contains(QString("%1 of %2 free").arg(carts->value()).arg(free)));
    EXPECT_TRUE(
        texts(win_).contains(QString("Each cart carries %1: ").arg(int(game.cart_capacity(game.me)))));
    // An escort slider stops at what stands in the garrison.
    const Units gar = game.place_gar(seat());
    const std::string u = gar.begin()->first;
    auto* esc = win_->findChild<QSlider*>(QString::fromStdString("Slider_" + u));
    ASSERT_TRUE(esc);
    EXPECT_EQ(esc->value(), 0);
    esc->setValue(gar.get(u) + 50);
    EXPECT_EQ(esc->value(), gar.get(u));
    esc->setValue(1);
    KButton* send = button(win_, "SendGather");
    ASSERT_TRUE(send);
    const int sent = carts->value();
    send->click();
    send->click();
    flush();
    EXPECT_FALSE(win("GatherWindow"));
    EXPECT_EQ(gather_carts(), sent) << "one convoy for one window";
    EXPECT_EQ(game.place_gar(seat()).get(u), gar.get(u) - 1);
    EXPECT_TRUE(toasts().contains("Carts roll out of St Corvellan's Zizuze for the timber."));
}

TEST_F(WildsDialogs, AFindGoneWhileTheWindowStoodIsRefusedByTheWorld) {
    const std::string fid = find_at(20, 0);
    Dlg::gather(gs.get(), fid);
    QWidget* win_ = win("GatherWindow");
    ASSERT_TRUE(win_);
    w()._find_gone(fid, "taken");
    button(win_, "SendGather")->click();
    flush();
    EXPECT_FALSE(win("GatherWindow"));
    EXPECT_EQ(gather_carts(), 0);
    EXPECT_TRUE(toasts().contains("There is nothing left there."));
}

TEST_F(WildsDialogs, GatherWindowClosesWhenItsTownIsLost) {
    const std::string fid = find_at(20, 0);
    Dlg::gather(gs.get(), fid);
    ASSERT_TRUE(win("GatherWindow"));
    game._change_owner(seat(), "free", Units{});
    game.region_changed.emit(seat());
    flush();
    EXPECT_FALSE(win("GatherWindow"));
    EXPECT_TRUE(toasts().contains("St Corvellan's Zizuze is no longer yours."));
}

TEST_F(WildsDialogs, FindViewSendsCartsOrSaysWhyNot) {
    const std::string fid = find_at(20, 0, "deer");
    gs->select_place(QString::fromStdString(fid));
    flush();
    PlacePanel* p = gs->place_panel;
    ASSERT_TRUE(p->isVisible());
    KButton* send = p->body->findChild<KButton*>("SendCartsFind");
    ASSERT_TRUE(send);
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(texts(p->body).contains("About "));
    send->click();
    flush();
    EXPECT_TRUE(win("GatherWindow"));
    gs->close_all_modals();
    flush();
    // No cart free: the button waits, and the line says why.
    game.S.at(seat()).broken_carts = 50;
    game._invalidate();
    p->_refresh();
    EXPECT_FALSE(send->isEnabled());
    EXPECT_TRUE(texts(p->body).contains("Every cart of St Corvellan's Zizuze is busy."));
    // Fetched away: the view goes with it.
    w()._find_gone(fid, "taken");
    w().changed.emit();
    flush();
    EXPECT_FALSE(p->isVisible());
}

TEST_F(WildsDialogs, DemandIsPaidOnceAndCannotBeClosed) {
    const std::string oid = camp(47);
    ASSERT_FALSE(oid.empty());
    set_gold(500);
    const Var d = demand(oid, 120);
    w().demand_made.emit(d);
    flush();
    QWidget* win_ = win("DemandWindow");
    ASSERT_TRUE(win_) << "the game screen opens it on the wilds' signal";
    EXPECT_FALSE(win_->property("closable").toBool());
    const QString t = texts(win_);
    EXPECT_TRUE(t.contains("\"Pay us 120 gold, or we burn your barns.\""));
    EXPECT_TRUE(t.contains("There are about 50 of them in the camp."));
    KButton* pay = button(win_, "PayDemand");
    ASSERT_TRUE(pay);
    EXPECT_TRUE(pay->isEnabled());
    pay->click();
    pay->click();
    flush();
    EXPECT_FALSE(win("DemandWindow"));
    EXPECT_DOUBLE_EQ(game.total_res(game.me, "gold"), 380.0) << "paid once";
    EXPECT_TRUE(w().demand().empty());
}

TEST_F(WildsDialogs, DemandShortOfGoldOrStaleIsRefused) {
    const std::string oid = camp(15);
    ASSERT_FALSE(oid.empty());
    // A camp that is gone shows nothing.
    Var dead = Var::object();
    dead["oid"] = "o404";
    dead["town"] = seat();
    dead["gold"] = 50;
    Dlg::camp_demand(gs.get(), dead);
    EXPECT_TRUE(gs->windows().empty());
    // Short of gold: the button waits with the reason.
    set_gold(30);
    Dlg::camp_demand(gs.get(), demand(oid, 100));
    QWidget* win_ = win("DemandWindow");
    ASSERT_TRUE(win_);
    EXPECT_TRUE(texts(win_).contains("There are 15 of them in the camp."));
    KButton* pay = button(win_, "PayDemand");
    EXPECT_FALSE(pay->isEnabled());
    EXPECT_EQ(pay->toolTip(), "You are short of 70 gold.\nRefuse - or find the gold another time.");
    button(win_, "RefuseDemand")->click();
    flush();
    EXPECT_FALSE(win("DemandWindow"));
    EXPECT_TRUE(w().demand().empty());
    // The demand ran out while the window stood: paying is refused and the demand refused too.
    set_gold(500);
    Dlg::camp_demand(gs.get(), demand(oid, 100));
    win_ = win("DemandWindow");
    ASSERT_TRUE(win_);
    w().set_demand(Var::object());
    button(win_, "PayDemand")->click();
    flush();
    EXPECT_FALSE(win("DemandWindow"));
    EXPECT_TRUE(toasts().contains("They did not wait for your answer."));
    EXPECT_DOUBLE_EQ(game.total_res(game.me, "gold"), 500.0);
}

// Online, a payment the world did not answer in time may still have reached it: the demand and
// its window stay open, and only the player's own refusal refuses.
TEST_F(WildsDialogs, AnUnansweredPaymentLeavesTheDemandOpen) {
    Net net;
    std::string oid;
    QWidget* win_ = demand_window(oid);
    ASSERT_TRUE(win_);
    game.net = &net;
    button(win_, "PayDemand")->click();
    game.net = nullptr;
    flush();
    EXPECT_EQ(net.sent, std::vector<std::string>{"pay_demand"});
    EXPECT_EQ(win("DemandWindow"), win_);
    EXPECT_TRUE(toasts().contains(QString::fromUtf8(DEED_NO_ANSWER.data(), DEED_NO_ANSWER.size())));
    EXPECT_FALSE(w().demand().empty());
    game.net = &net;
    button(win_, "RefuseDemand")->click();
    game.net = nullptr;
    flush();
    EXPECT_EQ(net.sent, (std::vector<std::string>{"pay_demand", "refuse_demand"}));
    EXPECT_FALSE(win("DemandWindow"));
}

// The demand's window counts the outlaws' time down with the clock, and closes with their word
// when the demand lapses while it stands.
TEST_F(WildsDialogs, DemandWindowCountsDownAndClosesWhenTheDemandLapses) {
    game.pace = 4.0;
    std::string oid;
    QWidget* win_ = demand_window(oid);
    ASSERT_TRUE(win_);
    QLabel* left = win_->findChild<QLabel*>("DemandLeft");
    ASSERT_TRUE(left);
    // 240 game seconds at four times the pace are a real minute.
    EXPECT_EQ(left->text(), "They wait 1m 00s for your answer.");
    game.clock += 100.0;
    EXPECT_TRUE(until([&] { return left->text() == "They wait 35s for your answer."; }))
        << left->text().toStdString();
    // The world gives up on the answer: the window goes, and the player is told why.
    game.clock += 200.0;
    w().refuse_demand(true);
    EXPECT_TRUE(until([&] { return !win("DemandWindow"); }));
    EXPECT_TRUE(toasts().contains("They did not wait for your answer."));
    EXPECT_TRUE(gs->windows().empty());
}

// Online, a payment that the world could not take just now (too many orders, a busy world) leaves
// the demand open, as an unanswered one does; and when a late answer takes the demand away, the
// window that still offered to pay closes without a word of lapse.
TEST_F(WildsDialogs, APaymentTheWorldCouldNotTakeLeavesTheDemandOpenUntilItIsGone) {
    Net net;
    std::string oid;
    QWidget* win_ = demand_window(oid);
    ASSERT_TRUE(win_);
    for (const std::string& said :
         {std::string("Not so fast - the world is still busy with your last orders."),
          std::string("That cannot be done just now."), std::string(DEED_NO_ANSWER)}) {
        net.sent.clear();
        net.said = said;
        game.net = &net;
        button(win_, "PayDemand")->click();
        game.net = nullptr;
        flush();
        EXPECT_EQ(net.sent, std::vector<std::string>{"pay_demand"}) << said;
        EXPECT_EQ(win("DemandWindow"), win_) << said;
        EXPECT_TRUE(toasts().contains(QString::fromStdString(said))) << said;
        EXPECT_FALSE(w().demand().empty()) << said;
    }
    // The world's late answer: the gold was taken and the demand is no more.
    game.O.find(oid).value().paid_t = game.clock + 900.0;
    w().set_demand(Var::object());
    EXPECT_TRUE(until([&] { return !win("DemandWindow"); }));
    EXPECT_FALSE(toasts().contains("They did not wait for your answer."));
}

TEST_F(WildsDialogs, GatheringCartsAreToldAndCalledHome) {
    const std::string fid = find_at(20, 0);
    ASSERT_EQ(game.send_gather(seat(), fid, 1, Var::object()), "");
    std::string cid;
    for (const auto& [id, c] : game.C)
        if (c.kind == "gather") cid = id;
    ASSERT_FALSE(cid.empty());
    Dlg::cart_info(gs.get(), cid);
    QWidget* win_ = win("CartInfo");
    ASSERT_TRUE(win_);
    const auto words = w().cart_words(cid);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_TRUE(texts(win_).contains(QString::fromStdString(words[0])));
    EXPECT_FALSE(button(win_, "Ambush"));
    KButton* home = button(win_, "CallHome");
    ASSERT_TRUE(home);
    home->click();
    home->click();
    flush();
    EXPECT_FALSE(win("CartInfo"));
    EXPECT_TRUE(game.C.at(cid).recall.value_or(false));
    EXPECT_TRUE(toasts().contains("Your carts will come home when they have unloaded."));
    // Once recalled there is nothing more to call home.
    Dlg::cart_info(gs.get(), cid);
    EXPECT_FALSE(button(win("CartInfo"), "CallHome"));
}

TEST_F(WildsDialogs, CampViewShowsItsPictureHoardAndBoughtPeaceUntilCleared) {
    const std::string oid = camp(8);
    ASSERT_FALSE(oid.empty());
    SiteState& o = game.O.find(oid).value();
    o.store = Goods{};
    gs->select_place(QString::fromStdString(oid));
    flush();
    PlacePanel* p = gs->place_panel;
    ASSERT_TRUE(p->isVisible());
    const auto pic = [&] {
        QWidget* w = p->body->findChild<QWidget*>("WildPicture");
        return w ? w->property("pic").toString().toStdString() : std::string("none");
    };
    EXPECT_EQ(pic(), "camp_" + std::to_string(std::clamp(o.lvl, 1, 3)));
    EXPECT_TRUE(texts(p->body).contains(QString::fromStdString("Outlaw camp " + w().camp_where(oid))));
    ASSERT_TRUE(p->body->findChild<QLabel*>("OwnerLine"));
    EXPECT_EQ(p->body->findChild<QLabel*>("OwnerLine")->text(), "Outlaws");

    // The hoard row is made again only when the hoard changes.
    QWidget* hoard = p->body->findChild<QWidget*>("Hoard");
    ASSERT_TRUE(hoard);
    EXPECT_TRUE(texts(hoard).contains("Nothing yet."));
    const auto shown = [&] { return hoard->findChildren<QWidget*>(Qt::FindDirectChildrenOnly); };
    const auto before = shown();
    p->_refresh();
    EXPECT_EQ(shown(), before);
    o.store.gold() = 140.6;
    p->_refresh();
    flush();
    EXPECT_FALSE(texts(hoard).contains("Nothing yet."));
    EXPECT_TRUE(texts(hoard).contains("140"));

    // Peace bought: told in game time over the pace, gone once it runs out.
    QLabel* paid = p->body->findChild<QLabel*>("PaidOff");
    ASSERT_TRUE(paid);
    EXPECT_FALSE(paid->isVisibleTo(p));
    game.pace = 4.0;
    o.paid_t = game.clock + 4000.0;
    p->_refresh();
    EXPECT_TRUE(paid->isVisibleTo(p));
    EXPECT_EQ(paid->text(), "You have paid them off. They will leave your lands alone for 16m 40s.");
    game.clock += 4001.0;
    p->_refresh();
    EXPECT_FALSE(paid->isVisibleTo(p));

    // Cleared: the ashes, no owner, no report.
    o.spent = game.clock;
    p->rebuild();
    flush();
    EXPECT_EQ(pic(), "camp_0");
    EXPECT_FALSE(p->body->findChild<QLabel*>("OwnerLine"));
    EXPECT_TRUE(texts(p->body).contains("The camp has been cleared out."));
    EXPECT_FALSE(texts(p->body).contains("SCOUT REPORT"));
}

// Notices open one at a time: a demand that comes while an event is shown waits its turn with its
// time to answer standing still, a battle that becomes ready goes before it, and a demand shown
// where a window has just closed takes no click until a moment has passed.
TEST_F(WildsDialogs, NoticesComeOneAtATimeBattlesFirstAndAWaitingDemandKeepsItsTime) {
    long long now = 50000;
    gs->now_ms = [&] { return now; };
    gs->left_held = [] { return false; };
    const auto click = [&](QWidget* b) {
        const QPointF at(b->width() / 2.0, b->height() / 2.0);
        QMouseEvent p(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(b, &p);
        QMouseEvent r(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(b, &r);
    };
    Var e = Var::object();
    e["title"] = "A Travelling Fair";
    e["text"] = "Merchants ask leave to hold a fair.";
    e["region"] = seat();
    e["choices"] = Var::array({{{"t", "Welcome them"}, {"res", Var::object()}}, {{"t", "Send them away"}}});
    game.current_event() = e;
    game.event_popup.emit(e);
    ASSERT_TRUE(win("EventWindow"));

    const std::string oid = camp(20);
    ASSERT_FALSE(oid.empty());
    set_gold(500);
    w().demand_made.emit(demand(oid, 120));
    EXPECT_FALSE(win("DemandWindow")) << "one notice at a time";
    EXPECT_EQ(gs->notices_waiting(), 1);
    for (int i = 0; i < 100; ++i) { // far beyond the time a demand is given
        game.clock += 5.0;
        w().tick(5.0);
        gs->_frame(0.016);
    }
    EXPECT_EQ(w().demand().value("oid", std::string()), oid) << "the waiting demand has not run out";

    BattleRecord b;
    b.id = "b1";
    b.region = seat();
    b.att = "danes";
    b.def = game.me;
    b.aunits = Units{{"spearman", 5}};
    b.dunits = game.place_gar(seat());
    b.kind = "raid";
    b.mode = "raid";
    game._start_battle(b);
    EXPECT_FALSE(win("BattlePrompt"));
    EXPECT_EQ(gs->notices_waiting(), 2);

    button(win("EventWindow"), "Choice_1")->click();
    flush();
    gs->_frame(0.016);
    EXPECT_TRUE(win("BattlePrompt")) << "the battle goes first";
    EXPECT_FALSE(win("DemandWindow"));
    button(win("BattlePrompt"), "CaptainDecides")->click();
    flush();
    gs->_frame(0.016);
    QWidget* dw = win("DemandWindow");
    ASSERT_TRUE(dw);
    EXPECT_EQ(gs->notice_shown(), dw);
    const double exp = w().demand().value("exp", 0.0);
    EXPECT_NEAR(exp - game.clock, Wilds::DEMAND_WAIT, 1e-6) << "the time it had when it came";

    const double gold = game.total_res(game.me, "gold");
    click(button(dw, "PayDemand"));
    EXPECT_DOUBLE_EQ(game.total_res(game.me, "gold"), gold) << "a click at once after a window closed";
    now += GameScreen::NOTICE_CALM_MS;
    click(button(dw, "PayDemand"));
    EXPECT_DOUBLE_EQ(game.total_res(game.me, "gold"), gold - 120);
}
