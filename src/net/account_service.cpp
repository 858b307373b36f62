/*
 * Keeps the log-in accounts of a game world and answers for them as a small HTTP service on the
 * local machine, with SQLite as its store and libsodium for hashing. A request's bytes gather in
 * on_ready, serve checks the shared secret, route picks the handler, and a Reply callback carries
 * the JSON answer back, perhaps much later. Password hashing goes through work to worker threads.
 * The database and the counts of refused guesses are touched on the service's own thread alone and
 * have no lock. start must succeed before requests are served.
 */
#include "net/account_service.h"

#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>

#include "core/safe_parse.h"
#include "net/server_log.h"
#include "net/server_settings.h"
#include "sim/words.h"

namespace zz {

namespace fs = std::filesystem;

namespace {

ServerLog& service_log() {
    static ServerLog log("accounts.log");
    return log;
}

// A prepared statement; every value from outside is bound, never written into the SQL.
class Stmt {
public:
    // A statement that cannot be prepared leaves s_ null. row and run then answer false, so
    // callers see a failed prepare as "no row" or "not written".
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. signup needs that: it binds
    // temporaries such as digest(...) in one line and runs the statement in a later one, when they
    // are gone. Parameters count from 1, while the columns of the col_ methods count from 0.
    Stmt& text(int i, const std::string& v) {
        sqlite3_bind_text(s_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& num(int i, long long v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Stmt& real(int i, double v) {
        sqlite3_bind_double(s_, i, v);
        return *this;
    }
    // Steps to the next row, so the column values of the row before are lost. A false means the
    // end or an error alike.
    bool row() { return s_ && sqlite3_step(s_) == SQLITE_ROW; }
    bool run() {
        if (!s_) return false;
        const int rc = sqlite3_step(s_);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    long long col_num(int i) { return sqlite3_column_int64(s_, i); }
    double col_real(int i) { return sqlite3_column_double(s_, i); }
    // The text is fetched before its byte count, since fetching may convert the value and change
    // its length. A NULL column comes back as an empty string.
    std::string col_text(int i) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(s_, i))) : std::string();
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

// The writes of one request, committed once: all of them are kept, or none.
class Txn {
public:
    // A savepoint, unlike BEGIN, may be opened inside another one. signup holds one while
    // logged_in opens a second of the same name, and SQLite's RELEASE and ROLLBACK TO act on the
    // newest with that name. The inner commit therefore only joins the outer one, and nothing is
    // kept for good until the outer RELEASE.
    explicit Txn(sqlite3* db) : db_(db) { open_ = exec("SAVEPOINT request"); }
    // Leaving the scope without a commit undoes the writes, which is what early returns rely on.
    // ROLLBACK TO undoes them but leaves the savepoint open, so RELEASE must follow, or the writes
    // of later requests would fall inside it.
    ~Txn() {
        if (!open_) return;
        exec("ROLLBACK TO request");
        exec("RELEASE request");
    }
    Txn(const Txn&) = delete;
    Txn& operator=(const Txn&) = delete;
    // When RELEASE fails, open_ stays true and the destructor still rolls back.
    bool commit() {
        if (!open_ || !exec("RELEASE request")) return false;
        open_ = false;
        return true;
    }

private:
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3* db_;
    bool open_ = false;
};

// The shape every refusal shares: err is a fixed word for the calling program, msg a sentence for
// the player. on_ready looks at err to choose the HTTP status.
Var refuse(const char* err, const char* msg) {
    return Var{{"ok", false}, {"err", err}, {"msg", msg}};
}

constexpr const char* RATE_MSG = "Too many tries. Please wait a little and try again.";
constexpr const char* BAD_LOGIN_MSG = "That name and password do not go together.";
constexpr const char* BAD_TOKEN_MSG = "Please log in again.";
constexpr const char* WEAK_MSG = "The password must have 8 letters or more.";
constexpr const char* BAD_EMAIL_MSG = "That does not look like an e-mail address.";
constexpr const char* BOOK_MSG = "The book of names cannot be written just now.";
constexpr const char* NAME_TAKEN_MSG = "That log-in name is taken. Please choose another.";

// Reads a text field of at most max bytes. A missing field, one of another type and one that is
// too long all come back empty; nothing is cut short. A password of 201 bytes thus reads as "" and
// signup refuses it as weak.
std::string str(const Var& b, const char* k, std::size_t max) {
    if (!b.is_object() || !b.contains(k) || !b[k].is_string()) return "";
    const auto& s = b[k].get_ref<const std::string&>();
    return s.size() > max ? "" : s;
}

// Takes blanks and tabs off both ends. Names, addresses, codes and header values pass through
// here, but passwords do not: their outer blanks count.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

// Folds ASCII letters only ('A' is 65, plus 32 gives 97, 'a') and leaves other bytes alone. Stored
// name keys and address hashes are built on this, so a change here would stop existing accounts
// from being found.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

// sodium_bin2hex also writes a closing zero byte, hence the extra place that is dropped again: 2
// bytes need a buffer of 5 and give 4 digits.
std::string hex(const unsigned char* p, std::size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), p, n);
    out.pop_back();
    return out;
}

// The hash a token or code is kept as.
std::string digest(const std::string& s, const std::string& salt = "") {
    // The salt is fed in first, then the text, and the 32 bytes of hash become 64 hex digits. The
    // tokens, resets and accounts tables hold results of this, so another size or order would make
    // every stored one useless.
    unsigned char h[32];
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, sizeof h);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(s.data()), s.size());
    crypto_generichash_final(&st, h, sizeof h);
    return hex(h, sizeof h);
}

// Equal texts, in a time that does not depend on where they differ (nor on their lengths).
bool same_secret(const std::string& a, const std::string& b) {
    // Hashing both sides first gives sodium_memcmp two texts of 64 digits, whatever the lengths of
    // a and b were.
    const std::string ha = digest(a), hb = digest(b);
    return sodium_memcmp(ha.data(), hb.data(), ha.size()) == 0;
}

// The argument counts bytes, not digits: random_hex(24) gives 48 characters.
std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return hex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// The rules of a log-in name: 3 to 20 letters, digits, blanks, "_" or "-", and clean.
const char* name_problem(const std::string& name) {
    // The answer is the sentence to show the player, or nullptr when the name will do. Lengths are
    // in bytes, which equal characters here because the loop below lets only ASCII through.
    if (name.size() < 3 || name.size() > 20) return "A log-in name has 3 to 20 letters, digits or spaces.";
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
              c == '_' || c == '-'))
            return "A log-in name may have only letters, digits and spaces.";
    if (!Words::is_clean(std::string_view(name))) return "Please choose another log-in name.";
    return nullptr;
}

