/*
 * Turns a battle record and its context, or a stored replay record, into the setup a fight runs
 * on. A replay loads both parts from the stored object, passes them through the same path as a
 * live battle, and then adds its plan.
 */
#include "battle/battle_setup.h"

#include <algorithm>

namespace zz {

namespace {
// The most militia any town can muster (a share of the most people a town may hold), so that a
// battle from a damaged record stays the size of a real one.
constexpr int MILITIA_MAX = 20000;
} // namespace

BattleSetup BattleSetup::from(const BattleRecord& r, const BattleCtx& ctx) {
    BattleSetup s;
    s.id = r.id;
    s.att = r.att;
    s.def = r.def;
    s.aunits = r.aunits;
    s.dunits = r.dunits;
    s.region = r.region;
    s.sea = r.sea;
    s.field = r.field;
    s.walls = ctx.walls;
    // A count of 25000 becomes 20000 and -5 becomes 0.
    s.militia = std::clamp(ctx.militia, 0, MILITIA_MAX);
    s.pits = ctx.pits;
    s.oil = ctx.oil;
    s.keep = ctx.keep;
    // Both tests must hold: with walls at 0 a stored castle is ignored, and its earlier damage
    // with it.
    if (ctx.walls > 0 && ctx.castle) {
        s.castle = ctx.castle->layout;
        for (const CastleGroup& g : ctx.castle->groups)
            s.groups.push_back({g.u, g.n, g.i});
        s.dmg = ctx.dmg.value_or(0.0);
    }
    if (r.tiers) {
        for (const auto& [u, t] : r.tiers->a)
            s.tiers[0][u] = t;
        for (const auto& [u, t] : r.tiers->d)
            s.tiers[1][u] = t;
    }
    return s;
}

ReplayPlan ReplayPlan::read(const Var& rec) {
    ReplayPlan p;
    if (!rec.is_object()) return p;
    const auto text = [&](const char* k, std::string& out) {
        const auto it = rec.find(k);
        if (it != rec.end() && it->is_string()) out = it->get<std::string>();
    };
    std::string side;
    text("side", side);
    // Anything but exactly "att", a missing key included, gives the defender's view.
    p.side = side == "att" ? "att" : "def";
    if (const auto it = rec.find("att_won"); it != rec.end() && it->is_boolean()) p.att_won = it->get<bool>();
    const auto a = rec.find("aleft"), d = rec.find("dleft");
    // Survivors of one side alone are dropped, so aleft and dleft are set together or not at all.
    if (a != rec.end() && d != rec.end() && a->is_object() && d->is_object()) {
        Units al, dl;
        load_value(al, *a);
        load_value(dl, *d);
        p.aleft = std::move(al);
        p.dleft = std::move(dl);
    }
    text("text", p.text);
    text("tally", p.tally);
    return p;
}

BattleSetup BattleSetup::from_replay(const Var& rec) {
    // Declared before v because v may refer to it; it has to live as long as v and the iterators
    // taken from it.
    const Var none = Var::object();
    const Var& v = rec.is_object() ? rec : none;
    const BattleRecord r = from_var<BattleRecord>(v);
    const auto c = v.find("ctx");
    const BattleCtx ctx = c != v.end() && c->is_object() ? from_var<BattleCtx>(*c) : BattleCtx{};
    BattleSetup s = from(r, ctx);
    s.replay = ReplayPlan::read(v);
    return s;
}

} // namespace zz
