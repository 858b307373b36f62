#pragma once
// The battle's 3D scene, fed with plain data by its screen: it knows the battle's missiles and
// effects as the model's own plain records, each wound, fall and broken gate as an event, and
// nothing of widgets or of the world beyond the field.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QSize>
#include <QVector3D>
#include <QVector4D>

#include "battle/battle.h"
#include "core/rng.h"
#include "three/gl/scene.h"
#include "three/town.h"

namespace zz {

// The mapping between the battle plane (battle units) and the 3D world (metres): x about the
// middle of the field, z about `zc`.
struct BattlePlane {
    static constexpr double S3 = 0.0625; // metres per battle unit
    double zc = 726.0;
    double walk_h = 0.0, wall_out = 1.4;
    QVector3D to3(Vec2 p, double h = 0.0) const {
        return {float((p.x - 1200.0) * S3), float(h), float((p.y - zc) * S3)};
    }
    Vec2 from3(const QVector3D& p) const { return {p.x() / S3 + 1200.0, p.z() / S3 + zc}; }
};

// One man of the battle as his figure is drawn, read out of the battle by the screen each frame:
// his place and heading, his side and looks, what he is doing and how far through it.
struct BattleFigure {
    QVector3D foot;        // where his figure stands: on the ground, a wall walk, a ladder, in water
    double yaw = 0;        // his heading
    int id = 0;            // his own number, which staggers the victors' brandishing
    int side = 0;          // 0 the attackers, 1 the defenders
    std::string_view u;    // his unit, whose figure he is drawn with
    int tier = 1;          // his unit's tier, which the figure's gear follows
    std::string_view cls;  // his class ("inf", "cav", "siege", ...), which sizes his ring when picked
    bool standing = false; // on his feet in the fight
    bool moving = false;   // on the move
    bool dead = false;     // fallen; his body stays on the field
    bool gone = false;     // off the field: no figure at all
    bool climbing = false; // on a ladder
    bool engine = false;   // a ram, mangonel or trebuchet
    bool banner = false;   // he carries his side's banner
    bool cheers = false;   // a victor at rest, brandishing his weapon
    // How far through his step, his reloading, his blow, his fall, his flinch and his draw.
    double walk = 0, reload = 0, atk = -1, fall = 0, hit = 0, draw = 0;
    QVector3D ladder;    // climbing: the foot of his ladder
    int climb_cell = -1; // climbing: the wall cell his ladder leans on
};

class GroundMap;

// What the battle's field is built from: the place and the kind of battle, the castle and the
// two sides' colours, the look of the shire and the town that stands at the place.
struct BattleFieldSpec {
    std::string region; // the place fought at (its ground's chances)
    std::string id;     // the battle's own (the camp's chances)
    bool siege = false, sea = false;
    bool field = false; // an open field: no town beside it
    const SiegeCastle* castle = nullptr;
    int walls_lvl = 0;
    double zc = 726.0;            // the battle plane's middle along z
    std::array<QColor, 2> c1, c2; // attackers', defenders'
    std::vector<std::string> tags{"fertile"};
    std::optional<TownState> town; // none: an empty place
};

// Builds the field under the world's root (with its environment already set): ground, town or
// camp, fields, roads, trees and dressing. The ground map it painted is returned: it must outlive
// the materials that read it.
std::shared_ptr<GroundMap> build_battle_field(gl::World& w, const BattleFieldSpec& f);

// The scene's missiles and effects: arrows, bolts, javelins and boulders in flight, arrows on the
// ground and in bodies, dust, sparks, flames and debris from the fight, stone chips and dust from
// breaches, embers behind fire arrows, blood drops and mist on every wound, and stains that spread
// and dry on the ground and on the wall walks. It draws its own chances, never the battle's, so
// showing a battle does not change how it goes.
class BattleFx {
public:
    static constexpr int MAX_DROPS = 420, MAX_STAINS = 640, MAX_STRUCK = 220, RUBBLE_SMOKE_MAX = 12;
    // The effects in metres and seconds.
    struct Chip {
        QVector3D p, v;
        double t = 0, d = 1;
        bool dust = false; // a dust puff, else a stone chip
        double r = 0;      // dust only
    };
    struct Spark {
        QVector3D p;
        double t = 0, d = 0.1, r = 1;
        QVector4D c;
    };
    struct Drop {
        QVector3D p, v;
        double t = 0, d = 1.8, r = 0.1;
        double g = 0;   // the floor it falls on
        bool s = false; // may leave a stain
        int c = -1;     // the wall cell it belongs to
    };
    struct Mist {
        QVector3D p;
        double t = 0, d = 0.3, r = 0.4;
    };
    struct Stain {
        QVector3D p;
        double r = 0.1, t = 0, g = 0.1, life = 30, yaw = 0, sx = 1;
        int v = 0, c = -1;
    };
    struct Struck {
        gl::Xf34 xf;
        int c = -1;
        double t = -0.45; // the delay still to wait while negative
    };
    // A man wounded or killed: where his figure stands and how he was hit.
    struct Wound {
        QVector3D at;           // his figure's foot
        Vec2 from{Vec2::inf()}; // where the blow came from, on the battle plane (inf: unknown)
        Vec2 pos;               // where he stands, on the battle plane
        double share = 0;       // the wound's share of his whole health
        bool killed = false, mounted = false, climbing = false, on_wall = false;
        bool may_stain = true;    // his floor keeps stains (not a low wall's walk)
        int cell = -1;            // the wall cell he stands on
        double yaw = 0;           // his heading
        float fall_h = 0;         // the side his body falls to, from his instance
        std::string_view missile; // the missile that struck him, empty for a blow
    };

