#pragma once
// AI: the 23 computer lords and the raiders. Each lord thinks on a timer of its own through five
// stages (household, recruiting, guarding, attack, diplomacy); timers of the AI itself run the
// help for threatened humans, the watch for passing armies, the march review, waylaying and the
// raiders. The lords read the world through a const Game and act on it only through its orders,
// given inside an ActFor scope.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/goods.h"
#include "core/ids.h"
#include "core/units.h"
#include "core/var.h"
#include "sim/letters.h"

namespace zz {

class Game;
struct Faction;
struct TimedOrder;
namespace Defs {
struct PersonalityDef;
}

// The strength of an attack against a place's defence.
struct Assessment {
    double ap = 0.0, dp = 0.0, ratio = 0.0, chance = 0.0;
};

// One source settlement as the planner sees it.
struct SourceCtx {
    std::string src;
    Units g; // the garrison as it stands
    double gp = 0.0;
    double spare = 0.0;
    bool siege = false;
    double old = 0.0; // gp x 0.75 less the reserve
};

// A lord's rating of one target from one source; `valid` false means no plan.
struct Rating {
    bool valid = false;
    bool ok = false;
    std::string src, t, o;
    bool sea = false;
    Units units;
    double ratio = 0.0, chance = 0.0, need = 0.0, dp = 0.0, score = 0.0;
    bool hard = false;
    double s = 0.0; // the planner's randomised score
};

// A place too strong for one source but within reach of a gathering.
struct HardTarget {
    bool any = false;
    double s = 0.0;
    std::string t;
    double need_power = 0.0;
    std::string src;
};

// The planner's answer: the best acceptable rating (best.valid false when none), the sources it
// weighed with their available power, the hard target and every acceptable rating.
struct Plan {
    Rating best;
    std::vector<std::pair<double, std::string>> srcs;
    HardTarget hard;
    std::vector<Rating> alts;
};

// The record of id in an id table, found through a hint (its place in the table when last found):
// the hint is checked against the id and refreshed by a look-up when it misses. nullptr when absent.
template <class Map>
[[gnu::noinline]] typename Map::mapped_type* find_unhinted(Map& m, const std::string& id, std::size_t& at) {
    auto it = m.find(id);
    if (it == m.end()) return nullptr;
    at = static_cast<std::size_t>(it - m.begin());
    return &it.value();
}
// s reads lit: a comparison of known length, kept inline for the per-frame loops.
template <std::size_t N>
[[gnu::always_inline]] inline bool is_text(const std::string& s, const char (&lit)[N]) {
    return s.size() == N - 1 && std::memcmp(s.data(), lit, N - 1) == 0;
}
// rows is the table's size, when the caller knows it.
template <class Map>
[[gnu::always_inline]] inline typename Map::mapped_type* find_hinted(Map& m, const std::string& id,
                                                                     std::size_t& at, std::size_t rows) {
    if (at < rows)
        if (const auto& row = m.values_container()[at]; IdEq{}(row.first, id))
            return const_cast<typename Map::mapped_type*>(&row.second);
    return find_unhinted(m, id, at);
}
template <class Map>
[[gnu::always_inline]] inline typename Map::mapped_type* find_hinted(Map& m, const std::string& id,
                                                                     std::size_t& at) {
    return find_hinted(m, id, at, m.size());
}

class AI {
public:
    explicit AI(Game& g);
    ~AI();

    std::unique_ptr<Letters> letters;

    // --- rules tables ---------------------------------------------------------------------------
    // Least ratio of attacking to defending strength at which a lord of a personality attacks.
    static double NEED(std::string_view pers);
    // How readily a lord plots to break a truce or alliance.
    static double FALSE_HEART(std::string_view pers);
    // Men a settlement of a tier is meant to hold.
    static double TIER_MEN(std::string_view tier);
    // Mean seconds between raid attempts: "danes" 760, "french" 1150, "outlaws" 820.
    static double RAID_BASE(std::string_view rf);
    static constexpr double H_ONLINE_EVERY = 3.0;
    static constexpr double H_AWAY_EVERY = 120.0;

