/*
 * Tests the new-game form from its text rules up to the picture it draws. The first group calls
 * the static helpers of NewGameScreen with fixed input and needs no widget. The fixture tests then
 * drive a real screen through key events and setters, and read the result back from opts(), the
 * child widgets or the record carried by the begin signal. One test hands that record on to a Game
 * to see that the arms survive the whole way. The last renders the form and samples pixels at
 * places found through the widgets' object names.
 */
#include "ui/new_game_screen.h"
#include "zz_paths.h"

#include <filesystem>
#include <set>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "core/defs.h"
#include "core/game.h"
#include "core/world_map.h"
#include "fixtures/fixture_map.h"
#include "media/res.h"
#include "ui/kit.h"
#include "ui/packaged_look.h"
#include "ui/shield_rect.h"

using namespace zz;

namespace {

// Each letter takes two QChars in a QString, so astral(24) has size() 48 but counts as 24 letters.
// That difference shows whether a limit counts letters or 16-bit units.
QString astral(int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += QString::fromUcs4(U"\U0001D504", 1); // a letter outside the 16-bit plane
    return s;
}

// Typing into a field as the player does, one key at a time.
void key(QWidget* w, int k, const QString& text = {}) {
    // sendEvent delivers at once and leaves ownership with the caller, so the events can live on
    // the stack and the field has already changed when key() returns.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
// Sends one key per QChar, so a letter made of a surrogate pair would arrive in two halves; the
// tests put such letters in with insert() instead. Letters all go out as Key_A, since the field
// inserts the event's text and not the key code.
void type(QWidget* w, const QString& text) {
    for (QChar c : text)
        key(w, c.unicode() == ' ' ? Qt::Key_Space : Qt::Key_A, QString(c));
}

} // namespace

// Both helpers get the same raw field text and clean it alike, but blank input gives each its own
// fallback. house_from adds no "House of" to what was typed; that is house_for's part, which
// builds a house out of a name.
TEST(NewGameRules, NamesAndHousesAreTrimmedAndFallBack) {
    struct Case {
        QString field;
        std::string name;
        std::string house;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"  Edmund  ", "Edmund", "Edmund"},
             {"", "Corvellan", "House of St Corvellan"},
             {" \t  ", "Corvellan", "House of St Corvellan"},
             {QString::fromUtf8("  Æthelflæd  "), "Æthelflæd", "Æthelflæd"},
             {QString::fromUtf8("Ed\nmund"), "Ed mund", "Ed mund"},   // a pasted line end
             {QString::fromUtf8("\u202EdnumdE"), "dnumdE", "dnumdE"}, // no direction override
             {QString::fromUtf8("\u05D3\u05D5\u05D3"), "\u05D3\u05D5\u05D3",
              "\u05D3\u05D5\u05D3"}, // any script
         }) {
        EXPECT_EQ(NewGameScreen::name_from(c.field), c.name) << c.field.toStdString();
        EXPECT_EQ(NewGameScreen::house_from(c.field), c.house) << c.field.toStdString();
    }
    EXPECT_EQ(NewGameScreen::house_for("Edmund"), "House of Edmund");
    // A name at its limit still gives a house within the house's limit.
    const std::string long_name(24, 'w');
    // "House of " is 9 letters, and with 24 more comes to 33, one over the 32 that the house field
    // holds, so house_for has to cut the last one.
    EXPECT_EQ(NewGameScreen::char_count(NewGameScreen::house_for(long_name)), NewGameScreen::HOUSE_LIMIT);
    EXPECT_EQ(NewGameScreen::char_count(astral(3)), 3);
    // Cutting by 16-bit units would leave a single letter here, as two units make one.
    EXPECT_EQ(NewGameScreen::cut_to(astral(5), 2), astral(2));
}

