#pragma once
// Figures: every 3D figure of the game (soldiers on foot and on horseback, townsfolk, horses, the
// cow, the company banner and the siege engines), each one mesh built in code. Figures have no
// skeleton: every vertex carries the id of the piece it belongs to, the heights of the joints that
// piece turns about and a colour whose alpha is a code, and the figure shader moves and colours it
// from the instance's custom values and the material's two team colours. So one mesh serves every
// team and pose, and a whole company is one batch.
//
// An instance of Figures is a builder for one mesh; the static side caches the finished meshes and
// the materials for the life of the process.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <QMatrix4x4>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include "three/gl/scene.h"

namespace zz {

// A figure colour: r, g, b and the colour code in alpha.
using FCol = QVector4D;
// A look value: a flag, a number, a text (a code or a paint name) or a colour.
using LookVal = std::variant<bool, double, std::string, FCol>;
// What a figure wears and carries, by short keys; every key is optional.
using Look = std::map<std::string, LookVal>;

struct FigRing {
    QVector3D c;
    float rs = 0, rf = 0;
    FCol col;
};
using FigPaint = std::function<FCol(int col, int band, FCol c)>;
struct FigStackOpt {
    QVector3D axis{0, 1, 0}, front{0, 0, 1};
    float a0 = 0, a1 = 1;
    FigPaint paint;
    bool cap0 = false, cap1 = false;
    // Every normal turned about: the surface faces the other way (the underside of a brim).
    bool flip = false;
};
struct FigSkirtOpt {
    int steps = 3;
    bool has_hem = false;
    FCol hem;
    float bulge = 0, cz = 0;
    int sides = 12;
    float a0 = 0, a1 = 1;
    FigPaint paint;
};

class Figures {
public:
    // --- the rig ---
    static constexpr float HIP = 0.92f, KNEE = 0.5f, WAIST = 1.02f, SHOULDER = 1.42f, NECK = 1.5f;
    static constexpr float SHX = 0.24f, UPPER = 0.28f, FORE = 0.27f;
    static constexpr float ELBOW = SHOULDER - UPPER, HAND = SHOULDER - UPPER - FORE;
    static constexpr int MAX_TIER_LOOK = 15;
    static constexpr float FOLK_SMALL = 0.7f;
    static constexpr int TIER_CACHE_MAX = 90, TIER_CACHE_DROP = 30;

    // --- the palette (alpha is the colour code) ---
    static const FCol STEEL, BRIGHT, DSTEEL, MAIL, IRON, BRASS, GOLD, WOODC, DWOOD, ASH, YEW, LEATHER,
        DLEATHER, LINEN, QUILT, WHITE, BLACK, DARK, RED, SAFFRON, GREEN, FUR, STRAW, SKIN;

    static FCol t1(float shade = 1.0f);
    static FCol t2(float shade = 1.0f);
    static FCol spun(float shade = 1.0f, float which = 0.0f);
    static FCol hair(float shade = 1.0f, float which = 0.0f);
    static FCol glow(FCol col);
    static FCol shade(FCol col, float k);
    static FCol rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }
    static QVector3D _swing(QVector3D p, QVector3D from, QVector3D to);

    // A colour as it stands, a paint name looked up (an unknown name gives dflt), anything else
    // dflt after the warning "Figures: not a paint: %s". No value at all gives dflt.
    static FCol paint_of(const LookVal* val, FCol dflt = WHITE);
    static FCol paint_of(const std::string& name, FCol dflt = WHITE);
    static FCol paint_of(const Look& L, const std::string& key, FCol dflt = WHITE);

    // Reading looks: the value of a key when it has the kind asked for, else the default.
    static std::string str(const Look& L, const std::string& key, const std::string& dflt = "");
    static bool flag(const Look& L, const std::string& key, bool dflt = false);
    static double num(const Look& L, const std::string& key, double dflt = 0.0);
    static bool has(const Look& L, const std::string& key) { return L.count(key) > 0; }

