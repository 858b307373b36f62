// Ticks and hooks of areas not built yet. Each moves to its own area's file when that area is built;
// until then the world runs without it.
#include <algorithm>
#include <cmath>

#include "battle/battle_record.h"
#include "core/defs.h"
#include "core/game.h"

namespace zz {

// --- hooks of the war areas still to come ------------------------------------------------------

// What an attacked convoy carries.
Units Game::_cart_escort(const std::string& cid) const {
    auto it = C.find(cid);
    return it == C.end() ? Units{} : it->second.escort;
}
int Game::_cart_count(const std::string& cid) const {
    auto it = C.find(cid);
    return it == C.end() ? 0 : it->second.n;
}
Goods Game::_cart_goods(const std::string& cid) const {
    auto it = C.find(cid);
    return it == C.end() ? Goods{} : it->second.goods;
}

} // namespace zz
