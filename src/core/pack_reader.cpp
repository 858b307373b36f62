/*
 * Decodes MessagePack bytes into item heads and, on request, into whole Var trees. One position
 * and one failure flag are shared by all reads: once the flag is set, nothing advances any more,
 * so a caller may read on and look at bad() at the end. The short forms are taken by next() in the
 * header, which hands the rest to next_long(). skip() and var() continue from the current
 * position, so they must directly follow the head they are given. Texts come back as views of the
 * source bytes, which must outlive them.
 */
#include "core/pack_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

namespace zz {

// Compares with the bytes left instead of adding n to the position, so a huge length cannot
// overflow: at position 8 of 10, asking for 3 fails as 2 < 3. The position must not lie past the
// end, for the subtraction is unsigned. A failure is permanent.
bool PackReader::need(std::size_t n) {
    if (bad_ || b_.size() - p_ < n) {
        bad_ = true;
        return false;
    }
    return true;
}

// Builds the number with the most significant byte first: 01 2c becomes 1 * 256 + 44 = 300. When
// bytes are lacking it returns 0, which looks like a real value, so callers must test bad_ before
// they use it.
template <class U> U PackReader::be() {
    if (!need(sizeof(U))) return U{};
    U v = 0;
    for (std::size_t k = 0; k < sizeof(U); ++k)
        v = static_cast<U>((v << 8) | b_[p_++]);
    return v;
}

namespace {

// Must agree with the kinds next_long() gives, since peek() answers from here without decoding.
// Extension heads count as Bin, as they do there.
constexpr PackItem::Kind kind_of_head(std::uint8_t c) {
    if (c <= 0x7f) return PackItem::Uint;
    if (c <= 0x8f) return PackItem::Map;
    if (c <= 0x9f) return PackItem::Array;
    if (c <= 0xbf) return PackItem::Str;
    if (c >= 0xe0) return PackItem::Int;
    switch (c) {
    case 0xc0:
        return PackItem::Nil;
    case 0xc2:
    case 0xc3:
        return PackItem::Bool;
    case 0xc4:
    case 0xc5:
    case 0xc6:
    case 0xc7:
    case 0xc8:
    case 0xc9:
    case 0xd4:
    case 0xd5:
    case 0xd6:
    case 0xd7:
    case 0xd8:
        return PackItem::Bin;
    case 0xca:
    case 0xcb:
        return PackItem::Float;
    case 0xcc:
    case 0xcd:
    case 0xce:
    case 0xcf:
        return PackItem::Uint;
    case 0xd0:
    case 0xd1:
    case 0xd2:
    case 0xd3:
        return PackItem::Int;
    case 0xd9:
    case 0xda:
    case 0xdb:
        return PackItem::Str;
    case 0xdc:
    case 0xdd:
        return PackItem::Array;
    case 0xde:
    case 0xdf:
        return PackItem::Map;
    default:
        return PackItem::Bad;
    }
}

// Filled at compile time with one entry for each byte value, so kind_of() needs no range check.
constexpr auto kKinds = [] {
    std::array<PackItem::Kind, 256> k{};
    // Counted in an int, since a byte would wrap from 255 to 0 and the loop would not end.
    for (int c = 0; c < 256; ++c)
        k[std::size_t(c)] = kind_of_head(static_cast<std::uint8_t>(c));
    return k;
}();

} // namespace

PackItem::Kind PackReader::kind_of(std::uint8_t head) {
    return kKinds[head];
}

// The item starts as Bad and gets a kind only once its bytes are known to be there, so an early
// return reports a failure by itself.
PackItem PackReader::next_long() {
    PackItem it;
    if (!need(1)) return it;
    const std::uint8_t c = b_[p_++];
    // Hands out a view, not a copy. If reading the length failed, n is 0 but need() still refuses
    // because bad_ is set, so the calls below can pass be() straight in.
    auto bytes = [&](PackItem::Kind kind, std::size_t n) {
        if (!need(n)) return;
        it.kind = kind;
        it.s = std::string_view(reinterpret_cast<const char*>(b_.data() + p_), n);
        p_ += n;
    };
    // The length has been read by the caller; the type byte comes next and is not counted in it.
    // So c7 03 05 means type 5 with three bytes of data.
    auto ext = [&](std::size_t n) {
        const auto type = be<std::uint8_t>();
        if (bad_) return;
        it.is_ext = true;
        it.ext = type;
        bytes(PackItem::Bin, n);
    };
    // Only the count is stored, and the entries stay unread. Without the test of bad_, a count cut
    // short would pass as an empty container.
    auto box = [&](PackItem::Kind kind, std::size_t n) {
        if (bad_) return;
        it.kind = kind;
        it.n = n;
    };
    // Of the heads up to 0xbf, next() passes on only a string whose bytes are cut short, and
    // bytes() then refuses it.
    if (c <= 0x7f) {
        it.kind = PackItem::Uint;
        it.u = c;
    } else if (c <= 0x8f) {
        box(PackItem::Map, c & 0x0f);
    } else if (c <= 0x9f) {
        box(PackItem::Array, c & 0x0f);
    } else if (c <= 0xbf) {
        bytes(PackItem::Str, c & 0x1f);
    } else if (c >= 0xe0) {
        it.kind = PackItem::Int;
        // The head is the number itself in two's complement: 0xff is -1 and 0xe0 is -32.
        it.i = static_cast<std::int8_t>(c);
    } else {
        switch (c) {
        case 0xc0:
            it.kind = PackItem::Nil;
            break;
        case 0xc2:
        case 0xc3:
            it.kind = PackItem::Bool;
            it.b = c == 0xc3;
            break;
        case 0xc4:
            bytes(PackItem::Bin, be<std::uint8_t>());
            break;
        case 0xc5:
            bytes(PackItem::Bin, be<std::uint16_t>());
            break;
        case 0xc6:
            bytes(PackItem::Bin, be<std::uint32_t>());
            break;
        case 0xc7:
            ext(be<std::uint8_t>());
            break;
        case 0xc8:
            ext(be<std::uint16_t>());
            break;
        case 0xc9:
            ext(be<std::uint32_t>());
            break;
        case 0xca: {
            const auto bits = be<std::uint32_t>();
            // The bits are 0 after a failed read and would otherwise pass for the number 0.0.
            if (bad_) break;
            it.kind = PackItem::Float;
            it.f = static_cast<double>(std::bit_cast<float>(bits));
            break;
        }
        case 0xcb: {
            const auto bits = be<std::uint64_t>();
            if (bad_) break;
            it.kind = PackItem::Float;
            it.f = std::bit_cast<double>(bits);
            break;
        }
        case 0xcc:
        case 0xcd:
        case 0xce:
        case 0xcf: {
            const std::uint64_t u = c == 0xcc   ? be<std::uint8_t>()
                                    : c == 0xcd ? be<std::uint16_t>()
                                    : c == 0xce ? be<std::uint32_t>()
                                                : be<std::uint64_t>();
            if (bad_) break;
            it.kind = PackItem::Uint;
            it.u = u;
            break;
        }
        case 0xd0:
        case 0xd1:
        case 0xd2:
        case 0xd3: {
            // Each width is cast to its own signed type before it is widened, so that the sign
            // carries over: d0 80 gives -128, not 128.
            const std::int64_t i = c == 0xd0   ? static_cast<std::int8_t>(be<std::uint8_t>())
                                   : c == 0xd1 ? static_cast<std::int16_t>(be<std::uint16_t>())
                                   : c == 0xd2 ? static_cast<std::int32_t>(be<std::uint32_t>())
                                               : static_cast<std::int64_t>(be<std::uint64_t>());
            if (bad_) break;
            it.kind = PackItem::Int;
            it.i = i;
            break;
        }
        case 0xd4:
            ext(1);
            break;
        case 0xd5:
            ext(2);
            break;
        case 0xd6:
            ext(4);
            break;
        case 0xd7:
            ext(8);
            break;
        case 0xd8:
            ext(16);
            break;
        case 0xd9:
            bytes(PackItem::Str, be<std::uint8_t>());
            break;
        case 0xda:
            bytes(PackItem::Str, be<std::uint16_t>());
            break;
        case 0xdb:
            bytes(PackItem::Str, be<std::uint32_t>());
            break;
        case 0xdc:
            box(PackItem::Array, be<std::uint16_t>());
            break;
        case 0xdd:
            box(PackItem::Array, be<std::uint32_t>());
            break;
        case 0xde:
            box(PackItem::Map, be<std::uint16_t>());
            break;
        case 0xdf:
            box(PackItem::Map, be<std::uint32_t>());
            break;
        default: // 0xc1 is never used
            bad_ = true;
        }
    }
    // Whatever path set the flag, the item leaves here as Bad.
    if (bad_) it.kind = PackItem::Bad;
    return it;
}

// Counts the values still to pass instead of recursing, so deep nesting costs no stack. For a map
// of one entry whose value is an array of two, left goes 2, 1 after the key, 0 + 2 after the
// array's head, then down to 0.
void PackReader::skip(const PackItem& item) {
    if (!item.container()) return;
    // Values still to pass: a map's entries count twice, key and value.
    std::uint64_t left = item.kind == PackItem::Map ? 2 * std::uint64_t(item.n) : item.n;
    // An inflated count cannot keep this going, since the reads turn bad when the bytes run out.
    while (left > 0 && !bad_) {
        const PackItem c = next();
        --left;
        if (c.container()) left += c.kind == PackItem::Map ? 2 * std::uint64_t(c.n) : c.n;
    }
}

std::string_view PackReader::key() {
    const PackItem k = next();
    if (k.kind == PackItem::Str) return k.s;
    bad_ = true;
    return {};
}

// Nested values recurse through var(), so depth costs stack here, unlike in skip(). If the bytes
// fail midway the part built so far is returned, so the result counts only while bad() is false.
Var PackReader::var(const PackItem& it) {
    // Containers reserve no more entries than bytes remain, whatever their head claims.
    auto room = [&](std::size_t n) { return std::min(n, b_.size() - p_); };
    switch (it.kind) {
    case PackItem::Nil:
        return Var(nullptr);
    case PackItem::Bool:
        return Var(it.b);
    case PackItem::Uint:
        return Var(static_cast<Var::number_unsigned_t>(it.u));
    case PackItem::Int:
        return Var(static_cast<Var::number_integer_t>(it.i));
    case PackItem::Float:
        return Var(it.f);
    case PackItem::Str:
        return Var(std::string(it.s));
    case PackItem::Bin: {
        Var::binary_t::container_type data(it.s.begin(), it.s.end());
        return it.is_ext ? Var::binary(std::move(data), it.ext) : Var::binary(std::move(data));
    }
    case PackItem::Array: {
        Var a = Var::array();
        auto& arr = a.get_ref<Var::array_t&>();
        arr.reserve(room(it.n));
        for (std::size_t k = 0; k < it.n && !bad_; ++k)
            arr.push_back(var());
        return a;
    }
    case PackItem::Map: {
        Var o = Var::object();
        // Works on the list beneath the object, where appending does not search for an equal key.
        // Keeping the keys unique is therefore up to this loop.
        auto& obj = static_cast<Var::object_t::Container&>(o.get_ref<Var::object_t&>());
        obj.reserve(room(it.n));
        // Repeated keys: the last value wins, in the place of the first.
        KeySlots slots(it.n);
        for (std::size_t k = 0; k < it.n && !bad_; ++k) {
            const std::string_view key = this->key();
            Var v = var();
            // For the keys a, b, a with the values 1, 2, 3 the result is a: 3, b: 2. A new key
            // must be appended right after this call, because for larger maps KeySlots has already
            // noted obj.size() as its place.
            const std::size_t at = slots.at(obj, key);
            if (at < obj.size())
                obj[at].second = std::move(v);
            else
                obj.emplace_back(std::string(key), std::move(v));
        }
        return o;
    }
    case PackItem::Bad:
        break;
    }
    // A Bad item handed in marks the reader as failed too, so the null returned is not mistaken
    // for a real one.
    bad_ = true;
    return Var();
}

} // namespace zz
