// The settlement economy: the snapshot of what a settlement makes, eats and pays, the economy tick
// that applies it on each faction's cycle, desertion, the realm's rates and the policy order.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/clock.h"
#include "core/counted.h"
#include "core/defs.h"
#include "core/game.h"

namespace zz {

namespace {

// Works out what each settlement makes, eats and pays, and applies it over time. econ fills a
// cached snapshot from the records without altering the settlement; _economy visits the
// settlements in turn, with longer steps for those visited less often, hands the net goods to
// _net_at and then moves happiness and people by the snapshot. Those in turn feed the next
// snapshot. _desert removes soldiers when food or pay fails, realm_rates adds the same snapshots
// up for one lord, and set_policy changes an order and drops what was cached from the old one.
constexpr std::array<double, 4> kRationEat{0.5, 1.0, 1.5, 2.0};
constexpr std::array<double, 4> kRationHap{-15.0, 0.0, 10.0, 18.0};
constexpr std::array<double, 3> kWorkProd{0.8, 1.0, 1.25};
// Paired by index with kWorkProd: index 2 makes 1.25 times the goods and costs 12 happiness.
constexpr std::array<double, 3> kWorkHap{10.0, 0.0, -12.0};
constexpr std::array<double, 4> kTaxGold{0.5, 1.0, 1.5, 2.0};
// Paired by index with kTaxGold. Index 1 is neutral in both, and econ uses it for owners who are
// not human.
constexpr std::array<double, 4> kTaxHap{10.0, 0.0, -12.0, -25.0};

constexpr double kFlushEvery = 25.0;
constexpr int kSlowCycle = 6;
constexpr double kDesertEvery = 30.0;

bool has_tag(const std::vector<std::string>& tags, std::string_view t) {
    return std::find(tags.begin(), tags.end(), t) != tags.end();
}

bool is_food_building(std::string_view b) {
    return std::find(Defs::FOOD_BUILDINGS.begin(), Defs::FOOD_BUILDINGS.end(), b) !=
           Defs::FOOD_BUILDINGS.end();
}

// An index outside the table takes the nearest end, so at_index(kWorkProd, 7) gives 1.25 and a
// negative index the first entry.
template <std::size_t N> double at_index(const std::array<double, N>& a, int i) {
    return a[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(N) - 1))];
}

// The regional factor of a building's output.
double region_factor(std::string_view b, const std::vector<std::string>& tags) {
    auto tag = [&](std::string_view t) { return has_tag(tags, t); };
    // The order of the tests decides for a region with several tags: one both fertile and moor
    // gets 1.4, not 0.75.
    if (b == "farm") return tag("fertile") ? 1.4 : (tag("mountains") || tag("moor")) ? 0.75 : 1.0;
    if (b == "dairy") return tag("fertile") || tag("hills") ? 1.2 : 1.0;
    if (b == "hunter") return tag("forest") ? 1.6 : 0.9;
    if (b == "woodcutter") return tag("forest") ? 1.5 : 1.0;
    if (b == "quarry") return tag("stone") || tag("mountains") ? 1.5 : tag("hills") ? 1.2 : 1.0;
    if (b == "mine") return tag("iron") ? 2.0 : (tag("hills") || tag("mountains")) ? 1.0 : 0.5;
    if (b == "harbour") return tag("fish") ? 1.0 : 0.0;
    return 1.0;
}

// Each threshold belongs to the better step: exactly 50 works at full rate, 49.9 at 0.85.
double happiness_factor(double hap) {
    if (hap >= 75.0) return 1.15;
    if (hap >= 50.0) return 1.0;
    if (hap >= 30.0) return 0.85;
    return 0.65;
}

// Adds to the totals without resetting them, so a caller can sum several garrisons into one pair.
// Kinds with no definition cost nothing.
void add_upkeep(const Units& u, double& fu, double& gu) {
    for (const auto& [kind, n] : u) {
        const Defs::UnitDef* d = Defs::unit(kind);
        if (!d) continue;
        fu += n * d->upk;
        gu += n * d->gupk;
    }
}

