// The battle scene's missiles and effects. Each pool is written whole once a frame (the stains
// every third frame) from lists kept between frames; caps keep a long battle's lists bounded.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "three/battle_scene.h"

#include "three/geo.h"
#include "three/mats.h"
#include "three/stage.h"

namespace zz {

namespace {

// Turns missiles, fight effects, wounds and falling masonry into transforms and colours for a few
// shared instance pools. build has to run first, since the other entry points that draw or add
// things return at once while their pool or node is still null. shots draws the arrows and
// boulders and leaves sparks behind burning missiles, which effects then ages and draws. wound,
// burst and stain only add to lists; effects moves those things on, drops what has expired and
// fills the pools. Marks on a wall carry their cell, so that cells_lost can take them away with
// it.
constexpr double PI = std::numbers::pi;

// Colours are written here as sRGB and the pools want linear light. Alpha is a plain fraction, so
// it is clamped but not converted, which lets callers pass fade formulas that stray outside 0 to
// 1.
QVector4D lin4(double r, double g, double b, double a) {
    return {gl::srgb_to_linear(float(r)), gl::srgb_to_linear(float(g)), gl::srgb_to_linear(float(b)),
            float(std::clamp(a, 0.0, 1.0))};
}

// A transform from the columns of a turn (each already scaled) and an origin.
gl::Xf34 cols_xf(const QVector3D& x, const QVector3D& y, const QVector3D& z, const QVector3D& o) {
    // The matrix is stored by rows: row i takes component i of the three axes and then of the
    // origin, so the origin ends up in m[3], m[7] and m[11].
    gl::Xf34 r;
    for (int i = 0; i < 3; ++i) {
        r.m[size_t(i * 4 + 0)] = x[i];
        r.m[size_t(i * 4 + 1)] = y[i];
        r.m[size_t(i * 4 + 2)] = z[i];
        r.m[size_t(i * 4 + 3)] = o[i];
    }
    return r;
}

gl::Xf34 scaled_at(const QVector3D& p, float s) {
    return cols_xf({s, 0, 0}, {0, s, 0}, {0, 0, s}, p);
}

// The angle comes in radians, but QMatrix4x4::rotate wants degrees. Each later call multiplies on
// the right, so a vertex is scaled first, then turned, then moved to p.
gl::Xf34 turned_at(const QVector3D& p, const QVector3D& axis, double angle, float s = 1.0f) {
    QMatrix4x4 t;
    t.translate(p);
    t.rotate(float(angle * 180.0 / PI), axis.normalized());
    if (s != 1.0f) t.scale(s);
    return gl::Xf34::from(t);
}

gl::Instance inst(const gl::Xf34& xf, const QVector4D& c = {1, 1, 1, 1}) {
    gl::Instance in;
    in.xf = xf;
    in.color = c;
    return in;
}

// Hands a pool its instances as one buffer, taking the pool's last buffer back (emptied) for the
// next frame, so that neither allocates once both are grown; an empty pool that stays empty is
// not touched.
void fill(const gl::MultiPtr& mm, std::vector<gl::Instance>& items) {
    if (!mm) return;
    if (items.empty()) {
        if (!mm->instances.empty()) {
            mm->instances.clear();
            mm->touch();
        }
        return;
    }
    mm->instances.swap(items);
    // After the swap this list holds last frame's instances; clearing drops them but keeps the
    // capacity.
    items.clear();
    mm->touch();
}

// Used both for a missile in flight and for the one left in a body, so a javelin keeps its double
// length when it lands. Kinds not named here have the plain arrow's length.
double length_factor(std::string_view k) {
    return k == "bolt" ? 0.7 : k == "javelin" ? 2.0 : 1.0;
}

gl::MatPtr quad_mat(gl::Material::Blend blend, bool billboard, gl::TexPtr tex) {
    auto m = std::make_shared<gl::Material>();
    m->unshaded = true;
    m->billboard = billboard;
    m->double_sided = true;
    m->blend = blend;
    m->albedo_tex = std::move(tex);
    return m;
}

} // namespace

// dir must have unit length, as it is returned unchanged as the third column. A direction within
// 0.02 of vertical would make the cross product with the Y axis almost vanish, so X stands in as
// the helper there. A dir of (0, 0, 1) gives the identity.
std::array<QVector3D, 3> BattleFx::look_basis(QVector3D dir) {
    const QVector3D up = std::abs(dir.y()) >= 0.98f ? QVector3D(1, 0, 0) : QVector3D(0, 1, 0);
    const QVector3D x = QVector3D::crossProduct(up, dir).normalized();
    const QVector3D y = QVector3D::crossProduct(dir, x).normalized();
    return {x, y, dir};
}

// A straight line from start to end plus a parabola that is zero at both ends and m.h at the
// middle. With h0 100, h1 0 and m.h 40, the height at t = 0.5 is 50 + 40 = 90, before the scale
// S3. t is not clamped here; shots keeps its look-ahead at or below 1.
QVector3D BattleFx::shot_pos(const Missile& m, double t, const BattlePlane& pl) {
    const Vec2 g = m.g0 + (m.p1 - m.g0) * t;
    const double h = m.h0 + (m.h1 - m.h0) * t + m.h * 4.0 * t * (1.0 - t);
    return pl.to3(g, h * BattlePlane::S3);
}

std::vector<gl::MultiPtr> BattleFx::pools() const {
    return {arrow_mm_, rock_mm_, chip_mm_, puff_mm_, glow_mm_, stain_mm_[0], stain_mm_[1], stain_mm_[2]};
}

void BattleFx::build(gl::Node& root) {
    // One wide box serves every pool node, because instances move each frame and no bounds are
    // worked out from them here.
    const std::pair<QVector3D, QVector3D> box{QVector3D(-500, -20, -500), QVector3D(500, 100, 500)};
    auto pool = [&](const char* name, gl::MeshPtr mesh, gl::MatPtr mat, bool shadow) {
        auto mm = std::make_shared<gl::MultiMesh>();
        mm->mesh = std::move(mesh);
        auto* n = root.add(name);
        n->multi = mm;
        n->mat = std::move(mat);
        n->cast_shadow = shadow;
        n->moves = shadow; // missiles and chips in flight: their shadows are drawn every frame
        n->aabb = box;
        return mm;
    };
    // The stains first: they lie under every other see-through thing.
    Geo sq;
    // This square reaches 1 unit each way from its middle, so a stain's scale is its radius. The
    // billboard quad further down is 1 unit across, so a puff's scale is its full width.
    sq.quad("s", {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1});
    const gl::MeshPtr flat = sq.commit();
    for (int v = 0; v < 3; ++v)
        stain_mm_[size_t(v)] =
            pool("stains", flat, quad_mat(gl::Material::Blend::Alpha, false, Stage::splat(v)), false);
    Geo ag;
    // The iron sits at z 0.4 and the red part at -0.4, so the arrow flies along its own +Z, the
    // axis that look_basis points along the flight.
    ag.box("wood_l", {0, -0.015f, -0.05f}, {0.03f, 0.03f, 0.82f});
    ag.box("iron", {0, -0.025f, 0.4f}, {0.05f, 0.05f, 0.12f});
    ag.box("red", {0, -0.04f, -0.4f}, {0.012f, 0.08f, 0.18f});
    const gl::MeshPtr arrow = ag.commit({{"wood_l", Mats::get_mat("wood_l")},
                                         {"iron", Mats::get_mat("iron")},
                                         {"red", Mats::get_mat("red")}});
    // Arrows in flight, on the ground and in bodies share one pool: one draw for each of the
    // arrow's three materials, however many kinds are about.
    arrow_mm_ = pool("arrows", arrow, nullptr, true);
    Geo rg;
    rg.sphere("rock", {0, 0, 0}, {0.5f, 0.46f, 0.48f}, 8, 6);
    rock_mm_ = pool("boulders", rg.commit({{"rock", Mats::get_mat("rock")}}), nullptr, true);
    Geo cg;
    cg.box("stone_d", {0, -0.14f, 0}, {0.32f, 0.3f, 0.28f});
    chip_mm_ = pool("chips", cg.commit({{"stone_d", Mats::get_mat("stone_d")}}), nullptr, true);
    Geo qg;
    qg.quad("q", {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0}, {0, 1},
            {1, 1}, {1, 0});
    const gl::MeshPtr quad = qg.commit();
    const gl::MatPtr soft = quad_mat(gl::Material::Blend::Alpha, true, Stage::soft_dot());
    // Dust, smoke, blood drops and mist are all soft dots, drawn together in one pool.
    puff_mm_ = pool("puffs", quad, soft, false);
    glow_mm_ = pool("glows", quad, quad_mat(gl::Material::Blend::Additive, true, Stage::soft_dot()), false);
    // Smoke and fire are hung under this node later; cell_fell and gate_broke do nothing until it
    // exists.
    fx_node_ = root.add("fx");
}

void BattleFx::shots(const std::vector<Missile>& missiles, const std::vector<BattleEffect>& effects,
                     double bt, const BattlePlane& pl) {
    if (!arrow_mm_) return;
    std::vector<gl::Instance>& arrows = arrows_;
    std::vector<gl::Instance>& rocks = rocks_;
    for (const Missile& m : missiles) {
        // A negative time marks a missile that is not yet in the air.
        if (m.t < 0.0) continue;
        // The heading is taken from a point 0.02 further along the path. The cap at 1 stops it
        // from running on past the target, which makes both points the same at the very end.
        const QVector3D pos = shot_pos(m, m.t, pl), next = shot_pos(m, std::min(1.0, m.t + 0.02), pl);
        if (m.k == "boulder") {
            // The boulder tumbles through 9 radians over its flight, a little under one and a half
            // turns.
            rocks.push_back(inst(turned_at(pos, {1, 0.3f, 0.2f}, 9.0 * m.t, m.h >= 400 ? 1.25f : 1.0f)));
            continue;
        }
        QVector3D d = next - pos;
        // At the end of the flight the two points meet and there is no direction left to
        // normalise, so the arrow points almost straight down.
        if (d.length() < 0.001f) d = {0, -1, 0.01f};
        const auto bs = look_basis(d.normalized());
        // Only the third column is stretched, so a longer missile does not get thicker.
        arrows.push_back(inst(cols_xf(bs[0], bs[1], bs[2] * float(length_factor(m.k)), pos)));
        // A burning missile leaves one spark here on each call. At 60 calls of effects a second a
        // spark lasts seven draws, which gives a short trail.
        if (m.k == "fire") sparks_.push_back({pos, 0, 0.12, 0.9, lin4(1.0, 0.55, 0.15, 0.9)});
    }
    fill(rock_mm_, rocks);
    for (const BattleEffect& e : effects) {
        if (e.k != "stuck") continue;
        // The horizontal part has length 1 and the drop is 1.2, so a stuck arrow leans about 50
        // degrees below level along its heading e.a.
        const QVector3D d =
            (QVector3D(float(std::cos(e.a)), 0, float(std::sin(e.a))) + QVector3D(0, -1.2f, 0)).normalized();
        const auto bs = look_basis(d);
        arrows.push_back(inst(cols_xf(bs[0], bs[1], bs[2], pl.to3(e.p, 0.25))));
    }
    for (Struck& s : struck_) {
        // A struck arrow starts with a negative time and stays hidden until that has run out,
        // while the body is still falling. After that its time no longer advances and it is drawn
        // on every call.
        if (s.t < 0.0) {
            s.t += bt;
            continue;
        }
        arrows.push_back(inst(s.xf));
    }
    fill(arrow_mm_, arrows);
}

void BattleFx::effects(std::vector<BattleEffect>& effects, double bt, double real, bool siege,
                       const BattlePlane& pl) {
    if (!puff_mm_) return;
    // Sparks age by real; chips, drops, mists and stains all move by bt. The effects' own e.t is
    // only read here, so the caller has to advance it.
    const double dt = bt, delta = real;
    constexpr double S3 = BattlePlane::S3;
    std::vector<gl::Instance>& puffs = puffs_;
    std::vector<gl::Instance>& glows = glows_;
    std::vector<gl::Instance>& chips = chip_in_;
    std::vector<gl::Instance>& bloods = bloods_;
    // The fight's own effects.
    for (BattleEffect& e : effects) {
        // The share of the effect's life that has passed. The tiny lower bound keeps a zero
        // duration from dividing by zero.
        const double f = std::clamp(e.t / std::max(e.d, 1e-6), 0.0, 1.0);
        const QVector3D g = pl.to3(e.p);
        if (e.k == "dust") {
            // The place is fixed the first time the effect is seen and written back into the
            // caller's list, so the cloud rises from one spot even if e.p changes later.
            if (!e.placed) {
                e.placed = true;
                const QVector3D p = g + QVector3D(0, 0.4f, 0);
                e.p3 = {p.x(), p.y(), p.z()};
            }
            const QVector3D p(float(e.p3[0]), float(e.p3[1] + 1.6 * f), float(e.p3[2]));
            puffs.push_back(inst(scaled_at(p, float(e.r * S3 * 2.2 * (0.7 + 1.4 * f))),
                                 lin4(e.c.r, e.c.g, e.c.b, e.c.a * (1 - f) * 0.9)));
        } else if (e.k == "oil") {
            // A dark stream falling from the wall walk, splashing wider as it lands.
            // The pot stands on the wall cell; the oil goes over its outer face, away from the
            // middle of the castle grid.
            const Vec2 mid = (SiegeCastle::center(0) + SiegeCastle::center(SiegeCastle::N - 1)) * 0.5;
            const Vec2 o = e.p - mid;
            // The outer face is chosen by whichever axis lies further from the middle; a tie goes
            // to the Z side.
            const QVector3D out3 = std::abs(o.x) > std::abs(o.y) ? QVector3D(o.x >= 0 ? 1.f : -1.f, 0, 0)
                                                                 : QVector3D(0, 0, o.y >= 0 ? 1.f : -1.f);
            const QVector3D lip = g + out3 * float(pl.wall_out + 0.5);
            // The stream needs f = 1 / 2.2, about 0.45, to reach the ground; the rest of the
            // effect's life is the splash.
            const double top = std::max(pl.walk_h, 2.0), fall = std::min(1.0, f * 2.2);
            for (int k = 0; k < 7; ++k) {
                // The seven puffs spread out down the stream as it falls. With fall at 1 the last
                // one (k = 6) is at height 0 and the first still at six sevenths of the top.
                const double h = top * (1.0 - fall * double(k + 1) / 7.0);
                const QVector3D p = lip + QVector3D(0, float(h), 0) + out3 * float(0.3 * k * fall);
                puffs.push_back(inst(scaled_at(p, float(e.r * S3 * (1.1 + 0.25 * k))),
                                     lin4(e.c.r, e.c.g, e.c.b, e.c.a * (1 - f * f))));
            }
            if (fall >= 1.0)
                glows.push_back(inst(
                    scaled_at(lip + out3 * 1.5f + QVector3D(0, 0.3f, 0), float(e.r * S3 * 3 * (0.6 + f))),
                    lin4(0.9, 0.55, 0.2, 0.5 * (1 - f))));
        } else if (e.k == "spark") {
            glows.push_back(inst(scaled_at(g + QVector3D(0, 1.3f, float(25 * S3)), float(0.5 + 0.6 * f)),
                                 lin4(1.0, 0.9, 0.55, 1 - f)));
        } else if (e.k == "flame") {
            const double k = 1 - f;
            glows.push_back(inst(scaled_at(g + QVector3D(0, float(0.6 + 0.8 * f), 0), float(1.6 * k + 0.3)),
                                 lin4(1.0, 0.5, 0.12, 0.85 * k)));
            glows.push_back(
                inst(scaled_at(g + QVector3D(0.2f, float(1.1 + 1.2 * f), 0.1f), float(0.9 * k + 0.2)),
                     lin4(1.0, 0.82, 0.3, 0.8 * k)));
            puffs.push_back(inst(scaled_at(g + QVector3D(0, float(1.8 + 3 * f), 0), float(1.2 + 2.5 * f)),
                                 lin4(0.2, 0.18, 0.16, 0.45 * k)));
        } else if (e.k == "debris" && !e.placed) {
            // Marked so that one debris effect throws a single chip; without it a new chip would
            // appear on every call. From here the chip lives in chips_, apart from the effect.
            e.placed = true;
            const QVector3D p = g + QVector3D(0, float(siege ? 0.6 * pl.walk_h : 0.5), 1.0f);
            e.p3 = {p.x(), p.y(), p.z()};
            Chip c;
            c.p = p;
            c.v = QVector3D(float(r(-4, 4)), float(r(4, 8)), float(r(0.5, 4)));
            c.d = 1.6;
            chips_.push_back(c);
        }
    }
    // Chips and dust of the view's own.
    const QVector3D chip_axis = QVector3D(0.3f, 1, 0.5f).normalized();
    // Survivors are moved to the front of the same list and the tail is cut off, which keeps their
    // order and needs no second list. Sparks, drops, mists and stains are thinned in the same way.
    size_t keep = 0;
    for (Chip& c : chips_) {
        c.t += dt;
        if (c.t >= c.d) continue;
        const double f = c.t / c.d;
        if (c.dust) {
            c.p += c.v * float(dt);
            puffs.push_back(
                inst(scaled_at(c.p, float(c.r * (0.6 + 1.2 * f))), lin4(0.62, 0.57, 0.5, 0.7 * (1 - f))));
        } else {
            c.v.setY(c.v.y() - float(14 * dt));
            c.p += c.v * float(dt);
            // A stone hitting the ground keeps half its sideways speed and a quarter of its fall:
            // landing at 8 it leaves upward at 2, and the bounces soon die out.
            if (c.p.y() < 0.1f) {
                c.p.setY(0.1f);
                c.v = QVector3D(0.5f * c.v.x(), 0.25f * std::abs(c.v.y()), 0.5f * c.v.z());
            }
            chips.push_back(inst(turned_at(c.p, chip_axis, 7 * c.t)));
        }
        chips_[keep++] = c;
    }
    chips_.resize(keep);
    keep = 0;
    for (Spark& s : sparks_) {
        s.t += delta;
        if (s.t >= s.d) continue;
        glows.push_back(inst(scaled_at(s.p, float(s.r)), s.c));
        sparks_[keep++] = s;
    }
    sparks_.resize(keep);
    fill(chip_mm_, chips);
    // Filled only now, because the fight's effects and the sparks both add to the same list.
    fill(glow_mm_, glows);
    // Blood drops fall to their floor, where one in two leaves a stain.
    keep = 0;
    for (size_t i = 0; i < drops_.size(); ++i) {
        // Worked on as a copy and written back only if the drop is still in flight.
        Drop d = drops_[i];
        d.t += dt;
        d.v.setY(d.v.y() - float(15 * dt));
        const QVector3D q = d.p + d.v * float(dt);
        // The test uses the place the drop is about to reach, so it is removed before it is ever
        // drawn below its floor. A drop whose time runs out in the air leaves no stain.
        const bool floor = q.y() <= d.g + 0.04;
        if (floor || d.t >= d.d) {
            if (floor && d.s && rng_.chance(0.5)) {
                const bool big = rng_.chance(0.15);
                const double sr = big ? r(0.15, 0.24) : r(0.05, 0.13);
                const double hs = std::hypot(d.v.x(), d.v.z());
                // The heading turns the stain's long axis along the drop's travel; Z is negated
                // because a turn by yaw takes +X to (cos, 0, -sin). Faster drops smear longer: a
                // sideways speed of 1.5 gives a stretch of 1.4, and from 3 upward it stays at 1.8.
                stain(QVector3D(q.x(), float(d.g), q.z()), sr, 0.12, r(30, 50), 0,
                      std::atan2(-d.v.z(), d.v.x()), 1 + 0.8 * std::clamp(hs / 3, 0.0, 1.0), d.c);
            }
            continue;
        }
        d.p = q;
        bloods.push_back(inst(scaled_at(d.p, float(d.r)), lin4(0.5, 0.02, 0.03, 0.95)));
        drops_[keep++] = d;
    }
    drops_.resize(keep);
    keep = 0;
    for (Mist& m : mists_) {
        m.t += dt;
        if (m.t >= m.d) continue;
        const double k = m.t / m.d;
        bloods.push_back(
            inst(scaled_at(m.p, float(m.r * (0.55 + k))), lin4(0.55, 0.03, 0.03, 0.5 * (1 - k))));
        mists_[keep++] = m;
    }
    mists_.resize(keep);
    // Blood is gathered apart so that it comes after the dust and smoke in the shared pool.
    puffs.insert(puffs.end(), bloods.begin(), bloods.end());
    bloods.clear();
    fill(puff_mm_, puffs);
    // Stains change slowly: every third call, with the time gathered meanwhile.
    stain_dt_ += dt;
    // On the other two calls the stain pools keep what they last showed. This return means that
    // work needed every frame has to stand above it.
    if (++stain_tick_ % 3 != 0) return;
    const double gone = stain_dt_;
    stain_dt_ = 0;
    std::array<std::vector<gl::Instance>, 3>& out = stain_in_;
    keep = 0;
    for (Stain& s : stains_) {
        s.t += gone;
        if (s.t >= s.life) continue;
        // Kept before the test for a negative time, so a stain still waiting to appear is not
        // lost.
        stains_[keep++] = s;
        if (s.t < 0) continue;
        double sp = std::clamp(s.t / s.g, 0.0, 1.0);
        // Spreads fast and then slows: halfway through its growth sp is 0.75, and the radius is
        // 0.3 + 0.7 * 0.75 = 0.825 of the full one.
        sp = 1 - (1 - sp) * (1 - sp);
        const double sr = s.r * (0.3 + 0.7 * sp), dry = std::clamp(s.t / 30, 0.0, 1.0);
        // Darkens from red 0.46 to 0.29 over 30 seconds and fades out over the last 4 seconds of
        // its life.
        const QVector4D c =
            lin4(0.46 - 0.17 * dry, 0.02, 0.025, 0.9 * std::clamp((s.life - s.t) / 4, 0.0, 1.0));
        const float cy = float(std::cos(s.yaw)), sy = float(std::sin(s.yaw));
        // One axis is multiplied and the other divided by the same factor, so stretching keeps the
        // area: with sx 1.25 a radius of 1 becomes 1.25 by 0.8.
        const float ax = float(sr * s.sx), az = float(sr / s.sx);
        // Stretched in its own frame, then turned by its heading about the vertical.
        out[size_t(s.v)].push_back(
            inst(cols_xf({cy * ax, 0, -sy * ax}, {0, 1, 0}, {sy * az, 0, cy * az}, s.p), c));
    }
    stains_.resize(keep);
    // Every variant is filled, empty ones too, so that a pool whose last stain has gone is
    // cleared.
    for (int v = 0; v < 3; ++v)
        fill(stain_mm_[size_t(v)], out[size_t(v)]);
}

// Adds n stones and n dust clouds to the same list, so a call with 22 adds 44 entries. spread
// widens the burst along X only.
void BattleFx::burst(QVector3D p, int n, double spread) {
    for (int i = 0; i < n; ++i) {
        Chip c;
        c.p = p + QVector3D(float(r(-spread, spread)), float(r(0, 2)), float(r(-1.5, 2.5)));
        c.v = QVector3D(float(r(-5, 5)), float(r(3, 9)), float(r(-2, 5)));
        c.d = r(1.2, 2.0);
        chips_.push_back(c);
    }
    for (int i = 0; i < n; ++i) {
        Chip c;
        c.dust = true;
        c.p = p + QVector3D(float(r(-spread, spread)), float(r(0, 3)), float(r(-1, 3)));
        c.v = QVector3D(float(r(-1, 1)), float(r(0.6, 1.6)), float(r(-0.5, 1.0)));
        c.d = r(2.0, 3.5);
        c.r = r(2.0, 4.5);
        chips_.push_back(c);
    }
}

void BattleFx::stain(QVector3D p, double rad, double grow, double life, double delay,
                     std::optional<double> yaw, double stretch, int cell) {
    if (int(stains_.size()) >= MAX_STAINS) {
        // A drop's small stain among the oldest goes first, so the pools under bodies stay.
        const size_t look = std::min<size_t>(160, stains_.size());
        size_t at = 0;
        for (size_t i = 0; i < look; ++i)
            if (stains_[i].r < 0.3) {
                at = i;
                break;
            }
        stains_.erase(stains_.begin() + std::ptrdiff_t(at));
    }
    ++stain_n_;
    Stain s;
    // Each stain lies at one of 50 heights, from 0.035 to about 0.064 above its floor, so
    // overlapping stains do not flicker against each other.
    s.p = p + QVector3D(0, float(0.035 + 0.0006 * (stain_n_ % 50)), 0);
    s.r = rad;
    // Time starts below zero, and effects does not draw the stain until it has counted up to 0.
    s.t = -delay;
    // effects divides by this, so it must not be zero.
    s.g = std::max(grow, 0.01);
    s.life = life;
    s.yaw = yaw ? *yaw : r(0, 2 * PI);
    // A stretch of 0 asks for a random one, as a missing yaw asks for a random heading.
    s.sx = stretch > 0 ? stretch : r(0.78, 1.28);
    s.v = stain_n_ % 3;
    s.c = cell;
    stains_.push_back(s);
}

void BattleFx::wound(const Wound& t) {
    if (!puff_mm_) return;
    const bool mounted = t.mounted, killed = t.killed;
    const QVector3D p = t.at;
    const QVector3D w = p + QVector3D(0, mounted ? 1.5f : 1.05f, 0);
    QVector3D away;
    bool has_away = false;
    // The direction counts only if the source is finite and more than 1 away, which also keeps the
    // division below from a near-zero length. Otherwise away stays zero and the blood flies evenly
    // to all sides.
    if (std::isfinite(t.from.x) && std::isfinite(t.from.y) && t.from.distance_to(t.pos) > 1.0) {
        const Vec2 d = (t.pos - t.from) / t.pos.distance_to(t.from);
        away = QVector3D(float(d.x), 0, float(d.y));
        has_away = true;
    }
    const bool ladder = t.climbing;
    // Blood from a man on a ladder falls to the ground rather than stopping at his own height.
    const double floor = ladder ? 0.0 : std::max<double>(p.y(), -0.05);
    const bool may_stain = p.y() > -0.2f && t.may_stain;
    const int cell = t.on_wall ? t.cell : -1;
    // A wound gives one to six drops by its share of harm: 0.5 gives 1 + floor(2.5) = 3.
    int n = killed ? 8 + int(rng_.randi_range(0, 3)) : 1 + int(std::floor(std::clamp(t.share, 0.0, 1.0) * 5));
    // With too many drops in flight a hit still shows, only with fewer new ones, so the list can
    // run somewhat past the cap.
    if (int(drops_.size()) > MAX_DROPS) n = killed ? 3 : 1;
    for (int i = 0; i < n; ++i) {
        Drop d;
        d.v = away * float(r(0.8, 3.4)) +
              QVector3D(float(r(-1.2, 1.2)), float(r(1.4, 4.2)), float(r(-1.2, 1.2)));
        d.p = w + QVector3D(float(r(-0.15, 0.15)), float(r(-0.25, 0.2)), float(r(-0.15, 0.15)));
        d.d = 1.8;
        d.r = r(0.09, 0.17);
        d.g = floor;
        d.s = may_stain;
        d.c = cell;
        drops_.push_back(d);
    }
    mists_.push_back({w + away * 0.2f, 0, killed ? 0.34 : 0.2, killed ? 0.85 : 0.42});
    if (!killed || p.y() <= -0.2f) return;
    // Where the body comes to lie: the side the figure shader lays him down on, by his instance.
    const float h = t.fall_h;
    QVector3D off =
        mounted ? QVector3D(h > 0.5f ? -0.8f : 0.8f, 0, 0) : QVector3D(0, 0, h > 0.35f ? -0.7f : 0.7f);
    // On the wall the body lies closer to where the man stood: 0.7 becomes 0.28.
    if (t.on_wall) off *= 0.4f;
    const float cy = float(std::cos(t.yaw)), sy = float(std::sin(t.yaw));
    // The offset is turned by the man's yaw about the vertical, in the same sense as the stains
    // are.
    const QVector3D body = QVector3D(p.x(), float(floor), p.z()) +
                           QVector3D(off.x() * cy + off.z() * sy, 0, -off.x() * sy + off.z() * cy);
    if (may_stain)
        stain(body, (mounted ? r(0.95, 1.3) : r(0.5, 0.8)) * (t.on_wall ? 0.55 : 1.0), r(5, 9), 1e9, 0.45,
              std::nullopt, 0, cell);
    if (t.missile.empty() || ladder) return;
    const QVector3D fly = has_away ? away : QVector3D(0, 0, 1);
    const QVector3D down =
        (fly + QVector3D(float(r(-0.3, 0.3)), -float(r(1.0, 1.8)), float(r(-0.3, 0.3)))).normalized();
    const double k = length_factor(t.missile);
    // The arrow's middle is set back along its flight, so that the spot in the body falls just
    // behind the iron and the head is sunk in. The setback grows with the length: 0.36 for an
    // arrow, 0.72 for a javelin.
    const QVector3D centre = body +
                             QVector3D(float(r(-0.2, 0.2)), mounted ? 0.75f : 0.22f, float(r(-0.2, 0.2))) -
                             down * float(0.36 * k);
    const auto bs = look_basis(down);
    if (int(struck_.size()) >= MAX_STRUCK) struck_.erase(struck_.begin());
    struck_.push_back({cols_xf(bs[0], bs[1], bs[2] * float(k), centre), cell, -0.45});
}

void BattleFx::cell_fell(QVector3D c) {
    if (!fx_node_) return;
    // Rubble thrown out with dust, and a column of smoke; the oldest columns go past the cap.
    burst(c + QVector3D(0, 1, 0), 22, 2.5);
    // The list holds plain pointers, oldest first; the nodes themselves belong to fx_node_.
    rubble_smoke_.push_back(Stage::smoke(fx_node_, c + QVector3D(0, 2, 0), 6, false));
    while (int(rubble_smoke_.size()) > RUBBLE_SMOKE_MAX) {
        gl::Node* old = rubble_smoke_.front();
        // The pointer leaves the list before its node is destroyed, so the list never holds a dead
        // one.
        rubble_smoke_.erase(rubble_smoke_.begin());
        std::erase_if(fx_node_->children,
                      [old](const std::unique_ptr<gl::Node>& n) { return n.get() == old; });
    }
}

void BattleFx::gate_broke(QVector3D gp) {
    if (!fx_node_) return;
    // Splinters, a fire in the gateway and dark smoke over it.
    burst(gp + QVector3D(0, 1, 0), 22, 3.0);
    // Neither this fire nor the smoke after it is put in rubble_smoke_, so the cap on rubble
    // columns does not remove them.
    Stage::fire(fx_node_, gp + QVector3D(0.8f, 0.5f, 0.6f), 1.4);
    Stage::smoke(fx_node_, gp + QVector3D(0, 3.5f, 0), 8, true);
}

// lost is also asked about -1, the cell of everything not on a wall, and must answer for it.
// Stains and struck arrows go at once, but drops still in the air lose their cell and fall on to
// the ground.
void BattleFx::cells_lost(const std::function<bool(int)>& lost) {
    std::erase_if(stains_, [&](const Stain& s) { return lost(s.c); });
    std::erase_if(struck_, [&](const Struck& s) { return lost(s.c); });
    for (Drop& d : drops_)
        if (lost(d.c)) {
            d.c = -1;
            d.g = 0;
        }
}

} // namespace zz
