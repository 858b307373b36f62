#pragma once
// PackReader: MessagePack read value by value, straight into the records, over bytes that
// check_msgpack (core/safe_parse.h) has passed. Values of open shape become Var as the safe parser
// builds them (the last of a repeated key wins, in the place of the first).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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
    PackItem next();
    // The kind of the next value, without reading it.
    PackItem::Kind peek() const;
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
    bool need(std::size_t n);
    template <class U> U be();

    std::span<const std::uint8_t> b_;
    std::size_t p_ = 0;
    bool bad_ = false;
};

} // namespace zz
