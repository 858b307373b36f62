// Campaigns: the planner every war-making step shares, the attack stage of a lord's think, the
// strike and its launch, musters against hard targets, and opportunities an enemy opens.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

// A muster's "move" march is none of these, so it does not count towards the attack limit in
// _attack.
bool attack_mode(const std::string& m) {
    return m == "attack" || m == "raid" || m == "raze";
}

// The candidates of a plan met so far, by hash: each slot holds a candidate's place in the list
// plus one, 0 when empty. The table is at least twice the list, so a probe ends soon.
class CandidateSet {
public:
    // Whether id is new; the caller then appends it to cands.
    bool insert(const std::string& id, const std::vector<const std::string*>& cands) {
        // Growing comes before the probe: the first insert finds no slots at all, and a table kept
        // at most half full leaves an empty slot to end each probe. The 129th candidate, for
        // instance, takes the table from 256 slots to 512.
        if (2 * (cands.size() + 1) > slots_.size()) grow(cands);
        const std::size_t h = IdHash{}(id);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t k = h & mask;; k = (k + 1) & mask) {
            const std::uint32_t at = slots_[k];
            if (at == 0) {
                // The place noted is the one the caller's append will fill. An append left out
                // after a true answer would put hashes_ and cands out of step.
                slots_[k] = static_cast<std::uint32_t>(cands.size() + 1);
                hashes_.push_back(h);
                return true;
            }
            // The kept hash is compared first, so the texts are read only when the full hashes
            // agree, not merely the slots.
            if (hashes_[at - 1] == h && IdEq{}(*cands[at - 1], id)) return false;
        }
    }
    // The hash of the i-th candidate, kept so that its look-ups need not hash it again.
    std::size_t hash(std::size_t i) const { return hashes_[i]; }

private:
    void grow(const std::vector<const std::string*>& cands) {
        // The size must stay a power of two, since the mask stands in for a remainder. Entries are
        // known to differ, so refilling needs no comparison, only the next empty slot.
        std::vector<std::uint32_t> bigger(std::max<std::size_t>(256, 2 * slots_.size()), 0);
        const std::size_t mask = bigger.size() - 1;
        for (std::size_t i = 0; i < cands.size(); ++i) {
            std::size_t k = hashes_[i] & mask;
            while (bigger[k] != 0)
                k = (k + 1) & mask;
            bigger[k] = static_cast<std::uint32_t>(i + 1);
        }
        slots_ = std::move(bigger);
    }
    std::vector<std::uint32_t> slots_;
    std::vector<std::size_t> hashes_;
};

// As Game::place_owner, without copying the name; h is the id's hash.
const std::string& owner_of_place(const Game& g, const std::string& id, std::size_t h) {
    // A lasting empty text, so that a reference can be returned when the place has no record.
    static const std::string nobody;
    if (g.SITES.count(id, h) != 0) {
        auto it = g.O.find(id, h);
        return it == g.O.end() ? nobody : it->second.owner;
    }
    auto it = g.S.find(id, h);
    return it == g.S.end() ? nobody : it->second.owner;
}

} // namespace

std::vector<std::pair<std::string, Point>> AI::_coast_ports_now() const {
    std::vector<std::pair<std::string, Point>> out;
    for (const auto& rid : w().region_ids) {
        auto set = w().SET.find(rid);
        if (set == w().SET.end() || !set->second.main || !set->second.coastal) continue;
        auto rr = w().MAP.find(rid);
        if (rr == w().MAP.end()) continue;
        out.emplace_back(rid, rr->second.port_pos);
    }
    return out;
}

const std::vector<std::pair<std::string, Point>>& AI::_coast_ports() {
    // The key starts at a value that is not expected to match, so the first call builds the list.
    // A rebuild replaces _ports, and _plan holds pointers into it, so the map must not change
    // while a plan is being made.
    const std::array<std::uint64_t, 3> key{w().place_grid_ver, w().region_ids.size(), w().SET.size()};
    if (key != _ports_key) {
        _ports = _coast_ports_now();
        _ports_key = key;
    }
    return _ports;
}

