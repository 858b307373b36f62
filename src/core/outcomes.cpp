// The outcome of a battle at a settlement, a site or in the field; the honour, statistics and
// texts it brings each human lord; the lords' opinion of an attack.
#include "core/outcomes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "battle/battle_record.h"
#include "core/defs_formulas.h"
#include "core/defs_houses.h"
#include "core/defs_research.h"
#include "core/game.h"
#include "core/names.h"
#include "core/text_fmt.h"
#include "sim/ai.h"
#include "sim/letters.h"
#include "sim/wilds.h"

namespace zz {

namespace {

// Lowers a value by a step without pushing it below a floor it was already above.
double fall_to(double v, double next, double floor) {
    // Happiness 60 falling by 15 gives max(45, 10) = 45, and 20 falls only to 10. A value of 4,
    // already under the floor of 10, gives max(-11, 4) = 4, so it neither drops further nor gets
    // lifted to the floor.
    return std::max(next, std::min(v, floor));
}

// An id missing from the factions counts as no raider, so callers need not check for it first. The
// same holds for `lord_kind`.
bool raider_of(const Game& g, const std::string& fid) {
    const auto it = g.F.find(fid);
    return it != g.F.end() && it->second.kind == "raider";
}
bool lord_kind(const Game& g, const std::string& fid) {
    const auto it = g.F.find(fid);
    return it != g.F.end() && it->second.kind == "lord";
}

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

Var Game::_apply_town_battle(const BattleRecord& b, const BattleResult& r) {
    return outcomes->town(b, r);
}
Var Game::_apply_site_battle(const BattleRecord& b, const BattleResult& r) {
    return outcomes->site(b, r);
}
Var Game::_apply_field(const BattleRecord& b, const BattleResult& r) {
    return outcomes->field(b, r);
}
void Game::_battle_honour(const BattleRecord& b, const BattleResult& r, Var& summary, bool commanded) {
    outcomes->battle_honour(b, r, summary, commanded);
}
std::string Game::_town_logs(const BattleRecord& b, const BattleResult& r, Var& summary) {
    return outcomes->town_logs(b, r, summary);
}
std::string Game::_other_side_text(const BattleRecord& b, const Var& summary) {
    return outcomes->other_side_text(b, summary);
}
void Game::_attack_opinion(const std::string& def, const std::string& mode, const std::string& place) {
    outcomes->attack_opinion(def, mode, place);
}
Goods Game::_plunder(const std::string& sid, double lo, double hi) {
    return outcomes->plunder(sid, lo, hi);
}
void Game::_damage_buildings(const std::string& sid, double chance, int most) {
    outcomes->damage_buildings(sid, chance, most);
}
std::string Game::_player_side(const BattleRecord& b) const {
    return outcomes->player_side(b);
}
std::vector<std::string> Game::_battle_humans(const BattleRecord& b) const {
    return outcomes->battle_humans(b);
}
std::string Game::who(const std::string& fid) const {
    return outcomes->who(fid);
}

// --- small readings --------------------------------------------------------------------------------

std::string Outcomes::who(const std::string& fid) const {
    // In a shared world a lord with a profile is named from it, with "?" for an empty part. Every
    // other id falls back to the faction's name, and an unknown one gives "Unknown".
    const Game& g = g_;
    if (g.multi) {
        if (auto it = g.PX.find(fid); it != g.PX.end() && it->second) {
            const Profile& p = it->second->P;
            return (p.name.empty() ? "?" : p.name) + " of " + (p.house.empty() ? "?" : p.house);
        }
    }
    auto it = g.F.find(fid);
    return it == g.F.end() ? "Unknown" : it->second.name;
}

std::string Outcomes::player_side(const BattleRecord& b) const {
    if (g_.me == b.att) return "att";
    if (g_.me == b.def) return "def";
    return "";
}

std::vector<std::string> Outcomes::battle_humans(const BattleRecord& b) const {
    // The attacker comes first, and an id standing on both sides is listed once.
    std::vector<std::string> out;
    if (g_.is_human(b.att)) out.push_back(b.att);
    if (g_.is_human(b.def) && b.def != b.att) out.push_back(b.def);
    return out;
}

Var Outcomes::base(const BattleRecord& b, const BattleResult& r, const std::string& mode) const {
    // Losses are men before less men left, held at zero so that a result with more men than set
    // out never shows a negative loss. The flags, plunder and honour start empty, and the outcome
    // that called this, or `battle_honour` later, fills in those that apply.
    return Var{{"region", b.region},
               {"att", b.att},
               {"def", b.def},
               {"att_won", r.att_won},
               {"alost", std::max(0, Game::men(b.aunits) - Game::men(r.aleft))},
               {"dlost", std::max(0, Game::men(b.dunits) - Game::men(r.dleft))},
               {"aleft", save_value(r.aleft)},
               {"dleft", save_value(r.dleft)},
               {"plunder", save_value(Goods{})},
               {"captured", false},
               {"razed", false},
               {"ruined", false},
               {"honour", 0.0},
               {"mode", mode}};
}

Army Outcomes::stub(const BattleRecord& b, const std::string& fid) const {
    // A minimal army standing where the battle was fought, for `_send_home` to start from when no
    // marching army is at hand. Its path is a single point: the recorded position of a field
    // battle if there is one, else the place itself.
    Army s;
    s.owner = fid;
    s.from = b.from;
    s.pts = {b.field && b.pos ? *b.pos : g_.place_pos(b.region)};
    s.seg = 0;
    s.t = 0.0;
    s.legs = {1.0};
    return s;
}

// --- plunder and burning -----------------------------------------------------------------------------

Goods Outcomes::plunder(const std::string& sid, double lo, double hi) {
    Game& g = g_;
    Goods out;
    const auto it = g.S.find(sid);
    if (it == g.S.end()) return out;
    // The kind of owner decides where the loot comes from: a human's town store and purse, a
    // computer lord's common pool, or, for any other owner, a fresh roll that is taken from
    // nobody.
    const std::string owner = it->second.owner;
    if (g.is_human(owner)) {
        // Each local good gets its own draw, so 200 wood at a draw of 0.5 yields 100 while the
        // food beside it may lose another share.
        for (std::string_view k : GameRules::LOCAL_RES) {
            const double have = it->second.res.get(k);
            out.set(k, have * g.rng.randf_range(lo, hi));
        }
        const auto f = g.F.find(owner);
        const double gold = f == g.F.end() ? 0.0 : f->second.res.gold();
        // The gold share is fixed and not drawn: 1000 gold loses 120, while 5000 would lose 600
        // and is held to 400. A purse in debt counts as empty, so a raid never yields negative
        // gold.
        out.gold() = std::min(std::max(gold, 0.0) * GOLD_SHARE, GOLD_MAX);
    } else if (lord_kind(g, owner)) {
        // The pool serves all of the lord's places, so one raid takes only a quarter of the draw:
        // 800 of a good at a draw of 0.5 gives 800 * 0.5 * 0.25 = 100.
        const Stock& pool = g.F.at(owner).res;
        for (std::size_t i = 0; i < Goods::N; ++i)
            out[i] = std::max(pool[i], 0.0) * g.rng.randf_range(lo, hi) * POOL_SHARE;
    } else {
        // Gold follows the population, so a place of 50 people gives 70. This branch returns
        // before the payments below, since no owner's stock is charged.
        out.gold() = 20.0 + it->second.pop;
        out.set("food", 60.0 + 80.0 * g.rng.randf());
        out.set("wood", 40.0 + 60.0 * g.rng.randf());
        for (std::size_t i = 0; i < Goods::N; ++i)
            if (!(out[i] >= 1.0)) out[i] = 0.0;
        return out;
    }
    // Amounts under one unit are dropped before anything is paid, so the victim loses exactly what
    // the caller receives. Written as a negated comparison, the test also turns a NaN into zero.
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (!(out[i] >= 1.0)) out[i] = 0.0;
    // A human's loss is split in two: the goods leave the town's own store and the gold leaves the
    // lord's purse. The gold is therefore zeroed in the local copy, or it would be charged twice.
    if (g.is_human(owner)) {
        Goods local = out;
        local.gold() = 0.0;
        g.pay_at(sid, local);
        g.pay(owner, Goods{{out.gold(), 0, 0, 0, 0, 0}});
    } else {
        g.pay(owner, out);
    }
    return out;
}

void Outcomes::damage_buildings(const std::string& sid, double chance, int most) {
    Game& g = g_;
    auto it = g.S.find(sid);
    if (it == g.S.end()) return;
    for (Plot& p : it.value().slots) {
        // Each remaining plot is rolled on its own, so `chance` is the odds per building and not
        // for the town as a whole.
        if (p.free() || p.l <= 0) continue; // empty, or its first level still being built
        if (!g.rng.chance(chance)) continue;
        // The inner max keeps the range valid when `most` is zero or less. A building of level 3
        // that rolls 4 ends at -1, and the next line then empties its plot.
        p.l -= static_cast<int>(g.rng.randi_range(1, std::max(1, most)));
        if (p.l <= 0) p = Plot{};
    }
    g._dirty(sid);
}

// --- the town ------------------------------------------------------------------------------------------

void Outcomes::split_defenders(const std::string& sid, const Units& gar_before, const Units& allies_before,
                               const Units& left, const std::string& foe) {
    Game& g = g_;
    Settlement& s = g.S.at(sid);
    Units gar, allied;
    for (const auto& [k, n] : left) {
        // Survivors of a kind are shared by what each side had before the battle. With 40 in the
        // garrison, 20 from allies and 30 left, the garrison keeps 30 * 40 / 60 = 20. The allies
        // get the remainder and not a rounded share of their own, so the two parts always add up
        // to the survivors.
        const int G = gar_before.get(k), H = allies_before.get(k);
        // A kind no ally brought stays with the garrison, even one the garrison did not list.
        const int keep =
            H == 0
                ? n
                : std::min(n, static_cast<int>(std::lround(static_cast<double>(n) * G / std::max(1, G + H))));
        gar.add(k, keep);
        allied.add(k, n - keep);
    }
    s.gar = gar;
    // Online the allied lords share their survivors and are told, even those left with none; in a
    // single-player game the first allied faction listed keeps them all.
    if (g.multi) {
        // Called even when `allied` is empty, and with the allies still listed in the settlement.
        if (!s.allies.empty()) g._allies_share(sid, allies_before, allied, foe);
        return;
    }
    if (allied.empty()) {
        s.allies.clear();
        return;
    }
    if (s.allies.empty()) return;
    // The name is copied out before the list is cleared, because clearing destroys the key it
    // comes from.
    const std::string first = s.allies.begin()->first;
    s.allies.clear();
    s.allies.insert_or_assign(first, allied);
}

Var Outcomes::town(const BattleRecord& b, const BattleResult& r) {
    Game& g = g_;
    // This copy may change below: a won attack can turn into a raid. From here on the code reads
    // `mode` and not `b.mode`.
    std::string mode = b.mode.empty() ? "attack" : b.mode;
    auto it = g.S.find(b.region);
    // The settlement no longer exists, so there is nothing to take or damage. The surviving
    // attackers and their workers still go home, and the summary is the bare one, without a text.
    if (it == g.S.end()) {
        Var sm = base(b, r, mode);
        g._send_home(stub(b, b.att), r.aleft, Goods{}, b.workers);
        return sm;
    }
    const std::string sid = b.region;
    const bool att_human = g.is_human(b.att);
    bool sacked = false, ruined = false;
    Goods loot;

    // What happens to the place is settled before anything is touched, since the loot, the
    // ownership and the summary all follow from `mode`.
    if (r.att_won) {
        // 1. What the winners do with the place.
        if (raider_of(g, b.att) && b.att != "rebels" && b.att != "pretender" && mode == "attack")
            if (Game::men(r.aleft) < RAID_BELOW || g.rng.chance(0.5)) mode = "raid";
        // In a single-player game the player's seat can only be raided, even by an attacker bent
        // on razing it, while the player holds two settlements or fewer or the game is younger
        // than the seat shield.
        if (!g.multi && b.def == "player" && g.P().seat == sid &&
            (g.settlements_of("player").size() <= 2 || g.age() < GameRules::SEAT_SHIELD))
            mode = "raid";
        // In a shared world a human lord's seat is never captured or razed. Whatever the attacker
        // chose becomes a raid, and `sacked` marks that the lord is owed a shield for it.
        if (g.multi && g.is_human(b.def) && g._pf(b.def).seat == sid) {
            mode = "raid";
            sacked = true;
        }
        Settlement& s = it.value();
        // Empties the place of its defenders. `_allies_fell` has to run before the list is
        // cleared, while the settlement still shows whose men stood there.
        const auto strip = [&] {
            s.gar.clear();
            if (g.multi && !s.allies.empty()) g._allies_fell(sid);
            s.allies.clear();
        };
        if (mode == "raid") {
            // 2.
            loot = plunder(sid, RAID_LO, RAID_HI);
            strip();
            damage_buildings(sid, 0.25, 1);
            Settlement& t = g.S.at(sid);
            // Happiness stops at 10 and population at 5: a town of 100 drops to 90, one of 5.2 to
            // 5, and one already at 4 stays there.
            t.hap = fall_to(t.hap, t.hap - 15.0, 10.0);
            t.pop = fall_to(t.pop, t.pop * 0.9, 5.0);
            // Loot reaches a computer attacker at once, while a human's travels with the returning
            // army. Each kind of attacker is served by just one of these two lines, so the loot is
            // never credited twice.
            if (!att_human && !loot.empty()) g.gain(b.att, loot);
            if (!b.from.empty()) g._send_home(stub(b, b.att), r.aleft, att_human ? loot : Goods{}, b.workers);
            if (sacked) {
                // The shield is stored as the clock time at which it ends, so `town_logs`
                // subtracts the clock to show the time left.
                g._pf(b.def).shield_t = g.clock + g.world.seat_shield;
            }
        } else if (mode == "raze") {
            // 3.
            strip();
            if (att_human) g._pf(b.att).stats.razed += 1;
            // Only a main settlement outlasts a razing, badly damaged. Any other, or one without
            // an entry in `SET`, becomes a ruin, and `ruined` then skips the wall and hit-time
            // steps further down.
            const auto info = g.SET.find(sid);
            if (info == g.SET.end() || !info->second.main) {
                ruined = true;
                g._make_ruin(sid, false);
            } else {
                damage_buildings(sid, 0.95, 4);
                Settlement& t = g.S.at(sid);
                // Walls 5, towers 3 and keep 2 become 3, 1 and 1. The keep never goes below 1,
                // while walls and towers may reach zero.
                t.walls = std::max(0, t.walls - 2);
                t.towers /= 2;
                t.keep = std::max(1, t.keep - 1);
                t.pop = fall_to(t.pop, t.pop * 0.4, 8.0);
                t.hap = 10.0;
                // Only the local goods burn down to 30 percent; the rest of the store is written
                // back as it was.
                Goods res = t.res.goods();
                for (std::string_view k : GameRules::LOCAL_RES)
                    res.set(k, res.get(k) * 0.3);
                t.res = Stock(res);
            }
            g._send_home(stub(b, b.att), r.aleft, Goods{}, b.workers);
        } else {
            // 4.
            g._change_owner(sid, b.att, r.aleft);
            if (att_human && b.sea) g._pf(b.att).stats.sea += 1;
            g.S.at(sid).pop += std::max(0, b.workers);
        }
    } else {
        // The garrison and the summed allies are copied first, because `split_defenders`
        // overwrites both while it still needs the old numbers for the shares.
        Units gar_before = it->second.gar, allies_before;
        for (const auto& [f, u] : it->second.allies)
            allies_before.add(u);
        split_defenders(sid, gar_before, allies_before, r.dleft, b.att);
        g._send_home(stub(b, b.att), r.aleft, Goods{}, b.workers);
    }

    // Built only now, so that the summary carries the final mode. `town_logs` and `battle_honour`
    // rely on these flags and not on the order the attacker gave.
    Var sm = base(b, r, mode);
    sm["plunder"] = save_value(loot);
    sm["captured"] = r.att_won && mode != "raid" && mode != "raze";
    sm["razed"] = r.att_won && mode == "raze";
    sm["ruined"] = ruined;
    if (sacked) sm["shielded"] = true;

    Settlement& s = g.S.at(sid);
    if (!ruined && s.walls > 0) {
        const double now = g.wall_damage(sid);
        // A measured damage is held between 0 and 1; a missing or non-finite one is replaced by
        // the automatic estimate.
        const double next = r.wall_dmg && std::isfinite(*r.wall_dmg) ? std::clamp(*r.wall_dmg, 0.0, 1.0)
                                                                     : g._auto_wall_damage(b, r.att_won);
        // The new value replaces the old one and is not added to it. With walls at 0.40, a result
        // of 0.42 is ignored and 0.44 is stored, so a battle never mends a wall and tiny changes
        // do not cancel a repair.
        if (next > now + WALL_STEP) {
            const bool repairing = s.rep.has_value();
            // Only a defender who still owns the place has the repair undone; after a capture it
            // is simply dropped. The call comes before `rep` is reset, while the repair is still
            // on record.
            if (repairing && s.owner == b.def) g._repair_undone(sid);
            g._set_damage(sid, next);
            g.S.at(sid).rep.reset();
        }
        sm["wall_dmg"] = g.wall_damage(sid);
    }
    if (!ruined) {
        g.S.at(sid).hit_t = g.clock;
        g._dirty(sid);
    }
    if (att_human && lord_kind(g, b.def)) attack_opinion(b.def, mode, g.sname(sid));
    town_logs(b, r, sm);
    // Sent last, so that listeners see the settlement with its owner, walls and log already
    // settled.
    g.region_changed.emit(sid);
    return sm;
}

std::string Outcomes::town_logs(const BattleRecord& b, const BattleResult& r, Var& sm) {
    Game& g = g_;
    const std::string sid = b.region;
    const std::string seat = g.sname(sid);
    // Everything but the winner is read from the summary, because `other_side_text` calls this
    // with a result in which only `att_won` is set.
    const std::string mode = sm.value("mode", std::string("attack"));
    const bool ruined = sm.value("ruined", false), razed = sm.value("razed", false);
    const bool captured = sm.value("captured", false);
    Goods loot;
    if (sm.contains("plunder")) load_value(loot, sm["plunder"]);
    const std::string att = Names::in_text(who(b.att)), def = Names::in_text(who(b.def));
    std::string text;
    bool won = false;
    if (g.me == b.att) {
        won = r.att_won;
        if (!r.att_won)
            text = fmt("The assault on %s failed.", seat.c_str());
        else if (mode == "raid")
            text =
                fmt("Your soldiers raided %s and carried off %s!", seat.c_str(), Defs::res_str(loot).c_str());
        else if (ruined)
            text = fmt("Your army burned %s to the ground. Only ruins remain.", seat.c_str());
        else if (razed)
            text = fmt("Your army put %s to the torch.", seat.c_str());
        else {
            text = fmt("%s stormed %s and took it from %s!", g.P().name.c_str(), seat.c_str(), def.c_str());
            // For the attacker this does more than write a text: a capture pays gold here, so it
            // must run once per battle. A town of 100 people pays 30 + 150 = 180, and the
            // summary's plunder, empty after a capture, is set to that sum.
            const double pop = g.S.count(sid) ? g.S.at(sid).pop : 0.0;
            Goods gold;
            gold.gold() = 30.0 + 1.5 * std::max(pop, 0.0);
            g.gain(g.me, gold);
            sm["plunder"] = save_value(gold);
        }
    } else if (g.me == b.def) {
        won = !r.att_won;
        if (!r.att_won)
            text = fmt("The defenders of %s beat back %s!", seat.c_str(), att.c_str());
        else if (captured)
            text = fmt("%s has fallen to %s!", seat.c_str(), att.c_str());
        else if (ruined)
            text = fmt("%s burned %s! Only ruins remain.", Names::in_text(att, true).c_str(), seat.c_str());
        else if (razed)
            text =
                fmt("%s burned %s! The town lies in ruins.", Names::in_text(att, true).c_str(), seat.c_str());
        else {
            text = fmt("%s raided %s and stole %s!", Names::in_text(att, true).c_str(), seat.c_str(),
                       Defs::res_str(loot).c_str());
            // Set by `town` only when a seat was sacked in a shared world; without the key the
            // sentence is left out.
            if (sm.value("shielded", false))
                text += fmt(" Your castle is shielded from every attack for %s.",
                            Game::fmt_time(g.P().shield_t - g.clock).c_str());
        }
    } else {
        // A lord who is neither side hears of captures and burnings only.
        std::string news;
        if (r.att_won && captured && raider_of(g, b.att))
            news = fmt("%s seized %s!", Names::in_text(att, true).c_str(), seat.c_str());
        else if (r.att_won && captured && lord_kind(g, b.att) && b.def != Defs::FREE_ID)
            news =
                fmt("%s captured %s from %s.", Names::in_text(att, true).c_str(), seat.c_str(), def.c_str());
        else if (r.att_won && ruined)
            news = fmt("%s burned %s to the ground.", Names::in_text(att, true).c_str(), seat.c_str());
        // A bystander's news is returned without being put in the summary, so `text` there stays
        // unset. Nothing is logged when the battle was not worth telling.
        if (!news.empty()) g.add_log(news, "war", sid);
        return news;
    }
    // `battle_honour` copies this text into the offline report, so it has to be called after the
    // outcome.
    sm["text"] = text;
    g.add_log(text, won ? "good" : "bad", sid);
    return text;
}

void Outcomes::attack_opinion(const std::string& def, const std::string& mode, const std::string& place) {
    Game& g = g_;
    const bool raze = mode == "raze";
    // Razing doubles the victim's anger from -25 to -50. The other living lords then judge the
    // deed by their own standing with the victim.
    g.add_mod(def, "You attacked our lands", raze ? -50.0 : -25.0, 6.0);
    const std::string def_name = g.F.count(def) ? g.F.at(def).name : who(def);
    for (std::string_view lid : Defs::LORD_IDS) {
        const std::string id(lid);
        if (id == def) continue;
        const auto it = g.F.find(id);
        if (it == g.F.end() || !it->second.alive || it->second.kind != "lord") continue;
        const auto op_it = it->second.aop.find(def);
        // A lord with no recorded opinion of the victim counts as neutral at 0. Exactly 20 or -20
        // is still neutral, unless an alliance or a war decides it.
        const double op = op_it == it->second.aop.end() ? 0.0 : op_it->second;
        const std::string rel = g.get_rel(id, def);
        // Friendship is tested first, so an ally counts as a friend even with an opinion of -30.
        // The burning penalty comes on top: a friend of the victim ends at -12 - 8 = -20, and an
        // enemy at 7 - 8 = -1.
        if (op > 20.0 || rel == "alliance")
            g.add_mod(id, "Attacked our friend " + def_name, -12.0, 4.0);
        else if (op < -20.0 || rel == "war")
            g.add_mod(id, "Fought our enemy " + def_name, 7.0, 4.0);
        if (raze) g.add_mod(id, "Burned " + place, -8.0, 3.0);
    }
}

// --- sites -------------------------------------------------------------------------------------------

Var Outcomes::site(const BattleRecord& b, const BattleResult& r) {
    Game& g = g_;
    const std::string oid = b.region;
    // A camp still standing is the wilds' to settle.
    if (g.wilds->camp_live(oid)) return g.wilds->camp_battle(b, r);
    std::string mode = b.mode.empty() ? "attack" : b.mode;
    const auto info = g.SITES.find(oid);
    const std::string nm = info == g.SITES.end() ? g.place_name(oid) : info->second.name;
    const bool mine_att = g.me == b.att;
    const std::string att_name = mine_att ? "Your soldiers" : Names::in_text(who(b.att));
    const bool att_human = g.is_human(b.att);
    Goods loot;
    std::string text;
    if (r.att_won) {
        // Unlike at a town, no dice or head count are involved: every raider's plain attack
        // becomes a raid, except that of "outlaws", who seize the site.
        if (raider_of(g, b.att) && b.att != "outlaws" && mode == "attack") mode = "raid";
        auto o = g.O.find(oid);
        if (mode == "raid") {
            if (o != g.O.end()) {
                SiteState& st = o.value();
                for (std::size_t i = 0; i < Goods::N; ++i) {
                    // Goods below one unit stay in the store. Of 50 units, 40 are taken and 10
                    // remain, and the workers fall to 60 percent.
                    if (!(st.store[i] >= 1.0)) continue;
                    loot[i] = st.store[i] * SITE_TAKE;
                    st.store[i] -= loot[i];
                }
                st.workers *= SITE_WORKERS_LEFT;
                st.gar.clear();
            }
            // A human's loot marches home with the army, and a lord is credited at once. Other
            // attackers gain nothing, though the store has been emptied all the same.
            if (att_human) {
                g._send_home(stub(b, b.att), r.aleft, loot, b.workers);
            } else {
                if (lord_kind(g, b.att) && !loot.empty()) g.gain(b.att, loot);
                g._send_home(stub(b, b.att), r.aleft, Goods{}, b.workers);
            }
            text = fmt("%s raided %s and took %s.", Names::in_text(att_name, true).c_str(), nm.c_str(),
                       Defs::res_str(loot).c_str());
        } else if (mode == "raze") {
            g._lose_site(oid);
            g._send_home(stub(b, b.att), r.aleft, Goods{}, b.workers);
            text = fmt("%s burned the camp at %s.", Names::in_text(att_name, true).c_str(), nm.c_str());
        } else {
            // The survivors, the workers and the place they came from are all passed on here, so
            // this branch makes no `_send_home` call of its own.
            g._take_site(oid, b.att, r.aleft, b.workers, b.from);
            text = fmt("%s seized %s!",
                       mine_att ? g.P().name.c_str() : Names::in_text(att_name, true).c_str(), nm.c_str());
        }
    } else {
        // The surviving guards become the garrison as they are; sites have no split between
        // garrison and allies here.
        if (auto o = g.O.find(oid); o != g.O.end()) o.value().gar = r.dleft;
        g._send_home(stub(b, b.att), r.aleft, Goods{}, b.workers);
        text =
            fmt("The guards of %s drove off %s.", nm.c_str(), mine_att ? "your soldiers" : att_name.c_str());
    }
    Var sm = base(b, r, mode);
    sm["plunder"] = save_value(loot);
    sm["captured"] = r.att_won && mode != "raid" && mode != "raze";
    sm["razed"] = r.att_won && mode == "raze";
    // Looked up again, because the site may have been lost or have changed hands above.
    if (auto o = g.O.find(oid); o != g.O.end()) o.value().hit_t = g.clock;
    if (att_human && lord_kind(g, b.def) && info != g.SITES.end()) {
        const Defs::SiteKindDef* k = Defs::site_kind(info->second.kind);
        std::string kname = k ? std::string(k->name) : info->second.kind;
        // The kind's name stands in the middle of a sentence, so it is put in lower case. The
        // `unsigned char` parameter matters: `tolower` is undefined for negative character values.
        std::transform(kname.begin(), kname.end(), kname.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        g.add_mod(b.def, "Attacked our " + kname, -15.0, 6.0);
    }
    if (g.me == b.att || g.me == b.def) {
        const bool won = (g.me == b.att) == r.att_won;
        g.add_log(text, won ? "good" : "bad", oid);
    }
    sm["text"] = text;
    g._sites_changed();
    return sm;
}

// --- the field ------------------------------------------------------------------------------------------

Var Outcomes::field(const BattleRecord& b, const BattleResult& r) {
    Game& g = g_;
    const std::string where = b.region.empty() ? std::string("the open country") : g.place_name(b.region);
    const bool me_att = g.me == b.att, me_def = g.me == b.def;
    // In the field the attacker is the interceptor and the defender is the army caught on the
    // march. Either one without a record is replaced by a stub at the battle's place.
    Army caught = b.army ? *b.army : stub(b, b.def);
    Army inter = b.inter ? *b.inter : stub(b, b.att);
    std::string text;
    if (r.att_won) {
        // The routed army goes home with its survivors but without its loot, which the
        // interceptors carry off instead.
        g._send_home(caught, r.dleft, Goods{}, 0);
        g._send_home(inter, r.aleft, caught.loot, 0);
        text = fmt("%s intercepted %s near %s and routed them!",
                   me_att ? "Your soldiers" : Names::in_text(who(b.att), true).c_str(),
                   me_def ? "your army" : Names::in_text(who(b.def)).c_str(), where.c_str());
    } else {
        if (Game::men(r.dleft) > 0 && b.army) {
            // The army resumes its march: only its units are replaced, so its path, loot and
            // workers stay as they were, and it is stored again under its own id.
            Army back = caught;
            back.units = r.dleft;
            // The id is copied because `back` is moved from in the same call that uses the id as
            // its key.
            const std::string id = back.id;
            g.A.insert_or_assign(id, std::move(back));
        } else if (caught.workers > 0) {
            // With no soldiers left the march ends, but surviving workers are still sent home,
            // without units or goods.
            g._send_home(caught, Units{}, Goods{}, caught.workers);
        }
        g._send_home(inter, r.aleft, Goods{}, 0);
        text = fmt("%s fought off %s near %s and marched on.",
                   me_def ? "Your army" : Names::in_text(who(b.def), true).c_str(),
                   me_att ? "your interceptors" : Names::in_text(who(b.att)).c_str(), where.c_str());
    }
    // This reads correctly for both sides: for the defender `me_att` is false, which matches a
    // lost interception and so logs "good".
    if (me_att || me_def) g.add_log(text, me_att == r.att_won ? "good" : "bad", b.region);
    if (g.is_human(b.att) && lord_kind(g, b.def)) g.add_mod(b.def, "Ambushed our army", -10.0, 5.0);
    Var sm = base(b, r, "field");
    sm["text"] = text;
    return sm;
}

std::string Outcomes::other_side_text(const BattleRecord& b, const Var& sm0) {
    Game& g = g_;
    // `town_logs` writes into the summary it is given, so it gets a copy and the caller's stays
    // untouched.
    Var sm = sm0;
    const bool aw = sm.value("att_won", false);
    if (!b.field && !g.is_site(b.region)) {
        BattleResult r;
        r.att_won = aw;
        return town_logs(b, r, sm);
    }
    const std::string att = Names::in_text(who(b.att));
    const std::string place =
        b.field ? (b.region.empty() ? std::string("the open country") : g.place_name(b.region))
                : g.place_name(b.region);
    std::string text;
    if (b.field) {
        text = aw ? fmt("%s intercepted your army near %s and routed it!", Names::in_text(att, true).c_str(),
                        place.c_str())
                  : fmt("Your army fought off %s near %s and marched on.", att.c_str(), place.c_str());
    } else if (aw) {
        const std::string mode = sm.value("mode", std::string("attack"));
        Goods loot;
        if (sm.contains("plunder")) load_value(loot, sm["plunder"]);
        text = mode == "raid" ? fmt("%s raided %s and took %s.", Names::in_text(att, true).c_str(),
                                    place.c_str(), Defs::res_str(loot).c_str())
               : mode == "raze"
                   ? fmt("%s burned the camp at %s.", Names::in_text(att, true).c_str(), place.c_str())
                   : fmt("%s seized %s!", Names::in_text(att, true).c_str(), place.c_str());
    } else {
        text = fmt("The guards of %s drove off %s.", place.c_str(), att.c_str());
    }
    // The remaining texts speak to the defender, which is why an attacker's win is logged as
    // "bad".
    g.add_log(text, aw ? "bad" : "good", b.region);
    return text;
}

// --- honour and statistics -----------------------------------------------------------------------------

void Outcomes::battle_honour(const BattleRecord& b, const BattleResult& r, Var& sm, bool commanded) {
    Game& g = g_;
    const std::string side = player_side(b);
    // A lord on neither side gets no honour, statistics or report. Since the side depends on
    // `g.me`, this has to run once for each human lord, with that lord as the current one.
    if (side.empty()) return;
    const bool att = side == "att";
    const bool won = att == r.att_won;
    sm["won"] = won;
    const std::string foe = att ? b.def : b.att;
    const Units& foe_units = att ? b.dunits : b.aunits;
    const Units& foe_left = att ? r.dleft : r.aleft;
    const int foe_men = Game::men(foe_units);
    const int foe_lost = std::max(0, foe_men - Game::men(foe_left));
    // The enemy's strength scaled by the part that fell: a power of 200 with 20 of 50 men lost
    // gives 80. The max avoids a division by zero against an empty side.
    const double killed = g.army_power(foe_units, foe) * foe_lost / std::max(1, foe_men);
    Stats& st = g.P().stats;
    const bool captured = att && won && sm.value("captured", false);
    if (won) {
        st.won += 1;
        // Killing 80 worth of power gives 80 * 0.35 + 6 = 34. Capturing a main settlement of tier
        // index 2 adds 15 + 20 + 20 for 89 in all, and commanding in person makes it 111.25, since
        // the factor also covers the capture bonuses.
        double h = killed * 0.35 + 6.0;
        if (captured) {
            st.conquered += 1;
            if (g.is_site(b.region)) {
                h += 10.0;
            } else {
                h += 15.0;
                const auto info = g.SET.find(b.region);
                if (info != g.SET.end() && info->second.main) h += 20.0;
                const auto s = g.S.find(b.region);
                if (s != g.S.end()) h += 10.0 * std::max(0, GameRules::TIER_IDX(s->second.tier));
            }
        }
        if (!att) st.defended += 1;
        if (commanded) h *= 1.25;
        g.add_honour(h);
        sm["honour"] = h;
    } else {
        // A defeat costs no honour; the summary keeps the 0 it started with.
        st.lost += 1;
    }
    // A field battle against 19 men leaves no letter event, while one at a town or site is noted
    // whatever its size.
    if (!(b.field && foe_men < NOTABLE_MEN) && g.ai && g.ai->letters) {
        const auto f = g.F.find(foe);
        const Var data{{"place", b.field ? std::string("the field") : g.place_name(b.region)},
                       {"foe", f == g.F.end() ? std::string("your enemy") : f->second.name},
                       {"foe_id", foe}};
        g.ai->letters->note_event(captured ? "took" : won ? "won" : "lost", data);
    }
    if (g.offline_mode && g.offline_report.is_object()) {
        Var& rep = g.offline_report;
        // Creates the list when the key is missing or holds something else, so the pushes below
        // work on a fresh report too.
        const auto push = [&](const char* key, const Var& v) {
            if (!rep.contains(key) || !rep[key].is_array()) rep[key] = Var::array();
            rep[key].push_back(v);
        };
        push("battles", Var{{"text", sm.value("text", std::string())}, {"won", won}});
        if (!b.field) {
            // `captured` above is true only for a winning attacker, so the defender's loss is read
            // from the summary. A place that was merely raided or razed appears under "battles"
            // but in none of the three place lists.
            if (!att && r.att_won && sm.value("captured", false))
                push("lost", b.region);
            else if (!att && !r.att_won)
                push("defended", b.region);
            else if (captured)
                push("taken", b.region);
        }
    }
}

} // namespace zz
