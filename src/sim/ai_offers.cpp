// The lords' offers to a human lord: how often a lord writes, trade offers, gifts, the answers to
// the older kinds of offer, refused demands, and the lapsing of those letters.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "sim/ai.h"

namespace zz {

namespace {

// Kinds of letter that cost goodwill when they lapse unanswered. A tribute demand is not among
// them because its lapse counts as a refusal.
constexpr std::array<std::string_view, 5> SLIGHTED{"greeting", "feast", "request", "border", "sorry"};

// A missing key and a value that is not text both give an empty string, so callers need no check
// of their own.
std::string text_of(const Var& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The fallback also replaces values that are not numbers or not finite.
double num_of(const Var& o, const char* key, double absent) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return absent;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : absent;
}

// A letter's goods: known goods with finite amounts from 0; anything else counts as nothing.
Goods goods_of(const Var& o, const char* key) {
    Goods out;
    auto it = o.find(key);
    if (it == o.end() || !it->is_object()) return out;
    for (auto g = it->begin(); g != it->end(); ++g) {
        if (Goods::index_of(g.key()) < 0 || !g->is_number()) continue;
        const double v = g->get<double>();
        // An amount above TRADE_MAX is dropped entirely, not cut down to the limit.
        if (std::isfinite(v) && v > 0.0 && v <= GameRules::TRADE_MAX) out.set(g.key(), v);
    }
    return out;
}

// Gives the position of the letter, or -1. It holds only until the list changes. An empty id is
// refused at once, because a letter without an id reads as empty too and would match.
int find_letter(const Var& list, const std::string& oid) {
    if (!list.is_array() || oid.empty()) return -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].is_object() && text_of(list[i], "id") == oid) return static_cast<int>(i);
    return -1;
}

} // namespace

// First lapses old letters, then, once the wait is over, may have one lord write. In a game with
// several humans nothing happens while no player is set.
void AI::_offers_tick(double dt) {
    Game& g = g_;
    if (g.multi && g.me.empty()) return;
    Profile& p = g.P();
    if (std::isfinite(dt)) p.offer_cd -= dt;
    // 2. The older kinds lapse; time away does not count.
    const bool away = w().away();
    // An untouched list is looked through again only once its soonest lapse time has passed.
    const bool untouched = &std::as_const(g).offers() == _lapse_list && g.offers_ver == _lapse_ver;
    Var& list = away || !untouched || !(w().clock <= _lapse_at) ? g.offers() : _no_letters;
    const std::uint64_t ver = g.offers_ver;
    double soonest = std::numeric_limits<double>::infinity();
    if (list.is_array()) {
        // Runs from the back so that erasing a letter does not shift those still to be seen.
        for (std::size_t i = list.size(); i-- > 0;) {
            Var& o = list[i];
            if (!o.is_object()) continue;
            auto exp = o.find("exp");
            if (exp == o.end() || !exp->is_number()) continue;
            if (away) {
                *exp = exp->get<double>() + dt;
                continue;
            }
            if (const double at = exp->get<double>(); at >= w().clock) {
                soonest = std::min(soonest, at);
                continue;
            }
            const std::string kind = text_of(o, "type");
            // Other kinds stay in the list even when their time is past; this loop is not the one
            // to remove them.
            if (!Letters::listed(Letters::OLD_KINDS(), kind)) continue;
            // Copied because the erase destroys the letter, and erased first so that what the
            // refusal sets off no longer finds it.
            const Var gone = o;
            list.erase(i);
            const std::string from = text_of(gone, "from");
            if (kind == "tribute")
                _tribute_refused(gone);
            else if (Letters::listed(SLIGHTED, kind))
                g.add_mod(from, "Left our letter unanswered", -2.0, 3.0);
            g.offers_changed.emit();
        }
    }
    if (&list != &_no_letters) {
        // Time away moves every lapse time, and a list changed by what the lapsing set off is
        // looked through again on the next tick.
        const bool known = !away && g.offers_ver == ver;
        _lapse_list = &std::as_const(g).offers();
        // Storing ver - 1 makes the kept version differ from the list's, which forces the full
        // look on the next tick.
        _lapse_ver = known ? ver : ver - 1;
        _lapse_at = soonest;
    }
    // 3-4.
    if (p.offer_cd > 0.0 || w().clock < 150.0 || (w().multi && away)) return;
    // The new wait is drawn before the checks that follow, so a tick on which nobody ends up
    // writing still costs 150 to 330.
    p.offer_cd = draw(150.0, 330.0);
    // 5.
    if (letters->_pending(true) >= 4 || letters->_pending(false) >= (away ? 4 : 8)) return;
    // 6.
    std::vector<std::string> cands;
    for (const std::string& id : lord_ids()) {
        if (alive_lord(id) && _knows_player(id)) cands.push_back(id);
    }
    if (cands.empty()) return;
    // A shuffle from the back: each place swaps with one at or before it, which relies on index(i)
    // staying below i. The front is then a random lord.
    for (std::size_t i = cands.size(); i > 1; --i)
        std::swap(cands[i - 1], cands[g.rng.index(i)]);
    std::string writer = cands.front();
    // A lord the player has not met goes before the rest; the shuffle makes the choice among
    // several such lords random.
    for (const auto& id : cands)
        if (!w().lv(id).met) {
            writer = id;
            break;
        }
    // 7.
    letters->pick_and_send(writer);
}

