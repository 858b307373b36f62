/*
 * Turns text from a settings file and from program arguments into the typed fields of
 * ServerSettings. Three tables tie each key to its field; take() looks a key up in them, checks
 * the value and stores it, and read_settings_file(), apply_server_args() and set() all go through
 * it. A refusal travels as a text that gives the reason, and an empty text means that all is well.
 * listen_refusal() judges the settings as they stand, so it has to come after the calls that fill
 * them.
 */
#include "net/server_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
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
        // The bound keeps the closing quote out of an escape: "a\" gives a\, while "a\"b" gives
        // a"b. A backslash before any other character is dropped as well.
        if (v[i] == '\\' && i + 2 < v.size()) ++i;
        out += v[i];
    }
    return out;
}

// A boolean from text: true/false, yes/no, on/off or 1/0 in any case; nothing for any other text.
std::optional<bool> to_flag(const std::string& t) {
    const std::string s = lower(trim(t));
    if (s == "true" || s == "yes" || s == "on" || s == "1") return true;
    if (s == "false" || s == "no" || s == "off" || s == "0") return false;
    return std::nullopt;
}

// The sections, in the order they are read: a later section's value wins.
constexpr std::array<std::string_view, 5> SECTIONS{"world", "net", "paths", "secrets", "accounts"};

// Cuts the text to 40 bytes and blanks what lies below 0x20, so that a refusal quoting it stays
// short and on one line.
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
    NumberRange range;
    // Each row of NUMBER_KEYS sets just one of these two, and take() writes through the one that
    // is not null. Rows with a whole member also have the whole flag of their range set, which the
    // cast in take() relies on. The note of a range is appended as it is, so it brings its own
    // leading blank.
    long long ServerSettings::*whole = nullptr;
    double ServerSettings::*real = nullptr;
};
using S = ServerSettings;
constexpr std::array<NumberKey, 16> NUMBER_KEYS{{
    {"max_accounts", {1, 100000, true, ""}, &S::max_accounts},
    {"newcomer_peace_hours", {0, 8760, false, ""}, nullptr, &S::newcomer_peace_hours},
    {"war_notice_hours", {0, 8760, false, ""}, nullptr, &S::war_notice_hours},
    {"seat_shield_hours", {0, 8760, false, ""}, nullptr, &S::seat_shield_hours},
    {"idle_days", {0, 36500, true, " (0: lords are never retired for being away)"}, &S::idle_days},
    {"save_minutes", {0.1, 60, false, ""}, nullptr, &S::save_minutes},
    {"lords_cap_hours", {-1, 8760, false, " (0 or less: the world's own)"}, nullptr, &S::lords_cap_hours},
    {"min_age", {0, 21, true, ""}, &S::min_age},
    {"port", {0, 65535, true, " (0: a free one the system picks)"}, &S::port},
    {"admin_port", {0, 65535, true, " (0: a free one the system picks)"}, &S::admin_port},
    {"accounts_port", {1, 65535, true, ""}, &S::accounts_port},
    {"deeds_port", {0, 65535, true, " (0: closed)"}, &S::deeds_port},
    {"hash_threads", {1, 64, true, ""}, &S::hash_threads},
    {"hash_ops", {1, 64, true, ""}, &S::hash_ops},
    {"hash_mem_mb", {8, 4096, true, ""}, &S::hash_mem_mb},
    {"health_every", {0.5, 3600, false, ""}, nullptr, &S::health_every},
}};
constexpr std::array<std::pair<std::string_view, bool ServerSettings::*>, 2> FLAG_KEYS{{
    {"signup_open", &S::signup_open},
    {"pvp", &S::pvp},
}};
// Text values are stored without any check, an empty one too. The setting "accounts" goes to
// accounts_secret, a name apart from its key.
constexpr std::array<std::pair<std::string_view, std::string ServerSettings::*>, 11> TEXT_KEYS{{
    {"name", &S::name},
    {"motd", &S::motd},
    {"bind", &S::bind},
    {"domain", &S::domain},
    {"cert", &S::cert},
    {"key", &S::key},
    {"front_end", &S::front_end},
    {"data", &S::data},
    {"logs", &S::logs},
    {"internal", &S::internal},
    {"accounts", &S::accounts_secret},
}};

// Edits (insertions, deletions, changes of one letter) from a to b.
std::size_t distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Until it is overwritten, row[j] holds the distance from the first i-1 letters of a to
        // the first j of b, and diag keeps the old row[j-1], which a change of letter builds on.
        // That is why a single row is enough. From "prt" to "port" the last field ends at 1, for
        // the one inserted letter.
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// The known key nearest to a key that is none.
std::string_view nearest_key(std::string_view key) {
    std::string_view best;
    std::size_t best_d = ~std::size_t(0);
    const auto consider = [&](std::string_view k) {
        // Strictly less, so on a tie the key met first stays: numbers, then flags, then texts.
        // "prot" is two edits from "port", and no other key is nearer.
        if (const std::size_t d = distance(key, k); d < best_d) {
            best_d = d;
            best = k;
        }
    };
    for (const auto& n : NUMBER_KEYS)
        consider(n.key);
    for (const auto& [k, f] : FLAG_KEYS)
        consider(k);
    for (const auto& [k, f] : TEXT_KEYS)
        consider(k);
    return best;
}

