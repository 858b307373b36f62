// Checks on the letters' content tables.
#include "sim/letter_check.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/defs.h"

namespace zz::letter_check {

namespace {

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The placeholder whose "{" stands at i, or an empty view when none starts there.
std::string_view name_at(std::string_view text, std::size_t i) {
    std::size_t j = i + 1;
    while (j < text.size() && name_char(text[j]))
        ++j;
    if (j == i + 1 || j >= text.size() || text[j] != '}') return {};
    return text.substr(i + 1, j - i - 1);
}

} // namespace

std::vector<std::string_view> placeholders_of(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') continue;
        if (auto n = name_at(text, i); !n.empty()) {
            out.push_back(n);
            i += n.size() + 1;
        }
    }
    return out;
}

int count_of(std::string_view text, std::string_view name) {
    int n = 0;
    for (auto p : placeholders_of(text))
        n += p == name ? 1 : 0;
    return n;
}

bool stray_braces(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '}') return true;
        if (text[i] != '{') continue;
        auto n = name_at(text, i);
        if (n.empty()) return true;
        i += n.size() + 1;
    }
    return false;
}

std::vector<std::string_view> unknown(std::string_view text, Texts allowed) {
    std::vector<std::string_view> out;
    for (auto p : placeholders_of(text))
        if (std::find(allowed.begin(), allowed.end(), p) == allowed.end()) out.push_back(p);
    return out;
}

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

bool bad_spacing(std::string_view text) {
    if (text.empty()) return false;
    auto sp = [](unsigned char c) { return std::isspace(c) != 0; };
    if (sp(static_cast<unsigned char>(text.front())) || sp(static_cast<unsigned char>(text.back())))
        return true;
    if (text.find("  ") != std::string_view::npos) return true;
    return text.find_first_of("\t\n\r") != std::string_view::npos;
}

bool ends_sentence(std::string_view text) {
    if (text.empty()) return false;
    char c = text.back();
    return c == '.' || c == '!' || c == '?';
}

bool starts_capital(std::string_view text) {
    if (text.empty()) return false;
    if (text.front() == '{') return !name_at(text, 0).empty();
    return std::isupper(static_cast<unsigned char>(text.front())) != 0;
}

std::vector<std::string_view> duplicates(Texts list) {
    std::map<std::string_view, int> seen;
    std::vector<std::string_view> out;
    for (auto t : list)
        if (++seen[t] == 2) out.push_back(t);
    return out;
}

int entries_holding(Texts list, std::string_view name) {
    return static_cast<int>(std::count_if(list.begin(), list.end(), [&](auto t) { return holds(t, name); }));
}

std::vector<std::string> problems(std::string_view table, Texts list, const Form& form) {
    std::vector<std::string> out;
    const std::string tab(table);
    if (list.empty()) out.push_back(tab + ": empty list");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto t = list[i];
        const std::string at = tab + "[" + std::to_string(i) + "] \"" + std::string(t) + "\": ";
        if (blank(t)) {
            out.push_back(at + "blank");
            continue;
        }
        if (bad_spacing(t)) out.push_back(at + "bad spacing");
        if (stray_braces(t)) out.push_back(at + "stray brace");
        for (auto p : unknown(t, form.allowed))
            out.push_back(at + "placeholder {" + std::string(p) + "} not allowed");
        if (form.single_use) {
            auto ps = placeholders_of(t);
            std::sort(ps.begin(), ps.end());
            if (std::adjacent_find(ps.begin(), ps.end()) != ps.end())
                out.push_back(at + "a placeholder twice");
        }
        if (form.sentence && !ends_sentence(t)) out.push_back(at + "does not end a sentence");
        if (form.capital && !starts_capital(t)) out.push_back(at + "does not begin with a capital");
    }
    for (auto d : duplicates(list))
        out.push_back(tab + ": duplicate \"" + std::string(d) + "\"");
    return out;
}

namespace {

std::string lowered(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool any_in(const std::string& low, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return low.find(w) != std::string::npos; });
}

// The defaults of the letters' data, and what they must never be read as.
constexpr std::string_view MISREAD[] = {"at the field", "after the field", "so falsely",
                                        "your enemy at the field"};