// The five parts are, in order, field colour, division, second colour, charge and emblem colour.
// The seed is fixed, so the 3000 draws are the same on each run and the coverage checks at the end
// do not pass or fail by chance.
TEST(NewGameRules, RandomArmsComeFromTheListsInEveryDivisionAndCharge) {
    // How the emblem stands against what it lies on: heraldry_test.cpp draws a thousand of them.
    Rng rng(7);
    std::set<std::string> divisions, charges, emblem_colours;
    const auto in = [](const auto& list, const std::string& v) {
        return std::find(list.begin(), list.end(), v) != list.end();
    };
    for (int i = 0; i < 3000; ++i) {
        const auto a = NewGameScreen::random_arms(rng);
        // Has to be an ASSERT: the lines below index up to a[4].
        ASSERT_EQ(a.size(), 5u);
        ASSERT_TRUE(in(Defs::ARMS_COLOURS, a[0]) && in(Defs::ARMS_COLOURS, a[2]) &&
                    in(Defs::ARMS_COLOURS, a[4]));
        ASSERT_TRUE(in(Defs::ARMS_DIVISIONS, a[1]) && in(Defs::ARMS_CHARGES, a[3]));
        ASSERT_NE(a[0], a[2]);
        divisions.insert(a[1]);
        charges.insert(a[3]);
        emblem_colours.insert(a[4]);
    }
    // Each value was found in its list above, so a set as large as the list means that the whole
    // list has turned up. A list with a repeated entry would break this.
    EXPECT_EQ(divisions.size(), Defs::ARMS_DIVISIONS.size());
    EXPECT_EQ(charges.size(), Defs::ARMS_CHARGES.size());
    EXPECT_EQ(emblem_colours.size(), Defs::ARMS_COLOURS.size());
}

TEST(NewGameRules, ColoursOfTheBannerMenAndTheMiniMap) {
    const auto [c1, c2] = NewGameScreen::banner_colours({"#1e3f8c", "plain", "#f2efe6", "none", "#f2efe6"});
    EXPECT_EQ(c1, QColor("#1e3f8c"));
    EXPECT_EQ(c2, QColor("#f2efe6"));
    const auto [d1, d2] = NewGameScreen::banner_colours({"#1e3f8c", "plain", "#1e3f8c", "none", "#1e3f8c"});
    EXPECT_EQ(d1, QColor("#1e3f8c"));
    // When both colours are the same, the second goes halfway to white to stay visible: red 30
    // becomes 142.5 of 255, blue 140 becomes 197.5. The tolerance of 0.003 lets that half step
    // round either way but is less than one full step (0.0039).
    EXPECT_NEAR(d2.redF(), (0x1e / 255.0 + 1) / 2, 0.003);
    EXPECT_NEAR(d2.blueF(), (0x8c / 255.0 + 1) / 2, 0.003);

    NewGameOpts o;
    o.arms = {"#2d7a3a", "plain", "#f2efe6", "none", "#f2efe6"};
    o.start = "kent";
    EXPECT_EQ(NewGameScreen::region_fill("kent", o), QColor("#2d7a3a"));
    EXPECT_EQ(NewGameScreen::region_fill("cornwall", o), QColor("#e2d6b2"));
    // London is the regency's: parchment 40% of the way to its colour.
    const QColor london = NewGameScreen::region_fill("london", o);
    // Red goes from 226 towards 125 by 40%, which is 185.6 of 255.
    EXPECT_NEAR(london.redF(), 0xe2 / 255.0 + (0x7d - 0xe2) / 255.0 * 0.4, 0.003);
    // The chosen start takes the field colour even where a lord begins.
    o.start = "london";
    EXPECT_EQ(NewGameScreen::region_fill("london", o), QColor("#2d7a3a"));

    EXPECT_EQ(NewGameScreen::entry_label("per_pale"), "Per Pale");
    EXPECT_EQ(NewGameScreen::entry_label("cross_small"), "Cross Small");
}

class NewGameScreenTest : public ::testing::Test {
protected:
    // Must stay above screen: members are built in order of declaration and destroyed in reverse,
    // and the screen is constructed from this map.
    WorldMap game; // no map read
    NewGameScreen screen{game};
};

// Follows the switch from a house derived from the name to one the player owns. An emptied name
// still yields a house, "House of Corvellan", built from the fallback name; this is not the "House
// of St Corvellan" that a blank house field gives.
TEST_F(NewGameScreenTest, HouseFollowsTheNameUntilTyped) {
    QLineEdit* name = screen.name_field();
    QLineEdit* house = screen.house_field();
    name->selectAll();
    key(name, Qt::Key_Backspace);
    EXPECT_EQ(screen.opts().name, "Corvellan");
    EXPECT_EQ(house->text(), "House of Corvellan");
    type(name, "  Edmund");
    EXPECT_EQ(screen.opts().name, "Edmund");
    EXPECT_EQ(house->text(), "House of Edmund");
    EXPECT_EQ(screen.opts().house, "House of Edmund");
    EXPECT_FALSE(screen.house_typed());

    // Moves the cursor to the end so that the "s" is appended to "House of Edmund".
    key(house, Qt::Key_End);
    type(house, "s");
    EXPECT_TRUE(screen.house_typed());
    type(name, "a");
    EXPECT_EQ(house->text(), "House of Edmunds");
    EXPECT_EQ(screen.opts().name, "Edmunda");

    // Blanking a typed house brings its fixed fallback and does not make it follow the name again,
    // which is "Edmunda" by now.
    house->selectAll();
    type(house, "   ");
    EXPECT_EQ(screen.opts().house, "House of St Corvellan");
}

