/*
 * Keeps a book of ready-made message sentences with typed blanks, and turns a phrase id plus a
 * list of arguments into checked, readable text. The book is one JSON file, read on first use into
 * a single shared Book that the lookups, searches and rendering go through; reload() reads it
 * again. A message usually passes through tidy(), which makes amounts whole, then check(), which
 * tests each argument against the live Game, and render(), which joins the pieces from parts().
 * Values are resolved at the moment of the call, so the same message can read differently once the
 * Game has changed. Neither the book nor the path is locked here.
 */
#include "sim/phrase_book.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "core/data_dir.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/log.h"
#include "core/names.h"
#include "core/safe_parse.h"

namespace zz {

// Starts as the built-in name; load() replaces it with the resolved file name, so after a load it
// tells which file was tried.
std::string Phrases::path{Phrases::PATH};

namespace {

// by_id answers lookups, while order keeps the sequence of the file, which an unordered map would
// lose. Each id in order is also a key of by_id, so the by_id.at() calls in find() and with_slot()
// cannot throw.
struct Book {
    bool loaded = false;
    std::unordered_map<std::string, Phrases::Phrase> by_id;
    std::vector<std::string> order;
    std::vector<Phrases::Group> groups;
};

// Built on the first call and shared from then on; code that needs the contents goes through
// loaded() instead, since this one may still be empty.
Book& book() {
    static Book b;
    return b;
}

std::filesystem::path& root() {
    static std::filesystem::path r;
    return r;
}

// No id of the world (place, lord, region, kind) comes near this; longer texts are not looked up.
constexpr std::size_t MAX_VALUE_ID = 64;

// An id carried by a message, when it is a text of sane length.
std::optional<std::string> id_of(const Var& v) {
    if (!v.is_string()) return std::nullopt;
    const auto& s = v.get_ref<const std::string&>();
    // The empty text counts as no id, so callers fall back to their default words or refuse the
    // value.
    if (s.empty() || s.size() > MAX_VALUE_ID) return std::nullopt;
    return s;
}

// An amount as a real, when it is finite and small enough that its whole part is exact.
std::optional<double> amount_of(const Var& v) {
    // Up to this bound each whole number has its own double. One above it, 2^53 + 1, would already
    // round to 2^53 and change the amount unnoticed.
    constexpr double LIMIT = 9007199254740992.0; // 2^53
    // Must come before the integer test, which is also true for unsigned values in this JSON
    // library. Read as int64, 2^64 - 1 would turn into -1 and pass the range check.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(LIMIT)) return std::nullopt;
        return static_cast<double>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i > static_cast<std::int64_t>(LIMIT) || i < -static_cast<std::int64_t>(LIMIT))
            return std::nullopt;
        return static_cast<double>(i);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // NaN compares false with everything, so the size test alone would let it through;
        // isfinite is what stops it.
        if (!std::isfinite(d) || std::fabs(d) > LIMIT) return std::nullopt;
        return d;
    }
    return std::nullopt;
}

// An empty result means the key is not in the table, and arg_ok() relies on that to tell a known
// word from an unknown one.
std::string_view pair_words(std::span<const Phrases::Pair> table, std::string_view key) {
    for (const auto& [k, w] : table)
        if (k == key) return w;
    return {};
}

// Changes ASCII letters only and leaves other bytes alone, so UTF-8 text stays valid. Phrase text
// and query both go through here, which is what makes find() ignore case.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string as_text(const Var& v) {
    if (v.is_string()) return v.get<std::string>();
    // Numbers and other values become their JSON text. The replace handler swaps invalid UTF-8 for
    // a substitute character; the default handler would throw.
    return v.dump(-1, ' ', false, Var::error_handler_t::replace);
}