// Words and turns of phrase of a later age than the letters'.
constexpr std::string_view MODERN[] = {"stay safe", "account closed", "square now", "shilling",   "minute",
                                       "okay",      "weekend",        "no problem", "stay strong"};
// House names that need "the" in running text.
constexpr std::string_view NEEDS_THE[] = {"Kingdom of", "Lordship of", "Mormaerdom of",  "Jarldom of",
                                          "Ostmen of",  "Ui Neill",    "Regency Council"};
// Kinds in which a lord asks for help because it is short, and the plenty they must not boast of.
constexpr std::string_view NEED_KINDS[] = {"request", "beg", "plea", "help"};
constexpr std::string_view PLENTY[] = {"barns are full", "full warehouse", "full to the rafters",
                                       "stores are full", "storehouses are fuller"};

} // namespace

std::vector<std::string> composed_faults(std::string_view letter, std::string_view kind) {
    std::vector<std::string> out;
    const std::string low = lowered(letter);
    if (letter.find_first_of("{}") != std::string_view::npos) out.push_back("a placeholder left over");
    // Sentence starts: the first letter, and the first letter after a stop and a blank.
    auto lower_at = [&](std::size_t i) {
        return i < letter.size() && std::islower(static_cast<unsigned char>(letter[i])) != 0;
    };
    if (lower_at(0)) out.push_back("begins in lower case");
    for (std::size_t i = 0; i + 2 < letter.size(); ++i) {
        const char c = letter[i];
        if ((c == '.' || c == '!' || c == '?') && letter[i + 1] == ' ' && lower_at(i + 2)) {
            const std::size_t from = i >= 12 ? i - 12 : 0;
            out.push_back("a sentence begins in lower case: \"" +
                          std::string(letter.substr(from, i + 14 - from)) + "\"");
        }
    }
    // "60 Gold": an amount, a blank, a goods name with its capital.
    for (const auto good : Defs::RES) {
        const std::string name(Defs::res_name(good));
        for (std::size_t at = letter.find(" " + name); at != std::string_view::npos;
             at = letter.find(" " + name, at + 1)) {
            const std::size_t end = at + 1 + name.size();
            const bool word_ends =
                end >= letter.size() || std::isalpha(static_cast<unsigned char>(letter[end])) == 0;
            if (at > 0 && std::isdigit(static_cast<unsigned char>(letter[at - 1])) != 0 && word_ends)
                out.push_back("goods capitalised: \"" + name + "\"");
        }
    }
    for (const auto m : MISREAD)
        if (low.find(m) != std::string::npos) out.push_back("a default misread: \"" + std::string(m) + "\"");
    for (const auto m : MODERN)
        if (low.find(m) != std::string::npos) out.push_back("modern idiom: \"" + std::string(m) + "\"");
    for (const auto h : NEEDS_THE)
        for (std::size_t at = letter.find(h); at != std::string_view::npos; at = letter.find(h, at + 1)) {
            const std::string_view before = letter.substr(at >= 4 ? at - 4 : 0, at >= 4 ? 4 : at);
            if (before != "the " && before != "The ")
                out.push_back("a house without its article: \"" + std::string(h) + "\"");
        }
    const auto is = [&](std::initializer_list<std::string_view> kinds) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    if (std::find(std::begin(NEED_KINDS), std::end(NEED_KINDS), kind) != std::end(NEED_KINDS))
        for (const auto p : PLENTY)
            if (low.find(p) != std::string::npos)
                out.push_back("plenty in a letter of need: \"" + std::string(p) + "\"");
    // A gloat is sent by a lord that is merely stronger than its enemy, so it claims no battle.
    if (is({"gloat"}) && any_in(low, {"beaten", "crushed", "routed", "in battle", "in the field", "victory"}))
        out.push_back("a gloat claims a battle");
    // A truce is offered at war and at peace alike, so it speaks of no fighting.
    if (is({"truce"}) &&
        any_in(low, {"bloodshed", "lay down our arms", "put up our swords", "stand guard against you",
                     "this strife", "our quarrel has cost", "widows"}))
        out.push_back("a truce speaks of a war");
    return out;
}

} // namespace zz::letter_check
