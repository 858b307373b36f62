// The overlay of the world map: names, trees, places with their owners' rings and pennants, the
// selection and pick glows, carts, scouts, armies with routes, the compass and one tooltip.
// Drawn every frame, so it draws only what lies on the view and reuses pictures through the
// sprite cache: icons at their drawn size, banners, men boxes, carts and outlined texts.
#include <algorithm>
#include <cmath>
#include <latch>
#include <optional>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include "art/map_glyphs.h"
#include "core/armies.h"
#include "core/game.h"
#include "sim/wilds.h"
#include "ui/kit.h"
#include "ui/map_layers.h"
#include "ui/map_raster.h"
#include "ui/map_tip.h"
#include "ui/map_view.h"
#include "ui/map_world.h"

namespace zz {

namespace {

constexpr double TWO_PI = 2 * M_PI;

// Alpha is clamped because callers pass pulsing sums; red, green and blue go through as given, so
// callers keep those within 0 to 1.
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

// Leaves the painter with no brush and this pen, so code that fills or strokes after a ring sets
// both again, as the loop over pick targets does.
void ring_at(QPainter& p, QPointF c, double r, const QColor& col, double w) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(col, w));
    p.drawEllipse(c, r, r);
}

// An ellipse of 24 points, filled or stroked.
QPolygonF ellipse(QPointF c, double rx, double ry) {
    QPolygonF e;
    e.reserve(24);
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * M_PI * i / 24;
        e << c + QPointF(std::cos(a) * rx, std::sin(a) * ry);
    }
    return e;
}

// Text over an outline, left end at `at` on the baseline: the text in the outline colour around
// it at half the outline width in eight directions, then the text itself.
void outlined_text(QPainter& p, const QString& text, QPointF at, const QFont& f, const QColor& fill,
                   const QColor& stroke, double sw) {
    p.setFont(f);
    QColor ring = stroke;
    // The eight copies overlap, so each is thinned to 0.55 of the outline's alpha and they build
    // up to it. With a stroke of 0.9 one copy lays 0.495, and where two overlap the cover is about
    // 0.74.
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

// Chooses the red glow while a target is picked. It is another set than attacks() below, which
// decides whether a marching army threatens a place: scout counts here, raid and raze count there.
bool hostile_mode(const std::string& m) {
    return m == "attack" || m == "scout";
}

bool attacks(const std::string& m) {
    return m == "attack" || m == "raid" || m == "raze";
}

// Animation phases are drawn in this many steps: a sprite per step.
constexpr int PHASES = 12;

int phase_step(double phase, int steps = PHASES) {
    double f = std::fmod(phase, TWO_PI);
    if (f < 0) f += TWO_PI;
    return int(std::lround(f / TWO_PI * steps)) % steps;
}

// Gives the phase at the middle of the span that phase_step maps to this step, so a picture is off
// by at most half a step: 15 degrees with 12 steps, under 3 with the 64 of the arrowheads.
double step_phase(int step, int steps = PHASES) {
    return TWO_PI * step / steps;
}

// Sizes that change with the zoom are drawn in half pixels.
double half_px(double v) {
    // The sizes go into sprite keys, so rounding lets a smooth zoom reuse a picture until the size
    // has moved on by half a pixel: 16.2 becomes 16.0 and 16.3 becomes 16.5.
    return std::round(v * 2) / 2;
}

// The part [u0, u1] of the line a + u d inside r; false when it misses.
bool clip_line(QPointF a, QPointF d, const QRectF& r, double& u0, double& u1) {
    u0 = 0;
    u1 = 1;
    // p is how fast the line moves outward over one side and q how far inside it starts. A
    // negative p enters and raises u0, a positive one leaves and lowers u1, and 0 runs parallel,
    // which passes if it starts inside. From x = -10 with d = 40 against 0 to 20, the left side
    // gives 10/40 = 0.25 and the right 30/40 = 0.75. On a miss u0 and u1 are left half worked out.
    const auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double u = q / p;
        if (p < 0) {
            if (u > u1) return false;
            u0 = std::max(u0, u);
        } else {
            if (u < u0) return false;
            u1 = std::min(u1, u);
        }
        return true;
    };
    return edge(-d.x(), a.x() - r.left()) && edge(d.x(), r.right() - a.x()) &&
           edge(-d.y(), a.y() - r.top()) && edge(d.y(), r.bottom() - a.y()) && u0 <= u1;
}

// Each leg of each polyline of at least a pixel, with the part [u0, u1] of it inside clip:
// fn(a, b, length, u0, u1).
template <class Fn>
void each_leg(const std::vector<QPointF>& pts, const std::vector<int>& ends, const QRectF& clip, Fn&& fn) {
    // ends holds one index past the last point of each polyline. Moving begin there keeps two
    // lines from being joined: ends {3, 5} gives the legs 0-1, 1-2 and 3-4, but not 2-3.
    int begin = 0;
    for (const int end : ends) {
        for (int i = begin; i + 1 < end; ++i) {
            const QPointF a = pts[std::size_t(i)], b = pts[std::size_t(i) + 1];
            const QPointF d = b - a;
            const double len = std::hypot(d.x(), d.y());
            double u0 = 0, u1 = 1;
            if (len < 1 || !clip_line(a, d, clip, u0, u1)) continue;
            fn(a, b, len, u0, u1);
        }
        begin = end;
    }
}

// The dashes' phase at map time t: the first begins (20 t mod 15) before each leg's start, so
// that they run from its end toward its start at 20 pixels a second.
double dash_phase(double t) {
    // 15 is one dash and its gap, 9 + 6, so the pattern repeats without a jump and the offset
    // stays small however long the map runs. At t = 1 it is 20 - 15 = 5.
    return std::fmod(20 * t, 15.0);
}

// The armies' route styles: 0 hostile, 1 the player's, 2 anyone else's; and the player's carts.
const QColor& route_colour(int style) {
    static const QColor c[3] = {rgba(0.85, 0.1, 0.05, 0.85), rgba(0.95, 0.85, 0.4, 0.9),
                                rgba(0.2, 0.15, 0.1, 0.45)};
    // The style is also the index into scratch_.lines, scratch_.heads and heads_, so a new style
    // needs its place in each of them. Slot 3 of scratch_.lines belongs to the carts and has no
    // colour here.
    return c[style];
}
double route_width(int style) {
    return style == 2 ? 1.2 : 2.4;
}
const QColor& cart_route_colour() {
    static const QColor c = rgba(0.9, 0.8, 0.45, 0.6);
    return c;
}
constexpr double CART_ROUTE_WIDTH = 1.4;

QRgb premultiplied(const QColor& c) {
    return c.rgba64().premultiplied().toArgb32();
}

} // namespace

// A single point makes no leg and is dropped whole, so empty vectors mean that nothing is to be
// drawn. An army with no way point left comes here with n = 1. pts must not point into pts_, which
// may move while it grows.
void MapView::Lines::add(const QPointF* pts, int n) {
    if (n < 2) return;
    pts_.insert(pts_.end(), pts, pts + n);
    ends_.push_back(int(pts_.size()));
}

// The ends of o count from its own first point, so they are shifted by the points already here, a
// number taken before the insert. With 5 points here, ends {2, 4} become {7, 9}. o must be another
// object than this one.
void MapView::Lines::append(const Lines& o) {
    const int base = int(pts_.size());
    pts_.insert(pts_.end(), o.pts_.begin(), o.pts_.end());
    for (const int e : o.ends_)
        ends_.push_back(base + e);
}

// Clearing a vector keeps its memory, so the lists refilled on each pass soon stop allocating.
void MapView::Lines::clear() {
    pts_.clear();
    ends_.clear();
}

void MapView::marching_dashes(QPainter& p, QPointF a, QPointF b, const QColor& c, double w) {
    if (QLineF(a, b).length() < 1) return;
    Lines one;
    const QPointF pts[2] = {a, b};
    one.add(pts, 2);
    stroke_dashes(p, one, c, w);
}

