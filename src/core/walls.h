#pragma once
// Wall damage and repair: what sieges leave of a settlement's walls, the masons a human lord pays
// to mend them, the walls of every other lord mending by themselves, and the damage an assault
// decided without the real-time battle does.
#include <string>

#include "core/goods.h"
#include "core/ids.h"

namespace zz {

class Game;
struct BattleRecord;

class Walls {
public:
    explicit Walls(Game& g) : g_(g) {}

    // Seconds in which the walls of a settlement no human lord holds mend from damage 1 to none.
    static constexpr double AI_REPAIR = 1500.0;
    // Below this the walls count as sound; no damage is ever above the cap.
    static constexpr double DMG_MIN = 0.02, DMG_MAX = 0.95;
    static constexpr double REPAIR_MIN_TIME = 15.0;

    void set_damage(const std::string& sid, double d);
    Goods repair_cost(const std::string& sid) const;
    double repair_time(const std::string& sid) const;
    std::string repair_check(const std::string& sid) const;
    std::string start_repair(const std::string& sid);
    void tick(double dt);
    void repair_undone(const std::string& sid);
    double auto_wall_damage(const BattleRecord& b, bool att_won);

    bool any() const { return !damaged_.empty(); }
    void clear() { damaged_.clear(); }
    // After a load: every settlement with damage above 0.
    void rebuild();
    const IdMap<bool>& damaged() const { return damaged_; }

private:
    Game& g_;
    IdMap<bool> damaged_; // the settlements whose walls are damaged
};

} // namespace zz
