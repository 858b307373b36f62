// The gate's handlers: for each deed, its arguments checked in a fixed order (the count, the
// sender's own place, the other arguments left to right, the world's own check), then the order
// of the table run as the sender, its result shaped into the answer.
#include "net/gate_deeds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "battle/castle_grid.h"
#include "core/defence.h"
#include "core/defs_buildings.h"
#include "core/defs_research.h"
#include "core/defs_units.h"
#include "core/game.h"
#include "core/geometry.h"
#include "core/orders.h"
#include "net/gate.h"
#include "sim/ai.h"
#include "sim/letters.h"
#include "sim/wilds.h"

namespace zz {

// The gate's own world and refusal code, for the handlers.
struct GateDeeds {
    // Gate names this struct as its friend, so the free functions below reach the private g_ and
    // code_ through it alone.
    static Game& g(Gate& gt) { return gt.g_; }
    // For an argument that fails on something other than a shape validator; without the mark
    // run_value would report "refused".
    static void bad_args(Gate& gt) { gt.code_ = "bad_args"; }
};

namespace {

// Goes with a raised `crashed` count wherever it is used in this file; the count, not the text, is
// what makes run_value set the code "error".
constexpr std::string_view WENT_WRONG = "Something went wrong with that deed.";
constexpr std::string_view CANNOT_TEXT = "That cannot be done.";
constexpr int MOST_MEN = 10000;    // most men one training, hiring or dismissal may ask for
constexpr double MOST_GOODS = 1e7; // most goods one sale or purchase may ask for
constexpr double REACH = 160.0;    // how near in map units a quarry must be to be intercepted

// The code is left out here, since run_value builds the final answer and works it out from code_
// and `crashed`.
Var no(std::string_view why) {
    return Var{{"ok", false}, {"err", why}, {"ret", nullptr}};
}
// Without an argument the answer carries a null result, which is all that most orders have to
// tell.
Var yes(Var ret = nullptr) {
    return Var{{"ok", true}, {"err", ""}, {"ret", std::move(ret)}};
}
// An order that returns its refusal, or "" when done.
Var by_str(Gate& gt, const Var& r) {
    // The discarded value that call() gives for an order that was not run is no string either, so
    // that fault is counted here too.
    if (!r.is_string()) {
        ++gt.crashed;
        return no(WENT_WRONG);
    }
    const auto& s = r.get_ref<const std::string&>();
    return s.empty() ? yes() : no(s);
}
// An order that returns nothing: always done, unless it could not be called at all.
Var by_void(Gate& gt, const Var& r) {
    // Whatever else the order returned is ignored. A refusal text returned by such an order would
    // be lost, so an order that can refuse belongs with by_str.
    if (r.is_discarded()) {
        ++gt.crashed;
        return no(WENT_WRONG);
    }
    return yes();
}
// Runs the order of the table on arguments the handler has checked; a discarded value when the
// table would not run it (which the answer builders count as a fault).
Var call(Gate& gt, std::string_view deed, Var args) {
    // The world is already seen as the sender here, because run_value holds SeeAs around the whole
    // handler; the sender's id is therefore not passed on.
    OrderRun r = run_order(GateDeeds::g(gt), deed, args);
    return r.ran ? std::move(r.ret) : Var(Var::value_t::discarded);
}

// Gives a reference into the value, not a copy, so the value must outlive it. On anything but a
// string get_ref throws, and the deed ends as a fault; check the type first.
const std::string& str(const Var& v) {
    return v.get_ref<const std::string&>();
}
template <class C> bool among(const C& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}
// A kind the lord's own buildings train: not hired, and with a training building.
bool trainable(const Defs::UnitDef* u) {
    // Null is accepted and gives false, so the result of Defs::unit can be passed in without a
    // test of its own.
    return u && !u->merc() && !u->b.empty();
}

// Returns from the enclosing handler with the refusal, so it fits only in functions that return a
// Var. The expression is evaluated once. The macro ends in an open `if`: an `else` written after
// it would bind to that one and not to an `if` in front of it.
#define ZZ_CHECK(expr)                                                                                       \
    if (std::string why_ = (expr); !why_.empty()) return no(why_)

// --- settlements --------------------------------------------------------------------------------

Var d_noop(Gate& gt, const std::string&, const Var& a) {
    // Runs no order at all; a call with any argument is still refused.
    ZZ_CHECK(gt._n_args(a, 0));
    return yes();
}

Var d_set_tax(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    // No place is named, so nothing is compared with the sender's id; the order acts for the lord
    // the world is seen as.
    if (!gt._int(a[0], 0, 3)) return no("Choose one of the four taxes.");
    call(gt, "set_tax", a);
    return yes();
}

Var d_start_build(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 4));
    ZZ_CHECK(gt._my_town(h, a[0]));
    // The index is tested here only for being a whole number, because its range depends on the
    // key: a plot number for "slot", -1 for a fixed building.
    if (!gt._str(a[1]) || !gt._str(a[3]) || !a[2].is_number_integer()) return no("Choose a building.");
    const std::string& sid = str(a[0]);
    const std::string& key = str(a[1]);
    // For a plot, a[3] names the building to be raised and a[2] the plot it stands on.
    if (key == "slot") {
        if (!among(Defs::PLOT_BUILDINGS, str(a[3]))) return no("There is no such building.");
        // The index is tested against the plots the settlement may have before any empty plot is
        // added, so a refused deed leaves the plot list as it was.
        const auto plots =
            std::max<std::int64_t>(static_cast<std::int64_t>(g.S.at(sid).slots.size()), g.slot_count(sid));
        // With 4 plots in the list and a slot_count of 6, plots is 6 and the indexes 0 to 5 pass.
        // With no plots at all the range is 0 to -1 and each index is refused.
        if (!gt._int(a[2], 0, plots - 1)) return no("No such plot.");
        // Must come before the order runs: the index just accepted may lie beyond the end of the
        // present list.
        g._ensure_slots(sid);
    } else if (among(GameRules::FIXED_KEYS, key)) {
        // A fixed building has no plot, so its arguments must repeat the key and carry -1 as the
        // index; any other mixture is refused.
        if (str(a[3]) != key || !gt._int(a[2], -1, -1)) return no("Choose a building.");
    } else {
        return no("There is no such building.");
    }
    return by_str(gt, call(gt, "start_build", a));
}

// The index of an entry of one of the settlement's queues.
Var queue_deed(Gate& gt, const std::string& h, const Var& a, std::string_view deed, char which) {
    ZZ_CHECK(gt._n_args(a, 2));
    ZZ_CHECK(gt._my_town(h, a[0]));
    const Settlement& s = GateDeeds::g(gt).S.at(str(a[0]));
    // `which` picks the queue to count: 'b' for bq, 't' for tq, anything else for rq. It must
    // agree with the deed's name, or the index would be measured against the wrong queue.
    const std::size_t n = which == 'b' ? s.bq.size() : which == 't' ? s.tq.size() : s.rq.size();
    // The size is made signed before 1 is taken off. An empty queue then gives the range 0 to -1,
    // which nothing fits; an unsigned 0 - 1 would wrap to a huge number.
    if (!gt._int(a[1], 0, static_cast<std::int64_t>(n) - 1)) return no("Nothing is waiting there.");
    return by_void(gt, call(gt, deed, a));
}
Var d_cancel_build(Gate& gt, const std::string& h, const Var& a) {
    return queue_deed(gt, h, a, "cancel_build", 'b');
}
Var d_cancel_train(Gate& gt, const std::string& h, const Var& a) {
    return queue_deed(gt, h, a, "cancel_train", 't');
}
Var d_cancel_research(Gate& gt, const std::string& h, const Var& a) {
    return queue_deed(gt, h, a, "cancel_research", 'r');
}

