// Unit tiers and the strength of armies, garrisons, whole factions and a settlement's defence.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

// 1 + whole part of x / per, within 1..top; a span that is not a finite number counts as nothing.
int grown_tier(double x, double per, int top) {
    if (!std::isfinite(x) || !(per > 0.0) || x <= 0.0) return 1;
    return 1 + static_cast<int>(std::min(x / per, static_cast<double>(top)));
}

int clamp_tier(double t) {
    if (!std::isfinite(t)) return 1;
    return static_cast<int>(std::clamp(t, 1.0, static_cast<double>(Defs::MAX_TIER)));
}

} // namespace

int Game::faction_men(const std::string& fid) const {
    std::int64_t n = 0; // every host of a lord together can pass an int
    for (const auto& sid : settlements_of(fid))
        n += men(S.at(sid).gar);
    for (const auto& oid : sites_of(fid))
        if (auto it = O.find(oid); it != O.end()) n += men(it->second.gar);
    for (const auto& [aid, a] : A)
        if (IdEq{}(a.owner, fid)) n += men(a.units);
    return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}

int Game::tier_of(const std::string& fid, std::string_view unit) const {
    if (is_human(fid)) {
        const auto& tiers = _pf(fid).tiers;
        auto it = tiers.find(std::string(unit));
        return it == tiers.end() ? 1 : std::clamp(it->second, 1, Defs::MAX_TIER);
    }
    auto f = F.find(fid);
    if (f == F.end()) return 1;
    const double wc = ai ? ai->world_clock() : clock;
    const std::string& kind = f->second.kind;
    if (kind == "lord") {
        const double power = f->second.power;
        if (!std::isfinite(power) || power <= 0.0) return 1;
        return std::min(grown_tier(wc, 1500.0 / power, Defs::MAX_TIER), Defs::MAX_TIER);
    }
    if (kind == "raider") return std::min(grown_tier(wc, 1800.0, 12), 12);
    return std::min(grown_tier(wc, 3600.0, 6), 6);
}

int Game::battle_tier(const Var& b, int side, std::string_view unit) const {
    if (b.is_object()) {
        if (auto t = b.find("tiers"); t != b.end() && t->is_object()) {
            auto s = t->find(side == 0 ? "a" : "d");
            if (s == t->end() || !s->is_object()) return 1;
            auto e = s->find(std::string(unit));
            return e != s->end() && e->is_number() ? clamp_tier(e->get<double>()) : 1;
        }
        auto who = b.find(side == 0 ? "att" : "def");
        if (who != b.end() && who->is_string()) return tier_of(who->get<std::string>(), unit);
    }
    return 1;
}

