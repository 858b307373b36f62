// Drawing of the world map: the sea, land and road shaders on GL 3.3, the painter's layers
// (surf, lines, highlight) through caches at the camera's zoom, and the flat painter path used
// when GL is below 3.3 or a shader fails.
#include <cmath>
#include <fstream>
#include <future>

#include <QByteArray>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLTextureBlitter>
#include <QPainter>

#include "art/map_noise.h"
#include "art/map_terrain.h"
#include "core/game.h"
#include "core/log.h"
#include "media/res.h"
#include "ui/map_gl_state.h"
#include "ui/map_layers.h"
#include "ui/map_view.h"
#include "ui/map_world.h"
#include "ui/touch.h"

namespace zz {

namespace {

// Layers drawn with the painter cover the view and this share of it again on every side, so a
// pan redraws them only after it has moved that far.
constexpr double CACHE_MARGIN = 0.25;

std::string shader_root() {
    std::string root = Res::root();
#ifdef ZZ_SOURCE_DIR
    if (root.empty()) root = ZZ_SOURCE_DIR; // the source tree, in a development build
#endif
    return root;
}

std::string shader_text(const std::string& name) {
    std::ifstream in(shader_root() + "/shaders/" + name, std::ios::binary);
    if (!in) return "";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::unique_ptr<QOpenGLShaderProgram> program(const std::string& base, std::string& why) {
    auto p = std::make_unique<QOpenGLShaderProgram>();
    const std::string vs = shader_text(base + ".vert"), fs = shader_text(base + ".frag");
    if (vs.empty() || fs.empty()) {
        why = shader_root() + "/shaders/" + base + (vs.empty() ? ".vert" : ".frag") + " is missing";
        return nullptr;
    }
    if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, vs.c_str()) ||
        !p->addShaderFromSourceCode(QOpenGLShader::Fragment, fs.c_str()) || !p->link()) {
        why = "shaders/" + base + ": " + p->log().simplified().toStdString();
        return nullptr;
    }
    return p;
}

} // namespace

MapView::~MapView() {
    links_.clear();
    if (gl_ || flat_blit_) {
        makeCurrent();
        gl_release();
        flat_release();
        doneCurrent();
    }
}

void MapView::flat_release() {
    disconnect(flat_lost_);
    if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) {
        if (flat_tex_) ctx->functions()->glDeleteTextures(1, &flat_tex_);
        if (flat_blit_) flat_blit_->destroy();
    }
    flat_tex_ = 0;
    flat_blit_.reset();
}

bool MapView::paint_flat_gl() {
    QOpenGLContext* ctx = context();
    if (!ctx || flat_blit_failed_) return false;
    if (!flat_blit_) {
        flat_blit_ = std::make_unique<QOpenGLTextureBlitter>();
        if (!flat_blit_->create()) {
            flat_blit_.reset();
            flat_blit_failed_ = true;
            return false;
        }
        flat_lost_ = connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            makeCurrent();
            flat_release();
            doneCurrent();
        });
    }
    // The painter's GL engine would keep a texture of every picture it was handed (and the
    // driver its own state for each), growing frame by frame: the frame is drawn by the raster
    // painter instead and goes to one texture of our own.
    const qreal dpr = devicePixelRatioF();
    const QSize dev(int(width() * dpr), int(height() * dpr));
    if (flat_img_.size() != dev) {
        flat_img_ = QImage(dev, QImage::Format_ARGB32_Premultiplied);
        flat_img_.setDevicePixelRatio(dpr);
    }
    {
        QPainter p(&flat_img_);
        paint_cpu(p, true);
    }
    QOpenGLFunctions* f = ctx->functions();
    const bool fresh = flat_tex_ == 0;
    if (fresh) f->glGenTextures(1, &flat_tex_);
    f->glBindTexture(GL_TEXTURE_2D, flat_tex_);
    if (fresh) {
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (ctx->isOpenGLES()) {
        // ES takes no B, G, R, A order as standard: the picture goes over as R, G, B, A.
        const QImage rgba = flat_img_.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, dev.width(), dev.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        rgba.constBits());
    } else {
        // 32-bit premultiplied pixels are B, G, R, A in memory on a little-endian machine.
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, dev.width(), dev.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                        flat_img_.constBits());
    }
    f->glViewport(0, 0, dev.width(), dev.height());
    f->glDisable(GL_BLEND);
    f->glDisable(GL_SCISSOR_TEST);
    f->glDisable(GL_DEPTH_TEST);
    flat_blit_->bind();
    const QRect all(QPoint(0, 0), dev);
    flat_blit_->blit(flat_tex_, QOpenGLTextureBlitter::targetTransform(all, all),
                     QOpenGLTextureBlitter::OriginTopLeft);
    flat_blit_->release();
    f->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void MapView::initializeGL() {
    gl_tried_ = true;
    gl_ok_ = gl_init();
}