std::optional<std::string> read_file(const std::filesystem::path& file, std::string& why) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        why = "cannot be opened";
        return std::nullopt;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > Phrases::MAX_FILE) {
        why = "is larger than " + std::to_string(Phrases::MAX_FILE) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts off the unread tail if fewer bytes arrived than the size promised, for example when the
    // file shrank in between; otherwise the parser would see trailing zero bytes.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// Tries the set root first, then the data folder. If neither holds the file it still returns a
// path, so that load() fails in read_file() and its log line names a concrete file.
std::filesystem::path resolve(const std::string& p) {
    const std::filesystem::path file(p);
    if (file.is_absolute()) return file;
    std::error_code ec;
    if (!root().empty() && std::filesystem::exists(root() / file, ec)) return root() / file;
    // Else the data folder as the game finds it, next to the program or in the source tree of a
    // development build, wherever the program runs from.
    const std::filesystem::path data = DataDir::find(DataDir::program_dir());
    if (!data.empty() && std::filesystem::exists(data / file, ec)) return data / file;
    return root().empty() ? file : root() / file;
}

void load(Book& b) {
    // Throws away the old contents first, so a failed load leaves an empty book rather than a
    // stale one. Pointers from _get() into the old book dangle after this.
    b = Book{};
    b.loaded = true; // a broken file is not tried again until reload
    const std::filesystem::path file = resolve(Phrases::path);
    Phrases::path = file.string();

    std::string why;
    const auto text = read_file(file, why);
    if (!text) {
        log_line("phrases", "phrase book " + Phrases::path + " " + why + "; no phrases");
        return;
    }
    ParseLimits lim;
    lim.max_depth = 6; // the book itself nests four deep: {phrases: [{ans: [...]}]}
    lim.max_items = 8192;
    lim.max_total = 1u << 17;
    lim.max_string = 1024;
    lim.max_key = 64;
    const auto doc = parse_json(*text, lim, &why);
    // The lookups by key below need an object at the top, so a valid array or number is refused
    // here as well.
    if (!doc || !doc->is_object()) {
        log_line("phrases", "phrase book " + Phrases::path + " is not a JSON object" +
                                (why.empty() ? std::string() : " (" + why + ")") + "; no phrases");
        return;
    }

    int skipped = 0;
    // Maps a group id to its index in b.groups. An index stays right while the vector grows, where
    // a pointer would not.
    std::unordered_map<std::string, std::size_t> group_at;
    // Groups are read before phrases because a phrase is accepted only if its group is already
    // known. Without a "groups" array every phrase is therefore left out.
    if (auto it = doc->find("groups"); it != doc->end() && it->is_array()) {
        for (const Var& e : *it) {
            const Var* id = e.is_object() && e.contains("id") ? &e["id"] : nullptr;
            // The first entry with a given id wins; a repeat is counted as skipped.
            if (!id || !id->is_string() || group_at.contains(id->get<std::string>())) {
                ++skipped;
                continue;
            }
            Phrases::Group grp;
            grp.id = id->get<std::string>();
            grp.name = e.contains("name") ? as_text(e["name"]) : grp.id;
            grp.hint = e.contains("hint") ? as_text(e["hint"]) : "";
            group_at.emplace(grp.id, b.groups.size());
            b.groups.push_back(std::move(grp));
        }
    }
    if (auto it = doc->find("phrases"); it != doc->end() && it->is_array()) {
        for (const Var& e : *it) {
            // Gives a pointer into doc, or null when the entry is no object, lacks the key or
            // holds something other than a string. It stays valid as long as doc does, so the
            // fields are copied into ph.
            auto text_at = [&](const char* k) -> const std::string* {
                if (!e.is_object()) return nullptr;
                auto f = e.find(k);
                return f != e.end() && f->is_string() ? &f->get_ref<const std::string&>() : nullptr;
            };
            const std::string *id = text_at("id"), *t = text_at("t"), *g = text_at("g");
            Phrases::Phrase ph;
            // The order of the tests matters: the null checks guard the dereferences after them,
            // and _slots_of() fills ph.slots, which the last test then counts. A repeated id, an
            // unknown group or a malformed blank drops just this entry.
            if (!id || !t || !g || id->empty() || id->size() > Phrases::MAX_ID || b.by_id.contains(*id) ||
                !group_at.contains(*g) || !Phrases::_slots_of(*t, ph.slots) ||
                ph.slots.size() > static_cast<std::size_t>(Phrases::MAX_ARGS)) {
                ++skipped;
                continue;
            }
            ph.id = *id;
            ph.g = *g;
            ph.t = *t;
            // Answer ids are stored unchecked, since they may name phrases that come later in the
            // file; answers() filters them when asked.
            if (auto a = e.find("ans"); a != e.end() && a->is_array())
                for (const Var& x : *a)
                    if (x.is_string()) ph.ans.push_back(x.get<std::string>());
            // Built from the label rather than the raw sentence, so a search also matches the
            // words shown for a blank and not the token between the braces.
            ph.low = lower(Phrases::label(ph.t));
            b.order.push_back(ph.id);
            b.groups[group_at.at(ph.g)].ids.push_back(ph.id);
            // Comes last because it moves ph away; the lines above still need its id and group.
            b.by_id.emplace(ph.id, std::move(ph));
        }
    }
    if (skipped > 0)
        log_line("phrases",
                 "phrase book " + Phrases::path + ": " + std::to_string(skipped) + " entries left out");
}

// Gate to the book for the functions below: the first call reads the file, later ones return at
// once. After a failed read it hands out an empty book without retrying.
Book& loaded() {
    Book& b = book();
    if (!b.loaded) load(b);
    return b;
}

} // namespace

