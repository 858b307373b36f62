#pragma once
// How two factions stand: "war", "peace", "truce", "alliance", "vassal" or "notice".
#include <optional>
#include <string>

#include "core/fields.h"

namespace zz {

struct Relation {
    std::string state = "peace";
    double since = 0.0;
    std::optional<double> until; // end of a truce
    std::optional<double> begin; // when a notice of war runs out
    std::optional<double> hold;  // a peace between human lords holds until then

    static const Fields<Relation>& fields();
};

} // namespace zz