bool MapView::gl_init() {
    QOpenGLContext* ctx = context();
    const auto fmt = ctx ? ctx->format() : QSurfaceFormat();
    if (!ctx || ctx->isOpenGLES() || fmt.version() < qMakePair(3, 3)) {
        log_line("map", "GL below 3.3: the map is drawn flat");
        return false;
    }
    if (!initializeOpenGLFunctions()) {
        log_line("map", "GL 3.3 functions are not available: the map is drawn flat");
        return false;
    }
    gl_ = std::make_unique<GlState>();
    std::string why;
    std::unique_ptr<QOpenGLShaderProgram>* progs[] = {&gl_->sea, &gl_->land, &gl_->road, &gl_->image,
                                                      &gl_->route};
    static_assert(std::size(progs) == MAP_SHADERS.size());
    for (std::size_t i = 0; i < MAP_SHADERS.size(); ++i)
        if (!(*progs[i] = program(MAP_SHADERS[i], why))) break;
    if (!gl_->route) {
        log_line("map", why + ": the map is drawn flat");
        gl_.reset();
        return false;
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const QByteArray soft = QByteArray(renderer ? renderer : "").toLower();
    if (soft.contains("llvmpipe") || soft.contains("softpipe") || soft.contains("swrast") ||
        soft.contains("swiftshader"))
        gpu_routes = false;
    gl_->noise = std::make_unique<QOpenGLTexture>(MapNoise::texture(), QOpenGLTexture::DontGenerateMipMaps);
    gl_->noise->setWrapMode(QOpenGLTexture::Repeat);
    gl_->noise->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    gl_->terrain =
        std::make_unique<QOpenGLTexture>(MapTerrain::texture(g_), QOpenGLTexture::DontGenerateMipMaps);
    gl_->terrain->setWrapMode(QOpenGLTexture::ClampToEdge);
    gl_->terrain->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);

    glGenVertexArrays(1, &gl_->vao_empty);
    glGenVertexArrays(1, &gl_->vao_image);
    glGenBuffers(1, &gl_->vbo_image);
    glBindVertexArray(gl_->vao_image);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo_image);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenVertexArrays(1, &gl_->vao_route);
    glGenBuffers(1, &gl_->vbo_route);
    glBindVertexArray(gl_->vao_route);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo_route);
    constexpr GLsizei route_stride = MapRouteMesh::FLOATS * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, route_stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, route_stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    glGenVertexArrays(1, &gl_->vao_land);
    glGenBuffers(1, &gl_->vbo_land);
    _land_dirty = true;

    const MapTerrain::RoadMesh& m = MapTerrain::roads(g_);
    glGenVertexArrays(1, &gl_->vao_road);
    glGenBuffers(1, &gl_->vbo_road);
    glGenBuffers(1, &gl_->ibo_road);
    std::vector<float> data;
    data.reserve(m.verts.size() * 8);
    for (std::size_t i = 0; i < m.verts.size(); ++i)
        data.insert(data.end(), {m.verts[i][0], m.verts[i][1], m.uvs[i][0], m.uvs[i][1], m.cols[i][0],
                                 m.cols[i][1], m.cols[i][2], m.cols[i][3]});
    glBindVertexArray(gl_->vao_road);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo_road);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_->ibo_road);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.idx.size() * sizeof(std::uint32_t)), m.idx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    gl_->road_idx = int(m.idx.size());

    // A lost context is made again by the widget: free ours with it and build afresh next time.
    gl_->lost = connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        gl_release();
        doneCurrent();
    });
    return true;
}

void MapView::gl_release() {
    if (!gl_) return;
    disconnect(gl_->lost);
    if (QOpenGLContext::currentContext()) {
        gl_->bg.reset();
        gl_->spare.reset();
        const GLuint vaos[] = {gl_->vao_empty, gl_->vao_land, gl_->vao_road, gl_->vao_image, gl_->vao_route};
        glDeleteVertexArrays(5, vaos);
        const GLuint bufs[] = {gl_->vbo_land, gl_->vbo_road, gl_->ibo_road, gl_->vbo_image, gl_->vbo_route};
        glDeleteBuffers(5, bufs);
        const GLuint texs[] = {gl_->shore.id, gl_->lines.id, gl_->overlay.id, gl_->overlay_top.id};
        glDeleteTextures(4, texs);
    }
    gl_.reset();
    gl_ok_ = false;
    gl_tried_ = false;
}

