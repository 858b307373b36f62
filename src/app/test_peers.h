#pragma once
// Two game processes in one online world, each scripted by its role: the first ("a") meets the
// other lord, writes to him, offers an alliance, sends guards to his castle and ends the alliance;
// the second ("b") reads the message and takes the alliance. Each step is a line "peers: ..." on
// the standard output and its window is shot as "<out>_<step>.png".
#include <functional>
#include <memory>
#include <string>

namespace zz {

class Game;
class GameScreen;

struct PeersScript {
    std::string role, other, shot_next;
    int step = 0;
    int ticks = 0; // ticks spent in the present step
    int shot_wait = 0;
    bool finished = false;
};

// One tick (every 100 ms) of the script once the game is in the world; `shot(name)` shoots the
// screen under that name.
void peers_tick(Game& g, GameScreen* gs, PeersScript& sc,
                const std::function<void(const std::string&)>& shot);

} // namespace zz
