/*
 * Carries account requests to an HTTP service on the loopback, one connection per request, and
 * hands the answers to callbacks. A request waits in queue_, or in first_ when it is a set_human
 * record, until start_waiting() moves it into running_. Socket signals and poll() both drive it
 * through step() until finish() stores an answer, settle() moves it to answered_, and poll() runs
 * its callback. The owner has to keep calling poll(): time-outs, retries and the delivery of
 * answers hang on it. The port and secret must be set before the first request starts.
 */
#include "net/accounts.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>

#include "core/safe_parse.h"

namespace zz {

namespace {

// The head of an answer is a status line and a few headers; more than this is not an answer.
constexpr std::size_t MAX_HEAD = 16 * 1024;

// Folds ASCII letters only, whatever the locale, which is enough to compare header names.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

// What is known of an answer that may still be incomplete; the other fields mean something only
// once done is set.
struct Head {
    bool done = false;
    int status = 0;
    long long length = -1; // the declared body length, -1 when none
    std::size_t body_at = 0;
};

Head read_head(const std::string& in) {
    Head h;
    const std::size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) return h;
    h.done = true;
    h.body_at = end + 4;
    const std::string head = in.substr(0, end);
    const std::size_t sp = head.find(' ');
    if (sp != std::string::npos) h.status = std::atoi(head.c_str() + sp + 1);
    // at stands on the CRLF before the line to be read, which skips the status line. The last
    // header has no CRLF of its own within head, so it runs to the end.
    std::size_t at = head.find("\r\n");
    while (at != std::string::npos && at < head.size()) {
        const std::size_t next = head.find("\r\n", at + 2);
        const std::string line =
            head.substr(at + 2, (next == std::string::npos ? head.size() : next) - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && lower(line.substr(0, colon)) == "content-length") {
            const std::string v = line.substr(colon + 1);
            char* stop = nullptr;
            const long long n = std::strtoll(v.c_str(), &stop, 10);
            // A negative length is ignored, and step() then goes by the end of the connection
            // unless another header declares one.
            if (n >= 0) h.length = n;
        }
        at = next;
    }
    return h;
}

} // namespace

Accounts::Accounts() {
    // A steady clock, so that a change of the system time neither times requests out nor shifts a
    // retry.
    const auto t0 = std::chrono::steady_clock::now();
    now_ms = [t0] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    };
}

// Signals are cut before abort(), which would otherwise call back into step() and settle() and
// change running_ during this loop. Callbacks of requests still unanswered are dropped, not
// called.
Accounts::~Accounts() {
    for (auto& r : running_)
        if (r->sock) {
            QObject::disconnect(r->sock.data(), nullptr, nullptr, nullptr);
            r->sock->abort();
            delete r->sock.data();
        }
}

void Accounts::setup(int port, std::string secret) {
    port_ = port;
    secret_ = std::move(secret);
}

Var Accounts::refusal(const char* err, const char* msg) {
    return Var{{"ok", false}, {"err", err}, {"msg", msg}};
}

// Lets through only a JSON object with a boolean "ok"; the HTTP status does not decide the
// outcome. An empty body with status 502 becomes a "server" refusal with code 502.
Var Accounts::read_answer(const std::string& body, int status) {
    ParseLimits lim;
    lim.max_total = 1 << 16;
    lim.max_depth = 16;
    const auto v = body.empty() ? std::nullopt : parse_json(body, lim);
    if (!v || !v->is_object() || !v->contains("ok") || !(*v)["ok"].is_boolean()) {
        Var r = refusal("server", SHUT);
        r["code"] = status;
        return r;
    }
    Var a = *v;
    if (a["ok"] == false) {
        // poll() reads err as a string to decide on a retry, so a refusal must have one; a missing
        // err counts as "server".
        if (!a.contains("err") || !a["err"].is_string()) a["err"] = "server";
        if (!a.contains("msg") || !a["msg"].is_string()) a["msg"] = SHUT;
    }
    return a;
}

