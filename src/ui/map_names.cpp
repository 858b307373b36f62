// The map's names laid out in one pass over the whole map at a zoom: countries, seas, great
// towns, shires, towns, villages and sites in that order, each clear of the names before it and
// of the pictures drawn over the map. The layout is kept until the zoom or the places change, so
// a frame at rest only looks it up.
#include <algorithm>
#include <cmath>
#include <optional>

#include <QFontMetricsF>

#include "core/game.h"
#include "sim/wilds.h"
#include "ui/kit.h"
#include "ui/map_layers.h"
#include "ui/map_view.h"
#include "ui/map_world.h"

namespace zz {

namespace {

// The name a place shows at a zoom by the showing rule, its size and, for a renamed settlement,
// the map's name shown under it; an empty text when it shows none.
struct ShownName {
    QString text, second;
    int size = 13;
};

ShownName shown_name(const Game& g, const std::string& id, double zoom, bool site, bool ruin, bool mine,
                     bool seat, bool main) {
    ShownName out;
    const auto info = g.SET.find(id);
    const bool village = !site && info != g.SET.end() && info->second.tier == "village";
    const bool show = seat || (main && zoom >= 1) || zoom >= MapZoom::Z_NAMES || (mine && zoom >= 2.5) ||
                      (!site && !village && zoom >= 2.6);
    if (!show) return out;
    if (site) {
        out.text = QString::fromStdString(g.SITES.at(id).name);
    } else if (ruin) {
        if (zoom < 7.5) return out;
        const auto st = g.S.find(id);
        out.text = st != g.S.end() && st->second.was_spot
                       ? QString("Empty land")
                       : QString("Ruins of %1").arg(QString::fromStdString(g.sname(id)));
    } else {
        out.text = QString::fromStdString(g.sname(id));
        if (const std::string rn = g.real_name(id); !rn.empty()) out.second = QString::fromStdString(rn);
    }
    out.size = seat ? 16 : (site ? 12 : (main ? 15 : 13));
    return out;
}

// The order names are placed in: the player's seat, capitals, cities and the shires' seats (the
// great towns, placed before the shires' names); then towns, villages and ruins, and sites.
constexpr int GREAT_RANKS = 4;
int name_rank(const Game& g, const std::string& id, bool site, bool seat, bool main) {
    if (seat) return 0;
    if (site) return 6;
    const auto info = g.SET.find(id);
    const std::string tier = info == g.SET.end() ? std::string() : info->second.tier;
    if (tier == "capital") return 1;
    if (tier == "city") return 2;
    if (main) return 3;
    return tier == "town" ? 4 : 5;
}

std::uint64_t fnv(std::uint64_t h, std::string_view s) {
    for (const char c : s) {
        h ^= std::uint8_t(c);
        h *= 0x100000001b3ull;
    }
    return (h ^ 0xff) * 0x100000001b3ull;
}

} // namespace

void MapView::measure_icon(const std::string& key) {
    const auto it = icons.find(key);
    if (it == icons.end() || it->second.isNull()) return;
    const QImage img = it->second.convertToFormat(QImage::Format_ARGB32);
    // Pixels a quarter opaque or more count: the faint edge of a soft shadow does not.
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) >= 64) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return;
    const double w = img.width(), h = img.height();
    icon_vis_[key] = QRectF(x0 / w, y0 / h, (x1 + 1 - x0) / w, (y1 + 1 - y0) / h);
}

QRectF MapView::icon_box(const std::string& key, QPointF at, double px) const {
    // A missing picture is drawn as a disc of 6 pixels (a call in pixels, as every name's is).
    if (!icons.contains(key)) return QRectF(at - QPointF(6, 6), QSizeF(12, 12));
    const QPointF tl = at - QPointF(0.5 * px, 0.56 * px);
    const auto it = icon_vis_.find(key);
    if (it == icon_vis_.end()) return QRectF(tl, QSizeF(px, px));
    const QRectF& f = it->second;
    return QRectF(tl.x() + f.x() * px, tl.y() + f.y() * px, f.width() * px, f.height() * px);
}

