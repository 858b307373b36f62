#pragma once
// The one log sink of the program. By default lines go to standard error; the world server
// points it at its log file.
#include <functional>
#include <string_view>

namespace zz {

using LogSink = std::function<void(std::string_view kind, std::string_view text)>;

void log_line(std::string_view kind, std::string_view text);
// Replaces the sink; an empty function restores the default. Returns the previous sink.
LogSink set_log_sink(LogSink sink);

} // namespace zz
