// Reading the map file: every key is checked before anything reaches the world, so a faulty file
// names its first fault in one log line and leaves the world without a map. The file is parsed
// with simdjson; a file simdjson refuses, or one past the parse limits, is read again by the
// limited parser, which names the fault (or reads the few documents only it takes).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <unordered_set>

#include <simdjson.h>

#include "core/defs_houses.h"
#include "core/defs_research.h"
#include "core/game.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/map_file.h"
#include "core/safe_parse.h"

namespace zz {

namespace {

// Compared exactly, so "eng" is refused. The fault text in region() spells out the same six codes
// and has to change along with this list.
constexpr std::array<std::string_view, 6> COUNTRIES{"ENG", "WLS", "SCT", "IRE", "MAN", "CHI"};
// 256 << 20 is 268435456 bytes. A file of exactly that size still passes; one byte more is refused
// before a buffer is allocated for it.
constexpr std::uintmax_t MAX_FILE_BYTES = 256u << 20;

template <std::size_t N> bool one_of(const std::array<std::string_view, N>& xs, std::string_view s) {
    return std::find(xs.begin(), xs.end(), s) != xs.end();
}

std::string in_quotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// --- views of the parsed document ----------------------------------------------------------------
// The loader reads either parse through one small view type. Where a key repeats, the last one
// counts, as the limited parser keeps it. Arrays are walked in order; at() is for short ones.

class VarView {
public:
    // Keeps only a pointer, so the Var has to outlive each view of it and each text view taken
    // from it. The constructor is implicit so that at() can return a plain element.
    VarView(const Var& v) : v_(&v) {}
    bool is_object() const { return v_->is_object(); }
    bool is_array() const { return v_->is_array(); }
    bool is_string() const { return v_->is_string(); }
    bool is_boolean() const { return v_->is_boolean(); }
    bool is_null() const { return v_->is_null(); }
    bool is_number() const { return v_->is_number(); }
    bool is_unsigned() const { return v_->is_number_unsigned(); }
    // Leaving out the unsigned numbers keeps this apart from is_unsigned(), so as_whole() takes
    // one branch per value, just as a simdjson element has one type.
    bool is_integer() const { return v_->is_number_integer() && !v_->is_number_unsigned(); }
    std::uint64_t get_unsigned() const { return v_->get<std::uint64_t>(); }
    std::int64_t get_integer() const { return v_->get<std::int64_t>(); }
    bool number(double& out) const {
        if (!v_->is_number()) return false;
        out = v_->get<double>();
        return true;
    }
    bool get_bool() const { return v_->get<bool>(); }
    // Taken by reference, so the view points into the document's own string; a view of a string
    // returned by value would dangle at once.
    std::string_view get_string() const { return v_->get_ref<const std::string&>(); }
    std::size_t size() const { return v_->size(); }
    VarView at(std::size_t i) const { return (*v_)[i]; }
    // Stops at the first element for which f returns false. Nothing is returned to the caller, so
    // callers keep an ok flag outside the lambda to tell a fault from a completed walk.
    template <class F> void each(F&& f) const {
        for (const auto& e : *v_)
            if (!f(VarView(e))) return;
    }
    std::optional<VarView> find(std::string_view key) const {
        auto it = v_->find(key);
        if (it == v_->end()) return std::nullopt;
        return VarView(*it);
    }
    Var to_var() const { return *v_; }

private:
    const Var* v_;
};

class SimdView {
public:
    // An element is a small handle into the parser's document. It holds good only while that
    // parser lives and parses nothing else.
    SimdView(simdjson::dom::element e) : e_(e) {}
    bool is_object() const { return e_.is_object(); }
    bool is_array() const { return e_.is_array(); }
    bool is_string() const { return e_.is_string(); }
    bool is_boolean() const { return e_.is_bool(); }
    bool is_null() const { return e_.is_null(); }
    bool is_number() const { return e_.is_number(); }
    bool is_unsigned() const { return e_.type() == simdjson::dom::element_type::UINT64; }
    bool is_integer() const { return e_.type() == simdjson::dom::element_type::INT64; }
    // value_unsafe() skips simdjson's error check, here and in the getters below, so the matching
    // is_ test has to come first.
    std::uint64_t get_unsigned() const { return std::uint64_t(e_.get_uint64().value_unsafe()); }
    std::int64_t get_integer() const { return std::int64_t(e_.get_int64().value_unsafe()); }
    bool number(double& out) const { return !e_.get_double().get(out); } // whole numbers too
    bool get_bool() const { return e_.get_bool().value_unsafe(); }
    std::string_view get_string() const { return e_.get_string().value_unsafe(); }
    // Call it on a list or an object only: whatever is not a list is read as an object.
    std::size_t size() const {
        return is_array() ? e_.get_array().value_unsafe().size() : e_.get_object().value_unsafe().size();
    }
    // simdjson walks from the first element to reach the i-th, so a loop over at() would take
    // quadratic time on a long list.
    SimdView at(std::size_t i) const { return SimdView(e_.get_array().value_unsafe().at(i).value_unsafe()); }
    template <class F> void each(F&& f) const {
        const simdjson::dom::array arr = e_.get_array().value_unsafe();
        for (simdjson::dom::element e : arr)
            if (!f(SimdView(e))) return;
    }
    // Runs through all members without stopping at a match, which is what makes the last one win:
    // {"a": 1, "a": 2} gives 2. simdjson's own key look-up would give the first.
    std::optional<SimdView> find(std::string_view key) const {
        std::optional<SimdView> found;
        const simdjson::dom::object obj = e_.get_object().value_unsafe();
        for (const auto& kv : obj)
            if (kv.key == key) found = SimdView(kv.value);
        return found;
    }
    Var to_var() const { return var_of(e_); }

