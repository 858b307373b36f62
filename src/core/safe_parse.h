#pragma once
// Parsing of untrusted bytes (saves, client frames, HTTP bodies, update packs) into Var with limits
// enforced while parsing, before any value is built past them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/var.h"

namespace zz {

struct ParseLimits {
    std::size_t max_depth = 64;         // nesting of arrays and objects
    std::size_t max_items = 1u << 20;   // entries of one container
    std::size_t max_total = 1u << 24;   // values in the whole document
    std::size_t max_string = 16u << 20; // bytes of one string or binary value
    std::size_t max_key = 4096;         // bytes of one object key
};

// The limits of a frame from a client.
ParseLimits client_frame_limits();

// On failure: nothing, and *why (when given) says what was wrong.
std::optional<Var> parse_json(std::string_view text, const ParseLimits& lim = {}, std::string* why = nullptr);
std::optional<Var> parse_msgpack(std::span<const std::uint8_t> bytes, const ParseLimits& lim = {},
                                 std::string* why = nullptr);
// Whether parse_msgpack would take these bytes, without building anything: one whole value, well
// formed, keys all strings, within the limits. Bytes it passes can be read with PackReader.
bool check_msgpack(std::span<const std::uint8_t> bytes, const ParseLimits& lim = {},
                   std::string* why = nullptr);
// As check_msgpack, noting on the way, when the value is a map, each of its keys (views of bytes)
// with the offset of the value that follows it, in the order they stand.
struct TopEntry {
    std::string_view key;
    std::size_t at = 0;
};
bool check_msgpack(std::span<const std::uint8_t> bytes, const ParseLimits& lim, std::string* why,
                   std::vector<TopEntry>& top);

struct PackItem;

// The check of check_msgpack over bytes that come in pieces, so that a large value is checked
// without being held whole.
class MsgpackCheck {
public:
    // Called with each key of the top map, the head of its value and the value's offset in the
    // piece at hand (the head's texts are views of that piece).
    using OnTop = std::function<void(std::string_view key, const PackItem& head, std::size_t at)>;
    enum class State { more, done, failed };

    explicit MsgpackCheck(const ParseLimits& lim, OnTop on_top = {});
    // Checks the next piece: it starts where the last one's `used` bytes ended, so the rest of
    // each piece comes again at the start of the next. `last`: no bytes follow these. A piece
    // shorter than margin() is only checked when it is the last.
    State feed(std::span<const std::uint8_t> bytes, bool last, std::size_t& used);
    // The value is complete: any byte still to come is one too many.
    bool whole() const;
    std::size_t margin() const { return margin_; }
    const char* why() const { return why_; }

private:
    State fail(const char* why);
    struct Open {
        std::uint64_t left; // entries still to come
        bool map;
    };
    ParseLimits lim_;
    OnTop on_top_;
    std::size_t margin_;
    std::vector<Open> stack_;
    std::size_t total_ = 0;
    bool root_ = true;
    State state_ = State::more;
    const char* why_ = "malformed";
};

} // namespace zz
