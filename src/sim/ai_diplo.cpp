// War and peace among the lords: declarations on weaker neighbours, truces, bought peace,
// alliances sworn and dropped, and allies called to an attacked lord's side.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "sim/ai.h"
#include "sim/lord_regard.h"

namespace zz {

// Takes 30% of the gold, held between 100 and 700 and cut down to a multiple of ten: 1000 gives
// 300, 415 gives 124.5 and so 120. At the 240 gold that _buy_peace demands, the floor of 100
// applies, so the price stays within the purse there.
int AI::buy_peace_amount(double gold) {
    const double a = std::clamp(gold * 0.3, 100.0, 700.0);
    return static_cast<int>(std::floor(a / 10.0)) * 10;
}

// Same shape as buy_peace_amount with a quarter of the gold and limits of 60 and 600: 500 gives
// 125, cut to 120. With less than 60 gold the result is larger than the purse, so a caller has to
// know the gold first.
int AI::peace_offer_amount(double gold) {
    const double a = std::clamp(gold * 0.25, 60.0, 600.0);
    return static_cast<int>(std::floor(a / 10.0)) * 10;
}

// Answers for whichever human is in view, since it reads w().me; switch the view before calling.
// It gathers the regions near that human's settlements and looks for one of mine among them. A
// human without settlements borders nobody.
bool AI::_borders_player(const std::string& fid, const std::vector<std::string>& mine) const {
    const auto& theirs = w().settlements_of(w().me);
    if (theirs.empty()) return false;
    IdMap<bool> regs;
    for (const auto& sid : theirs) {
        const std::string r = w().place_region(sid);
        for (const auto& n : _near_regions(r))
            regs[n] = true;
    }
    (void)fid;
    for (const auto& sid : mine)
        if (regs.contains(w().place_region(sid))) return true;
    return false;
}

// Looks only through lord_ids(), which is why _call_human_allies finds the human side through
// _humans_with instead.
std::vector<std::string> AI::_allies_of(const std::string& fid) const {
    std::vector<std::string> out;
    for (const std::string& id : lord_ids()) {
        if (id != fid && alive_lord(id) && w().get_rel(fid, id) == "alliance") out.push_back(id);
    }
    return out;
}

// The stain fades 10800 clock units after broken_t, while the count in broken stays and is what
// faithless reports.
bool AI::_stained(const std::string& fid) const {
    const Faction* f = lord(fid);
    return f && f->broken > 0 && w().clock - f->broken_t < 10800.0;
}

int AI::faithless(const std::string& fid) const {
    const Faction* f = lord(fid);
    return f ? f->broken : 0;
}

// The regard asked for is uneven: 12 from fid but only 6 from e, so swapping the arguments can
// change the answer. Each side must have fewer than two allies among the lords, and the two must
// share at least one enemy.
bool AI::_may_ally(const std::string& fid, const std::string& e) {
    if (era() < 1 || _stained(fid) || _stained(e)) return false;
    const Faction* a = lord(fid);
    const Faction* b = lord(e);
    if (!a || !b || aop_of(*a, e) < 12.0 || aop_of(*b, fid) < 6.0) return false;
    if (_allies_of(fid).size() >= 2 || _allies_of(e).size() >= 2) return false;
    const IdMap<bool> ea = _enemies(fid), eb = _enemies(e);
    for (const auto& [x, v] : ea)
        if (eb.contains(x)) return true;
    return false;
}

// Both ids must name existing lords, as both are dereferenced unchecked; _may_ally has tested that
// before the call here.
void AI::_ally(const std::string& fid, const std::string& e) {
    g_.set_rel(fid, e, "alliance");
    add_aop(*lord(fid), e, 10.0);
    add_aop(*lord(e), fid, 10.0);
    g_.add_news(Names::in_text(lord(fid)->name, true) + " and " + Names::in_text(lord(e)->name) +
                    " have sworn an alliance.",
                "diplo");
}

// Works on the list _allies_of returned, so relations changed inside the loop don't disturb it. At
// most two allies join, and one already at war with the aggressor, or allied to it, is passed
// over. A trust of 0.5 gives a chance of 0.35.
void AI::_allies_join(const std::string& victim, const std::string& aggressor) {
    int joined = 0;
    for (const auto& ally : _allies_of(victim)) {
        if (joined >= 2) break;
        if (ally == aggressor) continue;
        const std::string rel = w().get_rel(ally, aggressor);
        if (rel == "war" || rel == "alliance") continue;
        if (!roll(0.7 * _pers(ally).trust)) continue;
        ++joined;
        g_.set_rel(ally, aggressor, "war");
        add_aop(*lord(ally), aggressor, -15.0);
        g_.add_news(Names::in_text(lord(ally)->name, true) + " stands by its ally " +
                        Names::in_text(lord(victim)->name) + " and declares war on " +
                        Names::in_text(lord(aggressor)->name) + "!",
                    "war");
    }
}

// Returns true only once the gold has moved and the truce stands. The buyer needs 240 gold and a
// reason: weariness of 2 or more, or less power than e. Even then half the tries fail.
bool AI::_buy_peace(const std::string& fid, const std::string& e, double my_p, double ep) {
    Faction* f = lord(fid);
    const double gold = f->res.gold();
    if (gold < 240.0 || (f->weary < 2.0 && my_p >= ep) || !(g_.rng.randf() < 0.5)) return false;
    if (lord(e)->pers == "aggressive" && ep > 1.5 * my_p && g_.rng.randf() < 0.5) return false;
    const int amount = buy_peace_amount(gold);
    Goods price;
    price.gold() = amount;
    g_.pay(fid, price);
    g_.gain(e, price);
    g_.set_rel(fid, e, "truce", Var{{"until", w().clock + 2400.0}});
    f = lord(fid);
    f->weary = 0.0;
    g_.add_news(Names::in_text(f->name, true) + " has bought peace from " + Names::in_text(lord(e)->name) +
                    " for " + std::to_string(amount) + " gold.",
                "diplo");
    return true;
}

// Offers are made from the human's own view, so SeeAs must be in place before _make_offer. If the
// switch did not take, the human is skipped.
void AI::_call_human_allies(const std::string& victim, const std::string& aggressor) {
    // Online only the humans who are here to read it are asked.
    for (const auto& h : _humans_with(victim, "alliance")) {
        if (w().multi && !w().online.contains(h)) continue;
        SeeAs as(g_, h);
        if (w().me != h) continue;
        _make_offer(victim, "help", Var{{"enemy", aggressor}});
    }
}

void AI::_war_and_peace(const std::string& fid, const std::vector<std::string>& mine) {
    // 1. The humans first.
    for (const auto& h : _concerned(fid)) {
        const std::string was = _see(h);
        const bool acted = _war_and_peace_human(fid, mine);
        // The view goes back before acted is tested, so leaving early can't strand the game in a
        // human's view.
        g_.see_as(was);
        if (acted) return;
    }
    // 2.
    const double my_p = w().faction_power(fid);
    // Built once from the settlements passed in; the neighbour test below relies on it for the
    // whole pass.
    IdMap<bool> my_regs;
    for (const auto& sid : mine)
        for (const auto& r : _near_regions(w().place_region(sid)))
            my_regs[r] = true;
    const Defs::PersonalityDef& p = _pers(fid);
    const std::string pers = lord(fid)->pers;
    // 3.
    for (const std::string_view idv : Defs::LORD_IDS) {
        const std::string e(idv);
        if (e == fid || !alive_lord(e) || !alive_lord(fid)) continue;
        bool neighbour = false;
        // These ids are regions, not settlements, which is why they can be looked up in my_regs.
        for (const auto& sid : w().regions_of(e))
            if (my_regs.contains(sid)) {
                neighbour = true;
                break;
            }
        if (!neighbour) continue;
        const double aop = aop_of(*lord(fid), e);
        const double ep = std::max(w().faction_power(e), 1.0);
        const std::string rel = w().get_rel(fid, e);
        if (rel == "peace") {
            // An aggr of 0.8 attacks from equal power (1.4 - 0.4 = 1.0) with chance 0.4; an aggr
            // of 0.2 wants 1.3 times the power and has chance 0.1.
            if (aop < 0.0 && my_p > ep * (1.4 - 0.5 * p.aggr) && g_.rng.randf() < 0.5 * p.aggr) {
                // 4. War on a neighbour.
                if (pers == "pious" && ep < 0.5 * my_p) continue;
                // The cunning lord plans before declaring, because without a valid plan it stays
                // at peace. The same plan is launched below, in the same pass.
                Plan plan;
                if (pers == "cunning") {
                    plan = _plan(fid, mine, e, Point{0.0, 0.0}, 0.0, {}, true);
                    if (!plan.best.valid) continue;
                }
                g_.set_rel(fid, e, "war");
                g_.add_news(Names::in_text(lord(fid)->name, true) + " has declared war on " +
                                Names::in_text(lord(e)->name) + "!",
                            "war");
                add_aop(*lord(fid), e, -20.0);
                _call_human_allies(e, fid);
                _allies_join(e, fid);
                if (pers == "cunning")
                    _launch(fid, plan.best.src, plan.best.t, plan.best.units, plan.best.sea, "attack");
                else if (pers == "honourable")
                    lord(fid)->warn_t = w().clock + 240.0;
            } else if (_may_ally(fid, e) && g_.rng.randf() < 0.3) {
                // A failed war roll can't end here, since war needs a regard below 0 and _may_ally
                // at least 12.
                _ally(fid, e);
            }
        } else if (rel == "war") {
            Faction* f = lord(fid);
            // Added for each neighbour at war in each pass, so two wars tire a lord twice as fast.
            f->weary += 0.5;
            if (pers == "merchant" && _buy_peace(fid, e, my_p, ep)) continue;
            f = lord(fid);
            // Either weakness or long weariness will do, at one chance in four. Mercy is weighed
            // only when this fails, and only by a pious lord with more than twice the foe's power.
            const bool badly = (my_p < 0.7 * ep || f->weary > 30.0) && g_.rng.randf() < 0.25;
            const bool mercy = !badly && pers == "pious" && ep < 0.45 * my_p && g_.rng.randf() < 0.4;
            if (badly || mercy) {
                g_.set_rel(fid, e, "truce", Var{{"until", w().clock + 1800.0}});
                lord(fid)->weary = 0.0;
                g_.add_news(Names::in_text(lord(fid)->name, true) + " and " + Names::in_text(lord(e)->name) +
                                " have made peace.",
                            "diplo");
            }
        } else if (rel == "truce" || rel == "alliance") {
            if (_consider_betrayal(fid, e, mine)) return;
            // The pair falls back to peace, not war. With regard below -5, though, the war branch
            // is open to this lord on a later pass.
            if (rel == "alliance" && aop < -5.0) {
                g_.set_rel(fid, e, "peace");
                g_.add_news(Names::in_text(lord(fid)->name, true) + " and " + Names::in_text(lord(e)->name) +
                                " are allies no longer.",
                            "diplo");
            }
        }
    }
}

} // namespace zz
