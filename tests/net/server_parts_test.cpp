// The world server's parts that need no network: address keys, the settings file and the log.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "net/ip_key.h"
#include "net/server.h"
#include "net/server_log.h"
#include "net/server_settings.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

// Makes a new directory under the system's temporary one for each call. The random number in its
// name keeps tests running side by side out of each other's files. The caller removes it with
// remove_all at the end.
fs::path temp_dir() {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / ("zz_server_parts_" + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

} // namespace

TEST(IpKey, OneHomeCountsOnce) {
    // An IPv4 address is its own key, also when it comes mapped into IPv6. An IPv6 address keeps
    // only its first four groups, in lower case and without leading zeros, so "2001:DB8:0a:1::5"
    // gives "2001:db8:a:1::/64" and every address of that /64 counts as one. Text that is no
    // address (two "::", five groups without "::", "zz") comes back unchanged.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"203.0.113.7", "203.0.113.7"},
        {" 203.0.113.7 ", "203.0.113.7"},
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"2001:DB8:0a:1::5", "2001:db8:a:1::/64"},
        {"2001:db8:a:1:ffff:1:2:3", "2001:db8:a:1::/64"},
        {"2001:db8:a:1::7%eth0", "2001:db8:a:1::/64"},
        {"::1", "0:0:0:0::/64"},
        {"2001:db8::1::2", "2001:db8::1::2"},
        {"2001:db8:1:2:3", "2001:db8:1:2:3"},
        {"2001:db8:zz:1::1", "2001:db8:zz:1::1"},
        {"64:ff9b::198.51.100.1", "64:ff9b:0:0::/64"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(ip_key(in), want) << in;
}

TEST(ServerSettings, SectionsTypesAndOverrides) {
    const fs::path dir = temp_dir();
    const fs::path f = dir / "server.cfg";
    {
        // The inner block closes the stream, so the text is on disk before the file is read.
        std::ofstream o(f);
        o << "[world]\nname = \"Alba\"\nport = 9000\npvp = TRUE\nsignup_open = no\nmax_accounts = 12\n"
             "[net]\nport = 9100\nbind = 127.0.0.1\n[other]\nmotd = not read\n[paths]\nlogs = /tmp/x\n";
    }
    ServerSettings s;
    ASSERT_EQ(read_settings_file(f, s), "");
    EXPECT_EQ(s.name, "Alba");
    EXPECT_EQ(s.port, 9100); // a later section wins
    EXPECT_TRUE(s.pvp);
    EXPECT_FALSE(s.signup_open);
    EXPECT_EQ(s.max_accounts, 12);
    // The motd line stands under [other], a section the reader passes over without refusing the
    // file, so the default stays.
    EXPECT_EQ(s.motd, "");
    EXPECT_EQ(s.logs, "/tmp/x");
    // The command line overrides the port the file gave, but a name given there does not replace
    // the file's.
    apply_server_args({{"port", "9200"}, {"name", "ignored"}}, s);
    EXPECT_EQ(s.port, 9200);
    EXPECT_EQ(s.name, "Alba");

    ServerSettings d;
    // A missing file is reported by its return value and leaves the defaults in place.
    EXPECT_EQ(read_settings_file(dir / "missing.cfg", d), "unreadable");
    EXPECT_EQ(d.port, 8090);
    fs::remove_all(dir);
}

TEST(ServerSettings, NumbersOutOfTheirRangeAreRefusedByName) {
    struct Case {
        const char* key;
        const char* text;
        bool taken;
    };
    // The rows sit on both sides of each bound. 85136 would wrap to 19600 in 16 bits and
    // 4294967297 to 1 in 32 bits, so the range has to be checked before the value is narrowed.
    // "nan" fails every ordered comparison, so a test for too small or too large alone would let
    // it through. "12.0" is taken and "12.7" not: the value must be whole, not its spelling.
    const Case cases[] = {
        {"port", "1", true},
        {"port", "65535", true},
        {"port", "65536", false},
        {"port", "85136", false},
        {"port", "-1", false},
        {"port", "8090x", false},
        {"port", "", false},
        {"admin_port", "0", true},
        {"admin_port", "85137", false},
        {"accounts_port", "0", false},
        {"accounts_port", "8092", true},
        {"deeds_port", "70000", false},
        {"idle_days", "0", true},
        {"idle_days", "36500", true},
        {"idle_days", "4294967297", false},
        {"idle_days", "nan", false},
        {"max_accounts", "0", false},
        {"max_accounts", "100000", true},
        {"max_accounts", "12.7", false},
        {"max_accounts", "12.0", true},
        {"port", "42290.7", false},
        {"min_age", "21", true},
        {"min_age", "22", false},
        {"save_minutes", "0.05", false},
        {"save_minutes", "1", true},
        {"save_minutes", "inf", false},
        {"newcomer_peace_hours", "-1", false},
        {"lords_cap_hours", "-1", true},
        {"hash_threads", "0", false},
        {"hash_threads", "8", true},
        {"health_every", "0.5", true},
        {"health_every", "0.4", false},
    };
    for (const Case& c : cases) {
        // Fresh settings for each row, so that no row depends on what an earlier one set.
        ServerSettings s;
        const std::string why = s.take(c.key, c.text);
        EXPECT_EQ(why.empty(), c.taken) << c.key << " = " << c.text << ": " << why;
        if (!c.taken) {
            // rfind with position 0 looks only at the start of the text, so this asks whether the
            // refusal begins with the key's name.
            EXPECT_EQ(why.rfind(std::string(c.key) + " must be ", 0), 0u) << why;
        }
    }
    ServerSettings s;
    // The whole wording once: the range, what the special value 0 means, and the refused text in
    // quotes.
    EXPECT_EQ(
        s.take("idle_days", "4294967297"),
        "idle_days must be a whole number from 0 to 36500 (0: lords are never retired for being away), not "
        "\"4294967297\"");
    // The file names the section; the command line the argument; neither changes the settings.
    const fs::path dir = temp_dir();
    const fs::path f = dir / "server.cfg";
    {
        std::ofstream o(f);
        o << "[net]\nport = 85136\nadmin_port = 85137\n";
    }
    EXPECT_NE(read_settings_file(f, s).find("[net] port must be a whole number from 0 to 65535"),
              std::string::npos);
    // Still the default: the refused port was not stored, wrapped or clamped.
    EXPECT_EQ(s.port, 8090);
    EXPECT_EQ(apply_server_args({{"admin_port", "85137"}}, s).rfind("--admin_port must be ", 0), 0u);
    EXPECT_EQ(s.admin_port, 8091);
    // The same settings object takes a good value after the refusals.
    EXPECT_EQ(apply_server_args({{"admin_port", "9191"}}, s), "");
    EXPECT_EQ(s.admin_port, 9191);
    fs::remove_all(dir);
}

// A setting that cannot mean what it says refuses the file: a boolean that is no boolean, a key
// that is no setting (named with the nearest one), a line that is no key = value.
TEST(ServerSettings, WhatCannotBeMeantIsRefused) {
    // pvp is the value expected after a file that is taken; rows with a refusal do not use it.
    // Left out, it is true, the setting's default, as in the [web] row.
    struct Case {
        const char* lines;
        const char* refusal; // nullptr: taken
        bool pvp = true;
    };
    // A refusal is looked for as part of the message, so some rows give only its beginning. An
    // empty boolean is refused like a misspelt one, and the accepted words may be in any of the
    // cases shown: "Off", "YES", "on".
    const Case cases[] = {
        {"[world]\npvp = maybe\n",
         "[world] pvp must be true or false (or yes/no, on/off, 1/0), not \"maybe\""},
        {"[world]\npvp = ture\n", "[world] pvp must be true or false"},
        {"[world]\nsignup_open = nope\n", "[world] signup_open must be true or false"},
        {"[world]\npvp =\n", "[world] pvp must be true or false"},
        {"[world]\npvp = Off\n", nullptr, false},
        {"[world]\npvp = no\n", nullptr, false},
        {"[world]\npvp = 0\n", nullptr, false},
        {"[world]\npvp = YES\n", nullptr, true},
        {"[world]\npvp = on\n", nullptr, true},
        {"[world]\npvp = 1\n", nullptr, true},
        {"[world]\nsave_minute = 5\n", "[world] save_minute is not a setting (the nearest is save_minutes)"},
        {"[net]\nprot = 9000\n", "[net] prot is not a setting (the nearest is port)"},
        {"[secrets]\ninternall = x\n", "[secrets] internall is not a setting (the nearest is internal)"},
        {"[world]\npvp false\n", "[world] \"pvp false\" is not key = value"},
        {"[net]\nport = 42290.7\n", "[net] port must be a whole number from 0 to 65535"},
        // Other sections are not the server's.
        {"[web]\nroot = /srv\n", nullptr},
    };
    const fs::path dir = temp_dir();
    const fs::path f = dir / "server.cfg";
    for (const Case& c : cases) {
        {
            // Opening for output empties the file, so each row replaces the one before.
            std::ofstream o(f);
            o << c.lines;
        }
        ServerSettings s;
        const std::string why = read_settings_file(f, s);
        if (!c.refusal) {
            EXPECT_EQ(why, "") << c.lines;
            EXPECT_EQ(s.pvp, c.pvp) << c.lines;
        } else {
            EXPECT_NE(why.find(c.refusal), std::string::npos) << c.lines << why;
            EXPECT_TRUE(s.pvp) << "a refused file changes nothing: " << c.lines;
        }
    }
    fs::remove_all(dir);
}

TEST(ServerSettings, TheSecretAndTheOpenPortAreGuarded) {
    const fs::path dir = temp_dir();
    const fs::path f = dir / "server.cfg";
    {
        std::ofstream o(f);
        o << "[secrets]\ninternal = s3cret\n";
    }
    ::chmod(f.c_str(), 0644);
    // The file can be read by group and others at this point (0644), and because it holds a secret
    // the reader refuses it and names the remedy.
    ServerSettings s;
    EXPECT_NE(read_settings_file(f, s).find("chmod 600"), std::string::npos);
    EXPECT_EQ(s.internal, ""); // nothing of a refused file is taken
    ::chmod(f.c_str(), 0600);
    // Only the file's mode has changed since the refusal; the same text is now taken.
    EXPECT_EQ(read_settings_file(f, s), "");
    EXPECT_EQ(s.internal, "s3cret");

    ServerSettings open;
    EXPECT_EQ(listen_refusal(open), "");
    open.bind = "0.0.0.0";
    EXPECT_NE(listen_refusal(open), "");
    open.cert = "/etc/x.pem";
    open.key = "/etc/x.key";
    EXPECT_EQ(listen_refusal(open), "");
    fs::remove_all(dir);
}

// An empty kept secret matches nothing, not even an empty given one, so a server with no secret
// set lets nobody in by it. Otherwise length and case both count: a prefix, a longer text and a
// capital letter all fail.
TEST(AdminSecret, OnlyTheWholeKeptSecretMatches) {
    struct Case {
        std::string given;
        std::string kept;
        bool ok;
    };
    // The last row is built with its length, 7, so the zero byte after "s3cret" stays part of the
    // string. A comparison that stopped at the first zero byte would call the two equal.
    for (const Case& c :
         {Case{"", "", false}, Case{"x", "", false}, Case{"", "s3cret", false},
          Case{"s3cret", "s3cret", true}, Case{"s3cre", "s3cret", false}, Case{"s3cret!", "s3cret", false},
          Case{"S3cret", "s3cret", false}, Case{std::string("s3cret\0", 7), "s3cret", false}})
        EXPECT_EQ(Server::secret_matches(c.given, c.kept), c.ok) << c.given << " / " << c.kept;
}

TEST(ServerLog, LinesAreOneLineAndTurnOverAt50MiB) {
    const fs::path dir = temp_dir();
    {
        // An old log of exactly TURN_OVER bytes: reaching the limit is enough, it need not be
        // passed.
        std::ofstream o(dir / "world.log", std::ios::binary);
        o << std::string(ServerLog::TURN_OVER, 'x');
    }
    ServerLog log;
    log.set_quiet(true);
    // A fixed clock makes the stamps predictable; the ones expected below are this instant in UTC.
    log.now = [] { return std::time_t(1767225600); }; // 2026-01-01 00:00:00
    // Opening moves the full log to world.log.1, whole, and the lines below start a new world.log.
    log.open(dir);
    EXPECT_EQ(fs::file_size(dir / "world.log.1"), ServerLog::TURN_OVER);
    log.line("START", "one\ntwo");
    // The text from outside tries to start a second line with a stamp of its own. The carriage
    // return and the line feed each end up as a space, hence the two spaces expected below, and .
    // : % @ / and the quotes become underscores, while letters, digits and hyphens stay.
    log.line("REFUSED", "game " + ServerLog::outside("1.0\r\n2027-01-01 00:00:00 SAVE forged %s @x/y \"q\""));
    // The log is still open here, so its lines must already have reached the file.
    std::ifstream in(dir / "world.log");
    std::string a, b, rest;
    std::getline(in, a);
    std::getline(in, b);
    EXPECT_EQ(a, "2026-01-01 00:00:00 START one two");
    EXPECT_EQ(b, "2026-01-01 00:00:00 REFUSED game 1_0  2027-01-01 00_00_00 SAVE forged _s _x_y _q_");
    // No third line: neither line break got through.
    EXPECT_FALSE(std::getline(in, rest));
    fs::remove_all(dir);
}
