/*
 * Paints a dark sky behind a centred column of headline and progress bar, and moves the bar from a
 * progress signal that is connected in the constructor and dropped in the destructor.
 */
#include "ui/loading_screen.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include "art/scenery.h"
#include "core/game_signals.h"
#include "ui/kit.h"

namespace zz {

LoadingScreen::LoadingScreen(GameSignals& world, const QString& away, QWidget* parent)
    : FullRect(parent), world_(world) {
    setObjectName("Loading");
    auto* lay = new QVBoxLayout(this);
    lay->addStretch(1);
    Box* col = K::vbox(16);
    QLabel* head =
        K::title(QString("The chroniclers write of the %1 you were away...").arg(away), 30, K::C_GOLD2);
    head->setAlignment(Qt::AlignCenter);
    col->add(head);
    bar_ = K::progress(0.0, 1.0, 18);
    bar_->setMinimumWidth(520);
    col->add(bar_);
    col->box()->setAlignment(bar_, Qt::AlignHCenter);
    lay->addWidget(col, 0, Qt::AlignHCenter);
    lay->addStretch(1);
    QPointer<QProgressBar> bar(bar_);
    // A fraction outside 0..1 is clamped before it is scaled to the bar's maximum, so 1.2 just
    // fills the bar.
    conn_ = world_.offline_progress.connect([bar](double f) {
        if (bar) bar->setValue(int(std::lround(std::clamp(f, 0.0, 1.0) * bar->maximum())));
    });
}

LoadingScreen::~LoadingScreen() {
    // The signals object is held by reference, so it must outlive this screen.
    world_.offline_progress.disconnect(conn_);
}

void LoadingScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Scenery::sky(p, QRectF(rect()), QColor("#1c130b"), QColor("#2e2012"), QColor("#140d07"));
}

} // namespace zz