Var d_demolish(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 2));
    ZZ_CHECK(gt._my_town(h, a[0]));
    const Settlement& s = GateDeeds::g(gt).S.at(str(a[0]));
    // This range makes the plain indexing of `slots` below valid. Unlike d_start_build it counts
    // only plots already in the list, as a plot not yet added has nothing on it.
    if (!gt._int(a[1], 0, static_cast<std::int64_t>(s.slots.size()) - 1)) return no("No such plot.");
    const auto i = a[1].get<std::int64_t>();
    if (s.slots[static_cast<std::size_t>(i)].free()) return no("Nothing stands there.");
    // Both the key and the index must match, so work queued under another key does not hold up the
    // plot.
    for (const auto& q : s.bq)
        if (q.k == "slot" && q.i == i) return no("The builders are at work there.");
    return by_void(gt, call(gt, "demolish", a));
}

// Shared by orders that take one town and return their refusal as text.
Var town_only(Gate& gt, const std::string& h, const Var& a, std::string_view deed) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(gt._my_town(h, a[0]));
    return by_str(gt, call(gt, deed, a));
}
Var d_rush_build(Gate& gt, const std::string& h, const Var& a) {
    return town_only(gt, h, a, "rush_build");
}
Var d_start_repair(Gate& gt, const std::string& h, const Var& a) {
    return town_only(gt, h, a, "start_repair");
}

Var d_set_policy(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._my_town(h, a[0]));
    // Stays -1 unless the rule is known, so it serves as the mark for an unknown one. Comparing
    // a[1] with a text is simply false for a number or null, so no type test is needed first.
    std::int64_t hi = -1;
    if (a[1] == "rations") hi = static_cast<std::int64_t>(Defs::RATIONS.size()) - 1;
    if (a[1] == "work") hi = static_cast<std::int64_t>(Defs::WORK.size()) - 1;
    if (hi < 0) return no("There is no such rule for the people.");
    // The bound is the last index of the table that belongs to the rule: a table of three ways
    // lets 0, 1 and 2 through.
    if (!gt._int(a[2], 0, hi)) return no("Choose one of the ways.");
    return by_str(gt, call(gt, "set_policy", a));
}

Var trade_deed(Gate& gt, const std::string& h, const Var& a, std::string_view deed) {
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._my_town(h, a[0]));
    if (!gt._str(a[1]) || !among(GameRules::LOCAL_RES, str(a[1])))
        return no("The merchants do not deal in that.");
    // Fractions are allowed, so 0.5 passes, while zero and negative amounts do not.
    if (!gt._num(a[2], 0.000001, MOST_GOODS)) return no("Name an amount.");
    return by_str(gt, call(gt, deed, a));
}
Var d_sell_goods(Gate& gt, const std::string& h, const Var& a) {
    return trade_deed(gt, h, a, "sell_goods");
}
Var d_buy_goods(Gate& gt, const std::string& h, const Var& a) {
    return trade_deed(gt, h, a, "buy_goods");
}

Var d_train(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._my_town(h, a[0]));
    // _unit comes first because str() needs a string. A kind that exists but is hired, or has no
    // training building, gets the same refusal as an unknown one.
    if (!gt._unit(a[1]) || !trainable(Defs::unit(str(a[1]))))
        return no("Those soldiers cannot be trained here.");
    if (!gt._int(a[2], 1, MOST_MEN)) return no("Choose how many.");
    // The world's own check follows the shape tests, so unit_check sees only a town of the sender
    // and a kind that can be trained.
    ZZ_CHECK(GateDeeds::g(gt).unit_check(str(a[0]), str(a[1])));
    return by_str(gt, call(gt, "train", a));
}

Var d_retrain(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 4));
    ZZ_CHECK(gt._my_town(h, a[0]));
    // Drilling men into the kind they already are is refused here, together with unknown kinds.
    if (!gt._unit(a[1]) || !gt._unit(a[2]) || a[1] == a[2])
        return no("Choose the soldiers and what they become.");
    // Only the new kind must be trainable; the men who change may be of any known kind.
    if (!trainable(Defs::unit(str(a[2])))) return no("Men cannot be drilled into those.");
    // The garrison's count is the upper bound. When it is 0 the range becomes 1 to 0, so a kind
    // with no men there is refused without a test of its own.
    if (!gt._int(a[3], 1, g.S.at(str(a[0])).gar.get(str(a[1])))) return no("You have not so many there.");
    ZZ_CHECK(g.unit_check(str(a[0]), str(a[2])));
    return by_str(gt, call(gt, "retrain", a));
}

Var d_hire_mercs(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._my_town(h, a[0]));
    // Null stands for both a badly shaped and an unknown kind, and the next line refuses it along
    // with kinds that are not for hire.
    const Defs::UnitDef* u = gt._unit(a[1]) ? Defs::unit(str(a[1])) : nullptr;
    if (!u || !u->merc()) return no("No such sellswords are for hire.");
    if (!gt._int(a[2], 1, MOST_MEN)) return no("Choose how many.");
    // A rank equal to the one the unit asks for is enough.
    if (u->rank > GateDeeds::g(gt).P().rank) return no("Requires a higher rank.");
    return by_str(gt, call(gt, "hire_mercs", a));
}

Var d_dismiss(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._my_town(h, a[0]));
    const Units& gar = GateDeeds::g(gt).S.at(str(a[0])).gar;
    // Kept apart from the count below so that the player is told whether the kind is absent or
    // merely too few.
    if (!gt._unit(a[1]) || !gar.has(str(a[1]))) return no("There are none of those here.");
    if (!gt._int(a[2], 1, gar.get(str(a[1])))) return no("You have not so many there.");
    return by_void(gt, call(gt, "dismiss", a));
}

Var d_start_research(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._my_town(h, a[0]));
    if (!gt._str(a[1]) || !gt._str(a[2])) return no("Choose what to study.");
    const std::string& kind = str(a[1]);
    // The meaning of a[2] depends on the kind: a unit for "tier", a learning for "tech". Neither
    // branch needs _unit, since a[2] has passed _str and both lookups answer an unknown id with
    // null.
    if (kind == "tier") {
        if (!trainable(Defs::unit(str(a[2])))) return no("These men cannot be drilled to a higher tier.");
    } else if (kind == "tech") {
        if (!Defs::tech(str(a[2]))) return no("There is no such learning.");
    } else {
        return no("Choose what to study.");
    }
    // Runs only after a[2] is known to fit its kind, so the world's check is not asked about
    // made-up pairs.
    ZZ_CHECK(GateDeeds::g(gt).research_check(str(a[0]), kind, str(a[2])));
    return by_str(gt, call(gt, "start_research", a));
}

// --- armies -------------------------------------------------------------------------------------

