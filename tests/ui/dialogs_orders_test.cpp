// The order windows of interception, claiming, founding and carts: who may give the order, the
// counts offered, the refusals told, one order a press, and the window closed when its town is lost.
#include <functional>
#include <tuple>

#include <QComboBox>
#include <QSlider>

#include "core/villages.h"
#include "dialogs_fixture.h"

using namespace zz;
using namespace zz::dlgtest;

namespace {

// The seat (cornwall, St Corvellan's Zizuze at 70,145) with its starting garrison.
struct OrderDialogs : DialogsTest {
    // Null comes back for a null window as well as for a name it does not hold, so a lookup can
    // follow win directly. Tests that call through the result without a check rely on the slider
    // being there.
    QSlider* slider(QWidget* w, const QString& name) { return w ? w->findChild<QSlider*>(name) : nullptr; }
    // An army of severn walking from a towards the seat.
    std::string walker(const Point& a) {
        // The army is written straight into game.A instead of being sent by an order, so no
        // garrison pays for it and its starting point can be chosen to a tenth of a map unit.
        Army w;
        w.id = game._new_id("a");
        w.owner = "severn";
        w.units = Units{{"spearman", 5}};
        w.pts = {a, {70, 145}};
        w.legs = {200.0};
        w.mode = "attack";
        w.target = seat();
        w.from = "glamorgan";
        // The id is copied first because the next line moves w away, and the caller needs the id
        // afterwards.
        const std::string id = w.id;
        game.A.insert_or_assign(id, std::move(w));
        return id;
    }
    // A second town next to the seat, and a Market of level lvl at the seat.
    void second_town(int lvl = 1) {
        game._change_owner("launceston", game.me, Units{{"spearman", 2}});
        // Slot 0 is overwritten whatever stood there. The write goes past the game's own orders,
        // so _invalidate has to follow before cart numbers are asked for.
        game.S.at(seat()).slots[0] = Plot{"market", lvl};
        game._invalidate();
    }
    // Sets the stock to exactly v: all that is there is paid out, then v is gained. With 100 wood
    // in store and v of 500, 100 goes out and 500 comes in, leaving 500 and not 600.
    void set_stock(const std::string& good, double v) {
        Goods d;
        d.set(good, game.stock_of(seat(), good));
        game.pay_at(seat(), d);
        Goods add;
        add.set(good, v);
        game.gain_at(seat(), add);
    }
    void lose_seat() {
        // The owner changes before the signal goes out, so whatever listens to region_changed
        // already finds the seat lost.
        game._change_owner(seat(), "free", Units{});
        game.region_changed.emit(seat());
        flush();
    }
};

} // namespace

