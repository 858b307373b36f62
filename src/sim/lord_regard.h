// What one lord thinks of another: the `aop` regard, read with a default and moved within its bounds.
#pragma once

#include <algorithm>
#include <string>

#include "core/faction.h"

namespace zz {

inline double aop_of(const Faction& f, const std::string& other) {
    auto it = f.aop.find(other);
    return it == f.aop.end() ? 0.0 : it->second;
}

inline void add_aop(Faction& f, const std::string& other, double d) {
    f.aop[other] = std::clamp(aop_of(f, other) + d, -100.0, 100.0);
}

} // namespace zz