// Only stores the folder. A book already in memory stays as it is until reload().
void Phrases::set_root(const std::filesystem::path& dir) {
    root() = dir;
}

// Reads at once instead of waiting for the next lookup, so a bad file shows up in the log here.
void Phrases::reload() {
    book().loaded = false;
    loaded();
}

int Phrases::count() {
    return static_cast<int>(loaded().order.size());
}

// Returns null for a non-text id, an overlong one or one not in the book. The length test loses
// nothing, because load() refuses ids above the same MAX_ID. The pointer is into the book's map
// and lasts until the next load.
const Phrases::Phrase* Phrases::_get(const Var& pid) {
    if (!pid.is_string()) return nullptr;
    const auto& s = pid.get_ref<const std::string&>();
    if (s.size() > MAX_ID) return nullptr;
    const Book& b = loaded();
    auto it = b.by_id.find(s);
    return it == b.by_id.end() ? nullptr : &it->second;
}

bool Phrases::has(const Var& pid) {
    return _get(pid) != nullptr;
}

const std::vector<std::string>& Phrases::ids() {
    return loaded().order;
}

const std::vector<Phrases::Group>& Phrases::groups() {
    return loaded().groups;
}

std::string Phrases::group_of(const Var& pid) {
    const Phrase* p = _get(pid);
    return p ? p->g : "";
}

std::vector<std::string> Phrases::slots(const Var& pid) {
    const Phrase* p = _get(pid);
    return p ? p->slots : std::vector<std::string>{};
}

// Strips trailing digits, so a sentence can number its blanks: "place2" gives "place", and "n1"
// gives "n".
std::string_view Phrases::_type_of(std::string_view token) {
    std::size_t end = token.size();
    while (end > 0 && token[end - 1] >= '0' && token[end - 1] <= '9')
        --end;
    return token.substr(0, end);
}

// TYPES and BLANK are read in step, so entry i of one must belong to entry i of the other. An
// empty result stands for an unknown type, which means a known type needs non-empty words.
std::string_view Phrases::_blank_of(std::string_view type) {
    for (std::size_t i = 0; i < TYPES.size(); ++i)
        if (TYPES[i] == type) return BLANK[i];
    return {};
}

// Lists the blank types from left to right, so "Send {n1} {res} to {place}" gives n, res, place.
// Slot i thus belongs to argument i. A "{" without "}" or an unknown type returns false, and out
// may then be partly filled.
bool Phrases::_slots_of(std::string_view t, std::vector<std::string>& out) {
    out.clear();
    std::size_t at = 0;
    while (true) {
        const std::size_t open = t.find('{', at);
        if (open == std::string_view::npos) return true;
        const std::size_t close = t.find('}', open + 1);
        if (close == std::string_view::npos) return false;
        const std::string_view type = _type_of(t.substr(open + 1, close - open - 1));
        if (_blank_of(type).empty()) return false;
        out.emplace_back(type);
        at = close + 1;
    }
}

// Replaces each blank by its words in square brackets. Unlike _slots_of() it accepts any text: an
// unknown type becomes "[...]" and an unclosed "{" is copied as it stands.
std::string Phrases::label(std::string_view t) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = t.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : t.find('}', open + 1);
        if (close == std::string_view::npos) {
            out += t.substr(at);
            return out;
        }
        out += t.substr(at, open - at);
        const std::string_view words = _blank_of(_type_of(t.substr(open + 1, close - open - 1)));
        out += "[";
        out += words.empty() ? std::string_view("...") : words;
        out += "]";
        at = close + 1;
    }
}

std::string Phrases::label_of(const Var& pid) {
    const Phrase* p = _get(pid);
    return p ? label(p->t) : std::string(UNKNOWN);
}

