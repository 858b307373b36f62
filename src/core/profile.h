#pragma once
// The profile of a lord being played: name, house, arms, honour, rank, age.
#include <string>
#include <vector>

#include "core/fields.h"

namespace zz {

struct Profile {
    std::string name;
    std::string house;
    std::vector<std::string> arms;
    int rank = 0;
    double honour = 0.0;
    std::optional<double> age;
    bool crowned = false;
    std::optional<double> last_seen;
    double away_h = 0.0;

    static const Fields<Profile>& fields();
};

} // namespace zz
