/*
 * Runs the world server as one loop on a Qt timer. start reads the settings, loads or makes the
 * world, opens the listeners and arms the timer; from then on frame advances the world, serves
 * connections, accounts, deeds, views and administration in a fixed order, and ends with the timed
 * jobs. A save is packed inside the frame and written outside it, with begin_save, finish_save and
 * saved handing the outcome along. Lord ids are reserved in a small file of their own, so a crash
 * between saves does not give one out twice. shutdown saves and sets stop_at_, after which frame
 * only polls connections until that time has come.
 */
#include "net/server.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <numeric>
#include <tuple>

#include "core/defs.h"
#include "core/game.h"
#include "core/log.h"
#include "core/pack_reader.h"
#include "core/packed_file.h"
#include "core/safe_parse.h"
#include "core/save_writer.h"
#include "core/world_file.h"
#include "net/accounts.h"
#include "net/gate.h"
#include "net/ip_key.h"
#include "net/stand_ins.h"
#include "net/views.h"
#include "sim/phrase_book.h"

namespace zz {

namespace fs = std::filesystem;

namespace {

// Wall-clock time, for stamps that must mean something after a restart; durations in this code use
// the steady clock, which does not jump when the system time is set.
double unix_now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Why a listener could not open, in words.
std::string listen_why(const QTcpServer* s) {
    if (!s) return "the address is not an IP address";
    if (s->serverError() == QAbstractSocket::AddressInUseError)
        return "the port is in use (is another server running?)";
    if (s->serverError() == QAbstractSocket::SocketAccessError)
        return "this user may not listen on that port";
    if (s->serverError() == QAbstractSocket::SocketAddressNotAvailableError)
        return "that address is not one of this machine's";
    const std::string e = s->errorString().toStdString();
    return e.empty() ? "the address is not an IP address" : e;
}

// Arguments go to snprintf unchecked by type, so a std::string must be passed as c_str() and a
// number cast to what its format names. Text beyond 1023 bytes is cut.
std::string fmt(const char* f, auto... a) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}

// The time the calling thread has run, in milliseconds.
double thread_cpu_ms() {
    // Set beside the wall time of a frame, this shows whether a slow frame was computing or merely
    // waiting for the processor or the disk.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double file_mtime_unix(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    // A file whose time cannot be read counts as saved just now.
    if (ec) return unix_now();
    const auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::duration<double>(sys.time_since_epoch()).count();
}

} // namespace

Server::Server(fs::path packaged, fs::path user_dir, QObject* parent)
    : QObject(parent), packaged_(std::move(packaged)), user_dir_(std::move(user_dir)),
      t0_(std::chrono::steady_clock::now()) {}

// The write under way uses this object's members, and the log sink holds its pointer, so both must
// be finished with before the members go.
Server::~Server() {
    finish_save(true);
    set_log_sink({});
    for (auto& c : conns_)
        if (c->ws) c->ws->abort();
}

// Milliseconds since t0_, which start sets anew; values taken before start do not compare with
// later ones.
std::int64_t Server::now_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0_)
        .count();
}

// The port really bound, which differs from the one asked for when that was 0 and the system
// chose; 0 before the listener exists.
std::uint16_t Server::port() const {
    return tcp_ ? tcp_->serverPort() : 0;
}

std::uint16_t Server::admin_port() const {
    return admin_ ? admin_->serverPort() : 0;
}

std::string Server::ip_key_of(const std::string& addr) {
    return ip_key(addr);
}

