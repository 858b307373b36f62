// Building orders: queue the next level of a fixed work or a plot building, cancel a queued job,
// pull a building down and pay gold to finish the current job at once.
#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "core/defs_buildings.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

// Decides whether a settlement may raise a building, then keeps its orders in the queue `bq`.
// Orders to build, cancel, demolish or hurry first pass `_sent`, which may end the call early, and
// then `_acts_on`, which demands that the acting faction owns the place. `start_build` runs the
// rules in `_build_refused`, prices the next level, pays and appends an order carrying its own
// cost, from which `cancel_build` works out the refund. Levels already queued count as reached, so
// the check and the pricing must agree on how they count them.
constexpr const char* kCannot = "That cannot be done.";

bool is_fixed_key(std::string_view key) {
    return std::find(Game::FIXED_KEYS.begin(), Game::FIXED_KEYS.end(), key) != Game::FIXED_KEYS.end();
}

bool is_plot_building(std::string_view b) {
    return std::find(Defs::PLOT_BUILDINGS.begin(), Defs::PLOT_BUILDINGS.end(), b) !=
           Defs::PLOT_BUILDINGS.end();
}

// A key outside these six reads as level 0, the same as a work not yet begun.
int fixed_level(const Settlement& s, std::string_view key) {
    if (key == "keep") return s.keep;
    if (key == "walls") return s.walls;
    if (key == "towers") return s.towers;
    if (key == "moat") return s.moat;
    if (key == "pits") return s.pits;
    if (key == "oil") return s.oil;
    return 0;
}

// Plot buildings and keep and walls, by a human lord's rank index.
constexpr std::array<int, 8> RANK_CAP_PLOT{3, 4, 5, 6, 7, 8, 9, 10};
// Indexed by rank 0 to 7: at rank 3 keep and walls stop at 3 and plot buildings at 6.
constexpr std::array<int, 8> RANK_CAP_KEEP{1, 2, 2, 3, 3, 4, 5, 5};

// A plot index given as a number: whole and within the plots, else -1.
int plot_index(const Settlement& s, double i) {
    // Infinities and NaN must go before the cast, which is undefined for values an int cannot
    // hold. With six plots, 5 passes while 6, -1 and 2.5 all give -1.
    if (!std::isfinite(i) || i != std::floor(i) || i < 0 || i >= static_cast<double>(s.slots.size()))
        return -1;
    return static_cast<int>(i);
}

} // namespace

// An empty actor is refused outright, so it cannot match a settlement whose owner is empty too.
// After a true answer the callers may use `S.at(sid)` freely.
bool Game::_acts_on(const std::string& sid) const {
    auto it = S.find(sid);
    return it != S.end() && !it->second.ruin && !actor().empty() && it->second.owner == actor();
}

void Game::_mark_busy(const std::string& sid) {
    _busy.insert_or_assign(sid, true);
}

// Whole numbers become integers and the rest stay doubles: 3.0 turns into 3, 2.5 is kept. The
// bound lies just under 2^53, where a double still holds every whole number exactly and the cast
// cannot overflow.
Var Game::_num_arg(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15) return static_cast<std::int64_t>(v);
    return v;
}

// The level cap of a building at a settlement, from what the caller has already looked up.
static int level_cap(const Game& g, const Settlement& s, bool main, const Defs::BuildingDef& def,
                     std::string_view b) {
    // The first cap comes from the settlement itself. In a main one with walls at 2, towers reach
    // min(8, 4) = 4, the moat 2 and the pits 3; pits can reach level 1 with no walls, and a plot
    // building level 1 with no keep.
    int cap = 0;
    if (b == "keep" || b == "walls")
        cap = main ? 5 : 3;
    else if (b == "towers")
        cap = std::min(main ? 8 : 4, 2 * s.walls);
    else if (b == "moat" || b == "oil")
        cap = std::min(s.walls, main ? 3 : 2);
    else if (b == "pits")
        cap = std::min(3, s.walls + 1);
    else
        cap = std::min(def.max, std::max(1, 2 * s.keep));

    const std::string& owner = s.owner;
    if (g.is_human(owner)) {
        // These four skip the rank cap.
        if (b == "towers" || b == "moat" || b == "pits" || b == "oil") return cap;
        // The clamp keeps the index inside the eight entries of the rank tables, whatever rank is
        // stored.
        const auto r = static_cast<std::size_t>(std::clamp(g._pf(owner).rank, 0, 7));
        return std::min(cap, def.is_fixed() ? RANK_CAP_KEEP[r] : RANK_CAP_PLOT[r]);
    }
    // Other owners are held back by the era instead of rank: in era 2, keep and walls stop at 2
    // and everything else at 4, if the settlement allows as much.
    const int era = g.ai->era_level();
    return std::min(cap, (b == "keep" || b == "walls") ? era : 2 * era);
}

