// Raiders: the Danes, the French and the outlaws strike on clocks of their own; raider garrisons
// sally out against their neighbours, and the outlaws' sites fill with brigands.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

// One row of the force table: a raid's size is divided by per_man to give its head count, and
// kinds splits that count into shares. Only the first n entries of kinds are filled, so n must
// match the pairs written in the row.
struct ForceRow {
    std::string_view cult;
    double per_man;
    std::array<std::pair<std::string_view, double>, 5> kinds;
    std::size_t n;
};

// The shares of each row add up to 1. The row with the empty cult has to stay last, because
// _raid_force starts from kForces.back() and falls back on it when no cult matches.
constexpr std::array<ForceRow, 4> kForces{{
    {"norse", 2.35, {{{"viking", 0.7}, {"huscarl", 0.12}, {"archer", 0.18}}}, 3},
    {"french",
     2.95,
     {{{"spearman", 0.3}, {"crossbow", 0.3}, {"man_at_arms", 0.25}, {"sergeant", 0.1}, {"knight", 0.05}}},
     5},
    {"outlaw", 1.6, {{{"brigand", 0.6}, {"outlaw_archer", 0.4}}}, 2},
    {"", 1.4, {{{"levy", 0.5}, {"spearman", 0.3}, {"archer", 0.2}}}, 3},
}};

std::string_view raider_cult(std::string_view rf) {
    if (rf == "danes") return "norse";
    if (rf == "french") return "french";
    if (rf == "outlaws") return "outlaw";
    return "";
}

} // namespace

// Turns a size into soldiers. For Danes at size 100, 100 / 2.35 floors to 42 men, then 29 vikings,
// 5 huscarls and 7 archers: 41, as every share is floored too. At the minimum of 8 men the huscarl
// share is 0.96, so none are added and 6 soldiers march.
Units AI::_raid_force(const std::string& rf, double size) {
    const std::string_view cult = raider_cult(rf);
    const ForceRow* row = &kForces.back();
    for (const auto& r : kForces)
        if (!cult.empty() && r.cult == cult) row = &r;
    const int men = std::max(8, static_cast<int>(std::floor(size / row->per_man)));
    Units out;
    for (std::size_t i = 0; i < row->n; ++i) {
        // The tiny addend keeps a product that should be a whole number from being floored one too
        // low through rounding.
        const int k = static_cast<int>(std::floor(row->kinds[i].second * men + 1e-9));
        if (k > 0) out.add(row->kinds[i].first, k);
    }
    return out;
}

bool AI::_raid_player_ok() const {
    return w().clock >= w().P().raid_next;
}

// Sets the earliest time of the next strike at the human, which _raid_player_ok tests. A higher
// stage shortens the gap: 1000 to 1571 at stage 0, about 412 to 647 at stage 1. For a human who is
// away the draw is far longer, about 10667 to 18667 at stage 1.
void AI::_raided_player() {
    const double st = w().stage();
    double gap;
    if (w().away())
        gap = draw(14400.0, 25200.0) / (0.35 + st);
    else
        gap = draw(700.0, 1100.0) / (0.7 + st);
    g_.P().raid_next = w().clock + gap;
}

