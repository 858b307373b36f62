#pragma once
// GlPane: a raster control that shows a picture GL draws offscreen (gl::Offscreen). A subclass
// draws in paintGL into the framebuffer of defaultFramebufferObject(), which keeps its pixels
// from one frame to the next while the size stays, and says which rectangles it changed
// (mark_changed); only those are read back. The window around it is composed by the raster
// painter, which redraws and flushes only what changed, where a GL control would have the whole
// window composed on GL at every frame.
#include <memory>
#include <vector>

#include <QImage>
#include <QWidget>

class QOpenGLContext;

namespace zz {

namespace gl {
class Offscreen;
}

class GlPane : public QWidget {
public:
    explicit GlPane(QWidget* parent = nullptr);
    ~GlPane() override;

    // The context made current on its surface (made the first time); false when there is none.
    bool makeCurrent();
    void doneCurrent();
    // The context, or null when none could be made.
    QOpenGLContext* context() const;
    unsigned defaultFramebufferObject() const;
    // Draws a frame now and returns the whole picture (empty without a context).
    QImage grabFramebuffer();

protected:
    // Called once with the context current, before the first paintGL.
    virtual void initializeGL() {}
    // Draws a frame into defaultFramebufferObject(), sized to the control in device pixels.
    virtual void paintGL() {}
    // What this paintGL changed (device pixels, the top row first). Without a mark the whole
    // picture is taken as changed; with only empty ones, none of it.
    void mark_changed(const QRect& r);
    void paintEvent(QPaintEvent* e) override;
    // Draws a frame and reads back what it changed; false without a context.
    bool render();
    // The picture as last read back, of the device size.
    const QImage& picture() const { return shown_; }

private:
    std::unique_ptr<gl::Offscreen> gl_;
    QImage shown_;
    std::vector<QRect> changed_;
    bool marked_ = false;
    bool initialized_ = false;
};

} // namespace zz
