// Reading the map file, and the place look-ups the map view, the wilds and the computer lords ask
// many times a second. Uses the packaged data/regions.json when the tree has one, else a generated
// map of the same size (130 regions, 650 settlements, 390 sites, outlines of 300 points).
#include "zz_paths.h"
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <benchmark/benchmark.h>

#include "core/game.h"
#include "core/rng.h"

using namespace zz;

namespace {

// Regions are numbered row by row, id = r * COLS + c, so the grid runs from r0 to r129. Each one
// yields a seat, three villages and one empty spot, which gives the 650 settlements, and three
// sites, which gives the 390.
constexpr int COLS = 13, ROWS = 10;
constexpr double CELL = 80.0;
constexpr int SIDE_PTS = 75; // points along each side of a region's outline

// Coordinates to a tenth of a unit, as the map file holds them.
double tenth(double v) {
    // Scaling before rounding keeps one decimal: 12.34 becomes 123.4, then 123, then 12.3.
    return std::round(v * 10.0) / 10.0;
}
Var pt(double x, double y) {
    return Var::array({tenth(x), tenth(y)});
}

// A square region at grid position (c, r): its outline, fan triangulation, seat, villages and sites.
Var synthetic_region(int c, int r, Rng& rng) {
    // For example c = 3, r = 2 gives the corner (240, 160) and the id r29.
    const double x0 = c * CELL, y0 = r * CELL;
    const std::string id = "r" + std::to_string(r * COLS + c);
    Var poly = Var::array();
    // The first corner is repeated at the end so that side 3 can read corners[s + 1] without
    // wrapping.
    const double corners[5][2] = {
        {x0, y0}, {x0 + CELL, y0}, {x0 + CELL, y0 + CELL}, {x0, y0 + CELL}, {x0, y0}};
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < SIDE_PTS; ++k) {
            // t stops at 74/75 and never reaches 1, because the end of a side is the first point
            // of the next. Each corner is therefore written once and the outline has exactly 300
            // points.
            const double t = static_cast<double>(k) / SIDE_PTS;
            poly.push_back(
                pt(corners[s][0] + t * (corners[s + 1][0] - corners[s][0]) + rng.randf_range(-0.5, 0.5),
                   corners[s][1] + t * (corners[s + 1][1] - corners[s][1]) + rng.randf_range(-0.5, 0.5)));
        }
    // The outline points take indices 0 to 299 and the centre follows them at 300, which is the n
    // that every triangle below starts from.
    Var verts = poly;
    verts.push_back(pt(x0 + CELL / 2, y0 + CELL / 2));
    Var idx = Var::array();
    const int n = static_cast<int>(poly.size());
    for (int k = 0; k < n; ++k) {
        idx.push_back(n);
        idx.push_back(k);
        // The modulo closes the fan: the last triangle, k = 299, is (300, 299, 0).
        idx.push_back((k + 1) % n);
    }
    Var nb = Var::array();
    const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : dirs) {
        const int cc = c + d[0], rr = r + d[1];
        // Cells off the grid are dropped, so r0 lists only r1 and r13, while an inner region lists
        // four neighbours.
        if (cc >= 0 && cc < COLS && rr >= 0 && rr < ROWS) nb.push_back("r" + std::to_string(rr * COLS + cc));
    }
    // The margin of 8 units keeps places well within the outline, whose points stray by at most
    // half a unit. Each call draws afresh from the shared generator, so no two places are made
    // from the same draws.
    auto inside = [&] { return pt(x0 + rng.randf_range(8, CELL - 8), y0 + rng.randf_range(8, CELL - 8)); };
    Var villages = Var::array(), spots = Var::array(), sites = Var::array();
    for (int k = 0; k < 3; ++k)
        villages.push_back({{"id", id + "v" + std::to_string(k)},
                            {"name", "Village"},
                            {"pos", inside()},
                            {"coastal", k == 0}});
    spots.push_back({{"id", id + "p"}, {"name", "Empty Land"}, {"pos", inside()}, {"coastal", false}});
    const char* kinds[3] = {"lumber", "quarry", "grange"};
    for (int k = 0; k < 3; ++k)
        sites.push_back({{"id", id + "s" + std::to_string(k)},
                         {"kind", kinds[k]},
                         {"name", "Site"},
                         {"pos", inside()},
                         {"rich", 1.0}});
    // The outer ring of the grid counts as coast: 42 of the 130 regions.
    const bool edge = c == 0 || r == 0 || c == COLS - 1 || r == ROWS - 1;
    Var coast = Var::array();
    // poly[SIDE_PTS] is the first point of the second side, so this line runs from end to end of
    // the side at y0.
    if (edge) coast.push_back(Var::array({poly[0], poly[SIDE_PTS]}));
    // Inland regions hold a null port_pos and sea_pos, and their coast_lines stay empty.
    return {{"id", id},
            {"name", "Shire " + id},
            {"country", "ENG"},
            {"seat", "Seat " + id},
            {"tier", "town"},
            {"tags", Var::array({"fertile", "wool"})},
            {"island", false},
            {"neighbors", nb},
            {"coastal", edge},
            {"deco", Var::array({Var::array({"hills", x0 + 20, y0 + 20})})},
            {"area", CELL * CELL},
            {"seat_pos", pt(x0 + CELL / 2, y0 + CELL / 2)},
            {"label_pos", pt(x0 + CELL / 2, y0 + CELL / 2 - 10)},
            {"port_pos", edge ? pt(x0 + 2, y0 + 2) : Var()},
            {"sea_pos", edge ? pt(x0 - 6, y0 - 6) : Var()},
            {"polys", Var::array({poly})},
            {"verts", verts},
            {"idx", idx},
            {"coast_lines", coast},
            {"villages", villages},
            {"spots", spots},
            {"sites", sites}};
}

