#pragma once
// Founding villages on ruins, the ruins the free folk and the shire's lord settle on their own,
// and the free towns and villages that grow their garrisons, people and buildings.
#include <cstddef>
#include <string>

#include "core/defs_buildings.h"
#include "core/units.h"
#include "core/var.h"

namespace zz {

class Game;
struct Settlement;

class Villages {
public:
    explicit Villages(Game& g) : g_(g) {}

    static constexpr Defs::GoodsList FOUND_COST{{"gold", 80}, {"wood", 120}, {"food", 80}};
    static constexpr int SETTLERS = 12;
    static constexpr int SEND_MIN_POP = 22; // people a settlement needs to send settlers
    static constexpr std::size_t FOUND_WALK = 160;
    static constexpr double FOUND_PUT_OFF = 300.0;
    static constexpr int FREE_SHARE = 8; // free settlements grow an eighth at a time, eight times as fast

    std::string found_check(const std::string& src, const std::string& sid) const;
    std::string found_village(const std::string& src, const std::string& sid, const Var& units);
    void found(const std::string& sid, const std::string& fid, double pop, const Units& units);
    // Once a second: at most one ruin whose time has come is settled.
    void auto_found();
    // The free settlements' share of w whole seconds.
    void tick(double w);
    void free_tick(const std::string& sid, double dts);
    void free_tick(const std::string& sid, Settlement& s, double dts);
    void free_build(const std::string& sid);
    // Both walks start again from the first settlement, as in a world just loaded.
    void reset_walks() { found_idx_ = free_idx_ = 0; }

private:
    Game& g_;
    // The last settlement each walk visited, by index into the map's list; not saved.
    std::size_t found_idx_ = 0, free_idx_ = 0;
};

} // namespace zz
