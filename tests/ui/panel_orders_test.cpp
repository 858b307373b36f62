// The place panel's and the threat panel's order buttons: each opens its window or gives its
// order, and when it cannot it stands disabled with the reason.
#include <cstdlib>

#include <QImage>
#include <QPixmap>

#include "core/defs.h"
#include "core/site_state.h"
#include "dialogs_fixture.h"
#include "ui/map_port.h"
#include "ui/place_panel.h"

using namespace zz;
using namespace zz::dlgtest;

namespace {

// Fixture that works the panels as a player does, by pressing buttons found by their object name.
// The world is set up directly through game, so a test has to show the place again, or refresh,
// before it reads a button.
struct PanelOrders : DialogsTest {
    PlacePanel* panel() const { return gs->place_panel; }
    // The tab is passed each time because the panel keeps the last one used: after a look at
    // "army", a place opened without a tab could come up on the wrong view.
    void show(const std::string& id, const std::string& tab = "town") {
        gs->select_place(QString::fromStdString(id));
        panel()->show_place(id, tab);
        flush();
    }
    // Gives the first button of that name not hidden within the panel, or null when there is none.
    // A pointer got here may go stale once the view is rebuilt, so look the button up again after
    // show().
    KButton* pbutton(const QString& name) {
        flush();
        for (KButton* b : panel()->body->findChildren<KButton*>(name))
            if (b->isVisibleTo(panel())) return b;
        return nullptr;
    }
    QString ptexts() {
        flush();
        return texts(panel()->body);
    }
    // Puts an army on the road to the seat straight into the world, past the orders, and returns
    // its id. The path has two points and so one leg; the 300.0 is a set figure, not measured from
    // the points. Callers refresh the threat panel themselves.
    std::string raider(const std::string& owner, const std::string& kind, int men) {
        Army a;
        a.id = game._new_id("a");
        a.owner = owner;
        a.kind = kind;
        a.units = Units{{"spearman", men}};
        a.pts = {{300, 300}, game.place_pos(seat())};
        a.legs = {300.0};
        a.mode = "attack";
        a.target = seat();
        a.from = "glamorgan";
        // Copied out first, because the army, id included, is moved into the map on the next line.
        const std::string id = a.id;
        game.A.insert_or_assign(id, std::move(a));
        return id;
    }
};

} // namespace

TEST_F(PanelOrders, ClaimAndFoundOpenTheirWindowsOrSayWhyNot) {
    show("haldon");
    KButton* claim = pbutton("Claim");
    ASSERT_TRUE(claim);
    ASSERT_TRUE(claim->isEnabled());
    claim->click();
    EXPECT_TRUE(win("ClaimWindow"));
    gs->close_all_modals();
    flush();

    // With 10 gold in hand the tooltip reports 30 missing, which puts the price at 40.
    set_gold(10);
    show("haldon");
    EXPECT_FALSE(pbutton("Claim")->isEnabled());
    EXPECT_EQ(pbutton("Claim")->toolTip(),
              "You are short of 30 gold.\nThe town that sends the peasants pays for it.");
    // The purse still holds 10 gold, yet the tooltip speaks of distance alone: having no town in
    // reach is told ahead of the price.
    show("avebury");
    EXPECT_FALSE(pbutton("Claim")->isEnabled());
    EXPECT_EQ(pbutton("Claim")->toolTip(), "None of your towns is close enough (same or next shire).");
    EXPECT_TRUE(ptexts().contains("None of your towns is close enough."));

    rich();
    // 40 people are above the 22 that the refusal below asks for. The 15 set later are under it,
    // though still more than the 12 peasants who would leave, so the limit is not just the number
    // of settlers.
    game.S.at(seat()).pop = 40;
    show("tintagel");
    ASSERT_TRUE(pbutton("Found") && pbutton("Found")->isEnabled());
    EXPECT_TRUE(ptexts().contains("and 12 peasants."));
    pbutton("Found")->click();
    EXPECT_TRUE(win("FoundWindow"));
    gs->close_all_modals();
    flush();
    game.S.at(seat()).pop = 15;
    show("tintagel");
    EXPECT_FALSE(pbutton("Found")->isEnabled());
    EXPECT_EQ(pbutton("Found")->toolTip(),
              "You need a town with at least 22 people in this shire or next to it.");
}

