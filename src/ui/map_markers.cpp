// The overlay of the world map: names, trees, places with their owners' rings and pennants, the
// selection and pick glows, carts, scouts, armies with routes, the compass and one tooltip.
#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "art/map_glyphs.h"
#include "core/game.h"
#include "ui/kit.h"
#include "ui/map_layers.h"
#include "ui/map_view.h"
#include "ui/map_world.h"

namespace zz {

namespace {

QColor rgba(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(std::clamp(a, 0.0, 1.0)));
}

QColor with_alpha(QColor c, double a) {
    c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return c;
}

QColor toward_white(const QColor& c, double f) {
    return MapArt::lighten(c, f);
}

void ring_at(QPainter& p, QPointF c, double r, const QColor& col, double w) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(col, w));
    p.drawEllipse(c, r, r);
}

// An ellipse of 24 points, filled or stroked.
QPolygonF ellipse(QPointF c, double rx, double ry) {
    QPolygonF e;
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * M_PI * i / 24;
        e << c + QPointF(std::cos(a) * rx, std::sin(a) * ry);
    }
    return e;
}

// Text over an outline, left end at `at` on the baseline: the text in the outline colour around
// it at half the outline width in eight directions, then the text itself (the glyph cache makes
// this far cheaper than stroking a text path every frame).
void outlined_text(QPainter& p, const QString& text, QPointF at, const QFont& f, const QColor& fill,
                   const QColor& stroke, double sw) {
    p.setFont(f);
    QColor ring = stroke;
    ring.setAlphaF(float(std::min(1.0, stroke.alphaF() * 0.55)));
    p.setPen(ring);
    const double r = sw / 2;
    for (int i = 0; i < 8; ++i) {
        const double a = M_PI / 4 * i;
        p.drawText(at + QPointF(std::cos(a) * r, std::sin(a) * r), text);
    }
    p.setPen(fill);
    p.drawText(at, text);
}

bool hostile_mode(const std::string& m) {
    return m == "attack" || m == "scout";
}

} // namespace

