/*
 * Blanks bad words, addresses and spelled-out numbers in a text with six stars. clean() decodes
 * and tidies the text, then repeats once() up to four times until nothing changes. In a pass,
 * addresses() and words_of() add stretches of code points to one Pass, and once() merges and
 * replaces them. Words are judged on plain-letter readings from norm(), against patterns that
 * setup() builds on first use. The caches are function statics shared by all calls and have no
 * lock, so calls must not overlap between threads.
 */
#include "sim/words.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/defs.h"
#include "core/world_map.h"
#include "core/world_records.h"
#include "sim/words_lists.h"

namespace zz {

namespace {

using u32 = std::u32string;

// --- UTF-8 ----------------------------------------------------------------------------------------

// Invalid bytes decode as a value past U+10FFFF, which tidying drops.
constexpr char32_t BAD_CP = 0x110000;

// Reads at most max_cp characters, bad ones included. A broken sequence costs one byte and reading
// resumes at the next, so E2 82 41 gives two bad values and then "A".
u32 decode(std::string_view s, std::size_t max_cp) {
    u32 out;
    std::size_t i = 0;
    while (i < s.size() && out.size() < max_cp) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The number of continuation bytes the lead byte calls for.
        int n = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            n = 1, c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2, c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3, c = b & 0x07;
        } else {
            out.push_back(BAD_CP);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            if (i + std::size_t(k) >= s.size()) {
                ok = false;
                break;
            }
            const auto cb = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits. E2 82 AC starts at 2, becomes 130 and ends at
            // 8364, which is 0x20AC.
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out.push_back(BAD_CP);
            ++i;
            continue;
        }
        // Over-long forms are not characters.
        if ((n == 1 && c < 0x80) || (n == 2 && c < 0x800) || (n == 3 && c < 0x10000)) c = BAD_CP;
        // An over-long form is passed over whole and leaves one bad value, unlike a broken
        // sequence.
        out.push_back(c);
        i += std::size_t(n) + 1;
    }
    return out;
}

// Does not check c. The callers pass characters that have been through _tidy or that has_case
// accepted, so BAD_CP does not get here.
void put_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

std::string encode(const u32& s, std::size_t from = 0, std::size_t to = u32::npos) {
    std::string out;
    to = std::min(to, s.size());
    for (std::size_t i = from; i < to; ++i)
        put_utf8(out, s[i]);
    return out;
}

// --- Unicode case of single characters ------------------------------------------------------------

locale_t utf8_locale() {
    // Made once and kept for the life of the program, so case does not depend on the program's own
    // locale. If neither name can be loaded it is null, and the callers below have to cope with
    // that.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(nullptr));
        return l;
    }();
    return loc;
}

char32_t lower_of(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    const locale_t l = utf8_locale();
    // Without a locale, characters beyond ASCII come back as they are.
    return l ? char32_t(towlower_l(wint_t(c), l)) : c;
}

// True for a letter whose lower and upper forms differ, which is how letters outside the tables
// are known. Scripts without case give false and so count as separators in _kind. With no locale
// that holds for everything beyond ASCII that the tables lack.
bool has_case(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    const locale_t l = utf8_locale();
    if (!l) return false;
    return char32_t(towlower_l(wint_t(c), l)) != char32_t(towupper_l(wint_t(c), l));
}

// --- character classes of tidying -------------------------------------------------------------

bool is_space_char(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Mostly characters that show nothing, such as the zero-width 0x200B. Left in, they would count as
// separators inside a word. The last test also removes BAD_CP.
bool is_dropped(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x180E ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE007F) || (c >= 0xD800 && c <= 0xDFFF) ||
           c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF;
}

// --- the look-alike table -------------------------------------------------------------------------

constexpr std::string_view LOOK_FROM = "авеёкмнорстухѕіїјԁһӏԛԝпгь"
                                       "АВЕЁКМНОРСТУХЅІЇЈПГ"
                                       "αβγεηικμνορτυχως"
                                       "ΑΒΕΖΗΙΚΜΝΟΡΤΥΧ"
                                       "àáâãäåçèéêëìíîïñòóôõöøùúûüýÿ"
                                       "ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖØÙÚÛÜÝ"
                                       "āĀăĂąĄćĆčČďđēėęěĒĖĘĚğĞīĪįıİłŁńňōőŌŐřśšşŚŠŞţťūůűųŪŮŰźżž"
                                       "ƒℓ"
                                       "ᴀʙᴄᴅᴇꜰғɢʜɪᴊᴋʟᴍɴᴏᴘʀꜱᴛᴜᴠᴡʏᴢ";
// Paired with LOOK_FROM by position: character i there reads as letter i here. A character added
// to one must get its letter at the same place in the other, or every later pair shifts.
constexpr std::string_view LOOK_TO = "abeekmhopctyxsiijdhlqwnrb"
                                     "abeekmhopctyxsiijnr"
                                     "abyeniku"
                                     "voptuxws"
                                     "abezhikmnoptyx"
                                     "aaaaaaceeeeiiiinoooooouuuuyy"
                                     "aaaaaaceeeeiiiinoooooouuuuy"
                                     "aaaaaaccccddeeeeeeeeggiiiiillnnoooorsssssstt"
                                     "uuuuuuuzzz"
                                     "fl"
                                     "abcdeffghijklmnoprstuvwyz";

// --- the lists and matchers made once -------------------------------------------------------------

struct Phrase {
    std::vector<std::string> words;
};

// Everything that is built once from the lists and then only read.
struct Setup {
    std::unordered_map<char32_t, char> look;
    std::unique_ptr<RE2> full, pre, excl;
    // Written-out words, one to a line, for starred() to search.
    std::string forms;
    // Phrases by their squeezed first word, the longest first.
    std::map<std::string, std::vector<Phrase>> phr;
    // First letters of those keys, a cheap test before the map is searched.
    std::unordered_set<char> phr_first;
    std::unordered_set<std::string> numw, digw;
    struct Addr {
        std::unique_ptr<RE2> re;
        int kind;     // 0 plain, 1 a numeric IPv6 address, 2 not a date
        bool shifted; // the pattern's first character stands before the match (its look-behind)
        int test;     // which cheap test lets it run
    };
    std::vector<Addr> addr;
};

// The values index the array of nine flags in addresses(), so a new one needs a larger array
// there.
enum Test { T_HTTP, T_WWW, T_AT_SIGN, T_SPELLED_MAIL, T_DOT, T_DIGIT_DOT, T_COLON, T_DIGIT, T_HASH };

