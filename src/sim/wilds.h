#pragma once
// The wilds: finds lying in the open country, the gather carts that fetch them, and the outlaw
// camps that rob, bully and raid the country round them until someone clears them out.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fields.h"
#include "core/goods.h"
#include "core/map_data.h"
#include "core/signal.h"
#include "core/units.h"
#include "core/var.h"

namespace zz {

class Game;
struct Cart;
struct Profile;
struct SiteState;
struct BattleRecord;
struct BattleResult;
namespace Defs {
struct FindKindDef;
}

// Goods lying in the country for any lord's carts.
struct Find {
    std::string id;
    std::string kind;
    Point pos{};
    std::string region;
    std::string near; // the nearest standing settlement within 60, for wording only
    Goods goods;
    double total = 0.0;
    double t = 0.0;
    double exp = 0.0;    // may expire from this clock on
    double lord_t = 0.0; // no computer lord sends carts before this clock
    bool np = false;     // within reach of a human lord's town
    std::optional<std::string> lord_cart;

    static const Fields<Find>& fields();
};

// What is remembered of a find or camp that has gone, so old lines can still name it.
struct GonePlace {
    std::string name;
    std::string region;
    Point pos{};

    static const Fields<GonePlace>& fields();
};

// An outlaw camp's place: its site record as SITES holds it, and the settlement it is named by.
struct CampSite {
    std::string id;
    std::string region;
    std::string name;
    Point pos{};
    std::string near; // the nearest standing settlement within 60, for wording only

    SiteInfo info() const;
    // Saved by id, without it.
    static const Fields<CampSite>& fields();
};

class Wilds {
public:
    explicit Wilds(Game& g);

    // --- constants (map units and game seconds) -------------------------------------------------
    static constexpr int FIND_MAX = 260;
    static constexpr double FIND_REACH = 80.0;
    static constexpr double LORD_REACH = 60.0;
    static constexpr double LOAD_TIME = 8.0;
    static constexpr double FIND_CLEAR = 6.0;
    static constexpr double FIND_APART = 7.0;
    // Live outlaw camps at once in a single-player game (not the work camps' top level).
    static constexpr int WILD_CAMP_MAX = 14;
    static constexpr int CAMP_KEPT = 3;
    static constexpr double CAMP_GRACE = 900.0;
    static constexpr double CAMP_REACH = 70.0;
    static constexpr double CAMP_ROB = 24.0;
    static constexpr double CAMP_CLEAR = 7.5;
    static constexpr double CAMP_APART = 34.0;
    static constexpr double NEAR = 90.0;
    static constexpr double DEMAND_WAIT = 240.0;
    static constexpr std::size_t GONE_MAX = 60;
    static constexpr double HOARD_MAX = 4000.0;
    static constexpr double NAMED_REACH = 60.0;
    static constexpr int LORD_CARTS_MAX = 14;

    // --- state ---------------------------------------------------------------------------------
    IdMap<Find> finds;
    IdMap<CampSite> camps; // registered camps, live or in ashes; each also stands in SITES
    IdMap<GonePlace> gone;
    std::vector<std::string> _gone_ids;
    std::vector<std::string> _ids; // find ids in creation order
    bool _seeded = false;
    std::size_t _exp_i = 0;
    double _find_t = 60.0, _near_t = 200.0, _exp_t = 20.0, _lord_t = 20.0, _way_t = 30.0, _step_t = 0.0,
           _camp_t = 600.0, _clear_t = 60.0;
    std::size_t _near_i = 0, _camp_i = 0;

    Signal<> changed;
    Signal<const Var&> demand_made;

    // --- caps ------------------------------------------------------------------------------------
    int _find_max() const;
    int _camp_max() const;
    int _camp_kept() const;

    // --- finds -----------------------------------------------------------------------------------
    bool is_find(const std::string& id) const { return finds.contains(id); }
    bool is_camp(const std::string& id) const { return camps.contains(id); }
    bool is_wild(const std::string& id) const { return is_find(id) || is_camp(id); }
    Point find_pos(const std::string& id) const;
    const Defs::FindKindDef& find_kind(const std::string& id) const;
    std::string find_name(const std::string& id) const;
    Goods find_goods(const std::string& id) const;
    double find_left(const std::string& id) const;
    double find_total(const std::string& id) const;
    std::string find_where(const std::string& id) const;
    std::string find_short(const std::string& id) const;
    std::vector<std::string> finds_in_rect(const Rect& r) const;
    std::vector<std::string> finds_near(const Point& pos, double radius) const;
    std::string player_town_near(const Point& pos, double r) const;
    int near_count() const;
    int near_cap() const;
    static std::string approx(int n);
    static std::string _cap(const std::string& text);
    std::string spawn_find(bool near_player, bool quiet = false, const std::string& kind = "",
                           std::optional<Point> at = std::nullopt, const std::string& in_region = "");
    std::string _where(const std::string& near, const std::string& region) const;

    // Shared by every part of the wilds.
    const Profile& _prof(const std::string& h) const;
    Profile& _prof(const std::string& h);
    std::string _near_town(const Point& pos, double r) const;
    std::string _named_near(const Point& pos, double r) const;
    std::vector<std::string> _humans_near(const Point& pos, double r) const;
    std::string _human_of(const std::string& sid) const;
    bool _away_of(const std::string& h) const;
    static Units _fraction(const Units& u, double f);
    bool _on_land(const std::string& region, const Point& p) const;
    bool _path_on_land(const Point& a, const Point& b) const;
    double _road_dist(const Point& p) const;
    bool _clear_spot(const Point& p, double places, double apart, double road) const;
    std::optional<Point> _spot_in(const std::string& region, double places, double apart, double road);
    // [point, region], or nothing when the lord has no settlement or every try fails.
    std::optional<std::pair<Point, std::string>>
    _spot_near_player(double rmin, double rmax, double places, double apart, double road, double keep_off);
    std::string _pick_kind(const std::string& region);
    Goods _load_from(const std::string& id, double room, const std::string& by);
    void _find_gone(const std::string& id, const std::string& why, const std::string& by = "");
    void _note_gone(const std::string& id, const std::string& name, const std::string& region,
                    const Point& pos);
    void _expire_some();

