#include "ui/map_layers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QFontMetricsF>
#include <QPainter>

#include "art/map_glyphs.h"
#include "core/game.h"
#include "ui/kit.h"
#include "ui/map_sprites.h"
#include "ui/map_world.h"

namespace zz {

namespace {

QPolygonF poly_of(const std::vector<Point>& pts, bool close = false) {
    QPolygonF out;
    out.reserve(int(pts.size()) + 1);
    for (const auto& p : pts)
        out << QPointF(p[0], p[1]);
    if (close && !out.isEmpty()) out << out.front();
    return out;
}

QPolygonF poly_of(const Var& pts, bool close = false) {
    QPolygonF out;
    if (!pts.is_array()) return out;
    for (const auto& p : pts)
        if (p.is_array() && p.size() >= 2 && p[0].is_number() && p[1].is_number())
            out << QPointF(p[0].get<double>(), p[1].get<double>());
    if (close && !out.isEmpty()) out << out.front();
    return out;
}

// The area a ring encloses.
double ring_area(const QPolygonF& r) {
    double s = 0;
    for (int k = 0; k + 1 < r.size(); ++k)
        s += r[k].x() * r[k + 1].y() - r[k + 1].x() * r[k].y();
    return std::abs(s) / 2;
}

bool has_tag(const Region& r, std::string_view t) {
    return std::find(r.tags.begin(), r.tags.end(), t) != r.tags.end();
}

QColor rgba(double r, double g, double b, double a) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(std::clamp(a, 0.0, 1.0)));
}

// A pen of px screen pixels under a painter scaled by zoom.
// Draws a polyline in map units without the points that lie within a third of a device pixel of
// the last one kept (its ends always kept): from afar many points of a coast fall within a
// fraction of a pixel, and the stroker's cost (its round joins above all) grows with each one.
// `scratch` holds the thinned line; a painter of its own thread's.
// Whether a stroke of the painter's pen over `box` (map units) leaves every pixel of `keep`
// (device pixels; an empty one keeps all) as it was: a line that draws nowhere there is skipped
// before the stroker's costly work.
// `pen` is the widest pen's width (map units), the painter's own when none is given.
bool misses(const QPainter& p, const QRectF& box, const QRectF& keep, double pen = -1) {
    if (keep.isEmpty()) return false;
    const QTransform& m = p.worldTransform();
    // The pen's half width with its round caps, and a pixel or two for the edges' smoothing.
    const double reach = (pen < 0 ? p.pen().widthF() : pen) * std::hypot(m.m11(), m.m12()) / 2 + 2;
    return !m.mapRect(box).adjusted(-reach, -reach, reach, reach).intersects(keep);
}

void thin_polyline(QPainter& p, const QPolygonF& line, QPolygonF& scratch, const QRectF& keep) {
    if (misses(p, line.boundingRect(), keep)) return;
    const QTransform& m = p.worldTransform();
    const double k = std::hypot(m.m11(), m.m12());
    if (line.size() < 3 || k <= 0) {
        p.drawPolyline(line);
        return;
    }
    const double tol = 0.34 / k, t2 = tol * tol;
    scratch.clear();
    scratch.reserve(line.size());
    scratch.push_back(line[0]);
    for (qsizetype i = 1; i + 1 < line.size(); ++i) {
        const QPointF d = line[i] - scratch.back();
        if (d.x() * d.x() + d.y() * d.y() >= t2) scratch.push_back(line[i]);
    }
    scratch.push_back(line.back());
    p.drawPolyline(scratch.size() < line.size() ? scratch : line);
}

QPen px_pen(const QColor& c, double px, double zoom) {
    QPen pen(c, px / zoom, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

// The foreign lands' fade as a low-resolution brush image in map units (8 units a texel); the
// coastline itself stays sharp because the path is filled with it.
QBrush fade_brush(const Rect& bounds, QColor c, double alpha_scale, const QRectF& area) {
    constexpr double STEP = 8.0;
    const int w = std::max(1, int(std::ceil(area.width() / STEP)) + 2);
    const int h = std::max(1, int(std::ceil(area.height() / STEP)) + 2);
    QImage img(w, h, QImage::Format_ARGB32);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const QPointF p(area.left() + (i - 0.5) * STEP, area.top() + (j - 0.5) * STEP);
            QColor k = c;
            k.setAlphaF(float(c.alphaF() * alpha_scale * MapLayers::foreign_fade(bounds, p)));
            img.setPixelColor(i, j, k);
        }
    QBrush b(img);
    QTransform t;
    t.translate(area.left() - STEP, area.top() - STEP);
    t.scale(STEP, STEP);
    b.setTransform(t);
    return b;
}

} // namespace

