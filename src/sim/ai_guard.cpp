// Guarding and valuing: reinforcing threatened places, balancing garrisons, whom a lord may
// attack, what a place is worth to it, and the rating of one target from one source.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

// The last share of a garrison worked out, kept by value: a plan rates every candidate of one
// source with the same garrison and share, and the share is a pure reading of the two.
struct ShareMemo {
    // Tells a filled memo from the default values, which could otherwise match an empty garrison
    // with a share of 0.
    bool set = false;
    Units g;
    double frac = 0.0;
    Units out;
};

bool attack_mode(const std::string& m) {
    return m == "attack" || m == "raid" || m == "raze";
}

// Any other tier, unknown ones included, counts as 0. _value multiplies this by 1.5, so a capital
// adds 4.5.
int tier_idx(const std::string& t) {
    if (t == "town") return 1;
    if (t == "city") return 2;
    if (t == "capital") return 3;
    return 0;
}

} // namespace

// For each threatened settlement or site, works out the missing strength and draws it from the
// nearest quiet settlements until the gap is closed. Sites can receive help but don't send any, as
// supporters come from mine alone.
void AI::_defend(const std::string& fid, const std::vector<std::string>& mine) {
    const Defs::PersonalityDef& p = _pers(fid);
    std::vector<std::string> places = mine;
    for (const auto& oid : w().sites_of(fid))
        places.push_back(oid);
    for (const auto& pid : places) {
        const double threat = _threat(pid, fid);
        if (threat <= 0.0) continue;
        // Time until the first hostile army arrives. It stays at 9999 when the threat has no
        // attacking army bound for this place, and then no helper counts as too late.
        double left = 9999.0;
        for (const auto& [aid, a] : w().A) {
            if (a.target != pid || !attack_mode(a.mode) || a.owner == fid) continue;
            left = std::min(left, w().army_eta(aid) * w().pace);
            auto of = w().F.find(a.owner);
            // Remembers who is attacking, which _is_foe later reads and _need answers with a lower
            // bar. Raiders are left out; with several attackers the last one walked stays on
            // record.
            if (of != w().F.end() && of->second.kind != "raider") {
                Faction* f = lord(fid);
                f->foe = a.owner;
                f->foe_t = w().clock;
            }
        }
        const bool site = w().is_site(pid);
        const double have = site ? w().army_power(w().place_gar(pid), fid) : w().defence_power(pid);
        // A threat of 100 against 80 at hand leaves 40 to find, since the aim is a fifth more than
        // the threat.
        double need = 1.2 * threat - have;
        if (need <= 0.0) continue;
        // Men sent to a walled place count for more there, so the party is divided by this when
        // sized and multiplied by it when booked against need.
        const double wall = site ? 1.0 : _wall_mult(pid);
        std::vector<std::pair<double, std::string>> sup;
        for (const auto& sid : mine) {
            if (sid == pid) continue;
            const double d = dist(sid, pid);
            if (d <= 160.0) sup.emplace_back(d, sid);
        }
        // Nearest first; the stable sort keeps the order of mine among equal distances.
        std::stable_sort(sup.begin(), sup.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [d, sid] : sup) {
            if (need <= 0.0) break;
            // A supporter that is itself threatened keeps its men.
            if (w().is_ruin(sid) || w().place_owner(sid) != fid || _threat(sid, fid) > 0.0) continue;
            const Units gar = w().S.at(sid).gar;
            const double gp = w().army_power(gar, fid);
            if (gp < 12.0) continue;
            // Skips help that would arrive after the first attacker.
            if (d / w().army_speed(gar) > left) continue;
            // Fear decides how much of the spare share may go. With a spare of 0.8, fear 0.5
            // allows 0.5 + 0.3 * 0.6 = 0.68, and fear of about 0.83 or more allows the whole 0.8.
            const double most = 0.5 + (_spare(fid, sid) - 0.5) * std::clamp(1.2 * p.fear, 0.0, 1.0);
            // For need 40, wall 1.25 and garrison power 100 this is 40 * 1.15 / 1.25 / 100 =
            // 0.368. The lower bound is itself capped by most, because std::clamp requires low not
            // to exceed high.
            const double frac = std::clamp(need * 1.15 / wall / gp, std::min(0.15, most), most);
            const Units party = _fraction(gar, frac);
            if (party.empty()) continue;
            ActFor act(g_, fid);
            // A non-empty answer counts as an army sent; only then does the need shrink.
            if (!g_.send_army(fid, sid, pid, party, false, "move").empty())
                need -= w().army_power(party, fid) * wall;
        }
    }
}