Var d_send_army(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 5));
    ZZ_CHECK(gt._my_place(h, a[0]));
    // An army cannot be sent to where it stands. The target need only exist here; its owner is
    // weighed below by the errand.
    if (!gt._place(a[1]) || a[1] == a[0]) return no("No such place.");
    if (!gt._bool(a[3])) return no("By land or by sea?");
    if (!gt._str(a[4]) || !(among(Gate::HOSTILE, str(a[4])) || among(Gate::FRIENDLY, str(a[4]))))
        return no("Choose what they are to do.");
    const std::string& src = str(a[0]);
    const std::string& tgt = str(a[1]);
    // A copy, because the errand may be rewritten below: to "attack" against a camp, to "aid" for
    // another human's place.
    std::string errand = str(a[4]);
    // An army needs at least one man, so the empty choice that carts and claims allow is refused
    // here.
    ZZ_CHECK(gt._units(a[2], g.place_gar(src), false));
    const std::string o = g.place_owner(tgt);
    std::string route;
    // A hostile errand is tested in the order owner, camp or empty site, route, war, human target.
    // The first failure is what the player reads, so moving a test changes the message.
    if (among(Gate::HOSTILE, errand)) {
        if (o == h) return no("That place is already yours.");
        if (g.wilds && g.wilds->is_camp(tgt)) {
            // A camp can only be attacked: "raid" and "raze" against it become "attack" as well.
            if (!g.wilds->camp_live(tgt)) return no("The camp is gone.");
            errand = "attack";
        } else if (g.SITES.find(tgt) != g.SITES.end() && o.empty()) {
            return no("Nobody holds it. Claim it instead.");
        }
        // attack_route and can_move both answer with a text: "no" for no way, "sea" when ships are
        // needed, "" for a way by land.
        route = g.attack_route(h, src, tgt);
        if (route == "no") return no("Your soldiers cannot reach it from there.");
        // An empty owner, or one that is not of kind "lord", passes without a declared war, so a
        // camp is not held up here unless a lord owns it.
        ZZ_CHECK(gt._war_with(h, o));
        ZZ_CHECK(gt._vs_human(o, tgt));
    } else {
        // One's own place passes first; for another owner the two must be friends.
        if (o != h && !g.friendly(h, o)) return no("That is not a friend's place.");
        // Between two humans a move is no plain move: it becomes "aid", is kept to places that are
        // not sites, and must pass aid_check.
        if (o != h && g.is_human(o)) {
            if (g.SITES.find(tgt) != g.SITES.end())
                return no("Soldiers can stand guard only in an ally's castle, town or village.");
            errand = "aid";
            ZZ_CHECK(g.aid_check(src, tgt));
        }
        route = g.can_move(h, src, tgt);
        if (route == "no") return no("There is no way there.");
    }
    const bool by_sea = a[3].get<bool>();
    // The sender's choice must agree with the route found: "sea" with by_sea false is refused, and
    // so is "" with by_sea true. Any other text leaves the choice to the sender.
    if (route == "sea" && !by_sea) return no("They must go by sea.");
    if (route.empty() && by_sea) return no("They go by land.");
    // The arguments are put together anew instead of passing `a`, since the errand may have been
    // changed above and the order must get the changed one.
    const Var r = call(gt, "send_army", Var::array({src, tgt, a[2], by_sea, errand}));
    if (!r.is_string()) {
        ++gt.crashed;
        return no(WENT_WRONG);
    }
    // This order tells failure by an empty text and not by a reason, so by_str, which reads "" as
    // success, would turn it round.
    if (str(r).empty()) return no("They could not set out.");
    return yes(r);
}

Var d_intercept(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._my_town(h, a[0]));
    if (!gt._str(a[1])) return no("They are gone.");
    const std::string& src = str(a[0]);
    const std::string& id = str(a[1]);
    // Both branches below fill in the owner and the position, and the tests after them then treat
    // army and cart alike.
    std::string owner;
    Point at;
    if (const auto ar = g.A.find(id); ar != g.A.end()) {
        // An army that is itself a chase, or is at sea, cannot be the quarry.
        if (ar->second.chase || g.army_at_sea(id)) return no("They cannot be caught.");
        owner = ar->second.owner;
        at = g.army_pos(id);
    } else if (const auto c = g.C.find(id); c != g.C.end()) {
        const Cart& cart = c->second;
        // The first and last legs of a sea journey can still be caught. With 6 points the legs are
        // 0 to 4 and the test holds back 1 to 3. The size is made an int first, so that a path of
        // fewer than three points gives a negative bound and not a huge one.
        if (cart.sea && cart.seg >= 1 && cart.seg <= static_cast<int>(cart.pts.size()) - 3)
            return no("They cannot be caught at sea.");
        owner = cart.owner;
        at = g.cart_pos(id);
    } else {
        return no("They are gone.");
    }
    if (owner == h) return no("Those are your own men.");
    // Exactly 160 is already too far. Written as "not nearer than", the test also refuses a
    // distance that is NaN.
    if (!(geo::dist(g.place_pos(src), at) < REACH)) return no("They are too far from " + g.sname(src) + ".");
    ZZ_CHECK(gt._units(a[2], g.place_gar(src), false));
    ZZ_CHECK(gt._war_with(h, owner));
    // The quarry's own id is handed on, not a place, so can_attack must be able to judge an army
    // or cart.
    ZZ_CHECK(gt._vs_human(owner, id));
    const Var r = call(gt, "intercept", a);
    if (!r.is_string()) {
        ++gt.crashed;
        return no(WENT_WRONG);
    }
    // The order returns one text for both outcomes. It is taken as a new army only when it begins
    // with 'a' and is found in g.A; a refusal that happens to begin with that letter fails the
    // lookup and is told to the player.
    if (!str(r).empty() && str(r).front() == 'a' && g.A.find(str(r)) != g.A.end()) return yes(r);
    return no(str(r).empty() ? std::string(CANNOT_TEXT) : str(r));
}

// The army named is marching on one of the sender's places.
std::string threat_on_me(Gate& gt, const std::string& h, const Var& id) {
    Game& g = GateDeeds::g(gt);
    // Callers use A.at on the id straight after a "" from here, so the existence test must stay.
    if (!gt._str(id) || g.A.find(str(id)) == g.A.end()) return "They are gone.";
    const Army& ar = g.A.at(str(id));
    // Both parts are needed: an army on a friendly errand to the sender's place is no threat, nor
    // is an attack on somebody else.
    if (!among(Gate::HOSTILE, ar.mode) || g.place_owner(ar.target) != h)
        return "They are not marching on you.";
    return "";
}

Var d_pay_danegeld(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(threat_on_me(gt, h, a[0]));
    const Army& ar = GateDeeds::g(gt).A.at(str(a[0]));
    // Money is taken only by a raid of one of the RAIDERS. Rebels fail here even when they march
    // on the sender; d_appease_rebels serves for them.
    if (ar.kind != "raid" || !among(Gate::RAIDERS, ar.owner)) return no("They will not be bought off.");
    return by_str(gt, call(gt, "pay_danegeld", a));
}

Var d_appease_rebels(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(threat_on_me(gt, h, a[0]));
    // The counterpart of d_pay_danegeld: here the owner alone decides, whatever the kind of the
    // army.
    if (GateDeeds::g(gt).A.at(str(a[0])).owner != "rebels") return no("Those are no rebels.");
    return by_str(gt, call(gt, "appease_rebels", a));
}

