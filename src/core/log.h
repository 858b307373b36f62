#pragma once
// The one log sink of the program. By default lines go to standard error; the world server
// points it at its log file.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zz {

using LogSink = std::function<void(std::string_view kind, std::string_view text)>;

void log_line(std::string_view kind, std::string_view text);
// Replaces the sink; an empty function restores the default. Returns the previous sink.
LogSink set_log_sink(LogSink sink);

// Lines held back by a thread that does not own the log, each a kind and its text, to be logged
// later by the thread that does.
using LogLines = std::vector<std::pair<std::string, std::string>>;
// While set, this thread's lines go into `into` instead of the sink; nullptr ends it. Returns the
// previous target.
LogLines* hold_log_lines(LogLines* into);

} // namespace zz
