#pragma once
// Updater: asks the update servers for the newest signed sheet, judges whether it offers a pack
// this installation can take, fetches the pack into the updates folder while watching for
// stalls, checks its size and digest, installs it with its sheet and the install state for the
// next start, and restarts the game. It also tidies the folder, marks a good start, removes an
// update on request and turns the start-up loader's note into a notice. Emits `changed` at every
// change of state.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "core/var.h"
#include "net/update_sheet.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace zz {

// Where the player's choice of automatic checks is kept: the game's settings and how to save them.
// With no settings the checks are on and the choice is not kept.
struct UpdateSettings {
    Var* settings = nullptr;
    std::function<void()> save;
};

class Updater : public QObject {
    Q_OBJECT
public:
    static constexpr double ASK_SECONDS = 12.0;
    static constexpr double STALL_SECONDS = 45.0;
    static constexpr int MAX_NOTES = 12;
    static constexpr int NOTE_LEN = 200;
    static constexpr int MAX_SERVERS = 4;
    static constexpr qint64 CHUNK = 262144;

    // packaged: the packaged data folder (for "update_server.txt" and the key when the boot
    // record has none); dir: the updates folder; args: the user arguments as given.
    Updater(std::filesystem::path packaged, std::filesystem::path dir, BootRecord boot,
            std::vector<std::string> args, UpdateSettings kept = {}, QObject* parent = nullptr);
    ~Updater() override;

    std::string state = "idle";
    Var offer = Var::object();
    std::string why;
    BootRecord boot;
    std::filesystem::path dir;
    std::vector<std::string> servers;
    bool test_shipped = false;
    bool test_no_quit = false;
    int restarts = 0;
    // For the tests: the stall limit in seconds, and the free room to assume (-1: ask the system).
    double stall_seconds = STALL_SECONDS;
    std::int64_t test_free = -1;

    bool active() const;
    std::string running() const;
    std::string installed() const;
    bool mounted() const { return !boot.mounted.empty(); }
    std::string key() const;
    static std::string engine() { return update::engine_version(); }
    static std::string platform() { return update::platform(); }
    std::vector<std::string> read_servers() const;
    // An address as a server list takes it, or "" when it does not clean.
    static std::string clean_address(std::string line);
    bool auto_on() const;
    void set_auto(bool on);

    void check();
    void fetch();
    void cancel();
    void restart();
    bool go_back();
    void started_ok();
    void tidy();

    struct Judgement {
        std::string state; // "bad", "none", "offer", "full"
        std::string note;
        Var offer = Var::object();
    };
    Judgement judge(const std::string& text) const;
    static std::vector<std::string> clean_notes(const Var& v);
    double progress() const;
    std::int64_t got_bytes() const { return got_; }
    // For pictures of the window: the bytes to show as fetched.
    void test_progress(std::int64_t got) { got_ = got; }
    static std::vector<std::string> restart_args(bool headless, const std::vector<std::string>& user_args);
    static bool self_restarts();
    std::string boot_notice();
    std::string status_line() const;
    static std::string mb(std::int64_t bytes);
    Var read_state() const { return update::read_state(dir); }
    bool write_state(const Var& st) const;
    std::string offer_version() const;

Q_SIGNALS:
    void changed();

private:
    void _go(const std::string& st, const std::string& words = {}, bool given = false);
    void _ask();
    void _next(const std::string& words);
    void _drop();
    void _on_sheet();
    void _on_pack();
    void _watch();
    void _stop_fetch(const std::string& words);
    std::int64_t _fetched_code() const;
    bool _write(const std::filesystem::path& path, const std::string& text) const;
    std::string _pack_of(const std::filesystem::path& sheet) const;
    std::filesystem::path _part() const;

    std::filesystem::path packaged_;
    std::vector<std::string> args_;
    UpdateSettings kept_;
    QNetworkAccessManager* nam_ = nullptr;
    QPointer<QNetworkReply> req_;
    bool over_ = false; // the body went past its limit
    QByteArray body_;
    QFile part_;
    std::size_t asking_ = 0;
    std::string base_, sheet_text_, gone_;
    QTimer watch_;
    QElapsedTimer stall_;
    std::int64_t got_ = 0, seen_ = -1;
    bool noticed_ = false;
};

} // namespace zz
