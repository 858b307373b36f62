/*
 * Reads JSON and MessagePack under limits on depth, counts and lengths, and stops at the first one
 * passed. There are two ways through. LimitedSax builds the value while the library's parser calls
 * it, and run hands that value out only on success. MsgpackCheck builds nothing: it walks the
 * bytes, possibly in several pieces, and can report where each entry of the top map begins. Both
 * count values alike, keys not included, so one ParseLimits serves either.
 */
#include "core/safe_parse.h"

#include "core/pack_reader.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace zz {

// The total binds before the container limit does: one list of 63 lists with 256 numbers each
// makes 1 + 63 + 16128 = 16192 values and passes, while 64 such lists make 16449 and fail.
ParseLimits client_frame_limits() {
    ParseLimits l;
    l.max_depth = 8;
    l.max_items = 256;
    l.max_total = 16384;
    l.max_string = 16384;
    l.max_key = 64;
    return l;
}

namespace {

// Builds the value itself, refusing as soon as a limit is passed.
class LimitedSax {
public:
    using number_integer_t = Var::number_integer_t;
    using number_unsigned_t = Var::number_unsigned_t;
    using number_float_t = Var::number_float_t;
    using string_t = Var::string_t;
    using binary_t = Var::binary_t;

    explicit LimitedSax(const ParseLimits& l) : lim_(l) {}

    // Scalars go through put, which counts first and adds after. A false from any of these
    // callbacks tells the parser to stop.
    bool null() { return put(Var(nullptr)); }
    bool boolean(bool b) { return put(Var(b)); }
    bool number_integer(number_integer_t i) { return put(Var(i)); }
    bool number_unsigned(number_unsigned_t u) { return put(Var(u)); }
    bool number_float(number_float_t f, const string_t&) { return put(Var(f)); }
    bool string(string_t& s) {
        if (s.size() > lim_.max_string) return fail("string too long");
        return put(Var(std::move(s)));
    }
    bool binary(binary_t& b) {
        if (b.size() > lim_.max_string) return fail("binary value too long");
        return put(Var::binary(std::move(b)));
    }
    bool start_object(std::size_t n) { return open(Var::object(), n); }
    bool start_array(std::size_t n) { return open(Var::array(), n); }
    bool key(string_t& k) {
        if (k.size() > lim_.max_key) return fail("key too long");
        // The key waits here until its value arrives in the next callback, where add uses it.
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t pos, const std::string&, const nlohmann::detail::exception& e) {
        return fail("malformed at byte " + std::to_string(pos) + ": " + e.what());
    }

