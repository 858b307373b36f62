#pragma once
// One faction: a human lord, a computer lord, the free lords or a raider.
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/goods.h"

namespace zz {

struct Faction {
    std::string kind;
    std::string name;
    std::string ruler;
    std::string pers;
    std::string cult;
    std::string c1, c2;
    std::vector<std::string> arms;
    Goods res;
    bool alive = true;

    static const Fields<Faction>& fields();
};

} // namespace zz
