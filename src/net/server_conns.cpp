// The world server's connections: accepting, the address keys, polling with the deadlines, the
// allowances, sending with the guard against slow peers, and kicking, closing and removing.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

#include "core/game.h"
#include "net/ip_key.h"
#include "net/server.h"

namespace zz {

namespace {

// Carries a game connection from its TCP socket to the removal of its record. Accepting puts a
// record in conns_ and counts it against its address, by_peer_ ties the later WebSocket to it, and
// Qt's signals only fill its inbox, which the poll empties through read and dispatch. drop marks a
// connection as closing, the poll sends any delayed close code, and remove frees the record after
// the pass. The counts in per_ip_ and turned_ must rise and fall with the records, and a reference
// to a record is dead once remove returns.
std::string peer_of(const QHostAddress& a, quint16 port) {
    return a.toString().toStdString() + "|" + std::to_string(port);
}

} // namespace

void Server::accept() {
    log_refused_addresses(now_ms());
    // Connections that have not said "hello" are held apart from the rest: when too many of them
    // wait, the oldest gives way to the newest, so that a flood of them never keeps a player out.
    std::size_t ungreeted = 0;
    // Closing connections are left out here and in make_room by the same test, so each record
    // make_room takes was counted and the decrement of ungreeted stays exact.
    for (const auto& c : conns_)
        if (c->state < msg::HELLO_DONE && !c->closing) ++ungreeted;
    const auto make_room = [&] {
        // New records are appended to conns_, so the first match from the front is the oldest.
        const auto old = std::find_if(conns_.begin(), conns_.end(), [](const auto& c) {
            return c->state < msg::HELLO_DONE && !c->closing;
        });
        if (old == conns_.end()) return false;
        ++refusals_;
        Conn& o = **old;
        // An empty reason sends no kick message. remove has to follow at once, because the checks
        // below look at conns_.size() and the address counts again in this same pass.
        drop(o, "", "");
        remove(o);
        --ungreeted;
        return true;
    };
    // Sockets beyond ACCEPT_PER_FRAME stay in Qt's pending queue for a later call, so a burst of
    // arrivals cannot hold up one frame.
    for (int n = 0; n < ACCEPT_PER_FRAME && tcp_->hasPendingConnections(); ++n) {
        QTcpSocket* s = tcp_->nextPendingConnection();
        if (!s) break;
        // 1.
        const std::string addr = s->peerAddress().toString().toStdString();
        std::string key = ip_key(addr);
        // 3 (first, for 2). Only the web server in front of this one may speak for others.
        bool via = false;
        if (!cfg_.domain.empty()) {
            QHostAddress peer = s->peerAddress();
            bool mapped = false;
            const QHostAddress v4(peer.toIPv4Address(&mapped));
            if (mapped) peer = v4;
            via = peer == QHostAddress(QString::fromStdString(cfg_.front_end));
        }
        // 2. Room is made only for a connection that step 4 would take.
        if ((conns_.size() >= MAX_CONNS || ungreeted >= MAX_UNGREETED) && (via || per_ip_[key] < MAX_PER_IP))
            make_room();
        // Still full means make_room was not called or found only greeted or closing connections.
        // The new socket has no record and no count yet, so aborting it is all there is to undo.
        if (conns_.size() >= MAX_CONNS) {
            ++refusals_;
            s->abort();
            s->deleteLater();
            continue;
        }
        // 4. A game over its address's limit is told "busy" once its WebSocket opens, rather than
        // cut off unheard; of those only as many wait as the limit, the newest in place of the
        // oldest still in its handshake, so that a flood of them costs no more.
        const bool turned = !via && per_ip_[key] >= MAX_PER_IP;
        if (turned) {
            ++refusals_;
            refused_address(key);
            if (turned_[key] >= MAX_PER_IP) {
                const auto old = std::find_if(conns_.begin(), conns_.end(), [&](const auto& o) {
                    return o->turned_away && o->ip == key && o->state == msg::HANDSHAKE && !o->closing;
                });
                // With no handshake left to replace, those turned away are already past it or
                // closing, and the new socket is cut off without a record.
                if (old == conns_.end()) {
                    s->abort();
                    s->deleteLater();
                    continue;
                }
                Conn& o = **old;
                drop(o, "", "");
                remove(o);
                // The replaced record was in its handshake and not closing, so it was among the
                // ungreeted.
                --ungreeted;
            }
        }
        // 5.
        auto c = std::make_unique<Conn>();
        const std::int64_t now = now_ms();
        c->id = next_id_++;
        c->tcp = s;
        c->ip = key;
        c->via_proxy = via;
        c->turned_away = turned;
        c->born = c->last_in = c->tb = now;
        // This deadline covers only the time until the WebSocket opens; poll_one then sets a new
        // one for the greeting.
        c->deadline = now + HANDSHAKE_MS;
        c->peer = peer_of(s->peerAddress(), s->peerPort());
        s->setReadBufferSize(WS_IN_BUF);
        // by_peer_ holds a plain pointer while conns_ owns the record through a unique_ptr, so the
        // pointer stays good when conns_ moves its elements. It has to be taken before c is moved
        // from below.
        by_peer_[c->peer] = c.get();
        // The choice of map must match the one in remove, which reads turned_away to decide where
        // to count down.
        ++(turned ? turned_ : per_ip_)[key];
        conns_.push_back(std::move(c));
        ++ungreeted;
        // Comes last, so that the record can already be found by its peer key when the handshake
        // ends and on_ws_open looks for it.
        wss_->handleConnection(s);
    }
}

void Server::on_ws_open() {
    while (QWebSocket* ws = wss_->nextPendingConnection()) {
        const auto it = by_peer_.find(peer_of(ws->peerAddress(), ws->peerPort()));
        // A WebSocket is refused when its record has gone, is closing or already has one, so a
        // record's ws is set only once here.
        if (it == by_peer_.end() || it->second->closing || it->second->ws) {
            ws->abort();
            ws->deleteLater();
            continue;
        }
        Conn& c = *it->second;
        c.ws = ws;
        ws->setParent(this);
        ws->setMaxAllowedIncomingMessageSize(WS_IN_BUF);
        ws->setMaxAllowedIncomingFrameSize(WS_IN_BUF);
        ws->setReadBufferSize(WS_IN_BUF);
        Conn* cp = &c;
        const auto in = [this, cp, ws](bool text, QByteArray b) {
            // The record may be gone while Qt still delivers what it had read.
            const auto p = by_peer_.find(cp->peer);
            if (p == by_peer_.end() || p->second != cp || cp->ws != ws) return;
            // What does not fit is thrown away and only the flag remains; read closes the
            // connection for it after working through the queue.
            if (cp->inbox.size() >= WS_IN_PACKETS) {
                cp->overflow = true;
                return;
            }
            cp->inbox.push_back({text, std::move(b)});
        };
        connect(ws, &QWebSocket::binaryMessageReceived, this, [in](const QByteArray& b) { in(false, b); });
        // Text is queued too, rather than ignored, so that read can kick for it in its turn and
        // count its bytes.
        connect(ws, &QWebSocket::textMessageReceived, this, [in](const QString& t) { in(true, t.toUtf8()); });
    }
}

void Server::refused_address(const std::string& key) {
    if (refused_n_.empty()) refused_since_ = now_ms();
    // The first refusal is logged at once and stored as 0; later ones only add to the count. Five
    // refusals in one period give one line now and "4 more" when the period ends.
    const auto [it, first] = refused_n_.try_emplace(key, 0);
    if (first)
        log_.line("REFUSED", "too many connections from one address");
    else
        ++it->second;
}

void Server::log_refused_addresses(std::int64_t now) {
    if (refused_n_.empty() || now - refused_since_ < REFUSED_LOG_MS) return;
    // An address still refused goes on being counted; one refused no more in the period is
    // forgotten, and its next refusal is logged at once again.
    for (auto it = refused_n_.begin(); it != refused_n_.end();) {
        if (it->second == 0) {
            it = refused_n_.erase(it);
            continue;
        }
        log_.line("REFUSED", "too many connections from one address: " + std::to_string(it->second) +
                                 " more in the last " + std::to_string((now - refused_since_) / 1000) + " s");
        // Setting 0 instead of erasing keeps the address known for one more period, so a steady
        // stream of refusals gives one line a period.
        it->second = 0;
        ++it;
    }
    refused_since_ = now;
}

void Server::move_key(Conn& c, const std::string& key) {
    if (key == c.ip) return;
    // Takes the connection off its old address before counting it on the new one. c.ip must
    // follow, since remove counts down whatever address stands there. Only for connections counted
    // in per_ip_, which holds for those from the front end, as accept never turns them away.
    if (--per_ip_[c.ip] <= 0) per_ip_.erase(c.ip);
    c.ip = key;
    ++per_ip_[key];
}

void Server::poll_conns() {
    const std::int64_t now = now_ms();
    for (std::size_t i = 0; i < conns_.size(); ++i)
        poll_one(*conns_[i], now);
    // Closed connections are forgotten after the pass.
    std::vector<Conn*> gone;
    // drop leaves the record in place, so the pointers can be gathered first and removed
    // afterwards, without erasing from conns_ while walking it. A close_code other than 0 means
    // that poll_one still has a close to send, so the CLOSE_MS wait does not count yet.
    for (auto& c : conns_) {
        const bool ws_closed = c->ws && c->ws->state() == QAbstractSocket::UnconnectedState;
        const bool tcp_gone = !c->ws && (!c->tcp || c->tcp->state() == QAbstractSocket::UnconnectedState);
        const bool closed_long = c->closing && c->close_code == 0 && now - c->close_at > CLOSE_MS;
        if (ws_closed || tcp_gone || closed_long) gone.push_back(c.get());
    }
    for (Conn* c : gone)
        remove(*c);
}

void Server::poll_one(Conn& c, std::int64_t now) {
    // 1. Qt's loop has already read the socket; its messages wait in the inbox.
    const bool open = c.ws && c.ws->state() == QAbstractSocket::ConnectedState;
    // 2.
    if (c.closing) {
        // The close waits at least KICK_MS and until the kick has left the send buffer, but no
        // longer than CLOSE_MS. Setting close_at anew then gives the peer another CLOSE_MS to
        // answer, so a silent one is held for about twice CLOSE_MS in all.
        if (c.close_code != 0 && ((now - c.close_at >= KICK_MS && (!open || c.ws->bytesToWrite() == 0)) ||
                                  now - c.close_at > CLOSE_MS)) {
            if (open) c.ws->close(QWebSocketProtocol::CloseCode(c.close_code));
            c.close_code = 0;
            c.close_at = now;
        }
        return;
    }
    // 3.
    if (!c.ws) {
        if (now > c.deadline) drop(c, "", "");
        return;
    }
    // 4.
    if (c.state == msg::HANDSHAKE) {
        // The state has to move on before either busy kick below, because drop sends its message
        // only from WAIT_HELLO onwards.
        c.state = msg::WAIT_HELLO;
        c.deadline = now + HELLO_MS;
        if (c.via_proxy) {
            const QUrlQuery q(c.ws->requestUrl());
            for (const auto& [k, v] : q.queryItems(QUrl::FullyDecoded)) {
                if (k != QLatin1String("kvl_ip")) continue;
                const QHostAddress fwd(v.trimmed());
                // Only the first kvl_ip counts. One that does not parse as an address leaves the
                // connection counted under the front end's own.
                if (!fwd.isNull()) move_key(c, ip_key(fwd.toString().toStdString()));
                break;
            }
            // This connection is already in the count, hence > here where accept, which asks
            // before counting, has >=. With a limit of 3, both let the third in and refuse the
            // fourth.
            if (per_ip_[c.ip] > MAX_PER_IP) {
                ++refusals_;
                refused_address(c.ip);
                drop(c, msg::KICK_BUSY);
                return;
            }
        }
        if (c.turned_away) {
            drop(c, msg::KICK_BUSY);
            return;
        }
    }
    // 5.
    read(c);
    if (c.closing) return;
    // 6.
    if (c.deadline > 0 && now > c.deadline) {
        drop(c, msg::KICK_SLOW_ENTER);
        return;
    }
    // 7.
    if (now - c.last_in > idle_ms_) {
        drop(c, msg::KICK_IDLE);
        return;
    }
    // 8.
    if (c.ws->bytesToWrite() > OUT_CAP / 2) {
        if (c.full_since == 0) c.full_since = now;
        if (now - c.full_since > OUT_SLOW_MS) drop(c, msg::KICK_SLOW_OUT);
    } else {
        c.full_since = 0;
    }
}

void Server::refill(Conn& c, std::int64_t now) {
    const double s = double(now - c.tb) / 1000.0;
    // Each allowance grows with the time since tb, fractions included, up to its burst. At a rate
    // of 10 a second, 250 ms add 2.5. tb must move with each refill, or the same time would be
    // credited twice.
    c.mb = std::min(MSG_BURST, c.mb + MSG_RATE * s);
    c.cb = std::min(CMD_BURST, c.cb + CMD_RATE * s);
    c.lb = std::min(LOOK_BURST, c.lb + LOOK_RATE * s);
    c.tb = now;
}

void Server::drop_log(Conn& c, const std::string& what, const msg::Kick& k) {
    log_.line("DROP", "conn " + std::to_string(c.id) + " acct=" + ServerLog::outside(c.akey) + ": " + what);
    drop(c, k);
}

void Server::read(Conn& c) {
    while (!c.inbox.empty() && !c.closing) {
        // Making a lord is dear: beyond the frame's lords, a connection's "lord" and what follows
        // it wait for the next frame, in their order.
        const bool lords_done =
            cur_.lords >= LORDS_PER_FRAME || (cur_.lords > 0 && frame_spent_ms() >= LORD_ROOM_MS);
        if (lords_done && c.state == msg::LOGGED_IN && !c.entered && !c.inbox.front().text) {
            const QByteArray& b = c.inbox.front().bytes;
            const auto m = Proto::decode_client(
                std::span(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())));
            // Returns with the message still at the front of the inbox; it is only peeked at here
            // and decoded again when its turn comes.
            if (m && Proto::str_of(Proto::field(*m, "t"), 16) == "lord") return;
        }
        // 1.
        Conn::In in = std::move(c.inbox.front());
        c.inbox.pop_front();
        const std::int64_t now = now_ms();
        c.last_in = now;
        c.bin += in.bytes.size();
        bytes_in_ += in.bytes.size();
        ++c.n_in;
        ++msgs_in_;
        // 2 and 3.
        refill(c, now);
        // The message is charged before it is decoded, so rubbish costs as much as a good one. A
        // balance of 1.0 falls to 0 and passes; 0.4 falls to -0.6 and ends the connection.
        c.mb -= 1.0;
        if (c.mb < 0) {
            drop_log(c, "too many messages", msg::KICK_RATE);
            return;
        }
        // 4.
        if (in.text) {
            drop_log(c, "a text frame", msg::KICK_RUBBISH);
            return;
        }
        // 5.
        const auto m = Proto::decode_client(std::span(
            reinterpret_cast<const std::uint8_t*>(in.bytes.constData()), std::size_t(in.bytes.size())));
        if (!m) {
            drop_log(c, "rubbish (" + std::to_string(in.bytes.size()) + " bytes)", msg::KICK_RUBBISH);
            return;
        }
        // 6.
        dispatch(c, *m);
        g_->see_as("");
    }
    // More came at once than the queue holds: far more than the allowance in any case.
    if (c.overflow && !c.closing) drop_log(c, "too many messages", msg::KICK_RATE);
}

