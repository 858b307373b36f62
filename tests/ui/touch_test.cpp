/*
 * Checks the scale, wording, detail level, thinning and safe margins that Touch works out, without
 * a real phone. The tests describe a device by writing to Touch::test_screen and a player's
 * choices by writing to the settings of the bound game, then read the answers back. Both are
 * shared state outside the test objects, so the fixture clears them around each of its tests;
 * AutoScale passes all its input as arguments and needs no fixture.
 */
#include <array>
#include <tuple>

#include <QWidget>
#include <gtest/gtest.h>

#include "core/game.h"
#include "three/gl/scene.h"
#include "ui/kit.h"
#include "ui/touch.h"

using namespace zz;

namespace {
// TearDown runs before the game member is destroyed, so unbinding there leaves K no pointer to a
// dead Game.
struct TouchFixture : ::testing::Test {
    Game game;
    void SetUp() override {
        Touch::reset();
        K::bind(&game);
    }
    void TearDown() override {
        Touch::reset();
        K::bind(nullptr);
    }
};
} // namespace

TEST(TouchScale, AutoScale) {
    struct Case {
        QSize px;
        double dpi;
        bool mobile;
        double want;
    };
    // The same 2400 by 1080 screen gives 1.5 at 420 dpi on a phone but 1.0 on a desktop. A density
    // of 0 or 1300 gives 1.4, and a zero width gives 1.0.
    const Case cases[] = {
        {{2400, 1080}, 420, true, 1.5},  {{2400, 1080}, 0, true, 1.4}, {{1920, 1200}, 224, true, 1.0},
        {{2400, 1080}, 420, false, 1.0}, {{0, 1080}, 420, true, 1.0},  {{1080, 2400}, 1300, true, 1.4},
        {{1280, 720}, 500, true, 1.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Touch::auto_scale(c.px, c.dpi, c.mobile), c.want) << c.px.width();
}

TEST_F(TouchFixture, UiScaleFromTheSettingElseAutomatic) {
    Touch::test_screen.size = QSize(2400, 1080);
    Touch::test_screen.dpi = 420;
    Touch::test_screen.mobile = true;
    EXPECT_DOUBLE_EQ(Touch::ui_scale(), 1.5);
    // Settings are held between 0.75 and 2.0, but 0 counts as no choice: it yields the automatic
    // 1.5 of the screen above, not 0.75.
    const std::pair<double, double> cases[] = {{1.6, 1.6}, {3, 2.0}, {0.5, 0.75}, {0, 1.5}};
    for (const auto& [setting, want] : cases) {
        game.settings["ui_scale"] = setting;
        EXPECT_DOUBLE_EQ(Touch::ui_scale(), want) << setting;
    }
    game.settings.erase("ui_scale");
    Touch::test_screen.mobile = false;
    EXPECT_DOUBLE_EQ(Touch::ui_scale(), 1.0);
}

TEST_F(TouchFixture, WordsChangeOnlyInTouchMode) {
    const QString pick = "Click the place you mean, anywhere on the map. Right-click to cancel.";
    EXPECT_EQ(Touch::words(pick), pick);
    Touch::seen = true;
    EXPECT_EQ(Touch::words(pick), "Tap the place you mean, anywhere on the map. Press Cancel to stop.");
    EXPECT_EQ(Touch::words("A right-click here."), "A right-tap here.");
    EXPECT_EQ(Touch::words("Full screen (F11)"), "Full screen");
    // A force of 0 wins over seen, which is still true here, so the mouse wording returns.
    Touch::force = 0;
    EXPECT_EQ(Touch::words(pick), pick);
}

TEST_F(TouchFixture, DetailLevel) {
    EXPECT_EQ(Touch::detail(), 2); // a desktop's default
    // Out of range values are cut to 0 to 2, and fractions are dropped rather than rounded: 1.7
    // gives 1.
    const std::pair<double, int> cases[] = {{5, 2}, {-1, 0}, {1, 1}, {1.7, 1}};
    for (const auto& [setting, want] : cases) {
        game.settings["detail"] = setting;
        EXPECT_EQ(Touch::detail(), want) << setting;
    }
    game.settings["detail"] = 0;
    EXPECT_EQ(Touch::folk_cap(300), 60);
    game.settings["detail"] = 2;
    EXPECT_EQ(Touch::folk_cap(300), 300);
    // The detail setting is still 2 here, so the 0 expected next comes from the screen and not
    // from the player's choice.
    Touch::test_screen.mobile = true;
    EXPECT_EQ(Touch::default_detail(), 0);
    // A player who has chosen none starts low on a phone and where the processor draws the 3D.
    const std::array<std::tuple<bool, bool, int>, 4> starts{
        {{false, false, 2}, {false, true, 0}, {true, false, 0}, {true, true, 0}}};
    for (const auto& [mobile, software, want] : starts)
        EXPECT_EQ(Touch::default_detail(mobile, software), want) << mobile << software;

    // The arguments are count, height, folk and detail level. Level 0 keeps 40 of 100 and level 1
    // keeps 70, while low things, folk and a batch of 11 stay whole. For 13 the answer is 6,
    // although 40 percent would be 5.2.
    EXPECT_EQ(Touch::thin_count(11, 10, false, 0), 11);
    EXPECT_EQ(Touch::thin_count(100, 10, false, 0), 40);
    EXPECT_EQ(Touch::thin_count(100, 10, false, 1), 70);
    EXPECT_EQ(Touch::thin_count(100, 10, false, 2), 100);
    EXPECT_EQ(Touch::thin_count(100, 2.5, false, 0), 100);
    EXPECT_EQ(Touch::thin_count(100, 10, true, 0), 100);
    EXPECT_EQ(Touch::thin_count(13, 10, false, 0), 6);
}

namespace {
// A batch of n copies of a mesh h units tall under the root.
gl::MultiMesh* batch(gl::Node& root, int n, float h, bool folk = false) {
    auto mesh = std::make_shared<gl::Mesh>();
    gl::Surface s;
    // One triangle is enough: its second corner, at y = h, gives the mesh its height.
    s.pos = {0, 0, 0, 1, h, 0, 0, 0, 1};
    mesh->surfaces.push_back(s);
    auto multi = std::make_shared<gl::MultiMesh>();
    multi->mesh = mesh;
    multi->instances.resize(std::size_t(n));
    gl::Node* node = root.add("batch");
    node->multi = multi;
    node->folk = folk;
    // The node shares ownership, so the plain pointer holds good while the node keeps its batch.
    return multi.get();
}
} // namespace

TEST_F(TouchFixture, ThinningAndRegisteredViewsFollowTheDetailSetting) {
    gl::World world;
    gl::MultiMesh* trees = batch(world.root, 100, 8);
    gl::MultiMesh* few = batch(world.root, 11, 8);
    gl::MultiMesh* stones = batch(world.root, 100, 1);
    gl::MultiMesh* folk = batch(world.root, 100, 8, true);
    game.settings["detail"] = 0;
    auto owner = std::make_unique<QObject>();
    Touch::ease(owner.get(), nullptr, &world);
    Touch::ease(owner.get(), nullptr, &world);
    EXPECT_EQ(Touch::eased_count(), 1) << "a view registers once";
    EXPECT_EQ(trees->drawn(), 40);
    EXPECT_EQ(few->drawn(), 11);
    EXPECT_EQ(stones->drawn(), 100);
    EXPECT_EQ(folk->drawn(), 100);
    game.settings["detail"] = 1;
    Touch::detail_changed();
    EXPECT_EQ(trees->drawn(), 70);
    game.settings["detail"] = 2;
    Touch::detail_changed();
    EXPECT_EQ(trees->drawn(), 100) << "the hidden ones come back";
    // The registration does not keep the owner alive; the count is read after the next
    // detail_changed.
    owner.reset();
    Touch::detail_changed();
    EXPECT_EQ(Touch::eased_count(), 0) << "a freed view is dropped";
}

TEST_F(TouchFixture, SafeMarginsInInterfaceUnitsCutToAFifth) {
    QWidget root;
    root.resize(1080, 2400);
    EXPECT_EQ(Touch::safe_margins(&root), QMarginsF()); // not mobile
    Touch::test_screen.size = QSize(1080, 2400);
    Touch::test_screen.mobile = true;
    // The bottom margin is what remains: 2400 - 80 - 2280 = 40.
    Touch::test_screen.safe = QRect(0, 80, 1080, 2280);
    EXPECT_EQ(Touch::safe_margins(&root), QMarginsF(0, 80, 0, 40));
    Touch::test_screen.safe = QRect(300, 0, 780, 2400); // a notch wider than a fifth of 1080
    EXPECT_EQ(Touch::safe_margins(&root), QMarginsF(216, 0, 0, 0));
    // The cut margin follows the units: 216 pixels / 2 = 108, again a fifth of the 540 width.
    root.resize(540, 1200); // two pixels to a unit
    EXPECT_EQ(Touch::safe_margins(&root), QMarginsF(108, 0, 0, 0));
}