bool MapView::trees_shown(double zoom) const {
    // Trees stand from zoom 3.2, fading in.
    return zoom >= MapZoom::Z_TREES && icons.contains("tree_0");
}

QRectF MapView::tree_box(int i, QPointF at, double zoom) const {
    // Drawn with its top-left 0.8 of its size above and half its size left of its point: at the
    // camera's zoom in pixels, or in map units (`zoom` 1 then stands for the map's own scale).
    const double sz = std::clamp(2.1 * zoom, 10.0, 60.0) * (0.85 + 0.3 * (i % 5) / 4.0);
    return icon_box(tree_keys_[std::size_t(i % 4)], at - QPointF(0, 0.24 * sz), sz);
}

QRectF MapView::compass_box(QSize size) const {
    const double r = K::u(46);
    const QPointF c(size.width() - K::u(540), size.height() - K::u(120));
    // The rose's disc and the N above it.
    return QRectF(c.x() - 1.08 * r, c.y() - 1.5 * r, 2.16 * r, 2.58 * r);
}

std::uint64_t MapView::name_signature(const std::string& id) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    const std::string* o = owner_ref(id);
    h = fnv(h, o ? *o : std::string());
    h = fnv(h, g_.P().seat);
    if (g_.SET.contains(id)) {
        h = fnv(h, g_.sname(id));
        h = fnv(h, g_.real_name(id));
        const auto st = g_.S.find(id);
        h = fnv(h, st != g_.S.end() && st->second.ruin ? "ruin" : "");
    }
    return fnv(h, icon_key(id));
}

