/*
 * Checks the resource loader against a scratch directory of its own and against the packaged
 * fonts. The loader's root is a single setting shared by all callers, so each test saves it,
 * points it elsewhere, loads by relative name and puts it back at the end. Order matters in the
 * first test, because a lookup that has failed decides what a later one for the same name returns.
 */
#include "zz_paths.h"
#include <filesystem>
#include <fstream>

#include <QImage>
#include <unistd.h>

#include <gtest/gtest.h>

#include "media/res.h"

using namespace zz;
namespace fs = std::filesystem;

TEST(Res, ImagesByExtensionMissingOnesCachedAndFontsOptional) {
    const fs::path dir = fs::temp_directory_path() / ("zz_res_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string old = Res::root();
    Res::set_root(dir.string());

    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString((dir / "a.png").string()), "PNG"));
    fs::copy_file(dir / "a.png", dir / "UPPER.PNG");
    // These are PNG bytes under another extension, so the refusal below comes from the name and
    // not from the content.
    fs::copy_file(dir / "a.png", dir / "a.bmp");
    { std::ofstream(dir / "broken.png") << "not a picture"; }
    { std::ofstream(dir / "empty.png"); }

    auto a = Res::image("a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size(), QSize(4, 3));
    EXPECT_EQ(Res::image("a.png").get(), a.get()); // one decoded copy, shared
    EXPECT_TRUE(Res::image("UPPER.PNG"));
    EXPECT_FALSE(Res::image("a.bmp"));
    EXPECT_FALSE(Res::image("broken.png"));
    EXPECT_FALSE(Res::image("empty.png"));
    EXPECT_FALSE(Res::image("missing.png"));

    // A failure is remembered: the file appearing later is not looked for again.
    fs::copy_file(dir / "a.png", dir / "missing.png");
    EXPECT_FALSE(Res::image("missing.png"));

    auto tex = Res::texture("a.png", true);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->size(), QSize(4, 3));
    EXPECT_FALSE(Res::texture("nothing.png"));

    EXPECT_FALSE(Res::font("fonts/none.ttf"));
    // This file exists but holds no font, while the one above is not there at all.
    EXPECT_FALSE(Res::font("broken.png"));

    Res::set_root(old);
    fs::remove_all(dir);
}

TEST(Res, PackagedFontsLoad) {
    const std::string old = Res::root();
    Res::set_root(ZZ_SOURCE_DIR);
    auto f = Res::font("fonts/Cinzel.ttf");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->family(), "Cinzel");
    Res::set_root(old);
}
