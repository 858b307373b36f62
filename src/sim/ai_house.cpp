// Households: rations, what to build where, mending damaged walls, how many men a lord wants,
// which soldiers it trains against its foes' mix, and a merchant lord's sellswords.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/defs_buildings.h"
#include "core/game.h"
#include "core/names.h"
#include "sim/ai.h"

namespace zz {

namespace {

// Works that belong to the settlement as a whole. In _build each is its own key with slot index
// -1, unlike plot buildings, which go under the key "slot".
constexpr std::array<std::string_view, 6> kWorks{"keep", "walls", "towers", "moat", "pits", "oil"};

// Keeps the order of the ids, so a definition can be fetched with the index of its name.
template <std::size_t N>
std::array<const Defs::BuildingDef*, N> defs_of(const std::array<std::string_view, N>& ids) {
    std::array<const Defs::BuildingDef*, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = Defs::building(ids[i]);
    return out;
}

// A building's cost at a level. Costs are fixed by the rules, so every level of every building is
// worked out once; spare holds any other.
const Goods& level_cost(const Defs::BuildingDef* def, std::string_view b, int l, Goods& spare) {
    // Filled on the first call and only read afterwards. Each row holds level 0 up to and
    // including the building's max.
    static const auto table = [] {
        std::array<std::vector<Goods>, Defs::BUILDINGS.size()> t;
        for (std::size_t i = 0; i < t.size(); ++i)
            for (int k = 0; k <= Defs::BUILDINGS[i].max; ++k)
                t[i].push_back(Defs::building_cost(Defs::BUILDINGS[i].id, k).goods());
        return t;
    }();
    const Defs::BuildingDef* first = Defs::BUILDINGS.data();
    // The row is found from the pointer's place in BUILDINGS, so a null or foreign pointer must be
    // caught before the subtraction.
    if (def >= first && def < first + Defs::BUILDINGS.size()) {
        const auto& row = table[static_cast<std::size_t>(def - first)];
        if (l >= 0 && static_cast<std::size_t>(l) < row.size()) return row[static_cast<std::size_t>(l)];
    }
    // The reference returned here points into the caller's spare and holds only until the next
    // call that reuses it.
    spare = Defs::building_cost(b, l).goods();
    return spare;
}

} // namespace

// Food is read once, so every settlement is judged by the same store. Below 60 rations drop to 0
// however unhappy the people; above 400 a settlement with hap under 40 gets 2; the rest get 1.
void AI::_policies(const std::string& fid, const std::vector<std::string>& mine) {
    const Faction* f = lord(fid);
    if (!f) return;
    const double food = f->res.get("food");
    ActFor act(g_, fid);
    for (const auto& sid : mine) {
        auto s = w().S.find(sid);
        if (s == w().S.end()) continue;
        int want = 1;
        if (s->second.hap < 40.0 && food > 400.0)
            want = 2;
        else if (food < 60.0)
            want = 0;
        if (s->second.rations != want) g_.set_policy(sid, "rations", want);
    }
}

// Looks at up to three settlements and starts at most one building in each, the one with the best
// score. Scores mix the lord's temper, the place and its shortages with some chance, so equal
// settlements don't all grow alike.
void AI::_build(const std::string& fid, const std::vector<std::string>& mine) {
    const Faction* f = lord(fid);
    if (!f) return;
    const Defs::PersonalityDef& p = _pers(fid);
    const bool pious = f->pers == "pious";
    const Goods rates = _rates(fid);
    const bool sea = _needs_sea(fid, mine);
    std::vector<std::string> order = mine;
    // An even shuffle, so that over many calls each settlement has its turn among the three.
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[g_.rng.index(i)]);
    Goods spare;
    struct Cand {
        std::string_view key;
        int i;
        std::string_view b;
        const Defs::BuildingDef* def;
    };
    static const auto kWorkDefs = defs_of(kWorks);
    static const auto kPlotDefs = defs_of(Defs::PLOT_BUILDINGS);
    std::vector<Cand> cands;
    int considered = 0;
    for (const auto& sid : order) {
        if (considered >= 3) break;
        auto it = w().S.find(sid);
        // A full queue is skipped without using up one of the three places.
        if (it == w().S.end() || it->second.bq.size() >= 2) continue;
        ++considered;
        const Settlement& s = it->second;
        auto set = w().SET.find(sid);
        const bool main = set != w().SET.end() && set->second.main;
        const bool border = _is_border(fid, sid);
        const double urge = border ? _wall_urge(fid, sid) : 1.0;
        const bool capital = lord(fid)->capital == sid;
        const double fill = w().econ(sid).fill;
        // The region's tags and the people's cap, read once for the settlement.
        const std::vector<std::string>* tags = nullptr;
        if (set != w().SET.end())
            if (auto r = w().MAP.find(set->second.region); r != w().MAP.end()) tags = &r->second.tags;
        const auto tagged = [&](std::string_view tag) {
            return tags && std::find(tags->begin(), tags->end(), tag) != tags->end();
        };
        // Stays -1 until a house is scored, so pop_cap is asked at most once per settlement unless
        // it returns a negative.
        int cap = -1;
        cands.clear();
        for (std::size_t k = 0; k < kWorks.size(); ++k)
            cands.push_back({kWorks[k], -1, kWorks[k], kWorkDefs[k]});
        // Occupied plots come in as upgrades of what already stands there.
        for (std::size_t i = 0; i < s.slots.size(); ++i)
            if (!s.slots[i].free())
                cands.push_back({"slot", static_cast<int>(i), s.slots[i].b, Defs::building(s.slots[i].b)});
        // Only the first free plot is offered, with every plot building; the other free plots
        // would repeat the same choices.
        for (std::size_t i = 0; i < s.slots.size(); ++i)
            if (s.slots[i].free()) {
                for (std::size_t k = 0; k < Defs::PLOT_BUILDINGS.size(); ++k)
                    cands.push_back({"slot", static_cast<int>(i), Defs::PLOT_BUILDINGS[k], kPlotDefs[k]});
                break;
            }
        const auto built_here = [&](std::string_view b) {
            return std::any_of(s.slots.begin(), s.slots.end(),
                               [&](const Plot& pl) { return !pl.free() && pl.b == b; });
        };
        double best = 0.0;
        // Points into cands, so nothing may be added to that list once scoring has begun.
        const Cand* pick = nullptr;
        for (const auto& c : cands) {
            // Both checks are plain queries; the cheaper one, the cost, goes first.
            const bool slot = c.key == "slot";
            const int nxt = w().build_next_level(sid, c.key, c.i);
            const std::string_view b = c.b;
            const Defs::BuildingDef* def = c.def;
            if (!w().can_pay(sid, level_cost(def, b, nxt, spare))) continue;
            if (!w().can_build(sid, c.key, c.i, slot ? c.b : std::string_view())) continue;
            // True for a new building on an empty plot, false for an upgrade.
            const bool fresh = slot && nxt == 1;
            double sc = 0.0;
            if (b == "house") {
                if (cap < 0) cap = w().pop_cap(sid);
                // With a cap of 100, more than 85 people make a house urgent.
                sc = s.pop > 0.85 * cap ? 4.5 : 0.8;
            } else if (b == "farm" || b == "orchard" || b == "dairy" || b == "hunter") {
                sc = rates[1] < 3.0 ? 5.0 : 1.5;
                // Favours variety in food: at a base of 5, a kind already built here falls to 3
                // and a new kind rises to 6.
                if (fresh) sc = built_here(b) ? sc * 0.6 : sc + 1.0;
                if (b == "hunter" && !tagged("forest")) sc *= 0.5;
            } else if (b == "woodcutter") {
                sc = rates[2] < 6.0 ? 4.0 : 1.3;
            } else if (b == "quarry") {
                sc = tagged("stone") || tagged("hills") || tagged("mountains") ? 2.4 : 0.8;
            } else if (b == "mine") {
                sc = tagged("iron") ? 2.6 : 0.5;
            } else if (b == "charcoal") {
                sc = main && rates[5] < 1.0 ? 1.2 : 0.2;
            } else if (b == "keep") {
                // The capital's keep scores 3.6 * 1.4 = 5.04 if it is also a main settlement.
                sc = (main ? 3.6 : 1.3) * (capital ? 1.4 : 1.0);
            } else if (b == "walls") {
                // On a border with fear 0.5 and urge 1 this is 3.2 * 1.3 = 4.16, against 1.3
                // inland.
                sc = (border ? 3.2 : 1.0) * (0.8 + p.fear) * urge;
            } else if (b == "towers") {
                // A fifth of the score survives an urge of 0, whereas walls would drop to nothing.
                sc = (border ? 2.0 : 0.5) * (0.8 + p.fear) * (0.2 + 0.8 * urge);
            } else if (b == "moat" || b == "pits" || b == "oil") {
                sc = (border || capital ? 1.5 : 0.25) * (0.6 + p.fear) * (main ? 1.0 : 0.5) *
                     (0.5 + 0.5 * urge);
            } else if (b == "barracks") {
                sc = main ? 3.0 : 1.2;
            } else if (b == "range") {
                sc = main ? 2.4 : 0.9;
            } else if (b == "stables") {
                sc = (main ? 1.6 : 0.3) * (0.5 + p.aggr);
            } else if (b == "workshop") {
                sc = (main ? 1.3 : 0.1) * p.aggr;
            } else if (b == "market") {
                sc = 2.0 * (0.6 + p.trade) * (main ? 1.0 : 0.5);
            } else if (b == "storehouse") {
                sc = 0.9;
            } else if (b == "church") {
                sc = 1.2 + (pious ? 2.2 : 0.0) + (s.hap < 45.0 ? 2.5 : 0.0);
            } else if (b == "tavern") {
                sc = 0.8 + (s.hap < 45.0 ? 2.0 : 0.0);
            } else if (b == "smithy") {
                sc = capital ? 1.4 : 0.2;
            } else if (b == "medtent") {
                // Never chosen, because a score must be strictly above the starting best of 0. A
                // building missing from this chain ends the same way.
                sc = 0.0;
            } else if (b == "harbour") {
                sc = sea ? 3.4 : 0.5;
            }
            // A new building with wk set is held back while fill is under 0.8: a score of 5
            // becomes 2. Upgrades are not affected.
            if (fresh && def && def->wk && fill < 0.8) sc *= 0.4;
            // Higher levels count for less: the first divides by 1.35, the third by 2.05. Walls at
            // 4.16 thus come to about 3.08 for level 1, before the random factor.
            sc = sc / (1.0 + 0.35 * nxt) * draw(0.7, 1.3);
            if (sc > best) {
                best = sc;
                pick = &c;
            }
        }
        if (pick) {
            ActFor act(g_, fid);
            g_.start_build(sid, std::string(pick->key), pick->i,
                           pick->key == "slot" ? std::string(pick->b) : std::string());
        }
    }
}