// Lives as long as the program, so econ can hold a reference to it when a settlement has no known
// region.
const std::vector<std::string> kNoTags;

// "Food variety (n kinds)": every count a settlement can reach is written once.
const std::string& variety_label(int n) {
    // Built at the first call and kept, so the returned reference stays valid.
    static const auto labels = [] {
        std::array<std::string, Defs::FOOD_BUILDINGS.size() + 1> out;
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = "Food variety (" + counted(static_cast<long long>(k), "kind", "kinds") + ")";
        return out;
    }();
    return labels[static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(labels.size()) - 1))];
}

} // namespace

// Returns a reference into _econ, or to a fixed default snapshot for an unknown settlement. A
// later call may refill the same entry in place, and dropping the entry ends the reference, so
// copy whatever must outlast either.
const EconSnap& Game::econ(const std::string& sid) const {
    static const EconSnap none;
    auto s_it = S.find(sid);
    if (s_it == S.end()) return none;
    const Settlement& s = s_it->second;
    const std::string& o = s.owner;
    const bool human = is_human(o);

    auto cached = _econ.find(sid);
    if (cached != _econ.end()) {
        // Other owners' snapshots serve until they are dropped; a human lord's serves only while
        // the game clock stands still.
        if (!human) return cached->second;
        if (auto at = _econ_at.find(sid); at != _econ_at.end() && at->second == clock) return cached->second;
    }
    // An existing entry is reused, which keeps the storage of hap_parts. Its old values are still
    // in it, so each field must be reset below, and so must any field added to EconSnap.
    EconSnap& e = cached != _econ.end() ? cached->second : _econ[sid];
    e.rate = Goods{{0.0, 1.0, 1.0, 0.0, 0.0, 0.0}};
    e.eat = e.upkeep = e.gold_upkeep = e.site_eat = 0.0;
    e.need = 0;
    e.fill = e.prod_mult = 1.0;
    e.variety = 0;
    e.hap_target = 50.0;
    e.hap_parts.clear();
    e.starving = false;
    _econ_at.insert_or_assign(sid, clock);

    const SettlementInfo* info = nullptr;
    if (auto it = SET.find(sid); it != SET.end()) info = &it->second;
    const Region* region = nullptr;
    if (info)
        if (auto it = MAP.find(info->region); it != MAP.end()) region = &it->second;
    const std::vector<std::string>& tags = region ? region->tags : kNoTags;
    const Profile* prof = human ? &_pf(o) : nullptr;
    // Gives level 0 without a human profile, which turns the research multipliers into 1.
    auto research = [&](std::string_view id) {
        if (!prof) return 0;
        auto it = prof->tech.find(std::string(id));
        return it == prof->tech.end() ? 0 : it->second;
    };
    // A NaN or infinite count is read as 0, so it cannot spread through every rate below.
    const double pop = std::isfinite(s.pop) ? s.pop : 0.0;
    const double hap = std::isfinite(s.hap) ? s.hap : 0.0;

    // Workers wanted and the kinds of food. Each plot's building is looked up once, for both passes.
    std::array<bool, Defs::FOOD_BUILDINGS.size()> food_kind{};
    const bool fish = has_tag(tags, "fish");
    // Held on the stack for the plots a settlement has; a longer row of plots spills to the heap.
    std::array<const Defs::BuildingDef*, 24> few{};
    std::vector<const Defs::BuildingDef*> many;
    const Defs::BuildingDef** defs = few.data();
    if (s.slots.size() > few.size()) {
        many.assign(s.slots.size(), nullptr);
        defs = many.data();
    }
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        const Plot& plot = s.slots[i];
        if (plot.free()) continue;
        // Free plots and unknown buildings leave a null here, which the production pass tests for.
        defs[i] = Defs::building(plot.b);
        if (const Defs::BuildingDef* b = defs[i]) e.need += b->workers() * plot.l;
        // Variety counts kinds, not plots: three farms are one kind. A harbour without fish adds
        // none.
        if (!is_food_building(plot.b) || (std::string_view(plot.b) == "harbour" && !fish)) continue;
        for (std::size_t k = 0; k < Defs::FOOD_BUILDINGS.size(); ++k)
            if (Defs::FOOD_BUILDINGS[k] == plot.b) food_kind[k] = true;
    }
    e.variety = static_cast<int>(std::count(food_kind.begin(), food_kind.end(), true));
    // With 60 people for 80 places the fill is 0.75. No places wanted counts as fully staffed and
    // avoids dividing by zero.
    e.fill = e.need <= 0 ? 1.0 : std::clamp(pop / e.need, 0.0, 1.0);
    // At fill 0.75, happiness 40 and work index 2 this is 0.75 * 0.85 * 1.25, about 0.80.
    const double pm = e.fill * happiness_factor(hap) * at_index(kWorkProd, s.work);
    e.prod_mult = pm;

    // Production.
    const double husbandry = 1.0 + 0.04 * research("husbandry"), tools = 1.0 + 0.04 * research("tools");
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        const Plot& plot = s.slots[i];
        if (plot.free()) continue;
        const Defs::BuildingDef* b = defs[i];
        if (!b || b->product().empty()) continue;
        const int good = Goods::index_of(b->product());
        if (good < 0) continue;
        const std::string_view pb = plot.b;
        double amount = b->rate() * plot.l * region_factor(pb, tags);
        // This gold is outside both pm and the region factor, so a harbour without fish or workers
        // still earns it.
        if (pb == "harbour") e.rate.gold() += 1.5 * plot.l;
        if (pb == "charcoal") {
            // With less than 5 wood in stock it makes nothing and burns nothing. Otherwise the
            // wood burnt is scaled by pm like the output, so a half-staffed burner uses half the
            // wood.
            if (stock_of(sid, "wood") < 5.0)
                amount = 0.0;
            else
                e.rate[2] -= b->eaten().get("wood") * plot.l * pm;
        }
        if (human && b->product() == "food") amount *= husbandry;
        if (human && (pb == "woodcutter" || pb == "quarry" || pb == "mine")) amount *= tools;
        e.rate[static_cast<std::size_t>(good)] += amount * pm;
    }

    // Gold.
    const int tax = human ? prof->tax : 1;
    // The levels read here are plot buildings, so the building statistics answer them directly.
    const BuildStats& built = _bstats(sid);
    const auto level = [&](std::string_view key) {
        const BuildStats::Row* r = built.find(key);
        return r ? r->max : 0;
    };
    const int market = level("market");
    // Example: 100 people, tax index 2 and a level 2 market give 1.5 + 100 * 0.08 * 1.5 * 1.1 + 3,
    // which is 17.7 a minute.
    e.rate.gold() += 1.5 + pop * 0.08 * at_index(kTaxGold, tax) * (1.0 + 0.05 * market) + 1.5 * market;
    if (info && info->main && has_tag(tags, "trade")) e.rate.gold() += 2.0;
    if (has_tag(tags, "wool")) e.rate.gold() += 1.0;
    // Must come after all the other gold, since it multiplies the whole sum, harbours and flat
    // amounts included.
    if (human) e.rate.gold() *= 1.0 + 0.05 * research("minting");

    // Eating and the soldiers' costs: the garrison, the men at the owner's sites fed from here and,
    // online, a human lord's aid abroad fed from here.
    e.eat = pop * 0.05 * at_index(kRationEat, s.rations);
    double fu = 0.0, gu = 0.0;
    add_upkeep(s.gar, fu, gu);
    for (const auto& oid : sites_of(o)) {
        auto site = O.find(oid);
        // A site is charged only to its home settlement, so its men and workers are not counted
        // twice across the realm.
        if (site == O.end() || site->second.home != sid) continue;
        add_upkeep(site->second.gar, fu, gu);
        e.site_eat += site->second.workers * 0.05;
    }
    if (multi && human)
        for (const auto& [t, aid] : prof->aid_out)
            if (_aid_home(o, t) == sid) add_upkeep(aid.u, fu, gu);
    e.eat += e.site_eat;
    e.upkeep = human ? fu * SOLDIER_EAT : fu / 60.0;
    e.gold_upkeep = gu / 60.0;
    // Needs both a store as good as empty and a shortfall: an empty store whose production covers
    // the eating is not starving. The food rate and both appetites must be final by here.
    e.starving = human && s.res.get("food") <= 0.5 && e.rate[1] < e.eat + e.upkeep;

    // Happiness.
    auto part = [&](std::string label, double v) { e.hap_parts.emplace_back(std::move(label), v); };
    e.hap_parts.reserve(8); // the parts most settlements show, so the list grows once
    part("Base", 50.0);
    part(std::string(
             Defs::RATIONS[static_cast<std::size_t>(std::clamp(s.rations, 0, Settlement::RATIONS_MAX))]),
         at_index(kRationHap, s.rations));
    // The first kind earns nothing; three kinds give 10.
    if (e.variety > 1) part(variety_label(e.variety), (e.variety - 1) * 5.0);
    if (const int church = level("church"); church > 0) part("Church", 2.5 * church);
    if (const int inn = level("tavern"); inn > 0) part("Inn", 2.5 * inn);
    if (human) part("Taxes", at_index(kTaxHap, tax));
    part(std::string(Defs::WORK[static_cast<std::size_t>(std::clamp(s.work, 0, Settlement::WORK_MAX))]),
         at_index(kWorkHap, s.work));
    if (pop > pop_cap(sid) + 0.5) part("Overcrowded", -15.0);
    if (e.starving) part("STARVING", -30.0);
    const double since = clock - s.conq;
    // Fades evenly: -20 at the conquest, -10 after 900 s, gone at 1800 s.
    if (since < 1800.0) part("Recently conquered", -20.0 * (1.0 - since / 1800.0));
    if (men(s.gar) >= 20) part("Safe behind soldiers", 4.0);
    if (human) {
        if (info && info->culture != "english")
            part("Foreign lord", -std::max(3.0, 10.0 - std::max(0.0, since) / 900.0));
        if (!multi) {
            // Nothing for the first 12 hours; 20 hours away costs 7.2, and the loss stops at 30.
            if (const double away = prof->away_h; away > 12.0)
                part("Their lord is away", -std::min(30.0, (away - 12.0) * 0.9));
        } else if (!online.contains(o)) {
            const double now = real_clock().unix_time();
            // A lord with no recorded visit counts as seen just now, so there is no penalty.
            // Absence online runs on the real clock, not the game clock.
            const double seen = prof->last_seen ? *prof->last_seen : now;
            if (const double away = std::max(0.0, now - seen) / 3600.0; away > 72.0)
                part("Their lord is away", -std::min(15.0, (away - 72.0) * 0.1));
        }
        if (prof->crowned && region && region->country == "ENG") part("Loyal to the Crown", 6.0);
        if (clock - s.hit_t < 600.0) part("Recently attacked", -8.0);
    }
    double target = 0.0;
    for (const auto& [label, v] : e.hap_parts)
        target += v;
    // Clamped only after summing, so the parts shown can add up to more than 100 or less than 0.
    e.hap_target = std::clamp(target, 0.0, 100.0);
    return e;
}

