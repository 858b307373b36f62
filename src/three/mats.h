#pragma once
// Mats: the surfaces of the 3D scenes. The fixed table of named materials (most made from the
// parametric town shader), faction cloth and flags, the ground material, the graphics detail and
// the shared tileable noise texture with its copy for lookups on the processor. Everything is
// cached for the process and shared: callers never change a material they got here.
#include <array>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QColor>
#include <QPointF>

#include "three/gl/scene.h"

namespace zz {

class GroundMap;

class Mats {
public:
    static constexpr int NOISE_N = 256;

    static gl::MatPtr town(int mode, const QColor& a, const QColor& b = Qt::black,
                           const QColor& c = QColor::fromRgbF(0.24f, 0.17f, 0.11f), double scale = 1.0,
                           double rough = 0.9, double dirt = 1.0);
    // The parameter key under which town() caches.
    static std::string town_key(int mode, const QColor& a, const QColor& b, const QColor& c, double scale,
                                double rough, double dirt);
    // A table name's material; a name not in the table gets the magenta marker (with a warning).
    static gl::MatPtr get_mat(const std::string& key);
    static bool known(const std::string& key);
    static const std::vector<std::string>& names();
    static gl::MatPtr cloth(const QColor& c1, const QColor& c2, bool stripes = true);
    static gl::MatPtr flag(const QColor& c1, const QColor& c2);

    // A fresh ground-shader material: noise_tex and detail, then each parameter in order; "gmap"
    // takes a ground map's texture and rectangle (nothing when null). "ground_size" (a float, the
    // side of the square ground) lets the lowest detail paint the ground once into a texture.
    using GroundValue = std::variant<gl::Param, GroundMap*>;
    static gl::MatPtr ground_mat(const std::vector<std::pair<std::string, GroundValue>>& params = {});

    // The graphics detail 0, 1 or 2 as the settings give it (the screens set it).
    static int detail();
    static void set_detail(int d);

    static gl::TexPtr noise_tex();
    static std::array<float, 4> noise4_at(QPointF p, double scale, QPointF off = {});
    static float noise_at(QPointF p, double scale, QPointF off, int chan);
    static const std::vector<std::uint8_t>& noise_bytes();
};

} // namespace zz
