// Judging strength: the chance that an attack wins the automatic battle, the threat marching on a
// place and the danger sitting near it, the men a lord can spare, hostile borders and march times.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "battle/battle_record.h"
#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

// Marches in other modes, such as "home" or "aid", are left out of the sums _threat builds. The
// march review has its own copy of this test, and the two must agree because it weighs _threat
// against arrival times found with that copy.
bool attack_mode(const std::string& m) {
    return m == "attack" || m == "raid" || m == "raze";
}

// "fid|sid", written into a buffer of the caller's: a read that finds its answer kept makes no text.
struct PairKey {
    // Holds keys up to 80 characters, so two ids of 79 characters together still fit with the bar
    // between them; longer ones go to spill. The view make returns points into this object, so the
    // PairKey must outlive it, and a second make on the same object overwrites the first key.
    std::array<char, 80> buf;
    std::string spill;
    std::string_view make(const std::string& a, const std::string& b) {
        const std::size_t n = a.size() + 1 + b.size();
        if (n > buf.size()) return spill = a + "|" + b;
        std::memcpy(buf.data(), a.data(), a.size());
        buf[a.size()] = '|';
        std::memcpy(buf.data() + a.size() + 1, b.data(), b.size());
        return std::string_view(buf.data(), n);
    }
};

// Stands in for a lord who is unknown or whose personality is not in the table. It is static
// because _pers returns a reference to it that must stay valid after the call.
const Defs::PersonalityDef& plain_pers() {
    static const Defs::PersonalityDef p{"", "", "", 0, 0.5, 0.5, 0.5, 0.5, 0.5, ""};
    return p;
}

} // namespace

const Defs::PersonalityDef& AI::_pers(const std::string& fid) const {
    const Faction* f = lord(fid);
    const Defs::PersonalityDef* p = f ? Defs::personality(f->pers) : nullptr;
    return p ? *p : plain_pers();
}

// Takes the share of each kind of unit separately and rounds it down, so small kinds can drop out:
// 3 men at 0.3 give 0.9 and so none. A share that is zero, negative or not finite gives an empty
// force. Nothing caps the share at 1, so that is left to the caller.
Units AI::_fraction(const Units& g, double frac) {
    Units out;
    if (!std::isfinite(frac) || frac <= 0.0) return out;
    for (const auto& [k, n] : g) {
        // The tiny addend keeps a product that should be whole from falling one short: 100 * 0.29
        // comes out just under 29 in floating point and would otherwise be cut to 28.
        const int m = static_cast<int>(std::floor(n * frac + 1e-9));
        if (m > 0) out.add(k, m);
    }
    return out;
}

// The region itself comes first, then its neighbours; an id that is not on the map gives a list
// holding just that id.
std::vector<std::string> AI::_near_regions(const std::string& rid) const {
    std::vector<std::string> out{rid};
    if (auto r = w().MAP.find(rid); r != w().MAP.end())
        for (const auto& n : r->second.neighbors)
            out.push_back(n);
    return out;
}

// True when a standing town of another lord who is not a friend lies within 95 of the place. Peace
// is not enough to clear a border: a neutral neighbour counts as much as an enemy.
bool AI::_is_border(const std::string& fid, const std::string& sid) {
    // Answers are kept for a single clock value and all dropped once it moves, because owners and
    // standings may have changed by then.
    if (w().clock != _border_t) {
        _border.clear();
        _border_t = w().clock;
    }
    PairKey pk;
    const std::string_view key = pk.make(fid, sid);
    if (auto it = _border.find(key); it != _border.end()) return it->second;
    bool out = false;
    const Point at = w().place_pos(sid);
    // Each town is taken at its place in the table when its id stands there, so most hash nothing.
    const GameCaches::NearTowns& near = w()._near_entry(w(), sid, at, 95.0);
    for (std::size_t k = 0; k < near.ids.size(); ++k) {
        const Settlement* s = find_hinted(g_.S, near.ids[k], near.at[k]);
        if (!s || s->ruin) continue;
        const std::string& o = s->owner;
        // Unowned towns, the lord's own, "free" ones and those of friends make no border. The
        // cheap text tests come first so that friendly is asked only about real lords.
        if (o.empty() || IdEq{}(o, fid) || std::string_view(o) == "free" || w().friendly(fid, o)) continue;
        out = true;
        break;
    }
    _border.insert_or_assign(std::string(key), out);
    return out;
}

