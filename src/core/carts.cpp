// Carts on the road: sending goods, the danger of robbers, losses, turning back and delivery.
#include "core/carts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/armies.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "core/sites.h"
#include "core/text_fmt.h"
#include "sim/wilds.h"

namespace zz {

namespace {

// The answer for orders that are malformed or not the actor's to give. Refusals a player can act
// on, such as too few carts or goods, have their own texts in send, where an empty string means
// success.
constexpr const char* kCannot = "That cannot be done.";

// An id that is not in the faction table counts as no lord, so an empty receiver id can be tested
// here without a check first.
bool is_lord(const Game& g, const std::string& fid) {
    auto f = g.F.find(fid);
    return f != g.F.end() && f->second.kind == "lord";
}

// A load asked for: goods keys of the list (gold too for a faction other than a human lord, which
// pays from its pool), finite amounts from 0 up to a market order's limit.
std::optional<Goods> asked_goods(const Var& v, bool gold) {
    if (!v.is_object()) return std::nullopt;
    Goods g;
    for (const auto& [k, n] : v.items()) {
        const bool local = std::find(GameRules::LOCAL_RES.begin(), GameRules::LOCAL_RES.end(), k) !=
                           GameRules::LOCAL_RES.end();
        if (!(local || (gold && k == "gold")) || !n.is_number()) return std::nullopt;
        const double a = n.get<double>();
        // One bad entry refuses the whole load instead of being skipped. The finite test is needed
        // because a NaN would pass both comparisons after it. Zero is accepted here, and send
        // turns away a load whose total is zero.
        if (!std::isfinite(a) || a < 0.0 || a > GameRules::TRADE_MAX) return std::nullopt;
        g.set(k, a);
    }
    return g;
}

// Sums amounts of different goods as if they took equal room, gold included. The number of carts a
// load needs rests on this sum.
double goods_total(const Goods& g) {
    double t = 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        t += g[i];
    return t;
}

// Removes a convoy in constant time: the last convoy takes its place in the table's order, where an
// ordered erase would move every convoy after it.
void drop(Game& g, const std::string& cid) {
    const std::string id = cid; // the caller's text may be the key itself
    // The order of the table changes here, so this must not be called while walking g.C; tick
    // gathers ids first for that reason.
    g.C.unordered_erase(id);
}

// Someone standing at a place, for the march home of an escort.
Army stub_at(const std::string& owner, const std::string& from, const Point& pos) {
    Army a;
    a.owner = owner;
    a.from = from;
    a.pos = pos;
    return a;
}

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

void Game::_carts(double dt) {
    carts->tick(dt);
}
double Game::cart_capacity(const std::string& fid) const {
    return carts->capacity(fid);
}
int Game::carts_total(const std::string& sid) const {
    return carts->total(sid);
}
int Game::carts_out(const std::string& sid) const {
    return carts->out(sid);
}
int Game::carts_assigned(const std::string& sid) const {
    return carts->assigned(sid);
}
int Game::carts_free(const std::string& sid) const {
    return carts->free(sid);
}
Route Game::cart_route(const std::string& fid, const std::string& src, const std::string& dst) const {
    return carts->route(fid, src, dst);
}
std::string Game::send_carts(const std::string& src, const std::string& dst, const Var& goods,
                             const Var& escort, const std::string& kind) {
    return carts->send(src, dst, goods, escort, kind);
}
Point Game::cart_pos(const std::string& cid) const {
    auto it = C.find(cid);
    // An unknown id gives the origin, which is also a valid point, so a caller who must tell the
    // two apart has to check the table itself.
    return it == C.end() ? Point{0.0, 0.0} : Armies::path_pos(it->second);
}
double Game::cart_eta(const std::string& cid) const {
    return carts->eta(cid);
}
void Game::_cart_danger(const std::string& cid) {
    carts->danger(cid);
}
void Game::_cart_lost(const std::string& cid) {
    carts->lost(cid);
}
void Game::_turn_back(Cart& c) {
    carts->turn_back(c);
}
void Game::_cart_arrive(const std::string& cid) {
    carts->arrive(cid);
}

// --- capacities and routes -------------------------------------------------------------------------

double Carts::capacity(const std::string& fid) const {
    // A human lord with cart_cap at 2 gets 60 + 30 * 2 = 120 per cart, which is what every other
    // faction has from the start.
    return g_.is_human(fid) ? 60.0 + 30.0 * g_._tech_of(fid, "cart_cap") : 120.0;
}

int Carts::total(const std::string& sid) const {
    // One cart without a market and two more for each level, so a level 3 market gives 7.
    return 1 + 2 * g_.lvl(sid, "market");
}

// Counts by place of departure, and convoys on the way home still count. A haul convoy has a
// site's id in from, so it is not found under a settlement; assigned covers the carts of sites
// instead.
int Carts::out(const std::string& sid) const {
    int n = 0;
    for (const auto& [id, c] : g_.C)
        if (c.from == sid) n += c.n;
    return n;
}

int Carts::assigned(const std::string& sid) const {
    auto s = g_.S.find(sid);
    if (s == g_.S.end()) return 0;
    int n = 0;
    // Goes through the present owner's sites, so a site that names this settlement as home but
    // belongs to someone else takes no carts from it.
    for (const auto& oid : g_.sites_of(s->second.owner))
        if (auto o = g_.O.find(oid); o != g_.O.end() && o->second.home == sid) n += o->second.carts;
    return n;
}

int Carts::free(const std::string& sid) const {
    auto s = g_.S.find(sid);
    if (s == g_.S.end()) return 0;
    // A cart partly mended is still unusable: 2.3 broken carts take 3 away. The result is held at
    // 0 because losing a market level can leave more carts in use than the total.
    const int broken = static_cast<int>(std::ceil(std::max(s->second.broken_carts, 0.0)));
    return std::max(0, total(sid) - out(sid) - assigned(sid) - broken);
}

Route Carts::route(const std::string& fid, const std::string& src, const std::string& dst) const {
    const Game& g = g_;
    // The land way through the regions found, as _land_pts would search it again.
    if (const auto path = g.region_path(fid, g.place_region(src), g.place_region(dst)); !path.empty()) {
        Route r;
        r.pts.push_back(g.place_pos(src));
        // Only the regions between the two ends add their seats; the ends use the exact positions
        // of the places. A path of four regions gives four points, and a path of a single region
        // still gives two, the least send accepts.
        for (std::size_t i = 1; i + 1 < path.size(); ++i)
            r.pts.push_back(g.MAP.at(path[i]).seat_pos);
        r.pts.push_back(g.place_pos(dst));
        return r;
    }
    // Sea is tried only when no land path was found, and only from a settlement. After that a
    // human lord gets an empty route, which send refuses, while other factions fall back on
    // any_route.
    if (g.S.contains(src) && g.sea_reachable(src, dst)) return Route{g._sea_pts(src, dst), true};
    if (!g.is_human(fid)) return g.any_route(src, dst);
    return {};
}

double Carts::speed_of(const std::string& fid) const {
    double v = Defs::CART_SPEED;
    if (g_.is_human(fid)) v *= 1.0 + 0.1 * g_._tech_of(fid, "cart_speed");
    return v;
}

// --- sending -------------------------------------------------------------------------------------

std::string Carts::send(const std::string& src, const std::string& dst, const Var& goods, const Var& escort,
                        const std::string& kind) {
    Game& g = g_;
    // Only a trade order is offered to _sent, and this must come before any check or change: when
    // it returns true the order is not carried out here.
    if (kind == "trade" && g._sent("send_carts", src, dst, goods, escort)) return g._ans(std::string());
    const std::string fid = g.actor();
    auto s = g.S.find(src);
    // The sender is the current actor, not an argument, and must hold the source settlement. Every
    // refusal from here to the route check comes before the first change to stock, garrison or
    // convoys, so a refused order leaves nothing to undo.
    if (fid.empty() || s == g.S.end() || s->second.ruin || s->second.owner != fid) return kCannot;
    if (!g.S.contains(dst) || dst == src) return kCannot;
    if (kind != "trade" && kind != "aid" && kind != "tribute") return kCannot;
    const bool human = g.is_human(fid);
    const auto load = asked_goods(goods, !human);
    const auto asked = Sites::asked_units(escort);
    if (!load || !asked) return kCannot;
    // 1-2.
    const double tot = goods_total(*load);
    if (tot <= 0.0) return "Load some goods first.";
    const std::string receiver = g.owner_of(dst);
    if (g.multi && human && g.is_human(receiver) && receiver != fid)
        return "There is no trade or giving between the lords of this world and other players.";
    // 3-4.
    const int n = static_cast<int>(std::ceil(tot / capacity(fid)));
    // Rounded up, so a load of 150 at 60 per cart takes 3 carts. Only human lords are held to the
    // free carts and the stock of the place; for the others no goods are taken from a store here.
    if (human) {
        const int avail = free(src);
        if (n > avail)
            return fmt("Not enough carts here (%d free, need %d). Upgrade the Market for more.", avail, n);
        for (std::size_t i = 1; i < Goods::N; ++i)
            if ((*load)[i] > 0.0 && g.stock_of(src, Goods::name_at(i)) + ALLOWANCE < (*load)[i])
                return fmt("Not enough %s here.", std::string(Goods::name_at(i)).c_str());
    }
    // 5.
    Route r = route(fid, src, dst);
    if (r.pts.size() < 2) return "No road or sea route between them.";
    // 6: a human lord's goods leave the store; within the allowance a store gives what it has.
    Goods taken = *load;
    if (human) {
        // A stock that falls short by no more than ALLOWANCE passed the check above, so the amount
        // is cut to what is there. The convoy carries this cut amount, which keeps goods from
        // being made out of nothing.
        for (std::size_t i = 1; i < Goods::N; ++i)
            taken[i] = std::min(taken[i], g.stock_of(src, Goods::name_at(i)));
        g.pay_at(src, taken);
    }
    // 7.
    Units& gar = g.S.at(src).gar;
    Units esc;
    for (const auto& [k, c] : *asked) {
        // An escort larger than the garrison is trimmed, not refused: 50 asked with 30 present
        // sends 30. Kinds with nothing to send are left out, so the escort can end up empty.
        const int m = std::min(c, gar.get(k));
        if (m > 0) esc.add(k, m);
    }
    for (const auto& [k, c] : esc)
        gar.add(k, -c);
    // 8.
    Cart c;
    c.id = g._new_id("c");
    c.owner = fid;
    c.from = src;
    c.to = dst;
    c.goods = human ? taken : *load;
    c.n = n;
    // The legs are measured before the points are moved out of r on the next line; swapped, they
    // would be measured on an emptied route.
    c.legs = Game::_legs(r.pts, speed_of(fid), r.sea);
    c.pts = std::move(r.pts);
    c.escort = esc;
    c.kind = kind;
    c.sea = r.sea;
    // The key is copied out first because c is moved from in the same call that needs the id.
    const std::string id = c.id;
    g.C.insert_or_assign(id, std::move(c));
    // 9.
    if (human) g.play("cart");
    g._dirty_stock(src);
    g.region_changed.emit(src);
    g.army_changed.emit();
    return "";
}

double Carts::eta(const std::string& cid) const {
    auto it = g_.C.find(cid);
    if (it == g_.C.end()) return 0.0;
    const Cart& c = it->second;
    if (c.seg < 0 || static_cast<std::size_t>(c.seg) >= c.legs.size()) return 0.0;
    const auto seg = static_cast<std::size_t>(c.seg);
    // Time left on the current leg plus all later legs, divided by the pace. With legs 10, 20 and
    // 30, the second leg under way and 5 spent on it, 15 + 30 = 45 remain, or 22.5 at pace 2. The
    // floor of 0.01 keeps a stopped game from dividing by zero.
    double left = std::max(0.0, c.legs[seg] - c.t);
    for (std::size_t i = seg + 1; i < c.legs.size(); ++i)
        left += c.legs[i];
    return left / std::max(g_.pace, 0.01);
}

// --- the road ------------------------------------------------------------------------------------

void Carts::tick(double dt) {
    Game& g = g_;
    if (g.C.empty()) return;
    // The walk only moves carts along; the tests of danger and the arrivals, which may add or
    // remove convoys, come after it in the order the walk met them.
    ids_.clear();
    done_.clear();
    for (auto it = g.C.begin(); it != g.C.end(); ++it) {
        Cart& c = it.value();
        // A convoy that reaches its end in this step is not tested for danger in it, so no id
        // stands in both lists.
        if (Armies::advance_path(c, dt)) {
            done_.push_back(it->first);
            continue;
        }
        c.danger_t += dt;
        if (c.danger_t >= DANGER_EVERY) {
            // The timer restarts from zero and drops any excess, so a long step brings one test at
            // most. Convoys on the way home keep the timer running but are not tested.
            c.danger_t = 0.0;
            if (!c.back) ids_.push_back(it->first);
        }
    }
    // The lists are moved into locals so that the calls below work from their own copies. A
    // moved-from vector has an unspecified state, hence the clearing afterwards.
    const std::vector<std::string> tested = std::move(ids_), arrived = std::move(done_);
    ids_.clear();
    done_.clear();
    for (const auto& id : tested)
        danger(id);
    // An earlier danger test or arrival may have taken a convoy out of the table, so each id is
    // checked again.
    for (const auto& id : arrived)
        if (g.C.contains(id)) arrive(id);
}

double Carts::risk(const Cart& c) const {
    return risk_in(c, g_.region_at(Armies::path_pos(c)));
}

// Adds up the dangers of one region as a chance per test. A hostile lord's forest with one outlaw
// site gives 0.03 + 0.06 + 0.025 + 0.04 = 0.155, and cart_guard at 2 cuts it to 0.155 * 0.86 =
// 0.1333. Sites of outlaws and forest count on the owner's own land too.
double Carts::risk_in(const Cart& c, const std::string& rid) const {
    const Game& g = g_;
    const std::string& fid = c.owner;
    auto reg = g.MAP.find(rid);
    if (rid.empty() || reg == g.MAP.end()) return 0.0;
    const std::string o = g.owner_of(rid);
    // 2.
    double risk = 0.0;
    auto of = g.F.find(o);
    if (o != fid && !g.friendly(fid, o)) {
        risk += 0.03;
        if (of != g.F.end() && of->second.kind == "lord" && g.hostile(o, fid)) risk += 0.06;
        if (of != g.F.end() && of->second.kind == "raider") risk += 0.12;
    }
    const auto& tags = reg->second.tags;
    if (std::find(tags.begin(), tags.end(), "forest") != tags.end()) risk += 0.025;
    for (const auto& oid : reg->second.sites)
        if (auto s = g.O.find(oid); s != g.O.end() && s->second.owner == "outlaws") risk += 0.04;
    if (g.is_human(fid)) risk *= 1.0 - 0.07 * g._tech_of(fid, "cart_guard");
    return risk;
}

int Carts::robber_count(double clock) {
    const double b = std::isfinite(clock) ? 8.0 + std::max(clock, 0.0) / 240.0 : 8.0;
    // Grows by one for each 240 of the clock: 2400 gives 18, and the cap of 90 is reached at
    // 19680. The limit of 1e6 comes before the cast so that a huge clock cannot overflow an int.
    return std::min(std::max(6, static_cast<int>(std::min(b, 1e6))), 90);
}

void Carts::danger(const std::string& cid) {
    Game& g = g_;
    auto it = g.C.find(cid);
    if (it == g.C.end() || it->second.back) return;
    const Cart& c = it->second;
    const std::string fid = c.owner;
    const bool human = g.is_human(fid);
    // 1.
    const std::string rid = g.region_at(Armies::path_pos(c));
    if (rid.empty() || !g.MAP.contains(rid)) return;
    // The region is already known, so risk_in is used directly and the position is not looked up a
    // second time.
    const double risk = risk_in(c, rid);
    const std::string o = g.owner_of(rid);
    auto of = g.F.find(o);
    const bool lord = of != g.F.end() && of->second.kind == "lord";
    // 3.
    if (!g.rng.chance(risk)) return;
    // 4: the robbers grow with the years.
    const int b = robber_count(g.clock);
    // Each share is cut to a whole number on its own, so the band can be smaller than b: 18 gives
    // 10 brigands and 7 archers.
    Units robbers{{"brigand", static_cast<int>(0.6 * b)}, {"outlaw_archer", static_cast<int>(0.4 * b)}};
    std::string name = "Outlaws";
    // In a hostile lord's region the robbers are his soldiers and carry his name. They are made up
    // for this fight and taken from none of his garrisons.
    if (lord && o != fid && g.hostile(o, fid)) {
        robbers = Units{{"spearman", static_cast<int>(0.5 * b)},
                        {"hobelar", static_cast<int>(0.3 * b)},
                        {"archer", static_cast<int>(0.2 * b)}};
        name = of->second.name;
    }
    const std::string where = g.MAP.at(rid).name;
    // 5.
    if (!c.escort.empty()) {
        const double ep = g.army_power(c.escort, fid), rp = g.army_power(robbers);
        // Two separate draws in a fixed order, made only when there is an escort. Adding, removing
        // or swapping draws changes every later result from the same generator.
        const double u1 = g.rng.randf_range(0.8, 1.2), u2 = g.rng.randf_range(0.8, 1.2);
        Cart& cc = g.C.find(cid).value();
        if (ep * u1 > rp * u2) {
            // The escort's losses weigh the robbers' strength against its own, not their heads.
            const double share = std::clamp(rp / std::max(ep, 1.0) * 0.6, 0.02, 0.6);
            cc.escort = Game::_apply_losses(cc.escort, share);
            if (human) {
                SeeAs as(g, fid);
                g.add_log(fmt("%s attacked your carts near %s - but your escort drove them off!",
                              name.c_str(), where.c_str()),
                          "good");
            }
            return;
        }
        // A beaten escort is wiped out; nobody is sent home, and the convoy is lost below.
        cc.escort.clear();
    }
    // 6.
    if (human) {
        SeeAs as(g, fid);
        // The text lists the goods still in the convoy, so it has to be written before lost
        // removes it.
        g.add_log(fmt("%s robbed your carts near %s! Lost: %s. Send an escort, or research Cart Guards at a "
                      "Market.",
                      name.c_str(), where.c_str(), Defs::res_str(g.C.at(cid).goods).c_str()),
                  "bad");
        if (!g.offline_mode) g.toast.emit(fmt("Your carts were robbed near %s!", where.c_str()), "bad");
    }
    lost(cid);
}

void Carts::lost(const std::string& cid) {
    Game& g = g_;
    auto it = g.C.find(cid);
    if (it == g.C.end()) return;
    // A copy, since the entry is erased on the next line while its owner, origin and cart count
    // are still needed.
    const Cart c = it->second;
    drop(g, cid);
    if (c.kind == "haul") {
        if (auto o = g.O.find(c.from); o != g.O.end() && o->second.owner == c.owner) {
            // A haul convoy counts as one cart of its site, which moves from out to broken, and
            // only if the site is still the owner's.
            o.value().out = std::max(0, o->second.out - 1);
            o.value().broken += 1.0;
        }
    } else if (g.is_human(c.owner)) {
        // The carts leave the count of out when the convoy is dropped and enter the broken ones
        // here, so a robbery does not free any carts for new orders.
        if (auto s = g.S.find(c.from); s != g.S.end()) s.value().broken_carts += c.n;
    }
    g.army_changed.emit();
}

void Carts::turn_back(Cart& c) {
    std::reverse(c.pts.begin(), c.pts.end());
    // The legs are measured anew rather than reversed, because the way home runs at BACK_SPEED
    // times the usual speed.
    c.legs = Game::_legs(c.pts, BACK_SPEED * speed_of(c.owner), c.sea);
    c.seg = 0;
    c.t = 0.0;
    c.back = true;
    // The load is wiped here, so a caller must deliver or refund it first. The escort stays with
    // the convoy, and the back flag ends the danger tests and sends the next arrival down the
    // homecoming branch.
    c.goods = Goods{};
}

void Carts::arrive(const std::string& cid) {
    Game& g = g_;
    auto it = g.C.find(cid);
    if (it == g.C.end()) return;
    // 1: gather carts belong to the wilds, which take them over on arrival.
    if (std::string_view(it->second.kind) == "gather") {
        g.wilds->cart_arrive(cid);
        return;
    }
    // What the steps below read, kept apart: the convoy itself goes, or turns back, on the way.
    struct Kept {
        std::string owner, kind, from, to;
        Goods goods;
        Units escort;
        std::optional<double> pay;
        bool back;
    };
    const Kept c{it->second.owner, it->second.kind,   it->second.from, it->second.to,
                 it->second.goods, it->second.escort, it->second.pay,  it->second.back};
    const bool sender_human = g.is_human(c.owner);
    // 2: home again.
    if (c.back) {
        if (std::string_view(c.kind) == "haul") {
            if (auto o = g.O.find(c.from); o != g.O.end() && o->second.owner == c.owner)
                o.value().out = std::max(0, o->second.out - 1);
        } else if (!c.escort.empty()) {
            auto s = g.S.find(c.from);
            if (s != g.S.end() && s->second.owner == c.owner && !s->second.ruin) {
                // The escort rejoins the garrison only if its lord still holds the place and it is
                // no ruin; otherwise it marches on from where the carts stand. That position is
                // read from the convoy, so the drop must come after.
                g._merge_into(c.from, c.escort);
                g.region_changed.emit(c.from);
            } else {
                g._send_home(stub_at(c.owner, "", Armies::path_pos(g.C.at(cid))), c.escort, Goods{});
            }
        }
        drop(g, cid);
        g.army_changed.emit();
        return;
    }
    const std::string& dst = c.to;
    auto d = g.S.find(dst);
    const bool standing = d != g.S.end() && !d->second.ruin;
    // 3: a haul cart delivers only to a home of the owner's.
    if (std::string_view(c.kind) == "haul") {
        if (standing && d->second.owner == c.owner) {
            g.gain_at(dst, c.goods);
            if (sender_human) g._pf(c.owner).stats.add("carts", 1);
        }
        // The cart turns back whether or not it could unload, so a load whose home has fallen or
        // changed hands is gone.
        turn_back(g.C.find(cid).value());
        g.region_changed.emit(dst);
        g.army_changed.emit();
        return;
    }
    // 4: the receiver is whoever holds the destination now.
    const std::string rec = d == g.S.end() ? "" : d->second.owner;
    // send refuses such a convoy, so this arises when the destination changes hands on the way.
    // The goods return to the sender's store at once, or are lost if the sender no longer holds
    // it.
    if (g.multi && sender_human && g.is_human(rec) && rec != c.owner) { // a
        if (auto f = g.S.find(c.from); f != g.S.end() && f->second.owner == c.owner && !f->second.ruin)
            g.gain_at(c.from, c.goods);
    } else if (g.is_human(rec) && standing) { // b
        const std::string goods = Defs::res_str(c.goods);
        const std::string seat = g.sname(dst);
        g.gain_at(dst, c.goods);
        g._dirty_stock(dst); // food that arrives can end a famine
        // Set before P() and the messages below, which concern the receiver and not the sender.
        SeeAs as(g, rec);
        if (rec == c.owner) {
            g.P().stats.add("carts", 1);
            if (!g.offline_mode)
                g.toast.emit(fmt("Carts arrived at %s with %s", seat.c_str(), goods.c_str()), "good");
        } else {
            const std::string from = Names::in_text(g.who(c.owner));
            g.add_log(fmt("Carts from %s arrived at %s carrying %s. A gift of friendship!", from.c_str(),
                          seat.c_str(), goods.c_str()),
                      "good", dst);
            if (!g.offline_mode) {
                g.play("coins");
                g.toast.emit(fmt("A gift from %s arrived at %s!", from.c_str(), seat.c_str()), "good");
            }
        }
    } else if (is_lord(g, rec)) { // c
        g.gain(rec, c.goods);
        // The price is credited only on delivery, so a robbed convoy earns its sender nothing.
        // Both sides must be lords, and different ones.
        if (c.pay && *c.pay > 0.0 && is_lord(g, c.owner) && rec != c.owner) {
            Goods pay;
            pay.gold() = *c.pay;
            g.gain(c.owner, pay);
        }
    } else if (sender_human && !c.goods.empty()) { // d
        const std::string goods = Defs::res_str(c.goods);
        SeeAs as(g, c.owner);
        g.add_log(fmt("Your carts reached %s and found nobody there to take the goods. They were lost: %s.",
                      g.place_name(dst).c_str(), goods.c_str()),
                  "bad", dst);
    }
    if (sender_human) {
        // A human lord's carts stay in the count of out until they are home, so the convoy makes
        // the return trip with its escort aboard. It is looked up again because the deliveries
        // above may have changed the table.
        if (auto again = g.C.find(cid); again != g.C.end()) turn_back(again.value());
    } else {
        // Other factions have no cart limit to keep, so their convoy ends here and only the
        // escort, from the copy kept above, marches home.
        drop(g, cid);
        if (!c.escort.empty()) g._send_home(stub_at(c.owner, c.from, g.place_pos(dst)), c.escort, Goods{});
    }
    g.region_changed.emit(dst);
    g.army_changed.emit();
}

} // namespace zz