TEST_F(OrderDialogs, InterceptionReachesUnder160AndRidesOnce) {
    // Exactly 160 map units away is out of reach.
    const std::string far = walker({230.0, 145.0});
    // The seat is at x 70 and the walker at x 230 on the same y, so the distance is 160 exactly
    // and the limit itself is shut out. The later walker at 229.9 is 159.9 away and can be
    // reached.
    Dlg::intercept(gs.get(), far);
    EXPECT_TRUE(gs->windows().empty());
    EXPECT_TRUE(toasts().contains("None of your towns with soldiers is close enough."));
    // A quarry that is gone opens nothing and says nothing.
    Dlg::intercept(gs.get(), "a99999");
    EXPECT_TRUE(gs->windows().empty());

    const std::string near = walker({229.9, 145.0});
    Dlg::intercept(gs.get(), near);
    QWidget* w = win("InterceptWindow");
    ASSERT_TRUE(w) << "one town in reach: no picker";
    EXPECT_TRUE(texts(w).contains(
        QString("Attacking them means WAR with %1!").arg(QString::fromStdString(game.F.at("severn").name))));
    // Every slider starts at the whole count and stops there.
    const Units gar = game.place_gar(seat());
    // QSlider holds a value within its range, so asking for n + 40 and reading n back proves the
    // maximum. The last setValue leaves each slider at 0, which the empty Ride below depends on.
    for (const auto& [u, n] : gar) {
        QSlider* s = slider(w, QString::fromStdString("Slider_" + u));
        ASSERT_TRUE(s) << u;
        EXPECT_EQ(s->value(), n);
        s->setValue(n + 40);
        EXPECT_EQ(s->value(), n);
        s->setValue(0);
    }
    // Nobody chosen: the world's refusal, and the window closes.
    button(w, "Ride")->click();
    flush();
    EXPECT_FALSE(win("InterceptWindow"));
    EXPECT_TRUE(toasts().contains("Choose some soldiers."));
    EXPECT_EQ(game.place_gar(seat()), gar);

    Dlg::intercept(gs.get(), near);
    w = win("InterceptWindow");
    ASSERT_TRUE(w);
    // One man of the garrison's first kind rides alone. The sliders open at full count, so the
    // others must be put to 0 by hand.
    const std::string u = gar.begin()->first;
    for (const auto& [k, n] : gar)
        if (k != u) slider(w, QString::fromStdString("Slider_" + k))->setValue(0);
    slider(w, QString::fromStdString("Slider_" + u))->setValue(1);
    const auto armies = game.A.size();
    KButton* ride = button(w, "Ride");
    ride->click();
    // No flush runs between the two clicks, so the button still exists for the second. The window
    // itself must ignore it, or a second army would appear and the garrison would lose two men.
    ride->click();
    EXPECT_EQ(game.A.size(), armies + 1) << "one chase for one window";
    EXPECT_EQ(game.place_gar(seat()).get(u), gar.get(u) - 1);
    EXPECT_TRUE(toasts().contains("Your riders gallop out of St Corvellan's Zizuze!"));
}

TEST_F(OrderDialogs, ClaimOffersWorkersByThePeopleAndToldRefusals) {
    struct Case {
        double pop;
        int most, start;
    };
    // The rows fit the people less 8, held between 1 and 20: 14 gives 6, 40 gives 20 and not 32, 8
    // gives 1 and not 0. The slider starts at that figure or at 10, whichever is smaller.
    for (const Case c :
         {Case{14, 6, 6}, Case{40, 20, 10}, Case{8, 1, 1}, Case{3.5, 1, 1}, Case{28.9, 20, 10}}) {
        EXPECT_EQ(Dlg::_claim_most(c.pop), c.most) << c.pop;
        EXPECT_EQ(std::min(10, Dlg::_claim_most(c.pop)), c.start) << c.pop;
    }
    // Too far for every town: a toast and no window.
    Dlg::claim(gs.get(), "avebury");
    EXPECT_TRUE(gs->windows().empty());
    EXPECT_TRUE(toasts().contains("None of your towns is close enough."));

    game.S.at(seat()).pop = 14;
    Dlg::claim(gs.get(), "haldon");
    QWidget* w = win("ClaimWindow");
    ASSERT_TRUE(w);
    const QString site = QString::fromStdString(game.SITES.at("haldon").name);
    EXPECT_TRUE(texts(w).contains("Claim " + site));
    QSlider* workers = slider(w, "Workers");
    EXPECT_EQ(workers->minimum(), 1);
    EXPECT_EQ(workers->maximum(), 6);
    EXPECT_EQ(workers->value(), 6);
    // The people leave while the window stands: the world's refusal is told and nothing is paid.
    const Goods before = game.have_at(seat());
    // The slider still says 6 from the 14 people counted at opening. With 10 left the order is
    // checked afresh on the press, and the equal stock afterwards shows that the refusal came
    // before any payment.
    game.S.at(seat()).pop = 10;
    button(w, "ClaimIt")->click();
    flush();
    EXPECT_FALSE(win("ClaimWindow"));
    EXPECT_TRUE(toasts().contains("Not enough peasants in St Corvellan's Zizuze."));
    EXPECT_EQ(game.have_at(seat()), before);

    // Short of gold: the button says what is missing.
    game.S.at(seat()).pop = 40;
    // A claim costs 40 gold, so 10 in hand leaves 30 missing.
    set_gold(10);
    Dlg::claim(gs.get(), "haldon");
    w = win("ClaimWindow");
    ASSERT_TRUE(w);
    EXPECT_FALSE(button(w, "ClaimIt")->isEnabled());
    EXPECT_EQ(button(w, "ClaimIt")->toolTip(), "You are short of 30 gold.");
    EXPECT_TRUE(texts(w).contains("You are short of 30 gold."));
    gs->close_all_modals();
    flush();

    set_gold(500);
    Dlg::claim(gs.get(), "haldon");
    w = win("ClaimWindow");
    ASSERT_TRUE(w);
    EXPECT_EQ(slider(w, "Workers")->value(), 10);
    const auto armies = game.A.size();
    button(w, "ClaimIt")->click();
    // A double press again, with no flush between, must send one party only.
    button(w, "ClaimIt")->click();
    EXPECT_EQ(game.A.size(), armies + 1);
    EXPECT_EQ(game.A.rbegin()->second.workers, 10);
    EXPECT_TRUE(toasts().contains("Your people set out for " + site + "."));
}

