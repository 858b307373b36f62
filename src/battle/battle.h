#pragma once
// The real-time battle: both sides as figures and squads on a field 2400 wide and 1320 deep (in a
// siege the castle grid covers it exactly), fought in steps of at most 1/30 s of battle time. The
// model never draws; it calls a BattleView for every view hook and runs headless without one.
// Everything random draws from the battle's own generator and figures are visited in creation
// order, so the same set-up and seed give the same battle bit for bit.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle_record.h"
#include "battle/battle_setup.h"
#include "battle/battle_view.h"
#include "battle/siege_castle.h"
#include "battle/soldier.h"
#include "core/rng.h"
#include "core/signal.h"

namespace zz {

// The remaining armies handed to the automatic battle by a quick finish.
struct QuickFinish {
    Units aunits, dunits;
    int militia_now = 0;
    std::optional<double> dmg_now; // in a siege
};

struct Missile {
    std::string_view k; // "arrow", "bolt", "javelin", "fire", "boulder"
    Vec2 g0;
    double h0 = 0.0;
    Vec2 p0;
    Vec2 p1;
    double h1 = 0.0;
    double h = 0.0;
    double t = 0.0;
    double dur = 1.0;
    double dmg = 0.0;
    int side = 0;
    double splash = 0.0;
    double pierce = 0.0;
    double wall = 0.0;
};

struct BattleEffect {
    std::string_view k; // "dust", "debris", "spark", "flame", "stuck", "ring", "oil"
    Vec2 p;
    double t = 0.0;
    double d = 1.0;
    double r = 0.0; // size; unused for "ring"
    Colour c;
    Vec2 v;         // debris only
    double a = 0.0; // stuck only
    // Kept for a view: the 3D point it was first drawn at (dust and debris are not followed).
    bool placed = false;
    std::array<double, 3> p3{0.0, 0.0, 0.0};
};

class Battle {
public:
    static constexpr double W = 2400.0;
    static constexpr double H = 1320.0;
    static constexpr int MAX_FIGS = 170;
    static constexpr double STEP = 1.0 / 30.0;
    static constexpr double WALL_Y = 600.0;

    Battle();
    explicit Battle(BattleView* view);

    // Prepares everything and starts the battle; called once. `seed` seeds the battle's one
    // generator.
    void setup(const BattleSetup& setup, std::uint64_t seed);

    // One frame of real time `delta` seconds: steps within the budget and runs the end countdown.
    void frame(double delta);
    // The fight's part of a frame: steps within the budget, then the end countdown.
    void _run_frame(double delta);
    // One simulation step of `dt` battle seconds.
    void _step(double dt);

    // Runs the battle to its end (at most `max_steps` steps of 1/30 s) and hands the result over.
    const BattleResult& run_headless(int max_steps = 40000);

    // The player's ability buttons: "rally", "volley", "fire", "oil", "sally". A refusal (cooling
    // down, after the end, not offered to the player's side) sounds "deny"; false then.
    bool _use_ability(std::string_view key);
    // Whether the ability is offered to the side the player commands.
    bool ability_offered(std::string_view key) const;

    // The player's retreat and quick finish.
    void _retreat_all();
    void _skip();

    // Live counts of the top bar.
    int _men_left(int side) const;
    double _strength(int side) const;
    Units _left_units(int side) const;

    bool in_moat(Vec2 p) const;
    double wall_h() const { return walls_lvl <= 1 ? 52.0 : 64.0 + 8.0 * walls_lvl; }
    bool _in_water(Vec2 p) const;
    Vec2 _fight_centre() const;

    // Figure counts of a unit of n men at the battle's ratio.
    static int figures_for(int men, double fig_ratio, bool engine);
    static double ratio_for(int larger_side_men, int cap = MAX_FIGS);
    static double tier_mult(int tier) { return 1.0 + 0.06 * (tier - 1); }

    // --- state read by views, tests and the scripted run mode ---
    BattleSetup b;
    int militia_n = 0;
    int player_side = 0; // 2 in a replay: nobody commands
    int view_side = 0;
    bool replay = false;
    int fate = 1; // in a replay, the side that must win
    bool siege = false;
    bool sea = false;
    int walls_lvl = 0, pits_lvl = 0, oil_lvl = 0, keep_lvl = 0;
    std::unique_ptr<SiegeCastle> castle;
    double wall_y = 0.0;
    std::vector<Soldier> soldiers;
    std::vector<Squad> squads;
    std::vector<Missile> projectiles;
    std::vector<BattleEffect> effects;
    double time = 0.0;
    double speed = 1.0;
    bool paused = false;
    bool ended = false;
    double end_t = -1.0;
    int winner = -1;
    double fig_ratio = 1.0;
    std::array<std::map<std::string, std::array<int, 2>>, 2> init_counts; // unit -> {men, figs}
    std::array<int, 2> init_figs{0, 0};
    std::array<bool, 2> rout{false, false};
    std::array<double, 2> rally_t{0.0, 0.0};
    std::map<std::string, double> cooldowns;
    std::map<std::string, int> kills;
    std::array<Colour, 2> c1, c2;
    std::array<std::string, 2> names;
    double shake = 0.0;
    int step_budget = 28000;
    double max_catch_up = 0.1;
    bool follow = true;
    double _sdt = 0.016;
    bool _inside = false;
    bool _last_stand = false;
    std::vector<Vec2> threats;
    double _keep_t = 0.0;
    bool _pit_said = false;
    double _oil_ai = 8.0;
    bool _dry_hit = false;
    std::string_view _hit_kind;
    std::map<std::string, double> _sfx_t;
    bool finished_done = false;
    std::optional<BattleResult> result;