Var d_recall_army(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    if (!gt._str(a[0]) || GateDeeds::g(gt).A.find(str(a[0])) == GateDeeds::g(gt).A.end())
        return no("They are no longer on the march.");
    return by_str(gt, call(gt, "recall_army", a));
}

// --- the castle and the defence plan -------------------------------------------------------------

// A cell of the castle grid, by its index.
bool cell(Gate& gt, const Var& v) {
    // One number names the cell, counted from 0, so N itself is already outside. A failure marks
    // the deed "bad_args".
    return gt._int(v, 0, Zizuze::N - 1);
}
constexpr std::string_view OUTSIDE = "Outside the castle grounds.";

Var d_castle_place(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._my_town(h, a[0]));
    if (!cell(gt, a[1])) return no(OUTSIDE);
    const Var& w = a[2];
    // The type is tested before the values because a float compares equal to a whole number of the
    // same size; without it 1.0 would pass for 1.
    const bool kind = w.is_number_integer() &&
                      (w == Zizuze::WALL || w == Zizuze::TOWER || w == Zizuze::GATE || w == Zizuze::MOAT);
    // Two things are named by text instead of a number. Any other type is unequal to both texts
    // and ends in the refusal.
    if (!kind && w != "pit" && w != "oil") return no("That cannot be built on the castle grounds.");
    return by_str(gt, call(gt, "castle_place", a));
}

// Shared by erasing a cell and by taking men off it: both name a town and a cell, and neither
// order's result is read.
Var cell_deed(Gate& gt, const std::string& h, const Var& a, std::string_view deed) {
    ZZ_CHECK(gt._n_args(a, 2));
    ZZ_CHECK(gt._my_town(h, a[0]));
    if (!cell(gt, a[1])) return no(OUTSIDE);
    return by_void(gt, call(gt, deed, a));
}
Var d_castle_erase(Gate& gt, const std::string& h, const Var& a) {
    return cell_deed(gt, h, a, "castle_erase");
}
Var d_castle_unpost(Gate& gt, const std::string& h, const Var& a) {
    return cell_deed(gt, h, a, "castle_unpost");
}

Var d_castle_post(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 4));
    ZZ_CHECK(gt._my_town(h, a[0]));
    const Units& gar = GateDeeds::g(gt).S.at(str(a[0])).gar;
    if (!gt._unit(a[1]) || !gar.has(str(a[1]))) return no("There are none of those here.");
    if (!cell(gt, a[2])) return no(OUTSIDE);
    if (!gt._int(a[3], 1, gar.get(str(a[1])))) return no("You have not so many there.");
    const Var r = call(gt, "castle_post", a);
    // The order answers with a count, so neither by_str nor by_void fits, and the type must be
    // tested before the count is read.
    if (!r.is_number_integer()) {
        ++gt.crashed;
        return no(WENT_WRONG);
    }
    // Zero means that nobody found a place, which is a refusal and not a fault. Otherwise the
    // count goes back to the player as the result.
    return r.get<std::int64_t>() > 0 ? yes(r) : no("No room for them there.");
}

Var d_castle_reset(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 2));
    ZZ_CHECK(gt._my_town(h, a[0]));
    if (!gt._bool(a[1])) return no("Say yes or no.");
    return by_void(gt, call(gt, "castle_reset", a));
}

Var d_def_set(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 4));
    ZZ_CHECK(gt._my_town(h, a[0]));
    const Units& gar = g.S.at(str(a[0])).gar;
    if (!gt._unit(a[1]) || !gar.has(str(a[1]))) return no("There are none of those here.");
    if (!gt._str(a[2]) || !among(DefencePlans::DEF_STATIONS, str(a[2]))) return no("There is no such post.");
    // Asked only once the kind and the post are both known, so the check works on real names.
    if (!g.def_station_ok(str(a[1]), str(a[2]))) return no("Those men cannot stand there.");
    // Zero is allowed here, unlike in d_castle_post where at least one man must be named.
    if (!gt._int(a[3], 0, gar.get(str(a[1])))) return no("You have not so many there.");
    return by_void(gt, call(gt, "def_set", a));
}

Var d_def_reset(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(gt._my_town(h, a[0]));
    return by_void(gt, call(gt, "def_reset", a));
}

// --- the lord's own -----------------------------------------------------------------------------

Var d_move_home(Gate& gt, const std::string&, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 1));
    // The empty text passes beside the names found in MAP; move_check then decides whether it will
    // do.
    if (!gt._str(a[0]) || !(str(a[0]).empty() || g.MAP.find(str(a[0])) != g.MAP.end())) {
        GateDeeds::bad_args(gt); // a region that is no region is a bad argument, whatever its type
        return no("There is no such shire.");
    }
    ZZ_CHECK(g.move_check(str(a[0])));
    return by_str(gt, call(gt, "move_home", a));
}

Var d_promote(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 0));
    return by_str(gt, call(gt, "promote", a));
}

Var d_choose_event(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 1));
    // A reference to the world's own event, not a copy, so that clearing it below takes effect in
    // the game.
    Var& ev = g.current_event();
    if (!ev.is_object() || ev.empty()) return no("Nothing is waiting for your word.");
    const Var choices = ev.value("choices", Var::array());
    // An event without a proper list of choices counts as having none; the range is then 0 to -1
    // and each answer is refused.
    const auto n = choices.is_array() ? static_cast<std::int64_t>(choices.size()) : 0;
    if (!gt._int(a[0], 0, n - 1)) return no("Choose one of the answers.");
    // Time may have passed since the event arose: its region can have been lost or fallen to ruin,
    // and an event without a region fails here too.
    if (!gt._my_town(h, ev.value("region", Var())).empty()) {
        // The event is dropped along with the refusal; otherwise it would go on waiting for an
        // answer that cannot be given. A wrong choice, refused above, leaves it in place.
        ev = Var::object();
        return no("That place is no longer yours.");
    }
    return by_str(gt, call(gt, "choose_event", a));
}

Var d_report_seen(Gate& gt, const std::string&, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 1));
    // -1 stands for all reports at once; any other value that is to match must be a report's own
    // id.
    if (!gt._int(a[0], -1, std::int64_t{1} << 40)) return no("Which report?");
    const auto id = a[0].get<std::int64_t>();
    // Counts what the deed will touch. With reports of ids 4 and 7 and one without an id, -1 gives
    // 3, 7 gives 1 and 5 gives 0, which is refused.
    std::int64_t n = 0;
    for (const auto& r : g.P().reports)
        if (id == -1 || (r.id && *r.id == id)) ++n;
    if (n == 0) return no("There is no such report.");
    // The order's own result is not used, so only the case that it was not run has to be caught;
    // the player gets the count taken before it.
    if (call(gt, "report_seen", a).is_discarded()) {
        ++gt.crashed;
        return no(WENT_WRONG);
    }
    return yes(n);
}

Var d_set_no_letters(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    if (!gt._bool(a[0])) return no("Yes or no?");
    return by_void(gt, call(gt, "set_no_letters", a));
}

// --- between human lords -------------------------------------------------------------------------

