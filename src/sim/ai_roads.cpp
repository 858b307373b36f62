// Roads and help: waylaying carts, work at the lords' resource sites, trade caravans between lords,
// aid and tribute carts to a human lord, and soldiers sent to help a human whose town is attacked.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "sim/ai.h"
#include "sim/lord_regard.h"

namespace zz {

namespace {

// Keeps the order and length of ids; closest_pair relies on this to match position i with place i.
std::vector<Point> positions(const Game& g, const std::vector<std::string>& ids) {
    std::vector<Point> out;
    out.reserve(ids.size());
    for (const auto& id : ids)
        out.push_back(g.place_pos(id));
    return out;
}

// The nearest pair of a place of a (at positions ap) and one of b, first found on a tie.
std::vector<std::string> closest_pair(const Game& g, const std::vector<std::string>& a,
                                      const std::vector<Point>& ap, const std::vector<std::string>& b) {
    // ap must hold one position for each entry of a. If either list is empty no pair is found and
    // the result is empty, which callers detect by a size other than 2.
    const std::vector<Point> bp = positions(g, b);
    std::size_t bi = 0, bj = 0;
    bool found = false;
    double bd = 0.0;
    // A pair whose squared distance is plainly beyond the best so far cannot be nearer; the margin
    // covers the rounding of both, so the distance is worked out exactly for every pair that can.
    double cut = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Point p = ap[i];
        for (std::size_t j = 0; j < b.size(); ++j) {
            const double dx = p[0] - bp[j][0], dy = p[1] - bp[j][1];
            // With a best of 100 the cut is just above 10000. Offsets of 80 and 70 give 11300 and
            // are skipped without a square root; 60 and 80 give 10000 and are measured, but at 100
            // they do not replace the earlier pair.
            if (found && dx * dx + dy * dy > cut) continue;
            const double d = std::hypot(dx, dy);
            if (!found || d < bd) {
                found = true;
                bi = i;
                bj = j;
                bd = d;
                cut = bd * bd * (1.0 + 1e-9);
            }
        }
    }
    if (!found) return {};
    return {a[bi], b[bj]};
}

// Whether lord a (its record fa) sends trade caravans to lord b.
bool trades_with(const Game& g, const std::string& a, const Faction& fa, const std::string& b,
                 const Faction& fb) {
    // War or a regard of a for b below -10 stops the trade; exactly -10 still passes. The regard
    // of b for a counts only when a's broken is not 0.
    if (std::string_view(g.get_rel(a, b)) == "war") return false;
    if (aop_of(fa, b) < -10.0) return false;
    return fa.broken == 0 || aop_of(fb, a) >= -10.0;
}

} // namespace

