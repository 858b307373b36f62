#pragma once
// The account service of our own, so that a world runs on one machine: a small HTTP server on the
// loopback answering the world server's account requests, on SQLite. Passwords are hashed with
// Argon2id; tokens and reset codes are random and kept only as hashes; e-mail addresses are kept
// only as salted hashes. Password and reset-code guesses are limited per account and per address.
// The mail of a reset code is written into a mail-drop folder in place of being sent.
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/var.h"

class QTcpServer;
class QTcpSocket;
struct sqlite3;

namespace zz {

struct AccountServiceSettings {
    int port = 8092;
    std::string secret;              // checked on every request; the service does not start without
    std::filesystem::path db;        // the SQLite file
    std::filesystem::path mail_drop; // where the mails of reset codes are written; empty: no mail
    // Argon2id's cost: passes over memory, and the memory in MiB.
    unsigned long long ops = 2;
    std::size_t mem_mb = 64;
    bool signup_open = true;
};

class AccountService : public QObject {
public:
    // Limits on guesses: this many refused passwords (or reset codes) in the window, per account
    // and per address, and the next is refused unchecked.
    static constexpr int PASS_FAILS_ACCOUNT = 8;
    static constexpr int PASS_FAILS_IP = 30;
    static constexpr int CODE_FAILS_ACCOUNT = 5;
    static constexpr int CODE_FAILS_IP = 15;
    static constexpr double FAIL_WINDOW_S = 15 * 60;
    static constexpr double TOKEN_DAYS = 30;
    static constexpr double CODE_MINUTES = 30;
    static constexpr std::size_t MAX_REQUEST = 64 * 1024;
    static constexpr std::int64_t REQUEST_MS = 10000;

    explicit AccountService(AccountServiceSettings s, QObject* parent = nullptr);
    ~AccountService() override;

    // Opens the database and listens on 127.0.0.1; "" when it runs, else why not.
    std::string start();
    std::uint16_t port() const;

    // One request, without HTTP: for tests and the bench. The secret is checked as on the wire.
    Var handle(const std::string& method, const std::string& path, const std::string& secret,
               const Var& body);

    // The clock of tokens, codes, throttling and idleness (Unix seconds); tests may move it on.
    double now() const;
    double clock_offset = 0.0;

private:
    struct Fails {
        int n = 0;
        double since = 0;
    };
    void on_ready(QTcpSocket* s);
    Var route(const std::string& method, const std::string& path, const Var& b);
    Var signup(const Var& b);
    Var login(const Var& b);
    Var resume(const Var& b);
    Var logout(const Var& b);
    Var set_human(const Var& b);
    Var password(const Var& b);
    Var remove(const Var& b);
    Var email(const Var& b);
    Var reset_ask(const Var& b);
    Var reset_do(const Var& b);
    Var idle(const std::string& query);
    // The account of a token still valid, or 0.
    long long account_of_token(const std::string& token);
    // A fresh token for the account, and its answer of log-in.
    Var logged_in(long long id);
    bool throttled(std::unordered_map<std::string, Fails>& m, const std::string& key, int limit);
    void fail(std::unordered_map<std::string, Fails>& m, const std::string& key);
    bool check_password(long long id, const std::string& pass);
    void log(const std::string& kind, const std::string& text);

    AccountServiceSettings cfg_;
    QTcpServer* tcp_ = nullptr;
    sqlite3* db_ = nullptr;
    std::unordered_map<QTcpSocket*, std::string> inbox_;
    std::string dummy_; // a hash no password matches, checked for names that have no account
    std::unordered_map<std::string, Fails> pass_acct_, pass_ip_, code_acct_, code_ip_;
};

// The entry of `zizuze-accounts`: arguments cfg (the world's settings file: [secrets] accounts,
// [net] accounts_port, [paths] data), port, data, mail, ops, mem_mb.
int run_account_service(int argc, char** argv);

} // namespace zz
