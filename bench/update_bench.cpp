// The start-up check of a kept update pack: a full SHA-256 of a 400 MiB pack (done once, when it
// is installed or when its file has changed) against the check of its size and modification
// time that every later start makes.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/update_sheet.h"

namespace {

namespace fs = std::filesystem;

// The pack (and the stamp its check writes beside it) lives in a folder of its own under the
// temporary folder, removed when the program ends: 400 MiB is not left behind.
const fs::path& big_pack() {
    static const struct Pack {
        fs::path dir, file;
        Pack() {
            std::random_device rd;
            dir = fs::temp_directory_path() / ("zz_update_bench_" + std::to_string(rd()));
            fs::create_directories(dir);
            file = dir / "bench_400mib.pck";
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            std::vector<char> block(1 << 20);
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = char(i * 131 + 7);
            for (std::int64_t n = 0; n < zz::update::MAX_PACK / std::int64_t(block.size()); ++n)
                out.write(block.data(), std::streamsize(block.size()));
        }
        ~Pack() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } pack;
    return pack.file;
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