// Lords fall on the carts of their enemies that pass within sight of their towns. A pass looks at
// no more than twelve carts, going on round the list where the last pass stopped.
void AI::_waylay() {
    if (w().C.empty()) return;
    // Whether a human lord's carts are fair game, tested once per owner and pass.
    IdMap<bool> fair;
    const auto fair_game = [&](const std::string& h) {
        // The view is switched to h while the tests run, because age, stage and away are asked
        // without naming a lord. The answer is then kept for the rest of the pass.
        if (auto it = fair.find(h); it != fair.end()) return it->second;
        SeeAs as(g_, h);
        const bool ok =
            w().me == h && w().age() > Game::PLAYER_GRACE && !w().away() && era() >= 1 && w().stage() >= 0.15;
        fair[h] = ok;
        return ok;
    };
    IdMap<IdMap<bool>> foes_of;
    std::vector<std::string> ids;
    ids.reserve(w().C.size());
    for (const auto& [cid, c] : w().C)
        ids.push_back(cid);
    // Limiting the looks to the number of carts keeps a pass from visiting the same cart twice.
    const std::size_t looks = std::min<std::size_t>(12, ids.size());
    for (std::size_t k = 0; k < looks; ++k) {
        // With 30 carts and _cart_i at 25, a pass looks at 26 to 29 and then 0 to 7. The modulo
        // also brings the index back into range when carts have gone since the last pass.
        _cart_i = (_cart_i + 1) % ids.size();
        const std::string cid = ids[_cart_i];
        auto it = w().C.find(cid);
        if (it == w().C.end()) continue;
        const Cart& c = it->second;
        // Carts on their way back, carts at sea and carts spotted a short while ago are passed
        // over.
        if (c.back || c.sea || c.hunt_t.value_or(0.0) > w().clock) continue;
        const std::string owner = c.owner;
        const bool human = w().is_human(owner);
        if (!human && !lord(owner)) continue;
        if (human && !fair_game(owner)) continue;
        auto fo = foes_of.find(owner);
        // The enemies are worked out once per owner and pass, since several of the carts may
        // belong to one lord.
        if (fo == foes_of.end()) fo = foes_of.insert({owner, _enemies(owner)}).first;
        const IdMap<bool>& foes = fo->second;
        if (foes.empty()) continue;
        const double guard = w().army_power(c.escort, owner) + 4.0 * c.n;
        const Point pos = w().cart_pos(cid);
        // Intercepting sends an army out and files no place, so the walk can go on after it.
        w().each_place_near(pos, 95.0, [&](const std::string& sid) {
            // Returning true moves on to the next place nearby; returning false ends the search
            // for this cart.
            auto s = w().S.find(sid);
            if (s == w().S.end() || s->second.ruin) return true;
            const std::string hunter = s->second.owner;
            if (w().is_human(hunter) || !foes.contains(hunter) || !lord(hunter)) return true;
            if (lord(hunter)->pers == "pious") return true;
            const Point hp = w().place_pos(sid);
            if (std::hypot(hp[0] - pos[0], hp[1] - pos[1]) > w().vision_of(sid)) return true;
            // The mark is set before the roll, so a cart that was seen and let go is left alone
            // for 60 by later passes as well. Greed raises the chance of a strike from 0.3 towards
            // 0.8.
            g_.C.find(cid).value().hunt_t = w().clock + 60.0;
            if (!roll(0.3 + 0.5 * _pers(hunter).greed)) return false;
            const Units& gar = w().place_gar(sid);
            const double gp = w().army_power(gar, hunter);
            const double want = 1.6 * guard + 10.0;
            // With guard 20 the band wanted is worth 42. A garrison worth 200 may give at most 0.3
            // of itself, or 60, so it sends a share of 0.21. The test on gp also keeps the
            // division below from meeting a garrison of next to no strength.
            if (gp < 1.0 || want > gp * std::min(_spare(hunter, sid), 0.3)) return true;
            Units band = _fraction(gar, want / gp);
            // A band of fewer than 5 is tried again at double the share, up to 0.3 of the
            // garrison; if it is still under 4 the lord stays home and the next place is tried.
            if (band.total() < 5) band = _fraction(gar, std::min(2.0 * want / gp, 0.3));
            if (band.total() < 4) return true;
            std::string sent;
            {
                ActFor act(g_, hunter);
                sent = intercept(sid, cid, band, hunter);
            }
            // The result counts as an army only if it is found in A. The cart is looked up afresh
            // after the order, and its mark is stretched to 240 so that no second band is sent
            // soon after.
            if (w().A.contains(sent))
                if (auto again = g_.C.find(cid); again != g_.C.end())
                    again.value().hunt_t = w().clock + 240.0;
            return false;
        });
    }
}

