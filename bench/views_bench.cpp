// The views of an online world of 2,000 human lords on the whole map, 1,000 of them connected and
// pictured: one view pass as the server runs it every third frame (the shared refresh, then the
// regular views of every player due, 175 ms apart), a first picture, and the bytes each player is
// sent per second at rest. The live world is the same one after minutes of play by the scripted
// players of the load test, each sending a deed every five seconds: their armies, carts and scouts
// on the roads, as a running server pictures it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "core/game.h"
#include "core/rng.h"
#include "fixtures/fixture_map.h"
#include "fixtures/online_world.h"
#include "net/bot.h"
#include "net/gate.h"
#include "net/proto.h"
#include "net/view_packing.h"
#include "net/views.h"

using namespace zz;

namespace {

constexpr int LORDS = 2000;
constexpr std::size_t CONNS = 1000;
constexpr double PASS_S = 0.15; // three frames of 50 ms
constexpr double BUDGET_MS = 35.0;

struct Bench {
    std::unique_ptr<Game> g;
    std::unique_ptr<Views> v;
    std::vector<std::string> players;
    Bench() {
        g = std::make_unique<Game>(fixture::full_map_setup());
        if (!fixture::fill_online_world(*g, LORDS)) std::abort();
        g->self_tick = false;
        g->running = true;
        g->see_as("");
        // The lords with a castle, then lords who left, up to the connections: lords still in the world.
        for (const auto& h : g->humans_online())
            if (players.size() < CONNS) players.push_back(h);
        for (const auto& h : g->humans)
            if (players.size() < CONNS && std::find(players.begin(), players.end(), h) == players.end())
                players.push_back(h);
        v = std::make_unique<Views>(*g);
        // Players come in over five seconds of game time, as they do, not all in one frame. The
        // server counts a player's spacing from the first picture, so each one's regular views
        // fall in every second pass after the one in which it entered: half of them in odd passes.
        last.assign(players.size(), 0);
        const double t0 = g->clock;
        const auto entry_passes = static_cast<long long>(std::floor(5.0 / PASS_S));
        for (std::size_t k = 0; k < players.size(); ++k) {
            g->clock += 5.0 / double(CONNS);
            v->hello(players[k]);
            g->see_as("");
            // The pass of the player's last view: the one before the first timed pass, or the one
            // before that.
            const auto entered = static_cast<long long>(std::floor((g->clock - t0) / PASS_S));
            last[k] = -((entry_passes - entered) % 2);
        }
    }
    // One pass as the server makes it: the shared refresh, then the regular views, round-robin from
    // where the last pass stopped, of the players whose last view is at least 175 ms old (two passes
    // of 150 ms), while the pass has spent less than its budget of 35 ms, each view written as the
    // frames the server sends. The bytes sent.
    // With a packer, the frames are packed on its threads beside the making and counted once all
    // are packed at the end of the pass, as the server sends them.
    std::size_t pass(FramePacker* packer = nullptr) {
        const auto t0 = std::chrono::steady_clock::now();
        ++pass_no;
        v->refresh();
        g->see_as("");
        refresh_ms += ms_since(t0);
        std::size_t bytes = 0;
        std::deque<std::vector<std::vector<std::uint8_t>>> made;
        for (std::size_t k = 0; k < players.size() && ms_since(t0) < BUDGET_MS; ++k) {
            rr = (rr + 1) % players.size();
            if (pass_no - last[rr] < 2) continue;
            last[rr] = pass_no;
            ++served;
            if (packer) {
                made.push_back(v->tick_frames_unpacked(players[rr]));
                for (auto& f : made.back())
                    packer->pack_later(f);
            } else {
                for (const auto& f : v->tick_frames(players[rr]))
                    bytes += f.size();
            }
            g->see_as("");
        }
        if (packer) packer->wait();
        for (const auto& frames : made)
            for (const auto& f : frames)
                bytes += f.size();
        return bytes;
    }
    std::vector<long long> last;
    long long pass_no = 0, served = 0;
    std::size_t rr = 0;
    double refresh_ms = 0.0; // spent in the passes' shared refreshes

