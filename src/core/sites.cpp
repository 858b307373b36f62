// Resource sites: what they make, their stores and haul carts, claiming and working them, what an
// army finds when it reaches one, and the gold veins that come and go.
#include "core/sites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "battle/battle_record.h"
#include "core/armies.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "core/text_fmt.h"
#include "sim/ai.h"
#include "sim/wilds.h"

namespace zz {

namespace {

constexpr const char* kCannot = "That cannot be done.";

double dist(const Point& a, const Point& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

bool has_tag(const Region& r, std::string_view tag) {
    return std::find(r.tags.begin(), r.tags.end(), tag) != r.tags.end();
}

void push_news(Game& g, const std::string& line) {
    if (auto news = g.offline_report.find("news"); news != g.offline_report.end() && news->is_array())
        news->push_back(line);
}

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

void Game::_sites(double w) {
    sites->tick(w);
}
void Game::_veins_tick(double w) {
    sites->veins_tick(w);
}
std::string Game::site_res(const std::string& oid) const {
    return sites->site_res(oid);
}
double Game::site_rate(const std::string& oid) const {
    return sites->site_rate(oid);
}
double Game::site_store_total(const std::string& oid) const {
    return sites->site_store_total(oid);
}
double Game::site_cap(const std::string& oid) const {
    return sites->site_cap(oid);
}
int Game::site_carts_free(const std::string& oid) const {
    return sites->site_carts_free(oid);
}
double Game::site_haul_rate(const std::string& oid) const {
    return sites->site_haul_rate(oid);
}
void Game::_dispatch_haul(const std::string& oid, const std::string& home, double capc) {
    sites->dispatch_haul(oid, home, capc);
}
bool Game::site_in_reach(const std::string& src, const std::string& oid) const {
    return sites->in_reach(src, oid);
}
std::string Game::claim_check(const std::string& src, const std::string& oid) const {
    return sites->claim_check(src, oid);
}
std::string Game::claim_site(const std::string& src, const std::string& oid, double workers,
                             const Var& units) {
    return sites->claim_site(src, oid, workers, units);
}
std::string Game::send_workers(const std::string& src, const std::string& oid, double n) {
    return sites->send_workers(src, oid, n);
}
void Game::recall_workers(const std::string& oid, double n) {
    sites->recall_workers(oid, n);
}
std::string Game::site_upgrade_check(const std::string& oid) const {
    return sites->upgrade_check(oid);
}
std::string Game::upgrade_site(const std::string& oid) {
    return sites->upgrade_site(oid);
}
std::string Game::site_set_carts(const std::string& oid, double n) {
    return sites->set_carts(oid, n);
}
void Game::site_set_home(const std::string& oid, const std::string& sid) {
    sites->set_home(oid, sid);
}
void Game::abandon_site(const std::string& oid, bool any_owner) {
    sites->abandon(oid, any_owner);
}
void Game::_take_site(const std::string& oid, const std::string& fid, const Units& units, double workers,
                      const std::string& from) {
    sites->take(oid, fid, units, workers, from);
}
void Game::_lose_site(const std::string& oid) {
    sites->lose(oid);
}
void Game::_arrive_site(const std::string& aid) {
    sites->arrive(aid);
}
bool Game::is_vein(const std::string& oid) const {
    return sites->is_vein(oid);
}
double Game::vein_left(const std::string& oid) const {
    return sites->vein_left(oid);
}
bool Game::vein_spent(const std::string& oid) const {
    return sites->vein_spent(oid);
}
Var Game::_veins_saved() const {
    return sites->veins_saved();
}
void Game::_vein_register(const Var& v) {
    sites->vein_register(v);
}
void Game::_vein_unregister(const std::string& oid) {
    sites->vein_unregister(oid);
}
void Game::_clear_veins() {
    sites->clear_veins();
}
std::optional<Point> Game::_vein_spot(const std::string& rid) {
    return sites->vein_spot(rid);
}
std::string Game::spawn_vein(const std::string& near, bool quiet) {
    return sites->spawn_vein(near, quiet);
}
void Game::_vein_spent(const std::string& oid) {
    sites->vein_worked_out(oid);
}

// --- small helpers -------------------------------------------------------------------------------

std::optional<Units> Sites::asked_units(const Var& v) {
    if (v.is_null()) return Units{};
    if (!v.is_object()) return std::nullopt;
    Units u;
    for (const auto& [kind, n] : v.items()) {
        if (!Defs::unit(kind) || !n.is_number()) return std::nullopt;
        const auto c = asked_count(n.get<double>(), Armies::ASK_MAX);
        if (!c) return std::nullopt;
        u.add(kind, *c);
    }
    return u;
}

std::optional<int> Sites::asked_count(double n, double most) {
    if (!std::isfinite(n) || n < 0.0 || n > most || n != std::floor(n)) return std::nullopt;
    return static_cast<int>(n);
}

bool Sites::home_alive(const SiteState& o) const {
    if (o.home.empty()) return false;
    auto it = g_.S.find(o.home);
    return it != g_.S.end() && !it->second.ruin && it->second.owner == o.owner;
}

std::string Sites::live_home(const SiteState& o) const {
    return home_alive(o) ? o.home : std::string();
}

bool Sites::mine(const std::string& oid) const {
    auto it = g_.O.find(oid);
    const std::string& me = g_.actor();
    return it != g_.O.end() && g_.SITES.contains(oid) && !me.empty() && it->second.owner == me;
}

// --- output, stores and hauling --------------------------------------------------------------------

std::string Sites::site_res(const std::string& oid) const {
    auto it = g_.SITES.find(oid);
    if (it == g_.SITES.end()) return "";
    const Defs::SiteKindDef* k = Defs::site_kind(it->second.kind);
    return k ? std::string(k->res) : std::string();
}

double Sites::site_rate(const std::string& oid) const {
    auto o = g_.O.find(oid);
    auto info = g_.SITES.find(oid);
    if (o == g_.O.end() || info == g_.SITES.end()) return 0.0;
    return rate_of(o->second, info->second);
}

double Sites::rate_of(const SiteState& s, const SiteInfo& info) const {
    const Game& g = g_;
    if (s.owner.empty()) return 0.0;
    auto f = g.F.find(s.owner);
    if (f != g.F.end() && f->second.kind == "raider") return 0.0;
    const Defs::SiteKindDef* k = Defs::site_kind(info.kind);
    if (!k) return 0.0;
    const double w = std::min(s.workers, static_cast<double>(Defs::camp_workers(s.lvl)));
    double r = k->amt * std::max(w, 0.0) * info.rich;
    if (g.is_human(s.owner)) {
        // Hungry workers: a home of the owner's that has run out of food.
        auto home = g.S.find(s.home);
        if (!s.home.empty() && home != g.S.end() && home->second.owner == s.owner &&
            g.stock_of(s.home, "food") <= 0.5)
            r *= 0.5;
    } else {
        r *= 0.8 + 0.25 * (f == g.F.end() ? 1.0 : f->second.power);
    }
    return r;
}

double Sites::site_store_total(const std::string& oid) const {
    auto o = g_.O.find(oid);
    return o == g_.O.end() ? 0.0 : store_total(o->second);
}

double Sites::store_total(const SiteState& s) {
    double t = 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        t += s.store[i];
    return t;
}

double Sites::site_cap(const std::string& oid) const {
    auto o = g_.O.find(oid);
    return o == g_.O.end() ? 0.0 : Defs::camp_store(o->second.lvl);
}

int Sites::site_carts_free(const std::string& oid) const {
    auto o = g_.O.find(oid);
    if (o == g_.O.end()) return 0;
    const SiteState& s = o->second;
    return std::max(0, s.carts - s.out - static_cast<int>(std::ceil(std::max(s.broken, 0.0))));
}

double Sites::site_haul_rate(const std::string& oid) const {
    const Game& g = g_;
    auto o = g.O.find(oid);
    auto info = g.SITES.find(oid);
    if (o == g.O.end() || info == g.SITES.end()) return 0.0;
    const SiteState& s = o->second;
    if (s.home.empty() || !g.S.contains(s.home) || s.carts <= 0) return 0.0;
    const double d = dist(info->second.pos, g.place_pos(s.home));
    double speed = Defs::CART_SPEED;
    if (g.is_human(s.owner)) speed *= 1.0 + 0.1 * g._tech_of(s.owner, "cart_speed");
    const double trip = std::max(HAUL_TRIP_MIN, d * 2.2 / speed);
    return g.cart_capacity(s.owner) * s.carts / trip * 60.0;
}

namespace {

// The record of id in a table, tried first where it was found last: a look-up by hash costs more
// than reading the record the walk reads anyway. at is kept up to date, SIZE_MAX for none.
template <class Map> auto found_at(Map& map, const std::string& id, std::size_t& at) {
    if (at < map.size()) {
        auto it = map.begin() + static_cast<std::ptrdiff_t>(at);
        if (IdEq{}(it->first, id)) return it;
    }
    auto it = map.find(id);
    at = it == map.end() ? SIZE_MAX : static_cast<std::size_t>(it - map.begin());
    return it;
}

} // namespace

void Sites::tick(double dt) {
    Game& g = g_;
    if (!(dt > 0.0)) return;
    const double m = dt / 60.0;
    // The id is copied, as a site worked out leaves the list, into one buffer kept for the walk.
    std::string oid;
    if (found_.size() != g.site_ids.size()) found_.assign(g.site_ids.size(), Found{});
    for (std::size_t i = 0; i < g.site_ids.size(); ++i) {
        oid.assign(g.site_ids[i]);
        // 1: a site nobody holds is passed over before the map's table is read.
        auto it = found_at(g.O, oid, found_[i].o);
        if (it == g.O.end() || it->second.owner.empty()) continue;
        auto info = found_at(g.SITES, oid, found_[i].info);
        if (info == g.SITES.end()) continue;
        SiteState* o = &it.value();
        // 2: one lost haul cart is replaced every MEND_TIME seconds.
        if (o->broken > 0.0) o->broken = std::max(0.0, o->broken - dt / MEND_TIME);
        // 3.
        if (!o->cq.empty()) {
            o->cq.front().t -= dt;
            if (o->cq.front().t <= 0.0) {
                const int l = o->cq.front().l;
                o->cq.erase(o->cq.begin());
                o->lvl = std::max(o->lvl, l);
                const std::string owner = o->owner;
                if (g.is_human(owner)) {
                    SeeAs as(g, owner);
                    g.add_honour(4 + 2 * l);
                    if (!g.offline_mode) {
                        g.play("built");
                        g.toast.emit(fmt("%s is now a %s", g.place_name(oid).c_str(),
                                         std::string(Defs::camp_lv_name(l)).c_str()),
                                     "good");
                    }
                }
                g.region_changed.emit(oid);
                it = g.O.find(oid);
                info = g.SITES.find(oid);
                if (it == g.O.end() || info == g.SITES.end()) continue;
                o = &it.value();
            }
        }
        const std::string& owner = o->owner;
        // 4.
        if (auto f = g.F.find(owner); f != g.F.end() && f->second.kind == "raider") continue;
        // 5.
        const bool vein = g.veins.contains(oid);
        const Defs::SiteKindDef* kind = Defs::site_kind(info->second.kind);
        const int good = kind ? Goods::index_of(kind->res) : -1;
        const double cap = Defs::camp_store(o->lvl), tot = store_total(*o);
        if (tot < cap && good >= 0) {
            double add = std::min(rate_of(*o, info->second) * m, cap - tot);
            if (vein) {
                add = std::clamp(add, 0.0, std::max(o->left, 0.0));
                o->left -= add;
            }
            if (add > 0.0) o->store[static_cast<std::size_t>(good)] += add;
        }
        // 6.
        if (vein && o->left <= 0.01 && o->out <= 0) {
            vein_worked_out(oid);
            continue;
        }
        // 7.
        if (!home_alive(*o)) o->home = g._nearest_own_settlement(owner, info->second.pos);
        if (o->home.empty()) continue;
        // 8: at most one haul cart a tick.
        const int free = o->carts - o->out - static_cast<int>(std::ceil(std::max(o->broken, 0.0)));
        if (free > 0) {
            const double capc = g.cart_capacity(owner);
            const double min_load = g.is_human(owner) ? std::min(0.6 * capc, 40.0) : 0.85 * capc;
            if (store_total(*o) >= min_load) dispatch_haul(oid, std::string(o->home), capc);
        }
    }
}

void Sites::dispatch_haul(const std::string& oid, const std::string& home, double capc) {
    Game& g = g_;
    auto it = g.O.find(oid);
    if (it == g.O.end() || !g.S.contains(home)) return;
    SiteState& o = it.value();
    // 1: the store's goods in order, as many as one cart holds.
    double room = capc;
    Goods load;
    for (std::size_t i = 0; i < Goods::N && room > 0.5; ++i) {
        const double take = std::min(o.store[i], room);
        if (take > 0.5) {
            load[i] = take;
            o.store[i] -= take;
            room -= take;
        }
    }
    if (load.empty()) return;
    // 2-3.
    Route r = g.any_route(oid, home);
    if (r.pts.size() < 2) r = Route{{g.place_pos(oid), g.place_pos(home)}, false};
    double speed = Defs::CART_SPEED;
    if (g.is_human(o.owner)) speed *= 1.0 + 0.1 * g._tech_of(o.owner, "cart_speed");
    // 4.
    Cart c;
    c.id = g._new_id("c");
    c.owner = o.owner;
    c.from = oid;
    c.to = home;
    c.goods = load;
    c.n = 1;
    c.legs = Game::_legs(r.pts, speed, r.sea);
    c.pts = std::move(r.pts);
    c.kind = "haul";
    c.sea = r.sea;
    const std::string id = c.id;
    g.C.insert_or_assign(id, std::move(c));
    // 5.
    g.O.at(oid).out += 1;
    g.army_changed.emit();
}

// --- claiming and working --------------------------------------------------------------------------

bool Sites::in_reach(const std::string& src, const std::string& oid) const {
    const Game& g = g_;
    auto set = g.SET.find(src);
    auto info = g.SITES.find(oid);
    if (set == g.SET.end() || info == g.SITES.end()) return false;
    const std::string& r = set->second.region;
    if (info->second.region == r) return true;
    if (auto reg = g.MAP.find(r); reg != g.MAP.end()) {
        const auto& nb = reg->second.neighbors;
        if (std::find(nb.begin(), nb.end(), info->second.region) != nb.end()) return true;
    }
    return dist(set->second.pos, info->second.pos) <= Game::SITE_RANGE;
}

std::string Sites::claim_check(const std::string& src, const std::string& oid) const {
    const Game& g = g_;
    const std::string& me = g.actor();
    auto s = g.S.find(src);
    if (me.empty() || s == g.S.end() || s->second.ruin || s->second.owner != me) return "Not your town.";
    auto o = g.O.find(oid);
    if (o == g.O.end() || !g.SITES.contains(oid)) return kCannot;
    if (o->second.owner == me) return "Already yours.";
    if (g.wilds->is_camp(oid)) return "That is an outlaw camp. March on it to clear it out.";
    if (vein_spent(oid)) return "The gold here is all dug out.";
    if (!o->second.owner.empty())
        return fmt("Held by %s. Attack it to take it.", Names::in_text(g.who(o->second.owner)).c_str());
    if (!in_reach(src, oid))
        return fmt("Too far from %s. Claim sites near your towns.", g.sname(src).c_str());
    for (const auto& [aid, a] : g.A)
        if (a.owner == me && a.mode == "claim" && a.target == oid)
            return "Your people are already on the way.";
    return "";
}

std::string Sites::claim_site(const std::string& src, const std::string& oid, double workers,
                              const Var& units) {
    Game& g = g_;
    if (g._sent("claim_site", src, oid, workers, units)) return g._ans(std::string());
    if (std::string why = claim_check(src, oid); !why.empty()) return why;
    const auto asked = asked_units(units);
    const auto wk = asked_count(workers, Armies::ASK_MAX);
    if (!asked || !wk) return kCannot;
    const int w = std::clamp(*wk, 1, Defs::camp_workers(1));
    if (g.S.at(src).pop - w < KEEP_PEOPLE) return fmt("Not enough peasants in %s.", g.sname(src).c_str());
    const Goods cost = Defs::CLAIM_COST.goods();
    if (!g.can_pay(src, cost))
        return fmt("Not enough resources here (%s).", Defs::res_str(Defs::CLAIM_COST).c_str());
    const std::string fid = g.actor();
    if (g._march(fid, src, oid, *asked, false, "claim", w).empty()) return kCannot;
    g.pay_at(src, cost);
    g.S.at(src).pop -= w;
    g._dirty(src);
    g.region_changed.emit(src);
    return "";
}

std::string Sites::send_workers(const std::string& src, const std::string& oid, double n) {
    Game& g = g_;
    if (g._sent("send_workers", src, oid, n)) return g._ans(std::string());
    const std::string fid = g.actor();
    auto s = g.S.find(src);
    if (!mine(oid) || s == g.S.end() || s->second.ruin || s->second.owner != fid) return "Not yours.";
    const auto asked = asked_count(n, Armies::ASK_MAX);
    if (!asked) return kCannot;
    const SiteState& o = g.O.at(oid);
    int room = Defs::camp_workers(o.lvl) - static_cast<int>(std::floor(o.workers));
    for (const auto& [aid, a] : g.A)
        if (a.owner == fid && a.target == oid) room -= a.workers;
    const int k = std::min(*asked, room);
    if (k <= 0) return "The camp is full. Upgrade it to fit more workers.";
    if (s->second.pop - k < KEEP_PEOPLE) return fmt("Not enough peasants in %s.", g.sname(src).c_str());
    if (g._march(fid, src, oid, Units{}, false, "workers", k).empty()) return kCannot;
    g.S.at(src).pop -= k;
    g._dirty(src);
    g.region_changed.emit(src);
    return "";
}

void Sites::recall_workers(const std::string& oid, double n) {
    Game& g = g_;
    if (g._sent("recall_workers", oid, n)) return;
    if (!mine(oid)) return;
    const auto asked = asked_count(n, Armies::ASK_MAX);
    if (!asked) return;
    SiteState& o = g.O.find(oid).value();
    const int k = std::min(*asked, static_cast<int>(std::floor(o.workers)));
    if (k <= 0) return;
    o.workers -= k;
    const std::string home = live_home(o), owner = o.owner;
    if (!home.empty()) g._dirty(home); // it feeds the site's workers
    // Without a home of the owner's the recalled workers are lost.
    if (!home.empty()) g._march(owner, oid, home, Units{}, false, "move", k);
    g.region_changed.emit(oid);
}

std::string Sites::upgrade_check(const std::string& oid) const {
    const Game& g = g_;
    if (!mine(oid)) return kCannot;
    const SiteState& o = g.O.at(oid);
    const int next = o.lvl + 1 + static_cast<int>(o.cq.size());
    if (next > Defs::CAMP_MAX) return "The camp is as big as it can be.";
    if (!o.cq.empty()) return "Already building.";
    // Only a standing settlement of the owner's pays; never someone else's stores.
    const std::string home = live_home(o);
    if (home.empty()) return "No home town.";
    if (!g.can_pay(home, Defs::camp_cost(next).goods()))
        return fmt("Not enough resources at %s.", g.sname(home).c_str());
    return "";
}

std::string Sites::upgrade_site(const std::string& oid) {
    Game& g = g_;
    if (g._sent("upgrade_site", oid)) return g._ans(std::string());
    if (std::string why = upgrade_check(oid); !why.empty()) return why;
    SiteState& o = g.O.find(oid).value();
    const int l = o.lvl + 1;
    g.pay_at(o.home, Defs::camp_cost(l).goods());
    const double t = Defs::camp_time(l);
    g.O.at(oid).cq.push_back(CampLevelOrder{l, t, t});
    if (g.is_human(g.O.at(oid).owner)) g.play("build");
    g.region_changed.emit(oid);
    return "";
}

std::string Sites::set_carts(const std::string& oid, double n) {
    Game& g = g_;
    if (g._sent("site_set_carts", oid, n)) return g._ans(std::string());
    if (!mine(oid)) return kCannot;
    const auto asked = asked_count(n, Armies::ASK_MAX);
    if (!asked) return kCannot;
    SiteState& o = g.O.find(oid).value();
    const std::string home = live_home(o);
    if (home.empty()) return "No home town.";
    const int available = g.carts_free(home) + o.carts;
    g.O.at(oid).carts = std::clamp(*asked, 0, std::max(available, 0));
    g.army_changed.emit();
    return "";
}

void Sites::set_home(const std::string& oid, const std::string& sid) {
    Game& g = g_;
    if (g._sent("site_set_home", oid, sid)) return;
    if (!mine(oid)) return;
    auto s = g.S.find(sid);
    SiteState& o = g.O.find(oid).value();
    if (s == g.S.end() || s->second.ruin || s->second.owner != o.owner) return;
    o.home = sid;
    // carts_free already counts this site's carts as the new home's.
    const int free = g.carts_free(sid);
    SiteState& t = g.O.find(oid).value();
    t.carts = std::max(0, std::min(t.carts, free));
    g.army_changed.emit();
    g.region_changed.emit(oid);
}

void Sites::abandon(const std::string& oid, bool any_owner) {
    Game& g = g_;
    if (!any_owner && g._sent("abandon_site", oid)) return;
    auto it = g.O.find(oid);
    if (it == g.O.end() || !g.SITES.contains(oid)) return;
    if (!any_owner && !mine(oid)) return;
    const SiteState& o = it->second;
    const std::string home = live_home(o), owner = o.owner;
    if (!home.empty()) {
        const int w = static_cast<int>(std::floor(std::max(o.workers, 0.0)));
        const Units gar = o.gar;
        if (!gar.empty() || w > 0) g._march(owner, oid, home, gar, false, "move", w);
    }
    lose(oid);
    g.army_changed.emit();
}

void Sites::take(const std::string& oid, const std::string& fid, const Units& units, double workers,
                 const std::string& from) {
    Game& g = g_;
    auto it = g.O.find(oid);
    if (it == g.O.end() || fid.empty()) return;
    SiteState& o = it.value();
    // 1.
    const bool had_owner = !o.owner.empty();
    o.owner = fid;
    o.gar = units;
    o.workers = std::isfinite(workers) ? std::max(workers, 0.0) : 0.0;
    o.lvl = std::max(1, had_owner ? o.lvl - 1 : o.lvl);
    o.cq.clear();
    o.out = 0;
    o.broken = 0.0;
    o.claim_t = o.hit_t = g.clock;
    // 2.
    auto f = g.S.find(from);
    if (!from.empty() && f != g.S.end() && f->second.owner == fid && !f->second.ruin)
        o.home = from;
    else
        o.home = g._nearest_own_settlement(fid, g.place_pos(oid));
    o.carts = 0;
    g._sites_changed();
    // 3-4.
    if (g.is_human(fid)) {
        SeeAs as(g, fid);
        SiteState& t = g.O.find(oid).value();
        if (!t.home.empty()) t.carts = std::min(1, g.carts_free(t.home));
        g.add_honour(10);
        const std::string name = g.place_name(oid);
        if (!g.offline_mode) {
            g.play("fanfare");
            g.toast.emit(fmt("%s is yours!", name.c_str()), "good");
        }
        g.add_log(fmt("Your people have claimed %s. Send more workers and carts to haul the goods home.",
                      name.c_str()),
                  "good", oid);
        if (is_vein(oid)) {
            g.P().stats.add("veins", 1);
            if (g.ai && g.ai->letters) g.ai->letters->note_event("vein", Var{{"oid", oid}});
        }
    } else {
        g.O.find(oid).value().carts = 1;
    }
    // 5.
    g.army_changed.emit();
    g.region_changed.emit(oid);
}

void Sites::lose(const std::string& oid) {
    Game& g = g_;
    auto it = g.O.find(oid);
    if (it == g.O.end()) return;
    SiteState& o = it.value();
    o.owner.clear();
    o.gar.clear();
    o.workers = 0.0;
    o.store = Goods{};
    o.lvl = 0;
    o.cq.clear();
    o.out = 0;
    o.carts = 0;
    o.home.clear();
    g._sites_changed();
    g.region_changed.emit(oid);
}

void Sites::arrive(const std::string& aid) {
    Game& g = g_;
    auto it = g.A.find(aid);
    if (it == g.A.end()) return;
    const Army a = it->second;
    g.A.erase(it);
    g.army_changed.emit();
    const std::string& oid = a.target;
    const std::string& fid = a.owner;
    const int wk = std::max(a.workers, 0);
    const bool human = g.is_human(fid);
    auto o = g.O.find(oid);
    if (o == g.O.end()) { // the site is gone
        g._send_home(a, a.units, a.loot, wk);
        return;
    }
    const std::string own = o->second.owner;
    const std::string name = g.place_name(oid);

    // 1: nothing left to take.
    if (o->second.spent) {
        g._send_home(a, a.units, a.loot, wk);
        if (human) {
            SeeAs as(g, fid);
            g.add_log(
                g.wilds->is_camp(oid)
                    ? fmt("%s had already been cleared out when your men arrived. They are coming home.",
                          name.c_str())
                    : fmt("%s was worked out before your people arrived. They are coming home.",
                          name.c_str()),
                "info");
        }
        return;
    }
    // 2: reinforcement.
    if (own == fid) {
        SiteState& s = o.value();
        Game::_merge_gar(s.gar, a.units);
        const std::string home = live_home(s);
        const int room = std::max(0, Defs::camp_workers(s.lvl) - static_cast<int>(std::floor(s.workers)));
        const int stay = std::min(wk, room);
        s.workers += stay;
        if (!home.empty()) {
            g._dirty(home); // it feeds and pays the site's men
            g._lay_wounded(home, a);
            if (wk > stay) {
                Army rec = a;
                rec.from = home;
                rec.pos = g.place_pos(oid);
                g._send_home(rec, Units{}, Goods{}, wk - stay);
            }
            if (!a.loot.empty()) g.gain_at(home, a.loot);
        }
        g.region_changed.emit(oid);
        return;
    }
    // 3: an empty site.
    if (own.empty()) {
        const bool takes = a.mode == "claim" || a.mode == "attack" || a.mode == "workers";
        if (takes && (wk >= 1 || Game::men(a.units) >= 1)) {
            take(oid, fid, a.units, wk, a.from);
            g._lay_wounded(g.O.at(oid).home, a);
        } else {
            g._send_home(a, a.units, a.loot, wk);
        }
        return;
    }
    // 4: no fight.
    const bool peaceful = a.mode == "move" || a.mode == "workers" || a.mode == "home" || a.mode == "aid";
    if (peaceful || !g.hostile(fid, own) || Game::men(a.units) == 0 ||
        (g.multi && !g._attack_block(fid, oid).empty())) {
        g._send_home(a, a.units, a.loot, wk);
        if (human && a.mode == "claim") {
            SeeAs as(g, fid);
            g.add_log(fmt("%s was claimed by %s before your people arrived.", name.c_str(),
                          Names::in_text(g.who(own)).c_str()),
                      "info", oid);
        }
        return;
    }
    // 5: a battle for the site.
    BattleRecord b;
    b.id = a.id;
    b.region = oid;
    b.att = fid;
    b.def = own;
    b.aunits = a.units;
    b.dunits = o->second.gar;
    b.sea = a.sea;
    b.from = a.from;
    b.kind = a.kind.empty() ? "army" : a.kind;
    b.mode = a.mode == "claim" ? "attack" : a.mode;
    b.workers = wk;
    if (a.wounded && !a.wounded->empty()) b.wounded = a.wounded;
    g._start_battle(std::move(b));
}

// --- gold veins ------------------------------------------------------------------------------------

bool Sites::is_vein(const std::string& oid) const {
    return g_.veins.contains(oid);
}

double Sites::vein_left(const std::string& oid) const {
    auto o = g_.O.find(oid);
    return o == g_.O.end() || !g_.SITES.contains(oid) ? 0.0 : o->second.left;
}

bool Sites::vein_spent(const std::string& oid) const {
    if (!is_vein(oid)) return false;
    auto o = g_.O.find(oid);
    return o != g_.O.end() && o->second.spent && *o->second.spent >= 0.0;
}

Var Sites::veins_saved() const {
    Var out = Var::object();
    for (const auto& [id, v] : g_.veins) {
        if (!v.is_object()) continue;
        Var e = Var::object();
        for (const char* k : {"region", "name", "pos", "rich"})
            if (auto it = v.find(k); it != v.end()) e[k] = *it;
        out[id] = std::move(e);
    }
    return out;
}

void Sites::vein_register(const Var& v) {
    Game& g = g_;
    if (!v.is_object()) return;
    SiteInfo info;
    info.kind = "gold";
    auto text = [&](const char* k, std::string& out) {
        if (auto it = v.find(k); it != v.end() && it->is_string()) out = it->get<std::string>();
    };
    text("id", info.id);
    text("region", info.region);
    text("name", info.name);
    if (auto it = v.find("pos"); it != v.end()) load_value(info.pos, *it);
    if (auto it = v.find("rich"); it != v.end() && it->is_number()) info.rich = it->get<double>();
    auto reg = g.MAP.find(info.region);
    // A vein of a region this map does not have, or at no real place, cannot stand on it.
    if (info.id.empty() || reg == g.MAP.end() || !std::isfinite(info.pos[0]) || !std::isfinite(info.pos[1]))
        return;
    if (!std::isfinite(info.rich)) info.rich = 1.0;
    if (g.SITES.contains(info.id) && !g.veins.contains(info.id)) return; // a map site's id
    Var rec{{"id", info.id},     {"region", info.region},       {"kind", "gold"},
            {"name", info.name}, {"pos", save_value(info.pos)}, {"rich", info.rich}};
    const std::string id = info.id;
    const Point pos = info.pos;
    g.veins.insert_or_assign(id, std::move(rec));
    g.SITES.insert_or_assign(id, std::move(info));
    if (std::find(g.site_ids.begin(), g.site_ids.end(), id) == g.site_ids.end()) g.site_ids.push_back(id);
    auto& list = reg.value().sites;
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
    g._grid_add(id, pos, true);
}

void Sites::vein_unregister(const std::string& oid) {
    Game& g = g_;
    if (!is_vein(oid)) return;
    if (auto info = g.SITES.find(oid); info != g.SITES.end()) {
        if (auto reg = g.MAP.find(info->second.region); reg != g.MAP.end())
            std::erase(reg.value().sites, oid);
        g._grid_remove(oid, info->second.pos);
        g.SITES.erase(info);
    }
    std::erase(g.site_ids, oid);
    g.O.erase(oid);
    g.veins.erase(oid);
    g.P().intel.erase(oid);
    for (auto& [h, lord] : g.PX)
        if (lord) lord->P.intel.erase(oid);
}

void Sites::clear_veins() {
    std::vector<std::string> ids;
    for (const auto& [id, v] : g_.veins)
        ids.push_back(id);
    for (const auto& id : ids)
        vein_unregister(id);
    g_._owned_sites.clear();
}

std::optional<Point> Sites::vein_spot(const std::string& rid) {
    Game& g = g_;
    auto reg = g.MAP.find(rid);
    if (reg == g.MAP.end() || reg->second.sets.empty()) return std::nullopt;
    const auto& sets = reg->second.sets;
    for (int i = 0; i < VEIN_SPOT_TRIES; ++i) {
        const std::string& sid = sets[g.rng.index(sets.size())];
        const double ang = g.rng.randf() * 2.0 * std::numbers::pi;
        const double d = g.rng.randf_range(7.0, 18.0);
        const Point c = g.place_pos(sid);
        const Point p{c[0] + std::cos(ang) * d, c[1] + std::sin(ang) * d};
        if (g.region_at(p) != rid) continue;
        if (!g.places_near(p, VEIN_CLEAR).empty()) continue;
        return p;
    }
    return std::nullopt;
}

std::string Sites::spawn_vein(const std::string& near, bool quiet) {
    Game& g = g_;
    // 1.
    int live = 0;
    for (const auto& [id, v] : g.veins)
        if (!vein_spent(id)) ++live;
    if (live >= VEIN_MAX) return "";
    // 2.
    std::string lord = "player";
    if (g.multi) {
        lord = g.me;
        if (lord.empty()) {
            const auto on = g.humans_online();
            lord = on.empty() ? "" : on[g.rng.index(on.size())];
        }
    }
    // 3.
    const bool near_player = !near.empty();
    std::vector<std::string> pool;
    auto add = [&](const std::string& rid) {
        if (g.MAP.contains(rid) && std::find(pool.begin(), pool.end(), rid) == pool.end())
            pool.push_back(rid);
    };
    if (near_player && !lord.empty()) {
        for (const auto& seat : g.regions_of(lord))
            if (auto r = g.MAP.find(g.place_region(seat)); r != g.MAP.end())
                for (const auto& nb : r->second.neighbors)
                    add(nb);
        for (const auto& sid : g.settlements_of(lord))
            add(g.place_region(sid));
    }
    if (pool.empty()) pool = g.region_ids;
    for (std::size_t i = pool.size(); i > 1; --i)
        std::swap(pool[i - 1], pool[g.rng.index(i)]);
    // 4.
    std::string rid;
    Point spot{};
    for (const auto& r : pool) {
        const Region& reg = g.MAP.at(r);
        if (!near_player) {
            const bool rocky = has_tag(reg, "hills") || has_tag(reg, "mountains") || has_tag(reg, "moor") ||
                               has_tag(reg, "iron") || has_tag(reg, "stone");
            if (!rocky && g.rng.chance(0.7)) continue;
        }
        bool has_vein = false;
        for (const auto& [id, v] : g.veins)
            if (auto i = g.SITES.find(id); i != g.SITES.end() && i->second.region == r) has_vein = true;
        if (has_vein) continue;
        const auto p = vein_spot(r);
        if (!p) continue;
        rid = r;
        spot = *p;
        break;
    }
    if (rid.empty()) return "";
    // 5.
    const std::string by = g.settlement_at(spot, VEIN_NAME_RANGE);
    const std::string name = (by.empty() ? g.MAP.at(rid).name : g.SET.at(by).name) + " Gold Vein";
    const double rich = g.rng.randf_range(0.8, 1.4);
    const std::string id = "gv" + std::to_string(g.next_id);
    ++g.next_id;
    vein_register(Var{{"id", id},
                      {"region", rid},
                      {"kind", "gold"},
                      {"name", name},
                      {"pos", save_value(spot)},
                      {"rich", rich}});
    SiteState s = g._blank_site(id);
    s.total = s.left = std::floor(g.rng.randf_range(550.0, 1300.0) * rich / 10.0) * 10.0;
    s.found_t = g.clock;
    g.O.insert_or_assign(id, std::move(s));
    g._sites_changed();
    g.sites_changed.emit();
    // 6.
    if (!quiet) {
        const std::string region = g.MAP.at(rid).name;
        g.add_log(
            fmt("Gold! A vein has been found in %s. The first lord to claim it will be the richer for it - "
                "until the gold runs out.",
                region.c_str()),
            "good", id);
        if (!g.offline_mode) {
            g.play("coins");
            g.toast.emit(fmt("Gold has been found in %s!", region.c_str()), "good");
        } else {
            push_news(g, fmt("A vein of gold was found in %s.", region.c_str()));
        }
    }
    return id;
}

void Sites::vein_worked_out(const std::string& oid) {
    Game& g = g_;
    auto it = g.O.find(oid);
    if (it == g.O.end() || !is_vein(oid)) return;
    const std::string owner = it->second.owner;
    if (!owner.empty()) {
        const std::string home = live_home(it->second);
        if (!home.empty() && it->second.store.gold() > 0.0) {
            Goods gold;
            gold.gold() = it->second.store.gold();
            g.gain_at(home, gold);
        }
        abandon(oid, true);
        if (g.is_human(owner)) {
            SeeAs as(g, owner);
            const std::string name = g.place_name(oid);
            g.add_log(
                fmt("%s is worked out. Your miners are coming home with the last of the gold.", name.c_str()),
                "info", home);
            if (!g.offline_mode)
                g.toast.emit(fmt("%s is worked out.", name.c_str()), "info");
            else
                push_news(g, fmt("%s was worked out.", name.c_str()));
        }
    }
    SiteState& s = g.O.find(oid).value();
    s.spent = g.clock;
    s.left = 0.0;
    g.sites_changed.emit();
}

bool Sites::busy(const std::string& oid) const {
    const Game& g = g_;
    for (const auto& [id, a] : g.A)
        if (a.target == oid || a.from == oid) return true;
    for (const auto& [id, c] : g.C)
        if (c.from == oid || c.to == oid) return true;
    for (const auto& [id, s] : g.SC)
        if (s.to == oid || s.from == oid) return true;
    if (g.pending_battles.is_array())
        for (const auto& b : g.pending_battles)
            if (b.is_object())
                if (auto r = b.find("region"); r != b.end() && r->is_string() && r->get<std::string>() == oid)
                    return true;
    return false;
}

void Sites::veins_tick(double dt) {
    Game& g = g_;
    if (!(dt > 0.0)) return;
    ids_.clear();
    for (const auto& [id, v] : g.veins)
        ids_.push_back(id);
    for (const auto& id : ids_) {
        auto it = g.O.find(id);
        if (it == g.O.end()) continue;
        const SiteState& s = it->second;
        if (!s.spent) { // 1
            if (s.owner.empty() && g.clock - s.found_t > VEIN_UNCLAIMED) vein_worked_out(id);
            continue;
        }
        if (g.clock - *s.spent < VEIN_LINGER) continue; // 2
        if (busy(id)) continue;                         // 3
        vein_unregister(id);
        g._sites_changed();
        g.sites_changed.emit();
    }
    Profile& p = g.P();
    p.vein_t -= dt;
    if (p.vein_t <= 0.0) {
        p.vein_t = g.rng.randf_range(2400.0, 4200.0);
        spawn_vein(g.rng.chance(0.55) ? "player" : "", false);
    }
}

} // namespace zz
