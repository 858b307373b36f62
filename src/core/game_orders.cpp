// The table of orders, and running an order from packed arguments.
#include <array>
#include <cassert>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>

#include "core/armies.h"
#include "core/game.h"
#include "core/orders.h"
#include "sim/ai.h"

namespace zz {

namespace {

// The one refusal text here: run_order returns it for a bad name or bad arguments, and the
// handlers below wrap it in their own answer shapes when g.ai is null.
constexpr std::string_view CANNOT = "That cannot be done.";

// Const and reference are stripped first, so a parameter declared const std::string& counts as
// text just as a plain std::string does.
template <class P> constexpr ArgKind kind_of() {
    using T = std::remove_cvref_t<P>;
    // Without this check a parameter of another type, such as int, would fall through to the last
    // branch and be listed as value, which fits() lets through with almost no test.
    static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, double> || std::is_same_v<T, bool> ||
                      std::is_same_v<T, Var>,
                  "order argument of no known kind");
    if constexpr (std::is_same_v<T, std::string>)
        return ArgKind::text;
    else if constexpr (std::is_same_v<T, double>)
        return ArgKind::number;
    else if constexpr (std::is_same_v<T, bool>)
        return ArgKind::flag;
    else
        return ArgKind::value;
}

// Returns by value, so a const reference parameter binds to a temporary that lives until the call
// is over. The get relies on fits() having matched the argument to the kind that kind_of gave for
// the same type.
template <class P> std::remove_cvref_t<P> unpack(const Var& v) {
    using T = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<T, Var>)
        return v;
    else
        return v.get<T>();
}

// Left undefined on purpose of matching: only the specialisation below has a body, and it takes
// non-const member functions of Game, so giving built a const one does not compile.
template <class M> struct Sig;
template <class R, class... P> struct Sig<R (Game::*)(P...)> {
    static std::vector<ArgKind> kinds() { return {kind_of<P>()...}; }
    // The index sequence has one index for each parameter, so a[0] goes to the first parameter,
    // a[1] to the second and so on. The plain signature lets its address be stored as an order's
    // run.
    template <auto M> static Var call(Game& g, const Var& a) {
        return invoke<M>(g, a, std::index_sequence_for<P...>{});
    }
    template <auto M, std::size_t... I> static Var invoke(Game& g, const Var& a, std::index_sequence<I...>) {
        // A function that returns nothing answers with a null Var, so run_order can treat every
        // order alike.
        if constexpr (std::is_void_v<R>) {
            (g.*M)(unpack<P>(a[I])...);
            return Var();
        } else {
            return Var((g.*M)(unpack<P>(a[I])...));
        }
    }
};

// Bits for the second and third fields of OrderDef: W | L sets both, W alone sets only the second,
// and 0 sets neither.
constexpr unsigned W = 1, L = 2;

// A built order: its kinds and its call come from the member function itself.
template <auto M> OrderDef built(std::string_view name, unsigned flags) {
    using S = Sig<decltype(M)>;
    // The kinds follow the function's signature, so adding a parameter to the Game function
    // changes how many arguments run_order demands. A default argument is no part of the type and
    // must still be packed by the sender.
    return {name, (flags & W) != 0, (flags & L) != 0, S::kinds(), &S::template call<M>};
}
// An order whose deed arguments differ from its function's: the kinds are listed here and the run
// unpacks them itself, for the lord being played.
OrderDef custom(std::string_view name, unsigned flags, std::vector<ArgKind> args,
                Var (*run)(Game&, const Var&)) {
    // Nothing ties the listed kinds to what run reads, so keep them in step by hand: a run that
    // reads a[4] as text needs five entries with text as the fifth.
    return {name, (flags & W) != 0, (flags & L) != 0, std::move(args), run};
}
// The gate refuses a march whose way the routes do not know, which the order itself would send.
Var run_send_army(Game& g, const Var& a) {
    // Any text from send_check ends the order with an empty string before send_army is reached.
    // Mind the order: a[4] is passed ahead of a[3] here, but after it in send_army.
    if (!g.armies
             ->send_check(g.me, a[0].get<std::string>(), a[1].get<std::string>(), a[4].get<std::string>(),
                          a[3].get<bool>())
             .empty())
        return Var(std::string());
    // The acting lord is g.me and is not among the packed arguments, so a deed cannot name another
    // lord as the sender.
    return g.send_army(g.me, a[0].get<std::string>(), a[1].get<std::string>(), a[2], a[3].get<bool>(),
                       a[4].get<std::string>());
}

