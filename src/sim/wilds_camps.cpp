// Outlaw camps: their places among the sites, the queries the map reads, where and when they are
// pitched, how their bands grow, how they are cleared and removed, and their five-second tick.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/defs_finds.h"
#include "core/geometry.h"
#include "sim/ai.h"
#include "sim/wilds.h"
#include "sim/wilds_text.h"

namespace zz {

using geo::dist;

namespace {

// True as soon as one of the given tags is found; a region without tags, or an empty tag list,
// gives false.
bool has_any_tag(const Region& r, std::initializer_list<const char*> tags) {
    for (const char* t : tags)
        if (std::find(r.tags.begin(), r.tags.end(), t) != r.tags.end()) return true;
    return false;
}

} // namespace

// --- queries -----------------------------------------------------------------------------------------

bool Wilds::camp_live(const std::string& oid) const {
    if (!camps.contains(oid)) return false;
    auto o = g_.O.find(oid);
    // The owner test matters between two ticks: a camp whose owner has changed but which
    // _camps_tick has not yet marked spent is neither live here nor spent in camp_spent.
    return o != g_.O.end() && o->second.owner == "outlaws" && !o->second.spent;
}

bool Wilds::camp_spent(const std::string& oid) const {
    if (!camps.contains(oid)) return false;
    auto o = g_.O.find(oid);
    return o != g_.O.end() && o->second.spent.has_value();
}

std::vector<std::string> Wilds::camps_in_rect(const Rect& r) const {
    std::vector<std::string> out;
    // The right and lower edges are left out, so a camp on the border shared by two adjoining
    // rectangles is listed for one of them, not both.
    for (const auto& [id, c] : camps)
        if (c.pos[0] >= r.x && c.pos[0] < r.x + r.w && c.pos[1] >= r.y && c.pos[1] < r.y + r.h)
            out.push_back(id);
    return out;
}

std::string Wilds::camp_where(const std::string& oid) const {
    auto c = camps.find(oid);
    return c == camps.end() ? "in the realm" : _where(c->second.near, c->second.region);
}

Goods Wilds::hoard(const std::string& oid) const {
    Goods out;
    auto o = g_.O.find(oid);
    if (o == g_.O.end()) return out;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        // Amounts are rounded down and anything below one whole unit is dropped: 12.9 shows as 12
        // and 0.9 does not show. The store itself keeps its fractions.
        const double x = std::floor(o->second.store[i]);
        if (x > 0.0) out[i] = x;
    }
    return out;
}

std::string Wilds::icon(const std::string& id) const {
    if (auto f = finds.find(id); f != finds.end()) return "find_" + f->second.kind;
    if (!camps.contains(id)) return "";
    auto o = g_.O.find(id);
    // A registered camp without a site record is drawn as ashes too. For the others the level is
    // held to 1 to 3, so an odd level still gives one of the three live icons.
    if (o == g_.O.end() || o->second.spent) return "camp_0";
    return "camp_" + std::to_string(std::clamp(o->second.lvl, 1, 3));
}

