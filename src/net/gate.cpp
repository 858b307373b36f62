// The deed gate: the checks every deed passes before the world is touched, the switch to the
// sender's perspective and back, and the making of the deed answer.
#include "net/gate.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>

#include "core/defs_houses.h"
#include "core/defs_units.h"
#include "core/game.h"
#include "core/orders.h"
#include "net/gate_deeds.h"

namespace zz {

namespace {

// A refusal made before the handler runs. It leaves run_value ahead of SeeAs and ahead of the
// shaping at its end, so it must carry all four keys itself, in their usual order.
Var refusal(std::string_view why, std::string_view code) {
    return Var{{"ok", false}, {"ret", nullptr}, {"err", why}, {"code", code}};
}

// _plain accepts a value at depth 12 and refuses one at depth 13, which bounds its recursion
// however deeply an answer is nested.
constexpr int MAX_DEPTH = 12;

} // namespace

// Wrapping the name in a Var sends it through the same type and length tests as a name off the
// wire.
Var Gate::run(const std::string& h, const std::string& f, const Var& a) {
    return run_value(h, Var(f), a);
}

Var Gate::run_value(const std::string& h, const Var& fv, const Var& a) {
    // find_order reads the aliases: a function's own name reaches its deed.
    code_.clear();
    // The length is tested before the name is copied and looked up. A name that is no string, or
    // is longer than 64 bytes, gives a null order and so the same "unknown" refusal as a name not
    // found.
    const OrderDef* o = fv.is_string() && fv.get_ref<const std::string&>().size() <= MAX_STR
                            ? find_order(fv.get<std::string>())
                            : nullptr;
    if (!o) return refusal("There is no such deed.", "unknown");
    if (!o->online) return refusal("That cannot be done in an online world.", "not_here");
    // Eight arguments pass and nine are refused. A value that is no array is refused too, so a
    // handler may index its arguments once _n_args has settled their count.
    if (!a.is_array() || a.size() > MAX_ARGS) return refusal("Too many words for that deed.", "bad_args");
    // This stands before SeeAs, so the world is not switched to the view of a sender who has no
    // lord in it.
    if (!_human_ok(h)) return refusal("You have no lord in this world.", "no_lord");
    if (!g_.running) return refusal("The world is not running.", "stopped");
    // Every deed allowed online has its handler.
    const DeedHandler handler = deed_handler(o->name);
    assert(handler);

    // `crashed` adds up over all deeds, so its value before this one is kept. If it was 3 and a
    // handler makes it 4, the comparison below gives this answer the code "error".
    const int faults = crashed;
    Var ans;
    {
        // The inner block bounds the life of SeeAs: it is destroyed before the answer is shaped,
        // and also when the handler throws, since the catch lies within the block.
        SeeAs as(g_, h);
        try {
            ans = handler(*this, h, a);
        } catch (const std::exception&) {
            ++crashed;
            ans = Var{{"ok", false}, {"err", "Something went wrong with that deed."}, {"ret", nullptr}};
        }
    }
    // The shaping below reads keys with value(), which throws on a value that is no object, so
    // such an answer is replaced first.
    if (!ans.is_object()) {
        ++crashed;
        ans = Var{{"ok", false}, {"err", "Something went wrong with that deed."}, {"ret", nullptr}};
    }
    // The answer in its one order of keys: "ok", "ret", "err", "code".
    const bool ok = ans.value("ok", false) == true;
    Var out = Var::object();
    out["ok"] = ok;
    // A result that is not plain data is replaced by null while the deed still counts as done,
    // because the order has already changed the world.
    out["ret"] = ok && ans.contains("ret") && _plain(ans["ret"]) ? ans["ret"] : Var(nullptr);
    out["err"] = !ok && ans.contains("err") && ans["err"].is_string() ? ans["err"] : Var("");
    // The first case that fits wins: done, fault, a code set by a validator, plain refusal. A
    // number out of range gives "bad_args", while a town of another owner leaves code_ empty and
    // gives "refused". A mark left by a validator on a deed that then succeeded is dropped.
    out["code"] = ok ? "" : crashed > faults ? "error" : !code_.empty() ? code_ : "refused";
    return out;
}

// The id must be found in both PX and F; one without the other is no sender.
bool Gate::_human_ok(const std::string& h) const {
    return !h.empty() && h.size() <= MAX_STR && g_.PX.find(h) != g_.PX.end() && g_.F.find(h) != g_.F.end();
}

bool Gate::_plain(const Var& v, int depth) {
    if (depth > MAX_DEPTH) return false;
    // A discarded value is no data at all; run_value would otherwise put it in the answer as a
    // result.
    if (v.is_discarded()) return false;
    if (v.is_number_float()) return true; // NaN and infinities are numbers too; the frame carries them
    if (v.is_array()) {
        for (const auto& e : v)
            if (!_plain(e, depth + 1)) return false;
        return true;
    }
    if (v.is_object()) {
        for (const auto& [k, e] : v.items())
            if (!_plain(e, depth + 1)) return false;
        return true;
    }
    return true; // null, bool, integer, string, bytes
}

// --- shape validators ---------------------------------------------------------------------------

std::string Gate::_n_args(const Var& a, std::size_t n) {
    if (a.is_array() && a.size() == n) return "";
    code_ = "bad_args";
    return "That deed takes " + std::to_string(n) + " words.";
}

// The length is counted in bytes, not letters. A pass does not clear code_, so a mark set earlier
// in the same deed stays.
bool Gate::_str(const Var& v, std::size_t maxlen) {
    if (v.is_string() && v.get_ref<const std::string&>().size() <= maxlen) return true;
    code_ = "bad_args";
    return false;
}

bool Gate::_int(const Var& v, std::int64_t lo, std::int64_t hi) {
    bool good = false;
    // Unsigned values are taken first because is_number_integer is true for them as well. Read as
    // signed, 18446744073709551615 would become -1 and pass a range that starts at -1. The test
    // against INT64_MAX must come before the casts.
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        good = n <= static_cast<std::uint64_t>(INT64_MAX) && lo <= static_cast<std::int64_t>(n) &&
               static_cast<std::int64_t>(n) <= hi;
    } else if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        good = lo <= n && n <= hi;
    }
    // A float fails even when it is whole, such as 3.0. A range with lo above hi lets nothing
    // through, which the handlers use for empty lists.
    if (!good) code_ = "bad_args";
    return good;
}