// Mends a part of the damage per call, paid from the lord's goods. Settlements are served in list
// order, so when goods are short the first ones get them.
void AI::_mend(const std::string& fid) {
    for (const auto& sid : std::vector<std::string>(w().settlements_of(fid))) {
        const double d = w().wall_damage(sid);
        if (d < 0.03) continue;
        // Damage of 0.5 on a border is mended by 0.3 for 60% of the full cost; inland by 0.18 for
        // 36%. The skip below 0.03 also keeps the division by d sound.
        const double step = std::min(d, _is_border(fid, sid) ? 0.3 : 0.18);
        const Goods cost = repair_cost(sid) * (step / d);
        if (!w().can_afford(fid, cost)) continue;
        g_.pay(fid, cost);
        set_damage(sid, d - step);
    }
}

// Keeps the order of culture_units, which matters to _recruit: it often takes the last unit of a
// group. An empty answer from unit_check means the unit may be trained.
std::vector<std::string> AI::_trainable(const std::string& fid, const std::string& sid) const {
    std::vector<std::string> out;
    const Faction* f = lord(fid);
    if (!f) return out;
    const int rank = ai_rank();
    for (const auto u : Defs::culture_units(f->cult)) {
        const Defs::UnitDef* d = Defs::unit(u);
        if (!d || d->rank > rank) continue;
        if (w().unit_check(sid, u).empty()) out.emplace_back(u);
    }
    return out;
}