int Game::max_level(const std::string& sid, std::string_view b) const {
    const Defs::BuildingDef* def = Defs::building(b);
    auto it = S.find(sid);
    if (!def || it == S.end()) return 0;
    auto set = SET.find(sid);
    return level_cap(*this, it->second, set != SET.end() && set->second.main, *def, b);
}

// A level of 0 may mean an unknown settlement, a bad index, a free plot or one staked out but not
// yet built.
int Game::plot_level(const std::string& sid, int i) const {
    auto it = S.find(sid);
    if (it == S.end() || i < 0 || static_cast<std::size_t>(i) >= it->second.slots.size()) return 0;
    return it->second.slots[static_cast<std::size_t>(i)].l;
}

// Takes the highest of the standing level and those queued: standing at 2 with 3 and 4 queued
// gives 4. Orders for fixed works are stored with index -1, so `i` must be -1 for them or none
// will match.
int Game::_queued_level(const std::string& sid, std::string_view key, int i, int cur) const {
    auto it = S.find(sid);
    if (it == S.end()) return cur;
    for (const auto& job : it->second.bq)
        if (job.k == key && job.i == i) cur = std::max(cur, job.l);
    return cur;
}

// As _queued_level over plot_level or the fixed level, with the settlement looked up once.
int Game::build_next_level(const std::string& sid, std::string_view key, int i) const {
    auto it = S.find(sid);
    if (it == S.end()) return 1;
    const Settlement& s = it->second;
    int cur = 0;
    if (key == "slot") {
        if (i >= 0 && static_cast<std::size_t>(i) < s.slots.size())
            cur = s.slots[static_cast<std::size_t>(i)].l;
    } else {
        // Whatever index the caller gave, fixed works are queued under -1, and the match below
        // needs the same value.
        i = -1;
        cur = fixed_level(s, key);
    }
    for (const auto& job : s.bq)
        if (job.k == key && job.i == i) cur = std::max(cur, job.l);
    return cur + 1;
}

