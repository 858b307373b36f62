// The computer lords' opinion of the current human lord: its labelled parts, the remembered
// reasons that fade by the hour, and the cache the computer lords read it through.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/defs.h"
#include "core/game.h"

namespace zz {

namespace {

// The lord's view of the current human without making one: a query must not draw random numbers
// (making an online view does) nor grow the profile. Null when none exists yet.
const LordView* find_view(const Game& g, const std::string& fid) {
    if (!g.multi) {
        auto it = g.F.find(fid);
        return it == g.F.end() ? nullptr : &it->second;
    }
    const auto& views = g.P().lv;
    auto it = views.find(fid);
    return it == views.end() ? nullptr : &it->second;
}

const Faction* lord_of(const Game& g, const std::string& fid) {
    auto it = g.F.find(fid);
    return it != g.F.end() && std::string_view(it->second.kind) == "lord" ? &it->second : nullptr;
}

double finite_or(double v, double def) {
    return std::isfinite(v) ? v : def;
}

} // namespace

double Game::mod_value(const Mod& m) const {
    const double v = finite_or(m.v, 0.0);
    const double d = finite_or(m.d, 0.0);
    const double hours = std::max(0.0, finite_or(clock - m.t, 0.0)) / 3600.0;
    if (d <= 0.0) return v;
    const double left = std::max(0.0, std::fabs(v) - d * hours);
    return v < 0.0 ? -left : left;
}

void Game::add_mod(const std::string& fid, const std::string& reason, double v, double decay_per_hour) {
    if (!lord_of(*this, fid)) return;
    if (reason.empty() || !std::isfinite(v) || !std::isfinite(decay_per_hour)) return;
    const double d = std::max(0.0, decay_per_hour); // a fading never makes a grievance grow
    _op.erase(fid);
    auto& mods = lv(fid).mods;
    for (Mod& m : mods) {
        if (m.r != reason) continue;
        // The stored value counts whole, however much of it had faded; the fading starts again.
        m.v = std::clamp(finite_or(m.v, 0.0) + v, -100.0, 100.0);
        m.t = clock;
        return;
    }
    if (mods.size() >= MODS_KEPT) {
        std::erase_if(
            mods, [&](const Mod& m) { return m.d > 0.0 && std::fabs(m.v) <= m.d * (clock - m.t) / 3600.0; });
    }
    mods.push_back(Mod{reason, v, d, clock});
}

std::vector<std::pair<std::string, double>> Game::opinion_parts(const std::string& fid) const {
    std::vector<std::pair<std::string, double>> parts;
    const Faction* f = lord_of(*this, fid);
    if (!f) return parts;
    const Defs::PersonalityDef* pers = Defs::personality(f->pers);

    // 1. The lord's nature.
    if (pers) parts.emplace_back("Nature (" + std::string(pers->name) + ")", pers->base);

    // 2. Remembered reasons, as long as at least a point of them is left.
    if (const LordView* view = find_view(*this, fid)) {
        for (const Mod& m : view->mods) {
            const double v = mod_value(m);
            if (std::fabs(v) >= 1.0) parts.emplace_back(m.r, v);
        }
    }

    // 3. The mood of the day, the same towards every human.
    const double mood = std::clamp(finite_or(f->mood, 0.0), -1.0, 1.0);
    const double temper = std::clamp(finite_or(f->temper.value_or(0.3), 0.3), 0.05, 1.0);
    if (mood > 0.35)
        parts.emplace_back("In good humour today", std::round(mood * (4.0 + 14.0 * temper)));
    else if (mood < -0.35)
        parts.emplace_back("In a foul temper today", std::round(mood * (4.0 + 14.0 * temper)));

    // With no human lord current (an online world's own perspective) nothing more is about anyone.
    const std::string h = me;
    if (!F.contains(h)) return parts;

    // 4. The relation between them.
    const std::string rel_now = get_rel(h, fid);
    const std::string_view rel_is = rel_now;
    if (rel_is == "war")
        parts.emplace_back("At war with you", -30.0);
    else if (rel_is == "alliance")
        parts.emplace_back("Your ally", 20.0);
    else if (rel_is == "truce")
        parts.emplace_back("Truce", 6.0);
    else if (rel_is == "vassal")
        parts.emplace_back("Your vassal", 10.0);

    // 5. Culture.
    const bool english = std::string_view(f->cult) == "english";
    if (!english) parts.emplace_back("Foreign to them", -6.0);

    // 6. A shared border: a settlement of the human in one of the lord's regions, or the main seat
    // of a region next to one.
    {
        // Views of the map's own region ids, which outlive the reading.
        std::unordered_set<std::string_view, IdHash, IdEq> held, seats;
        for (const auto& sid : settlements_of(h))
            if (auto it = SET.find(sid); it != SET.end()) held.insert(it->second.region);
        for (const auto& sid : regions_of(h))
            seats.insert(SET.at(sid).region);
        bool border = false;
        std::unordered_set<std::string_view, IdHash, IdEq> seen;
        for (const auto& sid : settlements_of(fid)) {
            auto it = SET.find(sid);
            if (it == SET.end() || !seen.insert(it->second.region).second) continue;
            const std::string& r = it->second.region;
            if (held.contains(r))
                border = true;
            else if (auto reg = MAP.find(r); reg != MAP.end())
                border = std::any_of(reg->second.neighbors.begin(), reg->second.neighbors.end(),
                                     [&](const std::string& n) { return seats.contains(n); });
            if (border) break;
        }
        if (border) parts.emplace_back("Shares a border", f->pers == "aggressive" ? -10.0 : -4.0);
    }

    // 7. Might.
    if (faction_power(h) > 2.0 * std::max(1.0, faction_power(fid))) {
        if (pers && pers->fear >= 0.5)
            parts.emplace_back("Respects your might", 8.0);
        else
            parts.emplace_back("Envies your might", -10.0);
    }

    // 8. The Crown, read from the current profile's mark of it.
    if (P().crowned && !english) parts.emplace_back("Fears the English Crown", -12.0);

    // 9. The size of the realm.
    const double share = static_cast<double>(regions_of(h).size()) /
                         static_cast<double>(std::max<std::size_t>(1, region_ids.size()));
    if (share > 0.12 && rel_is != "vassal" && rel_is != "alliance")
        parts.emplace_back("Fears your growing realm", -std::clamp(50.0 * share, 6.0, 30.0));

    // 10. A common enemy: the first other living lord at war with both.
    for (const auto id : Defs::LORD_IDS) {
        const std::string other(id);
        if (other == fid) continue;
        auto it = F.find(other);
        if (it == F.end() || !it->second.alive) continue;
        // The human's wars are the fewer: ask about them first.
        if (std::string_view(get_rel(other, h)) == "war" && std::string_view(get_rel(other, fid)) == "war") {
            parts.emplace_back("Common enemy: " + it->second.name, 12.0);
            break;
        }
    }
    return parts;
}

double Game::opinion(const std::string& fid) const {
    if (auto it = _op.find(fid); it != _op.end()) return it->second;
    if (!lord_of(*this, fid)) return 0.0;
    double sum = 0.0;
    for (const auto& [label, v] : opinion_parts(fid))
        sum += v;
    const double op = std::clamp(sum, -100.0, 100.0);
    _op.insert_or_assign(fid, op);
    return op;
}

std::string_view Game::mood_word(double op) {
    if (op >= 50.0) return "Devoted";
    if (op >= 25.0) return "Friendly";
    if (op >= 8.0) return "Cordial";
    if (op > -8.0) return "Neutral";
    if (op > -25.0) return "Wary";
    if (op > -50.0) return "Hostile";
    return "Hateful";
}

} // namespace zz
