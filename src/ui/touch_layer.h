#pragma once
// TouchLayer: makes an interface built for the mouse usable with fingers and on small screens.
// It sees every screen touch before the interface does and makes the mouse events the widgets
// get from the first finger itself: a press just beside a button lands on the button, a resting
// finger shows the tooltip of what lies under it (or the long-press answer of a view that has
// one), a finger drags and flicks lists, and the interface lifts above the on-screen keyboard.
// It also keeps the screens inside the safe area and squeezes windows that do not fit.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QEvent>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>

class QMouseEvent;
class QTimer;
class QTouchEvent;
class QWidget;
class QWindow;

namespace zz {

class KPanel;

class TouchLayer : public QObject {
    Q_OBJECT
public:
    static constexpr int HOLD_MS = 480;       // a finger resting this long is a long press
    static constexpr double SLOP = 14.0;      // units a resting finger may move
    static constexpr double NEAR = 18.0;      // units around a button within which a press lands on it
    static constexpr double TIP_SECS = 3.5;   // a long-press tooltip stays this long after the lift
    static constexpr double LIST_FLOOR = 150; // the smallest height a window's list is squeezed to
    static constexpr double EDGE = 6.0;       // the margin kept free around a fitted window
    static constexpr double FAR = -20000.0;   // where a cancelled press is sent (both axes)

    // The layer works for `main`, the program's window, under which every screen lives. It
    // registers itself with Touch and turns off the platform's own mouse events from touch.
    explicit TouchLayer(QWidget* main);
    ~TouchLayer() override;

    QWidget* main() const { return main_; }
    // Scale, safe margins and fitting again; then `relayout` places the screens in room().
    void refit();
    std::function<void()> relayout;
    // Main's rectangle less the safe margins, moved up by the keyboard lift.
    QRect room() const;
    QMarginsF margins() const { return margins_; }
    double lift() const { return lift_; }
    // How much a full screen of a class that needs more room than there is must be shrunk:
    // 1 when it fits (or has no room listed), else the share of its room that there is.
    double screen_fit(const char* class_name) const;
    // Fits the window of the kit under `root` now, its lists squeezed, and answers the scale its
    // frame would still need to fit the room: 1 when it fits (or is no window of the kit).
    double fit_now(QWidget* root);

    // The deepest control under a point of main, topmost first, that takes the mouse.
    QWidget* control_at(QPoint p) const;
    // The tooltip that applies at a point of a control, or "".
    static QString tooltip_at(QWidget* c, QPoint p);
    void show_tip(const QString& text, QPointF p);
    void hide_tip();
    QString tip_text() const;
    QWidget* tip() const;

    // One frame: long presses, gliding lists, the tooltip's countdown and the keyboard lift.
    void step(double dt);
    // The clock in milliseconds (monotonic); tests set their own.
    std::function<long long()> clock;

    // What tests read.
    bool pressing() const { return down_; }
    bool scrolling() const { return scrolling_; }
    QAbstractScrollArea* gliding() const { return glide_; }
    QPointF velocity() const { return vel_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Win; // a fitted window

    bool on_touch(QWindow* w, QTouchEvent* e);
    void on_app_state();
    void forget_fingers();
    void press(QWindow* w, QPointF p);
    void motion(QPointF p);
    void release(QPointF p);
    void cancel_press();
    void push(QEvent::Type type, QPointF p, bool down);
    void long_press(QPointF p);
    bool near_button(QPointF p, QWidget* h, QPointF* q) const;
    bool reaches(QWidget* from, QWidget* target) const;
    void place_tip(QPointF p);
    void keyboard_lift();
    // With measure, also what scale the frame still needs once its lists gave way (Win::need).
    void fit_window(Win& w, bool measure = false);
    void notice(QWidget* w);
    double k() const; // pixels per interface unit
    long long now() const { return clock(); }

    QPointer<QWidget> main_;
    QTimer* frame_ = nullptr;
    QElapsedTimer wall_;
    bool guard_ = false;

    // The fingers on the screen: point by finger id, in the order they came down.
    std::vector<std::pair<int, QPointF>> fingers_;

    // The press of the first finger and the mouse events made from it.
    QPointer<QWindow> win_;
    int finger_ = -1;
    bool down_ = false;
    QPointF from_, cur_, last_;
    long long t0_ = 0;
    bool moved_ = false, long_done_ = false, cancelled_ = false;
    bool snapped_ = false;
    bool emulate_ = true; // mouse events are made for this press (not for views that read fingers)
    QPointF offset_;
    enum { NONE = -2, PENDING = -1 };
    int swallow_ = NONE; // a finger id once it is swallowed
    long long last_press_ms_ = -1000000;
    QPointF last_press_p_;

    // The list being dragged, and the one gliding after a flick.
    QPointer<QAbstractScrollArea> list_, glide_;
    bool scrolling_ = false;
    QPointF drag_start_, scroll0_, vel_;
    long long sample_ms_ = 0;

    QPointer<KPanel> tip_;
    double tip_left_ = 0;

    QMarginsF margins_;
    double lift_ = 0;
    bool in_refit_ = false, in_fit_ = false;
    std::vector<std::unique_ptr<Win>> wins_;
};

} // namespace zz
