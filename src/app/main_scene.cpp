/*
 * Runs the main window: it shows one full screen at a time, with a battle laid over it when there
 * is one, and drives the world from a 16 ms timer. The show_ methods build a screen, wire its
 * signals back to this class and hand it to _set_screen, which retires the old one. Scale comes
 * first on that path, because widgets are built at the scale in force. Online play adds a network
 * node whose state changes choose the screen; _end_online takes it all down again. Much of the
 * work is posted through zero-length timers, so a screen or node is not torn down inside its own
 * callback.
 */
#include "app/main_scene.h"

#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPalette>
#include <QTimer>

#include "app/online_screens.h"
#include "app/test_runner.h"
#include "app/update_ui.h"
#include "battle/battle_record.h"
#include "battle/battle_world.h"
#include "core/bounded.h"
#include "core/clock.h"
#include "core/game.h"
#include "core/offline_run.h"
#include "media/audio.h"
#include "net/online.h"
#include "net/online_saved.h"
#include "net/updater.h"
#include "ui/battle_screen.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/loading_screen.h"
#include "ui/new_game_screen.h"
#include "ui/title_screen.h"
#include "ui/touch.h"
#include "ui/touch_layer.h"
#include "ui/widgets.h"
#include "ui/world_ui.h"

namespace zz {

namespace {

// The ordinary text-to-number conversion: the leading number of the text, 0 when there is none.
double to_num(const std::string& s) {
    // strtod leaves end at begin when it reads nothing. "12px" gives 12, "px" gives 0, and "inf",
    // "nan" or an overflowing "1e999" also give 0.
    const char* begin = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    return end == begin || !std::isfinite(v) ? 0.0 : v;
}

// A size in pixels from an argument, held within what any screen has.
constexpr int kMaxPixels = 1 << 15;
constexpr double kMaxDpi = 10000.0;
int to_pixels(const std::string& s, double per = 1.0) {
    // The divisor turns device pixels into Qt's units: "1280" with per 2 gives 640. Negative
    // values are held at 0.
    return clamp_cast(to_num(s) / per, 0, kMaxPixels);
}

// The result has at least one part, even for an empty text, so parts[0] exists without a check.
// "1080x2400x420" gives three parts and "1080x" gives two, the last one empty.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const auto next = s.find(sep, at);
        out.push_back(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) return out;
        at = next + 1;
    }
}

bool has_signal(const QObject* o, const char* sig) {
    // The signature is normalised first, because indexOfSignal compares exact text. Signals
    // inherited from base classes are found too.
    return o && o->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(sig)) >= 0;
}

// The notice windows the entry scene adds on a screen: a closable window with a text and Close.
void notice(QWidget* host, const QString& title, const QString& text) {
    if (!host) return;
    // The close action has to exist before the window it closes, so it captures a shared holder
    // that is filled in once K::window has returned. After the widget is gone the QPointer reads
    // null and the action does nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    Window w = K::window(title, 560, [holder] {
        if (*holder) (*holder)->deleteLater();
    });
    *holder = w.root;
    w.body->add(K::wrap_label(text, 19, K::C_INK, 480));
    w.footer->add(K::button("Close", [holder] {
        if (*holder) (*holder)->deleteLater();
    }));
    w.root->setParent(host);
    w.root->show();
}

} // namespace

