#pragma once
// The world server: one persistent online world for many human lords over WebSocket. It reads its
// settings, opens its log, loads or makes the world, listens, and then does all its work in one
// frame twenty times a second: the world's tick with its battles, the connections, the deeds and
// views, and the timers that save the world.
#include <QObject>
#include <QPointer>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/var.h"
#include "net/messages.h"
#include "net/proto.h"
#include "net/server_log.h"
#include "net/server_parts.h"
#include "net/server_settings.h"
#include "net/view_packing.h"

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class QTimer;

namespace zz {

class Game;
class Accounts;
class SaveWriter;

// One player connection. Times are milliseconds of the server's monotonic clock.
struct Conn {
    struct In {
        bool text = false;
        QByteArray bytes;
    };
    long long id = 0;
    QPointer<QTcpSocket> tcp;
    QPointer<QWebSocket> ws;
    std::string ip;
    bool via_proxy = false;
    std::int64_t born = 0;
    std::int64_t last_in = 0;
    std::int64_t deadline = 0;
    int state = msg::HANDSHAKE;
    bool alive = true;
    bool closing = false;
    std::int64_t close_at = 0;
    int close_code = 0;
    std::string os_name;
    Var account; // null before log-in
    std::string akey;
    std::string token;
    std::string human;
    bool entered = false;
    bool pictured = false;
    bool view_soon = false;
    long long sync_i = -1;
    std::string dkey;
    long long n_in = 0;
    bool busy = false;
    int tries = 0;
    double mb = 60.0, cb = 20.0, lb = 20.0;
    std::int64_t tb = 0;
    std::int64_t full_since = 0;
    std::int64_t view_t = 0;
    long long bin = 0, bout = 0;
    // Messages received and not yet read; more than the queue holds ends the connection.
    std::deque<In> inbox;
    bool overflow = false;
    std::string peer; // address and port of the TCP peer, to find the WebSocket made on it
    // Over its address's limit: it is kept only to be told "busy" once its WebSocket opens, and
    // counts apart from the address's connections.
    bool turned_away = false;
};

class Server : public QObject {
public:
    static constexpr int FPS = 20;
    static constexpr double MAX_DT = 5.0;
    static constexpr double STATUS_EVERY_S = 300.0;
    static constexpr double HEALTH_EVERY_S = 4.0;
    // A deed that makes or unmakes what a player's game keeps (a lord made, a move of house, a
    // retirement, an alliance or war between human lords) is saved this soon, at most once in it.
    static constexpr double SAVE_SOON_S = 10.0;
    // A save due is begun in a frame that has spent less than this so far, or once it has waited
    // SAVE_WAIT_S seconds of frame time for one.
    static constexpr double SAVE_ROOM_MS = 10.0;
    static constexpr double SAVE_WAIT_S = 2.0;
    static constexpr double IDLE_FIRST_S = 60.0;
    static constexpr double IDLE_EVERY_S = 86400.0;
    static constexpr const char* SAVE_FAILED = "the new file could not be written or read back (is the disk "
                                               "full?); world.dat and world.dat.bak are kept as they were";
    // Lord ids are set aside this many at a time in the world folder's file of the next free id
    // ("lords.next"), written before any of them is given: a world set back to an older file after
    // a crash never gives an id twice.
    static constexpr int ID_BLOCK = 16;
    static constexpr std::size_t MAX_CONNS = 1000;
    static constexpr int MAX_PER_IP = 8;
    // Most connections held that have not said "hello"; beyond it the oldest of them is closed.
    static constexpr std::size_t MAX_UNGREETED = 200;
    static constexpr int ACCEPT_PER_FRAME = 50;
    static constexpr std::int64_t HANDSHAKE_MS = 10000;
    static constexpr std::int64_t HELLO_MS = 20000;
    static constexpr std::int64_t LOGIN_MS = 20000;
    static constexpr int LOGIN_TRIES = 6;
    static constexpr int ASK_TRIES = 12;
    static constexpr std::int64_t IDLE_MS = 90000;
    static constexpr double MSG_RATE = 30.0, MSG_BURST = 60.0;
    static constexpr double CMD_RATE = 10.0, CMD_BURST = 20.0;
    static constexpr double LOOK_RATE = 10.0, LOOK_BURST = 20.0;
    static constexpr std::int64_t WS_IN_BUF = 32768;
    static constexpr std::size_t WS_IN_PACKETS = 64;
    static constexpr std::int64_t OUT_CAP = 2 * 1024 * 1024;
    static constexpr std::int64_t OUT_SLOW_MS = 30000;
    static constexpr std::int64_t CLOSE_MS = 3000;
    static constexpr std::int64_t KICK_MS = 400;
    static constexpr std::size_t SHARED_FRAMES = 80;
    static constexpr std::size_t MAX_ARGS = 16;
    static constexpr std::int64_t VIEW_EVERY_MS = 250;
    static constexpr int VIEW_FRAMES = 3;
    static constexpr double VIEW_BUDGET_MS = 35.0;
    // The work of one frame is kept to this, so that a frame ends within its 50 ms: the view pass
    // starts no view once the frame has spent it, beyond the one view owed after a deed that every
    // pass serves.
    static constexpr double FRAME_AIM_MS = 40.0;
    // First pictures are given in the frames between view passes, up to this many a frame while the
    // frame has spent less than HELLO_ROOM_MS: a newcomer's first picture is the dearest single view.
    static constexpr int HELLOS_PER_FRAME = 3;
    static constexpr double HELLO_ROOM_MS = 25.0;
    // Lords made in one frame: one always, more while the frame has spent less than LORD_ROOM_MS,
    // up to LORDS_PER_FRAME; a connection's "lord" beyond them waits for the next frame.
    static constexpr int LORDS_PER_FRAME = 4;
    static constexpr double LORD_ROOM_MS = 20.0;
    // The share of a pass that regular views may take, and the age from which a player's view is
    // late and served before them, up to the whole budget.
    static constexpr double VIEW_SHARE_MS = 10.0;
    static constexpr std::int64_t VIEW_LATE_MS = 1000;
    // Threads that pack the frames of the view pass beside its frame thread.
    static constexpr unsigned PACK_THREADS = 2;
    static constexpr int LISTEN_BACKLOG = 4096;
    static constexpr std::int64_t STOP_MS = 600;
    // The administration port.
    static constexpr std::size_t ADMIN_HELD = 8;
    static constexpr qint64 ADMIN_LINE_MAX = 65536;
    static constexpr std::int64_t ADMIN_READ_MS = 5000;
    static constexpr std::size_t ANNOUNCE_MAX = 500;
    // The deeds port for games in a browser.
    static constexpr std::size_t DEED_CONNS = 64;
    static constexpr qsizetype DEED_LINE_MAX = 24000;
    static constexpr std::int64_t DEED_READ_MS = 3000;
    static constexpr std::int64_t DEED_WAIT_MS = 2000;
    // The world settings the administration port shows and changes, in the order it shows them.
    static constexpr std::array<std::string_view, 14> WORLD_KEYS{
        "name", "max_humans", "pvp",       "newcomer_peace", "war_notice", "seat_shield", "idle_days",
        "motd", "lords_cap",  "move_wait", "chat",           "aid_stay",   "aid_max",     "min_age"};
    static constexpr std::array<std::string_view, 3> CHAT_MODES{"all", "allies", "off"};

