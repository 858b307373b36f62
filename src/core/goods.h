#pragma once
// Goods: the six goods of the game as one value with arithmetic. Absent goods count as 0.
#include <array>
#include <string>
#include <string_view>

#include "core/var.h"

namespace zz {

struct Goods {
    static constexpr std::size_t N = 6;
    // In the fixed order of Defs::RES: gold, food, wood, stone, iron, coal.
    std::array<double, N> v{};

    static int index_of(std::string_view good); // -1 when not a good
    static std::string_view name_at(std::size_t i);

    double get(std::string_view good) const;
    void set(std::string_view good, double amount);
    double& operator[](std::size_t i) { return v[i]; }
    double operator[](std::size_t i) const { return v[i]; }

    double& gold() { return v[0]; }
    double gold() const { return v[0]; }

    bool empty() const;
    // True when every good is finite and at least 0.
    bool valid_amount() const;

    Goods& operator+=(const Goods& o);
    Goods& operator-=(const Goods& o);
    Goods& operator*=(double k);
    friend Goods operator+(Goods a, const Goods& b) { return a += b; }
    friend Goods operator-(Goods a, const Goods& b) { return a -= b; }
    friend Goods operator*(Goods a, double k) { return a *= k; }
    bool operator==(const Goods&) const = default;

    // {"gold": 10, ...}: every good written; on load unknown keys and non-numbers are ignored.
    Var to_var_all() const;
    Var to_var_nonzero() const;
    static Goods from_var(const Var& v);
};

Var save_value(const Goods& g);
bool load_value(Goods& g, const Var& v);
// The same straight as MessagePack (see core/fields.h).
class PackWriter;
class PackReader;
void write_value(PackWriter& w, const Goods& g);
bool read_value(PackReader& r, Goods& g);

} // namespace zz