// One set of rules for both forms: the reason is written only when `why` asks for it, so the
// lords' many yes/no questions build no texts.
bool Game::_build_refused(const std::string& sid, std::string_view key, int i, std::string_view b,
                          std::string* why) const {
    // Returns true in every case, so `return no(...)` both refuses and explains. A text passed as
    // a callable is put together only when `why` is set.
    const auto no = [&](const auto& text) {
        if (why) {
            if constexpr (std::is_invocable_v<decltype(text)>)
                *why = text();
            else
                *why = text;
        }
        return true;
    };
    auto it = S.find(sid);
    if (it == S.end() || it->second.ruin) return no(kCannot);
    const bool slot = key == "slot";
    const std::string_view bt = slot ? b : key;
    if (bt.empty()) return no("Choose a building.");
    if (slot ? !is_plot_building(bt) : !is_fixed_key(bt)) return no(kCannot);
    // The dereference relies on the list check just above, which has turned away names that are
    // not known buildings.
    const Defs::BuildingDef& def = *Defs::building(bt);
    const Settlement& s = it->second;
    auto set = SET.find(sid);
    const bool main = set != SET.end() && set->second.main;

    int cur = 0;
    if (slot) {
        if (i < 0 || static_cast<std::size_t>(i) >= s.slots.size()) return no("No such plot.");
        const Plot& plot = s.slots[static_cast<std::size_t>(i)];
        // A plot staked out at level 0 is not free, so a different building is refused there even
        // before the first level is finished.
        if (!plot.free() && plot.b != bt) return no("Something else stands here.");
        cur = plot.l;
        // Uniqueness and the coast matter only until the first level stands; later upgrades skip
        // both. Other plots and their queued orders are both searched, and a human lord may repeat
        // a unique building marked `is_many`.
        if (cur == 0) {
            if (def.is_unique() && !(def.is_many() && is_human(s.owner))) { // can_have_many
                bool other = false;
                for (std::size_t j = 0; j < s.slots.size(); ++j)
                    if (static_cast<int>(j) != i && s.slots[j].b == bt) other = true;
                for (const auto& job : s.bq)
                    if (job.k == "slot" && job.b == bt && job.i != i) other = true;
                if (other) return no([&] { return "Only one " + std::string(def.name) + " per town."; });
            }
            if (def.is_coastal() && !(set != SET.end() && set->second.coastal))
                return no("Needs a coastline.");
        }
    } else {
        i = -1;
        cur = fixed_level(s, bt);
    }

    // Queued levels count here, so with level 1 standing and level 2 waiting, level 3 is what gets
    // judged.
    const int nxt = _queued_level(sid, key, i, cur) + 1;
    if (nxt > def.max || nxt > level_cap(*this, s, main, def, bt)) {
        // The keep's own limit of 5 or 3 is tested again so that a keep already at its top is not
        // blamed on the lord's rank.
        if (nxt > def.max || (bt == "keep" && nxt > (main ? 5 : 3)))
            return no("Already at the highest level.");
        if (!is_human(s.owner)) return no("Not yet.");
        if (bt == "towers") return no("Upgrade the Walls to fit more towers.");
        if (bt != "keep" && nxt > 2 * s.keep)
            return no("Upgrade the Keep first (each Keep level allows 2 more).");
        return no("Your rank is too low. Earn honour to rise.");
    }
    for (const Defs::BuildingReq& req : def.reqs())
        if (lvl(sid, req.b) < req.lv)
            return no([&] {
                return "Needs " + std::string(Defs::building(req.b)->name) + " level " +
                       std::to_string(req.lv) + ".";
            });
    // Tested last, so a full queue is reported only when nothing else stands in the way.
    if (s.bq.size() >= BUILD_QUEUE_MAX) return no("Builders are busy (3 jobs queued).");
    return false;
}

// An empty answer means the building is allowed; `start_build` depends on that.
std::string Game::build_check(const std::string& sid, std::string_view key, int i, std::string_view b) const {
    std::string why;
    _build_refused(sid, key, i, b, &why);
    return why;
}

bool Game::can_build(const std::string& sid, std::string_view key, int i, std::string_view b) const {
    return !_build_refused(sid, key, i, b, nullptr);
}

std::string Game::start_build(const std::string& sid, const std::string& key, double i,
                              const std::string& b) {
    if (_sent("start_build", sid, key, i, b)) return _ans(std::string());
    if (!_acts_on(sid)) return kCannot;
    const bool slot = key == "slot";
    const int at = slot ? plot_index(S.at(sid), i) : -1; // -1: no such plot, which the check says
    if (std::string why = build_check(sid, key, at, b); !why.empty()) return why;

    const std::string bt = slot ? b : key;
    const std::string owner = S.at(sid).owner;
    const bool human = is_human(owner);
    const int nxt = build_next_level(sid, key, at);
    // The price is that of the level being ordered, counting those queued, so each order in a run
    // of upgrades is paid for separately.
    const Goods cost = Defs::building_cost(bt, nxt).goods();
    if (!can_pay(sid, cost)) return human ? "Not enough resources here." : "Too poor.";
    pay_at(sid, cost);
    // Each masonry level takes 4 percent off a human lord's time: level 5 turns 100 into 80. Other
    // owners get the full time.
    const double time =
        Defs::building_time(bt, nxt) * (1.0 - 0.04 * (human ? _tech_of(owner, "masonry") : 0));

    Settlement& s = S.at(sid);
    s.bq.push_back(BuildOrder{key, at, bt, nxt, time, time, cost});
    _mark_busy(sid);
    if (human) _pf(owner).stats.built += 1;
    // Staking the plot at level 0 makes it count as taken at once, for the check on what stands
    // here and for the uniqueness rule.
    if (slot && s.slots[static_cast<std::size_t>(at)].free()) {
        s.slots[static_cast<std::size_t>(at)] = Plot{bt, 0};
        _dirty(sid); // a plot staked out already counts as a kind of food
    }
    if (human) play("build");
    region_changed.emit(sid);
    return "";
}