void MapView::stroke_dashes(QPainter& p, const Lines& lines, const QColor& c, double w, MapRouteMesh* mesh) {
    if (lines.ends_.empty()) return;
    // Dashes 9 on, 6 off along each leg.
    const double o = dash_phase(_t);
    // With a mesh nothing is painted here. The dash style is set once for the group, then the
    // visible stretch of each leg is recorded in pixels from the leg's start, to be drawn later
    // from the mesh.
    if (mesh) {
        mesh->dashes(c, w, 9.0, 15.0, o);
        each_leg(lines.pts_, lines.ends_, clip_, [&](QPointF a, QPointF b, double len, double u0, double u1) {
            mesh->leg(a, b, u0 * len, u1 * len);
        });
        return;
    }
    QImage* img = MapRaster::direct(p);
    MapRaster::Batch* batch = img ? sprites_.batch_for(p) : nullptr;
    QPen pen(c, w, Qt::CustomDashLine, Qt::FlatCap);
    if (!img) {
        // The painter draws at once, while sprites are kept back. Without this flush, sprites
        // asked for earlier would land on top of these dashes.
        sprites_.flush();
        // A QPen counts its dash pattern and offset in pen widths, not pixels, hence the division
        // by w: at a width of 2.4 the 9 and 6 pixels become 3.75 and 2.5. The flat caps keep a
        // dash from growing at its ends.
        pen.setDashPattern({9.0 / w, 6.0 / w});
        pen.setDashOffset(o / w);
        p.setPen(pen);
    }
    const QRgb premul = premultiplied(c);
    std::optional<MapRaster::Target> target;
    if (img && !batch) target.emplace(*img);
    each_leg(lines.pts_, lines.ends_, clip_, [&](QPointF a, QPointF b, double len, double u0, double u1) {
        if (!img) {
            p.drawLine(a, b);
            return;
        }
        // The visible stretch is given beside the whole leg, not as a shortened leg, because the
        // dashes are counted from the leg's true start. Cutting the leg instead would make the
        // dashes jump as the map scrolls.
        const MapRaster::Dashes dash{9.0, 15.0, o, u0 * len, u1 * len};
        if (batch)
            batch->dashes(a, b, w, premul, dash);
        else
            MapRaster::dashes(*target, a, b, w, premul, dash);
    });
}

// Takes no phase of its own: the layer got it in begin(), so begin() has to come before this with
// the offset of the pass.
void MapView::layer_dashes(MapRouteLayer& layer, const Lines& lines, const QColor& c, double w) {
    const QRgb premul = premultiplied(c);
    each_leg(lines.pts_, lines.ends_, clip_, [&](QPointF a, QPointF b, double len, double u0, double u1) {
        layer.dashes(a, b, w, premul, u0 * len, u1 * len);
    });
}

const MapSprites::Sprite& MapView::head_sprite(const QPainter& p, int style, int step) {
    // heads_ keeps the pointer for the rest of the pass, which saves building a key for each
    // arrowhead. draw_overlay empties it at the start, so no pointer into the sprite cache is
    // carried from one pass to the next.
    const MapSprites::Sprite*& kept = heads_[std::size_t(style)][std::size_t(step)];
    if (kept) return *kept;
    const QColor& c = route_colour(style);
    MapSprites::Key key;
    key.text("head").colour(c).id(std::uint64_t(step));
    // The triangle drawn once per colour and 1/64 of a turn.
    kept = &sprites_.sprite(p, key, QSize(30, 30), QPointF(15, 15), [&](QPainter& q, QPointF at) {
        // The tip sits in the middle of the picture and the base lies 12 behind it, 6 to either
        // side. The farthest corner is then sqrt(144 + 36) = 13.4 from the middle, which fits the
        // 15 available at any turn.
        const double a = step_phase(step, 64);
        const QPointF u(std::cos(a), std::sin(a)), nn(-u.y(), u.x());
        q.setPen(Qt::NoPen);
        q.setBrush(c);
        q.drawPolygon(QPolygonF{at, at - u * 12 + nn * 6, at - u * 12 - nn * 6});
    });
    return *kept;
}

// Reads the lines and heads that gather_carts and gather_armies filled, so it runs after both. The
// layers need an image to write to directly and a batch to be laid with. The armies' layer is left
// out when their routes go to a mesh; draw_carts and draw_armies follow the two flags set here.
void MapView::start_route_layers(QPainter& p, bool mesh) {
    QImage* img = MapRaster::direct(p);
    cart_layered_ = route_pictures && img && sprites_.batch_for(p);
    army_layered_ = cart_layered_ && !mesh;
    const double o = dash_phase(_t);
    if (cart_layered_) {
        cart_layer_.begin(img->size(), o);
        layer_dashes(cart_layer_, scratch_.lines[3], cart_route_colour(), CART_ROUTE_WIDTH);
        cart_layer_.start();
    }
    if (!army_layered_) return;
    army_layer_.begin(img->size(), o);
    // From style 2 down to 0, so that hostile routes end up over the player's and those over
    // everyone else's. draw_armies keeps the same order when there is no layer.
    for (int s = 2; s >= 0; --s) {
        layer_dashes(army_layer_, scratch_.lines[std::size_t(s)], route_colour(s), route_width(s));
        for (const auto& [tip, d] : scratch_.heads[std::size_t(s)]) {
            const auto& spr = head_sprite(p, s, phase_step(std::atan2(d.y(), d.x()), 64));
            army_layer_.blit(MapSprites::top_left(tip, spr), spr.img);
        }
    }
    army_layer_.start();
}

// The callback holds the layer by reference and runs when the batch is drawn, so the layer has to
// stay alive and must not be begun again until then. Without a batch nothing is laid; the callers
// come here only after finding one.
void MapView::lay_route_layer(QPainter& p, MapRouteLayer& layer) {
    // Its place is kept in the order; the picture is waited for only when the batch is drawn.
    if (MapRaster::Batch* batch = sprites_.batch_for(p))
        batch->later([batch, &layer] {
            for (const auto& part : layer.done())
                batch->blit(part.tl, part.view);
        });
}

// Looked up once per faction and pass, since draw_overlay clears looks_. Token looks hold pointers
// to the entries while further factions are added, so looks_ has to be a container that does not
// move its entries. An id that is no faction, such as the empty owner of an unowned site, gets
// colours but no arms.
const MapView::FactionLook& MapView::look_of(const std::string& fid) {
    auto it = looks_.find(fid);
    if (it != looks_.end()) return it->second;
    FactionLook l;
    l.c1 = MapWorld::qcolor(g_.faction_color(fid));
    l.c2 = MapWorld::qcolor(g_.faction_color2(fid));
    if (auto f = g_.F.find(fid); f != g_.F.end()) {
        l.arms = &f->second.arms;
        // The bar after each name keeps different lists apart in the sprite key: {"ab", "c"} gives
        // ab|c| and {"a", "bc"} gives a|bc|.
        for (const auto& a : f->second.arms)
            l.arms_key += a + "|";
    }
    return looks_.emplace(fid, std::move(l)).first->second;
}

// Sites keep their owner in O, anything else is looked up in S. Null means there is no record,
// which callers treat as having no owner. The pointer leads into the game's own maps, so it is
// good only until those change.
const std::string* MapView::owner_ref(const std::string& id) const {
    if (g_.SITES.contains(id)) {
        auto it = g_.O.find(id);
        return it == g_.O.end() ? nullptr : &it->second.owner;
    }
    auto it = g_.S.find(id);
    return it == g_.S.end() ? nullptr : &it->second.owner;
}

void MapView::text_sprite(QPainter& p, const QString& text, QPointF at, const char* kind, int size,
                          const QColor& fill, const QColor& stroke, double sw, bool centred) {
    if (text.isEmpty()) return;
    sprites_.blit(p, at, text_picture(p, text, kind, size, fill, stroke, sw, centred));
}

// All that changes the pixels has to be in the key: font kind, size, both colours, outline width,
// centring, text and device pixel ratio. A new drawing parameter has to be added there too, or
// texts that differ in it would share one picture.
const MapSprites::Sprite& MapView::text_picture(const QPainter& p, const QString& text, const char* kind,
                                                int size, const QColor& fill, const QColor& stroke, double sw,
                                                bool centred) {
    MapSprites::Key key;
    key.text("txt").text(kind).id(std::uint64_t(size)).colour(fill).colour(stroke).num(sw).id(centred);
    key.id(qHash(text)).id(std::uint64_t(text.size()));
    const qreal dpr = MapSprites::dpr_of(p);
    key.num(dpr);
    return sprites_.get(key, [&] {
        const QFont f = K::font_px(kind, size);
        const QFontMetricsF fm(f);
        const double w = fm.horizontalAdvance(text);
        // Half the outline reaches beyond the letters, and 2 more pixels leave room for smoothing.
        // An outline of 4 pads by 4, so a text 50 wide gets a picture of 50 + 8 + 1 = 59.
        const double pad = sw / 2 + 2;
        const QSize box(int(std::ceil(w + 2 * pad)) + 1,
                        int(std::ceil(fm.ascent() + fm.descent() + 2 * pad)) + 1);
        // The anchor lies on the baseline, at the middle of a centred text or at the left end of
        // any other. The drawing below steps back by w / 2 when centred, so the two must change
        // together.
        const QPointF anchor(centred ? pad + w / 2 : pad, pad + fm.ascent());
        return MapSprites::picture(box, anchor, dpr, [&](QPainter& q, QPointF a) {
            q.setRenderHint(QPainter::TextAntialiasing);
            outlined_text(q, text, centred ? a - QPointF(w / 2, 0) : a, f, fill, stroke, sw);
        });
    });
}