// Grows with the clock, doubling at 6000 and levelling off at 4.5 times from 21000. Settlements
// whose tiers sum to 100, at clock 6000 with power 1 and aggr 0.4, give 100 * 2 * 1.0 = 200.
double AI::_men_target(const std::string& fid, const std::vector<std::string>& mine) const {
    double sum = 0.0;
    for (const auto& sid : mine)
        if (auto set = w().SET.find(sid); set != w().SET.end()) sum += TIER_MEN(set->second.tier);
    const Faction* f = lord(fid);
    const double power = f ? f->power : 1.0;
    return sum * (1.0 + std::min(world_clock() / 6000.0, 3.5)) * power * (0.8 + 0.5 * _pers(fid).aggr);
}

// Garrison measured against the usual men for the tier, and it can exceed 1. An unknown settlement
// answers 1.0, so it doesn't look short of men.
double AI::_fill(const std::string& sid) const {
    auto set = w().SET.find(sid);
    auto s = w().S.find(sid);
    if (set == w().SET.end() || s == w().S.end()) return 1.0;
    return s->second.gar.total() / TIER_MEN(set->second.tier);
}

// Shares of cavalry first and ranged second, by fighting power rather than heads. It reads the
// human in view, so _recruit switches the view around it in multiplayer.
Point AI::_player_mix() const {
    double all = 0.0, cav = 0.0, rng = 0.0;
    const std::string h = w().me;
    for (const auto& sid : w().settlements_of(h))
        for (const auto& [k, n] : w().S.at(sid).gar) {
            const Defs::UnitDef* d = Defs::unit(k);
            if (!d) continue;
            Units one;
            one.add(k, n);
            const double p = w().army_power(one, h);
            all += p;
            if (d->cls == "cav") cav += p;
            if (d->cls == "rng") rng += p;
        }
    // Too little strength to judge; this also avoids dividing by zero.
    if (all < 1.0) return Point{0.0, 0.0};
    return Point{cav / all, rng / all};
}

