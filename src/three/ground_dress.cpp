// The region look, the vegetation prototypes and their batches, and the dressing of an area.
#include <algorithm>
#include <cmath>

#include "core/hash.h"
#include "three/geo.h"
#include "three/ground.h"

namespace zz {

// Scatters plants and stones over a rectangle of ground so that they agree with the colours
// painted there. Region tags choose a Look, which feeds both the shader parameters and the
// scattering. dress_items walks a jittered grid, asks the painted noise and the ground map what
// each spot is like, and collects transforms and tints by kind. dress then turns each list into
// one instanced node, whose prototype mesh is built on first use and kept for later calls. Random
// choices come from seeded generators, so equal inputs give equal layouts.
const QVector3D Ground::GRASS_A(0.3f, 0.44f, 0.17f);
const QVector3D Ground::GRASS_B(0.43f, 0.52f, 0.22f);
// With the two above, these equal the fallbacks Paint uses in ground_bake.cpp for unset grass_a,
// grass_b and dry, so a change here needs the same change there.
const QVector3D Ground::DRY(0.62f, 0.6f, 0.33f);

namespace {

constexpr double TAU = 2 * M_PI;

// Floor, not truncation, keeps the result in [0, 1) for negative input too: -0.25 gives 0.75.
double frac(double x) {
    return x - std::floor(x);
}

// The double counterpart of smooth() in ground_bake.cpp; e0 and e1 must differ, as their
// difference is the divisor.
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

bool has(const std::vector<std::string>& tags, const char* t) {
    return std::find(tags.begin(), tags.end(), t) != tags.end();
}

QVector3D mixv(const QVector3D& a, const QVector3D& b, double t) {
    return a + (b - a) * float(t);
}

// One blade of a plant: u carries the part code, v the height fraction.
void blade(Geo& g, QVector3D base, double a, double lean, double wd, double hh, float part, double bend = 0,
           float y0 = 0, float y1 = 1) {
    // Angles are in radians. The blade leans towards `out`, and `side` lies across it at half the
    // width, so the base is `wd` wide.
    const QVector3D out(float(std::cos(a)), 0, float(std::sin(a)));
    const QVector3D side = QVector3D(-out.z(), 0, out.x()) * float(wd / 2);
    // A straight blade is one triangle. `hh` is its length along the lean, so the tip stands only
    // hh·cos(lean) high.
    if (bend <= 0) {
        const QVector3D tip =
            base + out * float(hh * std::sin(lean)) + QVector3D(0, float(hh * std::cos(lean)), 0);
        g.tri("p", base - side, base + side, tip, {part, y0}, {part, y0}, {part, y1});
        return;
    }
    // A bent blade kinks at 55% of its length, where it has narrowed to 60% of its width; the
    // other 45% goes on at lean + bend, so the total length is still `hh`.
    const QVector3D mid =
        base + out * float(0.55 * hh * std::sin(lean)) + QVector3D(0, float(0.55 * hh * std::cos(lean)), 0);
    const QVector3D tip = mid + out * float(0.45 * hh * std::sin(lean + bend)) +
                          QVector3D(0, float(0.45 * hh * std::cos(lean + bend)), 0);
    // The height fraction at the kink uses the same 55%, so it runs evenly along the blade: y0 = 0
    // and y1 = 1 give 0.55.
    const float ym = y0 + 0.55f * (y1 - y0);
    g.quad("p", base - side, base + side, mid + side * 0.6f, mid - side * 0.6f, {part, y0}, {part, y0},
           {part, ym}, {part, ym});
    g.tri("p", mid - side * 0.6f, mid + side * 0.6f, tip, {part, ym}, {part, ym}, {part, y1});
}

// Four triangles form a shallow tilted cap around a raised centre. The rim stands 0.45·r above `c`
// on the side facing `a` and as much below it on the opposite side.
void blossom(Geo& g, QVector3D c, double r, double a, float part = 1) {
    const QVector3D top = c + QVector3D(0, float(0.12 * r), 0);
    auto rim = [&](double ang) {
        return c + QVector3D(float(std::cos(ang) * r), float(std::cos(ang - a) * 0.45 * r),
                             float(std::sin(ang) * r));
    };
    for (int k = 0; k < 4; ++k) {
        const double a0 = a + k * M_PI / 2, a1 = a + (k + 1) * M_PI / 2;
        g.tri("p", top, rim(a1), rim(a0), {part, 1}, {part, 1}, {part, 1});
    }
}

QVector3D out_at(double a, double d) {
    return {float(std::cos(a) * d), 0, float(std::sin(a) * d)};
}

// The generator is seeded from the kind's name, so each kind has one fixed shape. Adding or
// reordering a draw reshapes what follows within that kind only. An unknown name matches no branch
// and commits an empty Geo.
gl::MeshPtr build_proto(const std::string& kind) {
    Geo g;
    Rng r(std::uint64_t(text_hash(kind)) + 77);
    // Draws go into named variables first because C++ leaves the evaluation order of a call's
    // arguments open; two draws inside one call could swap between compilers.
    auto d = [&](double lo, double hi) { return r.randf_range(lo, hi); };
    if (kind == "tuft") {
        for (int k = 0; k < 7; ++k) {
            // Blades are a seventh of a turn apart, about 0.90 rad, and the jitter moves two
            // neighbours together by at most 0.6, so they never swap places or leave a wide gap.
            const double a = TAU * k / 7 + d(-0.3, 0.3);
            const double lean = d(0.15, 0.6), wd = d(0.07, 0.11), len = d(0.22, 0.4);
            blade(g, out_at(a, 0.04), a, lean, wd, len, 0);
        }
    } else if (kind == "tussock") {
        for (int k = 0; k < 10; ++k) {
            const double a = TAU * k / 10 + d(-0.25, 0.25);
            const double lean = d(0.12, 0.5), wd = d(0.08, 0.12), len = d(0.45, 0.78), bend = d(0.3, 0.8);
            blade(g, out_at(a, 0.07), a, lean, wd, len, 0, bend);
        }
        for (int k = 0; k < 3; ++k) {
            const double a = d(0, TAU), ht = d(0.72, 0.9);
            // The head starts 0.08 below `top` and so overlaps the stalk: with ht = 0.8 the
            // stalk's tip is at radius 0.14 and height 0.79, and the head's foot at 0.12 and 0.72.
            const QVector3D top = out_at(a, 0.12) + QVector3D(0, float(ht), 0);
            blade(g, out_at(a, 0.03), a, 0.14, 0.03, ht, 0.5f, 0, 0.2f, 0.8f);
            blade(g, top - QVector3D(0, 0.08f, 0), a, 0.2, 0.07, 0.2, 0.5f, 0, 0.9f, 1.0f);
        }
    } else if (kind == "flower") {
        for (int k = 0; k < 4; ++k) {
            const double a = d(0, TAU), bo = d(0.03, 0.2), hh = d(0.2, 0.34);
            const QVector3D base = out_at(a, bo);
            blade(g, base, a, 0.12, 0.035, hh, 0.5f);
            const double rad = d(0.065, 0.085);
            // The centre sits on the stem's tip: for the stem's lean of 0.12, the sine is nearly
            // 0.12 and the cosine nearly 1.
            blossom(g,
                    base +
                        QVector3D(float(0.12 * hh * std::cos(a)), float(hh), float(0.12 * hh * std::sin(a))),
                    rad, a);
        }
        for (int k = 0; k < 3; ++k)
            blade(g, {0, 0, 0}, d(0, TAU), 0.9, 0.09, 0.16, 0.5f);
    } else if (kind == "reed") {
        for (int k = 0; k < 7; ++k) {
            const double a = d(0, TAU), bo = d(0, 0.22), lean = d(0.04, 0.22), len = d(0.9, 1.5),
                         bend = d(0.1, 0.5);
            blade(g, out_at(a, bo), a, lean, 0.07, len, 0, bend);
        }
        for (int k = 0; k < 2; ++k) {
            const double a = d(0, TAU), hh = d(1.2, 1.5);
            const QVector3D base = out_at(a, 0.1);
            blade(g, base, a, 0.05, 0.035, hh, 0, 0, 0, 0.8f);
            const QVector3D hp = base + QVector3D(float(0.05 * hh * std::cos(a)), float(0.8 * hh),
                                                  float(0.05 * hh * std::sin(a)));
            // Two upright blades at right angles keep the head visible from any side. With hh from
            // 1.2 to 1.5 it starts at 0.96 to 1.2 and ends at 1.22 to 1.46.
            blade(g, hp, a, 0, 0.09, 0.26, 0.5f, 0, 0.9f, 1.0f);
            blade(g, hp, a + M_PI / 2, 0, 0.09, 0.26, 0.5f, 0, 0.9f, 1.0f);
        }
    } else if (kind == "wheat") {
        for (int k = 0; k < 5; ++k) {
            const double a = d(0, TAU), bo = d(0.02, 0.14), hh = d(0.55, 0.75), lean = d(0.03, 0.2);
            const QVector3D base = out_at(a, bo);
            blade(g, base, a, lean, 0.045, hh, 0, 0, 0, 0.7f);
            // The ear starts 0.04 below the stalk's tip so that no gap shows between them; its two
            // blades lean a quarter turn apart.
            const QVector3D tip =
                base + out_at(a, hh * std::sin(lean)) + QVector3D(0, float(hh * std::cos(lean) - 0.04), 0);
            blade(g, tip, a, lean + 0.25, 0.085, 0.2, 0.5f, 0, 0.8f, 1.0f);
            blade(g, tip, a + M_PI / 2, lean + 0.25, 0.085, 0.2, 0.5f, 0, 0.8f, 1.0f);
        }
    } else if (kind == "greens") {
        for (int k = 0; k < 6; ++k) {
            const double a = TAU * k / 6 + d(-0.3, 0.3), lean = d(0.7, 1.15), len = d(0.2, 0.3);
            blade(g, {0, 0, 0}, a, lean, 0.2, len, 0, 0, 0.25f, 1.0f);
        }
    } else if (kind == "pebble") {
        // The centre is barely above the ground plane, so nearly half the stone is sunk and no gap
        // shows beneath it.
        g.sphere("rock", {0, 0.02f, 0}, {0.5f, 0.3f, 0.4f}, 6, 3);
    } else if (kind == "pebble_d") {
        g.sphere("rock_d", {0, 0.02f, 0}, {0.42f, 0.34f, 0.5f}, 5, 3);
    } else if (kind == "bush") {
        g.sphere("foliage", {0, 0.55f, 0}, {0.85f, 0.65f, 0.8f}, 7, 4);
        g.sphere("foliage_d", {0.55f, 0.42f, 0.25f}, {0.6f, 0.48f, 0.55f}, 6, 4);
        g.sphere("foliage", {-0.5f, 0.36f, -0.3f}, {0.5f, 0.42f, 0.5f}, 6, 4);
    } else if (kind == "bramble") {
        g.sphere("foliage_d", {0, 0.38f, 0}, {0.9f, 0.46f, 0.7f}, 7, 4);
        g.sphere("foliage_y", {0.5f, 0.3f, -0.35f}, {0.5f, 0.36f, 0.45f}, 6, 4);
        for (int k = 0; k < 5; ++k)
            g.sphere("apple",
                     {float(0.6 * std::cos(1.9 * k)), float(0.5 + 0.1 * std::sin(5.7 * k)),
                      float(0.45 * std::sin(1.9 * k))},
                     {0.05f, 0.05f, 0.05f}, 4, 2);
    } else if (kind == "heather") {
        g.sphere("heather", {0, 0.02f, 0}, {0.52f, 0.3f, 0.46f}, 6, 3);
        g.sphere("heather", {0.3f, 0, 0.22f}, {0.3f, 0.22f, 0.3f}, 5, 3);
    } else if (kind == "hedge") {
        for (int k = 0; k < 5; ++k)
            g.sphere(k % 2 == 0 ? "foliage_d" : "foliage",
                     {float(-1.8 + 0.9 * k), float(0.62 + 0.07 * std::sin(2.3 * k)),
                      float(0.06 * std::cos(1.7 * k))},
                     {0.66f, float(0.72 + 0.08 * std::cos(1.3 * k)), 0.56f}, 6, 4);
        for (float x : {-1.5f, 0.0f, 1.5f})
            g.box("wood_d", {x, 0, 0}, {0.08f, 1.0f, 0.08f}, "-");
    } else if (kind == "duck") {
        g.sphere("canvas", {0, 0.1f, 0}, {0.2f, 0.12f, 0.13f}, 6, 3);
        g.sphere("canvas", {0.17f, 0.22f, 0}, {0.07f, 0.07f, 0.06f}, 5, 3);
        g.box("gold", {0.24f, 0.2f, 0}, {0.08f, 0.03f, 0.05f});
    }
    // Blades and blossoms are filed under surface "p", which takes the kind's own tuft material;
    // other surface names are looked up among the shared materials.
    std::map<std::string, gl::MatPtr> mats;
    for (const auto& [k, s] : g.surfs)
        mats[k] = k == "p" ? Ground::tuft_mat(kind) : Mats::get_mat(k);
    return g.commit(mats);
}

} // namespace

// The first entry of `order` found among the tags wins, whatever the order of the tags themselves:
// {"forest", "moor"} gives the moor look. With no match the Look keeps its defaults.
Ground::Look Ground::region_look(const std::vector<std::string>& tags) {
    Look l;
    const char* order[] = {"moor", "mountains", "marsh", "hills", "forest"};
    const char* tag = nullptr;
    for (const char* t : order)
        if (has(tags, t)) {
            tag = t;
            break;
        }
    const std::string t = tag ? tag : "";
    if (t == "moor") {
        l.grass_a = {0.31f, 0.43f, 0.18f};
        l.grass_b = {0.45f, 0.52f, 0.23f};
        l.dry = {0.63f, 0.57f, 0.33f};
        l.flowers = 0.5;
        l.heath = 1.0;
        l.stones = 2.2;
        // `flowers` goes to the shader through shader_part, while `flowers_` scales the flowers
        // that dress_items places, so the two are set separately.
        l.flowers_ = 0.5;
    } else if (t == "mountains") {
        l.grass_a = {0.29f, 0.41f, 0.2f};
        l.grass_b = {0.42f, 0.5f, 0.26f};
        l.dry = {0.58f, 0.57f, 0.4f};
        l.heath = 0.45;
        l.stones = 2.6;
        l.flowers_ = 0.7;
    } else if (t == "marsh") {
        l.grass_a = {0.25f, 0.4f, 0.19f};
        l.grass_b = {0.37f, 0.5f, 0.24f};
        l.dry = {0.55f, 0.56f, 0.32f};
        l.flowers = 0.7;
        l.stones = 0.5;
        l.reeds = 1.0;
    } else if (t == "hills") {
        l.grass_b = {0.45f, 0.53f, 0.25f};
        l.stones = 1.7;
    } else if (t == "forest") {
        l.grass_a = {0.27f, 0.42f, 0.17f};
        l.grass_b = {0.39f, 0.51f, 0.21f};
        l.bushes = 1.8;
    }
    // This runs after the region's own values and replaces them: a fertile marsh gets `flowers`
    // 1.25 instead of 0.7. It checks the tags, not the chosen region, so a moor or mountains tag
    // blocks it.
    if (has(tags, "fertile") && !has(tags, "moor") && !has(tags, "mountains")) {
        l.flowers = 1.25;
        l.flowers_ = 1.3;
    }
    return l;
}

// The names must match what the shader side looks up, and the casts matter: Paint takes `heath`
// only when the parameter holds a float, and otherwise falls back to its default.
std::vector<std::pair<std::string, Mats::GroundValue>> Ground::shader_part(const Look& l) {
    return {{"grass_a", gl::Param(l.grass_a)},
            {"grass_b", gl::Param(l.grass_b)},
            {"dry", gl::Param(l.dry)},
            {"flowers", gl::Param(float(l.flowers))},
            {"heath", gl::Param(float(l.heath))}};
}

// The factor is applied after conversion, so `k` scales linear light; nothing is clamped, and a
// bright colour with k above 1 can exceed 1.
QVector4D Ground::lin(const QVector3D& c, double k) {
    return {float(gl::srgb_to_linear(c.x()) * k), float(gl::srgb_to_linear(c.y()) * k),
            float(gl::srgb_to_linear(c.z()) * k), 1};
}

// A point is scaled first, then turned, then moved, so neither size nor yaw shifts the plant away
// from `p`.
QMatrix4x4 Ground::yaw_xf(const QVector3D& p, double yaw, double sc) {
    QMatrix4x4 m;
    m.translate(p);
    m *= Geo::yaw_xf(float(yaw));
    m.scale(float(sc));
    return m;
}

// One material is shared by everything of a kind, so setting a parameter on the returned pointer
// changes all its users.
gl::MatPtr Ground::tuft_mat(const std::string& kind) {
    static std::map<std::string, gl::MatPtr> cache;
    if (auto it = cache.find(kind); it != cache.end()) return it->second;
    auto m = std::make_shared<gl::Material>();
    m->shader = "tuft";
    m->double_sided = true;
    m->fallback = gl::linear(QColor("#5d7f33"));
    // Kinds without a call to this, such as tuft and greens, leave fixed_col unset.
    auto col = [&](float r, float g, float b) { m->set("fixed_col", Ground::lin({r, g, b})); };
    if (kind == "tussock") col(0.8f, 0.74f, 0.46f);
    if (kind == "flower") col(0.3f, 0.44f, 0.17f);
    if (kind == "reed") col(0.36f, 0.23f, 0.13f);
    if (kind == "wheat") {
        col(0.9f, 0.74f, 0.3f);
        m->set("sway", 1.6f);
    }
    if (kind == "greens") m->set("sway", 0.3f);
    cache[kind] = m;
    return m;
}

// Built on the first request and then shared, so batches of one kind point at the same mesh.
gl::MeshPtr Ground::mesh(const std::string& kind) {
    static std::map<std::string, gl::MeshPtr> cache;
    if (auto it = cache.find(kind); it != cache.end()) return it->second;
    gl::MeshPtr m = build_proto(kind);
    cache[kind] = m;
    return m;
}

// Gives null, and adds no node, when there is no parent or nothing to place.
gl::Node* Ground::mmi(gl::Node* parent, const std::string& kind, const std::vector<Item>& items,
                      bool shadows) {
    if (items.empty() || !parent) return nullptr;
    auto mm = std::make_shared<gl::MultiMesh>();
    mm->mesh = mesh(kind);
    mm->instances.reserve(items.size());
    // The box starts inside out, so the first origin sets both corners. Only x and z are gathered,
    // since the height range is fixed below.
    QVector3D lo(1e30f, 1e30f, 1e30f), hi = -lo;
    for (const auto& [xf, c] : items) {
        gl::Instance in{gl::Xf34::from(xf)};
        if (c) in.color = *c;
        const QVector3D o = in.xf.origin();
        lo = QVector3D(std::min(lo.x(), o.x()), 0, std::min(lo.z(), o.z()));
        hi = QVector3D(std::max(hi.x(), o.x()), 0, std::max(hi.z(), o.z()));
        mm->instances.push_back(in);
    }
    gl::Node* n = parent->add("Dress_" + kind);
    n->multi = mm;
    n->cast_shadow = shadows;
    // Origins say nothing of the plants' own extent, so the box is widened by 3 on each side:
    // origins from x = 2 to 10 give -1 to 13. Heights are taken as -1 to 4, which suits items
    // standing near y = 0.
    n->aabb = std::make_pair(QVector3D(lo.x() - 3, -1, lo.z() - 3), QVector3D(hi.x() + 3, 4, hi.z() + 3));
    return n;
}

// The rotation, scales, offsets and thresholds for dry, lush and heather repeat those of
// Paint::colour in ground_bake.cpp; changing one side alone would move plants off their painted
// patches. dress_items reads the result by index, so the order is fixed too.
std::array<double, 6> Ground::painted(QPointF p) {
    const QPointF pr(0.8 * p.x() - 0.6 * p.y(), 0.6 * p.x() + 0.8 * p.y());
    const auto nl = Mats::noise4_at(QPointF(pr.y(), -pr.x()), 0.0027, {0.43, 0.27});
    const auto na = Mats::noise4_at(pr, 0.0104, {0, 0});
    const auto nb = Mats::noise4_at(p, 0.059, {0.37, 0.11});
    const double dry = smoothstep(0.5, 0.66, 0.55 * na[1] + 0.25 * nb[1] + 0.2 * nl[1]);
    const double lush = smoothstep(0.32, 0.68, 0.6 * na[0] + 0.4 * nb[0]);
    const double white = smoothstep(0.52, 0.6, na[2]);
    const double yellow = (1 - smoothstep(0.4, 0.5, na[0])) * smoothstep(0.5, 0.6, nb[1]);
    const double purple = smoothstep(0.66, 0.74, nb[0]) * (1 - white);
    const double heather =
        smoothstep(0.5, 0.62, 0.55 * nl[0] + 0.45 * na[1]) * (1 - smoothstep(0.1, 0.22, nb[3]));
    return {dry, lush, white, yellow, purple, heather};
}

// Detail 0 places nothing. Detail 1 uses cells 1.35 times as wide and 0.45 of the amount, so grass
// comes to about a quarter of full density: 0.45 / 1.35² ≈ 0.25.
std::map<std::string, std::vector<Ground::Item>> Ground::dress_items(const QRectF& area, const DressOpts& o,
                                                                     int detail) {
    std::map<std::string, std::vector<Item>> out;
    if (detail <= 0) return out;
    Rng r(std::uint64_t(std::int64_t(o.seed) * 31 + 5));
    const Look look = o.look ? *o.look : Look{};
    const double amount = o.amount * (detail >= 2 ? 1.0 : 0.45);
    const double cell = o.cell * (detail >= 2 ? 1.0 : 1.35);
    if (cell <= 0) return out;
    // Eight tints per plant, so instances vary without a colour computed for each. Dividing by 7
    // lets the last step reach the end of the blend, and frac() scatters the brightness so that it
    // does not rise with the hue.
    std::array<QVector4D, 8> tuft_c, tuss_c, reed_c;
    for (int k = 0; k < 8; ++k) {
        tuft_c[size_t(k)] =
            lin(mixv(look.grass_a, look.grass_b, 0.35 + 0.65 * k / 7.0), 1.05 + 0.3 * frac(0.37 * k));
        tuss_c[size_t(k)] =
            lin(mixv(look.grass_b, look.dry, 0.25 + 0.5 * k / 7.0), 0.95 + 0.2 * frac(0.61 * k));
        reed_c[size_t(k)] = lin(mixv({0.36f, 0.5f, 0.2f}, {0.52f, 0.56f, 0.26f}, k / 7.0));
    }
    const QVector3D flower_c[5] = {{0.97f, 0.96f, 0.9f},
                                   {0.98f, 0.82f, 0.18f},
                                   {0.68f, 0.44f, 0.82f},
                                   {0.86f, 0.17f, 0.12f},
                                   {0.38f, 0.5f, 0.88f}};
    // Only whole cells are dressed: a width of 10 with cells of 3 gives three, and the last metre
    // stays bare.
    const int nx = int(area.width() / cell), nz = int(area.height() / cell);
    if (nx <= 0 || nz <= 0) return out;
    const GroundMap* m = o.gmap;
    std::vector<std::array<double, 6>> block_row;
    int block_j = -1;
    auto add = [&](const std::string& kind, const QVector3D& p, double yaw, double sc,
                   std::optional<QVector4D> c = {}) {
        out[kind].push_back({yaw_xf(p, yaw, sc), c});
    };
    for (int j = 0; j < nz; ++j) {
        // The noise is sampled once per block of two by two cells, at the block's centre, and the
        // row is kept for both of its cell rows. The count rounds up, so with nx = 5 the fifth
        // cell has a third block to read.
        if (j / 2 != block_j) {
            block_j = j / 2;
            block_row.resize(size_t((nx + 1) / 2));
            for (int bi = 0; bi < (nx + 1) / 2; ++bi)
                block_row[size_t(bi)] =
                    painted({area.x() + (2 * bi + 1) * cell, area.y() + (2 * block_j + 1) * cell});
        }
        for (int i = 0; i < nx; ++i) {
            const auto& pat = block_row[size_t(i / 2)];
            const double dry = pat[0], lush = pat[1], white = pat[2], yellow = pat[3], purple = pat[4],
                         heather = pat[5];
            // Later draws depend on which branches a cell takes, so a change to the map, the look
            // or keep_out also alters the layout of the cells that follow.
            const double u1 = r.randf(), u2 = r.randf();
            const double px = area.x() + (i + u1) * cell, pz = area.y() + (j + u2) * cell;
            const QVector3D p(float(px), 0, float(pz));
            double edge = 0;
            if (m) {
                // Floor is needed because a cast rounds towards zero and would put a point just
                // outside the map into texel 0.
                const int ti = int(std::floor((px - m->rect.x()) / m->texel)),
                          tj = int(std::floor((pz - m->rect.y()) / m->texel));
                // Leaving out the border texels keeps the four neighbour reads below inside the
                // map. Points there or beyond count as open ground with no edge.
                if (ti >= 1 && ti <= m->w - 2 && tj >= 1 && tj <= m->h - 2) {
                    if (m->get(GroundMap::CLEAR, ti, tj) > 0.2f) continue;
                    const float wet = m->get(GroundMap::WET, ti, tj);
                    // Up to 0.2 the ground counts as dry; between 0.2 and 0.8 reeds may stand;
                    // above 0.6 nothing else grows. From 0.2 to 0.6 a cell can hold a reed and
                    // other plants too.
                    if (wet > 0.2f) {
                        if (look.reeds > 0 && wet < 0.8f && r.chance(0.5 * look.reeds)) {
                            const double yaw = r.randf_range(0, 2 * M_PI),
                                         sc = r.randf_range(0.7, 1.2) * o.big;
                            add("reed", p, yaw, sc, reed_c[r.index(8)]);
                        }
                        if (wet > 0.6f) continue;
                    }
                    // Bare earth grows no plants, only an odd pebble where there is little paving:
                    // with the moor's stones of 2.2 the chance is 7.7%.
                    if (m->get(GroundMap::EARTH, ti, tj) > 0.34f) {
                        if (m->get(GroundMap::PAVE, ti, tj) < 0.3f && r.chance(0.035 * look.stones)) {
                            const bool light = r.chance(0.6);
                            const double yaw = r.randf_range(0, 2 * M_PI),
                                         sc = r.randf_range(0.14, 0.34) * o.big;
                            add(light ? "pebble" : "pebble_d", p, yaw, sc);
                        }
                        continue;
                    }
                    // Thinly trodden earth or a cleared neighbour marks a verge. Both values pass
                    // the 0.7 test for bushes below, and they also raise the odds of tussocks and
                    // stones.
                    if (m->get(GroundMap::EARTH, ti, tj) > 0.06f)
                        edge = 1.0;
                    else if (m->get(GroundMap::CLEAR, ti - 1, tj) > 0.5f ||
                             m->get(GroundMap::CLEAR, ti + 1, tj) > 0.5f ||
                             m->get(GroundMap::CLEAR, ti, tj - 1) > 0.5f ||
                             m->get(GroundMap::CLEAR, ti, tj + 1) > 0.5f)
                        edge = 0.8;
                }
            }
            if (o.keep_out && o.keep_out(p)) continue;
            // One draw picks the plant and, through different multipliers, its yaw and size, which
            // then look unrelated without further draws.
            const double rr = r.randf();
            if (look.heath > 0 && heather > 0.5 && rr < 0.8 * look.heath) {
                add("heather", p, rr * 20, (0.7 + 0.55 * frac(7 * rr)) * o.big);
                continue;
            }
            // The bands share `rr`, tussocks first. With amount 1, no edge, dry 0 and lush 1,
            // tussocks take rr below 0.05 and tufts up to 0.56; with dry 1, tussocks take up to
            // 0.41 and tufts only the rest.
            if (rr < (0.05 + 0.5 * edge + 0.36 * dry) * amount)
                add("tussock", p, rr * 50, (0.75 + 0.55 * frac(13 * rr)) * o.big, tuss_c[r.index(8)]);
            else if (rr < (0.34 + 0.22 * lush) * amount)
                add("tuft", p, rr * 50, (0.8 + 0.7 * frac(17 * rr)) * o.big, tuft_c[r.index(8)]);
            const double fw = std::max({white, yellow, purple}) * (1 - 0.7 * dry);
            // A fresh draw, so a flower or stone can share the cell with grass. Flowers take its
            // low end and stones its high end.
            const double r2 = r.randf();
            if (r2 < (0.03 + 0.42 * fw) * look.flowers_ * amount) {
                // The strongest patch picks the colour, and yellow wins ties. Where patches are
                // faint any of the five may come up; otherwise the last two colours appear only
                // for r2 below 0.012.
                int c = yellow >= white && yellow >= purple ? 1 : purple > white ? 2 : 0;
                if (fw < 0.2)
                    c = int(r.index(5));
                else if (r2 < 0.012)
                    c = r.chance(0.5) ? 3 : 4;
                add("flower", p, r2 * 90, (0.85 + 0.5 * frac(31 * r2)) * o.big, lin(flower_c[c]));
            } else if (r2 > 1 - (0.006 + 0.03 * edge) * look.stones) {
                // Here r2 lies in a narrow band near 1, so it takes a large multiplier to spread
                // it over the whole range.
                const bool light = frac(977 * r2) < 0.6;
                add(light ? "pebble" : "pebble_d", p, r2 * 70, r.randf_range(0.18, 0.55) * o.big);
            }
            // Bushes use the top end of `rr`, above 0.978 for the forest's 1.8. With amount 1
            // grass stops at 0.91 or below, so the two do not share a cell.
            if (edge > 0.7 && rr > 1 - 0.012 * look.bushes) {
                const bool bush = r.chance(0.6);
                add(bush ? "bush" : "bramble", p, rr * 33, r.randf_range(0.7, 1.2));
            }
        }
    }
    return out;
}

// `parent` must not be null here, unlike in mmi. The GroundDress node is added and returned even
// when nothing was placed.
gl::Node* Ground::dress(gl::Node* parent, const QRectF& area, const DressOpts& o) {
    gl::Node* node = parent->add("GroundDress");
    const auto items = dress_items(area, o, Mats::detail());
    // A kind missing from this list is not drawn even if dress_items produces it, so a new kind
    // must be added in both places.
    for (const char* k :
         {"tuft", "tussock", "flower", "pebble", "pebble_d", "bush", "bramble", "reed", "heather"}) {
        auto it = items.find(k);
        if (it == items.end()) continue;
        mmi(node, k, it->second, std::string(k) == "bush" || std::string(k) == "bramble");
    }
    return node;
}

} // namespace zz