std::vector<std::string> Phrases::answers(const Var& pid) {
    std::vector<std::string> out;
    const Phrase* p = _get(pid);
    if (!p) return out;
    // Drops ids the book does not hold and repeats, keeping the order in which the phrase lists
    // them.
    for (const auto& a : p->ans)
        if (has(a) && std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    return out;
}

// A phrase matches when each word of the query occurs somewhere in its lowered label, in any order
// and also inside longer words. An empty query has no words, so it matches every phrase of the
// group, and an empty group means no group filter.
std::vector<std::string> Phrases::find(std::string_view query, std::string_view group) {
    std::vector<std::string> words;
    const std::string q = lower(query);
    std::size_t at = 0;
    while (at <= q.size()) {
        std::size_t sp = q.find(' ', at);
        if (sp == std::string::npos) sp = q.size();
        // Skips the empty stretches made by leading, trailing or doubled spaces.
        if (sp > at) words.push_back(q.substr(at, sp - at));
        at = sp + 1;
    }
    std::vector<std::string> out;
    const Book& b = loaded();
    for (const auto& id : b.order) {
        const Phrase& p = b.by_id.at(id);
        if (!group.empty() && p.g != group) continue;
        if (std::all_of(words.begin(), words.end(),
                        [&](const std::string& w) { return p.low.find(w) != std::string::npos; }))
            out.push_back(id);
    }
    return out;
}

// Compares with the stripped types in slots, so the caller passes "place" and not "place2".
std::vector<std::string> Phrases::with_slot(std::string_view type) {
    std::vector<std::string> out;
    const Book& b = loaded();
    for (const auto& id : b.order) {
        const auto& s = b.by_id.at(id).slots;
        if (std::find(s.begin(), s.end(), type) != s.end()) out.push_back(id);
    }
    return out;
}

// --- values -------------------------------------------------------------------------------

namespace {

// Outside a multiplayer game nobody counts as a player, whatever PX or F contain.
bool is_player(const std::string& id, const Game& g) {
    if (!g.multi) return false;
    if (g.PX.contains(id)) return true;
    auto it = g.F.find(id);
    return it != g.F.end() && it->second.kind == "player";
}

bool is_lord(const std::string& id, const Game& g) {
    auto it = g.F.find(id);
    return it != g.F.end() && it->second.kind == "lord";
}

bool is_unit(const std::string& id) {
    return Defs::unit(id) &&
           std::find(Phrases::NOT_UNITS.begin(), Phrases::NOT_UNITS.end(), id) == Phrases::NOT_UNITS.end();
}

} // namespace

// The strict test of one value against its blank. Ids must exist in the game or the definitions
// right now, and an unknown type is refused.
bool Phrases::arg_ok(std::string_view type, const Var& v, const Game& g) {
    if (type == "n") {
        const auto d = amount_of(v);
        // The amount must equal one of the offered NUMBERS exactly, so a fraction such as 2.5
        // fails; tidy() has to cut it to 2 beforehand.
        return d && std::any_of(NUMBERS.begin(), NUMBERS.end(), [&](int n) { return n == *d; });
    }
    const auto id = id_of(v);
    if (!id) return false;
    if (type == "place") return g.SET.contains(*id) || g.SITES.contains(*id);
    if (type == "player") return is_player(*id, g);
    if (type == "lord") return is_lord(*id, g);
    if (type == "who") return is_player(*id, g) || is_lord(*id, g);
    if (type == "shire") return g.MAP.contains(*id);
    if (type == "res") return std::find(Defs::RES.begin(), Defs::RES.end(), *id) != Defs::RES.end();
    if (type == "unit") return is_unit(*id);
    if (type == "build") return Defs::building(*id) != nullptr;
    if (type == "when") return !pair_words(WHEN, *id).empty();
    if (type == "dir") return !pair_words(DIRS, *id).empty();
    return false;
}

// Returns the empty string when the message may be sent, else a sentence for the user. A phrase
// without blanks still needs an empty array, since null is not one.
std::string Phrases::check(const Var& pid, const Var& args, const Game& g) {
    const Phrase* p = _get(pid);
    if (!p) return "There is no such message in the book.";
    // The exact count is settled before the loop, which indexes args by slot.
    if (!args.is_array() || args.size() != p->slots.size()) return "That message is not filled in yet.";
    for (std::size_t i = 0; i < p->slots.size(); ++i)
        if (!arg_ok(p->slots[i], args[i], g)) return "That message is not filled in rightly.";
    return "";
}

// Keeps the length and order of args and changes only amounts in "n" blanks, cutting toward zero:
// 3.7 becomes 3 and -3.7 becomes -3. Other values pass through untouched for check() to judge, and
// anything but an array becomes an empty array.
Var Phrases::tidy(const Var& pid, const Var& args) {
    Var out = Var::array();
    if (!args.is_array()) return out;
    const Phrase* p = _get(pid);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Var& v = args[i];
        const auto d = p && i < p->slots.size() && p->slots[i] == "n" ? amount_of(v) : std::nullopt;
        // amount_of() has bounded the value to 2^53 either way, so it fits the integer.
        if (d)
            out.push_back(static_cast<std::int64_t>(std::trunc(*d)));
        else
            out.push_back(v);
    }
    return out;
}

