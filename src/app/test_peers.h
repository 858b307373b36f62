#pragma once
// Two game processes in one online world, each scripted by its role, as two new players would play
// it through the windows: they meet; the first ("a") writes and the second ("b") answers; the first
// declares war, and once the notice is over marches an army of one on the other's castle; both read
// the battle news; the first offers peace and the second takes it; the first offers an alliance and
// the second takes it; the first sends guards that stand in the ally's castle, then ends the
// alliance, after which the peace greys a new war; the second moves house and the first sees the new
// seat. While a window is open it follows the world: the war's countdown moves in the house window,
// and the second's players tab turns to the war. Both read the keeper's announcement, and are then
// sent away by the keeper and read why on the gate. Each step is a line "peers: ..." on the standard
// output, and the windows of the steps are shot as "<out>_<nn>_<name>.png". A wait that lasts too
// long ends the script with "peers: stuck".
#include <cstddef>
#include <functional>
#include <string>

namespace zz {

class Game;
class GameScreen;

struct PeersScript {
    std::string role, other;
    std::string shot_next; // the name of the shot due once the window stands
    int step = 0;
    int ticks = 0; // ticks spent in the present step
    int seen = -1; // the tick of the present step at which the change it waits for came
    int shot_wait = 0;
    int shots = 0; // shots taken, for their numbers
    bool finished = false;
    // What the steps remember: the other lord's seat, the battle reports and the own seat before.
    std::string their_seat, my_seat;
    std::size_t reports = 0;
    // The war's countdown as the open house window first showed it, and that window.
    std::string count_from;
    const void* count_win = nullptr;
    // At the end both wait for the keeper, who sends them away: the gate then tells why.
    bool await_kick = false;
};

// The ticks (100 ms each) a step may wait for the other game before the script gives up.
inline constexpr int PEERS_WAIT_TICKS = 600;

// One tick (every 100 ms) of the script once the game is in the world; `shot(name)` shoots the
// screen under that name.
void peers_tick(Game& g, GameScreen* gs, PeersScript& sc,
                const std::function<void(const std::string&)>& shot);

} // namespace zz