// Moves men in quiet times from one well-held settlement to the one that falls shortest of its
// danger. At most one party leaves per call.
void AI::_balance(const std::string& fid, const std::vector<std::string>& mine) {
    Faction* f = lord(fid);
    if (!f || mine.size() < 2 || w().clock < f->bal_cd) return;
    // Set before any search, so a call that finds nothing to do also waits 45 to 80.
    f->bal_cd = w().clock + draw(45.0, 80.0);
    std::vector<std::string> pool = mine;
    // Larger realms are judged on nine settlements drawn at random without repeats, which bounds
    // the work of a call.
    if (pool.size() > 9) {
        std::vector<std::string> pick;
        while (pick.size() < 9) {
            const std::size_t i = g_.rng.index(pool.size());
            pick.push_back(pool[i]);
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
        }
        pool = std::move(pick);
    }
    std::vector<double> want(pool.size()), have(pool.size());
    std::string worst;
    // Starts at the smallest shortfall worth acting on and rises to the worst found.
    double short_by = 14.0;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const Point d = _danger(fid, pool[i]);
        // Dangers of 100 and 50 ask for 85 + 6 = 91; a place holding 70 is then 21 short.
        want[i] = 0.85 * d[0] + 0.12 * d[1];
        have[i] = w().defence_power(pool[i]);
        if (want[i] - have[i] > short_by) {
            short_by = want[i] - have[i];
            worst = pool[i];
        }
    }
    if (worst.empty()) return;
    std::string donor;
    double best_free = 12.0;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const std::string& sid = pool[i];
        // A donor must be unthreatened and need no more than 70% of what it has, so helping one
        // place doesn't make the next weak one.
        if (sid == worst || _threat(sid, fid) > 0.0 || want[i] > 0.7 * have[i]) continue;
        if (dist(sid, worst) > 320.0) continue;
        const double free = w().army_power(w().S.at(sid).gar, fid) * _spare(fid, sid);
        if (free > best_free) {
            best_free = free;
            donor = sid;
        }
    }
    if (donor.empty() || w().region_path(fid, w().place_region(donor), w().place_region(worst)).empty())
        return;
    const Units gar = w().S.at(donor).gar;
    const double gp = std::max(w().army_power(gar, fid), 1.0);
    // A shortfall of 30 behind a wall factor of 1.5, from a garrison of power 100, takes 30 * 1.1
    // / 1.5 / 100 = 0.22. The donor's spare share is the ceiling, even over the floor of 0.1.
    const double frac = std::min(_spare(fid, donor), std::max(0.1, short_by * 1.1 / _wall_mult(worst) / gp));
    const Units party = _fraction(gar, frac);
    if (party.total() < 5) return;
    ActFor act(g_, fid);
    g_.send_army(fid, donor, worst, party, false, "move");
}

// Free holders and raiders may be attacked without a war. The grace of a young human is tested
// before the relation, so it holds even during war.
bool AI::_may_attack(const std::string& fid, const std::string& o) const {
    if (o.empty() || o == fid) return false;
    auto of = w().F.find(o);
    if (o == "free" || (of != w().F.end() && (of->second.kind == "free" || of->second.kind == "raider")))
        return true;
    if (_young(o)) return false;
    return w().get_rel(fid, o) == "war";
}

// Needs SeeAs because away() and stage() answer for the human in view.
bool AI::_gentle(const std::string& o, double st_min) {
    if (!w().is_human(o)) return false;
    SeeAs as(g_, o);
    return w().away() || w().stage() < st_min;
}

bool AI::_young(const std::string& h) const {
    if (!w().is_human(h)) return false;
    const Profile& p = w()._pf(h);
    // A profile without an age of its own is measured by the world clock.
    const double age = p.age ? *p.age : w().clock;
    return age < Game::PLAYER_GRACE;
}