bool email_ok(const std::string& e) {
    if (e.empty() || e.size() > 254) return false;
    const auto at = e.find('@');
    if (at == std::string::npos || e.find('@', at + 1) != std::string::npos) return false;
    for (unsigned char c : e)
        if (c <= 32 || c >= 127) return false;
    const std::string local = e.substr(0, at), dom = e.substr(at + 1);
    if (local.empty() || local.size() > 64) return false;
    // The search for a dot comes first because it also turns away an empty domain, on which
    // front() and back() may not be called.
    if (dom.find('.') == std::string::npos || dom.front() == '.' || dom.back() == '.' ||
        dom.find("..") != std::string::npos)
        return false;
    return true;
}

// Accepts "h" followed by 1 to 23 digits, such as "h12".
bool human_ok(const std::string& h) {
    if (h.size() < 2 || h.size() > 24 || h[0] != 'h') return false;
    for (std::size_t i = 1; i < h.size(); ++i)
        if (h[i] < '0' || h[i] > '9') return false;
    return true;
}

void write_answer(QTcpSocket& s, int status, const Var& v) {
    // The replace handler puts a substitute in for bytes that are not valid UTF-8, where the
    // default would throw. The length below is taken from the finished text, so it counts bytes as
    // HTTP requires.
    const std::string body = v.dump(-1, ' ', false, Var::error_handler_t::replace);
    std::string out = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Refused") +
                      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body;
    s.write(out.data(), qint64(out.size()));
    // Qt sends what is still waiting to be written before it closes the connection.
    s.disconnectFromHost();
}

} // namespace

AccountService::AccountService(AccountServiceSettings s, QObject* parent)
    : QObject(parent), cfg_(std::move(s)) {}

// The workers are joined before the database is closed. Jobs still in the queue are dropped unrun,
// and so are results already posted to this object, so their replies are never called.
AccountService::~AccountService() {
    {
        std::lock_guard<std::mutex> lock(jobs_mu_);
        stopping_ = true;
    }
    jobs_cv_.notify_all();
    for (auto& t : workers_)
        t.join();
    if (db_) sqlite3_close(db_);
}

// Runs job on a worker thread and then, with its result, on the service's thread. A job may
// therefore use only its own copies and settings that do not change, while database work and the
// failure counts belong in then. With no workers both run at once, before work returns, so callers
// must be ready for either order.
void AccountService::work(std::function<bool()> job, std::function<void(bool)> then) {
    if (workers_.empty()) {
        then(job());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(jobs_mu_);
        jobs_.push_back([this, job = std::move(job), then = std::move(then)]() mutable {
            const bool r = job();
            // Back on the service's thread; dropped if the service is gone by then.
            QMetaObject::invokeMethod(
                this, [then = std::move(then), r] { then(r); }, Qt::QueuedConnection);
        });
    }
    jobs_cv_.notify_one();
}