// Once workers set out to claim a site, its view says no town can claim it, beside a claim button
// that is disabled and looks it: not in the green of a button that can be pressed.
TEST_F(PanelOrders, AClaimUnderWayLeavesTheClaimButtonDisabledAndGrey) {
    rich();
    show("haldon");
    KButton* claim = pbutton("Claim");
    ASSERT_TRUE(claim && claim->isEnabled());
    // Samples the button's face near its left edge at mid height, away from the middle where a
    // label would be. A grab 160 by 32 pixels is read at (20, 16); fractions keep the spot the
    // same at any size or screen scale.
    const auto middle_left = [](KButton* b) {
        const QImage img = b->grab().toImage();
        return QColor(img.pixel(img.width() / 8, img.height() / 2));
    };
    // Taken before the claim is ordered, while the button can still be pressed.
    const QColor live = middle_left(claim);
    // An empty string means the order was accepted; a refusal would come back as its text.
    ASSERT_EQ(game.claim_site(seat(), "haldon", 5, Var::object()), "");
    show("haldon");
    claim = pbutton("Claim");
    ASSERT_TRUE(claim);
    EXPECT_TRUE(ptexts().contains("None of your towns is close enough."));
    EXPECT_FALSE(claim->isEnabled());
    const QColor off = middle_left(claim);
    // Sum of the differences of the three channels, from 0 to 765. For example (10, 20, 30)
    // against (20, 10, 60) gives 10 + 10 + 30 = 50, which counts as near under the limit of 60.
    const auto far = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    EXPECT_LT(far(live, K::C_GREEN), 60) << live.name().toStdString();
    EXPECT_GT(far(off, K::C_GREEN), 60)
        << "a disabled claim button is not green: " << off.name().toStdString();
}

TEST_F(PanelOrders, TheCartsTabSendsGoodsOnceThereIsASecondTown) {
    show(seat(), "trade");
    EXPECT_TRUE(ptexts().contains("Carts: 1 free of 1  (each carries 60)"));
    KButton* send = pbutton("SendCarts");
    ASSERT_TRUE(send);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->toolTip(), "You need a second town to send goods to.");

    game._change_owner("launceston", game.me, Units{{"spearman", 2}});
    show(seat(), "trade");
    send = pbutton("SendCarts");
    ASSERT_TRUE(send->isEnabled());
    EXPECT_TRUE(send->toolTip().isEmpty());
    send->click();
    EXPECT_TRUE(win("CartsWindow"));
    gs->close_all_modals();
    flush();
    // Every cart busy: disabled without the second-town tip.
    game.S.at(seat()).broken_carts = 1;
    // The seat had one cart in all, so one broken leaves 1 - 1 = 0 free. The field was written
    // directly, with no order to announce the change, so this call comes before the view is shown
    // again.
    game._invalidate();
    show(seat(), "trade");
    EXPECT_FALSE(pbutton("SendCarts")->isEnabled());
    EXPECT_TRUE(pbutton("SendCarts")->toolTip().isEmpty());
}

TEST_F(PanelOrders, ScoutsRideOutForTheirPrice) {
    const int price = game.scout_cost();
    show(seat(), "army");
    KButton* pick = pbutton("Scout");
    ASSERT_TRUE(pick && pick->isEnabled());
    pick->click();
    // The button on the own town's tab starts a pick on the map and sends nobody yet. The answer
    // is handed in below in place of a click on the map.
    EXPECT_TRUE(gs->map->picking());
    // The pick's answer sends the scout.
    gs->_on_target_picked(Var{{"mode", "scout"}, {"from", seat()}, {"to", "launceston"}});
    ASSERT_EQ(game.SC.size(), 1u);
    EXPECT_TRUE(toasts().contains("A scout rides out to Launceston."));

    show("launceston");
    KButton* scout = pbutton("SendScout");
    ASSERT_TRUE(scout);
    EXPECT_EQ(scout->text(), QString("Send a scout (%1 gold)").arg(price));
    scout->click();
    // From the target's own panel the scout leaves at once, with no pick in between.
    EXPECT_EQ(game.SC.size(), 2u);
    EXPECT_TRUE(toasts().contains("A scout rides out from St Corvellan's Zizuze."));

    // One gold under the price is the tightest refusal, and makes the shortage in the tooltip
    // exactly 1.
    set_gold(price - 1);
    show("launceston");
    EXPECT_FALSE(pbutton("SendScout")->isEnabled());
    EXPECT_EQ(pbutton("SendScout")->toolTip(), "You are short of 1 gold.");
    show(seat(), "army");
    EXPECT_FALSE(pbutton("Scout")->isEnabled());
    // Forced anyway, the world's refusal is told.
    gs->_on_target_picked(Var{{"mode", "scout"}, {"from", seat()}, {"to", "launceston"}});
    EXPECT_EQ(game.SC.size(), 2u);
    EXPECT_TRUE(toasts().contains(QString("A scout costs %1 gold.").arg(price)));
}

