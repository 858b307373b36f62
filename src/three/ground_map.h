#pragma once
// GroundMap: five channels of values 0..1 over a rectangle of the ground plane (x, z) on a grid
// of square texels, painted with soft stamps that blend by maximum. The ground shader reads the
// first four channels from its texture (earth, paving, wet, shade); the dressing reads the arrays.
#include <array>
#include <vector>

#include <QPointF>
#include <QRectF>

#include "three/gl/scene.h"

namespace zz {

class GroundMap {
public:
    enum Chan { EARTH = 0, PAVE = 1, WET = 2, SHADE = 3, CLEAR = 4 };

    // rect's y is world z. texel in metres.
    QRectF rect;
    double texel = 1.0;
    int w = 0, h = 0;
    std::array<std::vector<float>, 5> ch;

    GroundMap& setup(const QRectF& r, double texel_m = 1.0);
    void circle(int chan, QPointF c, double r, double v = 1.0, double soft = 1.5) {
        oval(chan, c, r, r, v, soft);
    }
    void oval(int chan, QPointF c, double rx, double rz, double v = 1.0, double soft = 1.5);
    void box(int chan, const QRectF& r, double v = 1.0, double soft = 1.0);
    void seg(int chan, QPointF p0, QPointF p1, double half_w, double v = 1.0, double soft = 1.0);
    // The value of the texel holding p; 0 outside (with no warning: outside is plain ground).
    float at(int chan, QPointF p) const;
    // (rect.x, rect.z, 1/width, 1/height) for the shader.
    QVector4D shader_rect() const;
    // The map as a texture (red earth, green paving, blue wet, alpha shade; the outer ring of
    // texels zero), rebuilt only after a change and updated in place when its size is unchanged.
    gl::TexPtr texture();
    bool changed() const { return changed_; }
    float get(int chan, int i, int j) const { return ch[size_t(chan)][size_t(j * w + i)]; }

private:
    void put(int chan, int i, int j, double f, double v);
    gl::TexPtr tex_;
    bool changed_ = true;
};

} // namespace zz