// Gives -1 when the server is running, else the exit code for the process. The steps depend on
// their order: settings before the log is opened, the world before the gate and views that refer
// to it, and the listeners before a new world is first written.
int Server::start(const std::map<std::string, std::string>& args) {
    // 1.
    args_ = args;
    const auto arg = [&](const char* k) { return args_.count(k) != 0; };
    log_.set_quiet(arg("quiet"));
    t0_ = std::chrono::steady_clock::now();
    // 2 and 3: the frame is this object's timer; the server process has no window, sound or music.
    // 4.
    if (arg("cfg")) {
        const std::string why = read_settings_file(args_.at("cfg"), cfg_);
        // Only a settings file that cannot be read is forgiven, leaving the defaults; any other
        // complaint stops the start, so a mistake in the file is not passed over.
        if (why == "unreadable") {
            std::printf("server: cannot read the settings file; using the defaults\n");
            std::fflush(stdout);
        } else if (!why.empty()) {
            log_.line("ERROR", why);
            return EXIT_LISTEN;
        }
    }
    // Applied after the file, so an argument on the command line overrides the file's value.
    if (const std::string why = apply_server_args(args_, cfg_); !why.empty()) {
        log_.line("ERROR", why);
        return EXIT_LISTEN;
    }
    // The numbers of the command line that are not settings, checked as the settings are.
    double test_idle_ms = double(IDLE_MS);
    // Each row holds an argument, its lowest and highest value and where it goes. test_idle_ms may
    // only shorten the idle time, since its upper bound is IDLE_MS itself, and it takes effect
    // further down only with test_hooks.
    for (const auto& [key, lo, hi, to] :
         {std::tuple{"idle_first", 0.0, 86400.0, &idle_first_},
          std::tuple{"test_idle_ms", 100.0, double(IDLE_MS), &test_idle_ms}}) {
        if (!arg(key)) continue;
        if (const std::string why = read_number(key, args_.at(key), lo, hi, false, *to); !why.empty()) {
            log_.line("ERROR", "--" + why);
            return EXIT_LISTEN;
        }
    }
    if (cfg_.data.empty()) cfg_.data = (user_dir_ / "server").string();
    // 5.
    log_.open(cfg_.logs);
    // Lines logged by the rest of the program reach the server's log through this, with the kind
    // put in capitals to match the lines written here. The sink captures this, so the destructor
    // takes it away again.
    set_log_sink([this](std::string_view kind, std::string_view text) {
        std::string k(kind);
        std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        log_.line(k, text);
    });
    // 6.
    log_.line("START", fmt("St Corvellan's Zizuze world server, game %s, protocol %d, engine %s",
                           std::string(Defs::VERSION).c_str(), Proto::PROTO, qVersion()));
    // 7.
    if (cfg_.internal.empty())
        log_.line("WARN", "no [secrets] internal in the settings: the admin port will refuse everything");
    // A listener that others can reach speaks only wss.
    if (const std::string why = listen_refusal(cfg_); !why.empty()) {
        log_.line("ERROR", why);
        return EXIT_LISTEN;
    }
    // 9 comes before 8: the stand-ins work on the world.
    Phrases::set_root(packaged_.string());
    GameSetup setup;
    setup.data_dir = packaged_;
    g_ = std::make_unique<Game>(setup);
    // A code of -1 means the world is ready; 0 or above is an exit code to pass on.
    if (const int code = load_or_make_world(); code >= 0) return code;
    // 8. The real gate and views, unless a test run asks for the stand-ins.
    if (arg("stand_ins")) {
        gate_ = std::make_unique<StandInGate>(*g_);
        views_ = std::make_unique<StandInViews>(*g_);
        log_.line("WARN", "running the stand-in gate and views, as the argument stand_ins asks");
    } else {
        gate_ = std::make_unique<Gate>(*g_);
        views_ = std::make_unique<Views>(*g_);
    }
    // 10 and 11. The account service's client; sign-up follows the setting and the service.
    signup_open_ = cfg_.signup_open;
    accounts_ = std::make_unique<Accounts>();
    accounts_->setup(int(cfg_.accounts_port), cfg_.accounts_secret);
    if (arg("test_hooks")) {
        // The test commands of the administration port answer only on this machine's own address;
        // the log-in is the account service's as in every other run.
        if (!is_loopback_address(cfg_.bind)) {
            log_.line("ERROR", "test_hooks on " + cfg_.bind + ", which is not the loopback: not starting");
            return EXIT_LISTEN;
        }
        log_.line("WARN", "test_hooks: the administration port takes the test commands (for tests only)");
        // The shortened idle time is taken over only here, after the loopback check, so the
        // argument alone changes nothing in an ordinary run.
        idle_ms_ = std::int64_t(test_idle_ms);
    }
    if (cfg_.accounts_secret.empty()) {
        // The service refuses every request without the shared secret: there is no world to run.
        log_.line("ERROR", "no [secrets] accounts in the settings: the account service would refuse every "
                           "request; not starting");
        return EXIT_LISTEN;
    }
    // 12. The stand-in views pass the world's news on as they happen.
    g_->world_news.connect([this](const ChronEntry& e) {
        // Only views that say they send news get it this way; with others this handler does
        // nothing.
        if (!views_ || !views_->sends_news()) return;
        // Built once and shared by the messages to all receivers, which are the connections logged
        // in and not already closing.
        const Var entry{{"t", e.t}, {"text", e.text}, {"kind", e.kind}, {"r", e.r}};
        for (auto& c : conns_)
            if (c->state == msg::LOGGED_IN && !c->closing) send(*c, Var{{"t", "news"}, {"e", entry}});
    });
    // 13.
    if (!listen_players()) {
        log_.line("ERROR", fmt("cannot listen for players on %s:%d: %s", cfg_.bind.c_str(), int(cfg_.port),
                               listen_why(tcp_).c_str()));
        return EXIT_LISTEN;
    }
    // 14.
    if (!listen_admin()) {
        log_.line("ERROR", fmt("cannot listen for the administration port on 127.0.0.1:%d: %s",
                               int(cfg_.admin_port), listen_why(admin_).c_str()));
        return EXIT_LISTEN;
    }
    // A new world is written only once the server can run it.
    if (fresh_world_) save("new");
    // 15.
    if (cfg_.deeds_port > 0) listen_deeds();
    // 16.
    save_every_ = std::max(6.0, cfg_.save_minutes * 60.0);
    health_every_ = cfg_.health_every;
    // Starting the count at its full period makes the first frame ask for the account service's
    // health instead of waiting a whole period.
    since_health_ = health_every_;
    // 17.
    log_.line("LISTEN",
              fmt("players on %s:%d, admin on 127.0.0.1:%d, accounts at 127.0.0.1:%d%s", cfg_.bind.c_str(),
                  int(port()), int(admin_port()), int(cfg_.accounts_port),
                  cfg_.domain.empty()
                      ? ""
                      : (" (behind the web server for " + ServerLog::outside(cfg_.domain) + ")").c_str()));
    timer_ = new QTimer(this);
    // Qt's default timer may be off by some five percent of the interval; the precise one keeps
    // the frame rate steady.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { frame(); });
    timer_->start(1000 / FPS);
    return -1;
}

