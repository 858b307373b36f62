// Figures: the tags every vertex carries over the whole catalogue, arm posing, the brims' two
// sides, the looks of the tiers, the caches and their bound, batches, materials and bad input;
// and, on a real GL context, the figure shader drawing team colours and a fall.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include <QGuiApplication>

#include "core/defs.h"
#include "core/log.h"
#include "three/figures.h"
#include "three/gl/renderer.h"
#include "three/stage.h"

using namespace zz;

namespace {

// Part numbers a vertex may carry: 0 to 7 and 11 to 29. A part with a new number must be added
// here, or expect_sound fails on the first vertex tagged with it.
const std::set<int> VALID = {0,  1,  2,  3,  4,  5,  6,  7,  11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

// Every vertex tagged with a known part, finite joint values, a unit normal; whole triangles.
void expect_sound(const gl::MeshPtr& m, const std::string& what) {
    // ASSERT returns from this helper alone, which is why it is void: a bad mesh is reported and
    // the calling loop goes on to the next. It also guards the surfaces[0] below.
    ASSERT_EQ(m->surfaces.size(), 1u) << what;
    const gl::Surface& s = m->surfaces[0];
    // The arrays are flat floats: three per vertex in pos and nrm, two in uv and uv2, four in col.
    // There are no indices, so n must be a multiple of 3, and more than 30 means at least 33
    // vertices, or 11 triangles.
    const size_t n = s.pos.size() / 3;
    ASSERT_GT(n, 30u) << what;
    ASSERT_EQ(n % 3, 0u) << what;
    ASSERT_EQ(s.uv.size(), n * 2) << what;
    ASSERT_EQ(s.uv2.size(), n * 2) << what;
    ASSERT_EQ(s.col.size(), n * 4) << what;
    for (size_t i = 0; i < n; ++i) {
        // The first uv2 value is the part number, stored as a float. It is compared with its
        // rounding first because int(part) would cut 3.5 down to 3 and let it pass.
        const float part = s.uv2[i * 2];
        ASSERT_EQ(part, std::round(part)) << what;
        ASSERT_TRUE(VALID.count(int(part))) << what << " part " << part;
        ASSERT_TRUE(std::isfinite(s.uv[i * 2]) && std::isfinite(s.uv[i * 2 + 1]) &&
                    std::isfinite(s.uv2[i * 2 + 1]))
            << what;
        const QVector3D nn(s.nrm[i * 3], s.nrm[i * 3 + 1], s.nrm[i * 3 + 2]);
        ASSERT_NEAR(nn.length(), 1.0f, 1e-3f) << what;
        // Alpha is a code for the kind of colour, not opacity: t2() carries 0 and hair() 0.7. The
        // comparison is exact, so any arithmetic on alpha while a mesh is built would show here.
        const float a = s.col[i * 4 + 3];
        ASSERT_TRUE(a == 0.0f || a == 0.3f || a == 0.5f || a == 0.7f || a == 0.85f || a == 0.9f ||
                    a == 0.97f || a == 1.0f)
            << what << " colour code " << a;
    }
}

// Works on a figure still being built, where the tags are vectors in u2; a finished mesh holds
// them as flat floats in uv2.
std::set<int> parts_of(const Figures& f) {
    std::set<int> out;
    for (const auto& u : f.u2)
        out.insert(int(std::lround(u.x())));
    return out;
}

} // namespace

TEST(Figures, EveryMeshOfTheCatalogueIsSoundAndTheTierCacheStaysBounded) {
    for (std::string_view u : Defs::UNIT_ORDER)
        for (int tier : {1, 2, 4, 7, 10, 13, 15})
            expect_sound(Figures::unit_mesh(std::string(u), tier),
                         std::string(u) + " " + std::to_string(tier));
    for (int v = 0; v < Figures::folk_count(); ++v)
        expect_sound(Figures::folk_mesh(v), "folk " + std::to_string(v));
    for (const char* c : {"bay", "grey", "black", "white", "brown"})
        expect_sound(Figures::horse_mesh(c), c);
    expect_sound(Figures::banner_mesh(), "banner");
    expect_sound(Figures::cow_mesh(), "cow");
    // Checked after the loops above, when the whole catalogue has been asked for at seven tiers
    // and the cache has had its chance to overflow.
    EXPECT_LE(Figures::_tier_keys().size(), size_t(Figures::TIER_CACHE_MAX));
}

// The coarsest far figure (the lowest detail's) is sound, lighter than the next, and keeps every
// posed part of it: what goes is sides and pieces too small to see, never a limb or an item.
TEST(Figures, CoarsestFarFigureKeepsEveryPart) {
    auto parts = [](const gl::MeshPtr& m) {
        std::set<int> out;
        const auto& uv2 = m->surfaces[0].uv2;
        for (size_t i = 0; i < uv2.size(); i += 2)
            out.insert(int(std::lround(uv2[i])));
        return out;
    };
    // How high and how low each part reaches: a part that loses a hand or the end of what it holds
    // shows it. (Across, a round piece with fewer facets is narrower on some sides.) The hips may go
    // under the skirt, which the legs carry, so the three are one here.
    auto heights = [](const gl::MeshPtr& m) {
        std::map<int, std::pair<float, float>> out;
        const gl::Surface& s = m->surfaces[0];
        for (size_t i = 0; i * 2 < s.uv2.size(); ++i) {
            // The floor of 1 folds part 0 into 1, and the key below folds 2 into 1 as well. A
            // vertex moved between hips and skirt therefore changes no span, while parts from 3 up
            // keep their own.
            const int part = std::max(1, int(std::lround(s.uv2[i * 2])));
            const float y = s.pos[i * 3 + 1];
            // The first vertex of a part sets both ends of its span; later ones find the entry
            // already there and widen it. No artificial starting minimum or maximum is needed.
            auto [it, fresh] = out.try_emplace(part == 2 ? 1 : part, y, y);
            it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
        }
        return out;
    };
    for (std::string_view uv : Defs::UNIT_ORDER) {
        const std::string u(uv);
        // Engines are passed over, as they have no coarse figures to compare.
        if (Figures::flag(Figures::look_of(u), "engine")) continue;
        for (int tier : {1, 7, 15}) {
            const std::string what = u + " " + std::to_string(tier);
            // The third argument is the coarseness: 2 is the far figure and 3 the coarsest.
            const gl::MeshPtr far = Figures::unit_mesh(u, tier, 2), farthest = Figures::unit_mesh(u, tier, 3);
            expect_sound(farthest, what);
            EXPECT_LT(farthest->triangle_count(), far->triangle_count()) << what;
            EXPECT_EQ(parts(farthest), parts(far)) << what;
            // No part reaches more than 8 cm less or further, well under a pixel at that distance.
            const auto hf = heights(far), hc = heights(farthest);
            for (const auto& [part, span] : hf) {
                // A missing part has already been reported by the set comparison above, which does
                // not stop the test. Without this guard hc.at would throw and end it.
                if (!hc.count(part)) continue;
                // With a far span of 0.90 to 1.40, a coarsest span of 0.97 to 1.33 passes, as each
                // end moved 0.07. A top at 1.31 fails, having dropped 0.09.
                EXPECT_NEAR(hc.at(part).first, span.first, 0.08f) << what << " part " << part;
                EXPECT_NEAR(hc.at(part).second, span.second, 0.08f) << what << " part " << part;
            }
        }
    }
}

// A coarser stack paints its sides as the full stack's columns at their middles: a coat of two
// halves stays two halves at every coarseness (a stack of four sides once painted three quarters).
TEST(Figures, CoarserStacksPaintTheirHalvesAsTheWholeStackDoes) {
    // The two paints must differ, since the painted half is found again by exact colour.
    const FCol base = Figures::STEEL, alt(0.2f, 0.4f, 0.6f, 1.0f);
    for (int coarse = 0; coarse <= 3; ++coarse) {
        Figures f;
        f.coarse = coarse;
        Figures::StackOpt o;
        o.paint = Figures::_panels("halves", alt);
        f.stack({Figures::_r(0.0f, 0.2f, 0.2f, base), Figures::_r(0.5f, 0.2f, 0.2f, base)}, 12, o);
        // An empty stack would satisfy the half test below as 0 == 0, so it is ruled out first.
        ASSERT_GT(f.count(), 0) << coarse;
        int painted = 0;
        for (const FCol& c : f.c)
            painted += c == alt;
        // Vertices are counted, and the two rings are alike, so halves by side are halves by
        // vertex. Four sides of two triangles give 24 vertices, of which 12 must be painted; three
        // painted sides would give 18, and 36 is not 24.
        EXPECT_EQ(painted * 2, f.count()) << "coarseness " << coarse;
    }
}

TEST(Figures, TagsOfTheRigAndTheSkirt) {
    Figures f;
    // A lift must raise the joint heights in the tags along with the vertex: 0.3 becomes 1.02, and
    // hip and knee go up by the same 0.72. Otherwise a lifted leg would bend about a point below
    // its real joint.
    f.lift = {0, 0.72f, 0};
    f.at(14);
    f._push({0, 0.3f, 0}, {0, 0, 1}, Figures::STEEL);
    EXPECT_EQ(f.u2.back(), QVector2D(14, Figures::HIP + 0.72f));
    EXPECT_NEAR(f.u1.back().x(), Figures::KNEE + 0.72f, 1e-6f);
    EXPECT_EQ(f.u1.back().y(), 1.0f);
    EXPECT_NEAR(f.v.back().y(), 1.02f, 1e-6f);
    Figures g;
    // For skirt vertices the first u1 value is a weight, not the knee height it holds for part 14.
    // It is 0 at skirt_top, so the cloth stays joined there, and has reached the full 0.85 at 0.3
    // below. With side -1 the lower vertex is tagged part 2.
    g.skirt_w = 0.85f, g.skirt_top = 1.0f, g.skirt_side = -1;
    g._push({0, 1.0f, 0}, {0, 0, 1}, Figures::STEEL);
    g._push({0, 0.7f, 0}, {0, 0, 1}, Figures::STEEL);
    EXPECT_EQ(g.u1[0], QVector2D(0, 0));
    EXPECT_EQ(g.u1[1], QVector2D(0.85f, 0));
    EXPECT_EQ(g.u2[1], QVector2D(2, Figures::HIP));
    // Colour helpers keep the code.
    EXPECT_EQ(Figures::shade(Figures::hair(1.0f, 0.5f), 0.75f), FCol(0.75f, 0.5f, 0, 0.7f));
    EXPECT_EQ(Figures::shade(Figures::t2(), 0.78f), FCol(0.78f, 0.78f, 0.78f, 0.0f));
    // Degenerate pieces emit nothing.
    Figures d;
    // Two equal corners or a zero length leave no direction to take a unit normal from, so such a
    // piece has to be dropped before it reaches the vertex arrays.
    d.tri({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, Figures::STEEL);
    d.tube({1, 1, 1}, {1, 1, 1}, 0.1f, 0.1f, Figures::STEEL);
    d._beam({0, 0, 0}, {0, 0, 0}, 0.1f, Figures::STEEL);
    EXPECT_EQ(d.count(), 0);
}

TEST(Figures, SetArmPosesOneArmIntoTheTorso) {
    Figures f;
    f.person({{"weapon", std::string("bow")}});
    // The copy keeps the tags and places from before the pose. It can be read by the same index
    // afterwards because set_arm changes vertices in place and neither adds nor reorders them.
    const Figures before = f;
    f.set_arm(0, true, {0, 0, 2.0f});
    const std::set<int> p = parts_of(f);
    // Tags 3, 18 and 25 must all be gone, since any vertex left with one would still swing with
    // the arm and come away from the posed part. The other arm keeps 4 and 19 and, as the loop
    // below checks, its places.
    EXPECT_FALSE(p.count(3) || p.count(18) || p.count(25));
    EXPECT_TRUE(p.count(4) && p.count(19));
    for (size_t i = 0; i < f.v.size(); ++i)
        if (std::lround(before.u2[i].x()) == 19) {
            EXPECT_EQ(f.v[i], before.v[i]);
        }
    // The wrist of the rest pose lands 0.544 out along the asked direction.
    Figures g;
    g.at(18);
    g._push({Figures::SHX, Figures::HAND, 0}, {0, 0, 1}, Figures::SKIN);
    // The direction has length 2 on purpose: it is normalised, so the wrist ends 0.544 from the
    // shoulder and not 1.088.
    g.set_arm(0, true, {0, 0, 2.0f});
    EXPECT_NEAR((g.v[0] - QVector3D(Figures::SHX, Figures::SHOULDER, 0)).length(), 0.544f, 1e-4f);
    EXPECT_NEAR(g.v[0].z(), 0.544f, 1e-4f);
    // The posed vertex now belongs to part 16 with its joint at the waist, so it follows the torso
    // and no longer the shoulder.
    EXPECT_EQ(g.u2[0], QVector2D(16, Figures::WAIST));
    // Opposite directions have a zero cross product and so give no axis to turn about. The
    // expected result is a half turn about x, which keeps 1 and negates 2 and 3.
    EXPECT_EQ(Figures::_swing({1, 2, 3}, {0, 1, 0}, {0, -1, 0}), QVector3D(1, -2, -3));
}

TEST(Figures, BrimsShowTheirDarkSideOnlyFromBelow) {
    struct Case {
        const char* helm;
        FCol top, under;
    };
    // Brim faces are recognised by colour alone, so these shades must match the ones _helm uses,
    // and top and underside must differ.
    for (const Case& c :
         {Case{"straw", Figures::shade(Figures::STRAW, 0.9f), Figures::shade(Figures::STRAW, 0.75f)},
          Case{"kettle", Figures::STEEL, Figures::shade(Figures::STEEL, 0.7f)}}) {
        Figures f;
        f._helm({{"helm", std::string(c.helm)}});
        int up = 0, down = 0;
        for (size_t i = 0; i < f.v.size(); ++i) {
            if (f.v[i].y() > 1.73f) continue; // the brim's rings only
            if (f.c[i] == c.under) {
                EXPECT_LT(f.n[i].y(), 0.0f) << c.helm;
                ++down;
            } else if (f.c[i] == c.top) {
                EXPECT_GT(f.n[i].y(), 0.0f) << c.helm;
                ++up;
            }
        }
        // Both counts must be above zero. If a shade changed in _helm, no vertex would match and
        // the checks in the loop would pass without having looked at anything.
        EXPECT_GT(down, 0) << c.helm;
        EXPECT_GT(up, 0) << c.helm;
        // Each underside triangle is wound to face its normals (down).
        for (size_t i = 0; i + 2 < f.v.size(); i += 3) {
            if (f.c[i] != c.under || f.v[i].y() > 1.73f) continue;
            // The edges are crossed in reverse order, so front faces run clockwise. Corners
            // (0,0,0), (0,0,1), (1,0,0) give (1,0,0) x (0,0,1) = (0,-1,0), which faces down and
            // passes; swapping the last two corners would face it up.
            const QVector3D g = QVector3D::crossProduct(f.v[i + 2] - f.v[i], f.v[i + 1] - f.v[i]);
            // A sliver with almost no area has no dependable direction, so its winding is not
            // judged.
            if (g.lengthSquared() > 1e-12f) {
                EXPECT_LT(g.y(), 0.0f) << c.helm;
            }
        }
    }
}

TEST(Figures, LooksOfKindsAndTiers) {
    EXPECT_EQ(Figures::str(Figures::look_of("welsh_spear"), "cloak"), "team");
    EXPECT_FALSE(Figures::has(Figures::look_of("kern"), "cloak"));
    EXPECT_EQ(Figures::str(Figures::look_of("halberdier"), "weapon"), "halberd");
    EXPECT_EQ(Figures::str(Figures::look_of("arbalest"), "weapon"), "arbalest");
    // An engine's look holds the engine key and nothing else, and the next line shows that a tier
    // adds nothing to it.
    EXPECT_EQ(Figures::look_of("ram"), (Look{{"engine", std::string("ram")}}));
    EXPECT_EQ(Figures::tier_look("ram", 12), Figures::look_of("ram"));
    EXPECT_EQ(Figures::tier_look("levy", 1), Figures::look_of("levy"));
    // Tier 4 is the first tier of grade 1, where equipment is added to the base look. The sash
    // colour depends on the unit: team for the levy, t2 for the spearman.
    const Look levy4 = Figures::tier_look("levy", 4);
    EXPECT_TRUE(Figures::flag(levy4, "pouch") && Figures::flag(levy4, "bracer"));
    EXPECT_EQ(Figures::str(levy4, "sash"), "team");
    EXPECT_EQ(Figures::num(levy4, "sash_w"), 0.085);
    EXPECT_EQ(Figures::str(Figures::tier_look("spearman", 4), "sash"), "t2");
    EXPECT_EQ(Figures::str(Figures::tier_look("knight", 12), "cloak_trim"), "t2");
    // A higher grade can also take things away: the archer's feather is gone once he wears a
    // kettle hat over a coif.
    const Look arch13 = Figures::tier_look("archer", 13);
    EXPECT_EQ(Figures::str(arch13, "helm"), "kettle");
    EXPECT_EQ(Figures::str(arch13, "under"), "coif");
    EXPECT_NEAR(Figures::num(arch13, "plume_y"), 1.82, 1e-6);
    EXPECT_FALSE(Figures::has(arch13, "feather"));
    // Tiers 0 and 3 are still grade 0, 4 opens grade 1, and 13 and 15 share grade 4. The first
    // pair is spelled out so that the bare braces after it take its type.
    for (auto [t, g] : {std::pair{0, 0}, {3, 0}, {4, 1}, {13, 4}, {15, 4}})
        EXPECT_EQ(Figures::grade_of(t), g) << t;
    // Styles, grips and guards.
    EXPECT_EQ(Figures::style_of({{"style", 3.0}, {"weapon", std::string("spear")}}), 3);
    EXPECT_EQ(Figures::grip_of({{"style", 3.0}, {"weapon", std::string("spear")}}), 0.4f);
    EXPECT_EQ(Figures::style_of({{"weapon", std::string("mace")}}), 0);
    // The mounted value has three states: 0 for a man on foot, 1 for a rider and 2 for an engine.
    for (auto [u, guard, mounted] : {std::tuple{"spearman", true, 0.0f},
                                     {"hobelar", true, 1.0f},
                                     {"knight", true, 1.0f},
                                     {"highlander", false, 0.0f},
                                     {"huscarl", false, 0.0f},
                                     {"brigand", false, 0.0f},
                                     {"merc_xbow", false, 0.0f},
                                     {"royal_guard", false, 0.0f},
                                     {"trebuchet", false, 2.0f}}) {
        const auto a = Figures::anim_of(Figures::look_of(u));
        EXPECT_EQ(a.guard, guard) << u;
        EXPECT_EQ(a.mounted, mounted) << u;
    }
}

TEST(Figures, MeshCacheKeysTiersAndEviction) {
    // These compare pointers, so they prove that one cached mesh is shared and not merely that two
    // are alike. Tier 0 is the same as no tier, and 20 is held to 15.
    EXPECT_EQ(Figures::unit_mesh("levy", 0), Figures::unit_mesh("levy"));
    EXPECT_EQ(Figures::unit_mesh("knight", 20), Figures::unit_mesh("knight", 15));
    // Engines are cached by the first tier of their grade: 4 and 6 share u_ram_4, and 15 is found
    // under u_trebuchet_13.
    EXPECT_EQ(Figures::unit_mesh("ram", 4), Figures::unit_mesh("ram", 6));
    EXPECT_TRUE(Figures::_cache().count("u_ram_4"));
    const gl::MeshPtr treb = Figures::unit_mesh("trebuchet", 15);
    ASSERT_TRUE(Figures::_cache().count("u_trebuchet_13"));
    EXPECT_EQ(treb, Figures::_cache().at("u_trebuchet_13"));
    // Folk numbers wrap around 12 in both directions: 12 becomes 0, -1 becomes 11, and in
    // folk_scale below -4 becomes 8. A plain % would leave negatives negative.
    EXPECT_EQ(Figures::folk_mesh(12), Figures::folk_mesh(0));
    EXPECT_EQ(Figures::folk_mesh(-1), Figures::folk_mesh(11));
    EXPECT_EQ(Figures::folk_scale(8), 0.7f);
    EXPECT_EQ(Figures::folk_scale(-4), 0.7f);
    EXPECT_EQ(Figures::folk_scale(3), 1.0f);
    // 91 distinct tiered meshes: the oldest 30 go, tier 1 stays.
    Figures::_cache().clear();
    // The key list must be emptied together with the cache. Keys left from earlier tests would
    // count towards the bound and bring the eviction on too soon.
    Figures::_tier_keys().clear();
    // Built first, this would be the oldest entry if tier 1 were counted. It is not in the key
    // list, so it must survive the eviction, which the last check on t1 confirms.
    const gl::MeshPtr t1 = Figures::unit_mesh("levy", 1);
    std::vector<std::pair<std::string, int>> asked;
    for (std::string_view u : Defs::UNIT_ORDER) {
        if (Figures::has(Figures::look_of(std::string(u)), "engine")) continue;
        // Tiers 2 to 15 give 14 meshes a unit, so 91 takes six whole units and tiers 2 to 8 of a
        // seventh. Engines are left out because their tiers share meshes and would not be
        // distinct.
        for (int t = 2; t <= 15 && asked.size() < 91; ++t)
            asked.emplace_back(std::string(u), t);
    }
    ASSERT_EQ(asked.size(), 91u);
    std::vector<gl::MeshPtr> got;
    for (const auto& [u, t] : asked)
        got.push_back(Figures::unit_mesh(u, t));
    // The 91st mesh goes over the bound and drops 30 at once: 91 - 30 = 61. Entries 0 to 29 of
    // asked are gone, so 0 is built anew while 40 still returns the same pointer.
    EXPECT_EQ(Figures::_tier_keys().size(), 61u);
    EXPECT_NE(Figures::unit_mesh(asked[0].first, asked[0].second), got[0]); // built anew
    EXPECT_EQ(Figures::unit_mesh(asked[40].first, asked[40].second), got[40]);
    EXPECT_EQ(Figures::unit_mesh("levy", 1), t1);
    // The riderless horses: only the brown one has tack.
    auto tris = [](const gl::MeshPtr& m) { return m->triangle_count(); };
    EXPECT_GT(tris(Figures::horse_mesh("brown")), tris(Figures::horse_mesh("bay")));
    // An unknown coat is no error: it gives a horse without tack, with as many triangles as the
    // bay.
    EXPECT_EQ(tris(Figures::horse_mesh("piebald")), tris(Figures::horse_mesh("bay")));
}

TEST(Figures, BatchesFallSidesAndSharedMaterials) {
    const auto mm = Figures::make_mm(Figures::banner_mesh(), 3);
    ASSERT_EQ(mm->instances.size(), 3u);
    for (const auto& in : mm->instances) {
        EXPECT_EQ(in.color, QVector4D(1, 1, 1, 1));
        // The third custom value is how far the figure has fallen, so a new batch starts with
        // everyone upright.
        EXPECT_EQ(in.custom, QVector4D(-1, -1, 0, 0));
    }
    EXPECT_TRUE(Figures::make_mm(Figures::cow_mesh(), 0)->instances.empty());
    // The values step by 0.618 and keep the fraction: 0.137, 0.755, then 1.373 gives 0.373.
    // Neighbours therefore fall differently, yet the same index always falls the same way.
    const float h[8] = {0.137f, 0.755f, 0.373f, 0.991f, 0.609f, 0.227f, 0.845f, 0.463f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(Figures::fall_h(i), h[i], 1e-3f) << i;
        // Both directions are cuts of fall_h. Backward is false at 0.137 and 0.227 but true from
        // 0.373; left is false up to 0.463 and true from 0.609.
        EXPECT_EQ(Figures::falls_backward(i), i != 0 && i != 5) << i;
        EXPECT_EQ(Figures::falls_left(i), i == 1 || i == 3 || i == 4 || i == 6) << i;
    }
    const QColor a("#aa2211"), b("#eecc33");
    // The same colours and flags return the same shared material, while swapping the two colours
    // must give another.
    EXPECT_EQ(Figures::unit_material("rebel", a, b), Figures::material(a, b, false, false));
    EXPECT_NE(Figures::unit_material("spearman", a, b), Figures::unit_material("spearman", b, a));
    const auto m = Figures::unit_material("trebuchet", a, b);
    EXPECT_EQ(m->shader, "figure");
    EXPECT_EQ(std::get<float>(*m->param("mounted")), 2.0f);
}

TEST(Figures, BadInputGivesAPlainFigureAndAWarning) {
    std::vector<std::string> lines;
    // The sink holds a reference to lines and stays set beyond this test unless it is put back, so
    // the old one is kept.
    const LogSink old = set_log_sink([&](std::string_view, std::string_view t) { lines.emplace_back(t); });
    Figures f;
    EXPECT_EQ(Figures::paint_of(Look{{"cloth", true}}, "cloth", Figures::RED), Figures::RED);
    // A paint name that is not known falls back without a warning; a value of the wrong type, as
    // on the line before, is logged.
    EXPECT_EQ(Figures::paint_of(Look{{"cloth", std::string("purple")}}, "cloth", Figures::RED), Figures::RED);
    EXPECT_EQ(Figures::paint_of(Look{{"cloth", std::string("t2d")}}, "cloth"), FCol(0.78f, 0.78f, 0.78f, 0));
    f.person(
        {{"body", std::string("cardboard")}, {"helm", 3.0}, {"weapon", std::string("wand")}, {"cloth", 2.5}});
    const gl::MeshPtr m = Figures::unit_mesh("dragon", 3);
    // Restored before the first ASSERT, which could return early and leave the log writing into a
    // vector that no longer exists.
    set_log_sink(old);
    // Exactly three lines: the bool cloth, the 2.5 cloth and the unknown unit. The odd body, helm
    // and weapon are passed over in silence.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Figures: not a paint: true");
    EXPECT_EQ(lines[1], "Figures: not a paint: 2.5");
    EXPECT_NE(lines[2].find("dragon"), std::string::npos);
    EXPECT_GT(f.count(), 300);
    expect_sound(m, "dragon");
    // With a closed helmet no face is built; an empty look is a plain man with no weapon.
    Figures g, e;
    g.person({{"helm", std::string("visor")}});
    e.person({});
    EXPECT_FALSE(parts_of(e).count(24) || parts_of(e).count(25) || parts_of(e).count(29));
    int skin_g = 0;
    // Skin is counted on part 17 alone, since other parts may rightly show it.
    for (size_t i = 0; i < g.c.size(); ++i)
        if (std::lround(g.u2[i].x()) == 17 && g.c[i] == Figures::SKIN) ++skin_g;
    EXPECT_EQ(skin_g, 0);
}

TEST(Gl3d, FiguresTakeTheirTeamColourAndFall) {
    // Drawing needs a real GL context, so on any other platform plugin the test is skipped and
    // does not fail.
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs GL (xcb)";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    ASSERT_TRUE(r->shader_ok("figure"));
    auto greens = [&](float fall) {
        gl::World w;
        Stage::environment(w);
        auto* n = w.root.add("f");
        n->multi = Figures::make_mm(Figures::unit_mesh("levy"), 1);
        n->multi->instances[0].custom = {-1, -1, fall, 0};
        // The second colour is magenta, whose high red and blue can never pass for the green
        // counted below.
        n->mat = Figures::unit_material("levy", QColor(0, 255, 0), QColor(255, 0, 255));
        gl::View v;
        v.world = &w;
        v.size = QSize(160, 160);
        v.cam.look_at({0, 1.0f, 4.0f}, {0, 0.9f, 0});
        r->render(v);
        const QImage img = r->read(v);
        int upper = 0, all = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.green() > 120 && c.red() < 90 && c.blue() < 90) {
                    ++all;
                    // Image rows run from the top, so a small y is high up. The camera looks at
                    // 0.9, which puts the chest of a standing man in the upper half and a fallen
                    // one below it.
                    if (y < img.height() / 2) ++upper;
                }
            }
        return std::pair{upper, all};
    };
    const auto standing = greens(0.0f), fallen = greens(1.0f);
    EXPECT_GT(standing.first, 40);               // the mantle in team colour 1 at chest height
    EXPECT_LT(fallen.first, standing.first / 4); // lying on the ground, nothing at chest height
}

