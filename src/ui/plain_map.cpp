/*
 * Stands in for the map: it keeps a selection, a centre and a pick, reports clicks through
 * callbacks, and paints the isles as flat shapes. click_place sends a click one of two ways, to
 * the pick under way or to the selection. The centre and zoom are only kept for whoever asks;
 * painting fits the whole map to the widget and does not use them.
 */
#include "ui/plain_map.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/game.h"

namespace zz {

PlainMap::PlainMap(Game& game, QWidget* parent) : QWidget(parent), game_(game) {
    setObjectName("PlainMap");
}

void PlainMap::set_selected(const std::string& id) {
    selected_ = id;
    update();
}

// Zooms in to at least min_zoom but never back out: a zoom of 3 stays 3 for a minimum of 2.
void PlainMap::focus_place(const std::string& id, double min_zoom) {
    centre_ = id;
    zoom_ = std::max(zoom_, min_zoom);
}

void PlainMap::center_on(const std::string& id, double zoom) {
    centre_ = id;
    zoom_ = zoom;
}

// A factor of 0 or less is ignored, and the result stays within 0.5 to 40.
void PlainMap::zoom_at(double f) {
    if (f > 0) zoom_ = std::clamp(zoom_ * f, 0.5, 40.0);
}

void PlainMap::start_pick(const std::string& from, const std::vector<std::string>& targets,
                          const std::string& mode) {
    picking_ = true;
    pick_ = PickRec{from, targets, mode, false};
}

void PlainMap::start_pick_any(const std::string& mode) {
    picking_ = true;
    pick_ = PickRec{"", {}, mode, true};
}

// The record is copied and the pick cleared before the callback runs, so the callback finds no
// pick under way and may start a new one.
void PlainMap::cancel_pick() {
    if (!picking_) return;
    picking_ = false;
    const PickRec was = pick_;
    pick_ = {};
    if (on_pick_given_up) on_pick_given_up(Var{{"from", was.from}, {"mode", was.mode}});
}

void PlainMap::set_pick_targets(const std::vector<std::string>& targets) {
    pick_.targets = targets;
    update();
}

void PlainMap::click_place(const std::string& id) {
    if (picking_) {
        const bool ok =
            pick_.any ? (game_.SET.contains(id) || game_.SITES.contains(id))
                      : std::find(pick_.targets.begin(), pick_.targets.end(), id) != pick_.targets.end();
        // A place that is no target leaves the pick running.
        if (!ok) return;
        const PickRec was = pick_;
        picking_ = false;
        pick_ = {};
        if (on_target_picked) on_target_picked(Var{{"from", was.from}, {"to", id}, {"mode", was.mode}});
        return;
    }
    set_selected(id);
    if (on_place_selected) on_place_selected(id);
}

void PlainMap::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton && picking_) cancel_pick();
    e->accept();
}

void PlainMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient sea(0, 0, 0, height());
    sea.setColorAt(0, QColor("#5d7f86"));
    sea.setColorAt(1, QColor("#46666e"));
    p.fillRect(rect(), sea);
    const Rect& b = game_.map_bounds;
    // Empty bounds would divide by zero in the scale below.
    if (!(b.w > 0 && b.h > 0)) return;
    // The isles as plain parchment shapes in their owners' tints, fitted to the view.
    const double k = std::min(width() / b.w, height() / b.h) * 0.92;
    p.setRenderHint(QPainter::Antialiasing);
    // These calls act on a point from the last to the first: the bounds' corner goes to the
    // origin, then the map is scaled, then centred.
    p.translate((width() - b.w * k) / 2, (height() - b.h * k) / 2);
    p.scale(k, k);
    p.translate(-b.x, -b.y);
    // The pen is scaled with the painter, so 1/k keeps the line one pixel wide.
    p.setPen(QPen(QColor(60, 44, 28, 140), 1.0 / k));
    std::vector<std::string> mine;
    for (const auto& sid : game_.settlements_of(game_.me))
        if (auto it = game_.SET.find(sid); it != game_.SET.end()) mine.push_back(it->second.region);
    for (const auto& rid : game_.region_ids) {
        const auto it = game_.MAP.find(rid);
        if (it == game_.MAP.end()) continue;
        const bool held = std::find(mine.begin(), mine.end(), rid) != mine.end();
        p.setBrush(held ? QColor("#d9b98a") : QColor("#e2d6b2"));
        for (const auto& poly : it->second.polys) {
            if (poly.size() < 3) continue;
            QPolygonF pg;
            for (const auto& v : poly)
                pg << QPointF(v[0], v[1]);
            p.drawPolygon(pg);
        }
    }
}

} // namespace zz