    // --- the clock and the scheduler ------------------------------------------------------------
    // The lords' turn within one step of the world (dt game seconds); nothing while quiet.
    void tick(double dt);
    bool quiet = false; // the lords never act (a scripted run's still world)
    // All five stages of one lord at once, stopping after a stage that reports false.
    void think(const std::string& fid);
    bool _think_stage(const std::string& fid, int stage);
    // The difficulty clock in game seconds by which the lords' tiers and the era grow.
    double world_clock() const;
    int era_level() const; // 2 to 5
    int era() const;       // 0 to 3
    int ai_rank() const;   // 1 to 7
    bool away() const;
    int era_force = -1;

    // --- the humans ------------------------------------------------------------------------------
    std::string _see(const std::string& h);
    double _stage_of(const std::string& h);
    const IdMap<std::string>& _hrels(const std::string& fid);
    void _hrel_put(const std::string& h, const std::string& fid);
    std::vector<std::string> _humans_with(const std::string& fid, const std::string& state);
    std::vector<std::string> _humans_near(const std::string& fid);
    std::vector<std::string> _lords_near(const std::string& h);
    std::vector<std::string> _concerned(const std::string& fid, std::size_t most = 6);
    void _humans_tick(double dt);
    void _look_at(const std::string& h, bool on);
    std::vector<std::string> _hrels_of_me();
    void _raid_human(double el);
    void _help_humans();
    // A human lord (the current perspective) joined or came back.
    void on_join();
    // A human lord retires; forget what the lords held about them.
    void on_retire(const std::string& hid);

    // --- judging strength ------------------------------------------------------------------------
    const Defs::PersonalityDef& _pers(const std::string& fid) const;
    static Units _fraction(const Units& g, double frac);
    std::vector<std::string> _near_regions(const std::string& rid) const;
    bool _is_border(const std::string& fid, const std::string& sid);
    Goods _rates(const std::string& fid) const;
    bool _needs_sea(const std::string& fid, const std::vector<std::string>& mine) const;
    double _threat(const std::string& pid, const std::string& fid);
    static double win_chance(double ap, double dp);
    double _wall_mult(const std::string& sid) const;
    Assessment _assess(const std::string& fid, const Units& units, const std::string& t, bool sea = false);
    Point _danger(const std::string& fid, const std::string& sid);
    double _spare(const std::string& fid, const std::string& src);
    double _wall_urge(const std::string& fid, const std::string& sid);
    IdMap<bool> _enemies(const std::string& fid);
    double _march_time(const std::string& src, const std::string& t, const Units& units, bool sea) const;

    // --- households --------------------------------------------------------------------------------
    void _policies(const std::string& fid, const std::vector<std::string>& mine);
    void _build(const std::string& fid, const std::vector<std::string>& mine);
    void _mend(const std::string& fid);
    std::vector<std::string> _trainable(const std::string& fid, const std::string& sid) const;
    double _men_target(const std::string& fid, const std::vector<std::string>& mine) const;
    double _fill(const std::string& sid) const;
    Point _player_mix() const;
    int _engines(const std::string& fid, const std::vector<std::string>& mine) const;
    void _recruit(const std::string& fid, const std::vector<std::string>& mine);
    void _hire(const std::string& fid, const std::vector<std::string>& mine);

    // --- guarding and valuing ----------------------------------------------------------------------
    void _defend(const std::string& fid, const std::vector<std::string>& mine);
    void _balance(const std::string& fid, const std::vector<std::string>& mine);
    bool _may_attack(const std::string& fid, const std::string& o) const;
    bool _gentle(const std::string& o, double st_min);
    bool _young(const std::string& h) const;
    bool _is_seat(const std::string& t) const;
    bool _shielded(const std::string& t) const;
    double _value(const std::string& fid, const std::string& pid) const;
    double _need(const std::string& fid, const std::string& t);
    bool _is_foe(const std::string& fid, const std::string& o);
    SourceCtx _src_ctx(const std::string& fid, const std::string& src);
    Rating _rate(const std::string& fid, const SourceCtx& sc, const std::string& t, bool as_war = false);
    Rating _rate_v(const std::string& fid, const SourceCtx& sc, const std::string& t, bool as_war = false);
    Rating weigh(const std::string& fid, const std::string& src, const std::string& t, bool as_war = false);

