/*
 * Sends a line to the calling thread's hold buffer, else to the installed sink, else to standard
 * error.
 */
#include "core/log.h"

#include <cstdio>
#include <string>

namespace zz {

namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
// Not owned: the caller's buffer must outlive the hold.
thread_local LogLines* held = nullptr;
} // namespace

void log_line(std::string_view kind, std::string_view text) {
    if (held) {
        held->emplace_back(kind, text);
        return;
    }
    if (auto& s = sink()) {
        s(kind, text);
        return;
    }
    // Views need not end in a null, hence the explicit lengths.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(kind.size()), kind.data(),
                 static_cast<int>(text.size()), text.data());
}

LogSink set_log_sink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

LogLines* hold_log_lines(LogLines* into) {
    return std::exchange(held, into);
}

} // namespace zz
