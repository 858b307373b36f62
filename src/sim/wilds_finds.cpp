// The wilds' finds: their caps, the grid that files them, the queries the map and panels read,
// where a find may lie, how one is made and announced, how carts load from it and how it goes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_set>

#include "core/defs.h"
#include "core/defs_finds.h"
#include "core/game.h"
#include "core/geometry.h"
#include "sim/wilds.h"
#include "sim/wilds_text.h"

namespace zz {

using geo::dist;

// The list is built once, on the first call, and shared by later ones. A member of Find that is
// not named here stays unknown to code that works through this list.
const Fields<Find>& Find::fields() {
    using F = Find;
    static const Fields<F> f{ZZ_FIELD(F, id),     ZZ_FIELD(F, kind), ZZ_FIELD(F, pos),
                             ZZ_FIELD(F, region), ZZ_FIELD(F, near), ZZ_FIELD(F, goods),
                             ZZ_FIELD(F, total),  ZZ_FIELD(F, t),    ZZ_FIELD(F, exp),
                             ZZ_FIELD(F, lord_t), ZZ_FIELD(F, np),   ZZ_FIELD(F, lord_cart)};
    return f;
}

const Fields<GonePlace>& GonePlace::fields() {
    using G = GonePlace;
    static const Fields<G> f{ZZ_FIELD(G, name), ZZ_FIELD(G, region), ZZ_FIELD(G, pos)};
    return f;
}

// The id is not among these fields although info() copies it, so it has to be set separately on a
// CampSite.
const Fields<CampSite>& CampSite::fields() {
    using C = CampSite;
    static const Fields<C> f{ZZ_FIELD(C, region), ZZ_FIELD(C, name), ZZ_FIELD(C, pos), ZZ_FIELD(C, near)};
    return f;
}

// Builds the general site record from a camp. The kind is fixed as "camp" and the richness as 1.0,
// so camps do not differ in either.
SiteInfo CampSite::info() const {
    SiteInfo s;
    s.id = id;
    s.region = region;
    s.kind = "camp";
    s.name = name;
    s.pos = pos;
    s.rich = 1.0;
    return s;
}

Wilds::Wilds(Game& g) : g_(g) {}

// --- caps ------------------------------------------------------------------------------------------

int Wilds::_find_max() const {
    // A game for one player keeps the plain cap; the head count matters in a shared game alone.
    if (!g_.multi) return FIND_MAX;
    // Each human raises the cap by two, up to a ceiling of 1500. With 100 humans it is FIND_MAX +
    // 200. The minimum is taken as size_t, before the cast, so a very large head count cannot
    // overflow the int.
    return static_cast<int>(std::min<std::size_t>(1500, FIND_MAX + 2 * g_.humans.size()));
}

int Wilds::_camp_max() const {
    if (!g_.multi) return WILD_CAMP_MAX;
    // The division is whole: 39 humans add no camp, 40 add one and 80 add two. The total stops at
    // 60.
    return static_cast<int>(std::min<std::size_t>(60, WILD_CAMP_MAX + g_.humans.size() / 40));
}

// In a shared game this stays as far below the grown cap as CAMP_KEPT is below WILD_CAMP_MAX. If
// the cap rises by three, the kept number rises by three as well.
int Wilds::_camp_kept() const {
    return g_.multi ? _camp_max() - (WILD_CAMP_MAX - CAMP_KEPT) : CAMP_KEPT;
}

// --- small helpers ----------------------------------------------------------------------------------

bool Wilds::due(double& timer, double dt) {
    // A NaN or positive infinite timer would never reach zero and its work would never run again,
    // so such a value restarts from zero. The method does not rearm the timer: a caller that gets
    // true must set the next interval itself.
    if (!std::isfinite(timer)) timer = 0.0;
    timer -= dt;
    return timer <= 0.0;
}

// An unknown id gives false. Unlike is_lord, this does not ask whether the faction is still alive.
bool Wilds::is_raider(const std::string& fid) const {
    auto f = g_.F.find(fid);
    return f != g_.F.end() && f->second.kind == "raider";
}

// A dead lord no longer counts, which also keeps that lord's towns out of the gathering and the
// ambushes.
bool Wilds::is_lord(const std::string& fid) const {
    auto f = g_.F.find(fid);
    return f != g_.F.end() && f->second.kind == "lord" && f->second.alive;
}

// A profile without an age of its own is taken to be as old as the game clock.
double Wilds::age_of(const std::string& h) const {
    const Profile& p = _prof(h);
    return p.age ? *p.age : g_.clock;
}

// The own profile comes from P() in either kind of game; _pf is used for other humans in a shared
// game. The overload below must follow the same rule, or reads and writes would reach different
// profiles.
const Profile& Wilds::_prof(const std::string& h) const {
    if (!g_.multi || h == g_.me) return g_.P();
    return g_._pf(h);
}

Profile& Wilds::_prof(const std::string& h) {
    if (!g_.multi || h == g_.me) return g_.P();
    return g_._pf(h);
}

// Gives the nearest town of a human within r, or an empty string. Ruins and towns of computer
// lords are passed over.
std::string Wilds::_near_town(const Point& pos, double r) const {
    if (!g_.multi) return player_town_near(pos, r);
    std::string best;
    double bd = 0.0;
    for (const auto& id : g_.places_near(pos, r)) {
        // places_near may name places that have no entry in S, so a failed lookup is skipped.
        auto s = g_.S.find(id);
        if (s == g_.S.end() || s->second.ruin || !g_.is_human(s->second.owner)) continue;
        const double d = dist(g_.place_pos(id), pos);
        // An empty best means that nothing has been chosen yet, so the starting zero in bd is
        // never compared. On equal distances the earlier town stays.
        if (best.empty() || d < bd) {
            best = id;
            bd = d;
        }
    }
    return best;
}

// Works like the shared-game half of _near_town but accepts any owner, because the result serves
// to name a place and not to decide who can reach it.
std::string Wilds::_named_near(const Point& pos, double r) const {
    std::string best;
    double bd = 0.0;
    for (const auto& id : g_.places_near(pos, r)) {
        auto s = g_.S.find(id);
        if (s == g_.S.end() || s->second.ruin) continue;
        const double d = dist(g_.place_pos(id), pos);
        if (best.empty() || d < bd) {
            best = id;
            bd = d;
        }
    }
    return best;
}

// Lists each human owner with a standing town within r once, however many towns they have there.
// Callers loop over the result to send one message per human, so a duplicate would repeat the
// message.
std::vector<std::string> Wilds::_humans_near(const Point& pos, double r) const {
    std::vector<std::string> out;
    if (!g_.multi) {
        if (!player_town_near(pos, r).empty()) out.push_back("player");
        return out;
    }
    for (const auto& id : g_.places_near(pos, r)) {
        auto s = g_.S.find(id);
        if (s == g_.S.end() || s->second.ruin || !g_.is_human(s->second.owner)) continue;
        if (std::find(out.begin(), out.end(), s->second.owner) == out.end()) out.push_back(s->second.owner);
    }
    return out;
}

// Turns the owner of a place into a human id, or an empty string when a computer lord or nobody
// holds it.
std::string Wilds::_human_of(const std::string& sid) const {
    const std::string o = g_.owner_of(sid);
    return g_.is_human(o) ? o : "";
}

// Without a shared game there is one flag for the lone player; otherwise a human is away when not
// in the online set.
bool Wilds::_away_of(const std::string& h) const {
    if (!g_.multi) return g_.offline_mode;
    return !g_.online.contains(h);
}

// Rounds down for each kind separately and leaves out kinds that reach less than one. A fifth of
// 12 spearmen is 2.4 and gives 2; a fifth of 4 is 0.8 and gives none. Many small groups can
// therefore yield an empty result.
Units Wilds::_fraction(const Units& u, double f) {
    Units out;
    for (const auto& [k, n] : u) {
        const double x = std::floor(n * f);
        if (x >= 1.0) out.add(k, static_cast<int>(x));
    }
    return out;
}

// --- places on the land ------------------------------------------------------------------------------

bool Wilds::_on_land(const std::string& region, const Point& p) const {
    auto reg = g_.MAP.find(region);
    if (reg == g_.MAP.end()) return false;
    constexpr double o = 2.2;
    // The point itself and four points 2.2 away along the axes must all lie in the region. This
    // keeps a find off the very edge of the coast or border.
    const Point pts[5] = {p, {p[0] + o, p[1]}, {p[0] - o, p[1]}, {p[0], p[1] + o}, {p[0], p[1] - o}};
    for (const Point& q : pts) {
        // The bounding box rejects distant points before the costlier polygon tests.
        if (!reg->second.bbox.contains(q)) return false;
        bool in = false;
        for (const auto& poly : reg->second.polys)
            if (geo::in_polygon(q, poly)) {
                in = true;
                // A region can consist of several polygons, and lying in one of them is enough.
                break;
            }
        if (!in) return false;
    }
    return true;
}

bool Wilds::_path_on_land(const Point& a, const Point& b) const {
    // The way is sampled about every five units, with at least one sample at the middle. A
    // distance of 23 gives n = 4 and samples at 1/4, 1/2 and 3/4. The two ends are not tested, so
    // callers must know that those are on land.
    const int n = std::max(2, static_cast<int>(dist(a, b) / 5.0));
    for (int i = 1; i < n; ++i) {
        const double f = static_cast<double>(i) / n;
        if (g_.region_at({a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f}).empty()) return false;
    }
    return true;
}

double Wilds::_road_dist(const Point& p) const {
    const GridCell c = WorldMap::_cell(p);
    // 99 stands for "no road close by". Only the cell of p and its eight neighbours are searched,
    // so a farther road is not measured.
    double best = 99.0;
    bool any = false;
    g_.road_grid.each({c.x - 1, c.y - 1}, {c.x + 1, c.y + 1}, [&](int i) {
        const auto k = static_cast<std::size_t>(i);
        // Entry i is the start of the stretch from point i to i + 1. The last point starts no
        // stretch, and reading past it would leave the array.
        if (k + 1 >= g_.map_roads.size()) return;
        const double d = geo::seg_dist(p, g_.map_roads[k], g_.map_roads[k + 1]);
        if (!any || d < best) best = d;
        any = true;
    });
    return any ? best : 99.0;
}

// Tests the distance from places, camps, other finds and roads in turn. A road value of zero or
// less turns the road test off.
bool Wilds::_clear_spot(const Point& p, double places, double apart, double road) const {
    if (!g_.places_near(p, places).empty()) return false;
    // Camps need three units more room than ordinary places, and a distance exactly on that limit
    // is still too close.
    for (const auto& [id, c] : camps)
        if (dist(c.pos, p) <= places + 3.0) return false;
    if (!finds_near(p, apart).empty()) return false;
    if (road > 0.0 && _road_dist(p) < road) return false;
    return true;
}

std::optional<Point> Wilds::_spot_in(const std::string& region, double places, double apart, double road) {
    auto reg = g_.MAP.find(region);
    if (reg == g_.MAP.end() || reg->second.sets.empty()) return std::nullopt;
    const auto& sets = reg->second.sets;
    // Placing is by trial: after 30 failed draws the caller gets nothing, which is a normal result
    // in a crowded region.
    for (int i = 0; i < 30; ++i) {
        const Point c = g_.place_pos(sets[g_.rng.index(sets.size())]);
        const double ang = g_.rng.randf() * 2.0 * std::numbers::pi;
        // The draw starts two units beyond the clearance, so a spot already clears the place it
        // was measured from. The 19 keeps it in that place's neighbourhood; places must stay below
        // 17 for the range to hold.
        const double d = g_.rng.randf_range(places + 2.0, 19.0);
        const Point p{c[0] + std::cos(ang) * d, c[1] + std::sin(ang) * d};
        if (_on_land(region, p) && _clear_spot(p, places, apart, road)) return p;
    }
    return std::nullopt;
}

std::optional<std::pair<Point, std::string>> Wilds::_spot_near_player(double rmin, double rmax, double places,
                                                                      double apart, double road,
                                                                      double keep_off) {
    const std::vector<std::string> mine = g_.settlements_of(g_.me);
    if (g_.me.empty() || mine.empty()) return std::nullopt;
    for (int i = 0; i < 40; ++i) {
        const Point c = g_.place_pos(mine[g_.rng.index(mine.size())]);
        const double ang = g_.rng.randf() * 2.0 * std::numbers::pi;
        const double d = g_.rng.randf_range(rmin, rmax);
        const Point p{c[0] + std::cos(ang) * d, c[1] + std::sin(ang) * d};
        // The spot may fall across a border from the town, so the region is looked up from the
        // spot and returned with it.
        const std::string rid = g_.region_at(p);
        if (rid.empty() || !_on_land(rid, p) || !_clear_spot(p, places, apart, road)) continue;
        // The distance drawn above is from one chosen town; this test keeps the spot away from the
        // other towns too. Zero switches it off.
        if (keep_off > 0.0 && !_near_town(p, keep_off).empty()) continue;
        // The path is tested from the town the draw started at, so at least that town has a way
        // over land to the spot.
        if (!_path_on_land(c, p)) continue;
        return std::make_pair(p, rid);
    }
    return std::nullopt;
}

std::string Wilds::_pick_kind(const std::string& region) {
    const Region* reg = nullptr;
    if (auto it = g_.MAP.find(region); it != g_.MAP.end()) reg = &it->second;
    double w[Defs::FIND_ORDER.size()];
    double sum = 0.0;
    for (std::size_t i = 0; i < Defs::FIND_ORDER.size(); ++i) {
        const Defs::FindKindDef* k = Defs::find_kind(Defs::FIND_ORDER[i]);
        double x = k ? k->w : 0.0;
        bool match = false;
        if (k && reg)
            for (const auto& t : k->tags)
                if (std::find(reg->tags.begin(), reg->tags.end(), t) != reg->tags.end()) match = true;
        // The doubling and a bit is applied once, however many tags the kind shares with the
        // region. An unknown region gives no match, and the plain weights hold.
        if (match) x *= 2.2;
        w[i] = x;
        sum += x;
    }
    // A weighted draw: r runs down through the weights until it reaches zero. With weights 3 and
    // 2.2 the sum is 5.2; a draw of 0.5 gives 2.6 and picks the first, a draw of 0.7 gives 3.64
    // and picks the second.
    double r = g_.rng.randf() * sum;
    for (std::size_t i = 0; i < Defs::FIND_ORDER.size(); ++i) {
        r -= w[i];
        if (r <= 0.0) return std::string(Defs::FIND_ORDER[i]);
    }
    // Reached if rounding leaves a tiny positive rest after the last weight.
    return "timber";
}

// --- the grid -----------------------------------------------------------------------------------------

void Wilds::grid_add(const Find& f) {
    // The cell follows from the position, so a filed find must not be moved without grid_remove
    // first and grid_add after.
    grid_.add(WorldMap::_cell(f.pos), f.id);
}

void Wilds::grid_remove(const Find& f) {
    // Looks in the cell of f.pos and nowhere else; an id that is not there is quietly ignored.
    if (auto* v = grid_.at(WorldMap::_cell(f.pos))) std::erase(*v, f.id);
}

// Works by whole cells: ids from cells that the rectangle merely touches are included, so some may
// lie slightly outside it.
std::vector<std::string> Wilds::finds_in_rect(const Rect& r) const {
    std::vector<std::string> out;
    grid_.each(WorldMap::_cell({r.x, r.y}), WorldMap::_cell({r.x + r.w, r.y + r.h}),
               [&](const std::string& id) { out.push_back(id); });
    return out;
}

std::vector<std::string> Wilds::finds_near(const Point& pos, double radius) const {
    std::vector<std::string> out;
    // Written as a negated comparison so that a NaN radius is turned away along with negative
    // ones.
    if (!(radius >= 0.0) || finds.empty()) return out;
    grid_.each(WorldMap::_cell({pos[0] - radius, pos[1] - radius}),
               WorldMap::_cell({pos[0] + radius, pos[1] + radius}), [&](const std::string& id) {
                   // The grid supplies candidates from whole cells; the exact distance decides,
                   // and a find right on the radius counts.
                   auto f = finds.find(id);
                   if (f != finds.end() && dist(f->second.pos, pos) <= radius) out.push_back(id);
               });
    return out;
}

// --- queries on finds ---------------------------------------------------------------------------------

Point Wilds::find_pos(const std::string& id) const {
    auto f = finds.find(id);
    // An unknown id gives the origin, which looks like a real position. Callers that must tell the
    // two apart have to check finds first.
    return f == finds.end() ? Point{0.0, 0.0} : f->second.pos;
}

const Defs::FindKindDef& Wilds::find_kind(const std::string& id) const {
    auto f = finds.find(id);
    const Defs::FindKindDef* k = f == finds.end() ? nullptr : Defs::find_kind(f->second.kind);
    // The first kind in the table stands in for an unknown find or kind, so the returned reference
    // is always valid.
    return k ? *k : Defs::FIND_KINDS[0];
}

std::string Wilds::find_name(const std::string& id) const {
    return std::string(find_kind(id).name);
}

Goods Wilds::find_goods(const std::string& id) const {
    Goods out;
    auto f = finds.find(id);
    if (f == finds.end()) return out;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        // Stocks can hold fractions, but shown amounts are whole: 12.7 appears as 12 and 0.6 does
        // not appear.
        const double x = std::floor(f->second.goods[i]);
        if (x > 0.0) out[i] = x;
    }
    return out;
}

