#pragma once
// The byte-level frame of every message between the world server and its games: one MessagePack
// map per WebSocket message, plain or zstd-packed, and the checks and field readers the server
// applies to every frame from a game. No state; no Qt.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/var.h"

namespace zz {

class Proto {
public:
    using Bytes = std::vector<std::uint8_t>;

    static constexpr int PROTO = 1;
    static constexpr std::size_t MAX_IN = 16384;
    static constexpr std::size_t MAX_UNPACKED = 16u * 1024u * 1024u;
    static constexpr std::size_t COMPRESS_OVER = 1024;
    // zstd's fastest regular level: the server packs every view it sends, so the time of packing
    // counts for more than the last few percent of size.
    static constexpr int PACK_LEVEL = 1;
    static constexpr int MAX_DEPTH = 8;
    static constexpr std::size_t MAX_ITEMS = 256;
    static constexpr std::size_t MAX_KEY = 64;
    static constexpr std::size_t EMAIL_MAX = 254;
    static constexpr std::uint8_t RAW = 0;
    static constexpr std::uint8_t PACKED = 1;
    // Shortest frame from a game: the kind byte and a body of at least four bytes.
    static constexpr std::size_t MIN_IN = 5;
    // The most a game takes from the world in one frame: values of the message, entries of any
    // one array or map in it, and bytes of its body once unpacked. The world's largest frame, the
    // batch of lords and houses in the first picture of a world of 2,000 lords, holds some 71,000
    // values (51,000 of them entries of maps), 4,029 entries in its largest map and 700 kB; a frame
    // beyond the bounds is no world's and ends the connection. The bounds hold the reading of the
    // worst frame they let through to some 25 ms.
    static constexpr std::size_t SERVER_VALUES = 1u << 17;
    static constexpr std::size_t SERVER_ITEMS = 1u << 14;
    static constexpr std::size_t SERVER_UNPACKED = 4u * 1024u * 1024u;

    // What reading a frame from the server came to.
    struct ServerFrame {
        std::optional<Var> msg;  // the message, or nothing
        bool too_big = false;    // refused for breaking the bounds above, not for damage
        bool bad_length = false; // a packed body that does not unpack to the length it declares
        std::size_t values = 0;  // values read (the decoding work done)
        // Bytes of the body unpacked; for a packed frame the length it declares, whether or not it
        // unpacks, since the room for that length is made before unpacking.
        std::size_t bytes = 0;
    };

    // The frame of a message. The server packs (every frame it sends); games never do.
    static Bytes encode(const Var& msg, bool compress = false);
    // The frame of a message already written as MessagePack.
    static Bytes frame(std::span<const std::uint8_t> body, bool compress = false);
    // The message of a frame from a game, or nothing when the frame breaks any rule of the frame.
    static std::optional<Var> decode_client(std::span<const std::uint8_t> frame);
    // The message of a frame from the server, or nothing.
    static std::optional<Var> decode_server(std::span<const std::uint8_t> frame);
    static ServerFrame read_server(std::span<const std::uint8_t> frame);
    // Whether the value holds only plain values within the depth, item and key limits.
    static bool plain(const Var& v, int depth);
    // The values a value is made of: itself and, within arrays and maps, every value they hold.
    static std::size_t values_in(const Var& v);

    // The value when it is a string of 1 to n characters, else "": a field of the wrong type, an
    // empty one and an over-long one all read as missing.
    static std::string str_of(const Var& v, std::size_t n);
    // The value when it is a whole number from lo to hi, or a real with no fraction in those
    // bounds; else def (fractions, strings, booleans, missing fields).
    static std::int64_t int_of(const Var& v, std::int64_t lo, std::int64_t hi, std::int64_t def = -1);
    // The entry of a message, or null when it has none.
    static const Var& field(const Var& msg, std::string_view key);

    // Characters (code points) of valid UTF-8 text; nothing when the bytes are not valid UTF-8.
    static std::optional<std::size_t> utf8_length(std::string_view s);
};

} // namespace zz