// Opens the players' port, with TLS when both a certificate and a key are named and plain
// otherwise. False means nothing is listening, and start gives up.
bool Server::listen_players() {
    const bool secure = !cfg_.cert.empty() && !cfg_.key.empty();
    if (secure) {
        auto* ssl = new QSslServer(this);
        QFile cf(QString::fromStdString(cfg_.cert)), kf(QString::fromStdString(cfg_.key));
        if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly)) {
            log_.line("ERROR", "cannot read the certificate or key named in [net]");
            return false;
        }
        const auto chain = QSslCertificate::fromData(cf.readAll(), QSsl::Pem);
        const QByteArray pem = kf.readAll();
        // QSslKey has to be told the algorithm, and a PEM file may hold either kind, so RSA is
        // tried first and an elliptic-curve key second.
        QSslKey use(pem, QSsl::Rsa, QSsl::Pem);
        if (use.isNull()) use = QSslKey(pem, QSsl::Ec, QSsl::Pem);
        if (chain.isEmpty() || use.isNull()) {
            log_.line("ERROR", "the certificate or key named in [net] is not a PEM certificate and key");
            return false;
        }
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificateChain(chain);
        conf.setPrivateKey(use);
        // Players show no certificate of their own, so none is asked of them.
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setSslConfiguration(conf);
        ssl->setHandshakeTimeout(int(HANDSHAKE_MS));
        tcp_ = ssl;
    } else {
        tcp_ = new QTcpServer(this);
    }
    // Qt takes the backlog size into account only when listen is called, so it has to be set
    // before that.
    tcp_->setListenBacklogSize(LISTEN_BACKLOG);
    // Accepting waits for the frame: up to 50 a frame, as many as the backlog holds in between.
    tcp_->setMaxPendingConnections(LISTEN_BACKLOG);
    // NonSecureMode even for wss: the TLS is handled by the QSslServer above, and this object does
    // only the WebSocket handshake. It is not told to listen itself.
    wss_ = new QWebSocketServer(QStringLiteral("zizuze"), QWebSocketServer::NonSecureMode, this);
    wss_->setHandshakeTimeout(std::chrono::milliseconds(HANDSHAKE_MS));
    wss_->setMaxPendingConnections(int(MAX_CONNS) + ACCEPT_PER_FRAME);
    connect(wss_, &QWebSocketServer::newConnection, this, [this] { on_ws_open(); });
    const QHostAddress addr = cfg_.bind == "localhost" ? QHostAddress(QHostAddress::LocalHost)
                                                       : QHostAddress(QString::fromStdString(cfg_.bind));
    if (addr.isNull()) return false;
    return tcp_->listen(addr, quint16(cfg_.port));
}