    // Exit statuses: a port that cannot listen (or a setting that forbids starting), and a world
    // file that exists but cannot be read.
    static constexpr int EXIT_LISTEN = 2;
    static constexpr int EXIT_WORLD = 3;

    // The packaged data folder (with data/regions.json) and the per-user data folder.
    Server(std::filesystem::path packaged, std::filesystem::path user_dir, QObject* parent = nullptr);
    ~Server() override;

    // Runs the start sequence: -1 when the server runs on, else the exit status to end with.
    int start(const std::map<std::string, std::string>& args);
    // One frame; the frame timer calls it twenty times a second.
    void frame();
    // Milliseconds until the frame timer next fires (0 when it is due or stopped).
    int frame_due_ms() const;
    // Whether the server has stopped and the process is to end.
    bool stopped() const { return stopped_; }
    // Saves the world and waits for the file to be written: whether it was. The timed saves and
    // those asked for soon are written on a thread of their own and logged once written.
    bool save(const std::string& reason);
    // Asks for a save within SAVE_SOON_S seconds of frame time (the reason goes into its log line).
    void save_soon(const std::string& reason);
    // Kicks everyone, saves and stops after 600 ms of polling; whether the save succeeded.
    bool shutdown(const std::string& reason);
    bool retire(const std::string& h, const std::string& reason);
    Var status() const;

