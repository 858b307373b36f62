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

fs::path temp_dir() {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / ("zz_server_parts_" + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

} // namespace

TEST(IpKey, OneHomeCountsOnce) {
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
        std::ofstream o(f);
        o << "[world]\nname = \"Alba\"\nport = 9000\npvp = TRUE\nsignup_open = yes\nmax_accounts = 12.7\n"
             "[net]\nport = 9100\nbind = 127.0.0.1\n[other]\nmotd = not read\n[paths]\nlogs = /tmp/x\n";
    }
    ServerSettings s;
    ASSERT_EQ(read_settings_file(f, s), "");
    EXPECT_EQ(s.name, "Alba");
    EXPECT_EQ(s.port, 9100); // a later section wins
    EXPECT_TRUE(s.pvp);
    EXPECT_FALSE(s.signup_open);
    EXPECT_EQ(s.max_accounts, 12);
    EXPECT_EQ(s.motd, "");
    EXPECT_EQ(s.logs, "/tmp/x");
    apply_server_args({{"port", "9200"}, {"name", "ignored"}}, s);
    EXPECT_EQ(s.port, 9200);
    EXPECT_EQ(s.name, "Alba");

    ServerSettings d;
    EXPECT_EQ(read_settings_file(dir / "missing.cfg", d), "unreadable");
    EXPECT_EQ(d.port, 8090);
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
    ServerSettings s;
    EXPECT_NE(read_settings_file(f, s).find("chmod 600"), std::string::npos);
    EXPECT_EQ(s.internal, ""); // nothing of a refused file is taken
    ::chmod(f.c_str(), 0600);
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

TEST(AdminSecret, OnlyTheWholeKeptSecretMatches) {
    struct Case {
        std::string given;
        std::string kept;
        bool ok;
    };
    for (const Case& c :
         {Case{"", "", false}, Case{"x", "", false}, Case{"", "s3cret", false},
          Case{"s3cret", "s3cret", true}, Case{"s3cre", "s3cret", false}, Case{"s3cret!", "s3cret", false},
          Case{"S3cret", "s3cret", false}, Case{std::string("s3cret\0", 7), "s3cret", false}})
        EXPECT_EQ(Server::secret_matches(c.given, c.kept), c.ok) << c.given << " / " << c.kept;
}

TEST(ServerLog, LinesAreOneLineAndTurnOverAt50MiB) {
    const fs::path dir = temp_dir();
    {
        std::ofstream o(dir / "world.log", std::ios::binary);
        o << std::string(ServerLog::TURN_OVER, 'x');
    }
    ServerLog log;
    log.set_quiet(true);
    log.now = [] { return std::time_t(1767225600); }; // 2026-01-01 00:00:00
    log.open(dir);
    EXPECT_EQ(fs::file_size(dir / "world.log.1"), ServerLog::TURN_OVER);
    log.line("START", "one\ntwo");
    log.line("REFUSED", "game " + ServerLog::outside("1.0\r\n2027-01-01 00:00:00 SAVE forged %s @x/y \"q\""));
    std::ifstream in(dir / "world.log");
    std::string a, b, rest;
    std::getline(in, a);
    std::getline(in, b);
    EXPECT_EQ(a, "2026-01-01 00:00:00 START one two");
    EXPECT_EQ(b, "2026-01-01 00:00:00 REFUSED game 1_0  2027-01-01 00_00_00 SAVE forged _s _x_y _q_");
    EXPECT_FALSE(std::getline(in, rest));
    fs::remove_all(dir);
}
