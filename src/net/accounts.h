#pragma once
// The world server's client of the account service: plain HTTP with JSON bodies to 127.0.0.1. It
// queues requests, runs at most 12 at once, gives each 25 seconds, and hands every answer (or a
// refusal of its own) to a callback. It never blocks: the server polls it once a frame. A running
// request moves on as its connection does (sent once connected, read as its answer comes), and
// leaves its place to the next waiting one as soon as its answer is whole; the callbacks of the
// answers that came meanwhile run in the next poll, in the order the answers came.
#include <QPointer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/var.h"

class QTcpSocket;

namespace zz {

class Accounts {
public:
    static constexpr std::int64_t TIMEOUT_MS = 25000;
    static constexpr std::size_t MAX_BUSY = 12;
    static constexpr std::size_t MAX_QUEUE = 400;
    static constexpr std::size_t MAX_BODY = 1024 * 1024;
    static constexpr const char* SHUT = "The gate is shut for a moment - the keepers of the rolls are busy. "
                                        "Please try again in a little while.";
    static constexpr const char* BUSY =
        "Many folk are knocking at the gate just now. Please try again in a moment.";

    // Every answer has the boolean "ok"; a refusal has "err" and "msg" too.
    using Done = std::function<void(const Var&)>;

    Accounts();
    ~Accounts();
    Accounts(const Accounts&) = delete;
    Accounts& operator=(const Accounts&) = delete;

    void setup(int port, std::string secret);

    void signup(const std::string& name, const std::string& password, const std::string& ip,
                const std::string& email, Done done);
    void login(const std::string& name, const std::string& password, const std::string& ip, Done done);
    void resume(const std::string& token, const std::string& ip, Done done);
    void logout(const std::string& token, Done done);
    // The world's own record of an account's lord (empty: none). It never waits behind the players'
    // requests nor is refused for a full queue, and it is asked again, after a pause that grows
    // from a second to a minute, until the service takes it or refuses it for a cause of its own
    // (`done` hears that answer; `again` hears each refusal that is asked again). A newer record of
    // the same account replaces one still waiting.
    void set_human(const Var& account, const std::string& human, Done done, Done again = {});
    void password(const std::string& token, const std::string& old_pass, const std::string& new_pass,
                  const std::string& ip, Done done);
    void remove(const std::string& token, const std::string& password, const std::string& ip, Done done);
    void email_set(const std::string& token, const std::string& password, const std::string& email,
                   const std::string& ip, Done done);
    void reset_ask(const std::string& name, const std::string& email, const std::string& ip, Done done);
    void reset_do(const std::string& name, const std::string& code, const std::string& password,
                  const std::string& ip, Done done);
    void health(Done done);
    void idle(long long days, Done done);

    // Starts waiting requests and steps the running ones; callbacks run inside.
    void poll();
    // Requests waiting, running, and answered but not yet handed to their callbacks.
    std::size_t pending() const { return first_.size() + queue_.size() + running_.size() + answered_.size(); }
    // Whether a player's request would be refused at once for the queue being full.
    bool full() const { return queue_.size() >= MAX_QUEUE; }

    // What an answer body (and its HTTP status) becomes for the caller.
    static Var read_answer(const std::string& body, int status);
    static Var refusal(const char* err, const char* msg);

    // The clock the time-out counts on; tests may move it on.
    std::function<std::int64_t()> now_ms;

private:
    struct Req {
        std::string method, path, body;
        Done done;
        QPointer<QTcpSocket> sock;
        std::int64_t started = 0;
        int step = 0;
        std::string in;
        bool finished = false;
        Var answer;
        // The world's own records: the account they are of, when they may run, how often they
        // were refused, and who hears a refusal that is asked again.
        std::string own_key;
        std::int64_t due = 0;
        int tries = 0;
        Done again;
    };
    static constexpr std::int64_t AGAIN_FIRST_MS = 1000, AGAIN_MOST_MS = 60000;
    std::unique_ptr<Req> make(std::string method, std::string path, const Var& body, Done done);
    void add(std::string method, std::string path, const Var& body, Done done);
    void start(Req& r);
    // Moves the request on as far as its connection allows; whether it is finished. The time-out
    // is the poll's.
    bool step(Req& r);
    // The answer is kept for the next poll, and the connection closed.
    void finish(Req& r, const Var& answer);
    // Sends the request once its connection stands.
    void send(Req& r);
    // Starts waiting requests while fewer than MAX_BUSY run.
    void start_waiting();
    // Finished requests leave the running ones for the answered, and their places are taken.
    void settle();

    int port_ = 8092;
    std::string secret_;
    std::deque<std::unique_ptr<Req>> first_; // the world's own, served before the players'
    std::deque<std::unique_ptr<Req>> queue_;
    std::vector<std::unique_ptr<Req>> running_;
    std::deque<std::unique_ptr<Req>> answered_;
    bool polling_ = false; // the running requests are being stepped: they are settled after
};

} // namespace zz