TEST_F(OrderDialogs, FoundingSendsSettlersOnceAndTellsWhatIsShort) {
    Dlg::found(gs.get(), "old_sarum");
    EXPECT_TRUE(gs->windows().empty());
    EXPECT_TRUE(toasts().contains("None of your towns can send settlers here."));

    game.S.at(seat()).pop = 40;
    rich();
    // This has to come after rich, which would otherwise have the last word on the wood. A
    // founding takes 120 wood, so 100 leaves it 20 short.
    set_stock("wood", 100);
    Dlg::found(gs.get(), "tintagel");
    QWidget* w = win("FoundWindow");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("12 peasants from St Corvellan's Zizuze will settle here"));
    EXPECT_FALSE(button(w, "SendSettlers")->isEnabled());
    EXPECT_EQ(button(w, "SendSettlers")->toolTip(), "You are short of 20 wood.");
    // Guards start at none.
    for (QSlider* s : w->findChildren<QSlider*>())
        EXPECT_EQ(s->value(), 0);
    gs->close_all_modals();
    flush();

    // Enough when the window opens, too little when the button is pressed.
    set_stock("wood", 500);
    Dlg::found(gs.get(), "tintagel");
    w = win("FoundWindow");
    ASSERT_TRUE(w);
    ASSERT_TRUE(button(w, "SendSettlers")->isEnabled());
    // The button was enabled at 500 wood and is not looked at again here, so the press reaches the
    // world's own check. That refusal names the whole cost, where the tooltip names only the
    // shortage.
    set_stock("wood", 50);
    button(w, "SendSettlers")->click();
    flush();
    EXPECT_TRUE(toasts().contains("Not enough resources here (80 gold, 80 food, 120 wood)."));
    EXPECT_TRUE(game.A.empty());

    set_stock("wood", 500);
    Dlg::found(gs.get(), "tintagel");
    w = win("FoundWindow");
    ASSERT_TRUE(w);
    slider(w, "Slider_spearman")->setValue(3);
    button(w, "SendSettlers")->click();
    button(w, "SendSettlers")->click();
    // This must be an ASSERT, since the next line reads the first army and would have nothing to
    // read in an empty map.
    ASSERT_EQ(game.A.size(), 1u);
    const Army& a = game.A.begin()->second;
    EXPECT_EQ(a.mode, "settle");
    EXPECT_EQ(a.units, (Units{{"spearman", 3}}));
    EXPECT_TRUE(toasts().contains("Settlers set out from St Corvellan's Zizuze."));
}

