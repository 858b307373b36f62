#pragma once
// The bookkeeping of human lords in an online world: their age, quests, tribute, events and idle lords.
// Rules still to come live here; Game's orders and ticks of this area forward to it.
#include <string>

namespace zz {

class Game;

class OnlineLords {
public:
    explicit OnlineLords(Game& g) : g_(g) {}
    void tick(double dt);

private:
    [[maybe_unused]] Game& g_;
};

} // namespace zz
