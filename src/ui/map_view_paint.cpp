// Drawing of the world map: the sea, land and road shaders on GL 3.3, the painter's layers
// (surf, lines, highlight) through caches at the camera's zoom, and the flat painter path used
// when GL is below 3.3 or a shader fails.
#include <cmath>
#include <cstring>
#include <future>

#include <QOpenGLContext>
#include <QPainter>
#include <QThread>

#include "art/map_noise.h"
#include "art/map_terrain.h"
#include "core/game.h"
#include "core/log.h"
#include "media/res.h"
#include "three/gl/map_gl.h"
#include "ui/map_layers.h"
#include "ui/map_view.h"
#include "ui/map_world.h"
#include "ui/touch.h"

namespace zz {

namespace {

// Layers drawn with the painter cover the view and this share of it again on every side, so a
// pan redraws them only after it has moved that far.
constexpr double CACHE_MARGIN = 0.25;

static_assert(MapRouteMesh::FLOATS == gl::MapGl::ROUTE_FLOATS);

} // namespace

MapView::~MapView() {
    links_.clear();
    if (gl_ && makeCurrent()) {
        gl_release();
        doneCurrent();
    }
}

void MapView::initializeGL() {
    if (gl_tried_) return;
    gl_tried_ = true;
    gl_ok_ = gl_init();
}

bool MapView::gl_start() {
    if (!gl_tried_) {
        if (makeCurrent())
            initializeGL();
        else
            log_line("map", "no GL context: the map is drawn flat");
        gl_tried_ = true;
    }
    return gl_ok_;
}

bool MapView::gl_init() {
    QOpenGLContext* ctx = context();
    if (!ctx) {
        log_line("map", "GL below 3.3: the map is drawn flat");
        return false;
    }
    auto state = std::make_unique<gl::MapGl>();
    gl::MapGl::RoadMesh roads;
    const MapTerrain::RoadMesh& m = MapTerrain::roads(g_);
    roads.verts.reserve(m.verts.size() * 8);
    for (std::size_t i = 0; i < m.verts.size(); ++i)
        roads.verts.insert(roads.verts.end(), {m.verts[i][0], m.verts[i][1], m.uvs[i][0], m.uvs[i][1],
                                               m.cols[i][0], m.cols[i][1], m.cols[i][2], m.cols[i][3]});
    roads.idx = m.idx;
    std::string why;
    if (!state->init(MapNoise::texture(), MapTerrain::texture(g_), roads, why)) {
        log_line("map", why + ": the map is drawn flat");
        return false;
    }
    if (state->software()) gpu_routes = false;
    gl_ = std::move(state);
    _land_dirty = true;
    still_ = StillState();
    composed_ = false;
    return true;
}

void MapView::gl_release() {
    if (!gl_) return;
    if (QOpenGLContext::currentContext()) gl_->release();
    gl_.reset();
    gl_ok_ = false;
    gl_tried_ = false;
    composed_ = false;
}

gl::MapGl::Land MapView::land_triangles() const {
    gl::MapGl::Land land;
    auto& data = land.verts;
    auto& idx = land.idx;
    // Each shape's corners once, its triangles by index; a triangle with a corner out of range is
    // left out.
    const auto triangles = [&idx](const auto& ids, std::size_t first, std::size_t n, auto&& index_of) {
        for (std::size_t t = 0; t + 2 < ids.size(); t += 3) {
            long long k[3];
            bool ok = true;
            for (int j = 0; j < 3; ++j) {
                k[j] = index_of(ids[t + std::size_t(j)]);
                ok = ok && k[j] >= 0 && std::size_t(k[j]) < n;
            }
            if (ok)
                for (int j = 0; j < 3; ++j)
                    idx.push_back(std::uint32_t(first + std::size_t(k[j])));
        }
    };
    for (const auto& f : g_.map_foreign) {
        if (!f.is_object() || !f.contains("verts") || !f.contains("idx")) continue;
        const Var& v = f["verts"];
        const Var& ids = f["idx"];
        if (!v.is_array() || !ids.is_array()) continue;
        const std::size_t first = data.size() / 6;
        std::vector<bool> good(v.size(), false);
        for (std::size_t k = 0; k < v.size(); ++k) {
            QPointF p;
            if (v[k].is_array() && v[k].size() >= 2 && v[k][0].is_number() && v[k][1].is_number()) {
                p = QPointF(v[k][0].get<double>(), v[k][1].get<double>());
                good[k] = true;
            }
            const float fade = float(MapLayers::foreign_fade(g_.map_bounds, p));
            data.insert(data.end(),
                        {float(p.x()), float(p.y()), 0xcf / 255.f, 0xc7 / 255.f, 0xae / 255.f, fade});
        }
        triangles(ids, first, v.size(), [&](const Var& i) -> long long {
            if (!i.is_number_integer()) return -1;
            const auto k = i.get<long long>();
            return k >= 0 && k < (long long)v.size() && good[std::size_t(k)] ? k : -1;
        });
    }
    land.foreign = int(idx.size());
    for (const auto& rid : g_.region_ids) {
        const Region& r = g_.MAP.at(rid);
        const QColor c = MapWorld::region_fill(g_, rid);
        const std::size_t first = data.size() / 6;
        for (const Point& p : r.verts)
            data.insert(data.end(), {float(p[0]), float(p[1]), c.redF(), c.greenF(), c.blueF(), 1.0f});
        triangles(r.idx, first, r.verts.size(), [](std::int32_t k) { return (long long)k; });
    }
    return land;
}

gl::MapCam MapView::gl_cam() const {
    gl::MapCam c;
    c.offset = cam.offset;
    c.zoom = cam.zoom;
    c.size = QSizeF(width(), height());
    c.dpr = devicePixelRatioF();
    c.detail = float(MapZoom::detail_fade(cam.zoom));
    c.quality = float(Touch::detail());
    c.roads = cam.zoom >= MapZoom::Z_ROADS;
    c.road_show = float(std::clamp((cam.zoom - 1.8) / 2.0, 0.0, 1.0));
    c.terrain_rect = MapTerrain::rect4(g_);
    return c;
}

gl::MapPicture MapView::cache_picture(LayerCache& c) {
    const QRectF at = refresh_cache(c, false);
    return gl::MapPicture{&c.img, c.serial, at};
}

void MapView::gl_draw_routes() {
    if (routes_.empty()) return;
    route_batches_.clear();
    for (const auto& b : routes_.batches())
        route_batches_.push_back(gl::MapRouteBatch{{b.colour[0], b.colour[1], b.colour[2], b.colour[3]},
                                                   b.reach,
                                                   b.on,
                                                   b.period,
                                                   b.phase,
                                                   b.solid,
                                                   b.first,
                                                   b.count});
    gl_->draw_routes(gl_cam(), routes_.verts(), route_batches_);
}

// --- the painter's layers ------------------------------------------------------------------------

void MapView::paint_world(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    layers_->draw_shore(p);
    layers_->draw_land(p);
    layers_->draw_roads(p, cam.zoom);
    layers_->draw_lines(p, cam.zoom);
}

QRectF MapView::refresh_cache(LayerCache& c, bool full_land) {
    const bool shore_only = &c == &shore_cache_;
    const double k = c.valid ? cam.zoom / c.zoom : 1.0;
    const QSizeF view(width(), height());
    const QPointF margin(view.width() * CACHE_MARGIN, view.height() * CACHE_MARGIN);
    // Where the cached image's corners stand now.
    const QPointF tl = (-margin - c.offset) * k + cam.offset;
    const QSizeF span = QSizeF(c.img.width(), c.img.height()) * k;
    const bool covers = c.valid && tl.x() <= 0 && tl.y() <= 0 && tl.x() + span.width() >= view.width() &&
                        tl.y() + span.height() >= view.height();
    // While the wheel turns, the cache is stretched; once the zoom rests it is drawn afresh.
    const bool zoom_stale = std::abs(k - 1.0) > 1e-4 && (zoom_moved_.elapsed() > 150 || k < 0.8 || k > 1.25);
    if (!covers || zoom_stale) {
        const QSize size(int(view.width() * (1 + 2 * CACHE_MARGIN)),
                         int(view.height() * (1 + 2 * CACHE_MARGIN)));
        if (c.img.size() != size) c.img = QImage(size, QImage::Format_ARGB32_Premultiplied);
        c.img.fill(full_land ? MapLayers::SEA : QColor(Qt::transparent));
        if (full_land) {
            QPainter q(&c.img);
            q.translate(margin + cam.offset);
            q.scale(cam.zoom, cam.zoom);
            paint_world(q);
        } else {
            draw_strokes(c.img, margin, shore_only);
        }
        c.zoom = cam.zoom;
        c.offset = cam.offset;
        c.valid = true;
        ++c.serial;
    }
    const double kk = cam.zoom / c.zoom;
    return QRectF(cam.offset - (margin + c.offset) * kk, QSizeF(c.img.width(), c.img.height()) * kk);
}

void MapView::draw_strokes(QImage& img, QPointF margin, bool shore_only) {
    // Bands of rows drawn side by side, each by a thread of its own stroking only the lines that
    // reach into its rows. The painter smooths rows near a picture's edge or a clip a little
    // differently, so each band is drawn under the same transform into a picture of the whole
    // size (the first into the picture itself) and only its own rows are copied over once all
    // are done: the same pixels as one painter over the whole.
    const int bands = std::clamp((QThread::idealThreadCount() + 1) / 2, 1, 3);
    const QSize size = img.size();
    const QImage::Format format = img.format();
    const int w = size.width(), h = size.height();
    std::vector<QImage> own(std::size_t(bands - 1)); // the bands' own pictures but the first's
    const auto draw = [&](int b) {
        const int y0 = h * b / bands, y1 = h * (b + 1) / bands;
        QImage* into = &img;
        if (b > 0) {
            into = &own[std::size_t(b - 1)];
            *into = QImage(size, format);
            into->fill(Qt::transparent);
        }
        QPainter q(into);
        q.translate(margin + cam.offset);
        q.scale(cam.zoom, cam.zoom);
        q.setRenderHint(QPainter::Antialiasing);
        const QRectF keep(0, y0, w, y1 - y0);
        if (shore_only)
            layers_->draw_shore(q, keep);
        else
            layers_->draw_strokes(q, cam.zoom, keep);
    };
    std::vector<std::future<void>> helpers;
    for (int b = 1; b < bands; ++b)
        helpers.push_back(std::async(std::launch::async, draw, b));
    draw(0);
    for (auto& f : helpers)
        f.get();
    for (int b = 1; b < bands; ++b)
        for (int y = h * b / bands; y < h * (b + 1) / bands; ++y)
            std::memcpy(img.scanLine(y), own[std::size_t(b - 1)].constScanLine(y), std::size_t(w) * 4);
}

void MapView::paint_cached(QPainter& p, LayerCache& c, bool full_land) {
    const QRectF at = refresh_cache(c, full_land);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(at.topLeft());
    p.scale(at.width() / c.img.width(), at.height() / c.img.height());
    p.drawImage(QPointF(0, 0), c.img);
    p.restore();
}

void MapView::paint_hl(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(cam.offset);
    p.scale(cam.zoom, cam.zoom);
    layers_->draw_hl(p, cam.zoom, pick.active() ? std::string() : hovered, selected_region());
    p.restore();
}

void MapView::paint_cpu(QPainter& p, bool cached) {
    if (_land_dirty) {
        _land_dirty = false;
        lines_cache_.valid = false;
    }
    if (cached) {
        paint_cached(p, lines_cache_, true);
    } else {
        p.fillRect(QRectF(0, 0, width(), height()), MapLayers::SEA);
        p.save();
        p.translate(cam.offset);
        p.scale(cam.zoom, cam.zoom);
        paint_world(p);
        p.restore();
    }
    paint_hl(p);
    draw_overlay(p, size());
}

MapView::BgUpdate MapView::bg_update() const {
    const StillState& s = still_;
    const qreal dpr = devicePixelRatioF();
    const QSize dev(int(width() * dpr), int(height() * dpr));
    if (gl_->still_size() != dev || _land_dirty || s.zoom != cam.zoom) return BgUpdate::full;
    // A painter's layer still stretched from a wheel turn is drawn afresh once the zoom rests.
    if (!shore_cache_.valid || !lines_cache_.valid || shore_cache_.zoom != cam.zoom ||
        lines_cache_.zoom != cam.zoom)
        return BgUpdate::full;
    // The sea's wash drifts slowly: it is drawn anew every 1.5 seconds (3 while the map pans, so
    // that a pan draws only the strips it uncovers). Its crests move over the kept layers at
    // every frame without drawing them anew (show_still).
    const bool panning = s.panned_t >= 0 && _t >= s.panned_t && _t - s.panned_t < 0.25;
    const double every = panning ? 3.0 : 1.5;
    if (_t < s.t || _t - s.t >= every) return s.offset == cam.offset ? BgUpdate::sea : BgUpdate::full;
    if (s.offset == cam.offset) return BgUpdate::keep;
    // A pan by whole pixels moves what is drawn as it stands; any other is drawn anew.
    const QPointF d = (cam.offset - s.offset) * dpr;
    const bool whole =
        std::abs(d.x() - std::round(d.x())) < 1e-3 && std::abs(d.y() - std::round(d.y())) < 1e-3;
    return whole && std::abs(d.x()) < dev.width() / 2 && std::abs(d.y()) < dev.height() / 2 ? BgUpdate::shift
                                                                                            : BgUpdate::full;
}

void MapView::draw_background(bool sea_only) {
    if (!sea_only) {
        // Changed land (its owners' borders) has its triangles handed over and its lines drawn anew.
        if (_land_dirty) {
            _land_dirty = false;
            lines_cache_.valid = false;
            gl_->set_land(land_triangles());
        }
        // The surf and the lines are two painter's pictures, each redrawn when the camera has
        // left it (on the first frame, both): the surf's strokes (pens only, no texts) are drawn
        // by a helper thread while this one draws the lines, each into its own picture, so that
        // they cost the longer of the two rather than both.
        std::future<void> shore =
            std::async(std::launch::async, [this] { refresh_cache(shore_cache_, false); });
        refresh_cache(lines_cache_, false);
        shore.get();
    }
    const gl::MapPicture surf = cache_picture(shore_cache_), lines = cache_picture(lines_cache_);
    gl_->draw_still(gl_cam(), _t, surf, lines, sea_only);
    still_.zoom = cam.zoom;
    still_.offset = cam.offset;
    still_.t = _t;
}

void MapView::shift_background() {
    const qreal dpr = devicePixelRatioF();
    const QPointF d = (cam.offset - still_.offset) * dpr;
    // The pictures are brought up to the camera first (a long pan leaves their margin).
    const gl::MapPicture surf = cache_picture(shore_cache_), lines = cache_picture(lines_cache_);
    gl_->shift_still(gl_cam(), QPoint(int(std::lround(d.x())), int(std::lround(d.y()))), still_.t, surf,
                     lines);
    still_.offset = cam.offset;
    still_.panned_t = _t;
    pan_clock_.start();
}

void MapView::compose(const gl::MapCam& c, const QRect& cut) {
    gl_->cut(c, cut);
    gl_->show_still(c, defaultFramebufferObject(), crest_t_, crests_shown_);
    const QRectF all(QPointF(0, 0), QSizeF(size()));
    gl_->draw_picture(c, gl::MapGl::overlay, {&overlay_img_, overlay_serial_, all}, true);
    if (gpu_routes) {
        gl_draw_routes();
        gl_->draw_picture(c, gl::MapGl::overlay_top, {&overlay_top_, overlay_serial_, all}, true);
    }
    gl_->cut(c, QRect());
}

QImage MapView::grabFramebuffer() {
    if (gl_start()) return GlPane::grabFramebuffer();
    const qreal dpr = devicePixelRatioF();
    QImage img(QSize(int(width() * dpr), int(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    QPainter p(&img);
    paint_cpu(p, true);
    return img;
}

void MapView::paintEvent(QPaintEvent* e) {
    if (gl_start()) {
        GlPane::paintEvent(e);
        return;
    }
    QPainter p(this);
    paint_cpu(p, true);
}

void MapView::paintGL() {
    // Only what is drawn below is read back from the framebuffer.
    mark_changed(QRect());
    if (!gl_ok_) return;
    // The sea, shore, land, roads and lines stand still while the camera does: they are drawn
    // into a framebuffer of their own and copied to the view each frame.
    const BgUpdate bg = bg_update();
    switch (bg) {
    case BgUpdate::full:
        draw_background();
        break;
    case BgUpdate::sea:
        draw_background(true);
        break;
    case BgUpdate::shift:
        shift_background();
        break;
    case BgUpdate::keep:
        break;
    }
    // The overlay's many small shapes and texts (and the outlines of the hovered and selected
    // shires under them) are drawn by the raster painter into one image and handed to GL: far
    // faster on a software GL than the GL painter's own tessellation. Only its tiles that changed
    // are handed over. The armies' routes are drawn between two such images by the route shader:
    // the shader's dashes cost little, the rasterizer's many thousand rows of them a great deal.
    // A frame asked for by the sea alone, with nothing the overlay shows changed, keeps it.
    const std::uint64_t key = overlay_key();
    const bool keep = sea_tick_ && overlay_serial_ > 0 && key == overlay_key_ && motion_ == Motion::none &&
                      !world_stale_ && overlay_img_.size() == size();
    sea_tick_ = false;
    std::vector<QRect> changed;
    const gl::MapCam c = gl_cam();
    const QRectF all(QPointF(0, 0), QSizeF(size()));
    if (keep) {
        painted_t_ = _t;
        painted_clock_.start();
    } else {
        overlay_key_ = key;
        if (overlay_img_.size() != size()) overlay_img_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        overlay_img_.fill(Qt::transparent);
        {
            QPainter o(&overlay_img_);
            paint_hl(o);
            if (gpu_routes) {
                if (overlay_top_.size() != size())
                    overlay_top_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
                overlay_top_.fill(Qt::transparent);
                QPainter t(&overlay_top_);
                draw_overlay(o, size(), &t);
            } else {
                draw_overlay(o, size());
            }
        }
        ++overlay_serial_;
        changed = gl_->hand_over(gl::MapGl::overlay, {&overlay_img_, overlay_serial_, all}, true);
        if (gpu_routes) {
            const auto top =
                gl_->hand_over(gl::MapGl::overlay_top, {&overlay_top_, overlay_serial_, all}, true);
            changed.insert(changed.end(), top.begin(), top.end());
        }
    }
    // The sea's crests step with map time (kept within a frame that draws only a few tiles).
    // While the map pans they are left out (each frame of the pan would draw them all anew); they
    // come back a quarter of a second after it stops.
    const bool crests = MapZoom::detail_fade(cam.zoom) > 0.01 && !panning();
    const bool crests_moved = crests && (crest_t_ < 0 || _t < crest_t_ || _t - crest_t_ >= SEA_STEP - 1e-9);
    const QSize dev = c.device();
    bool whole =
        bg != BgUpdate::keep || !composed_ || composed_size_ != dev || (gpu_routes && !routes_.empty());
    if (whole || crests_moved || crest_t_ < 0) crest_t_ = _t;
    if (crests != crests_shown_) {
        crests_shown_ = crests;
        whole = true;
    }
    if (whole) {
        compose(c, QRect());
        mark_changed(QRect(QPoint(0, 0), dev));
        composed_ = true;
        composed_size_ = dev;
        return;
    }
    // Only the crests moved: the sea alone is drawn anew, the land and what lies over it stay
    // (a frame of the whole window copies and blends every pixel on a software GL).
    if (crests_moved) {
        gl_->show_sea(c, defaultFramebufferObject(), crest_t_, gl::MapGl::overlay,
                      {&overlay_img_, overlay_serial_, all});
        mark_changed(QRect(QPoint(0, 0), dev));
    }
    // Only the overlay's tiles that changed, a pixel or two wider (a picture drawn off the pixel
    // grid blends its neighbours' texels).
    const qreal dpr = c.dpr;
    for (const QRect& r : changed) {
        const QRectF d(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
        const QRect cut = QRect(QPoint(int(std::floor(d.left())) - 2, int(std::floor(d.top())) - 2),
                                QPoint(int(std::ceil(d.right())) + 2, int(std::ceil(d.bottom())) + 2)) &
                          QRect(QPoint(0, 0), dev);
        if (!cut.isEmpty()) {
            compose(c, cut);
            mark_changed(cut);
        }
    }
}

QImage MapView::render_image() {
    sync_size();
    cam.clamp();
    QImage img(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    paint_cpu(p, false);
    p.end();
    return img;
}

} // namespace zz
