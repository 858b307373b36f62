#include "ui/title_screen.h"
#include "zz_paths.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <limits>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/packed_file.h"
#include "fixtures/fixture_map.h"
#include "media/res.h"
#include "ui/kit.h"
#include "ui/packaged_look.h"

using namespace zz;

namespace {

constexpr double NOW = 1.7e9;

// Counts the emissions of a signal without arguments.
template <class Sig> int* counter(TitleScreen& t, Sig sig) {
    auto* n = new int(0);
    QObject::connect(&t, sig, &t, [n] { ++*n; });
    QObject::connect(&t, &QObject::destroyed, [n] { delete n; });
    return n;
}

// A window of the title by its kind.
QWidget* window_of(QWidget* t, const char* kind) {
    for (auto* w : t->findChildren<QWidget*>())
        if (w->property("window").toString() == kind) return w;
    return nullptr;
}

void press(QWidget* in, const QString& text) {
    for (auto* b : in->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// A per-user folder holding a save and its summary as the world writes them.
struct UserDir {
    std::filesystem::path dir;
    explicit UserDir(const char* tag) {
        dir = std::filesystem::temp_directory_path() /
              (std::string("zz_title_") + tag + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~UserDir() { std::filesystem::remove_all(dir); }
    // A summary beside a save of an empty world, naming that save as the world writes it; a
    // summary that is no JSON object is written as it stands.
    void summary(const std::string& json, bool with_save = true) const {
        const Bytes save =
            pack_value(Var{{"v", 6}, {"game", std::string(Defs::VERSION)}, {"S", Var::object()}});
        Var d = Var::parse(json, nullptr, false);
        if (d.is_object()) {
            d["save"] = file_mark(save);
            std::ofstream(dir / "st_corvellan_peek.json") << d.dump();
        } else {
            std::ofstream(dir / "st_corvellan_peek.json") << json;
        }
        if (with_save) write_file_safely(dir / "st_corvellan_save.dat", save);
    }
    // A save this game cannot read, as a newer game's own format would be.
    void foreign_save() const { std::ofstream(dir / "st_corvellan_save.dat") << "x"; }
};

struct TitleWorld {
    FixedClock clock{NOW};
    Game game;
    explicit TitleWorld(const UserDir& u) : game(GameSetup{.user_dir = u.dir, .seed = 1, .clock = &clock}) {}
};

QStringList button_texts(QWidget* w) {
    QStringList out;
    for (auto* b : w->findChildren<QPushButton*>())
        out << b->text();
    return out;
}

SaveSummary summary(int regions, double away, int rank = 0, bool female = false) {
    SaveSummary s;
    s.name = "Edmund";
    s.regions = regions;
    s.rank = rank;
    s.female = female;
    s.last_seen = NOW - away;
    return s;
}

} // namespace

TEST(TitleSummary, LineCountsShiresAndTellsTheTimeAway) {
    struct Case {
        SaveSummary s;
        const char* line;
    };
    for (const Case& c : std::initializer_list<Case>{
             {summary(1, 7200), "Knight Edmund  -  1 shire  -  away 2h 00m"},
             {summary(0, 59.5), "Knight Edmund  -  0 shires  -  away 60s"},
             {summary(3, 90061, 3, true), "Countess Edmund  -  3 shires  -  away 1d 1h"},
             {summary(2, 61.9, 7), "King Edmund  -  2 shires  -  away 1m 01s"},
         }) {
        EXPECT_EQ(TitleScreen::summary_line(c.s, NOW).toStdString(), c.line);
    }
}

TEST(TitleSummary, LongAbsenceWarningStartsPastTwelveHours) {
    EXPECT_FALSE(TitleScreen::long_away(summary(1, 43200), NOW));
    EXPECT_TRUE(TitleScreen::long_away(summary(1, 43201), NOW));
    // A summary without its last-seen stamp counts from Unix time 0: days away, and the warning.
    const auto s = SaveSummary::from(Var::parse(R"({"v": 6, "name": "Edmund"})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->last_seen, 0.0);
    EXPECT_EQ(s->regions, 1);
    EXPECT_EQ(s->house, "?");
    EXPECT_TRUE(TitleScreen::long_away(*s, NOW));
    EXPECT_TRUE(TitleScreen::summary_line(*s, NOW).endsWith("away 19675d 22h"));
}

TEST(TitleScreen, MenuFollowsTheSummaryAndItsWarningBoundary) {
    struct Case {
        const char* why;
        std::string json;
        bool with_save;
        bool cont;
        bool warning;
    };
    const auto peek = [](double away) {
        return R"({"v": 6, "game": "1.9.2", "name": "Edmund", "regions": 2, "last_seen": )" +
               std::to_string(NOW - away) + "}";
    };
    for (const Case& c : std::vector<Case>{
             {"twelve hours", peek(43200), true, true, false},
             {"a second more", peek(43201), true, true, true},
             {"no save", peek(10), false, false, false},
             // Continue follows the save: a summary it cannot use leaves the line to the save itself.
             {"broken summary", "{not json", true, true, true},
             {"old format", R"({"v": 5, "game": "1.9.0", "name": "Old"})", true, true, true},
             {"not an object", "[1, 2]", true, true, true},
         }) {
        UserDir u("menu");
        u.summary(c.json, c.with_save);
        TitleWorld w(u);
        TitleScreen t(w.game);
        const QStringList b = button_texts(&t);
        EXPECT_EQ(b.contains("Continue"), c.cont) << c.why;
        EXPECT_EQ(b.contains("New Realm"), c.cont) << c.why;
        EXPECT_EQ(b.contains("Begin"), !c.cont) << c.why;
        EXPECT_TRUE(b.contains("Hall of Kings") && b.contains("Quit")) << c.why;
        EXPECT_EQ(t.findChild<QWidget*>("SummaryLine") != nullptr, c.cont) << c.why;
        EXPECT_EQ(t.findChild<QWidget*>("AwayWarning") != nullptr, c.warning) << c.why;
        EXPECT_FALSE(w.game.running);
    }
}

TEST(TitleScreen, AnyNameKeepsTheSummaryLineInItsColumn) {
    UserDir u("wide");
    QString wide;
    for (int i = 0; i < 24; ++i)
        wide += QChar(0x2031); // "per ten thousand": a very wide sign
    u.summary(R"({"v": 6, "game": "1.9.2", "name": ")" + wide.toStdString() + R"(", "last_seen": 1.7e9})");
    TitleWorld w(u);
    TitleScreen t(w.game);
    QWidget* line = t.findChild<QWidget*>("SummaryLine");
    ASSERT_NE(line, nullptr);
    ASSERT_GT(
        QFontMetrics(K::font_px("bold", 20)).horizontalAdvance(TitleScreen::summary_line(*t.summary(), NOW)),
        660); // whole, the line would run across the backdrop
    EXPECT_LE(line->sizeHint().width(), 660);
    EXPECT_TRUE(static_cast<OutlineText*>(line)->text().endsWith("away 0s"));
}

TEST(TitleScreen, ARealmFromANewerVersionIsKeptAndNeverContinued) {
    UserDir u("newer");
    u.summary(R"({"v": 6, "game": "1.10.0", "name": "Edmund", "last_seen": 1.7e9})", false);
    u.foreign_save();
    TitleWorld w(u);
    TitleScreen t(w.game);
    ASSERT_TRUE(t.summary());
    EXPECT_EQ(t.summary()->newer, "1.10.0");
    EXPECT_EQ(w.game.newer_save, "1.10.0");
    int* cont = counter(t, &TitleScreen::continue_game);
    press(&t, "Continue");
    EXPECT_EQ(*cont, 0);
    EXPECT_NE(window_of(&t, "NewerNotice"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(u.dir / "st_corvellan_save.dat"));
    // With an updater the notice goes to it, and tells how to come back to the realm.
    QString title, text;
    t.show_newer = [&](const QString& a, const QString& b) {
        title = a;
        text = b;
    };
    press(&t, "Continue");
    EXPECT_EQ(*cont, 0);
    EXPECT_EQ(title, "A Realm from a Newer Version");
    EXPECT_TRUE(text.startsWith("This realm was last played with a newer version of the game (1.10.0)."));
    EXPECT_TRUE(text.endsWith("just as it was. Update the game, and Continue takes you back to it."))
        << text.toStdString();
}

TEST(TitleScreen, NewRealmAsksFirstAndBeginGoesStraightOn) {
    UserDir u("confirm");
    u.summary(R"({"v": 6, "game": "1.9.2", "name": "Edmund", "last_seen": 1.7e9})");
    TitleWorld w(u);
    TitleScreen t(w.game);
    int* begun = counter(t, &TitleScreen::new_game);
    press(&t, "New Realm");
    EXPECT_EQ(*begun, 0);
    QWidget* confirm = window_of(&t, "ConfirmNewRealm");
    ASSERT_NE(confirm, nullptr);
    press(confirm, "Yes, begin anew");
    EXPECT_EQ(*begun, 1);

    UserDir none("begin");
    TitleWorld w2(none);
    TitleScreen fresh(w2.game);
    int* begun2 = counter(fresh, &TitleScreen::new_game);
    press(&fresh, "Begin");
    EXPECT_EQ(*begun2, 1);
}

TEST(TitleScreen, ContinueFollowsTheSaveAndANewRealmOverItAlwaysAsks) {
    struct Case {
        const char* why;
        bool readable;
        const char* summary; // nullptr: no summary file
    };
    for (const Case& c : {Case{"damaged summary", true, "{\"v\": 6, \"na"}, Case{"no summary", true, nullptr},
                          Case{"unreadable save", false, nullptr}}) {
        UserDir u("follow");
        if (c.readable) {
            u.summary(R"({"v": 6})");
            std::filesystem::remove(u.dir / "st_corvellan_peek.json");
            if (c.summary) std::ofstream(u.dir / "st_corvellan_peek.json") << c.summary;
        } else {
            u.foreign_save();
        }
        TitleWorld w(u);
        TitleScreen t(w.game);
        const QStringList b = button_texts(&t);
        EXPECT_TRUE(b.contains("Continue")) << c.why;
        EXPECT_FALSE(b.contains("Begin")) << c.why;
        EXPECT_EQ(t.findChild<QWidget*>("SummaryLine") != nullptr, c.readable) << c.why;
        int* begun = counter(t, &TitleScreen::new_game);
        press(&t, "New Realm");
        EXPECT_EQ(*begun, 0) << c.why;
        EXPECT_NE(window_of(&t, "ConfirmNewRealm"), nullptr) << c.why;
    }
}

TEST(TitleSummary, NumbersBeyondAnyRealmAreHeldInRange) {
    // Reproducers: a summary and a hall entry whose numbers no whole-number type holds.
    std::ifstream sf(std::string(ZZ_FIXTURES) + "/hostile/summary_huge.json");
    const auto s = SaveSummary::from(Var::parse(sf));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rank, 7);
    EXPECT_EQ(s->regions, std::numeric_limits<int>::max());
    std::ifstream hf(std::string(ZZ_FIXTURES) + "/hostile/hall_huge.json");
    const Var hall = Var::parse(hf);
    EXPECT_EQ(TitleScreen::hall_line(hall[0]).toStdString(),
              "Never crowned  -  9223372036854775807 shires at most  -    -  score 9223372036854775807");
    EXPECT_EQ(TitleScreen::hall_line(hall[1]).toStdString(),
              "Never crowned  -  0 shires at most  -    -  score -9223372036854775808");
}

TEST(TitleScreen, HallOfKingsListsEntriesOrSaysNoneAreWritten) {
    UserDir u("hall");
    TitleWorld w(u);
    {
        TitleScreen t(w.game);
        t.open_hall();
        QWidget* hall = window_of(&t, "HallOfKings");
        ASSERT_NE(hall, nullptr);
        bool none = false;
        for (auto* l : hall->findChildren<QLabel*>())
            none = none || l->text().startsWith("No names are written");
        EXPECT_TRUE(none);
    }
    std::ofstream(u.dir / "hall_of_kings.json")
        << R"([{"title": "King", "name": "Edmund", "house": "House of Wessex", "crowned": true, "reign": 90061,
               "max_regions": 40, "why": "Old age", "score": 900},
              {"title": "Earl", "house": "", "max_regions": 3, "why": "Fallen", "score": 12}])";
    TitleScreen t(w.game);
    t.open_hall();
    QStringList texts;
    for (auto* l : window_of(&t, "HallOfKings")->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("King Edmund of House of Wessex"));
    EXPECT_TRUE(texts.contains("Reigned 1d 1h  -  40 shires at most  -  Old age  -  score 900"));
    EXPECT_TRUE(texts.contains("Earl ? of ?"));
    EXPECT_TRUE(texts.contains("Never crowned  -  3 shires at most  -  Fallen  -  score 12"));
    EXPECT_TRUE(texts.contains("2."));
    if (const char* dir = std::getenv("ZZ_SHOT_DIR")) {
        zz::testing::PackagedLook look;
        TitleScreen shown(w.game);
        shown.resize(1500, 900);
        shown.open_hall();
        shown.grab().toImage().save(QString(dir) + "/hall.png");
    }
}

// The version line over the 3D town stands on a dark band: over the brightest backdrop, the
// ground beside its words turns dark while the rest of the picture is left as it was.
TEST(TitleScreen, TheVersionLineReadsOverABrightTown) {
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        QImage img(size, QImage::Format_ARGB32);
        const QColor bright("#e8dcc0");
        img.fill(bright);
        {
            QPainter p(&img);
            TitleScreen::paint_version(p, size.width(), size.height());
        }
        // Just right of the words' end, within the band, and well above it.
        const QPoint beside(size.width() - K::u(20) + K::u(4), size.height() - K::u(14) - K::u(5));
        EXPECT_LT(img.pixelColor(beside).lightness(), 110) << size.width();
        EXPECT_EQ(img.pixelColor(size.width() - K::u(20), size.height() - K::u(80)), bright) << size.width();
    }
}

TEST(TitleScreen, ScreenshotShowsTheDuskSkyAndTheMenu) {
    UserDir u("shot");
    u.summary(R"({"v": 6, "game": "1.9.2", "name": "Edmund", "house": "House of Wessex", "rank": 2,
                  "regions": 3, "last_seen": )" +
              std::to_string(NOW - 50000) + "}");
    TitleWorld w(u);
    zz::testing::PackagedLook look;
    TitleScreen t(w.game);
    t.resize(1500, 900);
    t.show();
    const QImage img = t.grab().toImage();
    ASSERT_FALSE(img.isNull());
    img.save(QDir(QCoreApplication::applicationDirPath()).filePath("title_screen.png"));

    // The sky at the top right is the deep dusk blue, and darkens nothing but the top.
    const QColor top = img.pixelColor(1480, 6);
    EXPECT_NEAR(top.red(), 0x1d, 16);
    EXPECT_NEAR(top.green(), 0x24, 16);
    EXPECT_NEAR(top.blue(), 0x40, 16);
    // Amber near the horizon, left of the castle hill.
    const QColor low = img.pixelColor(1480, int(0.64 * 900));
    EXPECT_GT(low.red(), 180);
    // The first menu button is dark wood or red, framed in gold, where the menu stands.
    QPushButton* cont = nullptr;
    for (auto* b : t.findChildren<QPushButton*>())
        if (b->text() == "Continue") cont = b;
    ASSERT_NE(cont, nullptr);
    const QPoint inside = cont->mapTo(&t, QPoint(10, cont->height() / 2));
    const QColor btn = img.pixelColor(inside);
    EXPECT_LT(btn.lightness(), 90);
    EXPECT_GT(btn.red(), btn.blue());
    EXPECT_GE(cont->width(), 360);
    EXPECT_LT(cont->mapTo(&t, QPoint(0, 0)).x(), 200); // the menu stands at the left

    // On a short window the whole menu, summary and warning included, stays in view.
    t.resize(1280, 720);
    QPushButton* quit = nullptr;
    for (auto* b : t.findChildren<QPushButton*>())
        if (b->text() == "Quit") quit = b;
    ASSERT_NE(quit, nullptr);
    EXPECT_LE(quit->mapTo(&t, QPoint(0, quit->height())).y(), 720);
    t.grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("title_screen_720.png"));
}

