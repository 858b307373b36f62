#pragma once
// Writes plain values as MessagePack straight from the records, streamed through zstd into a sink,
// so that a large world is never held whole, neither as values nor as raw bytes. What it writes
// reads back through parse_msgpack as the same values save_value would have made.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "core/var.h"

struct ZSTD_CCtx_s;

namespace zz {

class Packer {
public:
    // Receives the compressed bytes in pieces; false stops the writing.
    using Sink = std::function<bool(std::span<const std::uint8_t>)>;

    explicit Packer(Sink sink, int level = 3);
    ~Packer();
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    void nil();
    void boolean(bool b);
    void integer(std::int64_t i);
    // Non-finite numbers are written as 0.0, as save_value writes them.
    void real(double d);
    void text(std::string_view s);
    // Headers of a list or a dictionary of n entries; the entries follow.
    void array(std::size_t n);
    void map(std::size_t n);
    void value(const Var& v);

    // Ends the compressed frame; true when every byte reached the sink.
    bool finish();
    bool ok() const { return ok_; }
    std::uint64_t raw_bytes() const { return raw_total_ + raw_.size(); }

private:
    void byte(std::uint8_t b) { raw_.push_back(b); }
    void be(std::uint64_t v, int bytes);
    void spill(); // compresses what has gathered once it is large enough
    bool compress(bool end);

    Sink sink_;
    ZSTD_CCtx_s* cctx_ = nullptr;
    std::vector<std::uint8_t> raw_, out_;
    std::uint64_t raw_total_ = 0;
    bool ok_ = true, done_ = false;
};

} // namespace zz
