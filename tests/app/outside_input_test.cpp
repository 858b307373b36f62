// User arguments beyond any screen, and a saved realm that cannot be read.
#include "zz_paths.h"
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QLabel>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/main_scene.h"
#include "core/clock.h"
#include "core/game.h"
#include "media/res.h"
#include "ui/kit.h"
#include "ui/title_screen.h"
#include "ui/touch.h"

using namespace zz;

namespace {

// Puts the static Touch state back when the test ends, even when a failed ASSERT returns early, so
// that the emulated screen does not reach later tests in the same process.
struct TouchReset {
    ~TouchReset() { Touch::reset(); }
};

} // namespace

TEST(OutsideArguments, HugeNumbersAreHeldWithinAnyScreen) {
    TouchReset reset;
    struct Case {
        std::vector<std::string> args;
        QSize size;
        QRect safe;
        int detail;
    };
    // In the second case the safe edges are left, top, right and bottom: on 1080x2400 they are
    // held to 1080, 0, 1080 and 40, which leaves a width of 1080 - 1080 - 1080 = -1080 and a
    // height of 2360.
    for (const Case& c : std::vector<Case>{
             {{"--phone=1e10x5", "--detail=1e10"}, QSize(32768, 5), QRect(), 2},
             {{"--phone=1080x2400", "--safe=1e300,-1e300,9e18,40", "--detail=-1e300"},
              QSize(1080, 2400),
              QRect(1080, 0, 1080 - 1080 - 1080, 2400 - 40),
              0},
             {{"--phone=-5x1e400x1e400", "--detail=nan"}, QSize(0, 0), QRect(), 0},
         }) {
        // Without this a size left by the case before could satisfy the checks below.
        Touch::reset();
        Game g;
        Main::read_emulation(UserArgs(c.args), g);
        ASSERT_TRUE(Touch::test_screen.size) << c.args[0];
        EXPECT_EQ(*Touch::test_screen.size, c.size) << c.args[0];
        // A default QRect is null and marks a case that expects no particular safe area; the
        // negative width above is not null, so it is compared.
        if (!c.safe.isNull()) {
            EXPECT_EQ(*Touch::test_screen.safe, c.safe) << c.args[0];
        }
        EXPECT_EQ(g.settings["detail"], c.detail) << c.args[0];
    }
    // A detail level far beyond the range in the settings reads as the highest.
    Game g;
    // Touch::detail() takes no game and reads the settings of the one bound here, which must be
    // unbound before g goes out of scope.
    K::bind(&g);
    g.settings["detail"] = 1e10;
    EXPECT_EQ(Touch::detail(), 2);
    g.settings["detail"] = -1e300;
    EXPECT_EQ(Touch::detail(), 0);
    K::bind(nullptr);
}

TEST(OutsideFiles, ContinueOnASaveThatCannotBeReadSaysSo) {
    const auto dir = std::filesystem::temp_directory_path() / ("zz_unreadable_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the game looks for them.
    std::ofstream(dir / "st_corvellan_save.dat") << "not a save";
    FixedClock clock{1.7e9};
    Game game(GameSetup{.user_dir = dir, .seed = 1, .clock = &clock});
    const std::string old_root = Res::root();
    Res::set_root(ZZ_SOURCE_DIR);
    {
        // The inner block destroys the scene before the resource root is put back and the folder
        // deleted.
        Main m(game, UserArgs());
        m.start();
        m._continue();
        ASSERT_TRUE(qobject_cast<TitleScreen*>(m.screen()));
        QStringList texts;
        for (auto* l : m.screen()->findChildren<QLabel*>())
            texts << l->text();
        EXPECT_TRUE(texts.contains("Your saved realm could not be read.")) << texts.join("|").toStdString();
        EXPECT_TRUE(std::filesystem::exists(dir / "st_corvellan_save.dat")); // left as it was
    }
    Res::set_root(old_root);
    std::filesystem::remove_all(dir);
}
