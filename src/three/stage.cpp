/*
 * Supplies the pieces a 3D scene is put together from. The environment call rewrites a world's
 * sky, fog and lights, while the ground, scatter, smoke and fire calls hang new nodes under the
 * root or parent they are given. Materials, meshes and textures that many nodes use are built on
 * first use, kept in function statics and handed out as shared pointers. Random placement is
 * driven by a seed, so equal input gives an equal scene. The camera and ray helpers only compute
 * and touch no world.
 */
#include "three/stage.h"

#include <cmath>
#include <map>

#include "core/rng.h"
#include "three/geo.h"
#include "three/town.h"

namespace zz {

namespace {

// The channels stay as written in the hex string, without conversion to linear light, and alpha is
// 1. A caller that needs linear values converts them itself, as is done for the sun.
QVector4D srgb4(const char* hex) {
    const QColor c(hex);
    return {float(c.redF()), float(c.greenF()), float(c.blueF()), 1};
}

// One material per blend mode is made on the first request and then shared by all emitters, so a
// change to a returned material shows in every cloud or flame that uses it.
gl::MatPtr particle_mat(bool additive) {
    static gl::MatPtr smoke, fire;
    gl::MatPtr& m = additive ? fire : smoke;
    if (m) return m;
    m = std::make_shared<gl::Material>();
    m->unshaded = true;
    m->billboard = true;
    m->blend = additive ? gl::Material::Blend::Additive : gl::Material::Blend::Alpha;
    m->albedo_tex = Stage::soft_dot();
    return m;
}

// A surface's name doubles as its material key, so geometry built under a name is drawn with the
// material Mats holds for that name.
std::map<std::string, gl::MatPtr> mats_of(const Geo& g) {
    std::map<std::string, gl::MatPtr> m;
    for (const auto& [k, s] : g.surfs)
        m[k] = Mats::get_mat(k);
    return m;
}

// The trees of the country are those the town builder plants: a broadleaf (kind 0) or a pine.
gl::MeshPtr tree(float h, int kind) {
    Geo g;
    TownBuilder::_tree(g, {0, 0, 0}, h, kind);
    return g.commit(mats_of(g));
}

// Matrices act from right to left: the mesh is scaled, then turned about its own origin, then
// moved to p. With the translation last in effect, neither scale nor yaw shifts the spot.
QMatrix4x4 placed(const QVector3D& p, float yaw, float sc) {
    QMatrix4x4 m;
    m.translate(p);
    m *= Geo::yaw_xf(yaw);
    m.scale(sc);
    return m;
}

} // namespace

// Tilts the direction (0, 0, -1) about x, then turns it about y. A negative tilt points down: for
// -48 and 38 degrees y is -0.74, and the level part of length 0.67 splits into x -0.41 and z
// -0.53.
QVector3D Stage::beam(double ax_deg, double ay_deg) {
    const double ax = ax_deg * M_PI / 180, ay = ay_deg * M_PI / 180;
    const double y = std::sin(ax), z = -std::cos(ax);
    return QVector3D(float(z * std::sin(ay)), float(y), float(z * std::cos(ay))).normalized();
}

// The returned pointers refer into w itself. The sun pointer addresses an element of w.lights, so
// it goes stale when that vector is cleared or grows, which includes a second call on the same
// world.
Stage::Env Stage::environment(gl::World& w, bool evening) {
    gl::Environment& e = w.env;
    e.sky_top = srgb4(evening ? "#3f5791" : "#5d8cc4");
    e.sky_horizon = srgb4(evening ? "#f0bf8c" : "#c9dbe6");
    e.sky_curve = evening ? 0.09f : 0.15f;
    e.ground_horizon = srgb4(evening ? "#e2b488" : "#b8c4b8");
    e.ground_bottom = srgb4(evening ? "#8a7458" : "#4d5a40");
    e.sun_angle_max = 20;
    e.ambient_energy = 0.45f;
    e.exposure = 0.62f;
    e.white = 8.0f;
    e.fog = true;
    e.fog_color = srgb4(evening ? "#e0b48a" : "#b4c8da");
    e.fog_density = evening ? 0.0021f : 0.0011f;
    e.fog_sky_affect = evening ? 0.35f : 0.2f;
    e.adjust = true;
    e.saturation = 1.12f;
    e.contrast = 1.1f;
    // Dropping the earlier lights lets the call be repeated to switch between day and evening
    // without lights piling up.
    w.lights.clear();
    gl::Light sun;
    sun.dir = evening ? beam(-27, 58) : beam(-48, 38);
    sun.color = srgb4(evening ? "#ffc78a" : "#fff1d8");
    // The sun's colour is turned to linear here, and the fill's by gl::linear below, whereas the
    // sky and fog colours above are stored unconverted.
    sun.color = QVector4D(gl::srgb_to_linear(sun.color.x()), gl::srgb_to_linear(sun.color.y()),
                          gl::srgb_to_linear(sun.color.z()), 1);
    sun.energy = evening ? 1.45f : 1.25f;
    sun.shadows = true;
    sun.shadow_bias = 0.04f;
    sun.shadow_normal_bias = 1.2f;
    sun.splits = 4;
    sun.blend_splits = true;
    sun.shadow_distance = evening ? 420 : 260;
    gl::Light fill;
    fill.dir = beam(-30, -140);
    const QColor fc("#9fb6d8");
    fill.color = gl::linear(fc);
    fill.energy = evening ? 0.32f : 0.25f;
    fill.shadows = false;
    w.lights.push_back(sun);
    w.lights.push_back(fill);
    // The address is taken only after both lights are in, because a push_back may move the
    // elements. The sun has to be pushed first for index 0 to be right.
    return {&w.env, &w.lights[0]};
}

// Lays 16 squares of two triangles each, unindexed, centred on the origin at height 0. With size
// 4000 the squares are 1000 wide and run from -2000 to 2000.
gl::Node* Stage::ground(gl::World& w, double size,
                        const std::vector<std::pair<std::string, Mats::GroundValue>>& params) {
    // A square of side size, four subdivisions each way, facing up.
    gl::Surface s;
    const int n = 4;
    const float h = float(size / 2), step = float(size / n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x0 = -h + float(i) * step, x1 = x0 + step, z0 = -h + float(j) * step, z1 = z0 + step;
            // Clockwise seen from above: the renderer's front.
            const float q[6][2] = {{x0, z1}, {x1, z0}, {x1, z1}, {x0, z1}, {x0, z0}, {x1, z0}};
            for (const auto& p : q) {
                s.pos.insert(s.pos.end(), {p[0], 0, p[1]});
                s.nrm.insert(s.nrm.end(), {0, 1, 0});
                // The texture coordinates are the plane's own x and z, not 0..1, so a pattern
                // keeps its scale whatever the size of the plane.
                s.uv.insert(s.uv.end(), {p[0], p[1]});
            }
        }
    s.mat = Mats::ground_mat(params);
    auto mesh = std::make_shared<gl::Mesh>();
    mesh->surfaces.push_back(std::move(s));
    gl::Node* g = w.root.add("Ground");
    g->mesh = mesh;
    g->cast_shadow = false;
    return g;
}

// The order and the count matter: scatter draws a shape number from 0 to 3 and uses it as the
// index here.
const std::vector<gl::MeshPtr>& Stage::tree_meshes() {
    static const std::vector<gl::MeshPtr> t = {tree(6.5f, 0), tree(8.0f, 1), tree(5.0f, 0), tree(6.0f, 1)};
    return t;
}

gl::MeshPtr Stage::rock_mesh() {
    static gl::MeshPtr m = [] {
        Geo g;
        g.sphere("rock", {0, 0, 0}, {1.0f, 0.6f, 0.8f}, 7, 4);
        return g.commit({{"rock", Mats::get_mat("rock")}});
    }();
    return m;
}

// The area's left and right are x, its top and bottom z. All draws come from one generator, so a
// changed keep_out, count or extra draw shifts everything placed after it. n_trees counts the lead
// trees only; companions in clumps come on top.
void Stage::scatter(gl::World& w, const QRectF& area, int n_trees, int n_rocks,
                    const std::function<bool(const QVector3D&)>& keep_out, std::uint32_t seed) {
    Rng r(seed);
    std::vector<gl::Instance> shapes[4];
    // An empty keep_out function refuses nothing; calling it without this test would throw.
    auto refused = [&](const QVector3D& p) { return keep_out && keep_out(p); };
    int placed_n = 0;
    // The cap on tries ends the loop when keep_out refuses nearly everything. For 500 trees it
    // stops after 4000 tries, perhaps with fewer trees standing.
    for (int tries = 0; placed_n < n_trees && tries < 8 * n_trees; ++tries) {
        const QVector3D p(float(r.randf_range(area.left(), area.right())), 0,
                          float(r.randf_range(area.top(), area.bottom())));
        if (refused(p)) continue;
        const int shape = int(r.randi_range(0, 3));
        const float yaw = float(r.randf_range(0, 2 * M_PI)), sc = float(r.randf_range(0.75, 1.3));
        shapes[shape].push_back({gl::Xf34::from(placed(p, yaw, sc))});
        ++placed_n;
        if (r.chance(0.6)) {
            const int k = int(r.randi_range(1, 4));
            for (int c = 0; c < k; ++c) {
                // A companion stands up to 6 units away on each axis, so it may fall outside the
                // area. It is still put to keep_out, and a refused one is not tried again.
                const QVector3D q =
                    p + QVector3D(float(r.randf_range(-6, 6)), 0, float(r.randf_range(-6, 6)));
                if (refused(q)) continue;
                const int s2 = int(r.randi_range(0, 3));
                const float y2 = float(r.randf_range(0, 2 * M_PI)), sc2 = float(r.randf_range(0.7, 1.2));
                shapes[s2].push_back({gl::Xf34::from(placed(q, y2, sc2))});
            }
        }
    }
    for (int s = 0; s < 4; ++s) {
        // A shape that was never drawn gets no node, so no batch is added without instances.
        if (shapes[s].empty()) continue;
        auto mm = std::make_shared<gl::MultiMesh>();
        mm->mesh = tree_meshes()[size_t(s)];
        mm->instances = std::move(shapes[s]);
        gl::Node* n = w.root.add("Trees" + std::to_string(s));
        n->multi = mm;
    }
    std::vector<gl::Instance> rocks;
    // Here n_rocks counts attempts: a refused point is skipped without a replacement. The rocks
    // sit 0.2 below ground level so that they look bedded in.
    for (int i = 0; i < n_rocks; ++i) {
        const QVector3D p(float(r.randf_range(area.left(), area.right())), -0.2f,
                          float(r.randf_range(area.top(), area.bottom())));
        if (refused(p)) continue;
        const float yaw = float(r.randf_range(0, 2 * M_PI));
        const float sx = float(r.randf_range(0.4, 1.6)), sy = float(r.randf_range(0.4, 1.2)),
                    sz = float(r.randf_range(0.4, 1.6));
        QMatrix4x4 m;
        m.translate(p);
        // Unlike in placed, the turn acts on the mesh first and the uneven scale follows along the
        // world axes. Swapping the two lines would change the rocks' shapes.
        m.scale(sx, sy, sz);
        m *= Geo::yaw_xf(yaw);
        rocks.push_back({gl::Xf34::from(m)});
    }
    if (!rocks.empty()) {
        auto mm = std::make_shared<gl::MultiMesh>();
        mm->mesh = rock_mesh();
        mm->instances = std::move(rocks);
        w.root.add("Rocks")->multi = mm;
    }
}

gl::Node* Stage::smoke(gl::Node* parent, const QVector3D& pos, int amount, bool dark) {
    auto e = std::make_shared<gl::Emitter>();
    e->amount = amount;
    e->lifetime = 4.5f;
    e->direction = QVector3D(0.25f, 1, 0.1f);
    e->spread_deg = 12;
    e->gravity = QVector3D(0.35f, 0.5f, 0.1f);
    e->speed_min = 0.6f;
    e->speed_max = 1.2f;
    e->scale_min = 0.6f;
    e->scale_max = 1.2f;
    e->grow = QVector2D(0.4f, 2.6f);
    e->quad_size = QVector2D(1.6f, 1.6f);
    const QVector3D c = dark ? QVector3D(0.35f, 0.33f, 0.32f) : QVector3D(0.82f, 0.80f, 0.78f);
    auto lin = [](const QVector3D& v) {
        return QVector3D(gl::srgb_to_linear(v.x()), gl::srgb_to_linear(v.y()), gl::srgb_to_linear(v.z()));
    };
    const QVector3D l = lin(c);
    // Alpha is 0 at both ends of the ramp, so puffs neither pop in nor vanish abruptly. The peak
    // comes at 0.15 of the 4.5 s life, about 0.7 s after birth.
    e->ramp = {{0.0f, QVector4D(l, 0)}, {0.15f, QVector4D(l, 0.55f)}, {1.0f, QVector4D(l, 0)}};
    e->mat = particle_mat(false);
    // The seed follows from x and z, so a plume repeats exactly at the same place. The absolute
    // value is needed because converting a negative float to unsigned is undefined. For x -10.5
    // and z -6 the sum is -1477.5, which gives 1477 + 7 = 1484.
    e->seed = std::uint32_t(std::abs(pos.x() * 131 + pos.z() * 17)) + 7u;
    gl::Node* n = parent->add("Smoke");
    n->xf.translate(pos);
    n->emitter = e;
    n->cast_shadow = false;
    return n;
}

// Adds two siblings under parent, the flame and a dark plume 1.5 times size above it, but returns
// only the flame. Whoever removes the fire has to find the smoke separately.
gl::Node* Stage::fire(gl::Node* parent, const QVector3D& pos, double size) {
    auto e = std::make_shared<gl::Emitter>();
    e->amount = 18;
    e->lifetime = 0.9f;
    e->direction = QVector3D(0, 1, 0);
    e->spread_deg = 18;
    e->gravity = QVector3D(0, 2, 0);
    e->speed_min = 0.5f;
    e->speed_max = 1.6f;
    e->sphere_radius = float(0.6 * size);
    e->quad_size = QVector2D(float(size), float(size));
    e->ramp = {{0.0f, QVector4D(1.0f, 0.85f, 0.4f, 0.9f)},
               {0.4f, QVector4D(1.0f, 0.45f, 0.12f, 0.8f)},
               {1.0f, QVector4D(0.4f, 0.1f, 0.05f, 0.0f)}};
    // Only the colour channels go to linear light; alpha is a coverage and stays as it is.
    for (auto& [t, c] : e->ramp)
        c = QVector4D(gl::srgb_to_linear(c.x()), gl::srgb_to_linear(c.y()), gl::srgb_to_linear(c.z()), c.w());
    e->mat = particle_mat(true);
    e->seed = std::uint32_t(std::abs(pos.x() * 71 + pos.z() * 13)) + 3u;
    gl::Node* n = parent->add("Fire");
    n->xf.translate(pos);
    n->emitter = e;
    n->cast_shadow = false;
    smoke(parent, pos + QVector3D(0, float(1.5 * size), 0), 10, true);
    return n;
}

gl::TexPtr Stage::soft_dot() {
    static gl::TexPtr t = [] {
        auto t = std::make_shared<gl::Texture>();
        t->w = t->h = 32;
        t->rgba.resize(32 * 32 * 4);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The centre 15.5 lies midway between the pixels 0 and 31. In the corners the
                // distance is about 1.41, so the clamp below is what keeps their alpha at 0.
                const double d = std::hypot(x - 15.5, y - 15.5) / 15.5;
                const double a = std::clamp(1 - d, 0.0, 1.0);
                // Smoothstep flattens the fall-off at the centre and the rim. Halfway out a is
                // 0.5, al is 0.5, and the alpha byte is 128.
                const double al = a * a * (3 - 2 * a);
                std::uint8_t* p = &t->rgba[size_t(y * 32 + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = std::uint8_t(std::lround(al * 255));
            }
        return t;
    }();
    return t;
}

// Each variant is drawn once and cached. Its generator is seeded from v alone, so the image does
// not depend on which variants were asked for before.
gl::TexPtr Stage::splat(int v) {
    static std::map<int, gl::TexPtr> cache;
    if (auto it = cache.find(v); it != cache.end()) return it->second;
    // The LL suffix carries the product in 64 bits; in a 32-bit int it would overflow once v
    // passes 20505.
    Rng r(std::uint64_t(7919 + 104729LL * v));
    struct Blob {
        double x, y, rad;
    };
    std::vector<Blob> blobs{{0, 0, 0.62}};
    auto ring = [&](double d0, double d1, double r0, double r1) {
        for (int i = 0; i < 7; ++i) {
            // Angle, distance and radius are drawn in this fixed order, and the two ring calls
            // below also follow one another on the same generator. Reordering any of them changes
            // every variant.
            const double th = r.randf_range(0, 2 * M_PI), d = r.randf_range(d0, d1),
                         rad = r.randf_range(r0, r1);
            blobs.push_back({std::cos(th) * d, std::sin(th) * d, rad});
        }
    };
    // The first ring overlaps the central blob and makes its outline uneven; the second sets small
    // drops further out.
    ring(0.25, 0.5, 0.26, 0.44);
    ring(0.66, 0.84, 0.06, 0.13);
    auto t = std::make_shared<gl::Texture>();
    t->w = t->h = 64;
    t->rgba.resize(64 * 64 * 4);
    t->mipmaps = true;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double px = (x + 0.5) / 32.0 - 1, py = (y + 0.5) / 32.0 - 1;
            double f = 0;
            for (const Blob& b : blobs) {
                // q is the squared distance over the squared radius, so a blob adds 1 at its
                // centre and 1/4 at its radius. Summing the blobs makes near ones melt together.
                const double q = ((px - b.x) * (px - b.x) + (py - b.y) * (py - b.y)) / (b.rad * b.rad);
                f += 1 / (1 + 3 * q * q);
            }
            // Fades the field over the outer tenth of the square, so blobs that reach the border
            // are not cut off in a straight line. At the outermost pixels the factor is about
            // 0.16.
            f *= std::clamp(10 * (1 - std::max(std::abs(px), std::abs(py))), 0.0, 1.0);
            // A field of 0.5 or less is clear and 0.86 or more is solid, with a smooth rim
            // between.
            const double e = std::clamp((f - 0.5) / 0.36, 0.0, 1.0), a = e * e * (3 - 2 * e);
            std::uint8_t* p = &t->rgba[size_t(y * 64 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = std::uint8_t(std::lround(a * 255));
        }
    cache[v] = t;
    return t;
}

// Angles are in radians. Yaw 0 puts the camera on the +z side of the target, and a negative pitch
// lifts it above: pitch -0.38 at distance 78 gives a height of about 29 over the target.
QMatrix4x4 Stage::cam_xf(const QVector3D& target, double yaw, double pitch, double distance) {
    const QVector3D d(float(std::sin(yaw) * std::cos(pitch)), float(-std::sin(pitch)),
                      float(std::cos(yaw) * std::cos(pitch)));
    gl::Camera c;
    c.look_at(target + d * float(distance), target);
    return c.xf;
}

// Solves o.y + t * d.y = h for t. From height 10 with d.y -0.5 and h 0, t is 20. There is no
// result when the ray is almost level, where the division would blow up, or when the plane lies
// behind the ray's start.
std::optional<QVector3D> Stage::ground_hit(const gl::Camera& cam, QPointF screen, QSize viewport, double h) {
    const auto [o, d] = cam.ray(screen, viewport);
    if (std::abs(d.y()) < 0.0001f) return std::nullopt;
    const float t = (float(h) - o.y()) / d.y();
    if (t < 0) return std::nullopt;
    return o + d * t;
}

} // namespace zz
