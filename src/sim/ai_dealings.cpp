// The human lord's own dealings with a computer lord, without letters: trade, gifts of gold,
// truces, alliances, demands for tribute and for vassalage, absorbing a loyal vassal, war, and
// buying the allegiance of a free town. Each decides at once from the lord's nature, its opinion
// of the human and the balance of power, and answers {"ok", "text"}.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "sim/ai.h"

namespace zz {

namespace {

// Every refusal with this text is given before anything has been paid, logged or changed.
constexpr const char* CANNOT = "That cannot be done.";

Var result(bool ok, std::string text) {
    return Var{{"ok", ok}, {"text", std::move(text)}};
}

// The finite test is needed because infinity equals its own floor and would otherwise pass. Zero
// and negative whole numbers pass too, so callers check the range themselves.
bool whole(double v) {
    return std::isfinite(v) && v == std::floor(v);
}

// A goods dictionary of the human's dealings: known goods, each a whole amount from 1 up to the
// largest trade. Nothing when the dictionary is anything else.
std::optional<Goods> deal_goods(const Var& v) {
    if (!v.is_object()) return std::nullopt;
    Goods out;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (Goods::index_of(it.key()) < 0 || !it->is_number()) return std::nullopt;
        const double n = it->get<double>();
        if (!whole(n) || n < 1.0 || n > GameRules::TRADE_MAX) return std::nullopt;
        out.set(it.key(), n);
    }
    // An empty dictionary gives empty goods, not a failure, so one side of a trade may offer
    // nothing. An entry of 0 is refused, since each named good must be at least 1.
    return out;
}

// Rounds down, so a boost of 12.5 is shown as 12.
std::string fmt_int(double v) {
    return std::to_string(static_cast<long long>(std::floor(v)));
}

} // namespace

// --- the rules of the dealings --------------------------------------------------------------------

double AI::truce_need(double aggr) {
    // The opinion a lord needs before it signs, rising with aggression: -20 at 0, -5 at 0.5 and 10
    // at 1. propose_truce lowers it further during a war.
    return -20.0 + 30.0 * aggr;
}

double AI::alliance_need(std::string_view pers) {
    if (pers == "honourable") return 25.0;
    if (pers == "aggressive") return 50.0;
    if (pers == "cunning") return 38.0;
    if (pers == "defensive") return 28.0;
    return 32.0; // merchant and pious
}

double AI::tribute_factor(double aggr) {
    // How many times the lord's power the human must have: with aggression 0.5, 2.3 times.
    return 1.8 + aggr;
}

// Turns gold into opinion, measured against the lord's wealth and the gifts already counted. A
// gift of 100 to a lord with 1,500 is worth 100 / (40 + 60) = 1, which gives 10 opinion at first
// and 5 once earlier gifts add up to 30.
double AI::gift_boost(double gold, double lord_gold, double gifts, std::string_view pers) {
    const double worth = gold / (40.0 + lord_gold / 25.0);
    double boost = std::clamp(worth * 10.0 / (1.0 + gifts / 30.0), 1.0, 25.0);
    // The factor comes after the clamp, so these two natures can reach 30 while the others stop at
    // 25.
    if (pers == "merchant" || pers == "aggressive") boost *= 1.2;
    return boost;
}

// What one unit of a good is worth to this lord: the base value, raised when its store is nearly
// empty and lowered when it is nearly full. An unknown lord or good is worth 0.
double AI::res_value(const std::string& fid, std::string_view k) const {
    const Faction* f = lord(fid);
    const int i = Goods::index_of(k);
    if (!f || i < 0) return 0.0;
    // The floor of 1 keeps the division below from failing when a lord has no storage.
    const double cap = std::max(k == "gold" ? w().gold_cap(fid) : w().pool_cap(fid), 1.0);
    const double fill = f->res.get(k) / cap;
    double m = 1.0;
    // The limits are strict and tested from the outside in. A fill of 0.10 gives 1.6 and exactly
    // 0.15 gives 1.25, while anything from 0.35 to 0.6 keeps the base value. The test for 0.85
    // must stand before the one for 0.6, or 0.6 would never be used as a factor.
    if (fill < 0.15)
        m = 1.6;
    else if (fill < 0.35)
        m = 1.25;
    else if (fill > 0.85)
        m = 0.6;
    else if (fill > 0.6)
        m = 0.8;
    return Game::RES_VALUE.get(k) * m;
}