// Sums the true stock with its fractions, so it can exceed the sum of find_goods. The number of
// carts is worked out from this value.
double Wilds::find_left(const std::string& id) const {
    auto f = finds.find(id);
    if (f == finds.end()) return 0.0;
    double t = 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        t += f->second.goods[i];
    return t;
}

double Wilds::find_total(const std::string& id) const {
    auto f = finds.find(id);
    // Never less than 1, so a share of what is left can be divided by it even for an unknown id.
    return f == finds.end() ? 1.0 : std::max(f->second.total, 1.0);
}

std::string Wilds::_where(const std::string& near, const std::string& region) const {
    auto reg = g_.MAP.find(region);
    // The place may be a live settlement in S or a fixed one in SET. If it is in neither, the text
    // falls back to the region alone, and without a known region to "in the realm".
    if (!near.empty() && (g_.S.contains(near) || g_.SET.contains(near)))
        return wfmt("near %s, %s", g_.sname(near).c_str(),
                    reg == g_.MAP.end() ? "the realm" : reg->second.name.c_str());
    return reg == g_.MAP.end() ? "in the realm" : "in " + reg->second.name;
}

std::string Wilds::find_where(const std::string& id) const {
    auto f = finds.find(id);
    return f == finds.end() ? "in the realm" : _where(f->second.near, f->second.region);
}