std::unique_ptr<Accounts::Req> Accounts::make(std::string method, std::string path, const Var& body,
                                              Done done) {
    auto r = std::make_unique<Req>();
    r->method = std::move(method);
    r->path = std::move(path);
    // A null body is sent as no bytes at all. Invalid UTF-8, which players can type into names, is
    // replaced, since a strict dump would throw.
    if (!body.is_null()) r->body = body.dump(-1, ' ', false, Var::error_handler_t::replace);
    r->done = std::move(done);
    return r;
}

void Accounts::add(std::string method, std::string path, const Var& body, Done done) {
    if (queue_.size() >= MAX_QUEUE) {
        // Here the callback runs before add() returns, not from poll(), so a caller must be ready
        // for it at once.
        if (done) done(refusal("rate", BUSY));
        return;
    }
    queue_.push_back(make(std::move(method), std::move(path), body, std::move(done)));
}

void Accounts::signup(const std::string& name, const std::string& password, const std::string& ip,
                      const std::string& email, Done done) {
    Var b{{"name", name}, {"password", password}, {"ip", ip}};
    if (!email.empty()) b["email"] = email;
    add("POST", "/v1/signup", b, std::move(done));
}

void Accounts::login(const std::string& name, const std::string& password, const std::string& ip, Done done) {
    add("POST", "/v1/login", Var{{"name", name}, {"password", password}, {"ip", ip}}, std::move(done));
}

void Accounts::resume(const std::string& token, const std::string& ip, Done done) {
    add("POST", "/v1/resume", Var{{"token", token}, {"ip", ip}}, std::move(done));
}

void Accounts::logout(const std::string& token, Done done) {
    add("POST", "/v1/logout", Var{{"token", token}}, std::move(done));
}

// These records pass by the queue and its limit. done gets the final answer, while again is told
// of each refusal that leads to a retry.
void Accounts::set_human(const Var& account, const std::string& human, Done done, Done again) {
    auto r = make("POST", "/v1/set_human", Var{{"account", account}, {"human", human}}, std::move(done));
    // The key that marks a record as the world's own and ties it to its account: the number 42
    // gives "42".
    r->own_key = account.is_string() ? account.get<std::string>() : account.dump();
    r->again = std::move(again);
    // Only the newest record of an account is worth sending.
    std::erase_if(first_, [&](const auto& w) { return w->own_key == r->own_key; });
    // An older record still waiting was erased just above without its callbacks being run; one
    // already running is left to finish.
    first_.push_back(std::move(r));
}

void Accounts::password(const std::string& token, const std::string& old_pass, const std::string& new_pass,
                        const std::string& ip, Done done) {
    add("POST", "/v1/password", Var{{"token", token}, {"old", old_pass}, {"new", new_pass}, {"ip", ip}},
        std::move(done));
}

void Accounts::remove(const std::string& token, const std::string& password, const std::string& ip,
                      Done done) {
    add("POST", "/v1/delete", Var{{"token", token}, {"password", password}, {"ip", ip}}, std::move(done));
}

void Accounts::email_set(const std::string& token, const std::string& password, const std::string& email,
                         const std::string& ip, Done done) {
    add("POST", "/v1/email", Var{{"token", token}, {"password", password}, {"email", email}, {"ip", ip}},
        std::move(done));
}

void Accounts::reset_ask(const std::string& name, const std::string& email, const std::string& ip,
                         Done done) {
    add("POST", "/v1/reset_ask", Var{{"name", name}, {"email", email}, {"ip", ip}}, std::move(done));
}

void Accounts::reset_do(const std::string& name, const std::string& code, const std::string& password,
                        const std::string& ip, Done done) {
    add("POST", "/v1/reset_do", Var{{"name", name}, {"code", code}, {"password", password}, {"ip", ip}},
        std::move(done));
}

void Accounts::health(Done done) {
    add("GET", "/v1/health", Var(), std::move(done));
}

void Accounts::idle(long long days, Done done) {
    add("GET", "/v1/idle?days=" + std::to_string(days), Var(), std::move(done));
}

