#pragma once
// Fingers: turns the screen touches one view receives into gestures: a first finger down, a
// further finger down, a tap (marked when it is the second of a double tap), a lift that is no
// tap, a one-finger drag, and a two-finger gesture reporting pan, zoom and turn on every move that
// settles once per touch on pinch, twist or slide. Each view that handles fingers owns one.
// The state machine works on plain finger events; feed(QEvent*) adapts Qt's touch events to it.
#include <optional>
#include <string>
#include <vector>

#include <QPointF>
#include <QVector3D>

class QEvent;

namespace zz {

class Fingers {
public:
    static constexpr double SLOP = 14.0;      // units a lone finger moves before it drags
    static constexpr int DOUBLE_MS = 380;     // a second tap ending sooner is a double tap ...
    static constexpr double DOUBLE_PX = 44.0; // ... pressed nearer than this to the first
    static constexpr double CLEAR = 22.0;     // pinch, slide or twist after which the mode settles

    // Set by the touch layer while two or more fingers are down anywhere on the screen.
    static inline bool gesture = false;

    struct Event {
        enum Kind { Down, Up, Move };
        Kind kind = Down;
        int id = 0; // the platform's finger index
        QPointF p;
        long long ms = 0;       // a monotonic clock in milliseconds
        bool cancelled = false; // the platform cancelled the touch (on the last lift)
    };

    // What feed returns; k is "" when there is nothing to act on.
    struct Gesture {
        std::string k; // "down", "more", "tap", "up", "drag", "two" or ""
        QPointF p;
        bool double_tap = false; // "tap"
        QPointF rel, from;       // "drag"
        bool first = false;      // "drag"
        QPointF c, pan;          // "two"
        double zoom = 1.0, turn = 0.0;
        std::string mode;
        QPointF mpan;
        double mzoom = 1.0, mturn = 0.0;
        bool empty() const { return k.empty(); }
    };

    Gesture feed(const Event& e);
    // Qt touch events; every other event gives an empty record.
    std::vector<Gesture> feed(const QEvent* e);

    int down() const { return int(pts.size()); }
    // Forgets all fingers and the touch's flags; the last tap stays remembered.
    void clear();

    struct Finger {
        int id;
        QPointF p, from;
    };
    std::vector<Finger> pts; // fingers down, in the order they came down
    bool moved = false;
    bool multi = false;
    bool held = false; // the view answered a long press during this touch
    std::string mode;

    // Ground-keeping for 3D views: the camera's ray through one screen point before and after a
    // change of the camera. The target moves so the ground point (height 0) under the screen
    // point stays under it; unchanged when either ray does not point down.
    struct Ray {
        QVector3D origin, dir;
    };
    static QVector3D keep_ground(const Ray& before, const Ray& after, const QVector3D& target);
    static std::optional<QVector3D> ground_hit(const Ray& r);

private:
    Finger* find(int id);
    void begin_two();

    double base_dist_ = 0.0;
    QPointF base_mid_;
    double base_angle_ = 0.0;
    long long last_tap_ms_ = -1000000000LL;
    QPointF last_tap_p_;
};

} // namespace zz
