#pragma once
// The answer an online deed gets when the world gave none in time (or none could be asked). The
// deed may or may not have reached the world, so a caller does not take it for a refusal.
#include <string_view>

namespace zz {

inline constexpr std::string_view DEED_NO_ANSWER = "The world did not answer - try again.";

} // namespace zz