std::vector<std::string> Wilds::tip(const std::string& id) const {
    const Game& g = g_;
    std::vector<std::string> out;
    if (is_find(id)) {
        out.push_back(find_name(id));
        out.push_back(_cap(find_where(id)));
        out.push_back(wfmt("About %s left", Defs::res_str(find_goods(id)).c_str()));
        const int mine = carts_on(id, true);
        if (mine > 0) out.push_back(wfmt("%d of your carts %s fetching it", mine, mine == 1 ? "is" : "are"));
        for (const auto& r : rivals_on(id))
            out.push_back(wfmt("Carts of %s are after it!", g.who(r).c_str()));
        if (mine == 0) out.push_back("Click it to send carts");
        return out;
    }
    auto c = camps.find(id);
    auto o = g.O.find(id);
    // Both records are needed below, the camp for its name and the site for its band, so an id
    // missing from either gives an empty tip.
    if (c == camps.end() || o == g.O.end()) return out;
    out.push_back(wfmt("%s  (Outlaw Camp)", c->second.name.c_str()));
    if (!camp_live(id)) {
        out.push_back("Cleared out - only ashes are left");
        return out;
    }
    out.push_back(_cap(camp_where(id)));
    out.push_back(wfmt("Outlaws: %s", approx(Game::men(o->second.gar)).c_str()));
    out.push_back(wfmt("Their hoard: %s", Defs::res_str(hoard(id)).c_str()));
    // The time left is counted in game seconds; dividing by the pace turns it into waiting time,
    // so 120 left at pace 2 shows as 60. The floor of 0.01 keeps a pace of zero from dividing by
    // zero.
    if (const double left = paid_left(id); left > 0.0)
        out.push_back(wfmt("Paid off: they leave you be for %s",
                           Game::fmt_time(left / std::max(g.pace, 0.01)).c_str()));
    return out;
}

int Wilds::band_cap(bool near_player) const {
    // Without computer lords the era counts as 2, the lowest step. In era 3 at stage 0.5 a camp
    // near a player may hold 8 + 6 + 7 = 21 men, and one far off 12 + 8 = 20.
    const int e = g_.ai ? std::clamp(g_.ai->era_level(), 2, 5) : 2;
    if (near_player) return 8 + 6 * (e - 2) + static_cast<int>(14.0 * std::clamp(g_.stage(), 0.0, 1.0));
    return 12 + 8 * (e - 2);
}

int Wilds::live_camps() const {
    int n = 0;
    for (const auto& [id, c] : camps)
        if (camp_live(id)) ++n;
    return n;
}

int Wilds::camps_near_player() const {
    int n = 0;
    for (const auto& [id, c] : camps) {
        if (!camp_live(id)) continue;
        // camp_live has just found this record, so at() cannot throw here.
        const SiteState& o = g_.O.at(id);
        if (o.np.empty()) continue;
        // In a shared world the count is for the current lord alone, so the caller must have the
        // right lord in view before asking.
        if (g_.multi && g_.owner_of(o.np) != g_.me) continue;
        ++n;
    }
    return n;
}

int Wilds::near_camp_cap() const {
    // The result runs from 1 to 3: one camp at the start, one more from era 3 and one more once
    // the stage passes 0.6.
    int n = 1;
    if (g_.ai && g_.ai->era_level() >= 3) ++n;
    if (g_.stage() > 0.6) ++n;
    return n;
}

double Wilds::_camp_strength(const std::string& oid) const {
    auto o = g_.O.find(oid);
    if (o == g_.O.end()) return 0.0;
    // Each level adds 12 percent to the band's plain power, so a level 3 camp counts 1.36 times
    // its men.
    return g_.army_power(o->second.gar, "outlaws") * (1.0 + 0.12 * o->second.lvl);
}

// --- the band and its hoard ------------------------------------------------------------------------------

void Wilds::_grow(SiteState& o, int n, int cap) {
    // The cap is tested before each man, so a band already at or over it gains nobody, and a call
    // for two may add just one.
    for (int i = 0; i < n && Game::men(o.gar) < cap; ++i) {
        const int archers = o.gar.get("outlaw_archer"), brigands = o.gar.get("brigand");
        // Keeps about two archers to three brigands, the mix spawn_camp starts with. With 3
        // brigands and 1 archer, 3 < 6 adds an archer; with 3 and 2, 6 < 6 fails and a brigand
        // comes next.
        o.gar.add(3 * archers < 2 * brigands ? "outlaw_archer" : "brigand", 1);
    }
}

void Wilds::_set_lvl(SiteState& o) {
    const int men = Game::men(o.gar);
    // Levels follow the number of men alone: up to 13 is level 1, 14 to 27 level 2, 28 and more
    // level 3. Code that changes the band must call this again afterwards.
    o.lvl = men < 14 ? 1 : men < 28 ? 2 : 3;
}

