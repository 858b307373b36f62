// The wilds' tick for one second of game time in an online world at its caps: 1,500 finds and 60
// live outlaw camps on the full map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "sim/wilds.h"

using namespace zz;

namespace {

// An online world of 2,000 human lords (the caps' largest), finds and camps filled to the caps
// around the settlements of the map, and some gather convoys out for them.
Game& world() {
    static Game g(fixture::full_map_setup(1));
    static bool made = false;
    if (made) return g;
    made = true;
    g.new_game(Var{{"nosave", true}, {"world", true}});
    g.multi = true;
    g.humans.assign(2000, "h");
    g._reset_perspective("");
    Wilds& w = *g.wilds;
    w.clear();
    w._seeded = true;
    const auto& ids = g.settlement_ids;
    for (std::size_t i = 0; static_cast<int>(w.live_camps()) < w._camp_max() && i < ids.size() * 4; ++i) {
        const Point c = g.place_pos(ids[(i * 37) % ids.size()]);
        const double a = static_cast<double>(i) * 2.4;
        w.spawn_camp(false, true, Point{c[0] + 12.0 * std::cos(a), c[1] + 12.0 * std::sin(a)});
    }
    for (std::size_t i = 0; static_cast<int>(w.finds.size()) < w._find_max() && i < 100000; ++i) {
        const Point c = g.place_pos(ids[i % ids.size()]);
        const double a = static_cast<double>(i) * 0.7, d = 10.0 + static_cast<double>(i % 40);
        w.spawn_find(false, true, "", Point{c[0] + d * std::cos(a), c[1] + d * std::sin(a)});
    }
    // Lords' convoys out for a few finds, so the waylaying and robbery walks have carts to look at.
    int sent = 0;
    for (const auto& id : w._ids) {
        if (sent >= 40) break;
        for (const auto& sid : g.places_near(w.find_pos(id), Wilds::LORD_REACH)) {
            auto s = g.S.find(sid);
            if (s == g.S.end() || s->second.ruin || g.F.at(s->second.owner).kind != "lord") continue;
            if (!w._start_gather(s->second.owner, sid, id, 1, Units{}).empty()) ++sent;
            break;
        }
    }
    return g;
}

} // namespace

static void BM_WildsTickOnlineCaps(benchmark::State& st) {
    Game& g = world();
    Wilds& w = *g.wilds;
    for (auto _ : st)
        w.tick(1.0);
    st.counters["finds"] = static_cast<double>(w.finds.size());
    st.counters["camps"] = static_cast<double>(w.live_camps());
}
BENCHMARK(BM_WildsTickOnlineCaps)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
