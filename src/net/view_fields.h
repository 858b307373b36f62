#pragma once
// The views' access to the records' field tables by key, and hashes over some or all of a typed
// record's fields written straight as MessagePack, with no value of the record built between.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/fields.h"
#include "net/view_hash.h"

namespace zz {

// The hash the views keep of a typed record's fields to see whether it changed since it was last
// sent: it never leaves the server, so it reads eight bytes a step (a multiply and a shift each,
// several times faster than the shared content hash's byte at a time on records of kilobytes).
inline std::uint64_t change_hash_bytes(std::span<const std::uint8_t> b) {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = K ^ (b.size() * 0xC2B2AE3D27D4EB4Full);
    std::size_t i = 0;
    const auto step = [&h](std::uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    for (; i + 8 <= b.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, b.data() + i, 8);
        step(w);
    }
    if (i < b.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, b.data() + i, b.size() - i);
        step(w ^ K);
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

// The writer of the hashes below, one for the thread, its buffer kept from hash to hash: a hash is
// taken many times in every view, and a fresh buffer each time costs an allocation and a clearing.
inline PackWriter& hash_writer() {
    thread_local PackWriter w(4096);
    w.rewind();
    return w;
}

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
    PackWriter& w = hash_writer();
    for (const std::string_view k : keys)
        write_field(w, rec, k, view_field<T>(k));
    return change_hash_bytes(w.written());
}
template <class T> std::uint64_t hash_keys(const T& rec, std::initializer_list<std::string_view> keys) {
    return hash_keys<T, std::initializer_list<std::string_view>>(rec, keys);
}

// The fields of a list of keys found once, for the hashes taken on every view.
template <class T> using FieldList = std::vector<std::pair<std::string_view, const Field<T>*>>;
template <class T, class Keys> FieldList<T> field_list(const Keys& keys) {
    FieldList<T> out;
    for (const std::string_view k : keys)
        out.emplace_back(k, view_field<T>(k));
    return out;
}
template <class T> FieldList<T> field_list(std::initializer_list<std::string_view> keys) {
    return field_list<T, std::initializer_list<std::string_view>>(keys);
}
template <class T> std::uint64_t hash_list(const T& rec, const FieldList<T>& fields) {
    PackWriter& w = hash_writer();
    for (const auto& [k, f] : fields)
        write_field(w, rec, k, f);
    return change_hash_bytes(w.written());
}

// Every field for which keep(key) holds, in table order.
template <class T, class Pred> std::uint64_t hash_fields(const T& rec, Pred keep) {
    PackWriter& w = hash_writer();
    for (const auto& f : T::fields())
        if (keep(f.key)) write_field(w, rec, f.key, &f);
    return change_hash_bytes(w.written());
}

} // namespace zz