    // The scripted players, one for each player, choosing deeds from what their lord holds now, each
    // every five seconds (0.8 to 1.2 times), run through the gate as the server runs them; a look
    // goes to the views. Deeds and looks since the start.
    std::unique_ptr<Gate> gate;
    std::vector<std::unique_ptr<Bot>> bots;
    std::vector<double> next_deed;
    double played_s = 0.0;
    long long deeds = 0, looks = 0;
    Rng rng{7};
    void play(double secs) {
        if (!gate) {
            gate = std::make_unique<Gate>(*g);
            for (std::size_t k = 0; k < players.size(); ++k) {
                bots.push_back(std::make_unique<Bot>(*g, 1000 + k));
                const auto px = g->PX.find(players[k]);
                const std::string seat = px != g->PX.end() ? px->second->P.seat : std::string();
                bots.back()->on_message(
                    Var{{"t", "lord"}, {"ok", true}, {"human", players[k]}, {"seat", seat}});
                next_deed.push_back(rng.randf_range(0.5, 5.0));
            }
        }
        played_s += secs;
        for (std::size_t k = 0; k < players.size(); ++k) {
            if (next_deed[k] > played_s) continue;
            next_deed[k] = played_s + 5.0 * rng.randf_range(0.8, 1.2);
            Bot& b = *bots[k];
            // What the bot's views would have told it: its seat whole, the owners of its neighbours.
            b.own.clear();
            if (const auto s = g->S.find(b.seat); s != g->S.end()) b.own[b.seat] = save_value(s->second);
            for (const auto& n : b.near)
                if (const auto s = g->S.find(n); s != g->S.end()) b.owner[n] = s->second.owner;
            const auto [f, args] = b.pick_deed();
            if (f.empty()) {
                if (args.is_array() && !args.empty()) {
                    v->look(players[k], args[0].get<std::string>());
                    ++looks;
                }
            } else {
                gate->run(players[k], f, args);
                ++deeds;
            }
            g->see_as("");
        }
    }
    // Plays `secs` seconds of the server's time in steps of a pass, with a view pass in each step
    // once `views_from` seconds are left.
    void play_for(double secs, double views_from) {
        for (double t = 0.0; t < secs; t += PASS_S) {
            g->advance(PASS_S * g->pace);
            g->_resolve_pending_battles();
            g->see_as("");
            play(PASS_S);
            if (secs - t <= views_from) pass();
        }
    }
    static double ms_since(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    }
};

Bench& bench() {
    static Bench* b = new Bench();
    return *b;
}

// The live world: minutes of play (ZZ_VIEWS_PLAY_S seconds, five minutes unless told), the views of
// the last half minute made as the server makes them, so that every player's view state is that of
// a running server.
Bench& live_bench() {
    static Bench* b = [] {
        auto* w = new Bench();
        const char* env = std::getenv("ZZ_VIEWS_PLAY_S");
        const double secs = env ? std::atof(env) : 300.0;
        w->play_for(secs, std::min(secs, 30.0));
        return w;
    }();
    return *b;
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return Bench::ms_since(t);
}

} // namespace

// A view pass while the world runs: the world advances by a pass's time between passes (not timed).
// Reported: the mean, the 99th percentile and the worst pass.
static void BM_ViewPass(benchmark::State& st) {
    Bench& b = bench();
    std::vector<double> ms;
    const long long served = b.served, passes = b.pass_no;
    for (auto _ : st) {
        st.PauseTiming();
        b.g->advance(PASS_S * b.g->pace);
        b.g->_resolve_pending_battles();
        b.g->see_as("");
        st.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        b.pass();
        ms.push_back(ms_since(t));
    }
    std::sort(ms.begin(), ms.end());
    st.counters["players"] = double(b.players.size());
    // Regular views each player had per second of passes (at most one every two passes: 3.3).
    st.counters["views_per_player_s"] =
        double(b.served - served) / double(b.players.size()) / (double(b.pass_no - passes) * PASS_S);
    st.counters["us_per_view"] =
        1000.0 * std::accumulate(ms.begin(), ms.end(), 0.0) / double(std::max(1LL, b.served - served));
    st.counters["p50_ms"] = ms[ms.size() / 2];
    st.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    st.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    st.counters["worst_ms"] = ms.back();
}
BENCHMARK(BM_ViewPass)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same passes in a busy world: between passes (not timed) 60 public records of a dozen numbers
// change, as deeds and battles change places, and five pairs of lords meet for the first time, so
// that each view carries a real share of changes and the table of relations grows.
static void BM_ViewPassBusy(benchmark::State& st) {
    Bench& b = bench();
    std::vector<double> ms;
    const long long served = b.served;
    std::size_t met = 0;
    int round = 0;
    for (auto _ : st) {
        st.PauseTiming();
        b.g->advance(PASS_S * b.g->pace);
        b.g->_resolve_pending_battles();
        ++round;
        for (int k = 0; k < 60; ++k) {
            Var rec = Var::array({"", round, k, Var::object()});
            for (int f = 0; f < 12; ++f)
                rec[3]["f" + std::to_string(f)] = round * 31 + k * 7 + f;
            b.v->put("o:busy" + std::to_string((round * 60 + k) % 3000), std::move(rec));
        }
        for (int k = 0; k < 5; ++k, ++met) {
            const std::string& x = b.players[met % b.players.size()];
            const std::string& y = b.players[(met * 7 + 1) % b.players.size()];
            if (x != y) b.g->rel.insert_or_assign(Game::rel_key(x, y), Relation{"notice", b.g->clock});
        }
        b.g->see_as("");
        st.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        b.pass();
        ms.push_back(ms_since(t));
    }
    std::sort(ms.begin(), ms.end());
    st.counters["us_per_view"] =
        1000.0 * std::accumulate(ms.begin(), ms.end(), 0.0) / double(std::max(1LL, b.served - served));
    st.counters["p50_ms"] = ms[ms.size() / 2];
    st.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_ViewPassBusy)->Unit(benchmark::kMillisecond)->Iterations(200);