double MapLayers::foreign_fade(const Rect& b, QPointF p) {
    const double fx = std::clamp(1.0 - (p.x() - (b.x + b.w + 80)) / 420.0, 0.0, 1.0);
    const double fy = std::clamp(1.0 - (p.y() - (b.y + b.h + 40)) / 260.0, 0.0, 1.0);
    return fx * fy;
}

MapLayers::MapLayers(const Game& g) : g_(g) {
    for (const auto& rid : g.region_ids) {
        const Region& r = g.MAP.at(rid);
        RegionShape s;
        s.id = rid;
        s.area.setFillRule(Qt::WindingFill);
        for (const auto& ring : r.polys) {
            QPolygonF q = poly_of(ring, true);
            s.area.addPolygon(q);
            s.rings.push_back(std::move(q));
        }
        for (const auto& c : r.coast_lines)
            s.coasts.push_back(poly_of(c));
        for (const auto& d : r.deco)
            s.deco.emplace_back(d.name, QPointF(d.pos[0], d.pos[1]));
        if (has_tag(r, "mountains") || has_tag(r, "moor"))
            s.coast_near = rgba(0.66, 0.63, 0.57, 1);
        else if (has_tag(r, "marsh"))
            s.coast_near = rgba(0.62, 0.62, 0.48, 1);
        else
            s.coast_near = rgba(0.87, 0.81, 0.62, 1);
        double biggest = -1;
        for (const auto& ring : s.rings) {
            const double a = ring_area(ring);
            s.land_area += a;
            if (a > biggest) {
                biggest = a;
                s.main_land = ring.boundingRect();
            }
        }
        regions_.push_back(std::move(s));
    }
    for (const auto& b : g.map_borders) {
        if (!b.is_object()) continue;
        Border out;
        out.a = b.value("a", std::string());
        out.b = b.value("b", std::string());
        if (b.contains("lines") && b["lines"].is_array())
            for (const auto& l : b["lines"])
                out.lines.push_back(poly_of(l));
        borders_.push_back(std::move(out));
    }
    for (const auto& r : g.map_ripples) {
        if (!r.is_object() || !r.contains("pts")) continue;
        ripples_.push_back({r.value("d", 10.0), poly_of(r["pts"])});
    }
    for (const auto& f : g.map_foreign) {
        if (!f.is_object() || !f.contains("poly")) continue;
        Foreign out;
        out.ring = poly_of(f["poly"], true);
        out.area.addPolygon(out.ring);
        if (f.contains("verts") && f.contains("idx") && f["verts"].is_array() && f["idx"].is_array()) {
            const QPolygonF v = poly_of(f["verts"]);
            for (const auto& i : f["idx"]) {
                if (!i.is_number_integer()) continue;
                const auto k = i.get<long long>();
                if (k < 0 || k >= v.size()) continue;
                const QPointF p = v[int(k)];
                out.verts.insert(out.verts.end(),
                                 {float(p.x()), float(p.y()), float(foreign_fade(g.map_bounds, p))});
            }
        }
        foreign_.push_back(std::move(out));
    }
    for (const auto& l : g.map_lakes) {
        if (!l.is_object() || !l.contains("poly")) continue;
        Lake out;
        out.area.setFillRule(Qt::OddEvenFill);
        out.shores.push_back(poly_of(l["poly"], true));
        if (l.contains("isles") && l["isles"].is_array())
            for (const auto& ring : l["isles"])
                out.shores.push_back(poly_of(ring, true));
        for (const auto& ring : out.shores)
            out.area.addPolygon(ring);
        out.bounds = out.area.boundingRect();
        lakes_.push_back(std::move(out));
    }
    for (const auto& l : g.map_labels) {
        if (!l.is_object() || !l.contains("pos")) continue;
        const QPolygonF pos = poly_of(Var::array({l["pos"]}));
        if (pos.isEmpty()) continue;
        labels_.push_back({pos[0], int(l.value("size", 12.0)),
                           QString::fromStdString(l.value("text", std::string())), l.value("rot", 0.0)});
    }
    for (std::size_t k = 0; k + 1 < g.map_roads.size(); k += 2)
        roads_.emplace_back(QPointF(g.map_roads[k][0], g.map_roads[k][1]),
                            QPointF(g.map_roads[k + 1][0], g.map_roads[k + 1][1]));
}

