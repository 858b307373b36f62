#pragma once
// How two factions stand. No record means peace.
#include <optional>
#include <string>

#include "core/fields.h"

namespace zz {

struct Relation {
    std::string s = "peace";     // "war", "peace", "truce", "alliance", "vassal" or "notice"
    double since = 0.0;          // game time the record was written
    std::optional<double> until; // a truce ends then
    std::optional<double> begin; // a war declared between human lords begins then
    std::optional<double> hold;  // no new war between human lords until then

    static const Fields<Relation>& fields();
};

} // namespace zz
