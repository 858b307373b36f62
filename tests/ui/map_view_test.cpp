#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QThread>

#include "fixtures/fixture_map.h"
#include "sim/wilds.h"
#include "ui/map_view.h"
#include "ui/map_world.h"

using namespace zz;

namespace {

// A new game on the small map, the player at Bodmin (cornwall), and a map of 1280 x 720 on it.
struct MapFixture : ::testing::Test {
    Game g{fixture::small_map_setup()};
    std::unique_ptr<MapView> view;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
        ASSERT_EQ(g.P().seat, "cornwall");
        view = std::make_unique<MapView>(g);
        view->resize(1280, 720);
    }
    QPointF screen(const std::string& id) const { return view->to_screen(MapWorld::place_pos(g, id)); }
    void press(QEvent::Type type, Qt::MouseButton b, QPointF at) {
        QMouseEvent e(type, at, at, b, type == QEvent::MouseButtonRelease ? Qt::NoButton : b, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &e);
    }
};

// What the map's signals carried, in order.
struct Heard {
    std::vector<QString> selected, picked_to, given_mode;
    explicit Heard(MapView& v) {
        QObject::connect(&v, &MapView::place_selected, [this](const QString& id) { selected.push_back(id); });
        QObject::connect(&v, &MapView::target_picked,
                         [this](const QString& from, const QString& to, const QString& m) {
                             picked_to.push_back(from + ">" + to + ":" + m);
                         });
        QObject::connect(
            &v, &MapView::pick_given_up,
            [this](const QString&, const QStringList&, const QString& m) { given_mode.push_back(m); });
    }
};

