#pragma once
// Resource sites and gold veins: output, stores, hauling, claiming and working sites, and the
// veins' lives from discovery to the day they vanish from the map.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/units.h"
#include "core/var.h"

namespace zz {

class Game;
struct Army;
struct SiteInfo;
struct SiteState;

class Sites {
public:
    explicit Sites(Game& g) : g_(g) {}

    // People that must stay behind in a settlement that sends workers.
    static constexpr int KEEP_PEOPLE = 6;
    // Seconds to mend one haul cart lost on the road.
    static constexpr double MEND_TIME = 180.0;
    static constexpr double HAUL_TRIP_MIN = 10.0;
    // Veins: how many live at once, how long an unclaimed one lasts, how long a spent one lingers.
    static constexpr int VEIN_MAX = 4;
    static constexpr double VEIN_UNCLAIMED = 7200.0;
    static constexpr double VEIN_LINGER = 20.0;
    static constexpr double VEIN_NAME_RANGE = 60.0;
    static constexpr double VEIN_CLEAR = 6.5;
    static constexpr int VEIN_SPOT_TRIES = 60;

    // Output, stores and hauling.
    std::string site_res(const std::string& oid) const;
    double site_rate(const std::string& oid) const;
    double site_store_total(const std::string& oid) const;
    double site_cap(const std::string& oid) const;
    int site_carts_free(const std::string& oid) const;
    double site_haul_rate(const std::string& oid) const;
    void tick(double w);
    void dispatch_haul(const std::string& oid, const std::string& home, double capc);

    // Claiming and working.
    bool in_reach(const std::string& src, const std::string& oid) const;
    std::string claim_check(const std::string& src, const std::string& oid) const;
    std::string claim_site(const std::string& src, const std::string& oid, double workers, const Var& units);
    std::string send_workers(const std::string& src, const std::string& oid, double n);
    void recall_workers(const std::string& oid, double n);
    std::string upgrade_check(const std::string& oid) const;
    std::string upgrade_site(const std::string& oid);
    std::string set_carts(const std::string& oid, double n);
    void set_home(const std::string& oid, const std::string& sid);
    void abandon(const std::string& oid, bool any_owner);
    void take(const std::string& oid, const std::string& fid, const Units& units, double workers,
              const std::string& from);
    void lose(const std::string& oid);
    void arrive(const std::string& aid);

    // Gold veins.
    bool is_vein(const std::string& oid) const;
    double vein_left(const std::string& oid) const;
    bool vein_spent(const std::string& oid) const;
    Var veins_saved() const;
    void vein_register(const Var& v);
    void vein_unregister(const std::string& oid);
    void clear_veins();
    std::optional<Point> vein_spot(const std::string& rid);
    std::string spawn_vein(const std::string& near, bool quiet);
    void vein_worked_out(const std::string& oid);
    void veins_tick(double w);

    // A unit-count map of an order: known kinds, whole counts from 0; nullopt for anything else.
    static std::optional<Units> asked_units(const Var& v);
    // A whole count of an order from 0 to most; nullopt for anything else.
    static std::optional<int> asked_count(double n, double most);

private:
    // The settlement the site hauls to when it is still the owner's and standing; "" otherwise.
    std::string live_home(const SiteState& o) const;
    bool home_alive(const SiteState& o) const; // live_home(o) is not empty
    bool busy(const std::string& oid) const;
    double rate_of(const SiteState& s, const SiteInfo& info) const;
    static double store_total(const SiteState& s);
    // Whether the acting faction holds the site.
    bool mine(const std::string& oid) const;

    Game& g_;
    std::vector<std::string> ids_; // scratch list of the vein tick
    // Where the tick last found each site of the map's list in the records and in the map's table,
    // tried first on the next tick and confirmed by the id found there.
    struct Found {
        std::size_t o = SIZE_MAX, info = SIZE_MAX;
    };
    std::vector<Found> found_;
};

} // namespace zz
