#pragma once
// Battles: the context of a place's defences, the strength of both sides, the automatic battle,
// applying any battle's result, and the settlement castles the defenders stand on.
#include <string>
#include <vector>

#include "battle/battle_record.h"
#include "battle/castle_layout.h"
#include "core/units.h"
#include "core/var.h"

namespace zz {

class Game;

// How a lord's own castle counts against the standard one: walls (1, or 0.3 when they do not
// close the keep off), troops (0.75 to 1.3 for the posting), and towers, moat, pits and oil as the
// levels the placed pieces are worth.
struct CastleFactor {
    double walls = 1.0;
    double troops = 1.0;
    int towers = 0;
    double moat = 0.0, pits = 0.0, oil = 0.0;
};

class Battles {
public:
    explicit Battles(Game& g) : g_(g) {}

    // Luck: each side's strength is multiplied by a draw from this range.
    static constexpr double LUCK_LO = 0.85, LUCK_HI = 1.15;
    static constexpr double SEA_LANDING = 0.9;
    // Soldiers a militiaman is worth, and the share of a site's workers who fight.
    static constexpr double MILITIA_POWER = 0.8;
    static constexpr double SITE_MILITIA = 0.6;
    // A cell may be posted on up to this many rows beyond the building zone.
    static constexpr int POST_ROW_MAX = 24;

    BattleCtx battle_ctx(const BattleRecord& b);
    double comp_power(const Units& units, const std::string& fid, const Units& enemy);
    double def_power(const BattleRecord& b, const BattleCtx& ctx);
    CastleFactor castle_factor(const BattleRecord& b, const BattleCtx& ctx);
    static double post_score(const CastleLayout& lay, const std::vector<CastleGroup>& groups,
                             const Units& aunits);
    double battle_odds(const BattleRecord& b);
    BattleResult auto_battle(const BattleRecord& b);
    Var apply_battle(const BattleRecord& b, const BattleResult& r, bool commanded);
    static Units apply_losses(const Units& units, double frac);
    void remove_pending(const std::string& id);
    void resolve_pending();

    std::vector<CastleGroup> castle_troops(const std::string& sid, const Units* gar) const;
    SettlementCastle& castle_edit(const std::string& sid);
    std::string castle_place(const std::string& sid, double i, const Var& what);
    void castle_erase(const std::string& sid, double i);
    int castle_post(const std::string& sid, const std::string& u, double i, double n);
    void castle_unpost(const std::string& sid, double i);
    void castle_reset(const std::string& sid, bool all);
    void castle_tidy(const std::string& sid);

private:
    // Fills the summary's keys the outcome left out.
    static void complete(Var& sm, const BattleRecord& b, const BattleResult& r);

    Game& g_;
};

} // namespace zz
