/*
 * Gives the profile and the smaller records inside it their field tables, each a static built on
 * the first call and then shared by reference. The counters of Stats can also be reached by text
 * key: kCounters ties keys to int members, and get and add both search it. SeenPlot has no table
 * but its own save_value and load_value, which use a two-element array. Profile::normalize pulls a
 * filled profile back into range, so it belongs after the fields are set and before rank serves as
 * an index.
 */
#include "core/profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zz {

namespace {
// The size is written out and must match the list: more entries do not compile, and too few would
// leave an empty key paired with a null member pointer, which get("") would then follow. A new
// counter needs a line here to be found by key and another in Stats::fields.
constexpr std::array<std::pair<std::string_view, int Stats::*>, 18> kCounters{{
    {"conquered", &Stats::conquered},
    {"won", &Stats::won},
    {"lost", &Stats::lost},
    {"commanded", &Stats::commanded},
    {"trades", &Stats::trades},
    {"sea", &Stats::sea},
    {"trained", &Stats::trained},
    {"defended", &Stats::defended},
    {"carts", &Stats::carts},
    {"scouts", &Stats::scouts},
    {"founded", &Stats::founded},
    {"razed", &Stats::razed},
    {"max_regions", &Stats::max_regions},
    {"built", &Stats::built},
    {"healed", &Stats::healed},
    {"veins", &Stats::veins},
    {"camps", &Stats::camps},
    {"answered", &Stats::answered},
}};
} // namespace

// `bought` is a double, so it cannot sit in a table of int members and is tested first. The rest
// is a linear search over a short table. A counter that stands at 0 and an unknown key give the
// same answer.
double Stats::get(std::string_view key) const {
    if (key == "bought") return bought;
    for (const auto& [k, m] : kCounters)
        if (k == key) return this->*m;
    return 0.0;
}

// False also comes back for a NaN or infinite n, which is refused before the key is even looked
// at, so one bad number cannot spoil a counter for good.
bool Stats::add(std::string_view key, double n) {
    if (!std::isfinite(n)) return false;
    if (key == "bought") {
        bought += n;
        return true;
    }
    for (const auto& [k, m] : kCounters) {
        if (k != key) continue;
        long long sum = 0;
        // The sum is made in double, where a counter near the end of int's range cannot overflow,
        // and int's own limits go along as the bounds for turning it into a whole number.
        whole_from_number(static_cast<double>(this->*m) + n, std::numeric_limits<int>::min(),
                          std::numeric_limits<int>::max(), sum);
        this->*m = static_cast<int>(sum);
        return true;
    }
    return false;
}

// Lists `bought` beside the whole counters, so this table covers one member more than kCounters
// does.
const Fields<Stats>& Stats::fields() {
    using T = Stats;
    static const Fields<T> f{
        ZZ_FIELD(T, conquered),   ZZ_FIELD(T, won),      ZZ_FIELD(T, lost),    ZZ_FIELD(T, commanded),
        ZZ_FIELD(T, trades),      ZZ_FIELD(T, sea),      ZZ_FIELD(T, trained), ZZ_FIELD(T, defended),
        ZZ_FIELD(T, carts),       ZZ_FIELD(T, scouts),   ZZ_FIELD(T, founded), ZZ_FIELD(T, razed),
        ZZ_FIELD(T, max_regions), ZZ_FIELD(T, built),    ZZ_FIELD(T, healed),  ZZ_FIELD(T, veins),
        ZZ_FIELD(T, camps),       ZZ_FIELD(T, answered), ZZ_FIELD(T, bought)};
    return f;
}

Var save_value(const SeenPlot& p) {
    return Var::array({p.b, p.l});
}

bool load_value(SeenPlot& p, const Var& v) {
    // The length must be exactly 2: ["keep", 3] can load, while ["keep"] and ["keep", 3, 0] are
    // refused.
    if (!v.is_array() || v.size() != 2) return false;
    // Both parts are read into a fresh plot first, so a failure in the second leaves p as it was
    // and not half changed.
    SeenPlot x;
    if (!load_value(x.b, v[0]) || !load_value(x.l, v[1])) return false;
    p = std::move(x);
    return true;
}

// Site and settlement members share one table; which of them a report holds is told by its
// optionals, not by a separate type.
const Fields<IntelReport>& IntelReport::fields() {
    using R = IntelReport;
    static const Fields<R> f{ZZ_FIELD(R, t),       ZZ_FIELD(R, gar),   ZZ_FIELD(R, owner),
                             ZZ_FIELD(R, workers), ZZ_FIELD(R, lvl),   ZZ_FIELD(R, store),
                             ZZ_FIELD(R, allies),  ZZ_FIELD(R, walls), ZZ_FIELD(R, keep),
                             ZZ_FIELD(R, towers),  ZZ_FIELD(R, slots), ZZ_FIELD(R, pop),
                             ZZ_FIELD(R, res)};
    return f;
}

// The battle itself and its context are listed as plain Var members, so their inner keys are not
// described here; Outcomes::add_report decides what goes into them.
const Fields<BattleReport>& BattleReport::fields() {
    using R = BattleReport;
    static const Fields<R> f{ZZ_FIELD(R, id),    ZZ_FIELD(R, t),         ZZ_FIELD(R, unix),
                             ZZ_FIELD(R, b),     ZZ_FIELD(R, ctx),       ZZ_FIELD(R, att_won),
                             ZZ_FIELD(R, aleft), ZZ_FIELD(R, dleft),     ZZ_FIELD(R, side),
                             ZZ_FIELD(R, won),   ZZ_FIELD(R, text),      ZZ_FIELD(R, place),
                             ZZ_FIELD(R, foe),   ZZ_FIELD(R, commanded), ZZ_FIELD(R, away),
                             ZZ_FIELD(R, seen),  ZZ_FIELD(R, captured),  ZZ_FIELD(R, razed)};
    return f;
}