void Game::_desert(const std::string& sid, double frac, const std::string& why, int times) {
    auto it = S.find(sid);
    // Written as a negation so that a NaN share is refused too.
    if (it == S.end() || !(frac > 0.0) || times < 1) return;
    Units& gar = it.value().gar;
    const bool for_gold = why == "gold";
    long long lost = 0;
    // Each round takes its share of those still left, not of the garrison at the start.
    for (int k = 0; k < times && !gar.empty(); ++k) {
        Units leave;
        for (const auto& [kind, n] : gar) {
            if (for_gold) {
                const Defs::UnitDef* d = Defs::unit(kind);
                if (!d || d->gupk <= 0) continue;
            }
            // Rounding up makes at least one man of each affected kind leave per round: 10 men at
            // 0.03 lose 1, then the 9 left lose 1 more.
            const int go = std::min(static_cast<int>(std::ceil(n * std::min(frac, 1.0))), n);
            if (go > 0) leave.set(kind, go);
        }
        // Reached when the unpaid are asked to leave and only kinds without gold pay remain;
        // further rounds would change nothing.
        if (leave.empty()) break;
        for (const auto& [kind, n] : leave) {
            gar.add(kind, -n);
            lost += n;
        }
    }
    if (lost <= 0) return;
    // The garrison feeds the cached upkeep, so the settlement's snapshot has to go.
    _dirty(sid);
    if (!is_human(it->second.owner)) return;
    const std::string name = sname(sid);
    char buf[256];
    if (for_gold)
        std::snprintf(buf, sizeof buf, "Your treasury is empty! %s at %s walked away.",
                      counted(lost, "paid soldier", "paid soldiers").c_str(), name.c_str());
    else
        std::snprintf(buf, sizeof buf,
                      "Soldiers at %s are starving! %lld %s deserted. Send food by cart or build farms.",
                      name.c_str(), lost, lost == 1 ? "has" : "have");
    add_log(buf, "bad", sid);
}