// draw_overlay calls this on each way out, with no lines when nothing is pointed at, because an
// empty list is what takes the last tip off the layer.
void MapView::draw_tooltip(QPainter& p, const QStringList& lines, bool place) {
    if (lines.isEmpty()) {
        if (tip_layer) tip_layer->clear();
        return;
    }
    // The box is worked out in this widget's coordinates. The tip layer lies on its own parent, so
    // the box is shifted by where the shown widget stands in that parent before it is offered.
    const QRectF box = MapTip::box_for(lines, mouse_point, size(), place);
    if (tip_layer) {
        // Drawn over whatever stands on the map, by the control of its own.
        const QWidget* shown = host ? host : static_cast<const QWidget*>(this);
        const QWidget* under = tip_layer->parentWidget();
        const QPointF at = under ? QPointF(shown->mapTo(under, QPoint(0, 0))) : QPointF();
        tip_layer->offer(lines, box.translated(at));
        return;
    }
    sprites_.flush();
    MapTip::paint(p, box, lines);
}

// Reached from draw_place when g_.wilds is set and knows the id as a find, which is why the name
// further down is read without a test.
void MapView::draw_find(QPainter& p, const std::string& id, QPointF at) {
    const double px = find_px(id);
    const std::string key = g_.wilds ? g_.wilds->icon(id) : std::string();
    if (drawn) drawn->push_back({icon_box(key, at, px), false, QString::fromStdString(id)});
    if (auto it = icons.find(key); it != icons.end()) {
        sprites_.draw_scaled(p, at - QPointF(0.5 * px, 0.56 * px), px, it->second);
    } else {
        p.setPen(QPen(rgba(0.15, 0.1, 0.05), 1.5));
        p.setBrush(rgba(0.55, 0.4, 0.2));
        p.drawEllipse(at, 6, 6);
        p.setPen(Qt::NoPen);
    }
    const QPointF mc = at - QPointF(0, 0.1 * px);
    // The marker's radius follows the icon but stops at 12 pixels, so a small icon keeps a usable
    // spot: a size of 50 gives 18, a size of 30 would give 10.8 and gets 12.
    _markers.push_back({id, mc, std::max(12.0, 0.36 * px)});
    const bool sel = selected == id;
    if (sel) {
        const double pulse = 0.5 + 0.5 * std::sin(4 * _t);
        ring_at(p, mc, 0.5 * px + 4, rgba(0.1, 0.06, 0.02, 0.8), 4.5);
        ring_at(p, mc, 0.5 * px + 4, toward_white(QColor("#f1d68a"), 0.4 * pulse), 2.5);
    }
    if (sel || hovered_place == id || cam.zoom >= 15.0) {
        const int size = sel ? 14 : 13;
        text_sprite(p, QString::fromStdString(g_.wilds->find_short(id)), at + QPointF(0, px * 0.3 + size + 4),
                    "bold", size, rgba(0.15, 0.1, 0.05), rgba(0.97, 0.93, 0.82, 0.9), 4, true);
    }
}

// The order of the steps is the order of the layers: tinted disc, icon, outline, pennant, threat
// ring, store bar, work clock. Steps that paint directly flush the kept-back sprites first, or
// those would cover them. The name is just noted here.
void MapView::draw_place(QPainter& p, const std::string& id, QPointF at,
                         const std::set<std::string>& threats) {
    if (g_.wilds && g_.wilds->is_find(id)) {
        draw_find(p, id, at);
        return;
    }
    const std::string key = icon_key(id);
    double px = icon_px(id, key);
    const std::string* owner_p = owner_ref(id);
    static const std::string none;
    const std::string& owner = owner_p ? *owner_p : none;
    const bool site = g_.SITES.contains(id);
    const auto st = g_.S.find(id);
    const bool ruin = st != g_.S.end() && st->second.ruin;
    const bool mine = owner == g_.me;
    const bool seat = mine && id == g_.P().seat;
    // Enlarged before anything is derived from px, so the seat's ring, pennant, marker and bar
    // grow along with its icon.
    if (seat) px *= 1.1;
    const bool ringed = !owner.empty() && owner != "free" && owner != "outlaws" && g_.F.contains(owner);
    const FactionLook& look = look_of(owner);
    const QColor& oc = look.c1;
    const double rx = 0.36 * px, ry = rx / 2;
    const QPointF rc = at + QPointF(0, 0.04 * px);
    p.setPen(Qt::NoPen);
    // The owner's ring: a tinted disc under the icon and its outline over it, drawn once per size.
    const QSize ring_box(int(2.6 * rx) + 8, int(2.6 * ry) + 8);
    const QPointF ring_mid(ring_box.width() / 2.0, ring_box.height() / 2.0);
    // The rounded radius goes into the key and into both drawings, so nearby zooms share a
    // picture. The box has slack for the wider ring: with rx = 18 the outline spans 2 x 1.12 x 18
    // + 3.4 = 43.7 pixels in a box 54 wide.
    const double rx_q = half_px(rx);
    if (ringed) {
        MapSprites::Key k;
        k.text("ring_under").num(rx_q).colour(oc);
        sprites_.draw(p, rc, k, ring_box, ring_mid, [&](QPainter& q, QPointF c) {
            q.setPen(Qt::NoPen);
            q.setBrush(with_alpha(oc, 0.38));
            q.drawPolygon(ellipse(c, 1.08 * rx_q, 0.54 * rx_q));
        });
    }
    if (drawn) drawn->push_back({icon_box(key, at, px), false, QString::fromStdString(id)});
    if (auto it = icons.find(key); it != icons.end()) {
        sprites_.draw_scaled(p, at - QPointF(0.5 * px, 0.56 * px), px, it->second);
    } else {
        sprites_.flush();
        p.setBrush(rgba(0.3, 0.2, 0.1));
        p.drawEllipse(at, 6, 6);
    }
    if (ringed) {
        const QColor line = mine ? QColor("#f1d68a") : MapArt::lighten(oc, 0.12);
        MapSprites::Key k;
        k.text("ring_over").num(rx_q).colour(line);
        sprites_.draw(p, rc, k, ring_box, ring_mid, [&](QPainter& q, QPointF c) {
            q.setBrush(Qt::NoBrush);
            const QPolygonF e = ellipse(c, 1.12 * rx_q, 0.56 * rx_q);
            q.setPen(QPen(rgba(0.1, 0.06, 0.02, 0.55), 3.4));
            q.drawPolygon(e);
            q.setPen(QPen(line, 2));
            q.drawPolygon(e);
        });
    }
    (void)ry;
    if (mine && !ruin) {
        // The seat's quarter more comes after the clamp, so its pennant may pass 46. With an icon
        // of 60 a settlement gets 30 and a site 25.2; a seat's icon is 66 by now, giving 33 x 1.25
        // = 41.25.
        double h = std::clamp(px * (site ? 0.42 : 0.5), 18.0, 46.0);
        if (seat) h *= 1.25;
        own_flag(p, at + QPointF(0.24 * px, -0.3 * px), h, look.c1, look.c2);
    }
    const QPointF mc = at - QPointF(0, 0.12 * px);
    _markers.push_back({id, mc, std::max(12.0, 0.36 * px)});
    if (threats.count(id)) {
        // A threatened place's pulsing ring: a picture per 32nd of the pulse, so nothing drawn
        // before it has to be laid first.
        const int step = int(std::lround(16 + 16 * std::sin(4 * _t)));
        // The step runs from 0 to 32 and the ring's alpha with it from 0.5 to 0.9, so one radius
        // needs at most 33 pictures. The box takes the ring, its line of 3.4 and 6 pixels to
        // spare.
        const double r = half_px(0.48 * px);
        MapSprites::Key k;
        k.text("threat").num(r).id(std::uint64_t(step));
        const int side = int(std::ceil(2 * r + 3.4)) + 6;
        sprites_.draw(p, mc, k, QSize(side, side), QPointF(side / 2.0, side / 2.0),
                      [&](QPainter& q, QPointF c) {
                          ring_at(q, c, r, rgba(0.9, 0.12, 0.05, 0.5 + 0.4 * step / 32.0), 3.4);
                      });
    }
    if (mine && site) {
        const double w = std::max(26.0, 0.5 * px);
        const QRectF bar(at.x() - w / 2, at.y() + 0.26 * px, w, 5);
        sprites_.flush();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRect(bar);
        // The floor of 1 under the capacity avoids dividing by zero, and the clamp keeps an
        // overfull store inside the bar. A store of 40 out of 100 fills 0.4 of the width; from
        // 0.95 the colour turns to orange.
        const double frac = std::clamp(
            MapWorld::site_store_total(g_, id) / std::max(1.0, MapWorld::site_cap(g_, id)), 0.0, 1.0);
        const std::string res = g_.site_res(id);
        p.setBrush(frac >= 0.95 ? QColor("#e0602a") : MapArt::lighten(K::res_color(res), 0.2));
        p.drawRect(QRectF(bar.left(), bar.top(), w * frac, 5));
    }
    if (mine && !site && st != g_.S.end() && !ruin &&
        (!st->second.bq.empty() || !st->second.tq.empty() || !st->second.rq.empty())) {
        const QPointF c = at + QPointF(0.32 * px, -0.4 * px);
        sprites_.flush();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#f1d68a"));
        p.drawEllipse(c, 7, 7);
        ring_at(p, c, 7, QColor("#2a1c0e"), 1.5);
        p.setPen(QPen(QColor("#2a1c0e"), 1.8));
        spinning_ = true;
        // One turn takes two units of map time. Qt counts arcs in sixteenths of a degree from
        // three o'clock, so 90 x 16 starts at the top and a negative span runs clockwise: at t =
        // 0.5 the fraction is 0.25, a quarter turn of -1440.
        const double frac = std::fmod(_t / 2, 1.0);
        p.drawArc(QRectF(c - QPointF(4.5, 4.5), QSizeF(9, 9)), 90 * 16, -int(frac * 360 * 16));
    }
    // The name, where the plan of this zoom put it, drawn once every icon is down (see
    // draw_overlay).
    const auto placed = plan_.by_id.find(id);
    if (placed == plan_.by_id.end()) return;
    const QColor col =
        mine ? QColor("#7a1a10") : (site && owner.empty() ? rgba(0.3, 0.25, 0.18) : rgba(0.15, 0.1, 0.05));
    // Keeps a pointer into the plan's places, so the plan must not be rebuilt before
    // draw_place_names has used the list.
    scratch_.names.push_back({&plan_.places[placed->second], col, nullptr, QRectF(), false});
}