    // --- campaigns ---------------------------------------------------------------------------------
    Plan _plan(const std::string& fid, const std::vector<std::string>& mine, const std::string& only = "",
               const Point& near = Point{0.0, 0.0}, double radius = 0.0, const IdMap<bool>& skip = {},
               bool as_war = false);
    void _attack(const std::string& fid, const std::vector<std::string>& mine);
    void _strike(const std::string& fid, const Plan& plan, int active);
    std::string _launch(const std::string& fid, const std::string& src, const std::string& t,
                        const Units& units, bool sea, const std::string& mode);
    void _muster(const std::string& fid, const std::string& at, const HardTarget& target,
                 const std::vector<std::pair<double, std::string>>& srcs);
    // The current human lord's army has set out from src.
    void on_player_march(const std::string& src, const std::string& army_id);
    void _marched_out(const std::string& owner, const std::string& src);
    void _fought_at(const std::string& t);
    int _free_cap(const std::string& fid) const;

    // --- combined marches --------------------------------------------------------------------------
    void _order(const std::string& fid, const TimedOrder& order);
    bool _together(const std::string& fa, const Rating& pa, const std::string& ma, const std::string& fb,
                   const Rating& pb, const std::string& mb, const std::string& why);
    bool _try_prongs(const std::string& fid, const Plan& plan, const std::string& mode);
    bool _stands_with(const std::string& a, const std::string& b) const;
    bool _try_joint(const std::string& fid, const Plan& plan, const std::string& mode);
    void _allies_march_too(const std::string& aid);
    bool _try_feint(const std::string& fid, const Plan& plan);

    // --- the march review and the watch ---------------------------------------------------------
    void _marches();
    void _orders();
    double _giveup(const std::string& fid, const std::string& t) const;
    double _threat_eta(const std::string& pid, const std::string& fid) const;
    void _turn_home(const std::string& aid, const std::string& why);
    void _watch();
    static std::string turn_line(const std::string& why);

    // --- roads and help -----------------------------------------------------------------------------
    void _waylay();
    bool _road_safe(const std::string& fid, const std::string& src, const std::string& dst,
                    const IdMap<bool>& foes) const;
    void _site_work(const std::string& fid, const std::vector<std::string>& mine);
    std::string _player_need() const;
    bool _player_hurting() const;
    void _caravan(const std::string& fid);
    bool _caravan_human(const std::string& fid, const std::vector<std::string>& mine);
    void _caravan_trade(const std::string& fid, const std::vector<std::string>& mine);
    bool _trades_with(const std::string& a, const std::string& b) const;
    std::vector<std::string> _closest_pair(const std::vector<std::string>& a,
                                           const std::vector<std::string>& b) const;
    void _help_player(const std::vector<std::string>& threats);
    bool _comes(const std::string& r, double op);

    // --- raiders --------------------------------------------------------------------------------------
    void _raiders(double dt);
    bool _launch_raid(const std::string& rf, bool only_me = false);
    bool _eligible(const std::string& rf, const std::string& pid) const;
    bool _raid_player_ok() const;
    void _raided_player();
    static Units _raid_force(const std::string& rf, double size);

    // --- war and peace among the lords ------------------------------------------------------------
    void _war_and_peace(const std::string& fid, const std::vector<std::string>& mine);
    bool _borders_player(const std::string& fid, const std::vector<std::string>& mine) const;
    std::vector<std::string> _allies_of(const std::string& fid) const;
    bool _stained(const std::string& fid) const;
    int faithless(const std::string& fid) const;
    bool _may_ally(const std::string& fid, const std::string& e);
    void _ally(const std::string& fid, const std::string& e);
    void _allies_join(const std::string& victim, const std::string& aggressor);
    // Each human allied with the victim (online, each connected one) gets its "help" letter.
    void _call_human_allies(const std::string& victim, const std::string& aggressor);
    bool _buy_peace(const std::string& fid, const std::string& e, double my_p, double ep);
    static int buy_peace_amount(double gold);
    static int peace_offer_amount(double gold);

