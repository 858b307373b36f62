// Gather carts: convoys that drive out to a find, load, bring the goods home and go again until the
// find is empty; the computer lords' own gathering, and their ambushes of loaded convoys.
#include <algorithm>
#include <cmath>

#include "core/armies.h"
#include "core/defs.h"
#include "core/defs_finds.h"
#include "core/geometry.h"
#include "core/sites.h"
#include "sim/wilds.h"
#include "sim/wilds_text.h"

namespace zz {

using geo::dist;

namespace {

// The answer to an order whose arguments are malformed, as opposed to the reasons given by
// gather_check.
constexpr const char* kCannot = "That cannot be done.";

// Adds up all kinds, fractions included. It is compared with zero to tell a real load from an
// empty one.
double goods_sum(const Goods& g) {
    double t = 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        t += g[i];
    return t;
}

} // namespace

// --- forwards of Game ------------------------------------------------------------------------------

std::string Game::send_gather(const std::string& src, const std::string& id, double n, const Var& escort) {
    // Game keeps the order's entry point and hands it on unchanged; the checks are in Wilds.
    return wilds->send_gather(src, id, n, escort);
}
std::string Game::recall(const std::string& cid) {
    return wilds->recall(cid);
}

// --- queries -----------------------------------------------------------------------------------------

int Wilds::carts_for(const std::string& id, const std::string& fid) const {
    // At least 1, so a capacity of zero cannot cause a division by zero.
    const double cap = std::max(g_.cart_capacity(fid), 1.0);
    // Rounded up: 130 left at 50 per cart takes three carts. An empty or unknown find still gives
    // one.
    return std::max(1, static_cast<int>(std::ceil(find_left(id) / cap)));
}

// With mine set it counts the carts of the current player, without it those of everyone else
// together. It adds carts, not convoys.
int Wilds::carts_on(const std::string& id, bool mine) const {
    int n = 0;
    for (const auto& [cid, c] : g_.C)
        if (c.kind == "gather" && c.find == id && (c.owner == g_.me) == mine) n += c.n;
    return n;
}

// Each other owner appears once, however many convoys they have on the find.
std::vector<std::string> Wilds::rivals_on(const std::string& id) const {
    std::vector<std::string> out;
    for (const auto& [cid, c] : g_.C)
        if (c.kind == "gather" && c.find == id && c.owner != g_.me &&
            std::find(out.begin(), out.end(), c.owner) == out.end())
            out.push_back(c.owner);
    return out;
}

// Lists the player's towns that could send carts, nearest first. The tests match those in
// gather_check, so the two must be changed together or a listed town could be refused. Without
// free_only, towns whose carts are all out are listed too.
std::vector<std::string> Wilds::gather_sources(const std::string& id, bool free_only) const {
    std::vector<std::pair<double, std::string>> found;
    auto f = finds.find(id);
    if (f == finds.end() || g_.me.empty()) return {};
    const Point fp = f->second.pos;
    for (const auto& sid : g_.places_near(fp, FIND_REACH)) {
        auto s = g_.S.find(sid);
        if (s == g_.S.end() || s->second.ruin || s->second.owner != g_.me) continue;
        if (free_only && g_.carts_free(sid) < 1) continue;
        const Point sp = g_.place_pos(sid);
        if (!_path_on_land(sp, fp)) continue;
        found.emplace_back(dist(sp, fp), sid);
    }
    // Stable, so towns at equal distance keep the order in which places_near gave them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [d, sid] : found)
        out.push_back(std::move(sid));
    return out;
}

// An empty string means that the town may send carts; otherwise the first reason that applies is
// returned. The later tests rely on the earlier ones, which make sure that both the find and the
// town exist.
std::string Wilds::gather_check(const std::string& src, const std::string& id) const {
    const Game& g = g_;
    auto f = finds.find(id);
    if (f == finds.end()) return "There is nothing left there.";
    auto s = g.S.find(src);
    if (g.me.empty() || s == g.S.end() || s->second.ruin || s->second.owner != g.me) return "Not your town.";
    const std::string seat = g.sname(src);
    const Point sp = g.place_pos(src);
    // A find at exactly FIND_REACH is still allowed. The message halves the map distance to give
    // kilometres.
    if (dist(sp, f->second.pos) > FIND_REACH)
        return wfmt("Too far from %s. Carts will go about %d km for a find.", seat.c_str(),
                    static_cast<int>(FIND_REACH / 2.0));
    if (!_path_on_land(sp, f->second.pos))
        return wfmt("The carts of %s cannot get there by land.", seat.c_str());
    if (g.carts_free(src) < 1)
        return wfmt("No free carts in %s. Build or upgrade its Market for more.", seat.c_str());
    return "";
}

double Wilds::trip_time(const std::string& src, const std::string& id) const {
    // Each point of the cart_speed tech adds a tenth: a value of 2 gives 1.2 times the base speed.
    const double speed = Defs::CART_SPEED * (1.0 + 0.1 * g_.tech("cart_speed"));
    const double d = dist(g_.place_pos(src), find_pos(id));
    // There and back plus the loading. Each way counts for at least 3, so even a find beside the
    // town takes 6 plus LOAD_TIME.
    return 2.0 * std::max(3.0, d / speed) + LOAD_TIME;
}

std::vector<std::string> Wilds::cart_words(const std::string& cid) const {
    const Game& g = g_;
    auto it = g.C.find(cid);
    if (it == g.C.end()) return {};
    const Cart& c = it->second;
    const std::string home = g.place_name(c.from);
    const std::string where = c.where.value_or("");
    // A cart without a phase is taken as outbound, the same default that recall and cart_arrive
    // use.
    const bool out = c.phase.value_or("out") == "out";
    std::string first;
    if (out)
        first = wfmt("Empty carts on their way to fetch %s %s.", c.what.value_or("a find").c_str(),
                     where.c_str());
    else if (c.goods.empty())
        first = wfmt("Empty carts coming home to %s.", home.c_str());
    else
        first = wfmt("Carrying %s home to %s.", Defs::res_str(c.goods).c_str(), home.c_str());
    // For a single outbound cart this begins "1 cart. There in", followed by the time that
    // cart_eta gives.
    const std::string second = wfmt("%d cart%s. %s in %s.", c.n, c.n == 1 ? "" : "s", out ? "There" : "Home",
                                    Game::fmt_time(g.cart_eta(cid)).c_str());
    return {first, second};
}

// --- sending and recalling ------------------------------------------------------------------------------

std::string Wilds::send_gather(const std::string& src, const std::string& id, double n, const Var& escort) {
    Game& g = g_;
    // 1.
    if (g._sent("gather", src, id, n, escort)) return g._ans(std::string());
    // The order's own arguments: a whole number of carts, an escort of known kinds and whole counts.
    const auto asked = Sites::asked_units(escort.is_null() ? Var::object() : escort);
    // The upper bound comes before the cast to int further down, which would be undefined for a
    // huge double. Zero is let through and later becomes one cart.
    if (!std::isfinite(n) || n < 0.0 || n != std::floor(n) || n > 1e6 || !asked) return kCannot;
    // 2.
    if (const std::string why = gather_check(src, id); !why.empty()) return why;
    // 3.
    const int most = std::min(g.carts_free(src), carts_for(id, g.me));
    // Asking for 10 with 4 carts free and a find that needs 3 sends 3; asking for 0 sends 1. The
    // inner max keeps the upper bound from falling below the lower one, which clamp does not
    // allow.
    const int k = std::clamp(static_cast<int>(n), 1, std::max(most, 1));
    // 4.
    if (_start_gather(g.me, src, id, k, *asked).empty()) return "The carts could not set out.";
    // 5.
    if (!g.multi) g.play("cart");
    return "";
}

// Shared by the player's order and the lords. It returns the new cart's id, or an empty string if
// find, town or owner do not fit. Distance, path and free carts are not tested here, so callers
// must do that first.
std::string Wilds::_start_gather(const std::string& fid, const std::string& src, const std::string& id, int n,
                                 const Units& escort) {
    Game& g = g_;
    // 1.
    auto f = finds.find(id);
    auto s = g.S.find(src);
    if (f == finds.end() || s == g.S.end() || fid.empty() || s->second.owner != fid) return "";
    const Defs::FindKindDef* k = Defs::find_kind(f->second.kind);
    // 2.
    Units& gar = g.S.find(src).value().gar;
    Units esc;
    // The escort is cut to what the garrison has: 10 wanted with 6 present sends 6. These units
    // leave the garrison now and are handed back by cart_arrive when the convoy ends.
    for (const auto& [kind, m] : escort) {
        const int take = std::min(m, gar.get(kind));
        if (take > 0) esc.add(kind, take);
    }
    for (const auto& [kind, m] : esc)
        gar.add(kind, -m);
    // 3.
    Cart c;
    c.id = g._new_id("c");
    c.owner = fid;
    c.from = src;
    // Both ends are the home town; the find itself is held in find and fpos.
    c.to = src;
    c.n = std::max(n, 1);
    c.escort = esc;
    // back marks carts without a load, and _waylay passes them by.
    c.back = true;
    c.kind = "gather";
    c.danger_t = 0.0;
    c.sea = false;
    c.find = id;
    c.phase = "out";
    // The wording and the position are stored on the cart because the find may be gone before the
    // carts arrive, and the messages still need them.
    c.what = k ? std::string(k->the) : "the find";
    c.where = find_where(id);
    c.fpos = f->second.pos;
    c.got = Goods{};
    _set_path(c, {g.place_pos(src), f->second.pos});
    // 4.
    const std::string cid = c.id;
    // The cart is moved into the map here, so its id was copied just before.
    g.C.insert_or_assign(cid, std::move(c));
    g._dirty(src);
    g.region_changed.emit(src);
    g.army_changed.emit();
    return cid;
}

// Starts the cart on a new route from its first point. Times, points and progress are replaced
// together, since old progress on a new route would put the cart in the wrong place.
void Wilds::_set_path(Cart& c, const std::vector<Point>& points, double first_leg) const {
    double speed = Defs::CART_SPEED;
    // The speed tech counts for human owners; lords' carts drive at the base speed.
    if (g_.is_human(c.owner)) speed *= 1.0 + 0.1 * g_._tech_of(c.owner, "cart_speed");
    c.legs = Game::_legs(points, speed, false);
    // Lets a caller set the first leg's time by hand. cart_arrive uses it with two equal points,
    // so a leg of no length becomes the time spent loading.
    if (first_leg > 0.0 && !c.legs.empty()) c.legs[0] = first_leg;
    c.pts = points;
    c.seg = 0;
    c.t = 0.0;
}

std::string Wilds::recall(const std::string& cid) {
    Game& g = g_;
    // 1.
    if (g._sent("recall_carts", cid)) return g._ans(std::string());
    // 2-3.
    auto it = g.C.find(cid);
    if (it == g.C.end()) return "They are gone.";
    if (it->second.kind != "gather" || it->second.owner != g.me || g.me.empty())
        return "Those are not your carts.";
    // 4.
    Cart& c = it.value();
    // The mark outlasts this trip: cart_arrive reads it at home and does not send the carts out
    // again.
    c.recall = true;
    // Outbound carts turn round where they are. Those already loading or driving home keep their
    // route and load, and the mark alone takes effect.
    if (c.phase.value_or("out") == "out") {
        c.phase = "home";
        const Point at = g.cart_pos(cid);
        _set_path(c, {at, g.place_pos(c.from)});
        g.army_changed.emit();
    }
    return "";
}

// --- arrivals -----------------------------------------------------------------------------------------

void Wilds::cart_arrive(const std::string& cid) {
    Game& g = g_;
    auto it = g.C.find(cid);
    if (it == g.C.end()) return;
    // Owner and home are copied, because they are still needed after the cart has been erased at
    // the end.
    const std::string owner = it->second.owner;
    const bool mine = g.is_human(owner);
    // Held to the end of the method, so the logs, the toast and the gains below all run under the
    // human owner. Lords' carts get no guard.
    std::optional<SeeAs> as;
    if (mine) as.emplace(g, owner);
    const std::string home = it->second.from;
    const Point hp = g.place_pos(home);
    const std::string fid = it->second.find.value_or("");

    if (it->second.phase.value_or("out") == "out") {
        // At the find.
        const int n = it->second.n;
        // Falls back to the find's current position if the cart carries none of its own.
        const Point fp = it->second.fpos.value_or(find_pos(fid));
        // The room is that of the whole convoy: three carts of 50 can take 150. This call may
        // remove the find if it takes the last of it.
        const Goods load = _load_from(fid, g.cart_capacity(owner) * n, owner);
        Cart& c = g.C.find(cid).value();
        c.phase = "home";
        // Clears the mark from the last load, so _waylay may try once for the new one.
        c.hunted.reset();
        // Someone else emptied the find first, or it is gone. The carts turn round at once,
        // without loading time.
        if (goods_sum(load) <= 0.0) {
            c.goods = Goods{};
            c.back = true;
            _set_path(c, {fp, hp});
            if (mine)
                g.add_log(wfmt("%s %s was gone when your carts arrived. They are coming home empty.",
                               _cap(c.what.value_or("the find")).c_str(), c.where.value_or("").c_str()),
                          "info", home);
        } else {
            c.goods = load;
            // From here on the convoy counts as loaded and can be ambushed.
            c.back = false;
            // The find's position is given twice so that the first leg is a wait of LOAD_TIME on
            // the spot.
            _set_path(c, {fp, fp, hp}, LOAD_TIME);
        }
        g.army_changed.emit();
        return;
    }

    // At home.
    auto s = g.S.find(home);
    // The town may have been lost or ruined during the trip. In that case the load is credited to
    // nobody and the carts do not set out again.
    const bool good = s != g.S.end() && s->second.owner == owner && !s->second.ruin;
    Cart& c = g.C.find(cid).value();
    const Goods load = c.goods;
    if (!load.empty() && goods_sum(load) > 0.0 && good) {
        if (mine) {
            // A human's load is booked at the town it came home to; a lord's goes to the faction
            // as a whole.
            g.gain_at(home, load);
            g.P().stats.add("carts", 1);
            if (!g.away())
                g.toast.emit(wfmt("Your carts brought %s home to %s.", Defs::res_str(load).c_str(),
                                  g.sname(home).c_str()),
                             "good");
        } else {
            g.gain(owner, load);
        }
        Cart& cc = g.C.find(cid).value();
        // Adds up all trips, for the message when the convoy is done.
        cc.got = cc.got.value_or(Goods{}) + load;
    }
    Cart& cur = g.C.find(cid).value();
    cur.goods = Goods{};
    // Another trip needs a standing home, a find that still exists and no recall. For humans the
    // find must also be within reach; the extra 1.0 is slack so that rounding at the limit does
    // not end the trips.
    const bool again = good && finds.contains(fid) && !cur.recall.value_or(false) &&
                       (!mine || dist(hp, find_pos(fid)) <= FIND_REACH + 1.0);
    if (again) {
        cur.phase = "out";
        cur.back = true;
        // The convoy shrinks to what is still needed and never grows: four carts with two loads
        // left go on as two.
        cur.n = std::min(cur.n, carts_for(fid, owner));
        _set_path(cur, {hp, find_pos(fid)});
    } else {
        // Copied before the erase, since cur refers to the entry that is removed on the next line.
        const Cart done = cur;
        g.C.unordered_erase(cid);
        if (!done.escort.empty()) {
            // With the town still in hand the escort rejoins its garrison. Otherwise a temporary
            // army at the old home carries the owner and position that _send_home needs to bring
            // the men elsewhere.
            if (good) {
                g._merge_into(home, done.escort);
            } else {
                Army stub;
                stub.owner = owner;
                stub.from = home;
                stub.pos = hp;
                g._send_home(stub, done.escort, Goods{});
            }
        }
        const Goods got = done.got.value_or(Goods{});
        // A convoy that fetched nothing in all its trips ends without this message.
        if (mine && good && !got.empty() && goods_sum(got) > 0.0)
            g.add_log(wfmt("Your carts are home at %s from %s %s: %s fetched in all.", g.sname(home).c_str(),
                           done.what.value_or("the find").c_str(), done.where.value_or("").c_str(),
                           Defs::res_str(got).c_str()),
                      "good", home);
    }
    if (g.S.contains(home)) g.region_changed.emit(home);
    g.army_changed.emit();
}

// --- the computer lords' gathering and their ambushes ----------------------------------------------------

void Wilds::_lords_gather() {
    Game& g = g_;
    // 1.
    if (finds.empty() || _ids.empty()) return;
    // Counts convoys, not carts, so a convoy of two uses up one place under LORD_CARTS_MAX.
    int lords = 0;
    for (const auto& [cid, c] : g.C)
        if (c.kind == "gather" && !g.is_human(c.owner)) ++lords;
    if (lords >= LORD_CARTS_MAX) return;
    // 2.
    for (int turn = 0; turn < 3 && !_ids.empty(); ++turn) {
        // Three random picks per call, possibly the same find twice. The id is a copy, as _ids may
        // change.
        const std::string id = _ids[g.rng.index(_ids.size())];
        auto fit = finds.find(id);
        if (fit == finds.end()) continue;
        // a.
        if (g.clock < fit->second.lord_t) continue;
        // One lord's convoy at a time for each find. An id whose cart has since gone is no longer
        // in C and does not block the next one.
        if (fit->second.lord_cart && g.C.contains(*fit->second.lord_cart)) continue;
        const Point fp = fit->second.pos;
        // b.
        std::string town;
        double bd = 0.0;
        for (const auto& sid : g.places_near(fp, LORD_REACH)) {
            auto s = g.S.find(sid);
            if (s == g.S.end() || s->second.ruin || !is_lord(s->second.owner)) continue;
            const double d = dist(g.place_pos(sid), fp);
            if (town.empty() || d < bd) {
                town = sid;
                bd = d;
            }
        }
        // No lord has a town in reach, so the find is left alone for 600 on the clock instead of
        // being searched again at once.
        if (town.empty()) {
            finds.find(id).value().lord_t = g.clock + 600.0;
            continue;
        }
        const std::string lord = g.S.at(town).owner;
        // c.
        const std::string ht = _near_town(fp, FIND_REACH);
        // Towns rise, fall and change hands, so the mark set at spawning is brought up to date
        // here.
        finds.find(id).value().np = !ht.empty();
        double chance = 0.6;
        std::string tell;
        if (!ht.empty()) {
            const std::string h = g.owner_of(ht);
            SeeAs as(g, h);
            // Near a human the odds grow with stage(): 0.15 at stage 0, 0.375 at 0.5 and 0.6 at 1,
            // the last being the odds for finds far from any human. They are halved for a human
            // who is away, who also gets no warning.
            chance = 0.15 + 0.45 * std::clamp(g.stage(), 0.0, 1.0);
            if (_away_of(h))
                chance *= 0.5;
            else
                tell = h;
        }
        // d.
        if (!g.rng.chance(chance) || !_path_on_land(g.place_pos(town), fp)) {
            // A failed roll or a way across water puts the find off for 180 to 420, so it is not
            // rolled again on every call.
            finds.find(id).value().lord_t = g.clock + g.rng.randf_range(180.0, 420.0);
            continue;
        }
        // e.
        int n = 1;
        // A second cart goes in half the cases where more than 150 is left.
        if (find_left(id) > 150.0 && g.rng.chance(0.5)) n = 2;
        const Units& gar = g.S.at(town).gar;
        // A garrison of power above 60 gives about a twentieth as escort, rounded down per kind:
        // 20 men give 1, while 16 give 0.96 and so none. Weaker towns send the carts alone.
        const Units escort = g.army_power(gar, lord) > 60.0 ? _fraction(gar, 0.06) : Units{};
        // f.
        const std::string cid = _start_gather(lord, town, id, n, escort);
        if (cid.empty()) continue;
        // Ties the find to its convoy; the test near the top of the loop reads it.
        finds.find(id).value().lord_cart = cid;
        // g.
        if (!tell.empty()) {
            const Defs::FindKindDef* k = Defs::find_kind(finds.at(id).kind);
            const std::string the = k ? std::string(k->the) : "the find";
            SeeAs as(g, tell);
            g.add_log(wfmt("Carts of %s are making for %s %s.", g.who(lord).c_str(), the.c_str(),
                           find_where(id).c_str()),
                      "info", id);
        }
        // h.
        if (++lords >= LORD_CARTS_MAX) return;
    }
}

void Wilds::_waylay() {
    Game& g = g_;
    // The ids are gathered first and each is looked up again, so the loop does not depend on C
    // staying unchanged while ambushes are set off.
    std::vector<std::string> ids;
    ids.reserve(g.C.size());
    for (const auto& [cid, c] : g.C)
        if (c.kind == "gather") ids.push_back(cid);
    for (const auto& cid : ids) {
        auto it = g.C.find(cid);
        if (it == g.C.end()) continue;
        const Cart& c = it->second;
        // Empty carts are no prey, and a load that has been rolled for once is left in peace until
        // cart_arrive clears the mark at the next loading.
        if (c.back || c.goods.empty() || c.hunted.value_or(false)) continue;
        const std::string owner = c.owner;
        const bool human = g.is_human(owner);
        // 1.
        if (human && (_away_of(owner) || age_of(owner) < GameRules::PLAYER_GRACE)) continue;
        // 2.
        const Point at = g.cart_pos(cid);
        std::string from, lord;
        // Takes the first fitting lord's town within 55, not the nearest or strongest. It must be
        // hostile to the owner and have a garrison of power 40 or more.
        for (const auto& sid : g.places_near(at, 55.0)) {
            auto s = g.S.find(sid);
            if (s == g.S.end() || s->second.ruin) continue;
            const std::string& o = s->second.owner;
            if (o == owner || !is_lord(o) || !g.hostile(o, owner)) continue;
            if (g.army_power(s->second.gar, o) < 40.0) continue;
            from = sid;
            lord = o;
            break;
        }
        if (from.empty()) continue;
        // 3.
        g.C.find(cid).value().hunted = true;
        const Defs::PersonalityDef* pers = Defs::personality(g.F.at(lord).pers);
        // An aggr of 0.5 gives 0.3, and a lord without a known personality 0.15. For a human's
        // carts stage() scales this from 0.4 to 1 times, so 0.3 becomes 0.12 at stage 0. The load
        // is already marked, so a failed roll is final for this trip.
        double chance = 0.3 * (0.5 + (pers ? pers->aggr : 0.0));
        if (human) {
            SeeAs as(g, owner);
            chance *= 0.4 + 0.6 * std::clamp(g.stage(), 0.0, 1.0);
        }
        if (!g.rng.chance(chance)) continue;
        // 4.
        const Units party = _fraction(g.S.at(from).gar, 0.2);
        // A fifth of the garrison, rounded down per kind, must come to at least four men;
        // otherwise nobody rides out, and the load stays marked all the same.
        if (Game::men(party) >= 4) g.intercept(from, cid, save_value(party), lord);
    }
}

} // namespace zz