// Works out the kept values anew and names those that no longer match. It changes nothing, and an
// empty list means no mismatch was found.
std::vector<std::string> AI::_audit_caches() const {
    std::vector<std::string> faults;
    const std::array<std::uint64_t, 3> key{w().place_grid_ver, w().region_ids.size(), w().SET.size()};
    // The ports are compared only while their key still fits; with another key they are merely out
    // of date, not wrong.
    if (key == _ports_key && _ports != _coast_ports_now()) faults.push_back("the lords' ports");
    // While the letters stand untouched, none that can lapse may lapse before the time kept.
    const Var& list = w().offers();
    if (&list == _lapse_list && w().offers_ver == _lapse_ver && list.is_array())
        for (const Var& o : list) {
            if (!o.is_object() || !Letters::listed(Letters::OLD_KINDS(), text_of(o, "type"))) continue;
            auto exp = o.find("exp");
            // Written as a negation so that a lapse time that is not a number is reported as well.
            if (exp != o.end() && exp->is_number() && !(exp->get<double>() >= _lapse_at)) {
                faults.push_back("the letters' next lapse");
                break;
            }
        }
    return faults;
}

// A lord knows the player if they share a border or if the seats of any two of their regions lie
// within 420 in a straight line. The border is tried first because it spares comparing all pairs.
bool AI::_knows_player(const std::string& fid) const {
    const std::vector<std::string>& mine = w().settlements_of(fid);
    if (_borders_player(fid, mine)) return true;
    const std::vector<std::string> theirs = w().regions_of(w().me);
    if (theirs.empty()) return false;
    for (const auto& sid : w().regions_of(fid)) {
        auto a = w().MAP.find(w().place_region(sid));
        if (a == w().MAP.end()) continue;
        for (const auto& hid : theirs) {
            auto b = w().MAP.find(w().place_region(hid));
            if (b == w().MAP.end()) continue;
            const Point &pa = a->second.seat_pos, &pb = b->second.seat_pos;
            if (std::hypot(pa[0] - pb[0], pa[1] - pb[1]) <= 420.0) return true;
        }
    }
    return false;
}

// Offers what the lord has most of by value for what he has least of, among goods the player's
// trade town can part with. It ends without a letter if no sensible pair or amount comes out.
void AI::_make_trade_offer(const std::string& fid) {
    const Faction* f = lord(fid);
    if (!f) return;
    // 1.
    const std::string town = w().trade_town();
    if (town.empty()) return;
    const Goods theirs = w().have_at(town);
    // 2.
    int give = -1, get = -1;
    double give_w = 0.0, get_w = 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        const std::string_view good = Goods::name_at(i);
        const double wt = f->res.get(good) * Game::RES_VALUE.get(good);
        // The test for a negative index accepts the first good whatever its worth, so give always
        // names one after the loop.
        if (give < 0 || wt > give_w) {
            give = static_cast<int>(i);
            give_w = wt;
        }
        // More than 50 in stock guarantees that the town can meet even the smallest demand, which
        // is 40.
        if (theirs[i] > 50.0 && (get < 0 || wt < get_w)) {
            get = static_cast<int>(i);
            get_w = wt;
        }
    }
    // 3.
    if (get < 0 || give == get) return;
    const std::string_view gg = Goods::name_at(static_cast<std::size_t>(give));
    const std::string_view ga = Goods::name_at(static_cast<std::size_t>(get));
    if (f->res.get(gg) < 80.0) return;
    // 4-6.
    const double asked =
        std::clamp(std::floor(theirs[static_cast<std::size_t>(get)] * draw(0.15, 0.35)), 40.0, 600.0);
    // The same value in the other good: 100 asked at a value of 2 is worth 200 of a good valued at
    // 1.
    const double fair = asked * Game::RES_VALUE.get(ga) / Game::RES_VALUE.get(gg);
    const Defs::PersonalityDef& pers = _pers(fid);
    // With trade and greed at 0.5 and an opinion of 30 this is 0.85 + 0.175 + 0.1 - 0.1 = 1.025,
    // slightly in the player's favour.
    const double generosity = 0.85 + 0.35 * pers.trade + w().opinion(fid) / 300.0 - 0.2 * pers.greed;
    // No more than 0.6 of the lord's stock is offered: a fair 200 becomes 205, but with 300 in
    // store it is held to 180.
    const double given = std::floor(std::min(fair * generosity, 0.6 * f->res.get(gg)));
    // Tiny offers are not worth a letter; the negated test also stops an amount that is not a
    // number.
    if (!(given >= 20.0)) return;
    // 7.
    Var data = Var::object();
    data["give"] = Var{{std::string(gg), given}};
    data["get"] = Var{{std::string(ga), asked}};
    _make_offer(fid, "trade", data);
}