// Seats exist only in a multiplayer game. The human test comes first so that a profile is asked
// for only when a human owns the place.
bool AI::_is_seat(const std::string& t) const {
    if (!w().multi) return false;
    const std::string o = w().place_owner(t);
    return w().is_human(o) && w()._pf(o).seat == t;
}

bool AI::_shielded(const std::string& t) const {
    return _is_seat(t) && w()._pf(w().place_owner(t)).shield_t > w().clock;
}

// Worth of a place before risk and distance, which _rate_v applies. A settlement of 200 people
// that is a main town gives 1 + 2 + 1.5 + 1.5 = 6, before trade and culture. An unknown settlement
// is worth 1.
double AI::_value(const std::string& fid, const std::string& pid) const {
    if (w().is_site(pid)) {
        double v = 1.2;
        if (auto o = w().O.find(pid); o != w().O.end()) {
            double store = 0.0;
            for (std::size_t i = 0; i < Goods::N; ++i)
                store += o->second.store[i];
            v += store / 300.0;
        }
        v += 0.5 * w().SITES.at(pid).rich;
        if (is_vein(pid) && !vein_spent(pid)) {
            auto o = w().O.find(pid);
            // A vein with 800 left adds 3 + 2 = 5; one with no record yet adds just the 3.
            v += 3.0 + (o == w().O.end() ? 0.0 : o->second.left) / 400.0;
        }
        return v;
    }
    auto s = w().S.find(pid);
    auto set = w().SET.find(pid);
    if (s == w().S.end() || set == w().SET.end()) return 1.0;
    double v = 1.0 + s->second.pop / 100.0 + 1.5 * tier_idx(set->second.tier);
    if (set->second.main) v += 1.5;
    if (auto r = w().MAP.find(set->second.region); r != w().MAP.end()) {
        const auto& tags = r->second.tags;
        if (std::find(tags.begin(), tags.end(), "trade") != tags.end()) v += 0.8;
    }
    const Faction* f = lord(fid);
    if (f && pid == "london" && f->cult == "english") v += 6.0;
    if (f && set->second.culture == f->cult) v += 1.0;
    return v;
}

// The ratio an attack must reach. The cap of 1.2 for a foe comes before the factors, so walls and
// stage still raise it: walls 2 and a human at stage 0 give 1.2 * 1.12 * 1.5 = 2.016.
double AI::_need(const std::string& fid, const std::string& t) {
    const Faction* f = lord(fid);
    double need = NEED(f ? f->pers : "");
    const std::string o = w().place_owner(t);
    if (_is_foe(fid, o)) need = std::min(need, 1.2);
    if (auto s = w().S.find(t); s != w().S.end()) {
        need *= 1.0 + 0.06 * s->second.walls;
        if (w().is_human(o) && s->second.walls == 1) need *= 1.3;
    }
    if (w().is_human(o)) {
        const double st = _stage_of(o);
        need *= 1.5 - 0.5 * std::clamp(st, 0.0, 1.0);
    }
    return need;
}

// The grudge that _defend records lasts 900. A human must also have reached stage 0.15, so a
// beginner isn't hunted for an early raid.
bool AI::_is_foe(const std::string& fid, const std::string& o) {
    const Faction* f = lord(fid);
    if (!f || o.empty() || f->foe != o || w().clock - f->foe_t > 900.0) return false;
    if (w().is_human(o)) return _stage_of(o) >= 0.15;
    return true;
}

// Gathers what depends on the source alone, so many targets can be rated from it without repeating
// the work. It is a snapshot and goes stale once the garrison changes.
SourceCtx AI::_src_ctx(const std::string& fid, const std::string& src) {
    SourceCtx c;
    c.src = src;
    c.g = w().place_gar(src);
    c.gp = w().army_power(c.g, fid);
    c.spare = _spare(fid, src);
    for (const auto& [k, n] : c.g)
        if (const Defs::UnitDef* d = Defs::unit(k); d && d->cls == "siege" && n > 0) c.siege = true;
    auto set = w().SET.find(src);
    const bool main = set != w().SET.end() && set->second.main;
    const double reserve = (main ? 16.0 : 8.0) * (_is_border(fid, src) ? 1.6 : 1.0);
    // A main border settlement holds back 16 * 1.6 = 25.6, so power 100 leaves 75 - 25.6 = 49.4. A
    // small garrison can go below zero, which then fails the strength check against a human.
    c.old = c.gp * 0.75 - reserve;
    return c;
}

