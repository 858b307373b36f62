/*
 * Tests the small general helpers of Defs: version codes, display names and rounding to five. Each
 * case table mixes ordinary values with input at or past the limits.
 */
#include <gtest/gtest.h>

#include "core/defs.h"

using namespace zz;

TEST(Defs, VersionCode) {
    // Each part gets two decimal digits: "1.9.2" is 1 * 10000 + 9 * 100 + 2 = 10902. Exactly three
    // parts of digits are accepted, and 100 is refused because it would spill into the next part.
    const std::pair<const char*, int> cases[] = {
        {"1.9.2", 10902}, {"1.10.0", 11000}, {"01.09.02", 10902}, {"99.99.99", 999999}, {"1.9", 0},
        {"1.9.2.0", 0},   {"", 0},           {"1..2", 0},         {"1.100.0", 0},       {"1.9.b", 0},
        {" 1.9.2", 0},    {"1.9.2 ", 0},     {".1.9", 0},         {"1.9.", 0},          {"-1.9.2", 0},
        {"1.+9.2", 0},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(Defs::version_code(text), code) << '"' << text << '"';
    EXPECT_GT(Defs::version_code("1.10.0"), Defs::version_code(Defs::VERSION));
}

TEST(Defs, CountryNames) {
    EXPECT_EQ(Defs::country_name("SCT"), "Scotland");
    EXPECT_EQ(Defs::country_name("CHI"), "Channel Islands");
    // An unknown code comes back unchanged.
    EXPECT_EQ(Defs::country_name("XYZ"), "XYZ");
    EXPECT_EQ(Defs::res_name("coal"), "Coal");
}

#include "core/defs_round.h"

TEST(Defs, RoundFiveHalvesAwayFromZero) {
    // 12.5 lies halfway between 10 and 15 and goes to 15, and -12.5 goes to -15.
    const std::pair<double, int> cases[] = {
        {10 * 1.45, 15}, {14.5, 15}, {12.5, 15},   {12.4999, 10}, {7.5, 10},   {2.5, 5},   {2.4, 0},
        {-12.5, -15},    {0.0, 0},   {100.0, 100}, {97.4, 95},    {97.6, 100}, {1e-12, 0},
    };
    for (const auto& [x, want] : cases)
        EXPECT_EQ(Defs::round5(x), want) << x;
    EXPECT_EQ(Defs::round5(std::nan("")), 0);
    // Huge values stop at the largest multiple of five that fits a 32-bit int.
    EXPECT_EQ(Defs::round5(1e17), 2147483645);
    EXPECT_EQ(Defs::round5(-1e17), -2147483645);
}
