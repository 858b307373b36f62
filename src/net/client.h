#pragma once
// The game's end of one WebSocket connection to a world server: it opens the socket, says hello,
// turns every frame into a message, keeps the few facts the log-in hands over (token, account,
// lord, deed key, the world's hello, the last kick) and sends each message a game may send. It
// knows no states, retries or deeds; nothing happens unless its owner polls it.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/signal.h"
#include "core/var.h"

class QWebSocket;

namespace zz {

class ViewSink {
public:
    virtual ~ViewSink() = default;
    virtual void apply(const Var& msg) = 0;
    // Why the copy takes no more of the world, because it holds all a game keeps; "" while it takes.
    virtual std::string full() const { return {}; }
};

class Client {
public:
    static constexpr std::int64_t IN_BUF = 4 * 1024 * 1024;
    static constexpr std::int64_t OUT_BUF = 2 * 1024 * 1024;
    static constexpr std::size_t IN_PACKETS = 1024;
    // Bytes of the frames waiting to be read; more ends the connection as a flood.
    static constexpr std::size_t IN_QUEUE_BYTES = 8u * 1024u * 1024u;
    // The reading one poll does: frames are read until this many values or unpacked bytes have
    // been read, and the rest wait for the next poll (at least one frame is read each poll).
    static constexpr std::size_t POLL_VALUES = 1u << 15;
    static constexpr std::size_t POLL_BYTES = 1024u * 1024u;

    Client();
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Starts a connection; 0 when the attempt has started, else the socket's error code.
    virtual int connect_to(const std::string& address, std::int64_t in_buf = IN_BUF);
    virtual bool is_open() const;
    // Called every frame by the owner: the first opening, the frames received, then the close.
    virtual void poll();
    // Asks the peer to close; `closed` follows from a later poll.
    virtual void close();
    // Ends the connection at once, with one line in the log saying why, as for a world that
    // breaks the bounds of what a game takes from it; `closed` follows from a later poll.
    void give_up(const std::string& why);

    bool say_hello();
    bool send(const Var& msg);
    bool send_raw(const std::vector<std::uint8_t>& bytes);
    // A deed: its sequence number, or -1 when it did not go out (the number is spent either way).
    long long cmd(const std::string& f, const Var& args = Var::array());
    long long next_i() { return ++seq_; }
    long long ping();

    bool signup(const std::string& name, const std::string& pass, const std::string& email = "");
    bool login(const std::string& name, const std::string& pass);
    bool resume(const std::string& tok = "");
    bool logout();
    bool change_password(const std::string& old_pass, const std::string& new_pass);
    bool delete_account(const std::string& pass);
    bool set_email(const std::string& pass, const std::string& email);
    bool reset_ask(const std::string& name, const std::string& email);
    bool reset_do(const std::string& name, const std::string& code, const std::string& pass);
    bool make_lord(const std::string& name, const std::string& house, bool female, const Var& arms,
                   const std::string& region = "");
    bool look(const std::string& id);

    std::string url;
    std::string game_version;
    std::string os_name;
    std::string token;
    Var account;
    std::string human;
    Var world_info = Var::object();
    std::string kick_why, kick_msg;
    std::string deed_key;
    bool auto_hello = true;
    ViewSink* mirror = nullptr;
    long long bytes_in = 0, msgs_in = 0, max_frame = 0, bytes_out = 0, sent_n = 0;
    // The reading done by the last poll: values and unpacked bytes; and the most of each in one poll.
    std::size_t poll_values = 0, poll_bytes = 0, most_poll_values = 0, most_poll_bytes = 0;
    // Bytes of the frames waiting to be read, and the most that ever waited.
    std::size_t queued_bytes() const { return inbox_bytes_; }
    std::size_t most_queued_bytes = 0;

    Signal<> opened;
    Signal<const std::string&> closed;
    Signal<const Var&> message;

protected:
    // The frame as it goes out; false when the peer refused it. Test doubles replace the socket here.
    virtual bool write_frame(const std::vector<std::uint8_t>& frame);
    // The client's own keeping of a message, then its announcement.
    void receive(const Var& msg);
    // One frame as it came off the socket: counted, decoded, kept and announced, or dropped. False
    // when it breaks the bounds of a frame from the world, and the connection must end.
    bool receive_frame(const std::vector<std::uint8_t>& frame);
    // A frame as the socket hands it over, queued for the next poll.
    void queue_frame(std::vector<std::uint8_t> frame);
    // Ends the connection at once, as for a world that breaks the rules of the wire.
    virtual void cut_off();

private:
    void take_messages();

    std::unique_ptr<QWebSocket> ws_;
    std::deque<std::vector<std::uint8_t>> inbox_;
    std::size_t inbox_bytes_ = 0;
    bool overflow_ = false;
    bool was_open_ = false;
    bool closed_seen_ = true;
    long long seq_ = 0;
};

} // namespace zz
