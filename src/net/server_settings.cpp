#include "net/server_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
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
constexpr std::array<std::string_view, 4> SECTIONS{"world", "net", "paths", "secrets"};

} // namespace

bool ServerSettings::set(const std::string& key, const std::string& v) {
    const auto txt = [&](std::string& f) { f = v, void(); };
    const auto whole = [&](long long& f) { f = to_whole(v); };
    const auto real = [&](double& f) { f = to_real(v); };
    const auto flag = [&](bool& f) { f = to_flag(v); };
    if (key == "name")
        txt(name);
    else if (key == "max_accounts")
        whole(max_accounts);
    else if (key == "signup_open")
        flag(signup_open);
    else if (key == "pvp")
        flag(pvp);
    else if (key == "newcomer_peace_hours")
        real(newcomer_peace_hours);
    else if (key == "war_notice_hours")
        real(war_notice_hours);
    else if (key == "seat_shield_hours")
        real(seat_shield_hours);
    else if (key == "idle_days")
        whole(idle_days);
    else if (key == "save_minutes")
        real(save_minutes);
    else if (key == "motd")
        txt(motd);
    else if (key == "lords_cap_hours")
        real(lords_cap_hours);
    else if (key == "min_age")
        whole(min_age);
    else if (key == "bind")
        txt(bind);
    else if (key == "port")
        whole(port);
    else if (key == "admin_port")
        whole(admin_port);
    else if (key == "accounts_port")
        whole(accounts_port);
    else if (key == "domain")
        txt(domain);
    else if (key == "deeds_port")
        whole(deeds_port);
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
        return false;
    return true;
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
        for (const auto& [k, v] : it->second)
            read.set(k, v);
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

void apply_server_args(const std::map<std::string, std::string>& args, ServerSettings& s) {
    for (const char* k : {"port", "admin_port", "accounts_port", "deeds_port", "data", "logs", "bind"}) {
        const auto it = args.find(k);
        if (it != args.end()) s.set(k, it->second);
    }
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
