#pragma once
// Touches made by the test library land where the platform says: on the headless platform a
// window's touch points come out shifted by the window's place on the screen. The probe finds the
// shift once, so a test can ask for a touch at a point of the window and get it there.
#include <QPointingDevice>
#include <QTest>
#include <QTouchEvent>
#include <QWindow>

namespace zz::test {

inline QPoint touch_skew(QWindow* w, QPointingDevice* dev) {
    struct Probe : QObject {
        QPointF d;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::TouchBegin) {
                const auto& pt = static_cast<QTouchEvent*>(e)->points().front();
                d = pt.scenePosition() - pt.position();
            }
            return false;
        }
    } probe;
    w->installEventFilter(&probe);
    QTest::touchEvent(w, dev).press(9, QPoint(1, 1));
    QTest::touchEvent(w, dev).release(9, QPoint(1, 1));
    w->removeEventFilter(&probe);
    return probe.d.toPoint();
}

} // namespace zz::test
