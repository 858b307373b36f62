/*
 * Turns "#rrggbb" text into an opaque colour, refusing text of any other length or with a
 * character that is no hexadecimal digit.
 */
#include "core/colour.h"

namespace zz {

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Colour> Colour::from_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = hex_digit(text[1 + 2 * i]), lo = hex_digit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "80" gives 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
        parts[i] = (hi * 16 + lo) / 255.0;
    }
    return Colour{parts[0], parts[1], parts[2], 1.0};
}

} // namespace zz
