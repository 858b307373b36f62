// The mesh builder: triangle counts, surfaces by key, transforms, the stored corner order.
#include <gtest/gtest.h>

#include <cmath>

#include "three/geo.h"

using namespace zz;

namespace {

// A key that was never built counts as 0 triangles. The lookup uses find, so asking about a key
// does not add an empty surface to the builder.
int tris(const Geo& g, const std::string& k) {
    auto it = g.surfs.find(k);
    return it == g.surfs.end() ? 0 : it->second.triangles();
}

// Averages corners as stored, so a corner shared by two triangles weighs twice. Needs count above
// 0 and (first_tri + count) * 3 stored corners.
QVector3D centre_of(const Geo::Surf& s, int first_tri, int count) {
    QVector3D c;
    for (int i = first_tri * 3; i < (first_tri + count) * 3; ++i)
        c += s.v[size_t(i)];
    return c / float(count * 3);
}

} // namespace

TEST(Geo, BoxTriangleCountsAndTopKeys) {
    struct Case {
        std::string top;
        bool bottom;
        int own, roof;
    };
    // Four sides give 8 triangles and a top or bottom adds 2 each. "-" leaves the top out, "" puts
    // it under the box's own key, and another name moves it to that key.
    for (const Case& c :
         {Case{"-", false, 8, 0}, Case{"", false, 10, 0}, Case{"", true, 12, 0}, Case{"roof", false, 8, 2}}) {
        Geo g;
        g.box("stone", {0, 0, 0}, {2, 3, 4}, c.top, c.bottom);
        EXPECT_EQ(tris(g, "stone"), c.own) << c.top;
        EXPECT_EQ(tris(g, "roof"), c.roof) << c.top;
    }
}

// Every stored triangle runs clockwise seen from the side its normal faces: the renderer's front.
TEST(Geo, StoredCornersRunClockwiseFromTheFront) {
    Geo g;
    g.box("a", {0, 0, 0}, {2, 1, 3}, "", true);
    g.cylinder("a", {5, 0, 0}, 1, 0.5f, 2, 9, "", false);
    g.cylinder("a", {9, 0, 0}, 1, 1, 2);
    g.cone("a", {0, 0, 6}, 1, 2);
    g.sphere("a", {4, 1, 6}, {1, 1, 1});
    g.gable_roof("a", {0, 3, 12}, 4, 3, 2);
    g.hip_roof("a", {8, 3, 12}, 6, 3, 2);
    g.pyramid("a", {0, 0, 20}, 2, 3, 2);
    const auto& s = g.surfs["a"];
    // Keeps the loop below from passing on an empty or nearly empty surface.
    ASSERT_GT(s.triangles(), 100);
    int wrong = 0;
    for (size_t i = 0; i + 2 < s.v.size(); i += 3) {
        // Corner normals may differ on round shapes; their sum gives the side the whole triangle
        // faces.
        const QVector3D n = s.n[i] + s.n[i + 1] + s.n[i + 2];
        const QVector3D x = QVector3D::crossProduct(s.v[i + 1] - s.v[i], s.v[i + 2] - s.v[i]);
        if (x.lengthSquared() < 1e-10f) continue; // a roof's ridge point or a pole
        // The cross product points at a viewer who sees the corners run counter-clockwise, so a
        // clockwise front gives a negative dot product.
        if (QVector3D::dotProduct(x, n) >= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Geo, BoxRotRestoresTheTransformAndTurnsTheSize) {
    Geo g;
    g.xf.translate(3, 0, 1);
    const QMatrix4x4 before = g.xf;
    g.box_rot("k", {0, 0, 0}, {4, 1, 1}, float(M_PI / 2));
    // This comparison is exact: turning the matrix back by the opposite angle could leave rounding
    // errors and fail.
    EXPECT_EQ(g.xf, before);
    float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    for (const QVector3D& p : g.surfs["k"].v) {
        x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), z0 = std::min(z0, p.z()),
        z1 = std::max(z1, p.z());
    }
    // The quarter turn swaps the 4 by 1 footprint to 1 along x and 4 along z.
    EXPECT_NEAR(x1 - x0, 1, 1e-4);
    EXPECT_NEAR(z1 - z0, 4, 1e-4);
    EXPECT_NEAR((x0 + x1) / 2, 3, 1e-4);
}

TEST(Geo, CylinderCapsAndNormals) {
    Geo a, b, c;
    a.cylinder("w", {0, 0, 0}, 1, 0, 2, 8);
    b.cylinder("w", {0, 0, 0}, 1, 1, 2, 8, "-");
    // The cap has its own key so that its upward normals stay out of the check on the level side
    // normals.
    c.cylinder("w", {0, 0, 0}, 1, 1, 2, 8, "cap");
    EXPECT_EQ(tris(a, "w"), 16);
    EXPECT_EQ(tris(b, "w"), 16);
    EXPECT_EQ(tris(c, "w"), 16);
    EXPECT_EQ(tris(c, "cap"), 8);
    for (const QVector3D& n : c.surfs["w"].n)
        EXPECT_NEAR(n.y(), 0, 1e-5);
    for (const QVector3D& n : c.surfs["cap"].n)
        EXPECT_NEAR(n.y(), 1, 1e-5);
}

TEST(Geo, QuadWithCollinearCornersTakesTheOtherNormal) {
    Geo g;
    // A, B and C lie on one line, so (B - A) x (C - A) is zero. (2, 0, 0) x (1, 0, -1) gives (0,
    // 2, 0) instead.
    g.quad("q", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, -1});
    const QVector3D n = g.surfs["q"].n[0];
    EXPECT_NEAR(n.y(), 1, 1e-5); // (C - A) x (D - A) faces up
}

