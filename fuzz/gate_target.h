#pragma once
// Fuzz target of the deed gate: any bytes become a run of deeds, each a name of the table of orders
// (or a name that is none) with arguments of every shape, sent by a lord of the world or by nobody.
// The gate must answer every one, put the world's perspective back, and leave the caches true to
// the records. The libFuzzer entry and the gate's tests call it alike.
#include "zz_paths.h"
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "core/clock.h"
#include "core/game.h"
#include "core/orders.h"
#include "net/gate.h"

namespace zz::fuzz {

// An online world on the small test map: h1 holds Cornwall and Plymouth, h2 Devon and Tavistock.
inline std::unique_ptr<Game> gate_world() {
    static FixedClock clock{1.75e9};
    GameSetup s;
    s.data_dir = std::string(ZZ_FIXTURES) + "/small";
    s.seed = 7;
    s.clock = &clock;
    auto g = std::make_unique<Game>(s);
    g->new_game(Var{{"nosave", true}});
    g->multi = true;
    g->humans.clear();
    g->online.clear();
    for (const auto& [h, places] :
         {std::pair<std::string, std::array<const char*, 2>>{"h1", {"cornwall", "plymouth"}},
          {"h2", {"devon", "tavistock"}}}) {
        g->PX[h] = std::make_unique<Lordship>();
        g->PX[h]->P.seat = places[0];
        g->humans.push_back(h);
        g->F[h].kind = "player";
        g->F[h].name = h;
        for (const char* sid : places) {
            g->S.at(sid).owner = h;
            g->S.at(sid).ruin = false;
            g->S.at(sid).gar = Units{{"spearman", 40}, {"archer", 10}};
        }
    }
    g->_invalidate();
    g->_reset_perspective("");
    g->running = true;
    return g;
}

struct ByteReader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t next() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
};

inline Var gate_arg(ByteReader& r, int depth = 0) {
    static const char* const WORDS[] = {"cornwall", "plymouth", "devon",  "carn_brea", "dartmoor", "spearman",
                                        "archer",   "knight",   "slot",   "walls",     "farm",     "rations",
                                        "h1",       "h2",       "attack", "move",      "food",     "stone",
                                        "gold",     "tier",     "tech",   "allies",    "",         "mercia",
                                        "free",     "danes",    "pit",    "oil"};
    constexpr std::size_t N_WORDS = sizeof(WORDS) / sizeof(WORDS[0]);
    switch (r.next() % 12) {
    case 0:
        return static_cast<int>(r.next()) - 8;
    case 1:
        return static_cast<std::int64_t>(r.next()) << (r.next() % 48);
    case 2:
        return (static_cast<int>(r.next()) - 64) / 4.0;
    case 3:
        return std::numeric_limits<double>::quiet_NaN();
    case 4:
        return (r.next() & 1) ? std::numeric_limits<double>::infinity() : -1e300;
    case 5:
        return (r.next() & 1) != 0;
    case 6:
        return std::string(r.next(), 'x');
    case 7:
        return nullptr;
    case 8:
    case 9: {
        if (depth > 2) return 0;
        Var d = Var::object();
        for (int i = r.next() % 4; i > 0; --i)
            d[WORDS[r.next() % N_WORDS]] = gate_arg(r, depth + 1);
        return d;
    }
    case 10: {
        if (depth > 2) return 0;
        Var a = Var::array();
        for (int i = r.next() % 4; i > 0; --i)
            a.push_back(gate_arg(r, depth + 1));
        return a;
    }
    default:
        return WORDS[r.next() % N_WORDS];
    }
}

// Runs the deeds of the bytes on the world; aborts when the gate leaves the world out of order.
inline int gate_deeds(Game& g, const std::uint8_t* data, std::size_t size) {
    Gate gate(g);
    ByteReader r{data, size};
    const auto table = order_table();
    static const char* const SENDERS[] = {"h1", "h2", "nobody", ""};
    while (r.n > 0) {
        const std::uint8_t pick = r.next();
        const Var name = pick == 255 ? Var("recall") : Var(std::string(table[pick % table.size()].name));
        Var args = Var::array();
        for (int i = r.next() % 10; i > 0; --i)
            args.push_back(gate_arg(r));
        const Var ans = gate.run_value(SENDERS[r.next() % 4], name, args);
        if (!g.me.empty() || !ans.is_object() || ans.size() != 4 || !ans["ok"].is_boolean() ||
            !ans["err"].is_string())
            std::abort();
    }
    if (!g._audit_caches().empty()) std::abort();
    return 0;
}

inline int gate(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<Game> g = gate_world();
    return gate_deeds(*g, data, size);
}

} // namespace zz::fuzz
