// The name filter on its worst inputs of the longest length read (600 characters): spaced letters,
// starred words, contact-like digits, look-alike letters, and plain text.
#include <benchmark/benchmark.h>

#include <string>

#include "sim/words.h"

using namespace zz;

namespace {

// Whole copies of unit are added until the text holds at least n bytes, then it is cut to exactly
// n, so the last copy may be partial: for 600, a unit of 16 bytes reaches 608 after 38 copies. The
// unit must not be empty, or the loop never ends.
std::string repeat(const std::string& unit, std::size_t n = Words::MAX_IN) {
    std::string s;
    while (s.size() < n)
        s += unit;
    s.resize(n);
    return s;
}

void run(benchmark::State& st, const std::string& text) {
    for (auto _ : st)
        benchmark::DoNotOptimize(Words::clean(std::string_view(text)));
    st.SetLabel(std::to_string(text.size()) + " bytes");
}

void BM_WordsSpacedLetters(benchmark::State& st) {
    run(st, repeat("f u c k a b "));
}
BENCHMARK(BM_WordsSpacedLetters)->Unit(benchmark::kMicrosecond);

void BM_WordsStarred(benchmark::State& st) {
    run(st, repeat("f*ck sh*t b*tch "));
}
BENCHMARK(BM_WordsStarred)->Unit(benchmark::kMicrosecond);

void BM_WordsDigitsAndDots(benchmark::State& st) {
    run(st, repeat("1.2.3.4:5 07700 900 2001:db8:: one two 3 @a#123 www. "));
}
BENCHMARK(BM_WordsDigitsAndDots)->Unit(benchmark::kMicrosecond);

void BM_WordsLookAlikes(benchmark::State& st) {
    // The literal is split before the 5 because a hex escape takes in every hex digit after it, so
    // \x8b5 would be read as one value.
    run(st, repeat("\xd1\x81\xd0\xbe\xd1\x81k \xef\xbd\x86\xef\xbd\x95 \xe2\x80\x8b"
                   "5h!t "));
}
BENCHMARK(BM_WordsLookAlikes)->Unit(benchmark::kMicrosecond);

void BM_WordsOneLongWord(benchmark::State& st) {
    run(st, repeat("fuckshitx"));
}
BENCHMARK(BM_WordsOneLongWord)->Unit(benchmark::kMicrosecond);

// The one input not stretched to the full length: 15 bytes, the cost of an ordinary name.
void BM_WordsCleanName(benchmark::State& st) {
    run(st, "Alfred of Ashby");
}
BENCHMARK(BM_WordsCleanName)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
