#pragma once
// Ground: the open ground of the town, castle and battle scenes. The region look (the ground
// shader's colours and the dressing's factors from a region's tags), the vegetation prototypes
// and their batches, the dressing of an area, the ground maps of the scenes, and the farmland:
// crop fields, hedges, rails and the outskirts of a town. Everything is seeded: the same inputs
// give the same ground.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QVector3D>

#include "core/rng.h"
#include "three/gl/scene.h"
#include "three/ground_map.h"
#include "three/mats.h"

namespace zz {

class Geo;

// A region's ground look: five ground-shader values and four factors of the dressing.
struct GroundLook {
    QVector3D grass_a{0.3f, 0.44f, 0.17f}, grass_b{0.43f, 0.52f, 0.22f}, dry{0.62f, 0.6f, 0.33f};
    double flowers = 1.0, heath = 0.0;
    double stones = 1.0, flowers_ = 1.0, reeds = 0.0, bushes = 1.0; // the dressing's factors
};

struct GroundDressOpts {
    int seed = 1;
    GroundMap* gmap = nullptr;
    std::function<bool(const QVector3D&)> keep_out;
    std::optional<GroundLook> look;
    double big = 1.0, amount = 1.0, cell = 1.6;
};

class Ground {
public:
    // --- Region look ---------------------------------------------------------------------
    using Look = GroundLook;
    static const QVector3D GRASS_A, GRASS_B, DRY;
    // The look from a region's map tags ("moor", "mountains", "marsh", "hills", "forest",
    // "fertile"); no tags give the default look.
    static Look region_look(const std::vector<std::string>& tags);
    // The five ground-shader parameters of a look.
    static std::vector<std::pair<std::string, Mats::GroundValue>> shader_part(const Look& look);

    // --- Prototypes and batches ------------------------------------------------------------
    using Item = std::pair<QMatrix4x4, std::optional<QVector4D>>; // transform, linear colour
    static gl::MeshPtr mesh(const std::string& kind);
    static gl::MatPtr tuft_mat(const std::string& kind);
    static gl::Node* mmi(gl::Node* parent, const std::string& kind, const std::vector<Item>& items,
                         bool shadows = false);
    static QVector4D lin(const QVector3D& srgb, double k = 1.0);
    static QMatrix4x4 yaw_xf(const QVector3D& p, double yaw, double sc);
    // dry, lush, white, yellow, purple, heather at a ground point.
    static std::array<double, 6> painted(QPointF p);

    using DressOpts = GroundDressOpts;
    // Adds "GroundDress" under parent with its batches; empty at detail 0.
    static gl::Node* dress(gl::Node* parent, const QRectF& area, const DressOpts& o = DressOpts());
    // The items dress would batch, by kind (for tests and counts).
    static std::map<std::string, std::vector<Item>> dress_items(const QRectF& area, const DressOpts& o,
                                                                int detail);

    // --- Ground maps of the scenes ---------------------------------------------------------
    struct Stamp {
        char shape; // 'l' band, 'o' oval, 'b' box
        int chan;
        double x, z, s1, s2, v, f8;
    };
    static const std::map<std::string, std::vector<Stamp>>& wear();
    struct Plot {
        QVector3D pos;
        double yaw = 0;
        std::string b; // building kind, "" empty
        int l = 0;     // level
    };
    struct TownModel {
        QRectF bounds; // x, z
        QPointF gate_pos, keep_pos;
        std::vector<Plot> plots;
        std::vector<QPointF> towers;
    };
    struct TownRecord {
        int walls = 0, keep = 0, moat = 0, pits = 0;
    };
    struct Layout {
        double first = 0, last = 0;
        std::vector<double> alleys;
    };
    struct CastleGrid {
        std::vector<int> kind;      // 60 x 33 cell kinds, row 0 at the back
        std::vector<QPointF> gates; // battle-plane pixels
    };
    static void paint_plots(GroundMap& m, const std::vector<Plot>& plots, const QMatrix4x4& xf = {},
                            bool paved = false);
    static void stamp(GroundMap& m, const QMatrix4x4& t, const Stamp& s);
    static GroundMap town_map(const TownModel& model, const TownRecord& rec, const Layout& lay);
    static double curtain_of(int level) { return (10 + 2.0 * (level - 3)) / 2 + 6; }
    static double keep_front_of(int level);
    static void clear_roads(GroundMap& m, const std::vector<std::array<double, 4>>& roads, double road_w);
    static GroundMap castle_map(const CastleGrid* grid, int walls);
    static GroundMap field_map(int seed = 1, bool camp = true);
    static void paint_pools(GroundMap& m, const QRectF& area, int seed, int n, const QRectF& avoid = {});

    // --- Crop fields, hedges and outskirts -------------------------------------------------
    struct Noted {
        QMatrix4x4 xf;
        QVector3D c;
        double w, d;
        std::string kind;
    };
    static void note_field(const QMatrix4x4& xf, const QVector3D& c, double w, double d,
                           const std::string& kind);
    static void forget_fields();
    static const std::vector<Noted>& noted() { return fields_; }
    static void plant_fields(gl::Node* parent, int seed);
    static void sow(std::vector<Item>& wheat, std::vector<Item>& greens, const QMatrix4x4& xf,
                    const QVector3D& c, double w, double d, const std::string& kind, Rng& r,
                    double top = 0.12, double thin = 1.0);
    static void hedge(std::vector<Item>& items, QPointF a, QPointF b, Rng& r, double gap_at = -1);
    struct Field {
        QRectF rect;
        std::string kind;
        bool turned = false, hedged = false;
    };
    struct Pond {
        QPointF c;
        double rx, rz;
    };
    struct Plan {
        std::vector<Field> fields;
        std::optional<Pond> pond;
    };
    static Plan outskirts_plan(const QRectF& bounds, QPointF gate, double out, int seed);
    static void paint_outskirts(GroundMap& m, const Plan& plan);
    static gl::Node* build_outskirts(gl::Node* parent, const Plan& plan, int seed);
    static void rail(Geo& g, QPointF a, QPointF b);
    static Plan battle_fields(int seed, double x0, double x1, bool siege);

private:
    static std::vector<Noted> fields_;
};

} // namespace zz