    // Copies the element and everything below it. It calls itself once per level of nesting, and
    // the documents load() gets in this form have passed the depth limit first.
    static Var var_of(simdjson::dom::element e) {
        using T = simdjson::dom::element_type;
        switch (e.type()) {
        case T::ARRAY: {
            Var a = Var::array();
            const auto arr = e.get_array().value_unsafe();
            a.get_ref<Var::array_t&>().reserve(arr.size());
            for (simdjson::dom::element x : arr)
                a.push_back(var_of(x));
            return a;
        }
        case T::OBJECT: {
            Var o = Var::object();
            const simdjson::dom::object obj = e.get_object().value_unsafe();
            o.get_ref<Var::object_t&>().reserve(obj.size());
            for (const auto& kv : obj)
                o[std::string(kv.key)] = var_of(kv.value); // a repeated key: the last counts
            return o;
        }
        case T::INT64: {
            // The limited parser keeps whole numbers that are not negative as unsigned.
            const std::int64_t i = e.get_int64().value_unsafe();
            return i >= 0 ? Var(static_cast<std::uint64_t>(i)) : Var(i);
        }
        // simdjson uses this type only for numbers too large for a signed 64-bit integer: 5
        // arrives as INT64, 9223372036854775808 as UINT64.
        case T::UINT64:
            return Var(static_cast<std::uint64_t>(e.get_uint64().value_unsafe()));
        case T::DOUBLE:
            return Var(e.get_double().value_unsafe());
        case T::STRING:
            return Var(std::string(e.get_string().value_unsafe()));
        case T::BOOL:
            return Var(e.get_bool().value_unsafe());
        case T::NULL_VALUE:
            break;
        }
        return Var(nullptr);
    }

private:
    simdjson::dom::element e_;
};

// Whether a document simdjson took keeps the limits the limited parser enforces (it names the
// fault). Passes over simdjson's tape, which lays the document out in order: one word per value
// (two for a number), containers as an opening word holding their count and a closing word,
// strings as an offset into the string buffer, which holds each one's length before it.
constexpr std::uint64_t TAPE_PAYLOAD = (std::uint64_t(1) << 56) - 1;

// The top byte of a tape word is a character naming what the word stands for, such as '{' or '"';
// the other 56 bits are the payload.
char tape_type(std::uint64_t word) {
    return static_cast<char>(word >> 56);
}
// The length is in bytes, after escapes are resolved. It is copied out with memcpy because the
// offset need not be aligned for a 32-bit read.
std::uint32_t tape_string_length(const simdjson::dom::document& doc, std::uint64_t word) {
    std::uint32_t len;
    std::memcpy(&len, doc.string_buf.get() + (word & TAPE_PAYLOAD), sizeof len);
    return len;
}
// An opening word holds the count in bits 32 to 55, above the 32-bit tape index of the container's
// end. For an object it counts pairs, not keys and values separately.
std::size_t tape_count(std::uint64_t word) {
    return (word >> 32) & 0xFFFFFF; // saturates, far above any limit
}

// Every limit, telling keys from values and counting values. Values are counted only when the
// text could hold more of them than allowed: each takes a byte.
bool within_limits_exactly(const simdjson::dom::document& doc, const ParseLimits& lim,
                           std::size_t text_bytes) {
    const std::uint64_t* tape = doc.tape.get();
    const bool count = text_bytes > lim.max_total;
    std::size_t total = 0;
    struct Open {
        bool object;
        std::size_t entries; // keys and values so far: in an object, every even one is a key
    };
    std::vector<Open> open;
    // The stack cannot outgrow this, since a container is pushed only while fewer than max_depth
    // are open.
    open.reserve(lim.max_depth);
    const std::size_t end = tape[0] & TAPE_PAYLOAD; // just after the closing root word
    for (std::size_t i = 1; i < end;) {
        const std::uint64_t word = tape[i];
        const char type = tape_type(word);
        // The closing root word is the only way to a true result: all containers must be closed
        // and the word must be the last one.
        if (type == 'r') return open.empty() && i + 1 == end;
        // Handled before the entry count below, because a closing word is no entry. Counting it
        // would shift the parity that tells keys from values.
        if (type == ']' || type == '}') {
            if (open.empty()) return false;
            open.pop_back();
            ++i;
            continue;
        }
        bool key = false;
        if (!open.empty()) {
            Open& o = open.back();
            // In {"a": 1, "b": [2]} the object sees "a" as entry 0, 1 as entry 1, "b" as entry 2
            // and the list as entry 3, so "a" and "b" are keys. The 2 counts towards the list, not
            // the object.
            key = o.object && o.entries % 2 == 0;
            ++o.entries;
        }
        // Keys are left out of the total; containers count as one value each, the outermost
        // included. When the text is too short to exceed the limit, total stays at zero.
        if (!key && count && ++total > lim.max_total) return false;
        switch (type) {
        case '"':
            // With the map's limits a text of 100 bytes is fine as a value but too long as a key,
            // which allows 64.
            if (tape_string_length(doc, word) > (key ? lim.max_key : lim.max_string)) return false;
            ++i;
            break;
        case '[':
        case '{':
            // Tested before the push: with max_depth 16, the sixteenth nested container is taken
            // and the seventeenth refused.
            if (open.size() >= lim.max_depth || tape_count(word) > lim.max_items) return false;
            open.push_back({type == '{', 0});
            ++i;
            break;
        case 'l':
        case 'u':
        case 'd':
            // A number's second word is its raw value. Stepping by one would read that value's top
            // byte as a type.
            i += 2;
            break;
        case 'n':
        case 't':
        case 'f':
            ++i;
            break;
        default:
            return false; // nothing this pass knows: the limited parser decides
        }
    }
    // Reached only when the words run out without a closing root word; that counts as outside the
    // limits.
    return false;
}

bool within_limits(const simdjson::dom::document& doc, const ParseLimits& lim, std::size_t text_bytes) {
    const std::uint64_t* tape = doc.tape.get();
    if (tape_type(tape[0]) != 'r') return false;
    // The exact pass for a text that may hold too many values, or one with a text longer than a
    // key may be (whether it is a key needs that pass); else nesting and lengths are all to see.
    if (text_bytes > lim.max_total) return within_limits_exactly(doc, lim, text_bytes);
    const std::size_t end = tape[0] & TAPE_PAYLOAD;
    std::size_t depth = 0;
    bool long_text = false;
    for (std::size_t i = 1; i < end;) {
        const std::uint64_t word = tape[i];
        switch (tape_type(word)) {
        case 'd':
        case 'l':
        case 'u':
            i += 2;
            break;
        case 'n':
        case 't':
        case 'f':
            ++i;
            break;
        case '"': {
            const std::uint32_t len = tape_string_length(doc, word);
            if (len > lim.max_string) return false;
            // A text of this length is allowed as a value and refused as a key, and this pass does
            // not tell the two apart. It only notes the case and leaves the decision to the exact
            // pass at the end.
            long_text |= len > lim.max_key;
            ++i;
            break;
        }
        case '[':
        case '{':
            if (depth >= lim.max_depth || tape_count(word) > lim.max_items) return false;
            ++depth;
            ++i;
            break;
        case ']':
        case '}':
            if (depth == 0) return false;
            --depth;
            ++i;
            break;
        case 'r':
            if (depth != 0 || i + 1 != end) return false;
            // When no text is longer than a key may be, there is nothing left to tell apart, so
            // one pass over the tape is enough.
            return !long_text || within_limits_exactly(doc, lim, text_bytes);
        default:
            return false;
        }
    }
    return false;
}

// --- shapes of values ----------------------------------------------------------------------------

template <class J> [[gnu::flatten]] bool as_number(const J& v, double& out) {
    return v.number(out) && std::isfinite(out);
}

// Takes 3 and 3.0 alike, but not 3.5 or a text. hi must not be negative: the unsigned branch casts
// it, and a negative bound would turn into a huge one.
template <class J> [[gnu::flatten]] bool as_whole(const J& v, long long lo, long long hi, long long& out) {
    if (v.is_unsigned()) {
        const auto u = v.get_unsigned();
        // Compared while still unsigned; after the cast a value above LLONG_MAX could pass for a
        // negative number.
        if (u > static_cast<std::uint64_t>(hi)) return false;
        out = static_cast<long long>(u);
    } else if (v.is_integer()) {
        out = v.get_integer();
    } else {
        double d;
        if (!as_number(v, d) || d != std::floor(d) || d < static_cast<double>(lo) ||
            d > static_cast<double>(hi))
            return false;
        out = static_cast<long long>(d);
    }
    // The two integer branches still need their bounds tested: the unsigned one has not looked at
    // lo, the signed one at neither.
    return out >= lo && out <= hi;
}

// A list of exactly N finite numbers.
template <std::size_t N, class J> [[gnu::flatten]] bool as_numbers(const J& v, double* out) {
    // The size test also protects out: the lambda below writes one slot per element, and the
    // caller's array has room for exactly N.
    if (!v.is_array() || v.size() != N) return false;
    std::size_t k = 0;
    bool ok = true;
    v.each([&](const J& e) { return ok = as_number(e, out[k++]); });
    return ok;
}

template <class J> bool as_point(const J& v, Point& out) {
    return as_numbers<2>(v, out.data());
}

// An empty list is good and gives no points. After a false result, out holds the points read
// before the faulty one.
template <class J> bool as_points(const J& v, std::vector<Point>& out) {
    if (!v.is_array()) return false;
    out.clear();
    out.reserve(v.size());
    bool ok = true;
    v.each([&](const J& e) {
        Point p;
        ok = as_point(e, p);
        if (ok) out.push_back(p);
        return ok;
    });
    return ok;
}

// The same test as as_points() without building a list, for drawing data that is kept as a Var
// rather than as points.
template <class J> bool is_points(const J& v) {
    if (!v.is_array()) return false;
    Point p;
    bool ok = true;
    v.each([&](const J& e) { return ok = as_point(e, p); });
    return ok;
}

// Sets no minimum: both [] and [[]] pass. Reader::lines() is the one to use where a polyline needs
// a certain number of points.
template <class J> bool is_lines(const J& v) {
    if (!v.is_array()) return false;
    bool ok = true;
    v.each([&](const J& e) { return ok = is_points(e); });
    return ok;
}

// Where a value lies: an entry of a list by its number, or by its id once that is read, inside the
// entry that holds it. Written out only for a fault, so reading a good file builds no such text.
struct Where {
    // A view, so the text passed in must outlive the Where; the callers here pass literals.
    std::string_view kind;
    std::size_t index = 0;
    bool numbered = false;
    std::string_view id; // the id as the document holds it; empty until read (ids are never empty)
    // Points at the Where of the enclosing entry without owning it. The lists inside a region pass
    // their Reader's own where(), which lives until the whole list is read.
    const Where* of = nullptr;

