// The cache audit: every cache rebuilt from the records and compared with what was kept.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

bool same_snap(const EconSnap& a, const EconSnap& b) {
    const auto near = [](double x, double y) { return std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(x)); };
    for (std::size_t i = 0; i < a.rate.v.size(); ++i)
        if (!near(a.rate.v[i], b.rate.v[i])) return false;
    return near(a.eat, b.eat) && near(a.upkeep, b.upkeep) && near(a.gold_upkeep, b.gold_upkeep) &&
           a.need == b.need && near(a.fill, b.fill) && near(a.hap_target, b.hap_target) &&
           a.starving == b.starving;
}

} // namespace

// Ownership lists, the humans by region, building statistics, the lords' room for goods, the ways
// over the land, the relations read, the settlements near a place and the human lords' economies
// must always match their records. Power, smithy and opinion values, and the computer lords'
// economies, are refreshed by the economy tick on purpose and are not compared. The caches kept are
// put back afterwards, so a run that audits itself goes on exactly as one that does not.
std::vector<std::string> Game::_audit_caches() const {
    // The rooms for goods kept are those after the settlements dirtied are read again, as every
    // reader of them has them.
    if (_plots_known) _mend_plots();
    const GameCaches kept = static_cast<const GameCaches&>(*this);
    const auto kept_ways = std::exchange(_land_ways, {});
    _invalidate();
    _owned_was.clear(); // built afresh, not taken back
    std::vector<std::string> faults;
    for (const auto& [fid, list] : kept._owned)
        if (kept._owned_exact ? list != settlements_of(fid) : sorted(list) != sorted(settlements_of(fid)))
            faults.push_back("settlements of " + fid);
    // Lists kept for taking back are taken back only when a build would make them exactly.
    if (!kept._owned_was.empty()) {
        _owned_was = kept._owned_was;
        const bool still = _owned_still();
        _owned_was.clear();
        if (still)
            for (const auto& [fid, list] : kept._owned_was)
                if (list != settlements_of(fid)) faults.push_back("settlement lists kept for " + fid);
    }
    for (const auto& [fid, list] : kept._owned_sites)
        if (sorted(list) != sorted(sites_of(fid))) faults.push_back("sites of " + fid);
    for (const auto& [rid, list] : kept._hreg)
        if (list != humans_in(rid)) faults.push_back("human lords in " + rid);
    for (const auto& [sid, bs] : kept._bs)
        if (!(bs == _bstats(sid))) faults.push_back("building levels of " + sid);
    for (const auto& [fid, cap] : kept._pool)
        if (cap != _pool_cap(fid)) faults.push_back("room for goods of " + fid);
    if (kept._plots_known) {
        _mend_plots();
        for (std::size_t i = 0; i < kept._plots.size() && i < _plots.size(); ++i) {
            const bool listed = kept._in_smithies[i] != 0;
            if (kept._plots[i].smithy != _plots[i].smithy || kept._plots[i].store != _plots[i].store ||
                (_plots[i].smithy > 0 && !listed))
                faults.push_back("plot levels of " + (S.begin() + static_cast<std::ptrdiff_t>(i))->first);
        }
    }
    for (const auto& [key, way] : kept_ways) {
        const std::size_t cut = key.find('>');
        if (cut == std::string::npos || way != free_land_path(key.substr(0, cut), key.substr(cut + 1)))
            faults.push_back("land way " + key);
    }
    kept._rel_memo.each([&](std::uint32_t i, std::uint32_t j, const RelMemo& m) {
        const std::string& a = kept._rel_memo.id_of(i);
        const std::string& b = kept._rel_memo.id_of(j);
        const std::string key = rel_key(a, b);
        const auto now = _rel_read(a, b, key);
        if (!now || now->s != m.s || now->until != m.until) faults.push_back("relation " + key);
    });
    for (const auto& [radius, lists] : kept._near_towns)
        for (const auto& [id, n] : lists)
            if (n.found && n.map == map_reads && n.ids != _towns_near_now(*this, n.pos, radius))
                faults.push_back("settlements near " + id);
    for (const auto& [sid, snap] : kept._econ) {
        auto it = S.find(sid);
        if (it == S.end() || !is_human(it->second.owner)) continue;
        if (auto at = kept._econ_at.find(sid); at == kept._econ_at.end() || at->second != clock) continue;
        if (!same_snap(snap, econ(sid))) faults.push_back("economy of " + sid);
    }
    // A cache the raiders took for one without their lists has none, and they hold nothing.
    if (ai && ai->_raiders_listless(kept._owned_builds, kept._owned.size()))
        for (const std::string_view rid : Defs::RAIDER_IDS)
            if (kept._owned.contains(rid) || !settlements_of(std::string(rid)).empty())
                faults.push_back("settlements of " + std::string(rid));
    if (ai)
        for (auto& f : ai->_audit_caches())
            faults.push_back(std::move(f));
    // Every member of the caches is mutable, so the kept ones can be put back even here.
    const_cast<GameCaches&>(static_cast<const GameCaches&>(*this)) = kept;
    _land_ways = kept_ways;
    return faults;
}

} // namespace zz
