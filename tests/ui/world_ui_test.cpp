// The interface of an online world: relations worded and checked, the house window, the player
// mail, guards at allies' places, the other players, moving house, and the message composer, on a
// small online world of three human lords with the game screen open.
#include <cmath>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/game.h"
#include "core/lordship.h"
#include "fixtures/fixture_map.h"
#include "sim/phrase_book.h"
#include "ui/dialogs.h"
#include "ui/follow.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/map_world.h"
#include "ui/message_ui.h"
#include "ui/place_panel.h"
#include "ui/widgets.h"
#include "ui/world_ui.h"

using namespace zz;

namespace {

// Objects given to deleteLater are destroyed here only because the DeferredDelete events are sent
// by name: processEvents alone does not deliver them when no event loop is running. Destroying or
// redrawing a window can post further events, so the pair runs three times over. Without it a
// lookup could still find widgets of a window that was just closed.
void flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The event loop run for a while, for what follows the world on a timer.
void settle(int ms) {
    // The wait is real time, not the game's clock or the fixture's ms. A test moves g.clock by
    // hand and then settles, so that the timers of the interface get a chance to notice the
    // change.
    QElapsedTimer t;
    t.start();
    // Each pass returns as soon as no event is pending, or after about 10 ms, so the loop keeps
    // turning until the span is over. The flush at the end removes what the timers have replaced.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    flush();
}

// Alys (h1, the player) holds Cornwall and Plymouth, Bryn (h2) Exeter and Tavistock, Cadan (h3)
// Salisbury and Marlborough; every place holds 40 spearmen.
struct Online : ::testing::Test {
    // Declared before g because g's setup stores the address of this clock; members are built in
    // order of declaration, so the clock exists by the time the game is made and outlives it at
    // the end.
    FixedClock clock{1.7e9};
    Game g{[this] {
        GameSetup s = fixture::small_map_setup();
        s.clock = &clock;
        return s;
    }()};
    // Declared after g, which it refers to, so it would also be destroyed first. TearDown resets
    // it by hand, because the widgets have to go while the kit is still bound to the game.
    std::unique_ptr<GameScreen> gs;
    // The time in milliseconds that WorldUI::now_ms reports. It stands still until a test adds to
    // it, which makes the guards against double presses exact: no real waiting is involved.
    long long ms = 0;

    // Builds the world first and the screen last, since the screen reads the lords, the
    // perspective and the kit's binding. Some tests call this again inside a loop to get a fresh
    // world for each case, so it must also work on a fixture that is already set up; that is why
    // the lists of humans are cleared before the lords are added.
    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.multi = true;
        g.humans.clear();
        g.online.clear();
        lord("h1", "Alys", "Trevanion", {"cornwall", "plymouth"});
        lord("h2", "Bryn", "Courtenay", {"devon", "tavistock"});
        lord("h3", "Cadan", "Hungerford", {"wiltshire", "marlborough"});
        // The owners were written straight into the settlements, so the game has to be told that
        // what it derived from them is out of date. The perspective is set after that, so that h1
        // is the player when the screen is built.
        g._invalidate();
        g._reset_perspective("h1");
        g.running = true;
        // This hook is a static that captures the fixture. TearDown has to clear it, or the next
        // user of the interface would call into a destroyed object.
        WorldUI::now_ms = [this] { return ms; };
        WorldUI::client.reset();
        K::bind(&g);
        gs = std::make_unique<GameScreen>(g);
        gs->resize(1280, 720);
        gs->show();
        flush();
        // Whatever window opened along with the screen is closed and flushed away, so that a test
        // which finds a window by name knows that it opened it itself.
        gs->close_all_modals();
        flush();
    }
    // The screen goes first and is flushed while the kit is still bound and the hooks still
    // answer, as widgets may use them until they are gone. A second call in a row finds the screen
    // pointer empty and clears the same hooks again, which the tests that loop over SetUp and
    // TearDown depend on.
    void TearDown() override {
        gs.reset();
        flush();
        K::bind(nullptr);
        WorldUI::now_ms = nullptr;
        WorldUI::client.reset();
    }
    // Writes a lord into the places the interface reads him from: the profile, the list of humans,
    // the faction and the settlements. The list of places must not be empty, for its first entry
    // becomes the seat. The caller has to call _invalidate afterwards, because the owners are
    // changed behind the game's back.
    void lord(const std::string& h, const std::string& name, const std::string& house,
              const std::vector<std::string>& places) {
        g.PX[h] = std::make_unique<Lordship>();
        Profile& p = g.PX[h]->P;
        p.name = name;
        p.house = "House " + house;
        p.seat = places.front();
        g.humans.push_back(h);
        g.F[h].kind = "player";
        g.F[h].name = "House " + house;
        g.F[h].ruler = name;
        for (const auto& sid : places) {
            Settlement& s = g.S.at(sid);
            s.owner = h;
            s.ruin = false;
            s.gar = Units{{"spearman", 40}};
            s.allies.clear();
        }
    }
    Profile& pf(const std::string& h) { return g.PX.at(h)->P; }
    // Drops a lord's profile so that only the faction record is known, as on a client.
    void forget(const std::string& h) {
        // The faction record stays, so the lord is still a player of this world, but his name is
        // then worded from the faction: "Bryn of Courtenay" in place of "Bryn of House Courtenay".
        // pf(h) must not be called for him after this.
        g.PX.erase(h);
        g._reset_perspective("h1");
    }
    // Sets the standing and both lists of allies, because the interface wants both: a lord in the
    // list who is not in alliance is left out of WorldUI::allies. Calling it twice for the same
    // pair adds a second entry to each list.
    void ally(const std::string& a, const std::string& b) {
        g.set_rel(a, b, "alliance");
        pf(a).allies.push_back(b);
        pf(b).allies.push_back(a);
    }
    // Only builds the letter; the caller puts it into a box, and emits hmail_changed if an open
    // window or a toast should learn of it. The id is taken from the world's own counter, so
    // letters made here differ from each other. open means an offer that still waits for its
    // answer.
    HumanMail mail(const std::string& k, const std::string& from, bool open = false) {
        HumanMail m;
        m.id = g.world.next_mail++;
        m.k = k;
        m.from = from;
        m.t = g.clock;
        m.open = open;
        return m;
    }
    // A window being closed can remain a child of the screen until its deferred deletion, so
    // windows marked zz_closing are passed over, as are hidden ones. Without that a test could
    // take the old window for the one drawn in its place. Gives null when no such window is open.
    QWidget* win(const char* name) const {
        for (QWidget* w : gs->findChildren<QWidget*>(name))
            if (!w->property("zz_closing").toBool() && w->isVisible()) return w;
        return nullptr;
    }
    // Takes either the visible text or the object name, and accepts a null window, so
    // button(win("X"), "Y") is null both when the window is missing and when the button is. The
    // first match in the tree wins.
    static KButton* button(const QWidget* w, const QString& text) {
        if (w)
            for (auto* b : w->findChildren<KButton*>())
                if (b->text() == text || b->objectName() == text) return b;
        return nullptr;
    }
};

// --- relations ------------------------------------------------------------------------------------------

TEST_F(Online, WhoAndOthersFollowProfilesAndFactions) {
    EXPECT_TRUE(WorldUI::is_other(g, "h2"));
    EXPECT_FALSE(WorldUI::is_other(g, "h1"));
    EXPECT_FALSE(WorldUI::is_other(g, "nope"));
    EXPECT_EQ(WorldUI::who(g, "h2"), "Bryn of House Courtenay");
    EXPECT_EQ(WorldUI::who(g, "zz"), "Someone");
    // From here on only the faction tells who h2 is. He must still count as another player, which
    // the list of others further down confirms.
    forget("h2");
    EXPECT_EQ(WorldUI::who(g, "h2"), "Bryn of Courtenay");
    // A retired lord with no lands drops out, one known only by a faction stays.
    pf("h3").retired = true;
    for (const auto& s : {"wiltshire", "marlborough"})
        g.S.at(s).owner = "";
    // Cadan is now retired and, once the game has taken note of the changed owners, holds nothing.
    // Both are set before others() is asked; a lord known by his faction alone is expected to
    // remain.
    g._invalidate();
    EXPECT_EQ(WorldUI::others(g), (std::vector<std::string>{"h2"}));
    // An ally repeated in the list counts once.
    g.multi = false;
    // With multi off the same questions must give the offline answers: no other players, no allies
    // and no reason against an attack, although the records of the lords are still there.
    EXPECT_FALSE(WorldUI::is_other(g, "h2"));
    EXPECT_TRUE(WorldUI::allies(g).empty());
    EXPECT_EQ(WorldUI::attack_block(g, "devon"), "");
}