void MapView::marching_dashes(QPainter& p, QPointF a, QPointF b, const QColor& c, double w) const {
    if (QLineF(a, b).length() < 1) return;
    // One dashed stroke: 9 on, 6 off (in pen widths), shifted so the pattern runs from b to a at
    // 20 pixels a second.
    QPen pen(c, w, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({9.0 / w, 6.0 / w});
    pen.setDashOffset(std::fmod(20 * _t, 15.0) / w);
    p.setPen(pen);
    p.drawLine(a, b);
}

void MapView::draw_tooltip(QPainter& p, const QStringList& lines, bool place) {
    if (lines.isEmpty()) return;
    const QFont f = K::font_px("bold", 16);
    const QFontMetricsF fm(f);
    double w = 0;
    for (const auto& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    w += 20;
    const double h = 21.0 * lines.size() + 10;
    QPointF tl = mouse_point + QPointF(18, 18);
    if (tl.x() + w > width() - 480) tl.setX(mouse_point.x() - w - 36 + 18);
    if (place && tl.y() + h > height() - 10) tl.setY(tl.y() - h - 30);
    const QRectF box(tl, QSizeF(w, h));
    p.setPen(QPen(QColor("#d4ab45"), 1.5));
    p.setBrush(rgba(0.12, 0.08, 0.04, 0.9));
    p.drawRect(box);
    p.setFont(f);
    for (int i = 0; i < lines.size(); ++i) {
        p.setPen(i == 0 ? QColor("#f1d68a") : QColor("#f1e6c8"));
        p.drawText(QPointF(box.left() + 10, box.top() + 22 + 21 * i), lines[i]);
    }
}

void MapView::draw_place(QPainter& p, const std::string& id, QPointF at,
                         const std::set<std::string>& threats) {
    const double zoom = cam.zoom;
    const std::string key = icon_key(id);
    double px = icon_px(id);
    const std::string owner = g_.place_owner(id);
    const bool site = g_.SITES.contains(id);
    const auto st = g_.S.find(id);
    const bool ruin = st != g_.S.end() && st->second.ruin;
    const bool mine = owner == g_.me;
    const bool seat = mine && id == g_.P().seat;
    const bool main = MapWorld::is_main_seat(g_, id);
    if (seat) px *= 1.1;
    const bool ringed = !owner.empty() && owner != "free" && owner != "outlaws" && g_.F.contains(owner);
    const QColor oc = MapWorld::qcolor(g_.faction_color(owner));
    const double rx = 0.36 * px, ry = rx / 2;
    const QPointF rc = at + QPointF(0, 0.04 * px);
    p.setPen(Qt::NoPen);
    if (ringed) {
        p.setBrush(with_alpha(oc, 0.38));
        p.drawPolygon(ellipse(rc, 1.08 * rx, 1.08 * ry));
    }
    if (auto it = icons.find(key); it != icons.end()) {
        p.drawImage(QRectF(at - QPointF(0.5 * px, 0.56 * px), QSizeF(px, px)), it->second);
    } else {
        p.setBrush(rgba(0.3, 0.2, 0.1));
        p.drawEllipse(at, 6, 6);
    }
    if (ringed) {
        p.setBrush(Qt::NoBrush);
        const QPolygonF e = ellipse(rc, 1.12 * rx, 1.12 * ry);
        p.setPen(QPen(rgba(0.1, 0.06, 0.02, 0.55), 3.4));
        p.drawPolygon(e);
        p.setPen(QPen(mine ? QColor("#f1d68a") : MapArt::lighten(oc, 0.12), 2));
        p.drawPolygon(e);
    }
    if (mine && !ruin) {
        double h = std::clamp(px * (site ? 0.42 : 0.5), 18.0, 46.0);
        if (seat) h *= 1.25;
        MapArt::own_flag(p, at + QPointF(0.24 * px, -0.3 * px), h, oc,
                         MapWorld::qcolor(g_.faction_color2(owner)), _t);
    }
    const QPointF mc = at - QPointF(0, 0.12 * px);
    _markers.push_back({id, mc, std::max(12.0, 0.36 * px)});
    if (threats.count(id)) {
        const double pulse = 0.5 + 0.5 * std::sin(4 * _t);
        ring_at(p, mc, 0.48 * px, rgba(0.9, 0.12, 0.05, 0.5 + 0.4 * pulse), 3.4);
    }
    if (mine && site) {
        const double w = std::max(26.0, 0.5 * px);
        const QRectF bar(at.x() - w / 2, at.y() + 0.26 * px, w, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRect(bar);
        const double frac = std::clamp(
            MapWorld::site_store_total(g_, id) / std::max(1.0, MapWorld::site_cap(g_, id)), 0.0, 1.0);
        const std::string res = g_.site_res(id);
        p.setBrush(frac >= 0.95 ? QColor("#e0602a") : MapArt::lighten(K::res_color(res), 0.2));
        p.drawRect(QRectF(bar.left(), bar.top(), w * frac, 5));
    }
    if (mine && !site && st != g_.S.end() && !ruin &&
        (!st->second.bq.empty() || !st->second.tq.empty() || !st->second.rq.empty())) {
        const QPointF c = at + QPointF(0.32 * px, -0.4 * px);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#f1d68a"));
        p.drawEllipse(c, 7, 7);
        ring_at(p, c, 7, QColor("#2a1c0e"), 1.5);
        p.setPen(QPen(QColor("#2a1c0e"), 1.8));
        const double frac = std::fmod(_t / 2, 1.0);
        p.drawArc(QRectF(c - QPointF(4.5, 4.5), QSizeF(9, 9)), 90 * 16, -int(frac * 360 * 16));
    }
    // Names.
    const bool village = !site && g_.SET.contains(id) && g_.SET.at(id).tier == "village";
    const bool show = seat || (main && zoom >= 1) || zoom >= MapZoom::Z_NAMES || (mine && zoom >= 2.5) ||
                      (!site && !village && zoom >= 2.6);
    if (!show) return;
    QString text;
    if (site) {
        text = QString::fromStdString(g_.SITES.at(id).name);
    } else if (ruin) {
        if (zoom < 7.5) return;
        text = st->second.was_spot ? QString("Empty land")
                                   : QString("Ruins of %1").arg(QString::fromStdString(g_.sname(id)));
    } else {
        text = QString::fromStdString(g_.sname(id));
    }
    const int size = seat ? 16 : (site ? 12 : (main ? 15 : 13));
    const QFont f = K::font_px("bold", size);
    const QFontMetricsF fm(f);
    const QColor col =
        mine ? QColor("#7a1a10") : (site && owner.empty() ? rgba(0.3, 0.25, 0.18) : rgba(0.15, 0.1, 0.05));
    const double base = px * 0.3 + size + 2;
    outlined_text(p, text, at + QPointF(-fm.horizontalAdvance(text) / 2, base), f, col,
                  rgba(0.97, 0.93, 0.82, 0.85), 4);
    if (!site && !ruin) {
        if (const std::string rn = g_.real_name(id); !rn.empty()) {
            const QFont f2 = K::font_px("bold", size - 2);
            const QString t2 = QString::fromStdString(rn);
            const double b2 = px * 0.3 + size + (size - 2) + 5;
            outlined_text(p, t2, at + QPointF(-QFontMetricsF(f2).horizontalAdvance(t2) / 2, b2), f2,
                          rgba(0.25, 0.17, 0.08, 0.95), rgba(0.97, 0.93, 0.82, 0.8), 4);
        }
    }
}

void MapView::draw_overlay(QPainter& p, QSize size) {
    ++overlay_passes;
    load_wild_icons();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    _markers.clear();
    layers_->draw_names(p, cam);
    const double zoom = cam.zoom;
    const double pulse = 0.5 + 0.5 * std::sin(4 * _t);
    const QRectF view(-60, -60, size.width() + 120, size.height() + 120);
    const Rect wr = cam.world_rect(60);
    const std::set<std::string> threats = MapWorld::threatened(g_);

    struct Item {
        double y;
        int tree = -1; // tree index, or -1 for a place
        std::string id;
        QPointF at;
    };
    std::vector<Item> items;
    if (zoom >= MapZoom::Z_TREES && icons.count("tree_0")) {
        trees_.each(Game::_cell({wr.x, wr.y}), Game::_cell({wr.x + wr.w, wr.y + wr.h}), [&](int i) {
            const QPointF s = cam.to_screen(g_.map_trees[std::size_t(i)]);
            if (view.contains(s)) items.push_back({s.y(), i, "", s});
        });
    }
    auto add_place = [&](const std::string& id) {
        const QPointF s = cam.to_screen(MapWorld::place_pos(g_, id));
        if (!view.contains(s)) return;
        const std::string owner = g_.place_owner(id);
        if (g_.SITES.contains(id) && zoom < MapZoom::Z_SITES && owner != g_.me) return;
        if (auto st = g_.S.find(id); st != g_.S.end() && st->second.ruin && zoom < MapZoom::Z_SITES) return;
        items.push_back({s.y(), -1, id, s});
    };
    if (zoom >= MapZoom::Z_VILLAGES) {
        for (const auto& id : g_.places_in_rect(wr))
            add_place(id);
    } else {
        for (const auto& rid : g_.region_ids)
            if (g_.SET.contains(rid)) add_place(rid);
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.y < b.y; });
    for (const auto& it : items) {
        if (it.tree >= 0) {
            const std::string key = "tree_" + std::to_string(it.tree % 4);
            auto img = icons.find(key);
            if (img == icons.end()) continue;
            const double sz = std::clamp(2.1 * zoom, 10.0, 60.0) * (0.85 + 0.3 * (it.tree % 5) / 4.0);
            p.setOpacity(std::clamp((zoom - 3.2) / 1.5, 0.0, 1.0));
            p.drawImage(QRectF(it.at - QPointF(sz / 2, 0.8 * sz), QSizeF(sz, sz)), img->second);
            p.setOpacity(1.0);
        } else {
            draw_place(p, it.id, it.at, threats);
        }
    }
    const QColor me1 = MapWorld::qcolor(g_.faction_color(g_.me)),
                 me2 = MapWorld::qcolor(g_.faction_color2(g_.me));
    if (zoom < MapZoom::Z_VILLAGES) {
        for (const auto& [sid, s] : g_.S) {
            if (s.owner != g_.me || s.ruin || MapWorld::is_main_seat(g_, sid)) continue;
            const QPointF at = cam.to_screen(MapWorld::place_pos(g_, sid));
            if (!view.contains(at)) continue;
            p.setPen(QPen(rgba(0.1, 0.06, 0.02), 1));
            p.setBrush(me1);
            p.drawEllipse(at, 3, 3);
            MapArt::own_flag(p, at, 13, me1, me2, _t);
        }
    }
    const bool is_place = g_.SET.contains(selected) || g_.SITES.contains(selected);
    if (is_place) {
        const double m = 0.62 * icon_px(selected);
        const QPointF c = cam.to_screen(MapWorld::place_pos(g_, selected)) - QPointF(0, 0.28 * m);
        ring_at(p, c, 0.85 * m + 4, rgba(0.1, 0.06, 0.02, 0.8), 4.5);
        ring_at(p, c, 0.85 * m + 4, toward_white(QColor("#f1d68a"), 0.4 * pulse), 2.5);
    }
    if (pick.active()) {
        const QColor glow = hostile_mode(pick.mode) ? rgba(0.9, 0.18, 0.1) : rgba(0.2, 0.62, 0.25);
        for (const auto& t : pick.targets) {
            const QPointF at = cam.to_screen(MapWorld::place_pos(g_, t));
            if (!view.contains(at)) continue;
            const double m = 0.62 * icon_px(t);
            const QPointF c = at - QPointF(0, 0.28 * m);
            p.setPen(Qt::NoPen);
            p.setBrush(with_alpha(glow, 0.12 + 0.12 * pulse));
            p.drawEllipse(c, 0.8 * m + 6, 0.8 * m + 6);
            ring_at(p, c, 0.8 * m + 6, with_alpha(glow, 0.85), 2.6);
        }
        const double s = std::clamp(21 * std::pow(zoom, 0.7), 10.0, 60.0);
        if (!pick.from.empty()) {
            const QPointF from = cam.to_screen(MapWorld::place_pos(g_, pick.from));
            ring_at(p, from - QPointF(0, 0.3 * s), 0.95 * s, QColor("#f1d68a"), 3);
            if (std::find(pick.targets.begin(), pick.targets.end(), hovered_place) != pick.targets.end())
                marching_dashes(p, from, cam.to_screen(MapWorld::place_pos(g_, hovered_place)), glow, 3);
        } else if (pick.any && (g_.SET.contains(hovered_place) || g_.SITES.contains(hovered_place))) {
            const double m = 0.62 * icon_px(hovered_place);
            const QPointF c = cam.to_screen(MapWorld::place_pos(g_, hovered_place)) - QPointF(0, 0.28 * m);
            ring_at(p, c, 0.8 * m + 6, QColor("#f1d68a"), 3);
        }
    }
    // Carts.
    for (const auto& [cid, c] : g_.C) {
        const bool mine = c.owner == g_.me || g_.place_owner(c.to) == g_.me;
        if (!mine && zoom < 1.4) continue;
        const QPointF at = cam.to_screen(MapWorld::cart_pos(g_, cid));
        if (!view.contains(at)) continue;
        const double cs = std::clamp(13 * std::pow(zoom, 0.4), 11.0, 20.0);
        const QColor col = MapWorld::qcolor(g_.faction_color(c.owner));
        if (mine && zoom >= 1) {
            QPointF a = at;
            for (std::size_t i = std::size_t(std::max(0, c.seg)) + 1; i < c.pts.size(); ++i) {
                const QPointF b = cam.to_screen(c.pts[i]);
                marching_dashes(p, a, b, rgba(0.9, 0.8, 0.45, 0.6), 1.4);
                a = b;
            }
        }
        MapArt::cart(p, at, cs, MapWorld::cart_dir(g_, cid), col, true, _t);
    }
    for (const auto& [sid, s] : g_.SC) {
        if (s.owner != g_.me && zoom < 1.2) continue;
        const QPointF at = cam.to_screen(MapWorld::scout_pos(g_, sid));
        if (!view.contains(at)) continue;
        MapArt::scout(p, at, std::clamp(14 * std::pow(zoom, 0.4), 11.0, 20.0),
                      MapWorld::qcolor(g_.faction_color(s.owner)), _t);
    }
    // Armies.
    for (const auto& [aid, a] : g_.A) {
        const bool mine = a.owner == g_.me;
        const bool hostile = MapWorld::army_hostile(g_, aid);
        const QPointF at = cam.to_screen(MapWorld::army_pos(g_, aid));
        const bool on_view = view.contains(at);
        if (!on_view && !mine && !hostile) continue;
        const QColor route = hostile ? rgba(0.85, 0.1, 0.05, 0.85)
                                     : (mine ? rgba(0.95, 0.85, 0.4, 0.9) : rgba(0.2, 0.15, 0.1, 0.45));
        const bool chasing = MapWorld::is_chasing(g_, aid);
        if (!chasing && (mine || hostile || zoom >= 1)) {
            QPointF from = at;
            const std::size_t first = std::size_t(std::max(0, a.seg)) + 1;
            for (std::size_t i = first; i < a.pts.size(); ++i) {
                const QPointF b = cam.to_screen(a.pts[i]);
                marching_dashes(p, from, b, route, (mine || hostile) ? 2.4 : 1.2);
                from = b;
            }
            const bool place_target = g_.SET.contains(a.target) || g_.SITES.contains(a.target);
            if ((mine || hostile) && place_target) {
                // The arrowhead points along the last leg, or from the army when that leg ends where
                // the target stands (the usual case) or no way point remains.
                const QPointF tgt = cam.to_screen(MapWorld::place_pos(g_, a.target));
                QPointF back = first < a.pts.size() ? cam.to_screen(a.pts.back()) : at;
                if (QLineF(back, tgt).length() < 0.5) back = at;
                const double len = QLineF(back, tgt).length();
                if (len > 0.5) {
                    const QPointF d = (tgt - back) / len, n(-d.y(), d.x());
                    p.setPen(Qt::NoPen);
                    p.setBrush(route);
                    p.drawPolygon(QPolygonF{tgt, tgt - d * 12 + n * 6, tgt - d * 12 - n * 6});
                }
            }
        }
        if (!on_view) continue;
        const double k = std::clamp(16 * std::pow(zoom, 0.35), 13.0, 24.0);
        if (mine) {
            const QPolygonF e = ellipse(at + QPointF(0, 0.25 * k), 1.05 * k, 0.5 * k);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(rgba(0.1, 0.06, 0.02, 0.55), 3.4));
            p.drawPolygon(e);
            p.setPen(QPen(QColor("#f1d68a"), 2));
            p.drawPolygon(e);
        }
        const auto f = g_.F.find(a.owner);
        static const std::vector<std::string> no_arms;
        MapArt::army_token(p, at, k, f == g_.F.end() ? no_arms : f->second.arms,
                           MapWorld::qcolor(g_.faction_color(a.owner)), Game::men(a.units),
                           MapWorld::army_at_sea(g_, aid), _t, hostile);
        if (mine || hostile) {
            QString label =
                chasing ? QString("chasing!") : QString::fromStdString(Game::fmt_time(g_.army_eta(aid)));
            if (a.mode == "raid")
                label = "RAID " + label;
            else if (a.mode == "raze")
                label = "BURN " + label;
            else if (a.mode == "claim")
                label = "claim " + label;
            else if (a.mode == "settle")
                label = "settlers " + label;
            else if (a.mode == "workers")
                label = "workers " + label;
            outlined_text(p, label, at + QPointF(0.8 * k, -0.9 * k), K::font_px("bold", 13), Qt::white,
                          QColor(0, 0, 0, 178), 4);
        }
    }
    MapArt::compass(p, QPointF(size.width() - 540, size.height() - 120), 46);
    if (drag_.dragging) return;
    if (!hovered_place.empty()) {
        const QStringList tip = MapWorld::place_tip(g_, hovered_place);
        if (tip.isEmpty())
            hovered_place.clear();
        else
            draw_tooltip(p, tip, true);
    } else if (!hovered_army.empty() && g_.A.contains(hovered_army)) {
        draw_tooltip(p, MapWorld::army_tip(g_, hovered_army), false);
    } else if (zoom < 1.3 && !hovered.empty() && g_.SET.contains(hovered)) {
        draw_tooltip(p, MapWorld::place_tip(g_, hovered), true);
    }
}

} // namespace zz
