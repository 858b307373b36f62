// The quest chain: each quest's measure, completing the current quest, and the once-a-second checks.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "core/text_fmt.h"

namespace zz {

// Measures the current quest against the state of the world and pays its reward once the measure
// is reached. The place in the chain is quest_idx in the current profile, so the perspective must
// be on the right lord before any of this runs. quest_progress returns what the lord has and what
// is needed, and _check_quest compares the two, pays and moves the chain on. In single player
// _checks drives this directly; online it hands the gathered time to _humans_tick instead.
const Defs::QuestDef* Game::current_quest() const {
    return Defs::quest(P().quest_idx);
}

Var Game::quest_var(const Defs::QuestDef& q) {
    return Var{{"id", std::string(q.id)},
               {"title", std::string(q.title)},
               {"type", std::string(q.type)},
               {"b", std::string(q.b)},
               {"n", q.n},
               {"r", std::string(q.r)},
               {"c", std::string(q.c)},
               {"text", std::string(q.text)},
               {"rew", q.rew.to_var()},
               {"honour", q.honour}};
}

// Changes nothing, so it can be called at any time to show progress. A type that matches no branch
// gives 0 of 1 and never completes.
std::pair<int, int> Game::quest_progress(const Defs::QuestDef& q) const {
    const std::string_view t = q.type;
    const Profile& p = P();
    // A ruin does not count as held, even while it still has the lord as owner.
    auto held = [&](const std::string& sid) { return owner_of(sid) == me && !is_ruin(sid); };
    auto count = [](std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); };

    if (t == "bld") {
        // The best single settlement counts, not the sum: levels 2 and 3 give 3.
        int best = 0;
        for (const auto& sid : settlements_of(me))
            best = std::max(best, lvl(sid, q.b));
        return {best, q.n};
    }
    if (t == "units") {
        // Men in settlements, at sites and in armies are added in a wider type and capped only at
        // the end, so the sum cannot wrap.
        long long sum = 0;
        for (const auto& sid : settlements_of(me))
            sum += men(place_gar(sid));
        for (const auto& oid : sites_of(me))
            sum += men(place_gar(oid));
        for (const auto& [aid, a] : A)
            if (a.owner == me) sum += men(a.units);
        return {static_cast<int>(std::min<long long>(sum, INT_MAX)), q.n};
    }
    if (t == "regions") return {count(regions_of(me).size()), q.n};
    if (t == "towns") return {count(settlements_of(me).size()), q.n};
    if (t == "sites") return {count(sites_of(me).size()), q.n};
    static constexpr std::pair<std::string_view, std::string_view> DEEDS[] = {
        {"conquer", "conquered"}, {"command", "commanded"}, {"trade", "trades"},
        {"sea", "sea"},           {"cart", "carts"},        {"scout", "scouts"}};
    for (const auto& [type, stat] : DEEDS)
        if (t == type) return {static_cast<int>(p.stats.get(stat)), q.n};
    if (t == "rank") return {p.rank, q.n};
    if (t == "tier") {
        // Starts at 1 because a unit without an entry is Tier 1, as in tier_of.
        int best = 1;
        for (const auto& [kind, tier] : p.tiers)
            best = std::max(best, tier);
        return {best, q.n};
    }
    if (t == "pop" || t == "hap") {
        double sum = 0.0, best = 0.0;
        for (const auto& sid : settlements_of(me)) {
            const Settlement& s = S.at(sid);
            if (std::isfinite(s.pop)) sum += s.pop;
            if (std::isfinite(s.hap)) best = std::max(best, s.hap);
        }
        // Population is added up over all settlements, while happiness takes the best one.
        const double v = t == "pop" ? sum : best;
        // Rounded down, so 99.9 counts as 99 and does not yet meet a need of 100.
        return {static_cast<int>(std::clamp(std::floor(v), 0.0, double(INT_MAX))), q.n};
    }
    if (t == "pact") {
        for (std::string_view lid : Defs::LORD_IDS) {
            // One lord with a fitting relation is enough, and the need is 1 whatever q.n says.
            const std::string rel = get_rel(me, std::string(lid));
            if (rel == "truce" || rel == "alliance" || rel == "vassal") return {1, 1};
        }
        return {0, 1};
    }
    if (t == "hold") return {held(std::string(q.r)) ? 1 : 0, 1};
    if (t == "country") {
        // The need comes from the map instead of q.n: with five main settlements in the country
        // and four held, the result is 4 of 5.
        int have = 0, need = 0;
        for (const auto& [sid, info] : SET) {
            if (!info.main) continue;
            auto r = MAP.find(info.region);
            if (r == MAP.end() || r->second.country != q.c) continue;
            ++need;
            if (held(sid)) ++have;
        }
        return {have, need};
    }
    return {0, 1};
}

// Completes at most one quest per call; the next in the chain is first measured on the next call.
void Game::_check_quest() {
    // The world's own perspective online has no chain.
    if (me.empty() || !F.contains(me)) return;
    const Defs::QuestDef* q = current_quest();
    if (!q) return;
    const auto [have, need] = quest_progress(*q);
    if (have < need) return;

    gain(me, q->rew.goods());
    add_honour(q->honour);
    Profile& p = P();
    // q still points at the finished quest after this step, so the log and the signal below name
    // the right one. A negative index counts as 0 and becomes 1.
    p.quest_idx = std::max(p.quest_idx, 0) + 1;
    add_log("Quest complete: " + ended(std::string(q->title)) + " Reward: " + Defs::res_str(q->rew), "good");
    // During catch-up the news goes into the report and quest_done is not emitted.
    if (offline_mode) {
        if (auto news = offline_report.find("news"); news != offline_report.end() && news->is_array())
            news->push_back("Quest complete: " + std::string(q->title));
    } else {
        quest_done.emit(quest_var(*q));
    }
}

void Game::_checks() {
    if (multi) {
        _auto_found();
        _humans_tick(_hum_t);
        // Zeroed after the tick has received it, so no stretch of time is counted twice.
        _hum_t = 0.0;
        return;
    }
    _check_quest();
    _auto_found();
    if (!_crown_checks()) return; // a lost crown ends the game
    // The daily check is left out during catch-up.
    if (!offline_mode) check_daily();
}

} // namespace zz
