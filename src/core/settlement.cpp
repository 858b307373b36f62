#include "core/settlement.h"

#include <algorithm>

#include "core/defs_buildings.h"

namespace zz {

Var save_value(const Plot& p) {
    if (p.free()) return Var::object();
    return Var{{"b", p.b}, {"l", p.l}};
}

bool load_value(Plot& p, const Var& v) {
    p = Plot{};
    if (!v.is_object()) return true;
    if (auto it = v.find("b"); it != v.end()) load_value(p.b, *it);
    if (p.free()) return true;
    if (auto it = v.find("l"); it != v.end()) load_value(p.l, *it);
    const Defs::BuildingDef* def = Defs::building(p.b);
    p.l = std::clamp(p.l, 0, def ? def->max : Settlement::PLOT_LEVEL_MAX);
    return true;
}

// Straight MessagePack, as the pair above writes and reads a plot: the settlement's plots are the
// most numerous records of a save.
void write_value(PackWriter& w, const Plot& p) {
    if (p.free()) {
        w.map(0);
        return;
    }
    w.map(2);
    w.str("b");
    w.str(p.b);
    w.str("l");
    w.integer(p.l);
}

bool read_value(PackReader& r, Plot& p) {
    p = Plot{};
    const PackItem it = r.next();
    if (it.kind != PackItem::Map) {
        r.skip(it);
        return true;
    }
    // Where a key repeats, the last one counts, as in the value the pair reads.
    for (std::size_t k = 0; k < it.n && !r.bad(); ++k) {
        const std::string_view key = r.key();
        if (key == "b") {
            p.b.clear();
            read_value(r, p.b);
        } else if (key == "l") {
            p.l = 0;
            read_value(r, p.l);
        } else {
            r.skip();
        }
    }
    if (p.free()) {
        p.l = 0;
        return true;
    }
    const Defs::BuildingDef* def = Defs::building(p.b);
    p.l = std::clamp(p.l, 0, def ? def->max : Settlement::PLOT_LEVEL_MAX);
    return true;
}

void write_value(PackWriter& w, const SettlementCastle& c) {
    if (!c.custom) {
        w.map(0);
        return;
    }
    w.value(save_value(c));
}

bool read_value(PackReader& r, SettlementCastle& c) {
    PackReader at = r;
    const PackItem it = at.next();
    if (it.kind == PackItem::Map && it.n > 0) {
        const Var v = r.var();
        return load_value(c, v);
    }
    at.skip(it);
    r = at;
    c = SettlementCastle{};
    return true;
}

const Fields<BuildOrder>& BuildOrder::fields() {
    static const Fields<BuildOrder> f{ZZ_FIELD(BuildOrder, k),   ZZ_FIELD(BuildOrder, i),
                                      ZZ_FIELD(BuildOrder, b),   ZZ_FIELD(BuildOrder, l),
                                      ZZ_FIELD(BuildOrder, t),   ZZ_FIELD(BuildOrder, tot),
                                      ZZ_FIELD(BuildOrder, cost)};
    return f;
}

const Fields<TrainOrder>& TrainOrder::fields() {
    static const Fields<TrainOrder> f{ZZ_FIELD(TrainOrder, u),   ZZ_FIELD(TrainOrder, n),
                                      ZZ_FIELD(TrainOrder, t),   ZZ_FIELD(TrainOrder, each),
                                      ZZ_FIELD(TrainOrder, pop), ZZ_FIELD(TrainOrder, from)};
    return f;
}

const Fields<ResearchOrder>& ResearchOrder::fields() {
    static const Fields<ResearchOrder> f{ZZ_FIELD(ResearchOrder, k),   ZZ_FIELD(ResearchOrder, id),
                                         ZZ_FIELD(ResearchOrder, l),   ZZ_FIELD(ResearchOrder, t),
                                         ZZ_FIELD(ResearchOrder, tot), ZZ_FIELD(ResearchOrder, cost)};
    return f;
}

const Fields<WallRepair>& WallRepair::fields() {
    static const Fields<WallRepair> f{ZZ_FIELD(WallRepair, t), ZZ_FIELD(WallRepair, tot),
                                      ZZ_FIELD(WallRepair, from), ZZ_FIELD(WallRepair, cost)};
    return f;
}

Goods Settlement::default_res() {
    Goods g;
    g.set("food", 150);
    g.set("wood", 150);
    g.set("stone", 60);
    g.set("iron", 20);
    return g;
}

void Settlement::clear_healing() {
    wounded.clear();
    heal_p = 0.0;
    healed_n = 0;
    heal_emit = -99.0;
}

const Fields<Settlement>& Settlement::fields() {
    using S = Settlement;
    static const Fields<S> f{
        ZZ_FIELD(S, owner),        ZZ_FIELD(S, gar),       ZZ_FIELD(S, allies),  ZZ_FIELD(S, keep),
        ZZ_FIELD(S, walls),        ZZ_FIELD(S, towers),    ZZ_FIELD(S, moat),    ZZ_FIELD(S, pits),
        ZZ_FIELD(S, oil),          ZZ_FIELD(S, dplan),     ZZ_FIELD(S, castle),  ZZ_FIELD(S, slots),
        ZZ_FIELD(S, bq),           ZZ_FIELD(S, tq),        ZZ_FIELD(S, rq),      ZZ_FIELD(S, res),
        ZZ_FIELD(S, pop),          ZZ_FIELD(S, hap),       ZZ_FIELD(S, rations), ZZ_FIELD(S, work),
        ZZ_FIELD(S, conq),         ZZ_FIELD(S, hit_t),     ZZ_FIELD(S, seat),    ZZ_FIELD(S, revolt_t),
        ZZ_FIELD(S, broken_carts), ZZ_FIELD(S, ruin),      ZZ_FIELD(S, found_t), ZZ_FIELD(S, tier),
        ZZ_FIELD(S, was_spot),     ZZ_FIELD(S, wounded),   ZZ_FIELD(S, heal_p),  ZZ_FIELD(S, healed_n),
        ZZ_FIELD(S, heal_emit),    ZZ_FIELD(S, starve_t),  ZZ_FIELD(S, broke_t), ZZ_FIELD(S, allies_t),
        ZZ_FIELD(S, ally_until),   ZZ_FIELD(S, ally_home), ZZ_FIELD(S, dmg),     ZZ_FIELD(S, rep),
        ZZ_FIELD(S, prev)};
    return f;
}

// The highest level of a fixed work, from the buildings table.
constexpr double POP_MAX = 1e5;

static int work_max(std::string_view id) {
    const Defs::BuildingDef* def = Defs::building(id);
    return def ? def->max : 0;
}

void Settlement::normalize() {
    static const int keep_max = work_max("keep"), walls_max = work_max("walls"),
                     towers_max = work_max("towers"), moat_max = work_max("moat"),
                     pits_max = work_max("pits"), oil_max = work_max("oil");
    keep = std::clamp(keep, 0, keep_max);
    walls = std::clamp(walls, 0, walls_max);
    towers = std::clamp(towers, 0, towers_max);
    moat = std::clamp(moat, 0, moat_max);
    pits = std::clamp(pits, 0, pits_max);
    oil = std::clamp(oil, 0, oil_max);
    rations = std::clamp(rations, 0, RATIONS_MAX);
    work = std::clamp(work, 0, WORK_MAX);
    hap = std::clamp(hap, 0.0, 100.0);
    // Far above any town's room for people: the militia and the battles it musters follow it.
    pop = std::clamp(pop, 0.0, POP_MAX);
    dmg = std::clamp(dmg, 0.0, DMG_MAX);
    if (!dplan.is_object()) dplan = Var::object();
}

} // namespace zz