// Rates an offer from the lord's side, where give is what the lord receives and get is what it
// hands over. A result of 1 or more means acceptance in propose_trade. Invalid goods, a war, or
// goods the lord doesn't hold all give 0.
double AI::trade_eval(const std::string& fid, const Var& give_v, const Var& get_v) const {
    const Faction* f = lord(fid);
    const std::optional<Goods> give = deal_goods(give_v), get = deal_goods(get_v);
    if (!f || !give || !get) return 0.0;
    // 1.
    if (w().get_rel(w().me, fid) == "war") return 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        if ((*get)[i] > 0.0 && f->res.get(Goods::name_at(i)) < (*get)[i]) return 0.0;
    // 2.
    double in = 0.0, out = 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        const double v = res_value(fid, Goods::name_at(i));
        in += (*give)[i] * v;
        out += (*get)[i] * v;
    }
    // 3.
    if (out <= 0.0) return in > 0.0 ? 2.0 : 0.0;
    // 4.
    const Defs::PersonalityDef& p = _pers(fid);
    // The share of its own goods' value that the lord wants back. With trade 0.5, opinion 22 and
    // greed 0.5 it is 1.25 - 0.175 - 0.1 + 0.05 = 1.025, so 110 for 100 rates about 1.07 and is
    // accepted. The floor of 0.6 means that even a devoted lord wants at least 60% back.
    const double margin = std::max(1.25 - 0.35 * p.trade - w().opinion(fid) / 220.0 + 0.1 * p.greed, 0.6);
    return in / (out * margin);
}

// --- the orders -------------------------------------------------------------------------------------

Var AI::propose_trade(const std::string& fid, const Var& give_v, const Var& get_v) {
    // When _sent answers true, the method ends here with a plain yes and none of the checks or
    // changes below run. Every order in this group starts the same way, so the test must stay
    // ahead of anything that changes the game.
    if (g_._sent("propose_trade", fid, give_v, get_v)) return g_._ans(result(true, ""));
    Game& g = g_;
    const std::optional<Goods> give = deal_goods(give_v), get = deal_goods(get_v);
    // The living-lord test must come first, because the lines after it read the lord's record
    // without checking it again. One empty side is allowed, but not both.
    if (!alive_lord(fid) || !give || !get || (give->empty() && get->empty())) return result(false, CANNOT);
    const std::string pers = lord(fid)->pers;
    const std::string name = Names::in_text(lord(fid)->name);
    // 1.
    const std::string town = w().trade_town();
    // The human pays from a single town, so it is that town's stock that counts, not the realm's
    // total.
    if (town.empty() || !w().can_pay(town, *give))
        return result(false, "You don't have that much at " +
                                 (town.empty() ? std::string("your seat") : w().place_name(town)) + ".");
    // 2.
    if (trade_eval(fid, give_v, get_v) >= 1.0) {
        // Goods move on both sides: the human's through the trading town, the lord's through its
        // own stores. Both stocks were checked before this point, the lord's inside trade_eval.
        g.pay_at(town, *give);
        g.gain_at(town, *get);
        g._dirty(town);
        g.pay(fid, *get);
        g.gain(fid, *give);
        g.add_mod(fid, "Trade partner", 4.0 + 4.0 * _pers(fid).trade, 2.0);
        g.P().stats.add("trades", 1);
        g.add_honour(5.0);
        g.add_log("Traded " + Defs::res_str(*give) + " for " + Defs::res_str(*get) + " with " + name + ".",
                  "diplo");
        g.play("coins");
        g.changed.emit();
        return result(true, std::string(Defs::line("accept", pers)));
    }
    // 3.
    g.add_mod(fid, "Pestered with poor deals", -1.0, 6.0);
    return result(false, std::string(Defs::line("refuse", pers)));
}

// The relation isn't looked at, so gold can be given even during a war and will raise opinion
// there too.
Var AI::gift(const std::string& fid, double gold) {
    if (g_._sent("gift", fid, gold)) return g_._ans(result(true, ""));
    Game& g = g_;
    if (!alive_lord(fid) || !whole(gold) || gold < 1.0) return result(false, CANNOT);
    const std::string h = w().me;
    Goods purse;
    purse.gold() = gold;
    // 1.
    if (h.empty() || !w().can_afford(h, purse)) return result(false, "Not enough gold.");
    // 2.
    g.pay(h, purse);
    g.gain(fid, purse);
    // 3.
    const Faction* f = lord(fid);
    LordView& v = g.lv(fid);
    // The lord's gold is read after the gift has been credited, so the gift counts as part of its
    // wealth. A lord with 900 who gets 100 is judged at 1,000, which gives 100 / 80 = 1.25 and a
    // base boost of 12.5.
    const double boost = gift_boost(gold, f->res.gold(), v.gifts, f->pers);
    // 4.
    v.gifts += boost;
    g.add_mod(fid, "Gifts", boost, 3.0);
    g.play("coins");
    g.changed.emit();
    // 5.
    return result(true, f->ruler + " gladly accepts your gift. (+" + fmt_int(boost) + " opinion)");
}