std::string bound_text(double v) {
    char buf[32];
    // %g alone would give a whole number of seven digits or more an exponent. Here 8760 becomes
    // "8760" and 0.1 becomes "0.1".
    std::snprintf(buf, sizeof buf, v == std::trunc(v) && std::fabs(v) < 1e15 ? "%.0f" : "%g", v);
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
    // The number must use up the whole text, so "80x" is refused though 80 was parsed. from_chars
    // also accepts "inf" and "nan", which isfinite turns away; a NaN would pass both range
    // comparisons below. out is written only on success.
    const bool number = !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(d);
    if (!number || d < lo || d > hi || (whole && d != std::trunc(d)))
        return number_range_text(key, lo, hi, whole, note) + ", not \"" + one_line_of(s) + "\"";
    out = d;
    return "";
}

std::optional<NumberRange> number_range(std::string_view key) {
    for (const NumberKey& n : NUMBER_KEYS)
        if (n.key == key) return n.range;
    return std::nullopt;
}

// Answers "" when the value was stored, UNKNOWN when no table has the key, and otherwise the
// reason for the refusal. The field keeps its old value unless the answer is "".
std::string ServerSettings::take(const std::string& key, const std::string& v) {
    for (const NumberKey& n : NUMBER_KEYS) {
        if (n.key != key) continue;
        double d = 0.0;
        const NumberRange& r = n.range;
        if (std::string why = read_number(n.key, v, r.lo, r.hi, r.whole, d, r.note); !why.empty()) return why;
        if (n.whole) this->*n.whole = static_cast<long long>(d);
        if (n.real) this->*n.real = d;
        return "";
    }
    for (const auto& [k, field] : FLAG_KEYS) {
        if (k != key) continue;
        const auto flag = to_flag(v);
        if (!flag)
            return key + " must be true or false (or yes/no, on/off, 1/0), not \"" + one_line_of(trim(v)) +
                   "\"";
        this->*field = *flag;
        return "";
    }
    for (const auto& [k, field] : TEXT_KEYS) {
        if (k != key) continue;
        this->*field = v;
        return "";
    }
    return UNKNOWN;
}

// The result tells only whether the key exists: "port" with "abc" gives true and leaves the port
// as it was.
bool ServerSettings::set(const std::string& key, const std::string& text) {
    return take(key, text) != UNKNOWN;
}

// Answers the bare word "unreadable" when the file cannot be opened or read, and a full sentence
// for any other refusal. Lines are gathered by section first and applied afterwards, because the
// order of SECTIONS decides which value wins, not the order in the file.
std::string read_settings_file(const std::filesystem::path& path, ServerSettings& s) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "unreadable";
    // Each line of a section as its key and value; a line without "=" keeps all of it as the key,
    // and no value.
    std::map<std::string, std::vector<std::pair<std::string, std::optional<std::string>>>> sections;
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const auto end = line.find(']');
            // A heading without its closing bracket leaves the section empty, and the lines under
            // it are passed over like those before the first heading.
            section = end == std::string::npos ? "" : trim(line.substr(1, end - 1));
            continue;
        }
        if (section.empty()) continue;
        // Only the first "=" divides, so a value may contain more of them. Blanks are trimmed
        // before the quotes come off, so those inside the quotes are kept.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            sections[section].emplace_back(line, std::nullopt);
        else
            sections[section].emplace_back(trim(line.substr(0, eq)), unquote(trim(line.substr(eq + 1))));
    }
    // The loop ends with the fail state set at a normal end of file too; only bad() tells a read
    // error from that.
    if (in.bad()) return "unreadable";

    // Work goes on in a copy that starts from the caller's values: settings the file does not name
    // keep them, and a refusal leaves s untouched.
    ServerSettings read = s;
    for (const auto sec : SECTIONS) {
        const auto it = sections.find(std::string(sec));
        if (it == sections.end()) continue;
        // take() is not told the section, so a key counts in whichever of the listed ones it
        // stands. With port in both [world] and [net], the value of [net] stays. Sections of other
        // names are not looked at.
        for (const auto& [k, v] : it->second) {
            std::string why = v ? read.take(k, *v) : "\"" + one_line_of(k) + "\" is not key = value";
            if (why == ServerSettings::UNKNOWN)
                why =
                    one_line_of(k) + " is not a setting (the nearest is " + std::string(nearest_key(k)) + ")";
            if (!why.empty())
                return "the settings file " + path.string() + ": [" + std::string(sec) + "] " + why;
        }
    }
    // The file that holds the shared secret must be the owner's alone, or anyone on the machine
    // could read the secret of the administration port and the account service.
    struct stat st {};
    // 077 covers every right of the group and of others: 0640 leaves 040 and is refused, 0600
    // leaves 0 and passes.
    if ((!read.internal.empty() || !read.accounts_secret.empty()) && ::stat(path.c_str(), &st) == 0 &&
        (st.st_mode & 077) != 0)
        return "the settings file " + path.string() +
               " holds a secret of [secrets] but others may read it: make it the owner's alone "
               "(chmod 600) and start again";
    s = read;
    return "";
}

// Takes only the arguments listed here and passes over the rest. It writes straight into s, so
// values before a refused one are already stored. Called after read_settings_file(), it overrides
// the file. Keys in args have no leading dashes; they are put back for the message, as in "--port
// must be a whole number from 0 to 65535".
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

// An empty answer means that the players' port may listen. Away from the loopback both cert and
// key must be given, one alone is refused; the files themselves are not opened here.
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
