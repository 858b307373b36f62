#pragma once
// PackReader: MessagePack read value by value, straight into the records, over bytes that
// check_msgpack (core/safe_parse.h) has passed. Values of open shape become Var as the safe parser
// builds them (the last of a repeated key wins, in the place of the first).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>

#include "core/var.h"

namespace zz {

// The head of one value: a scalar whole, or a container's count of entries still to read.
struct PackItem {
    enum Kind : std::uint8_t { Nil, Bool, Uint, Int, Float, Str, Bin, Array, Map, Bad };
    Kind kind = Bad;
    bool b = false;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;
    std::string_view s;  // a string's bytes, or a binary value's
    std::size_t n = 0;   // entries of an array or map
    bool is_ext = false; // an extension value, of subtype ext; else plain binary
    std::uint8_t ext = 0;
    bool number() const { return kind == Uint || kind == Int || kind == Float; }
    bool container() const { return kind == Array || kind == Map; }
    double as_double() const {
        return kind == Float ? f : kind == Uint ? static_cast<double>(u) : static_cast<double>(i);
    }
};

class PackReader {
public:
    PackReader() = default;
    explicit PackReader(std::span<const std::uint8_t> bytes, std::size_t at = 0) : b_(bytes), p_(at) {}

    // The next value's head. A container's entries follow it: read them, or skip(item).
    PackItem next() {
        // The heads that hold their value or count in the first byte, texts and floats, here.
        if (!bad_ && p_ < b_.size()) {
            const std::uint8_t c = b_[p_];
            PackItem it;
            if (c <= 0x7f) {
                it.kind = PackItem::Uint;
                it.u = c;
                ++p_;
                return it;
            }
            if (c <= 0x9f) {
                it.kind = c <= 0x8f ? PackItem::Map : PackItem::Array;
                it.n = c & 0x0f;
                ++p_;
                return it;
            }
            if (c <= 0xbf && b_.size() - p_ > std::size_t(c & 0x1f)) {
                it.kind = PackItem::Str;
                it.s = std::string_view(reinterpret_cast<const char*>(b_.data() + p_ + 1), c & 0x1f);
                p_ += 1 + (c & 0x1f);
                return it;
            }
            if (c == 0xd9 && b_.size() - p_ >= 2 && b_.size() - p_ - 2 >= b_[p_ + 1]) {
                it.kind = PackItem::Str;
                it.s = std::string_view(reinterpret_cast<const char*>(b_.data() + p_ + 2), b_[p_ + 1]);
                p_ += 2 + b_[p_ + 1];
                return it;
            }
            if ((c == 0xca || c == 0xcb) && b_.size() - p_ > (c == 0xca ? 4u : 8u)) {
                it.kind = PackItem::Float;
                it.f = c == 0xca ? double(std::bit_cast<float>(load_be<std::uint32_t>(p_ + 1)))
                                 : std::bit_cast<double>(load_be<std::uint64_t>(p_ + 1));
                p_ += c == 0xca ? 5 : 9;
                return it;
            }
        }
        return next_long();
    }
    // The kind of the next value, without reading it.
    PackItem::Kind peek() const {
        if (bad_ || p_ >= b_.size()) return PackItem::Bad;
        const std::uint8_t c = b_[p_];
        return c <= 0x7f   ? PackItem::Uint
               : c <= 0x8f ? PackItem::Map
               : c <= 0x9f ? PackItem::Array
               : c <= 0xbf ? PackItem::Str
                           : kind_of(c);
    }
    // Skips the entries of a container whose head was just read (nothing for a scalar).
    void skip(const PackItem& item);
    // Skips one whole value.
    void skip() { skip(next()); }
    // The key of a map's next entry; empty and bad() when it is not a string.
    std::string_view key();
    // The rest of the value whose head was just read, as a Var; one whole value for var().
    Var var(const PackItem& item);
    Var var() { return var(next()); }

    std::size_t pos() const { return p_; }
    // Set when the bytes ended early or held something check_msgpack refuses.
    bool bad() const { return bad_; }

private:
    template <class U> U load_be(std::size_t at) const {
        U v;
        std::memcpy(&v, b_.data() + at, sizeof v);
        if constexpr (std::endian::native == std::endian::little) {
            if constexpr (sizeof(U) == 4)
                v = __builtin_bswap32(v);
            else
                v = __builtin_bswap64(v);
        }
        return v;
    }
    PackItem next_long();
    static PackItem::Kind kind_of(std::uint8_t head);
    bool need(std::size_t n);
    template <class U> U be();

    std::span<const std::uint8_t> b_;
    std::size_t p_ = 0;
    bool bad_ = false;
};

// Where a map's key stands among the entries read so far, for maps whose repeated keys keep the
// last value in the place of the first: an entry's index, or the list's size for a new key. A small
// map is searched; a large one keeps an index (by views of the source bytes, which stay put), so
// that it reads in linear time.
class KeySlots {
public:
    explicit KeySlots(std::size_t n) : small_(n <= 16) {}
    template <class Entries> std::size_t at(const Entries& entries, std::string_view key) {
        if (small_) {
            std::size_t at = entries.size();
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].first == key) at = i;
            return at;
        }
        return index_.try_emplace(key, entries.size()).first->second;
    }

private:
    bool small_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

} // namespace zz