Var AI::propose_truce(const std::string& fid) {
    if (g_._sent("propose_truce", fid)) return g_._ans(result(true, ""));
    Game& g = g_;
    if (!alive_lord(fid)) return result(false, CANNOT);
    const std::string h = w().me;
    const std::string rel = w().get_rel(h, fid);
    // A truce is made only out of a war or a peace.
    if (rel != "war" && rel != "peace") return result(false, CANNOT);
    const std::string pers = lord(fid)->pers;
    // 1-2.
    double need = truce_need(_pers(fid).aggr);
    if (rel == "war") {
        // War makes a lord readier to sign, and more so the wearier it is. With aggression 0.5 and
        // weariness 5 the need falls from -5 to -20, and to -45 if the lord also has less than 70%
        // of the human's power.
        need -= 10.0 + g.lv(fid).weary;
        if (w().faction_power(fid) < 0.7 * std::max(w().faction_power(h), 1.0)) need -= 25.0;
    }
    // 3.
    if (!(w().opinion(fid) >= need)) return result(false, std::string(Defs::line("refuse", pers)));
    // The truce carries its own end, 2,400 from now. As with every change of relation in these
    // dealings, _hrel_put follows for the same pair.
    g.set_rel(h, fid, "truce", Var{{"until", w().clock + 2400.0}});
    _hrel_put(h, fid);
    // Weariness is used up by the truce, so it doesn't make the next one easier.
    g.lv(fid).weary = 0.0;
    g.add_log("You signed a truce with " + Names::in_text(lord(fid)->name) + ".", "diplo");
    return result(true, std::string(Defs::line("accept", pers)));
}

Var AI::propose_alliance(const std::string& fid) {
    if (g_._sent("propose_alliance", fid)) return g_._ans(result(true, ""));
    Game& g = g_;
    if (!alive_lord(fid)) return result(false, CANNOT);
    const std::string h = w().me;
    const std::string rel = w().get_rel(h, fid);
    // 2.
    if (rel == "war") return result(false, "We are at war! Make peace first.");
    // Sworn already, or a vassal: nothing to swear (and no honour to be had twice).
    if (rel == "alliance" || rel == "vassal") return result(false, CANNOT);
    const std::string pers = lord(fid)->pers;
    // 1.
    const double need = alliance_need(pers) + (w().multi ? 15.0 : 0.0);
    const double op = w().opinion(fid);
    // 3-4.
    if (!(op >= need)) return result(false, Defs::refused_alliance(pers, op, need));
    g.set_rel(h, fid, "alliance");
    _hrel_put(h, fid);
    g.add_honour(15.0);
    g.add_mod(fid, "Sworn ally", 10.0, 1.0);
    g.add_log("You are now allied with " + Names::in_text(lord(fid)->name) + ".", "diplo");
    return result(true, std::string(Defs::line("accept", pers)));
}

Var AI::demand_tribute(const std::string& fid) {
    if (g_._sent("demand_tribute", fid)) return g_._ans(result(true, ""));
    Game& g = g_;
    if (!alive_lord(fid)) return result(false, CANNOT);
    const std::string h = w().me;
    const std::string pers = lord(fid)->pers;
    const double aggr = _pers(fid).aggr;
    // 1.
    if (w().faction_power(h) >= std::max(w().faction_power(fid), 1.0) * tribute_factor(aggr)) {
        // 2. The lord pays a quarter of its gold within 40..2,000, and never more than it holds.
        const double held = std::floor(std::max(lord(fid)->res.gold(), 0.0));
        // The clamp comes first and the limit of what is held last. A lord with 1,000 pays 250,
        // one with 100 pays 40, one with 30 pays all 30 and one with 10,000 pays 2,000. With
        // nothing held the amount is 0 and the demand ends without effect.
        const double amount = std::min(std::clamp(std::floor(held * 0.25), 40.0, 2000.0), held);
        if (amount < 1.0) return result(false, CANNOT);
        Goods gold;
        gold.gold() = amount;
        g.pay(fid, gold);
        g.gain(h, gold);
        g.add_mod(fid, "Forced to pay tribute", -18.0, 3.0);
        g.add_log(Names::in_text(lord(fid)->name, true) + " paid you " + fmt_int(amount) +
                      " gold in tribute.",
                  "diplo");
        g.changed.emit();
        return result(true, "Very well... take your " + fmt_int(amount) + " gold.");
    }
    // 3.
    g.add_mod(fid, "Insulting demands", -12.0, 4.0);
    // The roll is last in the condition, so a random number is drawn only for an aggressive lord
    // who isn't at war already.
    if (pers == "aggressive" && w().get_rel(h, fid) != "war" && g.rng.randf() < 0.6) {
        declare_war_on_player(fid);
        return result(false, "How dare you! This means WAR!");
    }
    return result(false, std::string(Defs::line("refuse", pers)));
}