std::string Wilds::find_short(const std::string& id) const {
    const Goods goods = find_goods(id);
    int kinds = 0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (goods[i] > 0.0) ++kinds;
    // A single kind is written out with its name; several are shortened to one total, and so is an
    // empty find, as "0 goods".
    if (kinds == 1) return Defs::res_str(goods);
    return wfmt("%d goods", static_cast<int>(find_left(id)));
}

// Walks the player's own settlements instead of the places around pos. Returns the nearest that is
// no ruin, or an empty string.
std::string Wilds::player_town_near(const Point& pos, double r) const {
    if (g_.me.empty()) return "";
    std::string best;
    double bd = 0.0;
    for (const auto& sid : g_.settlements_of(g_.me)) {
        if (g_.is_ruin(sid)) continue;
        const double d = dist(g_.place_pos(sid), pos);
        if (d <= r && (best.empty() || d < bd)) {
            best = sid;
            bd = d;
        }
    }
    return best;
}

int Wilds::near_count() const {
    // With one player the stored np marks are enough. In a shared game np means near any human, so
    // the finds around the player's own towns have to be gathered instead.
    if (!g_.multi) {
        int n = 0;
        for (const auto& [id, f] : finds)
            if (f.np) ++n;
        return n;
    }
    if (g_.me.empty()) return 0;
    // Towns close together reach the same finds; the set counts each find once.
    std::unordered_set<std::string> seen;
    for (const auto& sid : g_.settlements_of(g_.me))
        for (const auto& id : finds_near(g_.place_pos(sid), FIND_REACH))
            seen.insert(id);
    return static_cast<int>(seen.size());
}