TEST_F(PanelOrders, DamagedWallsAreRepairedWhenTheCostIsThere) {
    // Keeps a higher wall level if the seat has one, and gives it level 1 if it has none, so that
    // there is something to damage.
    game.S.at(seat()).walls = std::max(game.S.at(seat()).walls, 1);
    game._set_damage(seat(), 0.4);
    const Goods cost = game.repair_cost(seat());
    ASSERT_GT(cost.gold() + cost.get("wood"), 0);
    set_gold(0);
    show(seat());
    KButton* go = pbutton("RepairWalls");
    ASSERT_TRUE(go);
    EXPECT_FALSE(go->isEnabled());
    rich();
    // A refresh updates the controls in place, so the same button pointer is checked again here; a
    // new view could have replaced it.
    panel()->_refresh();
    ASSERT_TRUE(go->isEnabled());
    // The rows under the box stay where they stood when the masons set to work.
    const auto keep_at = [&] {
        // The pending work and the layout are settled first, or the position read could be the one
        // from before the change. It is measured against the whole screen, so a shift of any
        // parent shows too.
        flush();
        panel()->body->layout()->activate();
        KButton* up = nullptr;
        for (QWidget* row : panel()->body->findChildren<QWidget*>("Row_keep"))
            if (row->isVisibleTo(panel())) up = row->findChild<KButton*>("BuildButton");
        return up ? up->mapTo(gs.get(), QPoint(0, 0)) : QPoint(-1, -1);
    };
    const QPoint before = keep_at();
    go->click();
    EXPECT_TRUE(game.S.at(seat()).rep);
    EXPECT_TRUE(ptexts().contains("Masons at work - done in"));
    EXPECT_FALSE(pbutton("RepairWalls"));
    EXPECT_EQ(keep_at(), before);
}

TEST_F(PanelOrders, ThreatRowsPayRaidersAndAppeaseRebels) {
    const std::string danes = raider("danes", "raid", 10);
    const std::string rebels = raider("rebels", "army", 5);
    const std::string lord = raider("severn", "army", 10);
    rich();
    // The armies were inserted directly, so the rows for them have to be asked for.
    gs->_refresh_threats();
    // Null means either that the army has no row or that its row has no such button.
    const auto in_row = [this](const std::string& aid, const QString& name) -> KButton* {
        QWidget* row = gs->threat_panel->findChild<QWidget*>(QString::fromStdString("Threat_" + aid));
        return row ? row->findChild<KButton*>(name) : nullptr;
    };
    EXPECT_FALSE(in_row(lord, "PayDanegeld") || in_row(lord, "Appease"));
    EXPECT_FALSE(in_row(rebels, "PayDanegeld"));
    KButton* appease = in_row(rebels, "Appease");
    ASSERT_TRUE(appease);
    EXPECT_EQ(appease->text(), "Appease 15");
    KButton* pay = in_row(danes, "PayDanegeld");
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->text(), QString("Pay %1 gold").arg(game.danegeld_cost(danes)));
    appease->click();
    EXPECT_FALSE(game.A.contains(rebels));
    pay->click();
    // Paid raiders may be gone, aim elsewhere or be heading home. The test for a missing army
    // stands first, so that at() is not asked for an id that has left the map.
    EXPECT_TRUE(!game.A.contains(danes) || game.A.at(danes).target != seat() ||
                game.A.at(danes).mode == "home");

    // Short of gold: the price button says so; appeasing is refused by the world.
    const std::string more = raider("danes", "raid", 10);
    const std::string angry = raider("rebels", "army", 5);
    set_gold(1);
    gs->_refresh_threats();
    EXPECT_FALSE(in_row(more, "PayDanegeld")->isEnabled());
    // Qt ignores click() on a disabled button, so the toast expected below also depends on this
    // button staying enabled without the money.
    in_row(angry, "Appease")->click();
    EXPECT_TRUE(game.A.contains(angry));
    EXPECT_TRUE(toasts().contains("Not enough gold."));
}