// The helper has already written h2 into the list once, so the next push makes him a true
// duplicate, while h3 is in the list without the standing to go with it. One name has to come out
// of three entries.
TEST_F(Online, AlliesAreListedOnce) {
    ally("h1", "h2");
    pf("h1").allies.push_back("h2");
    pf("h1").allies.push_back("h3"); // not in alliance: left out
    EXPECT_EQ(WorldUI::allies(g), (std::vector<std::string>{"h2"}));
}

TEST_F(Online, RelationWords) {
    struct Case {
        const char* state;
        bool offer_from_h2;
        // Seconds from the current clock until the war begins. When it is empty no "begin" is
        // written at all, and the wording is expected to fall back to a wait of 0s.
        std::optional<double> begin;
        const char* long_form;
        const char* short_form;
    };
    const Case cases[] = {
        {"peace", false, {}, "At peace", "At peace"},
        {"alliance", false, {}, "Your ally", "Your ally"},
        {"war", false, {}, "AT WAR", "AT WAR"},
        {"war", true, {}, "AT WAR - peace is offered", "AT WAR"},
        {"notice", false, 7200.0, "War declared - it begins in 2h 00m", "War declared"},
        {"notice", false, {}, "War declared - it begins in 0s", "War declared"},
    };
    // The whole table runs twice, with the other lord's profile and without it, since a client may
    // know him only by his faction and must use the same words.
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "both profiles held" : "faction only");
        for (const Case& c : cases) {
            // Each case starts from a new world, so an offer or a standing from the case before
            // cannot change the words. The first call comes on top of the fixture's own SetUp, and
            // the fixture's TearDown will later follow the one at the end of this loop.
            SetUp();
            if (!held) forget("h2");
            Var extra = Var::object();
            if (c.begin) extra["begin"] = g.clock + *c.begin;
            g.set_rel("h1", "h2", c.state, extra);
            // The offer lies in the player's own box, not in the other lord's records, so it can
            // be found even when his profile has been dropped.
            if (c.offer_from_h2) pf("h1").hmail.push_back(mail("peace_offer", "h2", true));
            EXPECT_EQ(WorldUI::rel_word(g, "h2"), c.long_form) << c.state;
            EXPECT_EQ(WorldUI::rel_word(g, "h2", true), c.short_form) << c.state;
            TearDown();
        }
    }
}

// The words and the colour are checked apart: an offer of alliance lengthens the sentence of a
// peace but leaves its colour plain. Only the declared war afterwards changes the colour.
TEST_F(Online, AllianceOfferShowsInPeaceWords) {
    pf("h1").hmail.push_back(mail("ally_offer", "h2", true));
    EXPECT_EQ(WorldUI::rel_word(g, "h2"), "At peace - an alliance is offered");
    EXPECT_EQ(WorldUI::rel_colour(g, "h2"), K::C_INK2);
    g.set_rel("h1", "h2", "notice", Var{{"begin", g.clock + 10}});
    EXPECT_EQ(WorldUI::rel_colour(g, "h2"), QColor("#9a6a10"));
}

// Another lord's place in the place panel: the owner line in the short words and colour of the
// standing, and while a declared war waits, the line telling when it begins.
TEST_F(Online, PlacePanelOwnerLineFollowsTheStanding) {
    struct Case {
        const char* state;
        const char* owner;
        QColor colour;
        const char* notice; // "" for no notice line
    };
    const Case cases[] = {
        {"peace", "House Courtenay  -  At peace", K::C_INK2, ""},
        {"alliance", "House Courtenay  -  Your ally", K::C_GOOD, ""},
        {"war", "House Courtenay  -  AT WAR", K::C_BAD, ""},
        {"notice", "House Courtenay  -  War declared", QColor("#9a6a10"),
         "War declared - it begins in 2h 00m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Var extra = Var::object();
        // The state is a const char*, so it is wrapped in a string_view to compare the letters; a
        // bare == would compare two addresses. The 7200 seconds are the 2h 00m expected in the
        // notice line.
        if (std::string_view(c.state) == "notice") extra["begin"] = g.clock + 7200.0;
        g.set_rel("h1", "h2", c.state, extra);
        gs->select_place("devon");
        flush();
        const QLabel* owner = gs->place_panel->body->findChild<QLabel*>("OwnerLine");
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->text().toStdString(), c.owner);
        EXPECT_EQ(owner->palette().color(QPalette::WindowText), c.colour);
        // The label exists only while a declared war waits. A missing label is read as an empty
        // text, so the cases without a notice also fail if the line shows up where it should not.
        const QLabel* when = gs->place_panel->body->findChild<QLabel*>("WarNotice");
        EXPECT_EQ(when ? when->text().toStdString() : "", c.notice);
        // The place is let go before the next standing is set, so selecting it again has to build
        // the panel from the new relation.
        gs->select_place("");
        flush();
    }
}

// With h2's profile gone the answer has to be worked out from what the player himself knows: the
// world's rules, his own newcomer's peace and the relation. The last case expects an empty string,
// which is how attack_block says that nothing stands in the way.
TEST_F(Online, AttackBlockReasonsWithoutTheirProfile) {
    forget("h2");
    struct Case {
        std::function<void(Game&)> set;
        std::string why;
    };
    const std::vector<Case> cases{
        {[](Game& g) { g.world.pvp = false; }, "In this world no lord may make war on another player."},
        {[](Game& g) { g.P().peace_until = g.clock + 90; },
         "You are still under the newcomer's peace for another 1m 30s: until then you may not attack another "
         "player."},
        {[](Game& g) {
             g.set_rel("h1", "h2", "notice", Var{{"begin", g.clock + 60}});
         },
         "The war with Bryn of Courtenay begins in 1m 00s."},
        {[](Game&) {}, "You are at peace with Bryn of Courtenay. Declare war first: the war begins 12h 00m "
                       "after it is declared."},
        {[](Game& g) { g.set_rel("h1", "h2", "war"); }, ""},
    };
    for (const Case& c : cases) {
        // All three conditions are put back before a case sets its own. Otherwise the first case,
        // which turns war between players off, would go on deciding the answer for those after it.
        g.world.pvp = true;
        g.P().peace_until = 0;
        g.set_rel("h1", "h2", "peace");
        c.set(g);
        EXPECT_EQ(WorldUI::attack_block(g, "devon"), c.why);
    }
    // A place of a lord whose profile is held asks the world's own rule.
    EXPECT_EQ(WorldUI::attack_block(g, "wiltshire"), g.can_attack("wiltshire"));
}

// The steps build on one another. In peace there is nothing to end, and a peace with a hold of
// 3600 seconds bars a new war for another 1h 00m. War then allows an offer of peace, until the
// other side's open offer makes answering it the only way.
TEST_F(Online, WarAndPeaceChecksOnTheLocalPath) {
    forget("h2");
    EXPECT_EQ(WorldUI::peace_check(g, "h2"), "You are not at war with Bryn of Courtenay.");
    g.set_rel("h1", "h2", "peace", Var{{"hold", g.clock + 3600}});
    EXPECT_EQ(WorldUI::war_check(g, "h2"),
              "The peace you made with Bryn of Courtenay holds for another 1h 00m.");
    g.set_rel("h1", "h2", "war");
    EXPECT_EQ(WorldUI::peace_check(g, "h2"), "");
    pf("h1").hmail.push_back(mail("peace_offer", "h2", true));
    EXPECT_EQ(WorldUI::peace_check(g, "h2"), "Bryn of Courtenay has offered you peace already: answer that.");
    EXPECT_EQ(WorldUI::alliance_block(g, "h2"), "You are at war with Bryn of Courtenay. Make peace first.");
}