// Takes whole numbers and floats alike, both bounds included; NaN and the infinities fail.
bool Gate::_num(const Var& v, double lo, double hi) {
    bool good = false;
    if (v.is_number_integer()) {
        const double d = v.get<double>();
        good = lo <= d && d <= hi;
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        good = std::isfinite(d) && lo <= d && d <= hi;
    }
    if (!good) code_ = "bad_args";
    return good;
}

bool Gate::_bool(const Var& v) {
    if (v.is_boolean()) return true;
    code_ = "bad_args";
    return false;
}

// --- world validators ---------------------------------------------------------------------------

std::string Gate::_my_town(const std::string& h, const Var& sid) {
    if (!_str(sid)) return "No such place.";
    const auto& id = sid.get_ref<const std::string&>();
    const auto s = g_.S.find(id);
    // Once this validator has returned "", handlers call S.at with the id without looking again,
    // so the test of S must stay.
    if (s == g_.S.end() || g_.SET.find(id) == g_.SET.end()) return "No such place.";
    if (s->second.owner != h) return "That place is not yours.";
    if (g_.is_ruin(id)) return "Nothing stands there.";
    return "";
}

std::string Gate::_my_site(const std::string& h, const Var& oid) {
    if (!_str(oid)) return "No such site.";
    const auto& id = oid.get_ref<const std::string&>();
    const auto o = g_.O.find(id);
    // As with _my_town, a "" from here is what lets handlers use O.at on the id.
    if (o == g_.O.end() || g_.SITES.find(id) == g_.SITES.end()) return "No such site.";
    if (o->second.owner != h) return "That site is not yours.";
    return "";
}