// The current lord goes last here, not first as in run_send_army.
Var run_intercept(Game& g, const Var& a) {
    return g.intercept(a[0].get<std::string>(), a[1].get<std::string>(), a[2], g.me);
}

// Deeds of the sites, carts and scouts whose functions take more than the deed carries.
Var run_abandon_site(Game& g, const Var& a) {
    g.abandon_site(a[0].get<std::string>());
    return Var();
}
// The third and fourth arguments are passed on as they came: their kind is value, so what they
// hold has not been checked before this call. The purpose is fixed to "trade" and cannot be chosen
// by the deed.
Var run_send_carts(Game& g, const Var& a) {
    return g.send_carts(a[0].get<std::string>(), a[1].get<std::string>(), a[2], a[3], "trade");
}
Var run_send_scout(Game& g, const Var& a) {
    return g.send_scout(a[0].get<std::string>(), a[1].get<std::string>(), "player");
}
// Deeds of the computer lords.
Var run_dismiss_letter(Game& g, const Var& a) {
    // With no computer lords there is nothing to dismiss, and the order still counts as run,
    // answering null.
    if (g.ai) g.ai->dismiss_letter(a[0].get<std::string>());
    return Var();
}

// An answer to a lord's letter: "" or the offer's message when done, "!" and the reason when not.
Var run_answer_letter(Game& g, const Var& a) {
    if (!g.ai) return Var(std::string("!") + std::string(CANNOT));
    return Var(g.ai->letters->answer(a[0].get<std::string>(), a[1].get<std::string>()));
}

// A letter the human writes to a lord: {"ok", "done", "text", "later"}.
Var run_write_letter(Game& g, const Var& a) {
    // This refusal sets three keys and leaves out "later", so a reader of the answer cannot count
    // on that key being there.
    if (!g.ai) return Var{{"ok", false}, {"done", false}, {"text", std::string(CANNOT)}};
    return g.ai->letters->player_writes(a[0].get<std::string>(), a[1].get<std::string>(),
                                        a[2].get<std::string>());
}

// The human's dealings with a computer lord, each answering {"ok", "text"}; an order given
// while no computer lords are in play does nothing.
Var no_lords() {
    return Var{{"ok", false}, {"text", std::string(CANNOT)}};
}
// The AI method is a template argument, so each dealing becomes a plain function whose address
// custom can store. It serves the dealings that need a single text; those with more arguments have
// their own run below.
template <Var (AI::*M)(const std::string&)> Var run_dealing(Game& g, const Var& a) {
    return g.ai ? ((*g.ai).*M)(a[0].get<std::string>()) : no_lords();
}
Var run_propose_trade(Game& g, const Var& a) {
    return g.ai ? g.ai->propose_trade(a[0].get<std::string>(), a[1], a[2]) : no_lords();
}
// The amount is listed as number, so through run_order it arrives finite.
Var run_gift(Game& g, const Var& a) {
    return g.ai ? g.ai->gift(a[0].get<std::string>(), a[1].get<double>()) : no_lords();
}

// An order with no call of its own.
OrderDef named(std::string_view name, unsigned flags) {
    // The null run makes run_order refuse the order, yet find_order still finds it, so its flags
    // can be read and _sent_packed can pass it on under its name.
    return {name, (flags & W) != 0, (flags & L) != 0, {}, nullptr};
}