// Errors are not logged, and the memory limit is raised to 64 MiB because the word patterns are
// long alternations.
RE2::Options re_opts() {
    RE2::Options o;
    o.set_log_errors(false);
    o.set_max_mem(64 << 20);
    return o;
}

// Joins the words as alternatives. An empty list gives an empty string, and an empty group matches
// anywhere, so the embed list in particular must not be empty.
std::string alt(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& w : list)
        out += (out.empty() ? "" : "|") + Words::_pat(w);
    return out;
}

// Empty pieces are left out, so "a||b" gives "a" and "b". A caller that needs to know of empty
// pieces has to count the separators itself, as _date_like does.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= s.size()) {
        const std::size_t j = std::min(s.find(sep, i), s.size());
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string strip_underscores(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '_'), s.end());
    return s;
}

const Setup& setup() {
    static const Setup S = [] {
        Setup s;
        // 1.
        {
            const u32 from = decode(LOOK_FROM, LOOK_FROM.size());
            // On a repeated character the first pair stands, because emplace does not overwrite.
            for (std::size_t i = 0; i < from.size() && i < LOOK_TO.size(); ++i)
                s.look.emplace(from[i], LOOK_TO[i]);
        }
        // 2.
        namespace L = words_lists;
        const auto strong = Words::_dec(L::_STRONG), prefix = Words::_dec(L::_PREFIX),
                   suffix = Words::_dec(L::_SUFFIX), plain = Words::_dec(L::_PLAIN),
                   psuffix = Words::_dec(L::_PSUFFIX), embed = Words::_dec(L::_EMBED),
                   exclw = Words::_dec(L::_EXCL), verbs = Words::_dec(L::_VERBS),
                   selves = Words::_dec(L::_SELVES);
        auto exact = Words::_dec(L::_EXACT);
        // Joins every verb with every entry of selves into one word. An entry "a_b" becomes "ab"
        // here, while the phrases further down split it at the underscore into two words.
        for (const auto& v : verbs)
            for (const auto& o : selves)
                exact.push_back(v + strip_underscores(o));
        // 3.
        const std::string strong_p =
            "(?:" + alt(prefix) + ")?(?:" + alt(strong) + ")(?:" + alt(suffix) + ")?(?:" + alt(suffix) + ")?";
        // The three groups differ in what may be added: strong words take a prefix and up to two
        // suffixes, plain ones a single ending of their own, exact ones just an "s".
        const std::string plain_p = "(?:" + alt(plain) + ")(?:" + alt(psuffix) + ")?";
        const std::string exact_p = "(?:" + alt(exact) + ")s?";
        const std::string core = "(?:" + strong_p + "|" + plain_p + "|" + exact_p + ")";
        // 4.
        s.full = std::make_unique<RE2>("^" + core + "$|(?:" + alt(embed) + ")", re_opts());
        // Like the full pattern but with no end anchor, so it tells whether a bad word could start
        // at the head of a run. spread() relies on that.
        s.pre = std::make_unique<RE2>("^" + core, re_opts());
        // Words let off although the full pattern matches them, with common endings allowed.
        s.excl = std::make_unique<RE2>("^(?:" + alt(exclw) + ")(?:s|d|ed|ing|er|ers|y|ly|ness)?$", re_opts());
        // 5.
        std::string forms = "\n";
        // A word with hidden letters cannot be put to the patterns. Its own pattern is run over
        // this list instead, so the forms are spelled out line by line.
        for (const auto& w : strong) {
            for (const char* e : {"", "s", "er", "ers", "ing", "in", "ed", "y", "head", "face", "hole"})
                forms += w + e + "\n";
            forms += "mother" + w + "er\n";
            forms += "bull" + w + "\n";
        }
        for (const auto& w : plain)
            for (const char* e : {"", "s", "head", "hole", "face"})
                forms += w + e + "\n";
        for (const auto& w : exact)
            forms += w + "\n" + w + "s\n";
        s.forms = std::move(forms);
        // 6.
        std::vector<std::vector<std::string>> phrases;
        // Each pair gives three phrases: the verb and its object, the same after "go", and the
        // same after "go and". The inserts below build each from the one before.
        for (const auto& v : verbs)
            for (const auto& o : selves) {
                auto ow = split(o, '_');
                std::vector<std::string> p{v};
                p.insert(p.end(), ow.begin(), ow.end());
                phrases.push_back(p);
                p.insert(p.begin(), "go");
                phrases.push_back(p);
                p.insert(p.begin() + 1, "and");
                phrases.push_back(p);
            }
        for (const auto& ph : split(Words::_rot13(L::_PHRASES), '|'))
            phrases.push_back(split(ph, ' '));
        for (auto& p : phrases) {
            if (p.empty()) continue;
            // Squeezed here because phrases() squeezes the words of the text before comparing, so
            // doubled letters make no difference on either side.
            for (auto& w : p)
                w = Words::_squeeze(w);
            s.phr_first.insert(p[0][0]);
            s.phr[p[0]].push_back(Phrase{p});
        }
        for (auto& [k, list] : s.phr)
            std::stable_sort(list.begin(), list.end(), [](const Phrase& a, const Phrase& b) {
                // phrases() takes the first that fits, so the longest has to come first or "go
                // and" forms could be cut short by a shorter one.
                return a.words.size() > b.words.size();
            });
        // 7.
        for (const auto& w : split(Words::_NUMWORDS, ' '))
            s.numw.insert(w);
        for (const auto& w : split(Words::_DIGITWORDS, ' '))
            s.digw.insert(w);
        // The address patterns. RE2 has no look-around: a look-behind becomes a character taken
        // before the match (or the start of the text), a look-ahead one taken after it (or the
        // end); the match itself is the first group.
        const std::string dot = R"((?:\.|\s?[(\[{<]\s?dot\s?[)\]}>]\s?|\sdot\s))";
        const std::string at = R"((?:\s?@\s?|\s?[(\[{<]\s?at\s?[)\]}>]\s?|\sat\s))";
        const std::string label = R"([a-z0-9][a-z0-9_\-]*)";
        std::string tlds;
        for (const char* t :
             {"co\\.uk", "com",  "net", "org",   "uk",   "io",     "gg",   "tv",   "me",  "app",
              "xyz",     "info", "biz", "ru",    "de",   "fr",     "eu",   "us",   "ca",  "au",
              "ly",      "to",   "cc",  "link",  "live", "online", "site", "club", "dev", "shop",
              "ie",      "gov",  "edu", "nz",    "es",   "nl",     "pl",   "jp",   "cn",  "kr",
              "ws",      "gl",   "tk",  "store", "tech", "games",  "xxx"})
            tlds += (tlds.empty() ? "" : "|") + std::string(t);
        const std::string tld = "(?:" + tlds + ")";
        const std::string not_alnum_after = "(?:[^a-z0-9]|$)";
        const std::string ipdot = R"((?:\s?\.\s?|\s?[(\[]?\s?dot\s?[)\]]?\s?))";
        // The first group of p must be the part to blank, since addresses() reads group one and
        // nothing else of the match but its start.
        const auto add = [&](const std::string& p, int kind, bool shifted, int test) {
            s.addr.push_back(Setup::Addr{std::make_unique<RE2>(p, re_opts()), kind, shifted, test});
        };
        add(R"((?i)(\b(?:https?|ftp)\s?:\s?/\s?/\S*))", 0, false, T_HTTP);
        add(R"((?i)(\bwww\d{0,3})" + dot + R"(\S*))", 0, false, T_WWW);
        add(R"((?i)([a-z0-9._%+\-]+@[a-z0-9\-]+(?:\.[a-z0-9\-]+){0,6}\.[a-z]{2,}))", 0, false, T_AT_SIGN);
        add(R"((?i)([a-z0-9._%+\-]+)" + at + label + "(?:" + dot + label + "){0,6}" + dot + tld + ")" +
                not_alnum_after,
            0, false, T_SPELLED_MAIL);
        add(R"((?i)(?:^|^\.|[^a-z0-9_\-.]|[^a-z0-9_\-]\.)()" + label + "(?:" + dot + label + "){0,6}" + dot +
                tld + R"((?:/\S*)?))" + not_alnum_after,
            0, true, T_DOT);
        add(R"((?i)(?:^|[^0-9.])(\d{1,3}(?:)" + ipdot + R"(\d{1,3}){3}(?:\s?:\s?\d{1,5})?)(?:[^0-9]|$))", 0,
            true, T_DIGIT_DOT);
        add(R"((?i)(?:^|[^0-9a-z:])((?:[0-9a-f]{1,4})?(?::{1,2}[0-9a-f]{0,4}){2,7})(?:[^0-9a-z:]|$))", 1,
            true, T_COLON);
        // Seven digits or more, with spaces, dots, dashes, slashes, brackets or plus signs allowed
        // between them. Kind 2 then lets dates off.
        add(R"((?:^|[^0-9])([+(]*\d(?:[\s.\-()/+]*\d){6,}\)?))", 2, true, T_DIGIT);
        add(R"((?i)(?:^|[^a-z0-9])([a-pr-uwyz][a-hk-y]?\d[a-hjkps-uw\d]?\s?\d[abd-hjlnp-uw-z]{2})(?:[^a-z0-9]|$))",
            0, true, T_DIGIT);
        add(R"((?i)(?:^|[^a-z0-9_])(@[a-z_][a-z0-9_]*(?:\.[a-z0-9_]+)*))", 0, true, T_AT_SIGN);
        add(R"((?i)([a-z0-9_]+#\d{3,6})(?:[^0-9]|$))", 0, false, T_HASH);
        return s;
    }();
    return S;
}