Var Game::_battle_tiers(const Var& b) const {
    Var out{{"a", Var::object()}, {"d", Var::object()}};
    if (!b.is_object()) return out;
    auto text = [&](const char* k) {
        auto it = b.find(k);
        return it != b.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string att = text("att"), def = text("def");
    auto fill = [&](const char* units, const std::string& fid, Var& into) {
        auto it = b.find(units);
        if (it == b.end() || !it->is_object()) return;
        for (const auto& [kind, n] : it->items())
            into[kind] = tier_of(fid, kind);
    };
    fill("aunits", att, out["a"]);
    fill("dunits", def, out["d"]);
    // A settlement's militia fights as Peasant Levy.
    out["d"]["levy"] = tier_of(def, "levy");
    return out;
}

double Game::smithy_bonus(const std::string& fid) const {
    if (auto it = _smithy.find(fid); it != _smithy.end()) return it->second;
    // The plots are read directly: a lord of many places would otherwise build the building levels
    // of every one of them for this one kind.
    static constexpr std::string_view kSmithy = "smithy";
    int best = 0;
    const auto scan = [&](const Settlement& s) {
        for (const auto& plot : s.slots)
            if (plot.l > best && IdEq{}(plot.b, kSmithy)) best = plot.l;
    };
    const std::vector<std::string>& mine = settlements_of(fid);
    if (mine.size() * 4 > S.size()) {
        // The free villages hold most of the map: the few settlements that have a smithy are
        // walked and those of the lord taken, instead of finding each of the lord's by its id. The
        // list holds exactly the lord's settlements that are not ruins, and the best level does not
        // hang on the order.
        _mend_plots();
        for (const std::size_t i : _smithies) {
            const int l = _plots[i].smithy;
            if (l <= best) continue;
            const Settlement& s = (S.begin() + static_cast<std::ptrdiff_t>(i))->second;
            if (!s.ruin && IdEq{}(s.owner, fid)) best = l;
        }
    } else {
        for (const auto& sid : mine)
            if (auto it = S.find(sid); it != S.end()) scan(it->second);
    }
    const double v = 0.02 * best;
    _smithy.insert_or_assign(fid, v);
    return v;
}

double Game::army_power(const Units& units, const std::string& fid) const {
    // Only a human lord's tiers differ by kind: a computer faction's is worked out once.
    const bool by_kind = !fid.empty() && is_human(fid);
    int shared = 0;
    double p = 0.0;
    for (const auto& [kind, n] : units) {
        const Defs::UnitDef* d = Defs::unit(kind);
        if (!d) continue;
        if (!fid.empty() && (by_kind || shared == 0)) shared = tier_of(fid, kind);
        const int tier = fid.empty() ? 1 : shared;
        p += n * d->power * (1.0 + 0.07 * (tier - 1));
    }
    if (!fid.empty()) p *= 1.0 + smithy_bonus(fid);
    return p;
}

double Game::faction_power(const std::string& fid) const {
    if (auto it = _fp.find(fid); it != _fp.end()) return it->second;
    const double v = _faction_power(fid);
    _fp.insert_or_assign(fid, v);
    return v;
}

double Game::_faction_power(const std::string& fid) const {
    // As army_power of each body of men; a computer faction's one tier and its smithy are read at
    // the first of them, where army_power would first read them.
    const bool by_kind = fid.empty() || is_human(fid);
    int tier = 0;
    double smithy = 0.0;
    bool read = false;
    const auto power = [&](const Units& units) {
        if (by_kind) return army_power(units, fid);
        double p = 0.0;
        for (const auto& [kind, n] : units) {
            const Defs::UnitDef* d = Defs::unit(kind);
            if (!d) continue;
            if (tier == 0) tier = tier_of(fid, kind);
            p += n * d->power * (1.0 + 0.07 * (tier - 1));
        }
        if (!read) {
            smithy = smithy_bonus(fid);
            read = true;
        }
        return p * (1.0 + smithy);
    };
    double p = 0.0;
    for (const auto& sid : settlements_of(fid))
        p += power(S.at(sid).gar);
    for (const auto& oid : sites_of(fid))
        if (auto it = O.find(oid); it != O.end()) p += power(it->second.gar);
    for (const auto& [aid, a] : A)
        if (IdEq{}(a.owner, fid)) p += power(a.units);
    return p;
}

int Game::militia(const std::string& sid) const {
    auto s = S.find(sid);
    if (s == S.end() || !std::isfinite(s->second.pop) || s->second.pop <= 0.0) return 0;
    auto info = SET.find(sid);
    const double share = info != SET.end() && info->second.main ? 0.18 : 0.12;
    return static_cast<int>(std::min(s->second.pop * share, 1.0e9));
}

Units Game::allied_units(const std::string& sid) const {
    Units sum;
    if (auto s = S.find(sid); s != S.end())
        for (const auto& [fid, u] : s->second.allies)
            sum.add(u);
    return sum;
}

double Game::defence_power(const std::string& sid) const {
    auto it = S.find(sid);
    if (it == S.end()) return 0.0;
    const Settlement& s = it->second;
    double p = army_power(s.gar, s.owner) + army_power(allied_units(sid)) + militia(sid) * 0.8;
    const int w = s.walls;
    const double worth = wall_worth(sid);
    p *= (1.0 + (Defs::wall_mult(w) - 1.0) * worth) * (1.0 + 0.06 * s.keep);
    if (w > 0) p += s.towers * 6.0 * worth;
    return p;
}

double Game::wall_damage(const std::string& sid) const {
    auto it = S.find(sid);
    if (it == S.end() || it->second.walls <= 0 || !std::isfinite(it->second.dmg)) return 0.0;
    return std::clamp(it->second.dmg, 0.0, 1.0);
}

} // namespace zz
