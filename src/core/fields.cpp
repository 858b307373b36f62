/*
 * Turns loosely typed input into typed members, from a parsed Var through load_value and straight
 * from a MessagePack stream through read_value. Both return false on a value of the wrong kind and
 * leave the output as it was, so a default set beforehand survives. Whole numbers out of range are
 * clamped, not refused. The two families must keep the same rules, or one record would load
 * differently from each form.
 */
#include "core/fields.h"

#include "core/bounded.h"

#include <algorithm>

namespace zz {

// 2.5 gives 3 and -2.5 gives -3. NaN has no nearest whole number, so it alone is refused.
bool whole_from_number(double d, long long lo, long long hi, long long& out) {
    if (std::isnan(d)) return false;
    out = clamp_cast(std::round(d), lo, hi); // halves away from zero
    return true;
}

bool load_value(bool& out, const Var& v) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}

static bool load_whole(const Var& v, long long lo, long long hi, long long& out) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            // Compared as unsigned, because a value above the signed 64-bit maximum would turn
            // negative if cast first. For an int, 3000000000 gives 2147483647. The lower bound
            // needs no test while callers pass a negative one.
            out = u > static_cast<std::uint64_t>(hi) ? hi : static_cast<long long>(u);
        } else {
            out = std::clamp<long long>(v.get<std::int64_t>(), lo, hi);
        }
        return true;
    }
    if (v.is_number_float()) return whole_from_number(v.get<double>(), lo, hi, out);
    return false;
}

bool load_value(int& out, const Var& v) {
    long long x;
    if (!load_whole(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), x)) return false;
    out = static_cast<int>(x);
    return true;
}

bool load_value(std::int64_t& out, const Var& v) {
    long long x;
    // Kept within the range a double holds exactly, so a value survives JSON and back.
    constexpr long long lim = 9007199254740992LL;
    if (!load_whole(v, -lim, lim, x)) return false;
    out = x;
    return true;
}

bool load_value(double& out, const Var& v) {
    if (!v.is_number()) return false;
    // Whole numbers are accepted too.
    const double d = v.get<double>();
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}

bool load_value(std::string& out, const Var& v) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

bool load_value(Point& out, const Var& v) {
    if (!v.is_array() || v.size() != 2) return false;
    // Both coordinates go into locals first, so [3, "a"] leaves the point untouched instead of
    // half changed.
    double x, y;
    if (!load_value(x, v[0]) || !load_value(y, v[1])) return false;
    out = {x, y};
    return true;
}

// --- straight MessagePack: as the Var loads above, from the value's head -----------------------

namespace {

// The head of one value; a container that is not wanted is passed over whole.
PackItem scalar(PackReader& r) {
    PackItem it = r.next();
    // Skipping the contents leaves the reader at the next value, so a caller can refuse a
    // container and carry on. The head is still returned, and its kind fails the caller's test.
    if (it.container()) r.skip(it);
    return it;
}

bool read_whole(PackReader& r, long long lo, long long hi, long long& out) {
    const PackItem it = scalar(r);
    switch (it.kind) {
    case PackItem::Uint:
        out = it.u > static_cast<std::uint64_t>(hi) ? hi : static_cast<long long>(it.u);
        return true;
    case PackItem::Int:
        out = std::clamp<long long>(it.i, lo, hi);
        return true;
    case PackItem::Float:
        return whole_from_number(it.f, lo, hi, out);
    default:
        return false;
    }
}

} // namespace

bool read_value(PackReader& r, bool& out) {
    const PackItem it = scalar(r);
    if (it.kind != PackItem::Bool) return false;
    out = it.b;
    return true;
}

bool read_value(PackReader& r, int& out) {
    long long x;
    if (!read_whole(r, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), x)) return false;
    out = static_cast<int>(x);
    return true;
}

bool read_value(PackReader& r, std::int64_t& out) {
    long long x;
    // The same limit as in the Var load: 9007199254740993 becomes 9007199254740992 in both.
    constexpr long long lim = 9007199254740992LL;
    if (!read_whole(r, -lim, lim, x)) return false;
    out = x;
    return true;
}

bool read_value(PackReader& r, double& out) {
    const PackItem it = scalar(r);
    if (!it.number()) return false;
    const double d = it.as_double();
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}

bool read_value(PackReader& r, std::string& out) {
    const PackItem it = scalar(r);
    if (it.kind != PackItem::Str) return false;
    out.assign(it.s);
    return true;
}

bool read_value(PackReader& r, Point& out) {
    // The head is taken directly because scalar() would skip the two elements wanted here.
    const PackItem it = r.next();
    if (it.kind != PackItem::Array || it.n != 2) {
        r.skip(it);
        return false;
    }
    double x = 0, y = 0;
    const bool ok = read_value(r, x);
    // y is read before ok is tested, so a bad x still leaves the reader past the whole array.
    if (!read_value(r, y) || !ok) return false;
    out = {x, y};
    return true;
}

} // namespace zz