TEST_F(NewGameScreenTest, FieldsTakeNoMoreLettersThanTheirLimit) {
    QLineEdit* name = screen.name_field();
    name->clear();
    type(name, QString(24, 'x'));
    EXPECT_EQ(name->text(), QString(24, 'x'));
    type(name, "y");
    EXPECT_EQ(name->text(), QString(24, 'x'));
    // Letters outside the 16-bit plane count once each.
    name->clear();
    // These fill 48 QChars, so a limit counted by QString::size() would stop after twelve letters.
    name->insert(astral(24));
    EXPECT_EQ(NewGameScreen::char_count(name->text()), 24);
    name->insert(astral(1));
    EXPECT_EQ(NewGameScreen::char_count(name->text()), 24);

    QLineEdit* house = screen.house_field();
    house->clear();
    type(house, QString(33, 'h'));
    EXPECT_EQ(house->text().size(), 32);
}

TEST_F(NewGameScreenTest, RandomArmsShowInTheListsAndTheShield) {
    for (int i = 0; i < 20; ++i) {
        screen.randomise_arms();
        const auto& a = screen.opts().arms;
        const auto boxes = screen.findChildren<QComboBox*>();
        // The boxes are told apart by their order among the screen's children, division first and
        // charge second. Another combo box on the form, or a swap of the two, would need the
        // indexes here changed.
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[0]->currentData().toString().toStdString(), a[1]);
        EXPECT_EQ(boxes[1]->currentData().toString().toStdString(), a[3]);
        EXPECT_EQ(screen.findChild<ShieldRect*>()->arms(), a);
    }
    // A charge the players cannot choose opens the list on its first entry.
    screen.set_arm(3, "harp");
    EXPECT_EQ(screen.findChildren<QComboBox*>()[1]->currentIndex(), 0);
}

