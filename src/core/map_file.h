#pragma once
// The map file is parsed with simdjson; a text that simdjson refuses, or one past the map's parse
// limits, is read again by the limited parser, which names the fault.
#include <string_view>

namespace zz {

// Whether simdjson's parse of the text is the one the map is read from.
bool map_text_direct(std::string_view text);

} // namespace zz
