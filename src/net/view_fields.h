#pragma once
// The views' access to the records' field tables by key, and hashes over some or all of a typed
// record's fields written straight as MessagePack, with no value of the record built between.
#include <string_view>
#include <unordered_map>

#include "core/fields.h"
#include "net/view_hash.h"

namespace zz {

// The field of record T saved under key, or null.
template <class T> const Field<T>* view_field(std::string_view key) {
    static const auto by_key = [] {
        std::unordered_map<std::string_view, const Field<T>*> m;
        for (const auto& f : T::fields())
            m.emplace(f.key, &f);
        return m;
    }();
    const auto it = by_key.find(key);
    return it == by_key.end() ? nullptr : it->second;
}

// Writes one field under its key; an absent one, or a key the record lacks, as null.
template <class T> void write_field(PackWriter& w, const T& rec, std::string_view key, const Field<T>* f) {
    w.str(key);
    if (!f || (f->has && !f->has(rec)))
        w.nil();
    else
        f->write(rec, w);
}

template <class T, class Keys> std::uint64_t hash_keys(const T& rec, const Keys& keys) {
    PackWriter w(1024);
    for (const std::string_view k : keys)
        write_field(w, rec, k, view_field<T>(k));
    return view_hash_bytes(w.bytes());
}
template <class T> std::uint64_t hash_keys(const T& rec, std::initializer_list<std::string_view> keys) {
    return hash_keys<T, std::initializer_list<std::string_view>>(rec, keys);
}

// Every field for which keep(key) holds, in table order.
template <class T, class Pred> std::uint64_t hash_fields(const T& rec, Pred keep) {
    PackWriter w(4096);
    for (const auto& f : T::fields())
        if (keep(f.key)) write_field(w, rec, f.key, &f);
    return view_hash_bytes(w.bytes());
}

} // namespace zz
