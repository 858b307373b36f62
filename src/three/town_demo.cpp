/*
 * Puts one settlement's model into a complete scene and renders it to an image. The state, either
 * the fixed sample or the caller's own, goes to build, which makes the model, lays the painted
 * town grounds or the castle grid around it, hands the node tree to the world and aims the camera.
 * shoot opens the offscreen renderer first, then runs build, renders and reads the pixels back.
 * After build the nodes belong to the world, while plots, gate and keep positions are still read
 * from the model.
 */
#include "three/town_demo.h"

#include <algorithm>
#include <cmath>

#include "battle/siege_castle.h"
#include "core/rng.h"
#include "three/gl/renderer.h"
#include "three/ground.h"
#include "three/stage.h"
#include "three/town_grounds.h"

namespace zz {

TownState TownDemo::sample_city(int level, int keep, int walls) {
    // The loop below runs to MAX_PLOTS, so this table must hold at least that many kinds: 25 now,
    // with house and farm repeated to fill it.
    static const char* kinds[] = {"house",      "farm",     "orchard", "dairy",    "hunter",
                                  "woodcutter", "quarry",   "mine",    "charcoal", "storehouse",
                                  "market",     "church",   "tavern",  "barracks", "range",
                                  "stables",    "workshop", "smithy",  "medtent",  "harbour",
                                  "house",      "house",    "house",   "farm",     "house"};
    TownState s;
    s.owner = "demo";
    for (int i = 0; i < TownBuilder::MAX_PLOTS; ++i)
        s.slots.push_back(Plot{kinds[i], level});
    s.keep = keep;
    s.walls = walls;
    s.towers = 8;
    s.moat = 3;
    s.pits = 3;
    s.oil = 3;
    s.c1 = QColor("#a0302a");
    s.c2 = QColor("#e8c860");
    return s;
}

void TownDemo::build(const TownState& s, const std::string& sid, bool castle, int detail, int view) {
    Mats::set_detail(detail);
    // A fresh world drops the nodes of an earlier build, so the same TownDemo can be built again.
    world = gl::World{};
    Stage::environment(world, false);
    TownOpts o;
    if (castle) {
        // castle_mesh draws the walls further down, so the model must leave out the settlement's
        // own or both would stand.
        o.castle = true;
        o.no_walls = true;
    }
    model = TownBuilder::build(s, sid, castle ? "siege" : "town", o);
    const std::vector<std::string> tags{"fertile"};
    if (castle) {
        Stage::ground(world, 4000, Ground::shader_part(Ground::region_look(tags)));
    } else {
        // The town in its grounds as the town screen shows it: roads, outskirts, trees, dressing.
        const Ground::Layout lay = TownGrounds::streets(model, s.keep);
        const std::uint32_t seed = TownBuilder::seed_of(sid);
        gmap = TownGrounds::paint(model, s, lay, seed);
        Stage::ground(world, 4000, TownGrounds::params(TownGrounds::roads(model, lay), &gmap, 4000, tags));
        TownGrounds::build(world.root.add("Surroundings"), model, s, gmap, seed, tags, false);
    }
    // This empties model.root: later code has to look nodes up through world.root, as shoot does.
    world.root.add(std::move(model.root));
    if (castle) {
        CastleLevels lv;
        // The grid gets at least a palisade: a settlement with walls 0 is laid out here as level
        // 1.
        lv.walls = std::max(1, s.walls);
        lv.towers = s.towers;
        lv.moat = s.moat;
        lv.pits = s.pits;
        lv.oil = s.oil;
        lv.keep = s.keep;
        SiegeCastle cas;
        Rng rng(TownBuilder::seed_of(sid));
        cas.setup(Zizuze::auto_layout(lv), lv.walls, rng, false);
        // Damage must be applied after setup has laid the cells and before castle_mesh reads them,
        // or the breaches would not show.
        cas.apply_damage(s.dmg, SiegeCastle::seed_for(sid), false);
        Geo g;
        TownBuilder::castle_mesh(g, cas, true);
        world.root.add("Castle")->mesh = TownBuilder::commit(g, s.c1, s.c2);
    }
    for (const TownModel::Fx& f : model.fx)
        Stage::smoke(&world.root, f.pos, f.kind == "steam" ? 6 : 12, false);
    const QRectF b = castle ? QRectF(-75, -70, 150, 115) : model.bounds;
    const QVector3D mid(float(b.center().x()), 0, float(b.center().y()));
    const double span = std::max(b.width(), b.height());
    cam.fov_deg = 50;
    cam.far_z = 5000;
    // A plot view of a model without plots, and any number not handled here, falls through to the
    // whole view.
    if (view == 1)
        cam.xf =
            Stage::cam_xf(castle ? QVector3D(0, 2, 10) : model.gate_pos + QVector3D(0, 2, -6), 0.5, -0.3, 42);
    else if (view == 2)
        cam.xf = Stage::cam_xf(model.keep_pos + QVector3D(0, 4, 0), 0.6, -0.35, 55);
    else if (view >= 4 && !model.plots.empty()) {
        // A plot seen from before its front, as from its street (or from the water).
        const auto& p = model.plots[std::min(std::size_t(view - 4), model.plots.size() - 1)];
        // The plot index is capped at the last plot: with 25 plots, view 40 shows plot 24.
        cam.xf = Stage::cam_xf(p.pos + QVector3D(0, 1.5f, 0), p.yaw + 0.5, -0.35, 17);
    } else if (view == 3)
        cam.xf =
            Stage::cam_xf(castle ? QVector3D(0, 0, -5) : mid, 0.0, -1.45, castle ? 130 : span * 1.1 + 20);
    else if (castle)
        cam.xf = Stage::cam_xf(QVector3D(0, 0, -8), 0.45, -0.55, 88);
    else
        cam.xf = Stage::cam_xf(mid, 0.45, -0.6, span * 0.85 + 16);
    // Runs 40 steps of 1/12, about 3.3 seconds, so that the smoke has had time to rise before the
    // picture.
    for (int i = 0; i < 40; ++i)
        world.advance(1.0 / 12);
}

// A batch counts its mesh once per drawn instance: 1000 triangles drawn 500 times add 500000. The
// cast comes before the product so that it is computed in 64 bits.
long long TownDemo::scene_triangles(gl::World& w) {
    long long n = 0;
    w.root.walk([&](gl::Node& node, const QMatrix4x4&) {
        if (!node.visible) return;
        if (node.mesh) n += node.mesh->triangle_count();
        if (node.multi && node.multi->mesh)
            n += (long long)(node.multi->mesh->triangle_count()) * node.multi->drawn();
    });
    return n;
}

QImage TownDemo::shoot(const TownState& s, const std::string& sid, bool castle, int detail, QSize size,
                       std::string* why, int view) {
    auto r = gl::Renderer::offscreen();
    if (!r->ok()) {
        if (why) *why = "no OpenGL 3.3";
        return {};
    }
    TownDemo d;
    d.build(s, sid, castle, detail, view);
    gl::View v;
    v.world = &d.world;
    v.cam = d.cam;
    v.size = size;
    v.ease_by_detail(detail);
    r->render(v);
    // The figures are gathered after render because the draw calls are only known then.
    if (why) {
        const gl::MeshPtr m = d.world.root.find("Buildings") ? d.world.root.find("Buildings")->mesh : nullptr;
        *why = "draws " + std::to_string(v.draw_calls) + ", plots " + std::to_string(d.model.plots.size()) +
               ", surfaces " + std::to_string(m ? m->surfaces.size() : 0) + ", triangles " +
               std::to_string(m ? m->triangle_count() : 0) + ", towers " +
               std::to_string(d.model.towers.size()) + ", scene triangles " +
               std::to_string(scene_triangles(d.world));
        for (const auto& p : d.model.plots)
            if (p.b == "harbour") *why += ", harbour " + std::to_string(p.i);
    }
    return r->read(v);
}

} // namespace zz