void AI::_make_offer(const std::string& fid, const std::string& kind, const Var& data) {
    // A gift is handed over before its letter is written, so the letter only reports it and, like
    // one about war, asks for no answer.
    if (kind == "gift") _send_gift(fid, goods_of(data, "give"));
    const bool answer = kind != "war" && kind != "gift";
    const Var o = letters->send(fid, kind, data, answer);
    const std::string id = text_of(o, "id");
    if (id.empty() || (kind != "trade" && kind != "war" && kind != "gift")) return;
    Var& list = g_.offers();
    // What send returned is a copy, so the letter has to be found in the list again for the lapse
    // time to be stored there.
    const int i = find_letter(list, id);
    if (i >= 0) list[static_cast<std::size_t>(i)]["exp"] = w().clock + (kind == "trade" ? 600.0 : 300.0);
}

// Gold arrives at once, while other goods travel by cart between the closest pair of towns. If
// there is no such pair or the carts cannot leave, the goods are credited directly so that the
// gift is not lost.
void AI::_send_gift(const std::string& fid, const Goods& give) {
    Game& g = g_;
    const std::string h = w().me;
    if (h.empty() || !give.valid_amount()) return;
    // 1.
    if (give.gold() > 0.0) {
        Goods gold;
        gold.gold() = give.gold();
        g.gain(h, gold);
    }
    // 2.
    Goods rest = give;
    rest.gold() = 0.0;
    if (rest.empty()) return;
    const std::vector<std::string> pair = _closest_pair(w().settlements_of(fid), w().settlements_of(h));
    if (pair.size() == 2) {
        // The escort is 0.06 of each kind, rounded down: 17 men send one, 16 send none.
        Units escort;
        for (const auto& [k, n] : w().place_gar(pair[0]))
            if (const int m = static_cast<int>(std::floor(0.06 * n)); m > 0) escort.add(k, m);
        ActFor act(g, fid);
        // An empty answer means the carts are on their way; any text falls through to the direct
        // credit below.
        if (send_carts(pair[0], pair[1], rest, escort, "aid").empty()) return;
    }
    g.gain(h, rest);
    if (const std::string seat = w()._pf(h).seat; g.S.contains(seat)) g._dirty(seat);
}