    // Adds the pools under `root`: arrows (flying and stuck), boulders, chips, soft dots (dust,
    // smoke and blood), glows and the three stains, then the node smoke and fire hang under.
    void build(gl::Node& root);
    bool built() const { return bool(puff_mm_); }
    // Arrows and boulders in flight and arrows on the ground or in bodies; `bt` is this frame's
    // battle time (0 while paused), which runs the delay of arrows left in the fallen.
    void shots(const std::vector<Missile>& missiles, const std::vector<BattleEffect>& effects, double bt,
               const BattlePlane& pl);
    // The fight's effects and the scene's own, moved on by `bt` of battle time (sparks by `real`
    // seconds). Dust and debris are placed in 3D on their first frame and keep that place.
    void effects(std::vector<BattleEffect>& effects, double bt, double real, bool siege,
                 const BattlePlane& pl);
    void wound(const Wound& w);
    // Chips and dust thrown from p, n of each, `spread` metres across.
    void burst(QVector3D p, int n, double spread);
    void stain(QVector3D p, double r, double grow, double life, double delay = 0,
               std::optional<double> yaw = std::nullopt, double stretch = 0, int cell = -1);
    // A wall cell fallen to rubble at c, and a gate broken at g.
    void cell_fell(QVector3D c);
    void gate_broke(QVector3D g);
    // Forgets the stains and arrows of lost wall cells, and lets their drops fall to the ground.
    void cells_lost(const std::function<bool(int)>& lost);

    const std::vector<Chip>& chips() const { return chips_; }
    const std::vector<Drop>& drops() const { return drops_; }
    const std::vector<Mist>& mists() const { return mists_; }
    const std::vector<Stain>& stains() const { return stains_; }
    const std::vector<Struck>& struck() const { return struck_; }
    const std::vector<Spark>& sparks() const { return sparks_; }
    std::vector<gl::MultiPtr> pools() const;
    const gl::MultiPtr& arrow_pool() const { return arrow_mm_; }
    const gl::MultiPtr& rock_pool() const { return rock_mm_; }
    int rubble_smokes() const { return int(rubble_smoke_.size()); }
    // A turn whose local +z runs along the unit vector dir: columns x, y, z.
    static std::array<QVector3D, 3> look_basis(QVector3D dir);
    static QVector3D shot_pos(const Missile& m, double t, const BattlePlane& pl);

private:
    double r(double a, double b) { return rng_.randf_range(a, b); }