TEST(Geo, CrenelsAreCentredOnTheSegment) {
    Geo short_one;
    short_one.crenels("m", {0, 0, 0}, {1.3f, 0, 0}, 0.5f);
    EXPECT_TRUE(short_one.is_empty());
    Geo g;
    g.crenels("m", {0, 0, 0}, {3, 0, 0}, 0.5f);
    const auto& s = g.surfs["m"];
    ASSERT_EQ(s.triangles(), 20); // two merlons with tops
    // Each merlon is 10 triangles stored in one run. The centres 0.8 and 2.2 lie evenly about the
    // segment's middle, 1.5.
    EXPECT_NEAR(centre_of(s, 0, 10).x(), 0.8, 1e-4);
    EXPECT_NEAR(centre_of(s, 10, 10).x(), 2.2, 1e-4);
    Geo r;
    r.ring_crenels("m", {0, 0, 0}, 5, 0.7f, 12);
    // 12 merlons of 10 triangles each.
    EXPECT_EQ(tris(r, "m"), 120);
}

TEST(Geo, CommitKeepsFirstUseOrderAndMaterials) {
    Geo g;
    EXPECT_TRUE(g.commit({})->surfaces.empty());
    g.box("b", {0, 0, 0}, {1, 1, 1}, "-");
    g.box("a", {0, 0, 0}, {1, 1, 1}, "-");
    g.box("b", {2, 0, 0}, {1, 1, 1}, "-");
    auto mat = std::make_shared<gl::Material>();
    const gl::MeshPtr m = g.commit({{"a", mat}});
    ASSERT_EQ(m->surfaces.size(), 2u);
    // "b" comes first though "a" sorts before it, and its two boxes share one surface: 2 * 8
    // triangles * 3 corners = 48.
    EXPECT_EQ(m->surfaces[0].vertex_count(), 48);
    EXPECT_EQ(m->surfaces[1].vertex_count(), 24);
    // A key with no entry in the material map still gets its surface, with a null material.
    EXPECT_EQ(m->surfaces[0].mat, nullptr);
    EXPECT_EQ(m->surfaces[1].mat, mat);
    EXPECT_EQ(g.surfs.size(), 2u); // the builder is left as it was
}
