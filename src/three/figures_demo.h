#pragma once
// A field for looking over the figures: every unit kind at tiers 1, 7 and 15 ("units", in three
// pages of ten), or soldiers walking, striking, drawing, climbing and falling with the townsfolk,
// horses, a cow, banners and the four engines ("action"), in two houses' colours. The scripted run
// mode shoots it and the benchmarks draw from it.
#include <string>

#include <QColor>
#include <QImage>

#include "three/gl/scene.h"

namespace zz {

struct FiguresDemo {
    gl::World world;
    gl::Camera cam;
    int figures = 0, batches = 0;

    static const QColor A1, A2, B1, B2; // the two houses' colours

    void build(const std::string& view, int page, double t = 0.0);
    // Renders offscreen; a null image when no GL 3.3 is to be had.
    // cam, when not empty, is "eye x,y,z,target x,y,z" in place of the view's own camera.
    static QImage shoot(const std::string& view, int page, QSize size, double t, std::string* why = nullptr,
                        const std::string& cam = "");
};

} // namespace zz
