// Goods, stores and payment. A human lord keeps gold in the faction's treasury and the other five
// goods in each settlement; every other faction keeps all six in one pool on its record. These are
// the only operations that change goods; amounts that are negative or not finite are refused.
#include <algorithm>
#include <cmath>

#include "core/game.h"

namespace zz {

namespace {

// A tier other than town, city or capital, an unknown one included, counts as a village.
int tier_base(std::string_view tier, int village, int town, int city, int capital) {
    if (tier == "town") return town;
    if (tier == "city") return city;
    if (tier == "capital") return capital;
    return village;
}

// A gain never lifts an amount above its cap, nor cuts one already above it.
double capped(double amount, double x, double cap, double floor) {
    // The upper bound is the larger of cap and the present amount. With cap 300, 280 plus 50 gives
    // 300, while 500 plus 50 stays 500 and 500 minus 50 gives 450. A loss stops at floor, which
    // must not exceed that upper bound.
    return std::clamp(amount + x, floor, std::max(cap, amount));
}

} // namespace

// Room for each good except gold in one settlement, 0 when either record is absent. A town with
// storehouse levels summing to 2 and keep 1 holds 600 + 600 + 60 = 1260.
int Game::store_cap(const std::string& sid) const {
    auto set = SET.find(sid);
    auto s = S.find(sid);
    if (set == SET.end() || s == S.end()) return 0;
    return tier_base(set->second.tier, 300, 600, 900, 1500) + 300 * sum_lvl(sid, "storehouse") +
           60 * s->second.keep;
}

double Game::pool_cap(const std::string& fid) const {
    // A storehouse changed since the settlements were last read drops the rooms kept.
    if (!_plots_known || !_plots_due.empty()) _mend_plots();
    if (auto it = _pool.find(fid); it != _pool.end()) return it->second;
    const double cap = _pool_cap(fid);
    // Kept under the faction's id, so later calls skip the walk over its settlements until the
    // entry is dropped.
    _pool.insert_or_assign(fid, cap);
    return cap;
}

// The uncached sum behind pool_cap. Three settlements with 4 storehouse levels between them give
// 1200 + 3 * 350 + 4 * 200 = 3050; a faction holding none still has 1200.
double Game::_pool_cap(const std::string& fid) const {
    double cap = 1200.0;
    for (const auto& sid : settlements_of(fid))
        cap += 350.0 + 200.0 * sum_lvl(sid, "storehouse");
    return cap;
}

// Only a human lord's treasury tech counts. Four settlements and tech level 2 give 2500 + 2000 +
// 1200 = 5700.
double Game::gold_cap(const std::string& fid) const {
    double cap = 2500.0 + 500.0 * static_cast<double>(settlements_of(fid).size());
    if (is_human(fid)) cap += 600.0 * _tech_of(fid, "treasury");
    return cap;
}

int Game::pop_cap(const std::string& sid) const {
    auto set = SET.find(sid);
    auto s = S.find(sid);
    if (set == SET.end() || s == S.end()) return 0;
    return _pop_cap(sid, set->second, s->second);
}

// Takes the records already found, so a caller holding them needs no second lookup. A city with
// keep 2 and house levels summing to 3 houses 60 + 16 + 30 = 106.
int Game::_pop_cap(const std::string& sid, const SettlementInfo& info, const Settlement& s) const {
    return tier_base(info.tier, 24, 40, 60, 100) + 8 * s.keep + 10 * sum_lvl(sid, "house");
}

// Reads the current profile, P(), whereas _tech_of reads the named faction's. Both give 0 for a
// tech not in the profile.
int Game::tech(std::string_view id) const {
    auto it = P().tech.find(std::string(id));
    return it == P().tech.end() ? 0 : it->second;
}

int Game::_tech_of(const std::string& fid, std::string_view id) const {
    const Profile& p = _pf(fid);
    auto it = p.tech.find(std::string(id));
    return it == p.tech.end() ? 0 : it->second;
}

// The reference returned for a missing record is to a static empty stock, so it stays valid after
// the call. For a human owner this is the settlement's own store, without the treasury's gold;
// stock_of picks the right place for gold.
const Stock& Game::stock(const std::string& sid) const {
    static const Stock none;
    auto s = S.find(sid);
    if (s == S.end()) return none;
    const std::string& owner = s->second.owner;
    if (is_human(owner)) return s->second.res;
    auto f = F.find(owner);
    return f == F.end() ? none : f->second.res;
}

double Game::stock_of(const std::string& sid, std::string_view good) const {
    auto s = S.find(sid);
    if (s == S.end()) return 0.0;
    const std::string& owner = s->second.owner;
    auto f = F.find(owner);
    if (good == "gold" || !is_human(owner)) return f == F.end() ? 0.0 : f->second.res.get(good);
    return s->second.res.get(good);
}

// As stock_of for each good, with the settlement and its owner looked up once.
bool Game::can_pay(const std::string& sid, const Goods& cost) const {
    if (!cost.valid_amount()) return false;
    auto s = S.find(sid);
    if (s == S.end()) return false;
    const std::string& owner = s->second.owner;
    auto f = F.find(owner);
    const bool human = is_human(owner);
    static const std::size_t kGold = static_cast<std::size_t>(Goods::index_of("gold"));
    for (std::size_t i = 0; i < Goods::N; ++i) {
        // Goods that cost nothing are skipped, so a missing faction record refuses only a cost
        // that would draw on it.
        if (!(cost[i] > 0)) continue;
        const double have = i == kGold || !human ? (f == F.end() ? 0.0 : f->second.res[i]) : s->second.res[i];
        // A shortfall of up to PAY_TOLERANCE is forgiven.
        if (have + PAY_TOLERANCE < cost[i]) return false;
    }
    return true;
}

// Does not test whether the stores cover the cost; callers ask can_pay first, as choose_event
// does.
bool Game::pay_at(const std::string& sid, const Goods& cost) {
    if (!cost.valid_amount()) return false;
    auto s = S.find(sid);
    if (s == S.end()) return false;
    const std::string& owner = s->second.owner;
    auto f = F.find(owner);
    if (is_human(owner)) {
        if (f != F.end()) Purse::of(f.value().res).gold() -= cost.gold();
        Goods& local = Purse::of(s.value().res);
        // Index 0 is gold, already taken from the treasury above, so the local goods start at 1.
        for (std::size_t i = 1; i < Goods::N; ++i)
            local[i] -= cost[i];
        _econ.erase(sid); // its own stores decide famine and the charcoal burners' wood
    } else if (f != F.end()) {
        Purse::of(f.value().res) -= cost;
    }
    return true;
}

bool Game::gain_at(const std::string& sid, const Goods& d) {
    if (!d.valid_amount()) return false;
    auto s = S.find(sid);
    if (s == S.end()) return false;
    const std::string owner = s->second.owner;
    auto f = F.find(owner);
    if (f != F.end() && d.gold() != 0) {
        Goods& pool = Purse::of(f.value().res);
        // Gold beyond the limit is lost, but a treasury already over it keeps what it has: at a
        // limit of 5700, 5650 plus 100 becomes 5700 and 6000 stays 6000.
        pool.gold() = std::min(pool.gold() + d.gold(), std::max(gold_cap(owner), pool.gold()));
    }
    if (is_human(owner)) {
        const double cap = store_cap(sid);
        Goods& local = Purse::of(s.value().res);
        for (std::size_t i = 1; i < Goods::N; ++i)
            if (d[i] != 0) local[i] = capped(local[i], d[i], cap, 0.0);
        _econ.erase(sid);
    } else if (f != F.end()) {
        const double cap = pool_cap(owner);
        Goods& pool = Purse::of(F.at(owner).res);
        for (std::size_t i = 1; i < Goods::N; ++i)
            if (d[i] != 0) pool[i] = capped(pool[i], d[i], cap, 0.0);
    }
    return true;
}

// Looks only at the faction's own record. For a human lord that makes it a test for gold, as
// promote_check uses it; costs in other goods belong with can_pay and a settlement.
bool Game::can_afford(const std::string& fid, const Goods& cost) const {
    if (!cost.valid_amount()) return false;
    auto f = F.find(fid);
    if (f == F.end()) return false;
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (cost[i] > 0 && f->second.res[i] + PAY_TOLERANCE < cost[i]) return false;
    return true;
}

// Takes the cost without checking the balance, so can_afford must have passed first.
bool Game::pay(const std::string& fid, const Goods& cost) {
    if (!cost.valid_amount()) return false;
    auto f = F.find(fid);
    if (f == F.end()) return false;
    Purse::of(f.value().res) -= cost;
    return true;
}

bool Game::gain(const std::string& fid, const Goods& d) {
    if (!d.valid_amount()) return false;
    auto f = F.find(fid);
    if (f == F.end()) return false;
    if (is_human(fid)) {
        Goods& treasury = Purse::of(f.value().res);
        if (d.gold() != 0)
            treasury.gold() = std::min(treasury.gold() + d.gold(), std::max(gold_cap(fid), treasury.gold()));
        Goods rest = d;
        // The gold is already credited; left in, gain_at would add it a second time.
        rest.gold() = 0;
        const std::string seat = _pf(fid).seat;
        auto s = S.find(seat);
        // Goods other than gold go to the lord's seat while the lord holds it; otherwise they are lost.
        if (!rest.empty() && s != S.end() && s->second.owner == fid && !s->second.ruin) gain_at(seat, rest);
        // True says the faction exists and the amount was valid, not that everything was stored.
        return true;
    }
    // A pool's gold is bounded by the treasury limit, as every other gain of gold is; its other
    // goods by the pool's room.
    const double gcap = gold_cap(fid), cap = pool_cap(fid);
    Goods& pool = Purse::of(F.at(fid).res);
    if (d.gold() != 0) pool.gold() = std::min(pool.gold() + d.gold(), std::max(gcap, pool.gold()));
    for (std::size_t i = 1; i < Goods::N; ++i)
        if (d[i] != 0) pool[i] = capped(pool[i], d[i], cap, 0.0);
    return true;
}

double Game::total_res(const std::string& fid, std::string_view good) const {
    auto f = F.find(fid);
    if (f == F.end()) return 0.0;
    if (good == "gold" || !is_human(fid)) return f->second.res.get(good);
    double sum = 0.0;
    // Each id listed for the faction must have a record in S.
    for (const auto& sid : settlements_of(fid))
        sum += S.at(sid).res.get(good);
    return sum;
}

// Gold comes from the current lord's treasury and the rest from the settlement's store, whoever
// owns it.
Goods Game::have_at(const std::string& sid) const {
    Goods g;
    if (auto f = F.find(me); f != F.end()) g.gold() = f->second.res.gold();
    if (auto s = S.find(sid); s != S.end())
        for (std::size_t i = 1; i < Goods::N; ++i)
            g[i] = s->second.res[i];
    return g;
}

// Takes the best amount of each good separately. Stores of 100 wood and 20 stone, and of 40 wood
// and 90 stone, give 100 and 90, though neither settlement could pay both; can_pay decides for a
// single one.
Goods Game::have_best(const std::vector<std::string>& sids) const {
    Goods g;
    if (auto f = F.find(me); f != F.end()) g.gold() = f->second.res.gold();
    for (const auto& sid : sids)
        if (auto s = S.find(sid); s != S.end())
            for (std::size_t i = 1; i < Goods::N; ++i)
                g[i] = std::max(g[i], s->second.res[i]);
    return g;
}

// Applies a signed change, so unlike gain_at it accepts a loss, which stops at 0: 3 less 5 leaves
// 0.
void Game::_net_at(const std::string& sid, std::size_t good, double x) {
    if (!std::isfinite(x) || x == 0 || good >= Goods::N) return;
    auto s = S.find(sid);
    if (s == S.end()) return;
    const std::string& owner = s->second.owner;
    auto f = F.find(owner);
    if (good == 0) {
        if (f == F.end()) return;
        Goods& pool = Purse::of(f.value().res);
        pool.gold() = capped(pool.gold(), x, gold_cap(owner), 0.0);
    } else if (is_human(owner)) {
        Goods& local = Purse::of(s.value().res);
        local[good] = capped(local[good], x, store_cap(sid), 0.0);
        _econ.erase(sid);
    } else if (f != F.end()) {
        const double cap = pool_cap(owner);
        Goods& pool = Purse::of(F.at(owner).res);
        pool[good] = capped(pool[good], x, cap, 0.0);
    }
}

// The same for all goods at once, finding the records and the cap a single time. A good whose
// change is not finite is skipped and the others still apply.
void Game::_net_at(const std::string& sid, const Goods& x) {
    auto s = S.find(sid);
    if (s == S.end()) return;
    const std::string& owner = s->second.owner;
    auto f = F.find(owner);
    if (f != F.end() && std::isfinite(x.gold()) && x.gold() != 0) {
        Goods& pool = Purse::of(f.value().res);
        pool.gold() = capped(pool.gold(), x.gold(), gold_cap(owner), 0.0);
    }
    Goods* store = nullptr;
    double cap = 0.0;
    if (is_human(owner)) {
        store = &Purse::of(s.value().res);
        cap = store_cap(sid);
        _econ.erase(sid);
    } else if (f != F.end()) {
        store = &Purse::of(f.value().res);
        cap = pool_cap(owner);
    }
    // No store is set when a non-human owner has no faction record, and the change is then
    // dropped.
    if (!store) return;
    for (std::size_t i = 1; i < Goods::N; ++i)
        if (std::isfinite(x[i]) && x[i] != 0) (*store)[i] = capped((*store)[i], x[i], cap, 0.0);
}

} // namespace zz