int channel_gap(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The colour most pixels of a small square share.
QColor common_colour(const QImage& img, QPoint c, int r = 3) {
    std::map<QRgb, int> count;
    for (int y = c.y() - r; y <= c.y() + r; ++y)
        for (int x = c.x() - r; x <= c.x() + r; ++x)
            ++count[img.pixel(x, y)];
    return QColor(std::max_element(count.begin(), count.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first);
}

} // namespace

TEST_F(MapFixture, SetUpCentresOnTheSeatAtHomeZoom) {
    EXPECT_DOUBLE_EQ(view->zoom(), 9.0);
    // The packaged index gives each settlement and site icon its base size; every picture loads.
    EXPECT_EQ(view->icon_ortho.size(), 45u);
    EXPECT_LT(view->icon_ortho.at("town_00"), view->icon_ortho.at("town_19"));
    EXPECT_EQ(view->icons.size(), 45u);
}

TEST_F(MapFixture, FocusPlaceNeverZoomsOut) {
    view->center_on(QPointF(200, 150), 5.0);
    view->focus_place("devon", 2.4);
    EXPECT_DOUBLE_EQ(view->zoom(), 5.0);
    const QPointF c = view->to_world(QPointF(640, 360));
    EXPECT_NEAR(c.x(), g.SET.at("devon").pos[0], 1e-6);
    view->focus_place("devon", 7.0);
    EXPECT_DOUBLE_EQ(view->zoom(), 7.0);
    view->focus_place("", 12.0);
    EXPECT_DOUBLE_EQ(view->zoom(), 7.0);
}

TEST_F(MapFixture, EmptyLandSelectsTheShireSeatOnlyBelowZoomOnePointThree) {
    Heard heard(*view);
    const QPointF land(150, 125); // inside devon, away from its places
    ASSERT_EQ(g.region_at({land.x(), land.y()}), "devon");
    view->center_on(land, 1.2);
    view->click_at(view->to_screen(land));
    EXPECT_EQ(heard.selected, std::vector<QString>{"devon"});
    EXPECT_EQ(view->selected, "devon");
    view->center_on(land, 1.3);
    view->click_at(view->to_screen(land));
    EXPECT_EQ(heard.selected, (std::vector<QString>{"devon", ""}));
    EXPECT_EQ(view->selected, "");
}

TEST_F(MapFixture, PicksEndOnATargetOrAreGivenUp) {
    Heard heard(*view);
    view->center_on(QPointF(190, 150), 4.0);
    view->start_pick("cornwall", {"devon"}, "attack");
    view->render_image();               // the overlay pass records the markers clicks are tested against
    view->click_at(screen("cornwall")); // not a target: only a refusal sound, the pick stays
    EXPECT_TRUE(view->pick.active());
    view->click_at(screen("devon") - QPointF(0, 5));
    EXPECT_EQ(heard.picked_to, std::vector<QString>{"cornwall>devon:attack"});
    EXPECT_TRUE(heard.given_mode.empty());
    EXPECT_TRUE(heard.selected.empty());
    EXPECT_FALSE(view->pick.active());

    view->start_pick("cornwall", {"devon"}, "move");
    press(QEvent::MouseButtonPress, Qt::RightButton, QPointF(600, 300));
    press(QEvent::MouseButtonRelease, Qt::RightButton, QPointF(600, 300));
    EXPECT_EQ(heard.given_mode, std::vector<QString>{"move"});
    EXPECT_EQ(heard.picked_to.size(), 1u);
    view->cancel_pick(); // nothing under way: no second signal
    EXPECT_EQ(heard.given_mode.size(), 1u);
}

TEST_F(MapFixture, APressThatMovesSixPixelsClicksSevenPans) {
    Heard heard(*view);
    view->center_on(QPointF(190, 150), 3.0);
    const QPointF at(500, 300), before = view->offset();
    press(QEvent::MouseButtonPress, Qt::LeftButton, at);
    QMouseEvent move(QEvent::MouseMove, at + QPointF(6, 0), at + QPointF(6, 0), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &move);
    press(QEvent::MouseButtonRelease, Qt::LeftButton, at + QPointF(6, 0));
    EXPECT_EQ(heard.selected.size(), 1u);
    EXPECT_EQ(view->offset(), before);
    press(QEvent::MouseButtonPress, Qt::LeftButton, at);
    QMouseEvent far(QEvent::MouseMove, at + QPointF(7, 0), at + QPointF(7, 0), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &far);
    press(QEvent::MouseButtonRelease, Qt::LeftButton, at + QPointF(7, 0));
    EXPECT_EQ(heard.selected.size(), 1u);
    EXPECT_NE(view->offset(), before);
}

TEST_F(MapFixture, VillagesAreMarkedFromZoomTwoPointTwo) {
    auto marked = [&](const std::string& id) {
        return std::any_of(view->_markers.begin(), view->_markers.end(), [&](auto& m) { return m.id == id; });
    };
    view->center_on(QPointF(190, 150), 2.1);
    view->render_image();
    EXPECT_TRUE(marked("devon"));
    EXPECT_FALSE(marked("plymouth"));
    view->center_on(QPointF(190, 150), 2.2);
    view->render_image();
    EXPECT_TRUE(marked("plymouth"));
}

TEST_F(MapFixture, FindsAreMarkedFromZoomThreePointTwoAndClickSelectsThem) {
    g.wilds->clear();
    const Point at{g.place_pos("cornwall")[0] + 20, g.place_pos("cornwall")[1]};
    const std::string fid = g.wilds->spawn_find(false, true, "deer", at);
    ASSERT_FALSE(fid.empty());
    auto marked = [&] {
        return std::any_of(view->_markers.begin(), view->_markers.end(),
                           [&](auto& m) { return m.id == fid; });
    };
    view->center_on(QPointF(at[0], at[1]), 3.1);
    view->render_image();
    EXPECT_FALSE(marked());
    view->center_on(QPointF(at[0], at[1]), 3.2);
    view->render_image();
    ASSERT_TRUE(marked());
    Heard heard(*view);
    view->click_at(view->to_screen(QPointF(at[0], at[1])) - QPointF(0, 3));
    ASSERT_EQ(heard.selected.size(), 1u);
    EXPECT_EQ(heard.selected[0].toStdString(), fid);
    const QStringList tip = MapWorld::place_tip(g, fid);
    ASSERT_GE(tip.size(), 3);
    EXPECT_EQ(tip[0], "Herd of Deer");
    EXPECT_TRUE(tip[2].startsWith("About "));
}

// An outlaw camp's tooltip is the wilds' own: where, how many, their hoard; no site richness.
TEST_F(MapFixture, AnOutlawCampsTooltipIsTheWildsOwn) {
    g.wilds->clear();
    const Point at{g.place_pos("cornwall")[0] + 30, g.place_pos("cornwall")[1] + 10};
    const std::string oid = g.wilds->spawn_camp(true, true, at);
    ASSERT_FALSE(oid.empty());
    std::vector<std::string> want = g.wilds->tip(oid);
    const QStringList tip = MapWorld::place_tip(g, oid);
    ASSERT_EQ(tip.size(), int(want.size()));
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(tip[int(i)].toStdString(), want[i]);
    EXPECT_TRUE(tip.join("\n").contains("Outlaws: "));
    EXPECT_FALSE(tip.join("\n").contains("Richness"));
}

// An outlaw camp pitched after the map was made stands on it at once, where it was pitched, can
// be clicked there, and leaves it when it breaks up.
TEST_F(MapFixture, AnOutlawCampShowsOnTheMapFromItsPitchingToItsEnd) {
    g.wilds->clear();
    const Point at{g.place_pos("cornwall")[0] + 30, g.place_pos("cornwall")[1] + 10};
    const std::string oid = g.wilds->spawn_camp(true, true, at);
    ASSERT_FALSE(oid.empty());
    const QPointF camp = QPointF(g.wilds->camps.at(oid).pos[0], g.wilds->camps.at(oid).pos[1]);
    std::vector<MapView::DrawnBox> drawn;
    const auto shown = [&] {
        view->center_on(camp, 4.0);
        view->drawn = &drawn;
        view->render_image();
        view->drawn = nullptr;
        return std::any_of(drawn.begin(), drawn.end(), [&](const MapView::DrawnBox& d) {
            return !d.label && d.what.toStdString() == oid;
        });
    };
    EXPECT_TRUE(shown());
    EXPECT_EQ(view->place_at(view->to_screen(camp) - QPointF(0, 4)), oid);
    g.wilds->_unregister_camp(oid, true);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(view->place_at(view->to_screen(camp) - QPointF(0, 4)).empty());
}

TEST_F(MapFixture, LookTiersAreCachedForThreeSecondsUnlessAShireChanges) {
    const int first = view->place_tier("cornwall");
    g.S.at("cornwall").keep += 5;
    g.S.at("cornwall").walls += 5;
    EXPECT_EQ(view->place_tier("cornwall"), first);
    view->step(3.1);
    EXPECT_GT(view->place_tier("cornwall"), first);
    g.S.at("cornwall").walls += 5;
    const int second = view->place_tier("cornwall");
    g.region_changed.emit("cornwall");
    EXPECT_GT(view->place_tier("cornwall"), second);
}

// The map is drawn again only when something of it may have changed: nothing while the game is
// paused, the world's changes four times a second, a pulsing selection at its next step.
TEST_F(MapFixture, RedrawsOnlyWhenSomethingMoves) {
    view->center_on(QPointF(150, 130), 3.0);
    g.paused = true;
    view->render_image();
    view->step(0.5);
    EXPECT_FALSE(view->frame_due());
    g.army_changed.emit();
    EXPECT_FALSE(view->frame_due()); // not before a quarter of a second has passed
    QThread::msleep(MapView::WORLD_MS + 20);
    EXPECT_TRUE(view->frame_due());
    view->render_image();
    EXPECT_FALSE(view->frame_due());
    g.paused = false;
    view->set_selected("cornwall");
    view->render_image();
    view->step(1.0 / 60);
    EXPECT_FALSE(view->frame_due());
    view->step(MapView::MOTION_STEP);
    EXPECT_TRUE(view->frame_due());
}

// The land (fills, borders, roads) is drawn afresh only when a shire's owner or colours change:
// the many changes of settlements that keep their owner (queues, people, stores) leave it be, or
// the lords' growing realms make every frame, and every window opening over the map, slow.
TEST_F(MapFixture, TheLandIsDrawnAfreshOnlyWhenAShiresOwnerChanges) {
    view->render_image();
    ASSERT_FALSE(view->_land_dirty);
    for (const char* sid : {"cornwall", "devon", "launceston"})
        g.region_changed.emit(sid);
    EXPECT_FALSE(view->_land_dirty) << "settlements changed, every owner as it was";
    g._change_owner("devon", g.me, Units{{"spearman", 3}});
    g.region_changed.emit("devon");
    EXPECT_TRUE(view->_land_dirty) << "Exeter is the player's now";
}

TEST_F(MapFixture, FlatPictureShowsSeaTheTintAndTheLabel) {
    // The map's own label "DEVON" moved out to sea, where no place's icon stands on it.
    g.map_labels[1]["pos"] = Var::array({190, 80});
    view = std::make_unique<MapView>(g);
    view->resize(1280, 720);
    view->center_on(QPointF(150, 130), 3.0);
    const QImage img = view->render_image();
    // The sea north of the land.
    const QPoint sea = view->to_screen(QPointF(300, 40)).toPoint();
    EXPECT_LE(channel_gap(common_colour(img, sea), QColor(0x9c, 0xbd, 0xbb)), 2);
    // The player's shire in its tint, away from its name above the seat.
    const QPoint inside = view->to_screen(QPointF(35, 172)).toPoint();
    EXPECT_LE(channel_gap(common_colour(img, inside), MapWorld::region_fill(g, "cornwall")), 2);
    // The label has ink just above its anchor.
    const QPoint anchor = view->to_screen(QPointF(190, 80)).toPoint();
    const QColor fill = common_colour(img, sea);
    int inked = 0;
    for (int y = anchor.y() - 20; y < anchor.y(); ++y)
        for (int x = anchor.x() - 30; x < anchor.x() + 30; ++x)
            inked += channel_gap(img.pixelColor(x, y), fill) > 20;
    EXPECT_GT(inked, 30);
}

TEST(MapWorld, RoughNumbers) {
    const std::pair<int, const char*> cases[] = {{14, "14"},       {15, "15"},       {16, "about 20"},
                                                 {25, "about 30"}, {44, "about 40"}, {45, "about 50"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(MapWorld::rough(n).toStdString(), text) << n;
}

TEST_F(MapFixture, RegionFillMixesTheOwnersColourByWeight) {
    const QColor base("#eadcb4");
    const QColor c = MapWorld::qcolor(g.faction_color(g.me));
    const QColor fill = MapWorld::region_fill(g, "cornwall"); // the player's, tagged moor: no touch
    EXPECT_NEAR(fill.redF(), base.redF() + (c.redF() - base.redF()) * 0.6, 0.004);
    EXPECT_NEAR(fill.blueF(), base.blueF() + (c.blueF() - base.blueF()) * 0.6, 0.004);
    g.F.at(g.me).c1 = "#fafafa"; // near white: a little darker than the plain mix
    const QColor white = MapWorld::region_fill(g, "cornwall");
    const double plain = base.redF() + (0xfa / 255.0 - base.redF()) * 0.6;
    EXPECT_NEAR(white.redF(), plain * 0.94, 0.004);
}

TEST_F(MapFixture, PlaceTooltipsTellForeignGarrisonsRoughly) {
    const QStringList own = MapWorld::place_tip(g, "cornwall");
    ASSERT_GE(own.size(), 3);
    EXPECT_TRUE(own.contains("Your lands"));
    EXPECT_TRUE(own.back().contains("soldiers"));
    const QStringList other = MapWorld::place_tip(g, "devon");
    ASSERT_FALSE(other.isEmpty());
    EXPECT_TRUE(other.back().startsWith("Soldiers: "));
    EXPECT_TRUE(MapWorld::place_tip(g, "nowhere").isEmpty());
}

TEST_F(MapFixture, ArmyChangesRedrawTheLandOnlyWhenAnOwnerChanged) {
    view->_land_dirty = false;
    g.army_changed.emit(); // an army came or went: only the overlay shows it
    EXPECT_FALSE(view->_land_dirty);
    std::string other;
    for (const auto& [fid, f] : g.F)
        if (fid != g.me && f.kind == "lord") other = fid;
    ASSERT_FALSE(other.empty());
    g.S.find("cornwall").value().owner = other; // taken in the same change
    g.army_changed.emit();
    EXPECT_TRUE(view->_land_dirty);
    view->_land_dirty = false;
    g.army_changed.emit();
    EXPECT_FALSE(view->_land_dirty);
    g.S.find("cornwall").value().owner = g.me;
    g.region_changed.emit("cornwall");
    EXPECT_TRUE(view->_land_dirty);
}

// The painter's routes and the armies come from pictures of their own, kept while they stand still:
// laid into the overlay they give what the same drawn straight into it give, after every kind of
// change (none, the clock, a march, a token's count, the camera, the armies gone and back).
TEST_F(MapFixture, RoutePicturesMatchRoutesDrawnStraightIntoTheOverlay) {
    std::string foe;
    for (const auto& [fid, f] : g.F)
        if (f.kind == "lord" && fid != g.me) foe = fid;
    ASSERT_FALSE(foe.empty());
    const std::vector<std::string> at = {"cornwall",  "devon",      "plymouth",
                                         "tavistock", "launceston", "wiltshire"};
    for (int i = 0; i < 9; ++i) {
        Army a;
        a.owner = i % 3 == 0 ? g.me : foe;
        const std::string& from = at[std::size_t(i) % at.size()];
        a.target = i % 3 == 1 ? g.P().seat : at[std::size_t(i * 5 + 1) % at.size()];
        if (a.target == from) a.target = "wiltshire";
        a.mode = i % 3 == 1 ? "raid" : "attack";
        a.units.set("spearman", 30);
        const Point p0 = g.place_pos(from), p1 = g.place_pos(a.target);
        a.pts = {p0, {(p0[0] + p1[0]) / 2 + 8, (p0[1] + p1[1]) / 2 - 6}, p1};
        a.legs = {60, 60};
        a.t = 10;
        g.A["r" + std::to_string(i)] = a;
    }
    Cart c;
    c.owner = g.me;
    c.to = "devon";
    c.pts = {g.place_pos("cornwall"), g.place_pos("devon")};
    c.legs = {90};
    c.t = 20;
    g.C["c0"] = c;
    const auto armies = g.A;
    // The flat map's pass into one picture, and the shaded map's into the pictures under and over
    // the routes its shader draws (side by side in one image).
    for (const bool shaded : {false, true}) {
        SCOPED_TRACE(shaded ? "shaded map's pass" : "flat map's pass");
        view->focus_place("devon", 2.4);
        view->_t = 0.41;
        const auto pass = [&](bool pictures) {
            QImage img(1280, 720, QImage::Format_ARGB32_Premultiplied), top(img.size(), img.format());
            img.fill(Qt::transparent);
            top.fill(Qt::transparent);
            view->route_pictures = pictures;
            {
                QPainter p(&img);
                if (shaded) {
                    QPainter q(&top);
                    view->paint_overlay_gl(p, q);
                } else {
                    view->paint_overlay(p);
                }
            }
            QImage both(2 * img.width(), img.height(), img.format());
            QPainter b(&both);
            b.setCompositionMode(QPainter::CompositionMode_Source);
            b.drawImage(0, 0, img);
            b.drawImage(img.width(), 0, top);
            return both;
        };
        g.A.clear();
        g.C.clear();
        const QImage none = pass(false);
        g.A = armies;
        g.C["c0"] = c;
        const auto compare = [&](const char* what) {
            const QImage straight = pass(false), laid = pass(true);
            int drawn = 0, worst = 0;
            for (int y = 0; y < laid.height(); ++y)
                for (int x = 0; x < laid.width(); ++x) {
                    const QRgb p = laid.pixel(x, y), q = straight.pixel(x, y);
                    if (q != none.pixel(x, y)) ++drawn;
                    worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                }
            // Laid as one picture the routes round a little differently where they cross.
            EXPECT_LE(worst, 2) << what;
            return drawn;
        };
        EXPECT_GT(compare("first"), 0);
        compare("again");
        view->_t += 0.05;
        compare("clock");
        g.A.at("r0").t = 30;
        compare("march");
        g.A.at("r1").units.set("spearman", 31);
        compare("men");
        view->cam.offset += QPointF(37, -11);
        compare("pan");
        g.A.clear();
        g.C.clear();
        const QImage gone = pass(true);
        EXPECT_TRUE(gone == pass(false)) << "gone";
        g.A = armies;
        g.C["c0"] = c;
        compare("back");
    }
}

// With the clock running each army's token sprites are kept from pass to pass: after its men, its
// lord's colours or arms, or its errand change, a pass shows what a map drawing it afresh shows.
TEST_F(MapFixture, KeptTokenSpritesFollowTheirArmy) {
    std::string foe;
    for (const auto& [fid, f] : g.F)
        if (f.kind == "lord" && fid != g.me) foe = fid;
    ASSERT_FALSE(foe.empty());
    for (int i = 0; i < 4; ++i) {
        Army a;
        a.owner = i % 2 ? foe : g.me;
        a.target = i % 2 ? g.P().seat : "devon";
        a.mode = i % 2 ? "raid" : "attack";
        a.units.set("spearman", 30 + i);
        const Point p0 = g.place_pos(i < 2 ? "plymouth" : "tavistock"), p1 = g.place_pos(a.target);
        a.pts = {p0, p1};
        a.legs = {60};
        a.t = 10 + 5 * i;
        g.A["k" + std::to_string(i)] = a;
    }
    double t = 0.41;
    const auto pass = [&](MapView& v) {
        v.focus_place("devon", 2.4);
        v._t = t;
        QImage img(1280, 720, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        v.paint_overlay(p);
        return img;
    };
    const auto same = [&](const char* what) {
        t += 0.37; // a banner step on: the tokens are drawn straight into the overlay
        const QImage kept = pass(*view);
        MapView other(g);
        other.resize(1280, 720);
        EXPECT_TRUE(kept == pass(other)) << what;
    };
    same("first");
    same("again");
    g.A.at("k1").units.set("spearman", 77);
    same("men");
    g.F.at(foe).c1 = "#20a040";
    same("colour");
    g.F.at(foe).arms = {"#204080", "plain", "#ffffff", "lion", "#ffffff"};
    same("arms");
    g.A.at("k0").mode = "raze";
    same("errand");
}
