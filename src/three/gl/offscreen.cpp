/*
 * Draws into a private framebuffer and copies rectangles of it into a QImage. The first
 * make_current() creates the context and its surface; it must succeed before resize() or read() is
 * called, as both issue GL calls. resize() replaces the framebuffer that read() copies from. Once
 * creation has failed, failed_ stays set and later calls return false at once.
 */
#include "three/gl/offscreen.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

namespace zz::gl {

namespace {

constexpr unsigned PACK_ROW_LENGTH = 0x0D02;  // GL_PACK_ROW_LENGTH
constexpr unsigned PACK_INVERT_MESA = 0x8758; // GL_PACK_INVERT_MESA

} // namespace

Offscreen::Offscreen() = default;

Offscreen::~Offscreen() {
    // The framebuffer's GL objects belong to this context, so it is made current to delete them.
    if (ctx_ && ctx_->makeCurrent(surface_.get())) {
        fbo_.reset();
        ctx_->doneCurrent();
    }
    // The context goes before its surface.
    ctx_.reset();
    surface_.reset();
}

bool Offscreen::make_current() {
    if (failed_) return false;
    if (!ctx_) {
        QSurfaceFormat fmt = QSurfaceFormat::defaultFormat();
        fmt.setVersion(3, 3);
        fmt.setProfile(QSurfaceFormat::CoreProfile);
        auto ctx = std::make_unique<QOpenGLContext>();
        ctx->setFormat(fmt);
        auto surface = std::make_unique<QOffscreenSurface>();
        if (!ctx->create()) {
            failed_ = true;
            return false;
        }
        // The surface takes the format the context really got, which may differ from the one asked
        // for.
        surface->setFormat(ctx->format());
        surface->create();
        if (!surface->isValid() || !ctx->makeCurrent(surface.get())) {
            failed_ = true;
            return false;
        }
        invert_ = ctx->hasExtension("GL_MESA_pack_invert");
        ctx_ = std::move(ctx);
        surface_ = std::move(surface);
        return true;
    }
    return ctx_->makeCurrent(surface_.get());
}

void Offscreen::done_current() {
    if (ctx_) ctx_->doneCurrent();
}

QOpenGLContext* Offscreen::context() const {
    return ctx_.get();
}

void Offscreen::resize(QSize dev) {
    if (fbo_ && fbo_->size() == dev) return;
    fbo_.reset();
    if (dev.isEmpty()) return;
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(dev, QOpenGLFramebufferObject::CombinedDepthStencil);
}

unsigned Offscreen::fbo() const {
    return fbo_ ? fbo_->handle() : 0;
}

QSize Offscreen::size() const {
    return fbo_ ? fbo_->size() : QSize();
}

void Offscreen::read(QImage& img, const QRect& r) {
    const QRect cut = r & QRect(QPoint(0, 0), size()) & img.rect();
    if (!fbo_ || cut.isEmpty()) return;
    QOpenGLFunctions* f = ctx_->functions();
    f->glBindFramebuffer(GL_FRAMEBUFFER, fbo_->handle());
    // Rows in GL run from the bottom up; the picture's from the top down.
    const int h = size().height();
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Counted in pixels of 4 bytes: 400 bytes a row give 100. A narrower block then leaves the
    // rest of each row untouched.
    f->glPixelStorei(PACK_ROW_LENGTH, img.bytesPerLine() / 4); // into rows of the picture's length
    if (invert_) {
        // The driver writes the block's top row first.
        f->glPixelStorei(PACK_INVERT_MESA, 1);
        // bottom() is the last row inside the rectangle. In a framebuffer 100 high, rows 10 to 19
        // start at GL row 100 - 19 - 1 = 80.
        f->glReadPixels(cut.x(), h - cut.bottom() - 1, cut.width(), cut.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                        img.scanLine(cut.top()) + cut.x() * 4);
        f->glPixelStorei(PACK_INVERT_MESA, 0);
    } else {
        // A row at a time, each into its place.
        for (int y = cut.top(); y <= cut.bottom(); ++y)
            f->glReadPixels(cut.x(), h - y - 1, cut.width(), 1, GL_BGRA, GL_UNSIGNED_BYTE,
                            img.scanLine(y) + cut.x() * 4);
    }
    f->glPixelStorei(PACK_ROW_LENGTH, 0);
}

} // namespace zz::gl