std::string Phrases::_num(long long n) {
    const bool neg = n < 0;
    // Through unsigned so that the lowest value has a magnitude too.
    unsigned long long m =
        neg ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    const std::string digits = std::to_string(m);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Puts a comma where the count of digits still to come is a multiple of three. For 1234567
        // that is at i = 1 with six left and at i = 4 with three left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return neg ? "-" + out : out;
}

// Looks in PX first, then in the factions, and falls back to "someone", so it has words for any
// value.
std::string Phrases::_who(const Var& v, const Game& g) {
    const auto id = id_of(v);
    if (!id) return "someone";
    if (auto it = g.PX.find(*id); it != g.PX.end() && it->second) {
        const Profile& pf = it->second->P;
        return (pf.name.empty() ? "?" : pf.name) + " of " + (pf.house.empty() ? "?" : pf.house);
    }
    auto it = g.F.find(*id);
    if (it == g.F.end()) return "someone";
    const Faction& f = it->second;
    if (f.kind == "player") {
        std::string house = f.name.empty() ? "?" : f.name;
        // The sentence supplies its own "of", so a faction named "House Vane" is shown as "of
        // Vane".
        if (house.rfind("House ", 0) == 0) house.erase(0, 6);
        return (f.ruler.empty() ? "?" : f.ruler) + " of " + house;
    }
    return f.name.empty() ? "someone" : f.name;
}

std::string Phrases::arg_text(std::string_view type, const Var& v, const Game& g) {
    if (type == "player" || type == "lord" || type == "who") {
        // A computer lord's house takes its article in the sentence ("the Kingdom of Gwynedd"); the
        // pickers list the names as they are.
        const auto id = id_of(v);
        // Follows the precedence of _who(): someone found in PX is named from the profile and gets
        // no article.
        if (id && !g.PX.contains(*id))
            if (auto it = g.F.find(*id); it != g.F.end() && it->second.kind == "lord")
                return Names::in_text(_who(v, g));
        return _who(v, g);
    }
    if (type == "n") {
        const auto d = amount_of(v);
        return d ? _num(static_cast<long long>(std::trunc(*d))) : "some";
    }
    const auto id = id_of(v);
    if (type == "place")
        return id && (g.SET.contains(*id) || g.SITES.contains(*id)) ? g.place_name(*id) : "a place";
    if (type == "shire") {
        if (id)
            if (auto it = g.MAP.find(*id); it != g.MAP.end()) return it->second.name;
        return "a shire";
    }
    if (type == "res") {
        if (id && std::find(Defs::RES.begin(), Defs::RES.end(), *id) != Defs::RES.end())
            return lower(Defs::res_name(*id));
        return "goods";
    }
    if (type == "unit") return id && is_unit(*id) ? Defs::units_name(*id, 2) : "soldiers";
    if (type == "build") {
        const auto* b = id ? Defs::building(*id) : nullptr;
        return b ? std::string(b->name) : "a building";
    }
    if (type == "when") {
        const auto w = id ? pair_words(WHEN, *id) : std::string_view{};
        return w.empty() ? "some time" : std::string(w);
    }
    if (type == "dir") {
        const auto w = id ? pair_words(DIRS, *id) : std::string_view{};
        return w.empty() ? "somewhere" : std::string(w);
    }
    return "...";
}

