// The player's battle abilities (rally, volley, fire arrows, boiling oil, sally) and the boiling
// oil the computer pours when it holds the walls.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"

namespace zz {

namespace {

// Seconds an ability waits after use; the sally's marks it as once per battle (it never runs down).
double cooldown_of(std::string_view key, int oil_lvl) {
    if (key == "rally") return 40.0;
    if (key == "volley") return 30.0;
    if (key == "fire") return 35.0;
    // oil_lvl runs from 0 to 3, so the wait is 45, 38, 31 or 24 seconds.
    if (key == "oil") return 45.0 - 7.0 * oil_lvl;
    return 9999.0; // "sally"
}

} // namespace

bool Battle::ability_offered(std::string_view key) const {
    if (key == "rally") return player_side == 0 || player_side == 1;
    if (key == "volley") return player_side == 0;
    if (key == "fire") return player_side == 1;
    if (key == "oil" || key == "sally") return player_side == 1 && siege;
    return false;
}

bool Battle::_use_ability(std::string_view key) {
    const auto it = cooldowns.find(std::string(key));
    // An unknown key fails the offer test, as does every key in a replay. The end() check has to
    // precede reading it->second.
    if (ended || !ability_offered(key) || it == cooldowns.end() || it->second > 0.0) {
        view_->play_sound("deny", 0.0, 0.06);
        return false;
    }
    const int side = player_side;
    it->second = cooldown_of(key, oil_lvl);
    if (key == "rally") {
        rally_t[side] = 12.0;
        _say("RALLY TO THE BANNER!", 1.5);
        view_->play_sound("horn", 0.0, 0.06);
    } else if (key == "volley") {
        // No missile is launched here. Each standing figure of class rng on this side has its wait
        // cleared, and the shots are left to the battle steps.
        for (Soldier& s : soldiers) {
            if (s.side != side || !s.standing() || s.cls != "rng") continue;
            s.cd_t = 0.0;
            s.dealt = true;
            s.draw = 0.95;
        }
        _say("LOOSE!", 1.2);
        view_->play_sound("volley", 0.0, 0.06);
    } else if (key == "fire") {
        _fire_arrows();
        _say("FIRE ARROWS!", 1.2);
        view_->play_sound("volley", 0.0, 0.06);
    } else if (key == "oil") {
        _pour_oil(); // the pour shows its own message and sound; the wait is spent regardless
    } else {         // "sally"
        // castle is set here: sally is offered only in a siege, and setup builds a castle for
        // every siege. Squads of class rng keep their orders.
        castle->open_gates();
        for (Squad& sq : squads)
            if (sq.side == 1 && sq.def->cls != "rng") sq.order = SquadOrder::Charge;
        _say("SALLY OUT!", 1.4);
        view_->play_sound("horn", 0.0, 0.06);
    }
    view_->_refresh_cards(*this);
    return true;
}

Vec2 Battle::_enemy_centroid(int side) const {
    Vec2 sum;
    int n = 0;
    for (const Soldier& s : soldiers) {
        if (s.side == side || !s.standing()) continue;
        sum += s.pos;
        ++n;
    }
    // With no enemy standing, the centre of the field (1200, 660) is returned instead of dividing
    // by zero.
    return n > 0 ? sum / n : Vec2{W / 2.0, H / 2.0};
}

// Scatters 26 missiles around the enemy's mean position, by up to 160 in x and 90 in y. The
// origins lie on the defenders' side, which fits because ability_offered gives fire to side 1
// alone.
void Battle::_fire_arrows() {
    const Vec2 aim = _enemy_centroid(player_side);
    for (int i = 0; i < 26; ++i) {
        Missile m;
        m.k = "fire";
        const double ax = rng.randf_range(-160.0, 160.0);
        const double ay = rng.randf_range(-90.0, 90.0);
        m.p1 = aim + Vec2{ax, ay};
        if (siege) {
            // From the wall walk.
            m.g0 = {W / 2.0 + rng.randf_range(-500.0, 500.0), wall_y - 2.0};
            m.h0 = 24.0 + wall_h();
        } else {
            // From behind the defenders' line.
            m.g0 = {W - 300.0, H / 2.0 + rng.randf_range(-300.0, 300.0)};
            m.h0 = 24.0;
        }
        // Height becomes a shift along y: with walls at level 3, wall_h is 88 and h0 is 112, so p0
        // lies at y 598 - 112 = 486.
        m.p0 = m.g0 - Vec2{0.0, m.h0};
        m.t = rng.randf_range(-0.6, 0.0); // the arrows leave over up to two thirds of a second
        m.dur = 1.1;
        m.h = 180.0;
        m.dmg = 14.0;
        m.side = player_side;
        m.splash = 26.0;
        m.pierce = 0.3;
        projectiles.push_back(m);
    }
}

// Pours at every oil position or, if the castle has none, at its gates; with neither it returns
// without effect. At oil level 2 the reach is 149 and the burn 99. An attacker within reach of
// several spots is hit once.
void Battle::_pour_oil() {
    if (!castle) return;
    std::vector<Vec2> spots;
    for (const SiegeCastle::Oil& o : castle->oil)
        spots.push_back(o.pos);
    if (spots.empty())
        for (const SiegeCastle::Gate& g : castle->gates)
            spots.push_back(g.pos);
    if (spots.empty()) return;
    const double reach = 105.0 + 22.0 * oil_lvl;
    const double burn = 55.0 * (1.0 + 0.4 * oil_lvl);
    const int n = static_cast<int>(soldiers.size());
    // The flag covers just the blows of this loop and is cleared straight after, so later damage
    // does not carry it.
    _dry_hit = true;
    for (int i = 0; i < n; ++i) {
        const Soldier& s = soldiers[i];
        if (s.side != 0 || !s.in_fight()) continue;
        const bool hit = std::any_of(spots.begin(), spots.end(),
                                     [&](const Vec2& p) { return s.pos.distance_to(p) <= reach; });
        if (hit) _damage(i, burn, 0.5, -1);
    }
    _dry_hit = false;
    for (const Vec2& p : spots) {
        BattleEffect pour;
        pour.k = "oil"; // the pour itself, from the wall walk to the foot of the wall
        pour.p = p;
        pour.d = 1.4;
        pour.r = 10.0 + 3.0 * oil_lvl;
        pour.c = {0.58, 0.38, 0.1, 0.95};
        effects.push_back(pour);
        for (int k = 0; k < 7; ++k) {
            BattleEffect e;
            e.k = "dust"; // steam
            // Even the steam draws from the battle's generator, so changing the number of puffs
            // shifts every later draw.
            const double ox = rng.randf_range(-0.6 * reach, 0.6 * reach);
            const double oy = rng.randf_range(-20.0, 50.0);
            e.p = p + Vec2{ox, oy};
            e.d = 1.6;
            e.r = rng.randf_range(14.0, 30.0);
            e.c = {0.95, 0.85, 0.6, 0.6};
            effects.push_back(e);
        }
    }
    _say("BOILING OIL!", 1.4);
    view_->play_sound("splash", 0.0, 0.06);
}

// Looks again every second until at least 4 attackers are within reach, then pours and waits 43,
// 36 or 29 seconds for levels 1 to 3. A replay's player_side of 2 passes the guard, so oil can be
// poured there too.
void Battle::_oil_watch(double dt) {
    // The computer pours only for defenders the player does not command.
    if (!siege || oil_lvl <= 0 || player_side == 1 || ended || castle->oil.empty()) return;
    _oil_ai -= dt;
    if (_oil_ai > 0.0) return;
    // Must stay equal to the reach in _pour_oil, or the count would not match the figures burnt.
    const double reach = 105.0 + 22.0 * oil_lvl;
    int near = 0;
    for (const Soldier& s : soldiers) {
        if (s.side != 0 || !s.in_fight()) continue;
        for (const SiegeCastle::Oil& o : castle->oil) {
            if (s.pos.distance_to(o.pos) <= reach) {
                ++near;
                break;
            }
        }
    }
    if (near >= 4) {
        _pour_oil();
        _oil_ai = 50.0 - 7.0 * oil_lvl;
    } else {
        _oil_ai = 1.0;
    }
}

} // namespace zz
