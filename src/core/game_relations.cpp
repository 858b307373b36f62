// Relations between factions: one table keyed by the pair.
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "core/game.h"

namespace zz {

std::string Game::rel_key(const std::string& a, const std::string& b) {
    return a < b ? a + "|" + b : b + "|" + a;
}

namespace {

// The key rel_key makes, written into a buffer of the caller's: relations are read far more often
// than written, and a read needs no text of its own. Ids too long for the buffer spill into `spill`.
struct RelKeyBuf {
    std::array<char, 96> buf;
    std::string spill;
    std::string_view make(const std::string& a, const std::string& b) {
        const std::string& x = a < b ? a : b;
        const std::string& y = a < b ? b : a;
        const std::size_t n = x.size() + 1 + y.size();
        if (n > buf.size()) return spill = x + "|" + y;
        std::memcpy(buf.data(), x.data(), x.size());
        buf[x.size()] = '|';
        std::memcpy(buf.data() + x.size() + 1, y.data(), y.size());
        return std::string_view(buf.data(), n);
    }
};

} // namespace

std::string Game::get_rel(const std::string& a, const std::string& b) {
    const std::string s = std::as_const(*this).get_rel(a, b);
    // A truce ends when next read: the record is rewritten so later readers find peace.
    if (s == "peace") {
        RelKeyBuf key;
        if (auto it = rel.find(key.make(a, b)); it != rel.end() && it->second.s == "truce")
            it.value().s = "peace";
    }
    return s;
}

std::string Game::get_rel(const std::string& a, const std::string& b) const {
    if (a == b) return "self";
    RelKeyBuf key;
    const std::string_view k = key.make(a, b);
    auto m = _rel_memo.find(k);
    if (m == _rel_memo.end()) {
        std::optional<RelMemo> read = _rel_read(a, b, k);
        if (!read) return "war";
        if (_rel_memo.size() > 4096) _rel_memo.clear();
        m = _rel_memo.emplace(std::string(k), std::move(*read)).first;
    }
    const RelMemo& r = m->second;
    if (r.s == "truce" && clock > r.until) return "peace";
    return r.s;
}

std::optional<GameCaches::RelMemo> Game::_rel_read(const std::string& a, const std::string& b,
                                                   std::string_view key) const {
    const auto fa = F.find(a), fb = F.find(b);
    if (fa == F.end() || fb == F.end()) return std::nullopt;
    const auto at_war_with_all = [](const Faction& f) { return f.kind == "free" || f.kind == "raider"; };
    if (at_war_with_all(fa->second) || at_war_with_all(fb->second)) return RelMemo{"war", 0.0};
    auto it = rel.find(key);
    if (it == rel.end()) return RelMemo{"peace", 0.0};
    return RelMemo{it->second.s, it->second.until.value_or(0.0)};
}

void Game::set_rel(const std::string& a, const std::string& b, const std::string& s, const Var& extra) {
    Relation r;
    r.s = s;
    r.since = clock;
    if (extra.is_object()) {
        const auto read = [&](const char* k, std::optional<double>& out) {
            if (auto it = extra.find(k); it != extra.end() && it->is_number()) out = it->get<double>();
        };
        read("until", r.until);
        read("begin", r.begin);
        read("hold", r.hold);
    }
    rel.insert_or_assign(rel_key(a, b), std::move(r));
    _rel_memo.clear();
    _op.clear();
    offers_changed.emit();
}

bool Game::friendly(const std::string& a, const std::string& b) const {
    const std::string s = get_rel(a, b);
    return s == "alliance" || s == "vassal" || s == "self";
}

} // namespace zz
