/*
 * Runs two deeds on the game's state and shows a lord a small picture of that state.
 * StandInGate::run() answers every call with one shape of object, while StandInViews builds the
 * picture in me(). hello() sends it whole, and tick() sends it again once its packed text differs
 * from the text kept for that lord.
 */
#include "net/stand_ins.h"

#include "core/game.h"
#include "net/proto.h"

namespace zz {

namespace {

Var answer(bool ok, Var ret, std::string_view err, std::string_view code) {
    return Var{{"ok", ok}, {"ret", std::move(ret)}, {"err", err}, {"code", code}};
}

// A player counts as a lord only with a profile whose seat is not empty; run() refuses others
// before it looks at the arguments.
bool lord_here(const Game& g, const std::string& h) {
    return g.PX.find(h) != g.PX.end() && !g.PX.find(h)->second->P.seat.empty();
}

} // namespace

Var StandInGate::run(const std::string& h, const std::string& f, const Var& args) {
    if (f != "set_tax" && f != "noop") return answer(false, nullptr, "There is no such deed.", "unknown");
    if (!lord_here(g_, h)) return answer(false, nullptr, "You have no lord in this world.", "no_lord");
    if (!args.is_array()) return answer(false, nullptr, "That cannot be done.", "bad_args");
    if (f == "noop") {
        if (!args.empty()) return answer(false, nullptr, "That cannot be done.", "bad_args");
        return answer(true, nullptr, "", "");
    }
    // A whole number only: a real, even 3.0, is not one here.
    if (args.size() != 1 || !args[0].is_number_integer() || Proto::int_of(args[0], 0, 3, -1) < 0)
        return answer(false, nullptr, "That cannot be done.", "bad_args");
    const auto tax = Proto::int_of(args[0], 0, 3);
    // Neither set_tax() nor P() is given h, so this object stands before both and lives until the
    // answer is built.
    SeeAs as(g_, h);
    g_.set_tax(static_cast<double>(tax));
    return answer(true, g_.P().tax, "", "");
}

Var StandInViews::me(const std::string& h) const {
    const auto it = g_.PX.find(h);
    if (it == g_.PX.end()) return Var::object();
    const Profile& p = it->second->P;
    Var places = Var::array();
    // An id from settlements_of() that has no settlement in S is passed over.
    for (const auto& sid : g_.settlements_of(h))
        if (const auto s = g_.S.find(sid); s != g_.S.end()) places.push_back(save_value(s->second));
    Var res = Var::object();
    if (const auto f = g_.F.find(h); f != g_.F.end()) res = save_value(f->second.res);
    return Var{{"t", "v"},       {"k", "me"},        {"h", h},          {"tax", p.tax},
               {"name", p.name}, {"house", p.house}, {"seat", p.seat},  {"honour", p.honour},
               {"rank", p.rank}, {"res", res},       {"places", places}};
}

Var StandInViews::hello(const std::string& h) {
    Var m = me(h);
    last_[h] = m.dump(-1, ' ', false, Var::error_handler_t::replace);
    return Var::array({m});
}

Var StandInViews::tick(const std::string& h) {
    Var m = me(h);
    std::string packed = m.dump(-1, ' ', false, Var::error_handler_t::replace);
    // For a lord with nothing kept this makes an empty text, which no packed view equals, so a
    // first tick() without hello() still sends.
    auto& last = last_[h];
    if (packed == last) return Var::array();
    last = std::move(packed);
    return Var::array({m});
}

Var StandInViews::look(const std::string& h, const std::string& id) {
    const auto s = g_.S.find(id);
    if (s == g_.S.end()) return Var::object();
    return Var{{"t", "v"}, {"k", "look"}, {"id", id}, {"owner", s->second.owner}};
}

} // namespace zz
