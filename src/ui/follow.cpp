/*
 * Redraws an open window when the text its key returns differs from the one last drawn. Signals
 * and a poll timer all go through poke, which queues a single check on the event loop; check then
 * compares keys and runs the redraw, or holds back while the window is covered or the mouse is
 * pressed. The follower is a child of the window and ends with it.
 */
#include "ui/follow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

#include "ui/game_screen.h"
#include "ui/world_ui.h"

namespace zz {

Follow* Follow::on(QWidget* win, GameScreen* gs, std::function<std::string()> key,
                   std::function<void()> redraw) {
    if (!win || !gs) return nullptr;
    return new Follow(win, gs, std::move(key), std::move(redraw));
}

Follow::Follow(QWidget* win, GameScreen* gs, std::function<std::string()> key, std::function<void()> redraw)
    : QObject(win), gs_(gs), win_(win), key_(std::move(key)), redraw_(std::move(redraw)), was_(key_()) {
    setObjectName("Follow");
    GameSignals& g = gs->signals();
    // A signal raised while the window is being freed finds the follower gone.
    const std::weak_ptr<bool> alive = alive_;
    const auto poke_on = [this, alive] {
        if (alive.lock()) poke(false);
    };
    cons_.emplace_back(g.changed, poke_on);
    cons_.emplace_back(g.offers_changed, poke_on);
    cons_.emplace_back(g.hmail_changed, poke_on);
    cons_.emplace_back(g.msgs_changed, poke_on);
    cons_.emplace_back(g.report_added, poke_on);
    cons_.emplace_back(g.army_changed, poke_on);
    cons_.emplace_back(g.sites_changed, poke_on);
    cons_.emplace_back(WorldUI::synced, [this, alive] {
        if (alive.lock()) poke(every_sync_);
    });
    auto* t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this] { poke(false); });
    t->start(POLL_MS);
}

Follow* Follow::on_every_sync() {
    every_sync_ = true;
    return this;
}

void Follow::drawn() {
    was_ = key_();
}

void Follow::poke(bool force) {
    // Recorded before the early return, so a forced request that arrives while a check is already
    // queued still counts.
    forced_ = forced_ || force;
    if (due_ || !gs_) return;
    due_ = true;
    // The zero delay merges a burst of signals into one check, run after the code that raised them
    // has finished.
    QTimer::singleShot(0, this, [this] {
        due_ = false;
        check();
    });
}

void Follow::check() {
    if (!gs_ || !on_top()) return; // a later change, or the poll, tries again
    const std::string now = key_();
    if (!forced_ && now == was_) return;
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        // Not under a press: the button it began on would be gone when it ends.
        if (!due_) {
            due_ = true;
            QTimer::singleShot(HELD_MS, this, [this] {
                due_ = false;
                check();
            });
        }
        return;
    }
    // Cleared only here, past the early returns, so a forced redraw that had to wait is not lost.
    forced_ = false;
    was_ = now;
    ++redraws;
    // The redraw may free the window and this with it.
    const std::function<void()> fn = redraw_;
    const QPointer<Follow> self(this);
    fn();
    // Drawing may itself change what the key reads; taking it afresh stops the next poll from
    // redrawing for that.
    if (self) was_ = key_();
}

bool Follow::on_top() const {
    if (!gs_) return false;
    const auto wins = gs_->windows();
    return !wins.empty() && wins.back() == win_;
}

void Follow::live(QLabel* label, std::function<QString()> fn) {
    if (!label || !fn) return;
    // As a child of the label, the timer stops when the label is destroyed.
    auto* t = new QTimer(label);
    QObject::connect(t, &QTimer::timeout, label, [label, fn] {
        const QString now = fn();
        if (!now.isNull() && now != label->text()) label->setText(now);
    });
    t->start(POLL_MS);
}

} // namespace zz
