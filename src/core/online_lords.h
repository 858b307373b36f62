#pragma once
// The human lords of an online world: making the world, joining and coming back, moving house,
// retiring, and their once-a-second bookkeeping (age, quests, tribute, events, idle lords and the
// wars they announced). Game's orders and ticks of this area forward to it.
#include <string>
#include <vector>

#include "core/var.h"

namespace zz {

class Game;

class OnlineLords {
public:
    explicit OnlineLords(Game& g) : g_(g) {}

    // A new online world; "" when it was made, else why not (no map).
    std::string world_new(const Var& opts);
    std::string join_check(const Var& opts) const;
    bool name_taken(const std::string& name, const std::string& house, const std::string& ignore) const;
    // The new lord's id; "" when the world is not online, is full, or the options are refused.
    std::string join_human(const Var& opts);
    std::string pick_start(const std::string& want);
    // Free villages that stand, neither a region's seat nor empty land: where a lord may settle.
    int free_seats() const;
    // The most lords the world can hold now: max_humans, or fewer when the map has no village left
    // for more than the lords it has and the free villages.
    int seats_offered() const;
    void hook_join();
    std::string settle_again(const std::string& h, const std::string& region, const std::string& at,
                             const std::string& words);
    std::string move_check(const std::string& region) const;
    std::string move_home(const std::string& region);
    void abandon(const std::string& sid);
    bool retire_human(const std::string& h, bool moving);
    void tick(double dt);
    void war_notices();

    // The faction's name of a house: "House " and the house word, unless it already says "House".
    static std::string faction_name(const std::string& house);

private:
    // Whether sid, a place of region rid, is a free village that stands (a new lord's first castle).
    bool seatable(const std::string& sid, const std::string& rid) const;
    // The first castle of a lord settling at sid, in that lord's perspective.
    void raise_banner(const std::string& h, const std::string& sid);
    // Visits lords who are away, a few a second: retires those gone too long, tests the others' quests.
    void idle_walk();

    Game& g_;
};

} // namespace zz