void MapView::gl_upload_land() {
    std::vector<float> data;
    int foreign_floats = 0;
    for (const auto& f : g_.map_foreign) {
        if (!f.is_object() || !f.contains("verts") || !f.contains("idx")) continue;
        const Var& v = f["verts"];
        for (const auto& i : f["idx"]) {
            if (!i.is_number_integer()) continue;
            const auto k = i.get<long long>();
            if (k < 0 || k >= (long long)v.size() || !v[k].is_array() || v[k].size() < 2) continue;
            const QPointF p(v[k][0].get<double>(), v[k][1].get<double>());
            const float fade = float(MapLayers::foreign_fade(g_.map_bounds, p));
            data.insert(data.end(),
                        {float(p.x()), float(p.y()), 0xcf / 255.f, 0xc7 / 255.f, 0xae / 255.f, fade});
        }
    }
    foreign_floats = int(data.size());
    for (const auto& rid : g_.region_ids) {
        const Region& r = g_.MAP.at(rid);
        const QColor c = MapWorld::region_fill(g_, rid);
        for (auto k : r.idx) {
            if (k < 0 || std::size_t(k) >= r.verts.size()) continue;
            const Point& p = r.verts[std::size_t(k)];
            data.insert(data.end(), {float(p[0]), float(p[1]), c.redF(), c.greenF(), c.blueF(), 1.0f});
        }
    }
    glBindVertexArray(gl_->vao_land);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo_land);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    gl_->land_verts = int(data.size() / 6);
    gl_->foreign_verts = foreign_floats / 6;
}

void MapView::gl_begin_draw() {
    glViewport(0, 0, GLsizei(width() * devicePixelRatioF()), GLsizei(height() * devicePixelRatioF()));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (gl_sea_only_) {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0);
        glStencilFunc(GL_EQUAL, 0, 0xff);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    if (gl_clip_.isEmpty()) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(gl_clip_.x(), gl_clip_.y(), gl_clip_.width(), gl_clip_.height());
    }
}

void MapView::gl_draw_sea(double t) {
    gl_begin_draw();
    glDisable(GL_BLEND);
    auto& s = *gl_->sea;
    s.bind();
    glActiveTexture(GL_TEXTURE0);
    gl_->noise->bind(0);
    s.setUniformValue("noise_tex", 0);
    s.setUniformValue("offset", QVector2D(cam.offset));
    s.setUniformValue("zoom", float(cam.zoom));
    s.setUniformValue("view_size", QVector2D(float(width()), float(height())));
    s.setUniformValue("detail", float(MapZoom::detail_fade(cam.zoom)));
    s.setUniformValue("time", float(t));
    glBindVertexArray(gl_->vao_empty);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    s.release();
}

