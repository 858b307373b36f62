// The battle's field: the ground painted for a field battle or a siege, the town or the castle's
// outskirts, the attackers' camp or ships, fields, roads, trees and the dressing of the ground.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "core/hash.h"
#include "core/rng.h"
#include "three/battle_scene.h"
#include "three/geo.h"
#include "three/ground.h"
#include "three/ground_map.h"
#include "three/mats.h"
#include "three/stage.h"

namespace zz {

namespace {

constexpr double PI = std::numbers::pi;

// Adds one tent to g with its base at p, turned by yaw in radians. The shapes are given in the
// tent's own space, with the pole at the +z end, and g.xf is put back afterwards so that later
// shapes are not moved with it.
void tent(Geo& g, QVector3D p, double yaw, bool big) {
    const QMatrix4x4 keep = g.xf;
    QMatrix4x4 t;
    t.translate(p);
    t.rotate(float(yaw * 180.0 / PI), 0, 1, 0);
    g.xf = t;
    const float w = big ? 4.2f : 3.0f, d = big ? 5.0f : 3.4f, h = big ? 1.4f : 0.9f;
    g.box("att_team", {0, 0, 0}, {w, h, d});
    g.gable_roof("att_team", {0, h, 0}, w, d, big ? 1.6f : 1.2f, 0.15f);
    g.box("wood_d", {0, 0, d * 0.5f + 0.3f}, {0.08f, h + 1.9f, 0.08f});
    // The flag is 0.7 wide and centred 0.35 to the side, so its inner edge meets the pole.
    if (big) g.box("att_flag", {0.35f, h + 1.3f, d * 0.5f + 0.3f}, {0.7f, 0.45f, 0.02f});
    g.xf = keep;
}

} // namespace

// Paints everything that marks the ground into gm first, hanging the models under w3.root on the
// way, and only then draws the ground and strews trees and dressing. That order matters: the
// scatter's refusal test reads the CLEAR layer, so anything painted after it would not keep trees
// away. The map is returned to the caller, who then shares its ownership.
std::shared_ptr<GroundMap> build_battle_field(gl::World& w3, const BattleFieldSpec& b) {
    const std::string& P = b.region;
    // Seeded by region, so two battles in one region get the same ground and scatter; the tents
    // are seeded by battle further down.
    const std::uint32_t seed = text_hash(P) + 3;
    const bool siege = b.siege, sea = b.sea;
    const double zc = b.zc, S3 = BattlePlane::S3;
    // The waterline in field units: a siege by the sea has water beyond water_z, a field battle by
    // the sea has it below water_x.
    const double water_z = (1320 - 150 - zc) * S3, water_x = (230 - 1200) * S3;
    // Each road is x, z of one end, then x, z of the other.
    std::vector<std::array<double, 4>> roads;
    if (siege)
        roads = {{0, -19, 0, 160}, {-96, -50, 96, -50}};
    else
        roads = {{-170, 7, 170, -5}, {30, -60, 60, 80}};
    auto gm = std::make_shared<GroundMap>();
    // A siege with no castle given falls through to the plain field map.
    if (siege && b.castle) {
        Ground::CastleGrid cg;
        cg.kind.assign(b.castle->kind.begin(), b.castle->kind.end());
        *gm = Ground::castle_map(&cg, b.walls_lvl);
    } else {
        *gm = Ground::field_map(int(seed), !sea);
    }
    // The look of the shire fought in: its grass, stones and, in a marsh, its reeds and pools.
    const Ground::Look look = Ground::region_look(b.tags);
    // The settlement or the camp.
    QRectF keep_out;
    QRectF water; // the town's harbour water on the field, if any
    TownState ts;
    // The state is copied, so setting the colours below leaves the spec as it was. With no town
    // given, a siege still builds from a default state.
    const std::optional<TownState>& have = b.town;
    if (have) ts = *have;
    ts.c1 = b.c1[1];
    ts.c2 = b.c2[1];
    if (siege) {
        TownOpts o;
        o.castle = true;
        o.no_walls = true;
        TownModel m = TownBuilder::build(ts, P, "siege", o);
        std::vector<Ground::Plot> plots;
        for (const auto& p : m.plots)
            plots.push_back({p.pos, p.yaw, p.b, p.l});
        Ground::paint_plots(*gm, plots, {}, b.walls_lvl >= 2);
        if (m.water) water = *m.water;
        for (const auto& f : m.fx)
            if (f.kind == "smoke") Stage::smoke(&w3.root, f.pos, 8, false);
        if (m.root) w3.root.add(std::move(m.root));
        keep_out = QRectF(-100, -120, 200, 120);
    } else if (!b.field && have) {
        TownOpts o;
        o.no_walls = true;
        TownModel m = TownBuilder::build(ts, P, "siege", o);
        // The turn is applied first, then the shift, so a model point (x, z) lands at (56 - z, x):
        // (10, -20) goes to (76, 10). The plots, the water and the model must all go through this
        // same matrix to stay lined up.
        QMatrix4x4 xf;
        xf.translate(56, 0, 0);
        xf.rotate(-90, 0, 1, 0);
        std::vector<Ground::Plot> plots;
        for (const auto& p : m.plots)
            plots.push_back({p.pos, p.yaw, p.b, p.l});
        Ground::paint_plots(*gm, plots, xf, false);
        if (m.water) {
            // The model's water, turned and moved with it onto the field.
            const QRectF& w = *m.water;
            // The quarter turn changes which corner is least, so the bounds are gathered afresh
            // from all four. A rectangle of x 10 to 30, z -40 to -20 becomes x 76 to 96, z 10 to
            // 30.
            double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
            for (const QPointF& c : {w.topLeft(), w.topRight(), w.bottomLeft(), w.bottomRight()}) {
                const QVector3D p = xf.map(QVector3D(float(c.x()), 0, float(c.y())));
                x0 = std::min<double>(x0, p.x());
                x1 = std::max<double>(x1, p.x());
                z0 = std::min<double>(z0, p.z());
                z1 = std::max<double>(z1, p.z());
            }
            water = QRectF(QPointF(x0, z0), QPointF(x1, z1));
        }
        gm->seg(GroundMap::EARTH, {66.6, -92}, {66.6, 92}, 1.7, 0.95, 1.4);
        gm->oval(GroundMap::EARTH, {82, 0}, 6, 7, 0.9, 2.5);
        gm->box(GroundMap::CLEAR, QRectF(81, -5, 10, 10), 1, 0.01);
        if (m.root) {
            m.root->xf = xf * m.root->xf;
            w3.root.add(std::move(m.root));
        }
        keep_out = QRectF(62, -100, 80, 200);
    }
    // The attackers' camp.
    Geo g;
    std::vector<QVector3D> fires;
    // Three ships stand in for the tents, staggered by k % 2 and lying roughly along the shoreline
    // in either case. No fires are set here, so the list stays empty.
    if (sea) {
        for (int k = 0; k < 3; ++k) {
            QVector3D p;
            double h;
            if (siege) {
                p = QVector3D(float(-30 + 26 * k), 0.1f, float(water_z + 14 + 7 * (k % 2)));
                h = PI / 2 + 0.2 * (k - 1);
            } else {
                p = QVector3D(float(water_x - 14 - 6 * (k % 2)), 0.1f, float(-24 + 22 * k));
                h = 0.15 * (k - 1);
            }
            QMatrix4x4 t;
            t.translate(p);
            t.rotate(float(h * 180 / PI), 0, 1, 0);
            g.xf = t;
            g.box("wood_d", {0, 0, 0}, {3.2f, 1.4f, 12});
            g.box("wood", {0, 1.4f, -5}, {3.0f, 0.8f, 2.5f});
            g.box("wood_d", {0, 1.4f, 0}, {0.25f, 9, 0.25f});
            g.box("att_team", {0, 4.5f, 0.2f}, {5, 4, 0.08f});
            g.xf = QMatrix4x4();
        }
    } else {
        Rng r(std::uint64_t(text_hash(b.id) + 5));
        for (int k = 0; k < 7; ++k) {
            if (siege) {
                // The draws are made in separate declarations because the order in which function
                // arguments are evaluated is not fixed; drawn inside the call, the same seed could
                // give another camp.
                const double jx = r.randf_range(-3, 3), jz = r.randf_range(-3, 5),
                             h = r.randf_range(-0.4, 0.4);
                tent(g, QVector3D(float(-42 + 14 * k + jx), 0, float(54 + jz)), h, k % 3 == 0);
            } else {
                // The added quarter turn points the pole end towards +x, the middle of the field.
                const double jx = r.randf_range(-4, 4), h = r.randf_range(-0.4, 0.4) + PI / 2;
                tent(g, QVector3D(float(-88 + jx), 0, float(-36 + 12 * k)), h, k % 3 == 0);
            }
        }
        if (siege) {
            fires = {{-6, 0, 50}, {22, 0, 57}};
            gm->box(GroundMap::EARTH, QRectF(-52, 46, 104, 18), 0.62, 5);
            gm->box(GroundMap::CLEAR, QRectF(-49, 48, 98, 14), 1, 0.01);
            for (const QVector3D& f : fires) {
                gm->oval(GroundMap::EARTH, {f.x(), f.z()}, 4, 4, 1, 2);
                gm->oval(GroundMap::WET, {f.x(), f.z()}, 2, 2, 0.55, 1.2);
            }
            gm->oval(GroundMap::EARTH, {0, 27}, 46, 9, 0.5, 7);
        } else {
            fires = {{-82, 0, -8}};
        }
    }
    // The coals go into g, so this must run before the camp's mesh is committed.
    for (const QVector3D& f : fires) {
        g.cylinder("coal", f, 0.9f, 0.8f, 0.12f, 10);
        Stage::fire(&w3.root, f + QVector3D(0, 0.2f, 0), 0.8);
    }
    const QColor a1 = b.c1[0], a2 = b.c2[0], d1 = b.c1[1], d2 = b.c2[1];
    if (!g.surfs.empty()) {
        std::map<std::string, gl::MatPtr> mats;
        for (const auto& [k, s] : g.surfs) {
            (void)s;
            if (k == "att_team")
                mats[k] = Mats::cloth(a1, a2, true);
            else if (k == "def_team")
                mats[k] = Mats::cloth(d1, d2, true);
            else if (k == "att_flag")
                mats[k] = Mats::flag(a1, a2);
            else
                mats[k] = Mats::get_mat(k);
        }
        w3.root.add("Camp")->mesh = g.commit(mats);
    }
    // Fields, roads and the ground.
    if (!(siege && sea)) {
        // By the sea the fields start 16 units inland of the waterline; in a field battle they
        // stop at x 22, well short of the town's edge at 62.
        const double x0 = (!siege && sea) ? water_x + 16 : -74, x1 = siege ? 74 : 22;
        const Ground::Plan plan = Ground::battle_fields(int(seed), x0, x1, siege);
        Ground::paint_outskirts(*gm, plan);
        Ground::build_outskirts(&w3.root, plan, int(seed));
    }
    // The width matches the road_w given to the shader below; change both together.
    Ground::clear_roads(*gm, roads, 4.0);
    if (look.reeds > 0)
        Ground::paint_pools(*gm, siege ? QRectF(-70, 24, 140, 40) : QRectF(-70, -40, 140, 76), int(seed), 7,
                            QRectF(-6, -40, 12, 80));
    auto params = Ground::shader_part(look);
    // The shader gets a fixed ten slots, with zeros after the real roads and road_count telling
    // how many count. The road list must therefore never grow past ten.
    std::vector<QVector4D> rl(10, QVector4D(0, 0, 0, 0));
    for (size_t i = 0; i < roads.size(); ++i)
        rl[i] = QVector4D(float(roads[i][0]), float(roads[i][1]), float(roads[i][2]), float(roads[i][3]));
    params.push_back({"gmap", gm.get()});
    params.push_back({"roads", gl::Param(rl)});
    params.push_back({"road_count", gl::Param(int(roads.size()))});
    params.push_back({"road_w", gl::Param(4.0f)});
    params.push_back({"ground_size", gl::Param(900.0f)});
    params.push_back({"trample", gl::Param(siege ? 0.35f : 0.3f)});
    if (sea) {
        if (siege)
            params.push_back({"shore_z", gl::Param(float(water_z - 4))});
        else
            params.push_back({"shore_x", gl::Param(float(water_x + 4))});
    }
    Stage::ground(w3, 900, params);
    if (sea) {
        // The slab is 400 deep and centred 200 beyond the waterline, so its near edge falls right
        // on it.
        Geo wg;
        if (siege)
            wg.box("water", {0, 0.3f, float(water_z + 200)}, {900, 0.02f, 400});
        else
            wg.box("water", {float(water_x - 200), 0.3f, 0}, {400, 0.02f, 900});
        w3.root.add("Sea")->mesh = wg.commit({{"water", Mats::get_mat("water")}});
    }
    // Trees, rocks and dressing, clear of the field.
    const GroundMap* gmp = gm.get();
    // The null test comes before the widening: an empty rectangle grown by 6 on each side would
    // become a real 12 by 12 one around the origin and refuse good spots there. The water tests
    // below guard against the same thing.
    const QRectF ko = keep_out.isNull() ? QRectF() : keep_out.adjusted(-6, -6, 6, 6);
    // True means nothing may be placed at p. Rectangles and flags are captured by value, the map
    // by pointer.
    auto refuse = [=](const QVector3D& p) {
        const double x = p.x(), z = p.z();
        if (gmp->at(GroundMap::CLEAR, {x, z}) > 0.5) return true;
        if (std::abs(x) < 112 && z > -8 && z < 72) return true;
        if (siege && std::abs(x) < 110 && z > -80) return true;
        // This also covers the field camp's tents, around x -88 and z -36 to 36, which paint no
        // CLEAR of their own.
        if (!siege && std::abs(x) < 100 && std::abs(z) < 44) return true;
        if (!ko.isNull() && ko.contains(x, z)) return true;
        if (!water.isNull() && water.adjusted(-6, -6, 6, 6).contains(x, z)) return true;
        if (siege && sea && z > water_z - 6) return true;
        if (!siege && sea && x < water_x + 6) return true;
        return false;
    };
    Stage::scatter(w3, QRectF(-260, -200, 520, 380), 320, 50, refuse, seed);
    GroundDressOpts o;
    o.seed = int(seed);
    o.gmap = gm.get();
    o.look = look;
    o.cell = 2.3;
    o.big = 1.25;
    // Looser than the rule for trees, since low dressing may cover the fighting ground: in a siege
    // (0, 40) is refused to the scatter but allowed here. Only the castle's ground, the harbour
    // and the sea are kept free.
    o.keep_out = [=](const QVector3D& p) {
        const double x = p.x(), z = p.z();
        if (siege && std::abs(x) < 67.5 && z > -42 && z < 19.5) return true;
        if (!water.isNull() && water.adjusted(-1.5, -1.5, 1.5, 1.5).contains(x, z)) return true;
        if (sea && (siege ? z > water_z - 5 : x < water_x + 5)) return true;
        return false;
    };
    Ground::dress(&w3.root, QRectF(-124, -90, 248, 176), o);
    return gm;
}

} // namespace zz