void MapView::draw_place_names(QPainter& p) {
    const double zoom = cam.zoom;
    auto& names = scratch_.names;
    const auto blocked = [&](const QRectF& box) {
        return std::any_of(avoid_.begin(), avoid_.end(), [&](const QRectF& a) { return a.intersects(box); });
    };
    // The plan keeps its boxes in world units. The lake test and the plan's own test take them as
    // they are, while the boxes of armies, compass and placed names are compared on the screen.
    const auto screen = [&](const QRectF& r) { return QRectF(cam.to_screen(r.topLeft()), r.size() * zoom); };
    // Each name stands where the plan put it. One that an army or the compass stands on takes the
    // first of its other places clear of them, of every picture and name that is not a place's,
    // and of the places' names of its rank or higher; lesser names there give way for this
    // picture. The greater names choose first.
    std::stable_sort(names.begin(), names.end(),
                     [](const PlaceName& a, const PlaceName& b) { return a.name->rank < b.name->rank; });
    // All names get their planned box before any of them chooses, because the search below
    // compares a name with those after it as well. The sort puts the smallest rank number, the
    // greatest name, first and leaves equals in drawing order.
    for (PlaceName& pn : names) {
        pn.spot = &pn.name->spot;
        pn.box = screen(pn.spot->box);
        pn.hidden = false;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        PlaceName& pn = names[i];
        if (pn.hidden || !blocked(pn.box)) continue;
        // Hidden until another spot is found: if all the others fail, the name stays out of this
        // picture. A name that no army or compass covers is left where it is, even when this loop
        // has already moved others.
        pn.hidden = true;
        for (const NameSpot& o : pn.name->others) {
            const QRectF s = screen(o.box);
            if (!plan_.fixed.free(o.box, plan_.slack) || layers_->on_lake(o.box) || blocked(s)) continue;
            // Names of the same rank count as taken wherever they stand in the list, including
            // later ones that may still move. Lesser names do not block; they are hidden below.
            const bool taken = std::any_of(names.begin(), names.end(), [&](const PlaceName& q) {
                return &q != &pn && !q.hidden && q.name->rank <= pn.name->rank && q.box.intersects(s);
            });
            if (taken) continue;
            // Searching from i + 1 is enough, since the sort puts all lesser ranks behind this
            // one. If a name of rank 1 moves onto one of rank 3, the latter is hidden and its own
            // turn is skipped.
            for (std::size_t j = i + 1; j < names.size(); ++j)
                if (names[j].name->rank > pn.name->rank && names[j].box.intersects(s)) names[j].hidden = true;
            pn.spot = &o;
            pn.box = s;
            pn.hidden = false;
            break;
        }
    }
    // Drawn in a loop of its own, because a name can still be hidden or moved until the last one
    // has chosen.
    for (const PlaceName& pn : names) {
        if (pn.hidden) continue;
        const PlacedName& n = *pn.name;
        const QPointF at = cam.to_screen(pn.spot->at);
        text_sprite(p, n.text, at, "bold", n.size, pn.col, rgba(0.97, 0.93, 0.82, 0.85), 4, true);
        if (!n.second.isEmpty())
            text_sprite(p, n.second, at + QPointF(0, n.second_dy), "bold", n.size - 2,
                        rgba(0.25, 0.17, 0.08, 0.95), rgba(0.97, 0.93, 0.82, 0.8), 4, true);
        if (drawn) {
            // Both lines of a renamed place as one name.
            auto box = [&](const QString& text, QPointF a, int size) {
                const QFontMetricsF fm(K::font_px("bold", size));
                const double w = fm.horizontalAdvance(text);
                return QRectF(a.x() - w / 2, a.y() - fm.ascent(), w, fm.ascent() + fm.descent());
            };
            QRectF both = box(n.text, at, n.size);
            if (!n.second.isEmpty()) both |= box(n.second, at + QPointF(0, n.second_dy), n.size - 2);
            drawn->push_back({both, true, n.second.isEmpty() ? n.text : n.text + " / " + n.second});
        }
    }
}

// The x of the foot is part of the phase, so pennants beside each other do not wave in step.
// Setting waving_ asks for slow redraws if nothing faster is on the map.
void MapView::own_flag(QPainter& p, QPointF base, double h, const QColor& c1, const QColor& c2) {
    // The pennant waves by 3.6 t + 0.07 x: one picture per step of that phase.
    waving_ = true;
    const int step = phase_step(3.6 * _t + 0.07 * base.x());
    const double hq = half_px(h);
    MapSprites::Key k;
    k.text("flag").num(hq).colour(c1).colour(c2).id(std::uint64_t(step));
    const QSize box(int(hq * 0.9) + 12, int(hq * 1.1) + 12);
    // The foot of the pole stands 6 pixels from the left and from there hq up, with the cloth to
    // the right. For a height of 30 the box is 39 by 45 and the foot lies at (6, 36).
    const QPointF anchor(6, hq + 6);
    sprites_.draw(p, base, k, box, anchor, [&](QPainter& q, QPointF b) {
        // Solves 3.6 t + 0.07 x = the step's phase for t, with the x inside the picture. The
        // drawing then depends on the step alone and not on which pennant asked first. Step 3 of
        // 12 is 1.571, so at x = 6 the time is (1.571 - 0.42) / 3.6 = 0.32.
        MapArt::own_flag(q, b, hq, c1, c2, (step_phase(step) - 0.07 * b.x()) / 3.6);
    });
}

