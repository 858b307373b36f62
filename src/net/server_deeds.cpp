// The deeds port for games in a browser: a page can wait only on a synchronous HTTP request, so
// the web server in front hands each deed on as one base64 line on the loopback, and the line
// that comes back is the deed's answer. The deed runs on the player's own connection, found by
// the deed key the log-in gave it.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <openssl/rand.h>

#include <algorithm>

#include "net/server.h"

namespace zz {

namespace {

// Answers one deed per loopback connection, over several frames if need be. poll_deeds takes new
// sockets into deed_q_, gathers each line, has read_deed_line decode it and match its key to a
// connection, and runs the deed once that connection has caught up. Failures are answered with a
// word starting with "!", which can't be mistaken for base64. Without a listening port no keys are
// given out and the poll does nothing.
bool base64_text(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '/' || c == '=';
    });
}

} // namespace

void Server::listen_deeds() {
    auto* l = new QTcpServer(this);
    l->setMaxPendingConnections(LISTEN_BACKLOG);
    if (!l->listen(QHostAddress::LocalHost, quint16(cfg_.deeds_port))) {
        log_.line("ERROR", "cannot listen on 127.0.0.1:" + std::to_string(cfg_.deeds_port) +
                               " for the deeds of games in a browser (is the port taken?): they cannot play "
                               "here, every other game can");
        delete l;
        // dport_ is left unset, which is what the other methods test, so the server goes on
        // without this port.
        return;
    }
    dport_ = l;
    log_.line("LISTEN", "the deeds of games in a browser on 127.0.0.1:" + std::to_string(l->serverPort()) +
                            " (through the website)");
}

void Server::let_go(QTcpSocket* s) {
    // Freed once what was written has left and the stream has closed.
    if (s->state() == QAbstractSocket::UnconnectedState)
        s->deleteLater();
    else
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
}

std::uint16_t Server::deeds_port() const {
    return dport_ ? dport_->serverPort() : 0;
}

std::string Server::new_deed_key(Conn& c) {
    // A connection has one key at a time. The old one ends first, even when no new one can be made
    // and the result is empty.
    if (!c.dkey.empty()) deed_keys_.erase(c.dkey);
    c.dkey.clear();
    if (!dport_) return "";
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) return "";
    static constexpr char HEX[] = "0123456789abcdef";
    std::string k;
    for (unsigned char x : b) {
        // Two hex digits a byte, high half first: 0xA7 gives "a7". The 16 bytes make 32
        // characters, the exact length read_deed_line asks for.
        k += HEX[x >> 4];
        k += HEX[x & 15];
    }
    c.dkey = k;
    // The id is stored rather than a pointer, so a deed still queued when its connection is
    // removed finds nothing instead of a dead record.
    deed_keys_[k] = c.id;
    return k;
}

// Returns an empty string when the deed is ready in r, otherwise the error word to send back.
std::string Server::read_deed_line(DeedReq& r, const QByteArray& raw) {
    // 1.
    const std::string line = raw.trimmed().toStdString();
    if (line.size() < 8 || line.size() > std::size_t(DEED_LINE_MAX) || !base64_text(line)) return "!bad";
    // 2.
    const auto dec = QByteArray::fromBase64Encoding(QByteArray::fromStdString(line),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!dec) return "!bad";
    const QByteArray& bytes = *dec;
    const auto m = Proto::decode_client(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    if (!m || Proto::str_of(Proto::field(*m, "t"), 8) != "cmd") return "!bad";
    // 3.
    const std::string k = Proto::str_of(Proto::field(*m, "k"), 32);
    const auto it = k.size() == 32 ? deed_keys_.find(k) : deed_keys_.end();
    if (it == deed_keys_.end()) return "!key";
    // 4.
    r.msg = *m;
    r.conn = it->second;
    r.n = Proto::int_of(Proto::field(*m, "n"), 0, 2147483647, 0);
    // From now on poll_deeds skips the reading, so a deed that has to wait is decoded only once.
    r.read = true;
    bytes_in_ += raw.size();
    ++msgs_in_;
    return "";
}

void Server::poll_deeds() {
    if (!dport_) return;
    const std::int64_t now = now_ms();
    const auto reply = [this](QTcpSocket* s, const std::string& text) {
        const std::string out = text + "\n";
        s->write(out.data(), qint64(out.size()));
        s->flush();
        // Closes only after the written bytes have gone out, so the answer is not cut short.
        s->disconnectFromHost();
        bytes_out_ += qint64(out.size());
        ++msgs_out_;
    };
    // 1.
    while (dport_->hasPendingConnections()) {
        QTcpSocket* s = dport_->nextPendingConnection();
        if (!s) break;
        if (deed_q_.size() >= DEED_CONNS) {
            reply(s, "!busy");
            let_go(s);
            continue;
        }
        deed_q_.push_back(DeedReq{s, {}, now, false, Var(), 0, 0});
    }
    // 2.
    for (auto it = deed_q_.begin(); it != deed_q_.end();) {
        DeedReq& r = *it;
        std::string answer;
        bool forget = false, wait = false;
        if (!r.s || r.s->state() != QAbstractSocket::ConnectedState) {
            // 2.1. The peer has gone: forgotten without a reply.
            forget = true;
        } else if (!r.read) {
            // 2.2.
            r.got += r.s->read(DEED_LINE_MAX + 2);
            const auto nl = r.got.indexOf('\n');
            if (nl < 0) {
                if (r.got.size() > DEED_LINE_MAX || now - r.born > DEED_READ_MS)
                    answer = "!bad";
                else
                    wait = true;
            } else {
                // Whatever follows the first newline is ignored. A good line leaves answer empty
                // and goes on to the next step in the same pass.
                answer = read_deed_line(r, r.got.left(nl));
            }
        }
        if (!forget && answer.empty() && !wait) {
            // 2.3.
            Conn* c = conn_of(r.conn);
            // Looked up again in each pass, because the connection may close while the deed waits.
            // The wait compares message counts: with n at 12 and 10 messages read, the deed holds
            // until two more are in or DEED_WAIT_MS has passed since the socket was taken, and
            // then runs regardless.
            if (!c || !c->alive || c->closing || c->state != msg::LOGGED_IN || c->dkey.empty()) {
                answer = "!key";
            } else if (c->n_in < r.n && now - r.born < DEED_WAIT_MS) {
                // 2.4. What the game sent before this deed on its WebSocket goes first.
                wait = true;
            } else {
                // 2.5.
                refill(*c, now);
                c->last_in = now;
                const Var res = deed_answer(*c, r.msg);
                const auto frame = Proto::encode(res, true);
                answer = QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()))
                             .toBase64()
                             .toStdString();
            }
        }
        if (!forget && !wait) reply(r.s, answer);
        if (forget || !wait) {
            if (r.s) let_go(r.s);
            // Ends r's life, so the reply and let_go must come before it.
            it = deed_q_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace zz