// Behind the title stands the realm of the save, loaded; with no save a throwaway town dressed as
// a showcase, which writes nothing to disk. The world stays stopped either way.
TEST(TitleScreen, TheBackdropIsTheSavedRealmOrAShowcaseTown) {
    UserDir u("world");
    GameSetup setup = fixture::small_map_setup();
    setup.user_dir = u.dir;
    {
        Game none(setup);
        TitleScreen t(none);
        const std::string seat = none.P().seat;
        ASSERT_TRUE(none.S.contains(seat));
        const Settlement& s = none.S.at(seat);
        EXPECT_EQ((std::array<int, 4>{s.keep, s.walls, s.towers, s.moat}), (std::array<int, 4>{4, 4, 6, 2}));
        EXPECT_DOUBLE_EQ(s.pop, 170.0);
        ASSERT_GE(s.slots.size(), 4u);
        EXPECT_EQ(s.slots[0], (Plot{"house", 4}));
        EXPECT_EQ(s.slots[1], (Plot{"farm", 7}));
        EXPECT_EQ(s.slots[2], (Plot{"market", 6}));
        EXPECT_EQ(s.slots[3], (Plot{"church", 5}));
        EXPECT_EQ(s.gar, (Units{{"spearman", 40}, {"archer", 30}, {"man_at_arms", 24}, {"knight", 8}}));
        EXPECT_FALSE(none.running);
        EXPECT_TRUE(none.peek_save().empty()) << "the showcase is never saved";
    }
    Game made(setup);
    ASSERT_EQ(made.new_game(Var{{"name", "Edwina"}}), "");
    made.save_game();
    const std::string seat = made.P().seat;
    Game cold(setup);
    TitleScreen t(cold);
    EXPECT_EQ(cold.P().name, "Edwina");
    EXPECT_EQ(cold.P().seat, seat);
    EXPECT_FALSE(cold.running);
}