// Net income per good: what the towns make, less what they eat and their upkeep, plus what the
// sites yield. Good 0 is never written here and stays at its starting value, so callers cannot
// read an income for it from this result.
Goods AI::_rates(const std::string& fid) const {
    Goods r;
    for (const auto& sid : w().settlements_of(fid)) {
        const EconSnap& e = w().econ(sid);
        for (std::size_t i = 1; i < Goods::N; ++i)
            r[i] += e.rate[i];
        // Both eating and upkeep are charged to good 1, whose rate can therefore come out
        // negative.
        r[1] -= e.eat + e.upkeep;
    }
    for (const auto& oid : w().sites_of(fid)) {
        const int i = Goods::index_of(w().site_res(oid));
        // An unknown resource has a negative index and is skipped, as is good 0.
        if (i >= 1) r[static_cast<std::size_t>(i)] += w().site_rate(oid);
    }
    return r;
}

// Tells whether a lord must take to the sea to reach others: a "norse" lord does, and so does one
// with a town on an island. Otherwise one neighbouring place in other hands is enough to answer
// no.
bool AI::_needs_sea(const std::string& fid, const std::vector<std::string>& mine) const {
    const Faction* f = lord(fid);
    if (f && f->cult == "norse") return true;
    for (const auto& sid : mine) {
        auto set = w().SET.find(sid);
        if (set == w().SET.end()) continue;
        auto r = w().MAP.find(set->second.region);
        if (r != w().MAP.end() && r->second.island) return true;
    }
    for (const auto& sid : mine) {
        auto set = w().SET.find(sid);
        if (set == w().SET.end()) continue;
        auto r = w().MAP.find(set->second.region);
        if (r == w().MAP.end()) continue;
        // A neighbouring region's id is looked up directly among the settlements, so a region
        // without a settlement of the same id is passed over. An unowned neighbour also counts as
        // reachable by land.
        for (const auto& n : r->second.neighbors)
            if (w().S.contains(n) && w().owner_of(n) != fid) return false;
    }
    // Also reached when the lord holds no places at all, since both loops then find nothing.
    return true;
}

// Adds up the power of the attacking marches on a place, leaving out those of fid. The standing
// between the lords is not asked, so the march of a friend counts too.
double AI::_threat(const std::string& pid, const std::string& fid) {
    // The whole table is built once per clock value, grouped by target, so asking about many
    // places walks the armies just once. The owner is kept beside each power because the same
    // table answers for every lord.
    if (w().clock != _threat_clock) {
        _threats.clear();
        _threat_clock = w().clock;
        for (const auto& [id, a] : w().A)
            if (attack_mode(a.mode))
                _threats[a.target].emplace_back(a.owner, w().army_power(a.units, a.owner));
    }
    auto it = _threats.find(pid);
    if (it == _threats.end()) return 0.0;
    double sum = 0.0;
    for (const auto& [owner, p] : it->second)
        if (owner != fid) sum += p;
    return sum;
}

// The automatic battle multiplies each side by its own uniform draw in [0.85, 1.15] and the
// greater product wins; this is that probability in closed form.
double AI::win_chance(double ap, double dp) {
    // The defence is tested first, so an attack of no strength on a place of no strength counts as
    // won.
    if (dp <= 0.001) return 1.0;
    if (ap <= 0.001) return 0.0;
    // The attack wins when its draw is greater than k times the defence's draw. From k = 1.15 /
    // 0.85, about 1.35, it cannot win; at 0.85 / 1.15, about 0.74, or below, it cannot lose.
    const double a = 0.85, b = 1.15, k = dp / ap;
    // Below lo the defence's draw is too poor to stop even the worst attack; above hi it beats
    // even the best. Between them the outcome depends on both draws.
    const double lo = std::clamp(a / k, a, b), hi = std::clamp(b / k, a, b);
    // The first term is the sure part below lo, the rest the integral of (b - k * y) from lo to
    // hi. With equal sides k is 1, the first term is 0 and the integral is 0.66125 - 0.61625 =
    // 0.045; divided by the whole area of 0.09, that gives 0.5.
    const double num = (b - a) * (lo - a) + (b * hi - k * hi * hi / 2.0) - (b * lo - k * lo * lo / 2.0);
    return std::clamp(num / ((b - a) * (b - a)), 0.0, 1.0);
}

// How many times a place's walls and keep multiply its defence. wall_worth scales only the part
// above 1: a wall multiplier of 1.5 at a worth of 0.5 gives 1.25, and a keep of 2 raises that by
// 1.12 to 1.4. A place that is no settlement gets 1.
double AI::_wall_mult(const std::string& sid) const {
    auto it = w().S.find(sid);
    if (it == w().S.end()) return 1.0;
    const double wm = Defs::wall_mult(std::clamp(it->second.walls, 0, 5));
    return (1.0 + (wm - 1.0) * w().wall_worth(sid)) * (1.0 + 0.06 * it->second.keep);
}

