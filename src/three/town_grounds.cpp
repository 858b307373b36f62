/*
 * Turns a town model into its street layout, its painted ground map and the trees and dressing
 * that stand on it. The layout from streets goes into roads and paint; the road list is cleared in
 * the map by paint and handed to the ground material by params. The outskirts plan is not stored
 * but worked out afresh in both paint and build, so both need the same model, state and seed, or
 * the meshes would not lie on their painted patches. build reads the map while it places trees, so
 * paint has to run first.
 */
#include "three/town_grounds.h"

#include <algorithm>
#include <cmath>

#include "three/noise.h"
#include "three/stage.h"

namespace zz {

namespace {

// Grows the water rectangle by margin on all four sides before testing, and answers false for a
// town without water.
bool in_water(const TownModel& m, double x, double z, double margin) {
    return m.water && m.water->adjusted(-margin, -margin, margin, margin).contains(x, z);
}

} // namespace

Ground::Layout TownGrounds::streets(const TownModel& m, int keep) {
    Ground::Layout lay;
    double last = 0;
    for (const auto& p : m.plots)
        if (p.b != "harbour") last = std::max(last, double(p.pos.z()));
    // Half a street step (12.5) past the farthest plot row. The harbour is left out above because
    // it would drag the last street down to its own place.
    lay.last = last + 6.25;
    // A keep of 4 or more drops the first cross street: 18.75 is 6.25 plus one step of 12.5.
    lay.first = keep >= 4 ? 18.75 : 6.25;
    if (m.bounds.width() < 62)
        lay.alleys = {-27, -15, 0, 15, 27};
    else
        lay.alleys = {-39, -27, -15, 0, 15, 27, 39};
    return lay;
}

// Without walls the reach is 0 whatever the moat and pits say. With walls and no moat, pits of 2
// reach 6 + 3 * 2 = 12.
double TownGrounds::works_reach(const TownState& s) {
    if (s.walls <= 0) return 0;
    double out = 0;
    if (s.moat > 0) out += TownBuilder::MOAT_OFF + TownBuilder::moat_width(s.moat);
    if (s.pits > 0) out += 6 + 3.0 * s.pits;
    return out;
}

std::vector<std::array<double, 4>> TownGrounds::roads(const TownModel& m, const Ground::Layout& lay) {
    const double gz = m.gate_pos.z();
    std::vector<std::array<double, 4>> out;
    out.push_back({0, gz - 2, 0, gz + 260});
    out.push_back({0, gz, 0, 8});
    // Two roads are already in the list, so the limit of 9 allows seven cross streets and leaves
    // the tenth place for the cross road; params pads to ten. The + 1 lets in a street lying
    // exactly on lay.last.
    for (double z = lay.first; z < lay.last + 1 && out.size() < 9; z += 12.5)
        out.push_back({m.bounds.left() + 3, z, m.bounds.right() - 3, z});
    // The cross road starts on the bank when the town lies by a river.
    double x0 = -140;
    if (m.water && m.water->right() > x0 && m.water->left() < 0) x0 = m.water->right() + 2;
    // Keeps a shortened road on the line of the full one, which climbs 20 over its 280 of length:
    // from x0 = 0 it starts at gz + 50, from -140 at gz + 40.
    const double z0 = gz + 40 + (x0 + 140) / 280 * 20;
    out.push_back({x0, z0, 140, gz + 60});
    return out;
}

Ground::Plan TownGrounds::outskirts(const TownModel& m, const TownState& s, std::uint32_t seed) {
    Ground::Plan plan =
        Ground::outskirts_plan(m.bounds, QPointF(m.gate_pos.x(), m.gate_pos.z()), works_reach(s), int(seed));
    if (!m.water) return plan;
    const QRectF wet = m.water->adjusted(-4, -4, 4, 4);
    std::erase_if(plan.fields, [&](const Ground::Field& f) { return f.rect.intersects(wet); });
    // The pond is tested by the box round its ellipse, so it can be dropped when only a corner of
    // that box touches the widened water.
    if (plan.pond && wet.intersects(QRectF(plan.pond->c.x() - plan.pond->rx, plan.pond->c.y() - plan.pond->rz,
                                           2 * plan.pond->rx, 2 * plan.pond->rz)))
        plan.pond.reset();
    return plan;
}

GroundMap TownGrounds::paint(const TownModel& m, const TownState& s, const Ground::Layout& lay,
                             std::uint32_t seed) {
    Ground::TownModel gm;
    gm.bounds = m.bounds;
    gm.gate_pos = QPointF(m.gate_pos.x(), m.gate_pos.z());
    gm.keep_pos = QPointF(m.keep_pos.x(), m.keep_pos.z());
    for (const auto& p : m.plots)
        gm.plots.push_back({p.pos, p.yaw, p.b, p.l});
    for (const QVector3D& t : m.towers)
        gm.towers.emplace_back(t.x(), t.z());
    GroundMap map = Ground::town_map(gm, {s.walls, s.keep, s.moat, s.pits}, lay);
    Ground::paint_outskirts(map, outskirts(m, s, seed));
    if (m.water) {
        // Nothing grows in the water; its banks are trodden and wet.
        const QRectF& w = *m.water;
        map.box(GroundMap::CLEAR, w, 1, 0.01);
        for (const double x : {w.left(), w.right()}) {
            map.box(GroundMap::WET, QRectF(x - 3, w.top(), 6, w.height()), 0.55, 1.6);
            map.box(GroundMap::EARTH, QRectF(x - 2.2, w.top(), 4.4, w.height()), 0.7, 1.4);
        }
    }
    // Comes last so that the roads are cleared through whatever the town, the outskirts and the
    // banks have painted. The width 3.2 is the same as road_w in params.
    Ground::clear_roads(map, roads(m, lay), 3.2);
    return map;
}

std::vector<std::pair<std::string, Mats::GroundValue>>
TownGrounds::params(const std::vector<std::array<double, 4>>& roads, GroundMap* map, double size,
                    const std::vector<std::string>& tags) {
    std::vector<QVector4D> padded;
    for (std::size_t k = 0; k < 10; ++k)
        padded.push_back(k < roads.size() ? QVector4D(float(roads[k][0]), float(roads[k][1]),
                                                      float(roads[k][2]), float(roads[k][3]))
                                          : QVector4D());
    std::vector<std::pair<std::string, Mats::GroundValue>> out{{"roads", gl::Param(padded)},
                                                               {"road_count", gl::Param(int(roads.size()))},
                                                               {"road_w", gl::Param(3.2f)},
                                                               {"trample", gl::Param(0.0f)},
                                                               {"gmap", map},
                                                               {"ground_size", gl::Param(float(size))}};
    // Values set above win: a value of the region's look is added only when its name is not in the
    // list yet.
    for (auto& kv : Ground::shader_part(Ground::region_look(tags)))
        if (std::none_of(out.begin(), out.end(), [&](const auto& p) { return p.first == kv.first; }))
            out.push_back(kv);
    return out;
}

void TownGrounds::build(gl::Node* env, const TownModel& m, const TownState& s, GroundMap& map,
                        std::uint32_t seed, const std::vector<std::string>& tags, bool woods,
                        const std::function<void(gl::Node&)>& thin) {
    const QRectF b = m.bounds;
    const double gz = m.gate_pos.z();
    const QRectF inner = b.adjusted(-10, -10, 10, 10);
    gl::World tmp;
    Stage::scatter(
        tmp, QRectF(QPointF(b.left() - 170, b.top() - 150), QPointF(b.right() + 170, b.bottom() + 180)), 260,
        40,
        [&](const QVector3D& p) {
            if (inner.contains(p.x(), p.z()) || in_water(m, p.x(), p.z(), 5)) return true;
            if (map.at(GroundMap::CLEAR, QPointF(p.x(), p.z())) > 0.5f) return true;
            if (std::abs(p.x()) < 8 && p.z() > b.bottom() - 2) return true;
            // The cross road climbs from gz + 40 to gz + 60, so a band of 14 either side of gz +
            // 50 covers it with 4 to spare.
            return std::abs(p.z() - (gz + 50)) < 14 && std::abs(p.x()) < 150;
        },
        seed);
    if (woods) {
        // Set 5 inside the area of the first scatter, so the far woods overlap its rim and leave
        // no bare ring between the two.
        const QRectF keep(QPointF(b.left() - 165, b.top() - 145), QPointF(b.right() + 165, b.bottom() + 175));
        Noise noise(Noise::Kind::Simplex, seed & 0xffffu);
        noise.fractal = true;
        noise.octaves = 3;
        noise.frequency = 0.0055;
        Stage::scatter(
            tmp, QRectF(-760, -760, 1520, 1520), 1700, 0,
            [&](const QVector3D& p) {
                if (keep.contains(p.x(), p.z()) || in_water(m, p.x(), p.z(), 5)) return true;
                // True rejects a spot, as in the scatter above, so trees stand only where the
                // noise reaches 0.02 and form clumps with clearings.
                return noise.at(p.x(), p.z()) < 0.02;
            },
            seed + 7);
    }
    for (auto& c : tmp.root.children)
        env->add(std::move(c));
    Ground::build_outskirts(env, outskirts(m, s, seed), int(seed));
    if (thin) thin(*env);
    Ground::DressOpts o;
    o.seed = int(seed);
    o.gmap = &map;
    o.look = Ground::region_look(tags);
    o.keep_out = [w = m.water](const QVector3D& p) {
        return w && w->adjusted(-1.5, -1.5, 1.5, 1.5).contains(p.x(), p.z());
    };
    // Cut to the map's own rectangle, as the dressing is given that map to work from.
    const QRectF area = QRectF(QPointF(b.left() - 36, b.top() - 30), QPointF(b.right() + 36, b.bottom() + 72))
                            .intersected(map.rect);
    Ground::dress(env, area, o);
}

} // namespace zz
