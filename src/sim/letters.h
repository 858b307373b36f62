#pragma once
// The letters between the computer lords and the human lords. Owned by the computer lords' object.
namespace zz {

class Game;

class Letters {
public:
    explicit Letters(Game& g) : g_(g) {}

private:
    [[maybe_unused]] Game& g_;
};

} // namespace zz
