#pragma once
// The map's tables, filled once from the map file, and the look-ups that read only them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/map_data.h"
#include "core/var.h"

namespace zz {

struct WorldMap {
    static constexpr double GRID_CELL = 48.0;

    IdMap<Region> MAP;
    IdMap<SettlementInfo> SET;
    IdMap<SiteInfo> SITES;
    std::vector<std::string> region_ids, settlement_ids, site_ids;
    Rect map_bounds;
    Var map_borders = Var::array(), map_ripples = Var::array(), map_foreign = Var::array(),
        map_labels = Var::array();
    Var map_lakes = Var::array(); // inland water drawn over the shires' land: name, poly, isles
    std::vector<Point> map_roads; // segments as pairs of points
    std::vector<Point> map_trees;
    std::vector<std::uint8_t> map_tree_kind;
    PlaceGrid place_grid; // settlements (map order), then sites and gold veins, by the cell of their position
    RoadGrid road_grid;   // road segments by the cell of their midpoint
    bool map_ok = false;  // the map file was read whole

    // Grows whenever place_grid changes, so look-ups over it can be kept.
    std::uint64_t place_grid_ver = 0;
    // Grows with every map read, so what is kept from the map's own tables can tell a new map.
    std::uint64_t map_reads = 0;
    // Ways over the land between two regions, by "from>to": they read only the neighbours in MAP,
    // so they are kept until the map is read again.
    mutable std::unordered_map<std::string, std::vector<std::string>> _land_ways;
    // Set while the map file is read elsewhere (off the main thread at start-up): whatever needs
    // the map first calls _need_map(), which waits for the reading and puts the map in place.
    std::function<void()> await_map;
    void _need_map() {
        if (!await_map) return;
        const auto put = std::move(await_map);
        await_map = nullptr;
        put();
    }

    // Reads and checks the map file and fills the members above; on any fault it logs which region
    // and key are wrong, leaves every member as it was and returns false.
    bool _load_map(const std::filesystem::path& file);

    // The grid cell of a point: each coordinate over GRID_CELL, rounded down.
    static GridCell _cell(const Point& p);
    // Every place filed in the cells the rectangle spans (so also some just outside it).
    std::vector<std::string> places_in_rect(const Rect& r) const;
    // Settlements and sites (gold veins included, outlaw camps not) at most radius from pos.
    std::vector<std::string> places_near(const Point& pos, double radius) const;
    // Calls f(id) for each place places_near would list, in the same order, until f returns false;
    // copies nothing.
    template <class F> void each_place_near(const Point& pos, double radius, F&& f) const {
        _each_place_near(
            pos, radius,
            [](void* c, const std::string& id) -> bool {
                return (*static_cast<std::remove_reference_t<F>*>(c))(id);
            },
            static_cast<void*>(&f));
    }
    void _each_place_near(const Point& pos, double radius, bool (*f)(void*, const std::string&),
                          void* ctx) const;
    // The region under pos, else a small region or island whose seat is near; "" at sea.
    std::string region_at(const Point& pos) const;
    // The nearest settlement strictly closer than max_dist; "" when none.
    std::string settlement_at(const Point& pos, double max_dist) const;
    bool is_site(const std::string& id) const { return SITES.contains(id); }
    // Files a place in the place grid (once) / takes it out again; for gold veins.
    void _grid_add(const std::string& id, const Point& pos, bool site = true);
    void _grid_remove(const std::string& id, const Point& pos);
};

} // namespace zz