constexpr std::int64_t MAIL_MAX = std::int64_t{1} << 40; // letter ids run from 0 to this
constexpr std::size_t PHRASE_ID_MAX = 12;                // longest phrase id of the phrase book
constexpr std::size_t WORDS_MAX = 6;                     // most words filling a phrase's blanks
constexpr std::size_t WORD_MAX = 40;                     // longest word
constexpr double WORD_NUMBER_MAX = 1e6;                  // largest number among the words

// The sender himself, computer lords and unknown ids all get the same text. Only a wrong shape
// marks "bad_args" here; an unknown player comes out as "refused", unlike in named_human.
std::string other_human(Gate& gt, const std::string& h, const Var& other) {
    Game& g = GateDeeds::g(gt);
    if (!gt._str(other) || str(other) == h || !g.is_human(str(other)) || g.F.find(str(other)) == g.F.end())
        return "There is no such player.";
    return "";
}

// A check of the world, then the order itself with the same arguments.
Var human_deed(Gate& gt, std::string_view deed, const Var& checked, const Var& a) {
    // The check's result comes in as a Var and may be of any type, so one that is no text counts
    // as a fault, and the order is not run.
    if (!checked.is_string()) {
        ++gt.crashed;
        return no(WENT_WRONG);
    }
    if (!str(checked).empty()) return no(str(checked));
    return by_str(gt, call(gt, deed, a));
}

Var d_declare_war_on(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(other_human(gt, h, a[0]));
    // The check is worked out as an argument, so it is finished before human_deed decides whether
    // the order may run.
    return human_deed(gt, "declare_war_on", GateDeeds::g(gt).declare_war_on_check(str(a[0])), a);
}

Var d_offer_peace_to(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(other_human(gt, h, a[0]));
    return human_deed(gt, "offer_peace_to", GateDeeds::g(gt).offer_peace_to_check(str(a[0])), a);
}

// A letter id and a yes or no.
bool answer_args(Gate& gt, const Var& a) {
    // Reads two arguments without counting them; callers must have passed _n_args for 2 first.
    return gt._int(a[0], 0, MAIL_MAX) && gt._bool(a[1]);
}

Var d_answer_peace(Gate& gt, const std::string&, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 2));
    if (!answer_args(gt, a)) return no("Which offer, and yes or no?");
    const auto id = a[0].get<std::int64_t>();
    const auto& mail = g.P().hmail;
    // The letter must match in all three: its id, its kind and being still open. An offer already
    // answered is therefore refused here, where d_answer_alliance lets it through.
    if (std::none_of(mail.begin(), mail.end(),
                     [&](const HumanMail& m) { return m.id == id && m.k == "peace_offer" && m.open; }))
        return no("There is no such offer of peace waiting for you.");
    // The check takes the id as a double. Nothing is lost by that, since ids end at 2^40 and a
    // double holds whole numbers exactly up to 2^53.
    const auto mail_id = static_cast<double>(id);
    return human_deed(gt, "answer_peace", g.answer_peace_check(mail_id, a[1].get<bool>()), a);
}

Var d_offer_alliance_to(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(other_human(gt, h, a[0]));
    ZZ_CHECK(GateDeeds::g(gt).alliance_check(str(a[0])));
    return by_str(gt, call(gt, "offer_alliance_to", a));
}

Var d_answer_alliance(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 2));
    if (!answer_args(gt, a)) return no("Which offer, and yes or no?");
    // An offer answered already still goes on, so that its letter is closed.
    const std::string why = GateDeeds::g(gt).answer_alliance_check(
        static_cast<double>(a[0].get<std::int64_t>()), a[1].get<bool>());
    // The exception is recognised by its exact wording, so this text must stay the same as the one
    // answer_alliance_check returns.
    if (!why.empty() && why != "That has been answered already.") return no(why);
    return by_str(gt, call(gt, "answer_alliance", a));
}

// Another human lord of the world, or a bad argument whatever the reason.
std::string named_human(Gate& gt, const std::string& h, const Var& other, bool with_faction) {
    Game& g = GateDeeds::g(gt);
    // The shape is tested by hand and not with _str, because one mark below covers all the
    // failures alike. With with_faction false a player who is in PX but not in F still passes, as
    // d_mute_player wants.
    if (!other.is_string() || other.get_ref<const std::string&>().size() > Gate::MAX_STR || str(other) == h ||
        g.PX.find(str(other)) == g.PX.end() || (with_faction && g.F.find(str(other)) == g.F.end())) {
        GateDeeds::bad_args(gt);
        return "There is no such player.";
    }
    return "";
}

Var d_end_alliance(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(named_human(gt, h, a[0], true));
    return by_str(gt, call(gt, "end_alliance", a));
}

Var d_recall_aid(Gate& gt, const std::string&, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 1));
    // The place need only exist. It is not compared with the sender, since d_send_army sends aid
    // to places of other human lords.
    if (!gt._str(a[0]) || g.S.find(str(a[0])) == g.S.end() || g.SET.find(str(a[0])) == g.SET.end())
        return no("No such place.");
    return by_str(gt, call(gt, "recall_aid", a));
}

Var d_drop_mail(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    if (!gt._int(a[0], -1, MAIL_MAX)) return no("Which letter?");
    return by_str(gt, call(gt, "drop_mail", a));
}

// A message is a phrase of the book and the words for its blanks, never free text.
bool message_shape(Gate& gt, const Var& a) {
    // The phrase id has a tighter limit than other texts: 12 bytes instead of the usual 64.
    if (!gt._str(a[0]) || !gt._str(a[1], PHRASE_ID_MAX)) return false;
    if (!a[2].is_array() || a[2].size() > WORDS_MAX) return false;
    for (const auto& w : a[2]) {
        // A text that is too long is not let go here; it falls through to the number test, which
        // fails for a string, and so the message is refused.
        if (w.is_string() && w.get_ref<const std::string&>().size() <= WORD_MAX) continue;
        // Numbers must be whole in value, not in type: 3 and 3.0 pass, 3.5 does not. The range is
        // tested first, so floor works on a finite number.
        if (gt._num(w, 0, WORD_NUMBER_MAX) && w.get<double>() == std::floor(w.get<double>())) continue;
        return false;
    }
    return true;
}

Var d_send_message(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 3));
    // Marked by hand because message_shape can fail without a validator: too many words or a
    // fraction among them would otherwise come out as "refused".
    if (!message_shape(gt, a)) {
        GateDeeds::bad_args(gt);
        return no("A message is a sentence out of the book.");
    }
    // "allies" names no player but the whole group, so it must skip the search for one. a[0] is
    // known to be a text by now.
    if (a[0] != "allies") ZZ_CHECK(other_human(gt, h, a[0]));
    ZZ_CHECK(GateDeeds::g(gt).send_message_check(str(a[0]), str(a[1]), a[2]));
    return by_str(gt, call(gt, "send_message", a));
}

Var d_read_messages(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 0));
    return by_void(gt, call(gt, "read_messages", a));
}

Var d_mute_player(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 2));
    ZZ_CHECK(named_human(gt, h, a[0], false));
    // The name has been settled above, so what can fail here is the yes or no; the mark makes it a
    // bad argument as well.
    if (!a[1].is_boolean()) {
        GateDeeds::bad_args(gt);
        return no("There is no such player.");
    }
    return by_str(gt, call(gt, "mute_player", a));
}

