#include "ui/place_panel.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "ui/game_screen.h"
#include "ui/kit.h"

using namespace zz;

namespace {

void flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// What a view shows, in layout order: each visible control with its texts, state, tooltip and colours.
void describe(QWidget* w, QWidget* top, QStringList& out);
void describe(QLayout* lay, QWidget* top, QStringList& out) {
    for (int i = 0; i < lay->count(); ++i) {
        QLayoutItem* item = lay->itemAt(i);
        if (QWidget* w = item->widget())
            describe(w, top, out);
        else if (QLayout* inner = item->layout())
            describe(inner, top, out);
    }
}
void describe(QWidget* w, QWidget* top, QStringList& out) {
    if (!w->isVisibleTo(top)) return;
    QString line = QString(w->metaObject()->className()) + " " + w->objectName();
    if (auto* l = qobject_cast<QLabel*>(w))
        line += " [" + l->text() + "] " + l->palette().color(QPalette::WindowText).name();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        line += " [" + b->text() + "]" + (b->isEnabled() ? " on" : " off");
        if (auto* k = qobject_cast<KButton*>(w)) line += k->color(KButton::NORMAL).value_or(QColor()).name();
    }
    if (auto* bar = qobject_cast<QProgressBar*>(w)) line += QString(" %1").arg(bar->value());
    for (const char* prop : {"cur", "max", "chosen"})
        if (w->property(prop).isValid()) line += QString(" %1=%2").arg(prop, w->property(prop).toString());
    if (!w->toolTip().isEmpty()) line += " tip: " + w->toolTip();
    out << line;
    if (w->layout())
        describe(w->layout(), top, out);
    else
        for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            describe(c, top, out);
}

struct PlacePanelTest : ::testing::Test {
    Game game{fixture::small_map_setup()};
    std::unique_ptr<GameScreen> gs;
    PlacePanel* p = nullptr;
    long long now = 10000;
    bool held = false;

    void SetUp() override {
        Var opts = Var::object();
        opts["nosave"] = true;
        ASSERT_EQ(game.new_game(opts), "");
        game.running = true;
        K::bind(&game);
        gs = std::make_unique<GameScreen>(game);
        gs->resize(1920, 1080);
        gs->show();
        p = gs->place_panel;
        p->now_ms = [this] { return now; };
        p->left_held = [this] { return held; };
    }
    void TearDown() override {
        gs.reset();
        flush();
        K::bind(nullptr);
    }
    std::string seat() { return game.P().seat; }
    void rich() {
        Goods g;
        g.gold() = 20000;
        game.gain(game.me, g);
        Goods d;
        for (std::size_t i = 1; i < Goods::N; ++i)
            d[i] = 2000;
        game.gain_at(seat(), d);
    }
    // The first visible, live control of that name in the panel's view.
    template <class W = KButton> W* find(const QString& name, QWidget* under = nullptr) {
        if (!under) flush(); // new controls show once the loop runs, old ones are freed
        for (W* w : (under ? under : static_cast<QWidget*>(p->body))->findChildren<W*>(name))
            if (w->isVisibleTo(p)) return w;
        return nullptr;
    }
    QWidget* row(const QString& name) { return find<QWidget>(name); }
    QString texts() {
        flush();
        QStringList all;
        for (QLabel* l : p->body->findChildren<QLabel*>())
            if (l->isVisibleTo(p)) all << l->text();
        return all.join("\n");
    }
    void open(const std::string& tab) {
        gs->select_place(QString::fromStdString(seat()));
        p->show_place(seat(), tab);
        flush();
    }
    // A player's next click comes a while and some frames after the last.
    void later() {
        now += 1000;
        for (int i = 0; i < 3; ++i)
            p->_frame(0.0);
    }
    // The world's queues for some game seconds.
    void run(double secs) {
        for (double t = 0; t < secs; t += 1.0)
            game.advance(1.0);
    }
};

} // namespace

