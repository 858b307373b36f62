#pragma once
// Armies on the move: sending, recalling and spawning them, their march along way points, the
// warning to a threatened lord and what an army's errand comes to when it arrives.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/goods.h"
#include "core/traveller.h"
#include "core/units.h"
#include "core/var.h"

namespace zz {

class Game;
struct BattleRecord;
struct Route;

class Armies {
public:
    explicit Armies(Game& g) : g_(g) {}

    // Most men one order may ask for of a kind; a larger count is refused, not cut down.
    static constexpr double ASK_MAX = 1.0e6;
    // Seconds allied soldiers stand guard before the economy sends them home (single player).
    static constexpr double ALLIES_STAY = 1500.0;
    // A spawned raid from the sea starts this far beyond its region's anchorage.
    static constexpr double RAID_OFFSHORE = 90.0;
    // A raid overland starts this far from its target.
    static constexpr double RAID_SPOT = 30.0;
    static constexpr double RAID_LEG_MIN = 2.0;
    // Interception: how near the quarry must be to ride out, to be caught, how long a chase may
    // last and how much faster than a march the chasers ride.
    static constexpr double INTERCEPT_REACH = 160.0;
    static constexpr double CATCH_DIST = 5.0;
    static constexpr double CHASE_MAX = 300.0;
    static constexpr double CHASE_SPEED = 1.3;
    // The nearest place is sought in squares of these half-sides, doubling.
    static constexpr double NEAR_FIRST = 48.0, NEAR_LAST = 1536.0;

    std::string send_army(const std::string& fid, const std::string& src, const std::string& tgt,
                          const Var& units, bool by_sea, const std::string& mode, double workers);
    // What the windows and the gate refuse that the order itself sends: a way the routes do not
    // know, a voyage without a harbour, and online aid beyond its limits. "" when none.
    std::string send_check(const std::string& fid, const std::string& src, const std::string& tgt,
                           const std::string& mode, bool by_sea) const;
    static constexpr const char* NO_WAY = "The army could not find a way there.";
    // The way points an army sent by the order takes, and whether it sails; its legs for the men.
    Route way(const std::string& fid, const std::string& src, const std::string& tgt, const std::string& mode,
              bool by_sea) const;
    std::vector<double> legs_of(const std::string& fid, const std::string& src, const Route& r,
                                const Units& took) const;
    double speed_of(const std::string& fid, const Units& took) const;
    std::string march(const std::string& fid, const std::string& src, const std::string& tgt,
                      const Units& units, bool by_sea, const std::string& mode, int workers);
    std::string recall_check(const std::string& aid) const;
    std::string recall_army(const std::string& aid);
    std::string spawn_raid(const std::string& fid, const std::string& tgt, const Units& units, bool from_sea,
                           double time, const std::string& mode);
    void alert_incoming(const std::string& aid);
    double army_eta(const std::string& aid) const;
    bool army_at_sea(const std::string& aid) const;
    // The same for an army at hand (the map asks for each of thousands every frame).
    double eta(const Army& a) const;
    static bool at_sea(const Army& a);
    void tick(double dt);
    void called_off(const std::string& aid, const std::string& fid, const std::string& tgt);
    void arrive(const std::string& aid);
    void start_battle(BattleRecord b);

    // Going home, interception and the chase.
    void send_home(const Army& rec, const Units& units, const Goods& loot, int workers);
    void log_for(const std::string& h, const std::string& text, const std::string& kind,
                 const std::string& place);
    void toast_for(const std::string& h, const std::string& text, const std::string& kind);
    std::string nearest_place(const Point& p) const;
    std::string nearest_own_settlement(const std::string& fid, const Point& p) const;
    std::string intercept(const std::string& src, const std::string& tgt, const Var& units,
                          const std::string& fid);
    void chase(const std::string& aid, double dt);
    void ambush_hit(const std::string& aid, const std::string& cid);
    void intercept_hit(const std::string& aid, const std::string& qid);

    // Where a path record stands: its fixed position, else along its current leg.
    template <class R> static Point path_pos(const R& r) {
        if constexpr (requires { r.pos; }) {
            if (r.pos) return *r.pos;
        }
        if (r.pts.empty()) return Point{0.0, 0.0};
        const std::size_t seg = r.seg < 0 ? 0 : static_cast<std::size_t>(r.seg);
        if (seg >= r.legs.size() || seg + 1 >= r.pts.size()) return r.pts.back();
        const double leg = std::max(r.legs[seg], 0.001);
        double f = r.t / leg;
        f = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
        const Point& a = r.pts[seg];
        const Point& b = r.pts[seg + 1];
        return Point{a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f};
    }
    // Moves a path record on by dt game seconds; true once it has arrived.
    template <class R> static bool advance_path(R& r, double dt) {
        if (std::isfinite(dt) && dt > 0.0) r.t += dt;
        if (r.seg < 0) r.seg = 0;
        while (static_cast<std::size_t>(r.seg) < r.legs.size() && r.t >= r.legs[r.seg]) {
            r.t -= r.legs[r.seg];
            ++r.seg;
        }
        return static_cast<std::size_t>(r.seg) >= r.legs.size();
    }

private:
    // The army is gone from the map; its men and workers march home without loot.
    void turn_home(const Army& a, int workers);
    void arrive_home(const Army& a);
    void arrive_as_aid(const Army& a);

    Game& g_;
    std::vector<std::string> ids_, noted_; // scratch lists of the tick
};

} // namespace zz
