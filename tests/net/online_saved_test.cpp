// The saved log-in: the round trip, the owner-only file, another device's file, the keyring's
// key, and each way the token is forgotten.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/game.h"
#include "net/online.h"
#include "net/online_saved.h"
#include "online_fakes.h"

namespace zz {
namespace {

struct FixedKeyring : Keyring {
    std::optional<std::string> k = std::string(32, '\x5a');
    std::optional<std::string> key() override { return k; }
};

struct SavedDir : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("zz_saved_test_" + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<FixedKeyring> ring = std::make_shared<FixedKeyring>();
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    SavedLogin at(const std::string& device, std::shared_ptr<Keyring> k) {
        return SavedLogin(dir, device, k, 8);
    }
    std::string raw() {
        std::ifstream f(dir / "online.cfg", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
};

TEST_F(SavedDir, RoundTripOwnerOnlyAndNothingInTheClear) {
    SavedLogin s = at("dev-1", ring);
    ASSERT_TRUE(s.save({"ws://albion:7000", "alys", "secret-token-123"}));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "online.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string bytes = raw();
    EXPECT_EQ(bytes.find("secret-token"), std::string::npos);
    EXPECT_EQ(bytes.find("alys"), std::string::npos);
    const SavedEntry e = s.load();
    EXPECT_EQ(e.address, "ws://albion:7000");
    EXPECT_EQ(e.name, "alys");
    EXPECT_EQ(e.token, "secret-token-123");
    EXPECT_EQ(s.saved(), (Var{{"address", "ws://albion:7000"}, {"name", "alys"}, {"has_token", true}}));
    // A token is given only for exactly the saved address.
    EXPECT_EQ(s.token_for("ws://albion:7000"), "secret-token-123");
    EXPECT_EQ(s.token_for("ws://albion:7000/"), "");
    EXPECT_EQ(s.token_for("ws://albion:7001"), "");
}

TEST_F(SavedDir, AnotherDevicesFileOrADamagedOneReadsEmpty) {
    at("dev-1", ring).save({"ws://albion:7000", "alys", "t"});
    EXPECT_EQ(at("dev-2", ring).load().address, "");
    {
        // One byte near the end turned into another (writing a fixed byte left the file whole
        // whenever the random bytes already held it there).
        std::fstream f(dir / "online.cfg", std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(-3, std::ios::end);
        const char c = char(f.get());
        f.seekp(-3, std::ios::end);
        f.put(char(c ^ 0x5a));
    }
    EXPECT_EQ(at("dev-1", ring).load().address, "");
}

TEST_F(SavedDir, TheTokenNeedsTheKeyringsKeyWhereOneWasUsed) {
    at("dev-1", ring).save({"ws://albion:7000", "alys", "tok"});
    // The keyring is gone: the address and name remain, the token cannot be read.
    const SavedEntry e = at("dev-1", nullptr).load();
    EXPECT_EQ(e.name, "alys");
    EXPECT_EQ(e.token, "");
    // Without any keyring the token is kept under the device's pass phrase alone.
    auto none = std::make_shared<FixedKeyring>();
    none->k.reset();
    at("dev-1", none).save({"ws://albion:7000", "alys", "tok2"});
    EXPECT_EQ(at("dev-1", none).load().token, "tok2");
}

TEST_F(SavedDir, ForgettingKeepsTheAddressAndName) {
    SavedLogin s = at("dev-1", ring);
    // With no file: the node's address and name, and no token.
    s.forget_token("ws://a:1", "bryn");
    EXPECT_EQ(s.saved(), (Var{{"address", "ws://a:1"}, {"name", "bryn"}, {"has_token", false}}));
    s.save({"ws://albion:7000", "alys", "tok"});
    s.forget_token("ws://other:1", "other");
    EXPECT_EQ(s.saved(), (Var{{"address", "ws://albion:7000"}, {"name", "alys"}, {"has_token", false}}));
}

// The node forgets the token on log-out, on the account's removal, on "gone" and on a hard
// refusal of the resume; a busy world keeps it.
TEST_F(SavedDir, TheNodeForgetsTheTokenWhereItMust) {
    test::ensure_app();
    const std::vector<std::pair<const char*, std::function<void(Online&, test::Wire&)>>> cases{
        {"logout", [](Online& o, test::Wire&) { o.logout(); }},
        {"removed",
         [](Online& o, test::Wire& w) {
             w.feed(o, Var{{"t", "account"}, {"ok", true}, {"gone", true}});
         }},
        {"gone", [](Online& o, test::Wire& w) { w.drop(o, "gone", "Removed."); }},
        {"hard refusal",
         [](Online& o, test::Wire& w) {
             w.feed(o,
                    Var{{"t", "auth"}, {"ok", false}, {"err", "bad_token"}, {"msg", "Please log in again."}});
         }},
        {"busy world keeps it", [](Online& o, test::Wire& w) {
             w.feed(o, Var{{"t", "auth"}, {"ok", false}, {"err", "server"}, {"msg", "busy"}});
         }}};
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        auto saved = std::make_shared<SavedLogin>(dir, "dev-1", ring, 8);
        saved->save({"ws://albion:7000", "alys", "tok"});
        Game g;
        Online o(g, saved);
        test::Wire w;
        w.attach(o);
        o.start("  ws://albion:7000 ");
        EXPECT_EQ(o.account_name, "alys");
        w.hello(o);
        EXPECT_EQ(w.cur().last()["token"], "tok");
        act(o, w);
        EXPECT_EQ(saved->saved()["has_token"], std::string(name) == "busy world keeps it");
        EXPECT_EQ(saved->load().address, "ws://albion:7000");
        o.leave();
    }
}

} // namespace
} // namespace zz

namespace zz {
namespace {

// The desktop keyring through its command-line tool: a stand-in tool on the PATH keeps the key in
// a file, so the key is made once, stored, and found again by the next run of the game.
TEST_F(SavedDir, TheKeyringToolMakesTheKeyOnceAndFindsItAgain) {
    test::ensure_app();
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    {
        std::ofstream f(bin / "secret-tool");
        f << "#!/bin/sh\n"
             "case \"$1\" in\n"
             "  lookup) [ -f \"$ZZ_FAKE_SECRET\" ] || exit 1; cat \"$ZZ_FAKE_SECRET\"; exit 0;;\n"
             "  store) cat > \"$ZZ_FAKE_SECRET\"; exit 0;;\n"
             "esac\n"
             "exit 2\n";
    }
    std::filesystem::permissions(bin / "secret-tool", std::filesystem::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    ::setenv("ZZ_FAKE_SECRET", (dir / "secret").c_str(), 1);
    auto first = std::make_shared<SecretToolKeyring>();
    const auto k = first->key();
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->size(), 32u);
    at("dev-1", first).save({"ws://albion:7000", "alys", "tok"});
    auto again = std::make_shared<SecretToolKeyring>();
    EXPECT_EQ(again->key(), k);
    EXPECT_EQ(at("dev-1", again).load().token, "tok");
    // Without the tool there is no keyring, and the answer comes at once.
    ::setenv("PATH", (dir / "empty").c_str(), 1);
    EXPECT_FALSE(SecretToolKeyring().key().has_value());
    ::setenv("PATH", old_path.c_str(), 1);
    ::unsetenv("ZZ_FAKE_SECRET");
}

} // namespace
} // namespace zz
