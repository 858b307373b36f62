#include <gtest/gtest.h>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "ui/map_layers.h"

using namespace zz;

namespace {

std::size_t index_of(const Game& g, const std::string& id) {
    return std::size_t(std::find(g.region_ids.begin(), g.region_ids.end(), id) - g.region_ids.begin());
}

} // namespace

// On the whole isles, at the far, middle and near zooms: every shire name lies inside its own
// shire and clear of every other, and the neighbours that once ran into each other both keep a
// name or give way; the Isle of Wight's name stands on the island, not on Hampshire's shore.
TEST(MapNames, NamesStayInTheirShiresAndNeverCollide) {
    const Game g{fixture::full_map_setup()};
    ASSERT_GT(g.region_ids.size(), 100u);
    const MapLayers layers(g);
    for (const double zoom : {0.62, 0.8, 1.3, 2.6, 6.0}) {
        SCOPED_TRACE(zoom);
        const auto& names = layers.name_layout(zoom);
        EXPECT_GT(names.size(), g.region_ids.size() / 3);
        std::vector<int> seen(g.region_ids.size(), 0);
        for (std::size_t a = 0; a < names.size(); ++a) {
            const std::string& id = g.region_ids[names[a].region];
            EXPECT_EQ(++seen[names[a].region], 1) << id;
            EXPECT_TRUE(layers.region(id)->area.contains(names[a].box)) << id;
            for (std::size_t b = a + 1; b < names.size(); ++b)
                EXPECT_FALSE(names[a].box.intersects(names[b].box))
                    << id << " and " << g.region_ids[names[b].region];
        }
        auto named = [&](const char* id) {
            return std::any_of(names.begin(), names.end(),
                               [&](const MapLayers::NamePlace& n) { return n.region == index_of(g, id); });
        };
        // Neighbours that once overlapped: the larger one named from the middle zoom, the small
        // Hallamshire beside it once there is room for its name.
        if (zoom >= 0.8) {
            EXPECT_TRUE(named("derbyshire"));
        }
        if (zoom >= 2.6) {
            EXPECT_TRUE(named("hallamshire"));
            EXPECT_TRUE(named("wight"));
        }
    }
}
