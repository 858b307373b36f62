// The mirror's clock and movers between views: the clock runs on by the frame time times the
// pace, and every mover on a path glides along it by the world's own path rule until the next view
// sets it back to the server's. The client never lets a mover arrive or starts a battle.
#include <cmath>

#include "core/game.h"
#include "core/log.h"
#include "net/mirror.h"

namespace zz {

namespace {

// The record is loaded into a fresh T and stored only once that succeeds, so one that fails to
// load leaves the mover already held under this id as it was.
template <class T> bool take(IdMap<T>& to, const std::string& id, const Var& r) {
    if (!r.is_object()) return false;
    T x;
    if (!load_value(x, r)) return false;
    to.insert_or_assign(id, std::move(x));
    return true;
}

// The result says whether this table holds the id, not whether the position was taken. A mover
// found with a non-finite number keeps its old place but still returns true, so mov() does not go
// on to the next table.
template <class T> bool place(IdMap<T>& m, const std::string& id, const Var& e) {
    auto it = m.find(id);
    if (it == m.end()) return false;
    T& x = it.value();
    const double t = e[1].get<double>();
    const double seg = e[0].get<double>();
    if (!std::isfinite(t) || !std::isfinite(seg)) return true;
    // A seg equal to the number of legs means the path is used up, and step() then leaves the
    // mover alone. With 3 legs, a seg of 7 becomes 3 and one of -1 becomes 0.
    x.seg = static_cast<int>(std::clamp(seg, 0.0, static_cast<double>(x.legs.size())));
    x.t = t;
    if constexpr (requires { x.pos; }) {
        Point p{};
        if (!e[2].is_null() && load_value(p, e[2])) x.pos = p;
    }
    return true;
}

// A mover type without a pos member compiles to a plain false, so the same loop in step() serves
// all three tables.
template <class T> bool free_moving(const T& x) {
    if constexpr (requires { x.pos; })
        return x.pos.has_value();
    else
        return false;
}

} // namespace

void Mirror::mov(const Var& m) {
    Game& g = g_;
    bool moved = false;
    if (const Var& ms = m.contains("m") ? m["m"] : Var(); ms.is_object())
        for (const auto& [id, e] : ms.items()) {
            if (!e.is_object() || !e.contains("w") || !e["w"].is_string() || !e.contains("r")) continue;
            const std::string w = e["w"].get<std::string>();
            bool ok = false;
            if (w == "a") ok = take(g.A, id, e["r"]);
            if (w == "c") ok = take(g.C, id, e["r"]);
            if (w == "sc") ok = take(g.SC, id, e["r"]);
            if (ok) {
                // The first letter names the table, so "sc" is held under 's', the letter the loop
                // over gone ids lets go.
                hold(w[0], id, e["r"]);
                moved = true;
            } else if (w == "a" || w == "c" || w == "sc")
                log_line("WARN", "online: a mover record of the wrong shape was dropped");
        }
    if (const Var& gone = m.contains("gone") ? m["gone"] : Var(); gone.is_array())
        for (const auto& id : gone) {
            if (!id.is_string()) continue;
            const std::string s = id.get<std::string>();
            // The erasing stands left of the ||, because on the right it would be skipped once
            // moved is true.
            moved = (g.A.erase(s) + g.C.erase(s) + g.SC.erase(s)) > 0 || moved;
            for (const char table : {'a', 'c', 's'})
                let_go(table, s);
        }
    // Positions come after the records, so a mover first sent in this same message can already be
    // placed.
    if (const Var& pos = m.contains("pos") ? m["pos"] : Var(); pos.is_object())
        for (const auto& [id, e] : pos.items()) {
            if (!e.is_array() || e.size() < 3 || !e[0].is_number() || !e[1].is_number()) continue;
            if (!place(g.A, id, e) && !place(g.C, id, e)) place(g.SC, id, e);
        }
    if (ready && moved) {
        g._fp.clear();
        powers();
        g.army_changed.emit();
    }
}

void Mirror::step(double dt) {
    // Written as !(dt > 0.0), the test turns away NaN as well as zero and negative times.
    if (!ready || !(dt > 0.0) || !std::isfinite(dt)) return;
    Game& g = g_;
    // The roll's wait counts real seconds, so it is lowered by dt before the pace is applied.
    roll_wait_ -= dt;
    if (roll_due_ && roll_wait_ <= 0.0) fresh_roll();
    const double s = dt * g.pace;
    g.clock += s;
    const auto run = [s](auto& movers) {
        for (auto it = movers.begin(); it != movers.end(); ++it) {
            auto& x = it.value();
            if (free_moving(x) || x.legs.empty()) continue;
            if (x.seg < static_cast<int>(x.legs.size())) Game::_advance_path(x, s);
        }
    };
    run(g.A);
    run(g.C);
    run(g.SC);
}

} // namespace zz
