#pragma once
// The changing state of one settlement (its static data is in the map's SettlementInfo).
#include <string>

#include "core/fields.h"
#include "core/goods.h"
#include "core/units.h"

namespace zz {

struct Settlement {
    std::string owner = "free";
    Units gar;
    Goods res;
    double hap = 50.0;
    std::string seat; // the current name
    std::string tier;

    static const Fields<Settlement>& fields();
};

} // namespace zz