// --- caches, each emptied whole past its bound ------------------------------------------------------

template <class K, class V> void bound(std::unordered_map<K, V>& m, std::size_t max) {
    if (m.size() > max) m.clear();
}

std::unordered_map<char32_t, char>& letter_cache() {
    static std::unordered_map<char32_t, char> m;
    return m;
}
std::unordered_map<std::string, bool>& bad_cache() {
    static std::unordered_map<std::string, bool> m;
    return m;
}
std::unordered_map<std::string, bool>& star_cache() {
    static std::unordered_map<std::string, bool> m;
    return m;
}

// Gives the Latin letter that c looks like, '#' for a cased letter with no such likeness, or 0 for
// what is no letter. The '#' keeps the character part of its word without making it a Latin one.
char letter_uncached(char32_t c) {
    if (c < 0x80) {
        if (c >= 'a' && c <= 'z') return char(c);
        if (c >= 'A' && c <= 'Z') return char(c + 32);
        return 0;
    }
    const auto& look = setup().look;
    if (const auto it = look.find(c); it != look.end()) return it->second;
    if (c >= 0xFF21 && c <= 0xFF3A) return char('a' + (c - 0xFF21));
    if (c >= 0xFF41 && c <= 0xFF5A) return char('a' + (c - 0xFF41));
    // These styles come in blocks of 52, capitals and then small letters. For 0x1D41B the offset
    // is 27, and 27 % 26 is 1, so it reads as "b".
    if (c >= 0x1D400 && c <= 0x1D6A3) return char('a' + ((c - 0x1D400) % 52) % 26);
    // Each base starts a run of 26 enclosed letters, so 0x24D0 + 2 reads as "c".
    for (const char32_t base : {0x24B6u, 0x24D0u, 0x1F130u, 0x1F150u, 0x1F170u, 0x1F1E6u})
        if (c >= base && c < base + 26) return char('a' + (c - base));
    if (has_case(c)) return '#';
    return 0;
}

bool is_mark(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool is_digit(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19);
}

// Expects a character that is_digit accepts. 0xFF15 gives 5.
int digit_value(char32_t c) {
    return c <= '9' ? int(c - '0') : int(c - 0xFF10);
}

// Characters at which a token may begin or end once trimmed. "!" and "|" are not among them, so
// the mark ending a sentence is cut off and not read as a letter, while "@", "$" and the euro sign
// stay because they are read as letters.
bool is_edge(char32_t c) {
    const int k = Words::_kind(c);
    return k == Words::K_LET || k == Words::K_DIG || k == Words::K_MARK || c == '@' || c == '$' ||
           c == 0x20AC;
}

// Characters that a blanked address takes along on both sides, so that no stump of it is left
// standing.
bool is_glue(char32_t c) {
    const int k = Words::_kind(c);
    return k == Words::K_LET || k == Words::K_DIG || k == Words::K_MARK || c == '_' || c == '*' || c == '@' ||
           c == '$' || c == '#';
}