Main::Main(Game& game, UserArgs args, QWidget* parent)
    : QWidget(parent), game_(game), args_(std::move(args)) {
    setObjectName("Main");
    setWindowTitle("St Corvellan's Zizuze");
    K::bind(&game_);
    Touch::window = this;
    Dlg::on_volumes = [this] {
        if (auto* player = dynamic_cast<Audio*>(game_.audio)) player->apply_volumes();
    };
    // The handle is kept for the destructor: in main the game is made before this window and
    // outlives it, so the slot must not stay connected.
    over_conn_ = game_.game_over.connect([this](const Var& info) {
        // The game screen shows its own end-of-game window; elsewhere the title shows it later.
        if (gs_ && screen_ == gs_)
            _end_info = Var::object();
        else
            _end_info = info;
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &Main::_on_app_state);
}

// Undoes what the window put into shared state: the dialog hooks, the interface scale and the game
// bound to K. K is unbound only if it still points at this window's game.
Main::~Main() {
    game_.game_over.disconnect(over_conn_);
    Dlg::on_volumes = nullptr;
    Dlg::account_window = nullptr;
    if (net_) _end_online();
    K::set_scale(1.0);
    if (K::game() == &game_) K::bind(nullptr);
}

// Static, and called by main before the QApplication exists, so it writes only to Touch and the
// settings. It fills in a detail when none is set, so main has to look for a chosen one before
// calling it.
void Main::read_emulation(const UserArgs& args, Game& game) {
    if (args.has("phone")) {
        const auto parts = split(args.get("phone"), 'x');
        if (parts.size() >= 2) {
            const int w = to_pixels(parts[0]), h = to_pixels(parts[1]);
            Touch::test_screen.size = QSize(w, h);
            // The density is optional: "1080x2400" takes 420, while a given third part is held
            // between 0 and kMaxDpi.
            Touch::test_screen.dpi = parts.size() >= 3 ? std::clamp(to_num(parts[2]), 0.0, kMaxDpi) : 420.0;
            Touch::test_screen.mobile = true;
            Touch::force = 1;
            if (args.has("safe")) {
                const auto s = split(args.get("safe"), ',');
                if (s.size() == 4) {
                    // Each margin held within the screen, so the sums below cannot overflow.
                    const int l = clamp_cast(to_num(s[0]), 0, w), t = clamp_cast(to_num(s[1]), 0, h),
                              r = clamp_cast(to_num(s[2]), 0, w), b = clamp_cast(to_num(s[3]), 0, h);
                    // The four margins become a rectangle. On a 1080 by 2400 phone,
                    // safe=0,100,0,60 gives x 0, y 100, width 1080 and height 2400 - 100 - 60 =
                    // 2240.
                    Touch::test_screen.safe = QRect(l, t, w - l - r, h - t - b);
                }
            }
        }
    }
    // Held to the levels 0 to 2: detail=7 becomes 2, and a text without a number becomes 0.
    if (args.has("detail")) game.settings["detail"] = clamp_cast(to_num(args.get("detail")), 0, 2);
    if (args.has("uiscale")) game.settings["ui_scale"] = to_num(args.get("uiscale"));
    if (!game.settings.contains("detail")) game.settings["detail"] = Touch::default_detail();
}

// Called once by main after the updater is set. The size and scale come first, then the timers and
// the touch layer, and the first screen last, since it needs them all.
bool Main::start() {

    // The window's size in pixels: from `screen`, or from `phone` when there is no display.
    const QString platform = QGuiApplication::platformName();
    const bool headless = platform == "offscreen" || platform == "minimal";
    std::string size_arg;
    if (args_.has("screen"))
        size_arg = args_.get("screen");
    else if (args_.has("phone") && headless)
        size_arg = args_.get("phone");
    const auto parts = split(size_arg, 'x');
    if (!size_arg.empty() && parts.size() >= 2) {
        const double dpr = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
        // resize() takes device-independent units, hence the division: screen=2560x1440 at a ratio
        // of 2 opens a 1280 by 720 window. The lower bound of 1 keeps an unreadable number from
        // giving an empty window.
        resize(std::max(1, to_pixels(parts[0], dpr)), std::max(1, to_pixels(parts[1], dpr)));
    } else {
        resize(1280, 720);
    }
    // The interface is laid out for 1920 by 1080 units and stretched to the window.
    Touch::apply_scale(this);
    K::apply_theme();
    refit_timer_ = new QTimer(this);
    refit_timer_->setSingleShot(true);
    // Each further resize restarts this single shot, so dragging the window's edge rebuilds the
    // screen once, 120 ms after the last change of size.
    refit_timer_->setInterval(120);
    connect(refit_timer_, &QTimer::timeout, this, &Main::_refit);
    // Phones would cap the frame rate at 60 here; the frame loop runs at 60 on every platform.
    // What shows beside the screens where the display's safe area leaves room (a notch, rounded
    // corners) is plain black, as the phone's own edge is.
    QPalette edge = palette();
    edge.setColor(QPalette::Window, Qt::black);
    setPalette(edge);
    setAutoFillBackground(true);
    layer_ = new TouchLayer(this);
    // The layer calls this when its room changes, so the screen and the battle move together with
    // it.
    layer_->relayout = [this] { _place_screens(); };
    layer_->refit();

    // The last two numbers are the hot spot, the pixel of the picture that does the pointing.
    if (auto cur = K::ui_tex("cursor")) QGuiApplication::setOverrideCursor(QCursor(*cur, 2, 1));

    const Var& fs = game_.settings.contains("fullscreen") ? game_.settings["fullscreen"] : Var(false);
    // With shot the window keeps the size set above, whatever the saved setting says.
    if (fs.is_boolean() && fs.get<bool>() && !args_.has("shot"))
        setWindowState(windowState() | Qt::WindowFullScreen);

    // The frame loop: the world advances by the real time each frame took.
    frame_timer_ = new QTimer(this);
    connect(frame_timer_, &QTimer::timeout, this, &Main::_frame);
    // The clock must be running before the first timeout, because _frame reads the elapsed time at
    // once.
    frame_clock_.start();
    frame_timer_->start(16);
    if (args_.has("test")) {
        runner_ = new TestRunner(this);
        // In a test run the title is not opened from here; the runner gets the window and its
        // arguments instead.
        runner_->run(this, args_);
        return true;
    }
    show_title();
    return true;
}

// The world moves first, then the game screen and the network node, and the test runner last, so
// each sees what the frame has already done.
void Main::_frame() {
    const double dt = frame_clock_.nsecsElapsed() / 1e9;
    frame_clock_.restart();
    // A stall (a dragged window, a debugger) is not a leap of the world.
    game_.process(std::min(dt, 0.25));
    if (gs_ && screen_ == gs_) gs_->_frame(std::min(dt, 0.25));
    if (net_) net_->frame(std::min(dt, 0.25));
    if (runner_) runner_->frame();
}

// --- screens ------------------------------------------------------------------------------------

void Main::_set_screen(QWidget* n) {
    // A battle is a separate child lying over the screen, so it goes whenever the screen is
    // changed. Both are freed with deleteLater, because the change is often asked for by a signal
    // of the old screen, which is still running. gs_ is not cleared here, which is why other code
    // compares it with screen_ before taking the game screen for the current one.
    if (battle_) {
        battle_->deleteLater();
        battle_ = nullptr;
    }
    if (screen_) {
        screen_->hide();
        screen_->deleteLater();
    }
    screen_ = n;
    n->setParent(this);
    n->setGeometry(_room());
    n->raise();
    // setParent leaves a widget hidden, so this has to come after it.
    n->show();
}

void Main::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    _place_screens();
    // The safe margins follow the new size; then a screen drawn at another scale than the new
    // size asks for is built again.
    Touch::refit();
    // The timer is made in start(), so it may still be null here. A change of half a percent or
    // less is ignored, as in _scale_for.
    if (refit_timer_ && std::abs(_wanted_scale() - K::scale()) > 0.005 * K::scale()) refit_timer_->start();
}

