#pragma once
// Small text helpers shared by the wilds' files.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/game.h"

namespace zz {

template <class... T> std::string wfmt(const char* f, T... a) {
    const int n = std::snprintf(nullptr, 0, f, a...);
    std::string s(static_cast<std::size_t>(std::max(n, 0)), '\0');
    std::snprintf(s.data(), s.size() + 1, f, a...);
    return s;
}

// A line for the news of the offline report, while the catch-up runs.
inline void push_offline_news(Game& g, const std::string& line) {
    if (auto news = g.offline_report.find("news"); news != g.offline_report.end() && news->is_array())
        news->push_back(line);
}

} // namespace zz