void Wilds::_add_loot(SiteState& o, const Goods& loot) {
    // Negative, zero and non-finite amounts are skipped, so bad loot cannot spoil the store. The
    // ceiling holds for each good by itself, not for the hoard as a whole.
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (loot[i] > 0.0 && std::isfinite(loot[i])) o.store[i] = std::min(o.store[i] + loot[i], HOARD_MAX);
}

// --- registering and removing ---------------------------------------------------------------------------

void Wilds::_register_camp(const CampSite& v) {
    Game& g = g_;
    camps.insert_or_assign(v.id, v);
    g.SITES.insert_or_assign(v.id, v.info());
    // Registering the same id again replaces its records, but this list would take a second entry,
    // hence the search first.
    if (std::find(g.site_ids.begin(), g.site_ids.end(), v.id) == g.site_ids.end()) g.site_ids.push_back(v.id);
}

void Wilds::_unregister_camp(const std::string& oid, bool remember) {
    Game& g = g_;
    auto c = camps.find(oid);
    if (c == camps.end()) return;
    const CampSite camp = c->second;
    // Must come before the erasing below, while the camp still has its records; the note is what
    // lets old lines name the place afterwards.
    if (remember) _note_gone(oid, camp.name, camp.region, camp.pos);
    std::erase(g.site_ids, oid);
    g.SITES.erase(oid);
    _drop_demand(oid);
    g.O.erase(oid);
    camps.erase(oid);
    // What lords have learned of the camp goes with it: in a shared world from every lord present
    // in PX, otherwise from the one profile.
    if (g.multi) {
        for (auto& [h, lord] : g.PX)
            if (lord) lord->P.intel.erase(oid);
    } else {
        g.P().intel.erase(oid);
    }
}

bool Wilds::_camp_busy(const std::string& oid) const {
    const Game& g = g_;
    // Anything still heading to the camp or coming from it counts, as does a battle waiting to be
    // fought there. _camps_tick keeps the ashes standing until none of these refer to them.
    for (const auto& [aid, a] : g.A)
        if (a.target == oid || a.from == oid) return true;
    for (const auto& [sid, s] : g.SC)
        if (s.to == oid || s.from == oid) return true;
    if (g.pending_battles.is_array())
        for (const auto& b : g.pending_battles)
            if (b.is_object() && b.value("region", std::string()) == oid) return true;
    return false;
}

// --- pitching a camp ------------------------------------------------------------------------------------