QRect Main::_room() const {
    // Before start() has made the layer, the whole window is the room.
    return layer_ ? layer_->room() : rect();
}

void Main::_place_screens() {
    if (screen_) screen_->setGeometry(_room());
    if (battle_) battle_->setGeometry(_room());
}

double Main::_wanted_scale() const {
    // An open battle decides the scale, not the screen hidden under it. The names carry the
    // namespace, like those given to _scale_for.
    const char* cls = battle_ ? "zz::BattleScreen" : screen_ ? screen_->metaObject()->className() : nullptr;
    return Touch::layout_scale(size()) * (layer_ ? layer_->screen_fit(cls) : 1.0);
}

// Callers run this before constructing a screen, so that its widgets are made at the new scale.
void Main::_scale_for(const char* cls) {
    // A full screen that needs more room than the window gives is laid out smaller.
    const double k = Touch::layout_scale(size()) * (layer_ ? layer_->screen_fit(cls) : 1.0);
    // Around a scale of 1.0 anything from 0.995 to 1.005 counts as unchanged, which spares
    // applying the theme again.
    if (std::abs(k - K::scale()) <= 0.005 * K::scale()) return;
    K::set_scale(k);
    K::apply_theme();
}

void Main::_refit() {
    K::set_scale(_wanted_scale());
    K::apply_theme();
    // A battle is never rebuilt, since that would lose the fight; only the scale and theme change
    // under it. Screens not named below, such as the online and loading ones, are not rebuilt
    // either.
    if (!screen_ || battle_) return;
    if (qobject_cast<TitleScreen*>(screen_)) {
        show_title();
    } else if (auto* old = qobject_cast<NewGameScreen*>(screen_)) {
        // The form is built anew at the new scale with what the player had chosen and typed.
        const NewGameOpts o = old->opts();
        // Read out before show_new, which replaces the old form and hands it over for deletion.
        const QString name = old->name_field()->text(), house = old->house_field()->text();
        const bool typed = old->house_typed();
        show_new();
        if (auto* n = qobject_cast<NewGameScreen*>(screen_)) {
            n->set_female(o.female);
            n->set_pace(o.pace);
            for (int i = 0; i < int(o.arms.size()); ++i)
                n->set_arm(i, o.arms[std::size_t(i)]);
            n->choose_start(o.start);
            n->name_field()->setText(name);
            // setText does not emit textEdited, so the signal is sent by hand for the form to
            // react as it does to typing. For the house it is sent only if the player had typed
            // one; otherwise a house filled in by the form would start to count as typed.
            Q_EMIT n->name_field()->textEdited(name);
            n->house_field()->setText(house);
            if (typed) Q_EMIT n->house_field()->textEdited(house);
        }
    } else if (gs_ && screen_ == gs_) {
        // The screen is built anew at the new scale where the player was on the old one.
        const GameScreen::Standing was = gs_->standing();
        // This points gs_ at a new screen, so the old one's standing had to be taken first.
        show_game();
        if (gs_) gs_->restore(was);
    }
}