// Tries the world file, then its .bak, and makes a new world only if neither exists. Whichever was
// read, later saves go to world.dat. Returns -1 to go on, or the exit code.
int Server::load_or_make_world() {
    Game& g = *g_;
    // 1.
    const fs::path folder = fs::path(cfg_.data) / "world";
    std::error_code ec;
    fs::create_directories(folder, ec);
    world_file_ = folder / "world.dat";
    // 2.
    bool any = false, loaded = false;
    fs::path from;
    for (const fs::path& p : {world_file_, fs::path(world_file_.string() + ".bak")}) {
        if (!fs::exists(p, ec)) continue;
        any = true;
        const auto t = std::chrono::steady_clock::now();
        if (g.world_load(p)) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t);
            // The file's own time, not the present, so the age of the last save is right after a
            // restart.
            last_save_unix_ = file_mtime_unix(p);
            log_.line("WORLD", fmt("loaded %s in %d ms: %d humans, clock %.0f", p.filename().c_str(),
                                   int(ms.count()), int(g.PX.size()), g.clock));
            loaded = true;
            from = p;
            break;
        }
        // Not fatal yet: the loop goes on to the backup, and only when that fails as well does the
        // check below stop the start.
        log_.line("ERROR", fmt("the world file %s could not be read", p.filename().c_str()));
    }
    // 3.
    if (!loaded && any) {
        // Going on would make a fresh world, and its first save would take the place of a file
        // that might still be rescued.
        log_.line("ERROR",
                  "there is a world file but it cannot be read; not starting (move it away to begin a new "
                  "world)");
        return EXIT_WORLD;
    }
    // 4.
    if (!loaded) {
        const auto t = std::chrono::steady_clock::now();
        // The settings are in hours and the world counts in seconds, so a notice of 2 hours
        // becomes 7200. Negative values are raised to 0, and the number of lords to at least 1.
        Var opts{{"name", cfg_.name},
                 {"max_humans", std::max<long long>(1, cfg_.max_accounts)},
                 {"pvp", cfg_.pvp},
                 {"newcomer_peace", std::max(0.0, cfg_.newcomer_peace_hours * 3600.0)},
                 {"war_notice", std::max(0.0, cfg_.war_notice_hours * 3600.0)},
                 {"seat_shield", std::max(0.0, cfg_.seat_shield_hours * 3600.0)},
                 {"idle_days", std::max<long long>(0, cfg_.idle_days)}};
        // Passed on only when positive; at 0 the option is left out and world_new decides.
        if (cfg_.lords_cap_hours > 0) opts["lords_cap"] = cfg_.lords_cap_hours * 3600.0;
        if (const std::string why = g.world_new(opts); !why.empty()) {
            log_.line("ERROR", "a new world could not be made: " + why);
            return EXIT_WORLD;
        }
        g.world.motd = cfg_.motd;
        g.world.min_age = int(std::clamp<long long>(cfg_.min_age, 0, 21));
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t);
        log_.line("WORLD", fmt("a new world \"%s\" made in %d ms", ServerLog::outside(cfg_.name).c_str(),
                               int(ms.count())));
        g.self_tick = false;
        g.running = true;
        // Only noted here: start writes the world after both listeners are open, so a failed start
        // leaves no new world file behind.
        fresh_world_ = true;
    }
    // 5.
    if (const auto added = fill_world_defaults(from); !added.empty()) {
        std::string keys;
        for (const auto& k : added)
            keys += (keys.empty() ? "" : ", ") + k;
        log_.line("WORLD", "rules new to this world set to their defaults: " + keys);
    }
    // 6.
    g.self_tick = false;
    g.running = true;
    g.see_as("");
    // A map with too few free villages seats fewer lords than the world would take; "hello" tells
    // the smaller number and the sign-ups beyond it are told the world is full.
    if (const int most = g.world.max_humans > 0 ? g.world.max_humans : 2000; g.seats_offered() < most)
        log_.line("WARN",
                  fmt("the map has %d free villages for new lords and %d lords are seated: the world can "
                      "hold %d lords, not the %d of max_humans",
                      g.free_seats(), int(g.humans_active().size()), g.seats_offered(), most));
    // Has to follow the loading, since it compares the ids set aside with the world's next_h and
    // may raise it.
    read_ids_set_aside();
    // 7.
    for (const auto& [h, l] : g.PX)
        if (!l->P.account.empty()) lord_of_account_[l->P.account] = h;
    return -1;
}

// Without the file, next_h stands as loaded. A file that cannot be read is reported but does not
// stop the start.
void Server::read_ids_set_aside() {
    Game& g = *g_;
    ids_file_ = world_file_.parent_path() / "lords.next";
    std::error_code ec;
    if (!fs::exists(ids_file_, ec)) return;
    const auto bytes = read_file(ids_file_, 64);
    long long n = 0;
    const char* b = bytes ? reinterpret_cast<const char*>(bytes->data()) : nullptr;
    // Reading stops at the first byte that is no digit, so the line end written by set_ids_given
    // does no harm: "57" and a line end give 57.
    const auto r = b ? std::from_chars(b, b + bytes->size(), n)
                     : std::from_chars_result{nullptr, std::errc::invalid_argument};
    if (r.ec != std::errc() || n < 1 || n > INT_MAX) {
        log_.line("ERROR", "the file of lord ids set aside (" + ids_file_.filename().string() +
                               ") cannot be read; lord ids go on from the world file's");
        return;
    }
    ids_aside_ = n;
    // The world file is older than the last lords made (a crash after they were): their ids are
    // not given again.
    if (n > g.world.next_h) {
        log_.line("WORLD", fmt("lord ids go on from h%lld: those from h%d were set aside for lords after the "
                               "world file was saved",
                               n, g.world.next_h));
        // If the world file says 12 and the ids file 44, the next lord is h44. Ids 12 to 43 are
        // skipped, given or not, because the world file cannot tell which were used.
        g.world.next_h = int(n);
    }
}

