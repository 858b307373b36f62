#pragma once
// What belongs to one human lord alone: the profile, open offers and letters, the chronicle and
// the open random event. Offline there is one; online each human lord has one in Game::PX.
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/profile.h"

namespace zz {

// One line of a chronicle, or of the world's news.
struct ChronEntry {
    double t = 0.0; // Unix time
    std::string text;
    std::string kind = "info"; // "info", "good", "bad", "war" or "diplo"
    std::string r;             // place id, may be empty

    static const Fields<ChronEntry>& fields();
    bool operator==(const ChronEntry&) const = default;
};

struct Lordship {
    Profile P;
    Var offers = Var::array();
    std::vector<ChronEntry> chronicle;
    Var event = Var::object();

    static const Fields<Lordship>& fields();
    void normalize();
};

// One row of the roll of honour of the human lords.
struct HonourRow {
    std::string human;
    std::string name = "?";
    std::string house = "?";
    bool female = false;
    std::vector<std::string> arms;
    double honour = 0.0;
    int rank = 0;
    int shires = 0; // shires whose main seat the lord holds
    int places = 0; // settlements held

    static const Fields<HonourRow>& fields();
};

} // namespace zz