std::string Wilds::spawn_camp(bool near_player, bool quiet, std::optional<Point> at) {
    Game& g = g_;
    // 1-2.
    const int live = live_camps();
    // An empty id means no camp was pitched. This limit holds for a given spot as well, while the
    // reserve checked next does not.
    if (live >= _camp_max()) return "";
    if (!near_player && !at) {
        int near = 0;
        for (const auto& [id, c] : camps)
            if (camp_live(id) && !g.O.at(id).np.empty()) ++near;
        // Far camps may not use up the places kept for camps near players. With a limit of 14 and
        // 3 kept, an eleventh far camp is still allowed and a twelfth is refused.
        if (live - near >= _camp_max() - _camp_kept()) return "";
    }
    // 3.
    Point pos{};
    std::string rid;
    if (at) {
        if (!std::isfinite((*at)[0]) || !std::isfinite((*at)[1])) return "";
        pos = *at;
        rid = g.region_at(pos);
        if (rid.empty()) return "";
    } else if (near_player) {
        const auto spot = _spot_near_player(28.0, 62.0, CAMP_CLEAR, 8.0, 3.0, 24.0);
        if (!spot) return "";
        pos = spot->first;
        rid = spot->second;
    } else {
        // Twelve tries in all, and every rejected region or spot uses one up, so this can end
        // without a place.
        for (int i = 0; i < 12 && rid.empty() && !g.region_ids.empty(); ++i) {
            const std::string& r = g.region_ids[g.rng.index(g.region_ids.size())];
            // Wild country is preferred but not required: a region with none of these tags is
            // passed over six times in ten.
            if (!has_any_tag(g.MAP.at(r), {"forest", "moor", "hills", "mountains"}) && g.rng.chance(0.6))
                continue;
            const auto spot = _spot_in(r, CAMP_CLEAR, 8.0, 3.0);
            // The search goes 20 beyond NEAR, so a far camp does not count as near a town as soon
            // as it is pitched.
            if (!spot || !_near_town(*spot, NEAR + 20.0).empty()) continue;
            rid = r;
            pos = *spot;
        }
        if (rid.empty()) return "";
    }
    // 4.
    for (const auto& [id, c] : camps)
        if (dist(c.pos, pos) <= CAMP_APART) return "";
    // 5.
    std::vector<std::string_view> names(Defs::CAMP_NAMES.begin(), Defs::CAMP_NAMES.end());
    // Shuffles a copy of the names, then takes the first that no registered camp bears. Ashes
    // still hold their name until they are removed; if all are taken, the plain name above stays.
    for (std::size_t i = names.size(); i > 1; --i)
        std::swap(names[i - 1], names[g.rng.index(i)]);
    std::string name = "Outlaw Camp";
    for (const auto& n : names) {
        const bool borne =
            std::any_of(camps.begin(), camps.end(), [&](const auto& c) { return c.second.name == n; });
        if (!borne) {
            name = std::string(n);
            break;
        }
    }
    // 6.
    CampSite site;
    site.id = g._new_id("wc");
    site.region = rid;
    site.name = name;
    site.pos = pos;
    site.near = _named_near(pos, NAMED_REACH);
    const std::string id = site.id;
    _register_camp(site);
    g.O.insert_or_assign(id, g._blank_site(id));
    // 7.
    const std::string np = _near_town(pos, NEAR);
    const std::string holder = np.empty() ? "" : g.owner_of(np);
    std::optional<SeeAs> as;
    // Lasts to the end of the function, so the band size, the log line and the toast below are all
    // worked out in the view of the lord whose town is near.
    if (!holder.empty()) as.emplace(g, holder);
    // 8.
    SiteState& o = g.O.find(id).value();
    o.np = np;
    // Starts at 60 to 80 percent of the cap, leaving room to grow, but with at least 6 men. A cap
    // of 20 and a roll of 0.75 give 15 men: 6 archers and 9 brigands.
    const int n = std::max(6, static_cast<int>(band_cap(!np.empty()) * g.rng.randf_range(0.6, 0.8)));
    const int archers = static_cast<int>(0.4 * n);
    o.gar.clear();
    o.gar.add("brigand", n - archers);
    o.gar.add("outlaw_archer", archers);
    o.owner = "outlaws";
    // 9.
    o.store = Goods{};
    o.store.set("gold", static_cast<double>(g.rng.randi_range(30, 70)));
    o.store.set("food", static_cast<double>(g.rng.randi_range(40, 90)));
    o.store.set("wood", static_cast<double>(g.rng.randi_range(20, 60)));
    if (g.rng.chance(0.4)) o.store.set("iron", static_cast<double>(g.rng.randi_range(8, 24)));
    // 10.
    o.born = g.clock;
    o.np_t = 30.0;
    // The random first waits keep camps pitched together from growing, raiding, asking and robbing
    // in step.
    o.grow_t = g.rng.randf_range(200.0, 320.0);
    o.raid_t = g.rng.randf_range(300.0, 600.0);
    o.ask_t = g.rng.randf_range(240.0, 420.0);
    o.rob_t = g.rng.randf_range(60.0, 120.0);
    o.paid_t = 0.0;
    o.ask_mult = 1.0;
    // Has to follow the filling of the band, since the level is read from its men.
    _set_lvl(o);
    // 11.
    g._sites_changed();
    g.sites_changed.emit();
    changed.emit();
    // 12.
    if (!quiet && !holder.empty()) {
        const std::string where = camp_where(id);
        g.add_log(wfmt("Outlaws have pitched camp at %s, %s. They will rob and bully the country round until "
                       "someone clears them out.",
                       name.c_str(), where.c_str()),
                  "war", id);
        // The log entry above is written either way; the toast is left out for a lord who is away.
        if (!g.away()) g.toast.emit(wfmt("Outlaws have pitched camp %s!", where.c_str()), "bad");
    }
    // 13.
    return id;
}