void Accounts::start(Req& r) {
    // The time-out counts from here, so it covers connecting and answering but not the wait in the
    // queue.
    r.started = now_ms();
    r.sock = new QTcpSocket();
    Req* req = &r;
    // The request lives (at the same address) until it is finished, and a finished request's
    // connection is cut from these before it is closed.
    QObject::connect(r.sock, &QTcpSocket::connected, r.sock, [this, req] {
        if (!req->finished) send(*req);
    });
    // During poll() a signal must not settle, because that would erase from running_ while poll()
    // walks it. Outside poll(), settling at once gives the free place to the next request.
    const auto moved = [this, req] {
        if (!req->finished && step(*req) && !polling_) settle();
    };
    QObject::connect(r.sock, &QTcpSocket::readyRead, r.sock, moved);
    QObject::connect(r.sock, &QTcpSocket::disconnected, r.sock, moved);
    QObject::connect(r.sock, &QTcpSocket::errorOccurred, r.sock, moved);
    r.sock->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port_));
    // A connection that fails at once may give no later signal, so it is answered here; r.sock is
    // already null if a handler finished the request first.
    if (!r.finished && r.sock && r.sock->state() == QAbstractSocket::UnconnectedState)
        finish(r, refusal("server", SHUT));
}

void Accounts::start_waiting() {
    while (running_.size() < MAX_BUSY) {
        // The world's own records first, once due; then the players' requests in their order.
        const std::int64_t now = now_ms();
        // A record not yet due is passed over, so a retry that is waiting holds up neither later
        // records nor the players.
        const auto own =
            std::find_if(first_.begin(), first_.end(), [&](const auto& r) { return r->due <= now; });
        std::unique_ptr<Req> r;
        if (own != first_.end()) {
            r = std::move(*own);
            first_.erase(own);
        } else if (!queue_.empty()) {
            r = std::move(queue_.front());
            queue_.pop_front();
        } else {
            break;
        }
        // If start() fails at once, the finished request still keeps its place in running_ until
        // the next settle().
        running_.push_back(std::move(r));
        start(*running_.back());
    }
}

// Finished requests leave running_ before start_waiting() counts the free places. They stay alive
// in answered_ until poll() delivers them.
void Accounts::settle() {
    for (auto it = running_.begin(); it != running_.end();) {
        if ((*it)->finished) {
            answered_.push_back(std::move(*it));
            it = running_.erase(it);
        } else {
            ++it;
        }
    }
    start_waiting();
}

void Accounts::poll() {
    polling_ = true;
    // 1. Start waiting requests (one that cannot even start is answered below).
    start_waiting();
    // 2. Step every running request once: the time-out, and whatever its connection allows.
    for (auto& r : running_) {
        if (r->finished) continue;
        if (now_ms() - r->started > TIMEOUT_MS)
            finish(*r, refusal("server", SHUT));
        else
            step(*r);
    }
    settle();
    // Cleared before the callbacks, so that signals arriving while one runs can settle again.
    polling_ = false;
    // 3. The callbacks, in the order the answers came. A callback may add requests: they wait for
    // a place to come free, or for the next poll.
    std::deque<std::unique_ptr<Req>> done;
    // Answers that arrive during a callback go into the emptied answered_ and wait for the next
    // poll, leaving the list walked here unchanged.
    done.swap(answered_);
    for (auto& r : done) {
        // A record of the world's that was refused for want of the service, or of a place, is
        // asked again later, unless a newer one of the account has come meanwhile.
        const std::string err = r->answer.value("ok", false) ? "" : r->answer.value("err", "");
        if (!r->own_key.empty() && (err == "server" || err == "rate")) {
            if (r->again) r->again(r->answer);
            if (std::none_of(first_.begin(), first_.end(),
                             [&](const auto& w) { return w->own_key == r->own_key; })) {
                // A fresh request, as the old one's socket, step and input are used up. The body
                // is copied as text already dumped, hence the null Var.
                auto again = make(r->method, r->path, Var(), std::move(r->done));
                again->body = r->body;
                again->own_key = r->own_key;
                again->again = std::move(r->again);
                again->tries = r->tries + 1;
                // The wait doubles with each try: AGAIN_FIRST_MS at tries 1, four times that at 3,
                // 64 times from 7 on, and never above AGAIN_MOST_MS. Capping the shift at 6 keeps
                // it from overflowing.
                again->due =
                    now_ms() + std::min(AGAIN_MOST_MS, AGAIN_FIRST_MS << std::min(again->tries - 1, 6));
                first_.push_back(std::move(again));
            }
            continue;
        }
        Done cb = std::move(r->done);
        r->done = nullptr;
        if (cb) cb(r->answer);
    }
}

