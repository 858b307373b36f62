/*
 * Keeps one WebSocket connection to a world server and turns its binary frames into messages for
 * listeners. Qt's signals only put frames in a bounded inbox; poll, called again and again by the
 * owner, decodes a limited share of them, updates the session's fields and the mirror, and then
 * emits each message. poll also says hello once the socket opens and reports the close after the
 * waiting frames are read. The sending methods build a message and pass it through send, which
 * fails at once, keeping nothing for later, when the connection is not open or too much is still
 * unwritten.
 */
#include "net/client.h"

#include <QSysInfo>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <string>
#include <utility>

#include "core/defs.h"
#include "core/log.h"
#include "net/proto.h"

namespace zz {

namespace {

std::string text_of(const Var& m, const char* key) {
    const auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

Client::Client() = default;

// The signals are cut before the abort, because their handlers hold a bare pointer to this object,
// which is going away.
Client::~Client() {
    if (ws_) {
        ws_->disconnect();
        ws_->abort();
    }
}

// Begins a new connection and drops any old one; 0 means it is under way, 1 that it failed at
// once. What belongs to a single connection is reset, while token, account and human stay, so
// resume can be called on the new one.
int Client::connect_to(const std::string& address, std::int64_t in_buf) {
    url = address;
    was_open_ = false;
    kick_msg.clear();
    kick_why.clear();
    sent_n = 0;
    deed_key.clear();
    inbox_.clear();
    inbox_bytes_ = 0;
    overflow_ = false;
    if (ws_) {
        ws_->disconnect();
        ws_->abort();
    }
    ws_ = std::make_unique<QWebSocket>();
    ws_->setReadBufferSize(in_buf);
    // Qt closes the connection itself when a message or frame goes over these limits, so in_buf
    // must hold the largest frame the world sends.
    ws_->setMaxAllowedIncomingMessageSize(static_cast<quint64>(in_buf));
    ws_->setMaxAllowedIncomingFrameSize(static_cast<quint64>(in_buf));
    QObject::connect(ws_.get(), &QWebSocket::binaryMessageReceived, [this](const QByteArray& b) {
        queue_frame(std::vector<std::uint8_t>(b.begin(), b.end()));
    });
    // The world speaks in binary frames only; a text frame is nothing we can read.
    QObject::connect(ws_.get(), &QWebSocket::textMessageReceived, [](const QString&) {
        log_line("WARN", "online: a text frame from the world was dropped");
    });
    const QUrl u(QString::fromStdString(address));
    if (!u.isValid() || (u.scheme() != "ws" && u.scheme() != "wss") || u.host().isEmpty()) {
        // Marked as already seen, so poll does not emit closed for this address: the caller learns
        // of the failure from the 1 alone.
        closed_seen_ = true;
        return 1;
    }
    ws_->open(u);
    closed_seen_ = ws_->state() == QAbstractSocket::UnconnectedState;
    return closed_seen_ ? 1 : 0;
}

bool Client::is_open() const {
    return ws_ && ws_->state() == QAbstractSocket::ConnectedState;
}

// Runs inside the socket's signal and so only raises a flag on overflow; the next poll cuts the
// connection. Frames that come after the flag are dropped, and those queued before it are thrown
// away unread by cut_off.
void Client::queue_frame(std::vector<std::uint8_t> frame) {
    if (overflow_) return;
    if (inbox_.size() >= IN_PACKETS || inbox_bytes_ + frame.size() > IN_QUEUE_BYTES) {
        // More than the queue holds between two polls: the world floods us, so the connection
        // ends rather than memory growing without bound.
        log_line("WARN", "online: too many frames waiting from the world; closing");
        overflow_ = true;
        return;
    }
    inbox_bytes_ += frame.size();
    most_queued_bytes = std::max(most_queued_bytes, inbox_bytes_);
    inbox_.push_back(std::move(frame));
}

// The inbox must be emptied along with the abort, since poll holds back the closed signal while
// frames wait. The abort drops the connection without a closing handshake.
void Client::cut_off() {
    inbox_.clear();
    inbox_bytes_ = 0;
    if (ws_) ws_->abort();
}

void Client::give_up(const std::string& why) {
    log_line("WARN", "online: " + why + "; closing the connection");
    cut_off();
}

void Client::take_messages() {
    // The frames of one poll, within its share of reading; the rest wait for the next poll, so
    // that a world sending much at once never holds up the game's frame.
    poll_values = poll_bytes = 0;
    // The limits are checked before a frame is taken, so the last one may go past them, and even a
    // very large frame is read rather than left waiting for good.
    while (!inbox_.empty() && poll_values < POLL_VALUES && poll_bytes < POLL_BYTES) {
        std::vector<std::uint8_t> f = std::move(inbox_.front());
        // The frame is out of the inbox before it is handled, because handling it may call
        // cut_off, which clears the inbox.
        inbox_.pop_front();
        inbox_bytes_ -= f.size();
        if (!receive_frame(f)) break;
    }
    most_poll_values = std::max(most_poll_values, poll_values);
    most_poll_bytes = std::max(most_poll_bytes, poll_bytes);
}

// Returns false only when the frame itself made the client give up the connection; an unreadable
// frame is dropped and reading goes on. Its size and values are counted before it is judged, so
// refused frames show in the figures too.
bool Client::receive_frame(const std::vector<std::uint8_t>& frame) {
    bytes_in += static_cast<long long>(frame.size());
    ++msgs_in;
    max_frame = std::max<long long>(max_frame, static_cast<long long>(frame.size()));
    Proto::ServerFrame r = Proto::read_server(frame);
    poll_values += r.values;
    poll_bytes += r.bytes;
    if (r.too_big) {
        give_up("a frame from the world is larger than a game takes (over " +
                std::to_string(Proto::SERVER_VALUES) + " values, " + std::to_string(Proto::SERVER_ITEMS) +
                " in one list or " + std::to_string(Proto::SERVER_UNPACKED) + " bytes)");
        return false;
    }
    if (r.bad_length) {
        give_up("a packed frame from the world does not unpack to the length it declares");
        return false;
    }
    if (!r.msg) {
        log_line("WARN", "online: a frame from the world could not be read and was dropped");
        return true;
    }
    receive(*r.msg);
    return true;
}

// The client's own fields and the mirror are updated before the message is emitted, so a listener
// already sees the new token, lord or view. A refused "auth" or "lord" changes none of them but
// still reaches the listeners.
void Client::receive(const Var& m) {
    const std::string t = text_of(m, "t");
    const bool ok = m.contains("ok") && m["ok"] == true;
    if (t == "hello") {
        world_info = m;
    } else if (t == "auth" && ok) {
        token = text_of(m, "token");
        account = m.contains("account") ? m["account"] : Var();
        human = text_of(m, "human");
        deed_key = text_of(m, "dk");
    } else if (t == "lord" && ok) {
        human = text_of(m, "human");
    } else if (t == "kick") {
        kick_msg = text_of(m, "msg");
        kick_why = text_of(m, "why");
    } else if (t == "v" && mirror) {
        const bool was_full = !mirror->full().empty();
        mirror->apply(m);
        // Gives up only when full() turns from empty to a reason, so one overfull mirror closes
        // the connection once. The message is still emitted below, and the emptied inbox ends the
        // loop in take_messages.
        if (!was_full && !mirror->full().empty()) give_up(mirror->full());
    }
    message.emit(m);
}

void Client::poll() {
    if (!ws_) return;
    const bool open = is_open();
    // Happens once for each connection, as connect_to resets was_open_. The hello goes out before
    // opened is emitted, so whatever a listener sends comes after it.
    if (open && !was_open_) {
        was_open_ = true;
        if (auto_hello) say_hello();
        opened.emit();
    }
    // Done before reading, so that nothing from a flooded inbox is handled; the close can then be
    // reported in this same poll.
    if (overflow_) {
        overflow_ = false;
        cut_off();
    }
    take_messages();
    const bool now_closed = ws_ && ws_->state() == QAbstractSocket::UnconnectedState;
    // Frames that came before the close are read first.
    if (now_closed && !inbox_.empty()) return;
    if (now_closed && !closed_seen_) {
        closed_seen_ = true;
        // A kick's text, if one came, stands in for the bare close code.
        closed.emit(!kick_msg.empty() ? kick_msg
                                      : "closed " + std::to_string(static_cast<int>(ws_->closeCode())));
        // A listener may have called connect_to from the signal, which sets closed_seen_ for the
        // new socket; now_closed is of the old one and must not overwrite it.
        return;
    }
    closed_seen_ = now_closed;
}

// Only begins the closing handshake. The closed signal comes from a later poll, so the owner has
// to go on polling to hear it.
void Client::close() {
    if (ws_) ws_->close();
}

bool Client::write_frame(const std::vector<std::uint8_t>& frame) {
    // Refuses to add to a backlog already above OUT_BUF. The check comes before the write, so a
    // single frame may still carry the backlog past it.
    if (!ws_ || ws_->bytesToWrite() > OUT_BUF) return false;
    const QByteArray b(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    return ws_->sendBinaryMessage(b) == b.size();
}

bool Client::send(const Var& msg) {
    if (!is_open()) return false;
    const auto frame = Proto::encode(msg);
    if (!write_frame(frame)) return false;
    bytes_out += static_cast<long long>(frame.size());
    ++sent_n;
    return true;
}

// Sends the bytes as they are, without Proto::encode, and does not count them in sent_n.
bool Client::send_raw(const std::vector<std::uint8_t>& bytes) {
    if (!is_open()) return false;
    bytes_out += static_cast<long long>(bytes.size());
    return write_frame(bytes);
}

bool Client::say_hello() {
    std::string game = game_version.empty() ? std::string(Defs::VERSION) : game_version;
    std::string os = os_name.empty() ? QSysInfo::productType().toStdString() : os_name;
    return send(Var{{"t", "hello"}, {"proto", Proto::PROTO}, {"game", game}, {"os", os}});
}

// Returns the number the answer will carry, or -1 if nothing was sent. Deeds and pings share one
// counter, and a failed send uses up its number: after 6, a failed deed takes 7 and the next
// request is 8. Arguments that are not an array are sent as an empty one.
long long Client::cmd(const std::string& f, const Var& args) {
    const long long i = ++seq_;
    return send(Var{{"t", "cmd"}, {"i", i}, {"f", f}, {"a", args.is_array() ? args : Var::array()}}) ? i : -1;
}

long long Client::ping() {
    const long long i = ++seq_;
    return send(Var{{"t", "ping"}, {"i", i}}) ? i : -1;
}

bool Client::signup(const std::string& name, const std::string& pass, const std::string& email) {
    Var m{{"t", "signup"}, {"name", name}, {"pass", pass}};
    // The key is left out altogether when no address is given.
    if (!email.empty()) m["email"] = email;
    return send(m);
}
bool Client::login(const std::string& name, const std::string& pass) {
    return send(Var{{"t", "login"}, {"name", name}, {"pass", pass}});
}
bool Client::resume(const std::string& tok) {
    // An empty argument means the token kept from the last successful "auth".
    return send(Var{{"t", "resume"}, {"token", tok.empty() ? token : tok}});
}
bool Client::logout() {
    const bool ok = send(Var{{"t", "logout"}});
    // Forgotten even if the message could not be sent, so a later resume without an argument
    // cannot use it.
    token.clear();
    return ok;
}
bool Client::change_password(const std::string& old_pass, const std::string& new_pass) {
    return send(Var{{"t", "password"}, {"old", old_pass}, {"new", new_pass}});
}
bool Client::delete_account(const std::string& pass) {
    return send(Var{{"t", "delete_account"}, {"pass", pass}});
}
bool Client::set_email(const std::string& pass, const std::string& email) {
    return send(Var{{"t", "email_set"}, {"pass", pass}, {"email", email}});
}
bool Client::reset_ask(const std::string& name, const std::string& email) {
    return send(Var{{"t", "reset_ask"}, {"name", name}, {"email", email}});
}
bool Client::reset_do(const std::string& name, const std::string& code, const std::string& pass) {
    return send(Var{{"t", "reset_do"}, {"name", name}, {"code", code}, {"pass", pass}});
}
bool Client::make_lord(const std::string& name, const std::string& house, bool female, const Var& arms,
                       const std::string& region) {
    return send(Var{{"t", "lord"},
                    {"name", name},
                    {"house", house},
                    {"female", female},
                    {"arms", arms.is_array() ? arms : Var::array()},
                    {"region", region}});
}
bool Client::look(const std::string& id) {
    return send(Var{{"t", "look"}, {"id", id}});
}

} // namespace zz