    // What the frame work costs, for the benchmarks: the world's tick alone, the connections alone.
    void tick_world(double dt);
    void poll_net();

    Game& game() { return *g_; }
    ServerViews& views() { return *views_; }
    const ServerSettings& settings() const { return cfg_; }
    std::uint16_t port() const;
    const std::vector<std::unique_ptr<Conn>>& conns() const { return conns_; }
    double last_save_ms() const { return save_ms_; }
    // The monotonic clock in milliseconds, from the server's start.
    std::int64_t now_ms() const;
    void log(std::string_view kind, std::string_view text) { log_.line(kind, text); }

    static std::string ip_key_of(const std::string& addr);
    // Whether a given secret is the kept one, in a time that does not depend on where they differ;
    // an empty kept secret matches nothing.
    static bool secret_matches(const std::string& given, const std::string& kept);
    // The answer to one line of the administration port.
    Var admin_answer(const std::string& line);
    std::uint16_t admin_port() const;
    std::uint16_t deeds_port() const;
    // The process's resident and static memory in MiB, and of the resident the heap in use.
    static long long resident_mb();
    static long long heap_mb();
    static long long static_mb();

private:
    // Start-up.
    int load_or_make_world();
    // The world settings the loaded file lacked, now at their defaults.
    std::vector<std::string> fill_world_defaults(const std::filesystem::path& loaded);
    bool listen_players();
    // Takes the next free lord id from the file of ids set aside, and sets a block more aside
    // (written before any is given) once those are given: false when that file cannot be written.
    void read_ids_set_aside();
    bool set_id_aside();
    bool set_ids_given(long long next);
    // Connections.
    void accept();
    void poll_conns();
    void poll_one(Conn& c, std::int64_t now);
    void read(Conn& c);
    void send(Conn& c, const Var& m);
    // A frame already made, sent as `send` sends a message's.
    void send_frame(Conn& c, const QByteArray& frame);
    void drop(Conn& c, const msg::Kick& k);
    void drop(Conn& c, std::string_view why, std::string_view text);
    void drop_log(Conn& c, const std::string& what, const msg::Kick& k);
    bool count_try(Conn& c);
    void leave(Conn& c, const std::string& reason);
    void remove(Conn& c);
    void refill(Conn& c, std::int64_t now);
    void on_ws_open();
    void move_key(Conn& c, const std::string& key);
    // A connection refused for too many from one address: the first of an address is logged at
    // once, the rest counted and logged once a period with their number.
    void refused_address(const std::string& key);
    void log_refused_addresses(std::int64_t now);
    // Messages.
    void dispatch(Conn& c, const Var& m);
    void on_hello(Conn& c, const Var& m);
    void on_account_request(Conn& c, const std::string& t, const Var& m);
    // The requests that go to the account service, and making a lord.
    Conn* conn_of(long long id);
    // Whether a new lord would find no seat: the world holds its most lords, or no free village.
    bool world_full();
    void account_request(Conn& c, const std::string& t, const Var& m);
    void on_auth(Conn& c, const std::string& t, const Var& m);
    void auth_answer(long long id, const std::string& kind, const Var& a);
    void refuse_auth(Conn& c, const std::string& kind, std::string_view code, std::string_view text);
    void on_reset(Conn& c, const std::string& step, const Var& m);
    void reset_answer(long long id, const std::string& step, const Var& a);
    void on_email(Conn& c, const Var& m);
    void on_password(Conn& c, const Var& m);
    void on_delete(Conn& c, const Var& m);
    void on_logout(Conn& c);
    void on_lord(Conn& c, const Var& m);
    // Tells the account service the world's lord of an account (empty: none), asking again until
    // it takes it; its refusals are logged.
    void tell_lord(const Var& account, const std::string& akey, const std::string& h, bool at_login);
    void ask_health();
    void retire_idle();
    void on_cmd(Conn& c, const Var& m);
    // Runs a "cmd" of the connection and gives its "res" answer (the WebSocket's and the deeds port's).
    Var deed_answer(Conn& c, const Var& m);
    void on_look(Conn& c, const Var& m);
    void enter(Conn& c);
    Var hello_answer() const;
    // Views.
    void views_pass();
    // Makes one player's view and puts it among the pass's outgoing views (sent by send_outgoing).
    void send_view(Conn& c);
    // First pictures while the frame has room for them; whether any was given.
    bool first_picture();
    // The administration port.
    struct AdminReq {
        QPointer<QTcpSocket> s;
        QByteArray got;
        std::int64_t born = 0;
    };
    struct DeedReq {
        QPointer<QTcpSocket> s;
        QByteArray got;
        std::int64_t born = 0;
        bool read = false;
        Var msg;
        long long conn = 0;
        long long n = 0;
    };
    void listen_deeds();
    void poll_deeds();
    // The line's refusal ("!bad" or "!key"), or "" once the deed is kept in the request.
    std::string read_deed_line(DeedReq& r, const QByteArray& raw);
    // A new deed key for a connection that has just logged in ("" while the deeds port is closed).
    std::string new_deed_key(Conn& c);
    // A finished request's stream, freed once it has closed.
    void let_go(QTcpSocket* s);
    bool listen_admin();
    void poll_admin();
    Var admin_cmd(const std::string& cmd, const Var& req);
    Var admin_set(const Var& req);
    // Timers.
    void timers(double dt);
    void status_line();
    // The world's bytes are made on the frame loop and written on a thread of their own, which
    // takes them in pieces as they are made: false (and the failure logged) when no write began.
    bool begin_save(const std::string& reason);
    // The outcome of the write under way, once it is done (waited for when asked), logged and noted.
    void finish_save(bool wait);
    void saved(bool ok, const std::string& reason, std::string soon);
    bool saving() const { return !saving_why_.empty(); }