// The letters of a stretch in lower case: the form looked up in the allow dictionary.
std::string raw_of(const u32& t, std::size_t a, std::size_t b) {
    std::string out;
    for (std::size_t i = a; i < b; ++i)
        if (Words::_kind(t[i]) == Words::K_LET) put_utf8(out, lower_of(t[i]));
    return out;
}

bool allowed(const Words::Allow& allow, const std::string& raw) {
    return !allow.empty() && allow.count(raw) != 0;
}

std::string unstar(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '*'), s.end());
    return s;
}

// --- one pass ------------------------------------------------------------------------------------

struct Stretch {
    std::size_t a, b; // [a, b)
};

// The letters a token can be read as. r2 holds the second reading where a sign may be "i" or "l",
// and is empty when it would equal r1. gap tells of a separator inside, wild of a star in the
// readings.
struct Reading {
    std::string r1, r2;
    bool gap = false, wild = false;
};

// Reads t[a, b) as plain letters. "b1ll" gives "bill" in r1 and "blll" in r2. Combining marks fall
// through every branch, so an accent does not hide the letter below it.
Reading norm(const u32& t, std::size_t a, std::size_t b) {
    Reading r;
    // Digits and signs are read as letters only beside a Latin letter. Without one, "50$" stays
    // "50$" and a price is not taken for a word.
    bool latin = false;
    for (std::size_t i = a; i < b; ++i) {
        const char l = Words::_letter(t[i]);
        if (l >= 'a' && l <= 'z') {
            latin = true;
            break;
        }
    }
    for (std::size_t i = a; i < b; ++i) {
        const char32_t c = t[i];
        const int k = Words::_kind(c);
        if (k == Words::K_LET) {
            const char l = Words::_letter(c);
            if (l) {
                r.r1 += l;
                r.r2 += l;
            }
        } else if (k == Words::K_DIG) {
            const int d = digit_value(c);
            if (!latin) {
                r.r1 += char('0' + d);
                r.r2 += char('0' + d);
            } else if (d == 1) {
                r.r1 += 'i';
                r.r2 += 'l';
            } else {
                const char l = Words::_DIG_LEET[std::size_t(d)];
                // An underscore in the table marks a digit with no letter, and "2" then stands in
                // the reading as something outside a to z.
                const char use = l == '_' ? '2' : l;
                r.r1 += use;
                r.r2 += use;
            }
        } else if (k == Words::K_LEET) {
            if (!latin) {
                std::string sign;
                put_utf8(sign, c);
                r.r1 += sign;
                r.r2 += sign;
            } else if (c == '!') {
                r.r1 += 'i';
                r.r2 += 'l';
            } else if (c == '|') {
                r.r1 += 'l';
                r.r2 += 'i';
            } else {
                const char l = c == '@' ? 'a' : c == '$' ? 's' : 'e';
                r.r1 += l;
                r.r2 += l;
            }
        } else if (k == Words::K_WILD) {
            r.r1 += '*';
            r.r2 += '*';
            r.wild = true;
        } else if (k == Words::K_SEP) {
            r.gap = true;
        }
    }
    if (r.r2 == r.r1) r.r2.clear();
    return r;
}

// Tells whether a reading with hidden letters fits a listed form. "c*t" becomes ^c[a-z]+t$, which
// would fit a listed "cat" or "cart". The (?m) makes ^ and $ hold at each line of the forms.
bool starred(const std::string& reading) {
    if (reading.size() < 3 || reading.size() > 16 || reading[0] < 'a' || reading[0] > 'z') return false;
    auto& cache = star_cache();
    if (const auto it = cache.find(reading); it != cache.end()) return it->second;
    std::string pat = "(?m)^";
    int letters = 0;
    bool ok = true;
    for (std::size_t i = 0; i < reading.size(); ++i) {
        const char c = reading[i];
        if (c == '*') {
            // A run of stars adds one [a-z]+, so "c*t" and "c***t" ask the same: the number of
            // stars does not bind the number of letters.
            if (i == 0 || reading[i - 1] != '*') pat += "[a-z]+";
        } else if (c >= 'a' && c <= 'z') {
            pat += c;
            ++letters;
        } else {
            ok = false;
            break;
        }
    }
    bool hit = false;
    // With fewer than two letters showing, too many words would fit.
    if (ok && letters >= 2) {
        const RE2 re(pat + "$", re_opts());
        hit = re.ok() && RE2::PartialMatch(setup().forms, re);
    }
    // A miss is remembered too, as building a pattern and searching all the forms is the dear
    // part.
    bound(cache, 2000);
    cache.emplace(reading, hit);
    return hit;
}

// The working state of one pass. It refers to the text and the allow list without owning them, so
// both must outlive it. star_left is shared by all the words of the pass and bounds the number of
// costly starred lookups.
struct Pass {
    const u32& t;
    const Words::Allow& allow;
    int star_left = Words::_MAX_STARRED;
    std::vector<Stretch> out;
};

// Stars are taken out first, so a word with a star merely put between its letters is caught
// without a search of the forms.
bool either_bad(const Reading& r) {
    return Words::_bad(unstar(r.r1)) || (!r.r2.empty() && Words::_bad(unstar(r.r2)));
}

// Goes from cheap to dear: the whole token with its separators closed up, then each piece between
// separators, then the hidden letters. The caller has already looked the whole token up in the
// allow list.
bool word_bad(Pass& p, std::size_t a, std::size_t b, const Reading& r) {
    // 1.
    if (either_bad(r)) return true;
    // 2.
    if (r.gap) {
        std::size_t i = a;
        while (i < b) {
            while (i < b && Words::_kind(p.t[i]) == Words::K_SEP)
                ++i;
            std::size_t j = i;
            while (j < b && Words::_kind(p.t[j]) != Words::K_SEP)
                ++j;
            // Pieces of one character are passed over, and a piece as long as the token has been
            // judged above. The allow list is asked again per piece, since a name from it may be
            // just one part of the token.
            if (j - i >= 2 && j - i < b - a && !allowed(p.allow, raw_of(p.t, i, j)))
                if (either_bad(norm(p.t, i, j))) return true;
            i = j;
        }
    }
    // 3.
    if (r.wild && p.star_left > 0) {
        // Spent on a miss as well, because the limit is on the work done.
        --p.star_left;
        if (starred(r.r1) || (!r.r2.empty() && starred(r.r2))) return true;
    }
    return false;
}

