#pragma once
// The online client node: the road of one player into an online world and through it. It opens a
// connection to the world (one Client per attempt), logs in with the saved token or a name and
// password, has the account's lord made, waits for the first picture, hands every view to the
// mirror, keeps the connection alive with pings, reconnects when it drops during play, carries the
// account requests, and turns the player's orders into deeds. Its progress is one word, `state`.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/deed_answer.h"
#include "core/online_port.h"
#include "core/signal.h"
#include "core/var.h"
#include "net/client.h"
#include "net/online_saved.h"

namespace zz {

class Game;
class Mirror;

class Online : public OnlinePort {
public:
    static constexpr std::array<double, 4> RETRY{2.0, 4.0, 8.0, 15.0};
    static constexpr double PING_EVERY = 10.0;
    static constexpr double CONNECT_S = 8.0;
    static constexpr std::int64_t WAIT_MS = 5000;
    static constexpr std::int64_t SYNC_OLD_MS = 350;
    static constexpr std::int64_t SYNC_MAX_MS = 2000;
    static constexpr std::size_t PINGS_MAX = 20;
    static constexpr std::size_t LOCAL_MAX = 200;
    static constexpr std::string_view NO_ANSWER = DEED_NO_ANSWER;
    static constexpr std::string_view NOT_HERE = "That cannot be done in an online world.";
    static constexpr std::string_view NO_BROWSER =
        "This world cannot do that for a game in a browser yet. The game for Windows or Android can.";

    // The world it plays in, and where the saved log-in lives.
    Online(Game& g, std::shared_ptr<SavedLogin> saved);
    ~Online() override;
    Online(const Online&) = delete;
    Online& operator=(const Online&) = delete;

    // --- starting and ending ------------------------------------------------------------------
    void start(const std::string& address);
    void leave();
    void logout();
    void rules_done();

    // --- queries ------------------------------------------------------------------------------
    Var saved() const;
    int server_code() const;
    bool mail_on() const;
    int lag_ms() const { return lag_ms_; }

    // --- log-in and account requests ----------------------------------------------------------
    void signup(const std::string& name, const std::string& pass, const std::string& email = "");
    void login(const std::string& name, const std::string& pass);
    void reset_ask(const std::string& name, const std::string& email);
    void reset_do(const std::string& name, const std::string& code, const std::string& pass);
    void make_lord(const std::string& name, const std::string& house, bool female, const Var& arms,
                   const std::string& region);
    void change_password(const std::string& old_pass, const std::string& new_pass);
    void set_email(const std::string& pass, const std::string& email);
    void delete_account(const std::string& pass);

    // --- deeds --------------------------------------------------------------------------------
    bool deed(std::string_view name, const Var& args) override;
    Var answer(const Var& def) override;
    bool by_website() const { return static_cast<bool>(deed_post); }
    std::string deed_url() const;
    // Stands in for a browser page's synchronous request: (address, body) -> "status\ntext".
    std::function<std::string(const std::string&, const std::string&)> deed_post;

    // --- the frame ----------------------------------------------------------------------------
    // Called every frame, with the frame time in seconds, paused game or not.
    void frame(double dt);

    // --- public state -------------------------------------------------------------------------
    std::string state = "off";
    std::string address;
    std::string account_name;
    Var world_info = Var::object();
    Var world_seen = Var::object();
    std::unique_ptr<Client> client;
    std::unique_ptr<Mirror> mirror;
    std::string human;
    std::string kick_why, kick_msg;
    // The text of the kick that closed the road to the world, read while the state is "lost";
    // empty when the road broke without a word.
    std::string lost_note;
    // Why the last connection ended badly (a kick's text, most often), as told by `refused`; the
    // gate's screen, made after the game screen that was up then, shows it and clears it.
    std::string gate_note;
    // Whether the player accepted this world's rules on this device; unset: never asked.
    std::function<bool()> rules_check;

    // What the node runs on, replaceable by tests: the connection made for each attempt, the
    // monotonic clock in milliseconds, and the longest wait for a deed's answer.
    std::function<std::unique_ptr<Client>()> make_client;
    std::function<std::int64_t()> now_ms;
    std::int64_t wait_ms = WAIT_MS;

    Signal<const std::string&> state_changed;
    Signal<const std::string&, const std::string&, const std::string&> refused; // what, err, msg
    Signal<const std::string&, const std::string&> deed_refused;                // deed, text
    Signal<> synced;
    Signal<bool, const std::string&> account_changed;
    Signal<const std::string&, bool, const std::string&, const std::string&> reset_answer;
    // True while a deed waits for its answer: the screens grey themselves and take no input, but
    // the window keeps drawing.
    Signal<bool> waiting;

    // For tests and drivers: the planned reconnection's countdown (negative when none), the count.
    double retry_in() const { return retry_t_; }
    int retries() const { return retry_n_; }
    bool has_pending() const { return !pending_.is_null(); }
    const Var& pending() const { return pending_; }
    std::size_t local_deeds() const { return local_.size(); }
    std::size_t pings_out() const { return pings_.size(); }
    bool deed_waiting() const { return waiting_; }

private:
    // Connections.
    void connect_anew();
    void discard_client();
    void on_message(const Var& m);
    void handle(const Var& m);
    void on_close(const std::string& reason);
    void handle_close(const std::string& reason);
    // Writes the number of lords in play, as the copy of the world holds them, into the hellos kept.
    void count_lords();
    void tell_gate(const std::string& err, const std::string& msg);
    void set_state(const std::string& s);
    void plan_retry();
    void cancel_retry() { retry_t_ = -1.0; }
    void ping();
    void flush_queue();
    // Requests.
    void request(const Var& req);
    void send_now(const Var& req);
    void refuse_account(const std::string& kind);
    // Answers.
    void on_hello(const Var& m);
    void on_auth(const Var& m);
    void on_lord(const Var& m);
    void on_view(const Var& m);
    void on_account(const Var& m);
    void on_res(const Var& m);
    void on_sync(const Var& m);
    // Saved log-in.
    std::string saved_token() const;
    void forget_token();
    void save_login();
    // Deeds.
    void tell_refusal(const std::string& name, const std::string& text);
    bool refuse_now(const std::string& name, const std::string& text);
    void last_refusal(const std::string& name, const std::string& text);
    void sync_step();
    std::optional<Var> web_deed(long long i, const std::string& name, const Var& args);
    const Var& hello_info() const { return world_info.empty() ? world_seen : world_info; }

    Game& g_;
    std::shared_ptr<SavedLogin> saved_;
    std::string token_;
    std::string login_kind_;
    Var pending_;
    std::string account_kind_;
    bool resume_held_ = false;
    bool views_applied_ = false;
    int retry_n_ = 0;
    double retry_t_ = -1.0;
    double opening_t_ = 0.0, ping_t_ = 0.0;
    bool hello_seen_ = false;
    std::map<long long, std::int64_t> pings_;
    int lag_ms_ = -1;
    bool leaving_ = false;
    bool removed_here_ = false;
    long long gen_ = 0;
    // Deeds.
    std::map<long long, Var> local_;
    Var last_ = Var();
    bool waiting_ = false;
    long long wait_i_ = -1;
    std::optional<Var> wait_answer_;
    std::vector<Var> queue_;
    std::optional<std::string> held_close_;
    long long sync_i_ = -1;
    std::int64_t sync_at_ = 0;
};

// The text shown for an answer's refusal code.
std::string deed_words(const Var& err);

} // namespace zz