void MapView::gl_draw_land() {
    gl_begin_draw();
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (_land_dirty) {
        _land_dirty = false;
        gl_upload_land(); // the lines were drawn anew for it by draw_background
    }
    const QVector2D off(cam.offset);
    const QVector2D view{float(width()), float(height())};
    const auto rect = MapTerrain::rect4(g_);
    auto& l = *gl_->land;
    l.bind();
    gl_->noise->bind(0);
    gl_->terrain->bind(1);
    l.setUniformValue("noise_tex", 0);
    l.setUniformValue("terrain", 1);
    l.setUniformValue("terrain_rect", QVector4D(rect[0], rect[1], rect[2], rect[3]));
    l.setUniformValue("quality", float(Touch::detail()));
    l.setUniformValue("detail", float(MapZoom::detail_fade(cam.zoom)));
    l.setUniformValue("offset", off);
    l.setUniformValue("zoom", float(cam.zoom));
    l.setUniformValue("view_size", view);
    glBindVertexArray(gl_->vao_land);
    // The foreign coasts fade into the sea; the shires' land is opaque and marks the stencil, so
    // that the sea's next steps are drawn only around it.
    glDrawArrays(GL_TRIANGLES, 0, gl_->foreign_verts);
    if (!gl_sea_only_) {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xff);
        glStencilFunc(GL_ALWAYS, 1, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glDrawArrays(GL_TRIANGLES, gl_->foreign_verts, gl_->land_verts - gl_->foreign_verts);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(0);
        glDisable(GL_STENCIL_TEST);
    }
    l.release();
    if (cam.zoom >= MapZoom::Z_ROADS && gl_->road_idx > 0) {
        auto& r = *gl_->road;
        r.bind();
        r.setUniformValue("noise_tex", 0);
        r.setUniformValue("show", float(std::clamp((cam.zoom - 1.8) / 2.0, 0.0, 1.0)));
        r.setUniformValue("offset", off);
        r.setUniformValue("zoom", float(cam.zoom));
        r.setUniformValue("view_size", view);
        glBindVertexArray(gl_->vao_road);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDrawElements(GL_TRIANGLES, gl_->road_idx, GL_UNSIGNED_INT, nullptr);
        glDisable(GL_DEPTH_TEST);
        r.release();
    }
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

namespace {

// Side of the overlay's tiles, in pixels: only those with anything in them are drawn.
constexpr int TILE = 64;

void add_quad(std::vector<float>& v, float x0, float y0, float x1, float y1) {
    v.insert(v.end(), {x0, y0, x1, y0, x0, y1, x1, y0, x1, y1, x0, y1});
}

// Whether any pixel of img inside r is not fully transparent.
bool holds_any(const QImage& img, const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(img.constScanLine(y)) + r.left();
        for (int x = 0; x < r.width(); ++x)
            if (row[x]) return true;
    }
    return false;
}

} // namespace

void MapView::gl_draw_image(GlTex& tex, const QImage* upload, const QRectF& rect, bool sparse) {
    glActiveTexture(GL_TEXTURE0);
    const bool fresh = tex.id == 0;
    if (fresh) {
        glGenTextures(1, &tex.id);
        glBindTexture(GL_TEXTURE_2D, tex.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, tex.id);
    }
    // A software GL pays for every pixel a picture covers, so a mostly empty one is drawn by its
    // runs of tiles that hold anything (its pixels map one to one onto the control's).
    std::vector<QRect>& runs = gl_->image_runs;
    runs.clear();
    if (sparse && upload) {
        for (int ty = 0; ty < upload->height(); ty += TILE)
            for (int tx = 0; tx < upload->width(); tx += TILE) {
                const QRect t = QRect(tx, ty, TILE, TILE) & upload->rect();
                if (!holds_any(*upload, t)) continue;
                if (!runs.empty() && runs.back().top() == t.top() && runs.back().right() + 1 == t.left())
                    runs.back().setRight(t.right());
                else
                    runs.push_back(t);
            }
    }
    if (upload) {
        // 32-bit premultiplied pixels are B, G, R, A in memory on a little-endian machine:
        // GL takes them as they are, with no conversion.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(upload->bytesPerLine() / 4));
        // Given whole as new storage: changing a texture that the last frame still draws from
        // makes a software GL copy or wait.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, upload->width(), upload->height(), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, upload->constBits());
        tex.size = upload->size();
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    auto& v = gl_->image_verts;
    v.clear();
    if (sparse && upload) {
        const double kx = rect.width() / upload->width(), ky = rect.height() / upload->height();
        for (const QRect& t : runs)
            add_quad(v, float(rect.x() + t.left() * kx), float(rect.y() + t.top() * ky),
                     float(rect.x() + (t.right() + 1) * kx), float(rect.y() + (t.bottom() + 1) * ky));
    } else {
        add_quad(v, float(rect.left()), float(rect.top()), float(rect.right()), float(rect.bottom()));
    }
    if (!v.empty()) {
        gl_begin_draw();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        auto& s = *gl_->image;
        s.bind();
        s.setUniformValue("image", 0);
        s.setUniformValue(
            "rect", QVector4D(float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height())));
        s.setUniformValue("view_size", QVector2D(float(width()), float(height())));
        glBindVertexArray(gl_->vao_image);
        glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo_image);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size() / 2));
        glBindVertexArray(0);
        s.release();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void MapView::gl_draw_cache(LayerCache& c, GlTex& tex) {
    const QRectF at = refresh_cache(c, false);
    const bool upload = tex.id == 0 || tex.serial != c.serial;
    tex.serial = c.serial;
    gl_draw_image(tex, upload ? &c.img : nullptr, at);
}

