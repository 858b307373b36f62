#include "core/save_view.h"

namespace zz {

std::optional<SaveView> SaveView::of(std::vector<std::uint8_t> raw, const ParseLimits& lim,
                                     std::string* why) {
    if (!check_msgpack(raw, lim, why)) return std::nullopt;
    SaveView v;
    v.raw_ = std::move(raw);
    PackReader r(v.raw_);
    const PackItem top = r.next();
    v.map_ = top.kind == PackItem::Map;
    if (!v.map_) return v;
    v.at_.reserve(top.n);
    for (std::size_t k = 0; k < top.n && !r.bad(); ++k) {
        const std::string_view key = r.key();
        v.at_.insert_or_assign(key, r.pos());
        r.skip();
    }
    return v;
}

std::optional<PackReader> SaveView::at(std::string_view key) const {
    const auto it = at_.find(key);
    if (it == at_.end()) return std::nullopt;
    return PackReader(raw_, it->second);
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