// Stops the world without saving it, so a caller that wants the game kept must save before this,
// as the request_title handler does. The update and end-of-game windows come last, because they
// are laid on the new title.
void Main::show_title() {
    game_.running = false;
    _scale_for("zz::TitleScreen");
    auto* t = new TitleScreen(game_);
    connect(t, &TitleScreen::continue_game, this, [this] { _continue(); });
    connect(t, &TitleScreen::new_game, this, [this] { show_new(); });
    connect(t, &TitleScreen::quit_game, this, [this] { close(); });
    connect(t, &TitleScreen::play_online, this, [this] { play_online(); });
    _set_screen(t);
    _music("music_title");
    _show_updates(t);
    _show_end_info();
}

void Main::_show_updates(TitleScreen* t) {
    // Without an active updater the title shows nothing about updates.
    if (!updater_ || !updater_->active()) return;
    UpdateUI::corner(t, updater_);
    QPointer<Updater> u = updater_;
    QPointer<TitleScreen> host = t;
    // The title may be replaced before this is called or its button pressed, so both objects are
    // held by QPointer and checked at each step.
    t->show_newer = [u, host](const QString& title, const QString& text) {
        if (!host) return;
        UpdateUI::notice(host, title, text, "Update Game", [u, host] {
            if (u && host) UpdateUI::window(host, u);
        });
    };
    const std::string notice = updater_->boot_notice();
    if (!notice.empty()) UpdateUI::notice(t, "The Update Was Put Aside", QString::fromStdString(notice));
    // The title is built many times in a run, also after a resize; what follows happens only for
    // the first one.
    if (title_seen_) return;
    title_seen_ = true;
    // A pack that got this far started well: its try count ends a moment after the title shows.
    QPointer<Updater> up = updater_;
    QTimer::singleShot(1500, this, [up] {
        if (up) up->started_ok();
    });
    // A test run makes no check of its own accord unless update_check is given as well.
    if (updater_->auto_on() && (!args_.has("test") || args_.has("update_check"))) updater_->check();
}

void Main::_show_end_info() {
    if (_end_info.empty() || !_end_info.is_object()) return;
    // Taken and cleared before anything is shown, so a later title does not tell of the same end
    // again.
    const Var info = _end_info;
    _end_info = Var::object();
    auto text = [&](const char* k) {
        return info.contains(k) && info[k].is_string() ? info[k].get<std::string>() : "";
    };
    auto num = [&](const char* k) {
        // A missing number is shown as 0, and so is a negative one.
        return info.contains(k) ? clamp_cast(info[k], 0LL, std::numeric_limits<long long>::max(), 0LL) : 0LL;
    };
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto close = [holder] {
        if (*holder) (*holder)->deleteLater();
    };
    Window w =
        K::window(text("kind") == "crown_lost" ? "THE CROWN IS LOST" : "YOUR HOUSE HAS FALLEN", 620, close);
    *holder = w.root;
    w.body->add(K::wrap_label(QString("%1 while you were away.").arg(QString::fromStdString(text("why"))), 20,
                              K::C_BAD, 540));
    // A height of 1 reads "1 shire", while 0 or 3 read "0 shires" and "3 shires".
    w.body->add(K::wrap_label(QString("At its height your realm held %1 %2. Score: %3")
                                  .arg(num("max_regions"))
                                  .arg(num("max_regions") == 1 ? "shire" : "shires")
                                  .arg(num("score")),
                              19, K::C_INK, 540));
    w.footer->add(K::accent_button("Begin Again", close));
    w.root->setParent(screen_);
    w.root->show();
}

void Main::show_new() {
    // main sets the game up with map_later, so the map is asked for here, before the form is
    // built.
    game_._need_map();
    _scale_for("zz::NewGameScreen");
    auto* n = new NewGameScreen(game_);
    connect(n, &NewGameScreen::begin, this, [this](const Var& opts) { _begin(opts); });
    connect(n, &NewGameScreen::back, this, [this] { show_title(); });
    _set_screen(n);
}