void Wilds::_new_camp() {
    Game& g = g_;
    // 1.
    if (live_camps() >= _camp_max()) return;
    // 2.
    if (!g.multi) {
        const bool may = !g.offline_mode && g.age() >= CAMP_GRACE && camps_near_player() < near_camp_cap();
        // A failed roll or a failed attempt near the player falls through to a quiet camp far off.
        if (may && g.rng.chance(0.6) && !spawn_camp(true).empty()) return;
        spawn_camp(false, true);
        return;
    }
    // 3.
    const std::vector<std::string> on = g.humans_online();
    if (!on.empty() && g.rng.chance(0.6)) {
        const std::size_t tries = std::min<std::size_t>(4, on.size());
        for (std::size_t i = 0; i < tries; ++i) {
            // The index is kept between calls, so the lords online take turns. The remainder is
            // taken against today's list, which keeps the index in range after lords have left.
            _camp_i = (_camp_i + 1) % on.size();
            const std::string& h = on[_camp_i];
            // Renewed for each lord, because the age, the away state and the count of near camps
            // on the next line depend on whose view is set.
            SeeAs as(g, h);
            if (g.age() < CAMP_GRACE || g.away() || camps_near_player() >= near_camp_cap()) continue;
            if (!spawn_camp(true).empty()) return;
        }
    }
    spawn_camp(false, true);
}

void Wilds::_camp_cleared(const std::string& oid, const std::string& by) {
    Game& g = g_;
    auto it = g.O.find(oid);
    if (it == g.O.end()) return;
    SiteState& o = it.value();
    o.owner.clear();
    o.gar.clear();
    o.store = Goods{};
    o.workers = 0.0;
    o.home.clear();
    o.carts = 0;
    o.out = 0;
    o.cq.clear();
    // The camp stays registered as ashes from here on; this clock starts the wait after which
    // _camps_tick removes it.
    o.spent = g.clock;
    // Without this a lord could still be facing a demand from a camp that has no outlaws left.
    _drop_demand(oid);
    g._sites_changed();
    g.sites_changed.emit();
    changed.emit();
}

// --- the camps' tick --------------------------------------------------------------------------------------

