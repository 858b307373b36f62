// Farmland: crop rows, hedges and rails, and the fields and pond about a town or a battlefield.
#include <algorithm>
#include <cmath>

#include "three/geo.h"
#include "three/ground.h"

namespace zz {

// Shared by all Ground users: note_field appends, plant_fields takes the whole list, forget_fields
// drops it unplanted.
std::vector<Ground::Noted> Ground::fields_;

namespace {

constexpr int E = GroundMap::EARTH, S = GroundMap::SHADE, W = GroundMap::WET, C = GroundMap::CLEAR;

// Floor rather than truncation keeps the result in 0..1 for negative x too: -0.25 gives 0.75.
double frac(double x) {
    return x - std::floor(x);
}

// Both ends go through Ground::lin before mixing, so the blend runs between converted colours; t =
// 0 gives a.
QVector4D lin_mix(const QVector3D& a, const QVector3D& b, double t) {
    const QVector4D la = Ground::lin(a), lb = Ground::lin(b);
    return la + (lb - la) * float(t);
}

// Takes edges, while QRectF wants an origin and a size; the rectangle's y holds world z.
QRectF span(double x0, double x1, double z0, double z1) {
    return QRectF(x0, z0, x1 - x0, z1 - z0);
}
QRectF widened(const QRectF& r, double by) {
    return r.adjusted(-by, -by, by, by);
}

// Looks up one material per surface name already in g, so call it after the last shape is added.
std::map<std::string, gl::MatPtr> mats_of(const Geo& g) {
    std::map<std::string, gl::MatPtr> m;
    for (const auto& [k, s] : g.surfs)
        m[k] = Mats::get_mat(k);
    return m;
}

} // namespace

// Only records the field; plants appear when plant_fields runs. Any kind is accepted here, since
// sow later skips what it cannot plant.
void Ground::note_field(const QMatrix4x4& xf, const QVector3D& c, double w, double d,
                        const std::string& kind) {
    fields_.push_back({xf, c, w, d, kind});
}

void Ground::forget_fields() {
    fields_.clear();
}

// Appends plants in rows that run along local z and does nothing for kinds other than wheat and
// greens. Bigger thin means wider spacing along the row and, for wheat, more spread in size.
void Ground::sow(std::vector<Item>& wheat, std::vector<Item>& greens, const QMatrix4x4& xf,
                 const QVector3D& c, double w, double d, const std::string& kind, Rng& r, double top,
                 double thin) {
    const bool is_wheat = kind == "crop_wheat";
    if (!is_wheat && kind != "crop_green") return;
    // A multiplier on spacing, not on count: below detail 2 wheat stands about 0.42 * 1.8 = 0.756
    // apart instead of 0.42.
    const double sparse = (Mats::detail() >= 2 ? 1.0 : 1.8) * thin;
    // Rows sit on a fixed 0.62 grid in local x and stay 0.1 inside the edges. With c.x = 0 and w =
    // 4, k runs from -3 to 2, giving six rows from x = -1.55 to 1.55.
    const int k0 = int(std::ceil((c.x() - w / 2 + 0.1) / 0.62 - 0.5)),
              k1 = int(std::floor((c.x() + w / 2 - 0.1) / 0.62 - 0.5));
    const double step = (is_wheat ? 0.42 : 0.6) * sparse;
    for (int k = k0; k <= k1; ++k) {
        const double x = (k + 0.5) * 0.62;
        // The random start, up to one step, keeps neighbouring rows from lining up.
        for (double z = c.z() - d / 2 + 0.2 + r.randf() * step; z < c.z() + d / 2 - 0.15;
             z += step * r.randf_range(0.8, 1.25)) {
            const QVector3D p =
                xf.map(QVector3D(float(x + r.randf_range(-0.06, 0.06)), float(c.y() + top), float(z)));
            // One draw sets turn, size and tint together; frac(11 * rr) makes size vary quickly
            // while the tint moves slowly with rr.
            const double rr = r.randf();
            if (is_wheat)
                wheat.push_back({yaw_xf(p, rr * 40, 0.85 + 0.35 * frac(11 * rr) * (1 + 0.3 * (thin - 1))),
                                 lin_mix({0.86f, 0.72f, 0.3f}, {0.74f, 0.7f, 0.3f}, rr)});
            else
                greens.push_back({yaw_xf(p, rr * 40, 0.8 + 0.45 * frac(11 * rr)),
                                  lin_mix({0.36f, 0.56f, 0.22f}, {0.5f, 0.66f, 0.3f}, rr)});
        }
    }
}

// Swaps the list out before the early return, so noted fields are used up even when detail is 0,
// and a second call plants nothing. All fields share one random stream, so the order of noting
// affects the plants.
void Ground::plant_fields(gl::Node* parent, int seed) {
    std::vector<Noted> list;
    list.swap(fields_);
    if (list.empty() || Mats::detail() <= 0) return;
    // Widening to 64 bits before adding avoids int overflow. The other generators here add
    // different offsets, so the same seed gives them different streams.
    Rng r(std::uint64_t(std::int64_t(seed) + 11));
    std::vector<Item> wheat, greens;
    for (const Noted& f : list)
        sow(wheat, greens, f.xf, f.c, f.w, f.d, f.kind, r, 0.12, 1.0);
    mmi(parent, "wheat", wheat);
    mmi(parent, "greens", greens);
}

// Fills the line a-b with n pieces stretched to fit exactly: a length of 10 gives n = 3, each
// scaled by 10 / 10.8. A negative gap_at means no opening; otherwise it is the fraction of the way
// from a to b.
void Ground::hedge(std::vector<Item>& items, QPointF a, QPointF b, Rng& r, double gap_at) {
    const QPointF ab = b - a;
    const double L = std::hypot(ab.x(), ab.y());
    const int n = std::max(1, int(std::floor(L / 3.6 + 0.5)));
    // The point's y is world z, and a positive turn about the y axis swings +x toward -z, hence
    // the minus sign.
    const double yaw = std::atan2(-ab.y(), ab.x());
    for (int k = 0; k < n; ++k) {
        const double f = (k + 0.5) / n;
        // With the gap at 0.5, n = 3 drops the middle piece and n = 4 drops the two middle ones; n
        // = 1 drops the whole hedge.
        if (gap_at >= 0 && std::abs(f - gap_at) < 0.6 / n) continue;
        const double hs = r.randf_range(0.85, 1.25), ts = r.randf_range(0.9, 1.2);
        const QPointF p = a + ab * f;
        QMatrix4x4 m;
        m.translate(float(p.x()), 0, float(p.y()));
        m *= Geo::yaw_xf(float(yaw));
        m.scale(float(L / (3.6 * n)), float(hs), float(ts));
        items.push_back({m, std::nullopt});
    }
}

// Decides positions and kinds without drawing anything. Pass the same plan to paint_outskirts and
// build_outskirts, or the painted soil and the meshes will not match.
Ground::Plan Ground::outskirts_plan(const QRectF& B, QPointF G, double out, int seed) {
    // Repeated names act as weights: wheat has 3 chances in 7, greens 2, bare soil and hay 1 each.
    static const char* KINDS[] = {"crop_wheat", "crop_wheat", "crop_green", "crop_soil",
                                  "crop_wheat", "hay",        "crop_green"};
    Rng r(std::uint64_t(std::int64_t(seed) + 3));
    auto kind = [&] { return std::string(KINDS[r.next_u32() % 7]); };
    Plan plan;
    const double gz = G.y() + 13 + out;
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        // Fields start 8 from x = 0, which leaves the road out of the gate open. The right row
        // ends at 44, short of the pond centred at x = 53.
        const double far = left ? 58 : 44;
        double x = 8;
        // Stopping with 9 or less left avoids slivers. At x = 31 on the right, 13 remain, so the
        // width is cut to 13 and the row ends at 44.
        for (int k = 0; x < far - 9; ++k) {
            const double w = std::min(r.randf_range(13, 20), far - x), d = r.randf_range(15, 21);
            const double z = gz + r.randf_range(0, 2.5);
            Field f;
            f.rect = left ? span(-x - w, -x, z, z + d) : span(x, x + w, z, z + d);
            f.kind = kind();
            f.turned = r.chance(0.35);
            f.hedged = k % 2 == 0;
            plan.fields.push_back(f);
            x += w + 2.2;
        }
    }
    const double z2 = G.y() + 66 + out / 2;
    for (double x2 = -52; x2 < 40;) {
        const double w2 = r.randf_range(15, 24);
        // A field that would cross the strip from -6 to 6 moves beyond it with its width kept: x2
        // = -10 with w2 = 18 would reach 8, so it starts at 7.
        if (x2 < 6 && x2 + w2 > -6) x2 = 7;
        const double z = z2 + r.randf_range(0, 3), d = r.randf_range(13, 19);
        Field f;
        f.rect = span(x2, x2 + w2, z, z + d);
        f.kind = kind();
        f.turned = r.chance(0.5);
        f.hedged = true;
        plan.fields.push_back(f);
        x2 += w2 + 2.4;
    }
    const double bx0 = B.left(), bx1 = B.left() + B.width(), bz0 = B.top(), bz1 = B.top() + B.height();
    for (int side = 0; side < 2; ++side) {
        // Left fields are at most 22 wide and shift by up to 1.5, so they stay at least 9.5 + out
        // from the bounds; on the right the least distance is 11.5 + out.
        const double lowx = side == 0 ? bx0 - 33 - out : bx1 + 13 + out;
        for (double z = bz0 + 5; z < bz1 - 14;) {
            const double d2 = r.randf_range(12, 18);
            const double x = lowx + r.randf_range(-1.5, 1.5), w = r.randf_range(17, 22);
            Field f;
            f.rect = span(x, x + w, z, z + d2);
            f.kind = kind();
            f.turned = true;
            f.hedged = r.chance(0.5);
            plan.fields.push_back(f);
            z += d2 + 2.4;
        }
    }
    plan.pond = Pond{QPointF(53, gz + 9), 6.5, 4.6};
    return plan;
}