const std::vector<OrderDef>& table() {
    // Built on the first call and constant afterwards, so the pointers from find_order and the
    // span from order_table stay good for the rest of the program.
    static const std::vector<OrderDef> t{
        // Allowed online and local.
        built<&Game::start_build>("start_build", W | L),
        built<&Game::cancel_build>("cancel_build", W | L),
        built<&Game::demolish>("demolish", W | L),
        built<&Game::rush_build>("rush_build", W | L),
        built<&Game::set_policy>("set_policy", W | L),
        built<&Game::set_tax>("set_tax", W | L),
        built<&Game::sell_goods>("sell_goods", W | L),
        built<&Game::buy_goods>("buy_goods", W | L),
        built<&Game::start_repair>("start_repair", W | L),
        built<&Game::train>("train", W | L),
        built<&Game::retrain>("retrain", W | L),
        built<&Game::cancel_train>("cancel_train", W | L),
        built<&Game::hire_mercs>("hire_mercs", W | L),
        built<&Game::dismiss>("dismiss", W | L),
        built<&Game::start_research>("start_research", W | L),
        built<&Game::cancel_research>("cancel_research", W | L),
        built<&Game::castle_place>("castle_place", W | L),
        built<&Game::castle_erase>("castle_erase", W | L),
        built<&Game::castle_post>("castle_post", W | L),
        built<&Game::castle_unpost>("castle_unpost", W | L),
        built<&Game::castle_reset>("castle_reset", W | L),
        built<&Game::def_set>("def_set", W | L),
        built<&Game::def_reset>("def_reset", W | L),
        built<&Game::upgrade_site>("upgrade_site", W | L),
        built<&Game::site_set_carts>("site_set_carts", W | L),
        built<&Game::site_set_home>("site_set_home", W | L),
        custom("dismiss_letter", W | L, {ArgKind::text}, &run_dismiss_letter),
        built<&Game::drop_mail>("drop_mail", W | L),
        built<&Game::read_messages>("read_messages", W | L),
        built<&Game::set_no_letters>("set_no_letters", W | L),
        built<&Game::choose_event>("choose_event", W | L),
        built<&Game::report_seen>("report_seen", W | L),
        named("noop", W | L),
        // Allowed online, waiting for the world's answer.
        custom("send_army", W, {ArgKind::text, ArgKind::text, ArgKind::value, ArgKind::flag, ArgKind::text},
               &run_send_army),
        custom("intercept", W, {ArgKind::text, ArgKind::text, ArgKind::value}, &run_intercept),
        built<&Game::pay_danegeld>("pay_danegeld", W),
        built<&Game::appease_rebels>("appease_rebels", W),
        built<&Game::claim_site>("claim_site", W),
        built<&Game::send_workers>("send_workers", W),
        built<&Game::recall_workers>("recall_workers", W),
        custom("abandon_site", W, {ArgKind::text}, &run_abandon_site),
        built<&Game::found_village>("found_village", W),
        custom("send_carts", W, {ArgKind::text, ArgKind::text, ArgKind::value, ArgKind::value},
               &run_send_carts),
        custom("send_scout", W, {ArgKind::text, ArgKind::text}, &run_send_scout),
        built<&Game::send_gather>("gather", W),
        built<&Game::recall>("recall_carts", W),
        built<&Game::pay_demand>("pay_demand", W),
        built<&Game::refuse_demand>("refuse_demand", W),
        custom("gift", W, {ArgKind::text, ArgKind::number}, &run_gift),
        custom("propose_truce", W, {ArgKind::text}, &run_dealing<&AI::propose_truce>),
        custom("propose_alliance", W, {ArgKind::text}, &run_dealing<&AI::propose_alliance>),
        custom("propose_trade", W, {ArgKind::text, ArgKind::value, ArgKind::value}, &run_propose_trade),
        custom("demand_tribute", W, {ArgKind::text}, &run_dealing<&AI::demand_tribute>),
        custom("demand_vassal", W, {ArgKind::text}, &run_dealing<&AI::demand_vassal>),
        custom("annex", W, {ArgKind::text}, &run_dealing<&AI::annex>),
        custom("declare_war", W, {ArgKind::text}, &run_dealing<&AI::declare_war>),
        custom("buy_allegiance", W, {ArgKind::text}, &run_dealing<&AI::buy_allegiance>),
        custom("write_letter", W, {ArgKind::text, ArgKind::text, ArgKind::text}, &run_write_letter),
        custom("answer_letter", W, {ArgKind::text, ArgKind::text}, &run_answer_letter),
        built<&Game::declare_war_on>("declare_war_on", W),
        built<&Game::offer_peace_to>("offer_peace_to", W),
        built<&Game::answer_peace>("answer_peace", W),
        built<&Game::move_home>("move_home", W),
        built<&Game::offer_alliance_to>("offer_alliance_to", W),
        built<&Game::answer_alliance>("answer_alliance", W),
        built<&Game::end_alliance>("end_alliance", W),
        built<&Game::recall_aid>("recall_aid", W),
        built<&Game::recall_army>("recall_army", W),
        built<&Game::send_message>("send_message", W),
        built<&Game::mute_player>("mute_player", W),
        built<&Game::promote>("promote", W),
        // Refused online.
        named("pause", 0),
        named("set_pace", 0),
        named("save_game", 0),
        named("load_game", 0),
        named("new_game", 0),
        named("delete_save", 0),
        named("run_offline", 0),
        named("check_daily", 0),
        named("apply_battle", 0),
        named("command_battle", 0),
        named("world_save", 0),
        named("world_load", 0),
        named("add_honour", 0),
    };
    return t;
}