// Counts engines standing in garrisons only, so those out with an army don't count towards the
// wanted number.
int AI::_engines(const std::string&, const std::vector<std::string>& mine) const {
    int n = 0;
    for (const auto& sid : mine)
        if (auto s = w().S.find(sid); s != w().S.end())
            for (const auto& [k, c] : s->second.gar)
                if (const Defs::UnitDef* d = Defs::unit(k); d && d->cls == "siege") n += c;
    return n;
}

// Below the wanted number of men, picks the barest settlements and orders up to two batches,
// leaning towards units that answer the foe's mix.
void AI::_recruit(const std::string& fid, const std::vector<std::string>& mine) {
    // 1.
    if (w().faction_men(fid) >= _men_target(fid, mine)) return;
    // 2. The foe's mix and stage.
    Point mix{0.0, 0.0};
    double stage = w().stage();
    bool human_foe = false;
    if (w().multi) {
        const auto foes = _humans_with(fid, "war");
        if (!foes.empty()) {
            human_foe = true;
            // With several human foes only the first is studied. The view is restored straight
            // after, before anything is trained.
            const std::string was = _see(foes.front());
            mix = _player_mix();
            stage = w().stage();
            g_.see_as(was);
        }
    } else if (w().F.contains("player") && w().get_rel(fid, "player") == "war") {
        human_foe = true;
        mix = _player_mix();
    }
    // 3.
    bool at_war = human_foe;
    // Wars between lords matter for engines and danger, but they leave mix at zero, since that
    // describes a human foe.
    for (const std::string& id : lord_ids())
        if (!at_war && id != fid && alive_lord(id) && std::string_view(w().get_rel(fid, id)) == "war")
            at_war = true;
    const Defs::PersonalityDef& p = _pers(fid);
    // 4.
    const int engines_want = at_war && p.aggr > 0.3 ? 1 + static_cast<int>(2.0 * stage) : 0;
    // An aggressive enough lord at war wants one engine plus two per unit of stage, cut to a whole
    // number: stage 0.6 gives 2.
    bool need_engines = _engines(fid, mine) < engines_want;
    // 5-6.
    std::vector<std::pair<double, std::string>> cands;
    for (const auto& sid : mine) {
        auto s = w().S.find(sid);
        if (s == w().S.end() || s->second.tq.size() >= 2) continue;
        if (w().lvl(sid, "barracks") + w().lvl(sid, "range") <= 0) continue;
        double fill = _fill(sid);
        if (at_war) {
            const double hot = _danger(fid, sid)[0];
            // Danger moves a place up the queue. Danger 60 against defence 100 gives 60 / 120 =
            // 0.5 and takes 0.3 off the fill; the most it can take is 0.9.
            fill -= 0.6 * std::min(hot / (w().defence_power(sid) + 20.0), 1.5);
        }
        cands.emplace_back(fill, sid);
    }
    // Lowest fill first, with ties left in the order of mine.
    std::stable_sort(cands.begin(), cands.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // 7.
    int started = 0;
    for (const auto& [fill, sid] : cands) {
        // Only successful orders count, so a settlement that can't train passes the chance to the
        // next.
        if (started >= 2) break;
        const std::vector<std::string> can = _trainable(fid, sid);
        if (can.empty()) continue;
        std::vector<std::string> foot, ranged, cav, siege;
        for (const auto& u : can) {
            const std::string_view cls = Defs::unit(u)->cls;
            if (cls == "inf")
                foot.push_back(u);
            else if (cls == "rng")
                ranged.push_back(u);
            else if (cls == "cav")
                cav.push_back(u);
            else if (cls == "siege")
                siege.push_back(u);
        }
        // 8. The group.
        const double r = g_.rng.randf();
        // One roll is read against stacked limits: under 0.32 ranged, under 0.50 cavalry, under
        // 0.55 siege if aggr is above 0.5, else foot. When a group is empty the roll falls through
        // to the next test, so a low roll without ranged units gives cavalry.
        double rc = 0.32, cc = 0.18;
        if (mix[1] > 0.4) cc = 0.38;
        // Comes after the ranged test and replaces its result, so against a foe strong in both,
        // the answer to cavalry wins.
        if (mix[0] > 0.3) {
            rc = 0.26;
            cc = 0.08;
        }
        const std::vector<std::string>* group = &foot;
        bool is_foot = true;
        // Missing engines go before the roll. The flag is cleared at once, so only one settlement
        // per call is chosen for them this way.
        if (need_engines && !siege.empty()) {
            group = &siege;
            need_engines = false;
            is_foot = false;
        } else if (r < rc && !ranged.empty()) {
            group = &ranged;
            is_foot = false;
        } else if (r < rc + cc && !cav.empty()) {
            group = &cav;
            is_foot = false;
        } else if (r < rc + cc + 0.05 && !siege.empty() && p.aggr > 0.5) {
            group = &siege;
            is_foot = false;
        }
        // Only foot can be empty here, as the other groups were tested before being chosen.
        // Clearing is_foot keeps the spear pick below from replacing the unit drawn from the full
        // list.
        if (group->empty()) {
            group = &can;
            is_foot = false;
        }
        // 9. The unit.
        std::string u = roll(0.55) ? group->back() : (*group)[g_.rng.index(group->size())];
        // Against much cavalry the drawn foot unit gives way to the one with the highest vscav,
        // ties going to greater power. If none is above 1.0 the draw stands.
        if (is_foot && mix[0] > 0.3) {
            const Defs::UnitDef* best = nullptr;
            for (const auto& k : foot) {
                const Defs::UnitDef* d = Defs::unit(k);
                if (d->vscav() <= 1.0) continue;
                if (!best || d->vscav() > best->vscav() ||
                    (d->vscav() == best->vscav() && d->power > best->power))
                    best = d;
            }
            if (best) u = std::string(best->id);
        }
        // 10. The number.
        const Defs::UnitDef* d = Defs::unit(u);
        const bool engine = d->cls == "siege";
        const double pop = w().S.at(sid).pop;
        // Eight people stay behind: a population of 15 yields 7 soldiers. An engine comes singly
        // and takes three people, so it needs at least 11.
        int n = std::min(engine ? 1 : 12, static_cast<int>(std::floor((pop - 8.0) / (engine ? 3.0 : 1.0))));
        const Goods each = d->cost.goods();
        // Shrinks the batch until it can be paid for: 12, 7, 4, 2, 1. A batch of one isn't priced
        // here; train has the last word on it.
        while (n > 1 && !w().can_pay(sid, each * n))
            n = static_cast<int>(std::floor(0.6 * n));
        if (n < 1) continue;
        ActFor act(g_, fid);
        // Here an empty answer means success, the reverse of send_army.
        if (g_.train(sid, u, n).empty()) ++started;
    }
}

void AI::_hire(const std::string& fid, const std::vector<std::string>& mine) {
    Faction* f = lord(fid);
    if (!f || f->pers != "merchant" || w().clock < f->hire_cd || f->res.gold() < 420.0) return;
    std::string place;
    // The first threatened settlement in the order of mine gets the men, not the most threatened
    // one.
    for (const auto& sid : mine)
        if (_threat(sid, fid) > 0.0) {
            place = sid;
            break;
        }
    if (place.empty()) {
        // Without a threat the lord hires only if it has enemies, and then for its capital. A lone
        // human enemy below stage 0.15 is no reason to hire.
        const IdMap<bool> foes = _enemies(fid);
        if (foes.empty()) return;
        if (foes.size() == 1 && w().is_human(foes.begin()->first) && _stage_of(foes.begin()->first) < 0.15)
            return;
        place = lord(fid)->capital;
    }
    // A capital that isn't among the settlements passed in can't take the men.
    if (place.empty() || std::find(mine.begin(), mine.end(), place) == mine.end()) return;
    const double gold = lord(fid)->res.gold();
    // Half of the gold above 250, at 100 a man: 2000 gold gives 8.75 and so 8. At the entry limit
    // of 420 the sum rounds to 0 and the minimum of 3 applies; the top of 16 is reached at 3450.
    const int n = std::clamp(static_cast<int>(std::floor((gold - 250.0) * 0.5 / 100.0)), 3, 16);
    // About two thirds swords, rounded down: 8 men split into 5 and 3, while 3 men split into 1
    // and 2.
    const int swords = std::max(1, static_cast<int>(std::floor(0.65 * n)));
    const int bows = n - swords;
    // A merchant lord's gold buys men at once, inn or none: they join the place's garrison.
    const Defs::UnitDef* sd = Defs::unit("sellsword");
    const Defs::UnitDef* xd = Defs::unit("merc_xbow");
    if (!sd || !xd || !w().S.contains(place)) return;
    Goods cost;
    cost.gold() = swords * sd->cost.get("gold") + bows * xd->cost.get("gold");
    // Payment decides: if it fails no men appear, and hire_cd is left alone so the lord may try
    // again on the next call.
    if (!g_.pay(fid, cost)) return;
    Units men{{"sellsword", swords}};
    if (bows > 0) men.add("merc_xbow", bows);
    g_._merge_into(place, men);
    lord(fid)->hire_cd = w().clock + 480.0;
    // Each human at war with this lord gets the news in their own log, so the view is switched and
    // put back for every one of them.
    for (const auto& h : _humans_with(fid, "war")) {
        const std::string was = _see(h);
        g_.add_log(Names::in_text(lord(fid)->name, true) + " has hired " + std::to_string(n) +
                       " sellswords at " + w().sname(place) + ".",
                   "war", place);
        g_.see_as(was);
    }
}

} // namespace zz
