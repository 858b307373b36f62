/*
 * Keeps the amounts in a fixed array and turns names into slots by searching one list of names.
 * The JSON and MessagePack forms both go by name and write whole amounts as integers and
 * non-finite ones as 0.
 */
#include "core/goods.h"

#include <cmath>

#include "core/fields.h"

namespace zz {

// The position here is the slot in v, and gold() relies on gold being first.
static constexpr std::array<std::string_view, Goods::N> kNames{"gold",  "food", "wood",
                                                               "stone", "iron", "coal"};

int Goods::index_of(std::string_view good) {
    for (std::size_t i = 0; i < N; ++i)
        if (kNames[i] == good) return static_cast<int>(i);
    return -1;
}

std::string_view Goods::name_at(std::size_t i) {
    return i < N ? kNames[i] : std::string_view{};
}

double Goods::get(std::string_view good) const {
    const int i = index_of(good);
    return i < 0 ? 0.0 : v[static_cast<std::size_t>(i)];
}

// An unknown name is ignored, just as get answers 0 for it.
void Goods::set(std::string_view good, double amount) {
    const int i = index_of(good);
    if (i >= 0) v[static_cast<std::size_t>(i)] = amount;
}

// A negative amount counts as something, so a debt is not empty.
bool Goods::empty() const {
    for (double x : v)
        if (x != 0.0) return false;
    return true;
}

bool Goods::valid_amount() const {
    for (double x : v)
        if (!std::isfinite(x) || x < 0.0) return false;
    return true;
}

Goods& Goods::operator+=(const Goods& o) {
    for (std::size_t i = 0; i < N; ++i)
        v[i] += o.v[i];
    return *this;
}
Goods& Goods::operator-=(const Goods& o) {
    for (std::size_t i = 0; i < N; ++i)
        v[i] -= o.v[i];
    return *this;
}
Goods& Goods::operator*=(double k) {
    for (double& x : v)
        x *= k;
    return *this;
}

// 12.0 becomes 12 and 12.5 stays as it is. Below 9.0e15 a double still holds every whole number
// exactly and the cast fits.
static Var number(double x) {
    if (!std::isfinite(x)) return 0;
    // Whole amounts are written as integers, so files read the way they were meant.
    if (x == std::floor(x) && std::fabs(x) < 9.0e15) return static_cast<std::int64_t>(x);
    return x;
}

Var Goods::to_var_all() const {
    Var o = Var::object();
    for (std::size_t i = 0; i < N; ++i)
        o[std::string(kNames[i])] = number(v[i]);
    return o;
}

Var Goods::to_var_nonzero() const {
    Var o = Var::object();
    for (std::size_t i = 0; i < N; ++i)
        if (v[i] != 0.0) o[std::string(kNames[i])] = number(v[i]);
    return o;
}

// Anything but an object gives all zeros.
Goods Goods::from_var(const Var& v) {
    Goods g;
    load_value(g, v);
    return g;
}

Var save_value(const Goods& g) {
    return g.to_var_all();
}

// On false g is untouched; otherwise it is cleared first, so goods missing from the object end as
// 0. Negative amounts are taken as they are.
bool load_value(Goods& g, const Var& v) {
    if (!v.is_object()) return false;
    g = Goods{};
    for (std::size_t i = 0; i < Goods::N; ++i) {
        auto it = v.find(kNames[i]);
        if (it == v.end() || !it->is_number()) continue;
        const double d = it->get<double>();
        if (std::isfinite(d)) g.v[i] = d;
    }
    return true;
}

void write_value(PackWriter& w, const Goods& g) {
    // As number() above: whole amounts as integers.
    w.map(Goods::N);
    for (std::size_t i = 0; i < Goods::N; ++i) {
        w.str(kNames[i]);
        const double x = g.v[i];
        if (!std::isfinite(x))
            w.integer(0);
        else if (x == std::floor(x) && std::fabs(x) < 9.0e15)
            w.integer(static_cast<std::int64_t>(x));
        else
            w.real(x);
    }
}

bool read_value(PackReader& r, Goods& g) {
    const PackItem it = r.next();
    if (it.kind != PackItem::Map) {
        // The wrong item is still read past, so the reader stands at whatever follows it.
        r.skip(it);
        return false;
    }
    g = Goods{};
    // Stops at the first read error, so a false count in a cut-off pack does not keep the loop
    // going.
    for (std::size_t k = 0; k < it.n && !r.bad(); ++k) {
        const int i = Goods::index_of(r.key());
        const PackItem v = r.next();
        // Comes before the test for an unknown key, so that key's value is passed over too and the
        // next read starts at a key.
        r.skip(v);
        if (i < 0) continue;
        // A value that is no number sets 0, even over an earlier one: gold given as 5 and then as
        // text ends as 0.
        const double d = v.number() ? v.as_double() : 0.0; // a key given twice: the last counts
        g.v[static_cast<std::size_t>(i)] = std::isfinite(d) ? d : 0.0;
    }
    return true;
}

} // namespace zz
