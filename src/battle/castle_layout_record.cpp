/*
 * Turns a settlement's castle into a Var and back. Loading starts from an empty castle and checks
 * postings one at a time, so a bad posting is lost alone and the rest still load.
 */
#include <algorithm>

#include "battle/castle_layout.h"
#include "core/defs_units.h"

namespace zz {

Var save_value(const SettlementCastle& c) {
    if (!c.custom) return Var::object();
    Var v = save_value(c.layout);
    // Goes into the layout's own dictionary, beside its keys, which is why loading hands the whole
    // of v to the layout reader.
    v["troops"] = save_value(c.troops);
    v["custom"] = true;
    return v;
}

bool load_value(SettlementCastle& c, const Var& v) {
    c = SettlementCastle{};
    if (!v.is_object()) return true;
    const auto custom = v.find("custom");
    if (custom == v.end() || !custom->is_boolean() || !custom->get<bool>()) return true;
    c.custom = true;
    load_value(c.layout, v);
    const auto troops = v.find("troops");
    if (troops == v.end() || !troops->is_array()) return true;
    for (const auto& e : *troops) {
        if (!e.is_object()) continue;
        Posting p;
        const auto u = e.find("u"), n = e.find("n"), i = e.find("i");
        if (u == e.end() || n == e.end() || i == e.end()) continue;
        if (!load_value(p.u, *u) || !load_value(p.n, *n) || !load_value(p.i, *i)) continue;
        if (!Defs::unit(p.u) || p.n <= 0 || !Zizuze::valid(p.i)) continue;
        // The first posting of a unit on a cell wins; a later one is dropped with its men, not
        // added to it.
        const bool seen = std::any_of(c.troops.begin(), c.troops.end(),
                                      [&](const Posting& q) { return q.u == p.u && q.i == p.i; });
        if (!seen) c.troops.push_back(std::move(p));
    }
    return true;
}

} // namespace zz
