// Two events that keep the map from emptying and a crowned human on guard: an upstart restores a
// fallen house at a free, rebel or outlaw main seat, and a pretender lands an army from the sea
// against a crowned human's coastal English town.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

// Once a house has lain fallen long enough, it is given a random unclaimed main seat, a new ruler,
// fresh stores and peace with the humans. The pretender half runs on a timer kept in the human's
// profile, and it scales its army to that human's own men before spawning a raid on one coastal
// town. Both halves collect candidates into a list, leave if it is empty, and pick by g.rng. The
// two name lists are built on first use and shared by later calls.
const std::vector<std::string>& AI::UPSTART_NAMES() {
    static const std::vector<std::string> names{"Lord Osric Marlowe",
                                                "Lord Gervase Thornbury",
                                                "Lord Piers Ashdown",
                                                "Lord Walter Coldharbour",
                                                "Lady Isolde Wykeham",
                                                "Lady Maud Ravensworth",
                                                "Lady Cecily Blackmere",
                                                "Lady Joan Harrowden",
                                                "Sir Tancred Holloway",
                                                "Prince Cadell",
                                                "Jarl Hakon",
                                                "King Donnchad"};
    return names;
}

const std::vector<std::string>& AI::PRETENDER_NAMES() {
    static const std::vector<std::string> names{"Edmund the Fair",  "Richard the Younger", "Godwin the Exile",
                                                "Edgar of Lindsey", "Arthur of Brittany",  "Perkin Warbeck",
                                                "Lady Adela",       "Prince Eustace"};
    return names;
}

// Grows by 0.22 per man from a floor of 120 to a ceiling of 950, and the cast drops the fraction.
// 0 men, or a negative count, gives 120; 1000 men give 340; the ceiling is reached from 3773 men.
int AI::pretender_size(int men) {
    return static_cast<int>(std::clamp(120.0 + 0.22 * std::max(men, 0), 120.0, 950.0));
}

// The shares add up to 0.95 and each is rounded down, so the men number fewer than size. A size of
// 120 gives 36, 30, 24, 14 and 9, or 113 men, plus two rams whatever the size.
Units AI::pretender_force(int size) {
    Units u;
    const std::pair<const char*, double> shares[] = {
        {"man_at_arms", 0.30}, {"spearman", 0.25}, {"crossbow", 0.20}, {"sergeant", 0.12}, {"knight", 0.08}};
    for (const auto& [kind, share] : shares)
        if (const int n = static_cast<int>(std::floor(share * size)); n > 0) u.add(kind, n);
    u.add("ram", 2);
    return u;
}