void Main::show_game() {
    _scale_for(nullptr);
    auto* g = new GameScreen(game_);
    gs_ = g;
    connect(g, &GameScreen::request_battle, this, [this](const Var& b) { _start_battle(b); });
    connect(g, &GameScreen::request_replay, this, [this](const Var& b) { _start_replay(b); });
    connect(g, &GameScreen::request_settlement, this, [this](const QString& sid) {
        // Goes through gs_ and its check, not the captured g, so it acts on the game screen of the
        // moment.
        if (gs_) gs_->enter_town(sid);
    });
    connect(g, &GameScreen::request_title, this, [this] {
        if (game_.running) _save_game();
        show_title();
    });
    _set_screen(g);
    _music("music_map");
}

void Main::_begin(const Var& opts) {
    // new_game answers with a text that is empty on success.
    if (!_new_game(opts).empty()) { // no world could be made (the map could not be read)
        show_title();
        return;
    }
    show_game();
    Dlg::welcome(gs_);
}

// Loads the save and brings the world up to now. It serves both the title's button and _taken_up,
// which comes here after a long sleep. A short absence opens the game at once; a longer one goes
// through the loading screen and _run_offline.
void Main::_continue() {
    if (!_load_game()) {
        // The title has to come first: the notice is a child of screen_ and would go with the old
        // one.
        show_title();
        // A newer game's save has its own notice on the title; any other failure is told here.
        if (!game_.peek_save().empty() && game_.newer_save.empty())
            notice(screen_, "Continue", "Your saved realm could not be read.");
        return;
    }
    const double away = game_.away_seconds();
    // Both ways end with these steps, after show_game, because waiting battles are offered on the
    // game screen.
    auto finish = [this] {
        _check_daily();
        if (gs_) gs_->check_pending();
    };
    // An absence of exactly 20 seconds still opens the game directly; 21 seconds show the loading
    // screen.
    if (away <= 20) {
        show_game();
        finish();
        return;
    }
    _scale_for(nullptr);
    _set_screen(new LoadingScreen(game_, QString::fromStdString(Game::fmt_time(away))));
    // One frame for the loading screen to be drawn, then the catch-up.
    QPointer<Main> self(this);
    QTimer::singleShot(16, this, [self, away, finish] {
        if (!self) return;
        self->_run_offline(away, [self, finish](Var report) {
            if (!self) return;
            // The realm can fall during the catch-up. No game screen was up then, so the game_over
            // slot kept the news in _end_info, and the title now shows it.
            if (!self->game_.running) {
                self->show_title();
                return;
            }
            self->show_game();
            Dlg::offline_report(self->gs_, report);
            finish();
        });
    });
}

void Main::_start_battle(const Var& b) {
    if (battle_) return;
    // Only a battle still waiting is fought; one already decided is never fought twice.
    const std::string id =
        b.is_object() && b.contains("id") && b["id"].is_string() ? b["id"].get<std::string>() : "";
    // A battle that is stale or has no id is not opened; the game screen looks again for one that
    // does wait.
    if (id.empty() || !_still_pending(id)) {
        if (gs_) gs_->check_pending();
        return;
    }
    // The world stands still meanwhile: the record is still waiting.
    const BattleRecord rec = from_var<BattleRecord>(b);
    const bool was_paused = game_.paused;
    // Hidden and not freed, so the player returns to the same place after the battle.
    if (gs_) gs_->hide();
    _scale_for("zz::BattleScreen");
    auto* scene = new BattleScreen(this);
    battle_ = scene;
    scene->setGeometry(_room());
    scene->raise();
    scene->show();
    scene->setFocus();
    connect(scene, &BattleScreen::finished, this,
            [this, b, was_paused](const Var& res) { _after_battle(b, res, false, was_paused); });
    _music("music_battle");
    // The seed comes from the id, so within one run a battle that was left and is offered again
    // starts from the same seed. Setting the lowest bit makes it odd and therefore never 0: a hash
    // of 10 becomes 11, and 11 stays 11.
    scene->start(b, battle_setup(game_, rec), std::uint64_t(std::hash<std::string>{}(id)) | 1u, &game_,
                 [this, rec](Battle& bt) { hand_quick_finish_to(bt, game_, rec); });
}

// Entries without an id read as an empty text, which an empty id would match; _start_battle turns
// that away beforehand.
bool Main::_still_pending(const std::string& id) const {
    if (!game_.pending_battles.is_array()) return false;
    for (const auto& e : game_.pending_battles)
        if (e.is_object() && e.value("id", std::string()) == id) return true;
    return false;
}