// What can be told from a token's text alone, which is what lets it be cached. bad therefore takes
// no account of the allow list.
struct TokInfo {
    std::size_t lo = 0, hi = 0; // trimmed bounds, relative to the token
    // 2 if the token has an edge character, 1 if it has none but holds a star, 0 otherwise.
    int kind = 0;
    bool ascii = false; // the trimmed token is ASCII letters only
    std::string lower;
    bool bad = false;
    // Counts packed by number_word, or -1 for a token that is no number.
    int num = -1;
    bool digits = false;
    bool phrase_first = false;
};

// Counts number words, digit words and digits in a token and packs them into one int. One word
// found in both lists with two digits gives 1000 + 100 + 2 = 1102, which numbers() takes apart
// again. Any other word or sign makes the token no number.
int number_word(const u32& t, std::size_t a, std::size_t b) {
    const Setup& s = setup();
    int words = 0, dwords = 0, digits = 0;
    std::size_t i = a;
    while (i < b) {
        const char32_t c = t[i];
        if (is_digit(c)) {
            ++digits;
            ++i;
        } else if (Words::_kind(c) == Words::K_LET) {
            std::size_t j = i;
            while (j < b && Words::_kind(t[j]) == Words::K_LET)
                ++j;
            const std::string raw = raw_of(t, i, j);
            if (!s.numw.count(raw)) return -1;
            ++words;
            if (s.digw.count(raw)) ++dwords;
            i = j;
        } else if (c == '-' || c == '.' || c == ',' || c == '/') {
            ++i;
        } else {
            return -1;
        }
    }
    // The caps keep each count within its own decimal places.
    return 1000 * words + 100 * std::min(dwords, 9) + std::min(digits, 99);
}

TokInfo tok_info_uncached(const u32& tok) {
    const Setup& s = setup();
    TokInfo ti;
    std::size_t lo = 0, hi = tok.size();
    while (lo < hi && !is_edge(tok[lo]))
        ++lo;
    while (hi > lo && !is_edge(tok[hi - 1]))
        --hi;
    ti.lo = lo;
    ti.hi = hi;
    ti.kind = hi > lo ? 2 : (tok.find(U'*') != u32::npos ? 1 : 0);
    if (ti.kind != 2) return ti;
    bool ascii = true, digits = true;
    for (std::size_t i = lo; i < hi; ++i) {
        const char32_t c = tok[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) ascii = false;
        if (!(c >= '0' && c <= '9')) digits = false;
    }
    ti.ascii = ascii;
    ti.digits = digits;
    if (ascii) {
        for (std::size_t i = lo; i < hi; ++i)
            ti.lower += char(lower_of(tok[i]));
        ti.bad = Words::_bad(ti.lower);
        // Packed as in number_word: a digit word counts as a number word too, hence 1100.
        ti.num = s.digw.count(ti.lower) ? 1100 : s.numw.count(ti.lower) ? 1000 : -1;
        const std::string sq = Words::_squeeze(ti.lower);
        ti.phrase_first = !sq.empty() && s.phr_first.count(sq[0]) && s.phr.count(sq);
    } else {
        ti.num = number_word(tok, lo, hi);
    }
    return ti;
}

// Returns a reference into the cache, or to scratch for tokens over 40 characters. A later call
// may empty the cache or overwrite scratch, so use the result before calling again.
const TokInfo& tok_info(const u32& tok, TokInfo& scratch) {
    static std::unordered_map<u32, TokInfo> cache;
    if (tok.size() > 40) {
        scratch = tok_info_uncached(tok);
        return scratch;
    }
    if (const auto it = cache.find(tok); it != cache.end()) return it->second;
    if (cache.size() >= 5000) cache.clear();
    return cache.emplace(tok, tok_info_uncached(tok)).first->second;
}

struct Tok {
    std::size_t a, b; // trimmed bounds in the text
    int kind;
    std::string kept; // lower-case letters, for phrases
    int num;
};

bool phrase_start(const std::string& w) {
    const Setup& s = setup();
    const std::string sq = Words::_squeeze(w);
    return !sq.empty() && s.phr_first.count(sq[0]) && s.phr.count(sq);
}

// Finds words spelled with a space between the letters. One-letter tokens are gathered into a run,
// and at its end the run is searched from each start for the longest bad word of 3 to 24 letters.
void spread(Pass& p, const std::vector<Tok>& toks) {
    std::string run;
    std::vector<std::size_t> at; // the token of each letter of the run
    const auto close = [&] {
        const std::size_t m = run.size();
        std::size_t i = 0;
        while (m >= 3 && i + 3 <= m) {
            const std::string head = run.substr(i, 24);
            // A cheap refusal: if no listed word can begin here, the up to 22 lengths below need
            // not be tried.
            if (!RE2::PartialMatch(head, *setup().pre)) {
                ++i;
                continue;
            }
            bool found = false;
            for (std::size_t len = std::min<std::size_t>(24, m - i); len >= 3; --len) {
                const std::string w = run.substr(i, len);
                if (Words::_bad(w) && !allowed(p.allow, w)) {
                    // at leads from letters back to tokens, so the stretch also covers the spaces
                    // between them.
                    p.out.push_back({toks[at[i]].a, toks[at[i + len - 1]].b});
                    i += len;
                    found = true;
                    break;
                }
            }
            if (!found) ++i;
        }
        run.clear();
        at.clear();
    };
    for (std::size_t k = 0; k < toks.size(); ++k) {
        const Tok& tk = toks[k];
        // A token of bare punctuation does not end the run, so letters with a lone dash between
        // them still join.
        if (tk.kind == 0) continue;
        char l = 0;
        if (tk.kind == 2 && tk.b - tk.a == 1) {
            const char32_t c = p.t[tk.a];
            const char r = Words::_letter(c);
            l = (r >= 'a' && r <= 'z') ? r : c == '@' ? 'a' : c == '$' ? 's' : 0;
        }
        if (l) {
            run += l;
            at.push_back(k);
        } else {
            close();
        }
    }
    close();
}