void Accounts::send(Req& r) {
    QTcpSocket* s = r.sock;
    // Both the connected signal and step() may get here; the step test makes sure that the request
    // is written once.
    if (r.step != 0 || !s) return;
    std::string head = r.method + " " + r.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    head += "X-KVL-Secret: " + secret_ + "\r\n";
    // Asking for the connection to be closed lets step() recognise the end of an answer that
    // declares no length.
    head += "Content-Type: application/json\r\nConnection: close\r\n";
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n";
    head += r.body;
    if (s->write(head.data(), qint64(head.size())) != qint64(head.size())) {
        finish(r, refusal("server", SHUT));
        return;
    }
    r.step = 1;
}

// Advances the request as far as its socket allows without blocking, and returns whether it is
// finished. It may be called at any time, by a signal or by poll().
bool Accounts::step(Req& r) {
    if (r.finished) return true;
    QTcpSocket* s = r.sock;
    if (!s) {
        finish(r, refusal("server", SHUT));
        return true;
    }
    const auto st = s->state();
    // While the connection is resolved or made, wait.
    if (st == QAbstractSocket::HostLookupState || st == QAbstractSocket::ConnectingState) return false;
    // Connected and not yet sent: send.
    if (r.step == 0) {
        if (st != QAbstractSocket::ConnectedState) {
            finish(r, refusal("server", SHUT));
            return true;
        }
        send(r);
        return r.finished;
    }
    // What has come so far.
    const qint64 avail = s->bytesAvailable();
    if (avail > 0) {
        const QByteArray chunk = s->read(std::min<qint64>(avail, qint64(MAX_BODY + MAX_HEAD + 1)));
        r.in.append(chunk.constData(), std::size_t(chunk.size()));
    }
    const Head h = read_head(r.in);
    // Bounds what a request can hold in memory, whether the head never ends or the body grows too
    // long.
    if ((!h.done && r.in.size() > MAX_HEAD) || (h.done && r.in.size() - h.body_at > MAX_BODY)) {
        finish(r, refusal("server", SHUT));
        return true;
    }
    // A declared length ends the answer without waiting for the close: with body_at 39 and length
    // 12, 51 bytes are enough, and anything beyond is cut off.
    if (h.done && h.length >= 0 && r.in.size() - h.body_at >= std::size_t(h.length)) {
        finish(r, read_answer(r.in.substr(h.body_at, std::size_t(h.length)), h.status));
        return true;
    }
    // The connection ended: what was read is the answer, if anything was.
    if (st != QAbstractSocket::ConnectedState && s->bytesAvailable() == 0) {
        // A body cut short of its declared length also ends up here, and read_answer() refuses it
        // if the JSON no longer parses.
        if (h.done && r.in.size() > h.body_at)
            finish(r, read_answer(r.in.substr(h.body_at), h.status));
        else
            finish(r, h.done ? read_answer("", h.status) : refusal("server", SHUT));
        return true;
    }
    return false;
}

// Leaves running_ alone, so it may be called while that list is walked; settle() has to follow.
void Accounts::finish(Req& r, const Var& answer) {
    r.finished = true;
    r.answer = answer;
    if (QTcpSocket* s = r.sock) {
        r.sock = nullptr;
        // abort() emits signals that would re-enter step(), so they are cut first. Deletion is
        // deferred because this may be running inside a signal of the same socket.
        QObject::disconnect(s, nullptr, nullptr, nullptr);
        s->abort();
        s->deleteLater();
    }
}

} // namespace zz
