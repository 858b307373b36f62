#pragma once
// AI: the 23 computer lords and the raiders. The world calls the few operations below; the lords
// act on the world only through the orders of Game.
#include <memory>
#include <string>

#include "core/var.h"
#include "sim/letters.h"

namespace zz {

class Game;

class AI {
public:
    explicit AI(Game& g);
    ~AI();

    std::unique_ptr<Letters> letters;

    // The lords' turn within one step of the world (dt game seconds).
    void tick(double dt);
    // The difficulty clock in game seconds by which the lords' tiers and the era grow.
    double world_clock() const;
    // 2 to 5, growing with world_clock.
    int era_level() const;
    // A human lord (the current perspective) joined or came back.
    void on_join();
    // A human lord retires; forget what the lords held about them.
    void on_retire(const std::string& hid);
    // The current human lord's army has set out from src.
    void on_player_march(const std::string& src, const std::string& army_id);
    // The current human lord declares war on a computer lord: {"ok", "text"}.
    Var declare_war(const std::string& fid);

private:
    Game& g_;
};

} // namespace zz
