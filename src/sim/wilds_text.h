#pragma once
// Small text helpers shared by the wilds' files.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/game.h"
#include "core/text_fmt.h"

namespace zz {

template <class... T> std::string wfmt(const char* f, T... a) {
    return fmt(f, a...);
}

// A line for the news of the offline report, while the catch-up runs.
inline void push_offline_news(Game& g, const std::string& line) {
    if (auto news = g.offline_report.find("news"); news != g.offline_report.end() && news->is_array())
        news->push_back(line);
}

} // namespace zz
