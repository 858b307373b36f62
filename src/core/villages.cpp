// Founding villages on ruins and the growth of the free towns and villages.
#include "core/villages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "core/sites.h"
#include "core/text_fmt.h"
#include "sim/ai.h"

namespace zz {

namespace {

// Shared refusal of found_check and found_village. Both answer with text the player reads, and an
// empty string means success.
constexpr const char* kCannot = "That cannot be done.";

// Men a free settlement's garrison grows toward at the start, by tier.
int free_base(std::string_view tier) {
    // A tier not named here falls through to 12. free_tick multiplies the base by up to 3, so a
    // town's target climbs from 26 at clock 0 to 52 at 7200 and stays at 78 from 14400 on.
    if (tier == "town") return 26;
    if (tier == "city") return 46;
    if (tier == "capital") return 90;
    return 12;
}

// What a free settlement may raise on its first empty plot; houses twice as likely.
constexpr std::array<std::string_view, 7> FREE_PLOTS{"house",    "farm",  "woodcutter", "orchard",
                                                     "barracks", "range", "house"};

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

std::string Game::found_check(const std::string& src, const std::string& sid) const {
    return villages->found_check(src, sid);
}
// The text returned is empty once the settlers have left, otherwise the reason they did not.
std::string Game::found_village(const std::string& src, const std::string& sid, const Var& units) {
    return villages->found_village(src, sid, units);
}
// The head count becomes the pop of the new village; found lifts anything under 8 to 8.
void Game::_found(const std::string& sid, const std::string& fid, int workers, const Units& units) {
    villages->found(sid, fid, workers, units);
}
void Game::_auto_found() {
    villages->auto_found();
}
void Game::_free_villages(double w) {
    villages->tick(w);
}
void Game::_free_tick(const std::string& sid, double dts) {
    villages->free_tick(sid, dts);
}
void Game::_free_build(const std::string& sid) {
    villages->free_build(sid);
}

// --- founding ------------------------------------------------------------------------------------

std::string Villages::found_check(const std::string& src, const std::string& sid) const {
    const Game& g = g_;
    // The tests run from the ruin to the sender to the distance, and the first that fails gives
    // the answer. Nothing is changed, so the check can also be asked without sending anyone.
    auto t = g.S.find(sid);
    if (t == g.S.end()) return kCannot;
    if (!t->second.ruin) return "Someone already lives there.";
    const std::string& me = g.actor();
    auto s = g.S.find(src);
    if (me.empty() || s == g.S.end() || s->second.ruin || s->second.owner != me) return "Not your town.";
    // Near means the same region, or the ruin's region standing in the neighbour list of the
    // sender's region. That list is read from the sender's side alone.
    const std::string rs = g.place_region(src), rt = g.place_region(sid);
    bool near = rs == rt;
    if (auto r = g.MAP.find(rs); !near && r != g.MAP.end())
        near = std::find(r->second.neighbors.begin(), r->second.neighbors.end(), rt) !=
               r->second.neighbors.end();
    if (!near) return "Too far away. Found villages near your own towns.";
    // One party per lord and ruin: armies of other lords bound for the same place do not count
    // here.
    for (const auto& [aid, a] : g.A)
        if (a.owner == me && a.target == sid) return "Your settlers are already on the way.";
    // With 22 people needed and 12 leaving, at least 10 stay behind.
    if (s->second.pop < SEND_MIN_POP)
        return fmt("%s needs at least %d people to send settlers.", g.sname(src).c_str(), SEND_MIN_POP);
    return "";
}

std::string Villages::found_village(const std::string& src, const std::string& sid, const Var& units) {
    Game& g = g_;
    // When _sent answers true the call ends here, before a check is made or a good is spent.
    if (g._sent("found_village", src, sid, units)) return g._ans(std::string());
    // Passing this check also proves that src exists, which the S.at(src) further down relies on.
    if (std::string why = found_check(src, sid); !why.empty()) return why;
    const auto asked = Sites::asked_units(units);
    if (!asked) return kCannot;
    const Goods cost = FOUND_COST.goods();
    if (!g.can_pay(src, cost))
        return fmt("Not enough resources here (%s).", Defs::res_str(FOUND_COST).c_str());
    // The march comes before the payment: if no army results, neither goods nor people have been
    // taken yet.
    if (g._march(g.actor(), src, sid, *asked, false, "settle", SETTLERS).empty()) return kCannot;
    g.pay_at(src, cost);
    g.S.at(src).pop -= SETTLERS;
    g._dirty_stock(src);
    g.region_changed.emit(src);
    return "";
}

void Villages::found(const std::string& sid, const std::string& fid, double pop, const Units& units) {
    Game& g = g_;
    // An unknown settlement or an empty founder id leaves the world untouched.
    auto it = g.S.find(sid);
    if (it == g.S.end() || fid.empty()) return;
    // 1.
    Settlement& s = it.value();
    s.ruin = false;
    s.owner = fid;
    // A pop that is not finite counts as 0 and is then raised to the floor: NaN gives 8, 5 gives 8
    // and 12 stays 12.
    s.pop = std::max(std::isfinite(pop) ? pop : 0.0, 8.0);
    s.hap = 65.0;
    s.gar = units;
    s.allies.clear();
    s.conq = -99999.0;
    s.hit_t = -9999.0;
    s.seat = g.SET.at(sid).name;
    s.res = Stock(Goods{{0.0, 80.0, 80.0, 20.0, 0.0, 0.0}});
    s.rations = 1;
    s.work = 1;
    // Drops the waiting time auto_found compares with the clock, so that a put-off from the days
    // as a ruin does not linger.
    s.found_t = 0.0;
    g._set_slots(sid, {{"house", 1}, {"farm", 1}});
    g._owned_found(sid);
    g._founded(sid, g.is_human(fid));
    const std::string name = g.sname(sid);
    // 2.
    if (g.is_human(fid)) {
        // The founder's perspective holds for this block, so that the statistic, the honour and
        // the log entry are booked to that lord and not to whoever was current.
        SeeAs as(g, fid);
        g.P().stats.add("founded", 1);
        g.add_honour(15);
        g.add_log(fmt("Your settlers have founded the village of %s!", name.c_str()), "good", sid);
        // In offline mode the log entry above is the sole notice; sound and toast are left out.
        if (!g.offline_mode) {
            g.play("fanfare");
            g.toast.emit(fmt("New village: %s", name.c_str()), "good");
        }
    } else {
        // 3-4: the human lords of the shire and its neighbours hear of it.
        const std::string rid = g.place_region(sid);
        const auto reg = g.MAP.find(rid);
        // Neighbour lists are searched from both sides, so a border listed by one region alone
        // still counts as near.
        auto nearby = [&](const std::string& r) {
            if (r == rid) return true;
            if (reg != g.MAP.end() && std::find(reg->second.neighbors.begin(), reg->second.neighbors.end(),
                                                r) != reg->second.neighbors.end())
                return true;
            auto other = g.MAP.find(r);
            return other != g.MAP.end() &&
                   std::find(other->second.neighbors.begin(), other->second.neighbors.end(), rid) !=
                       other->second.neighbors.end();
        };
        // The owner id "free" gets fixed wording; another founder is named through who.
        const std::string who = fid == "free" ? "Free folk" : Names::in_text(g.who(fid), true);
        const std::vector<std::string> lords =
            g.multi ? g.humans_active() : std::vector<std::string>{"player"};
        for (const auto& h : lords) {
            const auto& held = g.settlements_of(h);
            // A lord without settlements is skipped too, since none_of is true for an empty list.
            if (std::none_of(held.begin(), held.end(),
                             [&](const std::string& x) { return nearby(g.place_region(x)); }))
                continue;
            // Made anew for each lord, so every entry lands in the log of the lord who hears the
            // news.
            SeeAs as(g, h);
            g.add_log(fmt("%s have founded a new village at %s.", who.c_str(), name.c_str()), "info", sid);
        }
    }
    // 5.
    g.region_changed.emit(sid);
}

void Villages::auto_found() {
    Game& g = g_;
    const std::size_t n = g.settlement_ids.size();
    if (n == 0) return;
    // Bounds the work of one call. With 400 settlements a call looks at 160 at most, so a full
    // round takes three calls when nothing is founded.
    const std::size_t visits = std::min(n, FOUND_WALK);
    for (std::size_t v = 0; v < visits; ++v) {
        // Stepping before looking means a walk reset to 0 begins at index 1 and reaches index 0
        // last. The remainder also keeps the index valid should the list be shorter than before.
        found_idx_ = (found_idx_ + 1) % n;
        const std::string& sid = g.settlement_ids[found_idx_];
        auto it = g.S.find(sid);
        if (it == g.S.end() || !it->second.ruin || it->second.found_t > g.clock) continue;
        const bool targeted =
            std::any_of(g.A.begin(), g.A.end(), [&](const auto& e) { return e.second.target == sid; });
        // A ruin some army is heading for is left alone for now: at clock 1000 it is put off until
        // 1300, and the walk goes on to the next.
        if (targeted) {
            it.value().found_t = g.clock + FOUND_PUT_OFF;
            continue;
        }
        // The shire's lord settles it when a living computer lord holds the standing seat.
        const std::string rid = g.place_region(sid);
        std::string founder = "free";
        std::string cult = g.SET.at(sid).culture;
        // The region's id doubles as the id of its seat. If the seat is missing, ruined or not
        // held by a living faction of kind "lord", the founder stays "free" with the ruin's own
        // culture.
        if (auto seat = g.S.find(rid); seat != g.S.end() && !seat->second.ruin) {
            auto f = g.F.find(seat->second.owner);
            if (f != g.F.end() && f->second.kind == "lord" && f->second.alive) {
                founder = f->first;
                cult = f->second.cult;
            }
        }
        // Guard first, then people: swapping the two draws would change what the shared random
        // generator yields for both.
        const Units guard = g._make_garrison(cult, g.rng.randf_range(6.0, 12.0), 0);
        const double pop = static_cast<double>(g.rng.randi_range(12, 18));
        found(sid, founder, pop, guard);
        // Ends the call after one founding; the next call carries on from the following
        // settlement.
        return;
    }
}

// --- the free settlements ----------------------------------------------------------------------------

void Villages::tick(double w) {
    Game& g = g_;
    const std::size_t n = g.settlement_ids.size();
    // Written as a negated comparison so that a NaN is turned away as well as zero and negative
    // time.
    if (n == 0 || !(w > 0.0)) return;
    // Rounded up, so even a short list gets one visit. With 16 settlements each call visits 2, and
    // each place returns every eighth call with 8 * w seconds to catch up on.
    const std::size_t visits = (n + FREE_SHARE - 1) / FREE_SHARE;
    for (std::size_t v = 0; v < visits; ++v) {
        free_idx_ = (free_idx_ + 1) % n;
        const std::string& sid = g.settlement_ids[free_idx_];
        auto it = g.S.find(sid);
        if (it != g.S.end() && it->second.owner == "free" && !it->second.ruin)
            free_tick(sid, it.value(), FREE_SHARE * w);
    }
}

void Villages::free_tick(const std::string& sid, double dts) {
    Game& g = g_;
    auto it = g.S.find(sid);
    // Owner and ruin are tested in tick, not here, so a direct caller must pick a free, standing
    // settlement itself.
    if (it != g.S.end()) free_tick(sid, it.value(), dts);
}

// The settlement's record stays where it is throughout: nothing here adds or removes settlements.
void Villages::free_tick(const std::string& sid, Settlement& s, double dts) {
    Game& g = g_;
    auto info = g.SET.find(sid);
    if (info == g.SET.end()) return;
    // 1: the garrison's target triples over four hours of game time.
    const double target = free_base(info->second.tier) * (1.0 + std::min(g.clock / 7200.0, 2.0));
    // 2.
    if (g.rng.chance(dts / 45.0) && Game::men(s.gar) < target) {
        // The chance of dts / 45 averages one recruit per 45 seconds while below the target: a
        // visit with dts 8 succeeds 8 times in 45.
        auto list = Defs::culture_units(info->second.culture);
        if (list.empty()) list = Defs::culture_units("english");
        // Recruits come from the first three kinds of the culture's list, or fewer when it is
        // shorter.
        const std::size_t k = std::min<std::size_t>(3, list.size());
        if (k > 0) {
            s.gar.add(list[g.rng.index(k)], 1);
            g._dirty_stock(sid);
        }
    }
    // 3.
    if (g.rng.chance(dts / 700.0)) free_build(sid);
    // 4.
    const double cap = g._pop_cap(sid, info->second, s);
    // Adds 0.6 people a minute, 0.08 for a dts of 8, and stops at the cap. People already above
    // the cap are not reduced. The cap is taken after free_build, so a building just raised
    // counts.
    if (s.pop < 400.0 && s.pop < cap) s.pop = std::min(s.pop + 0.6 * dts / 60.0, cap);
}

void Villages::free_build(const std::string& sid) {
    Game& g = g_;
    auto it = g.S.find(sid);
    auto info = g.SET.find(sid);
    if (it == g.S.end() || info == g.SET.end()) return;
    Settlement& s = it.value();
    const int era = g.ai ? g.ai->era_level() : 2;
    const bool main = info->second.main;
    // One draw serves all the bands below. A draw of 0.1 tries the walls first, and if they are at
    // their limit falls on to keep, towers and finally plots.
    const double r = g.rng.randf();
    // In era 2 the limit is one wall level, in era 4 it is 3 for a main settlement and 2 for
    // others.
    if (r < 0.2 && s.walls < std::min(era - 1, main ? 3 : 2)) {
        ++s.walls;
        g._dirty(sid);
        return;
    }
    if (r < 0.3 && main && s.keep < std::min(era - 1, 3)) {
        ++s.keep;
        g._ensure_slots(sid);
        g._dirty(sid);
        return;
    }
    // Two towers per wall level, and no more than the era: without walls there are none.
    if (r < 0.4 && s.towers < std::min(2 * s.walls, era)) {
        ++s.towers;
        g._dirty(sid);
        return;
    }
    // Plots: raise a built one, or build on the first empty plot.
    const int cap = std::min(2 * era, std::max(1, 2 * s.keep));
    // Each option pairs a plot's index with the building it would hold. The level cap follows era
    // and keep: era 2 with keep 1 gives 2, and keep 0 gives 1.
    std::vector<std::pair<std::size_t, std::string>> options;
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        const Plot& p = s.slots[i];
        if (!p.free()) {
            if (p.l < cap) options.emplace_back(i, p.b);
            continue;
        }
        const std::string b(FREE_PLOTS[g.rng.index(FREE_PLOTS.size())]);
        const Defs::BuildingDef* d = Defs::building(b);
        const bool stands =
            std::any_of(s.slots.begin(), s.slots.end(), [&](const Plot& q) { return q.b == b; });
        // A unique building that already stands is not offered again; the empty plot then yields
        // no option this time.
        if (d && !(d->is_unique() && stands)) options.emplace_back(i, b);
        // The scan ends at the first empty plot, so built plots behind it are not candidates for
        // raising.
        break;
    }
    if (options.empty()) return;
    const auto& [i, b] = options[g.rng.index(options.size())];
    Plot& p = g.S.at(sid).slots[i];
    // The new plot is complete before it is assigned, so free and the old level are still read
    // from the old one: empty becomes level 1, level 1 becomes 2.
    p = Plot{b, p.free() ? 1 : p.l + 1};
    g._dirty(sid);
}

} // namespace zz