// The way into _rate_v. In multiplayer it turns away shielded seats and, for a human's place,
// takes that human's view first, because warn_t, stage and away are read through it.
Rating AI::_rate(const std::string& fid, const SourceCtx& sc, const std::string& t, bool as_war) {
    if (!w().multi) return _rate_v(fid, sc, t, as_war);
    const std::string o = w().place_owner(t);
    if (_shielded(t)) return {};
    if (!w().is_human(o)) return _rate_v(fid, sc, t, as_war);
    SeeAs as(g_, o);
    if (w().clock < w().lv(fid).warn_t) return {};
    return _rate_v(fid, sc, t, as_war);
}

// Early returns leave valid unset, meaning no attack to consider at all. A rating that gets
// through but is too weak comes back valid with ok false.
Rating AI::_rate_v(const std::string& fid, const SourceCtx& sc, const std::string& t, bool as_war) {
    Rating r;
    // 1.
    const bool site = w().is_site(t);
    if (!site) {
        auto s = w().S.find(t);
        if (s == w().S.end() || s->second.ruin) return r;
    }
    const std::string o = w().place_owner(t);
    if (o.empty() || o == fid) return r;
    const bool human = w().is_human(o);
    // 2.
    if (!_may_attack(fid, o)) {
        // as_war weighs a target as though war were already declared, but a human's grace period
        // still holds.
        if (!as_war) return r;
        if (human) {
            const double age = w().age();
            if (age < Game::PLAYER_GRACE || _young(o)) return r;
        }
    }
    // 3.
    const std::string route = w().attack_route(fid, sc.src, t);
    if (std::string_view(route) == "no") return r;
    const bool sea = std::string_view(route) == "sea";
    if (sea && !w().sea_reachable(sc.src, t)) return r;
    // 4.
    const double st = w().stage();
    // Stands for never hit, so that the time since the last hit comes out long.
    double hit_t = -9999.0;
    if (site) {
        if (auto it = w().O.find(t); it != w().O.end()) hit_t = it->second.hit_t;
    } else {
        hit_t = w().S.at(t).hit_t;
    }
    const double hit = w().clock - hit_t;
    const bool foe = _is_foe(fid, o);
    const Defs::PersonalityDef& p = _pers(fid);
    const Faction* me = lord(fid);
    const std::string pers = me ? me->pers : "";
    // 5.
    auto of = w().F.find(o);
    const bool lordly = human || (of != w().F.end() && std::string_view(of->second.kind) == "lord");
    // Piety spares a lord or human who was hit within 600 or has less than 45% of the attacker's
    // power, unless that one is a recent foe.
    if (std::string_view(pers) == "pious" && lordly && !foe &&
        (hit < 600.0 || w().faction_power(o) < 0.45 * w().faction_power(fid)))
        return r;
    // 6.
    double share = sc.spare;
    if (human) share = std::min(share, 0.75);
    static thread_local ShareMemo memo;
    // Both garrison and share must match; comparing the garrison by value catches men lost or
    // gained since the last rating.
    if (!memo.set || memo.frac != share || !(memo.g == sc.g)) {
        memo.out = _fraction(sc.g, share);
        memo.g = sc.g;
        memo.frac = share;
        memo.set = true;
    }
    // A copy, as the steps below may trim the party and the memo must keep the full one.
    Units units = memo.out;
    if (sea) {
        const int cap = w().ship_capacity(sc.src);
        // Cuts the share by 15% a time until the men fit the ships. The lowered share is kept,
        // because step 9 uses it as its ceiling.
        while (units.total() > cap && share > 0.05) {
            share *= 0.85;
            units = _fraction(sc.g, share);
        }
    }
    if (units.empty()) return r;
    // 7.
    Assessment as = _assess(fid, units, t, sea);
    const double need = _need(fid, t);
    bool ok = as.ratio >= need;
    // 8. Against a human, the present strength too.
    if (human) {
        double def = 0.0;
        if (site) {
            auto it = w().O.find(t);
            if (it != w().O.end())
                def = w().army_power(it->second.gar, o) * (1.0 + 0.12 * it->second.lvl) +
                      0.5 * it->second.workers;
        } else {
            def = w().defence_power(t);
        }
        // With aggr 0.6 the margin is 1.3. Walls of 2 without siege engines make it 1.755, and a
        // human at stage 1 brings that to about 1.58.
        double margin = 1.6 - 0.5 * p.aggr;
        if (!site && w().S.at(t).walls >= 2 && !sc.siege) margin *= 1.35;
        margin *= 1.5 - 0.6 * std::clamp(st, 0.0, 1.0);
        double avail = sc.old;
        // By sea only the part that fits aboard counts: 49.4 with room for 20 of 40 men is 24.7.
        if (sea) avail = std::min(avail, sc.old * w().ship_capacity(sc.src) / std::max(sc.g.total(), 1));
        // This check can only withdraw an ok, never grant one.
        if (avail < def * margin) ok = false;
    }
    // 9. An overwhelming attack sends no more than it needs.
    if (ok && as.ratio > 3.0) {
        const int least = site ? 8 : static_cast<int>(1.25 * TIER_MEN(w().SET.at(t).tier));
        // Scales towards a ratio of 3: a share of 0.8 at ratio 6 becomes 0.4. If that yields too
        // few men the loop grows it by 1.4 a step, up to the original share.
        double frac = std::max(share * 3.0 / as.ratio, 0.08);
        Units party = _fraction(sc.g, frac);
        while (party.total() < least && frac < share) {
            frac = std::min(frac * 1.4, share);
            party = _fraction(sc.g, frac);
        }
        if (party.total() < units.total()) {
            const Assessment pa = _assess(fid, party, t, sea);
            // The smaller party is assessed afresh and taken only if it still wins clearly: a need
            // of 1.2 asks for 2.2, a need of 2 asks for 3.
            if (pa.ratio >= std::max(1.5 * need, 2.2)) {
                units = party;
                as = pa;
            }
        }
    }
    // 10.
    double score = _value(fid, t) / (as.dp + 20.0);
    if (human) {
        // With aggr 0.5 and stage 0.5 this is 1.0 * 0.9, so humans further on draw more attacks;
        // one who is away draws about a third.
        score *= (0.5 + p.aggr) * (0.6 + 0.6 * st);
        if (w().away()) score *= 0.35;
    }
    if (me && pers != "pious" && me->opp == t && me->opp_t >= w().clock) score *= 2.5;
    if (!site) {
        const Settlement& s = w().S.at(t);
        // A place lost to conquest less than 5400 ago is worth more to the lord who held it
        // before.
        if (s.prev == fid && w().clock - s.conq < 5400.0) score *= 1.8;
    }
    if (site) score *= 0.8;
    if (sea) score *= 0.7;
    // At a distance of 400 the score is halved.
    score *= 1.0 / (1.0 + dist(sc.src, t) / 400.0);
    if (hit < 420.0 && (!human || st >= 0.15)) score *= pers == "cunning" ? 2.0 : 1.4;
    if (foe) score *= pers == "defensive" ? 3.0 : 1.6;
    // 11.
    r.hard = !ok && !site && !sea && as.ratio > 0.4 * need && (!human || st > 0.35);
    // From here the rating may be compared with others, but only ok says that the attack should be
    // won; hard marks a land attack on a settlement that falls short yet keeps over 0.4 of the
    // need.
    r.valid = true;
    r.ok = ok;
    r.src = sc.src;
    r.t = t;
    r.o = o;
    r.sea = sea;
    r.units = units;
    r.ratio = as.ratio;
    r.chance = as.chance;
    r.need = need;
    r.dp = as.dp;
    r.score = score;
    return r;
}

// Rates a single pair and builds the source context anew each time; to compare many targets from
// one source, share one context through _rate.
Rating AI::weigh(const std::string& fid, const std::string& src, const std::string& t, bool as_war) {
    return _rate(fid, _src_ctx(fid, src), t, as_war);
}

} // namespace zz