Var AI::demand_vassal(const std::string& fid) {
    if (g_._sent("demand_vassal", fid)) return g_._ans(result(true, ""));
    Game& g = g_;
    if (!alive_lord(fid)) return result(false, CANNOT);
    const std::string h = w().me;
    // A vassal already: kneeling twice would only reset its service and give the honour again.
    if (w().get_rel(h, fid) == "vassal") return result(false, CANNOT);
    // 1.
    const int need = lord(fid)->pers == "aggressive" ? 5 : 3;
    // All three conditions must hold: overwhelming power, a realm of at most four regions and an
    // opinion above -40. A lord with power 50 needs a human with 150, or 250 if it is aggressive.
    // A war is no bar, and kneeling replaces it.
    const bool kneels = w().faction_power(h) >= std::max(w().faction_power(fid), 1.0) * need &&
                        w().regions_of(fid).size() <= 4 && w().opinion(fid) > -40.0;
    if (!kneels) {
        // 3.
        g.add_mod(fid, "Demanded our submission", -15.0, 4.0);
        return result(false, "Never! You would need to be far stronger (x" + std::to_string(need) +
                                 " our power) for us to bow.");
    }
    // 2.
    g.set_rel(h, fid, "vassal");
    _hrel_put(h, fid);
    // Starts the time of service that can_annex measures.
    g.lv(fid).vassal_t = w().clock;
    g.add_honour(30.0);
    g.add_log(Names::in_text(lord(fid)->name, true) + " kneels before you and becomes your vassal.", "good");
    return result(true, "We bend the knee. Protect us, my liege.");
}

bool AI::can_annex(const std::string& fid) const {
    if (!alive_lord(fid)) return false;
    // Service must last longer than 1,800 and not just reach it: a vassal sworn at 1,000 is ready
    // only after 2,800. Opinion is read at the moment of asking, so a vassal who has soured since
    // then can't be absorbed.
    return w().get_rel(w().me, fid) == "vassal" && w().clock - w().lv(fid).vassal_t > 1800.0 &&
           w().opinion(fid) >= 20.0;
}

Var AI::annex(const std::string& fid) {
    if (g_._sent("annex", fid)) return g_._ans(result(true, ""));
    Game& g = g_;
    if (!alive_lord(fid)) return result(false, CANNOT);
    // 1.
    if (!can_annex(fid)) return result(false, "They are not ready to be absorbed into your realm.");
    const std::string h = w().me;
    const std::string name = lord(fid)->name;
    // 2.
    const std::vector<std::string> sites = w().sites_of(fid);
    for (const auto& oid : sites) {
        auto o = g.O.find(oid);
        if (o == g.O.end()) continue;
        o.value().owner = h;
        // A site changes hands without its old ties: its home is cleared and its count in out goes
        // back to zero.
        o.value().home = "";
        o.value().out = 0;
    }
    // Called after the sites and again after the towns, so that nothing worked out under the old
    // owners is used in the steps that follow.
    g._invalidate();
    // 3.
    const std::vector<std::string> towns = w().settlements_of(fid);
    for (const auto& sid : towns) {
        // The garrison is copied first, since _change_owner works on the same town it is read
        // from.
        const Units gar = w().S.at(sid).gar;
        g._change_owner(sid, h, gar, true);
    }
    g._invalidate();
    // 4.
    Faction& f = g.F.at(fid);
    // The lord is marked dead only after its sites and towns have been handed over, as both lists
    // are looked up under its id.
    f.alive = false;
    f.dead_t = w().clock + 99999.0;
    g.drop_letters_of(fid);
    // 5.
    g.add_honour(80.0);
    g.add_log(Names::in_text(name, true) +
                  " has peacefully joined your realm. All their lands are now yours!",
              "good");
    g.changed.emit();
    return result(true, "Our house is yours.");
}