TEST_F(NewGameScreenTest, RaisingTheBannerSendsTheRecord) {
    std::vector<Var> begun;
    // The signal is emitted in this thread, so the lambda has run by the time raise_banner()
    // returns, and the size check also catches a record sent twice.
    QObject::connect(&screen, &NewGameScreen::begin, [&](const Var& v) { begun.push_back(v); });
    screen.name_field()->setText("  Matilda ");
    screen.set_female(true);
    screen.set_pace(4.0);
    screen.set_arm(0, "#1e3f8c");
    screen.choose_start("kent");
    screen.raise_banner();
    ASSERT_EQ(begun.size(), 1u);
    const Var& v = begun[0];
    EXPECT_EQ(v["name"], "Matilda");
    EXPECT_EQ(v["female"], true);
    EXPECT_EQ(v["house"], "House of St Corvellan"); // setText is not typing: the house was left alone
    // Only the field colour was set; the other four parts are the arms the form opens with.
    EXPECT_EQ(v["arms"], Var::parse(R"(["#1e3f8c", "plain", "#e5b00e", "lion", "#e5b00e"])"));
    EXPECT_EQ(v["start"], "kent");
    EXPECT_EQ(v["pace"], 4.0);
}

TEST_F(NewGameScreenTest, TheNewLordBearsTheArmsTheFormShowed) {
    // As the form opens; with the field and the emblem changed but their colours left alone; and
    // with every part chosen.
    const std::vector<std::pair<int, std::string>> none, some{{0, "#1e3f8c"}, {3, "stag"}},
        all{{0, "#2d7a3a"}, {1, "per_bend"}, {2, "#1d1d1d"}, {3, "fleur"}, {4, "#f2efe6"}};
    for (const auto* changes : {&none, &some, &all}) {
        // A fresh form for each set, or the changes of one round would carry over into the next.
        NewGameScreen form(game);
        for (const auto& [part, value] : *changes)
            form.set_arm(part, value);
        Var opts;
        QObject::connect(&form, &NewGameScreen::begin, [&](const Var& v) { opts = v; });
        form.raise_banner();
        opts["nosave"] = true;
        Game g(fixture::small_map_setup());
        ASSERT_EQ(g.new_game(opts), "");
        // Game, shield and opts() must all agree, so a default filled in by just one of them shows
        // up, above all in the round that changes nothing.
        EXPECT_EQ(g.P().arms, form.findChild<ShieldRect*>()->arms()) << changes->size();
        EXPECT_EQ(g.P().arms, form.opts().arms);
    }
}

TEST(NewGameScreenShot, ShowsTheFormOverTheDarkBackdrop) {
    // The real shires when the map file is present, else the small test map.
    std::filesystem::path data = ZZ_SOURCE_DIR;
    // Either root holds the map at data/regions.json, so the load below is the same for both.
    if (!std::filesystem::exists(data / "data/regions.json"))
        data = std::filesystem::path(ZZ_FIXTURES) / "small";
    WorldMap game;
    game.map_ok = game._load_map(data / "data" / "regions.json");
    zz::testing::PackagedLook look;
    NewGameScreen screen(game);
    screen.resize(1760, 1010);
    screen.set_arm(0, "#1e3f8c");
    screen.set_arm(2, "#f2efe6");
    screen.show();
    // The samples below use widget coordinates as image pixels, which holds at a device pixel
    // ratio of 1.
    const QImage img = screen.grab().toImage();
    ASSERT_FALSE(img.isNull());
    img.save(QDir(QCoreApplication::applicationDirPath()).filePath("new_game_screen.png"));
    // The whole form fits its room.
    QWidget* raise = screen.findChild<QWidget*>("RaiseBanner");
    EXPECT_LE(raise->mapTo(&screen, QPoint(raise->width(), raise->height())).y(), 1010);
    EXPECT_LE(raise->mapTo(&screen, QPoint(raise->width(), raise->height())).x(), 1760);

    // The backdrop at the top right is the dark brown of the sky.
    const QColor corner = img.pixelColor(1750, 8);
    EXPECT_LT(corner.lightness(), 60);
    EXPECT_GT(corner.red(), corner.blue());
    // The chosen start is framed in red on parchment.
    QWidget* cornwall = screen.findChild<QWidget*>("Start_cornwall");
    ASSERT_NE(cornwall, nullptr);
    // Middle of the top edge, one pixel down, to land on the frame and not on the fill inside it.
    const QColor frame = img.pixelColor(cornwall->mapTo(&screen, QPoint(cornwall->width() / 2, 1)));
    EXPECT_GT(frame.red(), 2 * frame.green());
    const QColor fill = img.pixelColor(cornwall->mapTo(&screen, QPoint(cornwall->width() - 6, 37)));
    EXPECT_GT(fill.lightness(), 150);
    // The mini map's sea, and the chosen shire in the field colour, when the map is loaded.
    if (QWidget* map = screen.findChild<QWidget*>("MiniMap")) {
        const QColor sea = img.pixelColor(map->mapTo(&screen, QPoint(6, 6)));
        EXPECT_NEAR(sea.green(), 0x9f, 12);
        ASSERT_TRUE(game.MAP.count("cornwall"));
        // One pixel within 5 of #1e3f8c in each channel is enough, and finding it ends both loops.
        // Cornwall should have that colour because nothing here chooses a start, so the form keeps
        // the one it opens with.
        bool blue = false;
        for (int y = 0; y < map->height() && !blue; ++y)
            for (int x = 0; x < map->width() && !blue; ++x) {
                const QColor c = img.pixelColor(map->mapTo(&screen, QPoint(x, y)));
                blue = std::abs(c.red() - 0x1e) < 6 && std::abs(c.green() - 0x3f) < 6 &&
                       std::abs(c.blue() - 0x8c) < 6;
            }
        EXPECT_TRUE(blue);
    }

    // A smaller window scrolls over the form: every control keeps its size.
    screen.resize(1280, 720);
    QWidget* go = screen.findChild<QWidget*>("RaiseBanner");
    EXPECT_GE(go->width(), 320);
    // Without a mini map the 420 stands in for its height and the check passes.
    EXPECT_GE(screen.findChild<QWidget*>("MiniMap") ? screen.findChild<QWidget*>("MiniMap")->height() : 420,
              420);
    // The smaller layout is saved only when the variable names a directory.
    if (const char* dir = std::getenv("ZZ_SHOT_DIR")) screen.grab().save(QString(dir) + "/new_game_720.png");
}
