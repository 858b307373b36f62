#pragma once
// The changing state of one resource site: a map site, a gold vein or an outlaw camp.
#include <optional>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/goods.h"
#include "core/units.h"

namespace zz {

// One entry of a work camp's upgrade queue.
struct CampLevelOrder {
    int l = 0;        // level being reached
    double t = 0.0;   // seconds left
    double tot = 0.0; // seconds in all

    static const Fields<CampLevelOrder>& fields();
    bool operator==(const CampLevelOrder&) const = default;
};

struct SiteState {
    // Made at creation.
    std::string owner; // "" while unclaimed; "outlaws" for outlaw-held sites and live camps
    double workers = 0.0;
    Units gar;
    Goods store;
    int lvl = 0; // work camp level; 0 while unclaimed
    std::string home;
    int carts = 0;
    int out = 0; // carts on the road
    std::vector<CampLevelOrder> cq;
    double hit_t = -9999.0;
    double claim_t = -9999.0;

    // Written later by the rules; these defaults are what an absent key reads as.
    double broken = 0.0; // carts broken on the road, not yet mended
    double left = 0.0;   // gold veins: gold still in the ground
    double total = 0.0;  // gold veins: gold at discovery
    double found_t = 0.0;
    std::optional<double> spent; // a vein worked out or a camp cleared; absent while it lives
    // Outlaw camps.
    double born = 0.0;
    std::string np; // the human lord's town the camp lies near
    double np_t = 30.0;
    double grow_t = 0.0, rob_t = 0.0, raid_t = 0.0, ask_t = 0.0;
    double paid_t = 0.0;
    double ask_mult = 1.0;
    std::string raid_aid;
    std::string dem_h;

    static const Fields<SiteState>& fields();
    void normalize();
};

} // namespace zz