// Function names that offer a deed under another name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> ALIASES{
    {{"send_gather", "gather"},
     {"recall", "recall_carts"},
     {"player_writes", "write_letter"},
     {"answer", "answer_letter"},
     {"ambush_cart", "intercept"}}};

// The match is by type with no conversion: an integer passes as a number, but the text "5" does
// not, and 1 is not a flag. A value may be anything that parsed, null included.
bool fits(ArgKind k, const Var& v) {
    switch (k) {
    case ArgKind::text:
        return v.is_string();
    case ArgKind::number:
        // An infinity or NaN is still a number by type, so it is turned away separately before it
        // can reach the rules' sums.
        return v.is_number() && std::isfinite(v.get<double>());
    case ArgKind::flag:
        return v.is_boolean();
    case ArgKind::value:
        return !v.is_discarded();
    }
    return false;
}

} // namespace

std::span<const OrderDef> order_table() {
    return table();
}

// Both run_order and _sent_packed look names up here, so an alias works for either, and the
// OrderDef returned carries the table's own name.
const OrderDef* find_order(std::string_view name) {
    // The loop goes on after a match, which is harmless because no alias leads to another alias:
    // "recall" becomes "recall_carts" and stays so.
    for (const auto& [alias, deed] : ALIASES)
        if (alias == name) name = deed;
    for (const auto& o : table())
        if (o.name == name) return &o;
    return nullptr;
}

// Everything is checked before the order runs, so a refusal from here has changed nothing in the
// game.
OrderRun run_order(Game& g, std::string_view name, const Var& args) {
    const OrderDef* o = find_order(name);
    // The tests stand in this order because each relies on the one before: the order must exist
    // before its run is read, and args must be an array before its size means anything.
    // "intercept" lists three kinds, so an array of two is refused.
    if (!o || !o->run || !args.is_array() || args.size() != o->args.size())
        return {false, Var(), std::string(CANNOT)};
    for (std::size_t i = 0; i < o->args.size(); ++i)
        if (!fits(o->args[i], args[i])) return {false, Var(), std::string(CANNOT)};
    // True means only that the order was run. A refusal by the deed itself is inside the returned
    // value, as with the "!" of answer_letter.
    return {true, o->run(g, args), ""};
}

// Returns false at once when there is no net; otherwise the answer is whatever net->deed gives.
bool Game::_sent_packed(std::string_view name, const Var& args) {
    if (!net) return false;
    const OrderDef* o = find_order(name);
    // Every order offers itself under a name of the table, with its own arguments.
    assert(o && (!o->run || o->args.size() == args.size()));
    // The table's name is sent in place of an alias, so "send_gather" goes out as "gather".
    return net->deed(o ? o->name : name, args);
}

} // namespace zz
