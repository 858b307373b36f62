#pragma once
// MapTerrain: turns the map data into the land shader's terrain data texture (one pixel per
// 12-unit cell: relief, wood, wetness, tillage) and the road shader's quad mesh. Built once per
// map and kept for the whole run, shared by every world map made meanwhile.
#include <array>
#include <string>
#include <vector>

#include <QImage>

#include "core/fields.h"

namespace zz {

struct WorldMap;

class MapTerrain {
public:
    static constexpr double CELL = 12.0;
    static constexpr double ROAD_HALF = 1.9;

    struct RoadMesh {
        std::vector<std::array<float, 2>> verts; // four a segment
        std::vector<std::array<float, 2>> uvs;   // u across the road in map units, v along it 0..1
        std::vector<std::array<float, 4>> cols;  // two steady random numbers, the length / 64, 1
        std::vector<std::uint32_t> idx;          // six a segment
        std::size_t n = 0;                       // road points the mesh was built from
        bool built = false;
    };

    // The terrain texture (RGBA, 8 bits a channel, rows from the top); rebuilt when the map's
    // signature changed since it was built.
    static const QImage& texture(const WorldMap& g);
    // Origin x, origin y, 1 / (12 w), 1 / (12 h); builds the texture only when there is none.
    static std::array<float, 4> rect4(const WorldMap& g);
    // The road quads; rebuilt when the number of road points changed.
    static const RoadMesh& roads(const WorldMap& g);
    // The four channels (0..1) of the cell holding p, clamped to the grid.
    static std::array<double, 4> at(const WorldMap& g, const Point& p);
    // "regions|settlements|trees|road points".
    static std::string signature(const WorldMap& g);
    // How many times the texture was built in this run (tests).
    static int builds();

private:
    static void build(const WorldMap& g);
};

} // namespace zz