    // --- builder state ---
    std::vector<QVector3D> v, n;
    std::vector<FCol> c;
    std::vector<QVector2D> u1, u2;
    QVector3D lift;
    QMatrix4x4 xf;
    int part = 0;
    float piv = 0, ja = 0, jb = 0;
    float leg_w = 1.0f, skirt_w = -1.0f, skirt_top = 1.03f, skirt_side = 1.0f;
    // How coarse a figure is built, for the far figures of a battle: 0 whole, 1 every round piece
    // with about half its sides, 2 (a figure a few pixels high) about a third, 3 (the same at the
    // lowest detail) about a quarter, without the pieces smaller than TINY metres, the balls of
    // the knees, elbows and shoulders, the ends of thin tubes nor the edges of thin boards, with the plain
    // stretches of a stack cut to their ends and widest ring (when it bulges by BULGE or more)
    // and every other point of a long outline.
    int coarse = 0;
    static constexpr float TINY = 0.07f, BULGE = 0.015f;
    int fewer(int n, int least, bool quarters = false) const;
    bool unseen(float extent) const;

    using Ring = FigRing;
    using Paint = FigPaint;
    using StackOpt = FigStackOpt;
    using SkirtOpt = FigSkirtOpt;

    // --- primitives ---
    void at(int p);
    void hat(int p, float pivot_y, float joint_y = 0, float pivot_z = 0);
    void _push(QVector3D p, QVector3D nn, FCol col);
    void tri(QVector3D a, QVector3D b, QVector3D d, FCol col);
    void quad(QVector3D a, QVector3D b, QVector3D cc, QVector3D d, FCol col);
    void tri_s(QVector3D a, QVector3D b, QVector3D d, QVector3D na, QVector3D nb, QVector3D nd, FCol ca,
               FCol cb, FCol cd);
    void box(QVector3D ctr, QVector3D sz, FCol col, const QMatrix4x4& bs = {}, QVector2D top = {1, 1});
    void tube(QVector3D a, QVector3D b, float r0, float r1, FCol col, int sides = 6, int caps = 0);
    void tube(QVector3D a, QVector3D b, float r0, float r1, FCol col, int sides, int caps, FCol col1);
    void ball(QVector3D ctr, QVector3D rad, FCol col, int seg = 8, int rings = 5, float lat0 = 0,
              float lat1 = 1);
    void ball(QVector3D ctr, QVector3D rad, FCol col, int seg, int rings, float lat0, float lat1,
              FCol col_low);
    void stack(const std::vector<Ring>& rings, int sides = 10, const StackOpt& o = {});
    void slab(const std::vector<QVector2D>& pts, QVector3D ctr, float depth, FCol col_front, FCol col_back,
              const QMatrix4x4& bs = {});
    void blade(const std::vector<QVector2D>& pts, float thick, FCol col);
    void blade(const std::vector<QVector2D>& pts, float thick, FCol col, FCol col_back);
    void disc(QVector3D ctr, QVector3D axis, float r, float thick, FCol col, int sides = 10);
    void disc(QVector3D ctr, QVector3D axis, float r, float thick, FCol col, int sides, FCol col_edge);
    gl::MeshPtr mesh() const;
    void set_arm(int from, bool left, QVector3D h, float sw = 0.0f, QVector3D item_dir = {0, 1, 0});
    void turn_from(int from, const QMatrix4x4& bs, QVector3D about);
    int count() const { return int(v.size()); }

    // --- people ---
    void person(const Look& L, int seed = 0, bool rider = false);
    static FCol _body_paint(const std::string& body);
    static Ring _r(float y, float rx, float rz, FCol col, float cz = 0) { return {{0, y, cz}, rx, rz, col}; }
    static Paint _panels(const std::string& dev, FCol alt, int j_fess = 2, FCol under = {});
    void skirt(float y_top, float y_hem, QVector2D r_top, QVector2D r_hem, FCol col, float weight,
               const SkirtOpt& o = {});
    void sling(int p, QVector3D ctr, float tilt, float rx, float rz, float wide, FCol col);
    void sling(int p, QVector3D ctr, float tilt, float rx, float rz, float wide, FCol col, FCol col2);
    void _legs(const Look& L, bool rider, const std::string& body);
    void _trunk(const Look& L, bool rider, const std::string& body, FCol bc, float fat);
    void _device(const std::string& dev, FCol dc, float z, bool show);
    void _arms(const Look& L, const std::string& body, FCol bc, float fat);
    void _head(const Look& L, int seed);

