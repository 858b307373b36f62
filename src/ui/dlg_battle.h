#pragma once
// The captain's wait on a battle prompt: a one-second timer that counts real seconds down and
// lets the captain fight when none are left.
#include <functional>

#include <QTimer>

namespace zz {

class CaptainWaits : public QTimer {
    Q_OBJECT
public:
    explicit CaptainWaits(int seconds, QObject* parent = nullptr);
    int left = 0;
    // Called with the seconds left after each tick while some are; `fight` once none are.
    std::function<void(int)> on_tick;
    std::function<void()> fight;
    // One second gone (the timer calls it; tests may too).
    void tick();
};

} // namespace zz