// The map's tooltip over another lord's town and the army and cart windows word the relation and
// grey the attack buttons with the reason, also for armies and carts, which are no places.
TEST_F(Online, TooltipAndArmyAndCartWindowsFollowTheRelation) {
    forget("h2");
    // The path has two points and so a single leg, whose length is the straight distance between
    // them. The cart below takes the same path and legs.
    const Point from = g.SET.at("devon").pos, to = g.SET.at("plymouth").pos;
    Army a;
    a.id = "a900";
    a.owner = "h2";
    a.units = Units{{"spearman", 5}};
    a.pts = {from, to};
    a.legs = {std::hypot(to[0] - from[0], to[1] - from[1])};
    a.mode = "move";
    a.target = "tavistock";
    a.from = "devon";
    // Armies and carts are put straight into the game's tables under ids of their own, which the
    // windows are then opened by. Neither id names a place.
    g.A.insert_or_assign(a.id, a);
    Cart c;
    c.id = "c900";
    c.owner = "h2";
    c.from = "devon";
    c.to = "tavistock";
    c.goods.set("wood", 50);
    c.pts = {from, to};
    c.legs = a.legs;
    c.kind = "trade";
    g.C.insert_or_assign(c.id, c);
    const std::string peace = "You are at peace with Bryn of Courtenay. Declare war first: the war begins "
                              "12h 00m after it is declared.";
    // The first entry is spelled as a tuple so that the type of the list is known; the second is
    // converted to it. An empty reason stands for a button that may be pressed, a filled one for a
    // grey button carrying that reason as its tooltip.
    for (const auto& [state, line, why] : {std::tuple{"peace", "House Courtenay  - At peace", peace},
                                           {"war", "House Courtenay  - AT WAR", std::string()}}) {
        SCOPED_TRACE(state);
        g.set_rel("h1", "h2", state);
        EXPECT_TRUE(MapWorld::place_tip(g, "devon").contains(line));
        for (const auto& [open, win_name, btn] : {std::tuple{&Dialogs::army_info, "ArmyInfo", "Intercept"},
                                                  {&Dialogs::cart_info, "CartInfo", "Ambush"}}) {
            // The two window functions take the same arguments, so the loop only has to choose the
            // id. btn is a plain C string, so it is compared as a std::string and not by address.
            open(gs.get(), btn == std::string("Intercept") ? "a900" : "c900");
            flush();
            KButton* b = button(win(win_name), btn);
            ASSERT_TRUE(b) << win_name;
            EXPECT_EQ(b->isEnabled(), why.empty()) << win_name;
            if (!why.empty()) {
                EXPECT_EQ(b->toolTip().toStdString(), why) << win_name;
            }
            gs->close_all_modals();
            flush();
        }
    }
}

// Calling an army back is a feature of newer world servers: an older one shows neither the button
// nor the line of an army going home.
TEST_F(Online, CallingBackNeedsARecallingServer) {
    const Point from = g.SET.at("cornwall").pos, to = g.SET.at("plymouth").pos;
    Army a;
    a.id = "a901";
    a.owner = "h1";
    a.units = Units{{"spearman", 5}};
    a.pts = {from, to};
    a.legs = {std::hypot(to[0] - from[0], to[1] - from[1])};
    a.target = "plymouth";
    a.from = "cornwall";
    // Asks the open window for its line about going home. It does not check for a missing window,
    // so it may be called only after the test has made sure that the window is there.
    const auto line = [this] {
        for (auto* l : win("ArmyInfo")->findChildren<QLabel*>())
            if (l->text() == "They are on their way home.") return true;
        return false;
    };
    // The feature begins at code 10900: 10899 is the last that lacks it, and 0 stands on the
    // lacking side as well.
    for (const auto& [code, known] : {std::pair{10899, false}, {10900, true}, {0, false}}) {
        SCOPED_TRACE(code);
        // The code is copied into the lambda under a name of its own, since a structured binding
        // cannot be captured portably. The two empty functions of the client are its state and its
        // note, which only the status line test fills.
        WorldUI::client = WorldUI::Client{[c = code] { return c; }, {}, {}};
        for (const char* mode : {"move", "home"}) {
            a.mode = mode;
            // The same id is written again for each mode, so the army is replaced and there is
            // never more than one of them on the map.
            g.A.insert_or_assign(a.id, a);
            Dialogs::army_info(gs.get(), a.id);
            flush();
            ASSERT_TRUE(win("ArmyInfo")) << mode;
            EXPECT_EQ(button(win("ArmyInfo"), "CallBack") != nullptr, known && a.mode == "move") << mode;
            EXPECT_EQ(line(), known && a.mode == "home") << mode;
            gs->close_all_modals();
            flush();
        }
    }
}

// --- spans and moving --------------------------------------------------------------------------------------

TEST(Span, DaysHoursOrClock) {
    // Whole days and whole hours are spelled out, other spans are shortened. 90000 seconds are
    // exactly 25 hours and are told as such rather than as a day and a rest, while 90060 is no
    // whole number of hours and becomes 1d 1h, its last minute dropped.
    const std::pair<double, const char*> cases[] = {
        {172800, "2 days"}, {86400, "1 day"},    {7200, "2 hours"}, {3600, "1 hour"},
        {5400, "1h 30m"},   {90000, "25 hours"}, {90060, "1d 1h"},  {45, "45s"},
    };
    for (const auto& [sec, words] : cases)
        EXPECT_EQ(WorldUI::span(sec), words) << sec;
    EXPECT_EQ(WorldUI::_wait_line(0), "");
    EXPECT_EQ(WorldUI::_wait_line(86400), "You can move once a day.");
    EXPECT_EQ(WorldUI::_wait_line(43200), "You can move once in every 12 hours.");
}

TEST_F(Online, MoveWindowMarksOneChoiceAndGreysByTheCheck) {
    // Having moved at this very moment, the player is inside the waiting time, so the check gives
    // a reason. The window must show that same reason on its greyed button instead of wording one
    // of its own.
    pf("h1").move_t = g.clock;
    const std::string why = WorldUI::move_block(g);
    ASSERT_NE(why.find("You moved not long ago."), std::string::npos) << why;
    WorldUI::move(gs.get());
    flush();
    QWidget* w = win("MoveWindow");
    ASSERT_TRUE(w);
    KButton* go = button(w, "MoveThere");
    ASSERT_TRUE(go);
    EXPECT_FALSE(go->isEnabled());
    EXPECT_EQ(go->toolTip().toStdString(), why);
    EXPECT_TRUE(w->findChild<QWidget*>("MoveLine_time"));
    EXPECT_FALSE(w->findChild<QWidget*>("MoveLine_crown"));
    KButton* shire = w->findChild<KButton*>("Move_devon");
    ASSERT_TRUE(shire);
    // A shire is chosen first and then "anywhere". The mark has to leave the first button when the
    // second is pressed, so exactly one button may carry it in the end.
    shire->click();
    button(w, "MoveAnywhere")->click();
    int chosen = 0;
    for (auto* b : w->findChildren<KButton*>())
        if (b->property("chosen").toBool()) ++chosen;
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(button(w, "MoveAnywhere")->property("chosen").toBool());
}

// A world without a newcomer's peace says nothing of one, in the welcome or when moving.
TEST_F(Online, NoNewcomersPeaceIsNotSpokenOf) {
    // Whether the window opened by `open` speaks of the newcomer's peace.
    const auto told = [this](void (*open)(GameScreen*), const char* name) {
        open(gs.get());
        flush();
        QWidget* w = win(name);
        EXPECT_TRUE(w) << name;
        // An EXPECT and a plain return are used because the fatal ASSERT macros return nothing and
        // so cannot stand in a lambda that gives a bool.
        if (!w) return false;
        bool said = false;
        for (auto* l : w->findChildren<QLabel*>())
            said = said || l->text().contains("newcomer's peace");
        gs->close_modal(w);
        flush();
        return said;
    };
    g.world.newcomer_peace = 3600;
    EXPECT_TRUE(told(&WorldUI::welcome, "OnlineWelcome"));
    EXPECT_TRUE(told(&WorldUI::move, "MoveWindow"));
    g.world.newcomer_peace = 0;
    EXPECT_FALSE(told(&WorldUI::welcome, "OnlineWelcome"));
    EXPECT_FALSE(told(&WorldUI::move, "MoveWindow"));
}