bool AI::_eligible(const std::string& rf, const std::string& pid) const {
    // As is_site, place_owner and place_region, with the place hashed once and each table read once.
    static const std::string nobody;
    const std::size_t h = IdHash{}(pid);
    const auto info = w().SITES.find(pid, h);
    const bool site = info != w().SITES.end();
    // A site with no record in O keeps this empty owner and is refused below, so unowned sites are
    // never raided.
    const std::string* owner = &nobody;
    if (!site) {
        auto s = w().S.find(pid, h);
        if (s == w().S.end() || s->second.ruin) return false;
        owner = &s->second.owner;
    } else if (auto o = w().O.find(pid, h); o != w().O.end()) {
        owner = &o->second.owner;
    }
    const std::string& o = *owner;
    if (o.empty() || o == rf) return false;
    if (auto of = w().F.find(o); of != w().F.end() && std::string_view(of->second.kind) == "raider")
        return false;
    const auto set = site ? w().SET.end() : w().SET.find(pid, h);
    std::string spare;
    const std::string* rid = &spare;
    if (site)
        rid = &info->second.region;
    else if (set != w().SET.end())
        rid = &set->second.region;
    else
        spare = w().place_region(pid);
    auto r = w().MAP.find(*rid);
    if (r == w().MAP.end()) return false;
    // Stays false for a settlement without an entry in SET, which rules it out for the Danes and
    // the French.
    bool coastal = false;
    if (site)
        coastal = r->second.coastal;
    else if (set != w().SET.end())
        coastal = set->second.coastal;
    const std::string_view country = r->second.country;
    const std::string_view kind = rf;
    if (kind == "danes") return coastal && country != "CHI";
    if (kind == "french") {
        if (!coastal) return false;
        if (country != "ENG" && country != "WLS" && country != "CHI" && country != "IRE") return false;
        const Point p = w().place_pos(pid);
        // The bound is strict: with London at 500 on this axis, a place at 475 is refused and one
        // at 476 passes. If the town is not in SET the bound is not applied, and the same goes for
        // Pembroke below.
        if (auto lon = w().SET.find("london"); lon != w().SET.end() && !(p[1] > lon->second.pos[1] - 25.0))
            return false;
        if (auto pem = w().SET.find("pembroke"); pem != w().SET.end() && !(p[0] > pem->second.pos[0] - 40.0))
            return false;
        return true;
    }
    if (kind == "outlaws") {
        if (r->second.island) return false;
        const auto& tags = r->second.tags;
        return site || std::find(tags.begin(), tags.end(), "forest") != tags.end();
    }
    return false;
}

