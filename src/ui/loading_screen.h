#pragma once
// The loading screen of the offline catch-up: a dark backdrop, the time away and a bar that
// follows the catch-up's progress.
#include <QPointer>

#include "core/signal.h"
#include "ui/widgets.h"

class QProgressBar;

namespace zz {

struct GameSignals;

class LoadingScreen : public FullRect {
    Q_OBJECT
public:
    // away: the time away, already written out ("2h 05m"). The bar follows the world's
    // offline_progress.
    LoadingScreen(GameSignals& world, const QString& away, QWidget* parent = nullptr);
    ~LoadingScreen() override;
    QProgressBar* bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GameSignals& world_;
    Signal<double>::Handle conn_;
    QProgressBar* bar_;
};

} // namespace zz
