/*
 * Turns raw screen touches into mouse events, list scrolling, long presses and tooltips, and fits
 * the interface to the room it has. An application-wide event filter passes touches to on_touch,
 * where the first finger drives press, motion and release, and push sends the resulting mouse
 * events to the window. A timer calls step for what happens without new touches: holding, gliding,
 * the tip's timeout and the keyboard lift. The same filter finds windows as they open and refits
 * them when their layout changes. The flags guard_, in_fit_ and in_refit_ keep the layer from
 * reacting to its own work.
 */
#include "ui/touch_layer.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QScrollBar>
#include <QStyleHints>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QTouchEvent>
#include <QWindow>

#include "ui/gesture_tracker.h"
#include "ui/kit.h"
#include "ui/touch.h"
#include "ui/widgets.h"

namespace zz {

namespace {

// The room each full screen needs, in interface units.
struct ScreenRoom {
    // Compared by screen_fit as a whole string, so it must be the class name with its namespace.
    const char* cls;
    double w, h;
};
constexpr ScreenRoom SCREEN_ROOM[] = {
    {"zz::TitleScreen", 1500, 900}, {"zz::NewGameScreen", 1760, 1010}, {"zz::BattleScreen", 1850, 820},
    {"zz::Battle", 1850, 820},      {"zz::CastleView", 1690, 860},
};

// A control that takes presses of its own: a press on it is never moved.
bool takes_presses(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// A view that handles screen touches itself (the map, the 3D views). The platform marks a list's
// viewport as taking touches too, but it only passes them on.
bool reads_fingers(const QWidget* w) {
    if (!w->testAttribute(Qt::WA_AcceptTouchEvents)) return false;
    const auto* area =
        w->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return !area || area->viewport() != w;
}

// A control that keeps mouse events from the controls beneath it.
bool stops_mouse(const QWidget* w) {
    return takes_presses(w) || qobject_cast<const KPanel*>(w) || qobject_cast<const DimRect*>(w) ||
           reads_fingers(w) || w->testAttribute(Qt::WA_NoMousePropagation);
}

bool text_field(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

bool can_scroll_v(const QAbstractScrollArea* a) {
    const QScrollBar* b = a->verticalScrollBar();
    // A list whose content fits has equal ends to its bar and does not count, so a drag on it
    // stays with the control beneath.
    return a->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && b && b->maximum() - b->minimum() > 0.5;
}

bool can_scroll_h(const QAbstractScrollArea* a) {
    const QScrollBar* b = a->horizontalScrollBar();
    return a->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && b && b->maximum() - b->minimum() > 0.5;
}

double dist(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

// A dialog's holder and the panel inside it. Both pointers clear themselves when the widgets die,
// and refit then drops the entry.
struct TouchLayer::Win {
    QPointer<CentreBox> box;
    QPointer<KPanel> frame;
    std::map<QWidget*, int> full; // each squeezed part's own minimum height before the first change
    double need = 1.0;            // the scale the frame still needs after squeezing, 1 when it fits
};

TouchLayer::TouchLayer(QWidget* main) : QObject(main), main_(main) {
    setObjectName("Touch");
    wall_.start();
    clock = [this] { return wall_.elapsed(); };
    // The layer makes the mouse events of fingers itself, so that it can move and hold them back.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, false);
    qApp->installEventFilter(this);
    Touch::layer = this;
    frame_ = new QTimer(this);
    auto last = std::make_shared<long long>(wall_.elapsed());
    connect(frame_, &QTimer::timeout, this, [this, last] {
        const long long t = wall_.elapsed();
        // Caps a frame at a quarter of a second, so that a stall of the event loop does not make a
        // gliding list leap.
        step(std::clamp((t - *last) / 1000.0, 0.0, 0.25));
        *last = t;
    });
    frame_->start(16);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this] { on_app_state(); });
    // Waits for the event loop, so the code that creates the layer can set relayout first.
    QTimer::singleShot(0, this, [this] { refit(); });
}

TouchLayer::~TouchLayer() {
    qApp->removeEventFilter(this);
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, true);
    // The tip is a child of the main widget, not of the layer, so it would otherwise outlive it.
    if (tip_) tip_->deleteLater();
}

double TouchLayer::k() const {
    return K::scale() > 0 ? K::scale() : 1.0;
}

// --- fitting -----------------------------------------------------------------------------------

QRect TouchLayer::room() const {
    if (!main_) return {};
    const QRect r = main_->rect();
    const int l = int(std::lround(margins_.left())), t = int(std::lround(margins_.top())),
              rt = int(std::lround(margins_.right())), b = int(std::lround(margins_.bottom()));
    const int up = int(std::lround(lift_));
    // The lift moves the room up without shrinking it, so its top may be negative. In a 1000 by
    // 600 window with side margins of 40 and a lift of 100 it is 920 by 600 at (40, -100).
    return QRect(l, t - up, std::max(1, r.width() - l - rt), std::max(1, r.height() - t - b));
}

double TouchLayer::screen_fit(const char* class_name) const {
    if (!main_ || !class_name) return 1.0;
    // Dividing the room by this scale gives interface units, which can be compared with the table.
    // A 1280 by 720 window at ui_scale 1.4 has base 0.933 and is 1371 units wide, so a screen
    // needing 1850 gets 0.74. A class not in the table gets 1.
    const double base = Touch::layout_scale(main_->size());
    const QRect r = room();
    for (const ScreenRoom& s : SCREEN_ROOM)
        if (qstrcmp(s.cls, class_name) == 0)
            return std::min({1.0, r.width() / base / s.w, r.height() / base / s.h});
    return 1.0;
}

// The order matters: room() reads the new margins, so they are set before relayout runs, and
// windows are fitted last, against the sizes relayout gave them. The flag ends the recursion if
// relayout leads back here.
void TouchLayer::refit() {
    if (in_refit_ || !main_) return;
    in_refit_ = true;
    margins_ = Touch::safe_margins(main_);
    if (relayout) relayout();
    wins_.erase(
        std::remove_if(wins_.begin(), wins_.end(), [](const auto& w) { return !w->box || !w->frame; }),
        wins_.end());
    for (auto& w : wins_)
        fit_window(*w);
    in_refit_ = false;
}

// Takes on a box only if it lies in the main window and has a panel as a direct child. A box
// already known is left alone, so repeated calls are harmless.
void TouchLayer::notice(QWidget* w) {
    auto* box = qobject_cast<CentreBox*>(w);
    if (!box || !main_ || box->window() != main_) return;
    auto* frame = box->findChild<KPanel*>(QString(), Qt::FindDirectChildrenOnly);
    if (!frame) return;
    for (const auto& known : wins_)
        if (known->box == box) return;
    auto win = std::make_unique<Win>();
    win->box = box;
    win->frame = frame;
    wins_.push_back(std::move(win));
    fit_window(*wins_.back());
}

// Fits the first box found under root straight away instead of on the next event, and returns the
// scale that whoever opened it must still apply: 1 when it fits, less when it does not.
double TouchLayer::fit_now(QWidget* root) {
    if (!root) return 1.0;
    auto* box = root->findChild<CentreBox*>();
    if (!box) return 1.0;
    // A window just opened may not have had its first resize yet: it fills its holder.
    if (box->size() != root->size()) box->setGeometry(root->rect());
    notice(box);
    for (auto& w : wins_)
        if (w->box == box) {
            fit_window(*w, true);
            return w->need;
        }
    return 1.0;
}

// Squeezes the frame's scrolling lists until it fits the box, and gives height back when there is
// room again. With measure set it also records in need what squeezing could not solve.
void TouchLayer::fit_window(Win& w, bool measure) {
    if (in_fit_ || !w.box || !w.frame) return;
    const double edge = EDGE * k(), floor_px = LIST_FLOOR * k();
    const QSize room(int(w.box->width() - 2 * edge), int(w.box->height() - 2 * edge));
    if (room.width() <= 0 || room.height() <= 0) return;
    // Changing minimum heights causes layout and resize events, which eventFilter would otherwise
    // answer by calling this again.
    in_fit_ = true;
    // The parts that give way: lists that scroll up and down, and what holds them with a height
    // of its own above the floor.
    std::vector<QWidget*> parts;
    // Lists side by side share ancestors, and a part entered twice would be shrunk twice in one
    // pass.
    auto add = [&](QWidget* p) {
        if (std::find(parts.begin(), parts.end(), p) == parts.end()) parts.push_back(p);
    };
    for (QAbstractScrollArea* sa : w.frame->findChildren<QAbstractScrollArea*>()) {
        if (sa->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
        add(sa);
        for (QWidget* p = sa->parentWidget(); p && p != w.frame; p = p->parentWidget())
            if (p->minimumHeight() > floor_px) add(p);
    }
    // Every part is changed by the whole excess, so several stacked parts overshoot and the step
    // is halved when the sign flips. Two lists of 300 in a frame needing 700 with room for 600
    // both drop to 200; the frame then needs 500, both regain half of the 100 to spare, and at 250
    // each it fits.
    double step_k = 1.0, last = 0.0;
    for (int pass = 0; pass < 8 && !parts.empty(); ++pass) {
        // Pending layout requests are delivered first, so the hint read next reflects the heights
        // set in the previous pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int need = std::max(w.frame->minimumSizeHint().height(), w.frame->minimumHeight());
        const double excess = need - room.height();
        if (std::abs(excess) <= 1) break;
        if (pass > 0 && (excess > 0) != (last > 0)) step_k /= 2;
        last = excess;
        bool changed = false;
        for (QWidget* p : parts) {
            if (!p->isVisibleTo(w.frame)) continue;
            // emplace keeps the first recorded height, so later squeezes do not lower the height a
            // part may grow back to.
            const int full = w.full.emplace(p, p->minimumHeight()).first->second;
            const int cur = p->minimumHeight();
            int next = cur;
            if (excess > 0)
                next = std::max(int(std::lround(cur - excess * step_k)),
                                int(std::min<double>(p->height(), floor_px)));
            else if (cur < full)
                next = std::min(full, int(std::lround(cur - excess * step_k)));
            // A part already at or below its floor would be raised by the limit above, which would
            // make the frame taller still.
            if (excess > 0 && next >= cur) continue;
            if (next != cur) {
                p->setMinimumHeight(next);
                // The frame's minimum height is asked again below: every layout up to it forgets
                // what it had worked out.
                for (QWidget* up = p; up; up = up->parentWidget()) {
                    up->updateGeometry();
                    if (up->layout()) up->layout()->invalidate();
                    if (up == w.frame) break;
                }
                changed = true;
            }
        }
        // Every part is at its floor or back at its full height, so more passes would change
        // nothing.
        if (!changed) break;
    }
    if (measure) {
        // What is still too big once the lists have given way: the window is then laid out again
        // at a smaller interface scale by whoever opened it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QSize need = w.frame->minimumSizeHint().expandedTo(w.frame->minimumSize());
        // The tighter direction decides: a frame 800 high in a room of 600 gives 0.75 if its width
        // fits.
        w.need = std::min({1.0, need.width() > 0 ? double(room.width()) / need.width() : 1.0,
                           need.height() > 0 ? double(room.height()) / need.height() : 1.0});
    }
    in_fit_ = false;
}

// --- input -------------------------------------------------------------------------------------

bool TouchLayer::eventFilter(QObject* o, QEvent* e) {
    // guard_ is set while push delivers an event of the layer's own, which must pass through
    // unfiltered.
    if (guard_ || !main_) return false;
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // The raw touch, as the window gets it before handing it to its widgets.
        if (o->isWindowType()) return on_touch(static_cast<QWindow*>(o), static_cast<QTouchEvent*>(e));
        break;
    case QEvent::Show:
        if (o->isWidgetType() && qobject_cast<CentreBox*>(o)) {
            // The box is looked at once the event loop turns, when its panel can be in place. The
            // guarded pointer covers a box deleted before then.
            QPointer<QWidget> w = static_cast<QWidget*>(o);
            QTimer::singleShot(0, this, [this, w] {
                if (w) notice(w);
            });
        }
        break;
    case QEvent::LayoutRequest:
    case QEvent::Resize:
        // Only the panels and boxes already in wins_ are refitted. The event itself still goes on
        // to its widget.
        if (!in_fit_ && o->isWidgetType())
            for (auto& w : wins_)
                if (w->frame == o || w->box == o) {
                    fit_window(*w);
                    break;
                }
        break;
    default:
        break;
    }
    return false;
}

// Follows every finger, but only the first one down drives the press. Returning true keeps the
// event from the window's widgets.
bool TouchLayer::on_touch(QWindow* w, QTouchEvent* e) {
    if (e->type() == QEvent::TouchCancel) {
        // The platform took the touch back: every finger lifts and the press lets go unused.
        if (down_) cancel_press();
        down_ = false;
        scrolling_ = false;
        list_ = nullptr;
        fingers_.clear();
        swallow_ = NONE;
        Fingers::gesture = false;
        return false;
    }
    bool swallowed = false, others = false;
    for (const QEventPoint& pt : e->points()) {
        const int id = pt.id();
        const QPointF p = pt.scenePosition(); // in the window, where its widgets are found
        bool mine = false;
        switch (pt.state()) {
        case QEventPoint::Pressed: {
            Touch::seen = true;
            // Must come before the finger is stored, since an empty list is what marks the first
            // finger.
            if (fingers_.empty()) press(w, p);
            fingers_.emplace_back(id, p);
            if (fingers_.size() == 1) finger_ = id;
            Fingers::gesture = fingers_.size() >= 2;
            // press() found a nearby button but does not know the finger's id, so it left PENDING
            // for the id to be filled in here.
            if (swallow_ == PENDING) {
                swallow_ = id;
                mine = true;
            } else if (fingers_.size() >= 2) {
                long_done_ = true; // no long press with two fingers
            }
            break;
        }
        case QEventPoint::Updated: {
            for (auto& f : fingers_)
                if (f.first == id) f.second = p;
            if (down_ && id == finger_) motion(p);
            mine = id == swallow_;
            break;
        }
        case QEventPoint::Released: {
            // Released before it is erased and before finger_ is cleared, because the test
            // compares with finger_.
            if (down_ && id == finger_) release(p);
            fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                          [id](const auto& f) { return f.first == id; }),
                           fingers_.end());
            if (id == finger_) finger_ = -1;
            if (id == swallow_) {
                swallow_ = NONE;
                mine = true;
            }
            break;
        }
        default:
            // A finger that did not change has no say in whether the event is swallowed.
            continue;
        }
        (mine ? swallowed : others) = true;
    }
    // A snapped finger's own touches reach no control (the map beneath does not also react).
    return swallowed && !others;
}