// Lays fields in bands of z, one for a siege and otherwise one on either side of the battlefield.
// The pond is left unset.
Ground::Plan Ground::battle_fields(int seed, double x0, double x1, bool siege) {
    static const char* KINDS[] = {"crop_wheat", "crop_green", "crop_soil", "crop_wheat", "hay"};
    Rng r(std::uint64_t(std::int64_t(seed) + 23));
    Plan plan;
    std::vector<std::pair<double, double>> bands;
    if (siege)
        bands = {{76, 104}};
    else
        bands = {{-82, -54}, {52, 80}};
    for (const auto& [b0, b1] : bands) {
        const double depth = b1 - b0;
        for (double x = x0 + r.randf_range(0, 8); x < x1 - 14;) {
            const double w = std::min(r.randf_range(18, 30), x1 - x);
            const double d = r.randf_range(16, depth - 2);
            // The slack depth - d keeps the field inside its band: in a band 28 deep, d = 20 lets
            // z shift by 0 to 8.
            const double z = b0 + r.randf_range(0, depth - d);
            // A field that fails this roll still uses up its width below, leaving an open stretch.
            if (r.chance(0.8)) {
                Field f;
                f.rect = span(x, x + w, z, z + d);
                f.kind = KINDS[r.next_u32() % 5];
                f.turned = r.chance(0.5);
                f.hedged = r.chance(0.7);
                plan.fields.push_back(f);
            }
            x += w + r.randf_range(2.4, 9);
        }
    }
    return plan;
}