TEST_F(PlacePanelTest, ANewPlayerBuildsHurriesTrainsResearchesAndSellsThroughTheButtons) {
    rich();
    // The build menu is another window; here it builds a farm on the plot it is opened for.
    std::vector<int> menu_for;
    p->actions.build_menu = [&](const std::string& sid, int idx) {
        menu_for.push_back(idx);
        EXPECT_EQ(game.start_build(sid, "slot", idx, "farm"), "");
    };
    open("town");
    ASSERT_TRUE(p->isVisible());
    EXPECT_TRUE(texts().contains("PLOTS"));
    KButton* empty = find("BuildEmpty");
    ASSERT_TRUE(empty);
    empty->click();
    ASSERT_EQ(menu_for.size(), 1u);
    flush(); // region_changed of the order rebuilds at the end of the frame
    const auto& bq = game.S.at(seat()).bq;
    ASSERT_FALSE(bq.empty());
    KButton* hurry = find("Hurry");
    ASSERT_TRUE(hurry);
    EXPECT_TRUE(hurry->text().startsWith("Hurry ")) << hurry->text().toStdString();
    EXPECT_TRUE(hurry->isEnabled());
    hurry->click();
    run(2);
    flush();
    EXPECT_EQ(game.plot_level(seat(), menu_for[0]), 1) << "the farm stands";
    EXPECT_TRUE(row(QString("Row_slot%1").arg(menu_for[0])));

    // Ten spearmen from the recruit tab.
    later();
    KButton* tab = find("Tab_recruit");
    ASSERT_TRUE(tab);
    tab->click();
    EXPECT_EQ(p->tab, "recruit");
    QWidget* spear = row("Unit_spearman");
    ASSERT_TRUE(spear);
    KButton* ten = find("Train_10", spear);
    ASSERT_TRUE(ten && ten->isEnabled()) << (ten ? ten->toolTip().toStdString() : "no button");
    const int before = game.S.at(seat()).gar.get("spearman");
    later();
    ten->click();
    ASSERT_EQ(game.S.at(seat()).tq.size(), 1u);
    EXPECT_EQ(game.S.at(seat()).tq[0].n, 10);
    EXPECT_TRUE(find<QWidget>("TrainQueue"));
    run(600);
    flush();
    EXPECT_EQ(game.S.at(seat()).gar.get("spearman"), before + 10);
    find("Tab_army")->click();
    QWidget* gar = row("Gar_spearman");
    ASSERT_TRUE(gar);
    EXPECT_TRUE(texts().contains(QString("x %1").arg(before + 10)));

    // A research from the research tab, in a town with a Market.
    game.S[seat()].slots.push_back(Plot{"market", 1});
    game._dirty(seat());
    find("Tab_research")->click();
    flush();
    KButton* research = nullptr;
    for (KButton* b : p->body->findChildren<KButton*>("ResearchButton"))
        if (b->isEnabled() && b->isVisibleTo(p)) {
            research = b;
            break;
        }
    ASSERT_TRUE(research) << "some research can be started";
    later();
    research->click();
    EXPECT_EQ(game.S.at(seat()).rq.size(), 1u);
    EXPECT_TRUE(find<QWidget>("ResearchQueue"));

    // Wood sold at the Market.
    find("Tab_trade")->click();
    KButton* sell = find("Sell_wood_50");
    ASSERT_TRUE(sell && sell->isEnabled());
    later();
    const double wood = game.stock_of(seat(), "wood"), gold = game.total_res(game.me, "gold");
    sell->click();
    EXPECT_DOUBLE_EQ(game.stock_of(seat(), "wood"), wood - 50);
    EXPECT_GT(game.total_res(game.me, "gold"), gold);
}