void TouchLayer::on_app_state() {
    // The lifting of a finger may not be reported once the program is in the background, so a
    // press left open here could stay down.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) return;
    forget_fingers();
}

void TouchLayer::forget_fingers() {
    fingers_.clear();
    Fingers::gesture = false;
    if (down_) {
        cancel_press();
        down_ = false;
    }
    scrolling_ = false;
    list_ = nullptr;
    swallow_ = NONE;
}

// Starts a press with a clean state, then settles who gets it: another window, a button close by,
// a view that reads touches itself, or the control beneath. If that control lies in a list, the
// list is remembered so that motion can scroll it.
void TouchLayer::press(QWindow* w, QPointF p) {
    hide_tip();
    glide_ = nullptr;
    win_ = w;
    down_ = true;
    from_ = cur_ = last_ = p;
    t0_ = sample_ms_ = now();
    moved_ = long_done_ = cancelled_ = scrolling_ = snapped_ = false;
    offset_ = QPointF();
    swallow_ = NONE;
    list_ = nullptr;
    emulate_ = true;

    const bool in_main = main_ && main_->windowHandle() == w;
    const bool dbl = now() - last_press_ms_ < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                     dist(p, last_press_p_) < NEAR * k();
    // After a double click the time is set far back, so a third quick tap starts a new single
    // click instead of a second double.
    last_press_ms_ = dbl ? -1000000 : now();
    last_press_p_ = p;
    if (!in_main) {
        long_done_ = true; // popups of other windows get plain presses
        push(QEvent::MouseButtonPress, p, true);
        if (dbl) push(QEvent::MouseButtonDblClick, p, true);
        return;
    }
    // A text field loses the keyboard when the finger comes down elsewhere.
    if (QWidget* f = QApplication::focusWidget(); f && text_field(f) && f->window() == main_) {
        const QRect r(f->mapTo(main_, QPoint(0, 0)), f->size());
        if (!r.contains(p.toPoint())) f->clearFocus();
    }
    QWidget* h = control_at(p.toPoint());
    QPointF q;
    // A finger that just misses a button is moved onto it. offset_ is added to the later mouse
    // events as well, so press, moves and release all land on the same control.
    if (near_button(p, h, &q)) {
        snapped_ = true;
        offset_ = q - p;
        swallow_ = PENDING;
        h = control_at(q.toPoint());
    } else {
        // A view that reads fingers itself takes the touch; no mouse events are made for it.
        for (QWidget* c = h; c; c = c->parentWidget())
            if (reads_fingers(c)) {
                emulate_ = false;
                break;
            }
    }
    // list_ is still null here, so motion will not scroll anything under a view that handles its
    // own touches.
    if (!emulate_) return;
    push(QEvent::MouseButtonPress, p + offset_, true);
    if (dbl) push(QEvent::MouseButtonDblClick, p + offset_, true);
    // The nearest enclosing area that has something to scroll wins; one whose content fits is
    // passed over for the one around it.
    for (QWidget* c = h; c; c = c->parentWidget())
        if (auto* sa = qobject_cast<QAbstractScrollArea*>(c); sa && (can_scroll_v(sa) || can_scroll_h(sa))) {
            list_ = sa;
            break;
        }
    // Where the platform scrolls lists under a finger by itself, it is left to do so.
    if (list_ && Touch::test_screen.touchscreen.value_or(false) && reaches(h, list_)) list_ = nullptr;
}