TEST_F(OrderDialogs, CartLoadsStepByTenToTheStoreOrTheCarts) {
    struct Case {
        double store, cap;
        int free, top;
    };
    // The top load is the smaller of the store and what the free carts hold, in whole goods. With
    // four carts of 60, a store of 57 gives 57 and one of 500 gives 240; half a unit gives 0, and
    // so does having no cart free.
    for (const Case c :
         {Case{57, 60, 4, 57}, Case{500, 60, 4, 240}, Case{0.5, 60, 3, 0}, Case{100, 60, 0, 0}})
        EXPECT_EQ(Dlg::_cart_top(c.store, c.cap, c.free), c.top) << c.store << " " << c.free;
    // Part of a load takes a whole cart: 61 goods need two carts of 60, while 60 need one.
    EXPECT_EQ(Dlg::_carts_for(61, 60), 2);
    EXPECT_EQ(Dlg::_carts_for(60, 60), 1);
    EXPECT_EQ(Dlg::_carts_for(0, 60), 0);

    // One town only: nothing to cart to.
    Dlg::send_carts(gs.get(), seat());
    EXPECT_TRUE(gs->windows().empty());
    EXPECT_TRUE(toasts().contains("No road or sea route to your other towns."));

    second_town(2); // five carts
    // One of the five carts is broken, which leaves the four free that the load line reports.
    game.S.at(seat()).broken_carts = 1;
    game._invalidate();
    set_stock("wood", 57);
    set_stock("stone", 500);
    Dlg::send_carts(gs.get(), seat());
    QWidget* w = win("CartsWindow");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->findChild<QComboBox*>("CartsTo")->currentText(), "Launceston");
    QSlider* wood = slider(w, "Load_wood");
    QSlider* stone = slider(w, "Load_stone");
    // A slider step is ten goods, and the last step is cut to the top load: wood reaches 57 at its
    // end, not 60, and stone reaches 240.
    wood->setValue(wood->maximum());
    EXPECT_EQ(w->findChild<QLabel*>("Amount_wood")->text(), "57");
    stone->setValue(stone->maximum());
    EXPECT_EQ(w->findChild<QLabel*>("Amount_stone")->text(), "240");
    // Each slider is bounded by itself and not by their sum, so 57 and 240 make 297 goods, which
    // need 5 carts when 4 are free. The line tells this openly.
    EXPECT_EQ(w->findChild<QLabel*>("LoadLine")->text(),
              "Load: 297 goods = 5 carts (4 free, each carries 60)");
    stone->setValue(0);
    // Five steps are 50 goods, which fit one cart.
    wood->setValue(5);
    EXPECT_EQ(w->findChild<QLabel*>("LoadLine")->text(), "Load: 50 goods = 1 cart (4 free, each carries 60)");

    // An empty load is refused and the window stays for another try.
    wood->setValue(0);
    button(w, "SendCarts")->click();
    flush();
    EXPECT_TRUE(toasts().contains("Load some goods first."));
    // The steps below go on using w and its sliders, so the test must stop here if the window has
    // closed.
    ASSERT_TRUE(win("CartsWindow"));

    wood->setValue(wood->maximum());
    slider(w, "Slider_spearman")->setValue(2);
    const int spear = game.place_gar(seat()).get("spearman");
    KButton* send = button(w, "SendCarts");
    send->click();
    send->click();
    ASSERT_EQ(game.C.size(), 1u) << "one convoy for one window";
    EXPECT_EQ(game.place_gar(seat()).get("spearman"), spear - 2);
    // Stock is kept as a double, hence the tolerance. All 57 wood left with the carts.
    EXPECT_NEAR(game.stock_of(seat(), "wood"), 0.0, 0.01);
    EXPECT_TRUE(toasts().contains("Carts roll out of St Corvellan's Zizuze."));
    flush();
    EXPECT_FALSE(win("CartsWindow"));
}

TEST_F(OrderDialogs, ACartDestinationLostMeanwhileSendsNothing) {
    second_town();
    set_stock("wood", 200);
    Dlg::send_carts(gs.get(), seat());
    QWidget* w = win("CartsWindow");
    ASSERT_TRUE(w);
    // Three steps are 30 wood, well within the 200 in store, so the load cannot be the cause of
    // the refusal.
    slider(w, "Load_wood")->setValue(3);
    game._change_owner("launceston", "free", Units{});
    game.region_changed.emit("launceston");
    flush();
    ASSERT_TRUE(win("CartsWindow")) << "bound to the sending town only";
    button(w, "SendCarts")->click();
    EXPECT_TRUE(game.C.empty());
    EXPECT_TRUE(toasts().contains("That cannot be done."));
}