// Raises at most one house per call, and changes no faction or settlement until both a fallen
// house and a seat are found.
void AI::_upstarts() {
    Game& g = g_;
    // 1.
    std::vector<std::string> fallen;
    for (const std::string& id : lord_ids()) {
        const Faction* f = lord(id);
        if (!f || f->kind != "lord" || f->alive) continue;
        // A house without a recorded dead_t counts as fallen since clock 0, so it qualifies once
        // the clock passes 2400.
        if (!(w().clock - f->dead_t.value_or(0.0) > 2400.0)) continue;
        if (!_humans_with(id, "vassal").empty()) continue;
        fallen.push_back(id);
    }
    if (fallen.empty()) return;
    // 2.
    const std::string fid = fallen[g.rng.index(fallen.size())];
    // 3.
    std::vector<std::string> seats;
    for (const char* owner : {"free", "rebels", "outlaws"})
        for (const auto& sid : w().settlements_of(owner))
            if (auto set = w().SET.find(sid); set != w().SET.end() && set->second.main) seats.push_back(sid);
    if (seats.empty()) return;
    // 4.
    std::string seat = seats[g.rng.index(seats.size())];
    const std::string cult = lord(fid)->cult;
    // The random seat stands unless a seat of the house's own culture passes its roll; the first
    // to pass wins, so earlier seats are favoured.
    for (const auto& sid : seats)
        if (w().SET.at(sid).culture == cult && roll(0.6)) {
            seat = sid;
            break;
        }
    // 5.
    Faction* f = lord(fid);
    const std::string old_ruler = f->ruler;
    f->ruler = UPSTART_NAMES()[g.rng.index(UPSTART_NAMES().size())];
    f->alive = true;
    f->mods.clear();
    f->weary = 0.0;
    Goods goods;
    goods.set("gold", 400);
    goods.set("food", 500);
    goods.set("wood", 500);
    goods.set("stone", 300);
    goods.set("iron", 80);
    goods.set("coal", 30);
    f->res = Stock(goods);
    const double power = f->power;
    // Copied now, so that the news below does not read through f after ownership has changed.
    const std::string ruler = f->ruler, name = f->name;
    // 6.
    g._change_owner(seat, fid, g._make_garrison(cult, 60.0 * power, 1), true);
    if (auto s = g.S.find(seat); s != g.S.end()) {
        s.value().walls = std::max(s->second.walls, 2);
        s.value().keep = std::max(s->second.keep, 2);
    }
    lord(fid)->capital = seat;
    // 7.
    const std::string rid = w().place_region(seat);
    // Held in a local list because the loop changes the owner of the very settlements it was drawn
    // from.
    const std::vector<std::string> free_here = w().settlements_of("free");
    for (const auto& sid : free_here) {
        if (sid == seat || w().place_region(sid) != rid || w().is_ruin(sid)) continue;
        g._change_owner(sid, fid, g._make_garrison(w().SET.at(sid).culture, 18.0, 0), true);
    }
    // 8.
    if (w().multi) {
        for (auto it = g.PX.begin(); it != g.PX.end(); ++it) {
            const std::string h = it->first;
            if (it->second) it.value()->P.lv.erase(fid);
            if (w().get_rel(h, fid) != "peace") g.set_rel(h, fid, "peace");
        }
        _hrel.erase(fid);
    } else {
        if (w().F.contains("player")) g.set_rel("player", fid, "peace");
        Faction* r = lord(fid);
        r->lies.clear();
        r->lied = 0;
        r->talk.clear();
        r->due.clear();
        r->owes = 0;
    }
    // 9.
    g.add_news(ruler + " has risen at " + w().place_name(seat) + " and restored " + name +
                   "! (the old lord was " + old_ruler + ")",
               "war", seat);
}

// The timer is set again before the coast is examined, so a human with no fitting town waits out a
// whole new interval. That is 2400 to 4800 on the clock, or 7200 to 14400 while away.
void AI::_pretenders(double) {
    Game& g = g_;
    const std::string h = w().me;
    if (h.empty() || !w().F.contains(h)) return;
    Profile& p = g.P();
    // 1.
    if (!p.crowned || w().clock < p.pretender_t) return;
    // 2.
    p.pretender_t = w().clock + draw(2400.0, 4800.0) * (w().away() ? 3.0 : 1.0);
    // 3.
    std::vector<std::string> coast;
    for (const auto& sid : w().settlements_of(h)) {
        auto set = w().SET.find(sid);
        if (set == w().SET.end() || !set->second.coastal) continue;
        auto r = w().MAP.find(set->second.region);
        if (r == w().MAP.end() || r->second.country != "ENG") continue;
        coast.push_back(sid);
        // A main seat is entered twice to double its odds: beside two lesser towns it holds 2 of 4
        // entries.
        if (set->second.main) coast.push_back(sid);
    }
    if (coast.empty() || !w().F.contains("pretender")) return;
    // 4.
    const std::string t = coast[g.rng.index(coast.size())];
    // 5.
    const int size = pretender_size(w().faction_men(h));
    // 6.
    const std::string who = PRETENDER_NAMES()[g.rng.index(PRETENDER_NAMES().size())];
    Faction& pf = g.F.find("pretender").value();
    pf.ruler = who;
    pf.name = "Pretender " + who;
    // 7-8.
    {
        // The guard lives only for this block, so it is gone before the message is logged.
        ActFor act(g, "pretender");
        g.spawn_raid("pretender", t, pretender_force(size), true, draw(220.0, 340.0), "attack");
    }
    // 9.
    const auto s = w().S.find(t);
    const std::string seat = s != w().S.end() && !s->second.seat.empty() ? s->second.seat : w().place_name(t);
    g.add_log(who + " claims the Crown and lands an army near " + seat + "! Defend your throne!", "war", t);
}

} // namespace zz