// Splits the pass over two painters: places, names and carts go below, while the armies, the
// compass and a tooltip painted here go above. The armies' routes go to neither, being collected
// in a mesh.
void MapView::paint_overlay_gl(QPainter& below, QPainter& above) {
    draw_overlay(below, size(), &above);
}

// Gathers first, then draws from the ground up. Without `above` everything goes into p, and the
// armies' routes are painted instead of being put into the mesh. The game must not change during
// the pass, as the scratch lists hold pointers into it.
void MapView::draw_overlay(QPainter& p, QSize size, QPainter* above) {
    ++overlay_passes;
    sprites_.next_pass();
    // Sprites and dashes are kept back and drawn together; whatever else draws flushes them first.
    sprites_.begin(p);
    // Ends the sprite batch on whichever way the function is left, including the early return
    // while the map is dragged.
    struct Done {
        MapSprites& s;
        ~Done() { s.end(); }
    } done{sprites_};
    // Looks and arrowheads are kept for one pass only, so a changed colour or coat of arms shows
    // in the next picture.
    looks_.clear();
    for (auto& style : heads_)
        style.fill(nullptr);
    load_wild_icons();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    _markers.clear();
    spinning_ = waving_ = false;
    bool scouts = false;
    const double zoom = cam.zoom;
    const double pulse = 0.5 + 0.5 * std::sin(4 * _t);
    // A place is tested by its own point, so the view is 60 pixels wider on each side to keep
    // icons that reach in from outside. Dashes are thin, and 8 pixels are enough for their clip.
    const QRectF view(-60, -60, size.width() + 120, size.height() + 120);
    clip_ = QRectF(-8, -8, size.width() + 16, size.height() + 16);
    std::set<std::string> threats;
    // The routes first: their dashes are drawn on helper threads while the rest is laid out.
    gather_carts(view);
    // Has to come before any place is drawn, since it fills the threats that draw_place rings, and
    // before the route layers are started, since those read its lines. It also uses clip_, set
    // just above.
    gather_armies(view, threats);
    start_route_layers(p, above != nullptr);
    // What stands over the names on the screen this pass: the compass and the armies' tokens
    // (banner, men box and the player's ring under them), which the names keep clear of.
    avoid_.clear();
    // The compass goes in first, at index 0. The loop that reports the armies' boxes starts at 1
    // for that reason.
    avoid_.push_back(compass_box(size));
    // The same formula as in draw_armies. The two have to stay equal, or the names would keep
    // clear of boxes that the tokens do not fill. Zoom 1 gives 16; zoom 4 would give 26 and is
    // held at 24.
    const double token_k = half_px(std::clamp(16 * std::pow(zoom, 0.35), 13.0, 24.0));
    for (const Token& t : scratch_.tokens) {
        const double k = token_k, below = std::max(0.8 * k, 0.35 * k + MapArt::men_font_px(k) + 5);
        avoid_.emplace_back(t.at.x() - 1.15 * k, t.at.y() - 1.7 * k, 2.3 * k, 1.7 * k + below);
    }
    const NamePlan& plan = name_plan(zoom);
    std::vector<std::pair<QRectF, QString>> names_drawn;
    // Points at a vector local to this function, so it is set back to null as soon as the layers
    // have drawn.
    layers_->drawn = drawn ? &names_drawn : nullptr;
    if (drawn) drawn->clear();
    layers_->draw_seas(p, cam, sprites_, plan.seas, avoid_);
    layers_->draw_names(p, cam, sprites_, avoid_);
    layers_->drawn = nullptr;
    for (auto& [box, text] : names_drawn)
        drawn->push_back({box, true, std::move(text)});
    if (drawn)
        for (std::size_t i = 1; i < avoid_.size(); ++i)
            drawn->push_back({avoid_[i], false, QString("army")});
    scratch_.names.clear();
    const Rect wr = cam.world_rect(60);
    const std::string& me = g_.me;

    auto& items = scratch_.items;
    items.clear();
    if (zoom >= MapZoom::Z_TREES && icons.count("tree_0")) {
        trees_.each(Game::_cell({wr.x, wr.y}), Game::_cell({wr.x + wr.w, wr.y + wr.h}), [&](int i) {
            const QPointF s = cam.to_screen(g_.map_trees[std::size_t(i)]);
            if (view.contains(s)) items.push_back({s.y(), i, nullptr, s});
        });
    }
    // Below the zoom for sites, sites not the player's and ruined settlements are left out. The
    // test against the view is needed because the grid hands over whole cells, which reach beyond
    // it.
    auto add_place = [&](const std::string& id, const Point& pos) {
        const QPointF s = cam.to_screen(pos);
        if (!view.contains(s)) return;
        if (zoom < MapZoom::Z_SITES) {
            if (g_.SITES.contains(id)) {
                const std::string* o = owner_ref(id);
                if (!o || *o != me) return;
            } else if (auto st = g_.S.find(id); st != g_.S.end() && st->second.ruin) {
                return;
            }
        }
        // Stores the address of the id, not a copy. The callers must therefore pass strings that
        // last for the pass, such as those in the grid, the region list or the scratch lists, and
        // those lists must not grow once their ids are in here.
        items.push_back({s.y(), -1, &id, s});
    };
    if (zoom >= MapZoom::Z_VILLAGES) {
        g_.place_grid.each(Game::_cell({wr.x, wr.y}), Game::_cell({wr.x + wr.w, wr.y + wr.h}),
                           [&](const GridPlace& e) { add_place(e.id, e.pos); });
    } else {
        for (const auto& rid : g_.region_ids)
            if (g_.SET.contains(rid)) add_place(rid, g_.place_pos(rid));
    }
    // Outlaw camps, which stand apart from the place grid: the wilds know where each is now.
    auto& camps = scratch_.camps;
    camps.clear();
    if (zoom >= MapZoom::Z_SITES && g_.wilds) {
        camps = g_.wilds->camps_in_rect(wr);
        for (const auto& oid : camps)
            if (g_.SITES.contains(oid)) add_place(oid, g_.SITES.at(oid).pos);
    }
    // Finds of the wilds; their ids stay in the scratch list for the whole pass.
    auto& finds = scratch_.finds;
    finds.clear();
    if (zoom >= MapZoom::Z_FINDS && g_.wilds) {
        finds = g_.wilds->finds_in_rect(wr);
        for (const auto& fid : finds) {
            const QPointF s = cam.to_screen(g_.wilds->find_pos(fid));
            if (view.contains(s)) items.push_back({s.y(), -1, &fid, s});
        }
    }
    // What stands lower on the screen is drawn later and covers what stands behind it. Items at
    // the same height keep the order they were added in, trees first.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.y < b.y; });
    const QImage* tree_img[4] = {};
    for (int i = 0; i < 4; ++i)
        if (auto it = icons.find("tree_" + std::to_string(i)); it != icons.end()) tree_img[i] = &it->second;
    // The trees fade in over 1.5 of zoom: invisible at 3.2, half there at 3.95 and solid from 4.7.
    const double tree_op = std::clamp((zoom - 3.2) / 1.5, 0.0, 1.0);
    for (const auto& it : items) {
        if (it.tree >= 0) {
            const QImage* img = tree_img[it.tree % 4];
            if (!img) continue;
            // The tree's index varies its size in five steps from 0.85 to 1.15, so a tree keeps
            // its size from frame to frame. At zoom 10 tree 7 has 7 % 5 = 2, a factor of 1.0, and
            // is 21 pixels big.
            const double sz = std::clamp(2.1 * zoom, 10.0, 60.0) * (0.85 + 0.3 * (it.tree % 5) / 4.0);
            p.setOpacity(tree_op);
            sprites_.draw_scaled(p, it.at - QPointF(sz / 2, 0.8 * sz), sz, *img);
            p.setOpacity(1.0);
            if (drawn) drawn->push_back({tree_box(it.tree, it.at, zoom), false, QString("tree")});
        } else {
            draw_place(p, *it.id, it.at, threats);
        }
    }
    draw_place_names(p);
    const FactionLook& my_look = look_of(me);
    if (zoom < MapZoom::Z_VILLAGES) {
        for (const auto& sid : g_.settlements_of(me)) {
            if (MapWorld::is_main_seat(g_, sid)) continue;
            if (auto s = g_.S.find(sid); s == g_.S.end() || s->second.ruin) continue;
            const QPointF at = cam.to_screen(MapWorld::place_pos(g_, sid));
            if (!view.contains(at)) continue;
            // Flushed on each turn, not once before the loop: the pennant of the settlement before
            // is a kept-back sprite and would otherwise be laid after this dot.
            sprites_.flush();
            p.setPen(QPen(rgba(0.1, 0.06, 0.02), 1));
            p.setBrush(my_look.c1);
            p.drawEllipse(at, 3, 3);
            own_flag(p, at, 13, my_look.c1, my_look.c2);
        }
    }
    // True for settlements and sites. A selected find is neither, and got its ring in draw_find.
    const bool is_place = g_.SET.contains(selected) || g_.SITES.contains(selected);
    if (is_place || pick.active()) sprites_.flush();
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
            // The line to the pointed-at place appears only when that place is among the allowed
            // targets. Without a starting place, pick.any just rings whatever settlement or site
            // is pointed at.
            if (std::find(pick.targets.begin(), pick.targets.end(), hovered_place) != pick.targets.end())
                marching_dashes(p, from, cam.to_screen(MapWorld::place_pos(g_, hovered_place)), glow, 3);
        } else if (pick.any && (g_.SET.contains(hovered_place) || g_.SITES.contains(hovered_place))) {
            const double m = 0.62 * icon_px(hovered_place);
            const QPointF c = cam.to_screen(MapWorld::place_pos(g_, hovered_place)) - QPointF(0, 0.28 * m);
            ring_at(p, c, 0.8 * m + 6, QColor("#f1d68a"), 3);
        }
    }
    draw_carts(p);
    // Scouts.
    for (const auto& [sid, s] : g_.SC) {
        if (s.owner != me && zoom < 1.2) continue;
        const QPointF at = cam.to_screen(Armies::path_pos(s));
        if (!view.contains(at)) continue;
        sprites_.flush();
        MapArt::scout(p, at, std::clamp(14 * std::pow(zoom, 0.4), 11.0, 20.0), look_of(s.owner).c1, _t);
        scouts = true;
    }
    draw_armies(p, above ? *above : p, above != nullptr);
    // What of this pass moves with map time, for step() to know when the next frame is due.
    bool fast = is_place || pick.active() || !threats.empty() || spinning_ || scouts ||
                !scratch_.carts.empty() || !scratch_.tokens.empty() ||
                (g_.wilds && !selected.empty() && g_.wilds->is_find(selected));
    for (const auto& l : scratch_.lines)
        fast = fast || !l.pts_.empty();
    // Pennants alone are content with slow redraws; routes, tokens, carts, scouts, work clocks and
    // pulsing rings need fast ones. Anything new that moves with _t has to be counted above, or it
    // will stand still on a quiet map.
    motion_ = fast ? Motion::fast : waving_ ? Motion::slow : Motion::none;
    painted_t_ = _t;
    painted_clock_.start();
    world_stale_ = false;
    QPainter& top = above ? *above : p;
    {
        MapSprites::Key k;
        // Left of the place panel and above the map tools, which scale with the interface.
        const double r = K::u(46);
        // Laid on translucent, so that the map under it still shows through.
        constexpr double COMPASS_OPACITY = 0.55;
        k.text("compass").num(r).num(COMPASS_OPACITY);
        const QPointF c(size.width() - K::u(540), size.height() - K::u(120));
        const int side = int(std::ceil(2.5 * r)) + 8;
        sprites_.draw(top, c, k, QSize(side, side + int(0.3 * r)), QPointF(side / 2.0, side / 2.0 + 0.3 * r),
                      [r](QPainter& q, QPointF at) {
                          q.setOpacity(COMPASS_OPACITY);
                          MapArt::compass(q, at, r);
                      });
        if (drawn) drawn->push_back({compass_box(size), false, QString("compass")});
    }
    // Empty lines take the tip away for as long as the map is dragged. The names, armies and
    // compass are already drawn by now.
    if (drag_.dragging) {
        draw_tooltip(top, {}, false);
        return;
    }
    if (!hovered_place.empty()) {
        const QStringList tip = MapWorld::place_tip(g_, hovered_place);
        // A place that has no tip any more is also forgotten as the hovered one, so the next pass
        // can fall through to the army or the region.
        if (tip.isEmpty()) hovered_place.clear();
        draw_tooltip(top, tip, true);
    } else if (!hovered_army.empty() && g_.A.contains(hovered_army)) {
        draw_tooltip(top, MapWorld::army_tip(g_, hovered_army), false);
    } else if (zoom < 1.3 && !hovered.empty() && g_.SET.contains(hovered)) {
        draw_tooltip(top, MapWorld::place_tip(g_, hovered), true);
    } else {
        draw_tooltip(top, {}, false);
    }
}

