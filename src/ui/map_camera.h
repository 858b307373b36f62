#pragma once
// The world map's camera: zoom (screen pixels per map unit) and offset (where the map origin
// stands on the screen), held inside the zoom range and clamped so the map never leaves the
// screen; and the press-drag-click tracking of the pointer. No drawing, so tests run headless.
#include <optional>

#include <QPointF>
#include <QSizeF>

#include "core/map_data.h"

namespace zz {

// The zoom levels at which the world map shows or hides things.
namespace MapZoom {
constexpr double MAX_ZOOM = 36.0;
constexpr double HOME_ZOOM = 9.0;
constexpr double Z_ROADS = 1.8;
constexpr double Z_VILLAGES = 2.2;
constexpr double Z_SITES = 3.0;
constexpr double Z_TREES = 3.2;
constexpr double Z_FINDS = 3.2;
constexpr double Z_NAMES = 5.5;
constexpr double ICON_SCALE = 0.18;
constexpr double FINGER_REACH = 16.0;
// smoothstep(2, 6, zoom): the fade of surf, near coasts and shader detail.
double detail_fade(double zoom);
} // namespace MapZoom

class MapCamera {
public:
    Rect bounds; // the play area, map units
    QSizeF size; // the control's size, pixels
    double zoom = MapZoom::HOME_ZOOM;
    QPointF offset; // screen position of the map origin

    // The zoom that fits the map: 0.3 while the control has no width, else within 0.3..1.
    double min_zoom() const;
    // Keeps the map bounds grown by 180 units on the screen, axis by axis.
    void clamp();
    // Clamps; true when the zoom moved more than 0.0001 from the zoom of the last such change.
    bool apply();
    void zoom_at(QPointF screen, double factor);
    // Puts the map point at the control's centre, with a new zoom when one above 0 is given.
    void center_on(QPointF world, std::optional<double> z = std::nullopt);
    // A new size keeps the centre where it was (when both sizes are positive).
    void resize(QSizeF sz);
    QPointF to_world(QPointF screen) const { return (screen - offset) / zoom; }
    QPointF to_screen(QPointF world) const { return world * zoom + offset; }
    QPointF to_screen(const Point& w) const { return to_screen(QPointF(w[0], w[1])); }
    // The map rectangle under the control grown by `grow` pixels on every side.
    Rect world_rect(double grow) const;

    double zoom_applied = -1.0; // the zoom of the last zoom change
};

// A press of the pointer: a left or middle press that moves more than 6 pixels becomes a drag;
// a left press released without dragging is a click. A right press drags at once.
class MapDrag {
public:
    static constexpr double SLOP = 6.0;
    bool pressed = false, dragging = false, left = false;
    QPointF press_pos, press_offset;

    void press(QPointF pos, QPointF offset, bool left_button, bool drag_now = false);
    // The offset to set while dragging, or nothing while the press stays a click.
    std::optional<QPointF> move(QPointF pos);
    // True when the release makes a click.
    bool release();
};

} // namespace zz