void MapView::gl_draw_routes() {
    if (routes_.empty()) return;
    gl_begin_draw();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    auto& s = *gl_->route;
    s.bind();
    s.setUniformValue("view_size", QVector2D(float(width()), float(height())));
    glBindVertexArray(gl_->vao_route);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo_route);
    const auto& v = routes_.verts();
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    for (const auto& b : routes_.batches()) {
        if (b.count == 0) continue;
        s.setUniformValue("colour", QVector4D(b.colour[0], b.colour[1], b.colour[2], b.colour[3]));
        s.setUniformValue("reach", b.reach);
        s.setUniformValue("on", b.on);
        s.setUniformValue("period", b.period);
        s.setUniformValue("phase", b.phase);
        s.setUniformValue("solid", b.solid ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    glBindVertexArray(0);
    s.release();
}

// --- the painter's layers ------------------------------------------------------------------------

void MapView::paint_world(QPainter& p, bool full_land, bool shore_only) {
    p.setRenderHint(QPainter::Antialiasing);
    if (full_land) {
        layers_->draw_shore(p);
        layers_->draw_land(p);
        layers_->draw_roads(p, cam.zoom);
        layers_->draw_lines(p, cam.zoom);
    } else if (shore_only) {
        layers_->draw_shore(p);
    } else {
        layers_->draw_lines(p, cam.zoom);
    }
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
        QPainter q(&c.img);
        q.translate(margin + cam.offset);
        q.scale(cam.zoom, cam.zoom);
        paint_world(q, full_land, shore_only);
        q.end();
        c.zoom = cam.zoom;
        c.offset = cam.offset;
        c.valid = true;
        ++c.serial;
    }
    const double kk = cam.zoom / c.zoom;
    return QRectF(cam.offset - (margin + c.offset) * kk, QSizeF(c.img.width(), c.img.height()) * kk);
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
        paint_world(p, true, false);
        p.restore();
    }
    paint_hl(p);
    draw_overlay(p, size());
}

MapView::BgUpdate MapView::bg_update() const {
    const GlState& s = *gl_;
    const qreal dpr = devicePixelRatioF();
    const QSize dev(int(width() * dpr), int(height() * dpr));
    if (!s.bg || s.bg->size() != dev || _land_dirty || s.bg_zoom != cam.zoom) return BgUpdate::full;
    // A painter's layer still stretched from a wheel turn is drawn afresh once the zoom rests.
    if (!shore_cache_.valid || !lines_cache_.valid || shore_cache_.zoom != cam.zoom ||
        lines_cache_.zoom != cam.zoom)
        return BgUpdate::full;
    // The sea moves: its ripples (shown from close in) at 10 frames a second, its slow drift
    // of the far view every 1.5 seconds. While the map pans the ripples keep the slow pace too,
    // so that the pan draws only the strips it uncovers; they catch up once it rests.
    const bool panning = s.panned_t >= 0 && _t >= s.panned_t && _t - s.panned_t < 0.25;
    const double every = MapZoom::detail_fade(cam.zoom) > 0.01 && !panning ? 0.1 : 1.5;
    if (_t < s.bg_t || _t - s.bg_t >= every)
        return s.bg_offset == cam.offset ? BgUpdate::sea : BgUpdate::full;
    if (s.bg_offset == cam.offset) return BgUpdate::keep;
    // A pan by whole pixels moves what is drawn as it stands; any other is drawn anew.
    const QPointF d = (cam.offset - s.bg_offset) * dpr;
    const bool whole =
        std::abs(d.x() - std::round(d.x())) < 1e-3 && std::abs(d.y() - std::round(d.y())) < 1e-3;
    return whole && std::abs(d.x()) < dev.width() / 2 && std::abs(d.y()) < dev.height() / 2 ? BgUpdate::shift
                                                                                            : BgUpdate::full;
}

void MapView::draw_background(bool sea_only) {
    GlState& s = *gl_;
    const qreal dpr = devicePixelRatioF();
    const QSize dev(int(width() * dpr), int(height() * dpr));
    if (!s.bg || s.bg->size() != dev)
        s.bg =
            std::make_unique<QOpenGLFramebufferObject>(dev, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!sea_only) {
        // The surf and the lines are two painter's pictures, each redrawn when the camera has
        // left it (on the first frame, both): the surf's strokes (pens only, no texts) are drawn
        // by a helper thread while this one draws the lines, each into its own picture, so that
        // they cost the longer of the two rather than both. Changed land (its owners' borders)
        // has its lines drawn anew.
        if (_land_dirty) lines_cache_.valid = false;
        std::future<void> shore =
            std::async(std::launch::async, [this] { refresh_cache(shore_cache_, false); });
        refresh_cache(lines_cache_, false);
        shore.get();
    }
    s.bg->bind();
    gl_sea_only_ = sea_only;
    draw_still_layers(_t);
    gl_sea_only_ = false;
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xff);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    s.bg_zoom = cam.zoom;
    s.bg_offset = cam.offset;
    s.bg_t = _t;
}