// A cart counts as the player's when it is owned by the player or heads for one of the player's
// places. A cart outside the view gives neither picture nor route, unlike the player's and hostile
// armies, whose routes are kept.
void MapView::gather_carts(const QRectF& view) {
    const double zoom = cam.zoom;
    const std::string& me = g_.me;
    Lines& dashes = scratch_.lines[3];
    dashes.clear();
    QPolygonF& way = way_scratch_;
    auto& carts = scratch_.carts;
    carts.clear();
    for (const auto& [cid, c] : g_.C) {
        const std::string* dest = owner_ref(c.to);
        const bool mine = c.owner == me || (dest && *dest == me);
        if (!mine && zoom < 1.4) continue;
        const QPointF at = cam.to_screen(Armies::path_pos(c));
        if (!view.contains(at)) continue;
        if (mine && zoom >= 1) {
            way.clear();
            way << at;
            // The route starts at the cart and goes on with the points after its current segment.
            // With seg = 1 and four points that is the cart, pts[2] and pts[3]; a negative seg
            // counts as 0.
            for (std::size_t i = std::size_t(std::max(0, c.seg)) + 1; i < c.pts.size(); ++i)
                way << cam.to_screen(c.pts[i]);
            dashes.add(way.constData(), int(way.size()));
        }
        carts.push_back({&c, at});
    }
}

void MapView::draw_carts(QPainter& p) {
    if (cart_layered_)
        lay_route_layer(p, cart_layer_);
    else
        stroke_dashes(p, scratch_.lines[3], cart_route_colour(), CART_ROUTE_WIDTH);
    const double cs = half_px(std::clamp(13 * std::pow(cam.zoom, 0.4), 11.0, 20.0));
    for (const auto& [cart, at] : scratch_.carts) {
        const Cart& c = *cart;
        const auto seg = std::size_t(std::max(0, c.seg));
        // Faces left when the next point lies at a smaller x. On the last point there is no next
        // one, and the cart faces right.
        const bool left = seg + 1 < c.pts.size() && c.pts[seg + 1][0] < c.pts[seg][0];
        const QColor& col = look_of(c.owner).c1;
        // The horse bobs by 9 t + x and steps by 14 t + x: one picture per step of each.
        const int s1 = phase_step(9 * _t + at.x(), 6), s2 = phase_step(14 * _t + at.x(), 6);
        // s2 stays below 6, so s1 * 8 + s2 is a different number for each pair: steps 2 and 5 give
        // 21. One size, colour and direction need at most 36 pictures.
        MapSprites::Key k;
        k.text("cart").num(cs).colour(col).id(left).id(std::uint64_t(s1 * 8 + s2));
        const QSize box(int(2.2 * cs) + 8, int(1.3 * cs) + 8);
        const QPointF anchor(box.width() / 2.0, 0.8 * cs + 4);
        sprites_.draw(p, at, k, box, anchor, [&](QPainter& q, QPointF a) {
            // Solve 9 t' + x' = phase 1 and 14 t' + x' = phase 2 for the picture's own t' and x'.
            const double ph1 = step_phase(s1, 6), ph2 = step_phase(s2, 6);
            // Subtracting the two equations leaves 5 t' = phase 2 - phase 1. For steps 1 and 3 the
            // phases are 1.047 and 3.142, so t' = 0.419 and x' = 1.047 - 3.770 = -2.723.
            const double t2 = (ph2 - ph1) / 5.0, x2 = ph1 - 9 * t2;
            // The cart has to be drawn at x' for its phases to come out right, so the painter is
            // shifted to bring x' onto the anchor.
            q.translate(a.x() - x2, 0);
            MapArt::cart(q, QPointF(x2, a.y()), cs, QPointF(left ? -1 : 1, 0), col, true, t2);
        });
    }
}

