// Routes by land and sea: pure queries over the region graph and the harbours of the map.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/defs.h"
#include "core/game.h"
#include "core/geometry.h"

namespace zz {

namespace {
double dist(const Point& a, const Point& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// The record of sid through at, its place in the table when last found: the id there is checked,
// and a look-up mends a miss. The same record a look-up finds, without hashing the id each time.
const Settlement* record_at(const IdMap<Settlement>& table, const std::string& sid, std::size_t& at) {
    // The remembered place is only a hint: it may lie past the end or point at another record
    // after the table has changed, so both the range and the id are checked before the row is
    // used.
    if (at < table.size())
        if (const auto& row = table.values_container()[at]; IdEq{}(row.first, sid)) return &row.second;
    const auto it = table.find(sid);
    if (it == table.end()) return nullptr;
    // Only a successful look-up updates the place; an id that is missing from the table leaves it
    // as it was and is looked up again next time.
    at = static_cast<std::size_t>(it - table.begin());
    return &it->second;
}
} // namespace

// An army marches at the pace of its slowest known unit kind; kinds without a definition are
// skipped. With no known kind the base of 56 stands, so the factor is 1 and the result is
// ARMY_SPEED within the limits. A slowest speed of 28 gives half of ARMY_SPEED before clamping.
double Game::army_speed(const Units& units, bool) const {
    double slowest = 56.0;
    bool any = false;
    for (const auto& [kind, n] : units) {
        const Defs::UnitDef* u = Defs::unit(kind);
        if (!u) continue;
        // The first known kind replaces the base outright, so an army made up only of units faster
        // than 56 is not held down to 56.
        slowest = any ? std::min(slowest, u->spd) : u->spd;
        any = true;
    }
    return std::clamp(Defs::ARMY_SPEED * slowest / 56.0, 0.18, 1.4);
}

// Breadth-first over the neighbour lists in their order; admissible(place, region) says whether a
// region may be entered on the way (the goal always may). Regions are kept by their place in the
// map, and each is judged once: the answer cannot change while the search runs.
template <class Admit>
static std::vector<std::string> bfs(const IdMap<Region>& map, const std::string& from, const std::string& to,
                                    Admit admissible) {
    const auto fi = map.find(from), ti = map.find(to);
    if (fi == map.end() || ti == map.end()) return {};
    // The start is never put to admissible, so a path within one region exists whoever holds it.
    if (from == to) return {from};
    const auto index = [&](IdMap<Region>::const_iterator it) { return static_cast<int>(it - map.begin()); };
    constexpr int kUnseen = -2;
    const int goal = index(ti);
    std::vector<int> parent(map.size(), kUnseen); // the region each was reached from; -1 the start
    // Here -1 means not yet asked, 0 refused and 1 allowed; the type is signed char because plain
    // char may be unsigned, which would break the test for a negative value.
    std::vector<signed char> judged(map.size(), -1);
    std::vector<int> queue{index(fi)};
    parent[queue.front()] = -1;
    // The queue is walked by index because it grows inside the loop, and growth could invalidate
    // an iterator or a reference into it.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int cur = queue[head];
        for (const auto& nb : map.nth(static_cast<std::size_t>(cur))->second.neighbors) {
            const auto it = map.find(nb);
            // A neighbour id with no region in the map is passed over rather than treated as an
            // error.
            if (it == map.end()) continue;
            const int k = index(it);
            if (parent[k] != kUnseen) continue;
            if (k != goal) {
                if (judged[k] < 0) judged[k] = admissible(static_cast<std::size_t>(k), it->second) ? 1 : 0;
                if (judged[k] == 0) continue; // not marked seen: another way may try it
            }
            parent[k] = cur;
            // The goal is recognised when it is first reached, not when it is taken from the
            // queue. Regions are reached in order of steps from the start, so the path has the
            // fewest regions, and ties fall to the earlier entry in the neighbour lists.
            if (k == goal) {
                std::vector<std::string> path;
                // The walk follows parents back from the goal and stops at the start's -1. With A
                // to B to C it collects C, B, A, hence the reversal below.
                for (int r = k; r >= 0; r = parent[r])
                    path.push_back(map.nth(static_cast<std::size_t>(r))->first);
                std::reverse(path.begin(), path.end());
                return path;
            }
            queue.push_back(k);
        }
    }
    return {};
}

std::vector<std::string> Game::region_path(const std::string& fid, const std::string& from,
                                           const std::string& to) const {
    // Each owner is judged once a search: most regions on the way have the same few lords.
    std::vector<std::pair<const std::string*, bool>> judged;
    const auto friend_of = [&](const std::string& owner) {
        for (const auto& [o, ok] : judged)
            if (*o == owner) return ok;
        const bool ok = friendly(fid, owner);
        // The list keeps a pointer to the owner's name inside S, which holds because nothing
        // changes S while the search runs.
        judged.emplace_back(&owner, ok);
        return ok;
    };
    // Where each region's settlements were last found in the table, by the region's place in the
    // map: a search meets the same regions again and again.
    static thread_local std::vector<std::vector<std::size_t>> found_at;
    // The table outlives the call and is only ever enlarged. Places left by earlier searches may
    // be stale, which is harmless since record_at checks the id at each one.
    if (found_at.size() < MAP.size()) found_at.resize(MAP.size());
    return bfs(MAP, from, to, [&](std::size_t place, const Region& region) {
        std::vector<std::size_t>& at = found_at[place];
        // New entries start at S.size(), one past the last row, so their first use goes straight
        // to a look-up.
        if (at.size() < region.sets.size()) at.resize(region.sets.size(), S.size());
        for (std::size_t i = 0; i < region.sets.size(); ++i) {
            const Settlement* s = record_at(S, region.sets[i], at[i]);
            if (!s || s->ruin) continue;
            const std::string& owner = s->owner;
            // One standing settlement owned by fid or a friend opens the whole region, whoever
            // holds the others. A region with none, or with ruins only, cannot be crossed, though
            // it can still be the goal.
            if (owner == fid || friend_of(owner)) return true;
        }
        return false;
    });
}

std::vector<std::string> Game::free_land_path(const std::string& from, const std::string& to) const {
    std::string key;
    key.reserve(from.size() + 1 + to.size());
    key.append(from).append(1, '>').append(to);
    // The memo is keyed by direction, so "a>b" and "b>a" are separate entries, and an empty result
    // is kept as well. It depends on the map alone, so owners and relations do not affect it, but
    // a change to the neighbour lists would leave it out of date.
    if (auto it = _land_ways.find(key); it != _land_ways.end()) return it->second;
    auto path = bfs(MAP, from, to, [](std::size_t, const Region&) { return true; });
    _land_ways.emplace(std::move(key), path);
    return path;
}

std::vector<Point> Game::_sea_pts(const std::string& src, const std::string& tgt) const {
    const auto rs = MAP.find(place_region(src)), rt = MAP.find(place_region(tgt));
    if (rs == MAP.end() || rt == MAP.end()) return {};
    // The order of these six points is a contract with _legs, which tells the sea legs by index:
    // place to port, port to open sea, the crossing, open sea to port, port to place.
    return {place_pos(src),     rs->second.port_pos, rs->second.sea_pos,
            rt->second.sea_pos, rt->second.port_pos, place_pos(tgt)};
}

Route Game::any_route(const std::string& from, const std::string& to) const {
    const std::string ra = place_region(from), rb = place_region(to);
    const auto path = free_land_path(ra, rb);
    // Land comes first and ignores who owns the regions crossed. The sea is tried only when no
    // land path exists, and then needs just two coastal regions: neither harbour level nor range
    // is asked.
    if (!path.empty()) {
        Route r;
        r.pts.push_back(place_pos(from));
        // Only the regions between the ends add their seats, since the ends use the exact places.
        // Within one region the path has a single entry and the route is a straight line.
        for (std::size_t i = 1; i + 1 < path.size(); ++i)
            r.pts.push_back(MAP.at(path[i]).seat_pos);
        r.pts.push_back(place_pos(to));
        return r;
    }
    const auto ia = MAP.find(ra), ib = MAP.find(rb);
    if (ia != MAP.end() && ib != MAP.end() && ia->second.coastal && ib->second.coastal)
        return Route{_sea_pts(from, to), true};
    return {};
}

bool Game::sea_reachable(const std::string& from, const std::string& to) const {
    if (is_site(from)) return false;
    const auto sf = SET.find(from);
    if (sf == SET.end() || !sf->second.coastal) return false;
    const int harbour = lvl(from, "harbour");
    if (harbour <= 0) return false;
    bool target_coastal = false;
    if (is_site(to)) {
        const auto r = MAP.find(place_region(to));
        target_coastal = r != MAP.end() && r->second.coastal;
    } else if (const auto st = SET.find(to); st != SET.end()) {
        target_coastal = st->second.coastal;
    }
    if (!target_coastal) return false;
    const auto ra = MAP.find(sf->second.region), rb = MAP.find(place_region(to));
    if (ra == MAP.end() || rb == MAP.end()) return false;
    // Range is measured in a straight line between the two regions' ports, not between the places
    // themselves, and the limit itself still counts as reachable.
    return dist(ra->second.port_pos, rb->second.port_pos) <= Defs::harbour_range(std::min(harbour, 10));
}

int Game::ship_capacity(const std::string& id) const {
    if (is_site(id)) return 60;
    return Defs::harbour_cap(std::clamp(lvl(id, "harbour"), 0, 10));
}

int Game::sea_trips(const std::string& id, int n) const {
    const int cap = std::max(ship_capacity(id), 1);
    // This is a division rounded up: 130 men with room for 60 need (130 + 59) / 60 = 3 trips.
    // Capacity is at least 1 to avoid dividing by zero, and an empty or negative force still
    // counts as one trip.
    return std::max(1, (std::max(n, 0) + cap - 1) / cap);
}

double Game::sea_slow(const std::string& id, int n) const {
    // Each trip beyond the first adds half again: 1 trip gives 1.0, 3 trips give 2.0. _legs
    // divides ship speed by such a factor.
    return 1.0 + 0.5 * (sea_trips(id, n) - 1);
}

bool Game::region_has_villages(const std::string& rid) const {
    const auto r = MAP.find(rid);
    if (r == MAP.end()) return false;
    for (const auto& sid : r->second.sets) {
        const auto info = SET.find(sid);
        // Main seats do not count, nor do ids without a settlement entry; one village that is not
        // a ruin is enough, whoever owns it.
        if (info == SET.end() || info->second.main) continue;
        const auto s = S.find(sid);
        if (s != S.end() && !s->second.ruin) return true;
    }
    return false;
}

// The answer is "" for a way by land, "sea" for one by ship and "no" for neither. The source must
// belong to fid; the target's owner is not looked at here.
std::string Game::attack_route(const std::string& fid, const std::string& src, const std::string& tgt) const {
    if (src == tgt || fid.empty()) return "no";
    // The lords weigh this for every place they might strike, so each id is hashed once for all
    // the tables it is sought in; what is read is what place_owner, is_ruin, place_region and
    // place_pos read.
    const std::size_t hs = IdHash{}(src), ht = IdHash{}(tgt);
    const auto src_site = SITES.find(src, hs), tgt_site = SITES.find(tgt, ht);
    const auto src_rec = S.find(src, hs), tgt_rec = S.find(tgt, ht);
    if (src_site != SITES.end()) {
        const auto o = O.find(src, hs);
        if (o == O.end() || o->second.owner != fid) return "no";
    } else if (src_rec == S.end() || src_rec->second.owner != fid) {
        return "no";
    }
    if ((src_rec != S.end() && src_rec->second.ruin) || (tgt_rec != S.end() && tgt_rec->second.ruin))
        return "no";
    // A place found among the sites is not sought in SET, and the end iterator then stands for
    // "not a settlement" in the tests below.
    const auto src_info = src_site == SITES.end() ? SET.find(src, hs) : SET.end();
    const auto tgt_info = tgt_site == SITES.end() ? SET.find(tgt, ht) : SET.end();
    const bool src_is_settlement = src_site == SITES.end() && src_info != SET.end();
    const std::string rs = src_site != SITES.end() ? src_site->second.region
                           : src_info != SET.end() ? src_info->second.region
                                                   : place_region(src);
    const std::string rt = tgt_site != SITES.end() ? tgt_site->second.region
                           : tgt_info != SET.end() ? tgt_info->second.region
                                                   : place_region(tgt);
    const auto rsrc = MAP.find(rs);
    if (rsrc == MAP.end() || !MAP.contains(rt)) return "no";
    const auto& nbs = rsrc->second.neighbors;
    const bool neighbour = std::find(nbs.begin(), nbs.end(), rt) != nbs.end();
    if (tgt_site != SITES.end()) {
        const auto near = [&] {
            const Point from = src_site != SITES.end() ? src_site->second.pos
                               : src_info != SET.end() ? src_info->second.pos
                                                       : place_pos(src);
            return dist(from, tgt_site->second.pos) <= SITE_RANGE;
        };
        // The distance is worked out last, only when the site is in neither the same nor a
        // neighbouring region.
        if (rs == rt || neighbour || near()) return "";
        if (src_is_settlement && sea_reachable(src, tgt)) return "sea";
        return "no";
    }
    if (tgt_info == SET.end()) return "no";
    // This comes before the shield test, so an attack from inside the region reaches the main seat
    // even while villages stand.
    if (rs == rt) return "";
    // A main seat falls to outsiders only once every village of its region is taken or ruined.
    const bool shielded = tgt_info->second.main && region_has_villages(rt);
    // For a neighbouring region the shield settles the matter; ships are considered only for
    // regions that do not adjoin.
    if (neighbour) return shielded ? "no" : "";
    if (src_is_settlement && !shielded && sea_reachable(src, tgt)) return "sea";
    return "no";
}

std::string Game::can_move(const std::string& fid, const std::string& src, const std::string& tgt) const {
    const std::string owner = place_owner(tgt);
    if (owner.empty() || (owner != fid && !friendly(fid, owner))) return "no";
    if (is_ruin(tgt)) return "no";
    // Unlike free_land_path, this way may only pass through regions that region_path admits for
    // fid, so it can close when settlements change hands or relations shift. The sea is the second
    // choice.
    if (!region_path(fid, place_region(src), place_region(tgt)).empty()) return "";
    if (!is_site(src) && SET.contains(src) && sea_reachable(src, tgt)) return "sea";
    return "no";
}

std::vector<Point> Game::_land_pts(const std::string& fid, const std::string& src,
                                   const std::string& tgt) const {
    std::vector<Point> pts{place_pos(src)};
    const auto path = region_path(fid, place_region(src), place_region(tgt));
    // Writing the bound as i + 1 < size keeps an empty path from wrapping the unsigned count; the
    // result is then a straight line between the two places.
    for (std::size_t i = 1; i + 1 < path.size(); ++i)
        pts.push_back(MAP.at(path[i]).seat_pos);
    pts.push_back(place_pos(tgt));
    return pts;
}

std::vector<double> Game::_legs(const std::vector<Point>& pts, double speed, bool sea, double slow) {
    std::vector<double> legs;
    if (pts.size() < 2) return legs;
    // Written as a negation so that NaN is replaced too, not only zero and negative values.
    if (!(speed > 0)) speed = 0.18;
    if (!(slow > 0)) slow = 1.0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        double v = speed;
        // By sea the five legs are 0 to 4: 0 and 4 go at marching speed, 1 and 3 between port and
        // open sea at 0.6 of ship speed, and 2 at full ship speed. The slow factor touches only
        // the three legs on water.
        if (sea && (i == 1 || i == 3))
            v = 0.6 * Defs::SHIP_SPEED / slow;
        else if (sea && i == 2)
            v = Defs::SHIP_SPEED / slow;
        // Points that coincide would give a leg of no time, so each leg lasts at least
        // MIN_LEG_TIME.
        legs.push_back(std::max(Defs::MIN_LEG_TIME, dist(pts[i], pts[i + 1]) / v));
    }
    return legs;
}

} // namespace zz