// Spreads the cost of treachery. The betrayed lord takes -45, and the others lose opinion by how
// much they prize trust: a trust of 0.5 gives -6.
void AI::_oath_broken(const std::string& fid) {
    Game& g = g_;
    g.add_mod(fid, "Betrayed us", -45.0, 2.0);
    // Every other lord hears of it, the fallen too: a house that rises again remembers.
    for (const std::string& id : lord_ids()) {
        if (id == fid || !lord(id)) continue;
        g.add_mod(id, "Oath-breaker", -12.0 * _pers(id).trust, 2.0);
    }
}

Var AI::declare_war(const std::string& fid) {
    if (g_._sent("declare_war", fid)) return g_._ans(result(true, ""));
    Game& g = g_;
    if (!alive_lord(fid)) return result(false, CANNOT);
    const std::string h = w().me;
    // Read before set_rel overwrites it, because the old relation decides whether this war is also
    // a broken oath.
    const std::string before = w().get_rel(h, fid);
    // 1.
    if (before == "war") return result(false, "Already at war.");
    const std::string name = Names::in_text(lord(fid)->name);
    const std::string pers = lord(fid)->pers;
    // 2.
    if (before == "truce" || before == "alliance" || before == "vassal") {
        _oath_broken(fid);
        g.add_log(g.P().name + " broke faith with " + name + "!", "bad");
    }
    // 3.
    g.set_rel(h, fid, "war");
    _hrel_put(h, fid);
    g.add_mod(fid, "Declared war on us", -20.0, 3.0);
    g.add_log("You have declared war on " + name + ".", "war");
    // Comes after the relation has been set, so _league finds the war already in place.
    _league(fid);
    // 4.
    return result(true, Defs::war_line(pers, g.P().name));
}

// --- free towns ---------------------------------------------------------------------------------------

int AI::buy_allegiance_cost(const std::string& sid) const {
    auto s = w().S.find(sid);
    if (s == w().S.end()) return 0;
    // The price grows with people and defences: a population of 100 and a defence of 20 cost 120 +
    // 300 + 120 = 540. An unknown settlement gives 0, which is no offer, as can_buy_allegiance
    // turns it down first.
    return static_cast<int>(std::floor(120.0 + 3.0 * s->second.pop + 6.0 * w().defence_power(sid)));
}

// Gives the reason a town can't be bought, or an empty string when it can. Gold isn't looked at
// here; buy_allegiance checks that separately.
std::string AI::can_buy_allegiance(const std::string& sid) const {
    // 1.
    auto s = w().S.find(sid);
    if (s == w().S.end() || !w().SET.contains(sid) || w().is_ruin(sid) || s->second.owner != "free")
        return "Only free towns can be bought.";
    // 2.
    const std::string h = w().me;
    const auto& mine = w().settlements_of(h);
    // One settlement with any route answer other than "no" is enough, even an answer that would
    // stop an attack. A human without settlements fails, since there is nothing to be close to.
    if (std::none_of(mine.begin(), mine.end(),
                     [&](const std::string& src) { return w().attack_route(h, src, sid) != "no"; }))
        return "Must be close to your lands (main towns need one of your villages in their shire).";
    // 3.
    for (const auto& [aid, a] : w().A)
        if (a.target == sid) return "Not while armies march on it.";
    return "";
}

Var AI::buy_allegiance(const std::string& sid) {
    if (g_._sent("buy_allegiance", sid)) return g_._ans(result(true, ""));
    Game& g = g_;
    // 1.
    if (const std::string why = can_buy_allegiance(sid); !why.empty()) return result(false, why);
    // 2.
    const std::string h = w().me;
    // Worked out once, before the town changes hands, so the gold checked, the gold paid and the
    // sum in the log are the same.
    const int cost = buy_allegiance_cost(sid);
    Goods price;
    price.gold() = cost;
    if (!w().can_afford(h, price)) return result(false, "You need " + std::to_string(cost) + " gold.");
    // 3.
    g.pay(h, price);
    const Units gar = w().S.at(sid).gar;
    g._change_owner(sid, h, gar, true);
    // Set after the change of owner, so the town starts at 65 whatever that step did to it.
    g.S.at(sid).hap = 65.0;
    g.add_honour(20.0);
    g.P().stats.add("conquered", 1);
    const std::string town = w().place_name(sid);
    g.add_log("The folk of " + town + " swear allegiance to " + g.P().name + " for " + std::to_string(cost) +
                  " gold.",
              "good", sid);
    g.play("coins");
    g.changed.emit();
    return result(true, town + " is yours!");
}

} // namespace zz
