// The online client's mirror: applying the first picture of a world of 2,000 lords, and a regular
// view of one lord (the clock, the fast figures of its places, a few changed public records and
// the movers' positions), and such a view with the roll of honour made again after it. The view messages are
// made here from a real world in the public forms the client reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "fixtures/online_world.h"
#include "net/mirror.h"

using namespace zz;

namespace {

// Turns a filled world into two lists of messages and times a Mirror applying them to another
// Game. picture() builds both lists once and the benchmarks only read them, while client_world()
// is one Game that all four benchmarks write to. The regular view builds on what the first picture
// brought in, so the benchmarks that apply it, and the one that steps the movers, apply the whole
// first list before their timed loop.
constexpr int LORDS = 2000;

// The array has no field names: a value's position is its meaning, so the order here must match
// what the reader expects. The tier is the settlement's own if it has one, otherwise the one in
// g.SET.
Var pub_settlement(const Game& g, const std::string& sid) {
    const Settlement& s = g.S.at(sid);
    std::vector<std::uint8_t> lv;
    // Each plot's level travels as one byte. Without the clamp a level of 300 would wrap to 44;
    // with it, 255 is sent.
    for (const auto& p : s.slots)
        lv.push_back(static_cast<std::uint8_t>(std::clamp(p.l, 0, 255)));
    return Var::array({s.owner, s.keep, s.walls, s.towers, s.moat, s.pits, s.oil, s.gar.total(),
                       Var::binary(std::move(lv)), s.ruin, s.was_spot, s.seat, s.found_t,
                       s.tier.empty() ? g.SET.at(sid).tier : s.tier});
}

// Positional as well; the last item is an empty object whatever the site holds.
Var pub_site(const Game& g, const std::string& oid) {
    const SiteState& o = g.O.at(oid);
    return Var::array({o.owner, o.lvl, o.gar.total(), Var::object()});
}

// The messages of first must be applied before those of view. The world is held by pointer, so
// references to it stay good when the Picture is moved.
struct Picture {
    std::unique_ptr<Game> world;
    std::string h;
    std::vector<Var> first;
    std::vector<Var> view;
};

const Picture& picture() {
    // The lambda runs on the first call only. Each benchmark calls picture() before its loop, so
    // this work is not timed.
    static Picture p = [] {
        Picture p;
        p.world = std::make_unique<Game>(fixture::full_map_setup());
        Game& g = *p.world;
        fixture::fill_online_world(g, LORDS);
        g.see_as("");
        // With no break, the last lord who has a seat and is not retired is taken. g.F is asked
        // for this lord below, so there must be one.
        for (const auto& h : g.humans)
            if (!g._pf(h).retired && !g._pf(h).seat.empty()) p.h = h;
        const auto v = [](const char* k, Var body) {
            body["t"] = "v";
            body["k"] = k;
            return body;
        };
        Var humans = Var::array();
        for (const auto& h : g.humans)
            humans.push_back(h);
        p.first.push_back(v("begin", Var{{"h", p.h},
                                         {"clock", g.clock},
                                         {"pace", g.pace},
                                         {"humans", humans},
                                         {"next_id", g.next_id},
                                         {"world", Var::object()}}));
        Var batch = Var::object();
        // Also called after the loops, when the batch may be empty; the check keeps an empty
        // message out of the list.
        const auto flush = [&] {
            if (!batch.empty()) p.first.push_back(v("pub", Var{{"p", batch}}));
            batch = Var::object();
        };
        // Settlements and sites fill the same batch. With 2,500 settlements, two messages of 1,000
        // go out and the last 500 share the next one with the first 500 sites. The key prefixes
        // keep equal ids of different kinds apart.
        for (const auto& [sid, s] : g.S) {
            batch["s:" + sid] = pub_settlement(g, sid);
            if (batch.size() >= 1000) flush();
        }
        for (const auto& [oid, o] : g.O) {
            batch["o:" + oid] = pub_site(g, oid);
            if (batch.size() >= 1000) flush();
        }
        flush();
        // Neither this loop nor the next checks the batch size, so all these records go out in a
        // single message.
        for (const auto& [fid, f] : g.F)
            batch["f:" + fid] = Var{{"id", fid},
                                    {"kind", f.kind},
                                    {"name", f.name},
                                    {"ruler", f.ruler},
                                    {"arms", save_value(f.arms)},
                                    {"alive", f.alive},
                                    {"power", f.power}};
        for (const auto& h : g.humans) {
            const Profile& P = g._pf(h);
            batch["h:" + h] =
                Var{{"name", P.name}, {"house", P.house}, {"female", P.female}, {"arms", save_value(P.arms)},
                    {"seat", P.seat}, {"rank", P.rank}};
        }
        flush();
        // The lord's own settlements go out in full saved form, on top of their short public
        // records above.
        Var own = Var::object();
        for (const auto& [sid, s] : g.S)
            if (s.owner == p.h) own[sid] = save_value(s);
        p.first.push_back(v("own", Var{{"s", own}, {"o", Var::object()}}));
        p.first.push_back(v("me", Var{{"P", save_value(g._pf(p.h))}, {"F", save_value(g.F.at(p.h))}}));
        p.first.push_back(v("rel", Var{{"rel", save_value(g.rel)}}));
        // Armies on the road, as a busy world has them.
        for (int k = 0; k < 300; ++k) {
            // The first point has no leg, so six points give five legs. Army 57 falls in column 7
            // of row 1: its road runs from x 70 to 95 at y 10.
            Army a;
            a.id = "bench_a" + std::to_string(k);
            a.owner = g.humans[std::size_t(k) % g.humans.size()];
            a.units.set("levy", 40);
            for (int j = 0; j < 6; ++j) {
                a.pts.push_back(Point{double(k % 50) * 10.0 + j * 5.0, double(k / 50) * 10.0});
                if (j > 0) a.legs.push_back(1e7);
            }
            // The armies must be in g.A before the movers and positions are gathered from it, so
            // that both messages name the same ids.
            g.A.insert_or_assign(a.id, a);
        }
        Var movers = Var::object();
        for (const auto& [id, a] : g.A)
            movers[id] = Var{{"w", "a"}, {"r", save_value(a)}};
        for (const auto& [id, c] : g.C)
            movers[id] = Var{{"w", "c"}, {"r", save_value(c)}};
        p.first.push_back(v("mov", Var{{"m", movers}}));
        p.first.push_back(v("ready", Var::object()));

        // A regular view: the clock, the lord's places, ten public records and every mover's place.
        p.view.push_back(v("clock", Var{{"c", g.clock + 1.0}}));
        Var fast = Var::object();
        for (const auto& [sid, s] : g.S)
            if (s.owner == p.h)
                fast[sid] = Var{{"res", save_value(s.res)}, {"pop", s.pop + 1}, {"hap", s.hap}};
        p.view.push_back(v("fast", Var{{"s", fast}}));
        Var some = Var::object();
        // Takes the first ten settlements in the order of g.S, passing over the lord's own, whose
        // figures are in the fast message.
        for (const auto& [sid, s] : g.S) {
            if (s.owner == p.h) continue;
            some["s:" + sid] = pub_settlement(g, sid);
            if (some.size() >= 10) break;
        }
        p.view.push_back(v("pub", Var{{"p", some}}));
        Var pos = Var::object();
        for (const auto& [id, a] : g.A)
            pos[id] = Var::array({a.seg, a.t + 0.5, nullptr});
        p.view.push_back(v("mov", Var{{"pos", pos}}));
        return p;
    }();
    return p;
}

Game& client_world() {
    static auto g = std::make_unique<Game>(fixture::full_map_setup());
    return *g;
}

void BM_FirstPicture2000Lords(benchmark::State& st) {
    const Picture& p = picture();
    Game& g = client_world();
    std::size_t records = 0, values = 0;
    for (auto _ : st) {
        // The Mirror is made and destroyed inside the timed loop, so both count in the result; the
        // Game under it is the same in each pass.
        Mirror m(g);
        for (const auto& msg : p.first)
            m.apply(msg);
        benchmark::DoNotOptimize(g.S.size());
        // Read here because m ends with the pass; the counters show the last pass.
        records = m.records();
        values = m.values();
    }
    st.counters["messages"] = static_cast<double>(p.first.size());
    // What the copy holds against its bounds.
    st.counters["records"] = static_cast<double>(records);
    st.counters["values"] = static_cast<double>(values);
}
BENCHMARK(BM_FirstPicture2000Lords)->Unit(benchmark::kMillisecond);

void BM_RegularView(benchmark::State& st) {
    const Picture& p = picture();
    Game& g = client_world();
    Mirror m(g);
    for (const auto& msg : p.first)
        m.apply(msg);
    // The messages are fixed, so from the second pass on they bring the same values again.
    for (auto _ : st) {
        for (const auto& msg : p.view)
            m.apply(msg);
        benchmark::DoNotOptimize(g.clock);
    }
}
BENCHMARK(BM_RegularView)->Unit(benchmark::kMicrosecond);

// A regular view followed by a step a second later, when the mirror makes the roll of honour
// again from the 2,000 lords' records (at most once a second).
void BM_ViewAndRollOfHonour(benchmark::State& st) {
    const Picture& p = picture();
    Game& g = client_world();
    Mirror m(g);
    for (const auto& msg : p.first)
        m.apply(msg);
    for (auto _ : st) {
        for (const auto& msg : p.view)
            m.apply(msg);
        // Under that limit, a step of 0.016 could remake the roll in only about one pass of 63.
        m.step(1.0);
        benchmark::DoNotOptimize(g.world.roll.size());
    }
}
BENCHMARK(BM_ViewAndRollOfHonour)->Unit(benchmark::kMicrosecond);

// No messages arrive inside the loop: the steps add up, so 1,000 passes move the mirror on by 16
// seconds.
void BM_StepMovers(benchmark::State& st) {
    const Picture& p = picture();
    Game& g = client_world();
    Mirror m(g);
    for (const auto& msg : p.first)
        m.apply(msg);
    for (auto _ : st) {
        m.step(0.016);
        benchmark::DoNotOptimize(g.clock);
    }
    st.counters["movers"] = static_cast<double>(g.A.size() + g.C.size() + g.SC.size());
}
BENCHMARK(BM_StepMovers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