// Tries the cheapest answers first: no foes at all, a path through regions open to fid, then a way
// by sea. Only when these fail is the free land path walked, and one region held by a foe is
// enough to refuse the road.
bool AI::_road_safe(const std::string& fid, const std::string& src, const std::string& dst,
                    const IdMap<bool>& foes) const {
    if (foes.empty()) return true;
    const std::string rs = w().place_region(src), rd = w().place_region(dst);
    if (!w().region_path(fid, rs, rd).empty()) return true;
    if (w().S.contains(src) && w().sea_reachable(src, dst)) return true;
    for (const auto& rid : w().free_land_path(rs, rd))
        if (foes.contains(w().owner_of(rid))) return false;
    return true;
}

// Looks after the sites a lord holds, then may claim one more. Each site is served from its home
// settlement, so a site whose home is missing, ruined or in other hands is skipped, growth
// included.
void AI::_site_work(const std::string& fid, const std::vector<std::string>& mine) {
    const std::vector<std::string> sites = w().sites_of(fid);
    for (const auto& oid : sites) {
        auto o = w().O.find(oid);
        if (o == w().O.end()) continue;
        const std::string home = o->second.home;
        if (home.empty() || !w().S.contains(home) || w().is_ruin(home) || w().place_owner(home) != fid)
            continue;
        // 1. Workers.
        double marching = 0.0;
        // Workers already on the road count as present; otherwise each pass would send more for
        // the same places.
        for (const auto& [aid, a] : w().A)
            if (IdEq{}(a.owner, fid) && IdEq{}(a.target, oid)) marching += a.workers;
        const double room = Defs::camp_workers(o->second.lvl) - o->second.workers - marching;
        const double pop = w().S.at(home).pop;
        if (room >= 5.0 && pop > 30.0 && roll(0.5)) {
            // With 20 places, 8 filled and 5 workers marching, room is 7; a home of 40 people
            // could spare 16, so 7 go. Taking no more than pop - 24 leaves the home at least 24
            // people.
            const int n = static_cast<int>(std::min(room, std::floor(pop - 24.0)));
            if (n >= 3) {
                ActFor act(g_, fid);
                g_.send_workers(home, oid, n);
            }
        }
        // 2. Guard.
        if (w().place_gar(oid).total() < 8 && w().army_power(w().place_gar(home), fid) > 40.0 && roll(0.4)) {
            // A weakly held site gets 15 percent of the home garrison, and only from a home whose
            // strength is above 40.
            const Units party = _fraction(w().place_gar(home), 0.15);
            if (!party.empty()) {
                ActFor act(g_, fid);
                g_.send_army(fid, home, oid, party, false, "move");
            }
        }
        // 3. Growth.
        o = w().O.find(oid);
        // The record is looked up again because the orders above may have changed the table. A
        // site grows only with an empty queue and below both the era's level and CAMP_MAX.
        if (o != w().O.end() && o->second.cq.empty() &&
            o->second.lvl < std::min(era_level(), Defs::CAMP_MAX) && roll(0.25)) {
            ActFor act(g_, fid);
            upgrade_site(oid);
        }
    }
    // 4. Claiming a new site; gold veins first.
    const auto open_site = [&](const std::string& oid) {
        // A site can be claimed if it has a record, no owner and, where it is a vein, something
        // left in it.
        auto o = w().O.find(oid);
        return o != w().O.end() && o->second.owner.empty() && !vein_spent(oid);
    };
    std::vector<std::string> near_regions;
    std::string last_region; // a lord's settlements come a region at a time: each is gone through once
    for (const auto& sid : mine) {
        std::string reg = w().place_region(sid);
        if (!last_region.empty() && reg == last_region) continue;
        // Regions near several settlements are listed once, so that no region's sites are gone
        // through twice.
        for (const auto& rid : _near_regions(reg))
            if (std::find(near_regions.begin(), near_regions.end(), rid) == near_regions.end())
                near_regions.push_back(rid);
        last_region = std::move(reg);
    }
    bool gold_near = false;
    for (const auto& rid : near_regions) {
        auto r = w().MAP.find(rid);
        if (r == w().MAP.end()) continue;
        for (const auto& oid : r->second.sites)
            if (is_vein(oid) && open_site(oid)) gold_near = true;
        if (gold_near) break;
    }
    // An open vein nearby always lets the claim go on. Without one it takes a roll of 0.3 and
    // fewer sites than settlements plus two: a lord of 3 settlements stops at 5 sites.
    if (!gold_near && !(g_.rng.randf() <= 0.3 && sites.size() < mine.size() + 2)) return;
    // 5. One claim at a time, and only when the pool can pay for it.
    for (const auto& [aid, a] : w().A)
        if (IdEq{}(a.owner, fid) && std::string_view(a.mode) == "claim") return;
    if (!w().can_afford(fid, Defs::CLAIM_COST.goods())) return;
    // 6. The nearest open site of a populous settlement; a vein's distance counts one fifth.
    std::string src, pick;
    // A vein 100 away counts as 20 and so beats a plain site at 25. On a tie the first one found
    // is kept.
    double best = 0.0;
    for (const auto& sid : mine) {
        // A source of 34 people that gives up ten workers keeps 24, the same remainder that the
        // sending of workers leaves.
        if (w().S.at(sid).pop < 34.0) continue;
        const Point sp = w().place_pos(sid);
        for (const auto& rid : _near_regions(w().place_region(sid))) {
            auto r = w().MAP.find(rid);
            if (r == w().MAP.end()) continue;
            for (const auto& oid : r->second.sites) {
                if (!open_site(oid)) continue;
                const Point op = w().place_pos(oid);
                double d = std::hypot(op[0] - sp[0], op[1] - sp[1]);
                if (is_vein(oid)) d /= 5.0;
                if (pick.empty() || d < best) {
                    src = sid;
                    pick = oid;
                    best = d;
                }
            }
        }
    }
    if (pick.empty()) return;
    // 7. The claim order pays, takes the ten workers and sends the party.
    ActFor act(g_, fid);
    g_.claim_site(src, pick, 10.0, save_value(_fraction(w().place_gar(src), 0.12)));
}

