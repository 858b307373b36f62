/*
 * Assembles a complete sample scene and can render it to an image. The build step paints the
 * ground map first, because the ground's parameters, the dressing and the tree placement all draw
 * on it. Cottages, farmland, trees, smoke and fire are then hung under the world's root, and the
 * camera is set last. The shoot step makes its own scene and offscreen renderer, so it needs no
 * prior call.
 */
#include "three/stage_demo.h"

#include <cmath>

#include "three/geo.h"
#include "three/gl/renderer.h"
#include "three/stage.h"

namespace zz {

namespace {

// All four cottages go into one Geo and come out as a single mesh, with surfaces grouped by
// material name rather than by house.
gl::MeshPtr cottages() {
    Geo g;
    struct C {
        float x, z, yaw, w, d;
        const char* wall;
        const char* roof;
    };
    const C list[] = {{-14, -6, 0.1f, 7, 5, "plaster", "thatch"},
                      {-2, -10, -0.05f, 8, 5.5f, "plaster_y", "thatch_d"},
                      {11, -5, 0.25f, 6.5f, 5, "plaster_w", "thatch"},
                      {4, 8, 1.5f, 6, 4.5f, "stone", "slate"}};
    for (const C& c : list) {
        const QMatrix4x4 saved = g.xf;
        QMatrix4x4 local;
        local.translate(c.x, 0, c.z);
        local *= Geo::yaw_xf(c.yaw);
        // Boxes and roofs are given in the cottage's own coordinates and placed through g.xf.
        // Restoring the saved transform at the end of the pass keeps one cottage's offset from
        // adding to the next.
        g.xf = saved * local;
        g.box(c.wall, {0, 0, 0}, {c.w, 2.6f, c.d}, "-");
        g.box("wood_d", {-c.w / 2 + 0.1f, 0, 0}, {0.2f, 2.6f, 0.2f}, "");
        g.box("wood_d", {0, 0, c.d / 2 + 0.02f}, {1.0f, 1.9f, 0.08f}, "");
        // The roof's base height 2.6 repeats the wall height above; the two have to change
        // together or a gap opens.
        g.gable_roof(c.roof, {0, 2.6f, 0}, c.w, c.d, 2.4f, 0.35f, c.wall);
        g.box("stone", {c.w / 2 - 1.0f, 3.2f, 0}, {0.7f, 2.2f, 0.7f});
        g.xf = saved;
    }
    std::map<std::string, gl::MatPtr> mats;
    for (const auto& [k, s] : g.surfs)
        mats[k] = Mats::get_mat(k);
    return g.commit(mats);
}

} // namespace

// Five rows, z from -18 to 32 in steps of 12.5, times six columns give 30 plots. The kinds repeat
// every 12 plots and include an empty one.
Ground::TownModel StageDemo::sample_town() {
    Ground::TownModel t;
    t.bounds = QRectF(-45, -50, 90, 100);
    t.gate_pos = QPointF(0, 50);
    t.keep_pos = QPointF(0, -36);
    static const char* kinds[] = {"house",      "farm",  "market",   "church", "tavern",     "smithy",
                                  "storehouse", "dairy", "barracks", "",       "woodcutter", "stables"};
    int k = 0;
    for (double z = -18; z <= 38; z += 12.5)
        for (double x : {-34.0, -22.0, -10.0, 10.0, 22.0, 34.0}) {
            Ground::Plot p;
            p.pos = QVector3D(float(x), 0, float(z));
            p.yaw = x < 0 ? M_PI / 2 : -M_PI / 2;
            p.b = kinds[k % 12];
            // Mixes in unbuilt plots: k = 3 gives level 0, k = 4 gives 1 + 4 % 3 = 2. Other levels
            // run from 1 to 3.
            p.l = k % 7 == 3 ? 0 : 1 + k % 3;
            t.plots.push_back(p);
            ++k;
        }
    for (double x : {-45.0, 45.0})
        for (double z : {-50.0, 50.0})
            t.towers.emplace_back(x, z);
    return t;
}

// May be called again, since the world is replaced and the map set up afresh. The detail level is
// set before the first material is fetched. The closing loop advances 5 s in all, longer than the
// smoke's life of 4.5 s, so a still picture shows full plumes.
void StageDemo::build(int detail, bool evening, int trees) {
    Mats::set_detail(detail);
    world = gl::World{};
    Stage::environment(world, evening);
    // The hamlet's ground: plots, a lane, the outskirts' fields and pond.
    gmap.setup(QRectF(-120, -90, 240, 200), 1.0);
    std::vector<Ground::Plot> plots;
    // These positions and yaws repeat the list in cottages(); moving a house means changing both,
    // or its worn ground stays behind.
    const float px[] = {-14, -2, 11, 4}, pz[] = {-6, -10, -5, 8}, py[] = {0.1f, -0.05f, 0.25f, 1.5f};
    for (int i = 0; i < 4; ++i)
        plots.push_back({QVector3D(px[i], 0, pz[i]), py[i], i == 3 ? "smithy" : "house", 1});
    Ground::paint_plots(gmap, plots);
    const QRectF hamlet(-25, -22, 50, 40);
    const Ground::Plan plan = Ground::outskirts_plan(hamlet, QPointF(0, 18), 0, 7);
    Ground::paint_outskirts(gmap, plan);
    const std::vector<std::array<double, 4>> roads = {{0, -90, 0, 110}, {-120, 14, 0, 16}};
    Ground::clear_roads(gmap, roads, 3.2);
    gmap.seg(GroundMap::EARTH, {-3, 20}, {3, 60}, 1.4, 0.9, 1.2);
    const Ground::Look look = Ground::region_look({"hills", "fertile"});
    auto params = Ground::shader_part(look);
    // The list is padded with zeros to ten entries, and road_count says how many are real. More
    // than ten roads would write past its end.
    std::vector<QVector4D> rl(10, QVector4D(0, 0, 0, 0));
    for (size_t i = 0; i < roads.size(); ++i)
        rl[i] = QVector4D(float(roads[i][0]), float(roads[i][1]), float(roads[i][2]), float(roads[i][3]));
    // The map goes in by address, not as a copy, as it does for the dressing below.
    params.push_back({"gmap", &gmap});
    params.push_back({"roads", gl::Param(rl)});
    params.push_back({"road_count", gl::Param(int(roads.size()))});
    params.push_back({"road_w", gl::Param(3.2f)});
    params.push_back({"trample", gl::Param(0.0f)});
    Stage::ground(world, 4000, params);
    // Cottages, the farmland, the dressing.
    gl::Node* town = world.root.add("Hamlet");
    town->mesh = cottages();
    Ground::build_outskirts(&world.root, plan, 7);
    GroundDressOpts o;
    o.seed = 7;
    o.gmap = &gmap;
    o.look = look;
    gl::Node* dn = Ground::dress(&world.root, QRectF(-60, -45, 130, 110), o);
    dress_items = 0;
    // Counts instances, not nodes, and relies on each child of the dressing node carrying a batch.
    for (auto& c : dn->children)
        dress_items += int(c->multi->instances.size());
    // Trees and rocks round about, clear of the hamlet and its fields.
    const GroundMap* gm = &gmap;
    Stage::scatter(
        world, QRectF(-260, -260, 520, 520), trees, 60,
        [gm](const QVector3D& p) {
            // Keeps a strip 8 wide free along the road at x = 0, also where it runs beyond the box
            // tested below.
            if (std::abs(p.x()) < 4 && p.z() > -95) return true;
            // Inside this box a point is refused if the map marks it clear or if it lies within 80
            // of (0, 20). At (84, 20) the distance is 84, so the map alone decides. Beyond the
            // box, only the road strip refuses.
            if (p.x() > -75 && p.x() < 85 && p.z() > -40 && p.z() < 120)
                return gm->at(GroundMap::CLEAR, {p.x(), p.z()}) > 0.0f || std::hypot(p.x(), p.z() - 20) < 80;
            return false;
        },
        11);
    Stage::smoke(&world.root, QVector3D(-10.5f, 6.0f, -6), 14);
    Stage::fire(&world.root, QVector3D(7, 0.1f, 14), 1.0);
    cam.fov_deg = 55;
    cam.far_z = 5000;
    cam.xf = Stage::cam_xf(QVector3D(0, 0, 12), 0.55, -0.38, 78);
    // Let the particles fill their lives.
    for (int i = 0; i < 60; ++i)
        world.advance(1.0 / 12);
}

// Returns a null image when the renderer can't start. The why pointer may be null; otherwise it
// receives the reason for failure or, after a success, the draw counts, which are read only once
// render has run.
QImage StageDemo::shoot(int detail, bool evening, QSize size, std::string* why, bool close) {
    auto r = gl::Renderer::offscreen();
    if (!r->ok()) {
        if (why) *why = "no OpenGL 3.3";
        return {};
    }
    StageDemo d;
    d.build(detail, evening);
    gl::View v;
    v.world = &d.world;
    v.cam = d.cam;
    // Changes the view's copy of the camera and leaves the scene's own as built.
    if (close) v.cam.xf = Stage::cam_xf(QVector3D(-6, 0, 14), 0.9, -0.2, 16);
    v.size = size;
    v.ease_by_detail(detail);
    r->render(v);
    if (why)
        *why = "draws " + std::to_string(v.draw_calls) + ", shadow draws " + std::to_string(v.shadow_draws) +
               ", dressing " + std::to_string(d.dress_items);
    return r->read(v);
}

} // namespace zz
