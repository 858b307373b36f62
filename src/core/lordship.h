#pragma once
// What belongs to one human lord alone: the profile, open offers and letters, the chronicle and
// the open random event. Offline there is one; online each human lord has one in Game::PX.
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/profile.h"

namespace zz {

struct ChronEntry {
    double t = 0.0; // Unix time
    std::string text;
    std::string kind;
    std::string r; // place id, may be empty

    static const Fields<ChronEntry>& fields();
};

struct Lordship {
    Profile P;
    Var offers = Var::array();
    std::vector<ChronEntry> chronicle;
    Var event = Var::object();

    static const Fields<Lordship>& fields();
};

} // namespace zz