// Names the first good that runs short, asking for food, then wood, then stone. Stocks are summed
// over all settlements, so plenty in one town hides want in another. With 3 settlements, food 400
// passes the mark of 360, but wood 200 is under 240 and is returned.
std::string AI::_player_need() const {
    const auto& mine = w().settlements_of(w().me);
    if (mine.empty()) return "";
    double food = 0, wood = 0, stone = 0;
    for (const auto& sid : mine) {
        const Stock& r = w().S.at(sid).res;
        food += r.get("food");
        wood += r.get("wood");
        stone += r.get("stone");
    }
    const double n = static_cast<double>(mine.size());
    if (food < 120.0 * n) return "food";
    if (wood < 80.0 * n) return "wood";
    if (stone < 40.0 * n) return "stone";
    return "";
}

// True when a settlement of the human was hit within the last 900 or a living lord is at war with
// the human.
bool AI::_player_hurting() const {
    for (const auto& sid : w().settlements_of(w().me))
        if (w().clock - w().S.at(sid).hit_t < 900.0) return true;
    for (const std::string& id : lord_ids()) {
        if (alive_lord(id) && w().get_rel(id, w().me) == "war") return true;
    }
    return false;
}

// Outside multi the human comes first, and a true result from _caravan_human uses up the turn;
// trade follows only on false.
void AI::_caravan(const std::string& fid) {
    const std::vector<std::string> mine = w().settlements_of(fid);
    if (mine.empty()) return;
    if (!w().multi && _caravan_human(fid, mine)) return;
    _caravan_trade(fid, mine);
}

