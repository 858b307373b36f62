// The exact outcome of the lords at work, pinned: a digest of every world record, the profile,
// the chronicle and the generator after a fixed-seed run on a fixed clock. A change that alters
// any decision of the lords, the economy or the armies moves the digest; speed work must not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/clock.h"
#include "core/fields.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

std::uint64_t fnv64(std::string_view s, std::uint64_t h = 14695981039346656037ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string digest(Game& g) {
    std::uint64_t h = fnv64(save_value(static_cast<const WorldRecords&>(g)).dump());
    h = fnv64(save_value(g.P()).dump(), h);
    for (const auto& e : g.chronicle())
        h = fnv64(e.text + "|" + e.kind + "|" + e.r + "\n", h);
    Rng next = g.rng;
    h = fnv64(std::to_string(next.next_u32()), h);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

GameSetup fixed(GameSetup s, Clock& clock) {
    s.clock = &clock;
    return s;
}

} // namespace

// Four game hours of the small map a second at a time, the player leaving every battle to the
// automatic one.
TEST(AiDigest, FourHoursOnTheSmallMap) {
    FixedClock clock;
    Game g(fixed(fixture::small_map_setup(21), clock));
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    for (int t = 0; t < 4 * 3600; ++t) {
        g.advance(1.0);
        clock.advance(1.0);
        g._resolve_pending_battles();
    }
    EXPECT_EQ(digest(g), "1cf6e768d4fe969e");
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
}

// The whole isles: a minute of play, then an hour's catch-up in large steps.
TEST(AiDigest, CatchUpOnTheFullMap) {
    FixedClock clock;
    Game g(fixed(fixture::full_map_setup(3), clock));
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    for (int t = 0; t < 60; ++t) {
        g.advance(1.0);
        clock.advance(1.0);
        g._resolve_pending_battles();
    }
    g.run_offline(3600.0);
    EXPECT_EQ(digest(g), "8a5d25acb1ce9be8");
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
}

// Two hours of the small map as the game screen plays it, sixty frames a game second, the
// player's battles decided as they come: the frame's own path through the queues, the armies and
// the lords' clock, which the whole-second runs above never take.
TEST(AiDigest, TwoHoursAtSixtyFrames) {
    FixedClock clock;
    Game g(fixed(fixture::small_map_setup(21), clock));
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    for (int frame = 0; frame < 7200 * 60; ++frame) {
        g.process(1.0 / 60.0);
        clock.advance(1.0 / 60.0);
        if (!g.pending_battles.empty()) g._resolve_pending_battles();
    }
    EXPECT_NEAR(g.clock, 7200.0, 1e-6);
    EXPECT_EQ(digest(g), "5fa6f663ab5c0727");
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
}