TEST_F(PlacePanelTest, ARebuildAfterAChangeShowsWhatAFreshPanelShows) {
    // The world moves only by the changes below, never by the screen's frame clock between the two
    // views being compared (on a loaded machine a frame can bring a raid between them).
    game.paused = true;
    const auto view = [&](PlacePanel* panel) {
        QStringList out;
        describe(panel->body->layout(), panel, out);
        return out;
    };
    const auto fresh = [&](const std::string& tab) {
        auto other = std::make_unique<PlacePanel>(game, gs.get(), gs.get());
        other->show_place(seat(), tab);
        flush();
        return view(other.get());
    };
    const auto first_free = [&] {
        const auto& slots = game.S.at(seat()).slots;
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].free()) return int(i);
        return -1;
    };
    // Changes that leave some parts of the view as they were and change others.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"nothing", [] {}},
        {"riches", [&] { rich(); }},
        {"a farm begun", [&] { game.start_build(seat(), "slot", first_free(), "farm"); }},
        {"the keep raised", [&] { game.start_build(seat(), "keep", -1, "keep"); }},
        {"time passes", [&] { run(40); }},
        {"spearmen trained", [&] { game.train(seat(), "spearman", 5); }},
        {"a research begun",
         [&] {
             for (const char* k : {"drill", "tools", "husbandry", "minting"})
                 if (game.start_research(seat(), "tech", k).empty()) return;
         }},
        {"harder work", [&] { game.set_policy(seat(), "work", double((game.S.at(seat()).work + 1) % 3)); }},
        {"a faster pace", [&] { game.pace = 2.0; }},
        {"the gold spent",
         [&] {
             Goods all;
             all.gold() = game.total_res(game.me, "gold");
             game.pay(game.me, all);
         }},
        {"builds done", [&] { run(2000); }},
    };
    for (const char* tab : {"town", "recruit", "army", "research", "trade"}) {
        open(tab);
        for (const auto& [what, change] : changes) {
            change();
            const int reused = p->parts_reused;
            p->rebuild();
            flush();
            EXPECT_GT(p->parts_reused, reused) << tab << ", " << what;
            const QStringList got = view(p), want = fresh(tab);
            EXPECT_EQ(got.join("\n").toStdString(), want.join("\n").toStdString()) << tab << ", " << what;
        }
    }
}

// The mercenary rows refuse in the hiring order's own words, whatever stands in the way.
TEST_F(PlacePanelTest, MercenaryRowsCarryTheHiringOrdersRefusal) {
    rich();
    struct Case {
        int inn, rank;
        const char* want; // the order's answer for crossbowmen
    };
    for (const Case& c : {Case{1, 1, "Needs an Inn level 2 here."}, Case{2, 0, "Requires a higher rank."}}) {
        Settlement& s = game.S.at(seat());
        for (Plot& pl : s.slots)
            if (pl.b == "tavern") pl = Plot{};
        for (Plot& pl : s.slots)
            if (pl.free()) {
                pl = Plot{"tavern", c.inn};
                break;
            }
        game.P().rank = c.rank;
        game._invalidate();
        open("recruit");
        QWidget* r = row("Unit_merc_xbow");
        ASSERT_TRUE(r) << c.want;
        const std::string said = game.hire_mercs(seat(), "merc_xbow", 5);
        EXPECT_EQ(said, c.want);
        EXPECT_EQ(find<QLabel>("Refusal", r)->text().toStdString(), said);
        for (KButton* b : r->findChildren<KButton*>())
            EXPECT_EQ(b->toolTip().toStdString(), said);
    }
}

// Building the town view changes nothing in the world: a place short of plots stays short.
TEST_F(PlacePanelTest, TheTownViewWritesNothingWhileItIsBuilt) {
    Settlement& s = game.S.at(seat());
    ASSERT_GT(s.slots.size(), 2u);
    s.slots.resize(2);
    open("town");
    EXPECT_EQ(game.S.at(seat()).slots.size(), 2u);
    EXPECT_TRUE(texts().contains("PLOTS  ("));
}

