#include "zz_paths.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>

#include "art/map_icons.h"

using namespace zz;

// Every icon the world map looks up is drawn, and the packaged pictures and indexes hold every
// name with a positive base size; a settlement grows with its look tier.
TEST(MapIcons, PackagedSetIsComplete) {
    const auto dir = std::filesystem::path(ZZ_SOURCE_DIR) / "art" / "map";
    ASSERT_EQ(MapIcons::names().size(), 57u);
    nlohmann::json idx[2];
    for (int w = 0; w < 2; ++w) {
        std::ifstream in(dir / (w ? "wilds.json" : "icons.json"));
        ASSERT_TRUE(in) << "missing index";
        idx[w] = nlohmann::json::parse(in);
    }
    for (const auto& n : MapIcons::names()) {
        EXPECT_FALSE(MapIcons::draw(n, 32).isNull()) << n;
        const QImage img(QString::fromStdString((dir / (n + ".png")).string()));
        ASSERT_FALSE(img.isNull()) << n;
        EXPECT_EQ(img.width(), img.height()) << n;
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << n << ": the ground is clear";
        const auto& j = idx[MapIcons::is_wild(n) ? 1 : 0];
        ASSERT_TRUE(j.contains(n)) << n;
        EXPECT_GT(j[n]["ortho"].get<double>(), 0) << n;
        EXPECT_FALSE(idx[MapIcons::is_wild(n) ? 0 : 1].contains(n)) << n << " indexed twice";
    }
    EXPECT_TRUE(MapIcons::draw("nothing", 32).isNull());
    EXPECT_LT(MapIcons::base_size("town_00"), MapIcons::base_size("town_10"));
    EXPECT_LT(MapIcons::base_size("town_10"), MapIcons::base_size("town_19"));
    EXPECT_LT(MapIcons::base_size("site_iron_0"), MapIcons::base_size("site_iron_2"));
}

// What the map shows of each icon: nothing cut off by the edge of its square, and no two kinds with
// the same picture (nor two so alike that a player cannot tell them apart).
TEST(MapIcons, WholeAndEachItsOwn) {
    constexpr int PX = 128;
    std::vector<QImage> imgs;
    for (const auto& n : MapIcons::names()) {
        const QImage img = MapIcons::draw(n, PX).convertToFormat(QImage::Format_ARGB32);
        int edge = 0;
        for (int i = 0; i < PX; ++i)
            for (const QPoint q : {QPoint(i, 0), QPoint(i, PX - 1), QPoint(0, i), QPoint(PX - 1, i)})
                edge += qAlpha(img.pixel(q)) != 0 ? 1 : 0;
        EXPECT_EQ(edge, 0) << n << " is cut off at the edge of its square";
        imgs.push_back(img);
    }
    const auto& names = MapIcons::names();
    for (std::size_t a = 0; a < imgs.size(); ++a)
        for (std::size_t b = a + 1; b < imgs.size(); ++b) {
            int differ = 0;
            for (int y = 0; y < PX; ++y)
                for (int x = 0; x < PX; ++x) {
                    const QRgb u = imgs[a].pixel(x, y), v = imgs[b].pixel(x, y);
                    const int d = std::abs(qRed(u) - qRed(v)) + std::abs(qGreen(u) - qGreen(v)) +
                                  std::abs(qBlue(u) - qBlue(v)) + std::abs(qAlpha(u) - qAlpha(v));
                    differ += d > 60 ? 1 : 0;
                }
            EXPECT_GT(differ, PX * PX / 100) << names[a] << " and " << names[b] << " look the same";
        }
}
