// Answering the lords: building the menu of one letter, and carrying out one answer with its reply
// note, over letters of every kind that has a menu, on the whole map.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

using namespace zz;

namespace {

struct Desk {
    Game g{fixture::full_map_setup(1)};
    Letters* L = nullptr;
    std::vector<std::string> kinds;
    std::string lord, other;

    Desk() {
        g.new_game(Var{{"nosave", true}});
        L = g.ai->letters.get();
        g.P().age = Game::PLAYER_GRACE + 600.0;
        lord = std::string(Defs::LORD_IDS[0]);
        other = std::string(Defs::LORD_IDS[1]);
        g.F.at(lord).alive = true;
        for (const auto k : letter_tables::body_kinds())
            if (!L->choices(Var{{"type", std::string(k)}, {"p", false}}).empty()) kinds.emplace_back(k);
        fill();
    }
    void fill() {
        Purse::of(g.F.at("player").res).set("gold", 5000.0);
        Purse::of(g.F.at(lord).res).set("gold", 5000.0);
    }
    // A letter of the kind as `send` completes it, posted into the list.
    std::string post(const std::string& kind) {
        Var data =
            L->_prep(lord, kind,
                     Var{{"amount", 40}, {"amount2", 20}, {"other", other}, {"enemy", other}, {"p", false}});
        const std::string id = g._new_id("o");
        data["id"] = id;
        data["from"] = lord;
        data["type"] = kind;
        data["t"] = g.clock;
        data["needs_answer"] = true;
        data["text"] = "A letter.";
        data["exp"] = g.clock + Letters::ANSWER_LIFE;
        g.offers().push_back(data);
        return id;
    }
};

} // namespace

static void BM_ChoicesPerLetter(benchmark::State& st) {
    Desk d;
    std::vector<Var> letters;
    for (const std::string& k : d.kinds) {
        d.post(k);
        letters.push_back(d.g.offers().back());
    }
    std::size_t i = 0;
    for (auto _ : st)
        benchmark::DoNotOptimize(d.L->choices(letters[i++ % letters.size()]));
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ChoicesPerLetter)->Unit(benchmark::kMicrosecond);

// The first allowed answer of a letter, its effects and the lord's reply note; the letter is
// posted and the list cleared outside the timing.
static void BM_AnswerPerLetter(benchmark::State& st) {
    Desk d;
    d.L->force_reply = "now";
    std::size_t i = 0;
    for (auto _ : st) {
        st.PauseTiming();
        d.g.offers() = Var::array();
        d.fill();
        const std::string kind = d.kinds[i++ % d.kinds.size()];
        d.g.set_rel("player", d.lord, kind == "peace" || kind == "plea" ? "war" : "peace");
        const std::string oid = d.post(kind);
        std::string pick;
        for (const Var& c : d.L->choices(d.g.offers().back()))
            if (c.value("ok", false)) {
                pick = c.value("id", "");
                break;
            }
        st.ResumeTiming();
        benchmark::DoNotOptimize(d.L->answer(oid, pick));
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_AnswerPerLetter)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