    gl::MultiPtr arrow_mm_, rock_mm_, chip_mm_, puff_mm_, glow_mm_;
    std::array<gl::MultiPtr, 3> stain_mm_;
    std::vector<Chip> chips_;
    std::vector<Spark> sparks_;
    std::vector<Drop> drops_;
    std::vector<Mist> mists_;
    std::vector<Stain> stains_;
    std::vector<Struck> struck_;
    // Each frame's instances, kept between frames so that writing the pools allocates nothing.
    std::vector<gl::Instance> arrows_, rocks_, puffs_, glows_, chip_in_, bloods_;
    std::array<std::vector<gl::Instance>, 3> stain_in_;
    int stain_n_ = 0, stain_tick_ = 0;
    double stain_dt_ = 0.0;
    Rng rng_{0x6a09e667u};
    gl::Node* fx_node_ = nullptr;
    std::vector<gl::Node*> rubble_smoke_;
};

// The men's figures: one pool per side and unit kind, with coarser pools for the middle distance
// and the far (none for engines), each side's banners, the rings under picked men and the
// ladders of those climbing, all filled each frame from the men's records.
class BattleFigures {
public:
    // Each frame a pool holds the figures of its group near enough to the camera to show their
    // whole figure, its mid and far pools the coarser figures of the rest by how far they are;
    // figures out of the picture (while figures cast no shadows) and those gone are in none.
    struct Group {
        int side = 0;
        std::string u;
        int tier = 1;
        bool mounted = false;
        std::vector<int> list;
        gl::MultiPtr mm, mid_mm, far_mm;
        gl::Node* node = nullptr;
        gl::Node* mid_node = nullptr;
        gl::Node* far_node = nullptr;
    };
    // A figure drawn less than this many pixels high is drawn coarse, and coarser yet below FAR_PX.
    static constexpr double COARSE_PX = 70.0, FAR_PX = 30.0;

    // The ladders' and the rings' pools under `root`, each resized as its count changes; the
    // ladders reach the plane's wall walk.
    void build(gl::Node& root, const BattlePlane& pl);
    // The pools under `root`, one per side and unit kind in the order the men come (c1 and c2
    // the sides' colours), and the banners.
    void deploy(gl::Node& root, const std::vector<BattleFigure>& men, const std::array<QColor, 2>& c1,
                const std::array<QColor, 2>& c2);
    // A man's place in his group, which picks his looks and the way he falls, and whether his
    // group rides.
    int slot(size_t man) const;
    bool mounted(size_t man) const;
    // Figures cast shadows at the highest detail only; below it, those out of the picture are
    // left out, and at the lowest the far figures are drawn coarser.
    void set_detail(int d);
    // This frame's figures and banners, seen by `cam` in a view of `size`; the battle's `time`
    // paces the victors' brandishing.
    void update(const std::vector<BattleFigure>& men, double time, const gl::Camera& cam, QSize size);
    // A ring under each picked man still standing (men by their index) and each ring the fight
    // leaves on the ground, fading as it spreads, and a ladder under each man climbing.
    void marks(const std::vector<BattleFigure>& men, const std::vector<int>& picked,
               const std::vector<BattleEffect>& effects, const BattlePlane& pl);
    const std::vector<Group>& groups() const { return groups_; }

private:
    int detail_ = 1;
    int far_coarse() const; // how coarse the far figures are built at this detail
    std::vector<Group> groups_;
    std::vector<int> slot_;
    std::vector<char> mounted_; // per man: his group is mounted
    std::array<gl::MultiPtr, 2> banner_mm_;
    std::array<gl::Node*, 2> banner_node_{nullptr, nullptr};
    std::array<std::vector<gl::Xf34>, 2> banner_xf_; // this frame's banners, kept to spare allocations
    gl::MultiPtr ring_mm_, ladder_mm_;
};

// The castle's mesh and its killing pits under the world's root, each built again only when it
// changed: the castle when its version moves on, the pits when the set shown changes.
class BattleWalls {
public:
    // `pits_lvl` 0 digs none; with `all_pits` every pit shows (the defenders know theirs), else
    // only those sprung. A castle built again after its first build gives the effects what fell
    // since (rubble, broken gates) and lets them forget what stood on lost cells.
    void update(gl::Node& root, const SiegeCastle& cas, int pits_lvl, bool all_pits, QColor c1, QColor c2,
                BattleFx& fx, const BattlePlane& pl);
    int builds = 0;     // how often the castle mesh was built
    int pit_builds = 0; // how often the killing pits' mesh was built
    int pits_shown = 0; // killing pits in that mesh

private:
    void pits(gl::Node& root, const SiegeCastle& cas, int pits_lvl, bool all, QColor c1, QColor c2);

    std::vector<std::uint8_t> kind_prev_;
    std::vector<bool> gate_was_;
    gl::Node* wall_node_ = nullptr;
    std::string wall_sig_;
    gl::Node* pit_node_ = nullptr;
    std::string pit_sig_;
};

} // namespace zz
