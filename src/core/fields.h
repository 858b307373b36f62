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
// std::optional is left out. Large files are written with pack_value, which writes the same values
// as save_value straight into a Packer; a type with a save_value of its own is packed through it
// (a container type with its own save_value needs a pack_value of its own too).
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ids.h"
#include "core/packer.h"
#include "core/var.h"

namespace zz {

template <class T> struct Field {
    std::string_view key;
    void (*save)(const T&, Var& obj, std::string_view key);
    void (*load)(T&, const Var& value);
    void (*reset)(T&); // for optional members: clear when the key is absent
    // Writes the member's value straight to a packer; without it the field is packed through save.
    void (*pack)(const T&, Packer&) = nullptr;
    bool (*has)(const T&) = nullptr; // for optional members: whether a value is there to write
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
inline void append_new_key(Var& obj, const std::string& k, Var&& v) {
    static_cast<Var::object_t::Container&>(obj.get_ref<Var::object_t&>()).emplace_back(k, std::move(v));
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

// --- packing: the values save_value makes, written straight to a Packer -------------------------

inline void pack_value(Packer& p, bool b) {
    p.boolean(b);
}
inline void pack_value(Packer& p, int i) {
    p.integer(i);
}
inline void pack_value(Packer& p, std::int64_t i) {
    p.integer(i);
}
inline void pack_value(Packer& p, double d) {
    p.real(d);
}
inline void pack_value(Packer& p, const std::string& s) {
    p.text(s);
}
inline void pack_value(Packer& p, const Point& pt) {
    p.array(2);
    p.real(pt[0]);
    p.real(pt[1]);
}
inline void pack_value(Packer& p, const Var& v) {
    p.value(v);
}
template <Record T> void pack_value(Packer& p, const T& rec);
template <class T> void pack_value(Packer& p, const std::vector<T>& xs);
template <class T> void pack_value(Packer& p, const IdMap<T>& m);
template <class T> void pack_value(Packer& p, const std::optional<T>& x);
template <class T> void pack_value(Packer& p, const std::unique_ptr<T>& x);
// Any other type through its own save_value.
template <class T> void pack_value(Packer& p, const T& x) {
    p.value(save_value(x));
}

template <class T> void pack_value(Packer& p, const std::vector<T>& xs) {
    p.array(xs.size());
    for (const auto& x : xs)
        pack_value(p, x);
}
template <class T> void pack_value(Packer& p, const IdMap<T>& m) {
    p.map(m.size());
    for (const auto& [k, x] : m) {
        p.text(k);
        pack_value(p, x);
    }
}
template <class T> void pack_value(Packer& p, const std::optional<T>& x) {
    if (x)
        pack_value(p, *x);
    else
        p.nil();
}
template <class T> void pack_value(Packer& p, const std::unique_ptr<T>& x) {
    if (x)
        pack_value(p, *x);
    else
        p.nil();
}

// A record's entries made ready to pack: how many there are, and the values of fields that have
// no packer of their own, saved first.
template <Record T> struct PackedFields {
    const T& rec;
    Var rest;
    std::size_t n = 0;
};
template <Record T> PackedFields<T> pack_prepare(const T& rec) {
    PackedFields<T> pf{rec, Var::object(), 0};
    for (const auto& f : T::fields()) {
        if (f.pack)
            pf.n += !f.has || f.has(rec);
        else
            f.save(rec, pf.rest, f.key);
    }
    pf.n += pf.rest.size();
    return pf;
}
// The entries alone, in table order; the caller writes the dictionary's header.
template <Record T> void pack_entries(Packer& p, const PackedFields<T>& pf) {
    for (const auto& f : T::fields()) {
        if (f.pack) {
            if (f.has && !f.has(pf.rec)) continue;
            p.text(f.key);
            f.pack(pf.rec, p);
        } else if (auto it = pf.rest.find(f.key); it != pf.rest.end()) {
            p.text(f.key);
            p.value(*it);
        }
    }
}
template <Record T> void pack_value(Packer& p, const T& rec) {
    const PackedFields<T> pf = pack_prepare(rec);
    p.map(pf.n);
    pack_entries(p, pf);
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
                   o[std::string(k)] = save_value(r.*M);
               },
               [](C& r, const Var& v) { load_value(r.*M, v); }, nullptr,
               [](const C& r, Packer& p) { pack_value(p, r.*M); }};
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