int Wilds::near_cap() const {
    const int n = g_.me.empty() ? 0 : static_cast<int>(g_.settlements_of(g_.me).size());
    // One more for every three towns, between 5 and 14: ten towns give 8, and from 27 towns on it
    // stays at 14.
    return std::clamp(5 + n / 3, 5, 14);
}

std::string Wilds::approx(int n) {
    // Small numbers are exact; above 15 they are rounded to the nearest ten, so 24 reads "about
    // 20" and 25 "about 30".
    if (n <= 15) return std::to_string(n);
    return wfmt("about %d", (n + 5) / 10 * 10);
}

std::string Wilds::_cap(const std::string& text) {
    std::string s = text;
    // toupper is undefined for negative values, which a plain char may hold, hence the cast.
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// --- making a find ------------------------------------------------------------------------------------

std::string Wilds::spawn_find(bool near_player, bool quiet, const std::string& kind_in,
                              std::optional<Point> at, const std::string& in_region) {
    Game& g = g_;
    // 1-2.
    if (static_cast<int>(finds.size()) >= _find_max()) return "";
    // An unknown kind is treated like none at all and is drawn later.
    std::string kind = Defs::find_kind(kind_in) ? kind_in : "";
    // 3.
    Point pos{};
    std::string rid;
    if (at) {
        // A given position must be finite and inside a region, but it is not tested for clearance
        // from places, roads or other finds. That is left to the caller.
        if (!std::isfinite((*at)[0]) || !std::isfinite((*at)[1])) return "";
        pos = *at;
        rid = g.region_at(pos);
        if (rid.empty()) return "";
    } else if (near_player) {
        const auto spot = _spot_near_player(12.0, 62.0, FIND_CLEAR, FIND_APART, 1.6, 0.0);
        if (!spot) return "";
        pos = spot->first;
        rid = spot->second;
    } else {
        // A known region is used as asked; otherwise one is drawn at random. With no regions at
        // all the id stays empty and the spawn is given up.
        rid = g.MAP.contains(in_region) ? in_region
              : g.region_ids.empty()    ? std::string()
                                        : g.region_ids[g.rng.index(g.region_ids.size())];
        if (rid.empty()) return "";
        const auto spot = _spot_in(rid, FIND_CLEAR, FIND_APART, 1.6);
        if (!spot) return "";
        pos = *spot;
    }
    // 4.
    if (kind.empty()) kind = _pick_kind(rid);
    const Defs::FindKindDef* k = Defs::find_kind(kind);
    if (!k) return "";
    // 5.
    Goods goods;
    double total = 0.0;
    for (const auto& r : k->res) {
        // Amounts are cut down to multiples of five: a draw of 23.7 gives 20, and one of 4.9 gives
        // 0 and is left out below. If every good drops out, no find is made.
        const double x = 5.0 * std::floor(g.rng.randf_range(r.lo, r.hi) / 5.0);
        const int i = Goods::index_of(r.good);
        if (x >= 5.0 && i >= 0) {
            goods[static_cast<std::size_t>(i)] = x;
            total += x;
        }
    }
    if (total <= 0.0) return "";
    // 6.
    Find f;
    f.id = g._new_id("wf");
    f.kind = kind;
    f.pos = pos;
    f.region = rid;
    f.goods = goods;
    f.total = total;
    f.t = g.clock;
    f.exp = g.clock + g.rng.randf_range(5400.0, 10800.0);
    // Worked out once from the towns standing now; _lords_gather refreshes it when it looks at the
    // find.
    f.np = !_near_town(pos, FIND_REACH).empty();
    f.near = _named_near(pos, NAMED_REACH);
    // Near a human's town the lords hold back for 300 to 720 on the clock, elsewhere for 60 to
    // 360, which gives the human a head start.
    f.lord_t = g.clock + (f.np ? g.rng.randf_range(300.0, 720.0) : g.rng.randf_range(60.0, 360.0));
    // The id is copied because f is moved into the map a few lines on.
    const std::string id = f.id;
    grid_add(f);
    // Grid, _ids and finds must list the same ids. _find_gone takes a find out of all three.
    _ids.push_back(id);
    finds.insert_or_assign(id, std::move(f));
    changed.emit();
    // 7.
    if (!quiet && finds.at(id).np) announce_find(finds.at(id));
    return id;
}

void Wilds::announce_find(const Find& f) {
    Game& g = g_;
    const Defs::FindKindDef* k = Defs::find_kind(f.kind);
    if (!k) return;
    const std::string a(k->a), where = _where(f.near, f.region), id = f.id;
    for (const auto& h : _humans_near(f.pos, FIND_REACH)) {
        // One guard for each human in turn: the log entry and the away test below name no
        // recipient themselves and depend on it.
        SeeAs as(g, h);
        g.add_log(wfmt("Word comes of %s %s. Send carts for it before someone else does.", a.c_str(),
                       where.c_str()),
                  "good", id);
        // The log entry is made in any case. Offline play adds it to the news, a present player
        // gets a toast, and one who is away gets nothing further.
        if (g.offline_mode)
            push_offline_news(g, wfmt("Word came of %s %s.", a.c_str(), where.c_str()));
        else if (!g.away())
            g.toast.emit(wfmt("%s %s!", _cap(a).c_str(), where.c_str()), "good");
    }
}

// --- taking from a find and its end ------------------------------------------------------------------------

Goods Wilds::_load_from(const std::string& id, double room, const std::string& by) {
    Goods got;
    auto it = finds.find(id);
    // Room that is zero, negative or NaN loads nothing and leaves the find as it is.
    if (it == finds.end() || !(room > 0.0)) return got;
    Goods& goods = it.value().goods;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        if (room <= 0.5) break;
        if (!(goods[i] > 0.0)) continue;
        // With stocks of 30 and 50 and room for 60, the first good is taken whole and the second
        // gives 30, leaving 20. The order of the goods decides what is loaded first.
        const double take = std::min(goods[i], room);
        goods[i] -= take;
        got[i] += take;
        room -= take;
        // A rest below half a unit is struck off without being credited, so crumbs do not keep a
        // find alive.
        if (goods[i] < 0.5) goods[i] = 0.0;
    }
    // A second pass is needed because the loop above may stop early when the room runs out,
    // leaving later goods unexamined.
    bool left = false;
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (goods[i] >= 0.5)
            left = true;
        else
            goods[i] = 0.0;
    // This erases the entry, so the goods reference must not be used afterwards; got is a separate
    // value and stays good.
    if (!left) _find_gone(id, "empty", by);
    return got;
}