TEST_F(PanelOrders, AForeignArmyCanBeInterceptedFromItsWindow) {
    const std::string aid = raider("severn", "army", 10);
    game.A.at(aid).pts = {{120, 145}, game.place_pos(seat())};
    Dlg::army_info(gs.get(), aid);
    QWidget* w = win("ArmyInfo");
    ASSERT_TRUE(w);
    KButton* chase = button(w, "Intercept");
    ASSERT_TRUE(chase);
    chase->click();
    flush();
    EXPECT_FALSE(win("ArmyInfo"));
    EXPECT_TRUE(win("InterceptWindow"));
}

// An own site's deeds go through the site orders: workers, carts, the camp's upgrade, giving it up.
TEST_F(PanelOrders, AnOwnSitesWorkersCartsWorksAndAbandonment) {
    rich();
    game._take_site("carn_brea", game.me, Units{{"spearman", 2}}, 0, seat());
    // The home town is what the goods line, the walking workers and the carts below all refer to.
    ASSERT_EQ(game.O.at("carn_brea").home, seat());
    show("carn_brea");
    EXPECT_FALSE(ptexts().contains("cannot be ordered from here yet"));
    EXPECT_TRUE(ptexts().contains(QString::fromStdString("Goods go to " + game.sname(seat()))));

    // Workers walk from the home.
    const auto armies = game.A.size();
    ASSERT_TRUE(pbutton("Workers_5"));
    pbutton("Workers_5")->click();
    // Workers on the road are an army of their own until they arrive, hence one more entry.
    EXPECT_EQ(game.A.size(), armies + 1);
    // The toasts are joined because the text here is just the start of the message; contains() on
    // the list would want a whole entry.
    EXPECT_TRUE(toasts().join("|").contains(
        QString::fromStdString("5 peasants walk from " + game.sname(seat()) + " to the ")));
    // With room for three more, "+10" sends three and says so.
    game.O.find("carn_brea").value().workers = Defs::camp_workers(game.O.at("carn_brea").lvl) - 5 - 3;
    // The five already walking count against the room. In a camp for 20, workers is set to 12, and
    // 12 + 5 leaves 3 places.
    pbutton("Workers_10")->click();
    EXPECT_TRUE(toasts().join("|").contains(
        QString::fromStdString("3 peasants walk from " + game.sname(seat()) + " to the ")))
        << toasts().join("|").toStdString();

    // A cart more with no Market at home: the order changes nothing and the panel says where to build.
    for (Plot& pl : game.S.at(seat()).slots)
        if (pl.b == "market") pl = Plot{};
    game._invalidate();
    const int carts = game.O.at("carn_brea").carts;
    show("carn_brea");
    pbutton("Carts_more")->click();
    EXPECT_EQ(game.O.at("carn_brea").carts, carts);
    EXPECT_TRUE(toasts().join("|").contains(
        QString::fromStdString("No free carts in " + game.sname(seat()) + ". Build or upgrade its Market.")));

    // The upgrade button stands as the site's own check says.
    KButton* up = pbutton("UpgradeCamp");
    ASSERT_TRUE(up);
    // The test follows the check either way: an empty answer must give an enabled button with no
    // tooltip, and a refusal must appear word for word.
    const std::string why = game.site_upgrade_check("carn_brea");
    EXPECT_EQ(up->isEnabled(), why.empty());
    EXPECT_EQ(up->toolTip().toStdString(), why);
    if (why.empty()) {
        const int lvl = game.O.at("carn_brea").lvl;
        up->click();
        // The upgrade may wait in the site's queue or already have raised the level; both count as
        // accepted.
        EXPECT_TRUE(!game.O.at("carn_brea").cq.empty() || game.O.at("carn_brea").lvl > lvl);
    }

    // Giving it up asks first.
    show("carn_brea");
    pbutton("AbandonSite")->click();
    flush();
    KButton* yes = nullptr;
    for (QWidget* w : gs->windows())
        if (KButton* b = button(w, "Yes")) yes = b;
    ASSERT_TRUE(yes);
    // Pressing the abandon button alone must change nothing; the site is lost after the Yes.
    EXPECT_EQ(game.place_owner("carn_brea"), game.me);
    yes->click();
    EXPECT_NE(game.place_owner("carn_brea"), game.me);
}