void Main::_start_replay(const Var& b) {
    if (battle_) return;
    const bool was_paused = game_.paused;
    // A replay pauses the world itself, and _after_battle puts the former state back.
    game_.paused = true;
    if (gs_) gs_->hide();
    _scale_for("zz::BattleScreen");
    auto* scene = new BattleScreen(this);
    battle_ = scene;
    scene->setGeometry(_room());
    scene->raise();
    scene->show();
    connect(scene, &BattleScreen::finished, this,
            [this, b, was_paused](const Var& res) { _after_battle(b, res, true, was_paused); });
    // The mark goes into a copy, so the record passed on to _after_battle stays as it came.
    // Anything that is not an object is replaced by an empty one, which can take the key.
    Var rec = b.is_object() ? b : Var::object();
    rec["replay"] = true;
    _music("music_battle");
    // Watched in the battle scene and steered to its recorded end; nothing of it reaches the world.
    scene->start(rec, replay_setup(game_, rec), replay_seed(rec), &game_);
}

// The common end of battles and replays. A result is applied to the world before the game screen
// is shown again, so the rebuilt panel already has it. was_paused counts only for a replay.
void Main::_after_battle(const Var& b, const Var& res, bool replay, bool was_paused) {
    Var summary;
    if (!replay) summary = _apply_battle(b, res);
    if (battle_) {
        battle_->deleteLater();
        battle_ = nullptr;
    }
    _scale_for(nullptr);
    if (gs_) gs_->show();
    _music("music_map");
    if (replay) {
        game_.paused = was_paused;
        Dlg::reports(gs_);
        if (gs_) gs_->check_pending();
    } else if (gs_) {
        gs_->rebuild_panel();
        // An empty summary means that nothing was applied, because the battle was left or no
        // longer waits; then the waiting battles are looked at again.
        if (summary.is_object() && !summary.empty())
            Dlg::battle_result(gs_, summary);
        else
            gs_->check_pending();
    }
}

void Main::play_online() {
    if (!_online) {
        notice(screen_, "Play Online", "The online world is not part of this copy of the game.");
        return;
    }
    // The node and its hooks are set up once; a second call with the node alive only opens the
    // online screen.
    if (!net_) {
        // Remembered before the node can change it; _end_online restores it.
        online_paused_ = game_.paused;
        // Single-player play stops while the world is online; its save stays as it was.
        if (game_.running && !game_.multi) _save_game();
        game_.running = false;
        OnlineScreens::rules_file = game_.setup().user_dir.empty()
                                        ? std::filesystem::path()
                                        : game_.setup().user_dir / "online_rules.cfg";
        OnlineScreens::server_file = game_.setup().data_dir.empty()
                                         ? std::filesystem::path()
                                         : game_.setup().data_dir / "data" / "online_server.txt";
        const auto dir =
            game_.setup().user_dir.empty() ? std::filesystem::temp_directory_path() : game_.setup().user_dir;
        net_ = std::make_unique<Online>(game_, SavedLogin::for_this_device(dir));
        game_.net = net_.get();
        net_state_conn_ = net_->state_changed.connect([this](const std::string& st) {
            const std::string copy = st;
            // Posted, because the signal is raised from inside the node, and _on_net_state may end
            // in leave_online, which destroys that node. By the time this runs, the node's own
            // call has returned.
            QTimer::singleShot(0, this, [this, copy] { _on_net_state(copy); });
        });
        // While a deed waits for its answer the window keeps drawing but takes no input: the online
        // screens grey themselves, the game screen is greyed here.
        net_wait_conn_ = net_->waiting.connect([this](bool on) {
            // One cover at a time: further waits find it in place, and the end of waiting removes
            // it.
            if (on && !wait_cover_ && !qobject_cast<OnlineScreens*>(screen_)) {
                auto* c = new DimRect({}, this);
                c->setGeometry(rect());
                c->show();
                c->raise();
                wait_cover_ = c;
            } else if (!on && wait_cover_) {
                wait_cover_->deleteLater();
                wait_cover_ = nullptr;
            }
        });
        // The open windows follow the answers to the player's deeds.
        net_->synced.connect([] { WorldUI::synced.emit(); });
        Dlg::account_window = [](GameScreen* gs) { OnlineScreens::account_window(gs); };
        // These callbacks may be called when the node is gone, so each reading one has an answer
        // for a null net_: 0, "off" or an empty text. Leaving is posted, since the window that
        // asks for it is among those removed.
        WorldUI::client = WorldUI::Client{[this] { return net_ ? net_->server_code() : 0; },
                                          [this] { return net_ ? net_->state : std::string("off"); },
                                          [this] { QTimer::singleShot(0, this, [this] { leave_online(); }); },
                                          [this] { return net_ ? net_->lost_note : std::string(); }};
    }
    show_online();
}

void Main::show_online() {
    if (!net_) return;
    _scale_for(nullptr);
    auto* o = new OnlineScreens();
    o->setup(net_.get());
    connect(o, &OnlineScreens::leave, this,
            [this] { QTimer::singleShot(0, this, [this] { leave_online(); }); });
    connect(o, &OnlineScreens::back, this,
            [this] { QTimer::singleShot(0, this, [this] { leave_online(); }); });
    // Otherwise the replaced game screen could still be used as the current one while it waits to
    // be freed.
    gs_ = nullptr;
    _set_screen(o);
    _music("music_title");
    o->show_state(net_->state);
}