bool MapLayers::on_lake(const QRectF& box) const {
    return std::any_of(lakes_.begin(), lakes_.end(),
                       [&](const Lake& l) { return l.bounds.intersects(box) && l.area.intersects(box); });
}

const MapLayers::RegionShape* MapLayers::region(const std::string& id) const {
    for (const auto& r : regions_)
        if (r.id == id) return &r;
    return nullptr;
}

void MapLayers::draw_land(QPainter& p) const {
    p.setPen(Qt::NoPen);
    for (const auto& f : foreign_)
        p.fillPath(f.area, fade_brush(g_.map_bounds, QColor("#cfc7ae"), 1.0, f.area.boundingRect()));
    for (const auto& r : regions_)
        p.fillPath(r.area, MapWorld::region_fill(g_, r.id));
    // Lakes lie on the shires' land: their water and its shore are drawn over it. (The shaded map
    // leaves them out of the land's triangles, so its sea shows there.)
    for (const auto& l : lakes_) {
        p.save();
        p.setClipPath(l.area, Qt::IntersectClip);
        p.fillPath(l.area, SEA);
        draw_shore_of(p, QRectF(), [&](auto&& line) {
            for (const auto& s : l.shores)
                line(s);
        });
        p.restore();
    }
}

void MapLayers::draw_shore(QPainter& p, const QRectF& keep) const {
    draw_shore_of(p, keep, [&](auto&& line) {
        for (const auto& r : regions_)
            for (const auto& c : r.coasts)
                line(c);
        for (const auto& l : lakes_)
            for (const auto& s : l.shores)
                line(s);
    });
}