// Passes in the live world, the players playing on between passes (not timed). Reported besides the
// pass's figures: the bytes of a view, the movers in the world, and the deeds and looks a second.
// The argument: threads packing the frames beside the making (0: each packed as it is made).
static void BM_ViewPassLive(benchmark::State& st) {
    Bench& b = live_bench();
    std::optional<FramePacker> packer;
    if (st.range(0) > 0) packer.emplace(unsigned(st.range(0)));
    std::vector<double> ms;
    const long long served = b.served, deeds = b.deeds;
    const double refresh_ms = b.refresh_ms;
    std::size_t bytes = 0;
    for (auto _ : st) {
        st.PauseTiming();
        b.g->advance(PASS_S * b.g->pace);
        b.g->_resolve_pending_battles();
        b.g->see_as("");
        b.play(PASS_S);
        st.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        bytes += b.pass(packer ? &*packer : nullptr);
        ms.push_back(ms_since(t));
    }
    std::sort(ms.begin(), ms.end());
    const double views = double(std::max(1LL, b.served - served));
    st.counters["us_per_view"] = 1000.0 * std::accumulate(ms.begin(), ms.end(), 0.0) / views;
    st.counters["refresh_ms"] = (b.refresh_ms - refresh_ms) / double(ms.size());
    st.counters["B_per_view"] = double(bytes) / views;
    st.counters["views_per_pass"] = views / double(ms.size());
    st.counters["p50_ms"] = ms[ms.size() / 2];
    st.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    st.counters["movers"] = double(b.g->A.size() + b.g->C.size() + b.g->SC.size());
    st.counters["armies"] = double(b.g->A.size());
    st.counters["deeds_per_s"] = double(b.deeds - deeds) / (double(ms.size()) * PASS_S);
}
BENCHMARK(BM_ViewPassLive)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(200);

// A first picture for a lord entering: made afresh (the batches rebuilt), and within the ten seconds
// in which one set of batches is reused.
static void BM_FirstPicture(benchmark::State& st) {
    Bench& b = bench();
    const bool fresh = st.range(0) != 0;
    const std::string h = b.players.front();
    std::size_t bytes = 0;
    for (auto _ : st) {
        if (fresh) {
            // The batches are made again; the shared refresh that the pass makes anyway is not counted.
            st.PauseTiming();
            b.g->clock += Views::HELLO_CACHE + 1.0;
            b.v->refresh();
            st.ResumeTiming();
        }
        // As the server sends it: the frames, the batches' written once for their ten seconds.
        const auto frames = b.v->hello_frames(h);
        b.g->see_as("");
        if (bytes == 0)
            for (const auto& f : frames)
                bytes += f.size();
    }
    st.counters["KB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_FirstPicture)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(20);

// The bytes of the regular views per player per second of game time, at rest (the world's clock
// moves, nothing else happens) and while the world runs.
static void BM_ViewBytes(benchmark::State& st) {
    Bench& b = bench();
    const bool running = st.range(0) != 0;
    std::size_t bytes = 0;
    double secs = 0.0;
    for (auto _ : st) {
        if (running)
            b.g->advance(PASS_S * b.g->pace);
        else
            b.g->clock += PASS_S;
        b.g->see_as("");
        secs += PASS_S;
        bytes += b.pass();
    }
    st.counters["B_per_player_s"] = double(bytes) / double(b.players.size()) / secs;
}
BENCHMARK(BM_ViewBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(140);

BENCHMARK_MAIN();