void Game::_economy(double dt) {
    if (!(dt > 0.0) || !std::isfinite(dt)) return;
    // Snapshots of the others live at most 25 s; a single player's own are made afresh.
    if (clock - _econ_flush > kFlushEvery) {
        _econ_flush = clock;
        _econ.clear();
    } else if (!multi) {
        // Reads settlements_of for "player", the single lord whose snapshots must follow every
        // tick.
        for (const auto& sid : settlements_of("player"))
            _econ.erase(sid);
    }
    _fp.clear();
    _smithy.clear();
    _op.clear();
    _eco_phase = (_eco_phase + 1) % kSlowCycle;
    _away_phase = (_away_phase + 1) % AWAY_STEP;

    // The settlements worked are fixed before any changes hands during the pass.
    std::vector<std::string> list;
    list.reserve(S.size());
    for (const auto& [fid, f] : F)
        if (f.kind != "free")
            for (const auto& sid : settlements_of(fid))
                list.push_back(sid);

    // Taken before the loop changes seats, so settlements of owners who are not human are worked
    // from the seat the tick began with.
    const std::string entry = me;
    for (std::size_t idx = 0; idx < list.size(); ++idx) {
        const std::string& sid = list[idx];
        auto s_it = S.find(sid);
        if (s_it == S.end() || s_it->second.ruin) continue;
        // Copied, because the owner in the record can change while this settlement is being
        // worked.
        const std::string owner = s_it->second.owner;
        auto f_it = F.find(owner);
        if (f_it == F.end() || f_it->second.kind == "free") continue;
        const bool human = is_human(owner);
        double span = dt;
        if (multi && human && !online.contains(owner)) {
            // The index staggers the work over the ticks, and the longer span makes up for the
            // ticks skipped.
            if ((idx + static_cast<std::size_t>(_away_phase)) % AWAY_STEP != 0) continue;
            span *= AWAY_STEP;
        } else if (!_fast(owner)) {
            // Same scheme: the settlement at index 4 is worked when the phase is 2, as (4 + 2) % 6
            // is 0, with a span of six ticks.
            if ((idx + static_cast<std::size_t>(_eco_phase)) % kSlowCycle != 0) continue;
            span *= kSlowCycle;
        }
        const double m = span / 60.0, dts = span;
        SeeAs as(*this, human ? owner : entry);

        if (f_it->second.kind == "raider") {
            // The garrison melts away, on average a cut to 93% every 300 s; an empty town is left.
            Units& gar = S.at(sid).gar;
            const double cuts = dts / 300.0;
            int n = static_cast<int>(std::min(std::floor(cuts), 1000.0));
            // The fraction becomes a chance, so the average holds for any step: 450 s is 1.5 cuts,
            // one certain and a second half the time.
            if (rng.randf() < cuts - std::floor(cuts)) ++n;
            for (int k = 0; k < n && !gar.empty(); ++k) {
                Units left;
                for (const auto& [kind, c] : gar)
                    left.set(kind, static_cast<int>(std::floor(c * 0.93)));
                gar = left;
            }
            if (n > 0 && gar.empty()) {
                const std::string raiders = f_it->second.name;
                const std::string cult = SET.contains(sid) ? SET.at(sid).culture : std::string("english");
                _change_owner(sid, std::string(Defs::FREE_ID), _make_garrison(cult, 10, 0));
                add_log("The " + raiders + " have abandoned " + sname(sid) + ".", "info");
            }
            // Raider towns skip everything below: goods, happiness, people and revolts.
            continue;
        }

        const EconSnap& e = econ(sid);
        // Copied out of the snapshot, since _desert calls _dirty, which drops the entry e refers
        // to.
        const Goods rate = e.rate;
        const double eat = e.eat + e.upkeep, gold_upkeep = e.gold_upkeep, hap_target = e.hap_target;
        const bool starving = e.starving;

        if (human) {
            Goods net = rate * m;
            net[1] -= eat * m;
            net.gold() = (rate.gold() - gold_upkeep) * m;
            _net_at(sid, net);
            Settlement& s = S.at(sid);
            // A count that passes 30 s starts again from nothing; over a long step each 31 s counts once.
            if (starving) {
                s.starve_t += dts;
                int times = 0;
                // With the count at 100 the loop leaves 69, 38 and then 7, so desertion strikes
                // three times.
                while (s.starve_t > kDesertEvery && times < 100000) {
                    s.starve_t -= kDesertEvery + 1.0;
                    ++times;
                }
                // A count of 30.5 would end at -0.5, so it is brought back to nothing.
                s.starve_t = std::max(s.starve_t, 0.0);
                if (times) _desert(sid, 0.03, "food", times);
            }
            // Tested after _net_at has been given this step's income and pay.
            if (F.at(owner).res.gold() <= 0.0 && gold_upkeep > 0.0) {
                s.broke_t += dts;
                int times = 0;
                while (s.broke_t > kDesertEvery && times < 100000) {
                    s.broke_t -= kDesertEvery + 1.0;
                    ++times;
                }
                s.broke_t = std::max(s.broke_t, 0.0);
                if (times) _desert(sid, 0.03, "gold", times);
            }
            if (const int church = lvl(sid, "church"); church > 0) add_honour(church * 0.15 * m);
        } else {
            const double pw = 0.8 + 0.35 * (std::isfinite(f_it->second.power) ? f_it->second.power : 1.0);
            // Owners who are not human make goods scaled by power, 1.15 times at power 1, but are
            // charged only 0.6 of the food and half the pay.
            Goods net = rate * (pw * m);
            net[1] -= eat * m * 0.6;
            net.gold() = (rate.gold() * pw - gold_upkeep * 0.5) * m;
            _net_at(sid, net);
        }

        Settlement& s = S.at(sid);
        // Closes part of the gap: a 60 s step covers half of it. The limit of 1 keeps a long step
        // from overshooting the target.
        s.hap += (hap_target - s.hap) * std::min(1.0, dts / 120.0);
        const double cap = pop_cap(sid);
        if (s.hap >= 50.0 && s.pop < cap && !starving) {
            // At happiness 50 this adds 0.35 people a minute, at 90 it adds 1.35, and half as much
            // again for other owners; it stops at the cap.
            s.pop = std::min(cap, s.pop + (0.35 + (s.hap - 50.0) / 40.0) * m * (human ? 1.0 : 1.5));
        } else if (s.hap < 35.0 || starving) {
            // Misery is tested before overcrowding, so only one of them applies. Starving at
            // happiness 35 or more loses about 0.09 a minute, happiness 0 about 0.69, and the
            // count does not end below 5.
            s.pop = std::max(5.0, s.pop - (35.0 - std::min(s.hap, 35.0) + 5.0) / 35.0 * 0.6 * m);
        } else if (s.pop > cap) {
            s.pop = std::max(cap, s.pop - 0.5 * m);
        }

        // At happiness 8 the chance is 0.5 * 0.05, or 2.5% for each minute of the step. More than
        // 900 s must have passed since the last revolt.
        if (s.hap < 16.0 && clock - s.revolt_t > 900.0 && rng.randf() < (16.0 - s.hap) / 16.0 * 0.05 * m) {
            s.revolt_t = clock;
            _start_revolt(sid);
        }

        // Looked up again, so nothing here rests on a reference taken before _start_revolt ran.
        Settlement& a = S.at(sid);
        if (multi) {
            // Online the allies are left to _allies_tick; in a single game they all go home
            // together once allies_t has passed.
            if (!a.allies.empty()) _allies_tick(sid);
        } else if (!a.allies.empty() && clock > a.allies_t) {
            if (human)
                for (const auto& [fid, u] : a.allies)
                    if (auto ally = F.find(fid); ally != F.end())
                        add_log("The soldiers of " + ally->second.name + " leave " + sname(sid) +
                                    " and go home.",
                                "diplo", sid);
            a.allies.clear();
        }

        Settlement& c = S.at(sid);
        // One broken cart is mended every 180 s, with part repairs kept as a fraction.
        if (c.broken_carts > 0.0) c.broken_carts = std::max(0.0, c.broken_carts - dts / 180.0);
        // The people, happiness and stores a human lord's snapshot was made from have moved on.
        if (human) _econ.erase(sid);
    }
}

