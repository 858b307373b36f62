// A settlement changing hands, a lord falling with its last settlement, revolts of the unhappy,
// and the gold a human lord pays to send rebels or raiders away.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/defs_houses.h"
#include "core/game.h"
#include "core/names.h"
#include "core/outcomes.h"
#include "core/text_fmt.h"

namespace zz {

namespace {

constexpr const char* kGone = "They are gone.";
constexpr const char* kNoGold = "Not enough gold.";
constexpr const char* kCannot = "That cannot be done.";

// The modes that threat_check takes for a threat; an army in any other mode cannot be paid off.
bool attacking(const std::string& mode) {
    return mode == "attack" || mode == "raid" || mode == "raze";
}

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

void Game::_change_owner(const std::string& sid, const std::string& owner, const Units& gar, bool peaceful) {
    outcomes->change_owner(sid, owner, gar, peaceful);
}
void Game::_lord_destroyed(const std::string& fid, const std::string& by) {
    outcomes->lord_destroyed(fid, by);
}
void Game::drop_letters_of(const std::string& fid) {
    outcomes->drop_letters_of(fid);
}
void Game::_start_revolt(const std::string& sid) {
    outcomes->start_revolt(sid);
}
std::string Game::appease_rebels(const std::string& aid) {
    // When _sent returns true the payment is not carried out here, and the caller gets what _ans
    // makes of an empty string.
    if (_sent("appease_rebels", aid)) return _ans(std::string());
    return outcomes->appease_rebels(aid);
}
std::string Game::pay_danegeld(const std::string& aid) {
    if (_sent("pay_danegeld", aid)) return _ans(std::string());
    return outcomes->pay_danegeld(aid);
}
int Game::danegeld_cost(const std::string& aid) const {
    return outcomes->danegeld_cost(aid);
}

// --- change of owner -------------------------------------------------------------------------------

void Outcomes::change_owner(const std::string& sid, const std::string& owner, const Units& gar,
                            bool peaceful) {
    Game& g = g_;
    auto it = g.S.find(sid);
    if (it == g.S.end()) return;
    // Copied, because the owner field is overwritten in step 2 while steps 5 to 10 still compare
    // with the former owner.
    const std::string old = it->second.owner;
    // 1. Online a human lord's seat never passes to another.
    if (g.multi && g.is_human(old) && owner != old && g._pf(old).seat == sid) return;
    Settlement& s = it.value();
    // 2.
    s.owner = owner;
    s.gar = gar;
    // 3.
    if (g.multi && !s.allies.empty()) {
        // Both calls run after the new owner is set but before the list is cleared, so they still
        // find the allies in it.
        if (peaceful)
            g._allies_home(sid, "");
        else
            g._allies_fell(sid);
    }
    // Looked up anew after those calls, so that nothing below rests on a reference taken before
    // them.
    Settlement& t = g.S.at(sid);
    t.allies.clear();
    // 4.
    t.clear_healing();
    t.bq.clear();
    t.tq.clear();
    t.rq.clear();
    t.rations = 1;
    t.work = 1;
    // 5.
    if (!peaceful) {
        // Only a conquest records its time and the former owner; a peaceful change leaves prev as
        // it was.
        t.conq = g.clock;
        t.prev = old;
        const auto f = g.F.find(owner);
        // An owner that is not in g.F counts as no raider and gives 30.
        t.hap = f != g.F.end() && f->second.kind == "raider" ? 50.0 : 30.0;
        // A conquest costs 15 percent of the people: 200 become 170.
        t.pop *= 0.85;
    } else {
        t.conq = -99999.0;
        // A peaceful change never lowers hap: 40 rises to 60, 75 stays 75.
        t.hap = std::max(t.hap, 60.0);
    }
    // 6.
    if (g.is_human(owner) && owner != old) t.res = Stock(Goods{{0.0, 80.0, 80.0, 30.0, 10.0, 0.0}});
    // 7.
    g._move_owned(sid, old, owner);
    g._dirty(sid);
    g._fp.erase(old);
    g._fp.erase(owner);
    g._op.clear();
    // 8.
    bool homes = false;
    // Entries that call this settlement home and already belong to the new owner keep it; those of
    // any other owner are left without a home. Only values are edited, so the iteration stays
    // valid.
    for (auto o = g.O.begin(); o != g.O.end(); ++o) {
        if (o->second.home == sid && o->second.owner != owner) {
            o.value().home = "";
            homes = true;
        }
    }
    if (homes) g._owned_sites.clear();
    // 9. The player's household leaves a fallen seat for the most populous place left.
    if (!g.multi && old == "player" && g.P().seat == sid) {
        std::string best;
        double most = 0.0;
        // The first candidate is taken whatever its pop, and a later one must be strictly larger:
        // with 120, 300 and 300 the second wins.
        for (const auto& cand : g.settlements_of("player")) {
            const double pop = g.S.at(cand).pop;
            if (best.empty() || pop > most) {
                best = cand;
                most = pop;
            }
        }
        // With no settlement left the seat stays as it was, and step 10 decides whether the lord
        // falls.
        if (!best.empty()) {
            g.P().seat = best;
            // The region is stored beside the seat, so the two must change together.
            g.P().seat_region = g.place_region(best);
            g.add_log(fmt("St Corvellan's Zizuze has fallen! %s moves the household to %s.",
                          g.P().name.c_str(), g.sname(best).c_str()),
                      "bad", sid);
        }
    }
    // 10.
    if (old != owner) {
        // Raiders and lords already dead are passed over. As lord_destroyed clears alive, losing a
        // last settlement cannot bring the same lord down twice.
        const auto f = g.F.find(old);
        if (f != g.F.end() && f->second.kind == "lord" && f->second.alive && g.settlements_of(old).empty())
            lord_destroyed(old, owner);
    }
    // 11.
    if (g.is_human(owner)) {
        Stats& st = g._pf(owner).stats;
        // A high mark that later losses do not lower: with 7 reached before and 5 regions now, it
        // stays 7.
        st.max_regions = std::max(st.max_regions, static_cast<int>(g.regions_of(owner).size()));
    }
}

// Marks the lord dead, then clears away what still refers to him: his sites, his relations and the
// letters that await an answer. It does not test alive itself, and an unknown id changes nothing.
void Outcomes::lord_destroyed(const std::string& fid, const std::string& by) {
    Game& g = g_;
    auto f = g.F.find(fid);
    if (f == g.F.end()) return;
    f.value().alive = false;
    f.value().dead_t = g.clock;
    const std::string name = f->second.name, ruler = f->second.ruler;
    g.add_news(fmt("%s has been destroyed. %s is no more.", name.c_str(), ruler.c_str()), "war");
    if (g.is_human(by)) {
        // add_honour takes no lord, so this object, which lives to the end of the block, names the
        // victor for it.
        SeeAs as(g, by);
        g.add_honour(FALLEN_HONOUR);
    }
    // The ids are gathered into a list of their own first, so that _lose_site may change the sites
    // while the loop runs.
    const std::vector<std::string> sites = g.sites_of(fid);
    for (const auto& oid : sites)
        g._lose_site(oid);
    // Keys join two ids with a bar. For the id "a", both "a|b" and "b|a" go, while "ab|b" stays
    // because the whole part before the bar is compared. erase() returns the next entry, so the
    // loop steps on only when nothing was removed.
    for (auto it = g.rel.begin(); it != g.rel.end();) {
        const std::string& k = it->first;
        const auto bar = k.find('|');
        const bool names =
            bar != std::string::npos && (k.compare(0, bar, fid) == 0 || k.substr(bar + 1) == fid);
        it = names ? g.rel.erase(it) : std::next(it);
    }
    g._rel_memo.clear();
    g._op.clear();
    drop_letters_of(fid);
}

// Removes the letters from this lord that still need an answer, from the common list and, online,
// from that of every player present. Letters that need no answer stay.
void Outcomes::drop_letters_of(const std::string& fid) {
    Game& g = g_;
    bool dropped = false;
    const auto sweep = [&](Var& list) {
        if (!list.is_array()) return;
        // Walked from the back, since erasing entry i moves only entries already seen. The test
        // comes before the decrement, so an empty list ends at once and the unsigned index is not
        // used after wrapping.
        for (std::size_t i = list.size(); i-- > 0;) {
            const Var& e = list[i];
            if (!e.is_object()) continue;
            const auto from = e.find("from");
            const auto needs = e.find("needs_answer");
            // The types are tested before get(), which throws on a value of another type; a
            // malformed letter is simply kept.
            if (from != e.end() && from->is_string() && from->get<std::string>() == fid && needs != e.end() &&
                needs->is_boolean() && needs->get<bool>()) {
                list.erase(i);
                dropped = true;
            }
        }
    };
    sweep(g.offers());
    if (g.multi)
        for (auto it = g.PX.begin(); it != g.PX.end(); ++it)
            if (it->second) sweep(it.value()->offers);
    // Emitted once after all lists are done, however many letters went, and not at all if none
    // did.
    if (dropped) g.offers_changed.emit();
}

// --- revolts ---------------------------------------------------------------------------------------

void Outcomes::start_revolt(const std::string& sid) {
    Game& g = g_;
    const auto it = g.S.find(sid);
    if (it == g.S.end() || it->second.ruin) return;
    // A pop that is NaN or infinite counts as 0, because converting NaN to int is undefined; such
    // a place still raises the minimum of 12.
    const double pop = std::isfinite(it->second.pop) ? it->second.pop : 0.0;
    // A pop of 100 gives 70 rebels, 10 gives the floor of 12 and 1000 the cap of 200.
    const int n = static_cast<int>(std::clamp(pop * 0.7, 12.0, 200.0));
    // The shares are rounded down, so the host can be a little smaller than n: 200 splits into
    // 140, 40 and 20, but 12 into 8, 2 and 1.
    const Units rebels{{"rebel", std::max(1, static_cast<int>(n * 0.7))},
                       {"levy", std::max(1, static_cast<int>(n * 0.2))},
                       {"spearman", std::max(1, static_cast<int>(n * 0.1))}};
    // Taken before spawn_raid, so that the iterator is not used after that call.
    const std::string owner = it->second.owner;
    g.spawn_raid("rebels", sid, rebels, false, 75.0, "attack");
    if (g.is_human(owner)) {
        SeeAs as(g, owner);
        g.add_log(
            fmt("The people of %s have risen in revolt! Give better rations, lower taxes, build an inn or "
                "church - or crush them.",
                g.sname(sid).c_str()),
            "bad", sid);
    }
}

// --- paying a host to go away ----------------------------------------------------------------------

std::string Outcomes::threat_check(const std::string& aid, bool rebels) const {
    // An empty answer means the payment may go on. Both payments ask this before any gold moves,
    // so a refusal changes nothing.
    const Game& g = g_;
    const auto it = g.A.find(aid);
    if (it == g.A.end()) return kGone;
    const Army& a = it->second;
    // The host must threaten a place of the current player. Without the test for an empty g.me, a
    // place with no owner could match a missing player.
    if (!attacking(a.mode) || g.place_owner(a.target) != g.me || g.me.empty()) return kCannot;
    if (rebels) return a.owner == "rebels" ? "" : kCannot;
    const bool payable =
        a.owner == "danes" || a.owner == "french" || a.owner == "outlaws" || a.owner == "pretender";
    // The owner alone is not enough: an army of the same owner whose kind is not "raid" is
    // refused.
    return payable && a.kind == "raid" ? "" : kCannot;
}

std::string Outcomes::appease_rebels(const std::string& aid) {
    Game& g = g_;
    if (const std::string why = threat_check(aid, true); !why.empty()) return why;
    // A copy, because the army is erased below while its target is still needed for the log.
    const Army a = g.A.at(aid);
    Goods price;
    price.gold() = REBEL_PRICE * Game::men(a.units);
    if (!g.can_afford(g.me, price)) return kNoGold;
    g.pay(g.me, price);
    // A target that is not a settlement has no hap to raise, but the rebels leave all the same.
    if (auto s = g.S.find(a.target); s != g.S.end()) {
        // Raised by 25 up to the cap of 100: 60 becomes 85, 90 becomes 100.
        s.value().hap = std::min(100.0, s->second.hap + 25.0);
        g._dirty(a.target);
    }
    g.A.erase(aid);
    g.army_changed.emit();
    g.add_log(
        fmt("You granted the rebels of %s bread and pardons. They go home.", g.place_name(a.target).c_str()),
        "good", a.target);
    g.play("coins");
    return "";
}

// Four gold for each point of army power, rounded down, plus a flat 50: a power of 12.3 gives 49 +
// 50 = 99. An unknown army costs 0.
int Outcomes::danegeld_cost(const std::string& aid) const {
    const auto it = g_.A.find(aid);
    if (it == g_.A.end()) return 0;
    return static_cast<int>(std::floor(g_.army_power(it->second.units, it->second.owner) * 4.0)) + 50;
}

std::string Outcomes::pay_danegeld(const std::string& aid) {
    Game& g = g_;
    if (const std::string why = threat_check(aid, false); !why.empty()) return why;
    const Army a = g.A.at(aid);
    // Worked out once, so that the sum tested, paid and named in the log is the same.
    const int cost = danegeld_cost(aid);
    Goods price;
    price.gold() = cost;
    if (!g.can_afford(g.me, price)) return kNoGold;
    g.pay(g.me, price);
    const auto f = g.F.find(a.owner);
    const std::string name = Names::in_text(f == g.F.end() ? who(a.owner) : f->second.name);
    g.add_log(fmt("You paid %d gold to %s. They turn away from %s.", cost, name.c_str(),
                  g.place_name(a.target).c_str()),
              "info", a.target);
    // The army leaves g.A first; _send_home then works from the copy, with its units and workers
    // and an empty Goods. Rebels who are appeased are erased without this step.
    g.A.erase(aid);
    g._send_home(a, a.units, Goods{}, a.workers);
    g.army_changed.emit();
    g.play("coins");
    return "";
}

} // namespace zz
