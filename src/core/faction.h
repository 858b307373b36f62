#pragma once
// One faction: a human lord, a computer lord, the free folk or a raider; and the lord view, the
// state one computer lord keeps towards one human lord.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/goods.h"
#include "core/stock.h"
#include "core/var.h"

namespace zz {

// An opinion modifier: a remembered reason that fades towards 0 by the hour.
struct Mod {
    std::string r;  // reason, one entry per reason
    double v = 0.0; // value when last set, -100 to 100
    double d = 0.0; // points faded per game hour
    double t = 0.0; // game time when last set

    static const Fields<Mod>& fields();
    bool operator==(const Mod&) const = default;
};

// A lie a computer lord told a human lord, kept so that it can be found out later.
struct Lie {
    std::int64_t id = 0;
    double t = 0.0;
    std::string k;         // the letter kind that carried it, "secret", "about", "promise" or "deed"
    std::string that;      // what the human was told, as a clause beginning "that"
    Var c = Var::object(); // the claim the lie states; empty when it states none
    bool found = false;
    std::string how; // how it was found out, once found

    static const Fields<Lie>& fields();
    void normalize();
};

// One exchange a computer lord remembers having had with a human lord.
struct TalkEntry {
    std::string k; // the key of the exchange
    double t = 0.0;
    bool p = false; // the lord was pleased

    static const Fields<TalkEntry>& fields();
};

// How one computer lord stands towards one human lord. In a single-player game this is the
// lord's own faction record (Faction derives from it, and the keys lie flat on the record);
// online each human's profile holds one per lord under `lv`.
struct LordView {
    std::vector<Mod> mods;
    double gifts = 0.0;
    double vassal_t = 0.0;
    double weary = 0.0;
    double car_t = 300.0;
    double spy_t = 0.0;
    double warn_t = 0.0;
    double intel_t = -9999.0; // when the lord last learned the human's strength
    std::string intel_on;     // the place it spied on then
    int turned = 0;           // armies turned back
    // The letters' state towards the human.
    bool met = false;            // a letter has passed between the two
    std::string last_kind;       // kind of the lord's last letter
    double wronged_t = -99999;   // clock of the lord's last letter that wronged the human
    std::vector<Var> due;        // deferred deeds, each {"do", "at", ...}; at most 10
    std::vector<Lie> lies;       // at most 8
    int fibs = 0;                // lies told
    int lied = 0;                // lies found out
    double caught_t = 0.0;       // clock of the last lie found out
    std::vector<TalkEntry> talk; // at most 8, oldest first
    double talk_t = 0.0;         // clock of the last exchange remembered
    double fam_t = 0.0;          // clock before which no news of a wedding or a birth comes
    double quiet_t = 0.0;        // clock before which the lord writes no bold letters
    int owes = 0;                // favours the lord owes the human, 0..2
    double wrote_t = -9999.0;    // clock of the human's last letter to the lord

    static const Fields<LordView>& fields();
};

// A computer lord's timed order: a march to launch later.
struct TimedOrder {
    std::string k = "go"; // "go" or "strike"
    std::string src;
    std::string t; // target place
    std::string mode;
    double at = 0.0; // a "go" order waits until then
    std::optional<double> until;

    static const Fields<TimedOrder>& fields();
    bool operator==(const TimedOrder&) const = default;
};

// A computer lord's planned betrayal.
struct BetrayalPlot {
    std::string vs;  // victim
    std::string t;   // target place
    std::string src; // settlement to strike from
    double at = 0.0; // game time of the strike

    static const Fields<BetrayalPlot>& fields();
    bool operator==(const BetrayalPlot&) const = default;
};

struct Faction : LordView {
    std::string id;
    std::string kind; // "player", "lord", "free" or "raider"
    std::string name;
    std::string ruler;
    std::string pers;
    std::string cult;
    std::string c1, c2; // "#rrggbb"
    std::vector<std::string> arms;
    Stock res; // a human lord's treasury (gold only), any other faction's pool of all six goods
    bool alive = true;
    double ai_t = 30.0;
    IdMap<double> aop; // regard for each other computer lord, -100 to 100
    double power = 1.0;
    std::string capital;
    double atk_cd = 0.0;

    // Written later by the rules; these defaults are what an absent key reads as.
    std::optional<double> dead_t;
    double mood = 0.0;
    std::optional<double> temper; // made on first use, then kept
    double bal_cd = 0.0;
    int broken = 0;
    double broken_t = -99999.0;
    double feint_cd = 0.0;
    std::string foe;
    double foe_t = -9999.0;
    double hire_cd = 0.0;
    double joint_cd = 0.0;
    double muster_cd = 0.0;
    std::string opp;
    double opp_t = 0.0;
    std::vector<TimedOrder> orders;
    std::optional<BetrayalPlot> plot;
    double spy_cd = 0.0;

    static const Fields<Faction>& fields();
};

} // namespace zz
