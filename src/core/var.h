#pragma once
// Var: a value of open shape (deed arguments and answers, message bodies, free-form records).
// Insertion-ordered so that iteration and saved bytes are deterministic.
#include <nlohmann/json.hpp>

namespace zz {
using Var = nlohmann::ordered_json;
}
