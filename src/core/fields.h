#pragma once
// Field tables: one list of (key, member) per record drives save, load, views and dumps.
//
//   struct Cart { std::string owner; double t = 0.0; static const Fields<Cart>& fields(); };
//   const Fields<Cart>& Cart::fields() {
//       static const Fields<Cart> f{ZZ_FIELD(Cart, owner), ZZ_FIELD(Cart, t)};
//       return f;
//   }
//
// Loading is forgiving: a missing key keeps the member's default, a value of the wrong shape keeps
// the default too, unknown keys are ignored. A record may define `void normalize()`, called after
// every load, for clamps and cross-field repairs. Saving writes keys in table order; an empty
// std::optional is left out.
//
// The single-player save and the world file are written and read straight as MessagePack by
// write_value / read_value (PackWriter, PackReader), with no Var of the whole record between; they
// write the same values save_value makes. A type with only the Var pair is written through a small
// Var of its own.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ids.h"
#include "core/pack_reader.h"
#include "core/pack_writer.h"
#include "core/var.h"

namespace zz {

template <class T> struct Field {
    std::string_view key;
    void (*save)(const T&, Var& obj, std::string_view key);
    void (*load)(T&, const Var& value);
    void (*reset)(T&);                              // for optional members: clear when the key is absent
    bool (*has)(const T&) = nullptr;                // for optional members: whether a value is there to write
    void (*write)(const T&, PackWriter&) = nullptr; // the member's value
    void (*read)(T&, PackReader&) = nullptr;        // one whole value into the member
    void (*clear)(T&) = nullptr;                    // back to the record's default, for a key given twice
};
template <class T> using Fields = std::vector<Field<T>>;

template <class T>
concept Record = requires {
    T::fields();
};
template <class T>
concept Normalized = requires(T t) {
    t.normalize();
};

// --- value conversions -------------------------------------------------------------------------

// Rounds halves away from zero and clamps into the range of int; false for NaN.
bool whole_from_number(double d, long long lo, long long hi, long long& out);

inline Var save_value(bool b) {
    return b;
}
inline Var save_value(int i) {
    return i;
}
inline Var save_value(std::int64_t i) {
    return i;
}
inline Var save_value(double d) {
    return std::isfinite(d) ? Var(d) : Var(0.0);
}
inline Var save_value(const std::string& s) {
    return s;
}
inline Var save_value(const Point& p) {
    return Var::array({p[0], p[1]});
}
inline Var save_value(const Var& v) {
    return v;
}

bool load_value(bool& out, const Var& v);
bool load_value(int& out, const Var& v);
bool load_value(std::int64_t& out, const Var& v);
bool load_value(double& out, const Var& v);
bool load_value(std::string& out, const Var& v);
bool load_value(Point& out, const Var& v);
inline bool load_value(Var& out, const Var& v) {
    out = v;
    return true;
}

template <Record T> Var save_value(const T& rec);
template <Record T> bool load_value(T& rec, const Var& v);
template <class T> Var save_value(const std::vector<T>& xs);
template <class T> Var save_value(const IdMap<T>& m);
template <class T> Var save_value(const std::optional<T>& x);
template <class T> bool load_value(std::vector<T>& out, const Var& v);
template <class T> bool load_value(IdMap<T>& out, const Var& v);
template <class T> bool load_value(std::optional<T>& out, const Var& v);
template <class T> Var save_value(const std::unique_ptr<T>& p);
template <class T> bool load_value(std::unique_ptr<T>& out, const Var& v);

template <class T> Var save_value(const std::vector<T>& xs) {
    Var a = Var::array();
    for (const auto& x : xs)
        a.push_back(save_value(x));
    return a;
}
// Appends a key known to be new, without the linear search of an ordered object's insert.
inline void append_new_key(Var& obj, std::string k, Var&& v) {
    static_cast<Var::object_t::Container&>(obj.get_ref<Var::object_t&>())
        .emplace_back(std::move(k), std::move(v));
}

template <class T> Var save_value(const IdMap<T>& m) {
    Var o = Var::object();
    o.get_ref<Var::object_t&>().reserve(m.size());
    for (const auto& [k, x] : m)
        append_new_key(o, k, save_value(x));
    return o;
}
template <class T> Var save_value(const std::optional<T>& x) {
    return x ? save_value(*x) : Var();
}

// Elements of the wrong shape are dropped; the rest load.
template <class T> bool load_value(std::vector<T>& out, const Var& v) {
    if (!v.is_array()) return false;
    out.clear();
    for (const auto& e : v) {
        T x{};
        if (load_value(x, e)) out.push_back(std::move(x));
    }
    return true;
}
template <class T> bool load_value(IdMap<T>& out, const Var& v) {
    if (!v.is_object()) return false;
    out.clear();
    for (const auto& [k, e] : v.items()) {
        T x{};
        if (load_value(x, e)) out.insert_or_assign(k, std::move(x));
    }
    return true;
}
template <class T> bool load_value(std::optional<T>& out, const Var& v) {
    T x{};
    if (!load_value(x, v)) return false;
    out = std::move(x);
    return true;
}

// Owned records that must not move when their table grows.
template <class T> Var save_value(const std::unique_ptr<T>& p) {
    return p ? save_value(*p) : Var();
}
template <class T> bool load_value(std::unique_ptr<T>& out, const Var& v) {
    auto x = std::make_unique<T>();
    if (!load_value(*x, v)) return false;
    out = std::move(x);
    return true;
}

// --- records -----------------------------------------------------------------------------------

template <Record T> Var save_value(const T& rec) {
    Var o = Var::object();
    for (const auto& f : T::fields())
        f.save(rec, o, f.key);
    return o;
}

template <Record T> bool load_value(T& rec, const Var& v) {
    if (!v.is_object()) return false;
    for (const auto& f : T::fields()) {
        auto it = v.find(f.key);
        if (it != v.end())
            f.load(rec, *it);
        else if (f.reset)
            f.reset(rec);
    }
    if constexpr (Normalized<T>) rec.normalize();
    return true;
}

// A fresh record loaded from v (defaults where v says nothing).
template <Record T> T from_var(const Var& v) {
    T rec{};
    load_value(rec, v);
    return rec;
}
template <Record T> Var to_var(const T& rec) {
    return save_value(rec);
}

// --- straight MessagePack ----------------------------------------------------------------------
// Each read_value consumes exactly one whole value, and leaves `out` as load_value would from the
// same value (unchanged where load_value fails).

inline void write_value(PackWriter& w, bool b) {
    w.boolean(b);
}
inline void write_value(PackWriter& w, int i) {
    w.integer(i);
}
inline void write_value(PackWriter& w, std::int64_t i) {
    w.integer(i);
}
inline void write_value(PackWriter& w, double d) {
    w.real(std::isfinite(d) ? d : 0.0);
}
inline void write_value(PackWriter& w, const std::string& s) {
    w.str(s);
}
inline void write_value(PackWriter& w, const Point& p) {
    w.array(2);
    w.real(p[0]);
    w.real(p[1]);
}
inline void write_value(PackWriter& w, const Var& v) {
    w.value(v);
}

bool read_value(PackReader& r, bool& out);
bool read_value(PackReader& r, int& out);
bool read_value(PackReader& r, std::int64_t& out);
bool read_value(PackReader& r, double& out);
bool read_value(PackReader& r, std::string& out);
bool read_value(PackReader& r, Point& out);
inline bool read_value(PackReader& r, Var& out) {
    // An empty dictionary over one (a record's default) keeps the one it has.
    if (out.is_object() && out.empty() && r.peek() == PackItem::Map) {
        PackReader at = r;
        if (at.next().n == 0) {
            r = at;
            return true;
        }
    }
    out = r.var();
    return true;
}

// Types with only the Var pair.
template <class T> void write_value(PackWriter& w, const T& x) {
    w.value(save_value(x));
}
template <class T> bool read_value(PackReader& r, T& out) {
    const Var v = r.var();
    return load_value(out, v);
}

template <Record T> void write_value(PackWriter& w, const T& rec);
template <Record T> bool read_value(PackReader& r, T& rec);
template <class T> void write_value(PackWriter& w, const std::vector<T>& xs);
template <class T> void write_value(PackWriter& w, const IdMap<T>& m);
template <class T> void write_value(PackWriter& w, const std::optional<T>& x);
template <class T> void write_value(PackWriter& w, const std::unique_ptr<T>& p);
template <class T> bool read_value(PackReader& r, std::vector<T>& out);
template <class T> bool read_value(PackReader& r, IdMap<T>& out);
template <class T> bool read_value(PackReader& r, std::optional<T>& out);
template <class T> bool read_value(PackReader& r, std::unique_ptr<T>& out);

template <class T> void write_value(PackWriter& w, const std::vector<T>& xs) {
    w.array(xs.size());
    for (const auto& x : xs)
        write_value(w, x);
}
template <class T> void write_value(PackWriter& w, const IdMap<T>& m) {
    w.map(m.size());
    for (const auto& [k, x] : m) {
        w.str(k);
        write_value(w, x);
    }
}
template <class T> void write_value(PackWriter& w, const std::optional<T>& x) {
    if (x)
        write_value(w, *x);
    else
        w.nil();
}
template <class T> void write_value(PackWriter& w, const std::unique_ptr<T>& p) {
    if (p)
        write_value(w, *p);
    else
        w.nil();
}

// Each entry is read in its place: a record is made once, never moved.
template <class T> bool read_value(PackReader& r, std::vector<T>& out) {
    const PackItem it = r.next();
    if (it.kind != PackItem::Array) {
        r.skip(it);
        return false;
    }
    out.clear();
    out.reserve(it.n);
    for (std::size_t k = 0; k < it.n && !r.bad(); ++k)
        if (!read_value(r, out.emplace_back())) out.pop_back();
    return true;
}
template <class T> bool read_value(PackReader& r, IdMap<T>& out) {
    const PackItem it = r.next();
    if (it.kind != PackItem::Map) {
        r.skip(it);
        return false;
    }
    out.clear();
    if (it.n > 0) out.reserve(it.n);
    for (std::size_t k = 0; k < it.n && !r.bad(); ++k) {
        const std::string_view key = r.key();
        auto [at, fresh] = out.try_emplace(std::string(key));
        if (!fresh) at.value() = T{}; // a repeated key: the last one counts
        if (!read_value(r, at.value())) out.erase(at);
    }
    return true;
}
template <class T> bool read_value(PackReader& r, std::optional<T>& out) {
    T x{};
    if (!read_value(r, x)) return false;
    out = std::move(x);
    return true;
}
template <class T> bool read_value(PackReader& r, std::unique_ptr<T>& out) {
    auto x = std::make_unique<T>();
    if (!read_value(r, *x)) return false;
    out = std::move(x);
    return true;
}

template <Record T> void write_value(PackWriter& w, const T& rec) {
    const auto& fs = T::fields();
    std::size_t n = 0;
    for (const auto& f : fs)
        n += !f.has || f.has(rec);
    w.map(n);
    for (const auto& f : fs) {
        if (f.has && !f.has(rec)) continue;
        w.str(f.key);
        f.write(rec, w);
    }
}

namespace detail {
// Which fields of a record one load has met.
class SeenFields {
public:
    explicit SeenFields(std::size_t n) : heap_(n > 64 * kWords ? n : 0) {}
    bool test_and_set(std::size_t i) {
        if (!heap_.empty()) {
            const bool was = heap_[i];
            heap_[i] = true;
            return was;
        }
        const std::uint64_t bit = std::uint64_t(1) << (i % 64);
        const bool was = bits_[i / 64] & bit;
        bits_[i / 64] |= bit;
        return was;
    }
    bool test(std::size_t i) const { return heap_.empty() ? (bits_[i / 64] >> (i % 64)) & 1 : heap_[i]; }

private:
    static constexpr std::size_t kWords = 2;
    std::array<std::uint64_t, kWords> bits_{};
    std::vector<bool> heap_;
};
} // namespace detail

template <Record T> bool read_value(PackReader& r, T& rec) {
    const PackItem it = r.next();
    if (it.kind != PackItem::Map) {
        r.skip(it);
        return false;
    }
    const auto& fs = T::fields();
    detail::SeenFields seen(fs.size());
    std::size_t hint = 0; // saves write the keys in table order
    for (std::size_t k = 0; k < it.n && !r.bad(); ++k) {
        const std::string_view key = r.key();
        std::size_t at = hint < fs.size() && fs[hint].key == key ? hint : fs.size();
        for (std::size_t i = 0; at == fs.size() && i < fs.size(); ++i)
            if (fs[i].key == key) at = i;
        if (at == fs.size()) {
            r.skip();
            continue;
        }
        hint = at + 1;
        if (seen.test_and_set(at)) fs[at].clear(rec);
        fs[at].read(rec, r);
    }
    for (std::size_t i = 0; i < fs.size(); ++i)
        if (fs[i].reset && !seen.test(i)) fs[i].reset(rec);
    if constexpr (Normalized<T>) rec.normalize();
    return true;
}

namespace detail {
template <class C, class V> C class_of(V C::*);
template <class C, class V> V value_of(V C::*);
template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
} // namespace detail

// A field of record C for member M, which may be a member of a base of C: a derived record lists
// its base's keys flat beside its own.
template <class C, auto M> Field<C> field_in(std::string_view key) {
    using V = decltype(detail::value_of(M));
    Field<C> f{key,
               [](const C& r, Var& o, std::string_view k) {
                   if constexpr (detail::is_optional<V>::value) {
                       if (!(r.*M)) return;
                   }
                   // The record's object is fresh and its table's keys are distinct.
                   append_new_key(o, std::string(k), save_value(r.*M));
               },
               [](C& r, const Var& v) { load_value(r.*M, v); },
               nullptr,
               nullptr,
               [](const C& r, PackWriter& w) { write_value(w, r.*M); },
               [](C& r, PackReader& rd) { read_value(rd, r.*M); },
               [](C& r) {
                   static const C fresh{};
                   if constexpr (std::is_copy_assignable_v<V>)
                       r.*M = fresh.*M;
                   else
                       r.*M = V{};
               }};
    if constexpr (detail::is_optional<V>::value) {
        f.reset = [](C& r) { (r.*M).reset(); };
        f.has = [](const C& r) { return (r.*M).has_value(); };
    }
    return f;
}

template <auto M> auto field(std::string_view key) {
    return field_in<decltype(detail::class_of(M)), M>(key);
}

} // namespace zz

// A member saved under its own name; ZZ_FIELD_AS for a member whose key differs (C++ keywords).
#define ZZ_FIELD(Type, member) ::zz::field<&Type::member>(#member)
#define ZZ_FIELD_AS(Type, member, key) ::zz::field<&Type::member>(key)