// Sends aid from a friendly lord or tribute from a vassal. A vassal skips the tests of opinion,
// need and chance. Any other lord needs an opinion of at least 30, a human in want or in trouble,
// and a lucky roll.
bool AI::_caravan_human(const std::string& fid, const std::vector<std::string>& mine) {
    const std::string h = w().me;
    if (mine.empty() || h.empty() || !w().is_human(h)) return false;
    const std::vector<std::string> theirs = w().settlements_of(h);
    if (theirs.empty()) return false;
    const std::string rel = w().get_rel(fid, h);
    if (rel == "war") return false;
    const double op = w().opinion(fid);
    const bool tribute = rel == "vassal";
    const std::string need = _player_need();
    if (!tribute &&
        !(op >= 30.0 && (!need.empty() || _player_hurting()) && roll(0.45 + 0.3 * _pers(fid).trade)))
        return false;
    const std::vector<std::string> pair = _closest_pair(mine, theirs);
    if (pair.size() != 2) return false;
    const std::string reg = w().place_region(pair[0]);
    auto r = w().MAP.find(reg);
    if (r == w().MAP.end()) return false;
    // The limit of 520 is measured from the seat of the sender's region, not from the sending
    // settlement itself.
    const Point sp = r->second.seat_pos, hp = w().place_pos(pair[1]);
    if (std::hypot(sp[0] - hp[0], sp[1] - hp[1]) >= 520.0) return false;
    static const std::array<std::string_view, 4> kinds{"food", "wood", "stone", "iron"};
    // Without a shortage the good is drawn at random; this happens for tribute, or for aid to a
    // human who is only under attack.
    const std::string good = !need.empty() ? need : std::string(kinds[g_.rng.index(kinds.size())]);
    const Faction* f = lord(fid);
    const double have = f->res.get(good);
    // A stock of 1000 and opinion 40 give min(250, 240) = 240. Anything under 40 is not sent, so a
    // lord needs at least 160 in stock, and a vassal with opinion -27 sends nothing because its
    // cap is 39.
    const double amount = std::floor(std::min(have / 4.0, 120.0 + 3.0 * op));
    if (amount < 40.0) return false;
    Goods load;
    load.set(good, amount);
    // The lower bound of 20 can be more than a poor lord holds, which is why the whole load is put
    // to can_afford afterwards.
    if (tribute) load.gold() = std::floor(std::clamp(f->res.gold() * 0.15, 20.0, 300.0));
    if (!w().can_afford(fid, load)) return false;
    const Units escort = _fraction(w().place_gar(pair[0]), 0.08);
    ActFor act(g_, fid);
    // The load is paid for only when the carts set out.
    if (!send_carts(pair[0], pair[1], load, escort, tribute ? "tribute" : "aid").empty()) return true;
    // send_carts answers with an empty string when the carts leave, and only then is the load paid
    // for. A refusal still returned true above, so the lord does not turn to trade in the same
    // turn.
    g_.pay(fid, load);
    if (!tribute)
        g_.add_log(Names::in_text(f->name, true) + " is sending carts of " + Defs::res_str(load) +
                       " to help you at " + w().place_name(pair[1]) + ".",
                   "diplo", pair[1]);
    return true;
}

