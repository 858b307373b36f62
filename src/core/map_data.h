#pragma once
// Static data of the map: regions, settlements and sites as read from the map file.
#include <string>
#include <vector>

#include "core/fields.h"

namespace zz {

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(const Point& p) const { return p[0] >= x && p[0] <= x + w && p[1] >= y && p[1] <= y + h; }
};

struct Region {
    std::string id;
    std::string name;
    std::string country;
    std::string culture;
    std::string tier;
    std::vector<std::string> tags;
    std::vector<std::string> neighbors;
    bool island = false;
    Point seat{};
    std::vector<std::string> sets;  // settlement ids, the seat first
    std::vector<std::string> sites; // site ids
};

struct SettlementInfo {
    std::string id;
    std::string region;
    std::string name;
    Point pos{};
    std::string kind; // "seat", "village" or "ruin"
    std::string tier;
    bool coastal = false;
    std::string culture;
};

struct SiteInfo {
    std::string id;
    std::string region;
    std::string kind;
    std::string name;
    Point pos{};
    double rich = 1.0;
};

} // namespace zz
