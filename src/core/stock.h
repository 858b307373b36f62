#pragma once
// Stock: goods held in a store (a settlement's stores, a faction's treasury or pool). Anyone may
// read it; only the goods operations of Game change it, through Purse, so that caps, the split
// between treasury, settlements and pool, and the refusal of negative amounts always hold.
#include <string_view>

#include "core/goods.h"
#include "core/var.h"

namespace zz {

class Stock {
public:
    Stock() = default;
    // A record's first stores, as a constructor of the rules makes them.
    explicit Stock(const Goods& g) : g_(g) {}

    double get(std::string_view good) const { return g_.get(good); }
    double operator[](std::size_t i) const { return g_[i]; }
    double gold() const { return g_.gold(); }
    const Goods& goods() const { return g_; }
    bool empty() const { return g_.empty(); }
    bool operator==(const Stock&) const = default;

private:
    friend class Purse;
    Goods g_;
};

// The goods operations' own door into a Stock. Nothing else should use it.
class Purse {
public:
    static Goods& of(Stock& s) { return s.g_; }
};

inline Var save_value(const Stock& s) {
    return save_value(s.goods());
}
inline bool load_value(Stock& s, const Var& v) {
    return load_value(Purse::of(s), v);
}
inline void write_value(PackWriter& w, const Stock& s) {
    write_value(w, s.goods());
}
inline bool read_value(PackReader& r, Stock& s) {
    return read_value(r, Purse::of(s));
}

} // namespace zz
