// Test main for layers that need a QApplication: headless unless told otherwise.
#include "zz_paths.h"
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#ifdef ZZ_GUI_TEST
#include "media/res.h"
#endif

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
#ifdef ZZ_GUI_TEST
    // The packaged fonts and art, found as the game finds its data folder, wherever the tests run.
    zz::Res::set_root(ZZ_SOURCE_DIR);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
