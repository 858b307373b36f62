#pragma once
// SaveView: a save's or world file's unpacked MessagePack, checked against the file's limits, with
// its top-level values found by key, so that each record is read from the bytes straight into the
// world.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/pack_reader.h"
#include "core/safe_parse.h"

namespace zz {

class SaveView {
public:
    // Nothing when the bytes are not one whole MessagePack value within the limits (*why says
    // what was wrong). The bytes are checked and their top-level keys found in one pass.
    static std::optional<SaveView> of(std::vector<std::uint8_t> raw, const ParseLimits& lim,
                                      std::string* why = nullptr);

    SaveView(SaveView&&) = default;
    SaveView& operator=(SaveView&&) = default;
    SaveView(const SaveView&) = delete;
    SaveView& operator=(const SaveView&) = delete;

    // The value is a map (a save is one; anything else is no save).
    bool is_map() const { return map_; }
    // A reader at the value of a top-level key (the last, when a key repeats); nothing when absent.
    std::optional<PackReader> at(std::string_view key) const;
    // The kind of a top-level value; Bad when absent.
    PackItem::Kind kind(std::string_view key) const;
    // A text value; def when absent or not a text.
    std::string text(std::string_view key, const std::string& def = "") const;

    // The top-level value under key read from elsewhere (another key's value, or bytes that
    // outlive the view), or left out when nothing: the world file's profile is read as a save's.
    // The key's own text must outlive the view.
    void set(std::string_view key, std::optional<PackReader> value);

    std::span<const std::uint8_t> bytes() const { return raw_; }

private:
    SaveView() = default;
    std::vector<std::uint8_t> raw_;
    bool map_ = false;
    // Readers at the values, by keys that are views of raw_ (whose bytes never move).
    std::unordered_map<std::string_view, PackReader> at_;
};

} // namespace zz
