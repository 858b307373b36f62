#pragma once
// The random events that befall one of a human lord's settlements: each a title, a short tale
// and two answers with their effects.
#include <array>
#include <optional>
#include <string_view>

#include "core/defs_buildings.h"

namespace zz::Defs {

// Soldiers an answer brings to the settlement's garrison.
struct EventUnits {
    std::string_view unit;
    int n = 0;
};

// One answer. Effects it does not have are absent.
struct EventChoiceDef {
    std::string_view t;              // the button's label
    std::optional<GoodsList> res;    // gained at the settlement; negative amounts are losses
    std::optional<double> loyalty;   // happiness points added or taken
    std::optional<double> pop;       // share by which the people grow or shrink
    std::optional<double> honour;    // honour gained
    std::optional<EventUnits> units; // joins the garrison
};

// A row of EVENTS. "{region}" in the title and text stands for the region's name, "{seat}" for
// the settlement's name; the answers' labels hold none.
struct EventDef {
    std::string_view id;
    std::string_view title;
    std::string_view text;
    std::array<EventChoiceDef, 2> choices;
};

// Every event, in table order.
extern const std::array<EventDef, 12> EVENTS;

// The row of an event id; nullptr for an unknown id.
const EventDef* event_def(std::string_view id);

} // namespace zz::Defs
