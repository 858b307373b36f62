#include "core/names.h"

#include <algorithm>
#include <utility>

#include "core/defs.h"

namespace zz::Names {

namespace {

constexpr char32_t BAD = 0xFFFD;

// The code point at s[i] and the bytes it takes; a malformed, overlong or surrogate sequence is
// one byte of U+FFFD.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return {c, 1};
    std::size_t len = 0;
    char32_t u = 0, least = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2, u = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, u = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, u = c & 0x07, least = 0x10000;
    } else {
        return {BAD, 1};
    }
    if (i + len > s.size()) return {BAD, 1};
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {BAD, 1};
        u = (u << 6) | (byte(i + k) & 0x3F);
    }
    if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return {BAD, 1};
    return {u, len};
}

void encode(std::string& out, char32_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (u >> 18)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

std::u32string decode_all(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto [u, n] = decode(s, i);
        out.push_back(u);
        i += n;
    }
    return out;
}

std::string encode_all(std::u32string_view u) {
    std::string out;
    for (char32_t c : u)
        encode(out, c);
    return out;
}

bool is_control(char32_t u) {
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

bool is_bidi_control(char32_t u) {
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// White space: the controls that act as blanks and the space, line and paragraph separators.
bool is_blank(char32_t u) {
    return u == 0x20 || (u >= 0x09 && u <= 0x0D) || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
           u == 0x3000;
}

std::u32string_view trim(std::u32string_view u) {
    while (!u.empty() && is_blank(u.front()))
        u.remove_prefix(1);
    while (!u.empty() && is_blank(u.back()))
        u.remove_suffix(1);
    return u;
}

} // namespace

std::size_t char_count(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n)
        i += decode(utf8, i).second;
    return n;
}

std::string cut_to(std::string_view utf8, std::size_t n) {
    std::u32string u = decode_all(utf8);
    if (u.size() > n) u.resize(n);
    return encode_all(u);
}

std::string trimmed(std::string_view utf8) {
    return encode_all(trim(decode_all(utf8)));
}

std::string clean_text(std::string_view utf8) {
    std::u32string out;
    for (char32_t u : decode_all(utf8)) {
        if (is_bidi_control(u)) continue;
        out.push_back(is_control(u) ? U' ' : u);
    }
    return encode_all(trim(out));
}

std::string or_default(std::string_view field, std::string_view def) {
    std::string t = clean_text(field);
    return t.empty() ? std::string(def) : t;
}

std::string house_for(std::string_view name, std::size_t limit) {
    return trimmed(cut_to("House of " + std::string(name), limit));
}

std::string in_text(std::string_view house, bool start) {
    std::string_view rest = house;
    bool the = false;
    if (rest.starts_with("The ") || rest.starts_with("the ")) {
        rest.remove_prefix(4);
        the = true;
    } else {
        for (const std::string_view pre : {"Kingdom of", "Lordship of", "Mormaerdom of", "Jarldom of",
                                           "Ostmen of", "Ui Neill", "Free Lords"})
            the = the || rest.starts_with(pre);
    }
    if (!the) return std::string(house);
    return (start ? "The " : "the ") + std::string(rest);
}

bool arms_metal(std::string_view colour) {
    return std::find(Defs::ARMS_METALS.begin(), Defs::ARMS_METALS.end(), colour) != Defs::ARMS_METALS.end();
}

bool charge_on_field_only(std::string_view division) {
    // The emblem stands in the middle of the shield: clear of a chief above it and inside a
    // bordure, over both colours of every other division.
    return division == "plain" || division == "chief" || division == "bordure";
}

bool many(std::string_view house) {
    std::string_view head = house;
    if (head.starts_with("The ") || head.starts_with("the ")) head.remove_prefix(4);
    // "House Hastings" is one house, whatever its family's name ends in.
    if (head.starts_with("House ")) return false;
    if (const std::size_t of = head.find(" of "); of != std::string_view::npos) head = head.substr(0, of);
    while (!head.empty() && head.back() == ' ')
        head.remove_suffix(1);
    if (head.starts_with("Ui ")) return true;
    const std::size_t sp = head.rfind(' ');
    const std::string_view last = sp == std::string_view::npos ? head : head.substr(sp + 1);
    if (last.size() < 3) return false;
    if (last.ends_with("men")) return true;
    return last.ends_with('s') && !last.ends_with("ss") && !last.ends_with("us") && !last.ends_with("is");
}

const char* verb(std::string_view house, const char* one, const char* many_form) {
    return many(house) ? many_form : one;
}

std::vector<std::string> random_arms(Rng& rng) {
    const auto pick = [&rng](const auto& list) { return std::string(list[rng.index(list.size())]); };
    // A colour of the list that is (or is not) a metal, other than `not_this`.
    const auto pick_kind = [&rng](bool metal, std::string_view not_this) {
        std::vector<std::string_view> from;
        for (std::string_view c : Defs::ARMS_COLOURS)
            if (arms_metal(c) == metal && c != not_this) from.push_back(c);
        return std::string(from[rng.index(from.size())]);
    };
    const std::string division = pick(Defs::ARMS_DIVISIONS);
    const std::string charge = pick(Defs::ARMS_CHARGES);
    const std::string a = pick(Defs::ARMS_COLOURS);
    const bool a_metal = arms_metal(a);
    // The rule of tincture: a metal on a colour, a colour on a metal, so the emblem never melts
    // into what it lies on.
    if (!charge_on_field_only(division)) {
        // Over both colours: the field and the pattern of one kind, the emblem of the other.
        const std::string b = pick_kind(a_metal, a);
        return {a, division, b, charge, pick_kind(!a_metal, "")};
    }
    std::string b = pick(Defs::ARMS_COLOURS);
    while (b == a)
        b = pick(Defs::ARMS_COLOURS);
    // A chief or a bordure lies on the field as the emblem does.
    if (division != "plain" && arms_metal(b) == a_metal) b = pick_kind(!a_metal, "");
    const std::string c = arms_metal(b) != a_metal && rng.chance(0.5) ? b : pick_kind(!a_metal, "");
    return {a, division, b, charge, c};
}

} // namespace zz::Names