TEST_F(PlacePanelTest, RefusedOrdersStandAsDisabledButtonsWithTheCheckTextAndToastWhenForced) {
    open("recruit");
    // Some kind the seat cannot train: its buttons carry unit_check's words.
    std::string refused;
    for (const std::string& u : game.available_units(seat()))
        if (!game.unit_check(seat(), u).empty()) {
            refused = u;
            break;
        }
    ASSERT_FALSE(refused.empty());
    QWidget* r = row(QString::fromStdString("Unit_" + refused));
    ASSERT_TRUE(r);
    const QString why = QString::fromStdString(game.unit_check(seat(), refused));
    for (KButton* b : r->findChildren<KButton*>()) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->toolTip(), why);
    }
    EXPECT_EQ(find<QLabel>("Refusal", r)->text(), why);

    // Building rows: a refused next level shows build_check's text as the button's tooltip.
    p->show_place(seat(), "town");
    for (const char* k : {"keep", "walls", "towers"}) {
        QWidget* br = row(QString("Row_") + k);
        ASSERT_TRUE(br);
        KButton* b = find("BuildButton", br);
        const std::string check = game.build_check(seat(), k, -1, k);
        if (!check.empty()) {
            EXPECT_FALSE(b->isEnabled());
            EXPECT_EQ(b->toolTip().toStdString(), check);
        } else if (!b->isEnabled()) {
            EXPECT_TRUE(b->text() == "Max" || b->toolTip() == "Not enough resources here.");
        }
    }
    // The world refuses an order the button allowed a moment ago: a bad toast, no rebuild.
    const int built = p->rebuilds;
    const int toasts = gs->toast_count();
    p->_toast_err(game.train(seat(), "spearman", 100000));
    EXPECT_EQ(gs->toast_count(), toasts + 1);
    EXPECT_EQ(p->rebuilds, built);
}

TEST_F(PlacePanelTest, DoubleClicksGiveOneOrderAndTheCalmEndsAfter300ms) {
    rich();
    open("recruit");
    const auto one = [&] { return find("Train_1", row("Unit_spearman")); };
    ASSERT_TRUE(one() && one()->isEnabled());
    later();
    one()->click(); // passes, succeeds, rebuilds: the new view is calm
    ASSERT_EQ(game.S.at(seat()).tq.size(), 1u);
    now += 100;
    one()->click(); // the button the rebuild put there ignores the second click
    EXPECT_EQ(game.S.at(seat()).tq.size(), 1u);
    EXPECT_EQ(game.S.at(seat()).tq[0].n, 1);
    now += 300; // 400 ms after the rebuild
    one()->click();
    EXPECT_EQ(game.S.at(seat()).tq.size(), 2u);

    // Clicks that no rebuild follows start no calm.
    now += 1000;
    EXPECT_FALSE(p->_rushed());
    now += 10;
    EXPECT_FALSE(p->_rushed());
}

TEST_F(PlacePanelTest, RefreshersRunFourTimesASecondOnlyWhileVisible) {
    open("town");
    const int r0 = p->refresh_runs;
    for (int i = 0; i < 60; ++i)
        p->_frame(1.0 / 60);
    EXPECT_GE(p->refresh_runs - r0, 3);
    EXPECT_LE(p->refresh_runs - r0, 4);
    gs->show_place("");
    EXPECT_TRUE(p->isHidden());
    const int r1 = p->refresh_runs;
    for (int i = 0; i < 60; ++i)
        p->_frame(1.0 / 60);
    EXPECT_EQ(p->refresh_runs, r1);
}

TEST_F(PlacePanelTest, ARebuildAskedWhileTheButtonIsHeldWaitsForTheRelease) {
    open("town");
    const int built = p->rebuilds;
    game.region_changed.emit("no_such_place");
    flush();
    EXPECT_EQ(p->rebuilds, built) << "another place's change rebuilds nothing";

    held = true;
    game.region_changed.emit(seat());
    game.region_changed.emit(seat());
    flush();
    p->_frame(0.016);
    EXPECT_EQ(p->rebuilds, built);
    held = false;
    p->_frame(0.016);
    EXPECT_EQ(p->rebuilds, built + 1);
    p->_frame(0.016);
    flush();
    EXPECT_EQ(p->rebuilds, built + 1) << "once";

    // Without the button held, several changes in one frame make one rebuild at its end.
    game.region_changed.emit(seat());
    game.region_changed.emit(seat());
    EXPECT_EQ(p->rebuilds, built + 1);
    flush();
    EXPECT_EQ(p->rebuilds, built + 2);

    // An order's button rebuilds at once, after the change: the change asks for no second one.
    later();
    KButton* rest = find("", row("Policy_work"));
    ASSERT_TRUE(rest);
    rest->click();
    EXPECT_EQ(game.S.at(seat()).work, 0);
    EXPECT_EQ(p->rebuilds, built + 3);
    flush();
    EXPECT_EQ(p->rebuilds, built + 3);
    game.region_changed.emit(seat());
    flush();
    EXPECT_EQ(p->rebuilds, built + 4) << "a later change still rebuilds";
}