// Sends one load to one partner lord. The good is settled first, then the partners are shuffled
// and tried until one can be reached.
void AI::_caravan_trade(const std::string& fid, const std::vector<std::string>& mine) {
    std::vector<std::string> partners;
    const Faction* me = lord(fid);
    if (!me) return;
    for (const std::string& id : lord_ids()) {
        if (id == fid) continue;
        const Faction* other = lord(id);
        if (other && std::string_view(other->kind) == "lord" && other->alive &&
            trades_with(w(), fid, *me, id, *other))
            partners.push_back(id);
    }
    if (partners.empty()) return;
    // The load is the lord's best stock, known before any road is looked at: a lord with too little
    // to send still draws its partners' order, and looks no further.
    std::string good = "food";
    // Goods are compared by stock times value: 120 of a good worth 3 each beat 300 of one worth 1.
    // A lord with nothing at all keeps food as the good, and the amount then comes to 0.
    double worth = 0.0;
    for (const std::string_view gv : Game::LOCAL_RES) {
        const std::string gd(gv);
        const double v = me->res.get(gd) * Game::RES_VALUE.get(gd);
        if (v > worth) {
            worth = v;
            good = gd;
        }
    }
    // A fifth of the stock, at most 240. The test below for 50 looks at quantity and not worth, so
    // at least 250 in stock is needed, and the 120 of the dear good would send nothing.
    const double amount = std::floor(std::min(me->res.get(good) / 5.0, 240.0));
    const auto shuffle = [&] {
        // Each swap draws from the part not yet settled, so every order is equally likely. A
        // shuffle takes one draw less than there are partners, the same number whether or not a
        // load follows.
        for (std::size_t i = partners.size(); i > 1; --i)
            std::swap(partners[i - 1], partners[g_.rng.index(i)]);
    };
    if (amount < 50.0) {
        shuffle();
        return;
    }
    const IdMap<bool> foes = _enemies(fid);
    shuffle();
    // Without foes the road test passes at once and one partner is tried; if it is over 420 away,
    // the turn ends. With foes up to three are tried, as their lands may block the road.
    const std::size_t tries = std::min<std::size_t>(partners.size(), foes.empty() ? 1 : 3);
    const std::vector<Point> at = positions(w(), mine); // read once for every partner tried
    std::vector<std::string> pair;
    std::string partner;
    for (std::size_t i = 0; i < tries; ++i) {
        const std::vector<std::string> p = closest_pair(w(), mine, at, w().settlements_of(partners[i]));
        if (p.size() != 2 || dist(p[0], p[1]) > 420.0 || !_road_safe(fid, p[0], p[1], foes)) continue;
        pair = p;
        partner = partners[i];
        break;
    }
    if (partner.empty()) return;
    Goods load;
    load.set(good, amount);
    // The escort is more than doubled, from 0.06 to 0.14 of the garrison, when the lord has
    // enemies.
    const Units escort = _fraction(w().place_gar(pair[0]), foes.empty() ? 0.06 : 0.14);
    std::string sent;
    {
        ActFor act(g_, fid);
        sent = send_carts(pair[0], pair[1], load, escort, "trade");
    }
    // Refused carts take nothing away; those that set out carry what was paid for.
    if (!sent.empty()) return;
    g_.pay(fid, load);
    // The sender is paid in gold when the goods arrive.
    const double pay = amount * Game::RES_VALUE.get(good) * 0.8;
    // The new carts are picked out by owner, starting place and an unset pay; carts that already
    // carry a pay keep it. For 200 goods worth 1.5 each the pay is 240.
    for (auto it = g_.C.begin(); it != g_.C.end(); ++it)
        if (it->second.owner == fid && it->second.from == pair[0] && !it->second.pay) it.value().pay = pay;
    // Both lords think better of each other as soon as the carts leave, not when they arrive.
    add_aop(*lord(fid), partner, 2.0);
    add_aop(*lord(partner), fid, 2.0);
}

// Looks up both records for the shared test; if either is not a lord there is no trade.
bool AI::_trades_with(const std::string& a, const std::string& b) const {
    const Faction* fa = lord(a);
    const Faction* fb = lord(b);
    return fa && fb && trades_with(w(), a, *fa, b, *fb);
}

std::vector<std::string> AI::_closest_pair(const std::vector<std::string>& a,
                                           const std::vector<std::string>& b) const {
    // The positions are looked up once each, not once for every pair.
    return closest_pair(w(), a, positions(w(), a), b);
}

