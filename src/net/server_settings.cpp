#include "net/server_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace zz {

namespace {

std::string trim(std::string s) {
    const auto sp = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), sp));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), sp).base(), s.end());
    return s;
}

std::string lower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A text value may stand in double quotes; inside them \" and \\ stand for themselves.
std::string unquote(const std::string& v) {
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
    std::string out;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        if (v[i] == '\\' && i + 2 < v.size()) ++i;
        out += v[i];
    }
    return out;
}

double to_real(const std::string& t) {
    double d = 0.0;
    const std::string s = trim(t);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    return r.ec == std::errc() && std::isfinite(d) ? d : 0.0;
}

long long to_whole(const std::string& t) {
    const std::string s = trim(t);
    long long i = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), i);
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return i;
    // A number written as a real is cut to a whole number.
    const double d = to_real(s);
    if (d >= -9.0e18 && d <= 9.0e18) return static_cast<long long>(d);
    return 0;
}

bool to_flag(const std::string& t) {
    const std::string s = lower(trim(t));
    if (s == "true") return true;
    if (!s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-'))
        return to_whole(s) != 0;
    return false;
}

// The sections, in the order they are read: a later section's value wins.
constexpr std::array<std::string_view, 5> SECTIONS{"world", "net", "paths", "secrets", "accounts"};

std::string one_line_of(const std::string& s) {
    std::string out = s.substr(0, 40);
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

// The number settings and their ranges. A value outside its range, or no number at all, is
// refused by name with its range, and the program does not start.
struct NumberKey {
    std::string_view key;
    double lo, hi;
    bool whole;
    std::string_view note; // what the range means, when the bounds alone do not say
};
constexpr std::array<NumberKey, 16> NUMBER_KEYS{{
    {"max_accounts", 1, 100000, true, ""},
    {"newcomer_peace_hours", 0, 8760, false, ""},
    {"war_notice_hours", 0, 8760, false, ""},
    {"seat_shield_hours", 0, 8760, false, ""},
    {"idle_days", 0, 36500, true, " (0: lords are never retired for being away)"},
    {"save_minutes", 0.1, 60, false, ""},
    {"lords_cap_hours", -1, 8760, false, " (0 or less: the world's own)"},
    {"min_age", 0, 21, true, ""},
    {"port", 0, 65535, true, " (0: a free one the system picks)"},
    {"admin_port", 0, 65535, true, " (0: a free one the system picks)"},
    {"accounts_port", 1, 65535, true, ""},
    {"deeds_port", 0, 65535, true, " (0: closed)"},
    {"hash_threads", 1, 64, true, ""},
    {"hash_ops", 1, 64, true, ""},
    {"hash_mem_mb", 8, 4096, true, ""},
    {"health_every", 0.5, 3600, false, ""},
}};

std::string bound_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

} // namespace

std::string number_range_text(std::string_view key, double lo, double hi, bool whole, std::string_view note) {
    return std::string(key) + " must be " + (whole ? "a whole number" : "a number") + " from " +
           bound_text(lo) + " to " + bound_text(hi) + std::string(note);
}

std::string read_number(std::string_view key, const std::string& text, double lo, double hi, bool whole,
                        double& out, std::string_view note) {
    const std::string s = trim(text);
    double d = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    const bool number = !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(d);
    // A whole number written as a real is cut to a whole number, once it is known to be in range.
    if (!number || d < lo || d > hi)
        return number_range_text(key, lo, hi, whole, note) + ", not \"" + one_line_of(s) + "\"";
    out = whole ? std::trunc(d) : d;
    return "";
}

std::string ServerSettings::take(const std::string& key, const std::string& v) {
    for (const NumberKey& n : NUMBER_KEYS) {
        if (n.key != key) continue;
        double d = 0.0;
        if (std::string why = read_number(n.key, v, n.lo, n.hi, n.whole, d, n.note); !why.empty()) return why;
        long long* whole_field = key == "max_accounts"    ? &max_accounts
                                 : key == "idle_days"     ? &idle_days
                                 : key == "min_age"       ? &min_age
                                 : key == "port"          ? &port
                                 : key == "admin_port"    ? &admin_port
                                 : key == "accounts_port" ? &accounts_port
                                 : key == "deeds_port"    ? &deeds_port
                                 : key == "hash_threads"  ? &hash_threads
                                 : key == "hash_ops"      ? &hash_ops
                                 : key == "hash_mem_mb"   ? &hash_mem_mb
                                                          : nullptr;
        double* real_field = key == "newcomer_peace_hours" ? &newcomer_peace_hours
                             : key == "war_notice_hours"   ? &war_notice_hours
                             : key == "seat_shield_hours"  ? &seat_shield_hours
                             : key == "save_minutes"       ? &save_minutes
                             : key == "lords_cap_hours"    ? &lords_cap_hours
                             : key == "health_every"       ? &health_every
                                                           : nullptr;
        if (whole_field) *whole_field = static_cast<long long>(d);
        if (real_field) *real_field = d;
        return "";
    }
    const auto txt = [&](std::string& f) { f = v; };
    const auto flag = [&](bool& f) { f = to_flag(v); };
    if (key == "name")
        txt(name);
    else if (key == "signup_open")
        flag(signup_open);
    else if (key == "pvp")
        flag(pvp);
    else if (key == "motd")
        txt(motd);
    else if (key == "bind")
        txt(bind);
    else if (key == "domain")
        txt(domain);
    else if (key == "cert")
        txt(cert);
    else if (key == "key")
        txt(this->key);
    else if (key == "front_end")
        txt(front_end);
    else if (key == "data")
        txt(data);
    else if (key == "logs")
        txt(logs);
    else if (key == "internal")
        txt(internal);
    else if (key == "accounts")
        txt(accounts_secret);
    else
        return UNKNOWN;
    return "";
}

bool ServerSettings::set(const std::string& key, const std::string& text) {
    return take(key, text) != UNKNOWN;
}

std::string read_settings_file(const std::filesystem::path& path, ServerSettings& s) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "unreadable";
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const auto end = line.find(']');
            section = end == std::string::npos ? "" : trim(line.substr(1, end - 1));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos || section.empty()) continue;
        sections[section].emplace_back(trim(line.substr(0, eq)), unquote(trim(line.substr(eq + 1))));
    }
    if (in.bad()) return "unreadable";

    ServerSettings read = s;
    for (const auto sec : SECTIONS) {
        const auto it = sections.find(std::string(sec));
        if (it == sections.end()) continue;
        for (const auto& [k, v] : it->second) {
            const std::string why = read.take(k, v);
            if (!why.empty() && why != ServerSettings::UNKNOWN)
                return "the settings file " + path.string() + ": [" + std::string(sec) + "] " + why;
        }
    }
    // The file that holds the shared secret must be the owner's alone, or anyone on the machine
    // could read the secret of the administration port and the account service.
    struct stat st {};
    if ((!read.internal.empty() || !read.accounts_secret.empty()) && ::stat(path.c_str(), &st) == 0 &&
        (st.st_mode & 077) != 0)
        return "the settings file " + path.string() +
               " holds a secret of [secrets] but others may read it: make it the owner's alone "
               "(chmod 600) and start again";
    s = read;
    return "";
}

std::string apply_server_args(const std::map<std::string, std::string>& args, ServerSettings& s) {
    for (const char* k : {"port", "admin_port", "accounts_port", "deeds_port", "data", "logs", "bind",
                          "health_every", "hash_threads"}) {
        const auto it = args.find(k);
        if (it == args.end()) continue;
        if (const std::string why = s.take(k, it->second); !why.empty()) return "--" + why;
    }
    return "";
}

bool is_loopback_address(const std::string& addr) {
    const std::string a = lower(trim(addr));
    return a == "localhost" || a == "::1" || a.rfind("127.", 0) == 0 || a.rfind("::ffff:127.", 0) == 0;
}

std::string listen_refusal(const ServerSettings& s) {
    if (is_loopback_address(s.bind)) return "";
    if (s.cert.empty() || s.key.empty())
        return "the players' port would listen on " + s.bind +
               ", which is not the loopback, without encryption: give [net] cert and key (PEM files) for "
               "wss, "
               "or bind to 127.0.0.1 behind a web server";
    return "";
}

} // namespace zz
