#pragma once
// Armies, carts and scouts on the move. All travel a path of way points with game seconds per leg.
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/goods.h"
#include "core/units.h"

namespace zz {

struct Army {
    std::string owner;
    std::string from, target;
    std::string mode = "attack";
    std::string kind = "army";
    Units units;
    std::vector<Point> pts;
    std::vector<double> legs;
    int seg = 0;
    double t = 0.0;

    static const Fields<Army>& fields();
};

struct Cart {
    std::string owner;
    std::string from, to;
    std::string kind;
    Goods load;
    std::vector<Point> pts;
    std::vector<double> legs;
    int seg = 0;
    double t = 0.0;

    static const Fields<Cart>& fields();
};

struct Scout {
    std::string owner;
    std::string from, to;
    std::vector<Point> pts;
    std::vector<double> legs;
    int seg = 0;
    double t = 0.0;

    static const Fields<Scout>& fields();
};

} // namespace zz
