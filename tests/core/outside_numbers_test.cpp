// Numbers from outside held in range before any cast; grids that one far place cannot stretch.
#include "zz_paths.h"
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <random>

#include "core/bounded.h"
#include "core/game.h"
#include "core/map_data.h"

using namespace zz;
namespace fs = std::filesystem;

TEST(ClampCast, HoldsEveryRealInRangeBeforeTheCast) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr long long LMAX = std::numeric_limits<long long>::max(),
                        LMIN = std::numeric_limits<long long>::min();
    struct Case {
        double x;
        long long lo, hi, want;
    };
    // Fractions drop toward zero, so 2.9 gives 2 and -2.9 gives -2. Values beyond a bound,
    // infinities included, give that bound, and NaN gives the lower one, here 3. The comparison
    // has to precede the cast because C++ leaves casting an out-of-range real undefined: 9.3e18
    // already exceeds the largest long long, about 9.22e18.
    for (const Case& c : {Case{2.9, 0, 10, 2}, Case{-2.9, -10, 10, -2}, Case{1e300, 0, 10, 10},
                          Case{-1e300, 0, 10, 0}, Case{inf, 1, 220, 220}, Case{-inf, 1, 220, 1},
                          Case{std::nan(""), 3, 9, 3}, Case{9.3e18, LMIN, LMAX, LMAX},
                          Case{-9.3e18, LMIN, LMAX, LMIN}, Case{4294967296.0, 0, 2147483647, 2147483647}})
        EXPECT_EQ(clamp_cast(c.x, c.lo, c.hi), c.want) << c.x;
    // Values: whole numbers of any width, reals, and anything else as the default.
    EXPECT_EQ(clamp_cast(Var(std::numeric_limits<std::uint64_t>::max()), 0, 7, 1), 7);
    EXPECT_EQ(clamp_cast(Var(std::int64_t(-5)), 0, 7, 1), 0);
    EXPECT_EQ(clamp_cast(Var(3000000000.5), 0, 7, 1), 7);
    // Text is not parsed: 3 would fit 0 to 7, yet the last argument, the default 1, comes back.
    EXPECT_EQ(clamp_cast(Var("3"), 0, 7, 1), 1);
    EXPECT_EQ(clamp_cast(Var(true), 0, 7, 1), 1);
}

TEST(OutsideNumbers, LoadedSettingsTakeTheirRanges) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("zz_outside_" + std::to_string(rd()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(ZZ_FIXTURES) / "hostile" / "settings_huge.json", dir / "settings.json");
    Game g(GameSetup{.user_dir = dir, .seed = 1});
    // Set before loading, so that a false afterwards shows the file's value was not taken.
    g.settings["fullscreen"] = false;
    g.load_settings();
    EXPECT_EQ(g.settings["detail"], 2);
    EXPECT_EQ(g.settings["music"], 1.0);
    EXPECT_EQ(g.settings["sfx"], 0.0);
    EXPECT_EQ(g.settings["battle_wait"], 3600.0);
    EXPECT_EQ(g.settings["fullscreen"], false); // a number where a yes/no belongs is passed over
    fs::remove_all(dir);
}

TEST(OutsideNumbers, AGridQueryWiderThanTheGridWalksOnlyTheFiledCells) {
    PlaceGrid grid;
    // Fifty places fill columns 0 to 6, seven to a row; the last, p49, lands at {0, 7}, which is
    // why the small query below reaches row 7.
    for (int i = 0; i < 50; ++i)
        grid.add({i % 7, i / 7}, {"p" + std::to_string(i), {}, false});
    grid.add({1 << 29, -(1 << 29)}, {"far", {}, false}); // a place the bounds once let through
    // Gathers ids in visiting order, so the checks cover the order as well as the members.
    auto ids = [&](GridCell a, GridCell b) {
        std::vector<std::string> out;
        grid.each(a, b, [&](const GridPlace& e) { out.push_back(e.id); });
        return out;
    };
    const auto t0 = std::chrono::steady_clock::now();
    // The range spans over two thousand million cells each way, so visiting each one could not end
    // within the second allowed.
    const auto all = ids({-(1 << 30), -(1 << 30)}, {1 << 30, 1 << 30});
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    ASSERT_EQ(all.size(), 51u);
    // Column by column, as the walk over every cell gives them.
    EXPECT_EQ(all.front(), "p0");
    // p7 sits at {0, 1}, right after p0 in the same column; a walk by rows would give p1 here.
    EXPECT_EQ(all[1], "p7");
    EXPECT_EQ(all.back(), "far");
    EXPECT_EQ(ids({0, 0}, {6, 7}), std::vector<std::string>(all.begin(), all.end() - 1));
}
