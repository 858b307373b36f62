/*
 * Turns messages into frames and back: a kind byte, then either a plain MessagePack body or a
 * four-byte length and a zstd body. Outgoing data goes through encode and frame. A game's frame
 * goes through decode_client, which parses under tight limits and then has plain check the tree.
 * The world's frame goes through read_server, which also reports why it was refused and how much
 * work it cost. The field readers at the end turn a bad or absent field into a default, so callers
 * need no type checks of their own.
 */
#include "net/proto.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <zstd.h>
#include <zstd_errors.h>

#include "core/safe_parse.h"

namespace zz {

namespace {

// MessagePack marks a map of up to 15 entries with 0x80 to 0x8f, the count in the low bits, and
// larger ones with 0xde or 0xdf. One look at the first byte thus tells whether the parser need
// run.
bool map_marker(std::uint8_t c) {
    return (c >= 0x80 && c <= 0x8f) || c == 0xde || c == 0xdf;
}

// field returns a reference, so its null needs an object that outlives the call.
const Var& null_var() {
    static const Var n;
    return n;
}

} // namespace

// The lead byte gives the length of the sequence and its first bits, and each following byte adds
// six more. "é" is c3 a9: 3 shifted by six, plus 0x29, makes 0xe9, one character of two bytes. The
// count goes up in the loop's header, so the shortcut for ASCII counts too. Empty text gives 0,
// not nothing.
std::optional<std::size_t> Proto::utf8_length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            len = 2;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            len = 3;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below would
        // read past it.
        if (s.size() - i < len) return std::nullopt;
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (d & 0x3f);
        }
        // Over-long forms, surrogates and code points past Unicode's end are not text.
        static constexpr std::uint32_t MIN_CP[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The smallest code point for each length catches over-long forms: c0 80 decodes to 0,
        // below the 0x80 that two bytes must reach.
        if (cp < MIN_CP[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
        i += len;
    }
    return n;
}

Proto::Bytes Proto::encode(const Var& msg, bool compress) {
    std::vector<std::uint8_t> body;
    Var::to_msgpack(msg, nlohmann::detail::output_adapter<std::uint8_t>(body));
    return frame(body, compress);
}

// A packed frame is the kind byte, the body's length in four bytes, lowest first, and the zstd
// data. A body of 70000 bytes (0x11170) is announced as 70 11 01 00.
Proto::Bytes Proto::frame(std::span<const std::uint8_t> body, bool compress) {
    if (compress && body.size() > COMPRESS_OVER) {
        // One compression context for the thread, kept: making one for each frame allocates and
        // clears its tables of a megabyte or more every time.
        thread_local const std::unique_ptr<ZSTD_CCtx, std::size_t (*)(ZSTD_CCtx*)> cctx(ZSTD_createCCtx(),
                                                                                        ZSTD_freeCCtx);
        Bytes out(5 + ZSTD_compressBound(body.size()));
        const std::size_t n = ZSTD_compressCCtx(cctx.get(), out.data() + 5, out.size() - 5, body.data(),
                                                body.size(), PACK_LEVEL);
        // Packing that fails or saves nothing falls through to the plain frame, so the caller gets
        // a readable frame either way.
        if (!ZSTD_isError(n) && n + 5 < body.size()) {
            out[0] = PACKED;
            const auto len = static_cast<std::uint32_t>(body.size());
            for (int k = 0; k < 4; ++k)
                out[1 + k] = static_cast<std::uint8_t>(len >> (8 * k));
            out.resize(n + 5);
            return out;
        }
    }
    Bytes out;
    out.reserve(body.size() + 1);
    out.push_back(RAW);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<Var> Proto::decode_client(std::span<const std::uint8_t> frame) {
    // 1. Size and kind: packed frames never come from a game.
    if (frame.size() < MIN_IN || frame.size() > MAX_IN || frame[0] != RAW) return std::nullopt;
    // MIN_IN has already ensured that the body is not empty, so reading its first byte is in
    // range.
    const auto body = frame.subspan(1);
    // 2. Only a map is read at all.
    if (!map_marker(body[0])) return std::nullopt;
    // 3. The parser stops one level past the depth limit and at the item limit, before anything
    // larger is built; `plain` then holds the message to the exact limits.
    ParseLimits lim = client_frame_limits();
    lim.max_depth = MAX_DEPTH + 1;
    lim.max_items = MAX_ITEMS;
    // The parser's bound allows four bytes, UTF-8's longest form, for each of the 64 characters;
    // plain then counts the characters themselves.
    lim.max_key = MAX_KEY * 4;
    auto msg = parse_msgpack(body, lim);
    if (!msg || !msg->is_object()) return std::nullopt;
    const auto t = msg->find("t");
    if (t == msg->end() || !t->is_string()) return std::nullopt;
    // 4.
    if (!plain(*msg, 0)) return std::nullopt;
    return msg;
}

std::optional<Var> Proto::decode_server(std::span<const std::uint8_t> frame) {
    return read_server(frame).msg;
}

// An early return with both flags false means damage or a wrong shape; too_big and bad_length tell
// the other two refusals apart. The message is set only at the very end.
Proto::ServerFrame Proto::read_server(std::span<const std::uint8_t> frame) {
    ServerFrame out;
    const auto too_big = [&out] {
        out.too_big = true;
        return std::move(out);
    };
    if (frame.size() < 2) return out;
    Bytes unpacked;
    std::span<const std::uint8_t> body;
    if (frame[0] == PACKED) {
        if (frame.size() < 6) return out;
        std::uint32_t len = 0;
        for (int k = 0; k < 4; ++k)
            len |= std::uint32_t(frame[1 + k]) << (8 * k);
        if (len < 1 || len > MAX_UNPACKED) return out;
        // The declared length is told before anything is unpacked.
        if (len > SERVER_UNPACKED) return too_big();
        out.bytes = len;
        const auto packed = frame.subspan(5);
        // The packed body names its own length: one that differs is a lie, found before any room
        // is made for the body.
        const unsigned long long says = ZSTD_getFrameContentSize(packed.data(), packed.size());
        if (says == ZSTD_CONTENTSIZE_ERROR) return out;
        // zstd may leave the content size out of its header; such a body is let through here and
        // judged by what it unpacks to.
        if (says != ZSTD_CONTENTSIZE_UNKNOWN && says != len) {
            out.bad_length = true;
            return out;
        }
        unpacked.resize(len);
        const std::size_t n = ZSTD_decompress(unpacked.data(), len, packed.data(), packed.size());
        // An output buffer that is too small means the body is longer than declared, so it counts
        // as a wrong length and not as damage.
        if (ZSTD_isError(n) && ZSTD_getErrorCode(n) != ZSTD_error_dstSize_tooSmall) return out;
        if (ZSTD_isError(n) || n != len) {
            out.bad_length = true;
            return out;
        }
        body = unpacked;
    } else if (frame[0] == RAW) {
        body = frame.subspan(1);
        if (body.size() > SERVER_UNPACKED) return too_big();
    } else {
        return out;
    }
    out.bytes = body.size();
    if (body.size() < 4 || !map_marker(body[0])) return out;
    // The bound on values is held while parsing, so a frame of many small values is given up
    // before they are all built.
    ParseLimits lim;
    lim.max_depth = 256;
    lim.max_total = SERVER_VALUES;
    lim.max_items = SERVER_ITEMS;
    lim.max_string = SERVER_UNPACKED;
    std::string why;
    auto msg = parse_msgpack(body, lim, &why);
    if (!msg) {
        // These texts are compared with what the parser writes into why, so rewording them there
        // would make an oversized frame look like a damaged one.
        if (why == "too many values" || why == "too many items in a container") return too_big();
        return out;
    }
    // Counted before the shape is checked, so a message refused for want of "t" still reports the
    // work it took.
    out.values = values_in(*msg);
    if (!msg->is_object()) return out;
    const auto t = msg->find("t");
    if (t == msg->end() || !t->is_string()) return out;
    out.msg = std::move(msg);
    return out;
}

// Keys are not counted: {"t": "hi", "a": [1, 2]} gives 5, for the map, the string, the array and
// its two numbers.
std::size_t Proto::values_in(const Var& v) {
    std::size_t n = 1;
    if (v.is_array() || v.is_object())
        for (const auto& e : v)
            n += values_in(e);
    return n;
}

// The message itself is at depth 0, so a value at depth 8 passes and one at depth 9 fails the
// whole message.
bool Proto::plain(const Var& v, int depth) {
    if (depth > MAX_DEPTH) return false;
    switch (v.type()) {
    case Var::value_t::null:
    case Var::value_t::boolean:
    case Var::value_t::number_integer:
    case Var::value_t::number_unsigned:
        return true;
    case Var::value_t::number_float:
        // MessagePack can carry NaN and the infinities, which would slip through later
        // comparisons.
        return std::isfinite(v.get<double>());
    case Var::value_t::string:
        // Text that is not UTF-8 is no text: nothing downstream should have to guard against it.
        return utf8_length(v.get_ref<const std::string&>()).has_value();
    case Var::value_t::array:
        if (v.size() > MAX_ITEMS) return false;
        for (const auto& e : v)
            if (!plain(e, depth + 1)) return false;
        return true;
    case Var::value_t::object:
        if (v.size() > MAX_ITEMS) return false;
        for (const auto& [k, e] : v.items()) {
            const auto n = utf8_length(k);
            if (!n || *n > MAX_KEY || !plain(e, depth + 1)) return false;
        }
        return true;
    default: // binary and extension values
        return false;
    }
}

// The limit n counts characters, not bytes, and text over it is dropped whole rather than cut.
std::string Proto::str_of(const Var& v, std::size_t n) {
    if (!v.is_string()) return {};
    const auto& s = v.get_ref<const std::string&>();
    const auto len = utf8_length(s);
    if (!len || *len < 1 || *len > n) return {};
    return s;
}

// Signed, unsigned and real numbers are stored as different types, so each is tested against the
// bounds in its own type. With bounds 0 to 10, 7 and 7.0 both give 7, while 7.5 and 11 give def.
std::int64_t Proto::int_of(const Var& v, std::int64_t lo, std::int64_t hi, std::int64_t def) {
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        const auto i = v.get<std::int64_t>();
        return i >= lo && i <= hi ? i : def;
    }
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // The bounds are cast to unsigned only once known not to be negative; a lo of -5 cast
        // directly would become a huge number and refuse everything.
        const bool in = (lo < 0 || u >= std::uint64_t(lo)) && hi >= 0 && u <= std::uint64_t(hi);
        return in ? static_cast<std::int64_t>(u) : def;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d) return def;
        if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) return def;
        return static_cast<std::int64_t>(d);
    }
    return def;
}

// The result points into msg, or at the shared null, so it must not be kept longer than msg.
const Var& Proto::field(const Var& msg, std::string_view key) {
    if (!msg.is_object()) return null_var();
    const auto it = msg.find(key);
    return it == msg.end() ? null_var() : *it;
}

} // namespace zz