void TouchLayer::motion(QPointF p) {
    // Taken before cur_ changes: this is the movement since the last event, which the speed below
    // is worked out from.
    const QPointF step = p - cur_;
    cur_ = p;
    if (dist(p, from_) > SLOP * k()) moved_ = true;
    if (list_ && moved_ && !scrolling_) {
        const bool v = can_scroll_v(list_), hz = can_scroll_h(list_);
        const QPointF d = p - from_;
        // A list scrolls if the drag runs mostly along a way it can move, and one that moves both
        // ways scrolls for any drag. Otherwise the list is given up for this press, and the moves
        // go to the control.
        if ((v && std::abs(d.y()) >= std::abs(d.x())) || (hz && std::abs(d.x()) > std::abs(d.y())) ||
            (v && hz)) {
            scrolling_ = true;
            // Counted from here and not from where the finger came down, so the content does not
            // jump by the distance already travelled.
            drag_start_ = p;
            scroll0_ = QPointF(list_->horizontalScrollBar()->value(), list_->verticalScrollBar()->value());
            vel_ = QPointF();
            sample_ms_ = now();
            cancel_press();
        } else {
            list_ = nullptr;
        }
    }
    if (scrolling_) {
        if (!list_) return;
        // Positions are worked out from the start of the drag, not added up move by move, so
        // rounding errors do not pile up.
        const QPointF d = p - drag_start_;
        if (can_scroll_h(list_))
            list_->horizontalScrollBar()->setValue(int(std::lround(scroll0_.x() - d.x())));
        if (can_scroll_v(list_)) list_->verticalScrollBar()->setValue(int(std::lround(scroll0_.y() - d.y())));
        const long long t = now();
        // The floor of 4 ms keeps two events with almost the same time from giving a huge speed or
        // a division by zero.
        const double secs = std::max(0.004, (t - sample_ms_) / 1000.0);
        // Negative because a bar's value grows as the finger moves up or left. Moving up 8 pixels
        // in 16 ms is a sample of 500 per second; from rest, the smoothing below takes vel_ to
        // 300.
        const QPointF sample = -step / secs;
        vel_ += (sample - vel_) * 0.6;
        const double cap = 3500 * k(), speed = std::hypot(vel_.x(), vel_.y());
        // Scales both parts alike, so the cap does not change the direction.
        if (speed > cap) vel_ *= cap / speed;
        sample_ms_ = t;
        return;
    }
    if (!cancelled_ && emulate_) push(QEvent::MouseMove, p + offset_, true);
}