// Writes the first id not set aside. ids_aside_ changes only after the write succeeds, so the
// bound in memory does not run ahead of the one on disk.
bool Server::set_ids_given(long long next) {
    const std::string text = std::to_string(next) + "\n";
    if (!write_file_safely(ids_file_,
                           std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
        return false;
    ids_aside_ = next;
    return true;
}

// To be called before a lord is made; false means none may be. With next_h and ids_aside_ both at
// 40, it writes 40 + ID_BLOCK, and the lords from h40 up to that number need no further write.
bool Server::set_id_aside() {
    Game& g = *g_;
    if (g.world.next_h < ids_aside_) return true;
    if (!set_ids_given(std::min<long long>(INT_MAX, (long long)g.world.next_h + ID_BLOCK))) {
        log_.line("ERROR", "the file of lord ids set aside (" + ids_file_.string() +
                               ") could not be written: no lord is made until it can be (is the disk full?)");
        return false;
    }
    return true;
}

// Compares the keys in the file's "world" record with the keys this program knows. The file is
// read a second time, because once loaded, a default looks the same as a stored value. The result
// is for the log, except for idle_days, which is also set from the settings here.
std::vector<std::string> Server::fill_world_defaults(const fs::path& loaded) {
    // The world takes every setting its file lacks at the setting's default as it is read; which
    // those were is told by the keys the file's world record holds.
    Game& g = *g_;
    std::vector<std::string> added;
    if (loaded.empty()) return added;
    const auto bytes = read_file(loaded, std::size_t(1) << 30);
    const auto raw = bytes ? zstd_unpack(*bytes, std::size_t(768) << 20) : std::nullopt;
    // A file that cannot be unpacked or checked merely gives an empty list; the world itself is
    // already loaded by then.
    if (!raw) return added;
    ParseLimits lim;
    lim.max_total = std::size_t(1) << 30;
    lim.max_items = std::size_t(1) << 26;
    std::vector<TopEntry> top;
    if (!check_msgpack(*raw, lim, nullptr, top)) return added;
    const auto world =
        std::find_if(top.begin(), top.end(), [](const TopEntry& e) { return e.key == "world"; });
    std::vector<std::string> have;
    if (world != top.end()) {
        // The check above gave the position of the "world" entry, so reading starts there and the
        // rest of the file is not built into values.
        PackReader r(*raw, world->at);
        const PackItem head = r.next();
        for (std::size_t k = 0; head.kind == PackItem::Map && k < head.n && !r.bad(); ++k) {
            // Key and value alternate, so the value has to be skipped for the next read to land on
            // a key.
            have.emplace_back(r.key());
            r.skip();
        }
    }
    // If the file has no "world" record, have is empty and every key asked about counts as new.
    const auto lacks = [&](std::string_view key) {
        if (std::find(have.begin(), have.end(), key) == have.end()) added.emplace_back(key);
    };
    for (const auto& d : WORLD_DEFAULTS)
        lacks(d.key);
    for (const char* k : {"notices", "crowned", "next_mail", "motd", "name", "next_h", "min_age"})
        lacks(k);
    // A world without its own idle days takes the setting's.
    if (std::find(added.begin(), added.end(), "idle_days") != added.end())
        g.world.idle_days = int(std::max<long long>(0, cfg_.idle_days));
    return added;
}

// The flags are set again in each frame in case something has changed them. After the game has
// run, see_as("") drops whatever lord's view was left in force, so the steps that follow start
// from none.
void Server::tick_world(double dt) {
    Game& g = *g_;
    // 1.
    g.self_tick = false;
    g.running = true;
    // 2.
    g.advance(std::min(dt, MAX_DT) * g.pace);
    // 3.
    g._resolve_pending_battles();
    // 4.
    g.see_as("");
    // 5.
    since_changed_ += dt;
    // Listeners hear of changes about four times a second, not in each frame; any of them may
    // switch the view, hence the reset after the signal.
    if (since_changed_ > 0.25) {
        since_changed_ = 0;
        g.changed.emit();
        g.see_as("");
    }
}

void Server::poll_net() {
    accept();
    poll_conns();
}

// Time left until the next frame, for work that wants to fit in between; 0 when the timer is not
// running.
int Server::frame_due_ms() const {
    return timer_ && timer_->isActive() ? std::max(0, timer_->remainingTime()) : 0;
}

// One turn of the loop. The world moves first, so the connections and views that follow work on
// its newest state, and the timed jobs come last, when it is known how much of the frame is
// already spent.
void Server::frame() {
    const std::int64_t start = now_ms();
    // 1.
    const double gap = last_frame_ < 0 ? 1000.0 / FPS : double(start - last_frame_);
    last_frame_ = start;
    gaps_ms_.push_back(gap);
    if (gaps_ms_.size() > 200) gaps_ms_.pop_front();
    // 2.
    if (stop_at_ >= 0) {
        // The world no longer ticks after the last save; connections are still polled so that the
        // closing messages can go out before the process exits.
        poll_conns();
        if (start >= stop_at_) {
            log_.line("STOP", "the server has stopped");
            timer_->stop();
            stopped_ = true;
            QCoreApplication::exit(0);
        }
        return;
    }
    const auto t = [] { return std::chrono::steady_clock::now(); };
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    // Cleared before the steps, because the steps below add their own figures to it as they run.
    cur_ = FrameTrace{};
    cur_.at_ms = start;
    const double cpu0 = thread_cpu_ms();
    // 3.
    const auto t1 = t();
    // frame_spent_ms counts from here, and timers uses it to decide whether a save still fits.
    frame_t0_ = t1;
    tick_world(gap / 1000.0);
    const auto t2 = t();
    // 4 to 6.
    poll_net();
    const auto t2a = t();
    if (accounts_) accounts_->poll();
    const auto t2b = t();
    poll_deeds();
    const auto t3 = t();
    // 7.
    views_pass();
    const auto t4 = t();
    // 8.
    poll_admin();
    const auto t5 = t();
    // 9.
    timers(gap / 1000.0);
    const auto t6 = t();
    // 10.
    avg_world_ = 0.99 * avg_world_ + 0.01 * ms(t1, t2);
    avg_net_ = 0.99 * avg_net_ + 0.01 * ms(t2, t3);
    avg_views_ = 0.99 * avg_views_ + 0.01 * ms(t3, t4);
    const double work = ms(t1, t6);
    work_ms_.push_back(work);
    if (work_ms_.size() > 200) work_ms_.pop_front();
    worst_ms_ = std::max(worst_ms_, work);
    cur_.ms = work;
    cur_.cpu = thread_cpu_ms() - cpu0;
    cur_.world = ms(t1, t2);
    cur_.conns = ms(t2, t2a);
    cur_.accounts = ms(t2a, t2b);
    cur_.deeds = ms(t2b, t3);
    // First pictures and refreshes are timed separately and happen within this span, so they are
    // taken out to avoid counting them twice. The save figure is not taken out of timers, so those
    // two overlap.
    cur_.views = ms(t3, t4) - cur_.hello - cur_.refresh;
    cur_.admin = ms(t4, t5);
    cur_.timers = ms(t5, t6);
    note_frame(start, work);
}

Var Server::FrameTrace::to_var() const {
    const auto r = [](double v) { return std::round(v * 100.0) / 100.0; };
    return Var{{"ms", r(ms)},
               {"cpu", r(cpu)},
               {"at_s", double(at_ms) / 1000.0},
               {"world", r(world)},
               {"accounts", r(accounts)},
               {"conns", r(conns)},
               {"deeds", r(deeds)},
               {"hello", r(hello)},
               {"refresh", r(refresh)},
               {"views", r(views)},
               {"admin", r(admin)},
               {"timers", r(timers)},
               {"save", r(save)},
               {"msgs", msgs},
               {"lords", lords},
               {"hellos", hellos},
               {"views_n", views_n},
               {"saves", saves}};
}

// Collects frames until the window is full, then puts its figures in win_ and starts over. Readers
// of win_ therefore see the last complete window, and zeros before the first one ends.
void Server::note_frame(std::int64_t now, double work) {
    if (win_start_ < 0) win_start_ = now;
    win_ms_.push_back(work);
    win_cpu_.push_back(cur_.cpu);
    // With >=, the later of two equal frames is kept, and the first frame of a window is taken
    // whatever its length.
    if (cur_.ms >= win_long_.ms) win_long_ = cur_;
    if (cur_.ms >= longest_.ms) longest_ = cur_;
    if (now - win_start_ < FRAME_WINDOW_MS) return;
    last_long_ = std::exchange(win_long_, FrameTrace{});
    std::sort(win_ms_.begin(), win_ms_.end());
    std::sort(win_cpu_.begin(), win_cpu_.end());
    const auto at = [](const std::vector<double>& v, double p) {
        // The nearest rank in a sorted list: with 200 frames, p of 0.99 gives 0.99 * 199 + 0.5 =
        // 197.51, so index 197. The list cannot be empty, as this frame was added above.
        return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
    };
    win_ = {std::accumulate(win_ms_.begin(), win_ms_.end(), 0.0) / double(win_ms_.size()),
            at(win_ms_, 0.5),
            at(win_ms_, 0.99),
            win_ms_.back(),
            at(win_cpu_, 0.5),
            at(win_cpu_, 0.99),
            win_cpu_.back(),
            win_ms_.size()};
    ++win_n_;
    win_ms_.clear();
    win_cpu_.clear();
    win_start_ = now;
}

double Server::frame_spent_ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frame_t0_).count();
}