TEST_F(OrderDialogs, EveryOrderWindowClosesWhenItsTownIsLost) {
    // The carts case stands last because it makes launceston ours and nothing gives it back. The
    // cases before it run with the seat as the only town.
    const std::vector<std::pair<const char*, std::function<void()>>> opens = {
        {"InterceptWindow",
         [this] {
             // This walker is 80 map units from the seat, inside the reach of 160.
             Dlg::intercept(gs.get(), walker({150.0, 145.0}));
         }},
        {"ClaimWindow", [this] { Dlg::claim(gs.get(), "haldon"); }},
        {"FoundWindow", [this] { Dlg::found(gs.get(), "tintagel"); }},
        {"CartsWindow",
         [this] {
             second_town();
             Dlg::send_carts(gs.get(), seat());
         }},
    };
    const std::string home = seat();
    // The garrison is noted before the loop because lose_seat empties it, and each round ends by
    // handing the town back with these men.
    const Units gar = game.place_gar(home);
    for (const auto& [name, open] : opens) {
        SCOPED_TRACE(name);
        game.S.at(seat()).pop = 40;
        open();
        ASSERT_TRUE(win(name));
        // Counted after the window is open, since opening the interception adds the walker to
        // game.A. Counted earlier, it would look like an order given.
        const auto armies = game.A.size();
        lose_seat();
        EXPECT_FALSE(win(name));
        EXPECT_TRUE(toasts().contains("St Corvellan's Zizuze is no longer yours."));
        EXPECT_EQ(game.A.size(), armies);
        EXPECT_TRUE(game.C.empty());
        // Without its owner and garrison restored, the next round would have no town to give an
        // order from.
        game._change_owner(home, game.me, gar);
        game._invalidate();
    }
}

TEST_F(OrderDialogs, ForeignCartsOnTheirWayOutCanBeAmbushed) {
    const auto cart = [this](const std::string& kind, bool back) {
        Cart c;
        c.id = game._new_id("c");
        c.owner = "severn";
        c.from = "glamorgan";
        c.to = "launceston";
        c.goods.set("wood", 120);
        // The road runs from x 120 to x 200 at the seat's own y, 50 to 130 map units away, so the
        // carts are within riding reach all along it.
        c.pts = {{120, 145}, {200, 145}};
        c.legs = {100};
        c.kind = kind;
        c.back = back;
        c.escort = Units{{"spearman", 3}};
        const std::string id = c.id;
        game.C.insert_or_assign(id, std::move(c));
        return id;
    };
    const QString house = QString::fromStdString(game.F.at("severn").name);
    // Only trade carts still on the way out offer an ambush. The other two rows change one thing
    // each: the same trade heading back, and a gathering cart going out.
    for (const auto& [kind, back, ambush] :
         {std::tuple{"trade", false, true}, {"trade", true, false}, {"gather", false, false}}) {
        SCOPED_TRACE(std::string(kind) + (back ? " back" : ""));
        Dlg::cart_info(gs.get(), cart(kind, back));
        QWidget* w = win("CartInfo");
        ASSERT_TRUE(w);
        EXPECT_TRUE(texts(w).contains("Carts of " + house));
        EXPECT_TRUE(texts(w).contains("Escort: 3 soldiers"));
        // The lookup gives a null pointer when there is no such button, and bool turns that into a
        // plain yes or no to set against the row.
        EXPECT_EQ(bool(button(w, "Ambush")), ambush);
        EXPECT_EQ(texts(w).contains("Empty carts heading home."), back);
        if (ambush) {
            EXPECT_TRUE(texts(w).contains("Carrying 120 wood to Launceston"));
            EXPECT_EQ(button(w, "Ambush")->toolTip(),
                      "Ambush the carts and steal the goods! This means WAR with " + house + ".");
            button(w, "Ambush")->click();
            flush();
            EXPECT_FALSE(win("CartInfo"));
            EXPECT_TRUE(win("InterceptWindow"));
        }
        // The first row leaves an InterceptWindow behind and the others a CartInfo. All are
        // cleared so that the next round finds only its own window.
        gs->close_all_modals();
        flush();
    }
    Dlg::cart_info(gs.get(), "c99999");
    EXPECT_TRUE(gs->windows().empty());
}