void TouchLayer::release(QPointF p) {
    down_ = false;
    if (scrolling_) {
        scrolling_ = false;
        // The list glides on only if the finger was still moving just before it lifted. One that
        // rested for 120 ms leaves the list where it is.
        if (list_ && now() - sample_ms_ < 120 && std::hypot(vel_.x(), vel_.y()) > 120 * k()) glide_ = list_;
    } else if (!cancelled_ && emulate_) {
        push(QEvent::MouseButtonRelease, p + offset_, false);
    }
    snapped_ = false;
    offset_ = QPointF();
    list_ = nullptr;
    // The countdown starts only now, so a tip stays up for as long as the finger rests.
    if (tip_) tip_left_ = TIP_SECS;
}

// Afterwards cancelled_ keeps motion and release from sending more mouse events, and a second call
// sends nothing. down_ stays set, so callers that end the touch clear it themselves.
void TouchLayer::cancel_press() {
    // The pressed control sees the pointer leave and let go far away, so it does not act.
    if (!cancelled_ && emulate_) {
        push(QEvent::MouseMove, QPointF(FAR, FAR), true);
        push(QEvent::MouseButtonRelease, QPointF(FAR, FAR), false);
    }
    cancelled_ = true;
    snapped_ = false;
    offset_ = QPointF();
}