// --- the house window
// ----------------------------------------------------------------------------------------

TEST_F(Online, HouseFooterFollowsTheRelation) {
    struct Case {
        // Run after SetUp has rebuilt the world, so it changes the records of the current case.
        // The functions capture the fixture and not a lord or a profile, which SetUp replaces.
        std::function<void()> set;
        std::vector<const char*> shown, hidden;
    };
    const std::vector<Case> cases{
        {[] {}, {"HouseDeclareWar", "HouseOfferAlliance"}, {"HouseOfferPeace", "HouseAcceptPeace"}},
        {[this] { ally("h1", "h2"); }, {"HouseOfferPeace", "HouseEndAlliance"}, {"HouseDeclareWar"}},
        {[this] { g.set_rel("h1", "h2", "war"); }, {"HouseOfferPeace"}, {"HouseDeclareWar"}},
        {[this] {
             g.set_rel("h1", "h2", "war");
             pf("h1").hmail.push_back(mail("peace_offer", "h2", true));
         },
         {"HouseAcceptPeace"},
         {"HouseOfferPeace", "HouseDeclareWar"}},
    };
    for (const Case& c : cases) {
        SetUp();
        c.set();
        WorldUI::house(gs.get(), "h2");
        flush();
        QWidget* w = win("HouseWindow");
        ASSERT_TRUE(w);
        for (const char* n : c.shown)
            EXPECT_TRUE(button(w, n)) << n;
        for (const char* n : c.hidden)
            EXPECT_FALSE(button(w, n)) << n;
        TearDown();
    }
}

// The button for peace is still shown between allies, but grey and with a reason. Asking for the
// player's own house or for an unknown id must open no window and raise no error.
TEST_F(Online, HouseGreysPeaceInAllianceAndOpensNothingForOthers) {
    ally("h1", "h2");
    WorldUI::house(gs.get(), "h2");
    flush();
    KButton* peace = button(win("HouseWindow"), "HouseOfferPeace");
    ASSERT_TRUE(peace);
    EXPECT_FALSE(peace->isEnabled());
    EXPECT_FALSE(peace->toolTip().isEmpty());
    gs->close_all_modals();
    flush();
    WorldUI::house(gs.get(), "h1");
    WorldUI::house(gs.get(), "nope");
    flush();
    EXPECT_FALSE(win("HouseWindow"));
}

TEST_F(Online, DeclaringWarFromTheHouseReopensIt) {
    // Both lords may be under the newcomer's peace of a new game. It is ended for both, so that
    // the button to declare war can be pressed.
    pf("h1").peace_until = 0;
    pf("h2").peace_until = 0;
    WorldUI::house(gs.get(), "h2");
    flush();
    KButton* war = button(win("HouseWindow"), "HouseDeclareWar");
    ASSERT_TRUE(war && war->isEnabled()) << (war ? war->toolTip().toStdString() : "");
    war->click();
    flush();
    // The confirmation: "Yes" declares and the window is drawn anew.
    KButton* yes = nullptr;
    for (auto* b : gs->findChildren<KButton*>())
        if (b->text() == "Yes" && b->isVisible()) yes = b;
    ASSERT_TRUE(yes);
    yes->click();
    flush();
    // Declaring does not start the war at once: the relation goes to "notice" and the window tells
    // the wait. The window is looked up again because the answer caused it to be drawn anew.
    EXPECT_EQ(g.get_rel("h1", "h2"), "notice");
    QWidget* w = win("HouseWindow");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->findChild<QLabel*>("HouseRelation")->text().startsWith("War declared - it begins in"));
}

// What the world says while a large window is open is read at once: the toasts stand above every
// window, whether they came before it opened or after.
TEST_F(Online, ToastsStandAboveEveryWindow) {
    pf("h1").peace_until = 0;
    pf("h2").peace_until = 0;
    const auto above = [this] {
        // Qt keeps sibling widgets in stacking order within the parent's list of children, the
        // later one lying on top. So the toasts stand above the windows when their index is the
        // larger, provided that both layers are shown.
        const auto kids = gs->children();
        return gs->modal_layer->isVisible() && gs->toasts->isVisible() &&
               kids.indexOf(gs->toasts) > kids.indexOf(gs->modal_layer);
    };
    const auto toasted = [this](const QString& part) {
        for (auto* card : gs->toasts->findChildren<QWidget*>("Toast"))
            for (auto* l : card->findChildren<QLabel*>())
                if (l->text().contains(part) && card->isVisibleTo(gs.get())) return true;
        return false;
    };
    gs->show_toast("Before the window", "info");
    WorldUI::house(gs.get(), "h2");
    flush();
    ASSERT_TRUE(win("HouseWindow"));
    EXPECT_TRUE(above());

    // A letter arriving while the house window is open.
    pf("h1").hmail.push_back(mail("ally_refused", "h2"));
    // Pushing a letter into the box tells nobody. The signal is what makes the screen look for new
    // letters and raise the toast.
    g.hmail_changed.emit();
    flush();
    EXPECT_TRUE(toasted("has refused your offer of alliance"));
    EXPECT_TRUE(above());

    // War declared from the house window: its toast stands above the window drawn anew.
    KButton* war = button(win("HouseWindow"), "HouseDeclareWar");
    ASSERT_TRUE(war && war->isEnabled()) << (war ? war->toolTip().toStdString() : "");
    war->click();
    flush();
    KButton* yes = nullptr;
    for (auto* b : gs->findChildren<KButton*>())
        if (b->text() == "Yes" && b->isVisible()) yes = b;
    ASSERT_TRUE(yes);
    yes->click();
    flush();
    ASSERT_TRUE(win("HouseWindow"));
    EXPECT_TRUE(toasted("You have declared war on"));
    EXPECT_TRUE(above());

    // The keeper's announcement with the diplomacy window open.
    gs->close_all_modals();
    Dialogs::diplomacy(gs.get(), "", "players");
    flush();
    ASSERT_TRUE(win("DiplomacyWindow"));
    const ChronEntry told{g.clock, "The world rests tonight at ten.", "announce", ""};
    // The entry goes into the log as well as out with the signal, just as in the test of the
    // chronicle: the log is what the windows read, the signal is what raises the toast.
    g.world_log.push_back(told);
    g.world_news.emit(told);
    flush();
    EXPECT_TRUE(toasted("The keeper of the world: The world rests tonight at ten."));
    EXPECT_TRUE(above());
}

TEST_F(Online, ALordGoneWhileTheHouseIsOpenClosesIt) {
    WorldUI::house(gs.get(), "h2");
    flush();
    // The button is fetched while the lord still exists and pressed after he has been erased, with
    // no events handled in between. So the press lands on a window whose lord is gone, and the
    // window has to close instead of reading his record.
    KButton* mute = button(win("HouseWindow"), "HouseMute");
    ASSERT_TRUE(mute);
    g.F.erase("h2");
    g.PX.erase("h2");
    g._reset_perspective("h1");
    mute->click();
    flush();
    EXPECT_FALSE(win("HouseWindow"));
}