    Var take() { return std::move(root_); }
    const std::string& why() const { return why_; }

private:
    bool fail(std::string w) {
        // The first reason is kept, as it is the one nearest the cause.
        if (why_.empty()) why_ = std::move(w);
        return false;
    }
    bool count() {
        if (++total_ > lim_.max_total) return fail("too many values");
        // The root has no container around it and counts only towards the total. A repeated key
        // counts each time, even though it replaces a value and the object does not grow.
        if (!stack_.empty() && ++counts_.back() > lim_.max_items)
            return fail("too many items in a container");
        return true;
    }
    // Adds v to the open container and returns where it now lives.
    Var* add(Var&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Var* top = stack_.back();
        if (top->is_array()) {
            top->push_back(std::move(v));
            return &top->back();
        }
        // Objects keep the last of repeated keys. Small ones are searched; large ones keep an index
        // so that a document of many keys loads in linear time.
        auto& obj = static_cast<Var::object_t::Container&>(top->get_ref<Var::object_t&>());
        auto& index = index_.back();
        std::size_t at = obj.size();
        // Up to 16 entries are compared one by one. When the 17th distinct key arrives, the loop
        // below indexes positions 0 to 15, and the key itself follows as 16 further down; from
        // then on the index answers.
        if (obj.size() <= kSmallObject) {
            for (std::size_t i = 0; i < obj.size(); ++i)
                if (obj[i].first == key_) at = i;
            if (obj.size() == kSmallObject && at == obj.size())
                for (std::size_t i = 0; i < obj.size(); ++i)
                    index.emplace(obj[i].first, i);
        } else if (auto it = index.find(key_); it != index.end()) {
            at = it->second;
        }
        // The new value takes the old one's place: {"a":1,"b":2,"a":3} ends as a = 3, then b = 2.
        if (at < obj.size()) {
            obj[at].second = std::move(v);
            return &obj[at].second;
        }
        // Once there is an index, each new entry must enter it, or a later repeat of that key
        // would be appended as a second entry.
        if (obj.size() >= kSmallObject) index.emplace(key_, obj.size());
        // The entries' keys are const, so the vector's own growth would copy every value below
        // them, again at each growth: it grows here by moving the values instead.
        if (obj.size() == obj.capacity()) {
            std::remove_reference_t<decltype(obj)> bigger;
            // Doubling keeps the total cost of moving in proportion to the number of entries.
            bigger.reserve(std::max<std::size_t>(8, obj.size() * 2));
            for (auto& [k, val] : obj)
                bigger.emplace_back(k, std::move(val));
            obj.swap(bigger);
        }
        obj.emplace_back(key_, std::move(v));
        return &obj.back().second;
    }
    bool put(Var&& v) {
        if (!count()) return false;
        add(std::move(v));
        return true;
    }
    bool open(Var&& v, std::size_t n) {
        // With max_depth 8, eight containers may be open at once and the ninth is refused.
        if (stack_.size() >= lim_.max_depth) return fail("nested too deep");
        // The parser passes -1 when the size is not known ahead, as in JSON. A declared size over
        // the limit is refused before any item is read; count still checks the items as they come.
        if (n != static_cast<std::size_t>(-1) && n > lim_.max_items)
            return fail("too many items in a container");
        if (!count()) return false;
        Var* at = add(std::move(v));
        // A count given ahead (MessagePack gives one) is room made once; only so much of it, since
        // a few bytes may declare a great count that never comes.
        if (n != static_cast<std::size_t>(-1)) {
            const std::size_t room = std::min<std::size_t>(n, kRoomAhead);
            if (at->is_array())
                at->get_ref<Var::array_t&>().reserve(room);
            else
                static_cast<Var::object_t::Container&>(at->get_ref<Var::object_t&>()).reserve(room);
        }
        // The three stacks grow here and shrink in close together, so their last entries describe
        // the same container.
        stack_.push_back(at);
        counts_.push_back(0);
        index_.emplace_back();
        return true;
    }
    bool close() {
        if (stack_.empty()) return fail("unbalanced");
        stack_.pop_back();
        counts_.pop_back();
        index_.pop_back();
        return true;
    }

    ParseLimits lim_;
    Var root_;
    // The open containers, outermost first, as pointers into root_. They stay valid because add
    // changes only the innermost one: a parent's storage cannot move while a child of it is open.
    std::vector<Var*> stack_;
    std::vector<std::size_t> counts_;
    static constexpr std::size_t kSmallObject = 16;
    static constexpr std::size_t kRoomAhead = 1024;
    std::vector<std::unordered_map<std::string, std::size_t>> index_;
    std::string key_;
    std::size_t total_ = 0;
    std::string why_;
};

// Turns both ways of failing, a refusal by the handler and an exception, into nullopt. The reason
// is written only if why is given.
template <class Input>
std::optional<Var> run(Input&& in, nlohmann::json::input_format_t fmt, const ParseLimits& lim,
                       std::string* why) {
    LimitedSax sax(lim);
    bool ok = false;
    try {
        // The final true asks for strict parsing, so bytes left over after the value are an error.
        ok = Var::sax_parse(std::forward<Input>(in), &sax, fmt, true);
    } catch (const std::exception& e) {
        ok = false;
        if (why) *why = e.what();
        return std::nullopt;
    }
    if (!ok) {
        if (why) *why = sax.why().empty() ? "malformed" : sax.why();
        return std::nullopt;
    }
    return sax.take();
}

} // namespace

std::optional<Var> parse_json(std::string_view text, const ParseLimits& lim, std::string* why) {
    return run(text, nlohmann::json::input_format_t::json, lim, why);
}

std::optional<Var> parse_msgpack(std::span<const std::uint8_t> bytes, const ParseLimits& lim,
                                 std::string* why) {
    return run(bytes, nlohmann::json::input_format_t::msgpack, lim, why);
}

// The margin is the longest key and text together, with some bytes over for their heads. Under
// client_frame_limits it is 64 + 16384 + 32 = 16480.
MsgpackCheck::MsgpackCheck(const ParseLimits& lim, OnTop on_top)
    : lim_(lim), on_top_(std::move(on_top)), margin_(lim.max_key + lim.max_string + 32) {}