    // --- war, betrayal, leagues and vassal revolts against the human ---------------------------
    // One diplomacy step towards the current human; true when the lord declared war or began a plot.
    bool _war_and_peace_human(const std::string& fid, const std::vector<std::string>& mine);
    void declare_war_on_player(const std::string& fid);
    void _war_on_player(const std::string& fid, const std::string& line, const Var& data);
    // Whether the lord now begins a plot against v (a lord, or the current human).
    bool _consider_betrayal(const std::string& fid, const std::string& v,
                            const std::vector<std::string>& mine);
    // The chance of a lord of that nature beginning a plot on one test in an era.
    static double betrayal_chance(std::string_view pers, int era);
    void _false_letter(const std::string& fid);
    // Carries out a plot that has fallen due; true when there was one.
    bool _plot_due(const std::string& fid);
    void _plot_strike(const std::string& fid, const std::string& v, const std::string& src,
                      const std::string& t);
    void _betray(const std::string& fid, const std::string& v, const Rating& r, const std::string& was);
    void _shamed(const std::string& fid, const std::string& v);
    void _grand_league(const std::string& fid, double pl_p);
    void _league(const std::string& fid);
    void _vassal_check(const std::string& fid);
    // A merchant at war with the current human offers peace for gold; true when a letter went out.
    bool _offers_peace(const std::string& fid);

    // --- upstarts and pretenders ------------------------------------------------------------------
    static const std::vector<std::string>& UPSTART_NAMES();
    static const std::vector<std::string>& PRETENDER_NAMES();
    // The size of a pretender's army against a human with that many men.
    static int pretender_size(int men);
    static Units pretender_force(int size);
    void _pretenders(double dt);
    void _upstarts();

    void _diplo_tick(double dt);
    void _caravan_human_online(const std::string& fid);

    // --- the human's own dealings with a computer lord ------------------------------------------
    // Each order returns {"ok", "text"}: whether the lord agreed (or the order was carried out) and
    // the sentence for the human. Arguments are checked first: a living lord, whole amounts of
    // known goods, gold the human holds.
    // What one unit of a good is worth to the lord, by how full its stores are.
    double res_value(const std::string& fid, std::string_view k) const;
    // The lord's score of a trade in which the human gives `give` and gets `get` (goods
    // dictionaries); 1 or more is accepted. 0 for goods that are not whole amounts of known goods.
    double trade_eval(const std::string& fid, const Var& give, const Var& get) const;
    Var propose_trade(const std::string& fid, const Var& give, const Var& get);
    Var gift(const std::string& fid, double gold);
    Var propose_truce(const std::string& fid);
    Var propose_alliance(const std::string& fid);
    Var demand_tribute(const std::string& fid);
    Var demand_vassal(const std::string& fid);
    bool can_annex(const std::string& fid) const;
    Var annex(const std::string& fid);
    // "" when the free town can be bought now, else why not.
    std::string can_buy_allegiance(const std::string& sid) const;
    int buy_allegiance_cost(const std::string& sid) const;
    Var buy_allegiance(const std::string& sid);
    // The human broke faith with the lord: it and every other lord, fallen ones too, remember it.
    void _oath_broken(const std::string& fid);
    // The human declares war on a computer lord.
    Var declare_war(const std::string& fid);
    // The need of a lord of that nature for a truce (before the war's reductions), an alliance
    // (offline), tribute (the power factor) and vassalage.
    static double truce_need(double aggr);
    static double alliance_need(std::string_view pers);
    static double tribute_factor(double aggr);
    // The opinion a gift of gold brings: lord_gold is the lord's gold after the gift, gifts the sum
    // of earlier boosts.
    static double gift_boost(double gold, double lord_gold, double gifts, std::string_view pers);

    // --- offers to the human lord ---------------------------------------------------------------------
    // Lapsing of the older letters and the pacing of new ones, for the current human.
    void _offers_tick(double dt);
    bool _knows_player(const std::string& fid) const;
    void _make_trade_offer(const std::string& fid);
    void _make_offer(const std::string& fid, const std::string& kind, const Var& data);
    void _send_gift(const std::string& fid, const Goods& give);
    // The human's answer to a letter of kind trade, alliance, truce, tribute or help: the refusal
    // text, "Trade complete with %s." or "".
    std::string answer_offer(const std::string& oid, bool accept);
    void _tribute_refused(const Var& o);
    // Order: puts a letter away.
    void dismiss_letter(const std::string& oid);

    // The lords' own kept look-ups that do not follow the clock, rebuilt and compared: a line for
    // each that differs.
    std::vector<std::string> _audit_caches() const;
    // Whether the raiders' sorties took the ownership cache of this build count and size for one
    // without a settlement list for any raider.
    bool _raiders_listless(std::uint64_t builds, std::size_t size) const {
        return _no_raider_lists == std::pair{builds, size};
    }