// Stamps blend by maximum, so overlaps and painting order do not matter. The CLEAR stamps are what
// keeps paint_pools off the fields and the pond.
void Ground::paint_outskirts(GroundMap& m, const Plan& plan) {
    for (const Field& f : plan.fields) {
        m.box(C, widened(f.rect, 1), 1, 0.01);
        m.box(E, widened(f.rect, 0.9), 0.75, 0.9);
        m.box(S, widened(f.rect, 1.6), 0.3, 1.6);
    }
    if (plan.pond) {
        const Pond& p = *plan.pond;
        m.oval(C, p.c, p.rx + 1.2, p.rz + 1.2, 1, 0.2);
        m.oval(W, p.c, p.rx + 3.4, p.rz + 3.4, 0.62, 2.4);
        m.oval(E, p.c + QPointF(-p.rx - 1, 0.5), 3.6, 2.8, 0.8, 1.6);
    }
}

// The post count rounds down, so posts stand at least 2.2 apart once the line is that long: a
// length of 10 gives five posts at 2.5. Both ends get a post.
void Ground::rail(Geo& g, QPointF a, QPointF b) {
    const double L = std::hypot(b.x() - a.x(), b.y() - a.y());
    const int n = std::max(1, int(L / 2.2));
    for (int k = 0; k <= n; ++k) {
        const QPointF p = a + (b - a) * (double(k) / n);
        g.box("wood_d", QVector3D(float(p.x()), 0, float(p.y())), {0.13f, 0.95f, 0.13f});
    }
    for (float y : {0.42f, 0.76f})
        g.wall("wood", QVector3D(float(a.x()), y, float(a.y())), QVector3D(float(b.x()), y, float(b.y())),
               0.09f, 0.05f);
}

