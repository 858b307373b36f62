/*
 * Converts between map and screen by screen = world * zoom + offset. Zooming, centring and
 * resizing change these values without holding the map on screen; apply() does that afterwards and
 * reports a zoom change. The drag tracker only returns a new offset, which its caller has to
 * store.
 */
#include "ui/map_camera.h"

#include <algorithm>
#include <cmath>

namespace zz {

double MapZoom::detail_fade(double zoom) {
    const double t = std::clamp((zoom - 2.0) / 4.0, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double MapCamera::min_zoom() const {
    if (size.width() <= 0) return 0.3;
    const double z = std::min(size.width() / (bounds.w + 200), size.height() / (bounds.h + 60));
    return std::clamp(z, 0.3, 1.0);
}

void MapCamera::clamp() {
    constexpr double GROW = 180.0;
    auto axis = [&](double lo, double len, double view, double& off) {
        // a and b are the grown map's edges on screen. A span shorter than the view is centred;
        // otherwise a gap at one edge is closed, so a = 50 lowers off by 50.
        const double a = (lo - GROW) * zoom + off, b = (lo + len + GROW) * zoom + off;
        if (b - a < view)
            off += view / 2 - (a + b) / 2;
        else if (a > 0)
            off -= a;
        else if (b < view)
            off += view - b;
    };
    double ox = offset.x(), oy = offset.y();
    axis(bounds.x, bounds.w, size.width(), ox);
    axis(bounds.y, bounds.h, size.height(), oy);
    offset = QPointF(ox, oy);
}

bool MapCamera::apply() {
    clamp();
    // Compared with the last reported zoom, so small steps add up until they count.
    if (std::abs(zoom - zoom_applied) <= 0.0001) return false;
    zoom_applied = zoom;
    return true;
}

void MapCamera::zoom_at(QPointF screen, double factor) {
    // Taken before the zoom changes, so that the same map point stays under the given screen
    // point.
    const QPointF w = to_world(screen);
    zoom = std::clamp(zoom * factor, min_zoom(), MapZoom::MAX_ZOOM);
    offset = screen - w * zoom;
}

void MapCamera::center_on(QPointF world, std::optional<double> z) {
    if (z && *z > 0) zoom = std::clamp(*z, min_zoom(), MapZoom::MAX_ZOOM);
    offset = QPointF(size.width() / 2, size.height() / 2) - world * zoom;
}

void MapCamera::resize(QSizeF sz) {
    if (size.width() > 0 && size.height() > 0 && sz.width() > 0 && sz.height() > 0)
        offset += QPointF(sz.width() - size.width(), sz.height() - size.height()) / 2;
    size = sz;
}

Rect MapCamera::world_rect(double grow) const {
    const QPointF a = to_world(QPointF(-grow, -grow));
    const QPointF b = to_world(QPointF(size.width() + grow, size.height() + grow));
    return Rect{a.x(), a.y(), b.x() - a.x(), b.y() - a.y()};
}

void MapDrag::press(QPointF pos, QPointF offset, bool left_button, bool drag_now) {
    pressed = true;
    dragging = drag_now;
    left = left_button;
    press_pos = pos;
    press_offset = offset;
}

std::optional<QPointF> MapDrag::move(QPointF pos) {
    if (!pressed) return std::nullopt;
    const QPointF d = pos - press_pos;
    // Once set, the drag lasts until release, even if the pointer returns to where it was pressed.
    if (!dragging && std::hypot(d.x(), d.y()) > SLOP) dragging = true;
    if (!dragging) return std::nullopt;
    return press_offset + d;
}

bool MapDrag::release() {
    const bool click = pressed && left && !dragging;
    pressed = dragging = false;
    return click;
}

} // namespace zz
