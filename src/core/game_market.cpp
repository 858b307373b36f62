// The market: a human lord's settlement with a Market sells its local goods for gold and buys
// them with gold. Prices follow the good, the Market's level and the lord's haggling.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"

namespace zz {

namespace {

constexpr const char* kCannot = "That cannot be done.";

bool is_local(std::string_view k) {
    return std::find(Game::LOCAL_RES.begin(), Game::LOCAL_RES.end(), k) != Game::LOCAL_RES.end();
}

// An amount asked for: a whole number from 1 to TRADE_MAX.
bool valid_amount(double amt) {
    return std::isfinite(amt) && amt == std::floor(amt) && amt >= 1 && amt <= Game::TRADE_MAX;
}

Goods one_good(std::string_view k, double amt) {
    Goods g;
    g.set(k, amt);
    return g;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

double Game::sell_price(const std::string& sid, std::string_view k) const {
    const int m = lvl(sid, "market");
    const int h = tech("haggling");
    return RES_VALUE.get(k) * (0.45 + 0.04 * m) * (1.0 + 0.03 * h);
}

double Game::buy_price(const std::string& sid, std::string_view k) const {
    const int m = lvl(sid, "market");
    const int h = tech("haggling");
    // The floor on the spread keeps buying dearer than selling at the highest levels.
    return std::max(RES_VALUE.get(k) * (2.1 - 0.06 * m) * (1.0 - 0.03 * h), 1.2 * sell_price(sid, k));
}

std::string Game::sell_goods(const std::string& sid, const std::string& k, double amt) {
    if (_sent("sell_goods", sid, k, amt)) return _ans(std::string());
    if (!_acts_on(sid) || !is_human(actor()) || !valid_amount(amt)) return kCannot;
    if (lvl(sid, "market") <= 0) return "You need a Market here to sell goods.";
    if (!is_local(k)) return "The merchants do not deal in that.";
    amt = std::min(amt, stock_of(sid, k));
    if (!(amt > 0)) return "Nothing to sell.";

    const std::string owner = S.at(sid).owner;
    Goods gold;
    gold.gold() = amt * sell_price(sid, k);
    pay_at(sid, one_good(k, amt));
    gain(owner, gold); // above the treasury's cap the gold is lost
    play("coins");
    return "";
}

std::string Game::buy_goods(const std::string& sid, const std::string& k, double amt) {
    if (_sent("buy_goods", sid, k, amt)) return _ans(std::string());
    if (!_acts_on(sid) || !is_human(actor()) || !valid_amount(amt)) return kCannot;
    if (lvl(sid, "market") <= 0) return "You need a Market here to buy goods.";
    if (!is_local(k)) return "The merchants do not deal in that.";
    const double room = store_cap(sid) - stock_of(sid, k);
    if (room < 1) return "The stores here are full of " + lower(Defs::res_name(k)) + ".";
    const double price = buy_price(sid, k);
    // Whole units are paid for; room may leave a fraction.
    amt = std::min({amt, room, std::floor(stock_of(sid, "gold") / price)});
    if (!(amt >= 1)) return "Not enough gold.";

    const std::string owner = S.at(sid).owner;
    Goods gold;
    gold.gold() = amt * price;
    if (!can_afford(owner, gold)) return "Not enough gold.";
    pay(owner, gold);
    gain_at(sid, one_good(k, amt));
    _pf(owner).stats.bought += gold.gold();
    play("coins");
    region_changed.emit(sid);
    return "";
}

} // namespace zz