std::filesystem::path synthetic_map() {
    // The file sits under data/ as in the source tree, because game() goes two levels up from it
    // to find its data directory.
    const auto dir = std::filesystem::temp_directory_path() / "zz_map_bench";
    const auto file = dir / "data" / "regions.json";
    std::filesystem::create_directories(file.parent_path());
    // One generator with a fixed seed serves all regions and then the trees, so adding or moving a
    // draw changes everything generated after it.
    Rng rng(42);
    Var regions = Var::array(), borders = Var::array(), labels = Var::array(), roads = Var::array();
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) {
            regions.push_back(synthetic_region(c, r, rng));
            const std::string id = "r" + std::to_string(r * COLS + c);
            labels.push_back(
                {{"pos", pt(c * CELL + 40, r * CELL + 30)}, {"size", 12}, {"text", id}, {"rot", 0.0}});
            // Only the neighbour to the right is joined, so each such pair is written once: 12 a
            // row, 120 borders and as many roads.
            if (c + 1 < COLS) {
                borders.push_back(
                    {{"a", id},
                     {"b", "r" + std::to_string(r * COLS + c + 1)},
                     {"lines", Var::array({Var::array(
                                   {pt((c + 1) * CELL, r * CELL), pt((c + 1) * CELL, (r + 1) * CELL)})})}});
                roads.push_back(
                    Var::array({c * CELL + 40, r * CELL + 40, (c + 1) * CELL + 40, r * CELL + 40}));
            }
        }
    Var trees = Var::array();
    // Trees are one flat list of x, y and a number from 0 to 3, so 20,000 trees make 60,000
    // entries.
    for (int k = 0; k < 20000; ++k) {
        trees.push_back(tenth(rng.randf_range(0, COLS * CELL)));
        trees.push_back(tenth(rng.randf_range(0, ROWS * CELL)));
        trees.push_back(k % 4);
    }
    Var ripples = Var::array();
    for (int k = 0; k < 200; ++k) {
        Var pts = Var::array();
        for (int j = 0; j < 20; ++j)
            pts.push_back(pt(-40.0 - k % 10, j * 40.0 + k));
        ripples.push_back({{"d", k % 10}, {"pts", pts}});
    }
    Var foreign = Var::array({{{"verts", Var::array({pt(-100, 0), pt(-60, 0), pt(-60, 40)})},
                               {"idx", Var::array({0, 1, 2})},
                               {"poly", Var::array({pt(-100, 0), pt(-60, 0), pt(-60, 40)})}}});
    const Var doc = {{"bounds", Var::array({0, 0, COLS * CELL, ROWS * CELL})},
                     {"regions", regions},
                     {"borders", borders},
                     {"ripples", ripples},
                     {"foreign", foreign},
                     {"labels", labels},
                     {"roads", roads},
                     {"trees", trees}};
    // The stream is a temporary, closed at the end of this statement, so the file is written out
    // before its path is handed back for reading.
    std::ofstream(file, std::ios::binary) << doc.dump();
    return file;
}