// Picks one target, sizes a force for it and spawns the raid; false means nothing was launched.
// With only_me set no other places are gathered, so the raid falls on the human or not at all.
bool AI::_launch_raid(const std::string& rf, bool only_me) {
    if (!w().F.contains(rf)) return false;
    const std::string h = w().me;
    const bool human_here = !h.empty() && w().is_human(h) && w().F.contains(h);
    // 1. The human's places.
    std::vector<std::string> pl;
    if (human_here && _raid_player_ok()) {
        // Sites become targets at 0.8 of the grace period, settlements only once all of it has
        // passed. Each site is filed twice and so has double weight in the draw: with one
        // settlement and one site, the site is hit two times in three.
        const double age = w().age();
        if (age > Game::RAID_GRACE)
            for (const auto& sid : w().settlements_of(h))
                if (_eligible(rf, sid) && !_shielded(sid)) pl.push_back(sid);
        if (age > 0.8 * Game::RAID_GRACE)
            for (const auto& oid : w().sites_of(h))
                if (_eligible(rf, oid)) {
                    pl.push_back(oid);
                    pl.push_back(oid);
                }
    }
    // 2. Other places: random draws, so an attempt never walks the map.
    std::vector<std::string> other;
    if (!only_me) {
        const auto& sids = w().settlement_ids;
        // The draws may repeat an id, which then simply weighs more in the final pick.
        for (int i = 0; i < 90 && !sids.empty(); ++i) {
            const std::string& sid = sids[g_.rng.index(sids.size())];
            if (!w().is_human(w().place_owner(sid)) && _eligible(rf, sid)) other.push_back(sid);
        }
        if (rf == "outlaws") {
            const auto& oids = w().site_ids;
            for (int i = 0; i < 30 && !oids.empty(); ++i) {
                const std::string& oid = oids[g_.rng.index(oids.size())];
                if (!w().is_human(w().place_owner(oid)) && _eligible(rf, oid)) other.push_back(oid);
            }
        }
    }
    // 3.
    const double n_pl =
        human_here ? static_cast<double>(w().settlements_of(h).size() + w().sites_of(h).size()) : 0;
    const double st = human_here ? w().stage() : 0.0;
    bool at_human = false;
    // With 10 places and stage 0.5 the chance is 0.15 + 0.3 + 0.125 = 0.575; it never exceeds
    // 0.65.
    if (!pl.empty()) at_human = only_me || roll(std::clamp(0.15 + 0.03 * n_pl + 0.25 * st, 0.15, 0.65));
    // 4.
    const std::vector<std::string>& from = at_human ? pl : other;
    if (from.empty()) return false;
    // Only one target is drawn. If this faction already has an army bound for it, the whole
    // attempt ends without a second draw.
    const std::string t = from[g_.rng.index(from.size())];
    // 5.
    for (const auto& [aid, a] : w().A)
        if (a.owner == rf && a.target == t) return false;
    // 6.
    const bool site = w().is_site(t);
    // At world clock 11000 the base is 14 + 100 = 114, cut to 57 for a site and to 74.1 for a
    // settlement that is not main.
    double size = 14.0 + world_clock() / 110.0;
    if (site)
        size *= 0.5;
    else if (auto set = w().SET.find(t); set != w().SET.end() && !set->second.main)
        size *= 0.65;
    if (at_human) {
        // 7.
        size *= 1.0 + 0.04 * n_pl;
        if (w().P().crowned) size *= 1.4;
        // The defenders' strength caps the raid on a human. With guard 40 and stage 0.5 the reach
        // is 1.125, so the cap is 45; while the human is away the reach drops to 0.5 and the cap
        // to 20. The floor of 12 + 10 * st lets a small raid come even against an empty garrison.
        const double guard = site ? w().army_power(w().place_gar(t), h) : w().defence_power(t);
        double reach = 0.75 + 0.75 * std::clamp(st, 0.0, 1.0);
        if (w().away()) reach = std::min(reach, 0.5);
        size = std::min(size, std::max(12.0 + 10.0 * st, guard * reach));
        _raided_player();
    } else if (site) {
        // 8.
        size = std::max(size, w().army_power(w().place_gar(t)) * draw(0.7, 1.3));
    } else {
        // A strong garrison draws a larger force, while a weak one still faces at least 0.6 of the
        // base size.
        size = std::max(0.6 * size, w().defence_power(t) * draw(0.6, 1.3));
    }
    // 9.
    size = std::clamp(size, 10.0, 650.0);
    const Units force = _raid_force(rf, size);
    // 10.
    const double eta = rf == "outlaws" ? draw(100.0, 170.0) : draw(170.0, 300.0);
    std::string mode = "raid";
    if ((rf == "danes" || rf == "french") && !site && roll(0.35)) mode = "attack";
    // 11.
    ActFor act(g_, rf);
    g_.spawn_raid(rf, t, force, rf != "outlaws", eta, mode);
    return true;
}