// On a client the other lord's deeds and the server's views change the standing while a window
// shows it: the house window follows (not while a confirmation stands above it) and closes when the
// lord is gone; the panel of his place follows too.
TEST_F(Online, OpenWindowsFollowTheStandingAsTheWorldChanges) {
    const auto relation = [this] {
        // A closed window gives a text of its own, so a failed comparison shows whether the words
        // were wrong or the window was missing.
        QWidget* w = win("HouseWindow");
        const QLabel* l = w ? w->findChild<QLabel*>("HouseRelation") : nullptr;
        return l ? l->text() : QString("(no window)");
    };
    WorldUI::house(gs.get(), "h2");
    flush();
    EXPECT_EQ(relation(), "At peace");
    g.set_rel("h1", "h2", "war");
    g.offers_changed.emit();
    flush();
    EXPECT_EQ(relation(), "AT WAR");

    // Under a question the window is not drawn anew (the word of its standing, a label that
    // follows the clock, may move in place); once the question is answered it is.
    Dialogs::confirm(gs.get(), "A question", "Above the house window.", [] {});
    flush();
    // A QPointer turns null when its widget is destroyed. That tells a window drawn anew from one
    // whose label merely changed: it stays set while the question is open and is null after the
    // redraw.
    const QPointer<QWidget> drawn(win("HouseWindow"));
    ASSERT_TRUE(drawn);
    g.set_rel("h1", "h2", "peace");
    g.changed.emit();
    flush();
    EXPECT_TRUE(drawn);
    // The question was opened last, so it is the last of the windows. Its "No" closes it, and the
    // change sent next is the first that finds nothing above the house window.
    button(gs->windows().back(), "No")->click();
    flush();
    g.changed.emit();
    flush();
    EXPECT_FALSE(drawn);
    EXPECT_EQ(relation(), "At peace");

    g.F.erase("h2");
    g.PX.erase("h2");
    g._reset_perspective("h1");
    g.changed.emit();
    flush();
    EXPECT_FALSE(win("HouseWindow"));

    gs->close_all_modals();
    gs->select_place("marlborough");
    flush();
    EXPECT_FALSE(button(gs->place_panel, "SendGuard"));
    // Marlborough is Cadan's and is selected the whole time. The button for a guard has to appear
    // in the open panel from the signal alone, without the place being selected again.
    ally("h1", "h3");
    g.offers_changed.emit();
    flush();
    EXPECT_TRUE(button(gs->place_panel, "SendGuard"));
}

// A message may name a sentence this program does not have. The tab must then show the general
// text for unknown sentences, and mark the message as seen like any other, so that it does not
// stay unread for good.
TEST_F(Online, AMessageOfAnUnknownSentenceStillShows) {
    PlayerMsg m;
    m.id = 1;
    m.dir = "in";
    m.who = "h2";
    m.ch = "p";
    m.p = "no_such_sentence";
    m.a = Var::array({"x"});
    pf("h1").msgs.push_back(m);
    // The tab is drawn into a bare box instead of the diplomacy window. The box is a child of the
    // screen but is deleted by hand at the end, before the screen goes.
    Box* main = K::vbox(4);
    main->setParent(gs.get());
    auto redraw = std::make_shared<WorldUI::Redraw>();
    MessageUI::tab(gs.get(), main, redraw);
    bool shown = false;
    for (auto* l : main->findChildren<QLabel*>())
        shown |= l->text().toStdString() == Phrases::UNKNOWN;
    EXPECT_TRUE(shown);
    EXPECT_TRUE(pf("h1").msgs.back().seen);
    delete main;
}

// The ratio is theirs to yours. 0.49 and 0.5 lie on either side of one border, so 0.5 itself
// already belongs to the milder word; 2.0 already gets the strongest one.
TEST_F(Online, StrengthWords) {
    const std::pair<double, const char*> cases[] = {{0.49, "much weaker than you"},
                                                    {0.5, "weaker than you"},
                                                    {1.0, "about as strong as you"},
                                                    {1.2, "stronger than you"},
                                                    {2.0, "MUCH stronger than you"}};
    for (const auto& [r, w] : cases)
        EXPECT_EQ(WorldUI::strength_words(r).toStdString(), w) << r;
}

// --- player mail --------------------------------------------------------------------------------------

TEST_F(Online, MailSentencesAndCounts) {
    HumanMail at = mail("ally_attacked", "h2");
    // In such a letter "from" is the ally under attack and "by" the attacker, "place" is the goal
    // and "src" the place he set out from. The arrival is 600 seconds ahead, which is worded as
    // 10m 00s.
    at.by = "h3";
    at.place = "devon";
    at.src = "wiltshire";
    at.men = 120;
    at.at = g.clock + 600;
    EXPECT_EQ(WorldUI::mail_text(g, at),
              "Your ally Bryn of House Courtenay is under attack! Cadan of House Hungerford marches on " +
                  g.place_name("devon") + " from " + g.place_name("wiltshire") +
                  " with 120 men. They will be there "
                  "in 10m 00s.");
    pf("h1").hmail.push_back(at);
    EXPECT_TRUE(WorldUI::alarm_mail(g));
    // A flag on the letter in the box ends the alarm. The letter itself stays and only gains a
    // sentence, so the alarm must look at the flag and not at the mere presence of the letter.
    pf("h1").hmail.back().back = true;
    EXPECT_FALSE(WorldUI::alarm_mail(g));
    EXPECT_NE(WorldUI::mail_text(g, pf("h1").hmail.back()).find(" They have turned back."),
              std::string::npos);
    HumanMail offer = mail("peace_offer", "h2", true);
    EXPECT_EQ(WorldUI::mail_text(g, offer), "Bryn of House Courtenay offers you peace.");
    EXPECT_FALSE(WorldUI::can_drop(g, offer));
    pf("h1").hmail.push_back(offer);
    // Two letters are in the box but only the offer waits for an answer, so the count is 1. The
    // box holds a copy of it: closing the local offer on the next line changes the sentence asked
    // for, not the box.
    EXPECT_EQ(WorldUI::open_mail(g), 1);
    offer.open = false;
    EXPECT_EQ(WorldUI::mail_text(g, offer),
              "Bryn of House Courtenay offered you peace, and it has been answered.");
    EXPECT_TRUE(WorldUI::can_drop(g, offer));
}

// The letter of a declared war tells, once its notice has run out, what came of it: the war, or
// the peace the two made while it ran.
TEST_F(Online, TheLetterOfAWarSaysWhatCameOfIt) {
    const double t0 = g.clock;
    HumanMail war = mail("war", "h2");
    war.at = t0 + 43200.0;
    struct Case {
        const char* what;
        std::vector<std::pair<double, const char*>> rel; // when, and the state written then
        double read_at;
        const char* says;
    };
    const Case cases[] = {
        {"in the notice", {{0.0, "notice"}}, 600.0, "The war begins in 11h 50m."},
        {"the war came", {{0.0, "notice"}, {43200.0, "war"}}, 50000.0, "The war has begun."},
        {"not yet started by the world", {{0.0, "notice"}}, 43201.0, "The war has begun."},
        {"peace in the notice",
         {{0.0, "notice"}, {3600.0, "peace"}},
         50000.0,
         ", but peace was made before the war began."},
        {"allies after that peace",
         {{0.0, "notice"}, {3600.0, "peace"}, {9000.0, "alliance"}},
         90000.0,
         ", but peace was made before the war began."},
        {"peace after the war",
         {{0.0, "notice"}, {43200.0, "war"}, {46000.0, "peace"}},
         50000.0,
         "The war has begun."},
    };
    // Nothing but the clock tells set_rel when a state was written, so the clock is moved before
    // each one. Two cases are both read at 50000 seconds in a state of peace: a peace made at 3600
    // came before the war's start at 43200, one made at 46000 after it, and the letter must tell
    // them apart.
    for (const Case& c : cases) {
        for (const auto& [when, state] : c.rel) {
            g.clock = t0 + when;
            g.set_rel("h1", "h2", state);
        }
        // The moment of reading decides between the wait and its outcome. Read at 600 seconds, a
        // war that begins at 43200 is 42600 seconds away, which is 11h 50m.
        g.clock = t0 + c.read_at;
        const std::string text = WorldUI::mail_text(g, war);
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the letter opens with the lord's name.
        EXPECT_EQ(text.rfind("Bryn of House Courtenay ", 0), 0u) << c.what;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.what << ": " << text;
    }
    g.clock = t0;
}

// Putting a letter away is a deed the server has to understand, so the answer depends on the code
// it reports: known from 10900 on. The letter used here is no open offer, so nothing else holds it
// back.
TEST_F(Online, PuttingAwayNeedsTheServerFeature) {
    EXPECT_TRUE(WorldUI::knows(999999)); // no client: everything is known
    const std::pair<int, bool> cases[] = {{10900, true}, {10899, false}, {0, false}, {20000, true}};
    for (const auto& [code, drop] : cases) {
        WorldUI::client = WorldUI::Client{[c = code] { return c; }, {}, {}};
        EXPECT_EQ(WorldUI::can_drop(g, mail("peace_made", "h2")), drop) << code;
    }
}