    std::filesystem::path packaged_;
    std::filesystem::path user_dir_;
    std::map<std::string, std::string> args_;
    ServerSettings cfg_;
    ServerLog log_;
    std::unique_ptr<Game> g_;
    std::unique_ptr<ServerGate> gate_;
    std::unique_ptr<ServerViews> views_;
    std::unique_ptr<Accounts> accounts_;
    // Connections that entered and wait for their first picture, in the order they entered.
    std::deque<long long> hello_q_;
    std::int64_t idle_ms_ = IDLE_MS; // shorter only in a test run
    std::filesystem::path world_file_;
    std::filesystem::path ids_file_;
    long long ids_aside_ = 0; // lord numbers below this may have been given

    QTcpServer* tcp_ = nullptr;
    QTcpServer* admin_ = nullptr;
    std::vector<AdminReq> admin_q_;
    QTcpServer* dport_ = nullptr;
    std::vector<DeedReq> deed_q_;
    std::unordered_map<std::string, long long> deed_keys_; // deed key to connection id
    QWebSocketServer* wss_ = nullptr;
    QTimer* timer_ = nullptr;
    std::chrono::steady_clock::time_point t0_;
    std::vector<std::unique_ptr<Conn>> conns_;
    std::unordered_map<std::string, int> per_ip_;
    std::unordered_map<std::string, int> turned_; // connections kept to be told "busy", by address
    // Refusals of each address since its last line, and when the period of those lines began.
    static constexpr std::int64_t REFUSED_LOG_MS = 10000;
    std::unordered_map<std::string, long long> refused_n_;
    std::int64_t refused_since_ = 0;
    std::unordered_map<std::string, Conn*> by_peer_;
    std::unordered_map<std::string, std::string> lord_of_account_;
    std::deque<std::pair<std::string, QByteArray>> shared_;
    long long next_id_ = 1;

