/*
 * Parses nothing twice: one checking pass yields the top-level keys with their offsets, and a
 * reader is kept for each. Lookups hand out copies of these readers, so reading a value leaves the
 * stored one at its start for the next call.
 */
#include "core/save_view.h"

namespace zz {

std::optional<SaveView> SaveView::of(std::vector<std::uint8_t> raw, const ParseLimits& lim,
                                     std::string* why) {
    std::vector<TopEntry> top;
    if (!check_msgpack(raw, lim, why, top)) return std::nullopt;
    SaveView v;
    // The bytes move in first because every reader built below must point into raw_. A value that
    // is not a map leaves top empty, so later lookups find nothing.
    v.raw_ = std::move(raw);
    v.map_ = PackReader(v.raw_).peek() == PackItem::Map;
    v.at_.reserve(top.size());
    // The views into the moved bytes stay valid: a vector's move keeps its buffer.
    for (const TopEntry& e : top)
        v.at_.insert_or_assign(e.key, PackReader(v.raw_, e.at));
    return v;
}

std::optional<PackReader> SaveView::at(std::string_view key) const {
    const auto it = at_.find(key);
    if (it == at_.end()) return std::nullopt;
    return it->second;
}

void SaveView::set(std::string_view key, std::optional<PackReader> value) {
    if (value)
        at_.insert_or_assign(key, *value);
    else
        at_.erase(key);
}

PackItem::Kind SaveView::kind(std::string_view key) const {
    const auto r = at(key);
    return r ? r->peek() : PackItem::Bad;
}

std::string SaveView::text(std::string_view key, const std::string& def) const {
    auto r = at(key);
    if (!r) return def;
    const PackItem it = r->next();
    return it.kind == PackItem::Str ? std::string(it.s) : def;
}

} // namespace zz