// Matches runs of whole tokens against the listed phrases. Bare punctuation is left out, but a
// token of stars is kept and, matching no phrase word, stops a phrase from reaching across it.
void phrases(Pass& p, const std::vector<Tok>& toks) {
    const Setup& s = setup();
    std::vector<const Tok*> words;
    for (const auto& t : toks)
        if (t.kind == 1 || t.kind == 2) words.push_back(&t);
    std::size_t i = 0;
    while (i < words.size()) {
        const auto it = words[i]->kind == 2 ? s.phr.find(Words::_squeeze(words[i]->kept)) : s.phr.end();
        std::size_t len = 0;
        if (it != s.phr.end())
            for (const Phrase& ph : it->second) {
                // The phrase would run past the last word.
                if (i + ph.words.size() > words.size()) continue;
                bool ok = true;
                for (std::size_t k = 1; k < ph.words.size() && ok; ++k)
                    ok = words[i + k]->kind == 2 && Words::_squeeze(words[i + k]->kept) == ph.words[k];
                if (ok) {
                    len = ph.words.size();
                    break;
                }
            }
        if (len) {
            p.out.push_back({words[i]->a, words[i + len - 1]->b});
            i += len;
        } else {
            ++i;
        }
    }
}

// Blanks long numbers written wholly or partly in words. A run needs six number words with two
// digit words among them, or words and digits that come to seven together. One number word
// followed by 55 and 1234 makes 1 + 6 = 7 and is blanked.
void numbers(Pass& p, const std::vector<Tok>& toks) {
    int words = 0, dwords = 0, digits = 0;
    std::size_t first = 0, last = 0;
    bool open = false;
    const auto close = [&] {
        if (open && ((words >= 6 && dwords >= 2) || (words >= 1 && digits >= 1 && words + digits >= 7)))
            p.out.push_back({toks[first].a, toks[last].b});
        words = dwords = digits = 0;
        open = false;
    };
    // Goes one past the last token so that a run reaching the end of the text is closed as well.
    for (std::size_t k = 0; k <= toks.size(); ++k) {
        if (k < toks.size() && toks[k].kind == 0) continue;
        if (k < toks.size() && toks[k].num >= 0) {
            const int v = toks[k].num;
            if (!open) first = k;
            open = true;
            last = k;
            // Undoes the packing: 1102 gives one word, one digit word and two digits.
            words += v / 1000;
            dwords += (v / 100) % 10;
            digits += v % 100;
        } else {
            close();
        }
    }
}

// Splits the tidied text at its spaces, judges each token by itself, and notes whether the
// searches across tokens are worth running. spread() needs three letters, so with fewer than three
// single characters it is skipped.
void words_of(Pass& p) {
    const u32& t = p.t;
    std::vector<Tok> toks;
    int singles = 0;
    bool phrase_check = false, number_check = false;
    std::size_t i = 0;
    TokInfo scratch;
    while (i < t.size()) {
        std::size_t j = t.find(U' ', i);
        if (j == u32::npos) j = t.size();
        if (j > i) {
            // 1.
            const u32 tok = t.substr(i, j - i);
            const TokInfo& ti = tok_info(tok, scratch);
            Tok tk{i + ti.lo, i + ti.hi, ti.kind, "", ti.num};
            if (ti.kind != 2) tk.num = -1;
            // 2.
            if (ti.kind == 2) {
                if (ti.hi - ti.lo == 1) ++singles;
                // Values under 1000 hold digits but no word, and both rules in numbers() ask for
                // at least one word.
                if (ti.num >= 1000) number_check = true;
                if (ti.ascii) {
                    // 3.
                    tk.kept = ti.lower;
                    if (ti.phrase_first) phrase_check = true;
                    if (ti.bad && !allowed(p.allow, ti.lower)) p.out.push_back({tk.a, tk.b});
                } else if (!ti.digits) {
                    // 5.
                    std::size_t rb = tk.b;
                    // A closing 's is left out of the reading, so an allowed name is still found
                    // with it. The stretch blanked below covers the ending all the same.
                    if (tk.b - tk.a > 2 && (t[tk.b - 1] == 's' || t[tk.b - 1] == 'S') &&
                        (t[tk.b - 2] == '\'' || t[tk.b - 2] == 0x2019))
                        rb = tk.b - 2;
                    const Reading r = norm(t, tk.a, rb);
                    if (!allowed(p.allow, raw_of(t, tk.a, rb)) && word_bad(p, tk.a, rb, r))
                        p.out.push_back({tk.a, tk.b});
                    // Only the first reading is used for phrases, cut down to its letters.
                    for (char c : r.r1)
                        if (c >= 'a' && c <= 'z') tk.kept += c;
                    tk.kept = Words::_squeeze(tk.kept);
                    if (phrase_start(tk.kept)) phrase_check = true;
                }
                // 4: a token of digits only is not read as a word.
            }
            toks.push_back(std::move(tk));
        }
        i = j + 1;
    }
    // 6.
    if (singles >= 3) spread(p, toks);
    if (phrase_check) phrases(p, toks);
    if (number_check) numbers(p, toks);
}

