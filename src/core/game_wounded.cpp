// Wounded and healing: men only wounded in battle mend in a human lord's settlement, faster with a
// Medical Tent, and rejoin its garrison one by one.
#include <algorithm>
#include <cmath>

#include "battle/battle_record.h"
#include "core/defs_buildings.h"
#include "core/defs_units.h"
#include "core/game.h"
#include "core/text_fmt.h"

namespace zz {

namespace {

// Healing points one man of kind u costs; 0 for a kind the unit table does not hold.
double heal_cost(std::string_view u) {
    const Defs::UnitDef* d = Defs::unit(u);
    return d ? d->time * Defs::HEAL_TIME : 0.0;
}

// A count of the catch-up's report grows by n, when the report keeps that count.
void bump_report_if_kept(Var& report, const char* key, int n) {
    // A count that is there but is no number starts again from 0.
    if (n <= 0 || !report.is_object() || !report.contains(key)) return;
    const Var& v = report[key];
    const std::int64_t was = v.is_number() ? v.get<std::int64_t>() : 0;
    report[key] = was + n;
}

} // namespace

Units Game::wounded(const std::string& sid) const {
    auto it = S.find(sid);
    return it == S.end() ? Units{} : it->second.wounded;
}

// Without a tent the speed is HEAL_BARE; level 1 gives 1.0 and each further level adds HEAL_STEP,
// so level 3 gives 1 + 2 * HEAL_STEP. The healing times divide by this, so it must stay above 0.
double Game::heal_speed(const std::string& sid) const {
    const int n = std::max(lvl(sid, "medtent"), sum_lvl(sid, "medtent"));
    return n <= 0 ? Defs::HEAL_BARE : 1.0 + Defs::HEAL_STEP * (n - 1);
}

double Game::heal_time(const std::string& sid, std::string_view u) const {
    return heal_cost(u) / heal_speed(sid);
}

// Men heal one after another, so their costs add up, less the points already gathered in heal_p.
// Costs of 30 and 50 with 20 gathered at speed 2 leave 60 / 2 = 30.
double Game::heal_all_time(const std::string& sid) const {
    auto it = S.find(sid);
    if (it == S.end()) return 0.0;
    double need = 0.0;
    for (const auto& [u, n] : it->second.wounded)
        need += heal_cost(u) * n;
    const double have = std::isfinite(it->second.heal_p) ? it->second.heal_p : 0.0;
    return std::max(0.0, need - have) / heal_speed(sid);
}

// The unit table's order decides who heals first. The second pass finds kinds missing from that
// order, so _heal_tick can meet them and let them go. An empty string means nobody is left.
std::string Game::_next_wounded(const Units& u) {
    for (std::string_view k : Defs::UNIT_ORDER)
        if (u.get(k) > 0) return std::string(k);
    for (const auto& [k, n] : u)
        if (n > 0) return k;
    return "";
}

// Kinds not in the unit table and counts below 1 are dropped from both sides.
Units Game::_merge_units(const Units& a, const Units& b) {
    Units out;
    for (const Units* side : {&a, &b})
        for (const auto& [k, n] : *side)
            if (n > 0 && Defs::unit(k)) out.add(k, n);
    return out;
}

// Draws how many of the men lost between the two counts were only wounded, at a share f of each
// kind. Siege pieces are never wounded.
Units Game::_pick_wounded(const Units& before, const Units& after, double f) {
    Units out;
    if (!std::isfinite(f)) return out;
    f = std::clamp(f, 0.0, 1.0);
    for (const auto& [k, was] : before) {
        const Defs::UnitDef* d = Defs::unit(k);
        if (!d || d->cls == "siege") continue;
        const int lost = was - after.get(k);
        if (lost <= 0) continue;
        const double r = rng.randf();
        // The random part makes the rounding fair on average: 5 lost at 0.3 is 1.5, which gives 1
        // when r is below 0.5 and 2 otherwise. The cap keeps the wounded from outnumbering the
        // lost.
        const int n = std::min(lost, static_cast<int>(std::floor(lost * f + r)));
        if (n > 0) out.add(k, n);
    }
    return out;
}

// Wounded sent to an unknown settlement are dropped without a word.
void Game::_add_wounded(const std::string& sid, const Units& u) {
    auto it = S.find(sid);
    if (u.empty() || it == S.end()) return;
    it.value().wounded = _merge_units(it->second.wounded, u);
    _mark_busy(sid);
    _dirty(sid);
}

// Time becomes healing points, which are spent man by man. With 10 points kept, dt 5 and speed 2
// there are 20; at 8 a man, two rejoin the garrison and 4 points are kept if others still wait.
void Game::_heal_tick(const std::string& sid, double dt) {
    auto it = S.find(sid);
    if (it == S.end() || !std::isfinite(dt) || dt <= 0.0) return;
    Settlement& s = it.value();
    double p = (std::isfinite(s.heal_p) ? s.heal_p : 0.0) + dt * heal_speed(sid);
    int healed = 0;
    // The cap bounds the work of one call after a long dt. Unspent points stay in heal_p, so the
    // next call goes on from there.
    for (int i = 0; i < HEAL_MAX_STEP; ++i) {
        const std::string u = _next_wounded(s.wounded);
        if (u.empty()) break;
        // A kind no longer in the unit table cannot serve again: it is let go, not healed.
        if (!Defs::unit(u)) {
            s.wounded.set(u, 0);
            continue;
        }
        const double cost = heal_cost(u);
        // The man in front holds the place until he can be paid for; a cheaper one behind him does
        // not go first.
        if (p < cost) break;
        p -= cost;
        s.wounded.add(u, -1);
        s.gar.add(u, 1);
        ++healed;
    }
    if (healed == 0) {
        s.heal_p = p;
        // Can happen with nobody healed, when the last wounded were of kinds just let go.
        if (s.wounded.empty()) s.clear_healing();
        return;
    }
    P().stats.healed += healed;
    s.healed_n += healed;
    if (offline_mode) bump_report_if_kept(offline_report, "healed", healed);
    _dirty(sid);
    if (s.wounded.empty()) {
        // healed_n gathers over many ticks, so the message names the whole number and not just
        // this step's men. It is read before clear_healing.
        const int total = s.healed_n;
        s.clear_healing();
        add_log("The wounded at " + sname(sid) + " are fit to fight again: " + counted(total, "man", "men") +
                    " healed.",
                "good", sid);
        if (!offline_mode) {
            toast.emit(counted(total, "wounded man is", "wounded men are") + " fit to fight again at " +
                           sname(sid),
                       "good");
            play("train", -5.0);
        }
        region_changed.emit(sid);
        // Returning here leaves p unwritten, so points left over after the last man are not
        // stored.
        return;
    }
    s.heal_p = p;
    // While others still wait, the screens are told at most once in 3 units of clock, though the
    // garrison may change on every tick.
    if (clock - s.heal_emit >= 3.0) {
        s.heal_emit = clock;
        region_changed.emit(sid);
    }
}

std::string Game::wounded_text(const Var& summary) const {
    Units w;
    if (summary.is_object() && summary.contains("wounded")) load_value(w, summary["wounded"]);
    const int n = w.total();
    if (n <= 0) return "";
    const bool one = n == 1;
    const std::string who = std::to_string(n) + " of your fallen " + (one ? "was" : "were") + " only wounded";
    std::string at;
    // A count above 0 can only have come from an object, so the keys may be looked up here without
    // asking again.
    if (summary.contains("wounded_at") && summary["wounded_at"].is_string())
        at = summary["wounded_at"].get<std::string>();
    if (at.empty()) return who + ". The army is carrying " + (one ? "him" : "them") + " home to be healed.";
    const bool place = S.contains(at);
    // The advice to build a tent is also given when the place is not a known settlement and is
    // just called home.
    const std::string tail =
        place && lvl(at, "medtent") > 0 ? "." : " - build a Medical Tent there to heal them much faster.";
    return who + ", and " + (one ? "is being tended" : "are being tended") + " at " +
           (place ? sname(at) : "home") + tail;
}

// --- the wounded of a battle ---------------------------------------------------------------------

Var Game::_wounded_before(const BattleRecord& b, const BattleResult& r) {
    // First of two steps around a battle: this one must run while the garrison still stands as it
    // did before the fighting, and _wounded_after once the losses are applied. Between them
    // _carry_w holds all the wounded an army has with it, and the returned context holds what the
    // second step needs.
    _carry_w.clear();
    // When the current lord is on neither side this stays empty, and _wounded_after then does
    // nothing.
    const std::string side = me == b.att ? "att" : me == b.def ? "def" : "";
    Var ctx{{"side", side}, {"new", Var::object()}, {"gar", Var::object()}};
    if (side.empty()) return ctx;
    if (side == "att") {
        const Units fresh = _pick_wounded(b.aunits, r.aleft, r.att_won ? Defs::WOUND_WIN : Defs::WOUND_LOSE);
        const std::optional<Units>& had = b.field ? (b.inter ? b.inter->wounded : std::nullopt) : b.wounded;
        // Men wounded in earlier fights travel on with the new ones, but only the new ones go into
        // the context, so the report counts this battle alone.
        _carry_w = _merge_units(had.value_or(Units{}), fresh);
        ctx["new"] = save_value(fresh);
    } else if (b.field) {
        const Units fresh = _pick_wounded(b.dunits, r.dleft, r.att_won ? Defs::WOUND_LOSE : Defs::WOUND_WIN);
        const std::optional<Units> had = b.army ? b.army->wounded : std::nullopt;
        _carry_w = _merge_units(had.value_or(Units{}), fresh);
        ctx["new"] = save_value(fresh);
    } else {
        // For a defended place only the garrison is noted; its wounded are drawn later from what
        // is missing.
        ctx["gar"] = save_value(place_gar(b.region));
    }
    return ctx;
}

void Game::_wounded_after(const BattleRecord& b, const BattleResult& r, Var& summary, const Var& wctx) {
    if (!wctx.is_object() || !wctx.contains("side") || !wctx["side"].is_string()) return;
    const std::string side = wctx["side"].get<std::string>();
    if (side.empty()) return;
    Units got;
    if (wctx.contains("new")) load_value(got, wctx["new"]);
    std::string where;
    // A settlement held by the current lord that is no ruin.
    const auto mine = [&](const std::string& sid) {
        auto it = S.find(sid);
        return it != S.end() && it->second.owner == me && !it->second.ruin;
    };
    if (side == "att" || b.field) {
        // If _carry_w is already empty, got stands while where stays empty, and wounded_text then
        // says the army is carrying them home.
        if (!_carry_w.empty()) {
            bool kept = false;
            // A defending field army that still exists keeps its wounded with it.
            if (b.field && side == "def" && b.army && A.contains(b.army->id)) {
                A.at(b.army->id).wounded = _carry_w;
                kept = true;
            } else if (side == "att" && r.att_won && !b.field) {
                // After a won assault the wounded lie in the taken settlement, or in the home of a
                // taken site. If that is not the lord's, they go to the settlement they marched
                // from.
                std::string at = b.region;
                if (is_site(b.region)) {
                    auto o = O.find(b.region);
                    at = o == O.end() ? "" : o->second.home;
                }
                if (!mine(at)) at = b.from;
                if (mine(at)) {
                    _add_wounded(at, _carry_w);
                    where = at;
                    kept = true;
                }
            }
            // Nobody took the wounded in, so the report must not speak of them.
            if (!kept) got.clear();
            _carry_w.clear();
        }
    } else {
        std::string at;
        const Units* now = nullptr;
        if (is_site(b.region)) {
            auto o = O.find(b.region);
            if (o != O.end() && o->second.owner == me) {
                now = &o->second.gar;
                at = o->second.home;
            }
        } else if (mine(b.region)) {
            now = &S.at(b.region).gar;
            at = b.region;
        }
        // A place that is no longer the lord's saves none of its wounded.
        if (!now || !mine(at)) return;
        Units before;
        if (wctx.contains("gar")) load_value(before, wctx["gar"]);
        const Units after = *now;
        // The attacker's win is the defender's loss, so the shares are swapped. A garrison of 40
        // now at 25 has lost 15, and the share is taken from those.
        got = _pick_wounded(before, after, r.att_won ? Defs::WOUND_LOSE : Defs::WOUND_WIN);
        _add_wounded(at, got);
        where = at;
    }
    if (men(got) < 1) return;
    summary["wounded"] = save_value(got);
    summary["wounded_at"] = where;
    add_log(wounded_text(summary), "info", where.empty() ? b.region : where);
}

// Takes in an army's wounded only where the settlement has the same human owner. The army is only
// read, so its own list stays as it was.
void Game::_lay_wounded(const std::string& sid, const Army& a) {
    if (!a.wounded || a.wounded->empty() || !is_human(a.owner)) return;
    auto it = S.find(sid);
    if (it == S.end() || it->second.owner != a.owner) return;
    _add_wounded(sid, *a.wounded);
    // Lives to the end of the function, so the log entry below is made under the army's owner.
    SeeAs as(*this, a.owner);
    const int n = men(*a.wounded);
    add_log(counted(n, "wounded man is", "wounded men are") + " carried into " + sname(sid) +
                (lvl(sid, "medtent") > 0 ? "."
                 : n == 1                ? " - there is no Medical Tent there, so he will mend only slowly."
                          : " - there is no Medical Tent there, so they will mend only slowly."),
            "info", sid);
}

} // namespace zz
