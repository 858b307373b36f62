/*
 * Draws one view with a renderer made before the first frame: setup fills the view in, then it is
 * sized, rendered and copied to the pane's framebuffer.
 */
#include "ui/gl_port.h"

#include <QGuiApplication>

#include "three/gl/renderer.h"

namespace zz {

GlPort::GlPort(QWidget* parent) : GlPane(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFocusPolicy(Qt::NoFocus);
}

GlPort::~GlPort() {
    // The renderer goes while the context is current, as GL can delete its objects only then.
    if (r_) {
        makeCurrent();
        r_->forget(view_);
        r_.reset();
        doneCurrent();
    }
}

bool GlPort::usable() {
    const QString p = QGuiApplication::platformName();
    return p != "offscreen" && p != "minimal";
}

void GlPort::initializeGL() {
    r_ = std::make_unique<gl::Renderer>();
    r_->init();
}

void GlPort::paintGL() {
    if (!r_ || !setup) return;
    setup(view_);
    const qreal dpr = devicePixelRatioF();
    view_.size = QSize(int(width() * dpr), int(height() * dpr));
    r_->render(view_);
    r_->blit(view_, defaultFramebufferObject(), view_.size);
}

} // namespace zz