const std::filesystem::path& map_file() {
    // The choice is made once per process, so a synthetic map is generated at most once and every
    // benchmark reads the same file.
    static const std::filesystem::path file = [] {
        const auto real = std::filesystem::path(ZZ_SOURCE_DIR) / "data" / "regions.json";
        return std::filesystem::exists(real) ? real : synthetic_map();
    }();
    return file;
}

Game& game() {
    static Game g(GameSetup{.data_dir = map_file().parent_path().parent_path(), .seed = 1});
    return g;
}

std::vector<Point> random_points(const Game& g, std::size_t n) {
    // The fixed seed gives both look-up benchmarks the same points on a given map.
    Rng rng(7);
    std::vector<Point> pts(n);
    const Rect& b = g.map_bounds;
    for (auto& p : pts)
        p = {rng.randf_range(b.x, b.x + b.w), rng.randf_range(b.y, b.y + b.h)};
    return pts;
}

// Look-ups in one timed iteration: a pass of 25 ms means 250 ns for each.
constexpr std::size_t QUERIES = 100000;

void BM_LoadMap(benchmark::State& st) {
    Game& g = game();
    for (auto _ : st) {
        // The load goes into the shared game, replacing the map left there by the round before.
        const bool ok = g._load_map(map_file());
        if (!ok) st.SkipWithError("the map did not load");
    }
    st.counters["regions"] = static_cast<double>(g.region_ids.size());
    st.counters["settlements"] = static_cast<double>(g.settlement_ids.size());
    st.counters["sites"] = static_cast<double>(g.site_ids.size());
    st.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(map_file())) / 1e6;
    // The path in the label tells whether the packaged or the generated map was measured.
    st.SetLabel(map_file().string());
}
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond);

// The map read as the start-up worker reads it: into a map of its own, with no map to replace
// (making and dropping that map is not timed).
void BM_ReadMapAside(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        auto map = std::make_unique<WorldMap>();
        st.ResumeTiming();
        if (!map->_load_map(map_file())) st.SkipWithError("the map did not load");
        // The map is dropped here by hand, while the timer is stopped; left to the end of the
        // scope, its destruction would be timed.
        st.PauseTiming();
        map.reset();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_ReadMapAside)->Unit(benchmark::kMillisecond);

void BM_PlacesNear(benchmark::State& st) {
    const Game& g = game();
    const auto pts = random_points(g, QUERIES);
    const double radius = static_cast<double>(st.range(0));
    std::size_t found = 0;
    for (auto _ : st) {
        // The count starts again each round, so the figure below is the average of one pass,
        // however many rounds are run: 250,000 found means 2.5 a query.
        found = 0;
        for (const auto& p : pts)
            found += g.places_near(p, radius).size();
        benchmark::DoNotOptimize(found);
    }
    st.counters["places_per_query"] = static_cast<double>(found) / QUERIES;
}
BENCHMARK(BM_PlacesNear)->Arg(30)->Arg(110)->Unit(benchmark::kMillisecond);

void BM_RegionAt(benchmark::State& st) {
    const Game& g = game();
    const auto pts = random_points(g, QUERIES);
    std::size_t hits = 0;
    for (auto _ : st) {
        hits = 0;
        for (const auto& p : pts)
            hits += !g.region_at(p).empty();
        benchmark::DoNotOptimize(hits);
    }
    st.counters["on_land"] = static_cast<double>(hits) / QUERIES;
}
BENCHMARK(BM_RegionAt)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
