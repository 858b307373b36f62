// What outlaw camps do to the country round them: rob loaded carts, demand gold, raid weak places;
// and what is done to them: the lords clear old camps, and any lord may storm one.
#include <algorithm>
#include <cmath>

#include "battle/battle_record.h"
#include "core/defs.h"
#include "core/geometry.h"
#include "sim/wilds.h"
#include "sim/wilds_text.h"

namespace zz {

using geo::dist;

namespace {

// Only a string "oid" makes an object a demand; the other fields go unchecked here, which is why
// they are read through text_of and num_of with fallbacks. An empty object stands for "no demand"
// throughout.
bool is_demand(const Var& d) {
    return d.is_object() && d.contains("oid") && d["oid"].is_string();
}

std::string text_of(const Var& d, const char* k) {
    auto it = d.find(k);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing key, a non-number, NaN and infinity all give def, so callers can choose a def that
// fails their own range check, as pay_demand does with -1.
double num_of(const Var& d, const char* k, double def) {
    auto it = d.find(k);
    if (it == d.end() || !it->is_number()) return def;
    const double x = it->get<double>();
    return std::isfinite(x) ? x : def;
}

} // namespace

// --- forwards of Game ------------------------------------------------------------------------------

std::string Game::pay_demand() {
    return wilds->pay_demand();
}
void Game::refuse_demand() {
    // False marks this as the lord's own answer, so the _sent and faces checks in
    // Wilds::refuse_demand apply.
    wilds->refuse_demand(false);
}

// --- the demand and bought peace ---------------------------------------------------------------------

Var Wilds::demand() const {
    // With multi off there is one demand, held in demand_. Otherwise each lord has their own, and
    // this reads that of the viewed lord g_.me, so the result depends on any SeeAs in force.
    if (!g_.multi) return is_demand(demand_) ? demand_ : Var::object();
    if (g_.me.empty()) return Var::object();
    const Var& d = g_.P().w_demand;
    return is_demand(d) ? d : Var::object();
}

// Whatever fails is_demand is stored as an empty object, so passing one is the way to clear a
// demand. With multi on and no viewed lord the call does nothing.
void Wilds::set_demand(const Var& d) {
    const Var v = is_demand(d) ? d : Var::object();
    if (!g_.multi) {
        demand_ = v;
        return;
    }
    if (!g_.me.empty()) g_.P().w_demand = v;
}

// Looks up a named lord without switching the view. The PX check comes before _pf so that an
// unknown name yields an empty object. With multi off only "player" can have a demand.
Var Wilds::demand_of(const std::string& h) const {
    if (!g_.multi) return h == "player" && is_demand(demand_) ? demand_ : Var::object();
    if (h.empty() || !g_.PX.contains(h)) return Var::object();
    const Var& d = g_._pf(h).w_demand;
    return is_demand(d) ? d : Var::object();
}

// The price follows the camp's men and the value of its store, rounded to a multiple of 5 and then
// held within 40 to 600. With 10 men, goods worth 200 and a multiplier of 1.25: (30 + 30 + 10) *
// 1.25 = 87.5, which rounds to 90. An unknown camp asks the minimum.
int Wilds::demand_cost(const std::string& oid) const {
    auto o = g_.O.find(oid);
    if (o == g_.O.end()) return 40;
    double worth = 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        // Negative and non-finite amounts are skipped, since a single NaN would spread through the
        // sum into the clamp and the cast to int.
        const double x = o->second.store[i];
        if (std::isfinite(x) && x > 0.0) worth += x * GameRules::RES_VALUE[i];
    }
    // The multiplier grows by a quarter with each payment in pay_demand and stops at 4; starting
    // from 1, the seventh payment reaches that cap.
    const double mult = std::isfinite(o->second.ask_mult) ? o->second.ask_mult : 1.0;
    const double v = (30.0 + 3.0 * Game::men(o->second.gar) + 0.05 * worth) * mult;
    return static_cast<int>(std::clamp(std::round(v / 5.0) * 5.0, 40.0, 600.0));
}

// The result is the clock time at which bought peace ends, not a duration. With multi on it is
// kept per lord, so one lord's payment does not shield another; otherwise it sits on the camp
// itself. Zero means nothing was paid.
double Wilds::_paid_t(const SiteState& o, const std::string& oid) const {
    if (!g_.multi) return o.paid_t;
    if (g_.me.empty()) return 0.0;
    const auto& paid = g_.P().w_paid;
    auto it = paid.find(oid);
    return it == paid.end() ? 0.0 : it->second;
}

double Wilds::paid_left(const std::string& oid) const {
    auto o = g_.O.find(oid);
    if (o == g_.O.end()) return 0.0;
    return std::max(0.0, _paid_t(o->second, oid) - g_.clock);
}

// The answer concerns the viewed lord, so code acting on some other human must open a SeeAs first,
// as _rob_carts and _camp_raid do. Peace is over at the very moment the clock reaches the paid
// time.
bool Wilds::_may_harm_player(const SiteState& o, const std::string& oid) const {
    const Game& g = g_;
    if (g.multi && g.me.empty()) return false;
    if (g.away() || g.age() < CAMP_GRACE) return false;
    return g.clock >= _paid_t(o, oid);
}

// Whether the viewed lord is the one this demand faces: online, the camp's demand must name the
// lord and the threatened town must still be the lord's.
static bool faces(const Game& g, const Var& d) {
    if (!is_demand(d)) return false;
    if (!g.multi) return true;
    const std::string oid = text_of(d, "oid");
    // A camp whose dem_h is empty does not rule the lord out; only a different name does. The
    // ownership test below still has to pass.
    if (auto o = g.O.find(oid); o != g.O.end() && !o->second.dem_h.empty() && o->second.dem_h != g.me)
        return false;
    return g.owner_of(text_of(d, "town")) == g.me;
}

// Past the _sent step, an empty string means the gold was paid and any other text is the reason it
// was not. Every check stands before g.pay, so a refused payment costs the lord nothing. The
// camp_live check also has to come first because the later lookups of the camp are dereferenced
// untested.
std::string Wilds::pay_demand() {
    Game& g = g_;
    // 1.
    if (g._sent("pay_demand")) return g._ans(std::string());
    // 2.
    const Var d = demand();
    if (d.empty()) return DEMAND_LAPSED;
    if (!faces(g, d)) return "Nobody is asking anything of you.";
    const std::string oid = text_of(d, "oid");
    // 3.
    if (!camp_live(oid)) {
        set_demand(Var::object());
        if (auto o = g.O.find(oid); o != g.O.end() && o->second.dem_h == g.me) o.value().dem_h.clear();
        return CAMP_GONE;
    }
    // 4.
    const double gold = num_of(d, "gold", -1.0);
    // Written as !(gold >= 0.0) so that NaN would fail too; a missing amount arrives as -1 and is
    // caught here. The upper bound and the whole-number test keep the later casts to int exact. A
    // demand that fails is withdrawn, not left to be tried again.
    if (!(gold >= 0.0) || gold > 1e6 || gold != std::floor(gold)) {
        set_demand(Var::object());
        return "That cannot be done.";
    }
    Goods cost;
    cost.gold() = gold;
    if (!g.can_afford(g.me, cost)) return wfmt("You have not the %d gold they ask.", static_cast<int>(gold));
    // 5.
    g.pay(g.me, cost);
    _add_loot(g.O.find(oid).value(), cost);
    // 6.
    const double until = g.clock + g.rng.randf_range(900.0, 1200.0);
    SiteState& o = g.O.find(oid).value();
    if (g.multi) {
        auto& paid = g.P().w_paid;
        // Entries for vanished camps or expired peace are dropped on each payment, which keeps the
        // map from growing. erase returns the next iterator, so the loop steps forward by itself
        // only when it keeps an entry.
        for (auto it = paid.begin(); it != paid.end();) {
            if (!g.O.contains(it->first) || it->second <= g.clock)
                it = paid.erase(it);
            else
                ++it;
        }
        paid.insert_or_assign(oid, until);
        o.dem_h.clear();
    } else {
        o.paid_t = until;
    }
    // 7.
    o.ask_mult = std::min(o.ask_mult * 1.25, 4.0);
    o.ask_t = g.rng.randf_range(540.0, 840.0);
    // 8.
    const std::string name = g.place_name(oid);
    g.add_log(
        wfmt("You paid the outlaws of %s %d gold. They will leave your lands alone for a while - and are "
             "the richer for it.",
             name.c_str(), static_cast<int>(gold)),
        "info", oid);
    if (!g.multi) g.play("coins");
    // 9.
    set_demand(Var::object());
    // Both signals go out after the demand is cleared and the peace recorded, so a listener
    // reading demand() finds the finished state.
    changed.emit();
    g.changed.emit();
    return "";
}

// The refusals are recognised by their wording, so a text changed in pay_demand must be changed
// here as well. The last is matched by its beginning because the sum of gold varies.
bool Wilds::demand_refusal(std::string_view why) {
    return why == DEMAND_LAPSED || why == CAMP_GONE || why == "Nobody is asking anything of you." ||
           why == "That cannot be done." || why.starts_with("You have not the ");
}

// The silent form is for a demand left unanswered: it skips the _sent and faces checks and words
// the log differently, but it clears the demand and can bring a raid just the same.
void Wilds::refuse_demand(bool silent) {
    Game& g = g_;
    // 1.
    if (!silent && g._sent("refuse_demand")) return;
    // 2.
    const Var d = demand();
    if (d.empty()) return;
    if (!silent && !faces(g, d)) return;
    const std::string oid = text_of(d, "oid");
    // 3.
    set_demand(Var::object());
    if (g.multi)
        if (auto o = g.O.find(oid); o != g.O.end()) o.value().dem_h.clear();
    // 4.
    if (!camp_live(oid)) return;
    // 5.
    const Point cpos = g.place_pos(oid);
    std::string town = text_of(d, "town");
    // The town named in the demand may have changed hands or become a ruin since. The raid then
    // turns to another town of the lord within CAMP_REACH, and if there is none, town is empty and
    // no raid goes out.
    if (!(g.owner_of(town) == g.me && !g.is_ruin(town))) town = player_town_near(cpos, CAMP_REACH);
    // 6.
    const std::string name = g.place_name(oid);
    const std::string words = silent ? wfmt("You gave the outlaws of %s no answer.", name.c_str())
                                     : wfmt("You refused the outlaws of %s.", name.c_str());
    // 7-8.
    if (town.empty() || Game::men(_fraction(g.O.at(oid).gar, 0.7)) < 3) {
        g.add_log(words + " They grumble, and bide their time.", "info", oid);
    } else {
        g.add_log(words + wfmt(" They are coming for %s!", g.sname(town).c_str()), "war", town);
        // The share of 0.7 must match the one tested in the condition above. _send_raid turns down
        // parties under three men, and with differing shares the log could announce a raid that
        // never sets out.
        _send_raid(oid, town, 0.7);
    }
    // 9.
    changed.emit();
}

void Wilds::_drop_demand(const std::string& oid) {
    Game& g = g_;
    if (!g.multi) {
        if (is_demand(demand_) && text_of(demand_, "oid") == oid) demand_ = Var::object();
        return;
    }
    auto o = g.O.find(oid);
    if (o == g.O.end()) return;
    // A copy, because dem_h is cleared on the next line and the name is still needed to reach the
    // lord's record.
    const std::string h = o->second.dem_h;
    o.value().dem_h.clear();
    if (h.empty() || !g.PX.contains(h)) return;
    Var& w = g._pf(h).w_demand;
    // The lord's record is wiped only if it still names this camp; by now it may hold a demand
    // from another one.
    if (is_demand(w) && text_of(w, "oid") == oid) w = Var::object();
}

// Works for the viewed lord, who can face one demand at a time. The early return comes before dt
// is subtracted, so the camp's timer stands still during the grace period, during bought peace and
// while another demand is open.
void Wilds::_maybe_demand(const std::string& oid, double dt) {
    Game& g = g_;
    auto it = g.O.find(oid);
    if (it == g.O.end()) return;
    // 1.
    if (!demand().empty() || g.age() < CAMP_GRACE + DEMAND_WAIT || !_may_harm_player(it->second, oid)) return;
    // 2-3.
    SiteState& o = it.value();
    o.ask_t -= dt;
    if (o.ask_t > 0.0) return;
    // The timer restarts before the remaining checks. A camp with a party still out, or with no
    // town in reach, therefore waits another 540 to 840 instead of trying again on the next call.
    o.ask_t = g.rng.randf_range(540.0, 840.0);
    // 4.
    for (const auto& [aid, a] : g.A)
        if (a.owner == "outlaws" && a.from == oid && a.mode != "home") return;
    // 5.
    const std::string town = player_town_near(g.place_pos(oid), CAMP_REACH);
    if (town.empty()) return;
    // 6.
    const int gold = demand_cost(oid);
    // The sum is fixed here and pay_demand charges this figure, so later changes to the camp's
    // store do not alter an open demand. Both "t" and "exp" are clock times.
    const Var d{{"oid", oid}, {"town", town}, {"gold", gold}, {"t", g.clock}, {"exp", g.clock + DEMAND_WAIT}};
    if (g.multi) g.O.find(oid).value().dem_h = g.me;
    set_demand(d);
    // 7.
    g.add_log(wfmt("The outlaws of %s send word to %s: pay %d gold, or they burn your barns.",
                   g.place_name(oid).c_str(), g.sname(town).c_str(), gold),
              "war", town);
    demand_made.emit(d);
}

// --- robbery --------------------------------------------------------------------------------------------

std::vector<Wilds::Loaded> Wilds::_loaded_carts() const {
    // A snapshot of outbound land carts with goods aboard. It holds ids and positions, not
    // references, so carts may vanish while it is in use.
    std::vector<Loaded> out;
    for (const auto& [cid, c] : g_.C)
        if (!c.back && !c.goods.empty() && !c.sea) out.push_back({cid, g_.cart_pos(cid)});
    return out;
}

// Stops at the first cart where _rob_one reports an encounter, so one call leads to one robbery at
// most. A cart that gets off by luck or by bought peace does not end the search.
bool Wilds::_rob_carts(const std::string& oid, int cap, const std::vector<Loaded>& loaded) {
    Game& g = g_;
    auto o = g.O.find(oid);
    if (o == g.O.end() || Game::men(o->second.gar) < 4) return false;
    const Point cpos = g.place_pos(oid);
    for (const auto& l : loaded) {
        if (dist(l.pos, cpos) > CAMP_ROB) continue;
        // The snapshot may be out of date, so the cart is looked up again and its state rechecked.
        auto c = g.C.find(l.cid);
        if (c == g.C.end() || c->second.back || c->second.goods.empty()) continue;
        const std::string owner = c->second.owner;
        if (owner.empty() || is_raider(owner) || (!g.F.contains(owner) && !g.is_human(owner))) continue;
        // The view switches only for human owners and lasts to the end of this pass, which covers
        // the _may_harm_player call inside _rob_one.
        std::optional<SeeAs> as;
        if (g.is_human(owner)) as.emplace(g, owner);
        if (_rob_one(oid, l.cid, cap)) return true;
    }
    return false;
}

// True means the outlaws struck, even when the escort beat them; false means nothing happened to
// this cart.
bool Wilds::_rob_one(const std::string& oid, const std::string& cid, int cap) {
    Game& g = g_;
    auto oit = g.O.find(oid);
    auto cit = g.C.find(cid);
    if (oit == g.O.end() || cit == g.C.end()) return false;
    const std::string owner = cit->second.owner;
    const bool human = g.is_human(owner);
    // a.
    if (human && !_may_harm_player(oit->second, oid)) return false;
    // b.
    double chance = 0.3;
    // Each level of cart_guard takes 7 percent off the base chance: at level 3 it is 0.3 * 0.79 =
    // 0.237.
    if (human) chance *= 1.0 - 0.07 * g._tech_of(owner, "cart_guard");
    if (!g.rng.chance(chance)) return false;
    // c.
    const Units party = _fraction(oit->second.gar, 0.5);
    const std::string name = g.place_name(oid);
    // d.
    if (!cit->second.escort.empty()) {
        const double ep = g.army_power(cit->second.escort, owner) + 4.0 * cit->second.n;
        const double pp = g.army_power(party, "outlaws");
        const double u1 = g.rng.randf_range(0.8, 1.2), u2 = g.rng.randf_range(0.8, 1.2);
        Cart& c = g.C.find(cid).value();
        if (ep * u1 > pp * u2) {
            // The share lost rises with the strength of the other side. With ep 40 and pp 50, the
            // escort's share is 50 / 40 * 0.5 = 0.625, cut to 0.5, while the camp loses 0.12 * 40
            // / 50 = 0.096 of its whole garrison, not just of the party. The max with 1 prevents
            // division by zero.
            c.escort = Game::_apply_losses(c.escort, std::clamp(pp / std::max(ep, 1.0) * 0.5, 0.02, 0.5));
            SiteState& o = g.O.find(oid).value();
            o.gar = Game::_apply_losses(o.gar, std::clamp(0.12 * ep / std::max(pp, 1.0), 0.05, 0.3));
            _set_lvl(o);
            if (human)
                g.add_log(wfmt("Outlaws from %s fell on your carts - but your escort drove them off!",
                               name.c_str()),
                          "good", oid);
            return true;
        }
        // A beaten escort is wiped out, and the robbery then goes on as for an unguarded cart.
        c.escort.clear();
    }
    // e.
    const Goods load = g.C.at(cid).goods;
    SiteState& o = g.O.find(oid).value();
    _add_loot(o, load);
    _grow(o, 1, cap);
    _set_lvl(o);
    if (human) {
        g.add_log(
            wfmt("Outlaws from %s robbed your carts! Lost: %s. It lies in their hoard now - storm the camp "
                 "and win it back.",
                 name.c_str(), Defs::res_str(load).c_str()),
            "bad", oid);
        if (!g.away())
            g.toast.emit(wfmt("Your carts were robbed by the outlaws of %s!", name.c_str()), "bad");
    }
    // The cart is given up last; its goods were copied into load beforehand, for the camp and for
    // the message.
    g._cart_lost(cid);
    return true;
}

// --- raids --------------------------------------------------------------------------------------------

std::string Wilds::_send_raid(const std::string& oid, const std::string& target, double frac) {
    // Returns the id of the marching army, or an empty string if the camp is gone, the share comes
    // to fewer than three men, or _march gives no army. Nothing is recorded on the camp or the
    // target's lord until the march exists.
    Game& g = g_;
    auto o = g.O.find(oid);
    if (o == g.O.end()) return "";
    // 1.
    const Units raiders = _fraction(o->second.gar, frac);
    if (Game::men(raiders) < 3) return "";
    // 2.
    const std::string aid = g._march("outlaws", oid, target, raiders, false, "raid", 0);
    if (aid.empty()) return "";
    // 3.
    if (auto a = g.A.find(aid); a != g.A.end()) a.value().kind = "raid";
    // _camp_raid reads this id to hold the camp to one raid at a time, and after_battle clears it.
    g.O.find(oid).value().raid_aid = aid;
    // 4.
    if (const std::string h = g.owner_of(target); g.is_human(h)) {
        SeeAs as(g, h);
        // The pause before this lord's next raid shortens as stage() rises: at 0 it lasts 1000 to
        // about 1571, at 1 about 412 to 647. Taking the maximum means that a new raid never brings
        // an already later time forward.
        const double next = g.clock + g.rng.randf_range(700.0, 1100.0) / (0.7 + g.stage());
        g.P().raid_next = std::max(g.P().raid_next, next);
    }
    // 5.
    return aid;
}

// Weighs the places in reach and raids the one with the best score. A raid_aid left over from an
// army that no longer exists does not block the camp, since the id must still be found in g.A.
void Wilds::_camp_raid(const std::string& oid) {
    Game& g = g_;
    auto o = g.O.find(oid);
    if (o == g.O.end()) return;
    // 1.
    if (Game::men(o->second.gar) < 8 || (!o->second.raid_aid.empty() && g.A.contains(o->second.raid_aid)))
        return;
    // 2.
    const double rp = g.army_power(_fraction(o->second.gar, 0.65), "outlaws");
    // 3.
    const Point cpos = g.place_pos(oid);
    std::string best;
    double best_score = 0.0;
    for (const auto& id : g.places_near(cpos, CAMP_REACH)) {
        const std::string owner = g.place_owner(id);
        if (owner.empty() || is_raider(owner) || (!g.F.contains(owner) && !g.is_human(owner))) continue;
        double dp = 0.0, prize = 0.0;
        if (g.is_site(id)) {
            auto st = g.O.find(id);
            if (st == g.O.end()) continue;
            const SiteState& s = st->second;
            // With garrison power 20, level 2 and 4 workers the defence is 20 * 1.24 + 2 = 26.8. A
            // full store makes a site more tempting: a total of 150 gives a prize of 2.5, against
            // the flat 1.5 of a town.
            dp = g.army_power(s.gar, owner) * (1.0 + 0.12 * s.lvl) + 0.5 * s.workers;
            prize = 1.0 + g.site_store_total(id) / 100.0;
        } else {
            if (g.is_ruin(id)) continue;
            auto set = g.SET.find(id);
            // The main seat of a computer lord is passed over; that of a human is not.
            if (set != g.SET.end() && set->second.main && !g.is_human(owner)) continue;
            dp = g.defence_power(id);
            prize = 1.5;
        }
        if (g.is_human(owner)) {
            // The lord's grace, bought peace and raid_next are read through the view, so it must
            // be switched before the test below.
            SeeAs as(g, owner);
            const bool open = _may_harm_player(g.O.at(oid), oid) && g.age() >= GameRules::RAID_GRACE &&
                              g.clock >= g.P().raid_next;
            // Outlaws are bolder against humans: for a defence of 50 they need a power of 45 here,
            // but 60 against other lords.
            if (!open || rp < 0.9 * dp) continue;
        } else if (rp < 1.2 * dp) {
            continue;
        }
        // The added 10 avoids division by zero and keeps an undefended place from outweighing
        // everything else. A prize of 1.5 behind a defence of 20 scores 0.05 before luck.
        const double score = prize / (dp + 10.0) * g.rng.randf_range(0.7, 1.3);
        if (score > best_score) {
            best_score = score;
            best = id;
        }
    }
    // 4.
    if (!best.empty()) _send_raid(oid, best, 0.65);
}

// Considers one randomly chosen camp per call and sends at most one army, from the strongest
// lord's town that qualifies.
void Wilds::_lords_clear() {
    Game& g = g_;
    // 1.
    if (camps.empty()) return;
    const std::string oid = (camps.begin() + static_cast<std::ptrdiff_t>(g.rng.index(camps.size())))->first;
    if (!camp_live(oid)) return;
    const SiteState& o = g.O.at(oid);
    // 2.
    const bool near = !o.np.empty();
    // A camp with np set is left alone three times as long, 1800 against 600, and after that half
    // the calls still pass it by.
    if (g.clock - o.born < (near ? 1800.0 : 600.0)) return;
    if (near && g.rng.chance(0.5)) return;
    // 3.
    for (const auto& [aid, a] : g.A)
        if (a.target == oid && a.mode == "attack") return;
    // 4.
    const double strength = _camp_strength(oid);
    const Point cpos = g.place_pos(oid);
    std::string src;
    double best = 0.0;
    for (const auto& sid : g.places_near(cpos, 85.0)) {
        auto s = g.S.find(sid);
        if (s == g.S.end() || s->second.ruin || !is_lord(s->second.owner)) continue;
        const double gp = g.army_power(s->second.gar, s->second.owner);
        // 0.55 is also the largest share that may march, so the town must be able to field a clear
        // advantage. Against a strength of 20 it needs 0.55 * gp of at least 38, a power of about
        // 69.
        if (0.55 * gp < 1.6 * strength + 6.0) continue;
        if (!src.empty() && gp <= best) continue;
        // src and best change only after the route is accepted, so a strong town with no way
        // through cannot hide a weaker one that has it.
        if (g.attack_route(s->second.owner, sid, oid) == "no") continue;
        src = sid;
        best = gp;
    }
    if (src.empty()) return;
    // 5.
    const std::string lord = g.S.at(src).owner;
    // Aims at twice the camp's strength: 20 against a town power of 100 sends 0.4 of the garrison.
    const double f = std::clamp(2.0 * strength / std::max(best, 1.0), 0.25, 0.55);
    const Units party = _fraction(g.S.at(src).gar, f);
    if (Game::men(party) >= 4) g.send_army(lord, src, oid, party, false, "attack");
}

// --- battles at camps ------------------------------------------------------------------------------------

Var Wilds::camp_battle(const BattleRecord& b, const BattleResult& res) {
    Game& g = g_;
    const std::string oid = b.region;
    const std::string name = g.place_name(oid);
    const bool human = g.is_human(b.att);
    const std::string attackers = human ? "Your soldiers" : g.who(b.att);
    Goods plunder;
    std::string text;
    // 1-2.
    if (res.att_won) {
        // The hoard, like the list of nearby humans below, is gathered before _camp_cleared runs,
        // so both describe the camp as it stood.
        plunder = hoard(oid);
        g._send_home(g._stub(b, b.att), res.aleft, plunder, b.workers);
        text = wfmt("%s stormed %s and scattered the outlaws.", attackers.c_str(), name.c_str());
        if (!plunder.empty())
            text += wfmt(" They are carrying the hoard home: %s.", Defs::res_str(plunder).c_str());
        const std::vector<std::string> noted = _humans_near(g.place_pos(oid), NEAR);
        _camp_cleared(oid, b.att);
        if (human) {
            SeeAs as(g, b.att);
            g.P().stats.add("camps", 1);
            if (!g.away()) g.toast.emit(wfmt("%s is cleared!", name.c_str()), "good");
        }
        const std::string by = g.who(b.att);
        for (const auto& h : noted) {
            // The attacker is skipped here because their own report is logged further down.
            if (h == b.att) continue;
            SeeAs as(g, h);
            g.add_log(wfmt("%s has cleared the outlaws out of %s.", by.c_str(), name.c_str()), "info", oid);
        }
    } else {
        // 3.
        if (auto o = g.O.find(oid); o != g.O.end()) {
            o.value().gar = res.dleft;
            _set_lvl(o.value());
        }
        g._send_home(g._stub(b, b.att), res.aleft, Goods{}, b.workers);
        text =
            wfmt("The outlaws of %s beat off %s.", name.c_str(), human ? "your soldiers" : attackers.c_str());
    }
    // 4.
    if (auto o = g.O.find(oid); o != g.O.end()) o.value().hit_t = g.clock;
    if (human) {
        SeeAs as(g, b.att);
        g.add_log(text, res.att_won ? "good" : "bad", oid);
    }
    g._sites_changed();
    Var sm = Var::object();
    sm["region"] = oid;
    sm["att"] = b.att;
    sm["def"] = b.def;
    sm["att_won"] = res.att_won;
    sm["alost"] = std::max(0, Game::men(b.aunits) - Game::men(res.aleft));
    sm["dlost"] = std::max(0, Game::men(b.dunits) - Game::men(res.dleft));
    sm["aleft"] = save_value(res.aleft);
    sm["dleft"] = save_value(res.dleft);
    sm["plunder"] = save_value(plunder);
    sm["captured"] = false;
    sm["razed"] = res.att_won;
    sm["ruined"] = false;
    // Honour starts at zero; after_battle adds the reward to this summary when a human has won.
    sm["honour"] = 0.0;
    sm["mode"] = "attack";
    sm["camp"] = true;
    sm["text"] = text;
    return sm;
}

// Settles two separate matters: the honour for a human who stormed a camp, and the return of a
// camp's own raid. The summary is changed in place.
void Wilds::after_battle(const BattleRecord& b, const BattleResult& res, Var& summary) {
    Game& g = g_;
    if (!summary.is_object()) return;
    // 1.
    if (summary.value("camp", false) && res.att_won && g.is_human(b.att)) {
        SeeAs as(g, b.att);
        g.add_honour(8.0);
        summary["honour"] = num_of(summary, "honour", 0.0) + 8.0;
    }
    // 2.
    if (b.att != "outlaws" || b.field || !camp_live(b.from)) return;
    SiteState& o = g.O.find(b.from).value();
    // Cleared whether the raid won or lost, so that the camp may send another.
    o.raid_aid.clear();
    if (!res.att_won) return;
    Goods plunder;
    if (auto it = summary.find("plunder"); it != summary.end()) load_value(plunder, *it);
    // Plunder comes back from the summary as loose data; negative, NaN and infinite amounts become
    // zero before they reach the camp's store.
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (!(plunder[i] > 0.0) || !std::isfinite(plunder[i])) plunder[i] = 0.0;
    _add_loot(o, plunder);
    // A won raid grows the band by 2, where a robbed cart brings 1, again up to a cap.
    _grow(o, 2, band_cap(!o.np.empty()));
    _set_lvl(o);
    if (g.is_human(b.def) && !plunder.empty()) {
        SeeAs as(g, b.def);
        g.add_log(wfmt("The outlaws carried their plunder off to %s. Storm the camp and it is yours again.",
                       g.place_name(b.from).c_str()),
                  "bad", b.from);
    }
}

} // namespace zz