// Jobs run by elapsed time and not by frame count, so a slow server keeps to the same periods. A
// finished write is collected first, which lets a waiting save begin in the same frame.
void Server::timers(double dt) {
    finish_save(false);
    since_save_ += dt;
    since_any_save_ += dt;
    // A save falling due while the last one is still being written, or in a frame that ran the
    // view pass, waits for a later frame: the packing of the world and the views, the two dearest
    // steps, never add up in one frame. Nor does it follow a first picture or lords made: it waits
    // for a frame that has spent little so far, for SAVE_WAIT_S at most.
    const bool viewed = !conns_.empty() && view_frames_ % VIEW_FRAMES == 0;
    // Due either by the full period or because a save was asked for and the last one is at least
    // SAVE_SOON_S old.
    const bool due = since_save_ >= save_every_ || (!soon_why_.empty() && since_any_save_ >= SAVE_SOON_S);
    // Counts only while a save is due, so the allowance for waiting starts afresh with each one.
    save_wait_ = due ? save_wait_ + dt : 0.0;
    if (!saving() && !viewed && (frame_spent_ms() < SAVE_ROOM_MS || save_wait_ >= SAVE_WAIT_S)) {
        // The timed save goes first when both are due; begin_save clears the other request too, so
        // one write answers both.
        if (since_save_ >= save_every_)
            begin_save("timer");
        else if (!soon_why_.empty() && since_any_save_ >= SAVE_SOON_S)
            begin_save(std::string(soon_why_)); // a copy: the save clears what it was asked for
    }
    since_status_ += dt;
    if (since_status_ >= STATUS_EVERY_S) {
        since_status_ = 0;
        status_line();
    }
    // The account service's health, and the lords of accounts idle too long.
    since_health_ += dt;
    if (since_health_ >= health_every_) {
        since_health_ = 0;
        if (accounts_) ask_health();
    }
    since_idle_ += dt;
    // The first round comes after idle_first_ seconds, which the command line can set, and later
    // ones every IDLE_EVERY_S.
    if (since_idle_ >= (idle_armed_first_ ? idle_first_ : IDLE_EVERY_S)) {
        since_idle_ = 0;
        idle_armed_first_ = false;
        if (accounts_) retire_idle();
    }
}

