#include "ui/gl_pane.h"

#include <QPaintEvent>
#include <QPainter>

#include "three/gl/offscreen.h"

namespace zz {

GlPane::GlPane(QWidget* parent) : QWidget(parent), gl_(std::make_unique<gl::Offscreen>()) {
    // Every pixel is painted from the picture: nothing needs to be cleared under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

GlPane::~GlPane() = default;

bool GlPane::makeCurrent() {
    return gl_->make_current();
}

void GlPane::doneCurrent() {
    gl_->done_current();
}

QOpenGLContext* GlPane::context() const {
    return gl_->context();
}

unsigned GlPane::defaultFramebufferObject() const {
    return gl_->fbo();
}

void GlPane::mark_changed(const QRect& r) {
    marked_ = true;
    if (!r.isEmpty()) changed_.push_back(r);
}

bool GlPane::render() {
    const qreal dpr = devicePixelRatioF();
    const QSize dev(int(width() * dpr), int(height() * dpr));
    // A control of no size has nothing to draw (and no framebuffer to draw it in).
    if (dev.isEmpty() || !makeCurrent()) return false;
    gl_->resize(dev);
    if (!initialized_) {
        initialized_ = true;
        initializeGL();
    }
    changed_.clear();
    marked_ = false;
    paintGL();
    if (shown_.size() != dev) {
        shown_ = QImage(dev, QImage::Format_RGB32);
        shown_.setDevicePixelRatio(dpr);
        marked_ = false; // a new picture is read whole
    }
    if (!marked_) {
        gl_->read(shown_, shown_.rect());
    } else {
        for (const QRect& r : changed_)
            gl_->read(shown_, r);
    }
    return true;
}

QImage GlPane::grabFramebuffer() {
    if (!render()) return QImage();
    return shown_;
}

void GlPane::paintEvent(QPaintEvent*) {
    render();
    if (shown_.isNull()) return;
    // The painter keeps to the region being painted.
    QPainter p(this);
    p.drawImage(QPointF(0, 0), shown_);
}

} // namespace zz
