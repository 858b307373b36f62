/*
 * Encodes values into a raw byte buffer and, once that reaches a threshold, runs it through one
 * zstd context whose output goes to the sink. Calls must come in document order, and after a list
 * or dictionary header the caller must write exactly as many entries as it announced. A failure of
 * zstd or the sink sticks in ok_, and later output is dropped. finish() must be called to complete
 * the frame, since the destructor only frees the context.
 */
#include "core/packer.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <zstd.h>

namespace zz {

namespace {

constexpr std::size_t SPILL_AT = 1u << 20; // raw bytes gathered before they are compressed

} // namespace

Packer::Packer(Sink sink, int level) : sink_(std::move(sink)), cctx_(ZSTD_createCCtx()) {
    if (!cctx_) {
        ok_ = false;
        return;
    }
    // With a content checksum, so a damaged file is refused rather than read as other values.
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_checksumFlag, 1);
    // The room above the threshold lets the write that crosses it usually fit without
    // reallocating.
    raw_.reserve(SPILL_AT + (64u << 10));
    out_.resize(ZSTD_CStreamOutSize());
}

Packer::~Packer() {
    ZSTD_freeCCtx(cctx_);
}

// Most significant byte first, as MessagePack requires: 0x1234 in 2 bytes gives 12 34.
void Packer::be(std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Packer::nil() {
    byte(0xc0);
}

void Packer::boolean(bool b) {
    byte(b ? 0xc3 : 0xc2);
}

// Picks the shortest form: 200 becomes cc c8, -32 the single byte e0, and -33 becomes d0 df.
void Packer::integer(std::int64_t i) {
    if (i >= 0) {
        const auto u = static_cast<std::uint64_t>(i);
        if (u < 128) {
            byte(static_cast<std::uint8_t>(u));
        } else if (u <= 0xff) {
            byte(0xcc);
            be(u, 1);
        } else if (u <= 0xffff) {
            byte(0xcd);
            be(u, 2);
        } else if (u <= 0xffffffffu) {
            byte(0xce);
            be(u, 4);
        } else {
            byte(0xcf);
            be(u, 8);
        }
    } else if (i >= -32) {
        byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(i)));
    } else if (i >= std::numeric_limits<std::int8_t>::min()) {
        byte(0xd0);
        be(static_cast<std::uint8_t>(static_cast<std::int8_t>(i)), 1);
    } else if (i >= std::numeric_limits<std::int16_t>::min()) {
        byte(0xd1);
        be(static_cast<std::uint16_t>(static_cast<std::int16_t>(i)), 2);
    } else if (i >= std::numeric_limits<std::int32_t>::min()) {
        byte(0xd2);
        be(static_cast<std::uint32_t>(static_cast<std::int32_t>(i)), 4);
    } else {
        byte(0xd3);
        be(static_cast<std::uint64_t>(i), 8);
    }
    spill();
}

void Packer::real(double d) {
    if (!std::isfinite(d)) d = 0.0;
    // Four bytes when they hold the number exactly, as the value writer does.
    const double lim = static_cast<double>(std::numeric_limits<float>::max());
    // The range test comes first because converting a double beyond float's range is undefined.
    // 0.5 survives the round trip and takes 5 bytes in all; 0.1 does not and takes 9.
    if (d >= -lim && d <= lim && static_cast<double>(static_cast<float>(d)) == d) {
        const float f = static_cast<float>(d);
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof f);
        std::memcpy(&bits, &f, sizeof bits);
        byte(0xca);
        be(bits, 4);
    } else {
        std::uint64_t bits;
        static_assert(sizeof bits == sizeof d);
        std::memcpy(&bits, &d, sizeof bits);
        byte(0xcb);
        be(bits, 8);
    }
    spill();
}

void Packer::text(std::string_view s) {
    // The length counts bytes, not characters.
    const std::size_t n = s.size();
    if (n < 32) {
        byte(static_cast<std::uint8_t>(0xa0 | n));
    } else if (n <= 0xff) {
        byte(0xd9);
        be(n, 1);
    } else if (n <= 0xffff) {
        byte(0xda);
        be(n, 2);
    } else {
        byte(0xdb);
        be(n, 4);
    }
    raw_.insert(raw_.end(), s.begin(), s.end());
    spill();
}

void Packer::array(std::size_t n) {
    if (n < 16) {
        byte(static_cast<std::uint8_t>(0x90 | n));
    } else if (n <= 0xffff) {
        byte(0xdc);
        be(n, 2);
    } else {
        byte(0xdd);
        be(n, 4);
    }
}

// A key and its value count as one entry, so map(2) writes 82 and four values must follow.
void Packer::map(std::size_t n) {
    if (n < 16) {
        byte(static_cast<std::uint8_t>(0x80 | n));
    } else if (n <= 0xffff) {
        byte(0xde);
        be(n, 2);
    } else {
        byte(0xdf);
        be(n, 4);
    }
}

// Appends to the same buffer, so it mixes freely with the other calls, but the whole encoded value
// sits in memory before any of it is compressed.
void Packer::value(const Var& v) {
    Var::to_msgpack(v, nlohmann::detail::output_adapter<std::uint8_t>(raw_));
    spill();
}

// nil, boolean, array and map do not call this; their few bytes wait for the next larger write or
// for finish().
void Packer::spill() {
    if (raw_.size() >= SPILL_AT) compress(false);
}

bool Packer::compress(bool end) {
    if (!ok_) {
        // Dropping the bytes keeps the buffer from growing while a caller goes on writing after a
        // failure.
        raw_.clear();
        return false;
    }
    ZSTD_inBuffer in{raw_.data(), raw_.size(), 0};
    const ZSTD_EndDirective mode = end ? ZSTD_e_end : ZSTD_e_continue;
    for (;;) {
        ZSTD_outBuffer o{out_.data(), out_.size(), 0};
        const std::size_t left = ZSTD_compressStream2(cctx_, &o, &in, mode);
        if (ZSTD_isError(left)) {
            ok_ = false;
            break;
        }
        // The sink must use or copy the bytes during the call, as the next round overwrites out_.
        if (o.pos > 0 && !sink_(std::span<const std::uint8_t>(out_.data(), o.pos))) {
            ok_ = false;
            break;
        }
        // While continuing, it is enough that zstd took all input, as it may hold some back; at
        // the end, 0 means the frame is fully flushed.
        if (end ? left == 0 : in.pos == in.size) break;
    }
    raw_total_ += raw_.size();
    raw_.clear();
    return ok_;
}

bool Packer::finish() {
    // A repeated call returns the first result instead of starting a second frame.
    if (done_) return ok_;
    done_ = true;
    return compress(true);
}

} // namespace zz
