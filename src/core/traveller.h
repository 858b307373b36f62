#pragma once
// Armies, carts and scouts on the move. All travel a path of way points with game seconds per leg.
#include <optional>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/goods.h"
#include "core/units.h"

namespace zz {

// An army on the map; keys in the order the record is made.
struct Army {
    std::string id;
    std::string owner;
    Units units;
    std::vector<Point> pts;
    std::vector<double> legs;
    int seg = 0;
    double t = 0.0;
    std::string mode = "attack"; // attack, raid, raze, claim, move, aid, workers, settle, home, chase
    bool sea = false;
    std::string from, target;  // from is "" for spawned raids
    std::string kind = "army"; // "army", or "raid" for spawned raids
    Goods loot;                // only armies going home carry any
    int workers = 0;
    std::string for_; // "for": the human lord a computer lord's army helps, else ""
    // Chasing armies only: what they chase, where they are, seconds spent chasing.
    std::optional<std::string> chase;
    std::optional<Point> pos; // also a fixed position that overrides the path
    std::optional<double> chase_t;
    std::optional<Units> wounded;
    std::optional<bool> watched;
    std::optional<std::string> feint;
    std::optional<bool> helped; // help against this attack has been weighed once

    static const Fields<Army>& fields();
    // After a load: workers never below 0, the leg index within the legs.
    void normalize();
};

// A convoy of carts: goods between places, a site's haul home, or a gather cart of the wilds.
struct Cart {
    std::string id;
    std::string owner;
    std::string from, to; // from is a site for a haul cart
    Goods goods;          // emptied when the convoy turns back
    int n = 1;            // carts in the convoy
    std::vector<Point> pts;
    std::vector<double> legs;
    int seg = 0;
    double t = 0.0;
    Units escort;
    bool back = false;
    std::string kind = "trade"; // "trade", "aid", "tribute", "haul" or "gather"
    double danger_t = 0.0;      // seconds since the last danger test
    bool sea = false;
    std::optional<double> pay; // gold the sending computer lord receives on delivery
    // Gather convoys of the wilds: the find, bound "out" to it or "home", its wording kept for when
    // the find is gone, everything delivered so far, and whether recalled or weighed for an ambush.
    std::optional<std::string> find, phase, what, where;
    std::optional<Point> fpos;
    std::optional<Goods> got;
    std::optional<bool> recall, hunted;
    std::optional<double> hunt_t; // no computer lord tries to waylay the convoy before this time

    static const Fields<Cart>& fields();
    void normalize();
};

struct Scout {
    std::string id;
    std::string owner;
    std::string from, to;
    std::vector<Point> pts;
    std::vector<double> legs;
    int seg = 0;
    double t = 0.0;
    bool back = false;
    int lvl = 0; // the owner's scouting level when sent
    bool sea = false;

    static const Fields<Scout>& fields();
    void normalize();
};

} // namespace zz