bool AccountService::hash_password(const std::string& pass, std::string& out) const {
    char h[crypto_pwhash_STRBYTES];
    // The result is a text that carries its own salt and cost, which the verify call reads back.
    // Hashes made at an older ops or memory setting therefore still verify after the settings
    // change. The shift turns MiB into bytes: 64 becomes 67108864.
    if (crypto_pwhash_str_alg(h, pass.data(), pass.size(), cfg_.ops, cfg_.mem_mb << 20,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false;
    out = h;
    return true;
}

// Wall-clock seconds since 1970, not a steady clock, because expiry times are stored in the
// database and must still mean the same after a restart. clock_offset shifts every expiry, window
// and idle check together.
double AccountService::now() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
           clock_offset;
}

void AccountService::log(const std::string& kind, const std::string& text) {
    service_log().line(kind, text);
}

// Returns an empty string on success, else the reason for the log. The order matters: libsodium is
// set up before anything is hashed, and the database and the dummy hash are ready before the port
// is opened.
std::string AccountService::start() {
    if (cfg_.quiet) service_log().set_quiet(true);
    if (cfg_.secret.empty()) return "no shared secret: set [secrets] accounts in the settings file";
    if (sodium_init() < 0) return "libsodium could not start";
    std::error_code ec;
    if (cfg_.db.has_parent_path()) fs::create_directories(cfg_.db.parent_path(), ec);
    if (sqlite3_open(cfg_.db.c_str(), &db_) != SQLITE_OK)
        return "cannot open the database " + cfg_.db.string();
    ::chmod(cfg_.db.c_str(), 0600);
    // IF NOT EXISTS leaves a table that is already there as it is, so a column added here would
    // not reach an existing database. AUTOINCREMENT never gives a deleted account's id to a new
    // one. name_key is the lower-case name, and its UNIQUE rule makes "Anna" and "anna" one name.
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
        " name_key TEXT NOT NULL UNIQUE, pass TEXT NOT NULL, email_salt TEXT NOT NULL DEFAULT '',"
        " email_hash TEXT NOT NULL DEFAULT '', human TEXT NOT NULL DEFAULT '', created REAL, seen REAL);"
        "CREATE TABLE IF NOT EXISTS tokens(hash TEXT PRIMARY KEY, account INTEGER NOT NULL, expires REAL NOT "
        "NULL);"
        "CREATE TABLE IF NOT EXISTS resets(account INTEGER PRIMARY KEY, hash TEXT NOT NULL, expires REAL NOT "
        "NULL);";
    char* err = nullptr;
    if (sqlite3_exec(db_, schema, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string why = err ? err : "?";
        sqlite3_free(err);
        return "cannot set up the database: " + why;
    }
    if (!cfg_.mail_drop.empty()) fs::create_directories(cfg_.mail_drop, ec);
    // A hash no password matches, for the names that have no account, made once before any request.
    const std::string r = random_hex(16);
    // Made at the configured cost, so that checking it takes as long as checking a password stored
    // at that cost. It also proves at start-up that the machine can hash with these settings.
    if (!hash_password(r, dummy_))
        return "Argon2id cannot run at this cost (ops " + std::to_string(cfg_.ops) + ", " +
               std::to_string(cfg_.mem_mb) + " MiB)";
    tcp_ = new QTcpServer(this);
    if (!tcp_->listen(QHostAddress::LocalHost, quint16(cfg_.port)))
        return "cannot listen on 127.0.0.1:" + std::to_string(cfg_.port) + ": " +
               (tcp_->serverError() == QAbstractSocket::AddressInUseError
                    ? std::string("the port is in use (is another service running?)")
                    : tcp_->errorString().toStdString());
    connect(tcp_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = tcp_->nextPendingConnection()) {
            // Creates the empty buffer. Having an entry in inbox_ marks a socket whose request has
            // not been taken yet; on_ready and the timer below both go by it.
            inbox_[s];
            connect(s, &QTcpSocket::readyRead, this, [this, s] { on_ready(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                inbox_.erase(s);
                s->deleteLater();
            });
            // A request that does not arrive whole in time is dropped.
            QTimer::singleShot(int(REQUEST_MS), s, [this, s] {
                // A request already handed to serve has left inbox_, so the time limit covers only
                // its arrival, not a slow hash. The timer is bound to the socket and goes with it.
                if (inbox_.count(s)) s->abort();
            });
        }
    });
    // With hash_threads at 0 no worker is started, and work runs each job in place.
    for (int i = 0; i < cfg_.hash_threads; ++i)
        workers_.emplace_back([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock<std::mutex> lock(jobs_mu_);
                    jobs_cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                    // Tested before a job is taken, so shutting down does not wait for the rest of
                    // the queue, only for the jobs already running.
                    if (stopping_) return;
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                }
                // Runs outside the lock, so that several passwords can be hashed at a time and
                // work can queue more meanwhile.
                job();
            }
        });
    log("LISTEN", "accounts on 127.0.0.1:" + std::to_string(port()) + ", " +
                      std::to_string(cfg_.hash_threads) + " hashing threads" +
                      (cfg_.mail_drop.empty() ? "" : ", mail to the drop folder"));
    return "";
}

// Asks the socket rather than the settings, so that a configured port of 0, for which the system
// picks one, still gives the real number. Before start has made the server it is 0.
std::uint16_t AccountService::port() const {
    return tcp_ ? tcp_->serverPort() : 0;
}

// Called for each piece that arrives. It adds the piece to the socket's buffer and starts over on
// the whole, returning quietly while the head or the body is still incomplete.
void AccountService::on_ready(QTcpSocket* s) {
    auto it = inbox_.find(s);
    if (it == inbox_.end()) return;
    // A reference into inbox_. It is gone once the entry is erased, so each call of answer below
    // is followed by a return.
    std::string& in = it->second;
    const QByteArray chunk = s->readAll();
    in.append(chunk.constData(), std::size_t(chunk.size()));
    const auto answer = [&](int status, const Var& v) {
        write_answer(*s, status, v);
        inbox_.erase(s);
    };
    if (in.size() > MAX_REQUEST) {
        answer(413, refuse("bad", "too long"));
        return;
    }
    const std::size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) return;
    const std::string head = in.substr(0, end);
    // For "POST /v1/login HTTP/1.1" the blanks are at 4 and 14, so the method is the first 4
    // characters and the path the 9 from position 5.
    const std::size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) {
        answer(400, refuse("bad", "not HTTP"));
        return;
    }
    const std::string method = head.substr(0, sp1), path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string secret;
    long long length = 0;
    std::size_t at = head.find("\r\n");
    // Each round starts at the line break before a header, so the request line itself is skipped.
    // Header names are compared in lower case, as HTTP ignores their case, and of a repeated
    // header the last one counts.
    while (at != std::string::npos) {
        const std::size_t next = head.find("\r\n", at + 2);
        const std::string line =
            head.substr(at + 2, (next == std::string::npos ? head.size() : next) - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string k = lower(line.substr(0, colon)), v = trim(line.substr(colon + 1));
            if (k == "x-kvl-secret") secret = v;
            if (k == "content-length") length = std::atoll(v.c_str());
        }
        at = next;
    }
    if (length < 0 || std::size_t(length) > MAX_REQUEST) {
        answer(413, refuse("bad", "too long"));
        return;
    }
    // The subtraction cannot go below zero, since the four bytes of the blank line were found at
    // end. Bytes past the stated length are ignored.
    if (in.size() - end - 4 < std::size_t(length)) return;
    const std::string body = in.substr(end + 4, std::size_t(length));
    Var b = Var::object();
    if (!body.empty()) {
        ParseLimits lim;
        lim.max_depth = 8;
        lim.max_total = 256;
        const auto v = parse_json(body, lim);
        if (!v || !v->is_object()) {
            answer(400, refuse("bad", "not a JSON object"));
            return;
        }
        b = *v;
    }
    // The request is whole: nothing more is read from it, and the answer may come later.
    inbox_.erase(s);
    // Hashing can outlast the connection, and the socket deletes itself on disconnect. The
    // QPointer turns null then, where a plain pointer would dangle.
    QPointer<QTcpSocket> sock(s);
    serve(method, path, secret, b, [sock](const Var& a) {
        if (!sock) return; // the caller went away meanwhile
        const int status = a.value("ok", false) ? 200 : (a.value("err", "") == "secret" ? 403 : 400);
        write_answer(*sock, status, a);
    });
}

