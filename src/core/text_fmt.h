#pragma once
// printf-style formatting into a std::string, for the world's player-facing lines. Texts may be
// passed as std::string; everything else goes to printf as it is.
#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>

#include "core/counted.h"

namespace zz {

namespace detail {
template <class T> auto printf_arg(const T& v) {
    if constexpr (std::is_same_v<T, std::string>)
        return v.c_str();
    else
        return v;
}
} // namespace detail

template <class... T> std::string fmt(const char* f, const T&... a) {
    const int n = std::snprintf(nullptr, 0, f, detail::printf_arg(a)...);
    std::string s(static_cast<std::size_t>(std::max(n, 0)), '\0');
    std::snprintf(s.data(), s.size() + 1, f, detail::printf_arg(a)...);
    return s;
}

// A text ended by the mark given, unless it ends in a mark of its own already: "Timber!" stays
// "Timber!" where "Strong Walls" becomes "Strong Walls.".
inline std::string ended(std::string s, char mark = '.') {
    if (s.empty() || (s.back() != '!' && s.back() != '?' && s.back() != '.')) s += mark;
    return s;
}

} // namespace zz