    // Emitted once with the result.
    Signal<const BattleResult&> finished;

    // Decides the rest of a battle cut short, and the wall damage of that decision; the world
    // supplies its automatic battle. Without them a quick finish hands over the battle as it stands.
    std::function<BattleResult(const QuickFinish&)> auto_battle;
    std::function<double(const QuickFinish&, bool att_won)> auto_wall_damage;

    Rng rng;

    // --- the grid of 80-unit cells ---
    static constexpr int GRID_C0 = -3, GRID_C1 = 35, GRID_R0 = -3, GRID_R1 = 22;
    static constexpr int GRID_COLS = GRID_C1 - GRID_C0 + 1;
    static constexpr int GRID_ROWS = GRID_R1 - GRID_R0 + 1;
    void _rebuild_grid();
    // Figures in the (2r + 1)^2 cells around p, column offsets outermost, in list order per cell.
    void _neighbours(Vec2 p, int r, std::vector<int>& out) const;
    const std::vector<int>& grid_cell(int cx, int cy) const;

    // --- internals, in the order of the battle's work ---
    void _build_castle();
    void _deploy();
    void _deploy_castle(const Units& units, double bonus);
    int _make_soldier(const Defs::UnitDef& u, int side, int squad, double bonus);
    void _post_soldier(const Defs::UnitDef& u, int squad, int cell, bool banner_ok, double bonus,
                       std::array<int, SiegeCastle::N>& per_cell);
    void _place();
    void _place_field(int side, const std::array<std::vector<int>, 4>& groups);
    void _place_siege(int side, const std::array<std::vector<int>, 4>& groups);
    void _block(Squad& sq, Vec2 centre, int cols, Vec2 gap, bool horizontal);
    static std::vector<double> _spread(int n, double c, double g);

    void _collect_threats();
    void _update_soldier(int si, double dt);
    int _find_target(int si);
    int _squad_target(int si, const Squad& sq) const;
    Vec2 _path_dir(int si, Vec2 tp);
    void _move(int si, Vec2 dir, double mult, double dt);
    void _separate(int si, double dt);
    void _advance_swing(Soldier& s, int si, double dt);
    void _stop(Soldier& s) { s.moving = false; }
    void _face(Soldier& s, Vec2 at, double min_dx);

    void _try_melee(int si, int ti);
    void _land_blow(int si);
    void _damage(int ti, double amount, double pierce, int by, Vec2 from = Vec2::inf());
    bool _is_xbow(const Soldier& s) const { return s.look().weapon == "crossbow"; }
    void _try_shoot(int si, int ti, double dt);
    void _update_projectiles(double dt);
    void _update_effects(double dt);
    void _sfx(std::string_view name, double gap, double db);
    void _say(std::string_view text, double seconds);

    // Siege work on the walls.
    void _wall_man_step(int si, double dt);
    int _wall_foe(int si);
    int _wall_guard(int si);
    Vec2 _threat_near(int si) const;
    void _wall_run(int si, Vec2 p, double dt);
    void _come_down(int si);
    Vec2 _start_climb(int si, int c, int w);
    bool _ladder_on(int w, int si) const;
    void _climb_step(int si, double dt);
    void _wall_hit(int cell, double dmg);
    void _update_engine(int si, double dt);
    void _update_towers(double dt);
    bool _check_pits(int si);
    void _fire_boulder(int si, Vec2 p);
    void _pour_oil();
    void _oil_watch(double dt);
    Vec2 _enemy_centroid(int side) const;
    void _fire_arrows();

    // A replay's steering toward its recorded outcome: death quotas per unit kind, a planned
    // length, damage scaled by how far each side's deaths lag or run ahead, blows that may not
    // kill, forced deaths, and the replay's own end.
    using KindCounts = std::map<std::string, int, std::less<>>;
    std::array<KindCounts, 2> _fate_cap, _fate_dead;
    std::array<int, 2> _fate_B{0, 0}, _fate_F{0, 0};
    std::array<int, 2> _fate_left{0, 0};
    double _fate_t0 = -1.0;
    double _fate_T = 50.0;
    double _fate_end_t = -1.0;
    double _fate_nudge_t = 0.0;
    void _fate_setup();
    bool _fate_open(const Soldier& o) const;
    double _fate_p(int side) const;
    double _fate_q() const;
    double _fate_scale(int side) const;
    bool _fate_may_fall(const Soldier& t) const;
    void _fate_nudge();
    void _fate_check_end();

    void _check_end();
    void _keep_tick();
    void _end(int w);
    void _rout_side(int side);
    Units _strip_militia(Units dleft) const;
    void _finish();
    void _emit(BattleResult res);

    Vec2 keep_door() const;
    bool is_enemy_open(const Soldier& s, bool wall_man) const;

private:
    BattleView null_view_;
    BattleView* view_ = nullptr;
    std::vector<std::vector<int>> grid_;
    std::vector<int> scratch_;
};

} // namespace zz