// Sets up the battle as if the units stood before the place now, then has the game rate both
// sides. Nothing is fought or changed. An unknown settlement gives back an untouched Assessment.
Assessment AI::_assess(const std::string& fid, const Units& units, const std::string& t, bool sea) {
    Assessment out;
    BattleRecord b;
    b.region = t;
    b.att = fid;
    b.def = w().place_owner(t);
    b.aunits = units;
    b.sea = sea;
    BattleCtx ctx;
    if (w().is_site(t)) {
        auto o = w().O.find(t);
        if (o != w().O.end()) {
            b.dunits = o->second.gar;
            // A worker count that is negative or not finite is taken as none, since turning such a
            // value into an int would not be sound. Of the rest 0.6 fight, rounded down: 7 workers
            // give 4 militia.
            const double wk = std::isfinite(o->second.workers) ? std::max(o->second.workers, 0.0) : 0.0;
            ctx.militia = static_cast<int>(0.6 * wk);
            ctx.camp = std::max(o->second.lvl, 0);
        }
        ctx.sea = sea;
    } else {
        auto s = w().S.find(t);
        if (s == w().S.end()) return out;
        b.dunits = s->second.gar;
        // Allied men standing at the place defend it too. They must be added before battle_ctx and
        // the power calls below, which all read the record.
        const Units al = w().allied_units(t);
        if (!al.empty()) b.dunits.add(al);
        if (w().castle_is_custom(t)) {
            ctx = g_.battle_ctx(b);
        } else {
            ctx.walls = s->second.walls;
            ctx.towers = s->second.towers;
            ctx.keep = s->second.keep;
            ctx.militia = w().militia(t);
            // Moat, pits and oil count only where there is a wall; without one they keep the
            // context's defaults.
            if (s->second.walls > 0) {
                ctx.moat = s->second.moat;
                ctx.pits = s->second.pits;
                ctx.oil = s->second.oil;
            }
            ctx.sea = sea;
            ctx.dmg = w().wall_damage(t);
        }
    }
    // The attack's power depends on the units it faces, so b.dunits has to be complete by now.
    // Coming by sea costs a tenth.
    out.ap = g_._comp_power(units, fid, b.dunits) * (sea ? 0.9 : 1.0);
    out.dp = g_._def_power(b, ctx);
    // The floor of 0.001 keeps an undefended place from causing a division by zero; it gives a
    // very large ratio instead.
    out.ratio = out.ap / std::max(out.dp, 0.001);
    out.chance = win_chance(out.ap, out.dp);
    return out;
}

// Returns two sums: first the danger from enemies and raiders, together with the marches under
// way, then that from neutral lords near by. Callers weigh the second less.
Point AI::_danger(const std::string& fid, const std::string& sid) {
    PairKey pk;
    const std::string_view key = pk.make(fid, sid);
    const double now = w().clock;
    if (auto it = _dang.find(key); it != _dang.end()) {
        const auto& e = it->second;
        // The garrisons around a place are counted anew only after 6 units of clock, but the
        // marches are added fresh on each call, so a new attack shows at once. An entry from a
        // later clock than now is not used.
        if (now >= e[0] && now - e[0] < 6.0) return Point{e[1] + _threat(sid, fid), e[2]};
    }
    double hot = 0.0, cold = 0.0;
    const Point at = w().place_pos(sid);
    // Neighbouring towns mostly share a lord: the standing toward the last owner met is kept, as
    // nothing read here changes while the towns are counted.
    enum class Side { hot, cold, none };
    std::string_view last_owner;
    Side last_side = Side::none;
    const auto side_of = [&](const std::string& o) {
        // An empty view with no data means that no owner has been met yet. The view points at the
        // owner text inside the settlement table, which must not change during the loop.
        if (!last_owner.data() || !IdEq{}(last_owner, o)) {
            last_owner = o;
            auto of = w().F.find(o);
            // Raiders are hostile whatever the recorded standing says, so it is not even read for
            // them.
            if (of != w().F.end() && is_text(of->second.kind, "raider")) {
                last_side = Side::hot;
            } else {
                // The standing read once, for both the war and the friendship friendly() would read.
                const std::string r = w().get_rel(fid, o);
                last_side = r == "war"                                        ? Side::hot
                            : r != "alliance" && r != "vassal" && r != "self" ? Side::cold
                                                                              : Side::none;
            }
        }
        return last_side;
    };
    // Each town is taken at its place in the table when its id stands there, so most hash nothing.
    const GameCaches::NearTowns& near = w()._near_entry(w(), sid, at, 130.0);
    const std::size_t rows = g_.S.size();
    for (std::size_t k = 0; k < near.ids.size(); ++k) {
        if (IdEq{}(near.ids[k], sid)) continue;
        const Settlement* s = find_hinted(g_.S, near.ids[k], near.at[k], rows);
        if (!s || s->ruin) continue;
        const std::string& o = s->owner;
        if (o.empty() || IdEq{}(o, fid) || std::string_view(o) == "free") continue;
        // A friend's men count for nothing, so they are not weighed.
        const Side side = side_of(o);
        if (side == Side::none) continue;
        // Only 0.6 of a garrison's power counts as able to march: 50 weighs as 30.
        const double p = 0.6 * w().army_power(s->gar, o);
        if (p <= 0.0) continue;
        if (side == Side::hot)
            hot += p;
        else if (side == Side::cold)
            cold += p;
    }
    // A plain cap on memory: the whole table goes and fills again as places are asked for.
    if (_dang.size() > 500) _dang.clear();
    _dang.insert_or_assign(std::string(key), std::array<double, 3>{now, hot, cold});
    return Point{hot + _threat(sid, fid), cold};
}

