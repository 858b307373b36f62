#pragma once
// Game: the one world-state object. It holds every record of the world and carries the rules of
// play as its functions; screens, the computer lords, the server and the online client read its
// members and change the world only through its orders.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/audio_port.h"
#include "core/colour.h"
#include "core/defence.h"
#include "core/game_caches.h"
#include "core/game_rules.h"
#include "core/game_signals.h"
#include "core/loop_state.h"
#include "core/lordship.h"
#include "core/online_port.h"
#include "core/online_world.h"
#include "core/rng.h"
#include "core/units.h"
#include "core/world_map.h"
#include "core/world_records.h"

namespace zz {

class AI;
class AudioPort;
class Carts;
class Clock;
class Crown;
class Dealings;
class OnlineLords;
class Scouts;
class Sites;
class Villages;
class Wilds;
class Armies;
class Battles;
class Outcomes;
class Walls;
class DefencePlans;
class SaveWriter;
struct BattleReport;
struct BattleRecord;
struct BattleResult;
struct BattleCtx;
struct CastleFactor;
struct CastleGroup;
class SaveView;
struct HumanMail;
struct PlayerMsg;
namespace Defs {
struct QuestDef;
}

// The current lord's whole realm per minute, for the top bar.
struct RealmRates {
    Goods res;                // net of eating and pay; sites count what their carts can bring home
    double upkeep_gold = 0.0; // soldiers' pay
    double eat = 0.0;         // food eaten by people and soldiers
};

// A way for a march that is not an attack.
struct Route {
    std::vector<Point> pts;
    bool sea = false;
};
class OfflineRun;

// How a Game begins: where its packaged data and the user's data live, and what it runs on.
struct GameSetup {
    std::filesystem::path data_dir;    // the folder holding data/regions.json; empty: no map
    std::filesystem::path user_dir;    // the per-user data folder; empty: settings are not read
    std::optional<std::uint64_t> seed; // fixed seed for tests; else seeded from the time
    Clock* clock = nullptr;            // real time; the system clock when null
    bool browser = false;              // a game running in a browser saves more often
    bool map_later = false;            // the caller reads the map and sets await_map
};

class Game : public GameRules,
             public WorldMap,
             public WorldRecords,
             public GameSignals,
             public GameCaches,
             public LoopState {
public:
    explicit Game(GameSetup setup = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // --- place names and tiers ------------------------------------------------------------------
    // The settlement's current name (a castle may bear its lord's name), else its map name.
    std::string sname(const std::string& sid) const;
    // The map name when the current name differs from it, else "".
    std::string real_name(const std::string& sid) const;
    // Tiers of SET from the map's sizes (fresh) or from the loaded S records.
    void _apply_sizes(bool fresh);
    // Old saves: places renamed in this edition of the map take their new names.
    void _real_names_for_old_save();
    // --- run state ----------------------------------------------------------------------------
    bool running = false;
    bool paused = false;
    bool offline_mode = false;
    Var offline_report = Var::object();
    bool self_tick = true;
    double test_away = 0.0;
    std::string newer_save;
    Var settings = Var::object();

    // --- perspective and the online world -----------------------------------------------------
    bool multi = false;
    // The faction whose perspective is current: "player" offline; online a human lord's id, or ""
    // for the world itself. Read-only: it changes through see_as (or SeeAs) and _reset_perspective.
    const std::string& me = me_;
    std::vector<std::string> humans{"player"};
    IdMap<bool> online;
    // Every human lord's own records, online. Entries are never erased while the world runs;
    // after replacing the table wholesale (a load, the mirror) call _reset_perspective.
    IdMap<std::unique_ptr<Lordship>> PX;
    OnlineWorld world;
    std::vector<ChronEntry> world_log; // the online world's news, oldest first

    // The records of the lord whose perspective is current: the single player's, a human lord's
    // own entry of PX (never a copy), or the world's own (WP, with lists that belong to nobody).
    Profile& P() { return cur_->P; }
    const Profile& P() const { return cur_->P; }
    // Every hand-out of the letters for change counts in offers_ver, so a reader can tell an
    // untouched list from one that may have changed.
    Var& offers() {
        ++offers_ver;
        return cur_->offers;
    }
    const Var& offers() const { return cur_->offers; }
    std::uint64_t offers_ver = 0;
    std::vector<ChronEntry>& chronicle() { return cur_->chronicle; }
    const std::vector<ChronEntry>& chronicle() const { return cur_->chronicle; }
    Var& current_event() { return cur_->event; }
    Profile& WP() { return world_self_.P; }
    const Profile& WP() const { return world_self_.P; }

    // --- companions ---------------------------------------------------------------------------
    std::unique_ptr<AI> ai;
    std::unique_ptr<Wilds> wilds;
    // Areas of the rules with helpers and timers of their own; Game's orders forward to them.
    std::unique_ptr<Sites> sites;
    std::unique_ptr<Villages> villages;
    std::unique_ptr<Carts> carts;
    std::unique_ptr<Scouts> scouts;
    std::unique_ptr<OnlineLords> lords_online;
    OnlinePort* net = nullptr;  // the online client node while playing online
    AudioPort* audio = nullptr; // the sound player; silent when unset
    Rng rng;
    Clock& real_clock() const { return *clock_; }

    // --- orders and the online client ---------------------------------------------------------
    // Offers an order to the online client with its own arguments, packed as the table of orders
    // gives their kinds; true when the order must return _ans() at once.
    template <class... A> bool _sent(std::string_view name, const A&... args) {
        return net && _sent_packed(name, Var::array({_deed_arg(args)...}));
    }
    bool _sent_packed(std::string_view name, const Var& args);
    template <class T> static Var _deed_arg(const T& v) {
        if constexpr (std::is_same_v<T, bool>)
            return v;
        else if constexpr (std::is_arithmetic_v<T>)
            return _num_arg(static_cast<double>(v));
        else
            return Var(v);
    }
    // The result of the last deed in the shape of def; def itself offline.
    template <class T> T _ans(const T& def);

    // --- ids and caches -----------------------------------------------------------------------
    std::string _new_id(std::string_view prefix = "a");
    // Rebuilds every cache that must match the records and names each that did not; for tests.
    std::vector<std::string> _audit_caches() const;
    // --- small readings used across the rules ------------------------------------------------
    // The current profile's age, or the clock when the profile has none.
    double age() const;
    // --- relations between factions ------------------------------------------------------------
    // "a|b" with the smaller id first.
    static std::string rel_key(const std::string& a, const std::string& b);
    // "self", or the stored state; unknown factions, the free towns and raiders are at war with all.
    // An expired truce is rewritten to peace when read.
    std::string get_rel(const std::string& a, const std::string& b);
    // The same reading for a const world: an expired truce reads as peace but is left as stored.
    std::string get_rel(const std::string& a, const std::string& b) const;
    // The pair's standing read from the records for the relations memo; none when a side is unknown.
    std::optional<RelMemo> _rel_read(const std::string& a, const std::string& b, std::string_view key) const;
    // Replaces the pair's record; extra may carry "until", "begin" or "hold".
    void set_rel(const std::string& a, const std::string& b, const std::string& s,
                 const Var& extra = Var::object());
    bool hostile(const std::string& a, const std::string& b) const { return get_rel(a, b) == "war"; }
    bool friendly(const std::string& a, const std::string& b) const;
    // Plays a sound effect unless the catch-up runs or no player is attached.
    void play(std::string_view name, double db = 0.0);

    // --- perspective and presence of human lords (one lord's records current at a time) -------
    // Whether a faction is a human lord (online: has records in PX, retired lords included).
    bool is_human(const std::string& fid) const;
    // Makes h's records current ("" for the world's own). Offline it does nothing. Prefer SeeAs,
    // which switches back on every path out.
    void see_as(const std::string& h);
    // Binds the perspective to h afresh, whatever was current: after new games, loads, or when
    // PX, an entry of it, or multi were replaced wholesale. Offline it is always "player"; online
    // an id without records in PX binds the world's own.
    void _reset_perspective(const std::string& h);
    // How computer lord fid stands towards the current human: offline its own faction record,
    // online the current profile's entry, made on first use.
    LordView& lv(const std::string& fid);
    // Read only: a lord with no entry yet reads as a fresh one.
    const LordView& lv(const std::string& fid) const;
    std::vector<std::string> humans_online() const;
    void human_online(const std::string& h);
    void human_offline(const std::string& h);
    // The current lord is absent: the catch-up runs offline; online, the lord is not connected.
    bool away() const;
    // A human lord's profile: P for the current lord, else the one in PX.
    Profile& _pf(const std::string& h);
    const Profile& _pf(const std::string& h) const;
    // Whether a faction's economy runs on every tick.
    bool _fast(const std::string& fid) const;
    // A human lord with records who has not retired.
    bool _active(const std::string& h) const;
    std::vector<std::string> humans_active() const;
    // Human lords holding at least one settlement in a region, in humans order (valid until the
    // caches are next emptied).
    const std::vector<std::string>& humans_in(const std::string& rid) const;
    // Online, a line of the world's news; offline a chronicle line instead.
    void add_news(const std::string& text, const std::string& kind = "info", const std::string& sid = "");
    // Orders: the tax level, clamped to 0 to 3; a battle report (or all, with -1) marked seen.
    void set_tax(double v);
    void report_seen(double id);

    // --- chronicle, formatting and small queries for the screens -------------------------------
    // A chronicle line for the current human; online in the world's own perspective, news.
    void add_log(const std::string& text, const std::string& kind = "info", const std::string& sid = "");
    // "45s", "3m 07s", "2h 05m", "1d 4h".
    static std::string fmt_time(double s);
    // "9999", "12.3k", "150k".
    static std::string fmt_num(double v);
    // The current human's title by rank and sex.
    std::string player_title() const;
    // Armies of others marching to attack, raid or raze the current human's places, soonest first.
    std::vector<std::string> incoming_threats() const;
    // The human lords who have not retired, by honour, rank and places held; at most n rows.
    std::vector<HonourRow> roll_of_honour(int n = 20) const;

    // --- ownership, places and buildings (cached; lists handed out belong to the cache) ------------
    // A faction's settlements that are not ruins: map order when the cache was built, then as gained.
    const std::vector<std::string>& settlements_of(const std::string& fid) const;
    // Keeps the cache current after a settlement's owner changed (the record already says the new one).
    void _move_owned(const std::string& sid, const std::string& old_owner, const std::string& new_owner);
    // A village founded on a ruin joins its lord's list in map order, while the lists keep that order.
    void _owned_found(const std::string& sid);
    std::size_t _map_index(const std::string& sid) const; // S.size() for an id not in S
    bool _owned_still() const;
    // A faction's sites in site order, outlaw camps left out; unowned sites under "".
    const std::vector<std::string>& sites_of(const std::string& fid) const;
    bool is_ruin(const std::string& sid) const;
    Point place_pos(const std::string& id) const;
    std::string place_region(const std::string& id) const;
    std::string place_owner(const std::string& id) const;
    // The live garrison of a site or settlement; a scratch empty one for anything else.
    Units& place_gar(const std::string& id);
    const Units& place_gar(const std::string& id) const;
    std::string place_name(const std::string& id) const;
    std::string owner_of(const std::string& sid) const;
    std::string region_owner(const std::string& sid) const { return owner_of(sid); }
    // Those of a faction's settlements that are their region's main seat.
    std::vector<std::string> regions_of(const std::string& fid) const;
    // Where the current lord's trade goods come and go: the seat, else the most populous place.
    std::string trade_town() const;
    double vision_of(const std::string& id) const;
    double vision_of(const Settlement& s) const;
    // The size class 0..19 of a settlement's glyph on the map.
    int place_tier(const std::string& sid) const;
    const BuildStats& _bstats(const std::string& sid) const;
    void _mend_plots() const; // brings the plot sums of the caches up to the settlements' plots
    // A building's level: the field for the fixed works, else the highest plot.
    int lvl(const std::string& sid, std::string_view key) const;
    // The sum of the levels of a building's plots (0 for the fixed works).
    int sum_lvl(const std::string& sid, std::string_view key) const;
    bool can_have_many(const std::string& sid, std::string_view key) const;
    // Plots holding the building, plus plots with a build of it queued; each plot once.
    int count_of(const std::string& sid, std::string_view key) const;
    double train_speed(const std::string& sid, std::string_view key) const;
    static int men(const Units& u) { return u.total(); }

    // --- goods, stores and payment: the only way any rule reads, pays or adds goods ---------------
    int store_cap(const std::string& sid) const;
    double pool_cap(const std::string& fid) const;
    double _pool_cap(const std::string& fid) const; // as pool_cap, counted afresh
    double gold_cap(const std::string& fid) const;
    int pop_cap(const std::string& sid) const;
    // As pop_cap, for a caller that holds the settlement's records already.
    int _pop_cap(const std::string& sid, const SettlementInfo& info, const Settlement& s) const;
    // Research levels of the current lord, and of a human lord by id.
    int tech(std::string_view id) const;
    int _tech_of(const std::string& fid, std::string_view id) const;
    // The stores that pay for a settlement: its own for a human owner, else the owner's pool.
    const Stock& stock(const std::string& sid) const;
    double stock_of(const std::string& sid, std::string_view good) const;
    bool can_pay(const std::string& sid, const Goods& cost) const;
    bool pay_at(const std::string& sid, const Goods& cost);
    bool gain_at(const std::string& sid, const Goods& d);
    bool can_afford(const std::string& fid, const Goods& cost) const;
    bool pay(const std::string& fid, const Goods& cost);
    bool gain(const std::string& fid, const Goods& d);
    double total_res(const std::string& fid, std::string_view good) const;
    // For the current lord: the treasury's gold and the settlement's / the best of the places' goods.
    Goods have_at(const std::string& sid) const;
    Goods have_best(const std::vector<std::string>& sids) const;
    // The economy's net change of one good at a settlement or in a pool (may be negative; never
    // below 0, never above the cap unless already there).
    void _net_at(const std::string& sid, std::size_t good, double x);

    // --- building orders: queue a level, cancel, pull down, hurry ----------------------------------
    // The highest level of a building the settlement may have now (0 for an unknown building).
    int max_level(const std::string& sid, std::string_view b) const;
    // The level on a plot; 0 when it is empty or no plot.
    int plot_level(const std::string& sid, int i) const;
    // The largest of cur and the levels queued for the same work (key and plot; -1 for a fixed work).
    int _queued_level(const std::string& sid, std::string_view key, int i, int cur) const;
    // The level the next job of a work or plot would build.
    int build_next_level(const std::string& sid, std::string_view key, int i) const;
    // Why the next level cannot be queued now, apart from its cost; "" when it can.
    std::string build_check(const std::string& sid, std::string_view key, int i, std::string_view b) const;
    // The same check as a yes/no, building no text.
    bool can_build(const std::string& sid, std::string_view key, int i, std::string_view b) const;
    // Both of the above: true when refused, with the reason written to why when it is given.
    bool _build_refused(const std::string& sid, std::string_view key, int i, std::string_view b,
                        std::string* why) const;
    // Orders; those with a text return the refusal, or "" when done.
    std::string start_build(const std::string& sid, const std::string& key, double i, const std::string& b);
    void cancel_build(const std::string& sid, double idx);
    void demolish(const std::string& sid, double i);
    int rush_cost(const std::string& sid) const;
    std::string rush_build(const std::string& sid);

    // --- training, retraining, mercenaries and dismissal --------------------------------------------
    // Why unit kind u cannot be trained at the settlement (building, rank, culture); "" when it can.
    std::string unit_check(const std::string& sid, std::string_view u) const;
    // The kinds the settlement's recruit tab lists, in unit order.
    std::vector<std::string> available_units(const std::string& sid) const;
    // People one man takes: 3 for a siege engine, else 1.
    static int pop_per(std::string_view u);
    // Goods to retrain one man of `from` into `to`, whole numbers.
    static Goods retrain_cost(std::string_view from, std::string_view to);
    std::string train(const std::string& sid, const std::string& u, double n);
    std::string retrain(const std::string& sid, const std::string& from, const std::string& to, double n);
    void cancel_train(const std::string& sid, double idx);
    std::string hire_mercs(const std::string& sid, const std::string& u, double n);
    void dismiss(const std::string& sid, const std::string& u, double n);

    // --- research and the market ----------------------------------------------------------------
    // Why the current lord cannot queue the next tier of a unit kind (k "tier") or the next level of
    // a study (k "tech") at the settlement; "" when it can, apart from the cost.
    std::string research_check(const std::string& sid, const std::string& k, const std::string& id) const;
    // Cost and game seconds of the current lord's next tier or level; empty / 0 for an unknown one.
    Goods research_cost(const std::string& k, const std::string& id) const;
    double research_time(const std::string& k, const std::string& id) const;
    std::string start_research(const std::string& sid, const std::string& k, const std::string& id);
    // Drops a queued entry, its progress lost, and gives back 75% of what it cost.
    void cancel_research(const std::string& sid, double idx);
    // Gold a unit of a local good fetches or costs at the settlement's Market.
    double sell_price(const std::string& sid, std::string_view k) const;
    double buy_price(const std::string& sid, std::string_view k) const;
    // Orders of a human lord; more than can be sold, stored or paid for is cut down to what can.
    std::string sell_goods(const std::string& sid, const std::string& k, double amt);
    std::string buy_goods(const std::string& sid, const std::string& k, double amt);

    // --- order queues and completion ------------------------------------------------------------------
    // Finishes building b at level l: honour, report, sound and toast for a human owner.
    void _on_built(const std::string& sid, const std::string& b, int l);
    // The faction whose order is carried out: a computer lord acting for itself within an ActFor
    // scope, else the current lord `me`.
    const std::string& actor() const { return _actor.empty() ? me : _actor; }
    std::string _actor; // set only by ActFor
    // Whether the acting faction may give orders for a settlement: its own, and no ruin.
    bool _acts_on(const std::string& sid) const;
    // Online: the settlement has work for the queue tick.
    void _mark_busy(const std::string& sid);
    // A number travelling as a deed argument: whole values as integers, anything else as it came.
    static Var _num_arg(double v);

    // --- wounded and healing ---------------------------------------------------------------------
    // The men mending at a settlement (empty when none).
    Units wounded(const std::string& sid) const;
    // Healing points a second: 0.25 with no Medical Tent, else 1 + 0.35 per tent level past the first.
    double heal_speed(const std::string& sid) const;
    // Game seconds to heal one man of kind u there; all the wounded there, less the points gathered.
    double heal_time(const std::string& sid, std::string_view u) const;
    double heal_all_time(const std::string& sid) const;
    // The kind healed next: the first in the unit order, else the first held; "" for none.
    static std::string _next_wounded(const Units& u);
    // Both counts summed, dropping kinds the unit table does not hold.
    static Units _merge_units(const Units& a, const Units& b);
    // Of the men lost between before and after, the share f (rounded at random) only wounded;
    // siege engines never are.
    Units _pick_wounded(const Units& before, const Units& after, double f);
    // Lays wounded men in a settlement to mend.
    void _add_wounded(const std::string& sid, const Units& u);
    // Heals the wounded of a human lord's settlement for dt game seconds; at most 2,000 men a call.
    void _heal_tick(const std::string& sid, double dt);
    // The battle report's line on the wounded of a summary {wounded, wounded_at}; "" for none.
    std::string wounded_text(const Var& summary) const;

    // Net changes of the economy at a settlement, all goods at once (gold to the treasury or pool).
    void _net_at(const std::string& sid, const Goods& x);

    // --- the settlement economy: snapshot, tick, realm rates and policies -------------------------
    // The settlement's economy now: a human lord's is computed afresh at each new game time, any
    // other's lives until dropped (by _dirty, _invalidate or the tick's flush every 25 s).
    const EconSnap& econ(const std::string& sid) const;
    // A share frac of every kind of the garrison leaves ("food", or "gold": paid kinds only),
    // repeated times over for a long step; a human owner hears of it in one line.
    void _desert(const std::string& sid, double frac, const std::string& why, int times = 1);
    RealmRates realm_rates() const;
    // Order: "rations" 0 to 3 or "work" 0 to 2 for a settlement of the current lord; "" when set.
    std::string set_policy(const std::string& sid, const std::string& key, double v);

    // --- unit tiers and power ------------------------------------------------------------------
    int faction_men(const std::string& fid) const;
    // 1 to 15: a human lord's drilled tier; the others' grow with the computer lords' world clock.
    int tier_of(const std::string& fid, std::string_view unit) const;
    static double tier_mult(int tier) { return 1.0 + 0.06 * (tier - 1); }
    // The tier a side of a battle record fights at (0 attacker, 1 defender): as saved, else now.
    int battle_tier(const Var& b, int side, std::string_view unit) const;
    Var _battle_tiers(const Var& b) const;
    double smithy_bonus(const std::string& fid) const;
    double army_power(const Units& units, const std::string& fid = "") const;
    double faction_power(const std::string& fid) const;
    double _faction_power(const std::string& fid) const;
    int militia(const std::string& sid) const;
    Units allied_units(const std::string& sid) const;
    // An estimate of a settlement's strength in defence, walls and keep included.
    double defence_power(const std::string& sid) const;
    // Wall damage 0 to 1 (0 without walls), and the share of their worth the walls keep.
    double wall_damage(const std::string& sid) const;
    double wall_worth(const std::string& sid) const { return 1.0 - 0.75 * wall_damage(sid); }

    // --- the computer lords' opinion of the current human lord (cached in _op) -------------------
    // A remembered reason of a computer lord towards the current human: a repeat adds to the
    // stored value (within -100..100) and restarts its fading. Non-finite numbers are ignored.
    void add_mod(const std::string& fid, const std::string& reason, double v, double decay_per_hour);
    // A modifier's value now: faded towards 0 by d points an hour since t.
    double mod_value(const Mod& m) const;
    // The labelled parts of a lord's opinion, in the order the diplomacy screen shows them.
    std::vector<std::pair<std::string, double>> opinion_parts(const std::string& fid) const;
    // -100 to 100: the sum of the parts, cached until relations, perspective, owners or the
    // economy tick change.
    double opinion(const std::string& fid) const;
    // "Devoted", "Friendly", "Cordial", "Neutral", "Wary", "Hostile" or "Hateful".
    static std::string_view mood_word(double op);

    // --- routes by land and sea (pure queries) -------------------------------------------------
    double army_speed(const Units& units, bool sea = false) const;
    std::vector<std::string> region_path(const std::string& fid, const std::string& from,
                                         const std::string& to) const;
    std::vector<std::string> free_land_path(const std::string& from, const std::string& to) const;
    Route any_route(const std::string& from, const std::string& to) const;
    bool sea_reachable(const std::string& from, const std::string& to) const;
    int ship_capacity(const std::string& id) const;
    int sea_trips(const std::string& id, int n) const;
    double sea_slow(const std::string& id, int n) const;
    bool region_has_villages(const std::string& rid) const;
    // "" (by land), "sea" or "no".
    std::string attack_route(const std::string& fid, const std::string& src, const std::string& tgt) const;
    std::string can_move(const std::string& fid, const std::string& src, const std::string& tgt) const;
    std::vector<Point> _land_pts(const std::string& fid, const std::string& src,
                                 const std::string& tgt) const;
    std::vector<Point> _sea_pts(const std::string& src, const std::string& tgt) const;
    static std::vector<double> _legs(const std::vector<Point>& pts, double speed, bool sea,
                                     double slow = 1.0);

    // --- armies and battles (areas in core/armies.h and core/battles.h) -------------------------
    std::unique_ptr<Armies> armies;
    std::unique_ptr<Battles> battles;
    // Orders. send_army returns the new army's id, or "" when it cannot set out: the source is not
    // the faction's, the mode is not one an order sends, the route does not allow it, or no men
    // and no workers can go. Counts asked for must be whole and not negative.
    std::string send_army(const std::string& fid, const std::string& src, const std::string& tgt,
                          const Var& units, bool by_sea = false, const std::string& mode = "attack",
                          double workers = 0);
    std::string send_army(const std::string& fid, const std::string& src, const std::string& tgt,
                          const Units& units, bool by_sea = false, const std::string& mode = "attack",
                          double workers = 0);
    // The march itself, without the order's checks of mode and route (settlers, workers).
    std::string _march(const std::string& fid, const std::string& src, const std::string& tgt,
                       const Units& units, bool by_sea, const std::string& mode, int workers);
    std::string recall_army(const std::string& aid);
    std::string recall_check(const std::string& aid) const;
    std::string spawn_raid(const std::string& fid, const std::string& tgt, const Units& units, bool from_sea,
                           double time, const std::string& mode = "raid");
    void _alert_incoming(const std::string& aid);
    // Real seconds until an army arrives; 0 for a chasing army, one past its last leg or none.
    double army_eta(const std::string& aid) const;
    Point _path_pos(const Army& a) const;
    Point _path_pos(const Cart& c) const;
    Point _path_pos(const Scout& s) const;
    Point army_pos(const std::string& aid) const;
    bool army_at_sea(const std::string& aid) const;
    // Moves a path record on by dt; true once it has arrived.
    static bool _advance_path(Army& a, double dt);
    static bool _advance_path(Cart& c, double dt);
    static bool _advance_path(Scout& s, double dt);
    void _called_off(const std::string& aid, const std::string& fid, const std::string& tgt);
    // Arrival and the start of battles.
    void _arrive(const std::string& aid);
    void _start_battle(BattleRecord b);
    void _merge_into(const std::string& sid, const Units& u);
    static void _merge_gar(Units& into, const Units& add);
    // Battle context and power.
    BattleCtx battle_ctx(const BattleRecord& b);
    double _comp_power(const Units& units, const std::string& fid, const Units& enemy);
    double _def_power(const BattleRecord& b, const BattleCtx& ctx);
    CastleFactor _castle_factor(const BattleRecord& b, const BattleCtx& ctx);
    static double _post_score(const CastleLayout& lay, const std::vector<CastleGroup>& groups,
                              const Units& aunits);
    double battle_odds(const BattleRecord& b);
    // The automatic battle (two draws from rng) and applying any result; the summary is returned.
    BattleResult auto_battle(const BattleRecord& b);
    Var apply_battle(const BattleRecord& b, const BattleResult& r, bool commanded);
    static Units _apply_losses(const Units& units, double frac);
    void _remove_pending(const std::string& id);
    // A settlement's castle: queries and the castle editor's orders.
    CastleLevels castle_levels(const std::string& sid) const;
    bool castle_is_custom(const std::string& sid) const;
    CastleLayout castle_layout(const std::string& sid) const;
    std::vector<CastleGroup> castle_troops(const std::string& sid, const Units* gar = nullptr) const;
    SettlementCastle& castle_edit(const std::string& sid);
    std::string castle_place(const std::string& sid, double i, const Var& what);
    void castle_erase(const std::string& sid, double i);
    int castle_post(const std::string& sid, const std::string& u, double i, double n);
    void castle_unpost(const std::string& sid, double i);
    void castle_reset(const std::string& sid, bool all);
    void _castle_tidy(const std::string& sid);
    // Hooks of sites and villages, and what an attacked convoy carries.
    void _arrive_site(const std::string& aid);
    void _found(const std::string& sid, const std::string& fid, int workers, const Units& units);
    Units _cart_escort(const std::string& cid) const;
    int _cart_count(const std::string& cid) const;
    Goods _cart_goods(const std::string& cid) const;

    // --- dealings between human lords (core/dealings.h) --------------------------------------------
    std::unique_ptr<Dealings> dealings;
    // Attack permission: the refusal text, "" when allowed; pure.
    std::string _human_ok(const std::string& h2) const;
    std::string _pvp_block(const std::string& a, const std::string& b) const;
    std::string _attack_block(const std::string& fid, const std::string& tgt) const;
    std::string can_attack(const std::string& target_id) const;
    // {s, begin?, hold?, offer, ally_offer} of the current human towards h2.
    Var human_rel(const std::string& h2) const;
    // War and peace; orders return the refusal, or "" when done.
    std::string war_check(const std::string& h2) const;
    std::string declare_war_on_check(const std::string& h2) const;
    std::string declare_war_on(const std::string& h2);
    std::string peace_check(const std::string& h2) const;
    std::string offer_peace_to_check(const std::string& h2) const;
    std::string offer_peace_to(const std::string& h2);
    std::string answer_peace_check(double mail_id, bool accept) const;
    std::string answer_peace(double mail_id, bool accept);
    // Puts a letter away (-1: every letter); open offers stay.
    std::string drop_mail(double mail_id);
    void _hmail(const std::string& to, const std::string& k, const HumanMail& extra);
    int _open_offer(const std::string& a, const std::string& b) const;
    int _open_mail(const std::string& a, const std::string& b, const std::string& k) const;
    int _find_mail(double mail_id) const;
    // Alliances and soldiers standing guard with an ally.
    std::string alliance_check(const std::string& h2) const;
    std::string offer_alliance_to_check(const std::string& h2) const;
    std::string offer_alliance_to(const std::string& h2);
    std::string answer_alliance_check(double mail_id, bool accept) const;
    std::string answer_alliance(double mail_id, bool accept);
    std::string end_alliance_check(const std::string& h2) const;
    std::string end_alliance(const std::string& h2);
    std::string aid_check(const std::string& src, const std::string& tgt) const;
    std::string recall_aid(const std::string& sid);
    double aid_stay() const;
    int aid_max() const;
    int aid_men(const std::string& sid) const;
    std::vector<std::string> allies_of_me() const;
    std::vector<std::string> _allies_of(const std::string& h) const;
    Units _aid_trim(const std::string& t, const std::string& fid);
    void _aid_note(const std::string& h, const std::string& t);
    // The settlement that feeds a human lord's soldiers standing guard at t.
    std::string _aid_home(const std::string& h, const std::string& t) const;
    void _allies_tick(const std::string& sid);
    // Allied guards online: sent home (all lords, or only one), lost with the place, or sharing the
    // survivors of a defence.
    void _allies_home(const std::string& sid, const std::string& only = "");
    void _allies_fell(const std::string& sid);
    void _allies_share(const std::string& sid, const Units& before, const Units& left,
                       const std::string& foe);
    void _tell_allies(const std::string& aid);
    // Messages between players.
    std::string _msg_rate() const;
    std::string message_check(const std::string& to) const;
    std::string send_message_check(const std::string& to, const std::string& pid,
                                   const Var& args = Var::array()) const;
    std::string send_message(const std::string& to, const std::string& pid, const Var& args = Var::array());
    std::string message_text(const PlayerMsg& m) const;
    void read_messages();
    int unread_messages() const;
    std::string mute_player(const std::string& h2, bool on);
    void set_no_letters(bool on);

    // --- what battles leave (core/outcomes.h): outcomes, texts, honour, reports --------------------
    std::unique_ptr<Outcomes> outcomes;
    Var _apply_town_battle(const BattleRecord& b, const BattleResult& r);
    Var _apply_site_battle(const BattleRecord& b, const BattleResult& r);
    Var _apply_field(const BattleRecord& b, const BattleResult& r);
    void _battle_honour(const BattleRecord& b, const BattleResult& r, Var& summary, bool commanded);
    // The chronicle text of a settlement battle for the current lord; it also sets the summary's text.
    std::string _town_logs(const BattleRecord& b, const BattleResult& r, Var& summary);
    std::string _other_side_text(const BattleRecord& b, const Var& summary);
    void _attack_opinion(const std::string& def, const std::string& mode, const std::string& place);
    // Takes goods from a settlement's owner (or makes them up for free towns and raiders).
    Goods _plunder(const std::string& sid, double lo, double hi);
    void _damage_buildings(const std::string& sid, double chance, int most);
    std::string _player_side(const BattleRecord& b) const;
    std::vector<std::string> _battle_humans(const BattleRecord& b) const;
    // The display name every message uses for a faction.
    std::string who(const std::string& fid) const;
    void _add_report(const BattleRecord& b, const BattleResult& r, const Var& summary, const BattleCtx& ctx,
                     bool commanded);
    const std::vector<BattleReport>& reports() const;
    int unseen_reports() const;
    Var report_battle(const BattleReport& rep) const;
    std::string report_tally(const BattleReport& rep) const;
    // Where survivors of a battle at a place set out for home from.
    Army _stub(const BattleRecord& b, const std::string& fid) const;
    // Changes of hands; the two deeds return "" when done, else the refusal.
    void _lord_destroyed(const std::string& fid, const std::string& by);
    void drop_letters_of(const std::string& fid);
    std::string appease_rebels(const std::string& aid);
    std::string pay_danegeld(const std::string& aid);
    int danegeld_cost(const std::string& aid) const;

    // --- going home, interception and the chase (core/armies.h) ----------------------------------
    void _send_home(const Army& rec, const Units& units, const Goods& loot, int workers = 0);
    void _log_for(const std::string& h, const std::string& text, const std::string& kind = "info",
                  const std::string& place = "");
    void _toast_for(const std::string& h, const std::string& text, const std::string& kind);
    std::string _nearest_place(const Point& p) const;
    std::string _nearest_own_settlement(const std::string& fid, const Point& p) const;
    // Order: the chasing army's id, else the refusal.
    std::string intercept(const std::string& src, const std::string& tgt, const Var& units,
                          const std::string& faction = "player");
    std::string ambush_cart(const std::string& src, const std::string& cid, const Var& units);
    void _chase(const std::string& aid, double dt);
    void _ambush_hit(const std::string& aid, const std::string& cid);
    void _intercept_hit(const std::string& aid, const std::string& qid);

    // --- wounded of a battle (core/game_wounded.cpp) ------------------------------------------------
    // The current lord's freshly wounded, waiting for the homeward army of the battle being applied.
    Units _carry_w;
    Var _wounded_before(const BattleRecord& b, const BattleResult& r);
    void _wounded_after(const BattleRecord& b, const BattleResult& r, Var& summary, const Var& wctx);
    void _lay_wounded(const std::string& sid, const Army& a);

    // --- wall damage and repair (core/walls.h) -------------------------------------------------------
    std::unique_ptr<Walls> walls;
    void _set_damage(const std::string& sid, double d);
    Goods repair_cost(const std::string& sid) const;
    double repair_time(const std::string& sid) const;
    std::string repair_check(const std::string& sid) const;
    std::string start_repair(const std::string& sid);
    void _repair_undone(const std::string& sid);
    double _auto_wall_damage(const BattleRecord& b, bool att_won);
    void _note_damaged_walls();

    // --- defence plans (core/defence.h) -----------------------------------------------------------
    std::unique_ptr<DefencePlans> defence;
    bool def_station_ok(const std::string& u, const std::string& st) const;
    DefRoom def_caps(const std::string& sid) const;
    DefPlan auto_def_plan(const std::string& sid, const Units& gar) const;
    DefPlan def_plan(const std::string& sid, const Units* gar = nullptr) const;
    bool def_is_custom(const std::string& sid) const;
    static int def_count(const DefPlan& plan, const std::string& st);
    void def_set(const std::string& sid, const std::string& u, const std::string& st, double n);
    void def_reset(const std::string& sid);

    // --- resource sites, gold veins, villages, carts and scouts (areas in their own files) -------
    // Sites: output, stores and hauling.
    double site_store_total(const std::string& oid) const;
    double site_cap(const std::string& oid) const;
    int site_carts_free(const std::string& oid) const;
    void _dispatch_haul(const std::string& oid, const std::string& home, double capc);
    // Claiming and working sites; orders return the refusal, or "" when done.
    bool site_in_reach(const std::string& src, const std::string& oid) const;
    std::string claim_check(const std::string& src, const std::string& oid) const;
    std::string claim_site(const std::string& src, const std::string& oid, double workers, const Var& units);
    std::string send_workers(const std::string& src, const std::string& oid, double n);
    void recall_workers(const std::string& oid, double n);
    std::string site_upgrade_check(const std::string& oid) const;
    std::string upgrade_site(const std::string& oid);
    std::string site_set_carts(const std::string& oid, double n);
    void site_set_home(const std::string& oid, const std::string& sid);
    void abandon_site(const std::string& oid, bool any_owner = false);
    // The low-level changes of a site's owner, shared with the battle outcomes and the fall of lords.
    void _take_site(const std::string& oid, const std::string& fid, const Units& units, double workers,
                    const std::string& from);
    void _lose_site(const std::string& oid);
    // Gold veins.
    bool is_vein(const std::string& oid) const;
    double vein_left(const std::string& oid) const;
    bool vein_spent(const std::string& oid) const;
    Var _veins_saved() const;
    void _vein_register(const Var& v);
    void _vein_unregister(const std::string& oid);
    std::optional<Point> _vein_spot(const std::string& rid);
    void _vein_spent(const std::string& oid);
    // Founding villages and the free villages.
    std::string found_check(const std::string& src, const std::string& sid) const;
    std::string found_village(const std::string& src, const std::string& sid, const Var& units);
    void _free_tick(const std::string& sid, double dts);
    void _free_build(const std::string& sid);
    // Carts.
    double cart_capacity(const std::string& fid) const;
    int carts_total(const std::string& sid) const;
    int carts_out(const std::string& sid) const;
    int carts_assigned(const std::string& sid) const;
    int carts_free(const std::string& sid) const;
    Route cart_route(const std::string& fid, const std::string& src, const std::string& dst) const;
    std::string send_carts(const std::string& src, const std::string& dst, const Var& goods,
                           const Var& escort, const std::string& kind = "trade");
    Point cart_pos(const std::string& cid) const;
    double cart_eta(const std::string& cid) const;
    void _cart_danger(const std::string& cid);
    void _cart_lost(const std::string& cid);
    void _turn_back(Cart& c);
    void _cart_arrive(const std::string& cid);
    // Scouts and intelligence.
    int scout_cost() const;
    std::string send_scout(const std::string& src, const std::string& tgt, const std::string& fid = "player");
    Point scout_pos(const std::string& id) const;
    double scout_chance(const std::string& tgt, double lv) const;
    void _scout_arrive(const std::string& id);
    Var intel(const std::string& id) const;

    // --- the wilds' orders (sim/wilds.h); each returns the refusal, or "" when done --------------
    std::string send_gather(const std::string& src, const std::string& id, double n, const Var& escort);
    std::string recall(const std::string& cid);
    std::string pay_demand();
    void refuse_demand();

    // --- a new game and the record constructors -------------------------------------------------
    // Lays out a fresh world from the map and the rules. Options: name, female, house, arms, start,
    // pace, nosave, world. Bad options fall back to their defaults; "" on success, else the reason.
    std::string new_game(const Var& opts = Var::object());
    // The steps of new_game that lay out the world, in their order.
    void _new_empty_world(const Var& opts, bool online_world);
    std::string _new_start(const Var& opts) const;
    void _new_houses();
    void _new_regard();
    void _new_holdings();
    void _new_outlaw_woods(const std::string& start, bool online_world);
    // Five texts from the player's lists of colours, divisions and charges.
    static bool valid_arms(const Var& arms);
    Profile _new_profile(const Var& opts, const std::string& start);
    Faction _new_faction(const std::string& id, const std::string& kind, const std::string& name,
                         const std::string& ruler, const std::string& pers, const std::string& cult,
                         const std::string& c1, const std::string& c2, const std::vector<std::string>& arms);
    Settlement _blank_settlement(const std::string& sid);
    SiteState _blank_site(const std::string& oid);
    void _setup_site(const std::string& oid, const std::string& fid, const std::string& home, double workers);
    void _make_ruin(const std::string& sid, bool spot);
    // Plots of a settlement: village 8, town 12, city 15, capital 20, plus one a keep level.
    static int slot_count_for(std::string_view tier, int keep);
    int slot_count(const std::string& sid) const;
    void _ensure_slots(const std::string& sid);
    void _set_slots(const std::string& sid, const std::vector<std::pair<std::string, int>>& items);
    void _setup_lord(const std::string& sid, const std::string& fid, bool capital);
    void _setup_free(const std::string& sid);
    Units _make_garrison(const std::string& cult, double men, int quality);
    void _seed_lord_wars();
    void _first_castle(const std::string& sid, const std::string& fid, const std::string& name);

    // --- hooks of areas still to come (gold veins), and the set of damaged walls emptied ----------
    void _clear_veins();
    // Places a gold vein (near the player when near is not ""); its id, or "" when none was placed.
    std::string spawn_vein(const std::string& near, bool quiet);
    void _clear_damaged_walls();

    // --- daily tribute and random events --------------------------------------------------------
    // Pays the current lord's tribute on the first check of each local calendar day: the streak
    // grows on a check the day after the last, else starts again at 1; emits daily_tribute.
    void check_daily();
    // The tribute of a day of the streak (held within 1 and 7) for a lord of n settlements.
    static Goods tribute_for(int streak, int n);
    // Order: answers the open event (current_event) with choice i and closes it; the effects apply
    // only while the settlement is still the lord's. An index that is no answer closes it with none.
    // An answer whose costs the lord cannot pay is refused and the event stays open.
    std::string choose_event(double i);

    // --- the single-player save, its summary, the settings and the hall of reigns --------------
    bool has_save() const;
    // The version of a save a newer game wrote (by its version text, else its format), or "".
    static std::string _newer(std::int64_t v, const std::string& game);
    // Writes the save (the old one kept as the backup) and the summary; false when nothing was
    // written (online, no game running, no folder, a file error). Never offered as a deed.
    bool save_game();
    // Deletes the save, its backup and the summary; a newer game's save is put aside first.
    void delete_save();
    // The summary for the title screen, or {}; a newer game's summary sets newer_save.
    Var peek_save();
    // Loads the save, else its backup, into a single-player world; false leaves the world as it was.
    bool load_game();
    // The whole save as written: its MessagePack bytes, written straight from the records, and
    // the same as a value.
    std::vector<std::uint8_t> _save_bytes();
    Var _save_dict();
    // Puts an accepted save (or world file) into the world; the profile goes to the current P.
    void _apply_view(const SaveView& d);
    void _apply_save(const Var& d);
    // Every value rounded to a whole number, halves away from zero; entries of 0 or less dropped.
    static Var _int_dict(const Var& d);
    void load_settings();
    void save_settings();
    Var load_hall() const;
    void add_to_hall(const Var& entry);
    // Called by the economy: a revolt rises, a settlement changes hands, and the sites' output.
    void _start_revolt(const std::string& sid);
    void _change_owner(const std::string& sid, const std::string& owner, const Units& gar,
                       bool peaceful = false);
    std::string site_res(const std::string& oid) const;
    double site_rate(const std::string& oid) const;
    double site_haul_rate(const std::string& oid) const;

    // --- honour and promotion of the current lord ------------------------------------------------
    // Adds h (finite; anything else is ignored) to the current profile's honour and announces,
    // once per rank, that the next rank is within reach.
    void add_honour(double h);
    // The heralds' fee for the next rank; 0 when there is none.
    int promote_fee() const;
    // Why the current lord cannot rise now; "" when they can.
    std::string promote_check() const;
    // Order: pays the fee and raises the current lord one rank; the refusal, or "" when done.
    std::string promote();
    // Honour needed for the next rank; -1 when no rank can be bought.
    double next_rank_honour() const;

    // --- the quest chain of the current lord -------------------------------------------------------
    // The quest the current lord works on; nullptr once the chain is done.
    const Defs::QuestDef* current_quest() const;
    // How far the current lord has come with quest q: {have, need}.
    std::pair<int, int> quest_progress(const Defs::QuestDef& q) const;
    // Completes the current quest when its progress is reached (at most one a call): the reward,
    // the honour, the chronicle line and quest_done (outside the catch-up; a news line during it).
    void _check_quest();
    // The quest row as the screens and quest_done read it.
    static Var quest_var(const Defs::QuestDef& q);
    // Hooks of the once-a-second checks whose areas are still to come.
    void _auto_found();
    // The crown, sovereign and fallen checks; false when the game ended there.
    bool _crown_checks();
    std::unique_ptr<Crown> crown;
    // Crowns the current lord; real seconds since the coronation (0 uncrowned); ends a running
    // single-player game ("crown_lost" or "fallen") with its hall entry.
    void _crown();
    double reign_seconds() const;
    void _end_game(const std::string& kind, const std::string& why);
    // Online, once a second: the one crowned human lord (Crown::world_crown).
    void _world_crown();

    // --- the online world: making it, joining, moving house, retiring (core/online_lords.h) ------
    // A new online world from its options (name, max_humans, any key of WORLD_DEFAULTS, and what a
    // new game reads); "" when made, else why not.
    std::string world_new(const Var& opts = Var::object());
    // Why a new lord's options {name, house, female, arms, region} are refused; "" when they are not.
    std::string join_check(const Var& opts) const;
    bool name_taken(const std::string& name, const std::string& house, const std::string& ignore = "") const;
    static bool _arms_ok(const Var& arms);
    // Adds a lord (or brings back the retired lord of option "human"); the id, or "" when refused.
    std::string join_human(const Var& opts);
    // A free village for a first castle, in the wanted region when it has one; "" when none.
    std::string _pick_start(const std::string& want = "");
    // Free villages a new or returning lord may settle in; the lords the world can hold now (the
    // smaller of max_humans and its active lords plus those villages).
    int free_seats() const;
    int seats_offered() const;
    void _hook_join();
    std::string _settle_again(const std::string& h, const std::string& region, const std::string& at = "",
                              const std::string& words = "");
    std::string move_check(const std::string& region = "") const;
    // Order: the current lord leaves every place behind for a free village; the refusal, or "".
    std::string move_home(const std::string& region = "");
    // A place left behind by a moving lord, stripped of its works and stores.
    void _abandon(const std::string& sid);
    // The lord's lands go free and the lord leaves the world (moving keeps connection and mail).
    bool retire_human(const std::string& h, bool moving = false);
    // Once a second online: ages, quests, tribute and events of the lords, the idle walk, the wars
    // announced and the crown.
    void _humans_tick(double dt);
    void _war_notices();

    // --- the world file of an online world (core/world_file.cpp) ---------------------------------
    // Writes the whole world beside path, reads it back, keeps the old file as path + ".bak" and
    // puts the new one in place; true when it is there.
    bool world_save(const std::filesystem::path& path);
    // Whether the file reads back as a world.
    bool _world_file_ok(const std::filesystem::path& path) const;
    // Replaces the world with the file's; false (and a log line) leaves everything as it was.
    bool world_load(const std::filesystem::path& path);

    // --- the world's clock: advance, the per-frame update and the catch-up ---------------------
    // Moves the world forward by dt game seconds, every sub-tick in its fixed order.
    void advance(double dt);
    // The per-frame update: the platform calls it once a frame with the frame time in real seconds.
    void process(double frame_dt);
    // The window closes, the app is put away or loses focus: a running single-player game is saved.
    void on_app_leaving();
    // How far the current lord has come, 0 to 1.5.
    double stage() const;
    // Real seconds since the profile was last seen, plus test_away.
    double away_seconds() const;
    // The catch-up as a task the frame loop resumes (see OfflineRun), or run whole.
    std::unique_ptr<OfflineRun> begin_offline(double away);
    Var run_offline(double away);
    // The player's gold and the other goods summed over the player's settlements.
    Goods _player_stores() const;
    void _resolve_pending_battles();

    // --- sub-ticks of advance ----------------------------------------------------------------
    void _economy(double w);
    void _free_villages(double w);
    void _sites(double w);
    void _veins_tick(double w);
    // The order queues; `only`, when given, names the settlements to work (the once-a-second group).
    void _queues(double dt, const std::vector<std::string>* only = nullptr);
    bool _walls_damaged() const;
    void _repairs(double dt);
    void _armies(double dt);
    void _carts(double dt);
    void _scouts(double dt);
    void _checks();
    // Opens a random event at one of the current lord's settlements (none while one is open or
    // during the catch-up) and emits event_popup.
    void _random_event();
    // The frame loop's save: the records are written out and checked here, the file on a thread of
    // its own (SaveWriter). Its outcome comes on a later frame: autosave_ok, and a log line on failure.
    void _autosave();
    // Waits for a save under way and takes its outcome; every other use of the save files does so first.
    void _save_settle();
    std::unique_ptr<SaveWriter> _saver;
    // The mark (file_mark) of the save file as this game last wrote or loaded it, known to load; ""
    // when unknown.
    std::string _save_mark;
    // The outcome of the last save written on the save thread, once known.
    std::optional<bool> autosave_ok;

    const GameSetup& setup() const { return setup_; }

private:
    void bind_perspective(const std::string& h);

    GameSetup setup_;
    Clock* clock_;
    std::string me_ = "player";
    Lordship solo_;       // the single player's records
    Lordship world_self_; // the world's own profile (WP) and the lists that belong to nobody
    Lordship* cur_ = &solo_;
    Units scratch_gar_;       // place_gar of an id that is no place
    LordView scratch_view_;   // lv of an id that is no faction: written, then forgotten
    Profile scratch_profile_; // _pf of an id that is no human lord
};

// Switches to a human lord's perspective for a scope and back to the one it found on every path
// out, early returns included:  { SeeAs as(g, h); ... }
class SeeAs {
public:
    SeeAs(Game& g, const std::string& h) : g_(g), was_(g.me) { g_.see_as(h); }
    ~SeeAs() { g_.see_as(was_); }
    SeeAs(const SeeAs&) = delete;
    SeeAs& operator=(const SeeAs&) = delete;

private:
    Game& g_;
    std::string was_;
};

// A computer lord, the free towns or raiders give orders for their own settlements for a scope:
//   { ActFor act(g, fid); g.train(sid, "spearman", 12); }
// A human lord acts only as the current perspective, so a human id here changes nothing.
class ActFor {
public:
    ActFor(Game& g, const std::string& fid) : g_(g), was_(g._actor) {
        if (!g_.is_human(fid)) g_._actor = fid;
    }
    ~ActFor() { g_._actor = was_; }
    ActFor(const ActFor&) = delete;
    ActFor& operator=(const ActFor&) = delete;

private:
    Game& g_;
    std::string was_;
};

template <class T> T Game::_ans(const T& def) {
    if (!net) return def;
    const Var r = net->answer(Var(def));
    if constexpr (std::is_same_v<T, Var>) {
        return r;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return r.is_string() ? r.get<std::string>() : def;
    } else if constexpr (std::is_same_v<T, bool>) {
        return r.is_boolean() ? r.get<bool>() : def;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return r.is_number() ? r.get<T>() : def;
    } else {
        static_assert(sizeof(T) == 0, "no deed answer of this type");
    }
}

} // namespace zz