void MapView::draw_still_layers(double sea_t) {
    if (!gl_sea_only_) {
        // Within the cut, when there is one: the stencil starts with no land marked.
        gl_begin_draw();
        glStencilMask(0xff);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glStencilMask(0);
    }
    gl_draw_sea(sea_t);
    gl_draw_cache(shore_cache_, gl_->shore);
    gl_draw_land();
    gl_draw_cache(lines_cache_, gl_->lines);
}

void MapView::shift_background() {
    GlState& s = *gl_;
    const qreal dpr = devicePixelRatioF();
    const QSize dev = s.bg->size();
    const int w = dev.width(), h = dev.height();
    const QPointF d = (cam.offset - s.bg_offset) * dpr;
    const int dx = int(std::lround(d.x())), dy = int(std::lround(d.y()));
    if (!s.spare || s.spare->size() != dev)
        s.spare =
            std::make_unique<QOpenGLFramebufferObject>(dev, QOpenGLFramebufferObject::CombinedDepthStencil);
    // What stays in view moves by the pan: right by dx, down by dy (GL counts rows upward).
    const int sx0 = std::max(0, -dx), sx1 = std::min(w, w - dx);
    const int sy0 = std::max(0, dy), sy1 = std::min(h, h + dy);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.bg->handle());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.spare->handle());
    glBlitFramebuffer(sx0, sy0, sx1, sy1, sx0 + dx, sy0 - dy, sx1 + dx, sy1 - dy,
                      GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    std::swap(s.bg, s.spare);
    s.bg->bind();
    // Only the strips the pan uncovered are drawn, with the sea at the time of the rest.
    std::vector<QRect> strips;
    if (dx > 0) strips.emplace_back(0, 0, dx, h);
    if (dx < 0) strips.emplace_back(w + dx, 0, -dx, h);
    const int x0 = std::max(0, dx), x1 = std::min(w, w + dx);
    if (dy > 0 && x1 > x0) strips.emplace_back(x0, h - dy, x1 - x0, dy);
    if (dy < 0 && x1 > x0) strips.emplace_back(x0, 0, x1 - x0, -dy);
    for (const QRect& r : strips) {
        gl_clip_ = r;
        draw_still_layers(s.bg_t);
    }
    gl_clip_ = QRect();
    glDisable(GL_SCISSOR_TEST);
    glStencilMask(0xff);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    s.bg_offset = cam.offset;
    s.panned_t = _t;
}

void MapView::paintGL() {
    if (!gl_tried_) initializeGL();
    if (!gl_ok_) {
        if (paint_flat_gl()) return;
        QPainter p(this);
        paint_cpu(p, true);
        return;
    }
    // The sea, shore, land, roads and lines stand still while the camera does: they are drawn
    // into a framebuffer of their own and copied to the view each frame.
    switch (bg_update()) {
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
    const QSize dev = gl_->bg->size();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->bg->handle());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    glBlitFramebuffer(0, 0, dev.width(), dev.height(), 0, 0, dev.width(), dev.height(), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    QPainter p(this);
    paint_hl(p);
    // The overlay's many small shapes and texts are drawn by the raster painter into one image and
    // handed to GL whole: far faster on a software GL than the GL painter's own tessellation.
    // The armies' routes are drawn between two such images by the route shader: the shader's
    // dashes cost little, the rasterizer's many thousand rows of them a great deal.
    if (overlay_img_.size() != size()) overlay_img_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    overlay_img_.fill(Qt::transparent);
    if (gpu_routes) {
        if (overlay_top_.size() != size()) overlay_top_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        overlay_top_.fill(Qt::transparent);
        QPainter o(&overlay_img_), t(&overlay_top_);
        draw_overlay(o, size(), &t);
    } else {
        QPainter o(&overlay_img_);
        draw_overlay(o, size());
    }
    const QRectF all(QPointF(0, 0), QSizeF(size()));
    p.beginNativePainting();
    gl_draw_image(gl_->overlay, &overlay_img_, all, true);
    if (gpu_routes) {
        gl_draw_routes();
        gl_draw_image(gl_->overlay_top, &overlay_top_, all, true);
    }
    p.endNativePainting();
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
