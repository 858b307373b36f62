#pragma once
// The diplomacy window's one door to the dealings with the computer lords, the answers to their
// letters and the player's own letters. Every dealing goes out through the table of orders by its
// name, so that it is offered to the online client like any other order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game.h"
#include "core/goods.h"
#include "core/orders.h"
#include "core/var.h"
#include "sim/ai.h"
#include "sim/letters.h"

namespace zz::diplo {

// What a dealing or a letter of the player brought back: the lord's answer and whether it was
// welcome; `later` when the answer is only that a reply will come by letter; `done` false only
// when nothing was done (a refusal), so a letter coldly received still reads as sent.
struct Said {
    bool ok = false;
    std::string text;
    bool later = false;
    bool done = true;
};

// Whether a dealing can be asked for now, and why not.
struct Can {
    bool ok = false;
    std::string why;
};

// One answer on a letter's menu.
struct Choice {
    std::string id;
    std::string text;
    std::string tip;
    bool ok = false;
    Goods cost;
};

// One of the tones the player writes to a lord in.
struct Tone {
    std::string_view id;
    std::string_view label;
    std::string_view tip;
};

// The tones in the order of their buttons, as the lords' letters define them.
inline const std::vector<Tone> TONES = [] {
    std::vector<Tone> out;
    for (const Letters::Tone& t : Letters::TONES())
        out.push_back({t.id, t.text, t.tip});
    return out;
}();

// An order's return as the window reads it: {ok, text, later}, or a refusal text ("" is success).
inline Said said_of(const OrderRun& r) {
    if (!r.ran) return {false, r.err.empty() ? std::string("That cannot be done.") : r.err, false, false};
    const Var& v = r.ret;
    if (v.is_object()) {
        Said s;
        s.ok = v.contains("ok") && v["ok"].is_boolean() && v["ok"].get<bool>();
        if (v.contains("text") && v["text"].is_string()) s.text = v["text"].get<std::string>();
        s.later = v.contains("later") && v["later"].is_boolean() && v["later"].get<bool>();
        s.done = !(v.contains("done") && v["done"].is_boolean()) || v["done"].get<bool>();
        return s;
    }
    if (v.is_string()) {
        const std::string t = v.get<std::string>();
        return {t.empty(), t, false};
    }
    return {true, "", false};
}

inline Said run(Game& g, std::string_view order, const Var& args) {
    return said_of(run_order(g, order, args));
}

// --- the dealings ---------------------------------------------------------------------------------
// The dealings by the name of their order: gift, propose_truce, propose_alliance, propose_trade,
// demand_tribute, demand_vassal, annex, declare_war.
inline Can can(const Game&, std::string_view) {
    return {true, ""};
}

inline Said gift(Game& g, const std::string& fid, int gold) {
    return run(g, "gift", Var::array({fid, gold}));
}
inline Said propose_truce(Game& g, const std::string& fid) {
    return run(g, "propose_truce", Var::array({fid}));
}
inline Said propose_alliance(Game& g, const std::string& fid) {
    return run(g, "propose_alliance", Var::array({fid}));
}
inline Said demand_tribute(Game& g, const std::string& fid) {
    return run(g, "demand_tribute", Var::array({fid}));
}
inline Said demand_vassal(Game& g, const std::string& fid) {
    return run(g, "demand_vassal", Var::array({fid}));
}
inline Said annex(Game& g, const std::string& fid) {
    return run(g, "annex", Var::array({fid}));
}
inline Said propose_trade(Game& g, const std::string& fid, const Var& given, const Var& asked) {
    return run(g, "propose_trade", Var::array({fid, given, asked}));
}
inline Said declare_war(Game& g, const std::string& fid) {
    return run(g, "declare_war", Var::array({fid}));
}

// Whether a vassal may be absorbed now, by the lords' own rule.
inline Can can_annex(const Game& g, const std::string& fid) {
    if (g.ai && g.ai->can_annex(fid)) return {true, ""};
    return {false, ""};
}

// How the lord would take a trade: 1.4 and more eager, below 0.8 unwilling; none without lords.
inline std::optional<double> trade_eval(const Game& g, const std::string& fid, const Var& give,
                                        const Var& get) {
    if (!g.ai) return std::nullopt;
    return g.ai->trade_eval(fid, give, get);
}

// --- the player's letters -------------------------------------------------------------------------
// Favours the lord owes the player.
inline int owes(const Game& g, const std::string& fid) {
    return g.F.contains(fid) ? g.lv(fid).owes : 0;
}
// The gold staked on a wager.
inline int wager_stake(const Game& g) {
    return g.ai && g.ai->letters ? g.ai->letters->wager_stake() : 0;
}
inline Can can_write(const Game&) {
    return {true, ""};
}
inline Said player_writes(Game& g, const std::string& fid, std::string_view tone,
                          const std::string& about = "") {
    return run(g, "write_letter", Var::array({fid, std::string(tone), about}));
}

// --- answering the lords' letters -----------------------------------------------------------------
// The answers on a letter's menu, from the letters' own menu; an answer that cannot be chosen
// carries the reason why as its tip.
inline std::vector<Choice> choices(const Game& g, const Var& o) {
    if (!g.ai || !g.ai->letters) return {};
    std::vector<Choice> out;
    const Var menu = g.ai->letters->choices(o);
    if (!menu.is_array()) return out;
    for (const Var& c : menu) {
        if (!c.is_object()) continue;
        auto text = [&](const char* k) {
            return c.contains(k) && c[k].is_string() ? c[k].get<std::string>() : std::string();
        };
        Choice ch;
        ch.id = text("id");
        ch.text = text("text");
        ch.ok = c.contains("ok") && c["ok"].is_boolean() && c["ok"].get<bool>();
        const std::string why = text("why");
        ch.tip = !ch.ok && !why.empty() ? why : text("tip");
        if (c.contains("cost")) ch.cost = Goods::from_var(c["cost"]);
        out.push_back(std::move(ch));
    }
    return out;
}
// The letters' answer: "" or the result to show; a refusal begins with "!".
inline std::string answer(Game& g, const std::string& oid, const std::string& choice) {
    const OrderRun r = run_order(g, "answer_letter", Var::array({oid, choice}));
    if (!r.ran) return "!" + r.err;
    return r.ret.is_string() ? r.ret.get<std::string>() : std::string();
}
inline void dismiss_letter(Game& g, const std::string& oid) {
    if (g.ai) g.ai->dismiss_letter(oid);
}

} // namespace zz::diplo