void MapView::gather_armies(const QRectF& view, std::set<std::string>& threats) {
    auto& list = army_list_;
    list.clear();
    list.reserve(g_.A.size());
    for (const auto& [aid, a] : g_.A)
        list.push_back({&aid, &a});
    // Sized before the helpers start. Each of them then writes its own run of entries, so no lock
    // is needed, but nothing may resize this list or army_list_ until all are done.
    scratch_.armies.resize(list.size());
    // Reading the armies and what they march on waits on memory more than it computes: many are
    // shared out among helpers, each taking a run of them in order.
    const std::size_t n = list.size();
    // One share for each full 256 armies, from 1 to 8: 255 armies stay on this thread, 600 make
    // two shares, 5000 make eight. 1000 armies in 3 shares are split at 333 and 666.
    const std::size_t count = std::clamp<std::size_t>(n / 256, 1, 8);
    if (shares_.size() < count) shares_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        shares_[i].first = n * i / count;
        shares_[i].last = n * (i + 1) / count;
    }
    if (count == 1) {
        gather_share(shares_[0], view);
    } else {
        if (!gather_pool_) {
            gather_pool_ = std::make_unique<QThreadPool>();
            gather_pool_->setMaxThreadCount(7); // the most shares, less this thread's
        }
        // The helpers hold references to the latch and to view, which live in this call, so it
        // must not return before the wait. The latch counts the helpers alone, as share 0 is
        // worked off here.
        std::latch done(std::ptrdiff_t(count) - 1);
        for (std::size_t i = 1; i < count; ++i)
            gather_pool_->start([this, i, &view, &done] {
                gather_share(shares_[i], view);
                done.count_down();
            });
        gather_share(shares_[0], view);
        done.wait();
    }
    for (int i = 0; i < 3; ++i)
        scratch_.lines[i].clear();
    for (auto& h : scratch_.heads)
        h.clear();
    scratch_.tokens.clear();
    // Joined in share order, which gives the same drawing order as a single thread would. Shares
    // past count may hold results of an earlier pass and are not read.
    for (std::size_t i = 0; i < count; ++i) {
        const ArmyShare& share = shares_[i];
        for (std::size_t s = 0; s < 3; ++s) {
            scratch_.lines[s].append(share.lines[s]);
            scratch_.heads[s].insert(scratch_.heads[s].end(), share.heads[s].begin(), share.heads[s].end());
        }
        scratch_.tokens.insert(scratch_.tokens.end(), share.tokens.begin(), share.tokens.end());
        // The set takes in duplicates, as when two armies march on the same town.
        for (const std::string* t : share.threats)
            threats.insert(*t);
    }
}

// May run on a helper thread. It reads the game, the camera and clip_, and writes its own share
// and its own entries of scratch_.armies. Do not call look_of or the sprites from here, as they
// change what all shares have in common.
void MapView::gather_share(ArmyShare& share, const QRectF& view) {
    const double zoom = cam.zoom;
    const std::string& me = g_.me;
    for (auto& l : share.lines)
        l.clear();
    for (auto& h : share.heads)
        h.clear();
    share.tokens.clear();
    share.threats.clear();
    QPolygonF& way = share.way;
    for (std::size_t k = share.first; k < share.last; ++k) {
        const std::string& aid = *army_list_[k].first;
        const Army& a = *army_list_[k].second;
        // The player's, hostile (marching on the player's places, or chasing the player's armies
        // or carts) or others'; the places hostile armies march on are the threatened ones.
        const bool mine = a.owner == me;
        bool hostile = false;
        const bool chasing = a.mode == "chase";
        if (!mine) {
            if (chasing) {
                // The quarry may be an army or a cart, and armies are looked up first. If it is
                // neither any more, the chaser does not count as hostile.
                const std::string& quarry = a.chase ? *a.chase : a.target;
                if (auto t = g_.A.find(quarry); t != g_.A.end())
                    hostile = t->second.owner == me;
                else if (auto c = g_.C.find(quarry); c != g_.C.end())
                    hostile = c->second.owner == me;
            } else if (attacks(a.mode)) {
                const std::string* o = owner_ref(a.target);
                hostile = o && *o == me;
                if (hostile) share.threats.push_back(&a.target);
            }
        }
        // Written before anything is skipped, so the entries are complete whether or not an army
        // is in view. k is the army's place in the whole list, and draw_armies finds kept labels
        // and sprites by it.
        scratch_.armies[k] = {&aid, &a, {}, mine, hostile, chasing, k};
        const QPointF at = cam.to_screen(Armies::path_pos(a));
        const bool on_view = view.contains(at);
        // The player's and hostile armies go on even when off the view, since their routes may
        // cross it. Their tokens are dropped further down.
        if (!on_view && !mine && !hostile) continue;
        // Route styles: 0 hostile, 1 the player's, 2 anyone else's.
        const int style = hostile ? 0 : (mine ? 1 : 2);
        if (!chasing && (mine || hostile || zoom >= 1)) {
            const std::size_t first = std::size_t(std::max(0, a.seg)) + 1;
            way.clear();
            way << at;
            for (std::size_t i = first; i < a.pts.size(); ++i)
                way << cam.to_screen(a.pts[i]);
            share.lines[std::size_t(style)].add(way.constData(), int(way.size()));
            // A place's own point: a site's, else a settlement's (as place_pos finds it).
            const Point* place = nullptr;
            if (mine || hostile) {
                if (auto it = g_.SITES.find(a.target); it != g_.SITES.end())
                    place = &it->second.pos;
                else if (auto st = g_.SET.find(a.target); st != g_.SET.end())
                    place = &st->second.pos;
            }
            if (place) {
                // The arrowhead points along the last leg, or from the army when that leg ends where
                // the target stands (the usual case) or no way point remains.
                const QPointF tgt = cam.to_screen(*place);
                QPointF back = first < a.pts.size() ? cam.to_screen(a.pts.back()) : at;
                if (QLineF(back, tgt).length() < 0.5) back = at;
                const double len = QLineF(back, tgt).length();
                // Half a pixel is the least length that gives a usable direction, and it keeps the
                // division away from zero: an army already standing on its target gets no
                // arrowhead.
                if (len > 0.5 && clip_.contains(tgt))
                    share.heads[std::size_t(style)].push_back({tgt, (tgt - back) / len});
            }
        }
        if (!on_view) continue;
        Token& t = share.tokens.emplace_back(Token{&aid, &a, at, mine, hostile, chasing, k});
        t.men = Game::men(a.units) + a.workers;
        t.at_sea = Armies::at_sea(a);
        // The cap keeps an endless or huge time within what a long long can hold, because
        // draw_armies casts it to whole seconds.
        if ((mine || hostile) && !chasing) t.eta = std::min(g_.armies->eta(a), 1.0e15);
    }
}

