#pragma once
// The profile of a lord being played: who they are, how far they have come, what they know, and
// the online bookkeeping of a human lord among many. WP, the world's own profile, has the same shape.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs.h"
#include "core/defs_ranks.h"
#include "core/faction.h"
#include "core/fields.h"
#include "core/goods.h"
#include "core/units.h"

namespace zz {

// The lord's counters. Whole numbers but for `bought` (gold spent at the market).
struct Stats {
    int conquered = 0, won = 0, lost = 0, commanded = 0, trades = 0, sea = 0, trained = 0, defended = 0;
    int carts = 0, scouts = 0, founded = 0, razed = 0;
    int max_regions = 1;
    // Counted from their first use on.
    int built = 0, healed = 0, veins = 0, camps = 0, answered = 0;
    double bought = 0.0;

    // A counter by its key, for the rules tables that name one; 0 for an unknown key.
    double get(std::string_view key) const;
    // Adds n to a counter (rounded to a whole number but for `bought`); false for an unknown key.
    bool add(std::string_view key, double n);

    static const Fields<Stats>& fields();
};

// A built plot as a scout saw it.
struct SeenPlot {
    std::string b;
    int l = 0;
    bool operator==(const SeenPlot&) const = default;
};
// Saved as [building key, level].
Var save_value(const SeenPlot& p);
bool load_value(SeenPlot& p, const Var& v);

// A scout's report on a place. The site and settlement keys are present only for their kind.
struct IntelReport {
    double t = 0.0;
    Units gar;
    std::string owner;
    // Sites.
    std::optional<int> workers;
    std::optional<int> lvl;
    std::optional<Goods> store;
    // Settlements.
    std::optional<Units> allies;
    std::optional<int> walls, keep, towers;
    std::optional<std::vector<SeenPlot>> slots;
    std::optional<int> pop;
    std::optional<Goods> res;

    static const Fields<IntelReport>& fields();
};

// A battle report, kept to replay the battle.
struct BattleReport {
    std::optional<std::int64_t> id; // a report without an id matches no id
    double t = 0.0;
    double unix = 0.0;
    Var b = Var::object();   // the battle as it was fought
    Var ctx = Var::object(); // the battle context before the outcome
    bool att_won = false;
    Units aleft, dleft;
    std::string side; // "att" or "def": the reader's side
    bool won = false;
    std::string text;
    std::string place;
    std::string foe;
    bool commanded = false;
    bool away = false;
    bool seen = false;
    bool captured = false;
    bool razed = false;

    static const Fields<BattleReport>& fields();
};

// A letter between human lords.
struct HumanMail {
    std::int64_t id = 0;
    std::string k; // kind
    std::string from;
    double t = 0.0;
    bool open = false;        // an offer waiting for its answer
    std::optional<double> at; // "war": when it begins; "ally_attacked": expected arrival
    // "ally_attacked" only.
    std::optional<std::string> by, place, src, mode, army;
    std::optional<int> men;
    std::optional<bool> back;

    static const Fields<HumanMail>& fields();
};

// Soldiers a human lord keeps standing guard with an ally.
struct AidOut {
    Units u;
    double until = 0.0;
    std::string home; // the lord's settlement that feeds and pays them

    static const Fields<AidOut>& fields();
};

// A message between players, as kept in one box.
struct PlayerMsg {
    std::int64_t id = 0;
    double t = 0.0;
    double unix = 0.0;
    std::string dir; // "out" or "in"
    std::string who;
    std::string ch; // "p" to one lord, "a" to all allies
    std::string p;  // phrase id
    Var a = Var::array();
    bool seen = false;

    static const Fields<PlayerMsg>& fields();
};

struct Profile {
    static constexpr int RANK_MAX = static_cast<int>(Defs::RANKS.size()) - 1, TAX_MAX = 3;

    std::string name = "Corvellan";
    bool female = false;
    std::string house = "House of St Corvellan";
    std::vector<std::string> arms{Defs::DEFAULT_ARMS.begin(), Defs::DEFAULT_ARMS.end()};
    std::string seat_region;
    std::string seat; // "" while an online lord is retired
    double honour = 0.0;
    int rank = 0; // index into the ranks table
    int quest_idx = 0;
    Stats stats;
    int streak = 0;
    std::string last_day;
    bool crowned = false;
    double crown_unix = 0.0;
    double start_unix = 0.0;
    std::optional<double> last_seen; // absent: never seen, which reads as now
    int tax = 1;
    double pretender_t = 0.0;
    bool sovereign = false;
    IdMap<int> tiers;
    IdMap<int> tech{{"cart_cap", 0}, {"cart_speed", 0}, {"cart_guard", 0}, {"scouting", 0}};
    IdMap<IntelReport> intel;
    // Absent in old saves; the loader then derives it from the clock and the rank.
    std::optional<double> age = 0.0;
    double raid_next = 0.0;

    // Written later by the rules; these defaults are what an absent key reads as.
    double vein_t = 1800.0;
    double away_h = 0.0;
    int rank_told = -1;
    std::vector<BattleReport> reports;
    IdMap<LordView> lv; // online, and the world's profile: each computer lord's view of this lord
    double joined = 0.0;
    double peace_until = 0.0;
    std::vector<HumanMail> hmail;
    double event_t = 300.0;
    bool retired = false;
    std::optional<double> move_t; // absent: never moved
    int moves = 0;
    double shield_t = 0.0;
    std::vector<std::string> allies;
    IdMap<AidOut> aid_out;
    std::vector<PlayerMsg> msgs;
    std::vector<double> msg_times;
    std::vector<std::string> muted;
    bool no_letters = false;
    bool silenced = false;
    std::string account;
    Var w_demand = Var::object(); // the outlaw demand facing this lord; {} for none
    IdMap<double> w_paid;
    std::optional<double> w_near_t;
    std::optional<double> w_near_seen;
    double league_t = 0.0;
    double offer_cd = 300.0;
    std::optional<double> chat_cd;
    std::vector<Var> events; // what the letters remember having happened
    std::optional<double> letter_t;
    std::optional<double> lt_beat;
    double mood_t = 0.0;

    static const Fields<Profile>& fields();
    void normalize();
};

} // namespace zz
