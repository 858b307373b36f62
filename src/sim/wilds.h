#pragma once
// The wilds: finds lying in the open country, gather carts and outlaw camps.
namespace zz {

class Game;

class Wilds {
public:
    explicit Wilds(Game& g) : g_(g) {}
    // Finds, gather carts and camps for w whole seconds.
    void tick(double w) {}

private:
    [[maybe_unused]] Game& g_;
};

} // namespace zz