void TouchLayer::push(QEvent::Type type, QPointF p, bool down) {
    if (!win_) return;
    // A move names no button of its own, but a held one still shows in buttons, which is how
    // widgets recognise a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = down ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton);
    // A device of its own, so that the platform's record of the finger's touch point is not moved
    // by the mouse events made from it.
    static QPointingDevice* const dev =
        new QPointingDevice("touch layer", 0x7a7a, QInputDevice::DeviceType::TouchScreen,
                            QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 1, 0);
    QMouseEvent ev(type, p, p, win_->mapToGlobal(p), button, buttons, QGuiApplication::keyboardModifiers(),
                   dev);
    // sendEvent delivers at once, so the control's handlers run inside this call while the flag is
    // set.
    guard_ = true;
    QCoreApplication::sendEvent(win_, &ev);
    guard_ = false;
}

// --- what lies under a finger ------------------------------------------------------------------

QWidget* TouchLayer::control_at(QPoint p) const {
    // Null outside the main widget; inside it, a spot without a child gives the main widget
    // itself.
    if (!main_ || !main_->rect().contains(p)) return nullptr;
    if (QWidget* c = main_->childAt(p)) return c;
    return main_;
}

bool TouchLayer::reaches(QWidget* from, QWidget* target) const {
    for (QWidget* w = from; w; w = w->parentWidget()) {
        // Tested before stops_mouse, because the target usually stops the mouse itself and would
        // otherwise not be found.
        if (w == target) return true;
        if (stops_mouse(w) || w == main_) return false;
    }
    return false;
}

