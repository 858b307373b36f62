// The lords at work in a whole world: a headless game advanced for hours with a fixed seed.
#include <gtest/gtest.h>

#include <iostream>

#include "core/defs.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"

using namespace zz;

namespace {

std::vector<std::string> run_world(std::uint64_t seed, double hours, Game*& out,
                                   std::unique_ptr<Game>& hold) {
    hold = std::make_unique<Game>(fixture::small_map_setup(seed));
    Game& g = *hold;
    EXPECT_EQ(g.new_game(Var{{"nosave", true}}), "");
    for (double t = 0; t < hours * 3600.0; t += 1.0) {
        g.advance(1.0);
        g._resolve_pending_battles();
    }
    std::vector<std::string> lines;
    for (const auto& e : g.chronicle())
        lines.push_back(e.text);
    out = &g;
    return lines;
}

} // namespace

TEST(AiWorld, Probe) {
    Game* g = nullptr;
    std::unique_ptr<Game> hold;
    const auto lines = run_world(5, 1.0, g, hold);
    for (const auto& l : lines)
        std::cout << l << "\n";
    for (const auto& [sid, s] : g->S)
        std::cout << sid << " " << s.owner << " gar " << s.gar.total() << " walls " << s.walls << " bq "
                  << s.bq.size() << "\n";
    EXPECT_TRUE(g->_audit_caches().empty());
}
