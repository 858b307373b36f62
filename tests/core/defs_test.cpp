#include <gtest/gtest.h>

#include "core/defs.h"

using namespace zz;

TEST(Defs, VersionCode) {
    const std::pair<const char*, int> cases[] = {
        {"1.9.2", 10902}, {"1.10.0", 11000}, {"01.09.02", 10902}, {"99.99.99", 999999},
        {"1.9", 0},       {"1.9.2.0", 0},    {"", 0},             {"1..2", 0},
        {"1.100.0", 0},   {"1.9.b", 0},      {" 1.9.2", 0},       {"1.9.2 ", 0},
        {".1.9", 0},      {"1.9.", 0},       {"-1.9.2", 0},       {"1.+9.2", 0},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(Defs::version_code(text), code) << '"' << text << '"';
    EXPECT_GT(Defs::version_code("1.10.0"), Defs::version_code(Defs::VERSION));
}

TEST(Defs, CountryNames) {
    EXPECT_EQ(Defs::country_name("SCT"), "Scotland");
    EXPECT_EQ(Defs::country_name("CHI"), "Channel Islands");
    EXPECT_EQ(Defs::country_name("XYZ"), "XYZ");
    EXPECT_EQ(Defs::res_name("coal"), "Coal");
}