// SITES decides which check applies. A value that is no string goes on to _my_town, which refuses
// it.
std::string Gate::_my_place(const std::string& h, const Var& id) {
    if (id.is_string() && g_.SITES.find(id.get_ref<const std::string&>()) != g_.SITES.end())
        return _my_site(h, id);
    return _my_town(h, id);
}

std::string Gate::_units(const Var& v, const Units& have, bool allow_empty) {
    if (!v.is_object()) {
        code_ = "bad_args";
        return "Choose some soldiers.";
    }
    if (v.size() > MAX_DICT) {
        code_ = "bad_args";
        return "Too many kinds of soldiers.";
    }
    // An empty choice is well formed, so it is refused without the "bad_args" mark.
    if (v.empty() && !allow_empty) return "Choose some soldiers.";
    for (const auto& [k, n] : v.items()) {
        if (!_unit(Var(k))) return "There are no such soldiers.";
        // Zero is refused too: a kind that is not wanted must be left out. With 30 men of a kind
        // present, 1 to 30 pass and 31 gets the refusal below.
        if (!_int(n, 1, MAX_N)) return "Soldiers are counted in whole men.";
        if (n.get<std::int64_t>() > have.get(k))
            return "You have not so many " + Defs::unit_name(k) + " there.";
    }
    return "";
}

std::string Gate::_goods(const Var& v, std::span<const std::string_view> keys, bool zero_ok, double hi) {
    if (!v.is_object()) {
        code_ = "bad_args";
        return "Name the goods.";
    }
    if (v.size() > MAX_DICT) {
        code_ = "bad_args";
        return "Too many goods.";
    }
    for (const auto& [k, n] : v.items()) {
        if (!_str(Var(k)) || std::find(keys.begin(), keys.end(), k) == keys.end())
            return "The merchants do not know that.";
        // With zero_ok false the least amount is 0.000001, which keeps out nothing and negative
        // amounts but lets fractions through. An empty object passes the whole check, so a caller
        // that needs some goods must test for that.
        if (!_num(n, zero_ok ? 0.0 : 0.000001, hi)) return "Goods are counted in amounts above nothing.";
    }
    return "";
}

std::string Gate::_lord(const Var& fid) {
    if (!_str(fid)) return "There is no such lord.";
    const auto& id = fid.get_ref<const std::string&>();
    const auto f = g_.F.find(id);
    if (std::find(Defs::LORD_IDS.begin(), Defs::LORD_IDS.end(), id) == Defs::LORD_IDS.end() ||
        f == g_.F.end())
        return "There is no such lord.";
    if (!f->second.alive) return "That house is no more.";
    return "";
}

std::string Gate::_war_with(const std::string& h, const std::string& o) {
    if (o.empty()) return "";
    const auto f = g_.F.find(o);
    if (f == g_.F.end()) return "";
    // War is asked for only against an owner of kind "lord". An unowned place, an owner not found
    // in F and any other kind pass.
    if (f->second.kind == "lord" && g_.get_rel(h, o) != "war")
        return "You are not at war with " + f->second.name + ". Declare war first.";
    return "";
}

// The target may be a place or, from d_intercept, the id of an army or cart. Owners who are not
// human pass at once.
std::string Gate::_vs_human(const std::string& owner, const std::string& target) {
    if (!g_.is_human(owner)) return "";
    return g_.can_attack(target);
}

// An id counts when it is found in both S and SET, or in both SITES and O. Neither the owner nor a
// ruin is tested here.
bool Gate::_place(const Var& id) {
    if (!_str(id)) return false;
    const auto& s = id.get_ref<const std::string&>();
    return (g_.S.find(s) != g_.S.end() && g_.SET.find(s) != g_.SET.end()) ||
           (g_.SITES.find(s) != g_.SITES.end() && g_.O.find(s) != g_.O.end());
}

bool Gate::_unit(const Var& u) {
    return _str(u) && Defs::unit(u.get_ref<const std::string&>()) != nullptr;
}

bool Gate::has_handler(std::string_view deed) {
    return deed_handler(deed) != nullptr;
}

} // namespace zz
