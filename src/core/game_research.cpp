// Research orders: a human lord drills a unit kind to its next tier or studies the next level of
// a research, hosted by one of his settlements; the queue tick completes the work.
#include <algorithm>
#include <cmath>

#include "core/defs_buildings.h"
#include "core/defs_formulas.h"
#include "core/defs_research.h"
#include "core/defs_units.h"
#include "core/game.h"

namespace zz {

namespace {

constexpr const char* kCannot = "That cannot be done.";

bool is_whole(double v) {
    return std::isfinite(v) && v == std::floor(v);
}

// A kind and id the research tab can name: a unit kind for "tier", a row of TECH for "tech".
bool known(const std::string& k, const std::string& id) {
    if (k == "tier") return Defs::unit(id) != nullptr;
    if (k == "tech") return Defs::tech(id) != nullptr;
    return false;
}

std::string needs_here(std::string_view b, int l) {
    const Defs::BuildingDef* def = Defs::building(b);
    return "Needs " + std::string(def ? def->name : b) + " level " + std::to_string(l) + " here.";
}

bool queued(const Settlement& s, const std::string& k, const std::string& id) {
    return std::any_of(s.rq.begin(), s.rq.end(),
                       [&](const ResearchOrder& o) { return o.k == k && o.id == id; });
}

// The current lord's tier of a unit kind (1 when never drilled) and level of a study (0 when never
// researched).
int tier_now(const Profile& p, const std::string& u) {
    auto it = p.tiers.find(u);
    return it == p.tiers.end() ? 1 : it->second;
}

int level_now(const Profile& p, const std::string& id) {
    auto it = p.tech.find(id);
    return it == p.tech.end() ? 0 : it->second;
}

} // namespace

std::string Game::research_check(const std::string& sid, const std::string& k, const std::string& id) const {
    auto it = S.find(sid);
    if (it == S.end() || it->second.ruin || !known(k, id)) return kCannot;
    const Settlement& s = it->second;
    if (queued(s, k, id)) return "Already being researched.";
    for (const auto& other : settlements_of(me))
        if (other != sid && queued(S.at(other), k, id))
            return "Already being researched at " + sname(other) + ".";
    if (s.rq.size() >= RESEARCH_QUEUE_MAX) return "Scholars are busy (2 at once).";

    if (k == "tier") {
        const int t = tier_now(P(), id) + 1;
        if (t > Defs::MAX_TIER) return "Already at Tier " + Defs::roman(Defs::MAX_TIER) + "!";
        const Defs::UnitDef* u = Defs::unit(id);
        if (u->b.empty()) return "These men cannot be drilled to a higher tier.";
        const int need = (2 * t + 2) / 3; // ceil(t x 2 / 3)
        if (lvl(sid, u->b) < need) return needs_here(u->b, need);
        if (u->rank > P().rank) return "Requires a higher rank.";
    } else {
        const Defs::TechDef* t = Defs::tech(id);
        const int l = level_now(P(), id) + 1;
        if (l > t->max) return "Fully researched.";
        const int need = (l + 1) / 2; // ceil(l / 2)
        if (lvl(sid, t->b) < need) return needs_here(t->b, need);
    }
    return "";
}

Goods Game::research_cost(const std::string& k, const std::string& id) const {
    if (k == "tier") return Defs::tier_cost(id, tier_now(P(), id) + 1).goods();
    if (k == "tech") return Defs::tech_cost(id, level_now(P(), id) + 1).goods();
    return {};
}

double Game::research_time(const std::string& k, const std::string& id) const {
    if (k == "tier") return Defs::unit(id) ? Defs::tier_time(tier_now(P(), id) + 1) : 0.0;
    if (k == "tech") return Defs::tech_time(id, level_now(P(), id) + 1);
    return 0.0;
}

std::string Game::start_research(const std::string& sid, const std::string& k, const std::string& id) {
    if (_sent("start_research", sid, k, id)) return _ans(std::string());
    // Levels belong to a human lord's profile: no one else researches.
    if (!_acts_on(sid) || !is_human(actor()) || !known(k, id)) return kCannot;
    if (std::string why = research_check(sid, k, id); !why.empty()) return why;

    const Goods cost = research_cost(k, id);
    if (cost.empty() || !can_pay(sid, cost)) return "Not enough resources here.";
    pay_at(sid, cost);
    const int l = k == "tier" ? tier_now(P(), id) + 1 : level_now(P(), id) + 1;
    const double time = research_time(k, id);
    S.at(sid).rq.push_back(ResearchOrder{k, id, l, time, time, cost});
    _mark_busy(sid);
    play("build");
    region_changed.emit(sid);
    return "";
}

void Game::cancel_research(const std::string& sid, double idx) {
    if (_sent("cancel_research", sid, idx)) return;
    if (!_acts_on(sid)) return;
    std::vector<ResearchOrder>& rq = S.at(sid).rq;
    if (!is_whole(idx) || idx < 0 || idx >= static_cast<double>(rq.size())) return;
    const ResearchOrder job = rq[static_cast<std::size_t>(idx)];
    rq.erase(rq.begin() + static_cast<std::ptrdiff_t>(idx));
    gain_at(sid, job.cost * 0.75);
    region_changed.emit(sid);
}

} // namespace zz