void Server::status_line() {
    const double mean =
        work_ms_.empty() ? 0.0
                         : std::accumulate(work_ms_.begin(), work_ms_.end(), 0.0) / double(work_ms_.size());
    const double gaps = std::accumulate(gaps_ms_.begin(), gaps_ms_.end(), 0.0);
    // Frames over the time they spanned: 200 gaps adding up to 10000 ms make 20 fps.
    const double fps = gaps > 0 ? 1000.0 * double(gaps_ms_.size()) / gaps : 0.0;
    log_.line("STATUS",
              fmt("humans %d online %d connections %d frame %.2f ms (worst %.1f) fps %.1f memory %lld MB "
                  "in %lld B out %lld B accounts %s frames of the last 10 s p50 %.1f p99 %.1f max %.1f ms",
                  int(g_->PX.size()), int(g_->humans_online().size()), int(conns_.size()), mean, worst_ms_,
                  fps, resident_mb(), bytes_in_, bytes_out_, accounts_up_ ? "up" : "DOWN", win_.p50, win_.p99,
                  win_.max));
    // The worst frame is thus the worst since the previous status line, while the mean covers the
    // last 200 frames.
    worst_ms_ = 0.0;
}

bool Server::save(const std::string& reason) {
    // The answers of the administration and the shutdown need the outcome: a write under way is
    // finished first, and this one is waited for.
    finish_save(true);
    if (!begin_save(reason)) return false;
    finish_save(true);
    return save_ok_;
}

