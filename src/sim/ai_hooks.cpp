// Where the lords meet the services of the world (wall repair, fallen lords, interception, carts,
// scouts, site upgrades, gold veins), and the diplomacy tick.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

// The goods to mend all the damage of a settlement's walls.
Goods AI::repair_cost(const std::string& sid) const {
    return w().repair_cost(sid);
}

void AI::set_damage(const std::string& sid, double d) {
    g_._set_damage(sid, d);
}

// A lord without settlements falls; its plans and timed orders fall with it.
void AI::lord_destroyed(const std::string& fid) {
    g_._lord_destroyed(fid, "");
    if (Faction* f = lord(fid)) {
        f->orders.clear();
        f->plot.reset();
    }
}

std::string AI::intercept(const std::string& src, const std::string& target, const Units& units,
                          const std::string& fid) {
    return g_.intercept(src, target, save_value(units), fid);
}

std::string AI::send_carts(const std::string& src, const std::string& dst, const Goods& goods,
                           const Units& escort, const std::string& kind) {
    return g_.send_carts(src, dst, goods.to_var_nonzero(), save_value(escort), kind);
}

std::string AI::send_scout(const std::string& src, const std::string& dst, const std::string& fid) {
    return g_.send_scout(src, dst, fid);
}

std::string AI::upgrade_site(const std::string& oid) {
    return g_.upgrade_site(oid);
}

bool AI::is_vein(const std::string& oid) const {
    return w().is_vein(oid);
}

bool AI::vein_spent(const std::string& oid) const {
    return w().vein_spent(oid);
}

// --- the diplomacy tick --------------------------------------------------------------------------

// The letter beat, then the offers tick.
void AI::_diplo_tick(double dt) {
    letters->tick(dt);
    _offers_tick(dt);
}
void AI::_caravan_human_online(const std::string& fid) {
    _caravan_human(fid, w().settlements_of(fid));
}

} // namespace zz