template <class Each> void MapLayers::draw_shore_of(QPainter& p, const QRectF& keep, Each&& each) const {
    struct Pass {
        double w;
        QColor c;
    };
    const Pass passes[] = {{9.0, rgba(0.7, 0.86, 0.84, 0.1)},
                           {5.2, rgba(0.72, 0.88, 0.85, 0.16)},
                           {2.9, rgba(0.78, 0.92, 0.88, 0.28)},
                           {1.55, rgba(1.0, 1.0, 0.98, 0.85)}};
    p.setBrush(Qt::NoBrush);
    QPolygonF scratch;
    for (const auto& pass : passes) {
        p.setPen(QPen(pass.c, pass.w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        each([&](const QPolygonF& line) { thin_polyline(p, line, scratch, keep); });
    }
}

void MapLayers::draw_roads(QPainter& p, double zoom) const {
    if (zoom < MapZoom::Z_ROADS) return;
    const double show = std::clamp((zoom - 1.8) / 2.0, 0.0, 1.0);
    p.setPen(QPen(rgba(0.55, 0.4, 0.24, 0.75 * show), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(roads_.data(), int(roads_.size()));
}

void MapLayers::draw_strokes(QPainter& p, double zoom, const QRectF& keep) const {
    const double fade = MapZoom::detail_fade(zoom);
    QPolygonF scratch;
    const auto line = [&](const QPolygonF& l) { thin_polyline(p, l, scratch, keep); };
    p.setBrush(Qt::NoBrush);
    for (const auto& r : ripples_) {
        const double a = r.d < 5 ? 0.32 : (r.d < 10 ? 0.2 : 0.11);
        p.setPen(px_pen(rgba(0.16, 0.26, 0.28, a), 1.2, zoom));
        line(r.pts);
    }
    for (const auto& f : foreign_) {
        QPen pen(fade_brush(g_.map_bounds, rgba(0.2, 0.15, 0.1, 0.6), 1.0, f.area.boundingRect()),
                 1.4 / zoom);
        p.setPen(pen);
        line(f.ring);
    }
    if (zoom < 3.0) {
        const double gf = std::clamp((3.0 - zoom) / 1.2, 0.0, 1.0);
        // A glyph stays within its size of its centre, its pens under twice their width.
        for (const auto& r : regions_)
            for (const auto& [kind, pos] : r.deco)
                if (!misses(p, QRectF(pos - QPointF(6.5, 6.5), QSizeF(13, 13)), keep, 4 * gf / zoom))
                    MapArt::glyph(p, kind, pos, 6.5, gf / zoom);
    }
    if (fade > 0.01)
        for (const auto& r : regions_) {
            QColor c = r.coast_near;
            c.setAlphaF(float(fade));
            p.setPen(QPen(c, 0.85, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            for (const auto& l : r.coasts)
                line(l);
        }
    if (fade > 0.01) {
        QColor c = LAKE_SHORE;
        c.setAlphaF(float(fade));
        p.setPen(QPen(c, 0.85, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const auto& l : lakes_)
            for (const auto& s : l.shores)
                line(s);
    }
    const QColor me = MapWorld::qcolor(g_.faction_color(g_.me));
    for (const auto& b : borders_) {
        const std::string oa = g_.owner_of(b.a), ob = g_.owner_of(b.b);
        if (oa == ob) {
            p.setPen(px_pen(rgba(0.17, 0.11, 0.05, 0.32), 0.9, zoom));
            for (const auto& l : b.lines)
                line(l);
            continue;
        }
        if (oa == g_.me || ob == g_.me) {
            QColor band = me;
            band.setAlphaF(0.55f);
            p.setPen(px_pen(band, 5, zoom));
            for (const auto& l : b.lines)
                line(l);
        }
        p.setPen(px_pen(rgba(0.17, 0.11, 0.05, 0.85), 1.7, zoom));
        for (const auto& l : b.lines)
            line(l);
    }
    const double coast_w = 1.9 + (1.2 - 1.9) * fade;
    p.setPen(px_pen(rgba(0.15, 0.1, 0.05, 0.95 + (0.38 - 0.95) * fade), coast_w, zoom));
    for (const auto& r : regions_)
        for (const auto& l : r.coasts)
            line(l);
    // A lake on the far map is narrower than its outline: the outline is drawn in the colour of
    // deep water there, so that it reads as water, and turns to the shore's ink as the lake opens.
    const QColor deep = rgba(0.33, 0.5, 0.52, 0.95), ink = rgba(0.15, 0.1, 0.05, 0.38);
    const auto mix = [&](double a, double b) { return a + (b - a) * fade; };
    p.setPen(px_pen(rgba(mix(deep.redF(), ink.redF()), mix(deep.greenF(), ink.greenF()),
                         mix(deep.blueF(), ink.blueF()), mix(deep.alphaF(), ink.alphaF())),
                    coast_w, zoom));
    for (const auto& l : lakes_)
        for (const auto& s : l.shores)
            line(s);
}

QRectF MapLayers::sea_box(std::size_t i) const {
    const Label& l = labels_[i];
    if (sea_w_.size() != labels_.size()) sea_w_.assign(labels_.size(), -1);
    const QFontMetricsF fm(K::font_px("head_light", std::max(1, l.size)));
    if (sea_w_[i] < 0) sea_w_[i] = fm.horizontalAdvance(l.text);
    // The text's box, its baseline through pos, turned about pos.
    const QRectF box(-sea_w_[i] / 2, -fm.ascent(), sea_w_[i], fm.ascent() + fm.descent());
    QTransform t;
    t.translate(l.pos.x(), l.pos.y());
    t.rotate(l.rot * 180.0 / M_PI);
    return t.mapRect(box);
}

void MapLayers::draw_seas(QPainter& p, const MapCamera& cam, MapSprites& sprites,
                          const std::vector<bool>& shown, const std::vector<QRectF>& avoid) const {
    const QRectF view(-60, -60, cam.size.width() + 120, cam.size.height() + 120);
    const qreal dpr = MapSprites::dpr_of(p);
    const double zoom = cam.zoom;
    for (std::size_t i = 0; i < labels_.size() && i < shown.size(); ++i) {
        if (!shown[i]) continue;
        const Label& l = labels_[i];
        const QRectF box = sea_box(i);
        const QRectF on_screen(cam.to_screen(box.topLeft()), cam.to_screen(box.bottomRight()));
        if (!on_screen.intersects(view)) continue;
        if (std::any_of(avoid.begin(), avoid.end(), [&](const QRectF& a) { return a.intersects(on_screen); }))
            continue;
        // Drawn as the map's own lettering: the font at its size in map units, scaled by the zoom
        // and turned about its point; into a picture kept while the zoom stays, unless the
        // picture would be larger than the lettering is worth keeping (the near map's seas).
        const auto paint = [&](QPainter& q, QPointF at) {
            q.save();
            q.setRenderHint(QPainter::Antialiasing);
            q.setRenderHint(QPainter::TextAntialiasing);
            q.setPen(rgba(0.12, 0.2, 0.22, 0.42));
            q.setFont(K::font_px("head_light", std::max(1, l.size)));
            q.translate(at);
            q.scale(zoom, zoom);
            q.rotate(l.rot * 180.0 / M_PI);
            q.drawText(QPointF(-sea_w_[i] / 2, 0), l.text);
            q.restore();
        };
        const QPointF at = cam.to_screen(l.pos);
        if (on_screen.width() * on_screen.height() > 1024.0 * 512.0) {
            sprites.flush();
            paint(p, at);
        } else {
            MapSprites::Key key;
            key.text("sea").id(std::uint64_t(i)).num(zoom).num(dpr);
            const QSize size(int(std::ceil(on_screen.width())) + 8, int(std::ceil(on_screen.height())) + 8);
            const QPointF anchor = at - on_screen.topLeft() + QPointF(4, 4);
            sprites.blit(p, at,
                         sprites.get(key, [&] { return MapSprites::picture(size, anchor, dpr, paint); }));
        }
        if (drawn) drawn->push_back({on_screen, l.text});
    }
}

void MapLayers::draw_hl(QPainter& p, double zoom, const std::string& hovered,
                        const std::string& selected_region) const {
    p.setBrush(Qt::NoBrush);
    if (const RegionShape* r = hovered.empty() ? nullptr : region(hovered)) {
        p.fillPath(r->area, QColor(255, 255, 255, 20));
        p.setPen(px_pen(rgba(1, 1, 0.9, 0.5), 1.6, zoom));
        for (const auto& ring : r->rings)
            p.drawPolyline(ring);
    }
    if (const RegionShape* r = selected_region.empty() ? nullptr : region(selected_region)) {
        p.setPen(px_pen(rgba(0.1, 0.06, 0.02, 0.6), 3.4, zoom));
        for (const auto& ring : r->rings)
            p.drawPolyline(ring);
        p.setPen(px_pen(QColor("#f1d68a"), 1.8, zoom));
        for (const auto& ring : r->rings)
            p.drawPolyline(ring);
    }
}

namespace {

// Offsets tried about a name's anchor, in the name's width and height, nearest first: along and
// across a little, then farther, so that a name finds the gap between the markers about it.
const std::vector<QPointF>& nudges() {
    static const std::vector<QPointF> list = [] {
        std::vector<QPointF> v;
        for (const double fy : {0.0, -1.0, 1.0, -2.0, 2.0, -3.0, 3.0})
            for (const double fx : {0.0, -0.25, 0.25, -0.5, 0.5, -0.75, 0.75})
                v.emplace_back(fx, fy);
        std::stable_sort(v.begin(), v.end(), [](QPointF a, QPointF b) {
            return std::hypot(2 * a.x(), a.y()) < std::hypot(2 * b.x(), b.y());
        });
        return v;
    }();
    return list;
}

} // namespace

void MapLayers::make_mask() const {
    if (mask_w_ > 0 || regions_.size() > 254) return;
    const Rect& b = g_.map_bounds;
    mask_origin_ = QPointF(b.x - 8, b.y - 8);
    // Painted in full colour (a grey picture's painter mixes its shades), read back by channel.
    QImage img(int(std::ceil((b.w + 16) / MASK_CELL)), int(std::ceil((b.h + 16) / MASK_CELL)),
               QImage::Format_RGB32);
    if (img.isNull()) return;
    img.fill(Qt::black);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.scale(1 / MASK_CELL, 1 / MASK_CELL);
        p.translate(-mask_origin_);
        for (std::size_t i = 0; i < regions_.size(); ++i)
            p.fillPath(regions_[i].area, QColor(int(i) + 1, 0, 0));
    }
    mask_w_ = img.width();
    mask_h_ = img.height();
    mask_.resize(std::size_t(mask_w_) * std::size_t(mask_h_));
    for (int y = 0; y < mask_h_; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < mask_w_; ++x)
            mask_[std::size_t(y) * std::size_t(mask_w_) + std::size_t(x)] = std::uint8_t(qRed(row[x]));
    }
}

bool MapLayers::mask_only(const QRectF& outer, int a, int b) const {
    if (mask_w_ <= 0) return true;
    // A pixel along a shire's edge may hold its neighbour: only those a pixel inside the box are
    // read, so that the picture turns down no box the outline itself would take.
    const QRectF box = outer.adjusted(MASK_CELL, MASK_CELL, -MASK_CELL, -MASK_CELL);
    if (box.isEmpty()) return true;
    // Pixel k's centre stands at origin + (k + 0.5) cells.
    const auto first = [&](double v, double o) { return int(std::ceil((v - o) / MASK_CELL - 0.5)); };
    const auto last = [&](double v, double o) { return int(std::floor((v - o) / MASK_CELL - 0.5)); };
    const int x0 = std::max(0, first(box.left(), mask_origin_.x()));
    const int x1 = std::min(mask_w_ - 1, last(box.right(), mask_origin_.x()));
    const int y0 = std::max(0, first(box.top(), mask_origin_.y()));
    const int y1 = std::min(mask_h_ - 1, last(box.bottom(), mask_origin_.y()));
    for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* row = mask_.data() + std::size_t(y) * std::size_t(mask_w_);
        for (int x = x0; x <= x1; ++x)
            if (row[x] != a && row[x] != b) return false;
    }
    return true;
}

QColor MapLayers::name_fill(bool mine) {
    return mine ? rgba(0.45, 0.06, 0.04, 0.92) : rgba(0.18, 0.11, 0.05, 0.88);
}

QColor MapLayers::name_halo() {
    return rgba(0.96, 0.92, 0.8, 0.85);
}

const std::vector<MapLayers::NamePlace>& MapLayers::name_layout(double zoom, const Clear* clear,
                                                                std::uint64_t key) const {
    if (zoom == name_zoom_ && key == name_key_) return name_layout_;
    name_zoom_ = zoom;
    name_key_ = key;
    name_layout_.clear();
    if (zoom <= 0) return name_layout_;
    constexpr int MAX_SIZE = 26, MIN_SIZE = 9;
    const int full = int(std::clamp(11 + 4 * zoom, 12.0, double(MAX_SIZE)));
    const std::size_t n = g_.region_ids.size();
    name_w_.resize(n);
    name_h_.resize(MAX_SIZE + 1, 0.0);
    name_a_.resize(MAX_SIZE + 1, 0.0);
    make_mask();
    placed_.reset(
        QRectF(g_.map_bounds.x - 400, g_.map_bounds.y - 400, g_.map_bounds.w + 800, g_.map_bounds.h + 800),
        std::max(64 / zoom, 12.0));
    // Larger shires choose first, so that a small shire's name gives way to its neighbour's.
    std::vector<std::pair<double, std::size_t>> order;
    std::vector<const RegionShape*> shape(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        shape[i] = region(g_.region_ids[i]);
        if (shape[i]) order.emplace_back(-shape[i]->land_area, i);
    }
    std::sort(order.begin(), order.end());
    // The seat marker's height on screen, as the markers draw it.
    const double s = std::clamp(21 * std::pow(zoom, 0.7), 10.0, 60.0);
    // Whether a box off an island's own land lies on open sea: clear of every other shire.
    auto on_sea = [&](const QRectF& box, std::size_t self) {
        if (!mask_only(box, 0, int(self) + 1)) return false;
        for (std::size_t j = 0; j < n; ++j)
            if (j != self && shape[j] && shape[j]->area.controlPointRect().intersects(box) &&
                shape[j]->area.intersects(box))
                return false;
        return true;
    };
    for (const auto& [neg_area, i] : order) {
        const Region& r = g_.MAP.at(g_.region_ids[i]);
        const RegionShape& sh = *shape[i];
        name_w_[i].resize(MAX_SIZE + 1, 0.0);
        const QPointF lp(r.label_pos[0], r.label_pos[1]), sp(r.seat_pos[0], r.seat_pos[1]);
        // Where the name's centre may stand, best first: above the seat when the label point is
        // next to it (so the name does not sit on the seat's marker), the label point, and, for a
        // label point off the shire's land (an island's name drawn on the mainland's shore), the
        // middle of the shire's largest ring or its seat.
        std::vector<QPointF> anchors;
        const bool near_seat = std::hypot(lp.x() - sp.x(), lp.y() - sp.y()) * zoom < 40;
        if (near_seat) anchors.push_back(sp - QPointF(0, (1.55 * s - 0.5 * full) / zoom));
        anchors.push_back(lp);
        // An island's name beside it stands by its largest piece of land, not out in the sea
        // between it and the far islets the shire also holds.
        const QRectF land = sh.area.boundingRect();
        const QRectF main_land = sh.rings.empty() ? land : sh.main_land;
        if (!sh.area.contains(lp)) {
            if (!sh.rings.empty()) anchors.push_back(main_land.center());
            anchors.push_back(sp);
        }
        // Last, points spread over the shire's largest piece of land, nearest the label point
        // first: a shire whose label point lies in a narrow part has room for its name elsewhere.
        const std::size_t spread_from = anchors.size();
        {
            const std::size_t first = spread_from;
            constexpr int SPREAD = 5;
            for (int gy = 0; gy < SPREAD; ++gy)
                for (int gx = 0; gx < SPREAD; ++gx) {
                    const QPointF a(main_land.left() + main_land.width() * (gx + 0.5) / SPREAD,
                                    main_land.top() + main_land.height() * (gy + 0.5) / SPREAD);
                    if (mask_only(QRectF(a, QSizeF(0, 0))
                                      .adjusted(-2 * MASK_CELL, -2 * MASK_CELL, 2 * MASK_CELL, 2 * MASK_CELL),
                                  int(i) + 1, int(i) + 1))
                        anchors.push_back(a);
                }
            std::sort(anchors.begin() + std::ptrdiff_t(first), anchors.end(), [&](QPointF a, QPointF c) {
                return std::hypot(a.x() - lp.x(), a.y() - lp.y()) <
                       std::hypot(c.x() - lp.x(), c.y() - lp.y());
            });
        }
        bool placed = false;
        // Each anchor is tried as it stands, then nudged along and across, which lets a name
        // clear a neighbour's, the markers about it or a narrow neck of its shire; then a size
        // smaller. An island too small for its name at any size has it on the sea beside it
        // (right, left, above or below, a little off its shore), touching no other shire.
        for (const bool beside : {false, true}) {
            if (beside && !r.island) break;
            for (int size = full; size >= MIN_SIZE && !placed; --size) {
                if (name_w_[i][std::size_t(size)] <= 0 || name_h_[std::size_t(size)] <= 0) {
                    const QFontMetricsF fm(K::font_px("head", size));
                    name_w_[i][std::size_t(size)] =
                        fm.horizontalAdvance(QString::fromStdString(r.name).toUpper());
                    name_h_[std::size_t(size)] = fm.ascent() + fm.descent();
                    name_a_[std::size_t(size)] = fm.ascent();
                }
                const double w = name_w_[i][std::size_t(size)] / zoom, h = name_h_[std::size_t(size)] / zoom;
                auto clear_of_others = [&](const QRectF& box) {
                    return placed_.free(box) && (!clear || (*clear)(box));
                };
                if (!beside) {
                    // The spread points stand close enough to need no nudges of their own.
                    const std::size_t nudged = spread_from * nudges().size();
                    for (std::size_t k = 0; k < nudged + anchors.size() - spread_from && !placed; ++k) {
                        const QPointF f = k < nudged ? nudges()[k % nudges().size()] : QPointF();
                        const QPointF a =
                            (k < nudged ? anchors[k / nudges().size()] : anchors[spread_from + k - nudged]) +
                            QPointF(f.x() * w, f.y() * h);
                        const QRectF box(a.x() - w / 2, a.y() - h / 2, w, h);
                        // The cheap tests first: the shire's bounds, the boards, its picture.
                        if (!land.contains(box) || !clear_of_others(box) ||
                            !mask_only(box, int(i) + 1, int(i) + 1) || !sh.area.contains(box))
                            continue;
                        name_layout_.push_back({i, box, size});
                        placed_.add(box);
                        placed = true;
                    }
                    continue;
                }
                const double gap = 3 / zoom;
                const QPointF c = main_land.center();
                const QPointF spots[] = {{main_land.right() + gap + w / 2, c.y()},
                                         {main_land.left() - gap - w / 2, c.y()},
                                         {c.x(), main_land.top() - gap - h / 2},
                                         {c.x(), main_land.bottom() + gap + h / 2}};
                for (const QPointF& a : spots) {
                    const QRectF box(a.x() - w / 2, a.y() - h / 2, w, h);
                    if (!clear_of_others(box) || !on_sea(box, i)) continue;
                    name_layout_.push_back({i, box, size});
                    placed_.add(box);
                    placed = true;
                    break;
                }
            }
        }
    }
    return name_layout_;
}

const std::vector<MapLayers::CountryPlace>& MapLayers::country_layout(double zoom, const Clear* clear,
                                                                      std::uint64_t key) const {
    if (zoom == country_zoom_ && key == country_key_) return country_layout_;
    country_zoom_ = zoom;
    country_key_ = key;
    country_layout_.clear();
    if (zoom <= 0) return country_layout_;
    struct Country {
        const char* text;
        const char* shire;
        QPointF off;
    };
    static const Country list[] = {{"ENGLAND", "northamptonshire", {10, -60}},
                                   {"WALES", "ceredigion", {10, 40}},
                                   {"SCOTLAND", "perth", {-30, 0}},
                                   {"IRELAND", "offaly", {0, 0}}};
    const QFont f = K::font_px("head", 30);
    if (country_w_.empty() || !(f == country_font_)) {
        const QFontMetricsF fm(f);
        country_w_.clear();
        for (const auto& c : list)
            country_w_.push_back(fm.horizontalAdvance(c.text));
        country_font_ = f;
    }
    const QFontMetricsF fm(f);
    const double h = (fm.ascent() + fm.descent()) / zoom, up = fm.ascent() / zoom;
    for (std::size_t i = 0; i < std::size(list); ++i) {
        const Country& c = list[i];
        auto it = g_.MAP.find(c.shire);
        if (it == g_.MAP.end()) continue;
        // The name stands at its point when no seat's castle stands on it, else at the nearest
        // nudge that is clear of them and of the names already placed, else nowhere.
        const QPointF at = QPointF(it->second.seat_pos[0], it->second.seat_pos[1]) + c.off;
        const double w = country_w_[i] / zoom;
        const QRectF first(at.x() - w / 2, at.y() - up, w, h);
        for (const QPointF& nd : nudges()) {
            const QRectF box = first.translated(nd.x() * w, nd.y() * h);
            if (clear && !(*clear)(box)) continue;
            if (std::any_of(country_layout_.begin(), country_layout_.end(),
                            [&](const CountryPlace& o) { return o.box.intersects(box); }))
                continue;
            country_layout_.push_back({QString(c.text), box, fm.descent() / zoom});
            break;
        }
    }
    return country_layout_;
}

void MapLayers::draw_names(QPainter& p, const MapCamera& cam, MapSprites& sprites,
                           const std::vector<QRectF>& avoid) const {
    const double zoom = cam.zoom;
    const qreal dpr = MapSprites::dpr_of(p);
    // Outlined texts are drawn once into sprites: the outline is a stroked text path, too slow to
    // make anew for every shire every frame. `at` is the left end of the text's baseline.
    auto outlined = [&](const QString& text, QPointF at, const char* kind, int size, const QColor& stroke,
                        double sw, const QColor& fill) {
        MapSprites::Key key;
        key.text("name").text(kind).id(std::uint64_t(size)).colour(stroke).num(sw).colour(fill).num(dpr);
        key.id(qHash(text)).id(std::uint64_t(text.size()));
        const auto& s = sprites.get(key, [&] {
            const QFont f = K::font_px(kind, size);
            const QFontMetricsF fm(f);
            const double pad = sw / 2 + 2;
            const QSize box(int(std::ceil(fm.horizontalAdvance(text) + 2 * pad)) + 2,
                            int(std::ceil(fm.ascent() + fm.descent() + 2 * pad)) + 2);
            return MapSprites::picture(
                box, QPointF(pad, pad + fm.ascent()), dpr, [&](QPainter& q, QPointF a) {
                    QPainterPath path;
                    path.addText(a, f, text);
                    q.setBrush(Qt::NoBrush);
                    q.setPen(QPen(stroke, sw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    q.drawPath(path);
                    q.setPen(Qt::NoPen);
                    q.setBrush(fill);
                    q.drawPath(path);
                });
        });
        sprites.blit(p, at, s);
    };
    const auto blocked = [&](const QRectF& box) {
        return std::any_of(avoid.begin(), avoid.end(), [&](const QRectF& a) { return a.intersects(box); });
    };
    if (zoom < 0.62) {
        for (const CountryPlace& c : country_layout_) {
            const QRectF box(cam.to_screen(c.box.topLeft()), cam.to_screen(c.box.bottomRight()));
            if (blocked(box)) continue;
            const QPointF at = cam.to_screen(QPointF(c.box.left(), c.box.bottom() - c.descent));
            outlined(c.text, at, "head", 30, rgba(0.95, 0.9, 0.78, 0.8), 6, rgba(0.2, 0.12, 0.06, 0.85));
            if (drawn) drawn->push_back({box, c.text});
        }
        return;
    }
    const double la = std::clamp(1 - (zoom - 4) / 6, 0.25, 1.0);
    const QRectF view(-60, -60, cam.size.width() + 120, cam.size.height() + 120);
    // The names fade as one: drawn at full strength and laid on at the fade's opacity.
    p.save();
    p.setOpacity(la);
    for (const NamePlace& n : name_layout_) {
        const QPointF tl = cam.to_screen(n.box.topLeft());
        if (!view.contains(tl)) continue;
        const QRectF box(tl, cam.to_screen(n.box.bottomRight()));
        if (blocked(box)) continue;
        const std::string& rid = g_.region_ids[n.region];
        const bool mine = g_.owner_of(rid) == g_.me;
        const QString text = QString::fromStdString(g_.MAP.at(rid).name).toUpper();
        outlined(text, tl + QPointF(0, name_a_[std::size_t(n.size)]), "head", n.size, name_halo(),
                 NAME_HALO_PX, name_fill(mine));
        if (drawn) drawn->push_back({box, text});
    }
    p.restore();
}

} // namespace zz