TEST_F(PlacePanelTest, APlaceThatChangesHandsOrGoesAwayChangesTheView) {
    open("army");
    EXPECT_TRUE(find<QWidget>("PanelTabs"));
    // An order on the place after it was lost: the world refuses, nothing crashes.
    game._change_owner(seat(), "free", Units{{"levy", 20}});
    EXPECT_NE(game.train(seat(), "spearman", 1), "");
    game.region_changed.emit(seat());
    flush();
    EXPECT_TRUE(p->isVisible());
    EXPECT_FALSE(find<QWidget>("PanelTabs")) << "a foreign place has no tabs";
    EXPECT_TRUE(texts().contains("SCOUT REPORT"));
    EXPECT_TRUE(texts().contains("a few") || texts().contains("about 20"));
    EXPECT_EQ(p->tab, "army") << "the tab is kept for the next own town";

    // A village burned to the ground.
    const std::string village = "launceston";
    ASSERT_TRUE(game.S.contains(village));
    game._make_ruin(village, false);
    p->show_place(village);
    EXPECT_TRUE(texts().contains("Ruins of"));
    // An id that is no place hides the panel.
    p->show_place("nowhere");
    EXPECT_TRUE(p->isHidden());
}

TEST_F(PlacePanelTest, ScrollIsKeptForTheSamePlaceAndTheCloseButtonClearsTheSelection) {
    gs->resize(1280, 720);
    open("research");
    QScrollBar* bar = p->_scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the research tab is longer than the panel";
    bar->setValue(bar->maximum() / 2);
    const int kept = bar->value();
    p->show_place(seat());
    flush();
    EXPECT_EQ(bar->value(), kept);
    p->show_place("devon");
    EXPECT_EQ(bar->value(), 0);

    p->show_place(seat());
    find("PanelClose")->click();
    EXPECT_TRUE(p->isHidden());
    EXPECT_EQ(gs->map->selected(), "");
    gs->select_place(QString::fromStdString(seat()));
    EXPECT_EQ(p->tab, "research");
    EXPECT_TRUE(find<QWidget>("PanelTabs"));
}

TEST_F(PlacePanelTest, EffectAndStrengthLines) {
    const struct {
        const char* b;
        int l;
        const char* text;
    } rows[] = {{"keep", 5, "+1 plot, buildings up to level 10, stronger defence"},
                {"walls", 1, "56 pieces of palisade to build, defence x1.30"},
                {"medtent", 1, "The wounded heal 4.0 times as fast as with no tent"},
                {"medtent", 10, "The wounded heal 16.6 times as fast as with no tent"},
                {"barracks", 2, "Better foot soldiers, upgrade tiers to III, training 12% quicker"},
                {"harbour", 1, "+" /* checked below */},
                {"market", 2, "+3.0 gold a minute, 5 carts, sell goods"},
                {"nothing", 1, ""}};
    for (const auto& r : rows) {
        const std::string t = PlacePanel::effect_text(r.b, r.l);
        if (std::string(r.b) == "harbour")
            EXPECT_NE(t.find("Ships carry 60 men up to 95 km"), std::string::npos) << t;
        else
            EXPECT_EQ(t, r.text) << r.b << " " << r.l;
    }
    EXPECT_EQ(PlacePanel::stat_line("levy", 1), "Atk 4  Arm 0  HP 34");
    EXPECT_EQ(PlacePanel::stat_line("levy", 3), "Atk 5  Arm 0  HP 38");
}

