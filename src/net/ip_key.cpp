#include "net/ip_key.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace zz {

namespace {

std::vector<std::string> split(const std::string& s, char c) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::size_t at = 0;
    for (;;) {
        const auto p = s.find(c, at);
        out.push_back(s.substr(at, p == std::string::npos ? std::string::npos : p - at));
        if (p == std::string::npos) break;
        at = p + 1;
    }
    return out;
}

// A group's dotted IPv4 tail stands for two groups.
void add_groups(const std::string& side, std::vector<std::string>& out) {
    for (auto& g : split(side, ':')) {
        if (g.find('.') != std::string::npos) {
            out.push_back("0");
            out.push_back("0");
        } else {
            out.push_back(g);
        }
    }
}

} // namespace

std::string ip_key(std::string_view addr) {
    // 1.
    std::string a(addr);
    const auto sp = [](unsigned char c) { return std::isspace(c) != 0; };
    a.erase(a.begin(), std::find_if_not(a.begin(), a.end(), sp));
    a.erase(std::find_if_not(a.rbegin(), a.rend(), sp).base(), a.end());
    for (auto& c : a)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (a.find(':') == std::string::npos) return a;
    // 2.
    if (const auto z = a.find('%'); z != std::string::npos) a.erase(z);
    // 3.
    if (a.rfind("::ffff:", 0) == 0 && a.find('.') != std::string::npos) return a.substr(7);
    // 4.
    std::vector<std::string> groups;
    const auto gap = a.find("::");
    if (gap != std::string::npos) {
        if (a.find("::", gap + 1) != std::string::npos) return a;
        std::vector<std::string> head, tail;
        add_groups(a.substr(0, gap), head);
        add_groups(a.substr(gap + 2), tail);
        if (head.size() + tail.size() > 8) return a;
        groups = head;
        groups.resize(8 - tail.size(), "0");
        groups.insert(groups.end(), tail.begin(), tail.end());
    } else {
        add_groups(a, groups);
        if (groups.size() != 8) return a;
    }
    // 5.
    std::string key;
    for (int i = 0; i < 4; ++i) {
        const std::string& g = groups[std::size_t(i)];
        if (g.empty() || g.size() > 4 ||
            !std::all_of(g.begin(), g.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
            return a;
        const auto nz = g.find_first_not_of('0');
        key += nz == std::string::npos ? "0" : g.substr(nz);
        key += i < 3 ? ":" : "::/64";
    }
    return key;
}

} // namespace zz
