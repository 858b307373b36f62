/*
 * Reads the system's wall clock as Unix seconds and as a local calendar date, and writes a date as
 * text.
 */
#include "core/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zz {

std::string Date::iso() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

double SystemClock::unix_time() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

Date SystemClock::local_date() const {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

Clock& system_clock() {
    static SystemClock c;
    return c;
}

} // namespace zz
