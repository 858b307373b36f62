#pragma once
// A settlement's model on its painted ground, or its castle on the castle grid, lit by day: the
// scripted run mode shoots it to look the model over, and the benchmarks draw it.
#include <string>

#include <QImage>

#include "three/ground_map.h"
#include "three/town.h"

namespace zz {

struct TownDemo {
    gl::World world;
    gl::Camera cam;
    GroundMap gmap;
    TownModel model;

    // castle: the siege model inside the castle grid of the settlement's levels, with the wall
    // damage breaking cells as in a siege. view: 0 the whole, 1 close on the gate, 2 the keep,
    // 3 from above, 4 + k close on plot k.
    void build(const TownState& s, const std::string& sid, bool castle, int detail, int view = 0);
    // A full city: 25 plots of every kind at level 10, the highest keep, walls and works.
    static TownState sample_city(int level = 10, int keep = 5, int walls = 5);

    // Triangles the world's visible meshes and batches hold (the ground included).
    static long long scene_triangles(gl::World& w);
    // Renders offscreen; a null image when no GL 3.3 is to be had.
    static QImage shoot(const TownState& s, const std::string& sid, bool castle, int detail, QSize size,
                        std::string* why = nullptr, int view = 0);
};

} // namespace zz
