/*
 * Writes the longer MessagePack forms and whole Var trees, picking the shortest form for each
 * integer and length. The inline methods in the header deal with the short cases and call in here
 * for the rest. Bytes gather in one buffer, and with a sink they are handed on once enough have
 * gathered. That is checked after texts, floats, binaries and packed values but not after integers
 * or container heads, so a final flush() is needed.
 */
#include "core/pack_writer.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace zz {

bool PackWriter::flush() {
    if (!sink_) return ok_;
    // Once the sink has refused it is not called again; later bytes are dropped here, so the
    // buffer does not pile up.
    if (ok_ && n_ > 0) ok_ = sink_(std::span<const std::uint8_t>(b_.data(), n_));
    n_ = 0;
    return ok_;
}

void PackWriter::grow(std::size_t n) {
    // Doubling keeps repeated appends cheap, and the second term ensures that n bytes fit even in
    // an empty buffer.
    b_.resize(std::max(2 * b_.size(), n_ + n + 4096));
}

// Takes the first form that fits: 300 is too large for one byte and becomes cd 01 2c.
void PackWriter::uint_long(std::uint64_t v) {
    if (v < 128) {
        put(static_cast<std::uint8_t>(v));
    } else if (v <= 0xff) {
        head(0xcc, static_cast<std::uint8_t>(v));
    } else if (v <= 0xffff) {
        head(0xcd, static_cast<std::uint16_t>(v));
    } else if (v <= 0xffffffffu) {
        head(0xce, static_cast<std::uint32_t>(v));
    } else {
        head(0xcf, v);
    }
}

void PackWriter::int_long(std::int64_t v) {
    // Non-negative numbers use the unsigned forms, so 5 is written alike from either integer type.
    if (v >= 0) return uint_long(static_cast<std::uint64_t>(v));
    if (v >= -32) {
        // The byte is its own head: -1 becomes ff and -32 becomes e0.
        put(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)));
    } else if (v >= std::numeric_limits<std::int8_t>::min()) {
        head(0xd0, static_cast<std::uint8_t>(static_cast<std::int8_t>(v)));
    } else if (v >= std::numeric_limits<std::int16_t>::min()) {
        head(0xd1, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    } else if (v >= std::numeric_limits<std::int32_t>::min()) {
        head(0xd2, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
    } else {
        head(0xd3, static_cast<std::uint64_t>(v));
    }
}

// The range is tested before the cast to float, which is undefined for values beyond it. 0.5 takes
// five bytes, 0.1 takes nine, and infinities stay doubles.
void PackWriter::real(double v) {
    // A float32 when it holds the number exactly (NaN never compares equal, so it stays a double).
    if (v >= static_cast<double>(std::numeric_limits<float>::lowest()) &&
        v <= static_cast<double>(std::numeric_limits<float>::max()) &&
        static_cast<double>(static_cast<float>(v)) == v) {
        head(0xca, std::bit_cast<std::uint32_t>(static_cast<float>(v)));
    } else {
        head(0xcb, std::bit_cast<std::uint64_t>(v));
    }
    spill();
}

void PackWriter::str_long(std::string_view s) {
    const std::size_t n = s.size();
    if (n <= 0xff) {
        head(0xd9, static_cast<std::uint8_t>(n));
    } else if (n <= 0xffff) {
        head(0xda, static_cast<std::uint16_t>(n));
    } else {
        head(0xdb, static_cast<std::uint32_t>(n));
    }
    raw(s.data(), n);
    spill();
}

void PackWriter::binary(const Var::binary_t& b) {
    const std::size_t n = b.size();
    const bool ext = b.has_subtype();
    if (n <= 0xff) {
        // These five sizes have heads of their own that imply the length, so no length byte is
        // written.
        if (ext && (n == 1 || n == 2 || n == 4 || n == 8 || n == 16)) {
            put(n == 1 ? 0xd4 : n == 2 ? 0xd5 : n == 4 ? 0xd6 : n == 8 ? 0xd7 : 0xd8);
        } else {
            head<std::uint8_t>(ext ? 0xc7 : 0xc4, static_cast<std::uint8_t>(n));
        }
    } else if (n <= 0xffff) {
        head<std::uint16_t>(ext ? 0xc8 : 0xc5, static_cast<std::uint16_t>(n));
    } else {
        head<std::uint32_t>(ext ? 0xc9 : 0xc6, static_cast<std::uint32_t>(n));
    }
    // The type byte stands between the length and the data, where the reader's ext() expects it.
    if (ext) put(static_cast<std::uint8_t>(static_cast<std::int8_t>(b.subtype())));
    raw(b.data(), b.size());
    spill();
}

void PackWriter::value(const Var& v) {
    switch (v.type()) {
    case Var::value_t::null:
    case Var::value_t::discarded:
        nil();
        break;
    case Var::value_t::boolean:
        boolean(v.get<bool>());
        break;
    case Var::value_t::number_integer:
        integer(v.get<std::int64_t>());
        break;
    case Var::value_t::number_unsigned:
        unsigned_integer(v.get<std::uint64_t>());
        break;
    case Var::value_t::number_float:
        real(v.get<double>());
        break;
    case Var::value_t::string:
        str(v.get_ref<const std::string&>());
        break;
    case Var::value_t::binary:
        binary(v.get_binary());
        break;
    case Var::value_t::array:
        // The head promises exactly as many values as the loop then writes; nested ones recurse.
        array(v.size());
        for (const auto& e : v)
            value(e);
        break;
    case Var::value_t::object:
        map(v.size());
        for (const auto& [k, e] : v.items()) {
            str(k);
            value(e);
        }
        break;
    }
}

} // namespace zz
