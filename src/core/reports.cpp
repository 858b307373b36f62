// Battle reports: each human lord keeps the last battles of the house, with enough of each to
// replay it to its known end, and a one-line tally of the losses.
#include <cstdio>

#include "battle/battle_record.h"
#include "core/clock.h"
#include "core/game.h"
#include "core/outcomes.h"

namespace zz {

// --- forwards of Game ----------------------------------------------------------------------------

void Game::_add_report(const BattleRecord& b, const BattleResult& r, const Var& summary, const BattleCtx& ctx,
                       bool commanded) {
    outcomes->add_report(b, r, summary, ctx, commanded);
}
const std::vector<BattleReport>& Game::reports() const {
    return P().reports;
}
int Game::unseen_reports() const {
    int n = 0;
    // Counted afresh at each call, so no separate number has to be kept in step when a report is
    // read, added or dropped.
    for (const auto& r : P().reports)
        if (!r.seen) ++n;
    return n;
}
Var Game::report_battle(const BattleReport& rep) const {
    return outcomes->report_battle(rep);
}
std::string Game::report_tally(const BattleReport& rep) const {
    return outcomes->report_tally(rep);
}
Army Game::_stub(const BattleRecord& b, const std::string& fid) const {
    return outcomes->stub(b, fid);
}

// --- reports -------------------------------------------------------------------------------------

void Outcomes::add_report(const BattleRecord& b, const BattleResult& r, const Var& sm, const BattleCtx& ctx,
                          bool commanded) {
    Game& g = g_;
    const std::string side = player_side(b);
    // The player had no side in this battle, so nothing is kept. Leaving here, before next_id is
    // touched, uses up no id.
    if (side.empty()) return;
    BattleReport rep;
    // The id comes from the game's own running counter, which moves on at once so that the next
    // taker gets a different one.
    rep.id = g.next_id;
    g.next_id += 1;
    rep.t = g.clock;
    rep.unix = g.real_clock().unix_time();
    if (g.offline_mode) {
        // A missing or non-numeric "away" counts as 0, where a plain get would throw on a wrong
        // type.
        const double away = g.offline_report.is_object() && g.offline_report.contains("away") &&
                                    g.offline_report["away"].is_number()
                                ? g.offline_report["away"].get<double>()
                                : 0.0;
        // Dates the battle within the absence and not at the moment of return: back to the
        // departure, then forward by the hours already played out. With now at 100000, away 36000
        // and away_h 2.5, it gives 100000 - 36000 + 9000 = 73000.
        rep.unix = rep.unix - away + g.P().away_h * 3600.0;
    }
    const Var rec = to_var(b);
    // Only the listed keys are copied, and only if present, which keeps the stored report smaller
    // than the full record.
    Var bv = Var::object();
    for (const char* k : {"region", "att", "def", "sea", "kind", "mode", "field", "pos"})
        if (rec.contains(k)) bv[k] = rec[k];
    // The strengths before the fight. report_tally reads these two keys back to work out the
    // losses.
    bv["aunits"] = save_value(b.aunits);
    bv["dunits"] = save_value(b.dunits);
    // The tiers are stored with the report, so a replay does not depend on what they have become
    // by the time it is watched.
    bv["tiers"] = b.tiers ? save_value(*b.tiers) : g._battle_tiers(rec);
    rep.b = std::move(bv);
    rep.ctx = to_var(ctx);
    rep.att_won = r.att_won;
    rep.aleft = r.aleft;
    rep.dleft = r.dleft;
    rep.side = side;
    rep.won = sm.is_object() && sm.contains("won") && sm["won"].is_boolean() && sm["won"].get<bool>();
    rep.text =
        sm.is_object() && sm.contains("text") && sm["text"].is_string() ? sm["text"].get<std::string>() : "";
    rep.place = b.field ? std::string("the field") : g.place_name(b.region);
    rep.foe = who(side == "att" ? b.def : b.att);
    rep.commanded = commanded;
    rep.away = g.offline_mode;
    // A lord who commanded the battle has seen it already, so it does not add to unseen_reports.
    rep.seen = commanded;
    const auto flag = [&](const char* k) {
        return sm.is_object() && sm.contains(k) && sm[k].is_boolean() && sm[k].get<bool>();
    };
    rep.captured = flag("captured");
    rep.razed = flag("razed");
    auto& list = g.P().reports;
    list.push_back(std::move(rep));
    // New reports go to the back, so the surplus is cut from the front and the newest stay.
    if (list.size() > REPORTS_KEPT)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(REPORTS_KEPT));
    // Sent last, when the list is already trimmed and holds the new report.
    g.report_added.emit();
}

// Works on a copy of the stored battle and lays the outcome over it, so the report itself is
// unchanged. Report 7 gets the id "replay7"; one without an id gets just "replay".
Var Outcomes::report_battle(const BattleReport& rep) const {
    Var out = rep.b.is_object() ? rep.b : Var::object();
    out["id"] = "replay" + (rep.id ? std::to_string(*rep.id) : std::string());
    out["replay"] = true;
    out["ctx"] = rep.ctx;
    out["side"] = rep.side;
    out["att_won"] = rep.att_won;
    out["text"] = rep.text;
    out["aleft"] = save_value(rep.aleft);
    out["dleft"] = save_value(rep.dleft);
    out["tally"] = report_tally(rep);
    return out;
}

// Losses are the stored strength less what was left, never below 0. For an attacker with 120 men
// of whom 75 are left, against 1 man with 0 left, the line reads "Your 120 men lost 45;  their 1
// man lost 1."
std::string Outcomes::report_tally(const BattleReport& rep) const {
    Units au, du;
    if (rep.b.is_object()) {
        if (rep.b.contains("aunits")) load_value(au, rep.b["aunits"]);
        if (rep.b.contains("dunits")) load_value(du, rep.b["dunits"]);
    }
    const int a_n = au.total(), d_n = du.total();
    const int a_lost = std::max(0, a_n - rep.aleft.total()), d_lost = std::max(0, d_n - rep.dleft.total());
    // Anything other than "def" is read as the attacker's side.
    const bool att = rep.side != "def";
    // Four ints take at most 11 characters each, so the line fits with room to spare.
    char buf[160];
    const int mine = att ? a_n : d_n, theirs = att ? d_n : a_n;
    std::snprintf(buf, sizeof buf, "Your %d %s lost %d;  their %d %s lost %d.", mine,
                  mine == 1 ? "man" : "men", att ? a_lost : d_lost, theirs, theirs == 1 ? "man" : "men",
                  att ? d_lost : a_lost);
    return buf;
}

} // namespace zz
