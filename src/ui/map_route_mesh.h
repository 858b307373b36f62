#pragma once
// The marching routes of the armies as triangles for the map's route shader: each leg a quad
// around its line, each arrowhead a triangle grown by a pixel, with what the shader needs to
// cover each pixel as the painter's rasterizer would (the distance along the leg for the dash
// pattern, across it for the width, to the leg's cut ends, or to a head's three edges). Built on
// the CPU once a pass; drawn in batches of one colour, width and dash phase, in the order given.
#include <vector>

#include <QColor>
#include <QPointF>

namespace zz {

class MapRouteMesh {
public:
    // Each vertex: x, y (the control's pixels), then for a leg along, across, the distances inside
    // its start and end cuts; for a head the distances inside its three edges and 0.
    static constexpr int FLOATS = 6;
    struct Batch {
        float colour[4]; // premultiplied
        float reach;     // half the width and half a pixel
        float on, period, phase;
        bool solid; // arrowheads
        int first, count;
    };

    void clear();
    // Dashes `on` long, one every `period`, the first `phase` before each leg's start, for the
    // legs added until the next batch; w pixels wide in colour c.
    void dashes(const QColor& c, double w, double on, double period, double phase);
    // Solid triangles in colour c for the heads added until the next batch.
    void heads(const QColor& c);
    // A leg from a toward b, drawn over the distances [s0, s1] along it from a.
    void leg(QPointF a, QPointF b, double s0, double s1);
    // A triangle with its tip at `tip` pointing along the unit direction d, `len` long and `half`
    // to each side of its base.
    void head(QPointF tip, QPointF d, double len = 12, double half = 6);

    const std::vector<float>& verts() const { return verts_; }
    const std::vector<Batch>& batches() const { return batches_; }
    bool empty() const { return verts_.empty(); }

private:
    void batch(const QColor& c, bool solid, float reach, float on, float period, float phase);
    void vertex(QPointF p, float a, float b, float c, float d);
    std::vector<float> verts_;
    std::vector<Batch> batches_;
};

} // namespace zz