void Wilds::_find_gone(const std::string& id, const std::string& why, const std::string& by) {
    Game& g = g_;
    auto it = finds.find(id);
    if (it == finds.end()) return;
    // A copy, because the entry is erased below while its position and texts are still needed.
    const Find f = it->second;
    const Defs::FindKindDef* k = Defs::find_kind(f.kind);
    const std::string where = _where(f.near, f.region);
    const std::string the = k ? std::string(k->the) : "the find";
    // 1.
    std::vector<std::string> tell = _humans_near(f.pos, FIND_REACH);
    // The lone player is still told if the find was marked as near a town but that town no longer
    // stands there.
    if (!g.multi && f.np && tell.empty()) tell.push_back("player");
    // 2.
    _note_gone(id, k ? std::string(k->name) : f.kind, f.region, f.pos);
    grid_remove(f);
    // Removing an entry ahead of the expiry cursor moves the rest down by one, so the cursor moves
    // too. With the cursor at 5 and entry 3 removed, the same find is now at 4.
    if (auto at = std::find(_ids.begin(), _ids.end(), id); at != _ids.end()) {
        const auto i = static_cast<std::size_t>(at - _ids.begin());
        _ids.erase(at);
        if (i < _exp_i && _exp_i > 0) --_exp_i;
    }
    finds.erase(id);
    // 3-4.
    if (why == "empty") {
        // A human who empties a find is the one told; other humans nearby get no message. If a
        // lord did it, every human in tell hears who it was, and with no taker named nothing is
        // logged.
        if (g.is_human(by)) {
            SeeAs as(g, by);
            g.add_log(wfmt("Your carts have loaded the last of %s %s. Nothing is left there.", the.c_str(),
                           where.c_str()),
                      "info");
        } else if (!by.empty()) {
            const std::string who = g.who(by);
            for (const auto& h : tell) {
                SeeAs as(g, h);
                g.add_log(
                    wfmt("%s has carted off the last of %s %s.", who.c_str(), the.c_str(), where.c_str()),
                    "info");
            }
        }
    } else {
        const std::string gone = k ? std::string(k->gone) : "is gone";
        for (const auto& h : tell) {
            // Humans who are away are not told of a find that merely ran out.
            if (_away_of(h)) continue;
            SeeAs as(g, h);
            g.add_log(wfmt("%s %s %s.", _cap(the).c_str(), where.c_str(), gone.c_str()), "info");
        }
    }
    // 5.
    changed.emit();
}