// Returns the "Fields" node, which holds the merged mesh; hedges, crops and pond dressing are
// attached through parent instead, so they do not hang on the returned node.
gl::Node* Ground::build_outskirts(gl::Node* parent, const Plan& plan, int seed) {
    Rng r(std::uint64_t(std::int64_t(seed) + 17));
    Geo g;
    std::vector<Item> hedges, wheat, greens;
    for (const Field& f : plan.fields) {
        const QPointF c = f.rect.center();
        QMatrix4x4 frame;
        frame.translate(float(c.x()), 0, float(c.y()));
        if (f.turned) frame *= Geo::yaw_xf(float(M_PI / 2));
        // A turned field swaps width and depth so that, after the quarter turn, it still covers
        // f.rect: a 20 by 15 field is built as 15 by 20, with rows along world x.
        const double w = f.turned ? f.rect.height() : f.rect.width(),
                     d = f.turned ? f.rect.width() : f.rect.height();
        g.xf = frame;
        if (f.kind == "hay") {
            g.box("stubble", {0, 0, 0}, {float(w), 0.05f, float(d)});
            // One haycock per 40 square metres, rounded down: 18 by 16 gives 7.
            const int n = int(w * d / 40);
            for (int k = 0; k < n; ++k) {
                const double x = r.randf_range(-w / 2 + 1.5, w / 2 - 1.5),
                             z = r.randf_range(-d / 2 + 1.5, d / 2 - 1.5);
                g.cylinder("hay", {float(x), 0.05f, float(z)}, 0.75f, 0.6f, 0.7f, 8, "-");
                g.cone("hay", {float(x), 0.75f, float(z)}, 0.6f, 0.75f, 8);
            }
        } else {
            g.box(f.kind, {0, 0, 0}, {float(w), 0.1f, float(d)});
            // sow draws from the same generator as the hedges and reeds, so their random sizes and
            // places depend on the detail level too.
            if (Mats::detail() >= 2) sow(wheat, greens, frame, {0, 0, 0}, w, d, f.kind, r, 0.1, 1.7);
        }
        // The borders below are in world coordinates; with the field's frame still set, the rails
        // would be moved a second time.
        g.xf = QMatrix4x4();
        // Borders stand 0.8 outside the field, and either branch leaves one side without a border.
        const double x0 = f.rect.left() - 0.8, x1 = f.rect.left() + f.rect.width() + 0.8;
        const double z0 = f.rect.top() - 0.8, z1 = f.rect.top() + f.rect.height() + 0.8;
        if (f.hedged) {
            hedge(hedges, {x0, z0}, {x1, z0}, r);
            hedge(hedges, {x0, z0}, {x0, z1}, r, 0.5);
            rail(g, {x1, z0}, {x1, z1});
        } else {
            rail(g, {x0, z0}, {x1, z0});
            rail(g, {x1, z0}, {x1, z1});
            hedge(hedges, {x0, z1}, {x1, z1}, r, 0.3);
        }
    }
    if (plan.pond) {
        const Pond& p = *plan.pond;
        std::vector<QVector3D> rim;
        for (int k = 0; k < 16; ++k) {
            // Whole multiples of a make the wobble meet itself after a full turn; the radius
            // factor stays within 0.76 and 1.24.
            const double a = 2 * M_PI * k / 16,
                         m = 1 + 0.16 * std::sin(3 * a + 0.7) + 0.08 * std::sin(5 * a + 2.0);
            rim.emplace_back(float(p.c.x() + std::cos(a) * p.rx * m), 0,
                             float(p.c.y() + std::sin(a) * p.rz * m));
        }
        const QVector3D cc(float(p.c.x()), 0, float(p.c.y()));
        const QVector3D up13(0, 0.13f, 0);
        for (int k = 0; k < 16; ++k) {
            const QVector3D p0 = rim[size_t(k)], p1 = rim[size_t((k + 1) % 16)];
            const QVector3D u0 = (p0 - cc).normalized(), u1 = (p1 - cc).normalized();
            const QVector3D o0 = p0 + u0 * 1.1f, o1 = p1 + u1 * 1.1f;
            // The bank rises from the ground to a crest at 0.26, then falls to 0.05 at the rim.
            // Water at 0.13 lies between the two, so its edge is hidden against the inner slope.
            const QVector3D t0 = p0 + u0 * 0.35f + QVector3D(0, 0.26f, 0),
                            t1 = p1 + u1 * 0.35f + QVector3D(0, 0.26f, 0);
            const QVector3D i0 = p0 + QVector3D(0, 0.05f, 0), i1 = p1 + QVector3D(0, 0.05f, 0);
            g.quad("earth", o1, o0, t0, t1, {0, 0}, {1, 0}, {1, 1}, {0, 1});
            g.quad("mud", t1, t0, i0, i1, {0, 0}, {1, 0}, {1, 1}, {0, 1});
            // Naming p1 before p0 turns the face upward, and world x and z as texture coordinates
            // keep the pattern continuous across the triangles.
            g.tri("pond", cc + up13, p1 + up13, p0 + up13, {cc.x(), cc.z()}, {p1.x(), p1.z()},
                  {p0.x(), p0.z()});
        }
    }
    gl::Node* fields = parent->add("Fields");
    fields->mesh = g.commit(mats_of(g));
    mmi(parent, "hedge", hedges, true);
    mmi(parent, "wheat", wheat);
    mmi(parent, "greens", greens);
    if (Mats::detail() >= 1 && plan.pond) {
        const Pond& p = *plan.pond;
        std::vector<Item> reeds, stones, ducks;
        for (int k = 0; k < 26; ++k) {
            // Angles stop short of a full circle, leaving the bank from about 4.6 round to 0.4
            // radians without reeds; f places them on both sides of the waterline.
            const double a = r.randf_range(0.4, 4.6), f = r.randf_range(0.86, 1.12);
            const QVector3D at(float(p.c.x() + std::cos(a) * p.rx * f), 0.05f,
                               float(p.c.y() + std::sin(a) * p.rz * f));
            const double yaw = r.randf_range(0, 2 * M_PI), sc = r.randf_range(0.7, 1.15), t = r.randf();
            reeds.push_back({yaw_xf(at, yaw, sc), lin_mix({0.36f, 0.5f, 0.2f}, {0.5f, 0.56f, 0.26f}, t)});
        }
        for (int k = 0; k < 7; ++k) {
            const double a = r.randf_range(0, 2 * M_PI);
            const QVector3D at(float(p.c.x() + std::cos(a) * (p.rx + 0.6)), 0.1f,
                               float(p.c.y() + std::sin(a) * (p.rz + 0.6)));
            const double yaw = r.randf_range(0, 2 * M_PI), sc = r.randf_range(0.4, 0.9);
            stones.push_back({yaw_xf(at, yaw, sc), std::nullopt});
        }
        for (int k = 0; k < 3; ++k) {
            // These offsets stay well inside the planned 6.5 by 4.6 pond even where its rim is
            // pulled in to 0.76.
            const double dx = r.randf_range(-2.5, 2.5), dz = r.randf_range(-1.6, 1.6);
            const QVector3D at(float(p.c.x() + dx), 0.12f, float(p.c.y() + dz));
            ducks.push_back({yaw_xf(at, r.randf_range(0, 2 * M_PI), 1.0), std::nullopt});
        }
        mmi(parent, "reed", reeds);
        mmi(parent, "pebble", stones);
        mmi(parent, "duck", ducks);
    }
    return fields;
}

} // namespace zz
