#pragma once
// PackWriter: MessagePack written value by value, straight from the records, in the same encoding
// nlohmann's to_msgpack gives a Var of the same values (smallest integer form, a float where it
// holds the number exactly), so a file written either way reads back alike. The save and the world
// file are both written with it into one buffer, which is then compressed whole.
#include <cstdint>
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
    explicit PackWriter(std::size_t reserve = 0) { b_.reserve(reserve); }
    // The bytes handed to sink whenever some `chunk` of them have gathered, so that a large file is
    // never held whole and the buffer stays in the cache; flush() hands on the rest.
    PackWriter(Sink sink, std::size_t chunk) : sink_(std::move(sink)), chunk_(chunk) {
        b_.reserve(chunk + (64u << 10));
    }

    void nil() { put(0xc0); }
    void boolean(bool v) { put(v ? 0xc3 : 0xc2); }
    void integer(std::int64_t v);
    void unsigned_integer(std::uint64_t v);
    // Non-finite numbers are written as they are; the records' writers turn them into 0 first.
    void real(double v);
    void str(std::string_view s);
    // Headers of containers: exactly n values (n keys and values for a map) must follow.
    void array(std::size_t n);
    void map(std::size_t n);
    void binary(const Var::binary_t& b);
    // Any value of open shape, as to_msgpack writes it.
    void value(const Var& v);

    std::vector<std::uint8_t>& bytes() { return b_; }
    // Hands what has gathered to the sink; false once the sink has refused.
    bool flush();
    bool ok() const { return ok_; }

private:
    void put(std::uint8_t c) { b_.push_back(c); }
    void raw(const void* p, std::size_t n) {
        const auto* c = static_cast<const std::uint8_t*>(p);
        b_.insert(b_.end(), c, c + n);
    }
    void spill() {
        if (sink_ && b_.size() >= chunk_) flush();
    }
    // A head byte and a big-endian U, appended at once.
    template <class U> void head(std::uint8_t c, U v) {
        std::uint8_t h[1 + sizeof(U)];
        h[0] = c;
        for (std::size_t k = 0; k < sizeof(U); ++k)
            h[1 + k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * (sizeof(U) - 1 - k)));
        b_.insert(b_.end(), h, h + sizeof h);
    }
    std::vector<std::uint8_t> b_;
    Sink sink_;
    std::size_t chunk_ = 0;
    bool ok_ = true;
};

} // namespace zz