// Finds the closest button or slider within reach of a press that hit no control, and gives in q a
// point just inside it. A press already on a control is left where it is.
bool TouchLayer::near_button(QPointF p, QWidget* h, QPointF* q) const {
    for (QWidget* w = h; w; w = w->parentWidget()) {
        if (takes_presses(w)) return false;
        if (stops_mouse(w)) break;
    }
    const double reach = NEAR * k(), in = 2 * k();
    struct Cand {
        QWidget* w;
        QPointF q;
        double d;
    };
    std::vector<Cand> cands;
    auto consider = [&](QWidget* w) {
        if (!w->isVisible() || w->window() != main_ || !w->isEnabled() ||
            w->testAttribute(Qt::WA_TransparentForMouseEvents))
            return;
        const QRectF r(QPointF(w->mapTo(main_, QPoint(0, 0))), QSizeF(w->size()));
        if (!r.adjusted(-reach, -reach, reach, reach).contains(p)) return;
        const QRectF inner = r.adjusted(in, in, -in, -in);
        // Two units inside the edge, so rounding cannot put the point outside. With k() at 1, a
        // finger at x 170 beside a button from 100 to 160 goes to 158. A control under four units
        // wide has no such inner range, so its centre is used.
        const double x = inner.width() >= 0 ? std::clamp(p.x(), inner.left(), inner.right()) : r.center().x();
        const double y =
            inner.height() >= 0 ? std::clamp(p.y(), inner.top(), inner.bottom()) : r.center().y();
        cands.push_back({w, QPointF(x, y), dist(QPointF(x, y), p)});
    };
    for (QAbstractButton* b : main_->findChildren<QAbstractButton*>())
        consider(b);
    for (QAbstractSlider* s : main_->findChildren<QAbstractSlider*>())
        consider(s);
    // Nearest first; at equal distance the stable sort keeps buttons ahead of sliders, as they
    // were collected.
    std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.d < b.d; });
    for (const Cand& c : cands) {
        // Being close is not enough: a button hidden beneath a panel or another control is passed
        // over, because a click there would not reach it.
        QWidget* under = control_at(c.q.toPoint());
        if (under && reaches(under, c.w)) {
            *q = c.q;
            return true;
        }
    }
    return false;
}

