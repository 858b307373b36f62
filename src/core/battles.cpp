// Battle context and power, the automatic battle, applying results, and settlement castles.
#include "core/battles.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "core/defs.h"
#include "core/defs_buildings.h"
#include "core/defs_units.h"
#include "core/game.h"
#include "sim/wilds.h"

namespace zz {

namespace {

constexpr const char* kCannot = "That cannot be done.";

// A cell index given as a number: whole and finite, else nothing.
std::optional<int> whole_index(double i) {
    // The finite test catches NaN and the infinities, and the bounds lie inside the range of int,
    // so the cast below is defined. 12.0 gives 12, while 12.5 gives nothing.
    if (!std::isfinite(i) || i != std::floor(i) || i < -1.0e9 || i > 1.0e9) return std::nullopt;
    return static_cast<int>(i);
}

double round_half_away(double x) {
    // Halves go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
    return x < 0.0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

void erase_value(std::vector<int>& v, int x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}
bool has_value(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

std::vector<CastleGroup> as_groups(const std::vector<Posting>& ps) {
    std::vector<CastleGroup> out;
    out.reserve(ps.size());
    for (const auto& p : ps)
        out.push_back({p.u, p.n, p.i, std::nullopt});
    return out;
}

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

BattleCtx Game::battle_ctx(const BattleRecord& b) {
    return battles->battle_ctx(b);
}
double Game::_comp_power(const Units& units, const std::string& fid, const Units& enemy) {
    return battles->comp_power(units, fid, enemy);
}
double Game::_def_power(const BattleRecord& b, const BattleCtx& ctx) {
    return battles->def_power(b, ctx);
}
CastleFactor Game::_castle_factor(const BattleRecord& b, const BattleCtx& ctx) {
    return battles->castle_factor(b, ctx);
}
double Game::_post_score(const CastleLayout& lay, const std::vector<CastleGroup>& groups,
                         const Units& aunits) {
    return Battles::post_score(lay, groups, aunits);
}
double Game::battle_odds(const BattleRecord& b) {
    return battles->battle_odds(b);
}
BattleResult Game::auto_battle(const BattleRecord& b) {
    return battles->auto_battle(b);
}
Var Game::apply_battle(const BattleRecord& b, const BattleResult& r, bool commanded) {
    return battles->apply_battle(b, r, commanded);
}
Units Game::_apply_losses(const Units& units, double frac) {
    return Battles::apply_losses(units, frac);
}
void Game::_remove_pending(const std::string& id) {
    battles->remove_pending(id);
}
void Game::_resolve_pending_battles() {
    battles->resolve_pending();
}

CastleLevels Game::castle_levels(const std::string& sid) const {
    const auto it = S.find(sid);
    if (it == S.end()) return {};
    const Settlement& s = it->second;
    return CastleLevels{s.walls, s.towers, s.moat, s.pits, s.oil, s.keep}.clamped();
}
bool Game::castle_is_custom(const std::string& sid) const {
    const auto it = S.find(sid);
    return it != S.end() && it->second.castle.custom;
}
CastleLayout Game::castle_layout(const std::string& sid) const {
    const auto it = S.find(sid);
    // Only a castle the lord has edited is stored as a layout. Any other is drawn up from the
    // present levels at each call, so it grows by itself when a level is raised.
    if (it != S.end() && it->second.castle.custom) return it->second.castle.layout;
    return Zizuze::auto_layout(castle_levels(sid));
}
std::vector<CastleGroup> Game::castle_troops(const std::string& sid, const Units* gar) const {
    return battles->castle_troops(sid, gar);
}
SettlementCastle& Game::castle_edit(const std::string& sid) {
    return battles->castle_edit(sid);
}
std::string Game::castle_place(const std::string& sid, double i, const Var& what) {
    return battles->castle_place(sid, i, what);
}
void Game::castle_erase(const std::string& sid, double i) {
    battles->castle_erase(sid, i);
}
int Game::castle_post(const std::string& sid, const std::string& u, double i, double n) {
    return battles->castle_post(sid, u, i, n);
}
void Game::castle_unpost(const std::string& sid, double i) {
    battles->castle_unpost(sid, i);
}
void Game::castle_reset(const std::string& sid, bool all) {
    battles->castle_reset(sid, all);
}
void Game::_castle_tidy(const std::string& sid) {
    battles->castle_tidy(sid);
}

// --- context and power -----------------------------------------------------------------------------

BattleCtx Battles::battle_ctx(const BattleRecord& b) {
    Game& g = g_;
    BattleCtx c;
    // In the open field nothing of the named place counts, neither militia nor walls, so the
    // context goes back almost empty.
    if (b.field) {
        c.field = true;
        return c;
    }
    c.sea = b.sea;
    if (g.is_site(b.region)) {
        if (const auto o = g.O.find(b.region); o != g.O.end()) {
            // The number of workers is limited before it is turned into an int, and one that is
            // not finite counts as no workers.
            const double w =
                std::isfinite(o->second.workers) ? std::clamp(o->second.workers, 0.0, 1.0e9) : 0.0;
            c.militia = static_cast<int>(SITE_MILITIA * w);
            c.camp = std::max(o->second.lvl, 0);
        }
        c.site = g.wilds && g.wilds->is_camp(b.region) ? "camp" : g.SITES.at(b.region).kind;
        return c;
    }
    const auto it = g.S.find(b.region);
    // A region that is neither a site nor a settlement gives a context without any defences
    // instead of failing.
    if (it == g.S.end()) return c;
    const CastleLevels lv = g.castle_levels(b.region);
    c.walls = lv.walls;
    c.towers = lv.towers;
    c.keep = lv.keep;
    c.militia = g.militia(b.region);
    // Moat, pits, oil, layout and wall damage count only behind standing walls. Keep, towers and
    // militia are filled in without them.
    if (lv.walls > 0) {
        c.moat = lv.moat;
        c.pits = lv.pits;
        c.oil = lv.oil;
        // The posts are filled from the defenders in the battle record, not from the garrison as
        // it stands now, so the layout matches the men who really fight.
        c.castle = BattleCastle{g.castle_layout(b.region), castle_troops(b.region, &b.dunits)};
        c.dmg = g.wall_damage(b.region);
    }
    return c;
}

double Battles::comp_power(const Units& units, const std::string& fid, const Units& enemy) {
    double total = 0.0, horse = 0.0, spears = 0.0;
    for (const auto& [kind, n] : enemy) {
        const Defs::UnitDef* d = Defs::unit(kind);
        // Kinds without a definition still count towards the total, so they thin out the shares of
        // horse and spears worked out below.
        total += n;
        if (!d) continue;
        if (d->cls == "cav") horse += n;
        if (d->opt_vscav) spears += n;
    }
    // Shares of the enemy from 0 to 1: 30 riders among 100 men give 0.3. The floor of 1.0 keeps an
    // empty enemy from causing a division by zero.
    const double hs = horse / std::max(total, 1.0), ss = spears / std::max(total, 1.0);
    // Only a human lord's tiers differ by kind: a computer faction's is worked out once.
    const bool by_kind = !fid.empty() && g_.is_human(fid);
    int shared = 0;
    double sum = 0.0;
    for (const auto& [kind, n] : units) {
        const Defs::UnitDef* d = Defs::unit(kind);
        if (!d) continue;
        if (!fid.empty() && (by_kind || shared == 0)) shared = g_.tier_of(fid, kind);
        const int tier = fid.empty() ? 1 : shared;
        // Each tier above the first adds 7 percent, so tier 3 fights at 1.14 times its power.
        // Without a faction the men count as tier 1.
        double v = n * d->power * (1.0 + 0.07 * (tier - 1));
        // Half of the bonus against horse applies, in step with the enemy's share of riders. With
        // a vscav of 2.0 and half the enemy mounted the factor is 1.25.
        if (d->opt_vscav) v *= 1.0 + hs * (d->vscav() - 1.0) * 0.5;
        // Horse loses up to 35 percent, the full amount when every enemy carries spears.
        if (d->cls == "cav") v *= 1.0 - 0.35 * ss;
        // Siege engines are weak as fighters and count for about a third here. What they do to
        // walls is worked out separately in def_power.
        if (d->cls == "siege") v *= 0.35;
        sum += v;
    }
    return sum * (1.0 + (fid.empty() ? 0.0 : g_.smithy_bonus(fid)));
}

double Battles::def_power(const BattleRecord& b, const BattleCtx& ctx) {
    double dp = comp_power(b.dunits, b.def, b.aunits);
    dp += MILITIA_POWER * ctx.militia;
    const int w = ctx.walls;
    if (w > 0) {
        double siege = 0.0;
        for (const auto& [kind, n] : b.aunits)
            if (const Defs::UnitDef* d = Defs::unit(kind)) siege += n * d->wall();
        double wm = Defs::wall_mult(w);
        // It takes 120 points of siege per wall level to cancel the bonus, but no more than 0.8 of
        // it can go. Against level 2, 120 points give 0.5.
        const double reduction = std::clamp(siege / (120.0 * w), 0.0, 0.8);
        // This and the next steps shrink only the part of the multiplier above 1, so weakened
        // walls lose their bonus without making the defenders worse than in the open. A 1.6 with a
        // reduction of 0.5 becomes 1.3.
        wm = 1.0 + (wm - 1.0) * (1.0 - reduction);
        const CastleFactor cf = castle_factor(b, ctx);
        wm = 1.0 + (wm - 1.0) * cf.walls;
        // Damage that is missing or not finite counts as none.
        const double dmg = ctx.dmg && std::isfinite(*ctx.dmg) ? std::clamp(*ctx.dmg, 0.0, 1.0) : 0.0;
        // Even walls damaged to the full keep a quarter of their worth.
        const double worth = 1.0 - 0.75 * dmg;
        wm = 1.0 + (wm - 1.0) * worth;
        // Towers are added after the wall multiplier, so the walls do not raise their 6 points
        // each. Damage lowers them by the same measure as the walls.
        dp = dp * wm + 6.0 * cf.towers * worth;
        dp *= 1.0 + 0.07 * cf.moat + 0.05 * cf.pits + 0.05 * cf.oil;
        dp *= cf.troops;
    }
    // Keep and camp stand outside the wall block because they help the defenders even where there
    // are no walls.
    dp *= 1.0 + 0.06 * ctx.keep;
    dp *= 1.0 + 0.12 * ctx.camp;
    return dp;
}

CastleFactor Battles::castle_factor(const BattleRecord& b, const BattleCtx& ctx) {
    CastleFactor cf;
    cf.towers = ctx.towers;
    cf.moat = ctx.moat;
    cf.pits = ctx.pits;
    cf.oil = ctx.oil;
    // The plain levels set above are the final answer for any castle not edited by hand.
    if (!g_.S.contains(b.region) || !g_.castle_is_custom(b.region) || !ctx.castle) return cf;
    const CastleLayout& lay = ctx.castle->layout;
    // A wall with a gap in it still hinders the attackers a little: it keeps 0.3 of its bonus.
    if (!Zizuze::enclosed(lay)) cf.walls = 0.3;
    const CastlePieces used = Zizuze::used(lay);
    cf.towers = used.tower;
    // Counted squares are brought to the scale of levels, which def_power expects: 48 moat squares
    // count as 2.0. Half-used allotments therefore give fractions.
    cf.moat = used.moat / 24.0;
    cf.pits = used.pit / 10.0;
    cf.oil = used.oil / 2.0;
    const CastleLayout std_lay = Zizuze::auto_layout(g_.castle_levels(b.region));
    // The yardstick is the automatic castle of the same levels with the same defenders, posted
    // automatically. A score of 110 against its 100 gives 1.1, and the limits keep clever or
    // careless posting between 0.75 and 1.3.
    const double a = post_score(std_lay, as_groups(Zizuze::auto_troops(std_lay, b.dunits)), b.aunits);
    // A yardstick of zero, as with no defenders to post, leaves the factor as it was instead of
    // dividing by it.
    if (a > 0.0) cf.troops = std::clamp(post_score(lay, ctx.castle->groups, b.aunits) / a, 0.75, 1.3);
    return cf;
}

double Battles::post_score(const CastleLayout& lay, const std::vector<CastleGroup>& groups,
                           const Units& aunits) {
    double all = 0.0, foot = 0.0;
    for (const auto& [kind, n] : aunits) {
        all += n;
        if (const Defs::UnitDef* d = Defs::unit(kind); d && d->cls == "inf") foot += n;
    }
    const double fs = foot / std::max(all, 1.0);
    double score = 0.0;
    for (const auto& p : groups) {
        const Defs::UnitDef* d = Defs::unit(p.u);
        if (!d) continue;
        const int k = lay.kind(p.i);
        double m = 1.0;
        if (d->cls == "rng")
            m = k == Zizuze::TOWER ? 1.35 : k != Zizuze::FREE ? 1.15 : 0.8;
        else if (d->cls == "inf" && (k == Zizuze::WALL || k == Zizuze::GATE))
            m = 0.92 + 0.35 * fs;
        score += p.n * d->power * m;
    }
    return score;
}

double Battles::battle_odds(const BattleRecord& b) {
    double ap = comp_power(b.aunits, b.att, b.dunits);
    if (b.sea) ap *= SEA_LANDING;
    const double dp = def_power(b, battle_ctx(b));
    // The attacker's share of the combined power, without luck: 300 against 100 gives 0.75. It is
    // a measure of strength and not an exact chance, since auto_battle rolls on top of it. The
    // floor covers two sides of no power.
    return ap / std::max(ap + dp, 0.001);
}

// --- the automatic battle ------------------------------------------------------------------------

BattleResult Battles::auto_battle(const BattleRecord& b) {
    BattleCtx ctx = battle_ctx(b);
    // Militia and damage carried in the record replace those of the place, and must do so before
    // def_power reads the context.
    if (b.militia_now) ctx.militia = std::max(*b.militia_now, 0);
    if (b.dmg_now) ctx.dmg = *b.dmg_now;
    double ap = comp_power(b.aunits, b.att, b.dunits);
    double dp = def_power(b, ctx);
    if (b.sea) ap *= SEA_LANDING;
    ap *= g_.rng.randf_range(LUCK_LO, LUCK_HI);
    dp *= g_.rng.randf_range(LUCK_LO, LUCK_HI);
    BattleResult r;
    // Equal powers go to the defender.
    r.att_won = ap > dp;
    const double ratio = std::min(ap, dp) / std::max(std::max(ap, dp), 0.001);
    // The closer the fight, the dearer the victory. With half the winner's strength against it,
    // the ratio of 0.5 costs the winner about 0.28 and the loser 0.85.
    const double win = std::clamp(std::pow(ratio, 1.5) * 0.8, 0.03, 0.9);
    const double lose = std::clamp(0.7 + 0.3 * ratio, 0.7, 1.0);
    r.aleft = apply_losses(b.aunits, r.att_won ? win : lose);
    r.dleft = apply_losses(b.dunits, r.att_won ? lose : win);
    // A place's beaten defenders are wiped out; in the field the beaten army keeps its survivors.
    if (r.att_won && !b.field) r.dleft.clear();
    r.commanded = false;
    return r;
}

Units Battles::apply_losses(const Units& units, double frac) {
    if (!std::isfinite(frac)) frac = 0.0;
    Units out;
    for (const auto& [kind, n] : units) {
        const Defs::UnitDef* d = Defs::unit(kind);
        const double p = d ? d->power : 0.0;
        // Stronger kinds lose fewer men. A fraction of 0.5 becomes 0.475 for a unit of power 5, so
        // 30 men lose 14 and 16 remain. An unknown kind has power 0 and suffers the most.
        const double share = std::clamp(frac * (1.15 - 0.04 * p), 0.0, 1.0);
        const int dead = static_cast<int>(round_half_away(n * share));
        // Kinds without survivors are left out altogether, so a destroyed army gives empty units,
        // which callers test for.
        if (n - dead > 0) out.set(kind, n - dead);
    }
    return out;
}

void Battles::remove_pending(const std::string& id) {
    Var& list = g_.pending_battles;
    if (!list.is_array()) {
        list = Var::array();
        return;
    }
    Var keep = Var::array();
    for (auto& e : list) {
        // The type is tested before the value is read, so a damaged entry is kept in the list
        // rather than ending the search with an error.
        const bool match =
            e.is_object() && e.contains("id") && e["id"].is_string() && e["id"].get<std::string>() == id;
        if (!match) keep.push_back(std::move(e));
    }
    list = std::move(keep);
}

void Battles::complete(Var& sm, const BattleRecord& b, const BattleResult& r) {
    if (!sm.is_object()) sm = Var::object();
    // Fills a key only when it is missing, so whatever the code for the particular kind of battle
    // has written stays. The keys set directly below are overwritten in any case, which makes
    // sides and losses agree with the record and the result.
    auto put = [&](const char* k, Var v) {
        if (!sm.contains(k)) sm[k] = std::move(v);
    };
    sm["region"] = b.region;
    sm["att"] = b.att;
    sm["def"] = b.def;
    sm["att_won"] = r.att_won;
    sm["alost"] = std::max(0, Game::men(b.aunits) - Game::men(r.aleft));
    sm["dlost"] = std::max(0, Game::men(b.dunits) - Game::men(r.dleft));
    sm["aleft"] = save_value(r.aleft);
    sm["dleft"] = save_value(r.dleft);
    put("plunder", save_value(Goods{}));
    put("captured", false);
    put("razed", false);
    put("ruined", false);
    put("honour", 0.0);
    put("mode", b.mode);
    put("text", "");
}

Var Battles::apply_battle(const BattleRecord& rec, const BattleResult& r, bool commanded) {
    Game& g = g_;
    BattleRecord b = rec;
    // 1.
    remove_pending(b.id);
    // 2.
    std::vector<std::string> hum;
    // The attacker comes first, and a lord on both sides is entered once. The first in the list is
    // the seen lord for the whole function, the second only inside the scopes opened for him.
    if (g.is_human(b.att)) hum.push_back(b.att);
    if (g.is_human(b.def) && b.def != b.att) hum.push_back(b.def);
    SeeAs as(g, hum.empty() ? std::string() : hum[0]);
    // 3.
    if (commanded && (g.me == b.att || g.me == b.def)) g.P().stats.commanded += 1;
    // 4.
    const bool part = !hum.empty();
    BattleCtx ctx;
    if (part) {
        // The context is taken before the result is applied, because the report has to show the
        // place as it was defended and not as the battle left it.
        ctx = battle_ctx(b);
        if (g.multi && !b.tiers) b.tiers = from_var<BattleTiers>(g._battle_tiers(to_var(b)));
    }
    // 5.
    Var w2 = Var::object();
    if (hum.size() == 2 && !b.field) {
        // The second lord's state is taken inside a scope of its own, so that the first lord is
        // the seen one again when his is taken just after. Both must come before the result is
        // applied.
        SeeAs second(g, hum[1]);
        w2 = g._wounded_before(b, r);
    }
    const Var w1 = g._wounded_before(b, r);
    // 6.
    Var sm = b.field               ? g._apply_field(b, r)
             : g.is_site(b.region) ? g._apply_site_battle(b, r)
                                   : g._apply_town_battle(b, r);
    complete(sm, b, r);
    // Only filled in for a seen lord who took part: the attacker has won when att_won is true, the
    // defender when it is false.
    if (part && !sm.contains("won") && (g.me == b.att || g.me == b.def))
        sm["won"] = (g.me == b.att) == r.att_won;
    // 7.
    g._wounded_after(b, r, sm, w1);
    g._battle_honour(b, r, sm, commanded);
    g.wilds->after_battle(b, r, sm);
    if (part) g._add_report(b, r, sm, ctx, commanded);
    // 8.
    if (hum.size() == 2) {
        Var other = sm;
        // The summary was written for the first lord. His wounded are removed from the copy before
        // the second lord's are worked out from w2, or they would show up in the wrong report.
        other.erase("wounded");
        other.erase("wounded_at");
        SeeAs second(g, hum[1]);
        other["text"] = g._other_side_text(b, other);
        other["won"] = (g.me == b.att) == r.att_won;
        g._wounded_after(b, r, other, w2);
        // The second lord's honour and report are worked out as not commanded, whatever the caller
        // passed.
        g._battle_honour(b, r, other, false);
        g._add_report(b, r, other, ctx, false);
    }
    // 9.
    g.army_changed.emit();
    g.changed.emit();
    return sm;
}

void Battles::resolve_pending() {
    // Each waiting battle is decided and applied in turn, oldest first; a record too damaged to
    // name its sides is dropped.
    while (g_.pending_battles.is_array() && !g_.pending_battles.empty()) {
        // Copied and taken off the list before it is applied. apply_battle rebuilds the same list
        // through remove_pending, so a reference into it would not survive, and removing the entry
        // first is what moves the loop forward.
        const Var v = g_.pending_battles[0];
        g_.pending_battles.erase(0);
        if (!v.is_object()) continue;
        const BattleRecord b = from_var<BattleRecord>(v);
        if (b.att.empty() || b.region.empty()) continue;
        g_.apply_battle(b, g_.auto_battle(b), false);
    }
    if (!g_.pending_battles.is_array()) g_.pending_battles = Var::array();
}

// --- settlement castles --------------------------------------------------------------------------

std::vector<CastleGroup> Battles::castle_troops(const std::string& sid, const Units* gar) const {
    std::vector<CastleGroup> out;
    const auto it = g_.S.find(sid);
    if (it == g_.S.end()) return out;
    const Settlement& s = it->second;
    // Counts down the men not yet posted, so that no soldier stands in two places.
    Units left = gar ? *gar : s.gar;
    const CastleLayout lay = g_.castle_layout(sid);
    std::map<int, int> taken;
    if (s.castle.custom) {
        // Posts set by hand are filled first, in their stored order, and are cut down silently
        // when men have died or left since. The stored postings themselves stay unchanged.
        for (const auto& p : s.castle.troops) {
            if (left.get(p.u) <= 0 || Zizuze::is_keep(p.i)) continue;
            const int k = lay.kind(p.i);
            if (!Zizuze::unit_ok(p.u, k)) continue;
            // The least of the men asked for, the men left and the room on the square. A posting
            // of 10 with 6 men left and 3 of 8 places taken gives 5.
            const int n = std::min({p.n, left.get(p.u), Zizuze::cell_cap(k) - taken[p.i]});
            if (n <= 0) continue;
            out.push_back({p.u, n, p.i, true});
            left.add(p.u, -n);
            taken[p.i] += n;
        }
    }
    // Everyone still without a post is placed automatically, with the occupied room passed along
    // so that the squares are not overfilled.
    for (auto& p : Zizuze::auto_troops(lay, left, taken))
        out.push_back({std::move(p.u), p.n, p.i, std::nullopt});
    return out;
}

SettlementCastle& Battles::castle_edit(const std::string& sid) {
    SettlementCastle& c = g_.S.at(sid).castle;
    // The first edit turns the automatic castle into a stored one with the same layout, so the
    // lord starts from what he saw. Later calls change nothing. The settlement must exist, or at
    // throws; the callers here ask _acts_on first.
    if (!c.custom) {
        c.layout = Zizuze::auto_layout(g_.castle_levels(sid));
        c.troops.clear();
        c.custom = true;
    }
    return c;
}

std::string Battles::castle_place(const std::string& sid, double di, const Var& what) {
    Game& g = g_;
    if (g._sent("castle_place", sid, di, what)) return g._ans(std::string());
    if (!g._acts_on(sid)) return kCannot;
    int piece = -1;
    bool pit = false, oil = false;
    if (what.is_string()) {
        pit = what.get<std::string>() == "pit";
        oil = what.get<std::string>() == "oil";
        if (!pit && !oil) return kCannot;
    } else if (what.is_number()) {
        const auto k = whole_index(what.get<double>());
        // Only these four pieces can be ordered. Gate posts come about solely as the ends of a
        // gatehouse.
        if (!k || (*k != Zizuze::WALL && *k != Zizuze::TOWER && *k != Zizuze::GATE && *k != Zizuze::MOAT))
            return kCannot;
        piece = *k;
    } else {
        return kCannot;
    }
    const auto ii = whole_index(di);
    if (!ii) return kCannot;
    const int i = *ii;
    // 1.
    if (!Zizuze::in_zone(i)) return "Outside the castle grounds.";
    // 2: from here on the castle is the lord's own, even when the placing is refused.
    const bool was_custom = g.castle_is_custom(sid);
    SettlementCastle& c = castle_edit(sid);
    CastleLayout& lay = c.layout;
    auto refuse = [&](const char* why) {
        if (!was_custom) g.region_changed.emit(sid);
        return std::string(why);
    };
    auto done = [&] {
        g.region_changed.emit(sid);
        return std::string();
    };
    // 3.
    const CastlePieces allot = Zizuze::allot(g.castle_levels(sid));
    const CastlePieces use = Zizuze::used(lay);
    const int k = lay.kind(i);
    // 4-5.
    if (pit) {
        if (k != Zizuze::FREE) return refuse("Pits go on open ground.");
        // Asking for what is already there is refused without a reason, so the caller gets the
        // same empty answer as for success.
        if (has_value(lay.pits, i)) return refuse("");
        if (use.pit >= allot.pit)
            return refuse("No killing pits left - raise the Killing Pits level for more.");
        lay.pits.push_back(i);
        return done();
    }
    if (oil) {
        if (k != Zizuze::WALL) return refuse("Oil pots stand on top of a wall.");
        if (has_value(lay.oil, i)) return refuse("");
        if (use.oil >= allot.oil) return refuse("No oil pots left - raise the Boiling Oil level for more.");
        lay.oil.push_back(i);
        return done();
    }
    // 6.
    if (piece == Zizuze::GATE) {
        if (use.gate >= allot.gate)
            return refuse(allot.gate <= 1 ? "You have no gatehouse to place."
                                          : "Both your gatehouses are placed.");
        auto wall_at = [&](int x) { return Zizuze::valid(x) && Zizuze::wall_like(lay.kind(x)); };
        const bool upright = wall_at(i - Zizuze::COLS) || wall_at(i + Zizuze::COLS);
        // The gatehouse follows the wall it is set in. It stands upright only with wall above or
        // below and none to the sides; at a corner or on open ground it lies along the row.
        const bool along = wall_at(i - 1) || wall_at(i + 1) || !upright;
        const int step = along ? 1 : Zizuze::COLS;
        // The square chosen is the first of the two gate squares, with one square before it and
        // two after. Lying along the row at 100 it covers 99 to 102.
        const int run[4] = {i - step, i, i + step, i + 2 * step};
        for (const int x : run) {
            // Neighbouring numbers can belong to different rows, so a gatehouse lying along must
            // keep all its squares in the row of i or it would wrap round the edge. All four are
            // tested before any is changed.
            if (!Zizuze::valid(x) || !Zizuze::in_zone(x) || (along && x / Zizuze::COLS != i / Zizuze::COLS))
                return refuse("A gatehouse is four squares long - there is no room here.");
            const int kx = lay.kind(x);
            if (kx != Zizuze::FREE && kx != Zizuze::WALL)
                return refuse("Something is in the way of the gatehouse.");
        }
        const int kinds[4] = {Zizuze::POST, Zizuze::GATE, Zizuze::GATE, Zizuze::POST};
        for (int j = 0; j < 4; ++j) {
            erase_value(lay.pits, run[j]);
            erase_value(lay.oil, run[j]);
            lay.cells.insert_or_assign(run[j], kinds[j]);
        }
        castle_tidy(sid);
        return done();
    }
    // 7.
    if (k == piece) return refuse("");
    if (piece == Zizuze::TOWER) {
        // A tower may take the place of a wall piece, while walls and moat need open ground.
        if (k != Zizuze::FREE && k != Zizuze::WALL)
            return refuse("A tower needs open ground or a stretch of wall.");
        if (use.tower >= allot.tower) return refuse("No towers left - raise the Towers level for more.");
    } else {
        if (k != Zizuze::FREE) return refuse("Something is already here.");
        if (piece == Zizuze::WALL && use.wall >= allot.wall)
            return refuse("No wall pieces left - raise the Walls level for more.");
        if (piece == Zizuze::MOAT && use.moat >= allot.moat)
            return refuse("No moat left to dig - raise the Moat level for more.");
    }
    lay.cells.insert_or_assign(i, piece);
    erase_value(lay.pits, i);
    if (piece == Zizuze::MOAT) erase_value(lay.oil, i);
    // Must follow the change of the square: it drops men who cannot stand on the new piece, and
    // also the oil pot of a wall that has become a tower.
    castle_tidy(sid);
    return done();
}

void Battles::castle_erase(const std::string& sid, double di) {
    Game& g = g_;
    if (g._sent("castle_erase", sid, di)) return;
    const auto i = whole_index(di);
    if (!g._acts_on(sid) || !i || !Zizuze::valid(*i)) return;
    CastleLayout& lay = castle_edit(sid).layout;
    // A gatehouse is removed whole, whichever of its squares was chosen, so no half of it stays
    // behind. For any other square the list is empty and only that square is cleared.
    std::vector<int> cells = Zizuze::gate_cells(lay.cells, *i);
    if (cells.empty()) cells.push_back(*i);
    for (const int x : cells) {
        lay.cells.erase(x);
        erase_value(lay.pits, x);
        erase_value(lay.oil, x);
    }
    castle_tidy(sid);
    g.region_changed.emit(sid);
}

void Battles::castle_tidy(const std::string& sid) {
    SettlementCastle& c = g_.S.at(sid).castle;
    // Only whether a kind may stand on a square is checked here. Numbers too large for the
    // garrison or the square are cut later, in castle_troops.
    std::erase_if(c.troops, [&](const Posting& p) { return !Zizuze::unit_ok(p.u, c.layout.kind(p.i)); });
    std::erase_if(c.layout.oil, [&](int i) { return c.layout.kind(i) != Zizuze::WALL; });
}

int Battles::castle_post(const std::string& sid, const std::string& u, double di, double dn) {
    Game& g = g_;
    if (g._sent("castle_post", sid, u, di, dn)) return g._ans(0);
    if (!g._acts_on(sid) || !Defs::unit(u)) return 0;
    const auto i = whole_index(di);
    if (!std::isfinite(dn) || dn != std::floor(dn) || dn < 1.0) return 0;
    // 1.
    if (!i || !Zizuze::valid(*i) || Zizuze::is_keep(*i) || *i / Zizuze::COLS > POST_ROW_MAX) return 0;
    // 2.
    const bool was_custom = g.castle_is_custom(sid);
    SettlementCastle& c = castle_edit(sid);
    // The castle has become the lord's own by now, even if the posting is turned down below, so
    // the change is announced at once.
    if (!was_custom) g.region_changed.emit(sid);
    const int k = c.layout.kind(*i);
    if (!Zizuze::unit_ok(u, k)) return 0;
    // 3.
    long long placed = 0, here = 0;
    // Two separate counts: men of this kind posted anywhere limit what the garrison can still
    // give, and men of any kind on this square limit the room.
    for (const auto& p : c.troops) {
        if (p.u == u) placed += p.n;
        if (p.i == *i) here += p.n;
    }
    const long long have = g.S.at(sid).gar.get(u);
    // Asked for 20, with 15 of 30 already posted and 4 of 10 places taken here, the answer is 6.
    // Sums and differences use long long so that large stored numbers do not overflow, and they
    // may go below zero, which the next test catches.
    const long long n = std::min({static_cast<long long>(std::min(dn, 1.0e9)), have - placed,
                                  static_cast<long long>(Zizuze::cell_cap(k)) - here});
    if (n <= 0) return 0;
    // 4.
    auto same = std::find_if(c.troops.begin(), c.troops.end(),
                             [&](const Posting& p) { return p.u == u && p.i == *i; });
    if (same != c.troops.end())
        same->n += static_cast<int>(n);
    else
        c.troops.push_back({u, static_cast<int>(n), *i});
    g.region_changed.emit(sid);
    return static_cast<int>(n);
}

void Battles::castle_unpost(const std::string& sid, double di) {
    Game& g = g_;
    if (g._sent("castle_unpost", sid, di)) return;
    const auto i = whole_index(di);
    if (!g._acts_on(sid) || !i || !Zizuze::valid(*i)) return;
    // Clearing a square also goes through castle_edit, so an automatic castle becomes a stored one
    // here even though it had no postings to remove.
    SettlementCastle& c = castle_edit(sid);
    std::erase_if(c.troops, [&](const Posting& p) { return p.i == *i; });
    g.region_changed.emit(sid);
}

void Battles::castle_reset(const std::string& sid, bool all) {
    Game& g = g_;
    if (g._sent("castle_reset", sid, all)) return;
    if (!g._acts_on(sid)) return;
    SettlementCastle& c = g.S.at(sid).castle;
    // A full reset drops layout and postings together and returns the castle to its default state.
    // Otherwise only the postings go and the lord's layout stays; a castle that was not custom is
    // left as it is.
    if (all)
        c = SettlementCastle{};
    else if (c.custom)
        c.troops.clear();
    g.region_changed.emit(sid);
}

} // namespace zz
