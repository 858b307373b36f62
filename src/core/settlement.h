#pragma once
// The changing state of one settlement (its static data is the map's SettlementInfo), with the
// shapes of its plots and its three queues.
#include <optional>
#include <string>
#include <vector>

#include "battle/castle_layout.h"
#include "core/defs_ranks.h"
#include "core/fields.h"
#include "core/goods.h"
#include "core/stock.h"
#include "core/units.h"

namespace zz {

// A building plot: free while `b` is empty. Its index in `slots` names it, so a plot never moves.
struct Plot {
    std::string b; // building key
    int l = 0;     // level; 0 while the first level is still queued

    bool free() const { return b.empty(); }
    bool operator==(const Plot&) const = default;
};
// Saved as {} when free, else {"b", "l"}. Anything that is not a dictionary loads as a free plot,
// so a damaged entry never shifts the plots after it.
Var save_value(const Plot& p);
bool load_value(Plot& p, const Var& v);
void write_value(PackWriter& w, const Plot& p);
bool read_value(PackReader& r, Plot& p);
// A settlement's castle straight, as its value pair has it: the standard castle, which nearly every
// settlement keeps, without a value between; the lord's own through the pair.
void write_value(PackWriter& w, const SettlementCastle& c);
bool read_value(PackReader& r, SettlementCastle& c);

// One entry of the building queue; only the first counts down.
struct BuildOrder {
    std::string k =
        "slot";       // "slot", or one of the fixed works "keep", "walls", "towers", "moat", "pits", "oil"
    int i = 0;        // plot index
    std::string b;    // building key
    int l = 0;        // level being built
    double t = 0.0;   // seconds left
    double tot = 0.0; // seconds in all
    Goods cost;       // what was paid

    static const Fields<BuildOrder>& fields();
    bool operator==(const BuildOrder&) const = default;
};

// One entry of the training queue: soldiers join one at a time, `each` seconds apart.
struct TrainOrder {
    std::string u;                   // unit kind
    int n = 0;                       // soldiers still to come
    double t = 0.0;                  // seconds left for the next soldier
    double each = 0.0;               // seconds per soldier
    double pop = 0.0;                // people taken (0 when retraining)
    std::optional<std::string> from; // the kind being retrained, only when retraining

    static const Fields<TrainOrder>& fields();
    bool operator==(const TrainOrder&) const = default;
};

// One entry of the research queue.
struct ResearchOrder {
    std::string k = "tech"; // "tier" (drilling a unit kind) or "tech"
    std::string id;         // unit kind or technology
    int l = 0;              // level being reached
    double t = 0.0;
    double tot = 0.0;
    Goods cost;

    static const Fields<ResearchOrder>& fields();
    bool operator==(const ResearchOrder&) const = default;
};

// A wall repair under way.
struct WallRepair {
    double t = 0.0;    // seconds still to go
    double tot = 0.0;  // seconds in all
    double from = 0.0; // damage when it began
    Goods cost;        // paid, whole numbers

    static const Fields<WallRepair>& fields();
    bool operator==(const WallRepair&) const = default;
};

struct Settlement {
    // Made at creation.
    std::string owner = "free";
    Units gar;
    IdMap<Units> allies; // soldiers of other factions standing guard, by faction
    int keep = 0, walls = 0, towers = 0;
    int moat = 0, pits = 0, oil = 0;
    Var dplan = Var::object(); // defence plan
    SettlementCastle castle;   // the standard castle, or the lord's own layout and postings
    std::vector<Plot> slots;
    std::vector<BuildOrder> bq;
    std::vector<TrainOrder> tq;
    std::vector<ResearchOrder> rq;
    Stock res{default_res()}; // the five local goods, used while a human lord holds it
    double pop = 0.0;
    double hap = 60.0;
    int rations = 1; // index into the rations table
    int work = 1;    // index into the working-hours table
    double conq = -99999.0;
    double hit_t = -9999.0;
    std::string seat; // current name; the map name unless a lord renamed it
    double revolt_t = -9999.0;
    double broken_carts = 0.0;
    bool ruin = false;
    double found_t = 0.0;
    std::string tier; // "village", "town", "city" or "capital"

    // Written later by the rules; these defaults are what an absent key reads as.
    bool was_spot = false; // a ruin that was empty land rather than a razed place
    Units wounded;
    double heal_p = 0.0;
    int healed_n = 0;
    double heal_emit = -99.0;
    double starve_t = 0.0;
    double broke_t = 0.0;
    double allies_t = 0.0;
    IdMap<double> ally_until;      // online: human id -> when that lord's aid leaves
    IdMap<std::string> ally_home;  // online: human id -> where that lord's aid came from
    double dmg = 0.0;              // wall damage, 0 to 0.95
    std::optional<WallRepair> rep; // present only during a repair
    std::string prev;              // the owner before the last conquest

    // Loading clamps the fixed works to their highest levels in the buildings table, and plots to
    // their building's (this for a building the table does not know).
    static constexpr int PLOT_LEVEL_MAX = 10;
    static constexpr int RATIONS_MAX = static_cast<int>(Defs::RATIONS.size()) - 1;
    static constexpr int WORK_MAX = static_cast<int>(Defs::WORK.size()) - 1;
    static constexpr double DMG_MAX = 0.95;

    static Goods default_res();
    // Drops the healing keys together, as a change of hands or a ruin does.
    void clear_healing();

    static const Fields<Settlement>& fields();
    // After a load: levels and policies within their ranges, the defence plan a dictionary.
    void normalize();
};

} // namespace zz