// Packs the world and hands it to the writer; true means only that a write was begun. No other may
// be under way: save finishes it first and timers checks saving(). The outcome arrives later
// through finish_save.
bool Server::begin_save(const std::string& reason) {
    Game& g = *g_;
    const auto packing = std::chrono::steady_clock::now();
    struct Noted {
        FrameTrace& f;
        std::chrono::steady_clock::time_point t0;
        // Done in a destructor so that the early return for a save that never began is timed as
        // well.
        ~Noted() {
            f.save +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            ++f.saves;
        }
    } noted{cur_, packing};
    // 1.
    g.running = true;
    // 2. The world's bytes are made here; only their writing leaves the frame loop. The writer
    // starts before the packing and takes the pieces as they come.
    save_began_ = std::chrono::steady_clock::now();
    if (!saver_) saver_ = std::make_unique<SaveWriter>();
    bool begun = false;
    world_file_job(g, world_file_, [&](const WorldFileJob& job) {
        begun = true;
        saver_->start([this, job] {
            SaveDone d;
            d.ok = write_world_job(job);
            // Taken as the writing ends, because finish_save may only look some frames later and
            // would count the wait as saving time.
            save_ended_ = std::chrono::steady_clock::now();
            return d;
        });
    });
    // 3.
    g.see_as("");
    // Any save, good or failed, starts the timed period again and spaces the next one asked for.
    since_save_ = since_any_save_ = 0;
    // A save asked for soon is answered by these bytes; one asked for while they are written needs
    // another.
    std::string soon = std::exchange(soon_why_, std::string());
    // The job was never handed over, so there is no writer to report the failure and it is told
    // here at once.
    if (!begun) {
        save_ms_ =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - save_began_).count();
        saved(false, reason, std::move(soon));
        return false;
    }
    // A packing that failed is the writer's failure, told when it is done.
    saving_why_ = reason;
    // Kept until the outcome is known, so that a failed write can put the request back.
    saving_soon_ = std::move(soon);
    return true;
}

// Collects the result of a write. Without wait it returns at once if the writer is still busy,
// which is how timers calls it in each frame; with wait it blocks until the file is done.
void Server::finish_save(bool wait) {
    if (!saving()) return;
    if (wait) saver_->wait();
    auto done = saver_->take();
    if (!done) return;
    // What the writer had to say is logged here, on the loop's own thread, and not while it was
    // writing.
    for (const auto& [kind, text] : done->log)
        log_line(kind, text);
    save_ms_ = std::chrono::duration<double, std::milli>(save_ended_ - save_began_).count();
    const std::string reason = std::exchange(saving_why_, std::string());
    saved(done->ok, reason, std::exchange(saving_soon_, std::string()));
}

// The one place where a save's outcome is recorded, for saves that never began as well as for
// finished ones. A newer request in soon_why_ is left alone, since the save it leads to covers the
// old one too.
void Server::saved(bool ok, const std::string& reason, std::string soon) {
    save_ok_ = ok;
    // A save asked for soon and not done is tried again as soon as saves are spaced.
    if (!ok && soon_why_.empty()) soon_why_ = std::move(soon);
    // 4.
    if (ok) {
        last_save_unix_ = unix_now();
        std::error_code ec;
        const auto size = fs::file_size(world_file_, ec);
        log_.line("SAVE", fmt("the world was saved in %d ms (%s, %d KB)", int(save_ms_), reason.c_str(),
                              int((ec ? 0 : size) / 1024)));
    } else {
        log_.line("ERROR", fmt("the world could NOT be saved (%s): %s", reason.c_str(), SAVE_FAILED));
    }
}

// Asks for a save without making one, so many events close together share a single write. The
// first reason is kept and shown in the log.
void Server::save_soon(const std::string& reason) {
    if (soon_why_.empty()) soon_why_ = "soon: " + reason;
}

// Returns whether the last save succeeded, but the server stops either way. A second call changes
// nothing and returns true. The process ends only when frame finds that STOP_MS has passed.
bool Server::shutdown(const std::string& reason) {
    // 1.
    if (stop_at_ >= 0) return true;
    // 2.
    for (auto& c : conns_)
        drop(*c, msg::KICK_SHUTDOWN);
    // 3. Once the world file holds every lord made, the ids set aside and not given are free
    // again.
    const bool ok = save("shutdown (" + reason + ")");
    // After a failed save the higher bound has to stay, because the old world file does not know
    // the newest lords.
    if (ok && ids_aside_ > g_->world.next_h) set_ids_given(g_->world.next_h);
    // 4.
    stop_at_ = now_ms() + STOP_MS;
    // 5.
    return ok;
}

// False when there is no such lord. The lord's connections are dropped before the game removes it,
// so none is left playing a lord that is gone. The save is only asked for, so retiring many lords
// does not write the world each time.
bool Server::retire(const std::string& h, const std::string& reason) {
    Game& g = *g_;
    // 1.
    if (g.PX.find(h) == g.PX.end()) return false;
    // 2.
    for (auto& c : conns_)
        if (c->human == h && c->entered) drop(*c, msg::KICK_RETIRED);
    // 3.
    g.retire_human(h);
    save_soon("a retirement");
    // 4.
    g.see_as("");
    log_.line("RETIRE", fmt("human=%s (%s)", h.c_str(), reason.c_str()));
    return true;
}

} // namespace zz
