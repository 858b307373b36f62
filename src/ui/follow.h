#pragma once
// Open windows that follow the world. A window that shows a state of the world gives a key, a short
// text of what it shows, and its redraw; whenever the world tells of a change (its signals, the
// online client's sync after a deed) and a few times a second for what moves with the clock, the
// key is read again and, when it reads otherwise than at the last drawing, the window is drawn
// anew on the next turn of the event loop. The redraw waits while another window stands above
// this one (a confirmation asked from it) and while the left mouse button is held (a press under
// way), and is tried again a little later. A countdown is a label rewritten in place, not a redraw.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/game_signals.h"

class QLabel;
class QTimer;
class QWidget;

namespace zz {

class GameScreen;

class Follow : public QObject {
public:
    // How often the key and the countdowns are read without a signal, and the wait before a
    // redraw put off by a held mouse button is tried again, in milliseconds.
    static constexpr int POLL_MS = 250;
    static constexpr int HELD_MS = 120;

    // Follows `win`, a window on the modal layer of `gs`, and lives as its child. `redraw` may
    // close the window and open it anew; the follower then goes with it.
    static Follow* on(QWidget* win, GameScreen* gs, std::function<std::string()> key,
                      std::function<void()> redraw);
    // A label that shows a text moving with the clock, rewritten whenever `fn` reads otherwise; a
    // null text leaves it as it is.
    static void live(QLabel* label, std::function<QString()> fn);
    // Every sync of the online client draws the window anew, whatever its key says.
    Follow* on_every_sync();
    // The window was drawn anew by its own hand: the key of now is the one drawn.
    void drawn();

    int redraws = 0; // for tests

private:
    Follow(QWidget* win, GameScreen* gs, std::function<std::string()> key, std::function<void()> redraw);
    void poke(bool force);
    void check();
    bool on_top() const;

    QPointer<GameScreen> gs_;
    QWidget* win_;
    std::function<std::string()> key_;
    std::function<void()> redraw_;
    std::string was_;
    bool due_ = false, forced_ = false, every_sync_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<Connection> cons_;
};

} // namespace zz
