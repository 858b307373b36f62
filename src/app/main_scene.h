#pragma once
// Main: the entry scene. The program's one window; it owns the screen shown (title, new game,
// loading, game) and alone switches between them, freeing the screen it replaces. It also holds
// the battle scene while one is fought and answers the application's notifications.
#include <functional>
#include <memory>
#include <string>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/user_args.h"
#include "core/signal.h"
#include "core/var.h"
#include "ui/battle_screen.h"
#include "ui/game_screen.h"

namespace zz {

class Game;
class Online;
class OnlineScreens;
class TestRunner;
class TouchLayer;
class Updater;

class Main : public QWidget {
    Q_OBJECT
public:
    Main(Game& game, UserArgs args, QWidget* parent = nullptr);
    ~Main() override;

    // The screen emulation the user arguments ask for (`phone`, `safe`) and the settings they
    // set for this run (`detail`, `uiscale`). Runs before the application exists, so that the
    // interface scale can be fixed at start.
    static void read_emulation(const UserArgs& args, Game& game);
    // Builds the theme, sizes the window and shows the first screen. Returns false when the run
    // hands over to something not built here (the scripted run mode): the caller then exits.
    bool start();

    // --- screens -------------------------------------------------------------------------------
    void show_title();
    void show_new();
    void show_game();
    void play_online();
    // Online play: the online screens in place of the current screen, following the node's state;
    // leave_online ends online play and brings the title (and the single-player game) back.
    void show_online();
    Q_INVOKABLE void leave_online();
    Online* online() const { return net_.get(); }
    void go_back();
    void _start_battle(const Var& b);
    void _start_replay(const Var& b);
    void _continue();

    QWidget* screen() const { return screen_; }
    GameScreen* gs() const { return gs_; }
    BattleScreen* battle() const { return battle_; }
    const UserArgs& args() const { return args_; }
    Game& game() { return game_; }
    const Var& end_info() const { return _end_info; }
    // The updater, made at start outside the world server; none in tests that make none.
    void set_updater(Updater* up) { updater_ = up; }
    Updater* updater() const { return updater_; }

    // --- application notifications -------------------------------------------------------------
    void _put_away();
    void _taken_up();
    bool away() const { return _slept_at > 0; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void _set_screen(QWidget* n);
    void _begin(const Var& opts);
    void _show_end_info();
    void _show_updates(class TitleScreen* t);
    void _after_battle(const Var& b, const Var& res, bool replay, bool was_paused);
    void _on_app_state(Qt::ApplicationState st);
    void _music(const std::string& track);
    void _on_net_state(const std::string& state);
    void _end_online();
    void _show_lost();
    void _hide_lost();
    // After the interface scale changed: the theme and the current screen are built anew.
    void _refit();
    // Where the screens stand: the window less the safe margins, above the on-screen keyboard.
    QRect _room() const;
    void _place_screens();
    // The interface scale for the screen shown, and setting it before a screen is built.
    double _wanted_scale() const;
    void _scale_for(const char* screen_class);

    // The world's calls that Game does not offer yet. Each stand-in is replaced by the call its
    // comment names once that call exists.
    bool _has_save() const;                          // Game::has_save
    bool _load_game();                               // Game::load_game
    void _save_game();                               // Game::save_game
    std::string _new_game(const Var& opts);          // Game::new_game: "" or why not
    Var _apply_battle(const Var& b, const Var& res); // Game::apply_battle
    bool _still_pending(const std::string& id) const;
    void _check_daily(); // Game::check_daily

    // The offline catch-up, resumed once a frame until it is over; then done(report).
    void _run_offline(double away, std::function<void(Var)> done);
    void _frame();

    Game& game_;
    UserArgs args_;
    QPointer<QWidget> screen_;
    QPointer<GameScreen> gs_;
    QPointer<BattleScreen> battle_;
    Var _end_info = Var::object();
    double _slept_at = 0.0;
    bool _slept_paused = false;
    bool _online = true;
    std::unique_ptr<Online> net_;
    std::uint64_t net_state_conn_ = 0;
    std::uint64_t net_wait_conn_ = 0;
    QPointer<QWidget> wait_cover_; // greys the game while a deed waits for the world's answer
    bool online_paused_ = false;
    bool new_lord_ = false;
    QPointer<QWidget> lost_;
    Signal<const Var&>::Handle over_conn_ = 0;
    QTimer* frame_timer_ = nullptr;
    QTimer* refit_timer_ = nullptr;
    TestRunner* runner_ = nullptr;
    TouchLayer* layer_ = nullptr;
    Updater* updater_ = nullptr;
    bool title_seen_ = false; // the title screen has shown once in this run
    QElapsedTimer frame_clock_;
};

} // namespace zz