    Where(const char* what) : kind(what) {}
    Where(std::string_view what) : kind(what) {}
    Where(std::string_view what, std::size_t i, const Where* in = nullptr)
        : kind(what), index(i), numbered(true), of(in) {}
    static Where named(std::string_view what, std::string_view id) {
        Where w(what);
        w.id = id;
        return w;
    }

    // The id takes the place of the number once it is known: the same entry is first 'village 3 of
    // region "A"' and later 'village "B" of region "A"'. The call on the holder ends at the entry
    // that has none.
    std::string text() const {
        std::string s(kind);
        if (!id.empty())
            s += " " + in_quotes(id);
        else if (numbered)
            s += " " + std::to_string(index);
        if (of) s += " of " + of->text();
        return s;
    }
};

// The first fault found while reading, with where it was.
struct Fault {
    std::string text;
    // Returns false in all cases, so a check can record its fault and fail in one return
    // statement. Later faults do not replace the first, which lets callers add a broader one
    // without harm.
    bool operator()(const Where& where, std::string_view what) {
        if (text.empty()) text = where.text() + ": " + std::string(what);
        return false;
    }
};

// Reads the keys of one object of the file.
template <class J> class Reader {
public:
    // The view and the Where are copied, while the Fault is shared by all Readers of one load.
    Reader(const J& obj, Where where, Fault& fault) : obj_(obj), where_(where), fault_(fault) {}
    const Where& where() const { return where_; }

    bool fail(std::string_view key, std::string_view what) {
        return fault_(where_, in_quotes(key) + " " + std::string(what));
    }

    // The value of a required key; null and a fault when it is absent.
    std::optional<J> need(std::string_view key) {
        // A key holding null counts as present. That is how point() gets to see a null it may
        // accept, while the other readers refuse it as the wrong type.
        auto v = obj_.find(key);
        if (!v) fault_(where_, "missing " + in_quotes(key));
        return v;
    }
    // The value of an optional key; null when it is absent or null.
    std::optional<J> opt(std::string_view key) const {
        // Folds null into absent, so "was": null reads the same as no "was" at all.
        auto v = obj_.find(key);
        if (v && v->is_null()) return std::nullopt;
        return v;
    }

    bool text(std::string_view key, std::string& out, bool nonempty = false) {
        const auto v = need(key);
        return v && text_value(key, *v, out, nonempty);
    }
    // The entry's "id", a text that is not empty; from here on faults name the entry by it. The
    // view stays valid while the document lives.
    bool id(std::string& out, std::string_view& view) {
        const auto v = need("id");
        if (!v || !text_value("id", *v, out, true)) return false;
        // Set only after the text has proved to be non-empty. A fault in the id itself is
        // therefore still reported by number, and one found later, such as a repeated id, by the
        // id.
        view = where_.id = v->get_string();
        return true;
    }
    // An absent key succeeds and leaves out as it was, so pass in an empty optional to be able to
    // tell.
    bool opt_text(std::string_view key, std::optional<std::string>& out) {
        const auto v = opt(key);
        if (!v) return true;
        std::string s;
        if (!text_value(key, *v, s, false)) return false;
        out = std::move(s);
        return true;
    }
    bool flag(std::string_view key, bool& out) {
        const auto v = need(key);
        if (!v) return false;
        if (!v->is_boolean()) return fail(key, "must be true or false");
        out = v->get_bool();
        return true;
    }
    bool number(std::string_view key, double& out) {
        const auto v = need(key);
        if (!v) return false;
        return as_number(*v, out) || fail(key, "must be a number");
    }
    bool point(std::string_view key, Point& out, bool nullable = false) {
        const auto v = need(key);
        if (!v) return false;
        if (nullable && v->is_null()) {
            // Null is stored as {0, 0}, so afterwards it cannot be told from a written [0, 0].
            out = {0.0, 0.0};
            return true;
        }
        return as_point(*v, out) ||
               fail(key, nullable ? "must be a point [x, y] or null" : "must be a point [x, y]");
    }
    // Empty texts and repeats are kept; the caller checks what the texts mean, as neighbours()
    // does for region ids.
    bool texts(std::string_view key, std::vector<std::string>& out) {
        const auto v = need(key);
        if (!v) return false;
        if (!v->is_array()) return fail(key, "must be a list of texts");
        out.clear();
        bool ok = true;
        v->each([&](const J& e) {
            ok = e.is_string();
            if (ok) out.emplace_back(e.get_string());
            return ok;
        });
        return ok || fail(key, "must be a list of texts");
    }
    bool points(std::string_view key, std::vector<Point>& out) {
        const auto v = need(key);
        return v && (as_points(*v, out) || fail(key, "must be a list of points [x, y]"));
    }
    // A list of polylines; each holds at least min_pts points, and the list at least min_count.
    bool lines(std::string_view key, std::vector<std::vector<Point>>& out, std::size_t min_pts = 0,
               std::size_t min_count = 0) {
        const auto v = need(key);
        if (!v) return false;
        if (!v->is_array()) return fail(key, "must be a list of point lists");
        out.clear();
        out.reserve(v->size());
        bool ok = true;
        v->each([&](const J& e) {
            std::vector<Point> pts;
            if (!as_points(e, pts)) return ok = fail(key, "must be a list of point lists");
            // out.size() is the number of the entry being read, since each good entry is appended
            // before the next begins. For "polys", with min_pts 3, a first polygon of two points
            // gives 'entry 0 has fewer than 3 points'.
            if (pts.size() < min_pts)
                return ok = fail(key, "entry " + std::to_string(out.size()) + " has fewer than " +
                                          std::to_string(min_pts) + " points");
            out.push_back(std::move(pts));
            return true;
        });
        if (!ok) return false;
        // With min_count 1 this is what guarantees region() a first polygon to start its bounding
        // box from.
        if (out.size() < min_count) return fail(key, "is empty");
        return true;
    }
    // Triangle corners: whole numbers indexing n vertices, in threes.
    bool indices(std::string_view key, std::size_t n, std::vector<std::int32_t>& out) {
        // n is the size of a vertex list, so that list has to be read before this call. An empty
        // index list passes, as zero is a multiple of 3.
        const auto v = need(key);
        if (!v) return false;
        if (!v->is_array()) return fail(key, "must be a list of vertex indices");
        if (v->size() % 3 != 0) return fail(key, "must hold whole triangles (a multiple of 3 indices)");
        out.clear();
        out.reserve(v->size());
        bool ok = true;
        v->each([&](const J& e) {
            long long i;
            // Asks for the full range so that a whole number outside the vertices gets the more
            // exact fault below. With n = 4, both 4 and -1 are reported as out of range, while 1.5
            // is reported as no index.
            if (!as_whole(e, LLONG_MIN, LLONG_MAX, i))
                return ok = fail(key, "must be a list of vertex indices");
            if (i < 0 || static_cast<unsigned long long>(i) >= n)
                return ok = fail(key, "entry " + std::to_string(out.size()) + " (" + std::to_string(i) +
                                          ") is out of range of " + std::to_string(n) + " vertices");
            out.push_back(static_cast<std::int32_t>(i));
            return true;
        });
        return ok;
    }

private:
    bool text_value(std::string_view key, const J& v, std::string& out, bool nonempty) {
        if (!v.is_string()) return fail(key, "must be a text");
        out = v.get_string();
        if (nonempty && out.empty()) return fail(key, "must not be empty");
        return true;
    }

    J obj_;
    Where where_;
    Fault& fault_;
};

// Everything the map file fills, built aside and moved into the world only when all of it is good.
struct MapTables {
    IdMap<Region> MAP;
    IdMap<SettlementInfo> SET;
    IdMap<SiteInfo> SITES;
    // The ids in the order of the file. In settlement_ids each region's seat comes first, then its
    // villages, then its spots.
    std::vector<std::string> region_ids, settlement_ids, site_ids;
    Rect bounds;
    // Only lakes needs a starting value: its key may be absent, while load() fills the other four
    // from keys that are required.
    Var borders, ripples, foreign, labels, lakes = Var::array();
    // A road takes two neighbouring points in roads: road k runs from point 2k to point 2k + 1.
    std::vector<Point> roads, trees;
    // Runs parallel to trees: entry i is the kind of tree i.
    std::vector<std::uint8_t> tree_kind;
    PlaceGrid place_grid;
    RoadGrid road_grid;
};

// One body for both parsers: J is the view type, and the checks and fault texts come out the same
// for either. Use a fresh loader per document, since ids_ gathers every id seen and is not
// cleared.
template <class J> class MapLoader {
public:
    explicit MapLoader(Fault& fault) : fault_(fault) {}

    // The order of the checks decides which fault counts as the first. A false result leaves t
    // partly filled, so the caller must drop it.
    bool load(const J& doc, MapTables& t) {
        if (!doc.is_object()) return fault_("the file", "must hold one JSON object");
        Reader<J> top(doc, "the file", fault_);
        const auto b = top.need("bounds");
        if (!b) return false;
        double q[4];
        if (!as_numbers<4>(*b, q) || q[2] < q[0] || q[3] < q[1])
            return top.fail("bounds", "must be [x0, y0, x1, y1]");
        // The file gives two corners and Rect is filled with a corner and a size: [10, 20, 110,
        // 70] becomes {10, 20, 100, 50}. Equal corners are accepted and give a size of zero.
        t.bounds = {q[0], q[1], q[2] - q[0], q[3] - q[1]};

        const auto regions = top.need("regions");
        if (!regions) return false;
        if (!regions->is_array() || regions->size() == 0)
            return top.fail("regions", "must be a list of regions");
        reserve(*regions, t);
        std::size_t i = 0;
        bool ok = true;
        regions->each([&](const J& r) { return ok = region(r, i++, t); });
        // Neighbours are checked only now because a region may name one that stands later in the
        // file.
        if (!ok || !neighbours(t)) return false;

        // All four keys are looked up before any of their contents are checked, so a missing
        // "labels" is named ahead of a bad entry in "borders".
        std::optional<J> drawn[4];
        const char* drawn_keys[4] = {"borders", "ripples", "foreign", "labels"};
        for (int k = 0; k < 4; ++k)
            if (!(drawn[k] = top.need(drawn_keys[k]))) return false;
        // borders() looks its region ids up in t.MAP, so it can run only after the regions are
        // read.
        if (!borders(*drawn[0], t) || !ripples(*drawn[1]) || !foreign(*drawn[2]) || !labels(*drawn[3]))
            return false;
        // An absent or null key skips the check and leaves the table empty, here and for trees and
        // lakes.
        if (const auto r = top.opt("roads"); r && !roads(*r, t)) return false;
        if (const auto tr = top.opt("trees"); tr && !trees(*tr, t)) return false;
        if (const auto lk = top.opt("lakes")) {
            if (!lakes(*lk)) return false;
            t.lakes = lk->to_var();
        }

        // to_var() copies the whole list, so these four are converted only once the checks on the
        // lists have passed.
        t.borders = drawn[0]->to_var();
        t.ripples = drawn[1]->to_var();
        t.foreign = drawn[2]->to_var();
        t.labels = drawn[3]->to_var();
        if (!near_bounds(t)) return false;
        grids(t);
        return true;
    }

private:
    // Regions, settlements and sites share one set of ids. They have to: a region's id is also the
    // id of its seat in SET, so a village with the same id would land on the seat's entry.
    bool new_id(Reader<J>& rd, std::string_view id) {
        return ids_.insert(id).second || rd.fail("id", in_quotes(id) + " is used twice");
    }

    // Room in the tables for every region, settlement and site the file lists.
    void reserve(const J& regions, MapTables& t) {
        std::size_t sets = regions.size(), sites = 0; // a seat for each region
        // Only counts and reports nothing: a list of the wrong shape is skipped here and named
        // later, when its region is read.
        auto add = [](const J& r, const char* key, std::size_t& n) {
            if (const auto list = r.find(key); list && list->is_array()) n += list->size();
        };
        regions.each([&](const J& r) {
            // Stopping early is enough, because region() will fail at this same entry.
            if (!r.is_object()) return false;
            add(r, "villages", sets);
            add(r, "spots", sets);
            add(r, "sites", sites);
            return true;
        });
        t.MAP.reserve(regions.size());
        t.region_ids.reserve(regions.size());
        t.SET.reserve(sets);
        t.settlement_ids.reserve(sets);
        t.SITES.reserve(sites);
        t.site_ids.reserve(sites);
        ids_.reserve(sets + sites);
    }

    bool region(const J& rv, std::size_t index, MapTables& t) {
        const Where at("region", index);
        if (!rv.is_object()) return fault_(at, "must be an object");
        Reader<J> rd(rv, at, fault_);
        Region r;
        std::string_view id;
        if (!rd.id(r.id, id) || !new_id(rd, id)) return false;
        if (!rd.text("name", r.name) || !rd.text("country", r.country)) return false;
        if (!one_of(COUNTRIES, r.country))
            return rd.fail("country", "must be ENG, WLS, SCT, IRE, MAN or CHI");
        if (!rd.text("seat", r.seat) || !rd.text("tier", r.tier)) return false;
        if (Game::TIER_IDX(r.tier) < 0) return rd.fail("tier", "must be village, town, city or capital");
        if (!rd.opt_text("size", r.size)) return false;
        // The order matters for "idx": its corners are checked against r.verts.size(), which is
        // right only once "verts" has been read. The && chain keeps that order and stops at the
        // first fault.
        if (!rd.texts("tags", r.tags) || !rd.flag("island", r.island) ||
            !rd.texts("neighbors", r.neighbors) || !rd.flag("coastal", r.coastal) || !deco(rd, r) ||
            !rd.number("area", r.area) || !rd.point("seat_pos", r.seat_pos) ||
            !rd.point("label_pos", r.label_pos) || !rd.point("port_pos", r.port_pos, true) ||
            !rd.point("sea_pos", r.sea_pos, true) || !rd.lines("polys", r.polys, 3, 1) ||
            !rd.points("verts", r.verts) || !rd.indices("idx", r.verts.size(), r.idx) ||
            !rd.lines("coast_lines", r.coast_lines))
            return false;
        // Starts from a real polygon, which "polys" is required to have, so the box takes in
        // nothing else. The loop meets the first polygon again, which does not change the union.
        r.bbox = geo::bounds_of(r.polys[0]);
        for (const auto& poly : r.polys)
            r.bbox = geo::unite(r.bbox, geo::bounds_of(poly));
        // Worked out before the seat and the places are made, since each of them copies it from
        // the region.
        r.culture = std::string(Defs::culture_of_region(r));

        // The tables are filled in place: on a fault all of them are dropped anyway.
        SettlementInfo& seat = t.SET.try_emplace(r.id).first.value();
        // The seat is a settlement under the region's own id. It is filled completely before
        // places() adds more entries to the same table, so the reference need not outlast an
        // insertion.
        seat.id = r.id;
        seat.region = r.id;
        seat.name = r.seat;
        seat.pos = r.seat_pos;
        seat.main = true;
        // A region may have the tier "village", but its seat is then a "town", while r.tier keeps
        // the text of the file. With no "size" given, such a seat gets "town" for tier, tier0 and
        // size alike.
        seat.tier = r.tier == "village" ? "town" : r.tier;
        seat.tier0 = seat.tier;
        seat.size = r.size.value_or(seat.tier);
        seat.coastal = r.coastal;
        seat.culture = r.culture;
        // Added before villages and spots are read, so the seat is the first entry of r.sets.
        r.sets.push_back(r.id);
        t.settlement_ids.push_back(r.id);
        if (!places(rd, "villages", r, t) || !places(rd, "spots", r, t) || !site_list(rd, r, t)) return false;
        t.region_ids.push_back(r.id);
        // The key is a copy because r is moved in the same call; a reference to r.id could be read
        // after its text had gone. The move also has to wait for places() and site_list(), which
        // still append to r.
        std::string key = r.id;
        t.MAP.try_emplace(std::move(key), std::move(r));
        return true;
    }

    bool deco(Reader<J>& rd, Region& r) {
        const auto v = rd.need("deco");
        if (!v) return false;
        const char* what = "must be a list of [glyph, x, y]";
        if (!v->is_array()) return rd.fail("deco", what);
        bool ok = true;
        v->each([&](const J& e) {
            MapGlyph g;
            // The size is tested first, so at(0) to at(2) are known to exist.
            if (!e.is_array() || e.size() != 3 || !e.at(0).is_string() || !as_number(e.at(1), g.pos[0]) ||
                !as_number(e.at(2), g.pos[1]))
                return ok = rd.fail("deco", what);
            g.name = e.at(0).get_string();
            r.deco.push_back(std::move(g));
            return true;
        });
        return ok;
    }

    // Villages or spots of a region: settlements of tier "village", coastal only on a coastal region.
    bool places(Reader<J>& rd, const char* key, Region& r, MapTables& t) {
        const auto list = rd.opt(key);
        if (!list) return true;
        // Compares the text, not the pointer. The result sets the word used in faults and, in
        // place(), whether "size" is read.
        const bool spot = std::string_view(key) == "spots";
        const std::string_view kind = spot ? "spot" : "village";
        if (!list->is_array()) return rd.fail(key, "must be a list of " + std::string(kind) + "s");
        std::size_t i = 0;
        bool ok = true;
        // The address of the region Reader's Where goes along, so a fault inside a place also
        // names the region by its id.
        list->each(
            [&](const J& pv) { return ok = place(rd, pv, Where(kind, i++, &rd.where()), spot, r, t); });
        return ok;
    }

    bool place(Reader<J>& rd, const J& pv, const Where& at, bool spot, Region& r, MapTables& t) {
        if (!pv.is_object()) return fault_(at, "must be an object");
        Reader<J> pr(pv, at, fault_);
        std::string sid;
        std::string_view id;
        if (!pr.id(sid, id) || !new_id(pr, id)) return false;
        SettlementInfo& s = t.SET.try_emplace(sid).first.value();
        bool coastal = false;
        std::optional<std::string> size, was;
        // "size" is read for villages only. In a spot the key is passed over, even with a wrong
        // type, and the size becomes "village".
        if (!pr.text("name", s.name) || !pr.point("pos", s.pos) || !pr.flag("coastal", coastal) ||
            (!spot && !pr.opt_text("size", size)) || !pr.opt_text("was", was))
            return false;
        s.region = r.id;
        s.tier = s.tier0 = "village";
        s.size = size ? std::move(*size) : "village";
        // Both flags must hold: a village marked coastal in a region that is not coastal is stored
        // as inland, without a fault.
        s.coastal = coastal && r.coastal;
        s.culture = r.culture;
        s.spot = spot;
        s.was = was ? std::move(*was) : "";
        r.sets.push_back(sid);
        t.settlement_ids.push_back(sid);
        // Moved last, once r.sets and t.settlement_ids have their copies; moved any earlier, they
        // would get an emptied text.
        s.id = std::move(sid);
        return true;
    }

    bool site_list(Reader<J>& rd, Region& r, MapTables& t) {
        const auto list = rd.opt("sites");
        if (!list) return true;
        if (!list->is_array()) return rd.fail("sites", "must be a list of sites");
        std::size_t i = 0;
        bool ok = true;
        list->each([&](const J& sv) { return ok = site(sv, Where("site", i++, &rd.where()), r, t); });
        return ok;
    }

    bool site(const J& sv, const Where& at, Region& r, MapTables& t) {
        if (!sv.is_object()) return fault_(at, "must be an object");
        Reader<J> sr(sv, at, fault_);
        std::string oid;
        std::string_view id;
        if (!sr.id(oid, id) || !new_id(sr, id)) return false;
        SiteInfo& s = t.SITES.try_emplace(oid).first.value();
        if (!sr.text("kind", s.kind)) return false;
        // Kinds that are no workplace (outlaw camps) only appear in play.
        const Defs::SiteKindDef* kind = Defs::site_kind(s.kind);
        if (!kind || kind->is_wild()) return sr.fail("kind", "must be a kind of resource site");
        if (!sr.text("name", s.name) || !sr.point("pos", s.pos) || !sr.number("rich", s.rich)) return false;
        // Zero is allowed. number() has already refused anything not finite, so this comparison
        // needs no case for NaN.
        if (s.rich < 0) return sr.fail("rich", "must not be negative");
        s.region = r.id;
        r.sites.push_back(oid);
        t.site_ids.push_back(oid);
        s.id = std::move(oid);
        return true;
    }

    // Land borders are listed on both sides.
    bool neighbours(const MapTables& t) {
        for (const auto& rid : t.region_ids) {
            // at() finds an entry for each id because region() adds to region_ids and MAP
            // together.
            const Region& r = t.MAP.at(rid);
            const Where at = Where::named("region", rid);
            for (const auto& n : r.neighbors) {
                auto it = t.MAP.find(n);
                if (it == t.MAP.end())
                    return fault_(at, "\"neighbors\" names " + in_quotes(n) + ", which is no region");
                // Needs its own test: a region that names itself is found in its own list, so the
                // check for being listed back would pass it.
                if (n == rid) return fault_(at, "\"neighbors\" names the region itself");
                // If "A" lists "B" but "B" does not list "A", the fault is put on "A", the side
                // whose list is being walked. A neighbour listed twice raises no fault.
                const auto& back = it->second.neighbors;
                if (std::find(back.begin(), back.end(), rid) == back.end())
                    return fault_(at,
                                  "neighbour " + in_quotes(n) + " does not list " + in_quotes(rid) + " back");
            }
        }
        return true;
    }

    // Checks every entry of a list of drawing data with one Reader per entry.
    template <class F> bool each_entry(const J& list, const char* key, const char* kind, F&& check) {
        // The list itself is a key of the file, so this fault names the file; the faults below
        // name the entry by its kind and number.
        if (!list.is_array()) return fault_("the file", in_quotes(key) + " must be a list");
        std::size_t i = 0;
        bool ok = true;
        list.each([&](const J& e) {
            const Where at(kind, i++);
            if (!e.is_object()) return ok = fault_(at, "must be an object");
            Reader<J> rd(e, at, fault_);
            return ok = check(rd);
        });
        return ok;
    }

    static bool need_lines(Reader<J>& rd, const char* key) {
        const auto v = rd.need(key);
        return v && (is_lines(*v) || rd.fail(key, "must be a list of point lists"));
    }
    // count is written only on success. foreign() needs it as the number of vertices its indices
    // may refer to.
    static bool need_points(Reader<J>& rd, const char* key, std::size_t* count = nullptr) {
        const auto v = rd.need(key);
        if (!v) return false;
        if (!is_points(*v)) return rd.fail(key, "must be a list of points [x, y]");
        if (count) *count = v->size();
        return true;
    }

    // Both sides must be known regions; whether the two are neighbours of each other is not
    // checked.
    bool borders(const J& list, const MapTables& t) {
        return each_entry(list, "borders", "border", [&](Reader<J>& rd) {
            for (const char* side : {"a", "b"}) {
                std::string rid;
                if (!rd.text(side, rid)) return false;
                if (!t.MAP.contains(rid))
                    return rd.fail(side, "names " + in_quotes(rid) + ", which is no region");
            }
            return need_lines(rd, "lines");
        });
    }

    bool ripples(const J& list) {
        return each_entry(list, "ripples", "ripple", [&](Reader<J>& rd) {
            double d;
            return rd.number("d", d) && need_points(rd, "pts");
        });
    }

    bool foreign(const J& list) {
        return each_entry(list, "foreign", "foreign land", [&](Reader<J>& rd) {
            // The indices are read only to check them and then dropped, since load() keeps the
            // whole entry as a Var. n is set by the first call in the chain, before indices() uses
            // it.
            std::size_t n = 0;
            std::vector<std::int32_t> idx;
            return need_points(rd, "verts", &n) && rd.indices("idx", n, idx) && need_points(rd, "poly");
        });
    }

    bool lakes(const J& list) {
        return each_entry(list, "lakes", "lake", [&](Reader<J>& rd) {
            std::string name;
            if (!rd.text("name", name) || !need_points(rd, "poly")) return false;
            // opt() lets an absent or null "isles" pass; any other value then has to be a list of
            // point lists.
            return !rd.opt("isles") || need_lines(rd, "isles");
        });
    }

    bool labels(const J& list) {
        return each_entry(list, "labels", "label", [&](Reader<J>& rd) {
            Point p;
            std::string text;
            double rot;
            long long size;
            if (!rd.point("pos", p)) return false;
            const auto s = rd.need("size");
            if (!s) return false;
            // Goes through as_whole(), so 12.0 is as good as 12, while 12.5 is refused.
            if (!as_whole(*s, 0, 1000, size)) return rd.fail("size", "must be a whole number from 0 to 1000");
            return rd.text("text", text) && rd.number("rot", rot);
        });
    }

    // Entries are lists rather than objects, so each_entry() does not fit and the numbering for
    // faults is kept here.
    bool roads(const J& list, MapTables& t) {
        if (!list.is_array()) return fault_("the file", "\"roads\" must be a list of [x0, y0, x1, y1]");
        t.roads.reserve(list.size() * 2);
        std::size_t i = 0;
        bool ok = true;
        list.each([&](const J& s) {
            double q[4];
            if (!as_numbers<4>(s, q)) return ok = fault_(Where("road", i), "must be [x0, y0, x1, y1]");
            // Two points per road, in the order of the file: the second road, [1, 2, 3, 4],
            // becomes points 2 and 3. near_bounds() and grids() count on this pairing.
            t.roads.push_back({q[0], q[1]});
            t.roads.push_back({q[2], q[3]});
            ++i;
            return true;
        });
        return ok;
    }

    // x, y, kind, x, y, kind, ...; an incomplete last triple is dropped.
    bool trees(const J& list, MapTables& t) {
        if (!list.is_array()) return fault_("the file", "\"trees\" must be a flat list of x, y, kind");
        // The division rounds down: seven values make two trees, and the seventh is not even
        // checked for being a number.
        const std::size_t n = list.size() / 3;
        t.trees.reserve(n);
        t.tree_kind.reserve(n);
        std::size_t k = 0; // values read; every third ends a tree
        // Lives outside the lambda because one tree is spread over three calls: with k = 0 and 1
        // they fill x and y, and with k = 2 the point is stored together with its kind.
        Point p;
        bool ok = true;
        list.each([&](const J& e) {
            const std::size_t i = k / 3;
            // Ends the walk at the incomplete rest. ok is still true at this point, so stopping
            // here is no fault.
            if (i >= n) return false;
            if (k % 3 < 2) {
                if (!as_number(e, p[k % 3]))
                    return ok = fault_(Where("tree", i), "must have numbers for x and y");
            } else {
                long long kind;
                if (!as_whole(e, 0, 255, kind))
                    return ok = fault_(Where("tree", i), "must have a kind from 0 to 255");
                t.trees.push_back(p);
                t.tree_kind.push_back(static_cast<std::uint8_t>(kind));
            }
            ++k;
            return true;
        });
        return ok;
    }

    // Places, region points and roads lie near the bounds: one far outside would stretch the grids
    // that every look-up walks.
    bool near_bounds(const MapTables& t) {
        const Rect near = t.bounds.far_around();
        // Returns true when the point is at fault, the reverse of the other checks, so a true
        // result makes the method fail.
        auto far = [&](const Where& what, const Point& p) {
            if (near.contains(p)) return false;
            fault_(what, "lies far outside the map's bounds");
            return true;
        };
        for (const auto& [id, r] : t.MAP)
            for (const Point* p : {&r.seat_pos, &r.label_pos, &r.port_pos, &r.sea_pos})
                if (far(Where::named("region", id), *p)) return false;
        for (const auto& [id, s] : t.SET)
            if (far(Where::named("settlement", id), s.pos)) return false;
        for (const auto& [id, s] : t.SITES)
            if (far(Where::named("site", id), s.pos)) return false;
        // Halving the point's number gives the road's number: points 4 and 5 both belong to road
        // 2.
        for (std::size_t k = 0; k < t.roads.size(); ++k)
            if (far(Where("road", k / 2), t.roads[k])) return false;
        return true;
    }

    static void grids(MapTables& t) {
        // Relies on near_bounds() having passed. The last field of a grid entry tells sites (true)
        // from settlements (false).
        for (const auto& sid : t.settlement_ids) {
            const auto& s = t.SET.at(sid);
            t.place_grid.add(Game::_cell(s.pos), {sid, s.pos, false});
        }
        for (const auto& oid : t.site_ids) {
            const auto& s = t.SITES.at(oid);
            t.place_grid.add(Game::_cell(s.pos), {oid, s.pos, true});
        }
        // A road is filed under the index of its first point, and only in the cell of its
        // midpoint: [0, 0, 10, 4] goes where (5, 2) lies. A road that crosses several cells is
        // still found in that one alone.
        for (std::size_t k = 0; k + 1 < t.roads.size(); k += 2) {
            const Point& a = t.roads[k];
            const Point& b = t.roads[k + 1];
            t.road_grid.add(Game::_cell({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}), static_cast<int>(k));
        }
    }

    Fault& fault_;
    std::unordered_set<std::string_view> ids_; // views into the document
};

// Both ways of parsing take their limits from here, so they agree on what is too large. Limits not
// set here keep the defaults of ParseLimits.
ParseLimits map_limits() {
    ParseLimits lim;
    // The deepest values the loader reads are the points of a region's polygons, six containers
    // deep: file, "regions", region, "polys", polygon, point.
    lim.max_depth = 16;
    lim.max_string = 4096;
    lim.max_key = 64;
    return lim;
}

// simdjson's parse of the text, when it is good and within the limits.
bool parse_direct(simdjson::dom::parser& parser, const simdjson::padded_string& text,
                  simdjson::dom::element& root) {
    // get() returns an error code that is zero on success, hence the negation. The limits are
    // checked second because parser.doc holds this text's tape only after a good parse. root
    // points into the parser, so keep the parser alive while using it.
    return !parser.parse(text).get(root) && within_limits(parser.doc, map_limits(), text.size());
}

} // namespace

// Tells whether a text would be read from simdjson's parse rather than by the limited parser. The
// content is not checked as a map, and the parse is dropped on return.
bool map_text_direct(std::string_view text) {
    const simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    return parse_direct(parser, padded, root);
}

bool WorldMap::_load_map(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        log_line("map", "regions.json missing: " + file.string());
        return false;
    }
    const auto bytes = std::filesystem::file_size(file, ec);
    // ec is tested first: when the size cannot be had, bytes holds no real size.
    if (ec || bytes > MAX_FILE_BYTES) {
        log_line("map", name + ": the file is too large or cannot be measured");
        return false;
    }
    // Binary mode keeps line ends untranslated, so the number of bytes read matches the size
    // measured above.
    std::ifstream in(file, std::ios::binary);
    // simdjson reads a little past the end of its input, and padded_string allocates room for
    // that. size() does not include the padding.
    simdjson::padded_string text(static_cast<std::size_t>(bytes));
    // Asks for the full size, so a file that has become shorter since it was measured sets the
    // stream's fail state and is refused.
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        log_line("map", name + ": the file cannot be read");
        return false;
    }

    const ParseLimits lim = map_limits();
    Fault fault;
    MapTables t;
    // Declared out here because root and all views made from it refer to memory the parser owns,
    // and load() is still reading through them below.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // A false result may mean bad JSON or a limit exceeded; the branch below parses the same text
    // again to find out which.
    if (parse_direct(parser, text, root)) {
        if (!MapLoader<SimdView>(fault).load(SimdView(root), t)) {
            log_line("map", name + ": " + fault.text);
            return false;
        }
    } else {
        std::string why;
        std::optional<Var> doc = parse_json(std::string_view(text.data(), text.size()), lim, &why);
        if (!doc) {
            log_line("map", name + ": not valid JSON (" + why + ")");
            return false;
        }
        // The view points into doc, which lives to the end of this block. By then load() has
        // copied everything it keeps into t.
        if (!MapLoader<VarView>(fault).load(VarView(*doc), t)) {
            log_line("map", name + ": " + fault.text);
            return false;
        }
    }

    // From here on nothing can fail any more. All returns of false lie above, so a refused file
    // leaves the world's tables exactly as they were.
    MAP = std::move(t.MAP);
    // Emptied together with the change of MAP, so nothing it held under the former map is carried
    // over.
    _land_ways.clear();
    // Goes up only for a file that was taken; a refused one leaves the count alone.
    ++map_reads;
    SET = std::move(t.SET);
    SITES = std::move(t.SITES);
    region_ids = std::move(t.region_ids);
    settlement_ids = std::move(t.settlement_ids);
    site_ids = std::move(t.site_ids);
    map_bounds = t.bounds;
    map_borders = std::move(t.borders);
    map_ripples = std::move(t.ripples);
    map_foreign = std::move(t.foreign);
    map_labels = std::move(t.labels);
    map_lakes = std::move(t.lakes);
    map_roads = std::move(t.roads);
    map_trees = std::move(t.trees);
    map_tree_kind = std::move(t.tree_kind);
    place_grid = std::move(t.place_grid);
    // Raised with the new grid, so a number noted down before this load no longer matches.
    ++place_grid_ver;
    // Its entries are indices into map_roads, so the two have to be replaced together, from the
    // same file.
    road_grid = std::move(t.road_grid);
    return true;
}

} // namespace zz
