// The start-up check of a kept update pack: a full SHA-256 of a 400 MiB pack (done once, when it
// is installed or when its file has changed) against the check of its size and modification
// time that every later start makes.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/update_sheet.h"

namespace {

namespace fs = std::filesystem;

const fs::path& big_pack() {
    static const fs::path p = [] {
        const fs::path f = fs::temp_directory_path() / "zz_bench_400mib.pck";
        if (!fs::exists(f) || fs::file_size(f) != std::uintmax_t(zz::update::MAX_PACK)) {
            std::ofstream out(f, std::ios::binary | std::ios::trunc);
            std::vector<char> block(1 << 20);
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = char(i * 131 + 7);
            for (std::int64_t n = 0; n < zz::update::MAX_PACK / std::int64_t(block.size()); ++n)
                out.write(block.data(), std::streamsize(block.size()));
        }
        return f;
    }();
    return p;
}

void BM_PackDigestWhole(benchmark::State& st) {
    const auto& f = big_pack();
    for (auto _ : st)
        benchmark::DoNotOptimize(zz::update::sha256_file(f));
}
BENCHMARK(BM_PackDigestWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PackCheckAtStart(benchmark::State& st) {
    const auto& f = big_pack();
    const std::string sha = zz::update::sha256_file(f);
    zz::update::write_stamp(f, sha);
    for (auto _ : st)
        benchmark::DoNotOptimize(zz::update::pack_whole(f, zz::update::MAX_PACK, sha));
}
BENCHMARK(BM_PackCheckAtStart)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