// --- sites, villages, carts and the wilds ----------------------------------------------------------

constexpr int MOST_WORKERS = 1000; // most workers one order may send
constexpr int MOST_CARTS = 1000;   // most carts a site may keep on its road
constexpr int MOST_GATHER_CARTS = 100;
// Used by d_send_carts, where stores are fractions and the player may ask for the rounded amount
// he sees.
constexpr double STORE_SLACK = 0.01; // a store this close to the amount counts as enough

Var d_claim_site(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 4));
    ZZ_CHECK(gt._my_town(h, a[0]));
    // Tested for existence only; whether the site may be claimed is left to claim_check below.
    if (!gt._str(a[1]) || g.SITES.find(str(a[1])) == g.SITES.end() || g.O.find(str(a[1])) == g.O.end())
        return no("No such site.");
    // A new camp takes no more workers than camp_workers gives for level 1, so this bound is
    // tighter than the one in d_send_workers.
    if (!gt._int(a[2], 1, Defs::camp_workers(1))) return no("Choose how many workers.");
    // The guard may be empty: workers can go out without soldiers.
    ZZ_CHECK(gt._units(a[3], g.place_gar(str(a[0])), true));
    ZZ_CHECK(g.claim_check(str(a[0]), str(a[1])));
    return by_str(gt, call(gt, "claim_site", a));
}

Var d_send_workers(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._my_town(h, a[0]));
    // Both ends must belong to the sender: the town the workers leave and the site they go to.
    ZZ_CHECK(gt._my_site(h, a[1]));
    if (!gt._int(a[2], 1, MOST_WORKERS)) return no("Choose how many workers.");
    return by_str(gt, call(gt, "send_workers", a));
}

Var d_recall_workers(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 2));
    ZZ_CHECK(gt._my_site(h, a[0]));
    const double have = GateDeeds::g(gt).O.at(str(a[0])).workers;
    // Workers are kept as a fraction, so the bound is rounded down: 3.7 workers allow 1 to 3, and
    // 0.6 gives the range 1 to 0, which refuses all.
    if (!gt._int(a[1], 1, static_cast<std::int64_t>(std::floor(have))))
        return no("There are not so many workers there.");
    return by_void(gt, call(gt, "recall_workers", a));
}

// A site's home town, which must still be the sender's.
std::string home_town(Gate& gt, const std::string& h, const std::string& oid, bool needed) {
    // `needed` decides only what an empty home means. A home that is set must in either case pass
    // _my_town, so one that was lost or lies in ruins is refused.
    const std::string& home = GateDeeds::g(gt).O.at(oid).home;
    if (home.empty()) return needed ? "No home town." : "";
    return gt._my_town(h, Var(home)).empty() ? "" : "No home town.";
}

Var d_upgrade_site(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(gt._my_site(h, a[0]));
    ZZ_CHECK(home_town(gt, h, str(a[0]), false));
    return by_str(gt, call(gt, "upgrade_site", a));
}

Var d_site_set_carts(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 2));
    ZZ_CHECK(gt._my_site(h, a[0]));
    if (!gt._int(a[1], 0, MOST_CARTS)) return no("Choose how many carts.");
    // Carts need a town to drive to, so here an empty home is refused, while d_upgrade_site lets
    // it pass.
    ZZ_CHECK(home_town(gt, h, str(a[0]), true));
    return by_str(gt, call(gt, "site_set_carts", a));
}

Var d_site_set_home(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 2));
    ZZ_CHECK(gt._my_site(h, a[0]));
    // The new home is checked now, but it can be lost later; that is why home_town asks again at
    // each deed that relies on it.
    ZZ_CHECK(gt._my_town(h, a[1]));
    return by_void(gt, call(gt, "site_set_home", a));
}

Var d_abandon_site(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(gt._my_site(h, a[0]));
    return by_void(gt, call(gt, "abandon_site", a));
}

Var d_found_village(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._my_town(h, a[0]));
    // The place to be settled need not be the sender's, and _my_town would also turn away a ruin;
    // found_check judges the rest.
    if (!gt._str(a[1]) || g.S.find(str(a[1])) == g.S.end() || g.SET.find(str(a[1])) == g.SET.end())
        return no("No such place.");
    ZZ_CHECK(gt._units(a[2], g.place_gar(str(a[0])), true));
    ZZ_CHECK(g.found_check(str(a[0]), str(a[1])));
    return by_str(gt, call(gt, "found_village", a));
}

Var d_send_carts(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 4));
    ZZ_CHECK(gt._my_town(h, a[0]));
    // The validator's own text is replaced, as the reason that helps the player here is the rule
    // and not which test failed.
    if (!gt._my_town(h, a[1]).empty()) return no("Carts go only to your own towns.");
    if (a[0] == a[1]) return no("They are there already.");
    ZZ_CHECK(gt._goods(a[2], GameRules::LOCAL_RES, false, MOST_GOODS));
    // _goods accepts an empty object, so a cart with nothing on it has to be caught here.
    if (a[2].empty()) return no("Load some goods first.");
    const Settlement& from = g.S.at(str(a[0]));
    // With 9.995 in store a load of 10 passes, since 10.005 is not below it; with 9.98 it is
    // refused. The amounts are known to be numbers because _goods has passed.
    for (const auto& [k, n] : a[2].items())
        if (from.res.get(k) + STORE_SLACK < n.get<double>()) return no("Not enough " + k + " here.");
    ZZ_CHECK(gt._units(a[3], g.place_gar(str(a[0])), true));
    return by_str(gt, call(gt, "send_carts", a));
}

Var d_send_scout(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 2));
    ZZ_CHECK(gt._my_town(h, a[0]));
    if (!gt._place(a[1])) return no("No such place.");
    // A place nobody holds passes, because an empty owner is not the sender.
    if (g.place_owner(str(a[1])) == h) return no("You know your own lands.");
    return by_str(gt, call(gt, "send_scout", a));
}

Var d_gather(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 4));
    ZZ_CHECK(gt._my_town(h, a[0]));
    // The pointer is tested before it is used, so a world without wilds gives the same answer as a
    // find that is gone. The call to gather_check below relies on this line.
    if (!gt._str(a[1]) || !g.wilds || !g.wilds->is_find(str(a[1]))) return no("There is nothing left there.");
    if (!gt._int(a[2], 1, MOST_GATHER_CARTS)) return no("Choose how many carts.");
    ZZ_CHECK(gt._units(a[3], g.place_gar(str(a[0])), true));
    ZZ_CHECK(g.wilds->gather_check(str(a[0]), str(a[1])));
    return by_str(gt, call(gt, "gather", a));
}

Var d_recall_carts(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 1));
    if (!gt._str(a[0]) || g.C.find(str(a[0])) == g.C.end()) return no("They are gone.");
    const Cart& c = g.C.at(str(a[0]));
    // Only carts sent out to gather can be called back; one's own carts on any other errand get
    // the same refusal.
    if (c.owner != h || c.kind != "gather") return no("Those are not your carts.");
    return by_str(gt, call(gt, "recall_carts", a));
}