    // --- state of the scheduler (none of it is saved) ---------------------------------------------
    std::vector<std::pair<std::string, int>> _think_q;
    // The earliest lapse time among the letters at the last look, with the list and its change
    // count then: while neither has changed and that time has not come, no letter can lapse.
    double _lapse_at = 0.0;
    const Var* _lapse_list = nullptr;
    std::uint64_t _lapse_ver = 0;
    Var _no_letters; // stands for the list on ticks it is not looked through
    long long _off_turn = 0;
    double _help_t = 10.0, _watch_t = 4.0, _march_t = 3.0, _waylay_t = 7.0, _upstart_t = 1800.0;
    double _dt_last = 0.0;
    std::size_t _cart_i = 0;
    std::string _world;
    std::vector<std::pair<std::string, std::string>> _inbound; // army id, target, in the order seen
    // The settlements around each army at the last watch, kept while it stands where it stood.
    struct NearWatch {
        bool found = false;
        Point pos{};
        std::uint64_t ver = 0;
        std::vector<std::string> ids;
        std::vector<double> d;       // each place's distance from pos
        std::vector<std::size_t> at; // each place's row hint in the settlements' table
    };
    std::unordered_map<std::string, NearWatch, IdHash, IdEq> _near_watch;

private:
    const Game& w() const;
    // A faction found through a hint, its place in the faction table when last found: the hint is
    // checked against the id on every use and refreshed by a look-up when it misses, so a table
    // replaced or reordered never yields a wrong record. Slots 0-22 are the lords, 23-27 the raiders.
    Faction* _at_slot(std::size_t slot, const std::string& fid);
    std::array<std::size_t, 28> _slot_hint{};
    std::vector<std::size_t> _camp_hint;
    std::size_t _sites_hint = 0; // the outlaws' row in the sites' ownership cache
    // The ownership cache's build count and size when no raider had a settlement list in it.
    std::pair<std::uint64_t, std::size_t> _no_raider_lists{~0ull, 0};
    // The main coastal regions in map order with their port positions. The map's tables are
    // replaced only by a map load, which moves place_grid_ver; the key holds it.
    std::vector<std::pair<std::string, Point>> _ports;
    std::array<std::uint64_t, 3> _ports_key{~0ull, 0, 0};
    const std::vector<std::pair<std::string, Point>>& _coast_ports();
    std::vector<std::pair<std::string, Point>>
    _coast_ports_now() const; // the same for the outlaws' sites, by their place in sites_of
    Faction* lord(const std::string& fid);
    const Faction* lord(const std::string& fid) const;
    bool alive_lord(const std::string& fid) const;
    // The computer lords' ids in their order, as texts made once.
    static const std::vector<std::string>& lord_ids();
    double draw(double lo, double hi);
    bool roll(double p);
    double dist(const std::string& a, const std::string& b) const;
    std::string world_identity() const;
    void reset_world_caches();
    // The world's services the lords use, in the lords' own types.
    Goods repair_cost(const std::string& sid) const;
    void set_damage(const std::string& sid, double d);
    void lord_destroyed(const std::string& fid);
    std::string intercept(const std::string& src, const std::string& target, const Units& units,
                          const std::string& fid);
    std::string send_carts(const std::string& src, const std::string& dst, const Goods& goods,
                           const Units& escort, const std::string& kind);
    std::string send_scout(const std::string& src, const std::string& dst, const std::string& fid);
    std::string upgrade_site(const std::string& oid);
    bool is_vein(const std::string& oid) const;
    bool vein_spent(const std::string& oid) const;

    Game& g_;

    IdMap<std::vector<std::pair<std::string, double>>> _threats;
    double _threat_clock = -1.0;
    IdMap<std::array<double, 3>> _dang;
    IdMap<bool> _border;
    double _border_t = -1.0;

    IdMap<IdMap<std::string>> _hrel;
    std::string _hrel_w;
    struct WorldId {
        bool known = false;
        double made = 0.0;
        std::string name, text;
    } _hrel_id; // the online world's identity as last written out
    bool _hrel_built = false;
    double _hrel_t = -999.0;
    IdMap<std::pair<double, std::vector<std::string>>> _hnear, _lnear;
    IdMap<std::size_t> _conc_i;
    IdMap<double> _hlast;
    std::vector<std::string> _hon_q;
    double _hon_acc = 0.0;
    std::size_t _haw_i = 0;
    double _haw_acc = 0.0;
};

} // namespace zz
