#pragma once
// Scouts sent to look at other lords' places, the reports they bring home, the computer lords'
// spies, and what the current lord knows of any place.
#include <string>
#include <vector>

#include "core/var.h"

namespace zz {

class Game;
struct IntelReport;
struct Scout;

class Scouts {
public:
    explicit Scouts(Game& g) : g_(g) {}

    // A computer lord's spy counts as this well trained.
    static constexpr int LORD_SCOUTING = 2;
    // From this scouting level a report lists the goods the place draws on.
    static constexpr int SEES_GOODS = 3;

    int cost() const;
    std::string send(const std::string& src, const std::string& tgt, const std::string& fid);
    void tick(double dt);
    double chance(const std::string& tgt, double lv) const;
    void arrive(const std::string& id);
    Var intel(const std::string& id) const;
    // The report a scout of level lv brings home from a place.
    IntelReport report(const std::string& tgt, int lv) const;

private:
    void turn_back(const std::string& id);

    Game& g_;
    std::vector<std::string> ids_, done_; // scratch lists of the tick
};

} // namespace zz
