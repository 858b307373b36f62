#pragma once
// Offscreen: a GL 3.3 core context of its own on an offscreen surface, with one framebuffer
// (colour, depth and stencil) of a given size to draw into. No window is drawn to: what was drawn
// is read back, a rectangle at a time, into a picture that the raster painter shows. A control
// drawn this way leaves its window to the raster painter's own composition, which flushes only
// the rectangles that changed (a GL control makes Qt compose the whole window on GL for every
// frame of it).
#include <memory>

#include <QImage>
#include <QRect>
#include <QSize>

class QOpenGLContext;
class QOffscreenSurface;
class QOpenGLFramebufferObject;

namespace zz::gl {

class Offscreen {
public:
    Offscreen();
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    // Makes the context current on its surface, making both the first time; false when the
    // platform gives no context (then never again).
    bool make_current();
    void done_current();
    // The context, or null before it was made or when it could not be.
    QOpenGLContext* context() const;
    // Brings the framebuffer to `dev` device pixels; a new one (of undefined content) when the
    // size changed. The context must be current.
    void resize(QSize dev);
    unsigned fbo() const;
    QSize size() const;
    // Copies rectangle r of the framebuffer (device pixels, the top row first) into the same
    // place of `img`, a picture of Format_RGB32 of the framebuffer's size. The context must be
    // current.
    void read(QImage& img, const QRect& r);

private:
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> ctx_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    bool failed_ = false;
    bool invert_ = false; // the driver reads rows top first (GL_MESA_pack_invert)
};

} // namespace zz::gl
