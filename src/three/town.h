#pragma once
// TownBuilder: the whole 3D model of one settlement, built fresh from its state. Plots with their
// buildings at the look of their levels, buildings under construction, the keep, the wall ring
// with towers and gatehouse, the works before the walls, crop fields and the beasts of the dairy
// and the stables. All geometry goes into one mesh with one surface per material key; the owner's
// colours reach it only through the keys "team", "flag" and "team_plain", bound at commit.
//
// The same builder draws any castle grid (`castle_mesh`), for the castle editor and the battle.
// Every random draw comes from the settlement's seed, so the same state gives the same model.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QMatrix4x4>
#include <QRectF>
#include <QVector3D>

#include "core/settlement.h"
#include "three/geo.h"
#include "three/gl/scene.h"

namespace zz {

class SiegeCastle;

struct TownOpts {
    bool castle = false;   // the settlement stands inside a castle grid
    bool no_walls = false; // siege model: no walls of the settlement's own
};

// What the model reads of a settlement record, copied out so that tests, benchmarks and scenes
// can build without a world.
struct TownState {
    std::string owner = "free";
    std::vector<Plot> slots;
    struct Queued {
        std::string k; // "slot" or a fixed work
        int i = 0;
    };
    std::vector<Queued> bq;
    int keep = 0, walls = 0, towers = 0, moat = 0, pits = 0, oil = 0;
    double dmg = 0.0; // 0 when the walls are sound
    bool rep = false; // a repair is under way
    QColor c1{128, 128, 128}, c2{204, 204, 204};

    // Every level held within its range and the damage within [0, 0.95] (a damaged save).
    TownState clamped() const;
};

struct TownModel {
    struct PlotRec {
        int i = 0;
        QVector3D pos;
        std::string b;
        int l = 0;
        float yaw = 0;
    };
    struct Fx {
        QVector3D pos;
        std::string kind; // "smoke" or "steam"
    };
    struct Static {
        gl::MeshPtr mesh;
        QMatrix4x4 xf;
    };

    std::unique_ptr<gl::Node> root; // "Town": "Buildings" first, then crops and static figures
    std::vector<PlotRec> plots;
    std::vector<Fx> fx;
    std::vector<QVector3D> walk;
    std::vector<QVector3D> towers;
    QVector3D keep_pos, gate_pos, keep_top;
    QRectF bounds; // x and z: back-left corner and size
    // Open water at the edge of the plot layout where a harbour stands (x and z), drawn in the
    // model; the scenes keep trees, fields and dressing out of it. None without a harbour.
    std::optional<QRectF> water;
    std::optional<std::vector<Static>> statics;

    // The mesh of all built geometry (the "Buildings" node's); null when nothing was built.
    gl::MeshPtr buildings() const;
};

class TownBuilder {
public:
    // --- tables ----------------------------------------------------------------------------
    static constexpr std::array<float, 6> WALL_H{0.0f, 3.2f, 4.6f, 5.6f, 6.6f, 7.2f};
    static constexpr std::array<float, 6> WALL_T{0.0f, 0.5f, 2.2f, 2.8f, 3.2f, 3.4f};
    static constexpr int MAX_PLOTS = 25;
    static constexpr float CELL = 2.5f;
    static constexpr float MOAT_OFF = 4.4f;
    static const std::array<QVector3D, 6> MED_COTS;
    static constexpr float MED_COT_H = 0.43f;

    static float wall_h(int wl);
    static float wall_t(int wl);
    static int tier(int l);
    static int step(int l);
    static int med_cot_count(int l);
    static float moat_width(int lvl);
    static float keep_curtain(int lvl);
    static float keep_front(int lvl);
    // How high the keep of a level reaches: its flag's foot or its roof's top.
    static float keep_height(int lvl);
    static QVector3D cell_pos(int i);
    static float stand_h(int wl, int kind);
    // The settlement seed: the shared text hash of its id.
    static std::uint32_t seed_of(const std::string& sid);
    // A key of everything the model reads: equal keys give equal models, so a screen rebuilds
    // only when it changes.
    static std::uint64_t look_key(const TownState& s, const std::string& sid, bool town,
                                  const TownOpts& o = {});

    // --- entry -----------------------------------------------------------------------------
    // mode "town" builds the town model, any other the siege model.
    static TownModel build(const TownState& s, const std::string& sid, const std::string& mode,
                           const TownOpts& o = {});
    // The model of a settlement the world does not hold: a root without buildings, no plots.
    static TownModel empty_model();

