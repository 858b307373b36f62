#pragma once
// What the rules derive from the records and keep until the records change. Every member is
// mutable, so the checks and queries that fill them stay const.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/goods.h"
#include "core/ids.h"

namespace zz {

// Building statistics of one settlement: by building key, the highest and the summed plot levels.
// A settlement has a handful of kinds of building, so a short list searched in order is quicker
// than a table.
struct BuildStats {
    struct Row {
        std::string b;
        int max = 0, sum = 0;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    const Row* find(std::string_view b) const {
        for (const Row& r : rows)
            if (IdEq{}(r.b, b)) return &r;
        return nullptr;
    }
    bool operator==(const BuildStats&) const = default;
};

// What drives one settlement's economy, as the economy tick applies it and the screens show it.
// Rates are amounts per minute of game time.
struct EconSnap {
    Goods rate{{0.0, 1.0, 1.0, 0.0, 0.0, 0.0}}; // made: gold before pay, food, wood, stone, iron, coal
    double eat = 0.0;                           // food eaten by the people and the workers of its sites
    double upkeep = 0.0;                        // food eaten by the soldiers charged to it
    double gold_upkeep = 0.0;                   // gold paid to those soldiers
    double site_eat = 0.0;                      // the part of eat taken by the workers of its sites
    int need = 0;                               // workers its workplaces want
    double fill = 1.0;                          // share of them present, 0 to 1
    int variety = 0;                            // different food workplaces
    double prod_mult = 1.0;
    double hap_target = 50.0;                              // 0 to 100
    std::vector<std::pair<std::string, double>> hap_parts; // label, value; in the order shown
    bool starving = false;
};

struct WorldMap;

struct GameCaches {
    mutable IdMap<std::vector<std::string>> _owned, _owned_sites, _hreg;
    mutable std::uint64_t _owned_builds = 0; // grows with every build of _owned
    // The settlement lists as they stood when last dropped by a change of sites or a founding. The
    // next build takes them back whole when each is still exactly what a walk of the settlements
    // makes, and builds afresh otherwise; a load or new game drops them too.
    mutable IdMap<std::vector<std::string>> _owned_was;
    // Whether every settlement list is still in map order, exactly as a build makes it: a change
    // that appends out of that order clears it. A founding then keeps the lists, since a build
    // would make them again.
    mutable bool _owned_exact = false;
    // Set by a change of sites while the lists are exactly what a build makes, none of them empty:
    // they stay in place, and the next read takes them as a build would, without walking every
    // settlement to check. Any change of an owner before that read drops them as before.
    mutable bool _owned_kept = false;
    void _drop_owned() const {
        if (!_owned.empty()) _owned_was = std::move(_owned);
        _owned.clear();
        _owned_exact = false;
        _owned_kept = false;
    }
    // Whether the next read of a settlement list builds them or takes them back.
    bool _owned_due() const { return _owned.empty() || _owned_kept; }
    // Whether the lists, kept exact, are each what a build makes: none empty but the mark of a build.
    bool _owned_as_built() const;
    mutable std::unordered_map<std::string, EconSnap> _econ; // shared: callers only read a snapshot
    mutable std::unordered_map<std::string, BuildStats, IdHash, IdEq> _bs;
    mutable IdMap<double> _econ_at, _fp, _smithy, _op;
    // A computer lord's room for goods, by lord: it reads the lord's settlements and their plots,
    // so it goes whenever a settlement list or building statistics do.
    mutable IdMap<double> _pool;
    mutable IdMap<bool> _busy; // online: settlements with work in a queue or wounded
    // By each settlement's place in the settlements' table: the best level of its smithy and the
    // summed levels of its storehouses, what a lord's smithy bonus and room for goods read of each
    // of its plots. Kept while _plots_known; a settlement dirtied since waits in _plots_due and is
    // read again before the next use, and the room for goods goes only if a storehouse changed.
    struct PlotSums {
        int smithy = 0, store = 0;
    };
    mutable std::vector<PlotSums> _plots;
    mutable std::vector<std::size_t> _smithies; // places that have had a smithy since the last full read
    mutable std::vector<char> _in_smithies;
    mutable std::vector<std::string> _plots_due;
    mutable bool _plots_known = false;
    // Relations read, by pair: the standing as recorded (a truce with its end, read against the clock
    // each time), "war" where either side fights everyone. Pairs with a faction unknown are not kept.
    // Goes with every change of the relations and on load.
    struct RelMemo {
        std::string s;
        double until = 0.0;
    };
    // Each faction id read is given a number once, and a pair's memo is found by the two numbers: in
    // a square table for the first factions numbered, where emptying it is one step, in a map beyond.
    class RelMemos {
    public:
        static constexpr std::uint32_t NONE = UINT32_MAX;
        static constexpr std::uint32_t SQUARE = 64;