// Finds addresses by running the patterns over a UTF-8 copy of the text, then carries each match
// back to code points and widens it to cover the rest of its token.
void addresses(Pass& p) {
    const Setup& s = setup();
    const u32& t = p.t;
    // 1.
    u32 copy = t;
    // Full-width forms become ASCII one for one, so indexes into copy hold for t as well. 0xFF0E
    // becomes 0x2E, a dot.
    for (auto& c : copy)
        if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    std::string bytes;
    // For "é@" the bytes are C3 A9 40 and the entries 0, 0, 1, then 2. The extra last entry lets a
    // match that ends with the text find its end.
    std::vector<std::size_t> cp_at; // code point index of each byte offset
    for (std::size_t i = 0; i < copy.size(); ++i) {
        const std::size_t before = bytes.size();
        put_utf8(bytes, copy[i]);
        cp_at.insert(cp_at.end(), bytes.size() - before, i);
    }
    cp_at.push_back(copy.size());
    // 2.
    std::string low(bytes);
    // Lower case is needed just for the quick tests below, which spare a pattern that could not
    // match.
    for (auto& c : low)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    const bool digit = std::any_of(low.begin(), low.end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool dot = low.find('.') != std::string::npos || low.find("dot") != std::string::npos;
    const bool at_sign = low.find('@') != std::string::npos;
    const bool at_word = low.find("at") != std::string::npos;
    std::array<bool, 9> test{};
    test[T_HTTP] = low.find("http") != std::string::npos || low.find("ftp") != std::string::npos;
    test[T_WWW] = low.find("www") != std::string::npos;
    test[T_AT_SIGN] = at_sign;
    test[T_SPELLED_MAIL] = dot && (at_sign || at_word);
    test[T_DOT] = dot;
    test[T_DIGIT_DOT] = digit && dot;
    test[T_COLON] = low.find(':') != std::string::npos;
    test[T_DIGIT] = digit;
    test[T_HASH] = low.find('#') != std::string::npos;
    // 3.
    const re2::StringPiece text(bytes);
    for (const auto& a : s.addr) {
        if (!test[std::size_t(a.test)]) continue;
        std::size_t pos = 0;
        re2::StringPiece g[2];
        while (pos <= bytes.size()) {
            if (!a.re->Match(text, pos, bytes.size(), RE2::UNANCHORED, g, 2) || g[1].data() == nullptr) break;
            const std::size_t bs = std::size_t(g[1].data() - bytes.data()), be = bs + g[1].size();
            // A shifted pattern reads the character before its match: the next search starts
            // there, so that a match right after this one is found.
            const std::size_t whole = std::size_t(g[0].data() - bytes.data());
            // The second value guarantees that the search moves on even after an empty match.
            pos = std::max(a.shifted && be > 0 ? be - 1 : be, whole + 1);
            if (be == bs) continue;
            const std::string_view m(bytes.data() + bs, be - bs);
            if (a.kind == 1 && !Words::_ip6_ok(m)) continue;
            if (a.kind == 2 && Words::_date_like(m)) continue;
            // 4.
            std::size_t ca = cp_at[bs], cb = cp_at[be];
            // Widens the match over the characters that cling to it.
            while (ca > 0 && is_glue(t[ca - 1]))
                --ca;
            while (cb < t.size() && is_glue(t[cb]))
                ++cb;
            // 5.
            std::size_t ws = ca;
            // If a letter, digit or other edge character is left before the match in the same
            // token, the token is blanked from its start. If only punctuation is left, such as an
            // opening bracket, it stays.
            while (ws > 0 && t[ws - 1] != U' ')
                --ws;
            for (std::size_t k = ws; k < ca; ++k)
                if (is_edge(t[k])) {
                    ca = ws;
                    break;
                }
            // The same towards the end of the token.
            std::size_t we = cb;
            while (we < t.size() && t[we] != U' ')
                ++we;
            for (std::size_t k = cb; k < we; ++k)
                if (is_edge(t[k])) {
                    cb = we;
                    break;
                }
            // 6.
            p.out.push_back({ca, cb});
        }
    }
}

// Makes one pass and returns the new text with the number of stretches blanked. With nothing found
// the text comes back unchanged, which is how clean() knows it is done.
std::pair<u32, int> once(const u32& t, const Words::Allow& allow) {
    // 1.
    if (t.empty()) return {u32(), 0};
    Pass p{t, allow};
    // 2 and 3.
    addresses(p);
    words_of(p);
    // 4.
    if (p.out.empty()) return {t, 0};
    // 5.
    std::sort(p.out.begin(), p.out.end(), [](const Stretch& x, const Stretch& y) { return x.a < y.a; });
    std::vector<Stretch> merged;
    for (const auto& st : p.out) {
        // Stretches that overlap or touch become one, so a word found both as an address and as a
        // bad word counts once.
        if (!merged.empty() && st.a <= merged.back().b)
            merged.back().b = std::max(merged.back().b, st.b);
        else
            merged.push_back(st);
    }
    // 6.
    u32 out;
    std::size_t pos = 0;
    // Stretches with nothing but spaces between them share one row of stars, yet the count keeps
    // them apart: [0,3) and [4,7) of "aaa bbb c" give "****** c" and 2.
    for (std::size_t i = 0; i < merged.size(); ++i) {
        std::size_t j = i;
        while (j + 1 < merged.size()) {
            bool spaces = true;
            for (std::size_t k = merged[j].b; k < merged[j + 1].a && spaces; ++k)
                spaces = t[k] == U' ';
            if (!spaces) break;
            ++j;
        }
        out.append(t, pos, merged[i].a - pos);
        // A token of stars has no edge character, so the next pass does not read it as a word.
        out += U"******";
        pos = merged[j].b;
        i = j;
    }
    out.append(t, pos, u32::npos);
    // 7.
    return {out, int(merged.size())};
}

} // namespace

// --- the pieces ------------------------------------------------------------------------------------

std::string Words::_rot13(std::string_view s) {
    // Its own inverse. Only ASCII letters move, "n" to "a" for one, so the spaces, bars and
    // underscores that divide the lists stay in place.
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char('a' + (c - 'a' + 13) % 26);
        else if (c >= 'A' && c <= 'Z')
            c = char('A' + (c - 'A' + 13) % 26);
    }
    return out;
}

std::vector<std::string> Words::_dec(std::string_view s) {
    return split(_rot13(s), ' ');
}

// Makes a pattern that allows letters to be drawn out but not left out. "hello" becomes
// h+e+l{2,}o+, which fits "heelllo" but not "helo".
std::string Words::_pat(std::string_view word) {
    std::string out;
    std::size_t i = 0;
    while (i < word.size()) {
        std::size_t j = i;
        while (j < word.size() && word[j] == word[i])
            ++j;
        const char c = word[i];
        if (c == '+' || c == '*' || c == '.' || c == '?' || c == '(' || c == ')' || c == '[' || c == '\\' ||
            c == '|' || c == '{' || c == '^' || c == '$')
            out += '\\';
        out += c;
        out += j - i == 1 ? std::string("+") : "{" + std::to_string(j - i) + ",}";
        i = j;
    }
    return out;
}

// Reduces each run of one character to a single one: "hello" gives "helo".
std::string Words::_squeeze(std::string_view s) {
    std::string out;
    for (char c : s)
        if (out.empty() || out.back() != c) out += c;
    return out;
}

char Words::_letter(char32_t c) {
    auto& cache = letter_cache();
    if (const auto it = cache.find(c); it != cache.end()) return it->second;
    const char l = letter_uncached(c);
    bound(cache, 20000);
    cache.emplace(c, l);
    return l;
}

// Sorts a character into digit, letter, sign read as a letter, sign hiding a letter, mark or
// separator. Anything not known falls to separator, so a script without case splits words and does
// not join them.
int Words::_kind(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19)) return K_DIG;
    if (c < 0x80) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return K_LET;
        if (c == '@' || c == '$' || c == '!' || c == '|') return K_LEET;
        if (c == '*' || c == '#' || c == '%' || c == '^' || c == '&' || c == '?' || c == '~') return K_WILD;
        return K_SEP;
    }
    if (c == 0x20AC) return K_LEET;
    if (is_mark(c)) return K_MARK;
    // '#' from _letter counts as well, so cased letters with no Latin likeness are letters here.
    if (_letter(c)) return K_LET;
    return K_SEP;
}

