#pragma once
// Scouts sent to look at other lords' places, and the intelligence they bring.
// Rules still to come live here; Game's orders and ticks of this area forward to it.
#include <string>

namespace zz {

class Game;

class Scouts {
public:
    explicit Scouts(Game& g) : g_(g) {}
    void tick(double dt);

private:
    [[maybe_unused]] Game& g_;
};

} // namespace zz