// Matches the screen to the node's state. An entry that passes through "lord", "entering" and
// "world" ends in a new game screen with the welcome, while going from "lost" back to "world" only
// takes the notice off the game screen that stayed up.
void Main::_on_net_state(const std::string& st) {
    if (!net_) return;
    // The state may have moved on since the change was posted: follow the node as it is now.
    (void)st;
    const std::string s = net_->state;
    auto* screens = qobject_cast<OnlineScreens*>(screen_);
    const bool game_up = gs_ && screen_ == gs_;
    if (s == "world") {
        _hide_lost();
        if (!game_up) {
            show_game();
            // The mark is set when "lord" was seen on the way in, so a returning player gets no
            // welcome, and a new one gets it once.
            if (new_lord_) Dlg::welcome(gs_);
            new_lord_ = false;
        }
    } else if (s == "lost" || s == "connecting" || s == "entering") {
        // The game screen stays under the notice while the connection is made again, so nothing
        // needs rebuilding when it succeeds.
        if (game_up)
            _show_lost();
        else if (screens)
            screens->show_state(s);
        else
            show_online();
    } else if (s == "off") {
        if (screens)
            screens->show_state(s);
        else
            leave_online();
    } else {
        _hide_lost();
        if (s == "lord") new_lord_ = true;
        if (screens)
            screens->show_state(s);
        else
            show_online();
    }
}

// Takes the online world down for both leave_online and the destructor, and does nothing but hide
// the notice when there is no node.
void Main::_end_online() {
    _hide_lost();
    if (!net_) return;
    // Screens still waiting to be freed let go of the node first.
    for (OnlineScreens* o : findChildren<OnlineScreens*>())
        o->detach();
    // Moved out first, so whatever runs during leave() finds net_ null and takes the node for
    // gone. The slots are disconnected before leave() for the same reason: its state change must
    // not start another change of screen.
    std::unique_ptr<Online> n = std::move(net_);
    n->state_changed.disconnect(net_state_conn_);
    n->waiting.disconnect(net_wait_conn_);
    if (wait_cover_) wait_cover_->deleteLater();
    if (n->state != "off") n->leave();
    // The game's pointer is cleared before the node is freed, and only if it still points at this
    // one.
    if (game_.net == n.get()) game_.net = nullptr;
    n.reset();
    game_.paused = online_paused_;
    Dlg::account_window = nullptr;
    WorldUI::client.reset();
}

void Main::leave_online() {
    _end_online();
    new_lord_ = false;
    show_title();
    // Read after the title is up, since the notice is laid on it, and then cleared so that it is
    // told once.
    if (!OnlineScreens::farewell.empty()) {
        notice(screen_, "Farewell", QString::fromStdString(OnlineScreens::farewell));
        OnlineScreens::farewell.clear();
    }
}

void Main::_show_lost() {
    // The lost, connecting and entering states may follow one another, and they share one window.
    if (lost_ || !gs_) return;
    Window w = K::window("The Road Is Closed", 600);
    QLabel* said = K::wrap_label(OnlineScreens::lost_line(net_.get()), 19, K::C_INK, 520);
    said->setObjectName("LostLine");
    w.body->add(said);
    w.body->add(K::wrap_label(OnlineScreens::lost_note(net_.get()), 17, K::C_INK2, 520));
    w.footer->add(K::button("Leave", [this] { QTimer::singleShot(0, this, [this] { leave_online(); }); }));
    // As a child of the game screen, the notice goes when that screen does.
    w.root->setParent(gs_);
    w.root->setGeometry(gs_->rect());
    w.root->show();
    w.root->raise();
    lost_ = w.root;
}

void Main::_hide_lost() {
    if (lost_) lost_->deleteLater();
    // deleteLater frees the window only later; without this line, _show_lost would take the
    // closing window for an open one and show nothing.
    lost_ = nullptr;
}