int AI::_free_cap(const std::string& fid) const {
    const Faction* f = lord(fid);
    const double pw = f ? f->power : 1.0;
    const int a =
        3 + static_cast<int>(std::floor(world_clock() / 1200.0)) + static_cast<int>(std::floor(1.5 * pw));
    const int b = 13 + static_cast<int>(std::floor(2.5 * pw));
    return std::min(a, b);
}

// Works through the sources strongest first and rates each place within reach. An empty `only`
// admits each owner and a radius of 0 lifts the distance limit. The random draws follow the order
// in which candidates are met, so reordering the tests changes the outcome for the same seed.
Plan AI::_plan(const std::string& fid, const std::vector<std::string>& mine, const std::string& only,
               const Point& near, double radius, const IdMap<bool>& skip, bool as_war) {
    Plan plan;
    const Faction* f = lord(fid);
    if (!f) return plan;
    // 1. Taken targets.
    // A handful at most, so a list is quicker to search than a table is to fill.
    std::vector<std::string> taken;
    // Only the keys of skip count; an entry holding false rules its place out too.
    for (const auto& [t, yes] : skip)
        taken.push_back(t);
    for (const auto& [aid, a] : w().A)
        if (IdEq{}(a.owner, fid)) taken.push_back(a.target);
    for (const auto& o : f->orders)
        taken.push_back(o.t);
    // 2.
    const int cap = _free_cap(fid);
    const int held = static_cast<int>(w().settlements_of(fid).size());
    // 3. Sources.
    std::vector<std::pair<double, std::string>> srcs;
    for (const auto& sid : mine) {
        auto set = w().SET.find(sid);
        const bool main = set != w().SET.end() && set->second.main;
        // A quick first estimate to pick sources by, before the fuller _src_ctx. A main settlement
        // of power 40 gives 30 - 16 = 14 and passes; one of power 37 gives 11.75 and is left out.
        const double rp = w().army_power(w().place_gar(sid), fid) * 0.75 - (main ? 16.0 : 8.0);
        if (rp >= 12.0) srcs.emplace_back(rp, sid);
    }
    // Stable, so that equally strong sources keep their order in `mine`.
    std::stable_sort(srcs.begin(), srcs.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (srcs.size() > 4) srcs.resize(4);
    double best_s = 0.0;
    int sea_srcs = 0;
    for (auto& pair : srcs) {
        // 4.
        const SourceCtx sc = _src_ctx(fid, pair.second);
        // The estimate is replaced by the power the source can really spare. A source below 10 is
        // not searched from, but it stays in plan.srcs and so in the sum _attack makes for a
        // muster.
        pair.first = sc.gp * sc.spare;
        if (pair.first < 10.0) continue;
        // 5. Candidates, each once.
        // Views of ids the map and the settlements hold, which stand while the plan is made.
        // A source on the full map has a hundred places or more within reach: each is checked
        // against those already met in a small open table of their hashes, not in a walk of all.
        std::vector<const std::string*> cands;
        CandidateSet met;
        auto add = [&](const std::string& id) {
            if (met.insert(id, cands)) cands.push_back(&id);
        };
        const Point at = w().place_pos(sc.src);
        w().each_place_near(at, 110.0, [&](const std::string& id) {
            add(id);
            return true;
        });
        const std::string reg = w().place_region(sc.src);
        // The settlement table's own key is added, not rid: the list keeps pointers, and rid
        // belongs to a temporary that is gone after this loop.
        for (const auto& rid : _near_regions(reg))
            if (auto s = w().S.find(rid); s != w().S.end()) add(s->first);
        // Sea targets are looked for from the first two sources that pass the power test, and a
        // source without a harbour uses up one of these turns as well.
        if (sea_srcs < 2) {
            ++sea_srcs;
            const int hl = w().lvl(sc.src, "harbour");
            auto r = w().MAP.find(reg);
            if (hl >= 1 && r != w().MAP.end()) {
                const double range = Defs::harbour_range(std::min(hl, 10));
                const Point port = r->second.port_pos;
                for (const auto& [rid, pp] : _coast_ports())
                    if (std::hypot(pp[0] - port[0], pp[1] - port[1]) <= range) add(rid);
            }
        }
        for (std::size_t ci = 0; ci < cands.size(); ++ci) {
            const std::string& t = *cands[ci];
            // 6.
            if (std::find(taken.begin(), taken.end(), t) != taken.end()) continue;
            const std::string& o = owner_of_place(w(), t, met.hash(ci));
            if (o.empty() || o == fid) continue;
            if (!only.empty() && o != only) continue;
            // A draw above 0.6 passes a free town over for this source. The draw is made before
            // the cap is looked at, so it is used up even when the lord is at its cap.
            if (std::string_view(o) == "free" && (g_.rng.randf() > 0.6 || held >= cap)) continue;
            if (radius > 0.0) {
                const Point p = w().place_pos(t);
                if (std::hypot(p[0] - near[0], p[1] - near[1]) > radius) continue;
            }
            // 7.
            Rating r = _rate(fid, sc, t, as_war && o == only);
            if (!r.valid) continue;
            // The spread lets a slightly worse target win at times: a score of 9 can come to 10.8
            // while a score of 10 comes to 8.
            r.s = r.score * draw(0.8, 1.2);
            // 8.
            if (!r.ok) {
                // Keeps the best of the targets too strong for one source. The power to gather is
                // the defence times the needed ratio: 50 at a ratio of 1.4 asks for 70.
                if (r.hard && (!plan.hard.any || r.s > plan.hard.s))
                    plan.hard = HardTarget{true, r.s, t, r.dp * r.need, sc.src};
                continue;
            }
            // 9.
            plan.alts.push_back(r);
            // best_s starts at 0, so a rating that scores nothing may stand among the alternatives
            // but never becomes the best. On a tie the earlier one stays.
            if (r.s > best_s) {
                best_s = r.s;
                plan.best = r;
            }
        }
    }
    plan.srcs = srcs;
    return plan;
}

void AI::_attack(const std::string& fid, const std::vector<std::string>& mine) {
    // 1.
    _plot_due(fid);
    // Read only after the plot has run, so that the tests below see the lord as the plot left it.
    Faction* f = lord(fid);
    if (!f || !f->alive) return;
    // 2.
    if (f->atk_cd > w().clock || w().clock < f->warn_t) return;
    // 3.
    int active = static_cast<int>(f->orders.size());
    for (const auto& [aid, a] : w().A)
        if (a.owner == fid && attack_mode(a.mode)) ++active;
    const Defs::PersonalityDef& p = _pers(fid);
    // One attack at a time as a rule; more than 20 settlements allow a second, and a lord with
    // aggr above 0.7 and more than 8 gains one more, so three at most.
    int limit = 1;
    if (p.aggr > 0.7 && mine.size() > 8) ++limit;
    if (mine.size() > 20) ++limit;
    if (active >= limit) return;
    // 4.
    const Plan plan = _plan(fid, mine);
    // 5.
    if (plan.hard.any) {
        // A hard target is worth gathering for when nothing else is acceptable or when it clearly
        // outscores the best: 15 against 10 is enough, 13 is not.
        const bool prize = !plan.best.valid || plan.hard.s > 1.4 * plan.best.s;
        if (active == 0 && (prize || (_value(fid, plan.hard.t) >= 4.0 && w().clock >= lord(fid)->feint_cd)))
            if (_try_feint(fid, plan)) return;
        f = lord(fid);
        if (prize && f->muster_cd < w().clock) {
            double sum = 0.0;
            for (const auto& [pw, sid] : plan.srcs)
                sum += pw;
            // Only 85% of the summed power is relied on, so sources worth 100 together justify a
            // muster against a need of up to 85.
            if (0.85 * sum >= plan.hard.need_power) {
                _muster(fid, plan.hard.src, plan.hard, plan.srcs);
                return;
            }
        }
    }
    // 6.
    if (!plan.best.valid) return;
    // 7.
    const std::string was = _see(plan.best.o);
    _strike(fid, plan, active);
    g_.see_as(was);
}

void AI::_strike(const std::string& fid, const Plan& plan, int active) {
    Faction* f = lord(fid);
    if (!f) return;
    const Rating& r = plan.best;
    // 1.
    const std::string opp = f->opp_t >= w().clock ? f->opp : "";
    const bool human = w().is_human(r.o);
    // 2. A human's lands are scouted before they are struck.
    if (human && r.t != opp) {
        // Knowledge older than 1500 seconds stops the strike. A scout goes out at most once in 500
        // seconds, and the lord waits meanwhile. A target that is a current opportunity skips
        // this.
        const double intel = w().lv(fid).intel_t;
        if (w().clock - intel > 1500.0) {
            if (f->spy_cd < w().clock) {
                f->spy_cd = w().clock + 500.0;
                send_scout(r.src, r.t, fid);
            }
            return;
        }
    }
    // 3. The mode.
    std::string mode = "attack";
    const std::string pers = f->pers;
    auto of = w().F.find(r.o);
    if (human) {
        const bool enraged = w().opinion(fid) < -55.0;
        bool raze = false;
        // An aggressive or cunning lord razes on 45% of tries, others on 0.3 x 0.45, or 13.5%. The
        // human must be present and past stage 0.4.
        if (enraged && !w().away() && w().stage() > 0.4 &&
            (pers == "aggressive" || pers == "cunning" || roll(0.3)) && roll(0.45))
            raze = true;
        if (raze)
            mode = "raze";
        else if (roll(0.3) || (w().is_site(r.t) && roll(0.5)))
            mode = "raid";
    } else if (of != w().F.end() && of->second.kind == "lord") {
        if (roll(pers == "merchant" ? 0.3 : 0.15)) mode = "raid";
    }
    if (mode == "raze" && (pers == "pious" || pers == "honourable")) mode = "attack";
    // 4.
    if (active == 0 && (_try_prongs(fid, plan, mode) || _try_joint(fid, plan, mode))) return;
    // 5.
    _launch(fid, r.src, r.t, r.units, r.sea, mode);
}

std::string AI::_launch(const std::string& fid, const std::string& src, const std::string& t,
                        const Units& units, bool sea, const std::string& mode) {
    std::string m = mode.empty() ? "attack" : mode;
    // In a shared world a seat can only be raided, so this overrides "attack" and "raze" whatever
    // the caller chose.
    if (w().multi && m != "raid" && _is_seat(t)) m = "raid";
    std::string id;
    {
        ActFor act(g_, fid);
        id = g_.send_army(fid, src, t, units, sea, m);
    }
    // A march that did not set out leaves the timers and the opportunity as they were.
    if (id.empty()) return "";
    Faction* f = lord(fid);
    if (f) {
        // Bolder lords rest less: aggr 0.7 gives 72 to 198 seconds, aggr 0.2 gives 112 to 308.
        f->atk_cd = w().clock + draw(80.0, 220.0) * (1.6 - _pers(fid).aggr);
        f->opp.clear();
    }
    _marched_out(fid, src);
    return id;
}

// Sends up to two parties, each 60% of a garrison, overland to the source nearest the plan's hard
// target. Sources beyond 260 or without a path are passed over.
void AI::_muster(const std::string& fid, const std::string& at, const HardTarget& target,
                 const std::vector<std::pair<double, std::string>>& srcs) {
    int sent = 0;
    const std::size_t n = std::min<std::size_t>(srcs.size(), 4);
    for (std::size_t i = 0; i < n && sent < 2; ++i) {
        const std::string& sid = srcs[i].second;
        if (sid == at || dist(sid, at) > 260.0) continue;
        if (w().region_path(fid, w().place_region(sid), w().place_region(at)).empty()) continue;
        const Units party = _fraction(w().place_gar(sid), 0.6);
        if (party.empty()) continue;
        ActFor act(g_, fid);
        if (!g_.send_army(fid, sid, at, party, false, "move").empty()) ++sent;
    }
    if (sent == 0) return;
    // The target is noted as an opportunity for 900 seconds, which spares _strike the scouting,
    // while attacks pause for 120 seconds.
    Faction* f = lord(fid);
    f->muster_cd = w().clock + 900.0;
    f->opp = target.t;
    f->opp_t = w().clock + 900.0;
    f->atk_cd = w().clock + 120.0;
}

void AI::on_player_march(const std::string& src, const std::string& army_id) {
    _marched_out(w().me, src);
    _allies_march_too(army_id);
}

void AI::_marched_out(const std::string& owner, const std::string& src) {
    if (!w().S.contains(src)) return;
    const Point at = w().place_pos(src);
    for (const std::string& id : lord_ids()) {
        if (id == owner || !alive_lord(id)) continue;
        Faction* f = lord(id);
        // Only lords at war with the marcher react, and pious ones never do.
        if (f->pers == "pious" || w().get_rel(id, owner) != "war") continue;
        bool sees = false;
        for (const auto& sid : w().settlements_of(id)) {
            const Point p = w().place_pos(sid);
            if (std::hypot(p[0] - at[0], p[1] - at[1]) <= w().vision_of(sid) + 60.0) {
                sees = true;
                break;
            }
        }
        if (!sees) continue;
        f->opp = src;
        f->opp_t = w().clock + 240.0;
        // The minimum can only bring the next think forward, never delay it.
        f->ai_t = std::min(f->ai_t, draw(3.0, 9.0));
        if (w().is_human(owner)) {
            // Lifts any remaining attack pause. Against a human this holds for each nature that
            // gets this far, and the knowledge is marked fresh within that human's view, so
            // _strike need not scout first.
            f->atk_cd = std::min(f->atk_cd, w().clock);
            SeeAs as(g_, owner);
            g_.lv(id).intel_t = w().clock;
        } else if (f->pers == "cunning" || f->pers == "aggressive") {
            f->atk_cd = std::min(f->atk_cd, w().clock);
        }
    }
}

void AI::_fought_at(const std::string& t) {
    auto s = w().S.find(t);
    if (s == w().S.end() || s->second.ruin) return;
    // The fight must be recent; the allowance grows with the last step, so that long steps do not
    // miss it. A step of 0.5 gives 31.5 seconds.
    if (w().clock - s->second.hit_t > 30.0 + 3.0 * _dt_last) return;
    const std::string o = s->second.owner;
    const bool human = w().is_human(o);
    if (human) {
        SeeAs as(g_, o);
        if (w().age() < Game::PLAYER_GRACE || w().away() || w().stage() < 0.15) return;
    }
    auto of = w().F.find(o);
    const bool lordly = human || (of != w().F.end() && of->second.kind == "lord");
    const Point at = w().place_pos(t);
    for (const std::string& id : lord_ids()) {
        if (id == o || !alive_lord(id)) continue;
        Faction* f = lord(id);
        // Unlike _marched_out, this leaves an opportunity that is still running in place.
        if (f->pers == "pious" || f->opp_t >= w().clock) continue;
        // War is required only when a human or a lord owns the place; other owners' places tempt
        // any lord in sight.
        if (lordly && w().get_rel(id, o) != "war") continue;
        bool sees = false;
        for (const auto& sid : w().settlements_of(id)) {
            const Point p = w().place_pos(sid);
            if (std::hypot(p[0] - at[0], p[1] - at[1]) <= w().vision_of(sid) + 60.0) {
                sees = true;
                break;
            }
        }
        if (!sees) continue;
        f->opp = t;
        f->opp_t = w().clock + 240.0;
        f->ai_t = std::min(f->ai_t, draw(4.0, 12.0));
        if (f->pers == "cunning" || f->pers == "aggressive") f->atk_cd = std::min(f->atk_cd, w().clock);
    }
}

} // namespace zz