        // The number given to id, NONE if it has none yet. Read on every relation read, so the ids
        // sit in a small open table of their own, probed from their hash.
        std::uint32_t number(std::string_view id) const {
            if (slots_.empty()) return NONE;
            const std::size_t h = IdHash{}(id);
            for (std::size_t k = h & (slots_.size() - 1);; k = (k + 1) & (slots_.size() - 1)) {
                const Slot& s = slots_[k];
                if (s.n == NONE) return NONE;
                if (s.h == h && IdEq{}(ids_[s.n], id)) return s.n;
            }
        }
        std::uint32_t add(const std::string& id);
        const std::string& id_of(std::uint32_t n) const { return ids_[n]; }
        const RelMemo* find(std::uint32_t i, std::uint32_t j) const {
            if (i > j) std::swap(i, j);
            if (j < SQUARE) {
                if (square_.empty()) return nullptr;
                const Cell& c = square_[i * SQUARE + j];
                return c.gen == gen_ ? &c.m : nullptr;
            }
            auto it = far_.find(pair_key(i, j));
            return it == far_.end() ? nullptr : &it->second;
        }
        RelMemo& put(std::uint32_t i, std::uint32_t j, RelMemo m);
        void clear();
        // Calls f(number, number, memo) for every pair kept.
        template <class F> void each(F&& f) const {
            for (std::size_t k = 0; k < square_.size(); ++k)
                if (square_[k].gen == gen_)
                    f(static_cast<std::uint32_t>(k / SQUARE), static_cast<std::uint32_t>(k % SQUARE),
                      square_[k].m);
            for (const auto& [key, m] : far_)
                f(static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key & 0xffffffffu), m);
        }

    private:
        struct Cell {
            RelMemo m;
            std::uint32_t gen = 0;
        };
        static std::uint64_t pair_key(std::uint32_t i, std::uint32_t j) {
            return (static_cast<std::uint64_t>(i) << 32) | j;
        }
        struct Slot {
            std::size_t h = 0;
            std::uint32_t n = NONE;
        };
        std::vector<Slot> slots_; // a power of two, never more than half full
        std::vector<std::string> ids_;
        std::vector<Cell> square_; // SQUARE by SQUARE once used; a cell counts when its gen is gen_
        std::uint32_t gen_ = 1;
        std::unordered_map<std::uint64_t, RelMemo> far_;
    };
    mutable RelMemos _rel_memo;
    // The settlements the place grid files within a radius of a place, in the order a walk of the
    // grid meets them: map data, by radius and place. Settlements are filed only when a map is
    // loaded (sites and veins come and go, and leave the settlements' order as it was), so a list
    // stands while the map's tables and the place's position do, as the map's own tables stand over
    // a load of a save on the same map; the map read it was found on is kept with it to tell.
    struct NearTowns {
        bool found = false;
        std::uint64_t map = 0;
        Point pos{};
        std::vector<std::string> ids;
        // Where each id was last found in the settlements' table, by its place in the table's
        // order; a reader takes a place only after seeing the id there, and mends it otherwise.
        mutable std::vector<std::size_t> at;
    };
    mutable std::vector<std::pair<double, std::unordered_map<std::string, NearTowns, IdHash, IdEq>>>
        _near_towns;
    const std::vector<std::string>& _towns_near(const WorldMap& m, const std::string& id, const Point& pos,
                                                double radius) const {
        return _near_entry(m, id, pos, radius).ids;
    }
    const NearTowns& _near_entry(const WorldMap& m, const std::string& id, const Point& pos,
                                 double radius) const;
    static std::vector<std::string> _towns_near_now(const WorldMap& m, const Point& pos, double radius);
    mutable bool _busy_scan = true;

    // Drops every cache; the next reads rebuild them.
    void _invalidate() const;
    // Drops what one settlement's records feed.
    void _dirty(const std::string& sid) const;
    // As _dirty, for a change that leaves the settlement's plots as they were (its men, people or
    // goods): the building statistics read only the plots and stand.
    void _dirty_stock(const std::string& sid) const { _econ.erase(sid); }
    // Drops what a change of the resource sites feeds: every cache but the human lords by region
    // and the building statistics, which read only the settlements.
    void _sites_changed() const;
    // Drops what a village founded on a ruin feeds; the other settlements' building statistics stand.
    void _founded(const std::string& sid, bool human) const;
};

} // namespace zz