// Lays the routes into p, or into the mesh, and then the tokens into top. The tokens have two
// paths: while they change they are drawn one by one, and once they stand still they are put into
// a picture that later passes lay whole.
void MapView::draw_armies(QPainter& p, QPainter& top, bool mesh) {
    const double zoom = cam.zoom;
    const auto& tokens = scratch_.tokens;
    if (labels_.size() < scratch_.armies.size()) labels_.resize(scratch_.armies.size());
    if (mesh) routes_.clear();
    if (army_layered_) lay_route_layer(p, army_layer_);
    for (int s = 2; s >= 0 && !army_layered_; --s) {
        stroke_dashes(p, scratch_.lines[std::size_t(s)], route_colour(s), route_width(s),
                      mesh ? &routes_ : nullptr);
        if (mesh) {
            routes_.heads(route_colour(s));
            // As the painter's sprites stand: the tip on the nearest pixel corner, turned by 1/64ths.
            for (const auto& [tip, d] : scratch_.heads[std::size_t(s)]) {
                // Turned into a step and back, so that the mesh's arrowheads take the same 64
                // directions as the sprites.
                const double a = step_phase(phase_step(std::atan2(d.y(), d.x()), 64), 64);
                routes_.head(QPointF(std::round(tip.x()), std::round(tip.y())),
                             QPointF(std::cos(a), std::sin(a)));
            }
            continue;
        }
        for (const auto& [tip, d] : scratch_.heads[std::size_t(s)])
            sprites_.blit(p, tip, head_sprite(p, s, phase_step(std::atan2(d.y(), d.x()), 64)));
    }
    // The armies go over every route: into their own picture when the routes are the shader's
    // (a clear one: nothing was drawn into it before them).
    if (&top != &p) sprites_.begin(top, true);
    const double k = half_px(std::clamp(16 * std::pow(zoom, 0.35), 13.0, 24.0));
    // What each token is drawn from, found first: when none changed, nor the zoom or the size, the
    // picture of the armies made the last time is laid again.
    auto& looks = scratch_.token_looks;
    looks.clear();
    for (const auto& t : tokens) {
        const Army& a = *t.army;
        const FactionLook& look = look_of(a.owner);
        TokenLook l;
        l.x = t.at.x();
        l.y = t.at.y();
        l.mine = t.mine;
        l.hostile = t.hostile;
        l.at_sea = t.at_sea;
        // The banner waves by 5 t + 0.05 x (a ship rocks by 2.2 t + 0.03 x): a picture per step.
        l.step = l.at_sea ? phase_step(2.2 * _t + 0.03 * l.x) : phase_step(5 * _t + 0.05 * l.x);
        // The part of the key that all banners of a faction share is built once per size; the ship
        // flag and the step are added later for each token.
        if (look.banner_k != k) {
            look.banner = MapSprites::Key().text("banner").num(k).colour(look.c1).text(look.arms_key);
            look.banner_k = k;
        }
        l.banner = look.banner;
        l.look = &look;
        l.men = t.men;
        if (t.mine || t.hostile) {
            // The label is remade only when the number below changes. Up to a minute it lies
            // between 1 and 60, above it starts at 60 + 60 = 120, so the two roundings cannot be
            // confused: 59.2 gives 60 and 75.8 gives 135. Chasers have -1, and a time that is not
            // above 0 has 0.
            const double eta = t.eta;
            // The time as fmt_time shows it: whole seconds up, below a minute; else down.
            const long long shown = t.chasing    ? -1
                                    : !(eta > 0) ? 0
                                    : eta < 60   ? (long long)std::ceil(eta)
                                                 : 60 + (long long)eta;
            ArmyLabel& made = labels_[t.index];
            // The slot belongs to a place in the army list, which may hold another army by now, so
            // the army is compared along with the time and mode.
            if (made.army != &a || made.eta != shown || made.mode != a.mode) {
                QString label = t.chasing ? QString("chasing!") : QString::fromStdString(Game::fmt_time(eta));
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
                made = {&a, a.mode, shown, label};
            }
            l.label = made.text;
        }
        looks.push_back(std::move(l));
    }
    // While they change from pass to pass (the clock running, a march) they are drawn straight
    // into the overlay; once they stand still for a pass, into their picture.
    const bool still = looks == tokens_last_;
    tokens_last_ = looks;
    // On the shaded map's pass they go into the picture over the routes, which `top` paints.
    const bool layered = cart_layered_ && still && sprites_.batch_for(top);
    const QSize top_size = top.device() ? QSize(top.device()->width(), top.device()->height()) : QSize();
    // Four things must hold for the old picture to serve: it is wanted this pass, it still fits
    // the surface, and neither the size of the tokens nor their looks have changed since it was
    // made.
    if (layered && token_layer_.keep(top_size) && k == tokens_k_ && looks == tokens_shown_) {
        lay_route_layer(top, token_layer_);
        return;
    }
    if (layered) {
        token_layer_.begin(top_size, 0);
        tokens_k_ = k;
    }
    // Each army's sprites as last found, with what they were found for: a token whose banner step,
    // men and label stay the same is laid without building its keys and looking them up.
    const qreal dpr = MapSprites::dpr_of(top);
    // kept_ holds pointers into the sprite cache. When the count of drops has moved, some of them
    // may lead to pictures that are gone, so all are forgotten; a new token size or pixel ratio
    // needs other pictures anyway.
    if (kept_drops_ != sprites_.drops() || kept_k_ != k || kept_dpr_ != dpr) {
        kept_.clear();
        kept_drops_ = sprites_.drops();
        kept_k_ = k;
        kept_dpr_ = dpr;
    }
    if (kept_.size() < scratch_.armies.size()) kept_.resize(scratch_.armies.size());
    MapRaster::Batch* batch = layered ? nullptr : sprites_.batch_for(top);
    const auto put = [&](QPointF at, const MapSprites::Sprite& s) {
        // A kept sprite is laid without a lookup, so the cache is told of its use here.
        sprites_.used(s);
        if (layered)
            token_layer_.blit(MapSprites::top_left(at, s), s.img);
        else if (batch)
            batch->blit(MapSprites::top_left(at, s), s.px);
        else
            sprites_.blit(top, at, s);
    };
    // Found at the first token of the player's and then shared by the others, as it depends on the
    // size alone.
    const MapSprites::Sprite* ring = nullptr;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const TokenLook& l = looks[i];
        KeptToken& kept = kept_[tokens[i].index];
        const QPointF at(l.x, l.y);
        if (l.mine) {
            if (!ring) {
                MapSprites::Key key;
                key.text("own_ring").num(k);
                const QSize box(int(2.4 * k) + 8, int(1.2 * k) + 8);
                ring = &sprites_.sprite(top, key, box, QPointF(box.width() / 2.0, box.height() / 2.0),
                                        [&](QPainter& q, QPointF c) {
                                            const QPolygonF e = ellipse(c, 1.05 * k, 0.5 * k);
                                            q.setBrush(Qt::NoBrush);
                                            q.setPen(QPen(rgba(0.1, 0.06, 0.02, 0.55), 3.4));
                                            q.drawPolygon(e);
                                            q.setPen(QPen(QColor("#f1d68a"), 2));
                                            q.drawPolygon(e);
                                        });
            }
            put(at + QPointF(0, 0.25 * k), *ring);
        }
        {
            MapSprites::Key key = l.banner;
            key.id(l.at_sea).id(std::uint64_t(l.step));
            // Compares the whole key, not just the step: the slot may have passed to another army,
            // whose faction or ship flag differs.
            if (!kept.banner_s || !(kept.banner == key)) {
                const FactionLook& look = *l.look;
                const QSize box(int(3.2 * k) + 8, int(2.4 * k) + 8);
                const QPointF anchor(box.width() / 2.0, 1.9 * k + 4);
                static const std::vector<std::string> no_arms;
                const auto& arms = look.arms ? *look.arms : no_arms;
                const bool at_sea = l.at_sea;
                const int step = l.step;
                kept.banner = key;
                kept.banner_s = &sprites_.sprite(top, key, box, anchor, [&](QPainter& q, QPointF c) {
                    // As with the pennant, the time is solved from the step and the x inside the
                    // picture, with the rates of a ship or a banner. These have to match the ones
                    // used for l.step above.
                    const double tt = at_sea ? (step_phase(step) - 0.03 * c.x()) / 2.2
                                             : (step_phase(step) - 0.05 * c.x()) / 5.0;
                    MapArt::army_banner(q, c, k, arms, look.c1, at_sea, tt);
                });
            }
            put(at, *kept.banner_s);
        }
        // The box shows the number of men and the hostile colouring, so either change means
        // another picture. Both are stored before the drawing is asked for, to match men_s.
        if (!kept.men_s || kept.men != l.men || kept.hostile != l.hostile) {
            const int men = l.men;
            const bool hostile = l.hostile;
            MapSprites::Key key;
            key.text("men").num(k).id(std::uint64_t(std::int64_t(men))).id(hostile);
            const QSize box(int(2 * k) + 60, int(k) + 30);
            kept.men = men;
            kept.hostile = hostile;
            kept.men_s =
                &sprites_.sprite(top, key, box, QPointF(box.width() / 2.0, 4),
                                 [&](QPainter& q, QPointF c) { MapArt::men_box(q, c, k, men, hostile); });
        }
        put(at, *kept.men_s);
        if (l.label.isEmpty()) continue;
        if (!kept.label_s || kept.label != l.label) {
            kept.label = l.label;
            kept.label_s = &text_picture(top, l.label, "bold", 13, Qt::white, QColor(0, 0, 0, 178), 4, false);
        }
        put(at + QPointF(0.8 * k, -0.9 * k), *kept.label_s);
    }
    // Drawn straight into the overlay, the tokens are finished here. Otherwise the picture is
    // started, its looks are remembered for the comparison in the next pass, and its place in the
    // drawing order is taken.
    if (!layered) return;
    token_layer_.start();
    tokens_shown_ = looks;
    lay_route_layer(top, token_layer_);
}

} // namespace zz