void AccountService::serve(const std::string& method, const std::string& path, const std::string& secret,
                           const Var& body, Reply done) {
    // Checked before the path is looked at, so even the health request needs the secret.
    if (!same_secret(secret, cfg_.secret)) {
        log("REFUSED", "a request with a wrong secret for " + ServerLog::outside(path));
        done(refuse("secret", "The shared secret is wrong."));
        return;
    }
    // Handlers may count on an object: any other body is replaced by an empty one, whose fields
    // all read as missing.
    route(method, path, body.is_object() ? body : Var::object(), std::move(done));
}

// Asks the service directly, without a socket, and waits for the answer. With hashing threads the
// result arrives as an event, so this must be called on the service's own thread, where the loop
// below delivers it. Other events are handled during the wait as well.
Var AccountService::handle(const std::string& method, const std::string& path, const std::string& secret,
                           const Var& body) {
    auto got = std::make_shared<Var>();
    auto done = std::make_shared<bool>(false);
    serve(method, path, secret, body, [got, done](const Var& a) {
        *got = a;
        *done = true;
    });
    while (!*done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *got;
}

void AccountService::route(const std::string& method, const std::string& path, const Var& b, Reply done) {
    // Answers at once. It uses done by reference, which works because a branch either calls now_
    // or moves done into a handler that hashes, never both.
    const auto now_ = [&](const Var& a) { done(a); };
    if (method == "GET") {
        if (path == "/v1/health")
            return now_(Var{{"ok", true}, {"open", cfg_.signup_open}, {"mail", !cfg_.mail_drop.empty()}});
        // "/v1/idle?" has 9 characters, so idle receives just the query, such as "days=30".
        if (path.rfind("/v1/idle?", 0) == 0) return now_(idle(path.substr(9)));
        return now_(refuse("unknown", "There is no such request."));
    }
    if (method != "POST") return now_(refuse("unknown", "There is no such request."));
    if (path == "/v1/signup") return signup(b, std::move(done));
    if (path == "/v1/login") return login(b, std::move(done));
    if (path == "/v1/resume") return now_(resume(b));
    if (path == "/v1/logout") return now_(logout(b));
    if (path == "/v1/set_human") return now_(set_human(b));
    if (path == "/v1/password") return password(b, std::move(done));
    if (path == "/v1/delete") return remove(b, std::move(done));
    if (path == "/v1/email") return email(b, std::move(done));
    if (path == "/v1/reset_ask") return now_(reset_ask(b));
    if (path == "/v1/reset_do") return reset_do(b, std::move(done));
    now_(refuse("unknown", "There is no such request."));
}

// Tells whether a key has used up its refused guesses. The window runs from the first guess
// counted, not the latest, and an entry whose window is over is removed here, which gives the key
// a fresh start.
bool AccountService::throttled(std::unordered_map<std::string, Fails>& m, const std::string& key, int limit) {
    const auto it = m.find(key);
    if (it == m.end()) return false;
    if (now() - it->second.since > FAIL_WINDOW_S) {
        m.erase(it);
        return false;
    }
    return it->second.n >= limit;
}

void AccountService::fail(std::unordered_map<std::string, Fails>& m, const std::string& key) {
    // The tables only grow with refused guesses; past a bound the oldest windows are let go.
    if (m.size() > 100000)
        for (auto it = m.begin(); it != m.end();)
            it = now() - it->second.since > FAIL_WINDOW_S ? m.erase(it) : std::next(it);
    Fails& f = m[key];
    // A count of 0 also opens a new window. An entry can stand at 0 because check_then and login
    // take back the guess they counted when the password proves right.
    if (f.n == 0 || now() - f.since > FAIL_WINDOW_S) f = Fails{0, now()};
    ++f.n;
}

// An empty result means there is no such account; check_then then refuses any password.
std::string AccountService::stored_hash(long long id) {
    Stmt q(db_, "SELECT pass FROM accounts WHERE id = ?1");
    q.num(1, id);
    return q.row() ? q.col_text(0) : std::string();
}

// The first half of a password check for someone already logged in. A null Var means go on, with
// the account's hash in stored; anything else is the refusal to send. Callers pass stored on to
// check_then.
Var AccountService::guarded(long long id, const std::string& ip, std::string& stored) {
    if (throttled(pass_acct_, "#" + std::to_string(id), PASS_FAILS_ACCOUNT) ||
        throttled(pass_ip_, ip, PASS_FAILS_IP))
        return refuse("rate", RATE_MSG);
    stored = stored_hash(id);
    return Var();
}

// The second half: verifies the password on a worker and calls then with null when it is right, or
// with the refusal. Account 7 is counted under the key "#7".
void AccountService::check_then(long long id, const std::string& ip, const std::string& stored,
                                const std::string& pass, std::function<void(const Var&)> then) {
    const std::string key = "#" + std::to_string(id);
    // Counted as refused until it is known to be right, so that guesses sent together all count.
    fail(pass_acct_, key);
    fail(pass_ip_, ip);
    work(
        [stored, pass] {
            return !stored.empty() && crypto_pwhash_str_verify(stored.c_str(), pass.data(), pass.size()) == 0;
        },
        [this, key, ip, then = std::move(then)](bool ok) {
            if (!ok) return then(refuse("bad_login", "That is not your password."));
            // Takes back the one guess counted above: at 4 refused, a right password goes to 5 and
            // back to 4. Earlier wrong guesses stay counted. The entry is looked up again because
            // its window may have ended, and the entry been removed, during the hashing.
            for (auto* m : {&pass_acct_, &pass_ip_}) {
                const auto it = m->find(m == &pass_acct_ ? key : ip);
                if (it != m->end() && it->second.n > 0) --it->second.n;
            }
            then(Var());
        });
}

// Opens a new log-in for an account and builds the answer for it. The token leaves only in this
// answer; the table gets its digest, so it cannot be read back later.
Var AccountService::logged_in(long long id) {
    const std::string token = random_hex(24);
    Txn txn(db_);
    const bool kept = Stmt(db_, "INSERT INTO tokens(hash, account, expires) VALUES(?1, ?2, ?3)")
                          .text(1, digest(token))
                          .num(2, id)
                          .real(3, now() + TOKEN_DAYS * 86400)
                          .run();
    Stmt(db_, "UPDATE accounts SET seen = ?1 WHERE id = ?2").real(1, now()).num(2, id).run();
    std::string name, human;
    bool found = false;
    {
        Stmt q(db_, "SELECT name, human FROM accounts WHERE id = ?1");
        q.num(1, id);
        if ((found = q.row())) name = q.col_text(0), human = q.col_text(1);
    }
    // An account deleted while its password was being checked is not found here, and the early
    // return lets Txn take the new token back out.
    if (!found || !kept || !txn.commit()) return refuse("server", BOOK_MSG);
    return Var{{"ok", true}, {"account", id}, {"token", token}, {"name", name}, {"human", human}};
}

// Gives the account a token belongs to, or 0 when it is empty, unknown or expired. Ids start at 1,
// so 0 cannot be an account.
long long AccountService::account_of_token(const std::string& token) {
    if (token.empty()) return 0;
    Stmt q(db_, "SELECT account FROM tokens WHERE hash = ?1 AND expires > ?2");
    q.text(1, digest(token)).real(2, now());
    return q.row() ? q.col_num(0) : 0;
}

// The cheap refusals come first, so that a hash is computed only for a request that could succeed.
void AccountService::signup(const Var& b, Reply done) {
    if (!cfg_.signup_open) return done(refuse("closed", "This world takes no new names just now."));
    const std::string name = trim(str(b, "name", 200)), pass = str(b, "password", 200),
                      mail = trim(str(b, "email", 254));
    if (const char* why = name_problem(name)) return done(refuse("bad_name", why));
    if (pass.size() < 8) return done(refuse("weak_password", WEAK_MSG));
    if (!mail.empty() && !email_ok(mail)) return done(refuse("bad_email", BAD_EMAIL_MSG));
    // A name already taken is refused before its password is hashed (the insert below still
    // decides between two sign-ups of one name).
    if (Stmt q(db_, "SELECT 1 FROM accounts WHERE name_key = ?1"); q.text(1, lower(name)).row())
        return done(refuse("name_taken", NAME_TAKEN_MSG));
    // Shared between the two callbacks: the job fills it on a worker, and the continuation reads
    // it after the job has ended.
    auto hash = std::make_shared<std::string>();
    work([this, pass, hash] { return hash_password(pass, *hash); },
         [this, name, mail, hash, done = std::move(done)](bool made) {
             if (!made) return done(refuse("server", BOOK_MSG));
             const std::string salt = mail.empty() ? "" : random_hex(16);
             // The account and its first log-in are one commit.
             Txn txn(db_);
             Stmt ins(db_,
                      "INSERT INTO accounts(name, name_key, pass, email_salt, email_hash, created, seen) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6)");
             ins.text(1, name)
                 .text(2, lower(name))
                 .text(3, *hash)
                 .text(4, salt)
                 .text(5, mail.empty() ? "" : digest(lower(mail), salt));
             ins.real(6, now());
             // Two sign-ups of one name can both pass the check above while neither is stored. The
             // UNIQUE name_key then fails the second insert here.
             if (!ins.run()) return done(refuse("name_taken", NAME_TAKEN_MSG));
             // Must be read before logged_in, whose insert into tokens would change the
             // connection's last row id.
             const long long id = sqlite3_last_insert_rowid(db_);
             Var a = logged_in(id);
             // The commit is reached only when the log-in worked. Otherwise the account's row is
             // undone too, and the name stays free.
             if (a.value("ok", false) != true || !txn.commit()) return done(refuse("server", BOOK_MSG));
             log("SIGNUP", "acct=" + std::to_string(id));
             done(a);
         });
}

// Guesses are counted per name and per ip before the hashing starts, so that requests sent
// together cannot all slip in under the limit. A request without ip counts under the empty key.
void AccountService::login(const Var& b, Reply done) {
    const std::string name = trim(str(b, "name", 200)), pass = str(b, "password", 200), ip = str(b, "ip", 64);
    const std::string key = lower(name);
    if (throttled(pass_acct_, key, PASS_FAILS_ACCOUNT) || throttled(pass_ip_, ip, PASS_FAILS_IP))
        return done(refuse("rate", RATE_MSG));
    Stmt q(db_, "SELECT id, pass FROM accounts WHERE name_key = ?1");
    q.text(1, key);
    const bool known = q.row();
    const long long id = known ? q.col_num(0) : 0;
    // An unknown name costs the same hashing as a known one, so that the time of the answer does
    // not tell which names exist.
    const std::string stored = known ? q.col_text(1) : dummy_;
    fail(pass_acct_, key);
    fail(pass_ip_, ip);
    work(
        [stored, pass] {
            return !pass.empty() && crypto_pwhash_str_verify(stored.c_str(), pass.data(), pass.size()) == 0;
        },
        [this, id, key, ip, done = std::move(done)](bool matched) {
            if (!id || !matched) return done(refuse("bad_login", BAD_LOGIN_MSG));
            // A right password clears the name's count altogether, but takes only its own guess
            // off the ip, whose other guesses may have been at other names.
            pass_acct_.erase(key);
            if (const auto it = pass_ip_.find(ip); it != pass_ip_.end() && it->second.n > 0) --it->second.n;
            done(logged_in(id));
        });
}

// Takes up an earlier log-in by its token. It marks the account as seen, which idle goes by, but
// leaves the token's expiry as it was.
Var AccountService::resume(const Var& b) {
    const long long id = account_of_token(str(b, "token", 200));
    if (!id) return refuse("bad_token", BAD_TOKEN_MSG);
    Stmt(db_, "UPDATE accounts SET seen = ?1 WHERE id = ?2").real(1, now()).num(2, id).run();
    Stmt q(db_, "SELECT name, human FROM accounts WHERE id = ?1");
    q.num(1, id);
    if (!q.row()) return refuse("bad_token", BAD_TOKEN_MSG);
    return Var{{"ok", true}, {"account", id}, {"name", q.col_text(0)}, {"human", q.col_text(1)}};
}

// Answers ok whether or not the token was there, so logging out twice does no harm.
Var AccountService::logout(const Var& b) {
    Stmt(db_, "DELETE FROM tokens WHERE hash = ?1").text(1, digest(str(b, "token", 200))).run();
    return Var{{"ok", true}};
}

// Records which lord an account plays. The account may come as a number or as text; text that is
// no number becomes 0 and is refused. An empty human clears the record.
Var AccountService::set_human(const Var& b) {
    long long id = 0;
    if (b.contains("account") && b["account"].is_number_integer()) id = b["account"].get<long long>();
    if (b.contains("account") && b["account"].is_string())
        id = std::atoll(b["account"].get<std::string>().c_str());
    const std::string h = str(b, "human", 24);
    if (id <= 0 || !(h.empty() || human_ok(h))) return refuse("bad", "That is no account and lord.");
    Stmt u(db_, "UPDATE accounts SET human = ?1 WHERE id = ?2");
    u.text(1, h).num(2, id).run();
    // SQLite counts the rows the WHERE matched, even if the value stayed the same. Zero therefore
    // means no such account, and recording the same lord again still succeeds.
    if (sqlite3_changes(db_) == 0) return refuse("bad", "That is no account and lord.");
    return Var{{"ok", true}};
}

// Two hashing jobs in a row: the old password is checked first, and only when it is right is the
// new one looked at and hashed. done is copied, not moved, since both stages may need to answer.
void AccountService::password(const Var& b, Reply done) {
    const long long id = account_of_token(str(b, "token", 200));
    if (!id) return done(refuse("bad_token", BAD_TOKEN_MSG));
    const std::string old_pass = str(b, "old", 200), new_pass = str(b, "new", 200), ip = str(b, "ip", 64),
                      token = str(b, "token", 200);
    std::string stored;
    if (Var no = guarded(id, ip, stored); !no.is_null()) return done(no);
    check_then(id, ip, stored, old_pass, [this, id, new_pass, token, done](const Var& no) {
        if (!no.is_null()) return done(no);
        if (new_pass.size() < 8) return done(refuse("weak_password", WEAK_MSG));
        auto hash = std::make_shared<std::string>();
        work([this, new_pass, hash] { return hash_password(new_pass, *hash); },
             [this, id, token, hash, done](bool made) {
                 if (!made) return done(refuse("server", BOOK_MSG));
                 Stmt(db_, "UPDATE accounts SET pass = ?1 WHERE id = ?2").text(1, *hash).num(2, id).run();
                 // Every other log-in of the account ends with the old password.
                 Stmt(db_, "DELETE FROM tokens WHERE account = ?1 AND hash <> ?2")
                     .num(1, id)
                     .text(2, digest(token))
                     .run();
                 log("PASSWORD", "acct=" + std::to_string(id));
                 done(Var{{"ok", true}});
             });
    });
}

void AccountService::remove(const Var& b, Reply done) {
    const long long id = account_of_token(str(b, "token", 200));
    if (!id) return done(refuse("bad_token", BAD_TOKEN_MSG));
    const std::string ip = str(b, "ip", 64);
    std::string stored;
    if (Var no = guarded(id, ip, stored); !no.is_null()) return done(no);
    check_then(id, ip, stored, str(b, "password", 200), [this, id, done](const Var& no) {
        if (!no.is_null()) return done(no);
        // The account's own row goes last, so a stop in between leaves an account without log-ins
        // rather than tokens that point at no account.
        for (const char* sql :
             {"DELETE FROM tokens WHERE account = ?1", "DELETE FROM resets WHERE account = ?1",
              "DELETE FROM accounts WHERE id = ?1"})
            Stmt(db_, sql).num(1, id).run();
        log("DELETE", "acct=" + std::to_string(id));
        done(Var{{"ok", true}});
    });
}

void AccountService::email(const Var& b, Reply done) {
    const long long id = account_of_token(str(b, "token", 200));
    if (!id) return done(refuse("bad_token", BAD_TOKEN_MSG));
    const std::string ip = str(b, "ip", 64), mail = trim(str(b, "email", 254));
    std::string stored;
    if (Var no = guarded(id, ip, stored); !no.is_null()) return done(no);
    check_then(id, ip, stored, str(b, "password", 200), [this, id, mail, done](const Var& no) {
        if (!no.is_null()) return done(no);
        // The account may have gone while its password was checked: nothing is changed then.
        if (stored_hash(id).empty()) return done(refuse("bad_token", BAD_TOKEN_MSG));
        if (!mail.empty() && !email_ok(mail)) return done(refuse("bad_email", BAD_EMAIL_MSG));
        // A new salt with every change, so equal addresses in two accounts have different hashes.
        // The address itself is not stored, which is why reset_ask needs it typed again. An empty
        // address clears both fields.
        const std::string salt = mail.empty() ? "" : random_hex(16);
        Stmt(db_, "UPDATE accounts SET email_salt = ?1, email_hash = ?2 WHERE id = ?3")
            .text(1, salt)
            .text(2, mail.empty() ? "" : digest(lower(mail), salt))
            .num(3, id)
            .run();
        done(Var{{"ok", true}, {"email", !mail.empty()}});
    });
}

// Starts a password reset by mail. An unknown name, a wrong address and a right one get the same
// text, so the answer does not tell which names or addresses exist.
Var AccountService::reset_ask(const Var& b) {
    if (cfg_.mail_drop.empty()) return refuse("no_mail", "This world cannot send e-mail just now.");
    const std::string name = trim(str(b, "name", 200)), mail = trim(str(b, "email", 254)),
                      ip = str(b, "ip", 64);
    const Var said{
        {"ok", true},
        {"msg", "If that name and e-mail address belong together, a code is on its way. It is good for " +
                    std::to_string(int(CODE_MINUTES)) + " minutes."}};
    // Asking costs a guess of the address too, so that addresses cannot be tried without end.
    if (throttled(code_ip_, ip, CODE_FAILS_IP)) return refuse("rate", RATE_MSG);
    Stmt q(db_, "SELECT id, email_salt, email_hash FROM accounts WHERE name_key = ?1");
    q.text(1, lower(name));
    if (!q.row()) {
        fail(code_ip_, ip);
        return said;
    }
    const long long id = q.col_num(0);
    const std::string salt = q.col_text(1), want = q.col_text(2);
    const std::string got = digest(lower(mail), salt);
    // An account without an address has an empty want and can never match. The sizes are compared
    // as well, because the byte comparison covers only the shorter of the two.
    if (want.empty() || mail.empty() ||
        sodium_memcmp(want.data(), got.data(), std::min(want.size(), got.size())) != 0 ||
        want.size() != got.size()) {
        fail(code_ip_, ip);
        return said;
    }
    // Kept as text so that leading zeros survive, as in "004217". randombytes_uniform makes each
    // of the ten digits equally likely.
    std::string code;
    for (int i = 0; i < 6; ++i)
        code += char('0' + randombytes_uniform(10));
    // The account is the table's primary key, so a new code replaces the old one and only the
    // latest works. The id serves as salt, and reset_do must hash with the same one.
    Stmt(db_, "INSERT OR REPLACE INTO resets(account, hash, expires) VALUES(?1, ?2, ?3)")
        .num(1, id)
        .text(2, digest(code, std::to_string(id)))
        .real(3, now() + CODE_MINUTES * 60)
        .run();
    code_acct_.erase("#" + std::to_string(id));
    // The mail drop: one file a mail, for the machine's own mail system (or a person) to send.
    const fs::path file = cfg_.mail_drop / ("reset-" + std::to_string(id) + "-" + random_hex(4) + ".eml");
    std::ofstream out(file, std::ios::binary);
    // The address is the caller's own spelling, but its lower-case form matched a hash made only
    // from addresses that passed email_ok. It therefore holds no blank or line break that could
    // add to the headers.
    out << "To: " << mail << "\r\nSubject: Your code for St Corvellan's Zizuze\r\n\r\n"
        << "Someone, we hope you, asked to set a new password for the log-in name " << name << ".\r\n"
        << "Your code is " << code << ". It is good for " << int(CODE_MINUTES) << " minutes.\r\n"
        << "If you did not ask, nothing needs doing: your password stays as it was.\r\n";
    out.close();
    ::chmod(file.c_str(), 0600);
    log("RESET", "acct=" + std::to_string(id) + " a code was written to the mail drop");
    return said;
}

// Finishes a reset: finds a code that is still good, compares it, spends it and stores the new
// password. An unknown name, no code and an expired code all get the same answer as a wrong code.
void AccountService::reset_do(const Var& b, Reply done) {
    const std::string name = trim(str(b, "name", 200)), code = trim(str(b, "code", 20)),
                      pass = str(b, "password", 200), ip = str(b, "ip", 64);
    const Var wrong = refuse("bad_code", "That code is not right, or it is too old. Ask for a new one.");
    if (throttled(code_ip_, ip, CODE_FAILS_IP)) return done(refuse("rate", RATE_MSG));
    Stmt q(db_, "SELECT a.id, r.hash FROM accounts a JOIN resets r ON r.account = a.id "
                "WHERE a.name_key = ?1 AND r.expires > ?2");
    q.text(1, lower(name)).real(2, now());
    if (!q.row()) {
        fail(code_ip_, ip);
        return done(wrong);
    }
    const long long id = q.col_num(0);
    const std::string want = q.col_text(1), key = "#" + std::to_string(id);
    if (throttled(code_acct_, key, CODE_FAILS_ACCOUNT)) return done(refuse("rate", RATE_MSG));
    const std::string got = digest(code, std::to_string(id));
    if (want.size() != got.size() || sodium_memcmp(want.data(), got.data(), got.size()) != 0) {
        fail(code_acct_, key);
        fail(code_ip_, ip);
        // Past the limit the code itself is spent: a new one must be asked for.
        if (throttled(code_acct_, key, CODE_FAILS_ACCOUNT))
            Stmt(db_, "DELETE FROM resets WHERE account = ?1").num(1, id).run();
        return done(wrong);
    }
    // Tested while the code is still stored, so a player whose new password is too short can try
    // again with the same code.
    if (pass.size() < 8) return done(refuse("weak_password", WEAK_MSG));
    // The code is spent at once, so that it cannot be used twice while the password is hashed.
    Stmt(db_, "DELETE FROM resets WHERE account = ?1").num(1, id).run();
    code_acct_.erase(key);
    auto hash = std::make_shared<std::string>();
    work([this, pass, hash] { return hash_password(pass, *hash); },
         [this, id, key, hash, done = std::move(done)](bool made) {
             if (!made) return done(refuse("server", BOOK_MSG));
             Stmt(db_, "UPDATE accounts SET pass = ?1 WHERE id = ?2").text(1, *hash).num(2, id).run();
             // No token is spared here, unlike in password: the caller proved a code, not a
             // log-in, so every device must log in anew.
             Stmt(db_, "DELETE FROM tokens WHERE account = ?1").num(1, id).run();
             pass_acct_.erase(key);
             log("RESET", "acct=" + std::to_string(id) + " the password was set anew");
             done(Var{{"ok", true}});
         });
}

// Lists the lords of accounts not seen for the given number of days. The two arrays run in step:
// humans[i] belongs to accounts[i].
Var AccountService::idle(const std::string& query) {
    long long days = -1;
    if (query.rfind("days=", 0) == 0) {
        const std::string n = query.substr(5);
        // At most 6 digits keeps the number at 999999 or less, well within range. The test for
        // empty is needed because all_of is true for an empty text.
        if (!n.empty() && n.size() <= 6 &&
            std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
            days = std::atoll(n.c_str());
    }
    if (days < 0) return refuse("bad", "How many days?");
    // Each lord with the account it is recorded for, so that the world retires a lord only when it
    // is that account's in the world's own records too.
    Stmt q(db_, "SELECT human, id FROM accounts WHERE human <> '' AND seen < ?1 ORDER BY id");
    q.real(1, now() - double(days) * 86400);
    Var humans = Var::array(), accounts = Var::array();
    while (q.row()) {
        humans.push_back(q.col_text(0));
        accounts.push_back(q.col_num(1));
    }
    return Var{{"ok", true}, {"humans", humans}, {"accounts", accounts}};
}

// Settings come from the file first, and command-line values then replace them. Returns 2 when the
// settings or the start fail, else the event loop's own code.
int run_account_service(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::map<std::string, std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) continue;
        a = a.substr(2);
        const auto eq = a.find('=');
        // "--port=8100" is stored as port with the value 8100. A bare "--quiet" has no "=", so the
        // whole word becomes the name, with an empty value.
        args[a.substr(0, eq)] = eq == std::string::npos ? "" : a.substr(eq + 1);
    }
    ServerSettings world;
    if (args.count("cfg")) {
        const std::string why = read_settings_file(args["cfg"], world);
        if (!why.empty()) {
            service_log().line("ERROR", why == "unreadable" ? "cannot read the settings file" : why);
            return 2;
        }
    }
    AccountServiceSettings s;
    s.port = int(world.accounts_port);
    s.secret = world.accounts_secret;
    s.signup_open = world.signup_open;
    s.hash_threads = int(world.hash_threads);
    s.ops = static_cast<unsigned long long>(world.hash_ops);
    s.mem_mb = static_cast<std::size_t>(world.hash_mem_mb);
    // Without [paths] data the folder is the world server's own: "server" in the per-user data
    // folder of the game, so that the two programs of a world share it.
    QCoreApplication::setApplicationName("zizuze");
    const fs::path user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    fs::path data = world.data.empty() ? user / "server" : fs::path(world.data);
    fs::path logs = world.logs;
    // The numbers of the command line, each held to the range of the file's setting it replaces.
    for (const auto& [arg, key] :
         {std::pair{"port", "accounts_port"}, std::pair{"ops", "hash_ops"},
          std::pair{"mem_mb", "hash_mem_mb"}, std::pair{"hash_threads", "hash_threads"}}) {
        if (!args.count(arg)) continue;
        // The range is used without a test, so each key in the list above must be one that
        // number_range knows.
        const NumberRange r = *number_range(key);
        double v = 0;
        if (const std::string why = read_number(arg, args[arg], r.lo, r.hi, r.whole, v, r.note);
            !why.empty()) {
            service_log().line("ERROR", "--" + why);
            return 2;
        }
        // Compared as a string_view because arg is a plain character pointer, and == on that would
        // compare addresses.
        const std::string_view k = arg;
        if (k == "port") s.port = int(v);
        if (k == "ops") s.ops = static_cast<unsigned long long>(v);
        if (k == "mem_mb") s.mem_mb = static_cast<std::size_t>(v);
        if (k == "hash_threads") s.hash_threads = int(v);
    }
    if (args.count("data")) data = args["data"];
    if (args.count("logs")) logs = args["logs"];
    s.db = data / "accounts" / "accounts.db";
    s.mail_drop = args.count("mail") ? fs::path(args["mail"]) : data / "accounts" / "mail";
    // Comes after the mail folder is chosen, so it wins over --mail. With no drop folder,
    // reset_ask refuses every request with no_mail.
    if (args.count("no_mail")) s.mail_drop.clear();
    if (args.count("quiet")) service_log().set_quiet(true);
    service_log().open(logs);
    AccountService svc(s);
    if (const std::string why = svc.start(); !why.empty()) {
        service_log().line("ERROR", why);
        return 2;
    }
    // Writing to a connection the other side has closed would otherwise end the whole process on
    // this signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Connections that came in since start are taken up only once this loop runs. When it ends,
    // svc is destroyed before app, so its threads stop while Qt is still there.
    return QCoreApplication::exec();
}

} // namespace zz