    static std::vector<QVector3D> town_plots(int n, bool big_keep = false);
    // How wide the river beside a harbour town is, and how deep a harbour's basin behind a castle.
    static constexpr float RIVER_W = 70.0f, BASIN_D = 30.0f;
    static std::vector<QVector3D> siege_plots(int n, bool castle = false);
    static gl::MatPtr _mat_for(const std::string& k, const QColor& c1, const QColor& c2);
    // One material per surface key of g, with the owner's colours.
    static gl::MeshPtr commit(const Geo& g, const QColor& c1, const QColor& c2);
    static void _plot_building(Geo& g, const std::string& b, int l, std::uint32_t seed, TownModel& res,
                               const QMatrix4x4& xf);
    static void _door(Geo& g, QVector3D c, float w = 0.9f, float h = 1.7f);
    static void _window(Geo& g, QVector3D c, bool along_x = true);

    // --- houses, props and dressing --------------------------------------------------------
    static QMatrix4x4 _push(Geo& g, QVector3D c, float yaw = 0);
    static void _house_body(Geo& g, QVector3D c, float w, float d, float h, const std::string& wall,
                            const std::string& roof, float rh, bool chimney = false, bool door = true);
    static void _house(Geo& g, int t, int s, std::uint32_t seed);
    static void _fence(Geo& g, QVector3D a, QVector3D b);
    static void _fence_rect(Geo& g, float w, float d, QVector3D c = {}, bool gap = true);
    static void _tree(Geo& g, QVector3D c, float h, int kind);
    static void _empty_plot(Geo& g, bool busy);
    static void _foundation(Geo& g);
    static void _scaffold(Geo& g, float w, float d, float h);
    static void _wheel(Geo& g, QVector3D c, float r, const std::string& key = "wood_d");
    static void _cart(Geo& g, QVector3D c, float yaw = 0, const std::string& load = "");
    static void _field(Geo& g, QVector3D c, float w, float d, const std::string& kind);
    static void _barrel(Geo& g, QVector3D c);
    static void _crate(Geo& g, QVector3D c, float s = 0.7f);
    static void _sacks(Geo& g, QVector3D c, int n, const std::string& key = "rope");
    static void _banner(Geo& g, QVector3D c, float h = 4.0f);
    static void _veg_patch(Geo& g, QVector3D c, float w, float d);
    static void _washing(Geo& g, QVector3D a, QVector3D b, std::uint32_t seed);
    static void _stook(Geo& g, QVector3D c);
    static void _pole(Geo& g, QVector3D a, QVector3D b, float t = 0.12f, const std::string& key = "wood");
    static void _ladder(Geo& g, QVector3D foot, QVector3D top);
    static void _skeps(Geo& g, QVector3D c, int n = 2);
    static void _campfire(Geo& g, QVector3D c);
    static void _game_pole(Geo& g, QVector3D c);
    static void _sawhorse(Geo& g, QVector3D c);
    static void _planks(Geo& g, QVector3D c, float yaw = 0, int n = 6);
    static void _lean_to(Geo& g, QVector3D c, float w, float d, float h, const std::string& roof = "thatch");
    static void _trough(Geo& g, QVector3D c, float yaw = 0);
    static void _wall_shield(Geo& g, QVector3D c, const std::string& key = "team_plain");
    static void _rack(Geo& g, QVector3D c, int n = 4, float yaw = 0, bool bows = false);
    static void _grindstone(Geo& g, QVector3D c);
    static void _net_rack(Geo& g, QVector3D c, float w = 2.2f);
    static void _stone_cross(Geo& g, QVector3D c, float h = 3.2f);
    static void _gravestone(Geo& g, QVector3D c, int k);
    static void _awning(Geo& g, QVector3D c, float w, float d, float h);
    static void _mantlet(Geo& g, QVector3D c, float yaw = 0);
    static void _churn(Geo& g, QVector3D c);

    // --- plot buildings by kind ------------------------------------------------------------
    static void _farm(Geo& g, int t, int s, std::uint32_t seed);
    static void _orchard(Geo& g, int t, int s, std::uint32_t seed);
    static void _dairy(Geo& g, int t, int s, std::uint32_t seed, TownModel& res, const QMatrix4x4& xf);
    static void _hunter(Geo& g, int t, int s);
    static void _woodcutter(Geo& g, int t, int s);
    static void _quarry(Geo& g, int t, int s);
    static void _mine(Geo& g, int t, int s);
    static void _charcoal(Geo& g, int t, int s, TownModel& res, const QMatrix4x4& xf);
    static void _storehouse(Geo& g, int t, int s);
    static void _market(Geo& g, int t, int s);
    static void _church(Geo& g, int t, int s);
    static void _inn(Geo& g, int t, int s);
    static void _barracks(Geo& g, int t, int s);
    static void _range(Geo& g, int t, int s);
    static void _stables(Geo& g, int t, int s, TownModel& res, const QMatrix4x4& xf);
    static void _workshop(Geo& g, int t, int s);
    static void _smithy(Geo& g, int t, int s, TownModel& res, const QMatrix4x4& xf);
    static void _harbour(Geo& g, int t, int s);
    static void _stall(Geo& g, QVector3D c, float yaw);
    static void _dummy(Geo& g, QVector3D c);
    static void _flag(Geo& g, QVector3D top, float h = 2.6f);