TEST_F(Online, PostSectionNewestTwentyAndOnePutAwayPerDoublePress) {
    // The letters have the places 0 to 24 in the box, oldest first. The newest twenty are 24 down
    // to 5, which is why the last card is compared with the letter at place 5.
    for (int i = 0; i < 25; ++i)
        pf("h1").hmail.push_back(mail("peace_refused", "h2"));
    Box* box = K::vbox(4);
    box->setParent(gs.get());
    auto redraw = std::make_shared<WorldUI::Redraw>();
    // The redraw does nothing here on purpose: the section keeps its first set of buttons, so the
    // second button is still there to be pressed after the first letter is gone.
    redraw->fn = [] {};
    WorldUI::post_section(gs.get(), box, redraw);
    const auto cards = box->findChildren<QWidget*>("Mail");
    ASSERT_EQ(cards.size(), 20);
    EXPECT_EQ(cards.front()->property("mail").toLongLong(), pf("h1").hmail.back().id);
    EXPECT_EQ(cards.back()->property("mail").toLongLong(), pf("h1").hmail[5].id);
    EXPECT_TRUE(button(box, "DropAll"));
    // The ids are read before anything is pressed, because putting a letter away shortens the list
    // and moves what lies at a given place.
    const std::int64_t top = pf("h1").hmail.back().id, next = pf("h1").hmail[23].id;
    KButton* x = button(box, QString("Drop%1").arg(top));
    KButton* y = button(box, QString("Drop%1").arg(next));
    ASSERT_TRUE(x && y);
    x->click();
    ms += 100;
    y->click(); // within the guard: ignored
    EXPECT_EQ(pf("h1").hmail.size(), 24u);
    // The clock now stands 500 ms after the press that counted. The guard is over by then, while
    // at 100 ms it still swallowed the press.
    ms += 400;
    y->click();
    EXPECT_EQ(pf("h1").hmail.size(), 23u);
    delete box;
}

TEST_F(Online, OneLetterHasItsCrossButNoPutAll) {
    pf("h1").hmail.push_back(mail("ally_ended", "h2"));
    Box* box = K::vbox(4);
    box->setParent(gs.get());
    WorldUI::post_section(gs.get(), box, std::make_shared<WorldUI::Redraw>());
    EXPECT_FALSE(button(box, "DropAll"));
    EXPECT_TRUE(button(box, QString("Drop%1").arg(pf("h1").hmail.back().id)));
    delete box;
}

// --- guards ---------------------------------------------------------------------------------------------

TEST_F(Online, GuardBlockAtTheLimit) {
    EXPECT_EQ(WorldUI::guard_block(g, "devon"),
              "Soldiers can stand guard only in an ally's castle, town or village.");
    ally("h1", "h2");
    // The limit is checked before any way is looked for: with room for 0 soldiers the place is
    // full, whatever the player could send.
    g.world.aid_max = 0;
    EXPECT_NE(WorldUI::guard_block(g, "devon").find("holds as many allied soldiers as it can (0)"),
              std::string::npos);
    g.world.aid_max = 600;
    // Whether a way exists depends on the map of the fixture, so both results are allowed, but the
    // reason and the list of sources must agree: an empty list gives the sentence, a filled one
    // gives none.
    if (WorldUI::guard_sources(g, "devon").empty())
        EXPECT_EQ(WorldUI::guard_block(g, "devon"), "None of your soldiers can find a way there.");
    else
        EXPECT_EQ(WorldUI::guard_block(g, "devon"), "");
    const auto src = WorldUI::guard_sources(g, "devon");
    for (const auto& s : src)
        EXPECT_EQ(g.place_owner(s), "h1");
}

TEST_F(Online, GuardSectionCallsHomeOnlyWhenSoldiersStandThere) {
    ally("h1", "h2");
    Box* body = K::vbox(4);
    body->setParent(gs.get());
    WorldUI::ally_place(gs.get(), body, "devon", [] {});
    EXPECT_FALSE(button(body, "CallHome"));
    EXPECT_TRUE(button(body, "SendGuard"));
    bool she = false;
    for (auto* l : body->findChildren<QLabel*>())
        she |= l->text().contains("whether he is at the game");
    EXPECT_TRUE(she); // Bryn's profile is not a lady's
    delete body;
    // Twelve spearmen at Exeter, to march home to Plymouth when 600 seconds have passed. The
    // section is built again, as this bare box has no window around it that would redraw it.
    pf("h1").aid_out["devon"] = AidOut{Units{{"spearman", 12}}, g.clock + 600, "plymouth"};
    body = K::vbox(4);
    body->setParent(gs.get());
    WorldUI::ally_place(gs.get(), body, "devon", [] {});
    EXPECT_TRUE(button(body, "CallHome"));
    EXPECT_EQ(WorldUI::guard_there(g, "devon").n, 12);
    // Their time there runs down with the clock while the section stands.
    const auto* here = body->findChild<QLabel*>("GuardHere");
    ASSERT_TRUE(here);
    EXPECT_TRUE(here->text().contains("They march home in 10m 00s")) << here->text().toStdString();
    // The same label is read before and after, so it has to change its text in place. Of the 600
    // seconds 480 are gone, which leaves 2m 00s; the short wait afterwards gives the timer behind
    // the label time to run.
    g.clock += 480.0;
    settle(400);
    EXPECT_TRUE(here->text().contains("They march home in 2m 00s")) << here->text().toStdString();
    delete body;
}

TEST_F(Online, RealmLinesNameTheAllies) {
    const std::pair<std::vector<std::string>, QString> cases[] = {
        {{"h2"}, "Your ally: Bryn of House Courtenay."},
        {{"h2", "h3"}, "Your allies: Bryn of House Courtenay, Cadan of House Hungerford."},
    };
    for (const auto& [who, line] : cases) {
        // The second case builds on the first, where h2 has already become an ally. The check
        // keeps him from being entered in the lists twice.
        for (const auto& h : who)
            if (!WorldUI::is_ally(g, h)) ally("h1", h);
        Box* col = K::vbox(4);
        col->setParent(gs.get());
        WorldUI::kingdom_lines(gs.get(), col, [] {});
        auto* l = col->findChild<QLabel*>("RealmAllies");
        ASSERT_TRUE(l);
        EXPECT_EQ(l->text(), line);
        delete col;
    }
}

TEST_F(Online, StatusLineWarnsWhileTheWorldIsLost) {
    EXPECT_EQ(WorldUI::status_line(g, "Reign: 1h").first,
              QString::fromStdString(g.world.name) + "  -  Reign: 1h");
    // The client's second function gives the state of the connection. With "lost" the warning
    // replaces the whole line, so the text passed in is not shown.
    WorldUI::client = WorldUI::Client{[] { return 10900; }, [] { return std::string("lost"); }, {}};
    const auto [text, colour] = WorldUI::status_line(g, "x");
    EXPECT_EQ(text, "The world is not answering - trying again...");
    EXPECT_EQ(colour, QColor("#ff9a7a"));
    // Closed by the world with a word of its own, the line gives that word.
    WorldUI::client->lost_note = [] { return std::string("The world is resting for a short while."); };
    EXPECT_EQ(WorldUI::status_line(g, "x").first, "The world is resting for a short while.");
}

// --- the players list
// ---------------------------------------------------------------------------------------

TEST_F(Online, PlayersOrderByRelationThenName) {
    lord("h4", "Dunstan", "Arundell", {"london"});
    // Dunstan joins after the screen was built, so the changed owner of London has to be announced
    // here again, as SetUp did for the first three.
    g._invalidate();
    g.set_rel("h1", "h3", "war");
    g.set_rel("h1", "h4", "notice", Var{{"begin", g.clock + 100}});
    ally("h1", "h2");
    // The order by standing is ally, war, then declared war. By house name h4 would come first, so
    // this cannot pass by the names alone.
    EXPECT_EQ(WorldUI::_players_order(g), (std::vector<std::string>{"h2", "h3", "h4"}));
    g.set_rel("h1", "h2", "peace");
    g.set_rel("h1", "h3", "peace");
    g.set_rel("h1", "h4", "peace");
    // Peace all round: by house name (Arundell, Courtenay, Hungerford).
    EXPECT_EQ(WorldUI::_players_order(g), (std::vector<std::string>{"h4", "h2", "h3"}));
}