void Wilds::_camps_tick(double dt) {
    Game& g = g_;
    // Drops the list of loaded carts from the last tick; the first camp due to rob gathers it
    // anew, and later camps in the same tick share it.
    loaded_ready_ = false;
    loaded_.clear();
    // The ids are copied because the loop body can erase from camps, which must not happen while
    // iterating over it. For the same reason each id is looked up again.
    std::vector<std::string> ids;
    ids.reserve(camps.size());
    for (const auto& [id, c] : camps)
        ids.push_back(id);
    for (const auto& oid : ids) {
        auto c = camps.find(oid);
        if (c == camps.end()) continue;
        const Point cpos = c->second.pos;
        auto it = g.O.find(oid);
        // 1.
        if (it == g.O.end()) {
            // With no site record left there is nothing to show or clear, so the camp goes at once
            // and no note of it is kept.
            _unregister_camp(oid, false);
            continue;
        }
        // 2.
        if (it->second.spent) {
            // Ashes stand for at least 30 game seconds, and longer while something still refers to
            // them. Until they go they also keep new camps at a distance, since spawn_camp
            // measures to every registered camp.
            if (g.clock - *it->second.spent >= 30.0 && !_camp_busy(oid)) {
                _unregister_camp(oid, true);
                g._sites_changed();
                g.sites_changed.emit();
                changed.emit();
            }
            continue;
        }
        // 3.
        if (it->second.owner != "outlaws") {
            // A site that has left outlaw hands by any road ends up here and turns to ashes, so
            // the rest of the loop deals with outlaw camps alone.
            _camp_cleared(oid, "");
            continue;
        }
        // 4.
        {
            SiteState& o = it.value();
            o.np_t -= dt;
            // Written as "not above zero" so that a timer that is not a number also runs out and
            // gets a proper value again; the other timers below do the same.
            if (!(o.np_t > 0.0)) {
                o.np_t = 30.0;
                o.np = _near_town(cpos, NEAR);
            }
        }
        // 5.
        std::optional<SeeAs> as;
        const std::string np = g.O.at(oid).np;
        if (g.multi) as.emplace(g, np.empty() ? std::string() : g.owner_of(np));
        // 6.
        const int cap = band_cap(!np.empty());
        {
            SiteState& o = g.O.find(oid).value();
            const int men = Game::men(o.gar);
            // A cap can fall, for instance when the nearby town changes. Up to 3 men over is
            // tolerated; beyond that every kind shrinks in proportion: 18 brigands and 12 archers
            // under a cap of 20 become 12 and 8. Rounding down may leave slightly fewer than the
            // cap.
            if (men > cap + 3) {
                Units cut;
                for (const auto& [k, n] : o.gar) {
                    const int m = static_cast<int>(std::floor(static_cast<double>(n) * cap / men));
                    if (m > 0) cut.add(k, m);
                }
                o.gar = cut;
            }
            _set_lvl(o);
        }
        // 7.
        if (!g.multi && g.offline_mode) continue;
        // 8.
        {
            SiteState& o = g.O.find(oid).value();
            o.grow_t -= dt;
            if (!(o.grow_t > 0.0)) {
                o.grow_t = g.rng.randf_range(200.0, 320.0);
                _grow(o, static_cast<int>(g.rng.randi_range(1, 2)), cap);
                Goods more;
                more.set("gold", static_cast<double>(g.rng.randi_range(3, 8)));
                more.set("food", static_cast<double>(g.rng.randi_range(4, 10)));
                _add_loot(o, more);
                // The new men may have carried the band over a threshold, so the level set earlier
                // in this pass is worked out again.
                _set_lvl(o);
            }
        }
        // 9.
        {
            SiteState& o = g.O.find(oid).value();
            o.rob_t -= dt;
            if (!(o.rob_t > 0.0)) {
                if (!loaded_ready_) {
                    loaded_ = _loaded_carts();
                    loaded_ready_ = true;
                }
                const bool tried = _rob_carts(oid, cap, loaded_);
                // Looked up afresh rather than through the reference above, as the robbery may
                // have changed the site table. A robbery that was tried earns a rest of 180 to
                // 300; otherwise the camp looks again after 5.
                if (auto again = g.O.find(oid); again != g.O.end())
                    again.value().rob_t = tried ? g.rng.randf_range(180.0, 300.0) : 5.0;
            }
        }
        if (!g.O.contains(oid)) continue;
        // 10.
        if (!np.empty()) _maybe_demand(oid, dt);
        // 11.
        if (auto o = g.O.find(oid); o != g.O.end()) {
            o.value().raid_t -= dt;
            if (!(o->second.raid_t > 0.0)) {
                // The timer is reset before the raid is sent, so nothing here touches the record
                // after _camp_raid has run.
                o.value().raid_t = g.rng.randf_range(300.0, 600.0);
                _camp_raid(oid);
            }
        }
    }
    // The list describes this moment only; emptying it keeps old cart positions from being used
    // after the tick.
    loaded_.clear();
    loaded_ready_ = false;
}

} // namespace zz