// Failure is final: later calls to feed return at once with this state.
MsgpackCheck::State MsgpackCheck::fail(const char* why) {
    why_ = why;
    return state_ = State::failed;
}

// Takes the message piece by piece. `used` tells how many bytes are finished with; the caller must
// offer the rest again at the start of the next piece. What is open is remembered in stack_, and
// only a call with `last` set can end in done. Offsets given to on_top_ count from the start of
// the piece, not of the message.
MsgpackCheck::State MsgpackCheck::feed(std::span<const std::uint8_t> bytes, bool last, std::size_t& used) {
    used = 0;
    if (state_ != State::more) return state_;
    PackReader r(bytes);
    while (root_ || !stack_.empty()) {
        // A container with nothing left is closed before the next read. Going round again lets
        // several that end together close one after another.
        if (!stack_.empty() && stack_.back().left == 0) {
            stack_.pop_back();
            continue;
        }
        // One step (a key, and a value's head with a text's bytes) is whole within the margin, or
        // is past the limits.
        if (!last && bytes.size() - r.pos() < margin_) {
            used = r.pos();
            return state_;
        }
        std::string_view key;
        bool top_key = false;
        if (!stack_.empty()) {
            // One entry is used up here, a key with its value in a map or a single item in an
            // array.
            --stack_.back().left;
            if (stack_.back().map) {
                if (r.peek() != PackItem::Str) return fail("malformed: a key that is not a string");
                const PackItem k = r.next();
                if (k.kind == PackItem::Bad) return fail("malformed");
                if (k.s.size() > lim_.max_key) return fail("key too long");
                key = k.s;
                // Only the root is open at this depth, so the key belongs to the top map.
                top_key = stack_.size() == 1;
            }
        }
        root_ = false;
        const std::size_t at = r.pos();
        const PackItem it = r.next();
        if (it.kind == PackItem::Bad) return fail("malformed");
        if (++total_ > lim_.max_total) return fail("too many values");
        if (it.kind == PackItem::Str && it.s.size() > lim_.max_string) return fail("string too long");
        if (it.kind == PackItem::Bin && it.s.size() > lim_.max_string) return fail("binary value too long");
        // Called before the value's contents are checked, so an entry may be reported from a
        // message that fails further on. For {"a":[1]} the map's head is byte 0 and the key bytes
        // 1 and 2, so the offset given is 3.
        if (top_key && on_top_) on_top_(key, it, at);
        if (it.container()) {
            if (stack_.size() >= lim_.max_depth) return fail("nested too deep");
            // A declared count is only compared and stored, so a huge one costs no memory.
            if (it.n > lim_.max_items) return fail("too many items in a container");
            stack_.push_back({it.n, it.kind == PackItem::Map});
        }
    }
    used = r.pos();
    // The loop ends with the value complete, so anything still unread is surplus and refused.
    if (used != bytes.size()) return fail("malformed: bytes after the value");
    return state_ = last ? State::done : State::more;
}

// True once the root has been read and every container in it closed; a failure is told by the
// state that feed returns.
bool MsgpackCheck::whole() const {
    return !root_ && stack_.empty();
}

namespace {

bool check(std::span<const std::uint8_t> bytes, const ParseLimits& lim, std::string* why,
           std::vector<TopEntry>* top) {
    MsgpackCheck c(lim, top ? MsgpackCheck::OnTop([&](std::string_view key, const PackItem&, std::size_t at) {
                       top->push_back({key, at});
                   })
                            : MsgpackCheck::OnTop{});
    std::size_t used = 0;
    // The whole message goes in as one last piece, so the margin does not apply and the offsets
    // count from its start.
    if (c.feed(bytes, true, used) == MsgpackCheck::State::done) return true;
    if (why) *why = c.why();
    return false;
}

} // namespace

bool check_msgpack(std::span<const std::uint8_t> bytes, const ParseLimits& lim, std::string* why) {
    return check(bytes, lim, why, nullptr);
}

// The list is emptied first. After a false return it may hold the entries met before the failure,
// so it is meaningful only on true.
bool check_msgpack(std::span<const std::uint8_t> bytes, const ParseLimits& lim, std::string* why,
                   std::vector<TopEntry>& top) {
    top.clear();
    return check(bytes, lim, why, &top);
}

} // namespace zz