// Carries out the player's yes or no. The returned text is a refusal or the news of a finished
// trade; it is empty for the other outcomes. If the player cannot pay, the letter stays and can be
// answered again later.
std::string AI::answer_offer(const std::string& oid, bool accept) {
    Game& g = g_;
    Var& list = g.offers();
    const int i = find_letter(list, oid);
    if (i < 0) return "That letter has expired.";
    // A copy, since the effects below may change the list while the letter's contents are still
    // being read.
    const Var o = list[static_cast<std::size_t>(i)];
    const std::string fid = text_of(o, "from"), kind = text_of(o, "type");
    const Faction* f = lord(fid);
    const std::string name = f ? Names::in_text(f->name) : fid;
    const std::string h = w().me;
    // Looks the letter up again by its id, because the position found earlier may have moved. If
    // it is already gone, nothing happens.
    const auto remove = [&] {
        const int at = find_letter(g.offers(), oid);
        if (at >= 0) g.offers().erase(static_cast<std::size_t>(at));
    };
    std::string result;
    if (kind == "trade" && f) {
        const Goods give = goods_of(o, "give"), get = goods_of(o, "get");
        if (accept) {
            const std::string town = w().trade_town();
            if (town.empty() || !w().can_pay(town, get))
                return "You don't have enough at " +
                       (town.empty() ? std::string("your seat") : w().place_name(town)) + " to give.";
            // The lord may have spent the goods since writing. The offer is then withdrawn before
            // anything has changed hands.
            if (!w().can_afford(fid, give)) {
                remove();
                g.offers_changed.emit();
                return "They no longer have the goods.";
            }
            g.pay_at(town, get);
            g.gain_at(town, give);
            g._dirty(town);
            g.pay(fid, give);
            g.gain(fid, get);
            // Goodwill from a trade grows with the lord's taste for it: 6 at a trade value of 0.5.
            g.add_mod(fid, "Trade partner", 4.0 + 4.0 * _pers(fid).trade, 2.0);
            g.P().stats.add("trades", 1);
            g.add_honour(5.0);
            result = "Trade complete with " + name + ".";
            g.add_log("Traded " + Defs::res_str(get) + " for " + Defs::res_str(give) + " with " + name +
                          " at " + w().place_name(town) + ".",
                      "diplo");
        } else {
            g.add_mod(fid, "Refused our offers", -2.0, 3.0);
        }
    } else if (kind == "alliance" && f) {
        if (accept) {
            g.set_rel(h, fid, "alliance");
            _hrel_put(h, fid);
            g.add_mod(fid, "Sworn ally", 15.0, 1.0);
            g.add_honour(15.0);
            g.add_log("You are now allied with " + name + ".", "diplo");
        } else {
            g.add_mod(fid, "Rejected our friendship", -8.0, 4.0);
        }
    } else if (kind == "truce" && f) {
        if (accept) {
            g.set_rel(h, fid, "truce", Var{{"until", w().clock + 2400.0}});
            _hrel_put(h, fid);
            g.add_log("You signed a truce with " + name + ".", "diplo");
            g.lv(fid).weary = 0.0;
        } else {
            g.add_mod(fid, "Refused peace", -6.0, 4.0);
        }
    } else if (kind == "tribute" && f) {
        if (accept) {
            // A missing or broken amount counts as 0, and the limit keeps a huge one within range
            // for the whole number printed below.
            const double amount = std::floor(std::clamp(num_of(o, "amount", 0.0), 0.0, GameRules::TRADE_MAX));
            Goods gold;
            gold.gold() = amount;
            if (!w().can_afford(h, gold)) return "You don't have enough gold.";
            g.pay(h, gold);
            g.gain(fid, gold);
            g.add_mod(fid, "Paid us tribute", 10.0, 3.0);
            g.add_log("You paid " + std::to_string(static_cast<long long>(amount)) + " gold tribute to " +
                          name + ".",
                      "diplo");
        } else {
            // Taken out before the refusal is handled, as that may start a war. The common remove
            // further down then finds nothing to do.
            remove();
            _tribute_refused(o);
        }
    } else if (kind == "help" && f) {
        const std::string enemy = text_of(o, "enemy");
        if (accept) {
            // If the enemy has fallen since the letter was written, accepting changes no standing
            // and the letter is just removed.
            if (alive_lord(enemy)) {
                // Read before set_rel overwrites it; otherwise a broken alliance or truce could
                // not be noticed.
                const std::string before = w().get_rel(h, enemy);
                if (before == "alliance" || before == "truce") _oath_broken(enemy);
                g.set_rel(h, enemy, "war");
                _hrel_put(h, enemy);
                g.add_mod(fid, "Answered our call", 18.0, 2.0);
                g.add_mod(enemy, "Joined our enemies", -25.0, 4.0);
                g.add_log("You declared war on " + Names::in_text(lord(enemy)->name) + " to aid " + name +
                              ".",
                          "war");
            }
        } else {
            g.add_mod(fid, "Ignored our call for help", -15.0, 3.0);
        }
    }
    // Every answer that got this far uses up the letter, including one from an unknown lord or of
    // a kind not handled above.
    remove();
    g.offers_changed.emit();
    g.changed.emit();
    return result;
}

// Shared by an open refusal and by a demand left to lapse, so silence costs as much as a no.
void AI::_tribute_refused(const Var& o) {
    const std::string fid = text_of(o, "from");
    const Faction* f = lord(fid);
    if (!f) return;
    g_.add_mod(fid, "Refused our demand", -15.0, 4.0);
    const double st = w().stage();
    // At a stage of 0.5 an aggressive lord goes to war with a chance of 0.55, any other with 0.25.
    // The grace period and a war already on still rule it out.
    const double chance = f->pers == "aggressive" ? 0.3 + 0.5 * st : 0.1 + 0.3 * st;
    if (roll(chance) && w().age() > Game::PLAYER_GRACE && w().get_rel(w().me, fid) != "war")
        declare_war_on_player(fid);
}

void AI::dismiss_letter(const std::string& oid) {
    if (g_._sent("dismiss_letter", oid)) return;
    Var& list = g_.offers();
    const int i = find_letter(list, oid);
    if (i < 0) return;
    // A letter that waits for an answer is answered, not put away.
    const Var& o = list[static_cast<std::size_t>(i)];
    // Only a letter that says outright that it needs no answer can be put away; one without the
    // mark is kept.
    if (auto na = o.find("needs_answer"); na == o.end() || *na != false) return;
    list.erase(static_cast<std::size_t>(i));
    g_.offers_changed.emit();
}

} // namespace zz
