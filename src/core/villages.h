#pragma once
// Founding villages on ruins and the free villages that grow on their own.
// Rules still to come live here; Game's orders and ticks of this area forward to it.
#include <string>

namespace zz {

class Game;

class Villages {
public:
    explicit Villages(Game& g) : g_(g) {}
    void tick(double w);
    void auto_found();

private:
    [[maybe_unused]] Game& g_;
};

} // namespace zz