const Fields<HumanMail>& HumanMail::fields() {
    using M = HumanMail;
    static const Fields<M> f{ZZ_FIELD(M, id),   ZZ_FIELD(M, k),   ZZ_FIELD(M, from), ZZ_FIELD(M, t),
                             ZZ_FIELD(M, open), ZZ_FIELD(M, at),  ZZ_FIELD(M, by),   ZZ_FIELD(M, place),
                             ZZ_FIELD(M, src),  ZZ_FIELD(M, men), ZZ_FIELD(M, mode), ZZ_FIELD(M, army),
                             ZZ_FIELD(M, back)};
    return f;
}

const Fields<AidOut>& AidOut::fields() {
    static const Fields<AidOut> f{ZZ_FIELD(AidOut, u), ZZ_FIELD(AidOut, until), ZZ_FIELD(AidOut, home)};
    return f;
}

const Fields<PlayerMsg>& PlayerMsg::fields() {
    using M = PlayerMsg;
    static const Fields<M> f{ZZ_FIELD(M, id),  ZZ_FIELD(M, t),   ZZ_FIELD(M, unix),
                             ZZ_FIELD(M, dir), ZZ_FIELD(M, who), ZZ_FIELD(M, ch),
                             ZZ_FIELD(M, p),   ZZ_FIELD(M, a),   ZZ_FIELD(M, seen)};
    return f;
}

// Stats, IntelReport, BattleReport, HumanMail, AidOut and PlayerMsg appear here as members or as
// elements of containers, and each brings its own table from above.
const Fields<Profile>& Profile::fields() {
    using P = Profile;
    static const Fields<P> f{
        ZZ_FIELD(P, name),        ZZ_FIELD(P, female),      ZZ_FIELD(P, house),       ZZ_FIELD(P, arms),
        ZZ_FIELD(P, seat_region), ZZ_FIELD(P, seat),        ZZ_FIELD(P, honour),      ZZ_FIELD(P, rank),
        ZZ_FIELD(P, quest_idx),   ZZ_FIELD(P, stats),       ZZ_FIELD(P, streak),      ZZ_FIELD(P, last_day),
        ZZ_FIELD(P, crowned),     ZZ_FIELD(P, crown_unix),  ZZ_FIELD(P, start_unix),  ZZ_FIELD(P, last_seen),
        ZZ_FIELD(P, tax),         ZZ_FIELD(P, pretender_t), ZZ_FIELD(P, sovereign),   ZZ_FIELD(P, tiers),
        ZZ_FIELD(P, tech),        ZZ_FIELD(P, intel),       ZZ_FIELD(P, age),         ZZ_FIELD(P, raid_next),
        ZZ_FIELD(P, vein_t),      ZZ_FIELD(P, away_h),      ZZ_FIELD(P, rank_told),   ZZ_FIELD(P, reports),
        ZZ_FIELD(P, lv),          ZZ_FIELD(P, joined),      ZZ_FIELD(P, peace_until), ZZ_FIELD(P, hmail),
        ZZ_FIELD(P, event_t),     ZZ_FIELD(P, retired),     ZZ_FIELD(P, move_t),      ZZ_FIELD(P, moves),
        ZZ_FIELD(P, shield_t),    ZZ_FIELD(P, allies),      ZZ_FIELD(P, aid_out),     ZZ_FIELD(P, msgs),
        ZZ_FIELD(P, msg_times),   ZZ_FIELD(P, muted),       ZZ_FIELD(P, no_letters),  ZZ_FIELD(P, silenced),
        ZZ_FIELD(P, account),     ZZ_FIELD(P, w_demand),    ZZ_FIELD(P, w_paid),      ZZ_FIELD(P, w_near_t),
        ZZ_FIELD(P, w_near_seen), ZZ_FIELD(P, league_t),    ZZ_FIELD(P, offer_cd),    ZZ_FIELD(P, chat_cd),
        ZZ_FIELD(P, events),      ZZ_FIELD(P, letter_t),    ZZ_FIELD(P, lt_beat),     ZZ_FIELD(P, mood_t)};
    return f;
}

// Works in place, and a second run changes nothing. An absent age stays absent, since the loader
// takes that as the sign to derive it. A NaN age has to be caught before the clamp, because
// comparisons with NaN are false and clamp would hand it back; infinity likewise becomes 0 and not
// the upper bound.
void Profile::normalize() {
    // RANK_MAX is the last index of the ranks table, so after this rank can index it: -3 becomes 0
    // and 99 becomes RANK_MAX.
    rank = std::clamp(rank, 0, RANK_MAX);
    tax = std::clamp(tax, 0, TAX_MAX);
    quest_idx = std::max(quest_idx, 0);
    streak = std::max(streak, 0);
    // The realm's age in game seconds: some thirty years of play at most.
    if (age) age = std::isfinite(*age) ? std::clamp(*age, 0.0, 1e9) : 0.0;
    // Code that looks up keys in the demand can count on an object; null, a number or a list
    // becomes {}, which means no demand.
    if (!w_demand.is_object()) w_demand = Var::object();
}

} // namespace zz
