#include "core/units.h"

#include <algorithm>

#include "core/fields.h"

namespace zz {

namespace {
// The largest count of one kind a file may give: far above any host play raises, and so low that
// sums over every host of the map stay well inside an int.
constexpr int LOADED_MAX = 100000;
} // namespace

Units::Units(std::initializer_list<Entry> init) {
    for (const auto& [k, n] : init)
        add(k, n);
}

int Units::get(std::string_view kind) const {
    for (const auto& [k, n] : e_)
        if (k == kind) return n;
    return 0;
}

void Units::set(std::string_view kind, int n) {
    for (auto it = e_.begin(); it != e_.end(); ++it) {
        if (it->first != kind) continue;
        if (n > 0)
            it->second = n;
        else
            e_.erase(it);
        return;
    }
    if (n > 0) e_.emplace_back(std::string(kind), n);
}

void Units::add(std::string_view kind, int n) {
    const long long sum = static_cast<long long>(get(kind)) + n;
    set(kind,
        sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum));
}

void Units::add(const Units& o) {
    for (const auto& [k, n] : o)
        add(k, n);
}

int Units::total() const {
    long long t = 0;
    for (const auto& [k, n] : e_)
        t += n;
    return t > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(t);
}

Var save_value(const Units& u) {
    Var o = Var::object();
    for (const auto& [k, n] : u)
        o[k] = n;
    return o;
}

bool load_value(Units& u, const Var& v) {
    if (!v.is_object()) return false;
    u.clear();
    for (const auto& [k, e] : v.items()) {
        int n = 0;
        if (!e.is_boolean() && load_value(n, e) && n > 0) u.add(k, std::min(n, LOADED_MAX));
    }
    return true;
}

void write_value(PackWriter& w, const Units& u) {
    w.map(u.size());
    for (const auto& [k, n] : u) {
        w.str(k);
        w.integer(n);
    }
}

bool read_value(PackReader& r, Units& u) {
    const PackItem it = r.next();
    if (it.kind != PackItem::Map) {
        r.skip(it);
        return false;
    }
    u.clear();
    for (std::size_t k = 0; k < it.n && !r.bad(); ++k) {
        const std::string_view kind = r.key();
        int n = 0;
        // A kind given twice: the last counts, as the value loader sees it.
        u.set(kind, read_value(r, n) ? std::min(n, LOADED_MAX) : 0);
    }
    return true;
}

} // namespace zz