void Server::send(Conn& c, const Var& m) {
    // 1.
    if (!c.alive || c.closing || !c.ws || c.ws->state() != QAbstractSocket::ConnectedState) return;
    // 2 and 3.
    QByteArray frame;
    const auto tag = m.find("c");
    if (tag != m.end() && tag->is_string() && tag->get_ref<const std::string&>().rfind("hello", 0) == 0) {
        const std::string& key = tag->get_ref<const std::string&>();
        // The tag alone is the key, so messages whose "c" starts with "hello" must be identical
        // whenever that tag is the same; otherwise a peer would get another's frame. The oldest
        // entry goes first when there are too many.
        const auto hit =
            std::find_if(shared_.begin(), shared_.end(), [&](const auto& e) { return e.first == key; });
        if (hit != shared_.end()) {
            frame = hit->second;
        } else {
            const auto b = Proto::encode(m, true);
            frame = QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
            shared_.emplace_back(key, frame);
            if (shared_.size() > SHARED_FRAMES) shared_.pop_front();
        }
    } else {
        const auto b = Proto::encode(m, true);
        frame = QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
    send_frame(c, frame);
}

void Server::send_frame(Conn& c, const QByteArray& frame) {
    if (!c.alive || c.closing || !c.ws || c.ws->state() != QAbstractSocket::ConnectedState) return;
    // 4.
    const qint64 waiting = c.ws->bytesToWrite();
    // The cap is tested first, so an oversized backlog never grows: with a cap of 1000, 900
    // waiting and a frame of 200, nothing is sent. closing is set before leave, so whatever leave
    // sets off cannot send to this peer again.
    if (waiting + frame.size() > OUT_CAP || c.ws->sendBinaryMessage(frame) != frame.size()) {
        log_.line("DROP", "conn " + std::to_string(c.id) + " acct=" + ServerLog::outside(c.akey) +
                              ": too slow (" + std::to_string(waiting) + " bytes waiting)");
        // The kick could not be queued either: the connection closes all the same.
        c.closing = true;
        leave(c, "slow");
        c.close_at = now_ms();
        // 0 tells poll_one that no close is left to send, as it goes out on the next line.
        c.close_code = 0;
        c.ws->close(QWebSocketProtocol::CloseCode(msg::KICK_SLOW_OUT.close));
        ++drops_;
        return;
    }
    // 5.
    c.bout += frame.size();
    bytes_out_ += frame.size();
    ++msgs_out_;
}

void Server::drop(Conn& c, const msg::Kick& k) {
    drop(c, k.why, k.msg);
}

void Server::drop(Conn& c, std::string_view why, std::string_view text) {
    // 1.
    if (c.closing || !c.alive) return;
    const bool open = c.ws && c.ws->state() == QAbstractSocket::ConnectedState;
    // 2.
    if (!why.empty() && c.state >= msg::WAIT_HELLO) send(c, Var{{"t", "kick"}, {"why", why}, {"msg", text}});
    if (c.closing) return; // the kick itself could not be queued, and the connection is closed
    // 3.
    leave(c, why.empty() ? "closed" : std::string(why));
    // 4.
    c.closing = true;
    c.close_at = now_ms();
    // 5.
    if (open) {
        const int status = msg::close_status(why);
        if (why.empty()) {
            c.ws->close(QWebSocketProtocol::CloseCode(status));
        } else {
            // Closing at once could overtake the kick, so the code is kept for poll_one to send.
            // Without a reason there is nothing to wait for.
            c.close_code = status;
        }
    } else if (c.ws) {
        c.ws->abort();
    } else if (c.tcp) {
        c.tcp->abort();
    }
    // 6.
    if (!why.empty() && why != "shutdown" && why != "logout" && why != "gone") ++drops_;
}

bool Server::count_try(Conn& c) {
    ++c.tries;
    const int limit = c.state == msg::LOGGED_IN ? ASK_TRIES : LOGIN_TRIES;
    // The try that reaches the limit is the one that drops: with a limit of 3, the third. True
    // tells the caller that the connection has just been dropped.
    if (c.tries >= limit && c.alive && !c.closing) {
        drop(c, msg::KICK_TRIES);
        return true;
    }
    return false;
}

void Server::leave(Conn& c, const std::string& reason) {
    // drop and remove both come here; clearing entered first makes the second call do nothing, so
    // a player leaves and is logged once.
    if (!c.entered) return;
    c.entered = false;
    c.pictured = false;
    Game& g = *g_;
    if (g.PX.find(c.human) != g.PX.end()) g.human_offline(c.human);
    views_->drop(c.human);
    g.see_as("");
    log_.line("LEAVE", "acct=" + ServerLog::outside(c.akey) + " human=" + c.human + " conn " +
                           std::to_string(c.id) + " (" + reason + ", " + std::to_string(c.bin) + " B in, " +
                           std::to_string(c.bout) + " B out)");
}

void Server::remove(Conn& c) {
    leave(c, "gone");
    if (!c.dkey.empty()) deed_keys_.erase(c.dkey);
    c.dkey.clear();
    c.alive = false;
    by_peer_.erase(c.peer);
    auto& counts = c.turned_away ? turned_ : per_ip_;
    if (--counts[c.ip] <= 0) counts.erase(c.ip);
    if (c.ws) {
        c.ws->abort();
        c.ws->deleteLater();
    } else if (c.tcp) {
        c.tcp->abort();
    }
    const auto it = std::find_if(conns_.begin(), conns_.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != conns_.end()) {
        const std::size_t at = std::size_t(it - conns_.begin());
        // Both positions are indexes into conns_ and must keep pointing at the same connection.
        // Erasing index 2 turns a position of 5 into 4, while a position of 2 stays and now means
        // the next one.
        if (rr_ > at && rr_ > 0) --rr_;
        if (owe_rr_ > at && owe_rr_ > 0) --owe_rr_;
        conns_.erase(it);
    }
}

} // namespace zz
