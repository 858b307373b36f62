/*
 * Picks a reply out of LINES by kind and nature, then fills in the player's name or adds the
 * opinion figures.
 */
#include "core/defs_lines.h"

#include <cmath>
#include <cstdint>

namespace zz::Defs {

std::string_view line(std::string_view kind, std::string_view pers) {
    for (const auto& l : LINES) {
        if (l.kind != kind) continue;
        for (const auto& [id, text] : l.by)
            if (id == pers) return text;
    }
    return {};
}

std::string war_line(std::string_view pers, std::string_view player) {
    std::string out(line("war_declare", pers));
    static constexpr std::string_view kMark = "{player}";
    // The search resumes after the inserted name, so a name that itself contains the mark cannot
    // loop for ever.
    for (auto at = out.find(kMark); at != std::string::npos; at = out.find(kMark, at + player.size()))
        out.replace(at, kMark.size(), player);
    return out;
}

static long long whole(double v) {
    // NaN and infinity have no integer value; other values are clamped before the cast, which
    // would be undefined out of range.
    if (!std::isfinite(v)) return 0;
    return static_cast<long long>(std::trunc(std::fmax(-1e15, std::fmin(1e15, v))));
}

std::string refused_alliance(std::string_view pers, double opinion, double needed) {
    return std::string(line("refuse", pers)) +
           " (They need to like you more: " + std::to_string(whole(opinion)) + " / " +
           std::to_string(whole(needed)) + ")";
}

} // namespace zz::Defs
