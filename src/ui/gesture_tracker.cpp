/*
 * Turns the presses, moves and lifts of single fingers into one gesture record per event. The Qt
 * overload of feed splits a touch event into such events and passes them one at a time to the
 * other overload, which finds the finger in pts, updates it and picks the outcome from the finger
 * count and the touch's flags. Those flags last until the next first press or clear(), so a last
 * lift can tell a tap from the end of a drag or a pinch. Two-finger moves are measured against the
 * baseline stored by begin_two(). The ray functions at the end use none of this state.
 */
#include "ui/gesture_tracker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QEventPoint>
#include <QTouchEvent>

namespace zz {

namespace {

double dist(const QPointF& a, const QPointF& b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

double angle(const QPointF& from, const QPointF& to) {
    return std::atan2(to.y() - from.y(), to.x() - from.x());
}

// Keeps a small turn small when it crosses the seam of atan2: going from 3.1 to -3.1 gives -6.2,
// which comes out as about 0.083.
double wrap(double a) {
    constexpr double PI = std::numbers::pi;
    while (a > PI)
        a -= 2 * PI;
    while (a < -PI)
        a += 2 * PI;
    return a;
}

} // namespace

Fingers::Finger* Fingers::find(int id) {
    for (auto& f : pts)
        if (f.id == id) return &f;
    return nullptr;
}

// Takes the first two fingers as they stand now as the zero for pinch, slide and twist. It runs
// again when a finger joins, or lifts with two or more left, as the pair may then be other
// fingers.
void Fingers::begin_two() {
    mode.clear();
    if (pts.size() < 2) return;
    const QPointF a = pts[0].p, b = pts[1].p;
    base_dist_ = dist(a, b);
    base_mid_ = (a + b) / 2;
    base_angle_ = angle(a, b);
}

void Fingers::clear() {
    pts.clear();
    moved = multi = held = false;
    mode.clear();
}

Fingers::Gesture Fingers::feed(const Event& e) {
    Gesture g;
    switch (e.kind) {
    case Event::Down: {
        if (Finger* f = find(e.id)) { // a press we already hold: take it as that finger again
            f->p = f->from = e.p;
            return g;
        }
        pts.push_back({e.id, e.p, e.p});
        if (pts.size() == 1) {
            moved = multi = held = false;
            mode.clear();
            g.k = "down";
            g.p = e.p;
        } else {
            multi = true;
            begin_two();
            g.k = "more";
        }
        return g;
    }
    case Event::Up: {
        auto it = std::find_if(pts.begin(), pts.end(), [&](const Finger& f) { return f.id == e.id; });
        if (it == pts.end()) return g;
        const QPointF press = it->from;
        pts.erase(it);
        if (!pts.empty()) {
            if (pts.size() >= 2)
                begin_two();
            else
                mode.clear();
            return g;
        }
        if (moved || multi || held || e.cancelled || gesture) {
            g.k = "up";
            g.p = e.p;
            return g;
        }
        const bool twice = e.ms - last_tap_ms_ < DOUBLE_MS && dist(press, last_tap_p_) < DOUBLE_PX;
        // A double tap pushes the remembered time far into the past, so a third tap starts over:
        // taps on one spot at 1000, 1200 and 1400 ms give single, double, single.
        last_tap_ms_ = twice ? -1000000000LL : e.ms;
        last_tap_p_ = press;
        g.k = "tap";
        g.p = press;
        g.double_tap = twice;
        return g;
    }
    case Event::Move: {
        Finger* f = find(e.id);
        if (!f) return g;
        if (pts.size() == 1) {
            const QPointF prev = f->p;
            f->p = e.p;
            if (!moved) {
                // The position has already moved on, so the first drag reports its last step
                // alone: moves to 10 and then 16 units from the press give a rel of 6.
                if (dist(e.p, f->from) <= SLOP) return g;
                moved = true;
                g.first = true;
            }
            g.k = "drag";
            g.p = e.p;
            g.rel = e.p - prev;
            g.from = f->from;
            return g;
        }
        const bool pair = f == &pts[0] || f == &pts[1];
        if (!pair) {
            f->p = e.p;
            return g;
        }
        const QPointF a0 = pts[0].p, b0 = pts[1].p;
        f->p = e.p;
        const QPointF a1 = pts[0].p, b1 = pts[1].p;
        const double d0 = dist(a0, b0), d1 = dist(a1, b1);
        g.k = "two";
        if (d0 > 8 && d1 > 8) {
            g.zoom = d1 / d0;
            g.turn = wrap(angle(a1, b1) - angle(a0, b0));
        }
        g.c = (a1 + b1) / 2;
        g.pan = g.c - (a0 + b0) / 2;
        if (mode.empty()) {
            const double pinch = std::abs(d1 - base_dist_);
            const double slide = dist(g.c, base_mid_);
            const double whole_turn = wrap(angle(a1, b1) - base_angle_);
            // The arc each finger travels about the midpoint, comparable with pinch and slide: 0.5
            // radians at a distance of 100 is 25, which is past CLEAR.
            const double twist = std::abs(whole_turn) * d1 / 2;
            if (std::max({pinch, slide, twist}) > CLEAR) {
                if (pinch >= twist && pinch >= slide)
                    mode = "pinch";
                else if (twist >= 0.6 * slide)
                    mode = "twist";
                else
                    mode = "slide";
                g.mode = mode;
                // The settling move reports the whole change since the baseline, so what went by
                // undecided is not lost. Later moves report their own step.
                g.mpan = g.c - base_mid_;
                g.mzoom = (d1 > 8 && base_dist_ > 8) ? d1 / base_dist_ : 1.0;
                g.mturn = whole_turn;
            }
            return g;
        }
        g.mode = mode;
        g.mpan = g.pan;
        g.mzoom = g.zoom;
        g.mturn = g.turn;
        return g;
    }
    }
    return g;
}

std::vector<Fingers::Gesture> Fingers::feed(const QEvent* e) {
    std::vector<Gesture> out;
    const auto* t = dynamic_cast<const QTouchEvent*>(e);
    if (!t) return out;
    const bool cancel = e->type() == QEvent::TouchCancel;
    const long long ms = static_cast<long long>(t->timestamp());
    if (cancel) {
        // Every finger lifts at once and the touch ends as no tap.
        auto ids = pts;
        // Walks a copy, because each Up erases its finger from pts.
        for (const auto& f : ids) {
            Gesture g = feed(Event{Event::Up, f.id, f.p, ms, true});
            if (!g.empty()) out.push_back(g);
        }
        return out;
    }
    for (const QEventPoint& pt : t->points()) {
        Event ev{Event::Move, pt.id(), pt.position(), ms, false};
        switch (pt.state()) {
        case QEventPoint::Pressed:
            ev.kind = Event::Down;
            break;
        case QEventPoint::Released:
            ev.kind = Event::Up;
            break;
        case QEventPoint::Updated:
            ev.kind = Event::Move;
            break;
        default:
            continue;
        }
        Gesture g = feed(ev);
        if (!g.empty()) out.push_back(g);
    }
    return out;
}

std::optional<QVector3D> Fingers::ground_hit(const Ray& r) {
    // The negated test also turns away a NaN direction.
    if (!(r.dir.y() < -0.0001f)) return std::nullopt;
    const float s = -r.origin.y() / r.dir.y();
    return r.origin + r.dir * s;
}

// A ground point at x 5 before and 8 after moves the target by -3.
QVector3D Fingers::keep_ground(const Ray& before, const Ray& after, const QVector3D& target) {
    const auto a = ground_hit(before), b = ground_hit(after);
    if (!a || !b) return target;
    return target + *a - *b;
}

} // namespace zz
