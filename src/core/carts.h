#pragma once
// Carts carrying goods between a lord's own places.
// Rules still to come live here; Game's orders and ticks of this area forward to it.
#include <string>

namespace zz {

class Game;

class Carts {
public:
    explicit Carts(Game& g) : g_(g) {}
    void tick(double dt);

private:
    [[maybe_unused]] Game& g_;
};

} // namespace zz
