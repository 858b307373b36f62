#pragma once
// A count with its noun in the number it takes, for every line the player reads: the one place
// where one and many part.
#include <string>

namespace zz {

// "1 soldier", "3 soldiers", "0 soldiers".
inline std::string counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace zz
