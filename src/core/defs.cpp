/*
 * Turns the ids of goods and countries into display names, handing back the id when it is unknown,
 * and packs a version text into one number that can be compared.
 */
#include "core/defs.h"

namespace zz::Defs {

std::string_view res_name(std::string_view good) {
    static constexpr std::array<std::string_view, 6> names{"Gold", "Food", "Wood", "Stone", "Iron", "Coal"};
    for (std::size_t i = 0; i < RES.size(); ++i)
        if (RES[i] == good) return names[i];
    // This view is the caller's own text, so it lasts only as long as that text does.
    return good;
}

std::string country_name(std::string_view code) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> names{{
        {"ENG", "England"},
        {"WLS", "Wales"},
        {"SCT", "Scotland"},
        {"IRE", "Ireland"},
        {"MAN", "Isle of Man"},
        {"CHI", "Channel Islands"},
    }};
    for (const auto& [c, n] : names)
        if (c == code) return std::string(n);
    return std::string(code);
}

int version_code(std::string_view text) {
    int result = 0;
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        if (part.empty() || part.size() > 2) return 0;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + (c - '0');
        }
        // Two decimal digits for each part keep the numbers in version order: 1.9.2 grows 1, 109,
        // 10902, and 1.10.0 gives 11000, which is larger.
        result = result * 100 + value;
        if (++parts > 3) return 0;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts == 3 ? result : 0;
}

} // namespace zz::Defs