QString TouchLayer::tooltip_at(QWidget* c, QPoint) {
    for (QWidget* w = c; w; w = w->parentWidget()) {
        if (!w->toolTip().isEmpty()) return w->toolTip();
        // What lies behind a panel or a control that takes the mouse does not lend it its tooltip.
        if (stops_mouse(w) || w->isWindow()) break;
    }
    return {};
}

void TouchLayer::long_press(QPointF p) {
    QWidget* c = control_at(p.toPoint());
    for (QWidget* w = c; w; w = w->parentWidget()) {
        // The method is looked up by its exact signature, so a widget offers it by declaring
        // touch_hold(QPointF) as invokable with a bool result. Only the nearest such widget is
        // asked, and if it declines, the tooltip is tried.
        if (w->metaObject()->indexOfMethod("touch_hold(QPointF)") < 0) continue;
        bool answered = false;
        QMetaObject::invokeMethod(w, "touch_hold", Qt::DirectConnection, Q_RETURN_ARG(bool, answered),
                                  Q_ARG(QPointF, w->mapFrom(main_, p)));
        if (answered) return;
        break;
    }
    if (!c) return;
    const QString text = tooltip_at(c, c->mapFrom(main_, p.toPoint()));
    // Without a tooltip the press stays alive, so a slow tap on a plain button still clicks when
    // the finger lifts.
    if (text.isEmpty()) return;
    cancel_press();
    show_tip(Touch::words(text), p);
}

// --- the tooltip -------------------------------------------------------------------------------

void TouchLayer::show_tip(const QString& text, QPointF p) {
    hide_tip();
    if (!main_) return;
    tip_ = new KPanel(K::dark_sb(8), main_);
    tip_->setObjectName("TouchTip");
    // Lets mouse events and childAt pass through the tip to the controls it covers.
    tip_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QLabel* l = K::label(text, 17, K::C_PARCH);
    const int room = int(std::min(520.0 * k(), main_->width() - 60.0 * k()));
    int widest = 0;
    const QFontMetrics fm(l->font());
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // Wraps only when the longest line does not fit, so a short text gets a panel of its own
    // width.
    if (widest > room) {
        l->setWordWrap(true);
        l->setFixedWidth(std::max(1, room));
    }
    tip_->inner()->add(l);
    // Zero means no countdown is running; release starts it.
    tip_left_ = 0;
    tip_->adjustSize();
    place_tip(p);
    tip_->raise();
    tip_->show();
    QPointer<KPanel> t = tip_;
    // Placed again after pending layout work, when its size may have changed. The comparison skips
    // a tip that was hidden or replaced in the meantime.
    QTimer::singleShot(0, this, [this, t, p] {
        if (t && t == tip_) place_tip(p);
    });
}