// A batch that holds only some of its figures gives each his place in the colour's alpha: the
// figure falls as he does in the whole batch, not as the first of it.
TEST(Gl3d, AFigureKeepsHisPlaceInABatchOfSome) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs GL (xcb)";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    // The pictures can tell place 0 from place 1 only if the two fall differently. If this ever
    // fails, pick another pair of places.
    ASSERT_NE(Figures::falls_backward(0), Figures::falls_backward(1));
    auto shot = [&](std::vector<gl::Instance> ins) {
        gl::World w;
        Stage::environment(w);
        auto* n = w.root.add("f");
        n->multi = Figures::make_mm(Figures::unit_mesh("levy"), 0);
        n->multi->instances = std::move(ins);
        n->mat = Figures::unit_material("levy", QColor(0, 255, 0), QColor(255, 0, 255));
        gl::View v;
        v.world = &w;
        v.size = QSize(160, 160);
        v.cam.look_at({4.0f, 1.0f, 0.0f}, {0, 0.4f, 0}); // from the side: forward and back differ
        r->render(v);
        return r->read(v);
    };
    gl::Instance fallen;
    fallen.custom = {-1, -1, 1, 0};
    gl::Instance away = fallen;
    QMatrix4x4 t;
    // Seen from the side, z runs across the picture, so this figure is far out of view. It still
    // takes place 0 in the batch and makes the visible one place 1.
    t.translate(0, 0, -80);
    away.xf = gl::Xf34::from(t);
    gl::Instance second = fallen;
    // With alpha left at 1 a figure takes its place from its position in the batch. Here it is
    // first in its batch, and the alpha has to say that it is really the second.
    second.color.setW(3); // place 1
    const QImage whole = shot({away, fallen}), some = shot({second}), first = shot({fallen});
    EXPECT_EQ(whole, some);
    // Without this a shader that ignored the place altogether would pass the comparison above.
    EXPECT_NE(whole, first);
}