void Game::cancel_build(const std::string& sid, double idx) {
    if (_sent("cancel_build", sid, idx)) return;
    if (!_acts_on(sid)) return;
    std::vector<BuildOrder>& bq = S.at(sid).bq;
    if (!std::isfinite(idx) || idx != std::floor(idx) || idx < 0 || idx >= static_cast<double>(bq.size()))
        return;
    const auto at = static_cast<std::size_t>(idx);
    // A copy, because the queue is replaced below while `job` is still needed afterwards.
    const BuildOrder job = bq[at];
    // The higher levels of the same work queued after it go too: left alone, one of them would
    // raise the work past the level given up without its cost being paid.
    std::vector<BuildOrder> gone;
    std::vector<BuildOrder> kept;
    for (std::size_t j = 0; j < bq.size(); ++j) {
        // With walls 2, a plot order and walls 3 queued, cancelling the first drops both walls
        // orders and keeps the plot's; cancelling the last drops only walls 3.
        const bool same = j == at || (j > at && bq[j].k == job.k && bq[j].i == job.i);
        (same ? gone : kept).push_back(bq[j]);
    }
    bq = std::move(kept);
    // Each dropped order returns three quarters of the cost stored in it: 100 paid gives back 75.
    for (const BuildOrder& g : gone)
        gain_at(sid, g.cost * 0.75);

    Settlement& s = S.at(sid);
    if (job.k == "slot" && job.i >= 0 && static_cast<std::size_t>(job.i) < s.slots.size()) {
        Plot& plot = s.slots[static_cast<std::size_t>(job.i)];
        const bool more = std::any_of(s.bq.begin(), s.bq.end(),
                                      [&](const BuildOrder& o) { return o.k == "slot" && o.i == job.i; });
        // The stake is lifted only when nothing was built and no order for the plot remains. If
        // level 2 is cancelled while level 1 still waits, the plot stays taken.
        if (!plot.free() && plot.l == 0 && !more) {
            plot = Plot{};
            _dirty(sid);
        }
    }
    region_changed.emit(sid);
}

void Game::demolish(const std::string& sid, double i) {
    if (_sent("demolish", sid, i)) return;
    if (!_acts_on(sid)) return;
    Settlement& s = S.at(sid);
    const int at = plot_index(s, i);
    if (at < 0 || s.slots[static_cast<std::size_t>(at)].free()) return;
    // A plot with an order waiting cannot be cleared, since that order would then point at an
    // emptied plot. Nothing is paid back for what is pulled down.
    for (const auto& job : s.bq)
        if (job.k == "slot" && job.i == at) return;
    s.slots[static_cast<std::size_t>(at)] = Plot{};
    _dirty(sid);
    const bool human = is_human(s.owner);
    region_changed.emit(sid);
    if (human) play("ram", -7.0);
}

int Game::rush_cost(const std::string& sid) const {
    auto it = S.find(sid);
    if (it == S.end() || it->second.bq.empty()) return 0;
    const double left = std::max(0.0, it->second.bq.front().t);
    // With 90 left at pace 1 this is 40.5, rounded up to 41, plus 10, so 51. A pace below 0.5
    // counts as 0.5, and a job with no time left still costs 10.
    return static_cast<int>(std::ceil(left * 0.45 / std::max(pace, 0.5))) + 10;
}

std::string Game::rush_build(const std::string& sid) {
    if (_sent("rush_build", sid)) return _ans(std::string());
    if (!_acts_on(sid)) return kCannot;
    const int price = rush_cost(sid);
    // Any waiting job costs at least 10, so passing this test also proves the queue has a front to
    // hurry.
    if (price <= 0) return "Nothing to hurry.";
    // The acting faction, the owner, pays.
    const std::string owner = S.at(sid).owner;
    Goods gold;
    gold.gold() = price;
    if (!can_afford(owner, gold)) return "Not enough gold.";
    pay(owner, gold);
    // Only the remaining time is cleared; the order stays at the front of the queue and the level
    // is not raised here.
    S.at(sid).bq.front().t = 0.0;
    if (is_human(owner)) play("coins");
    return "";
}

} // namespace zz
