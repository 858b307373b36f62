#pragma once
// Defence plans: a settlement's garrison spread over the left wall, the gatehouse, the right
// wall, the towers and the courtyard, as the town view shows it. The lord's own plan is kept as
// shares of each unit's garrison; without one, or without walls, the automatic plan stands.
#include <array>
#include <string>
#include <string_view>

#include "core/ids.h"
#include "core/units.h"

namespace zz {

class Game;

// Soldiers by station: "left", "gate", "right", "towers" and "yard", always in that order.
using DefPlan = IdMap<Units>;
using DefRoom = IdMap<int>;

class DefencePlans {
public:
    explicit DefencePlans(Game& g) : g_(g) {}

    // The stations a lord may set, in order; the courtyard takes whoever is left.
    static constexpr std::array<std::string_view, 4> DEF_STATIONS{"left", "gate", "right", "towers"};
    static constexpr std::string_view YARD = "yard";
    static std::string_view def_name(std::string_view st);

    static bool station_ok(std::string_view u, std::string_view st);
    DefRoom caps(const std::string& sid) const;
    DefPlan auto_plan(const std::string& sid, const Units& gar) const;
    static void put(DefPlan& out, DefRoom& room, std::string_view st, const std::string& u, int k);
    DefPlan plan(const std::string& sid, const Units* gar) const;
    bool is_custom(const std::string& sid) const;
    static int count(const DefPlan& plan, std::string_view st);
    void set(const std::string& sid, const std::string& u, const std::string& st, double n);
    void reset(const std::string& sid);

private:
    static DefPlan empty_plan();
    Game& g_;
};

} // namespace zz