TEST(Gl3d, ABatchWhoseInstancesMoveIsDrawnWhereTheyNowStand) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs GL (xcb)";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    gl::World w;
    Stage::environment(w);
    auto* n = w.root.add("f");
    n->multi = Figures::make_mm(Figures::unit_mesh("levy"), 1);
    // Both team colours are green, so trim counts too and the average lies nearer the figure's
    // middle.
    n->mat = Figures::unit_material("levy", QColor(0, 255, 0), QColor(0, 255, 0));
    gl::View v;
    v.world = &w;
    v.size = QSize(400, 200);
    v.cam.look_at({0, 1.0f, 7.0f}, {0, 1.0f, 0});
    auto green_x = [&]() {
        r->render(v);
        const QImage img = r->read(v);
        double sx = 0, k = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.green() > 120 && c.red() < 90 && c.blue() < 90) sx += x, ++k;
            }
        // Twenty pixels or fewer count as nothing drawn, which also avoids dividing by zero. -1
        // cannot be mistaken for a real column.
        return k > 20 ? sx / k : -1.0;
    };
    // First out of sight, then in the middle of the picture.
    QMatrix4x4 at;
    at.translate(-40, 0, 0);
    n->multi->instances[0].xf = gl::Xf34::from(at);
    // The instances are edited directly, so touch() has to follow each change for the batch to be
    // taken up again.
    n->multi->touch();
    EXPECT_EQ(green_x(), -1.0);
    // translate adds to what the matrix already holds: without the reset the figure would stand at
    // -38, still out of sight.
    at.setToIdentity();
    at.translate(2, 0, 0);
    n->multi->instances[0].xf = gl::Xf34::from(at);
    n->multi->touch();
    // The picture is 400 wide and the camera looks at x = 0, so a figure at x = 2 must average to
    // the right of column 200.
    EXPECT_GT(green_x(), 200.0); // not culled by the bounds of where it stood before
}
