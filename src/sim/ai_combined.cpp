// Combined marches: timed orders, two marches timed to arrive together, two-pronged attacks,
// joint marches with a friendly lord, allies marching with a human's attack, and feints.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "sim/ai.h"

namespace zz {

namespace {

// A human is recognised before the faction table is searched, so the answer is "human" whatever
// kind the table holds. An owner with no entry there gives an empty string, which callers testing
// for "lord" or "human" treat as no target.
std::string owner_kind(const Game& g, const std::string& o) {
    if (g.is_human(o)) return "human";
    auto it = g.F.find(o);
    return it == g.F.end() ? "" : it->second.kind;
}

} // namespace

// Holds at most four waiting orders for a lord. A fifth, or one for an unknown lord, is dropped
// and the caller gets no sign of it.
void AI::_order(const std::string& fid, const TimedOrder& order) {
    Faction* f = lord(fid);
    if (f && f->orders.size() < 4) f->orders.push_back(order);
}

// Makes two marches arrive at about the same moment by sending the slower one now and writing the
// quicker one down as a "go" order. The two marches may belong to one lord or to two. With ta =
// 100 and tb = 160, b leaves at once and a leaves 60 later, so both arrive 160 from now.
bool AI::_together(const std::string& fa, const Rating& pa, const std::string& ma, const std::string& fb,
                   const Rating& pb, const std::string& mb, const std::string& why) {
    (void)why; // the reason is kept for the record only
    const double ta = _march_time(pa.src, pa.t, pa.units, pa.sea);
    const double tb = _march_time(pb.src, pb.t, pb.units, pb.sea);
    // On a tie the first march stays the one launched now, and the second gets an order due at
    // once.
    const bool swap = tb > ta;
    const std::string& f1 = swap ? fb : fa;
    const Rating& p1 = swap ? pb : pa;
    const std::string& m1 = swap ? mb : ma;
    const std::string& f2 = swap ? fa : fb;
    const Rating& p2 = swap ? pa : pb;
    const std::string& m2 = swap ? ma : mb;
    // The launch must come before the order is written. If it fails, nothing has been queued and
    // the other army doesn't march alone.
    if (_launch(f1, p1.src, p1.t, p1.units, p1.sea, m1).empty()) return false;
    TimedOrder o;
    o.k = "go";
    o.src = p2.src;
    o.t = p2.t;
    o.mode = m2;
    o.at = w().clock + std::fabs(ta - tb);
    // The order may still be carried out up to 90 after its due time, so a short delay doesn't
    // cancel it.
    o.until = o.at + 90.0;
    _order(f2, o);
    return true;
}

// Adds a second attack from another settlement against the same owner as the plan's best target.
// It returns false when no pair was launched, and the plan's single attack is then still unspent.
bool AI::_try_prongs(const std::string& fid, const Plan& plan, const std::string& mode) {
    const Rating& r = plan.best;
    if (era() < 2 || r.sea) return false;
    const std::string k = owner_kind(w(), r.o);
    if (k != "lord" && k != "human") return false;
    if (k == "human" && _gentle(r.o, 0.45)) return false;
    const std::string pers = lord(fid)->pers;
    const double chance = pers == "aggressive"   ? 0.75
                          : pers == "cunning"    ? 0.6
                          : pers == "honourable" ? 0.45
                                                 : 0.3;
    // The roll comes after the cheaper refusals, so those draw no random number. Moving it would
    // change the sequence of later rolls.
    if (!(g_.rng.randf() < chance)) return false;
    const Rating* second = nullptr;
    const Point at = w().place_pos(r.t);
    for (const auto& alt : plan.alts) {
        // The second prong needs its own source and its own target, the same enemy and a land
        // route. Sharing the source would draw both parties from one garrison.
        if (alt.src == r.src || alt.t == r.t || alt.o != r.o || alt.sea) continue;
        const Point p = w().place_pos(alt.t);
        if (std::hypot(p[0] - at[0], p[1] - at[1]) > 170.0) continue;
        // Among the targets within 170 of the first, the highest score wins, and on equal scores
        // the earlier one stays. The pointer refers into plan.alts, which outlives this call.
        if (!second || alt.s > second->s) second = &alt;
    }
    if (!second) return false;
    return _together(fid, r, mode, fid, *second, "attack", "prong");
}

// Decides whether two lords would fight side by side. An alliance is enough and a war rules it
// out; otherwise each must hold an opinion of at least 5 of the other. Opinions of 8 and 4 fail,
// and a missing opinion counts as 0.
bool AI::_stands_with(const std::string& a, const std::string& b) const {
    const std::string rel = w().get_rel(a, b);
    if (rel == "alliance") return true;
    if (rel == "war") return false;
    const Faction* fa = lord(a);
    const Faction* fb = lord(b);
    if (!fa || !fb) return false;
    auto ab = fa->aop.find(b);
    auto ba = fb->aop.find(a);
    return (ab == fa->aop.end() ? 0.0 : ab->second) >= 5.0 && (ba == fb->aop.end() ? 0.0 : ba->second) >= 5.0;
}

// Looks for another lord already at war with the target's owner who will strike a second place
// near the same spot. The partner gets its own plan, and _together matches the two arrival times.
bool AI::_try_joint(const std::string& fid, const Plan& plan, const std::string& mode) {
    const Rating& r = plan.best;
    if (era() < 2 || r.sea || !(g_.rng.randf() < 0.6)) return false;
    const std::string k = owner_kind(w(), r.o);
    if (k != "lord" && k != "human") return false;
    if (k == "human" && _gentle(r.o, 0.45)) return false;
    int asked = 0;
    for (const std::string_view idv : Defs::LORD_IDS) {
        // Counts the lords for whom a plan was worked out, not those passed over by the cheaper
        // checks, so at most two plans are made per call.
        if (asked >= 2) break;
        const std::string id(idv);
        if (id == fid || id == r.o || !alive_lord(id)) continue;
        const Faction* other = lord(id);
        if (w().get_rel(id, r.o) != "war" || !_stands_with(fid, id)) continue;
        // A partner must have no orders waiting, which also guarantees room in its list should
        // _together queue its march.
        if (!_humans_with(id, "vassal").empty() || !other->orders.empty()) continue;
        if (w().clock < other->joint_cd || w().clock < other->warn_t) continue;
        ++asked;
        IdMap<bool> skip;
        skip[r.t] = true;
        const Plan theirs = _plan(id, w().settlements_of(id), r.o, w().place_pos(r.t), 240.0, skip);
        if (!theirs.best.valid || theirs.best.sea) continue;
        // The wait of 600 is set before the launch, so it holds even if the launch then fails. A
        // failed launch also ends the search instead of trying the next lord.
        lord(id)->joint_cd = w().clock + 600.0;
        if (!_together(fid, r, mode, id, theirs.best, "attack", "ally")) return false;
        const std::string against = w().is_human(r.o) ? "you" : w().who(r.o);
        g_.add_log(Names::in_text(lord(fid)->name, true) + " and " + Names::in_text(lord(id)->name) +
                       " march together against " + against + ".",
                   "war", r.t);
        return true;
    }
    return false;
}

// Lets one computer ally of the human join an attack that is already under way. The human's army
// is only read; the ally's march is timed around it.
void AI::_allies_march_too(const std::string& aid) {
    if (era() < 1) return;
    auto a = w().A.find(aid);
    if (a == w().A.end()) return;
    const std::string t = a->second.target;
    const std::string o = w().place_owner(t);
    const std::string h = w().me;
    if (!alive_lord(o) || w().get_rel(o, h) != "war") return;
    const double eta = w().army_eta(aid) * w().pace;
    for (const std::string& id : lord_ids()) {
        if (id == o || !alive_lord(id)) continue;
        const Faction* f = lord(id);
        if (w().get_rel(id, h) != "alliance" || w().get_rel(id, o) != "war") continue;
        if (w().opinion(id) < 0.0 || !f->orders.empty() || w().clock < f->joint_cd) continue;
        IdMap<bool> skip;
        skip[t] = true;
        const Plan plan = _plan(id, w().settlements_of(id), o, w().place_pos(t), 240.0, skip);
        if (!plan.best.valid) continue;
        const double mt = _march_time(plan.best.src, plan.best.t, plan.best.units, plan.best.sea);
        // An ally may arrive up to 90 after the human. With eta = 200, a march of 150 waits 50
        // before leaving, one of 260 leaves at once and arrives 60 late, and one of 300 is passed
        // over.
        if (mt > eta + 90.0) continue;
        lord(id)->joint_cd = w().clock + 600.0;
        TimedOrder ord;
        ord.k = "go";
        ord.src = plan.best.src;
        ord.t = plan.best.t;
        ord.mode = "attack";
        ord.at = w().clock + std::max(0.0, eta - mt);
        ord.until = ord.at + 120.0;
        _order(id, ord);
        const std::string name = Names::in_text(lord(id)->name);
        g_.add_log("Your ally " + name + " will march on " + w().place_name(plan.best.t) +
                       " as you march on " + w().place_name(t) + ".",
                   "good", plan.best.t);
        if (!w().offline_mode)
            g_.toast.emit(Names::in_text(lord(id)->name, true) + " marches with you!", "good");
        // Only the first suitable ally joins; later lords in the list aren't asked.
        return;
    }
}

// Sends a small party at a weaker place near a hard target and leaves a "strike" order for the
// hard target itself.
bool AI::_try_feint(const std::string& fid, const Plan& plan) {
    if (era() < 2 || !plan.hard.any) return false;
    const std::string pers = lord(fid)->pers;
    const double chance = pers == "cunning"      ? 0.8
                          : pers == "aggressive" ? 0.4
                          : pers == "honourable" ? 0.0
                                                 : 0.25;
    if (!(g_.rng.randf() < chance)) return false;
    const HardTarget& hard = plan.hard;
    const std::string o = w().place_owner(hard.t);
    const std::string k = owner_kind(w(), o);
    if (k != "lord" && k != "human") return false;
    if (k == "human" && _gentle(o, 0.45)) return false;
    const double def_speed = w().army_speed(w().place_gar(hard.t));
    std::string decoy, src;
    Units party;
    double party_time = 0.0, decoy_dp = 0.0;
    for (const auto& d : w().places_near(w().place_pos(hard.t), 150.0)) {
        if (d == hard.t || w().is_site(d) || w().is_ruin(d) || w().place_owner(d) != o) continue;
        const double dp = w().defence_power(d);
        // Only a weaker place than the one already chosen is considered, so the search ends on the
        // weakest place that some source can reach with a fitting party.
        if (!decoy.empty() && dp >= decoy_dp) continue;
        for (const auto& [pw, sid] : plan.srcs) {
            // The source meant for the real blow is kept out of the decoy unless it is the only
            // one.
            if (sid == hard.src && plan.srcs.size() > 1) continue;
            if (w().attack_route(fid, sid, d) != "") continue;
            const Units& gar = w().place_gar(sid);
            const double gp = w().army_power(gar, fid);
            const double can = gp * _spare(fid, sid);
            // The party must beat the decoy's defence with some margin and be at least 35% of what
            // the source can spare, but no more than 60%. With gp = 200, a spare share of 0.5 and
            // dp = 20, can is 100 and want is 40, so a fifth of the garrison goes.
            const double want = std::max(1.3 * dp + 14.0, 0.35 * can);
            if (gp < 1.0 || want > 0.6 * can) continue;
            const Units p = _fraction(gar, want / gp);
            if (p.total() < 6) continue;
            const double mt = _march_time(sid, d, p, false);
            // The defenders of the hard target must be able to reach the decoy at least 25 before
            // the party does, or they couldn't be drawn there in time. If they need 50, the
            // party's march must take 75 or more.
            if (dist(hard.t, d) / std::max(def_speed, 0.01) > mt - 25.0) continue;
            decoy = d;
            decoy_dp = dp;
            src = sid;
            party = p;
            party_time = mt;
            break;
        }
    }
    if (decoy.empty()) return false;
    std::string id;
    {
        ActFor act(g_, fid);
        id = g_.send_army(fid, src, decoy, party, false, "attack");
    }
    if (id.empty()) return false;
    // Ties the decoy army to the place it is meant to empty. It can only be done once send_army
    // has returned an id.
    g_.A.at(id).feint = hard.t;
    TimedOrder ord;
    ord.k = "strike";
    ord.src = hard.src;
    ord.t = hard.t;
    ord.mode = "attack";
    // Unlike a "go" order, this one gets no start time here, only an end 45 after the party's
    // expected arrival.
    ord.until = w().clock + party_time + 45.0;
    _order(fid, ord);
    Faction* f = lord(fid);
    f->atk_cd = w().clock + 45.0;
    f->feint_cd = w().clock + 600.0;
    return true;
}

} // namespace zz