// The outlaws' open demand is made of the sender.
std::string his_demand(Gate& gt, const std::string& h) {
    Game& g = GateDeeds::g(gt);
    // A world without wilds is given an empty demand, which the test below reads as none.
    const Var d = g.wilds ? g.wilds->demand() : Var::object();
    const Var town = d.is_object() ? d.value("town", Var()) : Var();
    // The order matters: the type and length of the town are settled before it is looked up, and
    // it must be found before its owner is read. A demand made of another lord gives the same
    // text, so the sender learns nothing of it.
    if (!d.is_object() || d.empty() || !town.is_string() ||
        town.get_ref<const std::string&>().size() > Gate::MAX_STR || g.S.find(str(town)) == g.S.end() ||
        g.S.at(str(town)).owner != h)
        return "Nobody is asking anything of you.";
    return "";
}

Var d_pay_demand(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 0));
    // The deed names no demand, as there is a single open one; this makes sure it is the sender's
    // before anything is paid.
    ZZ_CHECK(his_demand(gt, h));
    return by_str(gt, call(gt, "pay_demand", a));
}

Var d_refuse_demand(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 0));
    ZZ_CHECK(his_demand(gt, h));
    return by_void(gt, call(gt, "refuse_demand", a));
}

// --- letters of the computer lords -------------------------------------------------------------

// The sender's open letter of that id; nothing when the id is no string or names no letter.
const Var* open_letter(Gate& gt, const Var& id) {
    if (!gt._str(id)) return nullptr;
    // The list is read through a const game, and the pointer handed back leads into it. It holds
    // only while the list is unchanged, so callers must finish with the letter before they run
    // their order.
    const Var& offers = std::as_const(GateDeeds::g(gt)).offers();
    if (offers.is_array())
        for (const auto& o : offers)
            if (o.is_object() && o.value("id", Var()) == id) return &o;
    return nullptr;
}
// A letter without the key waits for an answer.
bool needs_answer(const Var& letter) {
    // Only a plain false frees a letter from its answer; null or a number under that key still
    // counts as waiting.
    return letter.value("needs_answer", Var(true)) != false;
}

Var d_dismiss_letter(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    const Var* letter = open_letter(gt, a[0]);
    if (!letter) return no("That letter is gone.");
    // Together with the opposite test in d_answer_letter this splits the letters in two: each can
    // be either dismissed or answered, not both.
    if (needs_answer(*letter)) return no("That letter waits for an answer.");
    return by_void(gt, call(gt, "dismiss_letter", a));
}

// An answer to a letter: a refusal comes back marked with "!"; anything else is the deed done,
// with the offer's message (often empty) as its answer. The letters themselves test the choice
// against the letter's menu, after dropping the letter of a house that has fallen.
Var d_answer_letter(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 2));
    const Var* letter = open_letter(gt, a[0]);
    if (!letter) return no("That letter has expired.");
    if (!needs_answer(*letter)) return no("That letter needs no answer.");
    if (!gt._str(a[1])) return no("That is not an answer to this letter.");
    // The letter found above is not touched after this call, since the order may remove it from
    // the list.
    const Var r = call(gt, "answer_letter", a);
    if (!r.is_string()) {
        ++gt.crashed;
        return no(WENT_WRONG);
    }
    const auto& s = r.get_ref<const std::string&>();
    // The mark is cut off before the text is shown: "!No." becomes the refusal "No.". An unmarked
    // text, the empty one included, is a deed done, which is why by_str would not do here.
    if (!s.empty() && s.front() == '!') return no(std::string_view(s).substr(1));
    return yes(s);
}

// The answer of a computer lord's dealing or letter, {"ok", "text", "later"}: the deed is done
// even when the lord says no, and the lord's yes or no travels inside.
Var by_dict(Gate& gt, const Var& r) {
    if (!r.is_object()) {
        ++gt.crashed;
        return no(WENT_WRONG);
    }
    // Each part is forced into its type, so the client can rely on all three. From {"ok": false,
    // "text": "No."} the deed's answer is ok, with {"ok": false, "text": "No.", "later": false} as
    // its result.
    const Var text = r.value("text", Var(""));
    return yes(Var{{"ok", r.value("ok", Var(false)) == true},
                   {"text", text.is_string() ? text : Var("")},
                   {"later", r.value("later", Var(false)) == true}});
}

// A letter of the human's own: the tone one of the letters' tones or a question about another
// house. A letter that could not go (the messenger not back, no stake for a wager) is refused;
// one the lord took coldly is a deed done, with the lord's answer.
Var d_write_letter(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._lord(a[0]));
    const auto tones = Letters::TONES();
    // "about" is no entry of the tones and is allowed beside them. The type test comes first
    // because str() needs a string.
    if (!gt._str(a[1]) ||
        (str(a[1]) != "about" &&
         std::none_of(tones.begin(), tones.end(), [&](const auto& t) { return t.id == str(a[1]); })))
        return no("That is no way to write to a lord.");
    constexpr std::string_view WHICH = "Ask about which house?";
    if (!gt._str(a[2])) return no(WHICH);
    // For "about" the third argument must be a living lord other than the one written to; for any
    // tone it must be the empty text, so a house named without need is refused too.
    if (str(a[1]) == "about" ? !gt._lord(a[2]).empty() || a[2] == a[0] : !str(a[2]).empty()) return no(WHICH);
    const Var r = call(gt, "write_letter", a);
    // A missing "done" counts as done, so only an outright false makes a refusal. A result that is
    // no object skips this and is counted as a fault by by_dict.
    if (r.is_object() && r.value("done", Var(true)) == false) {
        const Var text = r.value("text", Var(""));
        // A refusal must tell the player something, so an empty or ill-typed text gives way to the
        // general one.
        return no(text.is_string() && !str(text).empty() ? str(text) : std::string(CANNOT_TEXT));
    }
    return by_dict(gt, r);
}

// --- the human's dealings with the computer lords -----------------------------------------------

constexpr std::int64_t MOST_DEAL = 1000000; // most gold or goods of one kind in one dealing

// Shared by the dealings that name a lord and nothing else; the lord must exist and his house
// still stand.
Var lord_deed(Gate& gt, const Var& a, std::string_view deed) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(gt._lord(a[0]));
    return by_dict(gt, call(gt, deed, a));
}
Var d_propose_truce(Gate& gt, const std::string&, const Var& a) {
    return lord_deed(gt, a, "propose_truce");
}
Var d_propose_alliance(Gate& gt, const std::string&, const Var& a) {
    return lord_deed(gt, a, "propose_alliance");
}
Var d_demand_tribute(Gate& gt, const std::string&, const Var& a) {
    return lord_deed(gt, a, "demand_tribute");
}
Var d_demand_vassal(Gate& gt, const std::string&, const Var& a) {
    return lord_deed(gt, a, "demand_vassal");
}

Var d_annex(Gate& gt, const std::string&, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(gt._lord(a[0]));
    // The pointer is tested first: a world without computer lords refuses in the same words as a
    // lord who is not ready.
    if (!g.ai || !g.ai->can_annex(str(a[0]))) return no("They are not ready to be absorbed into your realm.");
    return by_dict(gt, call(gt, "annex", a));
}

Var d_declare_war(Gate& gt, const std::string& h, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 1));
    ZZ_CHECK(gt._lord(a[0]));
    // A second declaration is stopped here, before the order runs.
    if (GateDeeds::g(gt).get_rel(h, str(a[0])) == "war") return no("Already at war.");
    return by_dict(gt, call(gt, "declare_war", a));
}

