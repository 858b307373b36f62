// The siege's castle and killing pits, built from the battle model's castle record.
#include "three/battle_scene.h"
#include "three/geo.h"

namespace zz {

void BattleWalls::pits(gl::Node& root, const SiegeCastle& cas, int pits_lvl, bool all, QColor c1, QColor c2) {
    // The killing pits are a mesh of their own, so one that springs shows at once without the
    // castle being built again.
    if (pits_lvl <= 0) return;
    std::string sig(cas.pits.size(), '-');
    for (size_t i = 0; i < sig.size(); ++i)
        if (all || !cas.pits[i].live) sig[i] = '+';
    if (sig == pit_sig_ && pit_node_) return;
    pit_sig_ = sig;
    Geo g;
    pits_shown = 0;
    for (size_t i = 0; i < sig.size(); ++i)
        if (sig[i] == '+') {
            const Vec2 p = cas.pits[i].pos;
            TownBuilder::pit_stakes(g, TownBuilder::plane_pos(p.x, p.y), 0);
            ++pits_shown;
        }
    if (!pit_node_) pit_node_ = root.add("Pits");
    pit_node_->mesh = TownBuilder::commit(g, c1, c2);
    ++pit_builds;
}

void BattleWalls::update(gl::Node& root, const SiegeCastle& cas, int pits_lvl, bool all_pits, QColor c1,
                         QColor c2, BattleFx& fx, const BattlePlane& pl) {
    pits(root, cas, pits_lvl, all_pits, c1, c2);
    const std::string sig = std::to_string(cas.version);
    if (sig == wall_sig_ && wall_node_) return;
    const bool first = !wall_node_;
    wall_sig_ = sig;
    Geo g;
    TownBuilder::castle_mesh(g, cas, true, false);
    if (!wall_node_) wall_node_ = root.add("Castle");
    wall_node_->mesh = TownBuilder::commit(g, c1, c2);
    ++builds;
    if (!first && fx.built()) {
        // What fell since the last build.
        for (int i = 0; i < SiegeCastle::N; ++i) {
            if (cas.kind[size_t(i)] != Zizuze::RUBBLE || size_t(i) >= kind_prev_.size() ||
                kind_prev_[size_t(i)] == Zizuze::RUBBLE)
                continue;
            fx.cell_fell(TownBuilder::cell_pos(i));
        }
        // A gate broken since.
        for (size_t k = 0; k < cas.gates.size(); ++k) {
            const bool was = k < gate_was_.size() && gate_was_[k];
            if (!cas.gates[k].broken || was) continue;
            fx.gate_broke(pl.to3(cas.gates[k].pos));
        }
        // Stains and arrows on cells no longer standing go.
        const auto& kind = cas.kind;
        fx.cells_lost(
            [&](int c) { return c >= 0 && c < int(kind.size()) && !Zizuze::wall_like(kind[size_t(c)]); });
    }
    kind_prev_.assign(cas.kind.begin(), cas.kind.end());
    gate_was_.clear();
    for (const auto& gt : cas.gates)
        gate_was_.push_back(gt.broken);
}

} // namespace zz