// Judges one reading, expected in lower case: it must fit the full pattern and not the excluded
// words. A reading of one letter is never bad, and one over 24 letters is judged but not cached.
bool Words::_bad(const std::string& w) {
    if (w.size() < 2) return false;
    const Setup& s = setup();
    auto& cache = bad_cache();
    if (w.size() <= 24)
        if (const auto it = cache.find(w); it != cache.end()) return it->second;
    const bool bad = RE2::PartialMatch(w, *s.full) && !RE2::PartialMatch(w, *s.excl);
    if (w.size() <= 24) {
        bound(cache, 5000);
        cache.emplace(w, bad);
    }
    return bad;
}

// Tells a numeric address from a time of day. It needs a digit, and with it "::", a letter from a
// to f, or four colons. "12:30:45" has just two colons and is turned down.
bool Words::_ip6_ok(std::string_view m) {
    bool digit = false, hex_letter = false;
    int colons = 0;
    for (char c : m) {
        if (c >= '0' && c <= '9') digit = true;
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) hex_letter = true;
        if (c == ':') ++colons;
    }
    return digit && (m.find("::") != std::string_view::npos || hex_letter || colons >= 4);
}

// True for three groups of digits divided by two slashes, the first two at most 2 long and the
// last 2 to 4. "12/11/2024" passes, "2024/11/12" does not.
bool Words::_date_like(std::string_view m) {
    const auto parts = split(m, '/');
    // Counted apart from split, which drops empty parts and would make "1//2/3" look like three
    // proper ones.
    std::size_t n = 0;
    for (char c : m)
        if (c == '/') ++n;
    if (n != 2 || parts.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& p = parts[i];
        if (p.empty() || p.size() > 4) return false;
        if (!std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
        if (i < 2 && p.size() > 2) return false;
        if (i == 2 && p.size() < 2) return false;
    }
    return true;
}

// Decodes at most MAX_IN characters, turns each run of white space into one space, drops what does
// not show and trims both ends. words_of relies on this, as it splits at plain spaces only.
u32 Words::_tidy(std::string_view text) {
    const u32 in = decode(text, MAX_IN);
    // Printable ASCII with no space doubled or at an end needs no work and is returned as decoded.
    bool plain = !in.empty() && in.front() != U' ' && in.back() != U' ';
    for (std::size_t i = 0; i < in.size() && plain; ++i) {
        const char32_t c = in[i];
        if (c < 0x20 || c > 0x7E || (c == U' ' && i > 0 && in[i - 1] == U' ')) plain = false;
    }
    if (plain || in.empty()) return in;
    u32 out;
    bool pending = false;
    for (const char32_t c : in) {
        // Has to be asked before is_dropped: a tab belongs to both sets and must part two words,
        // not vanish between them.
        if (is_space_char(c)) {
            pending = true;
        } else if (is_dropped(c)) {
            continue;
        } else {
            // The space is held back until another character is kept, so none is written at the
            // start or the end.
            if (pending && !out.empty()) out += U' ';
            pending = false;
            out += c;
        }
    }
    return out;
}

// Shortens to MAX_LEN, at a space where one lies in the second half. Were MAX_LEN 100, a last
// space at 93 would cut there, but one at 20 would be ignored and the cut made at 100, in
// mid-word.
u32 Words::_cut(const u32& t) {
    std::size_t at = MAX_LEN;
    std::size_t sp = u32::npos;
    for (std::size_t i = 0; i <= MAX_LEN && i < t.size(); ++i)
        if (t[i] == U' ') sp = i;
    if (sp != u32::npos && sp >= MAX_LEN / 2) at = sp;
    u32 out = t.substr(0, std::min(at, t.size()));
    while (!out.empty() && out.back() == U' ')
        out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && out[lead] == U' ')
        ++lead;
    return out.substr(lead);
}

Words::Result Words::clean(std::string_view text, const Allow& allow) {
    // 1.
    setup();
    u32 t = _tidy(text);
    int total = 0;
    // 2.
    for (int pass = 0; pass < 4; ++pass) {
        auto [out, n] = once(t, allow);
        // Cut after the blanking, so a word across the limit has been judged whole.
        if (out.size() > MAX_LEN) out = _cut(out);
        if (out == t) break;
        total += n;
        t = std::move(out);
    }
    // 3.
    return Result{encode(t), total};
}

Words::Result Words::clean(const Var& text, const Allow& allow) {
    // A value that is no string is treated as empty text.
    if (!text.is_string()) return clean(std::string_view(), allow);
    return clean(std::string_view(text.get_ref<const std::string&>()), allow);
}

// Compares with the tidied text, so extra spaces do not count against it. A text longer than
// MAX_LEN comes back cut and therefore gives false.
bool Words::is_clean(std::string_view text, const Allow& allow) {
    const Result r = clean(text, allow);
    return r.blanked == 0 && r.text == encode(_tidy(text));
}

bool Words::is_clean(const Var& text, const Allow& allow) {
    if (!text.is_string()) return true;
    return is_clean(std::string_view(text.get_ref<const std::string&>()), allow);
}

// Collects the words of place, ruler and player names that must not be blanked. Each run of cased
// letters becomes a lower-case entry, so "Port-Ann" gives "port" and "ann". Accents are kept, as
// raw_of keeps them when it makes the form that is looked up.
Words::Allow Words::allow_from(const WorldMap& map, const WorldRecords& records) {
    Allow out;
    const auto add = [&](std::string_view s) {
        const u32 t = decode(s, s.size());
        std::string run;
        for (const char32_t c : t) {
            if (has_case(c)) {
                put_utf8(run, lower_of(c));
            } else if (!run.empty()) {
                out.insert(run);
                run.clear();
            }
        }
        // A name that ends in a letter still has its last word waiting here.
        if (!run.empty()) out.insert(run);
    };
    for (const auto& [id, s] : map.SET)
        add(s.name);
    for (const auto& [id, r] : map.MAP)
        add(r.name);
    for (const auto& [id, f] : records.F) {
        add(f.name);
        add(f.ruler);
    }
    for (const auto list : {&Defs::ONLINE_NAMES_M, &Defs::ONLINE_NAMES_F})
        for (const auto n : *list)
            add(n);
    for (const auto n : Defs::ONLINE_HOUSES)
        add(n);
    return out;
}

} // namespace zz