Var d_gift(Gate& gt, const std::string&, const Var& a) {
    ZZ_CHECK(gt._n_args(a, 2));
    ZZ_CHECK(gt._lord(a[0]));
    // Whole gold only, from 1 to 1000000; a float such as 50.0 is refused.
    if (!gt._int(a[1], 1, MOST_DEAL)) return no("Name the gold.");
    return by_dict(gt, call(gt, "gift", a));
}

// One side of a trade: the six goods, each a whole amount from nothing up to the most one
// dealing takes. The amounts above nothing are added to `out`, which is what the lord is shown.
constexpr std::array<std::string_view, 6> ALL_GOODS{"gold", "food", "wood", "stone", "iron", "coal"};
std::string trade_side(Gate& gt, const Var& v, Var& out) {
    constexpr std::string_view WHOLE = "Goods are traded in whole amounts.";
    // This pass settles the names of the goods and that the amounts are numbers in range. Its text
    // is thrown away for the one that fits a trade.
    if (!gt._goods(v, ALL_GOODS, true, static_cast<double>(MOST_DEAL)).empty()) return std::string(WHOLE);
    // Made an object even when nothing will be added, so the caller can test it with empty() and
    // the order gets {} and not null.
    out = Var::object();
    for (const auto& [k, n] : v.items()) {
        // _goods let fractions through, so the amounts are tested again as whole numbers: 2.5
        // passes there and fails here.
        if (!gt._int(n, 0, MOST_DEAL)) return std::string(WHOLE);
        // Zeros are left out: {"gold": 100, "iron": 0} becomes {"gold": 100}, and a side of
        // nothing but zeros becomes empty.
        if (n.get<std::int64_t>() > 0) out[k] = n;
    }
    return "";
}

Var d_propose_trade(Gate& gt, const std::string& h, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 3));
    ZZ_CHECK(gt._lord(a[0]));
    if (g.get_rel(h, str(a[0])) == "war") return no("Not while you are at war.");
    Var give, get;
    ZZ_CHECK(trade_side(gt, a[1], give));
    ZZ_CHECK(trade_side(gt, a[2], get));
    // One empty side is allowed, as a plain offer or a plain request. Because zeros were dropped,
    // a trade of zeros on both sides is caught here as well.
    if (give.empty() && get.empty()) return no("Offer something, or ask for something.");
    if (g.trade_town().empty()) return no("You have no town to trade from.");
    // The order gets the two sides as trade_side rebuilt them and not the sender's own arguments,
    // so zeros do not reach the lord.
    return by_dict(gt, call(gt, "propose_trade", Var::array({a[0], give, get})));
}

Var d_buy_allegiance(Gate& gt, const std::string&, const Var& a) {
    Game& g = GateDeeds::g(gt);
    ZZ_CHECK(gt._n_args(a, 1));
    if (!gt._str(a[0]) || g.S.find(str(a[0])) == g.S.end() || g.SET.find(str(a[0])) == g.SET.end())
        return no("No such place.");
    // The place is known to exist by now, and can_buy_allegiance says whether it may be bought.
    // Without computer lords the general refusal stands in for its answer.
    ZZ_CHECK(g.ai ? g.ai->can_buy_allegiance(str(a[0])) : std::string(CANNOT_TEXT));
    return by_dict(gt, call(gt, "buy_allegiance", a));
}

#undef ZZ_CHECK

// Built once, at the first call, and then shared. The keys are views of string literals, which
// live as long as the program. An order allowed online needs its line here, since run_value
// asserts that a handler is found.
const std::unordered_map<std::string_view, DeedHandler>& handlers() {
    static const std::unordered_map<std::string_view, DeedHandler> t{
        {"noop", &d_noop},
        {"set_tax", &d_set_tax},
        {"start_build", &d_start_build},
        {"cancel_build", &d_cancel_build},
        {"demolish", &d_demolish},
        {"rush_build", &d_rush_build},
        {"set_policy", &d_set_policy},
        {"sell_goods", &d_sell_goods},
        {"buy_goods", &d_buy_goods},
        {"start_repair", &d_start_repair},
        {"train", &d_train},
        {"retrain", &d_retrain},
        {"cancel_train", &d_cancel_train},
        {"hire_mercs", &d_hire_mercs},
        {"dismiss", &d_dismiss},
        {"start_research", &d_start_research},
        {"cancel_research", &d_cancel_research},
        {"send_army", &d_send_army},
        {"intercept", &d_intercept},
        {"pay_danegeld", &d_pay_danegeld},
        {"appease_rebels", &d_appease_rebels},
        {"recall_army", &d_recall_army},
        {"castle_place", &d_castle_place},
        {"castle_erase", &d_castle_erase},
        {"castle_post", &d_castle_post},
        {"castle_unpost", &d_castle_unpost},
        {"castle_reset", &d_castle_reset},
        {"def_set", &d_def_set},
        {"def_reset", &d_def_reset},
        {"move_home", &d_move_home},
        {"promote", &d_promote},
        {"choose_event", &d_choose_event},
        {"report_seen", &d_report_seen},
        {"set_no_letters", &d_set_no_letters},
        {"declare_war_on", &d_declare_war_on},
        {"offer_peace_to", &d_offer_peace_to},
        {"answer_peace", &d_answer_peace},
        {"offer_alliance_to", &d_offer_alliance_to},
        {"answer_alliance", &d_answer_alliance},
        {"end_alliance", &d_end_alliance},
        {"recall_aid", &d_recall_aid},
        {"drop_mail", &d_drop_mail},
        {"send_message", &d_send_message},
        {"read_messages", &d_read_messages},
        {"mute_player", &d_mute_player},
        {"claim_site", &d_claim_site},
        {"send_workers", &d_send_workers},
        {"recall_workers", &d_recall_workers},
        {"upgrade_site", &d_upgrade_site},
        {"site_set_carts", &d_site_set_carts},
        {"site_set_home", &d_site_set_home},
        {"abandon_site", &d_abandon_site},
        {"found_village", &d_found_village},
        {"send_carts", &d_send_carts},
        {"send_scout", &d_send_scout},
        {"gather", &d_gather},
        {"recall_carts", &d_recall_carts},
        {"pay_demand", &d_pay_demand},
        {"refuse_demand", &d_refuse_demand},
        {"dismiss_letter", &d_dismiss_letter},
        {"answer_letter", &d_answer_letter},
        {"write_letter", &d_write_letter},
        {"gift", &d_gift},
        {"propose_truce", &d_propose_truce},
        {"propose_alliance", &d_propose_alliance},
        {"propose_trade", &d_propose_trade},
        {"demand_tribute", &d_demand_tribute},
        {"demand_vassal", &d_demand_vassal},
        {"annex", &d_annex},
        {"declare_war", &d_declare_war},
        {"buy_allegiance", &d_buy_allegiance},
    };
    return t;
}

} // namespace

// Expects the deed's own name, not an alias: run_value has turned the one into the other through
// find_order and passes o->name. An unknown name gives null, which is what has_handler tests.
DeedHandler deed_handler(std::string_view deed) {
    const auto& t = handlers();
    const auto it = t.find(deed);
    return it == t.end() ? nullptr : it->second;
}

} // namespace zz