TEST_F(Online, RollIsComputedWhenTheServerSentNone) {
    EXPECT_FALSE(WorldUI::roll_rows(g).empty());
    EXPECT_EQ(WorldUI::_roll_row(g, "h2")["human"], "h2");
    // Without the profiles of the others there is nothing to compute the Roll from. The rows are
    // then empty, and the window must say so in words rather than stay blank.
    forget("h2");
    forget("h3");
    EXPECT_TRUE(WorldUI::roll_rows(g).empty());
    WorldUI::roll(gs.get());
    flush();
    QWidget* w = win("RollWindow");
    ASSERT_TRUE(w);
    bool told = false;
    for (auto* l : w->findChildren<QLabel*>())
        told |= l->text() == "The heralds have not yet written the Roll.";
    EXPECT_TRUE(told);
}

// --- battle news --------------------------------------------------------------------------------------

TEST_F(Online, CastleFellOnlyForALostDefenceOfTheSeat) {
    BattleReport r;
    r.side = "def";
    r.won = false;
    // Cornwall is the first place given to h1 and so his seat; Plymouth is also his but is not the
    // seat. All three conditions are tried: the player defended, he lost, and the place was the
    // seat.
    r.b = Var{{"region", "cornwall"}};
    EXPECT_TRUE(WorldUI::castle_fell(g, r));
    r.b = Var{{"region", "plymouth"}};
    EXPECT_FALSE(WorldUI::castle_fell(g, r));
    r.b = Var{{"region", "cornwall"}};
    r.won = true;
    EXPECT_FALSE(WorldUI::castle_fell(g, r));
    r.won = false;
    // Two reports in a row leave one window, the second's.
    WorldUI::battle_news(gs.get(), r);
    r.text = "The second battle.";
    WorldUI::battle_news(gs.get(), r);
    flush();
    // Visibility is left out of this count: a window counts as open until it is marked as closing,
    // so an older one left underneath would be found.
    int open = 0;
    for (auto* w : gs->findChildren<QWidget*>("BattleNews"))
        if (!w->property("zz_closing").toBool()) ++open;
    EXPECT_EQ(open, 1);
    EXPECT_TRUE(button(win("BattleNews"), "NewsMove"));
    g.multi = false;
    EXPECT_FALSE(WorldUI::castle_fell(g, r));
}

// --- messages -------------------------------------------------------------------------------------------

TEST_F(Online, FillFromTakesMatchingBlanksOnce) {
    // The cases lean on the blanks of these three sentences. If one were missing from the phrase
    // book, the comparisons below would fail for a reason that has nothing to do with the filling.
    ASSERT_TRUE(Phrases::has(Var("at_join")) && Phrases::has(Var("de_help")) && Phrases::has(Var("de_hold")));
    // {who} at {place} {when} -> {who} ... {place}: a player fills "who", the place goes across.
    const Var src = Var::array({"h2", "devon", "now"});
    EXPECT_EQ(MessageUI::fill_from(g, "de_help", "at_join", src), Var::array({"h2", "devon"}));
    // {place} {when} from {who} {place}: the when stays empty.
    EXPECT_EQ(MessageUI::fill_from(g, "de_hold", "de_help", Var::array({"h2", "devon"})),
              Var::array({"devon", nullptr}));
    // A value that is not acceptable for the new blank is not taken.
    EXPECT_EQ(MessageUI::fill_from(g, "de_hold", "de_help", Var::array({"h2", "atlantis"})),
              Var::array({nullptr, nullptr}));
}

TEST_F(Online, ListPickerSearchesFromTwentyFiveRows) {
    // The two numbers lie on either side of the border: 24 rows are shown without a search field,
    // 25 with one.
    for (int n : {24, 25}) {
        std::vector<MessageUI::Row> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({Var(i), QString("Row %1").arg(i)});
        MessageUI::_pick_list(gs.get(), "Pick", rows, [](const Var&) {});
        flush();
        QWidget* w = win("PickList");
        ASSERT_TRUE(w);
        EXPECT_EQ(w->findChild<QWidget*>("PickSearch") != nullptr, n == 25) << n;
        gs->close_all_modals();
        flush();
    }
    std::vector<MessageUI::Row> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({Var(i), QString("Name %1").arg(i)});
    bool more = false;
    // Of 200 rows no more than 150 are shown, and the flag says that some were left out. The flag
    // is written on every call, so the narrower search below has to set it back to false.
    EXPECT_EQ(MessageUI::_shown(many, "", &more).size(), 150u);
    EXPECT_TRUE(more);
    // The search ignores case and the space in front. It looks for the whole phrase, so "Name 119"
    // does not match, as its digits do not begin with 19.
    EXPECT_EQ(MessageUI::_shown(many, " NAME 19", &more).size(), 11u); // 19, 190..199
    EXPECT_FALSE(more);
}

TEST_F(Online, RecipientsPutAlliesFirstAndOnce) {
    ally("h1", "h3");
    // The second entry for h3 must change neither the count in the first row nor the number of
    // rows: one for all allies, one for Cadan and one for Bryn.
    pf("h1").allies.push_back("h3");
    const auto rows = MessageUI::_to_rows(g);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "All my allies (1)");
    EXPECT_EQ(rows[1].value, Var("h3"));
    EXPECT_TRUE(rows[1].text.endsWith("  (your ally)"));
    EXPECT_EQ(rows[2].value, Var("h2"));
    const auto players = MessageUI::_choices(g, "player");
    ASSERT_FALSE(players.empty());
    EXPECT_EQ(players.front().value, Var("h3"));
}

TEST_F(Online, QuickAnswerGuardAndFallBackToTheComposer) {
    PlayerMsg m;
    m.id = 7;
    m.t = g.clock;
    m.dir = "in";
    m.who = "h2";
    m.ch = "p";
    m.p = "de_help";
    m.a = Var::array({"h1", "cornwall"});
    const auto sent = [this] {
        int n = 0;
        for (const auto& x : pf("h1").msgs)
            n += x.dir == "out";
        return n;
    };
    // The first answer goes out at time 0. The press at 1000 ms is swallowed, the one at 1600 ms
    // is sent. As that is only 600 ms after the swallowed press, the guard counts from the last
    // answer sent and not from the last press.
    MessageUI::quick(gs.get(), m, "an_coming");
    EXPECT_EQ(sent(), 1);
    ms += 1000;
    MessageUI::quick(gs.get(), m, "an_coming");
    EXPECT_EQ(sent(), 1);
    ms += 600;
    MessageUI::quick(gs.get(), m, "an_coming");
    EXPECT_EQ(sent(), 2);
    // An answer with a blank the message cannot fill opens the composer instead.
    ms += 5000;
    MessageUI::quick(gs.get(), m, "de_hold");
    flush();
    EXPECT_EQ(sent(), 2);
    QWidget* c = win("Composer");
    ASSERT_TRUE(c);
    KButton* send = button(c, "Send");
    ASSERT_TRUE(send);
    // The composer opened with a blank that the message could not fill, and a sentence with an
    // empty blank must not be sent.
    EXPECT_FALSE(send->isEnabled());
}

TEST_F(Online, ComposerBegunAboutAPlaceFillsItsFirstPlaceBlank) {
    MessageUI::Opts st;
    st.place = "devon";
    // The sentence has a place and a time to fill. The place the composer was begun about goes
    // into the first, and the time stays null until the player picks one.
    MessageUI::_choose(g, st, "de_hold");
    EXPECT_EQ(st.args, Var::array({"devon", nullptr}));
    // Answering a message whose sentence has no answers opens on the first chapter.
    PlayerMsg m;
    m.who = "h2";
    m.dir = "in";
    m.p = "an_coming";
    MessageUI::Opts o;
    o.to = "h2";
    o.re = m;
    MessageUI::compose(gs.get(), o);
    flush();
    QWidget* c = win("Composer");
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->findChild<KButton*>("Chapter_re"));
    ASSERT_FALSE(Phrases::groups().empty());
    EXPECT_TRUE(
        c->findChild<KButton*>(QString("Chapter_%1").arg(QString::fromStdString(Phrases::groups()[0].id))));
}

