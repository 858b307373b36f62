// The letters' memory of what happened to the lord they are written to.
#include "sim/letters.h"

#include "core/game.h"

namespace zz {

void Letters::note_event(const std::string& kind, const Var& data) {
    if (g_.multi && g_.me.empty()) return;
    Var e = data.is_object() ? data : Var::object();
    e["k"] = kind;
    e["t"] = g_.clock;
    e["used"] = Var::array();
    // Online another human lord is never named to a lord in a letter.
    if (g_.multi) {
        if (auto foe = e.find("foe_id"); foe != e.end() && foe->is_string() && g_.is_human(foe->get<std::string>()))
            e["foe"] = "your enemy";
    }
    auto& events = g_.P().events;
    events.push_back(std::move(e));
    if (events.size() > EVENTS_KEPT)
        events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(EVENTS_KEPT));
}

} // namespace zz
