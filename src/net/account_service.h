#pragma once
// The account service of our own, so that a world runs on one machine: a small HTTP server on the
// loopback answering the world server's account requests, on SQLite. Passwords are hashed with
// Argon2id; tokens and reset codes are random and kept only as hashes; e-mail addresses are kept
// only as salted hashes. Password and reset-code guesses are limited per account and per address.
// The mail of a reset code is written into a mail-drop folder in place of being sent.
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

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
    // Threads that hash and check passwords beside the service's own, which answers the requests
    // meanwhile; 0 hashes on the service's own thread.
    int hash_threads = 8;
    bool signup_open = true;
    bool quiet = false; // the log only in its file, not on standard output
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
    static constexpr double CODE_MINUTES = 15;
    static constexpr std::size_t MAX_REQUEST = 64 * 1024;
    static constexpr std::int64_t REQUEST_MS = 10000;

    explicit AccountService(AccountServiceSettings s, QObject* parent = nullptr);
    ~AccountService() override;

    // Opens the database and listens on 127.0.0.1; "" when it runs, else why not.
    std::string start();
    std::uint16_t port() const;

    using Reply = std::function<void(const Var&)>;
    // One request, without HTTP: its answer is given to `done`, later when a password is hashed.
    // The secret is checked as on the wire.
    void serve(const std::string& method, const std::string& path, const std::string& secret, const Var& body,
               Reply done);
    // One request, waited for (running the event loop meanwhile): for tests and the bench.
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
    void route(const std::string& method, const std::string& path, const Var& b, Reply done);
    // Runs `job` on a hashing thread (or at once without any) and gives its result to `then` on
    // the service's own thread. `job` touches nothing of the service.
    void work(std::function<bool()> job, std::function<void(bool)> then);
    // Argon2id of a password at the service's cost into `out`; whether it was made.
    bool hash_password(const std::string& pass, std::string& out) const;
    void signup(const Var& b, Reply done);
    void login(const Var& b, Reply done);
    Var resume(const Var& b);
    Var logout(const Var& b);
    Var set_human(const Var& b);
    void password(const Var& b, Reply done);
    void remove(const Var& b, Reply done);
    void email(const Var& b, Reply done);
    Var reset_ask(const Var& b);
    void reset_do(const Var& b, Reply done);
    // The checks of a request that needs the account's password: the refusal, or null when the
    // password is to be checked; the stored hash in `stored`.
    Var guarded(long long id, const std::string& ip, std::string& stored);
    // Checks the password against the stored hash off the service's thread; `then` gets a refusal
    // or null when it matched. A guess counts against the limits until it is known to be right.
    void check_then(long long id, const std::string& ip, const std::string& stored, const std::string& pass,
                    std::function<void(const Var&)> then);
    Var idle(const std::string& query);
    // The account of a token still valid, or 0.
    long long account_of_token(const std::string& token);
    // A fresh token for the account, and its answer of log-in.
    Var logged_in(long long id);
    bool throttled(std::unordered_map<std::string, Fails>& m, const std::string& key, int limit);
    void fail(std::unordered_map<std::string, Fails>& m, const std::string& key);
    std::string stored_hash(long long id);
    void log(const std::string& kind, const std::string& text);

    AccountServiceSettings cfg_;
    QTcpServer* tcp_ = nullptr;
    sqlite3* db_ = nullptr;
    std::unordered_map<QTcpSocket*, std::string> inbox_;
    std::string dummy_; // a hash no password matches, checked for names that have no account
    std::unordered_map<std::string, Fails> pass_acct_, pass_ip_, code_acct_, code_ip_;
    // The hashing threads and their jobs.
    std::vector<std::thread> workers_;
    std::mutex jobs_mu_;
    std::condition_variable jobs_cv_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
};

// The entry of `zizuze-accounts`: arguments cfg (the world's settings file: [secrets] accounts,
// [net] accounts_port, [paths] data and logs, [accounts] hash_threads), port, data, logs, mail,
// ops, mem_mb, hash_threads, quiet.
int run_account_service(int argc, char** argv);

} // namespace zz
