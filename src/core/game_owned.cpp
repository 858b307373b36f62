// Ownership caches and the small questions nearly every rule asks of a place.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/wilds.h"

namespace zz {

namespace {
// Handed out by reference for an owner with no list, so it has to outlive every caller.
const std::vector<std::string> kNone;
constexpr const char* kBuilt = "#"; // present in a built cache, so a built cache is never empty
} // namespace

// Whether the lists last dropped are still exactly those a build would make now: every settlement,
// in map order, the next of its owner's list, and every list walked to its end.
bool Game::_owned_still() const {
    // How many settlements have been matched so far in each old list, by the list's position. With
    // A holding s1 and s3 and B holding s2, a walk over s1, s2, s3 must meet A[0], B[0], then
    // A[1].
    std::vector<std::size_t> seen(_owned_was.size(), 0);
    const std::string* last = nullptr;
    std::size_t at = 0;
    const std::vector<std::string>* list = nullptr;
    for (const auto& [sid, s] : S) {
        if (s.ruin) continue;
        if (!last || !IdEq{}(s.owner, *last)) {
            auto it = _owned_was.find(s.owner);
            // An owner without an old list has gained a first settlement since. An owner named
            // like the marker is refused too, as its list could not be told from the marker's.
            if (it == _owned_was.end() || s.owner == kBuilt) return false;
            at = static_cast<std::size_t>(it - _owned_was.begin());
            list = &it->second;
            last = &s.owner;
        }
        const std::size_t k = seen[at]++;
        // The length is tested first, because an owner who gained a settlement runs past the end
        // of the old list.
        if (k >= list->size() || !IdEq{}((*list)[k], sid)) return false;
    }
    std::size_t k = 0;
    // The walk above cannot notice entries left over, so the counts are compared here. A lord's
    // empty list also fails, since a build makes a list only when it has a settlement to put in.
    for (auto it = _owned_was.begin(); it != _owned_was.end(); ++it, ++k)
        if (it->first == kBuilt ? !it->second.empty() : (seen[k] == 0 || seen[k] != it->second.size()))
            return false;
    return _owned_was.contains(kBuilt);
}

// A list emptied by _move_owned stays in the map, where a fresh build would have none, so being in
// map order is not enough: the marker must be empty and every other list must not be.
bool GameCaches::_owned_as_built() const {
    if (!_owned_exact || !_owned.contains(kBuilt)) return false;
    return std::all_of(_owned.begin(), _owned.end(),
                       [](const auto& kv) { return (kv.first == kBuilt) == kv.second.empty(); });
}

// The reference points into the cache, so a caller must not hold it across anything that moves a
// settlement or drops the lists.
const std::vector<std::string>& Game::settlements_of(const std::string& fid) const {
    // Lists marked as kept are taken back into use as they are, and the build counter still goes
    // up as it would for a rebuild.
    if (_owned_kept) {
        _owned_kept = false;
        ++_owned_builds;
    }
    // Before building anew, the lists last dropped are compared with the settlements and taken
    // back if they still agree. Otherwise they are thrown away and the build below runs.
    if (_owned.empty() && !_owned_was.empty()) {
        if (_owned_still()) {
            _owned = std::move(_owned_was); // leaves the lists dropped empty
            ++_owned_builds;
            _owned_exact = true;
        } else {
            _owned_was.clear();
        }
    }
    if (_owned.empty()) {
        // The marker goes in before the walk, so a world where every settlement is a ruin still
        // leaves a non-empty cache and is not walked again at each call.
        _owned[kBuilt];
        ++_owned_builds;
        // S holds the settlements in map order (a new game makes them so, a load keeps it). Neighbours
        // in it mostly share a lord, so the last list filled is tried before a look-up; the lists
        // stay put while others are added.
        const std::string* last = nullptr;
        std::vector<std::string>* list = nullptr;
        for (const auto& [sid, s] : S) {
            if (s.ruin) continue;
            if (!last || !IdEq{}(s.owner, *last)) {
                list = &_owned[s.owner];
                last = &s.owner;
            }
            list->push_back(sid);
        }
        _owned_exact = true;
    }
    auto it = _owned.find(fid);
    return it == _owned.end() ? kNone : it->second;
}

// Mends the lists in place when a settlement changes hands, sparing a full rebuild. The human-only
// cache is cleared just when a human lord gains or loses by it, the pool every time.
void Game::_move_owned(const std::string& sid, const std::string& old_owner, const std::string& new_owner) {
    if (is_human(old_owner) || is_human(new_owner)) _hreg.clear();
    _pool.clear();
    if (_owned_kept) _drop_owned();
    // With nothing built there is nothing to mend; the next settlements_of reads the owners from
    // S.
    if (_owned.empty()) return;
    // The removal comes before the ruin test, so a place that has become a ruin leaves its old
    // lord's list and joins no other.
    if (auto it = _owned.find(old_owner); it != _owned.end()) std::erase(it.value(), sid);
    if (is_ruin(sid)) return;
    auto& list = _owned[new_owner];
    if (std::find(list.begin(), list.end(), sid) != list.end()) return;
    // The newcomer goes at the end, which keeps map order only if the last entry stands earlier in
    // the map. After an entry at index 7, adding index 9 keeps the lists exact, while adding index
    // 4 does not.
    if (_owned_exact && !list.empty() && _map_index(list.back()) > _map_index(sid)) _owned_exact = false;
    list.push_back(sid);
}

// An unknown id gets S.size(), one past the last real index, so it sorts after every settlement.
std::size_t Game::_map_index(const std::string& sid) const {
    auto it = S.find(sid);
    return it == S.end() ? S.size() : static_cast<std::size_t>(it - S.begin());
}

void Game::_owned_found(const std::string& sid) {
    // Inserting by map index makes sense only in lists that are in map order, so inexact, unbuilt
    // or kept lists are left alone.
    if (!_owned_exact || _owned.empty() || _owned_kept) return;
    auto it = S.find(sid);
    if (it == S.end() || it->second.ruin) return;
    // Its place in its lord's list is the one a walk of the settlements in map order gives it.
    auto& list = _owned[it->second.owner];
    if (std::find(list.begin(), list.end(), sid) != list.end()) return;
    const std::size_t at = static_cast<std::size_t>(it - S.begin());
    // The first entry that stands later in the map: with indices 2, 5 and 9 in the list, a place
    // at 6 goes in before 9. If none is later, it goes at the end.
    auto pos =
        std::find_if(list.begin(), list.end(), [&](const std::string& x) { return _map_index(x) > at; });
    list.insert(pos, sid);
    ++_owned_builds;
}

const std::vector<std::string>& Game::sites_of(const std::string& fid) const {
    if (_owned_sites.empty()) {
        _owned_sites[kBuilt];
        // Each id hashed once for the camps and the sites; runs of one owner share a list, as
        // the settlements' lists do.
        const std::string* last = nullptr;
        std::vector<std::string>* list = nullptr;
        for (const auto& oid : site_ids) {
            const std::size_t h = IdHash{}(oid);
            // Camps are left out even when they have an entry in O, so no owner's list holds one.
            if (wilds->camps.count(oid, h) != 0) continue;
            auto it = O.find(oid, h);
            if (it == O.end()) continue;
            if (!last || !IdEq{}(it->second.owner, *last)) {
                list = &_owned_sites[it->second.owner];
                last = &it->second.owner;
            }
            list->push_back(oid);
        }
    }
    auto it = _owned_sites.find(fid);
    return it == _owned_sites.end() ? kNone : it->second;
}

// An unknown id is not a ruin, so false does not prove that the settlement exists.
bool Game::is_ruin(const std::string& sid) const {
    auto it = S.find(sid);
    return it != S.end() && it->second.ruin;
}

// The tables of places all hash ids alike, so a place is hashed once for every table it is sought in.
Point Game::place_pos(const std::string& id) const {
    const std::size_t h = IdHash{}(id);
    if (auto it = SITES.find(id, h); it != SITES.end()) return it->second.pos;
    if (auto it = SET.find(id, h); it != SET.end()) return it->second.pos;
    return wilds->lost_pos(id);
}

std::string Game::place_region(const std::string& id) const {
    const std::size_t h = IdHash{}(id);
    if (auto it = SITES.find(id, h); it != SITES.end()) return it->second.region;
    if (auto it = SET.find(id, h); it != SET.end()) return it->second.region;
    // Only ids the wilds know: an id never seen has no region, so no route leads to it.
    return wilds->is_find(id) || wilds->gone.contains(id) ? wilds->lost_region(id) : "";
}

// Being in SITES decides the table: a site with no entry in O has no owner, and S is not asked. A
// ruin still answers with its stored owner, though settlements_of leaves it out.
std::string Game::place_owner(const std::string& id) const {
    const std::size_t h = IdHash{}(id);
    if (SITES.count(id, h) != 0) {
        auto it = O.find(id, h);
        return it == O.end() ? "" : it->second.owner;
    }
    auto it = S.find(id, h);
    return it == S.end() ? "" : it->second.owner;
}

Units& Game::place_gar(const std::string& id) {
    const std::size_t h = IdHash{}(id);
    if (SITES.count(id, h) != 0) {
        if (auto it = O.find(id, h); it != O.end()) return it.value().gar;
    } else if (auto it = S.find(id, h); it != S.end()) {
        return it.value().gar;
    }
    // An id without a garrison gets this shared scratch, emptied each time. Units put in it belong
    // to no place and vanish at the next such call, and two references obtained this way are the
    // same object.
    scratch_gar_.clear();
    return scratch_gar_;
}

const Units& Game::place_gar(const std::string& id) const {
    static const Units none;
    const std::size_t h = IdHash{}(id);
    if (SITES.count(id, h) != 0) {
        if (auto it = O.find(id, h); it != O.end()) return it->second.gar;
    } else if (auto it = S.find(id, h); it != S.end()) {
        return it->second.gar;
    }
    return none;
}

std::string Game::place_name(const std::string& id) const {
    if (auto it = SITES.find(id); it != SITES.end()) return it->second.name;
    if (S.contains(id) || SET.contains(id)) return sname(id);
    return wilds->lost_name(id);
}

std::string Game::owner_of(const std::string& sid) const {
    auto it = S.find(sid);
    return it == S.end() ? "" : it->second.owner;
}

// Returns ids of main settlements, not region ids; a caller that wants the region looks it up in
// SET, as opinion_parts does.
std::vector<std::string> Game::regions_of(const std::string& fid) const {
    std::vector<std::string> out;
    for (const auto& sid : settlements_of(fid))
        if (auto it = SET.find(sid); it != SET.end() && it->second.main) out.push_back(sid);
    return out;
}

// The profile's seat is used while it stands and is still held by the current lord. Failing that,
// the most populous settlement is taken, or an empty string if there is none.
std::string Game::trade_town() const {
    const std::string& seat = P().seat;
    if (auto it = S.find(seat); it != S.end() && it->second.owner == me && !it->second.ruin) return seat;
    std::string best;
    // Starts below zero so that a settlement with no people can still be chosen. The strict
    // comparison keeps the earlier one on a tie.
    double most = -1.0;
    for (const auto& sid : settlements_of(me)) {
        const double pop = S.at(sid).pop;
        if (pop > most) {
            most = pop;
            best = sid;
        }
    }
    return best;
}

double Game::vision_of(const std::string& id) const {
    const std::size_t h = IdHash{}(id);
    if (SITES.count(id, h) != 0) return 45.0;
    auto it = S.find(id, h);
    if (it == S.end()) return VISION;
    return vision_of(it->second);
}

double Game::vision_of(const Settlement& s) const {
    // Two towers and a keep at 3 add 16 and 12, so such a place sees 28 further than VISION.
    return VISION + 8.0 * s.towers + 4.0 * s.keep;
}

int Game::place_tier(const std::string& sid) const {
    auto it = S.find(sid);
    if (it == S.end()) return 0;
    const Settlement& s = it->second;
    long long score = 4LL * s.keep + 3LL * s.walls + s.towers;
    // A free plot stands at level 0; another lord's plots seen online carry their levels alone.
    for (const auto& plot : s.slots)
        score += plot.l;
    // A score of 0 would put -1 under the root, hence the floor. Keep 3, walls 2, tower 1 and plot
    // levels adding to 10 give 29, and the root of 28 times 1.4 is 7.4, so tier 7. The cap of 19
    // is reached at a score of 186.
    const double v = std::sqrt(static_cast<double>(std::max<long long>(score - 1, 0))) * 1.4;
    return std::clamp(static_cast<int>(v), 0, 19);
}

// A cached entry is returned without a look at the plots, so whatever changes them must also drop
// the entry from _bs, or lvl and sum_lvl go on giving old levels.
const BuildStats& Game::_bstats(const std::string& sid) const {
    if (auto it = _bs.find(sid); it != _bs.end()) return it->second;
    BuildStats st;
    if (auto it = S.find(sid); it != S.end()) {
        // A row for each kind at most, so the rows never grow past the plots.
        st.rows.reserve(it->second.slots.size());
        for (const auto& plot : it->second.slots) {
            if (plot.free()) continue;
            auto row = std::find_if(st.rows.begin(), st.rows.end(),
                                    [&](const auto& r) { return IdEq{}(r.b, plot.b); });
            if (row == st.rows.end()) row = st.rows.insert(row, BuildStats::Row{plot.b});
            // Two plots of one kind at levels 2 and 3 make one row with sum 5 and max 3.
            row->sum += plot.l;
            if (plot.l > 0) row->max = std::max(row->max, plot.l);
        }
    }
    return _bs.insert_or_assign(sid, std::move(st)).first->second;
}

void Game::_mend_plots() const {
    // Smithies count by the best one and storehouses by their total: levels 2 and 4 give 4 for
    // smithies but 6 for storehouses.
    const auto sums = [](const Settlement& s) {
        PlotSums p;
        for (const auto& plot : s.slots) {
            if (IdEq{}(plot.b, "smithy"))
                p.smithy = std::max(p.smithy, plot.l);
            else if (IdEq{}(plot.b, "storehouse"))
                p.store += plot.l;
        }
        return p;
    };
    // The tables are indexed by position in S, so a changed number of settlements may have shifted
    // every index and calls for a full pass. Otherwise only the places in _plots_due are read
    // again.
    if (!_plots_known || _plots.size() != S.size()) {
        _plots.assign(S.size(), PlotSums{});
        _in_smithies.assign(S.size(), 0);
        _smithies.clear();
        std::size_t i = 0;
        for (const auto& [sid, s] : S) {
            _plots[i] = sums(s);
            if (_plots[i].smithy > 0) {
                _smithies.push_back(i);
                _in_smithies[i] = 1;
            }
            ++i;
        }
        _plots_due.clear();
        _plots_known = true;
        return;
    }
    bool stores = false;
    for (const auto& sid : _plots_due) {
        const auto it = S.find(sid);
        if (it == S.end()) continue;
        const std::size_t i = static_cast<std::size_t>(it - S.begin());
        const PlotSums now = sums(it->second);
        // Compared before _plots[i] is overwritten below, as the old total is needed to see
        // whether storage changed.
        stores = stores || now.store != _plots[i].store;
        // The mark keeps an index from being listed twice. It is not taken back when a smithy
        // goes, so until the next full pass an index in _smithies does not prove that a smithy
        // stands there.
        if (now.smithy > 0 && !_in_smithies[i]) {
            _smithies.push_back(i);
            _in_smithies[i] = 1;
        }
        _plots[i] = now;
    }
    _plots_due.clear();
    // Only a changed storehouse total clears the pool; a change in smithies alone leaves it.
    if (stores) _pool.clear();
}

// Gives a pointer rather than a number so that a fixed work at level 0 differs from a key that is
// not a fixed work, for which lvl goes on to the plots.
static const int* fixed_field(const Settlement& s, std::string_view key) {
    if (key == "keep") return &s.keep;
    if (key == "walls") return &s.walls;
    if (key == "towers") return &s.towers;
    if (key == "moat") return &s.moat;
    if (key == "pits") return &s.pits;
    if (key == "oil") return &s.oil;
    return nullptr;
}

int Game::lvl(const std::string& sid, std::string_view key) const {
    auto it = S.find(sid);
    if (it == S.end()) return 0;
    if (const int* f = fixed_field(it->second, key)) return *f;
    const BuildStats::Row* r = _bstats(sid).find(key);
    return r ? r->max : 0;
}

// Reads the plots alone, so "keep" or "walls", which lvl takes from the settlement's own fields,
// are not found here by those fields.
int Game::sum_lvl(const std::string& sid, std::string_view key) const {
    const BuildStats::Row* r = _bstats(sid).find(key);
    return r ? r->sum : 0;
}

// An unknown key or a building that is not unique may be repeated anywhere; a unique one only if
// it is also marked as many and the place belongs to a human.
bool Game::can_have_many(const std::string& sid, std::string_view key) const {
    const Defs::BuildingDef* b = Defs::building(key);
    if (!b || !b->is_unique()) return true;
    return b->is_many() && is_human(owner_of(sid));
}

int Game::count_of(const std::string& sid, std::string_view key) const {
    auto it = S.find(sid);
    if (it == S.end()) return 0;
    const Settlement& s = it->second;
    int n = 0;
    // Marks plots already counted, so an upgrade queued on a standing building is not counted
    // again. With the kind on plots 0 and 3 and jobs for plots 3 and 5 of eight, the count is 3.
    std::vector<bool> counted(s.slots.size(), false);
    for (std::size_t i = 0; i < s.slots.size(); ++i)
        if (s.slots[i].b == key) {
            counted[i] = true;
            ++n;
        }
    for (const auto& job : s.bq) {
        if (job.k != "slot" || job.b != key) continue;
        // A job whose index lies outside the plots cannot be matched to one, so it is counted by
        // itself.
        if (job.i >= 0 && static_cast<std::size_t>(job.i) < counted.size()) {
            if (counted[static_cast<std::size_t>(job.i)]) continue;
            counted[static_cast<std::size_t>(job.i)] = true;
        }
        ++n;
    }
    return n;
}

double Game::train_speed(const std::string& sid, std::string_view key) const {
    // The sum covers buildings on plots, and lvl covers the fixed works that sum_lvl does not
    // read. Plots at levels 2 and 3 give 1 + 0.06 × 5 = 1.3.
    return 1.0 + 0.06 * std::max(lvl(sid, key), sum_lvl(sid, key));
}

} // namespace zz