RealmRates Game::realm_rates() const {
    RealmRates r;
    for (const auto& oid : sites_of(me)) {
        const int good = Goods::index_of(site_res(oid));
        if (good >= 0)
            r.res[static_cast<std::size_t>(good)] +=
                std::min(site_rate(oid), std::max(site_haul_rate(oid), 0.0));
    }
    for (const auto& sid : settlements_of(me)) {
        const EconSnap& e = econ(sid);
        // Starts at 1 because gold, at index 0, is added below after the soldiers' pay is taken
        // off.
        for (std::size_t i = 1; i < Goods::N; ++i)
            r.res[i] += e.rate[i];
        r.res[1] -= e.eat + e.upkeep;
        r.res.gold() += e.rate.gold() - e.gold_upkeep;
        r.upkeep_gold += e.gold_upkeep;
        r.eat += e.eat + e.upkeep;
    }
    return r;
}

std::string Game::set_policy(const std::string& sid, const std::string& key, double v) {
    // When _sent takes the order, the reply comes from _ans and nothing is changed here.
    if (_sent("set_policy", sid, key, v)) return _ans(std::string());
    static const std::string no = "That cannot be done.";
    auto it = S.find(sid);
    if (it == S.end() || !_acts_on(sid)) return no;
    // Any other key gives -1, which the next test refuses.
    const int top = key == "rations" ? Settlement::RATIONS_MAX : key == "work" ? Settlement::WORK_MAX : -1;
    // Only whole numbers from 0 to top pass, so 1.5 is refused rather than cut to 1, and the cast
    // below is exact.
    if (top < 0 || !std::isfinite(v) || v != std::floor(v) || v < 0.0 || v > top) return no;
    Settlement& s = it.value();
    (key == "rations" ? s.rations : s.work) = static_cast<int>(v);
    _dirty(sid);
    region_changed.emit(sid);
    return "";
}

} // namespace zz
