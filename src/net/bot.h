#pragma once
// A scripted player that puts load on a world server: it signs up (or logs in), makes a lord,
// then sends a random deed every few seconds and a ping now and then, and counts the answers,
// the refusals and how long each deed took. Many run in one process on one thread; a driver
// starts them, polls them every frame and reads their figures.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/rng.h"
#include "core/var.h"
#include "net/client.h"

namespace zz {

struct WorldMap;

class Bot {
public:
    static constexpr std::array<std::string_view, 9> BUILD{
        "house", "farm", "woodcutter", "quarry", "orchard", "hunter", "dairy", "storehouse", "market"};
    static constexpr double NEAR = 180.0;
    static constexpr int LORD_RETRIES = 5;

    // The map gives the bot its neighbours; it must outlive the bot.
    explicit Bot(const WorldMap& map, std::uint64_t seed = 0);
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    void start(const std::string& address, int index, const std::string& tag,
               std::int64_t in_buf = 1024 * 1024);
    // Comes back after a `stop` on a new connection, logging in to the same account and lord.
    void restart(const std::string& address, std::int64_t in_buf = 1024 * 1024);
    // Called every frame by the driver with its clock in seconds.
    void poll(double now);
    void stop();
    Var lord_opts() const;
    // Deeds sent and not yet answered.
    std::size_t awaiting() const { return waiting_.size(); }

    // The client the bot drives; a test may put its own in place before `start`.
    std::unique_ptr<Client> cl;
    int idx = 0;
    std::string account_name, password;
    std::string state = "new";
    std::string mix = "real";
    double every = 5.0, ping_every = 20.0;
    std::int64_t t_start = 0, login_ms = -1;
    bool dropped = false;
    std::string drop_why;
    // Times the connection was closed before the server's "hello" came, with no kick: the server
    // turned the bot away at the door (all its connections held, or too many not yet greeted). The
    // bot is then away, not dropped, and may come back like any other.
    long long turned_away = 0;
    // Sign-ups and log-ins refused for a busy gate (the queue to the account service full, the
    // service not answering) and asked again a moment later, as a player would.
    long long auth_again = 0;
    long long sent = 0, res_ok = 0, res_bad = 0;
    std::map<std::string, long long> res_errs;
    std::map<std::string, std::array<long long, 2>> by_deed;
    long long views = 0, news = 0;
    std::string human, seat;
    std::map<std::string, Var> own;
    std::vector<std::string> near;
    std::map<std::string, std::string> owner;
    double lag_sum = 0.0, lag_max = 0.0;
    std::vector<double> lags;
    // From each deed sent to the "sync" that follows the view showing its effect, milliseconds;
    // the longest time between two views while in the world; sessions begun; bytes of the
    // connections before this one.
    std::vector<double> view_delays;
    // The same for deeds sent before the first picture had come, whose view waits for it.
    std::vector<double> view_delays_unpictured;
    double view_gap_max = 0.0;
    long long sessions = 0, bytes_before = 0;
    long long bytes_in() const { return bytes_before + (cl ? cl->bytes_in : 0); }

    // What a message from the server does to the bot; the client's `message` calls it.
    void on_message(const Var& m);
    void on_closed(const std::string& why);
    // The deed the bot would send now: its name and arguments, or an empty name for a look (whose
    // place is the first argument) or for nothing at all.
    std::pair<std::string, Var> pick_deed();

private:
    static std::int64_t mono_ms();
    void begin_play();
    void take_seat(const std::string& sid);
    void send_deed(const std::string& f, const Var& args);

    const WorldMap& map_;
    Rng rng_;
    double next_deed_ = 0.0, next_ping_ = 0.0;
    bool timers_set_ = false;
    double now_ = 0.0;
    int lord_tries_ = 0;
    bool signing_up_ = false;     // the last log-in request was a sign-up
    double auth_again_at_ = -1.0; // when a refused sign-up or log-in is asked again; -1: none
    std::string tag_;
    bool played_ = false;
    std::map<long long, std::pair<std::int64_t, std::string>> waiting_;
    // Deeds sent whose view has not come yet: when, and whether the first picture had come then.
    std::map<long long, std::pair<std::int64_t, bool>> unsynced_;
    bool pictured_ = false;
    std::int64_t last_view_ms_ = -1;
};

} // namespace zz