// A player who clicks a button and clicks again on the same spot gives the same order again: what
// the first click starts (a training or a building) never pushes the rows under the pointer.
TEST_F(PlacePanelTest, ASecondClickOnTheSameSpotGivesTheSameOrder) {
    rich();
    gs->resize(1280, 720);
    // The button under a point of the screen, with the row it stands in.
    const auto under = [&](QPoint at) -> std::pair<KButton*, QString> {
        flush();
        p->body->layout()->activate();
        QWidget* w = gs->childAt(at);
        auto* b = qobject_cast<KButton*>(w);
        QString row_name;
        for (QWidget* up = w; up && up != p; up = up->parentWidget())
            if (up->objectName().startsWith("Unit_") || up->objectName().startsWith("Row_"))
                row_name = up->objectName();
        return {b, row_name + "/" + (b ? b->objectName() : QString("-"))};
    };
    const auto spot = [&](QWidget* w) { return w->mapTo(gs.get(), w->rect().center()); };

    open("recruit");
    KButton* ten = find("Train_10", row("Unit_spearman"));
    ASSERT_TRUE(ten && ten->isEnabled());
    const QPoint at = spot(ten);
    for (int click = 0; click < 2; ++click) {
        later();
        const auto [b, what] = under(at);
        ASSERT_TRUE(b) << "click " << click;
        EXPECT_EQ(what.toStdString(), "Unit_spearman/Train_10") << "click " << click;
        b->click();
    }
    const auto& tq = game.S.at(seat()).tq;
    ASSERT_EQ(tq.size(), 2u);
    for (const TrainOrder& e : tq)
        EXPECT_EQ(e.u, "spearman");
    EXPECT_TRUE(find<QWidget>("TrainQueue")) << "the queue is shown, under the rows";

    // The town tab: the builders' box the first upgrade brings pushes no row down.
    game.P().rank = Profile::RANK_MAX;
    for (int i = 0; i < 10; ++i)
        rich();
    later();
    find("Tab_town")->click();
    KButton* up = find("BuildButton", row("Row_keep"));
    ASSERT_TRUE(up && up->isEnabled()) << (up ? up->toolTip().toStdString() : "no button");
    const QPoint at2 = spot(up);
    for (int click = 0; click < 2; ++click) {
        later();
        const auto [b, what] = under(at2);
        ASSERT_TRUE(b) << "click " << click;
        EXPECT_EQ(what.toStdString(), "Row_keep/BuildButton") << "click " << click;
        // The second finds the upgrade at work, and nothing to pay for again.
        EXPECT_EQ(b->isEnabled(), click == 0) << "click " << click;
        b->click();
    }
    const auto& bq = game.S.at(seat()).bq;
    ASSERT_EQ(bq.size(), 1u);
    EXPECT_EQ(bq[0].b, "keep");
    EXPECT_TRUE(find<QWidget>("BuildQueue"));
}

TEST_F(PlacePanelTest, WorkInHandShowsHowFarItIsAndOffersNoSecondPayment) {
    rich();
    game.P().rank = Profile::RANK_MAX;
    p->actions.build_menu = [&](const std::string& sid, int idx) {
        EXPECT_EQ(game.start_build(sid, "slot", idx, "farm"), "");
    };
    open("town");
    find("BuildEmpty")->click();
    flush();
    const auto& bq = game.S.at(seat()).bq;
    ASSERT_EQ(bq.size(), 1u);
    const QString plot = QString("Row_slot%1").arg(bq[0].i);
    // What the row says once its refresher has run.
    const auto state = [&](const QString& r) {
        p->_frame(PlacePanel::REFRESH_S + 0.01);
        QLabel* l = find<QLabel>("BuildState", row(r));
        return l ? l->text() : QString("no row");
    };
    KButton* again = find("BuildButton", row(plot));
    ASSERT_TRUE(again);
    EXPECT_EQ(state(plot), "Being built: 0%");
    EXPECT_FALSE(again->isEnabled());
    EXPECT_EQ(again->text(), "At work");
    // Halfway through, the row says so.
    run(bq[0].tot / 2);
    later();
    ASSERT_TRUE(state(plot).startsWith("Being built: ")) << state(plot).toStdString();
    const int pct = state(plot).mid(13).chopped(1).toInt();
    EXPECT_TRUE(pct >= 45 && pct <= 55) << state(plot).toStdString();

    // An upgrade waiting behind it says it waits; one the builders work on, how far it is.
    later();
    KButton* keep = find("BuildButton", row("Row_keep"));
    ASSERT_TRUE(keep && keep->isEnabled()) << (keep ? keep->toolTip().toStdString() : "no button");
    keep->click();
    flush();
    later();
    EXPECT_TRUE(state("Row_keep").endsWith(" - upgrade waiting")) << state("Row_keep").toStdString();
    EXPECT_FALSE(find("BuildButton", row("Row_keep"))->isEnabled());
    const double gold = game.total_res(game.me, "gold");
    find("BuildButton", row("Row_keep"))->click();
    EXPECT_EQ(bq.size(), 2u) << "no second level queued";
    EXPECT_EQ(game.total_res(game.me, "gold"), gold) << "nothing paid";
    run(bq[0].t + 1);
    later();
    EXPECT_TRUE(state("Row_keep").endsWith(" - upgrading: 0%")) << state("Row_keep").toStdString();
    EXPECT_EQ(state(plot), QString::fromStdString(Defs::lvl_name("farm", 1))) << "the farm stands";
    EXPECT_EQ(find("BuildButton", row(plot))->text(), "Upgrade");
}