// Cuts the sentence into plain text and blanks, so a caller can treat the blanks separately. "Send
// {n} {res}." gives "Send ", blank 0, " ", blank 1 and ".". Each blank carries its index into
// args, its type, its text and whether the value passes arg_ok(). Missing arguments are allowed,
// so a half-filled message can be shown.
std::vector<Phrases::Piece> Phrases::parts(const Var& pid, const Var& args, const Game& g) {
    const Phrase* p = _get(pid);
    if (!p) return {Piece{std::string(UNKNOWN)}};
    std::vector<Piece> out;
    const std::string_view t = p->t;
    std::size_t at = 0;
    int i = 0;
    // The sentence was checked when the book was read: every "{" is closed and names a type.
    while (true) {
        const std::size_t open = t.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : t.find('}', open + 1);
        if (close == std::string_view::npos) break;
        // Adds no empty piece when the sentence opens with a blank or two blanks touch.
        if (open > at) out.push_back(Piece{std::string(t.substr(at, open - at))});
        Piece blank;
        blank.i = i;
        blank.type = std::string(_type_of(t.substr(open + 1, close - open - 1)));
        // A null holds the place of a blank not chosen yet, so later ones can be filled first; it
        // counts as missing.
        const bool present =
            args.is_array() && static_cast<std::size_t>(i) < args.size() && !args[i].is_null();
        if (present) {
            blank.t = arg_text(blank.type, args[i], g);
            blank.set = arg_ok(blank.type, args[i], g);
        } else {
            // The same bracketed words as in label(), so an unfilled message reads like its entry
            // in the book.
            blank.t = "[" + std::string(_blank_of(blank.type)) + "]";
        }
        out.push_back(std::move(blank));
        at = close + 1;
        ++i;
    }
    if (at < t.size()) out.push_back(Piece{std::string(t.substr(at))});
    return out;
}

std::string Phrases::render(const Var& pid, const Var& args, const Game& g) {
    std::string out;
    for (const auto& piece : parts(pid, args, g))
        out += piece.t;
    // A blank may open the sentence with a lower-case word, as in "the Kingdom of Gwynedd". Only
    // an ASCII letter is raised; a digit or "[" stays.
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// Lists the values to offer for a blank, each with its label. Fixed lists keep their defined
// order, while names from the game are sorted. A type without a branch here gives an empty list.
std::vector<Phrases::Choice> Phrases::choices(std::string_view type, const Game& g) {
    std::vector<Choice> out;
    // Compares labels byte by byte, so capitals sort before small letters; equal labels keep the
    // order they were added in.
    auto by_label = [](std::vector<Choice>& v) {
        std::stable_sort(v.begin(), v.end(),
                         [](const Choice& a, const Choice& b) { return a.label < b.label; });
    };
    if (type == "res") {
        for (auto r : Defs::RES)
            out.push_back({Var(std::string(r)), std::string(Defs::res_name(r))});
    } else if (type == "unit") {
        for (auto u : Defs::UNIT_ORDER)
            if (is_unit(std::string(u))) out.push_back({Var(std::string(u)), Defs::units_name(u, 2)});
    } else if (type == "build") {
        for (auto b : Defs::BUILDING_ORDER)
            if (const auto* d = Defs::building(b)) out.push_back({Var(std::string(b)), std::string(d->name)});
    } else if (type == "n") {
        for (int n : NUMBERS)
            out.push_back({Var(n), _num(n)});
    } else if (type == "when" || type == "dir") {
        for (const auto& [k, w] : type == "when" ? std::span<const Pair>(WHEN) : std::span<const Pair>(DIRS))
            out.push_back({Var(std::string(k)), std::string(w)});
    } else if (type == "player" || type == "who") {
        if (g.multi)
            for (const auto& h : g.humans) {
                // Leaves out the player at this game and anyone without a faction; the next line
                // drops those who have retired.
                if (h == g.me || !g.F.contains(h)) continue;
                if (auto it = g.PX.find(h); it != g.PX.end() && it->second && it->second->P.retired) continue;
                out.push_back({Var(h), _who(Var(h), g)});
            }
        by_label(out);
        // Lords are added after the sort, so players come first and each part is sorted by itself.
        if (type == "who") {
            auto lords = choices("lord", g);
            out.insert(out.end(), lords.begin(), lords.end());
        }
    } else if (type == "lord") {
        // Offers living lords only, though arg_ok() does not look at alive: a message naming a
        // fallen lord still passes while the faction stays in F.
        for (const auto& [id, f] : g.F)
            if (f.kind == "lord" && f.alive) out.push_back({Var(id), _who(Var(id), g)});
        by_label(out);
    } else if (type == "shire") {
        for (const auto& [id, r] : g.MAP)
            out.push_back({Var(id), r.name});
        by_label(out);
    }
    return out;
}

} // namespace zz
