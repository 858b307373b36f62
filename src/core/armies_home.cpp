// Going home, interception and the chase: survivors and the turned-away march home as a new army;
// soldiers ride out from a place to run down an enemy army or a train of carts and fight it in
// the open field.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/battle_record.h"
#include "core/armies.h"
#include "core/defs.h"
#include "core/defs_formulas.h"
#include "core/game.h"
#include "core/names.h"
#include "core/text_fmt.h"
#include "sim/ai.h"

namespace zz {

namespace {

double dist(const Point& a, const Point& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

constexpr const char* kCannot = "That cannot be done.";

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

void Game::_send_home(const Army& rec, const Units& units, const Goods& loot, int workers) {
    armies->send_home(rec, units, loot, workers);
}
void Game::_log_for(const std::string& h, const std::string& text, const std::string& kind,
                    const std::string& place) {
    armies->log_for(h, text, kind, place);
}
void Game::_toast_for(const std::string& h, const std::string& text, const std::string& kind) {
    armies->toast_for(h, text, kind);
}
std::string Game::_nearest_place(const Point& p) const {
    return armies->nearest_place(p);
}
std::string Game::_nearest_own_settlement(const std::string& fid, const Point& p) const {
    return armies->nearest_own_settlement(fid, p);
}
std::string Game::intercept(const std::string& src, const std::string& tgt, const Var& units,
                            const std::string& faction) {
    // The order is first offered to _sent. When that takes it, nothing is changed here and the
    // caller gets whatever _ans hands back for an empty string.
    if ((faction == me || faction == "player") && _sent("intercept", src, tgt, units))
        return _ans(std::string());
    // The name "player" is turned into the seen lord's own id only in a game of several lords;
    // otherwise the name goes through unchanged.
    return armies->intercept(src, tgt, units, faction == "player" && multi ? me : faction);
}
std::string Game::ambush_cart(const std::string& src, const std::string& cid, const Var& units) {
    const std::string r = intercept(src, cid, units, me);
    // intercept answers with either a new army id or a sentence of refusal, both as strings. An id
    // is told by an "a" followed by a digit, so "a12" becomes the empty answer that means success,
    // while "They are gone." is passed on.
    const bool army_id = r.size() > 1 && r[0] == 'a' && r[1] >= '0' && r[1] <= '9';
    return army_id ? "" : r;
}
void Game::_chase(const std::string& aid, double dt) {
    armies->chase(aid, dt);
}
void Game::_ambush_hit(const std::string& aid, const std::string& cid) {
    armies->ambush_hit(aid, cid);
}
void Game::_intercept_hit(const std::string& aid, const std::string& qid) {
    armies->intercept_hit(aid, qid);
}

// --- going home ------------------------------------------------------------------------------------

void Armies::send_home(const Army& rec, const Units& units, const Goods& loot, int workers) {
    Game& g = g_;
    const Point at = path_pos(rec);
    std::string home = rec.from;
    // The old home only serves while it still belongs to the same owner and stands unruined.
    // Otherwise the nearest settlement left to the owner takes its place, and that may be none at
    // all.
    if (home.empty() || g.place_owner(home) != rec.owner || g.is_ruin(home))
        home = nearest_own_settlement(rec.owner, at);
    workers = std::max(workers, 0);
    // With no home left, or with no men, workers or loot to bring back, no army is made. Callers
    // have already taken the old army off the map, so whatever it had ends here.
    if (home.empty() || (units.empty() && workers == 0 && loot.empty())) return;
    Army a;
    a.id = g._new_id("a");
    a.owner = rec.owner;
    a.units = units;
    a.pts = {at, g.place_pos(home)};
    // A party of workers or loot without soldiers has no unit kinds to take a pace from, so it
    // travels at the general army speed.
    a.legs = Game::_legs(a.pts, units.empty() ? Defs::ARMY_SPEED : g.army_speed(units), false);
    a.mode = "home";
    a.sea = false;
    a.from = home;
    a.target = home;
    a.kind = "army";
    a.loot = loot;
    a.workers = workers;
    a.for_ = "";
    if (g.is_human(rec.owner) && !units.empty()) {
        // The wounded kept in _carry_w belong to the seen lord and are handed over once: they are
        // cleared here so that the next army going home does not bring the same men again. Failing
        // those, the wounded recorded on the old army go along.
        if (rec.owner == g.me && !g._carry_w.empty()) {
            a.wounded = g._carry_w;
            g._carry_w.clear();
        } else if (rec.wounded && !rec.wounded->empty()) {
            a.wounded = rec.wounded;
        }
    }
    // The id is copied first because the army is moved into the map in the same call, and its own
    // id can no longer be relied on by then.
    const std::string id = a.id;
    g.A.insert_or_assign(id, std::move(a));
}

void Armies::log_for(const std::string& h, const std::string& text, const std::string& kind,
                     const std::string& place) {
    // The guard makes h the seen lord until the end of the scope, so the entry is written as his
    // and the former view returns by itself afterwards.
    SeeAs as(g_, h);
    g_.add_log(text, kind, place);
}

void Armies::toast_for(const std::string& h, const std::string& text, const std::string& kind) {
    if (g_.offline_mode) return;
    SeeAs as(g_, h);
    g_.toast.emit(text, kind);
}

std::string Armies::nearest_own_settlement(const std::string& fid, const Point& p) const {
    std::string best;
    double best_d = 0.0;
    for (const auto& sid : g_.settlements_of(fid)) {
        if (g_.is_ruin(sid)) continue;
        const double d = dist(g_.place_pos(sid), p);
        // An empty best means that nothing has been found yet, so the starting distance of 0.0 is
        // not compared. With equal distances the settlement listed first stays, and a lord with
        // only ruins gets an empty string.
        if (best.empty() || d < best_d) {
            best = sid;
            best_d = d;
        }
    }
    return best;
}

std::string Armies::nearest_place(const Point& p) const {
    const Game& g = g_;
    // A position that is not finite has no grid cell, so it is turned away before the cells are
    // worked out.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return "";
    // The search looks in a square around the point whose half-width starts at NEAR_FIRST and
    // doubles up to NEAR_LAST. The first square that holds a place ends it, so crowded country
    // costs only a small look at the grid.
    for (double h = NEAR_FIRST; h <= NEAR_LAST; h *= 2.0) {
        std::string best;
        double best_d = 0.0;
        g.place_grid.each(Game::_cell({p[0] - h, p[1] - h}), Game::_cell({p[0] + h, p[1] + h}),
                          [&](const GridPlace& e) {
                              // Grid cells reach past the edges of the square, so places that
                              // share a cell but lie outside the square are dropped here.
                              if (std::fabs(e.pos[0] - p[0]) > h || std::fabs(e.pos[1] - p[1]) > h) return;
                              const double d = dist(e.pos, p);
                              if (best.empty() || d < best_d) {
                                  best = e.id;
                                  best_d = d;
                              }
                          });
        if (!best.empty()) return best;
    }
    return "";
}

// --- interception ----------------------------------------------------------------------------------

std::string Armies::intercept(const std::string& src, const std::string& tgt, const Var& asked,
                              const std::string& fid) {
    Game& g = g_;
    // 2. Whose the quarry is: carts first, then armies.
    std::string owner;
    Point qpos{};
    if (const auto c = g.C.find(tgt); c != g.C.end()) {
        owner = c->second.owner;
        qpos = g._path_pos(c->second);
    } else if (const auto a = g.A.find(tgt); a != g.A.end()) {
        owner = a->second.owner;
        qpos = g.army_pos(tgt);
        // An army that is itself chasing someone cannot be chased, which keeps two chasers from
        // running after each other. One at sea is out of reach for riders.
        if (a->second.mode == "chase" || g.army_at_sea(tgt)) return kCannot;
    } else {
        return "They are gone.";
    }
    // 3.
    if (owner == fid) return "Those are your own men.";
    // The source must be the lord's own place, and the quarry within reach of it.
    const bool site = g.is_site(src);
    if ((!site && !g.S.contains(src)) || g.place_owner(src) != fid || g.is_ruin(src)) return kCannot;
    // The reach is exclusive: a quarry at exactly INTERCEPT_REACH is already too far.
    if (dist(g.place_pos(src), qpos) >= INTERCEPT_REACH) return kCannot;
    if (!asked.is_object()) return kCannot;
    // 6. Of each kind asked for, what stands there.
    Units take;
    const Units& gar = g.place_gar(src);
    for (auto it = asked.begin(); it != asked.end(); ++it) {
        if (!it->is_number()) return kCannot;
        const double n = it->get<double>();
        // One bad number refuses the whole order rather than just its own kind. The tests also
        // come before the cast to int, which has no defined result for values that are not finite.
        if (!std::isfinite(n) || n < 0.0 || n != std::floor(n) || n > ASK_MAX) return kCannot;
        // Asking for more than stand there is no error: 50 asked of a garrison of 30 gives 30.
        // Kinds that come to zero are left out, so an order of nothing but zeros ends at the
        // request to choose some soldiers.
        const int k = std::min(static_cast<int>(n), gar.get(it.key()));
        if (k > 0) take.add(it.key(), k);
    }
    if (take.empty()) return "Choose some soldiers.";
    // 4. Between two human lords, the rules of attacks between them.
    if (g.multi && g.is_human(fid) && g.is_human(owner))
        if (const std::string why = g._pvp_block(fid, owner); !why.empty()) return why;
    // 5. A human lord who rides against a lord at peace declares war first.
    if (g.is_human(fid) && g.ai) {
        const auto f = g.F.find(owner);
        if (f != g.F.end() && f->second.kind == "lord" && g.get_rel(fid, owner) != "war") {
            // declare_war is told only whom the war is against, so the riding lord has to be the
            // seen one during the call.
            SeeAs as(g, fid);
            g.ai->declare_war(owner);
        }
    }
    // 7.
    Units& from = g.place_gar(src);
    // Every refusal lies above this point, so a refused order leaves the garrison whole. From here
    // the men are either in the garrison or in the new army, not in both.
    for (const auto& [k, n] : take)
        from.add(k, -n);
    const Point at = g.place_pos(src);
    Army a;
    a.id = g._new_id("a");
    a.owner = fid;
    a.units = take;
    // A chaser has no planned road: its path is a single leg from the source to itself. Its real
    // place is pos, which chase moves a little on each call.
    a.pts = {at, at};
    a.legs = {1.0};
    a.mode = "chase";
    a.sea = false;
    a.from = src;
    a.target = src;
    a.kind = "army";
    a.workers = 0;
    a.chase = tgt;
    a.pos = at;
    a.chase_t = 0.0;
    // Kept for the return value, since the army is moved away on the next line. ambush_cart
    // depends on getting this id back as the sign of success.
    const std::string id = a.id;
    g.A.insert_or_assign(id, std::move(a));
    // 8.
    if (!site) {
        g._dirty_stock(src);
        g.region_changed.emit(src);
    } else {
        g._sites_changed();
    }
    g.army_changed.emit();
    if (g.is_human(fid)) g.play("march");
    // 9.
    if (g.is_human(owner) && (g.multi || !g.is_human(fid))) {
        const std::string name = Names::in_text(g.who(fid), true);
        g._toast_for(owner, fmt("%s rides out to intercept your men!", name.c_str()), "bad");
        g._log_for(
            owner,
            fmt("%s sent soldiers from %s to intercept your men!", name.c_str(), g.place_name(src).c_str()),
            "war", src);
    }
    return id;
}

void Armies::chase(const std::string& aid, double dt) {
    Game& g = g_;
    auto it = g.A.find(aid);
    if (it == g.A.end()) return;
    const std::string q = it->second.chase.value_or("");
    // 1.
    bool cart = false, alive = false;
    Point qpos{};
    if (const auto c = g.C.find(q); c != g.C.end()) {
        cart = alive = true;
        qpos = g._path_pos(c->second);
    } else if (const auto a = g.A.find(q); a != g.A.end()) {
        // A quarry that has turned to chasing or is already marching home no longer counts, so the
        // chase is given up as if it had vanished.
        alive = a->second.mode != "chase" && a->second.mode != "home";
        qpos = g.army_pos(q);
    }
    // 2.
    Army& me = it.value();
    // A step of time that is negative or not finite counts as zero, so it can neither shorten the
    // chase nor spoil its clock.
    me.chase_t = me.chase_t.value_or(0.0) + (std::isfinite(dt) && dt > 0.0 ? dt : 0.0);
    // 3.
    if (!alive || *me.chase_t > CHASE_MAX) {
        // The copy is needed because me refers into the map, and the erase below destroys what it
        // refers to.
        const Army was = me;
        g.A.erase(aid);
        g._send_home(was, was.units, was.loot, 0);
        g.army_changed.emit();
        return;
    }
    const Point at = me.pos.value_or(path_pos(me));
    // 4.
    if (dist(at, qpos) < CATCH_DIST) {
        if (cart)
            g._ambush_hit(aid, q);
        else
            g._intercept_hit(aid, q);
        return;
    }
    // 5.
    const double step = CHASE_SPEED * g.army_speed(me.units) * (std::isfinite(dt) && dt > 0.0 ? dt : 0.0);
    const double d = dist(at, qpos);
    // The share of the way covered in this step, capped at 1.0 so the chaser does not ride past
    // its quarry. With 10 to go and a step of 4 it is 0.4, leaving 6. The first case also covers a
    // distance of zero, which must not be divided by.
    const double f = d <= step ? 1.0 : step / d;
    me.pos = Point{at[0] + (qpos[0] - at[0]) * f, at[1] + (qpos[1] - at[1]) * f};
}

void Armies::ambush_hit(const std::string& aid, const std::string& cid) {
    Game& g = g_;
    const auto it = g.A.find(aid);
    const auto c = g.C.find(cid);
    if (it == g.A.end()) return;
    // The robbers leave the map before anything is decided, and whoever survives returns as a new
    // army through _send_home. The cart iterator stays good because only the army map is changed
    // here.
    Army robbers = it->second;
    g.A.erase(aid);
    if (c == g.C.end()) {
        g._send_home(robbers, robbers.units, robbers.loot, 0);
        g.army_changed.emit();
        return;
    }
    const std::string owner = c->second.owner;
    const Units escort = g._cart_escort(cid);
    const int carts = g._cart_count(cid);
    Goods loot = robbers.loot;
    bool won = true;
    // Carts without an escort are taken without a roll and without losses.
    if (!escort.empty()) {
        const double rp = g.army_power(robbers.units, robbers.owner);
        // Each cart adds 4 to the escort's power, so three carts are worth 12.
        const double ep = g.army_power(escort, owner) + 4.0 * carts;
        const double rr = rp * g.rng.randf_range(0.85, 1.15);
        const double er = ep * g.rng.randf_range(0.85, 1.15);
        won = rr > er;
        // The winner's losses follow the powers before luck: an escort of 50 against robbers of
        // 100 gives 0.3. The limits keep a win from being free or wiping out everyone, and a
        // beaten band loses by the fixed 0.8 instead.
        const double win_loss = std::clamp(ep / std::max(rp, 1.0) * 0.6, 0.03, 0.9);
        robbers.units = Game::_apply_losses(robbers.units, won ? win_loss : 0.8);
    }
    const std::string robber = robbers.owner;
    const bool human = g.is_human(robber);
    if (won) {
        // The goods have to be read before _cart_lost is called further down, since that gives up
        // the cart.
        const Goods goods = g._cart_goods(cid);
        loot += goods;
        const std::string text = Defs::res_str(goods);
        if (human) {
            SeeAs as(g, robber);
            g.add_log(fmt("Your men ambushed the carts of %s and seized %s!",
                          Names::in_text(g.who(owner)).c_str(), text.c_str()),
                      "good");
            const auto f = g.F.find(owner);
            if (f != g.F.end() && f->second.kind == "lord") g.add_mod(owner, "Robbed our carts", -20.0, 4.0);
            g.add_honour(8.0);
        }
        if (g.is_human(owner) && (g.multi || !human))
            g._log_for(owner,
                       fmt("%s ambushed your carts and stole %s!",
                           Names::in_text(g.who(robber), true).c_str(), text.c_str()),
                       "bad");
        g._cart_lost(cid);
    } else if (human) {
        SeeAs as(g, robber);
        g.add_log(fmt("Your ambush on the carts of %s failed.", Names::in_text(g.who(owner)).c_str()), "bad");
    }
    // Loot the robbers already had goes home even after a failed ambush. If neither men nor loot
    // are left, send_home makes no army.
    g._send_home(robbers, robbers.units, loot, 0);
    g.army_changed.emit();
}

void Armies::intercept_hit(const std::string& aid, const std::string& qid) {
    Game& g = g_;
    const auto ci = g.A.find(aid);
    const auto qi = g.A.find(qid);
    if (ci == g.A.end() || qi == g.A.end()) return;
    // Full copies, because both armies are erased before the battle starts. The record carries
    // them on as army and inter, so that nothing about either side is lost meanwhile.
    const Army chaser = ci->second, quarry = qi->second;
    const Point at = chaser.pos.value_or(path_pos(chaser));
    BattleRecord b;
    b.id = chaser.id;
    b.field = true;
    b.pos = at;
    // A field battle has no region of its own, so the nearest place stands in for it. The field
    // flag is what keeps that place's walls and militia out of the fight.
    b.region = nearest_place(at);
    b.att = chaser.owner;
    b.def = quarry.owner;
    b.aunits = chaser.units;
    b.dunits = quarry.units;
    b.sea = false;
    b.mode = "field";
    b.from = chaser.from;
    b.army = quarry;
    b.inter = chaser;
    b.kind = "army";
    b.workers = quarry.workers;
    g.A.erase(aid);
    g.A.erase(qid);
    g.army_changed.emit();
    // A quarry without men cannot fight: the chaser wins at once with all its soldiers, and the
    // result is applied without a battle being started.
    if (Game::men(quarry.units) == 0) {
        BattleResult r;
        r.att_won = true;
        r.aleft = chaser.units;
        g.apply_battle(b, r, false);
        return;
    }
    g._start_battle(std::move(b));
}

} // namespace zz
