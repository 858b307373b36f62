#pragma once
// Light types shared by every record: points on the map and tables keyed by id.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

namespace zz {

using Point = std::array<double, 2>;

// Hashes ids as text views, so a look-up by std::string_view or a literal allocates nothing.
struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// A table keyed by id that iterates in insertion order, as the rules assume.
template <class T> using IdMap = tsl::ordered_map<std::string, T, IdHash, std::equal_to<>>;

} // namespace zz