// Does what the back key means on the current screen. It is posted, because it may remove the very
// screen whose event handler called it.
void Main::go_back() {
    QPointer<Main> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->screen_) return;
        QWidget* s = self->screen_;
        // The title is recognised by its quit_game signal, not by its class.
        if (has_signal(s, "quit_game()")) {
            // A dimmed window: a control whose second child is a centring container.
            QWidget* top = nullptr;
            for (QObject* c : s->children()) {
                auto* w = qobject_cast<QWidget*>(c);
                if (!w || w->isHidden()) continue;
                const auto kids = w->children();
                // Qt keeps child widgets in stacking order, so the last match is the topmost
                // window. One press closes one window.
                if (kids.size() >= 2 && qobject_cast<CentreBox*>(kids[1])) top = w;
            }
            if (top) {
                top->hide();
                top->deleteLater();
                return;
            }
            if (self->game_.running) self->_save_game();
            QCoreApplication::quit();
        } else if (qobject_cast<OnlineScreens*>(s)) {
            // Tested before the back() signal, because the online screens have that signal too,
            // and show_title alone would leave the node running.
            self->leave_online();
        } else if (has_signal(s, "back()")) {
            self->show_title();
        } else {
            // The game and battle screens are sent an Escape key instead, and an open battle gets
            // it, as it lies on top. sendEvent delivers at once and does not take ownership, so
            // the events can live on the stack.
            QWidget* target = self->battle_ ? static_cast<QWidget*>(self->battle_) : s;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
        }
    });
}

// --- application notifications ------------------------------------------------------------------

void Main::closeEvent(QCloseEvent* e) {
    game_.on_app_leaving();
    // An online world is not written to the player's own save.
    if (game_.running && !game_.multi) _save_game();
    e->accept();
    QCoreApplication::quit();
}

void Main::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Back) {
        go_back();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Main::_on_app_state(Qt::ApplicationState st) {
    // Losing focus or being put away: the world saves a running game itself.
    if (st != Qt::ApplicationActive) game_.on_app_leaving();
    if (st == Qt::ApplicationSuspended || st == Qt::ApplicationHidden)
        _put_away();
    else if (st == Qt::ApplicationActive)
        _taken_up();
}

void Main::_put_away() {
    // Hidden may be followed by suspended. Without this check the second call would store the
    // pause made by the first as the player's own, and the game would stay paused on return.
    if (_slept_at > 0) return;
    _slept_at = game_.real_clock().unix_time();
    _slept_paused = game_.paused;
    game_.paused = true;
}

void Main::_taken_up() {
    // Coming back from a mere loss of focus finds no sleep recorded and changes nothing.
    if (_slept_at <= 0) return;
    // A clock set back makes this negative, which counts as no absence. test_away lengthens it
    // artificially.
    const double gone = game_.real_clock().unix_time() - _slept_at + game_.test_away;
    _slept_at = 0;
    game_.paused = _slept_paused;
    // After 15 seconds only the pause flag is restored; after an hour the save is loaded again and
    // the missed time caught up by _continue. An online game, an open battle or any screen but the
    // game's is left as it is, because reloading would replace it.
    if (gone > 20 && game_.running && _has_save() && !game_.multi && !battle_ && gs_ && screen_ == gs_) {
        QPointer<Main> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->_continue();
        });
    }
}

void Main::_music(const std::string& track) {
    // When the game's audio is not the real player the cast gives null and no music is played.
    if (auto* player = dynamic_cast<Audio*>(game_.audio)) player->play_music(track);
}

// --- stand-ins for the world's calls ------------------------------------------------------------

bool Main::_has_save() const {
    return game_.has_save();
}
bool Main::_load_game() {
    return game_.load_game();
}
void Main::_save_game() {
    game_.save_game();
}
std::string Main::_new_game(const Var& opts) {
    return game_.new_game(opts);
}
Var Main::_apply_battle(const Var& b, const Var& res) {
    // A battle left without a result stays waiting and is offered again; one no longer waiting
    // (already applied) is never applied twice.
    if (!b.is_object() || !res.is_object() || res.empty()) return Var::object();
    // Checked again although _start_battle did so, because the battle may have been decided while
    // it was being fought.
    if (!b.contains("id") || !b["id"].is_string() || !_still_pending(b["id"].get<std::string>()))
        return Var::object();
    return game_.apply_battle(from_var<BattleRecord>(b), from_var<BattleResult>(res), true);
}
void Main::_check_daily() {
    game_.check_daily();
}

// Runs the catch-up in slices: a zero-length timer calls resume() once per pass of the event loop,
// so the loading screen can still draw, until it returns true and done gets the report. The run is
// shared so that the slot keeps it alive after this method returns.
void Main::_run_offline(double away, std::function<void(Var)> done) {
    std::shared_ptr<OfflineRun> run = game_.begin_offline(away);
    auto* step = new QTimer(this);
    connect(step, &QTimer::timeout, this, [step, run, done] {
        if (!run->resume()) return;
        // Stopped before done is called, so that no further timeout can report a second time.
        // deleteLater, unlike delete, leaves the timer and the captured run and done alive until
        // this slot has ended.
        step->stop();
        step->deleteLater();
        done(run->report());
    });
    step->start(0);
}

} // namespace zz
