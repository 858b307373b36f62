#pragma once
// PackWriter: MessagePack written value by value, straight from the records, in the same encoding
// nlohmann's to_msgpack gives a Var of the same values (smallest integer form, a float where it
// holds the number exactly), so a file written either way reads back alike. The save and the world
// file are both written with it into one buffer, which is then compressed whole.
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "core/var.h"

namespace zz {

class PackWriter {
public:
    // Receives the bytes in pieces; false stops the writing.
    using Sink = std::function<bool(std::span<const std::uint8_t>)>;

    // All the bytes in one buffer.
    explicit PackWriter(std::size_t reserve = 0) { b_.resize(reserve); }
    // The bytes handed to sink whenever some `chunk` of them have gathered, so that a large file is
    // never held whole and the buffer stays in the cache; flush() hands on the rest.
    PackWriter(Sink sink, std::size_t chunk) : sink_(std::move(sink)), spill_at_(chunk) {
        b_.resize(chunk + (64u << 10));
    }

    void nil() { put(0xc0); }
    void boolean(bool v) { put(v ? 0xc3 : 0xc2); }
    void integer(std::int64_t v) {
        if (v >= 0 && v < 128)
            put(static_cast<std::uint8_t>(v));
        else
            int_long(v);
    }
    void unsigned_integer(std::uint64_t v) {
        if (v < 128)
            put(static_cast<std::uint8_t>(v));
        else
            uint_long(v);
    }
    // Non-finite numbers are written as they are; the records' writers turn them into 0 first.
    void real(double v);
    void str(std::string_view s) {
        const std::size_t n = s.size();
        if (n > 31) return str_long(s);
        std::uint8_t* p = room(n + 1);
        *p = static_cast<std::uint8_t>(0xa0 | n);
        copy_short(p + 1, s.data(), n);
        n_ += n + 1;
        spill();
    }
    // Headers of containers: exactly n values (n keys and values for a map) must follow.
    void array(std::size_t n) {
        if (n <= 15)
            put(static_cast<std::uint8_t>(0x90 | n));
        else
            n <= 0xffff ? head(0xdc, static_cast<std::uint16_t>(n))
                        : head(0xdd, static_cast<std::uint32_t>(n));
    }
    void map(std::size_t n) {
        if (n <= 15)
            put(static_cast<std::uint8_t>(0x80 | n));
        else
            n <= 0xffff ? head(0xde, static_cast<std::uint16_t>(n))
                        : head(0xdf, static_cast<std::uint32_t>(n));
    }
    void binary(const Var::binary_t& b);
    // Any value of open shape, as to_msgpack writes it.
    void value(const Var& v);
    // A value already written as MessagePack, copied as it stands.
    void packed(std::span<const std::uint8_t> b) {
        raw(b.data(), b.size());
        spill();
    }

    // The bytes written (those not yet handed to a sink); writing on after this is not allowed.
    std::vector<std::uint8_t>& bytes() {
        b_.resize(n_);
        return b_;
    }
    // What is written so far, the writer left open; rewind() starts again in the same buffer, so
    // that one writer serves many short writings.
    std::span<const std::uint8_t> written() const { return {b_.data(), n_}; }
    void rewind() { n_ = 0; }
    // Hands what has gathered to the sink; false once the sink has refused.
    bool flush();
    bool ok() const { return ok_; }

private:
    // Room for n more bytes at the end of what is written.
    std::uint8_t* room(std::size_t n) {
        if (b_.size() - n_ < n) [[unlikely]]
            grow(n);
        return b_.data() + n_;
    }
    void put(std::uint8_t c) {
        *room(1) = c;
        ++n_;
    }
    // Up to 31 bytes, copied in place rather than by a call: most keys and ids are that short.
    static void copy_short(std::uint8_t* to, const char* from, std::size_t n) {
        if (n >= 16) {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        } else if (n >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else {
            for (std::size_t k = 0; k < n; ++k)
                to[k] = static_cast<std::uint8_t>(from[k]);
        }
    }
    void raw(const void* p, std::size_t n) {
        if (n) std::memcpy(room(n), p, n);
        n_ += n;
    }
    void spill() {
        if (n_ >= spill_at_) flush();
    }
    void grow(std::size_t n);
    void int_long(std::int64_t v);
    void uint_long(std::uint64_t v);
    void str_long(std::string_view s);
    // A head byte and a big-endian U, appended at once.
    template <class U> void head(std::uint8_t c, U v) {
        std::uint8_t* h = room(1 + sizeof(U));
        h[0] = c;
        for (std::size_t k = 0; k < sizeof(U); ++k)
            h[1 + k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * (sizeof(U) - 1 - k)));
        n_ += 1 + sizeof(U);
    }
    std::vector<std::uint8_t> b_; // written up to n_, room after it
    std::size_t n_ = 0;
    Sink sink_;
    std::size_t spill_at_ = SIZE_MAX; // with a sink: the size at which the bytes are handed on
    bool ok_ = true;
};

} // namespace zz