TEST_F(Online, OfflineEveryDoorIsShut) {
    // Both checks are made with the other lords still in the records, so the refusal comes from
    // the game not being online and not from a missing recipient.
    g.multi = false;
    EXPECT_EQ(MessageUI::block(g, "h2"), "Messages are for an online world.");
    EXPECT_EQ(MessageUI::block_all(g), "Messages are for an online world.");
}

} // namespace

// Every open window follows the world without being touched: a war's countdown moves in the house
// window and in the players tab, which also turns to the war; the messages tab shows the player's
// own message as it is sent; the realm window lets go of guards that went home; the diplomacy
// window is drawn anew on every answer of the world to a deed; and its letters tab counts none.
TEST_F(Online, OpenWindowsFollowTheWorldAndTheClock) {
    const auto text = [this](const char* win_name, const char* label) {
        QWidget* w = win(win_name);
        const QLabel* l = w ? w->findChild<QLabel*>(label) : nullptr;
        return l ? l->text().toStdString() : std::string("(none)");
    };
    const std::string key = Game::rel_key("h1", "h2");
    g.set_rel("h1", "h2", "notice");
    // The start of the war is written straight into the record shared by the two lords, found by
    // their common key. At 100 seconds it reads 1m 40s, and 30 seconds later 1m 10s.
    g.rel[key].begin = g.clock + 100.0;
    WorldUI::house(gs.get(), "h2");
    flush();
    EXPECT_EQ(text("HouseWindow", "HouseRelation"), "War declared - it begins in 1m 40s");
    g.clock += 30.0;
    settle(400);
    EXPECT_EQ(text("HouseWindow", "HouseRelation"), "War declared - it begins in 1m 10s");

    gs->close_all_modals();
    g.set_rel("h1", "h2", "peace");
    Dialogs::diplomacy(gs.get(), "", "players");
    flush();
    QWidget* d = win("DiplomacyWindow");
    ASSERT_TRUE(d);
    EXPECT_TRUE(button(d, "Letters (0)"));
    // The rows are searched anew at each call, since a redraw replaces them and a label kept from
    // before could be gone. The window d itself stays the same through these redraws.
    const auto bryn = [&] {
        for (auto* row : d->findChildren<QWidget*>("Player"))
            if (row->property("human").toString() == "h2")
                if (auto* l = row->findChild<QLabel*>("PlayerRelation")) return l->text().toStdString();
        return std::string("(none)");
    };
    EXPECT_EQ(bryn(), "At peace");
    g.set_rel("h1", "h2", "notice");
    // No signal is sent after this change. The tab has to notice the new standing on its own while
    // the events run, and from then on count down with the clock.
    g.rel[key].begin = g.clock + 50.0;
    settle(400);
    EXPECT_EQ(bryn(), "War declared - it begins in 50s");
    g.clock += 20.0;
    settle(400);
    EXPECT_EQ(bryn(), "War declared - it begins in 30s");

    // The messages tab: the player's own message shows once it is in the box.
    button(d, "Tab_messages")->click();
    flush();
    const auto cards = [&] { return d->findChildren<QWidget*>("Msg").size(); };
    const auto before = cards();
    PlayerMsg out;
    out.id = 77;
    out.dir = "out";
    out.who = "h2";
    out.ch = "p";
    out.p = "g_hail";
    out.a = Var::array({"h2"});
    out.t = g.clock;
    pf("h1").msgs.push_back(out);
    // The message was put into the box by hand, so this signal is what tells the open tab to count
    // again. One card more is expected, not merely a change.
    g.msgs_changed.emit();
    flush();
    EXPECT_EQ(cards(), before + 1);

    // Every answer to a deed draws the window anew, whatever changed.
    QObject* follow = d->findChild<QObject*>("Follow");
    ASSERT_TRUE(follow);
    // The number of redraws is noted first, because nothing in the world changes before the next
    // signal and the contents would look the same. Only the counter can show that the window was
    // drawn anew, and exactly once.
    const int drawn = dynamic_cast<Follow*>(follow)->redraws;
    WorldUI::synced.emit();
    flush();
    EXPECT_EQ(dynamic_cast<Follow*>(follow)->redraws, drawn + 1);

    // The realm window: the guards at an ally's place, gone home, are no longer told of.
    gs->close_all_modals();
    g.set_rel("h1", "h2", "peace");
    ally("h1", "h2");
    AidOut aid;
    aid.u = Units{{"spearman", 20}};
    aid.until = g.clock + 3600.0;
    aid.home = "cornwall";
    pf("h1").aid_out["devon"] = aid;
    Dialogs::kingdom(gs.get());
    flush();
    EXPECT_NE(text("RealmWindow", "RealmGuard").find("20 of your soldiers stand guard"), std::string::npos);
    // The guards are taken out of the records and only the general signal is sent. Their line has
    // to go, while the realm window itself stays open.
    pf("h1").aid_out.clear();
    g.changed.emit();
    flush();
    EXPECT_EQ(text("RealmWindow", "RealmGuard"), "(none)");
    EXPECT_TRUE(win("RealmWindow"));
}

// The world's news is read where the chronicle is: in the ticker and the chronicle window, in
// order of time among the lord's own lines; the keeper's announcement is told as a toast as well.
TEST_F(Online, TheWorldsNewsReachesTheChronicleTheTickerAndAToast) {
    ChronEntry own{1000.0, "Your own line.", "info", ""};
    ChronEntry moved{900.0, "Bryn of House Courtenay has left the old lands.", "info", ""};
    ChronEntry told{1100.0, "The world rests tonight at ten.", "announce", ""};
    g.chronicle().push_back(own);
    // The world's line is older, at 900 against 1000, and has to come first although it lies in
    // another log. So the lines are merged by time and not put one log after the other.
    g.world_log = {moved};
    const auto lines = WorldUI::chronicle_lines(g);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, moved.text);
    EXPECT_EQ(lines[1].text, own.text);

    g.world_log.push_back(told);
    g.world_news.emit(told);
    flush();
    std::vector<std::string> ticker;
    for (auto* l : gs->ticker->findChildren<QLabel*>())
        ticker.push_back(l->text().toStdString());
    // The keeper's announcement is marked as the keeper's, in the ticker and the toast.
    const std::string keeper = "The keeper of the world: " + told.text;
    // The ticker runs from the oldest line to the newest; the chronicle window further down shows
    // the same three lines the other way round.
    EXPECT_EQ(ticker, (std::vector<std::string>{moved.text, own.text, keeper}));
    bool toasted = false;
    for (auto* card : gs->findChildren<QWidget*>("Toast"))
        for (auto* l : card->findChildren<QLabel*>())
            toasted = toasted || l->text() == QString::fromStdString(keeper);
    EXPECT_TRUE(toasted);

    Dialogs::chronicle(gs.get());
    flush();
    std::vector<std::string> shown;
    for (auto* l : win("ChronicleWindow")->findChildren<QLabel*>("ChronLine"))
        shown.push_back(l->text().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{keeper, own.text, moved.text}));
}

// A window is not drawn anew under a press: the redraw waits for the mouse button to come up.
TEST_F(Online, ARedrawWaitsWhileTheMouseButtonIsHeld) {
    WorldUI::house(gs.get(), "h2");
    flush();
    QWidget* before = win("HouseWindow");
    ASSERT_TRUE(before);
    QWidget* title = before->findChild<QLabel*>("HouseLord");
    ASSERT_TRUE(title);
    QTest::mousePress(title, Qt::LeftButton);
    // The redraw waits on the state of the mouse that the application reports. If the simulated
    // press did not set it, the check below would prove nothing, so the test stops here.
    ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    g.set_rel("h1", "h2", "war");
    g.offers_changed.emit();
    settle(300);
    // The standing has changed and the signal was sent 300 ms ago, yet the very same window must
    // still be there. A redraw now would destroy the widget under the press.
    EXPECT_EQ(win("HouseWindow"), before);
    QTest::mouseRelease(title, Qt::LeftButton);
    // No second signal is sent after the release: the redraw that was held back has to come by
    // itself and show the war.
    settle(300);
    QWidget* after = win("HouseWindow");
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->findChild<QLabel*>("HouseRelation")->text(), "AT WAR");
}