    // Timers (frame seconds) and the stop.
    double since_save_ = 0, since_status_ = 0, since_health_ = 0, since_idle_ = 0, since_changed_ = 0;
    double since_any_save_ = 0;
    double save_wait_ = 0; // frame seconds a save has been due
    std::string soon_why_; // what asked for a save soon; empty for nothing
    bool fresh_world_ = false;
    double save_every_ = 60.0, health_every_ = HEALTH_EVERY_S, idle_first_ = IDLE_FIRST_S;
    bool idle_armed_first_ = true;
    std::int64_t stop_at_ = -1;
    bool stopped_ = false;
    std::int64_t last_frame_ = -1;
    // Saves.
    double last_save_unix_ = 0.0;
    double save_ms_ = 0.0;
    bool save_ok_ = true;
    // The write under way: its reason (empty for none), what it answers of a save asked for soon,
    // and when it began and ended (the end set by its thread).
    std::unique_ptr<SaveWriter> saver_;
    std::string saving_why_, saving_soon_;
    std::chrono::steady_clock::time_point save_began_, save_ended_;
    // Service state.
    bool accounts_up_ = false;
    bool signup_open_ = true;
    bool mail_ok_ = false;
    // Statistics.
    std::deque<double> work_ms_, gaps_ms_;
    double worst_ms_ = 0.0, avg_world_ = 0.0, avg_net_ = 0.0, avg_views_ = 0.0;
    // The work time of every frame of the present window of FRAME_WINDOW_MS, and the figures of the
    // last window closed: mean, median, 99th percentile and worst.
    static constexpr std::int64_t FRAME_WINDOW_MS = 10000;
    std::vector<double> win_ms_, win_cpu_;
    std::int64_t win_start_ = -1;
    struct FrameFigures {
        double mean = 0.0, p50 = 0.0, p99 = 0.0, max = 0.0;
        double cpu_p50 = 0.0, cpu_p99 = 0.0, cpu_max = 0.0;
        std::size_t frames = 0;
    } win_;
    long long win_n_ = 0; // windows closed
    // What the parts of one frame took and what it did, so that a long frame tells what the
    // server was doing in it: kept for the longest frame of the present window, of the last one
    // closed and of the server's life.
    struct FrameTrace {
        double ms = 0.0;
        double cpu = 0.0; // of it, the time the frame thread ran (the rest it waited for the CPU or the disk)
        std::int64_t at_ms = 0; // when the frame began
        double world = 0.0, accounts = 0.0, conns = 0.0, deeds = 0.0, hello = 0.0, refresh = 0.0, views = 0.0,
               admin = 0.0, timers = 0.0, save = 0.0;
        int msgs = 0, lords = 0, hellos = 0, views_n = 0, saves = 0;
        Var to_var() const;
    };
    FrameTrace cur_, win_long_, last_long_, longest_;
    void note_frame(std::int64_t now, double work);
    // When the present frame began, for the parts that keep to the frame's time.
    std::chrono::steady_clock::time_point frame_t0_{};
    double frame_spent_ms() const;
    long long bytes_in_ = 0, bytes_out_ = 0, msgs_in_ = 0, msgs_out_ = 0, logins_ = 0, refusals_ = 0,
              drops_ = 0, deeds_ = 0;
    double deed_ms_total_ = 0.0, deed_ms_worst_ = 0.0;
    long long hello_n_ = 0; // first pictures given, and what they cost
    double hello_ms_total_ = 0.0, hello_ms_worst_ = 0.0;
    long long tick_n_ = 0, view_gap_n_ = 0; // views sent, and what they cost
    double tick_ms_total_ = 0.0, tick_ms_worst_ = 0.0, view_gap_total_ = 0.0, avg_refresh_ = 0.0;
    // The view pass.
    long long view_frames_ = 0;
    std::size_t rr_ = 0;
    std::size_t owe_rr_ = 0; // where the views owed after deeds go on in the next pass
    // The views of a pass as they are made, with the "sync" that follows a view owed after a deed:
    // their frames are packed on the packer's threads while the next views are made, and all are
    // sent in order at the end of the pass.
    struct Outgoing {
        Conn* c = nullptr;
        std::vector<std::vector<std::uint8_t>> frames;
        long long sync = -1;
    };
    std::deque<Outgoing> outgoing_;
    std::unique_ptr<FramePacker> packer_;
    void send_outgoing();
};

} // namespace zz
