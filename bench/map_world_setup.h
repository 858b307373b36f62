#pragma once
// The world the map's benchmarks draw on: the packaged map with a new game begun in Cornwall,
// made once for the whole program.
#include "core/game.h"
#include "core/var.h"
#include "fixtures/fixture_map.h"

namespace zz::bench {

inline Game& map_world() {
    static Game g(fixture::full_map_setup(5));
    static bool made = false;
    if (!made) {
        made = true;
        g.new_game(Var{{"nosave", true}, {"start", "cornwall"}});
    }
    return g;
}

} // namespace zz::bench
