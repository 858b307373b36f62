// Checks on the letters' content tables.
#include "sim/letter_check.h"

#include <algorithm>
#include <cctype>
#include <map>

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

} // namespace zz::letter_check
