// Dealings between human lords on a full-map online world of 2,000 lords with full boxes: the attack
// permission (allowed and refused) and sending a message to one lord and to twelve allies.
#include <benchmark/benchmark.h>

#include "core/dealings.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

constexpr int LORDS = 2000;

std::string hid(int i) {
    return "h" + std::to_string(i);
}

Game& world() {
    static Game g(fixture::full_map_setup());
    static const bool made = [] {
        g.new_game(Var{{"nosave", true}});
        g.multi = true;
        g.humans.clear();
        for (int i = 1; i <= LORDS; ++i) {
            const std::string h = hid(i);
            g.PX[h] = std::make_unique<Lordship>();
            Profile& p = g.PX[h]->P;
            p.name = "Lord " + std::to_string(i);
            p.house = "House " + std::to_string(i);
            // Every box as full as it gets.
            for (int k = 0; k < static_cast<int>(Dealings::MSG_KEEP); ++k) {
                PlayerMsg m;
                m.id = k;
                m.p = "g_thanks";
                p.msgs.push_back(m);
            }
            for (int k = 0; k < static_cast<int>(Dealings::HMAIL_KEEP); ++k) {
                HumanMail m;
                m.id = k;
                m.k = "peace_refused";
                m.from = hid(1 + (i + k) % LORDS);
                p.hmail.push_back(m);
            }
            for (int k = 0; k < static_cast<int>(Dealings::MUTE_MAX) - 1; ++k)
                p.muted.push_back(hid(1 + (i + k + 7) % LORDS) + "x");
            g.humans.push_back(h);
            g.F[h].kind = "player";
            g.F[h].name = p.name;
        }
        // h1 holds the player's places, h2 a town of a computer lord, h2000 a free place.
        for (auto it = g.S.begin(); it != g.S.end(); ++it)
            if (it->second.owner == "player") {
                it.value().owner = "h1";
                g.PX["h1"]->P.seat = it->first;
            }
        bool h2 = false, last = false;
        for (const auto& sid : g.settlement_ids) {
            Settlement& s = g.S.at(sid);
            if (!h2 && s.owner != "h1" && s.owner != "free") {
                s.owner = "h2";
                g.PX["h2"]->P.seat = sid;
                h2 = true;
            } else if (!last && s.owner == "free") {
                s.owner = hid(LORDS);
                last = true;
            }
        }
        // h1 at war with h2 and allied with twelve others.
        g.set_rel("h1", "h2", "war");
        for (int i = 3; i < 15; ++i) {
            g.set_rel("h1", hid(i), "alliance");
            g.PX["h1"]->P.allies.push_back(hid(i));
            g.PX[hid(i)]->P.allies.push_back("h1");
        }
        g._invalidate();
        g._reset_perspective("h1");
        return true;
    }();
    (void)made;
    return g;
}

std::string place_of(const Game& g, const std::string& h) {
    for (const auto& [sid, s] : g.S)
        if (s.owner == h) return sid;
    return "";
}

} // namespace

static void BM_CanAttackAllowed(benchmark::State& st) {
    Game& g = world();
    const std::string tgt = place_of(g, "h2");
    if (tgt.empty() || !g.can_attack(tgt).empty()) st.SkipWithError("no place open to attack");
    for (auto _ : st)
        benchmark::DoNotOptimize(g.can_attack(tgt));
}
BENCHMARK(BM_CanAttackAllowed)->Unit(benchmark::kMicrosecond);

static void BM_CanAttackRefusedAtPeace(benchmark::State& st) {
    Game& g = world();
    // A place of a lord at peace with h1: the refusal text is written out.
    const std::string tgt = place_of(g, hid(LORDS));
    if (tgt.empty() || g.can_attack(tgt).empty()) st.SkipWithError("no place closed to attack");
    for (auto _ : st)
        benchmark::DoNotOptimize(g.can_attack(tgt));
}
BENCHMARK(BM_CanAttackRefusedAtPeace)->Unit(benchmark::kMicrosecond);

static void BM_SendMessageToOne(benchmark::State& st) {
    Game& g = world();
    if (!g.send_message_check(hid(LORDS / 2), "g_thanks").empty()) st.SkipWithError("message refused");
    for (auto _ : st) {
        g.clock += 61.0; // within the rates
        benchmark::DoNotOptimize(g.send_message(hid(LORDS / 2), "g_thanks"));
    }
}
BENCHMARK(BM_SendMessageToOne)->Unit(benchmark::kMicrosecond);

static void BM_SendMessageToTwelveAllies(benchmark::State& st) {
    Game& g = world();
    if (g.allies_of_me().size() != 12) st.SkipWithError("allies missing");
    for (auto _ : st) {
        g.clock += 61.0;
        benchmark::DoNotOptimize(g.send_message("allies", "g_thanks"));
    }
}
BENCHMARK(BM_SendMessageToTwelveAllies)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
