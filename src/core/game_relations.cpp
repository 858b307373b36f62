// Relations between factions: one table keyed by the pair.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

std::uint32_t GameCaches::RelMemos::add(const std::string& id) {
    if (const std::uint32_t n = number(id); n != NONE) return n;
    // Numbers are never given back; a table grown past all reason starts over.
    if (ids_.size() >= (1u << 20)) {
        slots_.clear();
        ids_.clear();
        square_.clear();
        far_.clear();
    }
    const auto place = [this](std::size_t h, std::uint32_t n) {
        std::size_t k = h & (slots_.size() - 1);
        while (slots_[k].n != NONE)
            k = (k + 1) & (slots_.size() - 1);
        slots_[k] = Slot{h, n};
    };
    if (2 * (ids_.size() + 1) > slots_.size()) {
        std::vector<Slot> was =
            std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, 2 * slots_.size())));
        for (const Slot& s : was)
            if (s.n != NONE) place(s.h, s.n);
    }
    const auto n = static_cast<std::uint32_t>(ids_.size());
    ids_.push_back(id);
    place(IdHash{}(id), n);
    return n;
}

GameCaches::RelMemo& GameCaches::RelMemos::put(std::uint32_t i, std::uint32_t j, RelMemo m) {
    if (i > j) std::swap(i, j);
    if (j < SQUARE) {
        if (square_.empty()) square_.resize(std::size_t{SQUARE} * SQUARE);
        Cell& c = square_[i * SQUARE + j];
        c.m = std::move(m);
        c.gen = gen_;
        return c.m;
    }
    if (far_.size() > 4096) far_.clear();
    return far_.insert_or_assign(pair_key(i, j), std::move(m)).first->second;
}

void GameCaches::RelMemos::clear() {
    far_.clear();
    if (++gen_ == 0) {
        for (Cell& c : square_)
            c.gen = 0;
        gen_ = 1;
    }
}

namespace {

// The memo of the pair, read from the records when not kept; nullptr when either is unknown.
const GameCaches::RelMemo* rel_memo(const Game& g, const std::string& a, const std::string& b) {
    GameCaches::RelMemos& t = g._rel_memo;
    std::uint32_t i = t.number(a), j = t.number(b);
    const bool numbered = i != GameCaches::RelMemos::NONE && j != GameCaches::RelMemos::NONE;
    if (numbered)
        if (const GameCaches::RelMemo* m = t.find(i, j)) return m;
    RelKeyBuf key;
    std::optional<GameCaches::RelMemo> read = g._rel_read(a, b, key.make(a, b));
    if (!read) return nullptr;
    if (!numbered) {
        // Numbered again after b: a table that starts over on b's number forgets a's.
        i = t.add(a);
        j = t.add(b);
        i = t.add(a);
    }
    return &t.put(i, j, std::move(*read));
}

} // namespace

std::string Game::get_rel(const std::string& a, const std::string& b) {
    if (a == b) return "self";
    const RelMemo* m = rel_memo(*this, a, b);
    if (!m) return "war";
    if (std::string_view(m->s) != "truce" || clock <= m->until) return m->s;
    // A truce ends when next read: the record is rewritten, and the memo with it, so later readers
    // find peace.
    RelKeyBuf key;
    if (auto it = rel.find(key.make(a, b)); it != rel.end() && it->second.s == "truce")
        it.value().s = "peace";
    const_cast<RelMemo*>(m)->s = "peace";
    return "peace";
}

std::string Game::get_rel(const std::string& a, const std::string& b) const {
    if (a == b) return "self";
    const RelMemo* m = rel_memo(*this, a, b);
    if (!m) return "war";
    if (std::string_view(m->s) == "truce" && clock > m->until) return "peace";
    return m->s;
}

std::optional<GameCaches::RelMemo> Game::_rel_read(const std::string& a, const std::string& b,
                                                   std::string_view key) const {
    const auto fa = F.find(a), fb = F.find(b);
    if (fa == F.end() || fb == F.end()) return std::nullopt;
    const auto at_war_with_all = [](const Faction& f) {
        const std::string_view k = f.kind;
        return k == "free" || k == "raider";
    };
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
    const std::string_view v = s;
    return v == "alliance" || v == "vassal" || v == "self";
}

} // namespace zz
