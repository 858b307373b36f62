#pragma once
// Many scripted players in one process against a world server, without a display, for load:
// `--bots=N --online=ADDRESS [--first=I] [--tag=T] [--duration=S] [--start_rate=PER_S] [--spread]
// [--report=FILE]`.
// At the end (after S seconds, or when stopped) it prints their figures as JSON.
#include <memory>
#include <vector>

#include "core/var.h"

namespace zz {

class Bot;

int run_bots(int argc, char** argv);
// The bots' figures taken together: states, drops, deeds, refusals, answer times, views, bytes.
Var bots_report(const std::vector<std::unique_ptr<Bot>>& bots, double seconds);

} // namespace zz