const MapView::NamePlan& MapView::name_plan(double zoom) {
    NamePlan& plan = plan_;
    const Rect& b = g_.map_bounds;
    const QRectF world(b.x - 400, b.y - 400, b.w + 800, b.h + 800);
    // From the villages' zoom on, the places are laid out about the view only (the view and one
    // more of its size on every side), and again once the view leaves that: the whole map holds
    // thousands of them, and a zoom lays them out every frame. Below it, the whole map.
    const QSizeF span = cam.size / std::max(zoom, 1e-9);
    const QPointF mid = cam.to_world(QPointF(cam.size.width() / 2, cam.size.height() / 2));
    const bool whole = zoom < MapZoom::Z_VILLAGES || cam.size.isEmpty();
    const QRectF need = whole ? world
                              : QRectF(mid - QPointF(span.width(), span.height()) * 0.5, span)
                                    .adjusted(-60 / zoom, -60 / zoom, 60 / zoom, 60 / zoom);
    if (plan.zoom == zoom && plan.ver == names_ver_ && plan.area.contains(need)) return plan;
    plan.area =
        whole ? world : QRectF(mid - QPointF(span.width(), span.height()) * 1.5, span * 3).intersected(world);
    plan.zoom = zoom;
    plan.ver = names_ver_;
    ++plan.serial;
    plan.places.clear();
    plan.by_id.clear();
    plan.camps.clear();
    plan.seas.assign(layers_->sea_count(), false);
    if (zoom <= 0) return plan;
    const QRectF& area = plan.area;
    NameBoard& board = plan.board;
    // Cells of about a hundred pixels (but not so small that the near map's board is mostly
    // empty cells): a name's box touches a few of them.
    const double cell = std::max(96 / zoom, 12.0);
    board.reset(area, cell);
    plan.fixed.reset(area, cell);
    // What is not a place's name goes on both boards.
    const auto fix = [&](const QRectF& box) {
        board.add(box);
        plan.fixed.add(box);
    };
    plan.slack = 0.5 / zoom;
    const std::string& me = g_.me;
    const std::string& my_seat = g_.P().seat;

    // The places drawn at this zoom: their icons go on the board, and those the showing rule
    // names wait for their turn.
    struct Waiting {
        int rank;
        bool mine;
        std::size_t order;
        const std::string* id;
        QPointF pos;
        QRectF icon; // pixels about the place's point
        double px;   // the icon's size
        ShownName name;
    };
    std::vector<Waiting> waiting;
    auto add = [&](const std::string& id, const Point& pos) {
        const std::string* o = owner_ref(id);
        const bool mine = o && *o == me;
        const bool site = g_.SITES.contains(id);
        const auto st = g_.S.find(id);
        const bool ruin = st != g_.S.end() && st->second.ruin;
        if (zoom < MapZoom::Z_SITES && ((site && !mine) || ruin)) return;
        const bool main = MapWorld::is_main_seat(g_, id);
        const bool seat = mine && id == my_seat;
        const std::string key = icon_key(id);
        double px = icon_px_at(id, key, zoom);
        if (seat) px *= 1.1;
        const QPointF at(pos[0], pos[1]);
        const QRectF icon = icon_box(key, QPointF(0, 0), px);
        fix(QRectF(at + icon.topLeft() / zoom, icon.size() / zoom));
        ShownName name = shown_name(g_, id, zoom, site, ruin, mine, seat, main);
        if (name.text.isEmpty()) return;
        waiting.push_back(
            {name_rank(g_, id, site, seat, main), mine, waiting.size(), &id, at, icon, px, std::move(name)});
    };
    if (zoom >= MapZoom::Z_VILLAGES) {
        g_.place_grid.each(Game::_cell({area.left(), area.top()}), Game::_cell({area.right(), area.bottom()}),
                           [&](const GridPlace& e) { add(e.id, e.pos); });
    } else {
        for (const auto& rid : g_.region_ids)
            if (g_.SET.contains(rid)) add(rid, g_.place_pos(rid));
        // The player's villages, drawn on the far map as dots with pennants.
        for (const auto& sid : g_.settlements_of(me)) {
            if (MapWorld::is_main_seat(g_, sid)) continue;
            if (auto s = g_.S.find(sid); s == g_.S.end() || s->second.ruin) continue;
            const QPointF pos = MapWorld::place_pos(g_, sid);
            fix(QRectF(pos + QPointF(-4, -14) / zoom, QSizeF(17, 18) / zoom));
        }
    }
    // Outlaw camps stand apart from the place grid; the wilds hold them.
    if (zoom >= MapZoom::Z_SITES && g_.wilds) {
        plan.camps = g_.wilds->camps_in_rect({area.x(), area.y(), area.width(), area.height()});
        for (const auto& oid : plan.camps)
            if (g_.SITES.contains(oid)) add(oid, g_.SITES.at(oid).pos);
    }
    if (zoom >= MapZoom::Z_FINDS && g_.wilds) {
        load_wild_icons();
        for (const auto& fid : g_.wilds->finds_in_rect({area.x(), area.y(), area.width(), area.height()})) {
            const Point fp = g_.wilds->find_pos(fid);
            const std::string key = g_.wilds->icon(fid);
            const auto base = wild_ortho_.find(key);
            const double px = std::clamp(
                zoom * (base == wild_ortho_.end() ? 20.0 : base->second) * MapZoom::ICON_SCALE, 24.0, 170.0);
            const QRectF icon = icon_box(key, QPointF(0, 0), px);
            fix(QRectF(QPointF(fp[0], fp[1]) + icon.topLeft() / zoom, icon.size() / zoom));
        }
    }
    if (trees_shown(zoom))
        trees_.each(Game::_cell({area.left(), area.top()}), Game::_cell({area.right(), area.bottom()}),
                    [&](int i) {
                        const QRectF tb = tree_box(i, QPointF(0, 0), zoom);
                        const Point& t = g_.map_trees[std::size_t(i)];
                        fix(QRectF(QPointF(t[0], t[1]) + tb.topLeft() / zoom, tb.size() / zoom));
                    });
    // A name keeps off the lakes' water too, which it would hide.
    const MapLayers::Clear clear = [&](const QRectF& box) {
        return board.free(box, plan.slack) &&
               !layers_->on_lake(box.adjusted(plan.slack, plan.slack, -plan.slack, -plan.slack));
    };

    // The countries on the far map, then the seas and the lands beyond.
    if (zoom < 0.62)
        for (const auto& c : layers_->country_layout(zoom, &clear, plan.serial))
            fix(c.box);
    for (std::size_t i = 0; i < layers_->sea_count(); ++i) {
        const QRectF box = layers_->sea_box(i);
        if (!clear(box)) continue;
        plan.seas[i] = true;
        fix(box);
    }

    // The places' names: below the icon as the map has always shown them (lowered just clear of
    // the icon's picture), else right of it, left of it or above it.
    std::stable_sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& c) {
        return a.rank != c.rank ? a.rank < c.rank : a.mine > c.mine;
    });
    std::optional<QFontMetricsF> fm[17];
    auto metrics = [&](int size) -> const QFontMetricsF& {
        auto& m = fm[std::clamp(size, 0, 16)];
        if (!m) m.emplace(K::font_px("bold", size));
        return *m;
    };
    auto width = [&](MarkWidth& w, const QString& text, int size) {
        if (w.text != text || w.size != size) w = {text, size, metrics(size).horizontalAdvance(text)};
        return w.w;
    };
    constexpr double PAD = 1.0, GAP = 3.0; // the halo's pixel; the gap to the icon
    auto place = [&](const Waiting& wt) {
        const ShownName& n = wt.name;
        const QFontMetricsF& f1 = metrics(n.size);
        double w = width(mark_w_[*wt.id], n.text, n.size);
        double h = f1.ascent() + f1.descent();
        const double second_dy = n.size + 1;
        if (!n.second.isEmpty()) {
            const QFontMetricsF& f2 = metrics(n.size - 2);
            w = std::max(w, width(mark_w2_[*wt.id], n.second, n.size - 2));
            h = std::max(h, f1.ascent() + second_dy + f2.descent());
        }
        const double asc = f1.ascent();
        const QRectF& ic = wt.icon;
        const double px = wt.px;
        // Baseline middles, in pixels about the place's point; the last two only for a name an
        // army standing on the place pushes down past its men.
        const double below = std::max(px * 0.3 + n.size + 2, ic.bottom() + PAD + asc);
        const QPointF spots[] = {
            {0, below},
            {ic.right() + GAP + w / 2, ic.center().y() - h / 2 + asc},
            {ic.left() - GAP - w / 2, ic.center().y() - h / 2 + asc},
            {0, ic.top() - GAP - h + asc},
            {0, below + h},
            {0, below + 2 * h},
        };
        constexpr std::size_t FIRST_SPOTS = 4;
        PlacedName out;
        out.id = *wt.id;
        out.text = n.text;
        out.second = n.second;
        out.size = n.size;
        out.rank = wt.rank;
        out.second_dy = second_dy;
        bool placed = false;
        for (std::size_t k = 0; k < std::size(spots); ++k) {
            const QPointF& s = spots[k];
            const QRectF box_px(s.x() - w / 2 - PAD, s.y() - asc - PAD, w + 2 * PAD, h + 2 * PAD);
            const NameSpot spot{QRectF(wt.pos + box_px.topLeft() / zoom, box_px.size() / zoom),
                                wt.pos + s / zoom};
            if ((!placed && k >= FIRST_SPOTS) || !clear(spot.box)) continue;
            if (!placed) {
                out.spot = spot;
                placed = true;
            } else {
                out.others.push_back(spot);
            }
        }
        if (!placed) return;
        board.add(out.spot.box);
        plan.by_id.emplace(out.id, plan.places.size());
        plan.places.push_back(std::move(out));
    };
    std::size_t k = 0;
    for (; k < waiting.size() && waiting[k].rank < GREAT_RANKS; ++k)
        place(waiting[k]);
    if (zoom >= 0.62)
        for (const auto& n : layers_->name_layout(zoom, &clear, plan.serial))
            fix(n.box);
    for (; k < waiting.size(); ++k)
        place(waiting[k]);
    return plan;
}

} // namespace zz