// Runs each frame with the time step dt: first the raid clocks, then sorties from held
// settlements, then the filling of camps.
void AI::_raiders(double dt) {
    // 1. Timers.
    static const std::array<std::string, 3> kRaiders{"danes", "french", "outlaws"};
    static const std::vector<std::string> kAll(Defs::RAIDER_IDS.begin(), Defs::RAIDER_IDS.end());
    for (std::size_t r = 0; r < kRaiders.size(); ++r) {
        const std::string& rf = kRaiders[r];
        // The raiders' hint slots follow those of the lords, so _slot_hint must reach three
        // entries beyond LORD_IDS.size().
        Faction* f = find_hinted(g_.F, rf, _slot_hint[Defs::LORD_IDS.size() + r]);
        if (!f) continue;
        f->ai_t -= dt;
        if (f->ai_t <= 0.0) {
            // The clock is wound again before the launch and whatever its outcome, so a failed
            // attempt waits a full interval.
            f->ai_t = RAID_BASE(rf) * draw(0.7, 1.3);
            _launch_raid(rf);
        }
    }
    // 2. Sorties of large raider garrisons. Most frames no raider holds a settlement: while the
    // ownership cache is the one found without a list for any of them, none can have one.
    if (g_._owned_due()) (void)w().settlements_of(kAll.front());
    // Pairing the build count with the number of lists makes the remembered result lapse when the
    // cache is rebuilt or gains a list.
    const std::pair<std::uint64_t, std::size_t> owned_key{g_._owned_builds, g_._owned.size()};
    if (owned_key != _no_raider_lists) {
        if (std::none_of(kAll.begin(), kAll.end(),
                         [&](const std::string& rf) { return g_._owned.contains(rf); }))
            _no_raider_lists = owned_key;
    }
    for (const std::string& rf : kAll) {
        if (owned_key == _no_raider_lists) break;
        const auto& owned = w().settlements_of(rf);
        // Most frames no garrison is large enough to sally; the list is copied only when one is.
        if (std::none_of(owned.begin(), owned.end(), [&](const std::string& sid) {
                auto s = w().S.find(sid);
                return s != w().S.end() && s->second.owner == rf && s->second.gar.total() > 45;
            }))
            continue;
        const std::vector<std::string> held = owned;
        for (const auto& sid : held) {
            // The test above shows only that some garrison is large enough, so each settlement is
            // checked again by itself.
            auto s = w().S.find(sid);
            if (s == w().S.end() || s->second.owner != rf || s->second.gar.total() <= 45) continue;
            // A chance proportional to dt gives about one sortie attempt per 400 units of time for
            // each large garrison, whatever the frame rate.
            if (!(g_.rng.randf() < dt / 400.0)) continue;
            std::vector<std::string> cands;
            for (const auto& id : w().places_near(w().place_pos(sid), 110.0)) {
                auto t = w().S.find(id);
                if (t == w().S.end() || t->second.ruin || t->second.owner == rf) continue;
                if (w().attack_route(rf, sid, id) == "no") continue;
                cands.push_back(id);
            }
            if (cands.empty()) continue;
            const std::string t = cands[g_.rng.index(cands.size())];
            const std::string o = w().place_owner(t);
            const bool human = w().is_human(o);
            // The checks on age, raid gap and shield name no lord, so the view is moved to the
            // target's owner first. see_as puts it back on every path through the rest of the
            // step.
            const std::string was = _see(o);
            bool go = true;
            if (human) go = w().age() > Game::RAID_GRACE && _raid_player_ok() && !_shielded(t);
            if (go) {
                const Units party = _fraction(w().place_gar(sid), 0.6);
                std::string id;
                {
                    ActFor act(g_, rf);
                    id = g_.send_army(rf, sid, t, party, false, "attack");
                }
                // The human's gap starts anew only when an army really set out.
                if (!id.empty() && human) _raided_player();
            }
            g_.see_as(was);
        }
    }
    // 3. The outlaws' sites fill up.
    // Filling a garrison changes no owner, so the cached list can be walked as it stands.
    if (g_._owned_sites.empty()) (void)w().sites_of(kRaiders[2]);
    const std::vector<std::string>* list = find_hinted(g_._owned_sites, kRaiders[2], _sites_hint);
    if (!list) return;
    const std::vector<std::string>& camps = *list;
    // Hints are kept by position in the list and the vector only grows, so camps[k] always has a
    // slot.
    if (_camp_hint.size() < camps.size()) _camp_hint.resize(camps.size());
    const std::size_t rows = g_.O.size(); // filling a garrison adds no site
    const double p = dt / 240.0;
    for (std::size_t k = 0; k < camps.size(); ++k) {
        SiteState* o = find_hinted(g_.O, camps[k], _camp_hint[k], rows);
        if (!o || !is_text(o->owner, "outlaws")) continue;
        // The garrison's total, as Units::total gives it, against the mark.
        long long men = 0;
        for (const auto& e : o->gar)
            men += e.second;
        // Filling stops at 30 men, but three are added at a time, so a camp of 29 ends at 32.
        if (men >= 30) continue;
        if (!(g_.rng.randf() < p)) continue;
        o->gar.add("brigand", 2);
        o->gar.add("outlaw_archer", 1);
    }
}

} // namespace zz