    // --- medical tent ----------------------------------------------------------------------
    static void _medtent(Geo& g, int t, int s, int l);
    static void _cot(Geo& g, QVector3D c);
    static void _cauldron(Geo& g, QVector3D c);
    static void _linen_line(Geo& g, QVector3D a, QVector3D b);
    static void _tent(Geo& g, QVector3D c, float w, float d, float h, bool cross = false);
    static void _pavilion(Geo& g, QVector3D c, float r, float wall_h, float roof_h);
    static void _heal_sign(Geo& g, QVector3D c, float sz, bool across_z = false);
    static void _heal_banner(Geo& g, QVector3D c, float h = 4.2f);
    static void _rod(Geo& g, const std::string& key, QVector3D a, QVector3D b, float t = 0.035f);

    // --- keep, towers, walls, gatehouses ---------------------------------------------------
    static void _round_tower(Geo& g, QVector3D c, float r, float h, bool roof,
                             const std::string& key = "stone");
    static void _keep(Geo& g, int lvl, TownModel& res, QVector3D kp, bool curtain = true);
    static void _fence_ring(Geo& g, const QRectF& rect);
    static void _palisade_line(Geo& g, QVector3D a, QVector3D b, float h);
    static void _wall_line(Geo& g, QVector3D a, QVector3D b, int wl);
    static void _stake_row(Geo& g, QVector3D a, QVector3D b, float hh = 0.95f, float r = 0.13f);
    static void _log_box(Geo& g, QVector3D c, float w, float d, float h);
    static void _gate_leaf(Geo& g, QVector3D hinge, int dir, float w, float hh, float ang);
    static void _wood_gatehouse(Geo& g, QVector3D c, const std::string& state, bool roofed);
    static void _gatehouse(Geo& g, QVector3D c, int wl, const std::string& state = "", bool roofed = false);
    static void _wood_tower(Geo& g, QVector3D p, bool roofed);
    static void _gate_wreck(Geo& g, QVector3D c, float h);
    static void rubble(Geo& g, QVector3D a, QVector3D b, float h, std::uint32_t seed,
                       const std::string& key = "stone_d");
    // How many breaches a run gets, and their spans along it (for tests and for the ring).
    struct Breach {
        int k;
        float c0, c1;
    };
    static std::vector<Breach> breaches(float L, double dmg, std::uint32_t seed);
    static void _wall_run(Geo& g, QVector3D a, QVector3D b, int wl, double dmg, std::uint32_t seed, bool rep);

    // --- town walls, works and the castle grid ---------------------------------------------
    // Whether tower k of a ring of the seed is ruined at the damage.
    static bool ring_tower_ruined(int k, double dmg, std::uint32_t seed);
    static void _town_walls(Geo& g, const QRectF& rect, int wl, int tw, TownModel& res, double dmg = 0,
                            std::uint32_t seed = 0, bool rep = false);
    static void _town_works(Geo& g, const QRectF& rect, const TownState& s, TownModel& res);
    static void _bank(Geo& g, const QRectF& r);
    static void _drawbridge(Geo& g, QVector3D c, float mw);
    static void _oil_pots(Geo& g, QVector3D c, int wl, int oil, TownModel* res);
    static void pit_stakes(Geo& g, QVector3D c, float yaw);
    // inside: a point within the work, so that stakes and battlements stand on the outer edge only.
    static void _wood_wall(Geo& g, QVector3D a, QVector3D b, std::optional<QVector3D> inside = {});
    static void _castle_wall(Geo& g, QVector3D a, QVector3D b, int wl, std::optional<QVector3D> inside = {});
    static void castle_mesh(Geo& g, const SiegeCastle& cas, bool show_pits = false, bool pits = true);
    // A plane point of the castle grid in 3D.
    static QVector3D plane_pos(double x2, double y2);
};

// Stand-ins for the cow and the horses of the dairy and the stables, cached for the run (the
// figure catalogue's beasts replace them). Coats: "bay", "grey", "black", "white".
struct TownBeasts {
    static gl::MeshPtr cow();
    static gl::MeshPtr horse(const std::string& coat);
};

} // namespace zz
