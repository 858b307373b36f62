// The letters: composing one letter, and the beat for the 23 lords of a single game and for an
// online world of 2,000 connected human lords, each per game second.
#include <benchmark/benchmark.h>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

using namespace zz;

static void BM_WriteLetter(benchmark::State& st) {
    Game g(fixture::full_map_setup(1));
    g.new_game(Var{{"nosave", true}});
    Letters& L = *g.ai->letters;
    const auto kinds = letter_tables::body_kinds();
    std::size_t i = 0;
    for (auto _ : st) {
        const std::string fid(Defs::LORD_IDS[i % Defs::LORD_IDS.size()]);
        benchmark::DoNotOptimize(L.write(fid, std::string(kinds[i % kinds.size()]), Var::object()));
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_WriteLetter)->Unit(benchmark::kMicrosecond);

// One game second of the letters in a single game: the drift of the 23 moods and the beat.
static void BM_BeatSingle23Lords(benchmark::State& st) {
    Game g(fixture::full_map_setup(1));
    g.new_game(Var{{"nosave", true}});
    Letters& L = *g.ai->letters;
    for (auto _ : st) {
        g.clock += 1.0;
        L.tick(1.0);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_BeatSingle23Lords)->Unit(benchmark::kMicrosecond);

// One game second of an online world of 2,000 connected humans, each holding a few letters and
// lord views with deferred deeds.
static void BM_BeatOnline2000Humans(benchmark::State& st) {
    Game g(fixture::full_map_setup(1));
    g.new_game(Var{{"nosave", true}});
    g.multi = true;
    g.humans.clear();
    for (int i = 1; i <= 2000; ++i) {
        const std::string h = "h" + std::to_string(i);
        auto ls = std::make_unique<Lordship>();
        ls->P.name = "Lord " + std::to_string(i);
        for (int k = 0; k < 3; ++k)
            ls->offers.push_back(Var{{"id", "o" + std::to_string(i * 10 + k)},
                                     {"from", "scots"},
                                     {"type", "joke"},
                                     {"needs_answer", true},
                                     {"text", "A letter."},
                                     {"exp", 1e9}});
        ls->P.lv["scots"].due.push_back(Var{{"do", "pay"}, {"at", 1e9}});
        g.PX[h] = std::move(ls);
        g.humans.push_back(h);
        g.F[h].kind = "player";
        g.human_online(h);
    }
    g._reset_perspective("");
    Letters& L = *g.ai->letters;
    for (auto _ : st) {
        g.clock += 1.0;
        L.tick(1.0);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_BeatOnline2000Humans)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
