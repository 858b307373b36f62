#pragma once
// A colour as the rules hand it to the screens: parts from 0 to 1.
#include <optional>
#include <string_view>

namespace zz {

struct Colour {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;

    // "#rrggbb" in hexadecimal digits; nothing for any other text.
    static std::optional<Colour> from_hex(std::string_view text);
    bool operator==(const Colour&) const = default;
};

} // namespace zz
