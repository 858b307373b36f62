#pragma once
// What battles leave behind: the outcome at a settlement, a site or in the field, the honour and
// texts each human lord gets from it, the battle reports; and the changes of hands that follow:
// a change of owner, a fallen lord, revolts, and the gold that sends an approaching host away.
#include <string>
#include <vector>

#include "core/goods.h"
#include "core/units.h"
#include "core/var.h"

namespace zz {

class Game;
struct Army;
struct BattleRecord;
struct BattleResult;
struct BattleCtx;
struct BattleReport;

class Outcomes {
public:
    explicit Outcomes(Game& g) : g_(g) {}

    // A raider's attack turns into a raid below this many men left (else by a coin toss).
    static constexpr int RAID_BELOW = 30;
    static constexpr double RAID_LO = 0.35, RAID_HI = 0.65;
    // The human lord's gold a raid takes: a share, at most a cap.
    static constexpr double GOLD_SHARE = 0.12, GOLD_MAX = 400.0;
    // A computer lord's pool loses this much of the drawn share.
    static constexpr double POOL_SHARE = 0.25;
    static constexpr double SITE_TAKE = 0.8, SITE_WORKERS_LEFT = 0.6;
    // Wall damage a battle must add before it counts.
    static constexpr double WALL_STEP = 0.03;
    // Field battles against fewer men are not remembered by the letters.
    static constexpr int NOTABLE_MEN = 20;
    static constexpr double FALLEN_HONOUR = 60.0;
    static constexpr std::size_t REPORTS_KEPT = 40;
    static constexpr double REBEL_PRICE = 3.0;

    // The outcomes; each returns the battle summary.
    Var town(const BattleRecord& b, const BattleResult& r);
    Var site(const BattleRecord& b, const BattleResult& r);
    Var field(const BattleRecord& b, const BattleResult& r);
    void battle_honour(const BattleRecord& b, const BattleResult& r, Var& sm, bool commanded);
    std::string town_logs(const BattleRecord& b, const BattleResult& r, Var& sm);
    std::string other_side_text(const BattleRecord& b, const Var& sm);
    void attack_opinion(const std::string& def, const std::string& mode, const std::string& place);
    Goods plunder(const std::string& sid, double lo, double hi);
    void damage_buildings(const std::string& sid, double chance, int most);
    std::string player_side(const BattleRecord& b) const;
    std::vector<std::string> battle_humans(const BattleRecord& b) const;
    std::string who(const std::string& fid) const;

    // Changes of hands.
    void change_owner(const std::string& sid, const std::string& owner, const Units& gar, bool peaceful);
    void lord_destroyed(const std::string& fid, const std::string& by);
    void drop_letters_of(const std::string& fid);
    void start_revolt(const std::string& sid);
    std::string appease_rebels(const std::string& aid);
    std::string pay_danegeld(const std::string& aid);
    int danegeld_cost(const std::string& aid) const;

    // Reports.
    void add_report(const BattleRecord& b, const BattleResult& r, const Var& sm, const BattleCtx& ctx,
                    bool commanded);
    Var report_battle(const BattleReport& rep) const;
    std::string report_tally(const BattleReport& rep) const;
    Army stub(const BattleRecord& b, const std::string& fid) const;

private:
    // The summary every outcome starts from.
    Var base(const BattleRecord& b, const BattleResult& r, const std::string& mode) const;
    // Defenders of a settlement who held it: the garrison's and the allies' shares by kind.
    void split_defenders(const std::string& sid, const Units& gar_before, const Units& allies_before,
                         const Units& left, const std::string& foe);
    // A deed of a human lord against an army marching on that lord's places: the army, else why not.
    std::string threat_check(const std::string& aid, bool rebels) const;

    Game& g_;
};

} // namespace zz
