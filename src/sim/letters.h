#pragma once
// The letters between the computer lords and the human lords. Owned by the computer lords' object.
#include <cstddef>
#include <string>

#include "core/var.h"

namespace zz {

class Game;

class Letters {
public:
    explicit Letters(Game& g) : g_(g) {}

    // Events a lord's letters may remember at once; older ones are forgotten.
    static constexpr std::size_t EVENTS_KEPT = 10;

    // Remembers an event of kind ("vein", "rank", "took", "won", "lost") for the letters of the
    // current lord: a copy of data with k, t (the game clock) and an empty `used`. Nothing in the
    // online world's own perspective; data that is not a dictionary counts as an empty one.
    void note_event(const std::string& kind, const Var& data);

private:
    Game& g_;
};

} // namespace zz