    // --- gather carts ----------------------------------------------------------------------------
    int carts_for(const std::string& id, const std::string& fid) const;
    int carts_on(const std::string& id, bool mine) const;
    std::vector<std::string> rivals_on(const std::string& id) const;
    std::vector<std::string> gather_sources(const std::string& id, bool free_only = true) const;
    std::string gather_check(const std::string& src, const std::string& id) const;
    double trip_time(const std::string& src, const std::string& id) const;
    std::string send_gather(const std::string& src, const std::string& id, double n,
                            const Var& escort = Var::object());
    std::string recall(const std::string& cid);
    void cart_arrive(const std::string& cid);
    std::vector<std::string> cart_words(const std::string& cid) const;
    void _lords_gather();
    void _waylay();
    std::string _start_gather(const std::string& fid, const std::string& src, const std::string& id, int n,
                              const Units& escort);
    void _set_path(Cart& c, const std::vector<Point>& points, double first_leg = 0.0) const;

    // --- outlaw camps ----------------------------------------------------------------------------
    bool camp_live(const std::string& oid) const;
    bool camp_spent(const std::string& oid) const;
    std::vector<std::string> camps_in_rect(const Rect& r) const;
    std::string camp_where(const std::string& oid) const;
    Goods hoard(const std::string& oid) const;
    std::string icon(const std::string& id) const;
    std::vector<std::string> tip(const std::string& id) const;
    int band_cap(bool near_player) const;
    int live_camps() const;
    int camps_near_player() const;
    int near_camp_cap() const;
    std::string spawn_camp(bool near_player, bool quiet = false, std::optional<Point> at = std::nullopt);
    double _camp_strength(const std::string& oid) const;
    static void _grow(SiteState& o, int n, int cap);
    static void _set_lvl(SiteState& o);
    static void _add_loot(SiteState& o, const Goods& loot);
    void _register_camp(const CampSite& v);
    void _unregister_camp(const std::string& oid, bool remember);
    bool _camp_busy(const std::string& oid) const;
    void _new_camp();
    void _camp_cleared(const std::string& oid, const std::string& by);
    void _camps_tick(double dt);

    // --- robbery, demands and raids ---------------------------------------------------------------
    // The demand facing the viewed lord ({} for none); writing {} removes it.
    Var demand() const;
    void set_demand(const Var& d);
    Var demand_of(const std::string& h) const;
    int demand_cost(const std::string& oid) const;
    std::string pay_demand();
    void refuse_demand(bool silent = false);
    // The refusals of a payment that come from the demand itself (it lapsed, its camp is gone, the
    // gold falls short), as against a world that could not take the deed just now.
    static constexpr const char* DEMAND_LAPSED = "They did not wait for your answer.";
    static constexpr const char* CAMP_GONE = "The camp is no more. There is nobody left to pay.";
    static bool demand_refusal(std::string_view why);
    double paid_left(const std::string& oid) const;
    Var camp_battle(const BattleRecord& b, const BattleResult& res);
    void after_battle(const BattleRecord& b, const BattleResult& res, Var& summary);
    bool _may_harm_player(const SiteState& o, const std::string& oid) const;
    double _paid_t(const SiteState& o, const std::string& oid) const;
    struct Loaded {
        std::string cid;
        Point pos{};
    };
    std::vector<Loaded> _loaded_carts() const;
    bool _rob_carts(const std::string& oid, int cap, const std::vector<Loaded>& loaded);
    bool _rob_one(const std::string& oid, const std::string& cid, int cap);
    void _maybe_demand(const std::string& oid, double dt);
    void _drop_demand(const std::string& oid);
    std::string _send_raid(const std::string& oid, const std::string& target, double frac);
    void _camp_raid(const std::string& oid);
    void _lords_clear();

    // --- the tick, seeding and the saved state ------------------------------------------------------
    void tick(double dt);
    void seed_world(bool quiet = true);
    void on_join();
    void on_retire(const std::string& h);
    void clear();
    // The saved state written straight; save_state gives the same as a value.
    void write_state(PackWriter& w) const;
    Var save_state() const;
    void load_state(const Var& d);
    // One whole value read straight, as load_state reads it.
    void read_state(PackReader from);
    Point lost_pos(const std::string& id) const;
    std::string lost_region(const std::string& id) const;
    std::string lost_name(const std::string& id) const;
    void _near_each();
    void _demands_tick();
    void _first_finds(bool quiet);
    void _spawn_close(const std::string& kind, bool quiet);

private:
    void grid_add(const Find& f);
    void grid_remove(const Find& f);
    void announce_find(const Find& f);
    // Runs each due timer once: true when it ran out (and was set to its next value).
    static bool due(double& timer, double dt);
    bool is_raider(const std::string& fid) const;
    bool is_lord(const std::string& fid) const;
    double age_of(const std::string& h) const;

    Game& g_;
    CellGrid<std::string> grid_;
    Var demand_ = Var::object(); // single player: the demand facing the player
    std::vector<Loaded> loaded_; // loaded carts, gathered once per camps tick
    bool loaded_ready_ = false;
};

} // namespace zz