// A free town near the player's lands can be bought: the button names the price, is greyed with
// the lords' reason when it cannot be, and buying it makes the town the player's.
TEST_F(PlacePanelTest, AFreeTownsAllegianceIsBoughtForItsPrice) {
    const std::string town = "launceston";
    ASSERT_EQ(game.place_owner(town), "free");
    p->show_place("nowhere");
    Goods short_of;
    short_of.gold() = game.total_res(game.me, "gold");
    game.pay(game.me, short_of);
    p->show_place(town);
    KButton* buy = find("BuyAllegiance");
    ASSERT_TRUE(buy);
    const int cost = game.ai->buy_allegiance_cost(town);
    EXPECT_EQ(buy->text(), QString("Buy their allegiance (%1 gold)").arg(cost));
    EXPECT_FALSE(buy->isEnabled()) << "no gold";
    rich();
    p->rebuild();
    buy = find("BuyAllegiance");
    ASSERT_TRUE(buy);
    ASSERT_TRUE(buy->isEnabled()) << buy->toolTip().toStdString();
    EXPECT_EQ(buy->toolTip(), "Win this town peacefully with gold.");
    const double gold = game.total_res(game.me, "gold");
    buy->click();
    EXPECT_EQ(game.place_owner(town), game.me);
    EXPECT_DOUBLE_EQ(game.total_res(game.me, "gold"), gold - cost);

    // A far free town is greyed with the reason.
    for (const auto& sid : game.settlement_ids)
        if (game.place_owner(sid) == "free" && !game.is_ruin(sid) &&
            !game.ai->can_buy_allegiance(sid).empty()) {
            p->show_place(sid);
            KButton* far = find("BuyAllegiance");
            ASSERT_TRUE(far);
            EXPECT_FALSE(far->isEnabled());
            EXPECT_EQ(far->toolTip().toStdString(), game.ai->can_buy_allegiance(sid));
            break;
        }
}

// A shire that bears its town's name is named as a shire ("a village in the shire of London"),
// and a capital is its country's, not its shire's.
TEST_F(PlacePanelTest, AShireNamedForItsTownReadsAsAShire) {
    std::string main;
    for (const auto& [sid, info] : game.SET)
        if (info.main && sid != seat() && game.region_has_villages(info.region)) {
            main = sid;
            break;
        }
    ASSERT_FALSE(main.empty());
    const SettlementInfo& info = game.SET.at(main);
    const std::string shire = game.MAP.find(info.region)->second.name;
    EXPECT_EQ(PlacePanel::shire_words(game, main), shire);
    game.MAP.find(info.region).value().name = info.name;
    EXPECT_EQ(PlacePanel::shire_words(game, main), "the shire of " + info.name);
    EXPECT_EQ(p->_seat_sub(main, "Town", "").toStdString(), "Town of the shire of " + info.name);
    game.SET.at(main).tier = "capital";
    EXPECT_EQ(p->_seat_sub(main, "Capital", "").toStdString(),
              "Capital of " + Defs::country_name(game.MAP.find(info.region)->second.country));
}