// For each army threatening the human, looks for the nearest willing lord and sends part of a
// garrison. In multi the threats are those handed in; otherwise they are asked for here.
void AI::_help_player(const std::vector<std::string>& given) {
    const std::string h = w().me;
    if (h.empty() || !w().is_human(h)) return;
    const std::vector<std::string> threats = w().multi ? given : w().incoming_threats();
    for (const auto& aid : threats) {
        auto it = g_.A.find(aid);
        if (it == g_.A.end() || it->second.helped.value_or(false)) continue;
        // The mark is set before any test, so each army gets one call for help even when nobody
        // can come.
        it.value().helped = true;
        // A copy is used from here on, because send_army adds to the same table and could leave a
        // reference into it dangling.
        const Army a = it->second;
        const std::string t = a.target;
        // Threats to sites, and armies too near to be met in time, bring no help.
        if (w().is_site(t) || w().army_eta(aid) * w().pace < 25.0) continue;
        std::string helper, cand, stayed;
        double best = 0.0;
        for (const std::string& id : lord_ids()) {
            if (id == a.owner || !alive_lord(id)) continue;
            const std::string rel = w().get_rel(id, h);
            const double op = w().opinion(id);
            // An ally comes at an opinion above -10 and a vassal at any; another lord not at war
            // needs at least 45.
            const bool willing =
                (rel == "alliance" && op > -10.0) || rel == "vassal" || (rel != "war" && op >= 45.0);
            if (!willing) continue;
            // A lord allied with the attacker does not take the field against it.
            if (alive_lord(a.owner) && w().get_rel(id, a.owner) == "alliance") continue;
            std::string near;
            double nd = 0.0;
            for (const auto& sid : w().settlements_of(id)) {
                const double d = dist(sid, t);
                // Only a garrison stronger than 30 and less than 320 from the target can send
                // help; the lord's nearest such settlement is kept.
                if (d >= 320.0 || w().army_power(w().place_gar(sid), id) <= 30.0) continue;
                if (near.empty() || d < nd) {
                    near = sid;
                    nd = d;
                }
            }
            if (near.empty()) continue;
            // The roll comes after distance and strength are settled, so only lords able to help
            // are rolled for. The first ally to fail it is remembered, and is named in the log
            // only if no one else comes.
            if (w().multi && !_comes(rel, op)) {
                if (rel == "alliance" && stayed.empty()) stayed = id;
                continue;
            }
            if (helper.empty() || nd < best) {
                helper = id;
                cand = near;
                best = nd;
            }
        }
        if (helper.empty()) {
            if (!stayed.empty())
                g_.add_log(Names::in_text(lord(stayed)->name, true) + ", your ally, sends no help to " +
                               w().place_name(t) + " this time.",
                           "info", t);
            continue;
        }
        // The party is two fifths of the garrison; if that is under 6 soldiers nobody is sent, and
        // the next nearest lord is not asked.
        const Units party = _fraction(w().place_gar(cand), 0.4);
        if (party.total() < 6) continue;
        std::string id;
        {
            ActFor act(g_, helper);
            id = g_.send_army(helper, cand, t, party, false, "aid");
        }
        if (id.empty()) continue;
        // Records on whose behalf the army marches; this is done only once send_army has returned
        // an id.
        g_.A.at(id).for_ = h;
        const std::string name = Names::in_text(lord(helper)->name, true);
        g_.add_log(name + " sends " + std::to_string(party.total()) + " soldiers to help defend " +
                       w().place_name(t) + "!",
                   "good", t);
        if (!w().offline_mode) g_.toast.emit(name + " is sending soldiers to help you!", "good");
    }
}

// Chance that a willing lord really comes. A vassal has a flat 0.85. An ally has 0.35 at opinion 0
// and 0.85 at 55, capped at 0.92. Any other lord starts at 0.1 for opinion 45, reaches 0.4 at 78
// and stops at 0.5 from 89 on.
bool AI::_comes(const std::string& r, double op) {
    double chance;
    if (r == "vassal")
        chance = 0.85;
    else if (r == "alliance")
        chance = std::clamp(0.35 + op / 110.0, 0.2, 0.92);
    else
        chance = std::clamp(0.1 + (op - 45.0) / 110.0, 0.1, 0.5);
    return g_.rng.randf() < chance;
}

} // namespace zz
