// The town screen's figures: batches, streets and the garrison's and the wounded's places.
#include "three/town_life_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "three/figures.h"
#include "three/geo.h"

namespace zz {

namespace {

constexpr double PI = std::numbers::pi;

} // namespace

// The offset is turned by yaw before the base is added, so its x and z run along the plot's own
// axes; with yaw 0 the result is simply base + off.
QVector3D TownLifeScene::turned(const QVector3D& base, double yaw, QVector3D off) {
    return base + Geo::yaw_xf(float(yaw)).map(off);
}

// Each call multiplies on the right, so a vertex is scaled first, then turned, then moved to p.
// Yaw is in radians here, while QMatrix4x4::rotate takes degrees: PI / 2 becomes 90.
QMatrix4x4 TownLifeScene::stand_xf(const QVector3D& p, double yaw, double scale) {
    QMatrix4x4 m;
    m.translate(p);
    m.rotate(float(yaw * 180 / PI), 0, 1, 0);
    m.scale(float(scale));
    return m;
}

// The node keeps the same batch pointer that is returned, so the caller can go on filling the
// batch after the node is in the tree.
gl::MultiPtr TownLifeScene::add_batch(gl::Node& parent, const std::string& name, int n,
                                      const gl::MeshPtr& mesh, const gl::MatPtr& mat) {
    gl::Node* node = parent.add(name);
    auto mm = Figures::make_mm(mesh, n);
    node->multi = mm;
    node->mat = mat;
    node->folk = true;
    return mm;
}

std::vector<gl::MultiPtr> TownLifeScene::folk_pools(gl::Node& node, const QColor& c1, const QColor& c2) {
    std::vector<gl::MultiPtr> out;
    // Level is the outer loop, so the pool of look k at a level has index level * LOOKS + k: look
    // 3 at level 1 is entry 15 of 36. Code that indexes the result relies on this order.
    for (int level = 0; level < LEVELS; ++level)
        for (int k = 0; k < LOOKS; ++k) {
            const std::string name =
                "Folk" + std::to_string(k) + (level ? " coarse" + std::to_string(level) : "");
            auto mm = add_batch(node, name, FOLK_CAP, Figures::folk_mesh(k, level),
                                Figures::folk_material(k, c1, c2));
            mm->visible = 0;
            out.push_back(mm);
        }
    return out;
}

double TownLifeScene::street_z(const Streets& s, double z) {
    // Street lines lie at 6.25 plus whole steps of 12.5. For z = 20 the quotient is 1.1, which
    // rounds to 1 and gives 18.75.
    const double st = 6.25 + 12.5 * std::round((z - 6.25) / 12.5);
    // std::clamp needs its upper bound not to be below the lower, hence the max; a town whose last
    // is less than first gets the single street at first.
    return std::clamp(st, s.first, std::max(s.first, s.last));
}

// The way begins on a's street at a's x, not at a itself, and ends exactly at b's x and z, with y
// 0 throughout. Two ends on one street need no alley; without alleys the walk goes straight from
// one street point to the other.
std::vector<QVector3D> TownLifeScene::route(const Streets& s, QVector3D a, QVector3D b) {
    std::vector<QVector3D> out;
    const double sa = street_z(s, a.z()), sb = street_z(s, b.z());
    out.emplace_back(a.x(), 0, float(sa));
    if (std::abs(sa - sb) > 0.5 && !s.alleys.empty()) {
        double x = s.alleys.front(), best = 1e18;
        // Only the distance along x is compared, since the stretch between the streets is equally
        // long by any alley. From x 0 to x 10 with alleys at -4, 6 and 20 the costs are 18, 10 and
        // 30, so 6 wins; on a tie the earlier alley stays.
        for (double ax : s.alleys)
            if (const double c = std::abs(a.x() - ax) + std::abs(ax - b.x()); c < best) {
                best = c;
                x = ax;
            }
        out.emplace_back(float(x), 0, float(sa));
        out.emplace_back(float(x), 0, float(sb));
    }
    out.emplace_back(b.x(), 0, float(sb));
    out.emplace_back(b.x(), 0, b.z());
    return out;
}

TownLifeScene::WallSpots TownLifeScene::wall_spots(const TownModel& town, int walls) {
    WallSpots out;
    const int wl = std::clamp(walls, 0, 5);
    if (wl < 1) return out;
    const QRectF b = town.bounds;
    const QVector3D gate = town.gate_pos;
    const bool stone = wl >= 2;
    // On the level 1 wall the men stand 1.15 below its height, on stone walls at the full height.
    const float h = stone ? TownBuilder::wall_h(wl) : TownBuilder::wall_h(1) - 1.15f;
    const float in = stone ? 0.4f : 0.9f;
    const auto near_tower = [&](QVector3D p) {
        for (const QVector3D& t : town.towers)
            if (std::hypot(p.x() - t.x(), p.z() - t.z()) < 3.6) return true;
        return false;
    };
    const float front = float(b.bottom()) - in;
    // Both front runs start 7.5 from the middle, which leaves the gate clear, and stop 3 short of
    // the corners. Spots are stored from the gate outwards and then from front to back, so the
    // start of a list is the part nearest the gate.
    for (float x = -7.5f; x > b.left() + 3; x -= 1.9f)
        if (QVector3D p(x, h, front); !near_tower(p)) out.left.push_back({p, 0});
    for (float x = 7.5f; x < b.right() - 3; x += 1.9f)
        if (QVector3D p(x, h, front); !near_tower(p)) out.right.push_back({p, 0});
    for (float z = float(b.bottom()) - 4; z > b.top() + 3; z -= 1.9f) {
        // A quarter turn of -PI / 2 takes +z to -x, so the men on the left wall look outwards, and
        // those on the right mirror them.
        if (QVector3D p(float(b.left()) + in, h, z); !near_tower(p)) out.left.push_back({p, -PI / 2});
        if (QVector3D p(float(b.right()) - in, h, z); !near_tower(p)) out.right.push_back({p, PI / 2});
    }
    if (stone) {
        const float z = gate.z() + (TownBuilder::wall_t(wl) + 1.6f) / 2 - 0.95f;
        for (float x : {0.0f, -1.75f, 1.75f})
            out.gate_top.push_back({{x, TownBuilder::wall_h(wl) + 3.0f, z}, 0});
    } else {
        for (float x : {-1.2f, 1.2f, -3.5f, 3.5f})
            out.gate_top.push_back({{x, TownBuilder::wall_h(1) + 0.9f, gate.z() + 0.7f}, 0});
    }
    // Ten men in two rows of five: k % 5 is the column and k / 5, in whole numbers, the row. For k
    // = 7 that is x 0 and z 6.1 behind the gate.
    for (int k = 0; k < 10; ++k)
        out.gate_behind.push_back(
            {{-2.8f + 1.4f * float(k % 5), 0, gate.z() - 4.6f - 1.5f * float(k / 5)}, 0});
    if (stone)
        for (const QVector3D& t : town.towers) {
            out.towers.push_back({t + QVector3D(-0.7f, 0, 0.3f), 0});
            out.towers.push_back({t + QVector3D(0.7f, 0, 0.3f), 0});
        }
    return out;
}

std::vector<TownLifeScene::Spot> TownLifeScene::open_gate_spots(const TownModel& town) {
    const QVector3D gate = town.gate_pos;
    return {{gate + QVector3D(-2.8f, 0, 1.2f), 0}, {gate + QVector3D(2.8f, 0, 1.2f), 0}};
}

std::vector<TownLifeScene::Spot> TownLifeScene::drill_spots(const TownModel& town, int keep, int ranks) {
    std::vector<Spot> spots;
    for (const auto& p : town.plots)
        if (p.b == "barracks" && p.l > 0)
            for (int k = 0; k < 1 + TownBuilder::tier(p.l); ++k)
                spots.push_back(
                    {turned(p.pos, p.yaw, QVector3D(-3.2f + 1.8f * float(k), 0, 4.15f)), p.yaw + PI});
    // Here ranks counts men, not rows: 7 gives a row of five and two men in a second row farther
    // from the keep. Below two nobody is placed.
    if (ranks >= 2)
        for (int k = 0; k < ranks; ++k)
            spots.push_back(
                {town.keep_pos + QVector3D(-2.8f + 1.4f * float(k % 5), 0,
                                           TownBuilder::keep_front(keep) + 1.4f + 1.5f * float(k / 5)),
                 0});
    return spots;
}

std::vector<TownLifeScene::Spot> TownLifeScene::range_spots(const TownModel& town) {
    std::vector<Spot> spots;
    for (const auto& p : town.plots)
        if (p.b == "range" && p.l > 0)
            for (int k = 0; k < 1 + TownBuilder::tier(p.l); ++k)
                spots.push_back({turned(p.pos, p.yaw, QVector3D(-3.0f + 2.0f * float(k), 0, -0.4f)), p.yaw});
    return spots;
}

std::vector<TownLifeScene::Spot> TownLifeScene::cot_spots(const TownModel& town) {
    std::vector<Spot> cots;
    for (const auto& p : town.plots)
        if (p.b == "medtent" && p.l > 0)
            for (int k = 0; k < TownBuilder::med_cot_count(p.l) && k < int(TownBuilder::MED_COTS.size()); ++k)
                cots.push_back({turned(p.pos, p.yaw,
                                       TownBuilder::MED_COTS[std::size_t(k)] +
                                           QVector3D(0, TownBuilder::MED_COT_H, 0.8f)),
                                p.yaw});
    return cots;
}

} // namespace zz
