/*
 * Checks that the seeded generator repeats itself, restores from saved text and keeps to its
 * ranges, and that the text hash gives fixed values.
 */
#include <gtest/gtest.h>

#include "core/hash.h"
#include "core/rng.h"

using namespace zz;

TEST(Rng, SameSeedSameSequenceAndStateRestores) {
    Rng a(42), b(42);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.next_u32(), b.next_u32());
    // Taken after the 100 draws above, so the restored generator must resume mid-sequence rather
    // than start again from a seed.
    const std::string saved = a.state();
    std::vector<double> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(a.randf());
    Rng c(1);
    ASSERT_TRUE(c.set_state(saved));
    for (double x : first)
        EXPECT_EQ(c.randf(), x);
    EXPECT_FALSE(c.set_state("not a state"));
}

TEST(Rng, RangesStayInBounds) {
    Rng r(3);
    bool lo = false, hi = false;
    for (int i = 0; i < 2000; ++i) {
        const auto x = r.randi_range(-2, 2);
        ASSERT_GE(x, -2);
        ASSERT_LE(x, 2);
        lo |= x == -2;
        hi |= x == 2;
        const double f = r.randf_range(420.0, 840.0);
        ASSERT_GE(f, 420.0);
        ASSERT_LT(f, 840.0);
    }
    // Both ends must have turned up: randi_range includes its upper bound, while randf_range stops
    // short of it.
    EXPECT_TRUE(lo && hi);
    EXPECT_EQ(r.randi_range(5, 5), 5);
    EXPECT_EQ(r.randi_range(5, 1), 5);
}

TEST(Hash, FixedValues) {
    // FNV-1a reference values: stable across platforms and runs.
    EXPECT_EQ(text_hash(""), 2166136261u);
    EXPECT_EQ(text_hash("a"), 0xe40c292cu);
    EXPECT_EQ(text_hash("foobar"), 0xbf9cf968u);
}