    // --- headgear and shields ---
    void _helm(const Look& L);
    void _shield(const Look& L);
    void _dome(const std::vector<std::array<float, 4>>& rings, FCol col, int sides = 10,
               const StackOpt& o = {});
    void _nasal(FCol col, float y = 1.635f);
    void _aventail(FCol col);
    void _plume(FCol col, float at_y, float back = -0.02f);
    void _crown(float y, float r);
    void _shield_face(const std::vector<QVector2D>& pts, const std::string& dev, FCol ca, FCol cb, FCol backc,
                      float mid_y = 0);
    static std::vector<QVector2D> _clip(const std::vector<QVector2D>& pts, float a, float b, float lim);
    void _plate(const std::vector<QVector2D>& pts, float z, FCol col);
    static std::vector<QVector2D> _round(float r, int sides = 14);
    static bool closed_helm(const std::string& h);
    static bool covering_helm(const std::string& h);

    // --- weapons and extras ---
    static int style_of(const Look& L);
    static float grip_of(const Look& L);
    void _weapon(const Look& L, bool rider);
    void _bow(const Look& L, float half, FCol col);
    void _extras(const Look& L, bool rider, const std::string& body);
    void _haft(float y0, float y1, float r, FCol col = WOODC);
    void _leaf(float y, float ln, float wide, FCol col = BRIGHT);

    // --- horses and engines ---
    void horse(const Look& L);
    void engine(const std::string& kind, int grade = 0);
    void _wheel(QVector3D ctr, float r, float wide);
    void _beam(QVector3D a, QVector3D b, float th, FCol col);
    void _pennon(QVector3D foot, float h);
    void _side_shield(QVector3D ctr, float side, float r = 0.3f);
    void _engine_trim(const std::string& kind, int grade);

    // --- the catalogue ---
    static const std::map<std::string, Look>& LOOKS();
    static const std::vector<Look>& FOLK();
    static const std::map<std::string, float>& HELM_TOP();
    static Look look_of(const std::string& u);
    static int grade_of(int tier);
    static Look tier_look(const std::string& u, int tier);
    // A unit kind's figure; `coarse` 1 to 3 the same figure with fewer sides, to be seen from afar.
    static gl::MeshPtr unit_mesh(const std::string& u, int tier = 1, int coarse = 0);
    static int folk_count() { return 12; }
    // A townsman's figure; `coarse` as for a unit's.
    static gl::MeshPtr folk_mesh(int variant, int coarse = 0);
    static float folk_scale(int variant);
    static gl::MeshPtr horse_mesh(const std::string& colour);
    static gl::MeshPtr banner_mesh();
    static gl::MeshPtr cow_mesh();
    static gl::MultiPtr make_mm(const gl::MeshPtr& mesh, int count);

    struct Anim {
        float mounted = 0;
        int style = 0;
        bool guard = false;
        float grip = -0.34f;
    };
    static Anim anim_of(const Look& L);
    static gl::MatPtr unit_material(const std::string& u, const QColor& c1, const QColor& c2);
    static gl::MatPtr folk_material(int variant, const QColor& c1, const QColor& c2);
    static gl::MatPtr material(const QColor& c1, const QColor& c2, bool mounted, bool thrust);
    static gl::MatPtr _material(const QColor& c1, const QColor& c2, float mounted, int style, bool guard,
                                float gait, float grip);
    static Figures _new() { return Figures{}; }

    // Which way the figure of instance i of a batch falls: backward on foot, toward -x on horseback.
    static float fall_h(int i);
    static bool falls_backward(int i) { return fall_h(i) > 0.35f; }
    static bool falls_left(int i) { return fall_h(i) > 0.5f; }

    // The caches, for tests and benchmarks.
    static std::map<std::string, gl::MeshPtr>& _cache();
    static std::deque<std::string>& _tier_keys();
    static std::map<std::string, gl::MatPtr>& _mat_cache();
};

} // namespace zz
