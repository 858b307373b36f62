#pragma once
// The settings and shared state of an online world. In a single-player game it keeps its
// defaults and is never saved.
#include <cstdint>
#include <string>
#include <vector>

#include "core/fields.h"

namespace zz {

// A declared war waiting to begin: saved as [declaring lord, declared-on lord, game time].
struct WarNotice {
    std::string by;
    std::string on;
    double begin = 0.0;
    bool operator==(const WarNotice&) const = default;
};
Var save_value(const WarNotice& n);
bool load_value(WarNotice& n, const Var& v);

struct OnlineWorld {
    std::string name = "Albion";
    double made_unix = 0.0;
    int next_h = 1; // number of the next human id
    // The world defaults: options of the same names given to a new world override them.
    int max_humans = 2000;
    bool pvp = true;
    double newcomer_peace = 172800.0;
    double war_notice = 43200.0;
    double seat_shield = 28800.0;
    int idle_days = 30; // 0: lords are never retired for being away
    double move_wait = 86400.0;
    std::string chat = "all"; // "all", "allies" or "off"
    double aid_stay = 86400.0;
    int aid_max = 600;
    double lords_cap = 4500.0;
    // State.
    std::vector<WarNotice> notices;
    std::string crowned; // the human lord who holds the crown, "" for none
    std::int64_t next_mail = 1;
    // Written later.
    std::int64_t msg_n = 0;
    std::string motd;
    int min_age = 0;
    Var roll = Var::array(); // the lords sent to online clients

    static const Fields<OnlineWorld>& fields();
    void normalize();
};

} // namespace zz
