#include <filesystem>
#include <fstream>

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
