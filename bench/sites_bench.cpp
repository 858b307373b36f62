// The site tick with 1,000 working sites and the cart tick with 2,000 convoys on the road, each for
// one second of game time, on the full map.
#include <benchmark/benchmark.h>

#include "core/game.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

Game& world() {
    static Game g(fixture::full_map_setup(1));
    static bool made = false;
    if (!made) {
        g.new_game(Var{{"nosave", true}});
        made = true;
    }
    return g;
}

// The map's sites, and as many more beside them as it takes to reach n, held by the lords, the
// player and the outlaws, with workers, a home, a cart and an upgrade under way.
void fill_sites(Game& g, std::size_t n) {
    const std::vector<std::string> map_sites = g.site_ids;
    const std::vector<std::string> lords{"player", "severn", "mercia", "regency", "outlaws"};
    for (std::size_t i = 0; g.site_ids.size() < n; ++i) {
        const SiteInfo& base = g.SITES.at(map_sites[i % map_sites.size()]);
        SiteInfo s = base;
        s.id = "bx" + std::to_string(i);
        s.pos = {base.pos[0] + 3.0 + static_cast<double>(i % 7), base.pos[1] + 2.0};
        g.site_ids.push_back(s.id);
        g.SITES.insert_or_assign(s.id, std::move(s));
    }
    for (std::size_t i = 0; i < g.site_ids.size(); ++i) {
        const std::string& oid = g.site_ids[i];
        const std::string& fid = lords[i % lords.size()];
        const auto& towns = g.settlements_of(fid);
        SiteState o;
        o.owner = fid;
        o.workers = 15.0;
        o.lvl = 1 + static_cast<int>(i % 4);
        o.home = towns.empty() ? "" : towns[i % towns.size()];
        o.carts = 1;
        o.cq.push_back(CampLevelOrder{o.lvl + 1, 1.0e9, 1.0e9});
        g.O.insert_or_assign(oid, std::move(o));
    }
    g._invalidate();
}

// n convoys on long two-leg roads between settlements, their danger tests spread over time.
void fill_carts(Game& g, int n) {
    g.C.clear();
    const auto& ids = g.settlement_ids;
    const std::vector<std::string> owners{"player", "severn", "mercia", "regency"};
    for (int i = 0; i < n; ++i) {
        Cart c;
        c.id = "c" + std::to_string(100000 + i);
        c.owner = owners[static_cast<std::size_t>(i) % owners.size()];
        c.from = ids[static_cast<std::size_t>(i) % ids.size()];
        c.to = ids[static_cast<std::size_t>(i * 7 + 3) % ids.size()];
        const Point p = g.place_pos(c.from), q = g.place_pos(c.to);
        c.pts = {p, {(p[0] + q[0]) / 2, p[1]}, q};
        c.legs = {1.0e7, 1.0e7};
        c.t = static_cast<double>(i % 1000) * 1000.0;
        c.goods.set("wood", 60);
        c.escort = i % 3 == 0 ? Units{{"spearman", 6}} : Units{};
        c.danger_t = static_cast<double>(i % 15);
        g.C.insert_or_assign(c.id, std::move(c));
    }
}

} // namespace

static void BM_SitesTick1000(benchmark::State& st) {
    Game& g = world();
    fill_sites(g, 1000);
    for (auto _ : st)
        g._sites(1.0);
    st.counters["sites"] = static_cast<double>(g.site_ids.size());
}
BENCHMARK(BM_SitesTick1000)->Unit(benchmark::kMicrosecond);

// One whole second at once, and the same second as sixty frames.
static void BM_CartsTick2000(benchmark::State& st) {
    Game& g = world();
    const int frames = static_cast<int>(st.range(0));
    fill_carts(g, 2000);
    for (auto _ : st) {
        for (int f = 0; f < frames; ++f)
            g._carts(1.0 / frames);
        if (g.C.size() < 1900) { // robbers took some: the road fills again
            st.PauseTiming();
            fill_carts(g, 2000);
            st.ResumeTiming();
        }
    }
    st.counters["carts"] = static_cast<double>(g.C.size());
}
BENCHMARK(BM_CartsTick2000)->Arg(1)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