void TouchLayer::place_tip(QPointF p) {
    if (!tip_ || !main_) return;
    tip_->adjustSize();
    const double w = tip_->width(), h = tip_->height(), e = 8 * k();
    // The inner max keeps the upper bound from falling below the lower one when the tip is wider
    // than the window.
    const double x = std::clamp(p.x() - w / 2, e, std::max(e, main_->width() - w - e));
    double y = p.y() - h - 46 * k();
    // Goes below the finger when there is no room above. With k() at 1, a tip 60 high for a finger
    // at 100 would start at -6, so it goes to 156, or higher if the window ends sooner.
    if (y < e) y = std::min(p.y() + 56 * k(), main_->height() - h - e);
    tip_->move(int(std::lround(x)), int(std::lround(y)));
    tip_->raise();
}

void TouchLayer::hide_tip() {
    if (tip_) {
        tip_->hide();
        // Deleted later and not at once, since this can run while events are still being
        // delivered.
        tip_->deleteLater();
    }
    tip_ = nullptr;
    tip_left_ = 0;
}

QWidget* TouchLayer::tip() const {
    return tip_;
}

QString TouchLayer::tip_text() const {
    if (!tip_) return {};
    const auto* l = tip_->findChild<QLabel*>();
    return l ? l->text() : QString();
}

// --- frames ------------------------------------------------------------------------------------

void TouchLayer::step(double dt) {
    if (down_ && !long_done_ && !moved_ && !scrolling_ && fingers_.size() <= 1 && now() - t0_ >= HOLD_MS) {
        // Set before the call, so one press gives at most one long press, whatever the handler
        // does.
        long_done_ = true;
        long_press(cur_ + offset_);
    }
    if (glide_) {
        const double speed = std::hypot(vel_.x(), vel_.y());
        // Below this speed a frame's movement would round to nothing, so the glide ends.
        if (speed < 30 * k()) {
            glide_ = nullptr;
        } else {
            QScrollBar* hb = glide_->horizontalScrollBar();
            QScrollBar* vb = glide_->verticalScrollBar();
            if (can_scroll_h(glide_)) hb->setValue(hb->value() + int(std::lround(vel_.x() * dt)));
            if (can_scroll_v(glide_)) vb->setValue(vb->value() + int(std::lround(vel_.y() * dt)));
            // The decay follows elapsed time, not the number of frames: about 7 percent is lost in
            // 16 ms. From the cap of 3500 it takes roughly a second to fall to 30.
            vel_ *= std::exp(-4.5 * dt);
        }
    }
    if (tip_ && tip_left_ > 0) {
        tip_left_ -= dt;
        if (tip_left_ <= 0) hide_tip();
    }
    keyboard_lift();
}

// Raises the interface so that a focused one-line field stays above the on-screen keyboard. It
// runs every frame, so the lift returns to zero once the field loses focus or the keyboard closes.
void TouchLayer::keyboard_lift() {
    if (!Touch::mobile() || !main_) return;
    double want = 0;
    QWidget* f = QApplication::focusWidget();
    if (auto* field = qobject_cast<QLineEdit*>(f); field && field->window() == main_) {
        double kb = 0;
        if (Touch::test_screen.kb)
            kb = *Touch::test_screen.kb;
        else if (QInputMethod* im = QGuiApplication::inputMethod(); im && im->isVisible())
            kb = im->keyboardRectangle().height();
        if (kb > 0) {
            const double ppu =
                std::max(1.0, double(Touch::screen_px().height())) / std::max(1, main_->height());
            // The keyboard's top edge in the main widget's coordinates: a height of 800 shown on
            // 1600 pixels has ppu 2, so a keyboard of 700 pixels leaves 450.
            const double top = main_->height() - kb / std::max(0.01, ppu);
            // Adding the present lift gives the place the field would have unlifted. Otherwise
            // raising it would lower the wanted lift and the interface would swing up and down. A
            // foot of 560 with the keyboard's top at 450 wants 110, and still does once lifted.
            const double foot = field->mapTo(main_, QPoint(0, field->height())).y() + lift_ + 16 * k();
            want = std::max(0.0, foot - top);
        }
    }
    // Differences of half a unit or less are ignored, so rounded positions do not cause a relayout
    // on each frame.
    if (std::abs(want - lift_) > 0.5) {
        lift_ = want;
        if (relayout) relayout();
    }
}

} // namespace zz
