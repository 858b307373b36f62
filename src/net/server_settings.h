#pragma once
// The world server's settings: their defaults, the sectioned settings file ("world", "net",
// "paths", "secrets") and the argument overrides. No Qt.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zz {

struct ServerSettings {
    // [world]
    std::string name = "Albion";
    long long max_accounts = 2000;
    bool signup_open = true;
    bool pvp = true;
    double newcomer_peace_hours = 48.0;
    double war_notice_hours = 12.0;
    double seat_shield_hours = 8.0;
    long long idle_days = 30;
    double save_minutes = 1.0;
    std::string motd;
    double lords_cap_hours = -1.0;
    long long min_age = 0;
    // [net]
    std::string bind = "127.0.0.1";
    long long port = 8090;
    long long admin_port = 8091;
    long long accounts_port = 8092;
    std::string domain;
    long long deeds_port = 0;
    // Seconds between the questions of the account service's health (and whether it answers).
    double health_every = 4.0;
    // A listener on any address other than the loopback speaks only wss: these name the PEM
    // certificate (chain) and its private key.
    std::string cert;
    std::string key;
    // The one address from which a forwarded player address ("kvl_ip") is believed, when `domain`
    // is set: the web server in front of this one.
    std::string front_end = "127.0.0.1";
    // [paths]
    std::string data;
    std::string logs;
    // [secrets]: the administration port's secret, and the one shared with the account service
    // (kept apart, so that knowing one opens nothing else).
    std::string internal;
    std::string accounts_secret; // the key "accounts"
    // [accounts] of the account service: threads that hash passwords, and the cost of one hash
    // (Argon2id's passes over memory, and the memory in MiB). Hashes side by side share the
    // machine's memory: eight threads at 2 passes over 64 MiB serve about 44 sign-ups a second,
    // at 2 passes over 19 MiB 100.
    long long hash_threads = 8;
    long long hash_ops = 2;
    long long hash_mem_mb = 64;

    static constexpr const char* UNKNOWN = "unknown";
    // Sets a key from text, converted to the key's type: "" when taken, UNKNOWN for a key that is
    // not a setting, else why the value is refused, naming the key (a number out of its range or
    // with a fraction where a whole number is meant, with the range; a boolean that is none of
    // true/false, yes/no, on/off, 1/0).
    std::string take(const std::string& key, const std::string& text);
    // As take; false only for a key that is not a setting.
    bool set(const std::string& key, const std::string& text);
};

// A number from text within [lo, hi] (and without a fraction when `whole`): "" and the number in
// `out`, or the refusal, which names the key and its range.
std::string read_number(std::string_view key, const std::string& text, double lo, double hi, bool whole,
                        double& out, std::string_view note = "");
std::string number_range_text(std::string_view key, double lo, double hi, bool whole,
                              std::string_view note = "");

// The range a number setting of the file is held to; nothing for a key that is no number setting.
struct NumberRange {
    double lo, hi;
    bool whole;
    std::string_view note; // what the range means, when the bounds alone do not say
};
std::optional<NumberRange> number_range(std::string_view key);

// The settings file read over `s`; a key that is no setting, or a line that is no key = value, in
// one of its sections refuses it, naming the nearest key. Returns "" when it was read, else why not:
// "unreadable" when the file is missing or cannot be read, or a refusal to start (a file holding the secret
// that others may read).
std::string read_settings_file(const std::filesystem::path& path, ServerSettings& s);
// The argument overrides: port, admin_port, accounts_port, deeds_port, data, logs, bind,
// health_every, hash_threads. "" when all were taken, else the first refusal.
std::string apply_server_args(const std::map<std::string, std::string>& args, ServerSettings& s);
// Why the players' listener may not open as set ("" when it may): an address other than the
// loopback needs a certificate and key.
std::string listen_refusal(const ServerSettings& s);
bool is_loopback_address(const std::string& addr);

} // namespace zz
