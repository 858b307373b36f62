#pragma once
// The one door through which a human lord's deed reaches the shared world on the server: the deed
// is looked up in the table of orders, its arguments and its sender are checked, and the very order
// a single-player game gives is run as that lord. No Qt.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/var.h"
#include "net/server_parts.h"

namespace zz {

class Game;
class Units;

class Gate : public ServerGate {
public:
    static constexpr std::size_t MAX_STR = 64;  // longest deed name, lord id and default string
    static constexpr std::size_t MAX_ARGS = 8;  // most arguments of one deed
    static constexpr std::size_t MAX_DICT = 48; // most entries of a unit-count or goods argument
    static constexpr int MAX_N = 100000;        // most men of one kind in a unit-count argument

    // Errands against a place that is not the sender's, and to one's own or a friend's place.
    static constexpr std::array<std::string_view, 3> HOSTILE{"attack", "raid", "raze"};
    static constexpr std::array<std::string_view, 2> FRIENDLY{"move", "aid"};
    // The factions whose raids take danegeld; the rebels are not among them.
    static constexpr std::array<std::string_view, 4> RAIDERS{"danes", "french", "outlaws", "pretender"};

    explicit Gate(Game& g) : g_(g) {}

    // The deed answer {"ok", "ret", "err", "code"} of deed f with arguments a sent by lord h.
    // Never throws; every refusal is an answer.
    Var run(const std::string& h, const std::string& f, const Var& a) override;
    // The same for a deed name that came off the wire as any value.
    Var run_value(const std::string& h, const Var& f, const Var& a);

    // Faults: a called order returned a value of another type than its handler relies on, or threw.
    int crashed = 0;

    // Shape validators: a failure marks the deed's code "bad_args".
    std::string _n_args(const Var& a, std::size_t n);
    bool _str(const Var& v, std::size_t maxlen = MAX_STR);
    bool _int(const Var& v, std::int64_t lo, std::int64_t hi);
    bool _num(const Var& v, double lo, double hi);
    bool _bool(const Var& v);
    // World validators: "" when the argument is good, else the text for the player.
    std::string _my_town(const std::string& h, const Var& sid);
    std::string _my_site(const std::string& h, const Var& oid);
    std::string _my_place(const std::string& h, const Var& id);
    std::string _units(const Var& v, const Units& have, bool allow_empty);
    std::string _goods(const Var& v, std::span<const std::string_view> keys, bool zero_ok, double hi);
    std::string _lord(const Var& fid);
    std::string _war_with(const std::string& h, const std::string& o);
    std::string _vs_human(const std::string& owner, const std::string& target);
    bool _place(const Var& id);
    bool _unit(const Var& u);
    bool _human_ok(const std::string& h) const;

    // Whether a value is plain data, nested at most twelve levels below depth.
    static bool _plain(const Var& v, int depth = 0);

    // Whether a handler for the deed is built.
    static bool has_handler(std::string_view deed);

    const std::string& code() const { return code_; }

private:
    friend struct GateDeeds;
    Game& g_;
    std::string code_;
};

} // namespace zz