// The share of a garrison that may leave, from 0 up to a cap set by the lord's boldness. The men
// who stay must cover the larger of a fixed reserve and the danger near by; the two are not added
// up.
double AI::_spare(const std::string& fid, const std::string& src) {
    auto s = w().S.find(src);
    if (s == w().S.end()) return 0.0;
    const double gp = w().army_power(s->second.gar, fid);
    // A garrison of next to no power spares nobody, and the division by gp below needs this.
    if (gp < 1.0) return 0.0;
    auto set = w().SET.find(src);
    const bool main = set != w().SET.end() && set->second.main;
    // A main town on a border keeps 16 * 1.6 = 25.6. With a garrison power of 100 and no danger it
    // can spare 0.744, just under the cap of 0.75 for an aggr of 0.5.
    double reserve = (main ? 16.0 : 8.0) * (_is_border(fid, src) ? 1.6 : 1.0);
    const Point d = _danger(fid, src);
    const Defs::PersonalityDef& p = _pers(fid);
    // With an enemy danger of 40, a neutral one of 20 and a fear of 0.5, the worry is 43 * 0.7 =
    // 30.1.
    const double worry = (d[0] + 0.15 * d[1]) * (0.25 + 0.9 * p.fear);
    // Walls lessen the worry, not the fixed reserve, so even a strongly walled town keeps its
    // minimum.
    reserve = std::max(reserve, worry / _wall_mult(src));
    return std::clamp(1.0 - reserve / gp, 0.0, 0.6 + 0.3 * p.aggr);
}

double AI::_wall_urge(const std::string& fid, const std::string& sid) {
    const Point d = _danger(fid, sid);
    const double fear = d[0] + 0.5 * d[1];
    if (fear <= 0.0) return 1.0;
    // The floor of 30 stops a nearly empty place from getting an extreme value: a fear of 45
    // against a defence of 20 counts as 45 / 30 = 1.5 and gives 2.5.
    return 1.0 + std::clamp(fear / std::max(w().defence_power(sid), 30.0), 0.0, 2.0);
}

// Collects the living lords at war with fid, then the humans at war with it. Humans are added only
// for a faction of kind "lord"; others get the first part alone.
IdMap<bool> AI::_enemies(const std::string& fid) {
    IdMap<bool> out;
    for (const std::string& id : lord_ids()) {
        if (id == fid || !alive_lord(id)) continue;
        if (w().get_rel(fid, id) == "war") out[id] = true;
    }
    const Faction* f = lord(fid);
    if (!f || f->kind != "lord") return out;
    if (w().multi) {
        for (const auto& h : _humans_with(fid, "war"))
            out[h] = true;
    } else if (w().F.contains("player") && w().get_rel(fid, "player") == "war") {
        out["player"] = true;
    }
    return out;
}

// Adds up the times of the legs. By land the way is one straight leg between the two places; by
// sea it follows the points of _sea_pts.
double AI::_march_time(const std::string& src, const std::string& t, const Units& units, bool sea) const {
    std::vector<Point> pts;
    if (sea)
        pts = w()._sea_pts(src, t);
    else
        pts = {w().place_pos(src), w().place_pos(t)};
    double sum = 0.0;
    for (const double leg : Game::_legs(pts, w().army_speed(units), sea))
        sum += leg;
    return sum;
}

} // namespace zz
