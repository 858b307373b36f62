#pragma once
// A countryside scene for looking over the 3D kit: a hamlet's worn ground, cottages, hedged
// fields with crops and a pond, dressing, scattered trees and rocks, smoke and a fire, lit by day
// or evening. The scripted run mode shoots it and the benchmarks draw it.
#include <memory>
#include <string>

#include <QImage>

#include "three/ground.h"

namespace zz {

struct StageDemo {
    gl::World world;
    GroundMap gmap;
    gl::Camera cam;
    int dress_items = 0;

    // Builds the scene for a detail level; trees is the number of scattered trees.
    void build(int detail, bool evening, int trees = 500);
    // A sample town for the ground-map and dressing benchmarks and tests.
    static Ground::TownModel sample_town();

    // Renders the scene offscreen at the size (close: from a few metres up by the cottages); a
    // null image when no GL 3.3 is to be had.
    static QImage shoot(int detail, bool evening, QSize size, std::string* why = nullptr, bool close = false);
};

} // namespace zz
