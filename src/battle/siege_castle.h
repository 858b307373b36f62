#pragma once
// The castle during one siege: the kind and hit points of every cell of the castle grid, the
// gatehouses, towers, pits and oil pots, and the three distance fields that lead attackers toward
// the keep door (foot, who may cross walls at a cost; other walkers; rams).
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "battle/castle_grid.h"
#include "battle/vec2.h"

namespace zz {

class Rng;

class SiegeCastle {
public:
    static constexpr int COLS = Zizuze::COLS;
    static constexpr int ROWS = Zizuze::ROWS;
    static constexpr int N = Zizuze::N;
    static constexpr double CS = Zizuze::CS;
    static constexpr float INF = static_cast<float>(Zizuze::INF);

    struct Gate {
        std::array<int, 4> cells{}; // post, gate, gate, post
        double hp = 0.0, max = 0.0;
        bool broken = false;
        bool open = false;
        bool horiz = false;
        Vec2 pos;
    };
    struct Tower {
        int i = 0;
        Vec2 pos;
        double cd = 0.0;
        bool alive = true;
    };
    struct Pit {
        int i = 0;
        Vec2 pos;
        bool live = true;
    };
    struct Oil {
        int i = 0;
        Vec2 pos;
    };

    int wl = 1;
    std::array<std::uint8_t, N> kind{};
    std::array<float, N> hp{};
    std::vector<Gate> gates;
    std::vector<Tower> towers;
    std::vector<Pit> pits;
    std::vector<Oil> oil;
    std::array<float, N> d_inf{}, d_gnd{}, d_ram{};
    std::array<std::uint8_t, N> interior{};
    int version = 0;

    // Fills the castle from a layout; tower countdowns and pit positions draw from `rng`. Views
    // that only draw the castle pass fields false and get no distance fields.
    void setup(const CastleLayout& layout, int walls_lvl, Rng& rng, bool fields = true);
    // Earlier wall damage (0 to 1) as broken and weakened pieces; the same damage and seed always
    // break the same cells.
    void apply_damage(double dmg, std::uint32_t seed, bool fields = true);
    // The seed of the rubble roll for a settlement: the shared text hash of its id.
    static std::uint32_t seed_for(std::string_view sid);
    // The roll in [0, 1] that decides whether earlier damage breaks cell i.
    static double rubble_roll(int i, std::uint32_t seed);
    // The share of the castle's strength lost, 0 to 0.95.
    double damage_now() const;

    static Vec2 center(int i);
    static int cell_of(Vec2 p);
    static bool inside(Vec2 p) { return p.x >= 0 && p.x < COLS * CS && p.y >= 0 && p.y < ROWS * CS; }

    int gate_of(int i) const;
    bool gate_passable(int i) const;
    bool solid(int i) const;
    bool solid_at(Vec2 p) const { return inside(p) && solid(cell_of(p)); }
    bool line_clear(Vec2 a, Vec2 b) const;
    int downhill(int i, const std::array<float, N>& f) const;
    int over_wall(int w) const;
    // "gate", "tower" or "wall" when the hit destroyed that, else "".
    std::string_view hit(int i, double dmg);
    void open_gates();
    void recompute();

    double wall_hp() const { return 130.0 + 130.0 * wl; }
    double tower_hp() const { return 320.0 + 80.0 * wl; }
    double gate_hp() const { return 220.0 + 200.0 * wl; }

private:
    float enter_cost(int i, int mode) const;
    void field(std::array<float, N>& d, int mode) const;
    void rubble(int i);
};

} // namespace zz