void Wilds::_note_gone(const std::string& id, const std::string& name, const std::string& region,
                       const Point& pos) {
    // An id may stand in the list once only. An older mention would reach the front first and take
    // the newer record with it.
    std::erase(_gone_ids, id);
    gone.insert_or_assign(id, GonePlace{name, region, pos});
    _gone_ids.push_back(id);
    // The oldest records go first, which bounds the memory kept for places that no longer exist.
    while (_gone_ids.size() > GONE_MAX) {
        gone.erase(_gone_ids.front());
        _gone_ids.erase(_gone_ids.begin());
    }
}

void Wilds::_expire_some() {
    Game& g = g_;
    if (finds.empty() || _ids.empty()) return;
    // Each call looks at no more than 16 finds and removes at most one, so the work is spread over
    // many calls.
    const std::size_t looks = std::min<std::size_t>(16, finds.size());
    std::optional<std::unordered_set<std::string>> busy;
    for (std::size_t i = 0; i < looks && !_ids.empty(); ++i) {
        // The cursor lives on between calls, and the modulo brings it back into range after the
        // list has shrunk.
        _exp_i = (_exp_i + 1) % _ids.size();
        // Must be a copy: _find_gone erases from _ids and would change a reference into it.
        const std::string id = _ids[_exp_i];
        auto f = finds.find(id);
        if (f == finds.end() || f->second.exp > g.clock) continue;
        // The carts are walked once, and not before an overdue find turns up, so most calls can do
        // without it.
        if (!busy) {
            busy.emplace();
            for (const auto& [cid, c] : g.C)
                if (c.kind == "gather" && c.n > 0 && c.find) busy->insert(*c.find);
        }
        // An overdue find stays as long as a gather convoy is bound to it, so it does not vanish
        // under carts on their way.
        if (busy->contains(id)) continue;
        _find_gone(id, "expire");
        return;
    }
}

} // namespace zz
