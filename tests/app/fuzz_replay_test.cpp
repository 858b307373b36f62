// The inputs the fuzzers found (and the seeds they start from), replayed through the same targets:
// each must end in a refusal or a result, and the sanitizers of the checked build watch the way.
#include "zz_paths.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../fuzz/gui_targets.h"

namespace fs = std::filesystem;

namespace {

using Target = int (*)(const std::uint8_t*, std::size_t);

std::size_t replay(const char* name, Target target) {
    std::size_t n = 0;
    const fs::path dir = fs::path(ZZ_FIXTURES) / "fuzz" / name;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        std::ifstream in(f, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(target(bytes.data(), bytes.size()), 0);
        ++n;
    }
    return n;
}

} // namespace

TEST(FuzzReplay, SoundsArgumentsAndTitleTakeEveryKeptInput) {
    struct Case {
        const char* name;
        Target target;
    };
    for (const Case& c : {Case{"wav", zz::fuzz::wav}, Case{"ogg", zz::fuzz::ogg},
                          Case{"args", zz::fuzz::args}, Case{"title", zz::fuzz::title}}) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(replay(c.name, c.target), 0u);
    }
    zz::set_log_sink(nullptr);
}
