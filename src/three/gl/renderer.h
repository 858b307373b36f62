#pragma once
// Renderer: draws a View (a world seen by a camera) with OpenGL 3.3 core into the view's own
// framebuffer: sky, lit and fogged meshes and instanced batches, sun shadows in up to four blended
// splits, particles and lines, multisampled by detail, tone mapped (ACES) and colour adjusted.
//
// Every face is front-facing when its corners run clockwise as seen from in front (the order the
// mesh builder stores); back faces are culled. A shader material whose program is missing or
// fails to build is drawn as a plain lit material in its fallback colour, with one warning.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QImage>
#include <QOpenGLFunctions_3_3_Core>

#include "three/gl/scene.h"

class QOpenGLContext;
class QOffscreenSurface;

namespace zz::gl {

class Renderer : protected QOpenGLFunctions_3_3_Core {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A renderer with a hidden context and surface of its own, current after the call; ok() says
    // whether it could get GL 3.3 core.
    static std::unique_ptr<Renderer> offscreen();

    // Takes the context current on this thread; false (with a warning) when it is not at least
    // GL 3.3 core. Called by the first render() when not called before.
    bool init();
    bool ok() const { return ok_; }
    // Makes the own context current again (offscreen renderers only).
    bool make_current();

    // Builds every program the world's materials need, shown or hidden, so that no frame waits
    // on a shader build (a software GL takes a long while over each). render() calls it for a
    // world it has not drawn before; a scene may call it as soon as it is made.
    void prepare(World& w);
    // Draws the view into its own framebuffer, unless it is hidden. Without GL the view's picture
    // is a plain fill in the sky's horizon colour.
    void render(View& v);
    // The view's last picture (8-bit RGBA, top row first).
    QImage read(View& v);
    // Copies the view's last picture into framebuffer `target` (a widget's) at its size.
    void blit(View& v, unsigned target, QSize size);
    // Waits until the GL has drawn everything asked of it (for timing).
    void finish();
    // Drops a view's framebuffers (when the view goes away).
    void forget(const View& v);

    // Whether a packaged shader builds here (built and cached on first ask).
    bool shader_ok(const std::string& name);
    // Drops every GL object, as when the context is lost; the next render() builds them again.
    void release();

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
    bool ok_ = false, tried_ = false;
    const World* prepared_ = nullptr; // the world last prepared
    QOpenGLContext* ctx_ = nullptr;
    QMetaObject::Connection lost_;
    std::unique_ptr<QOpenGLContext> own_ctx_;
    std::unique_ptr<QOffscreenSurface> own_surf_;
    friend struct Impl;
};

// What the machine's GL calls its renderer (GL_RENDERER of a 3.3 core context made for the
// asking, then dropped); "" without GL.
std::string renderer_name();
// Whether a renderer's name is that of a software rasteriser: the processor draws every pixel.
bool software_rasteriser(std::string_view renderer);

// The text of a packaged shader file ("" when missing), from the game's data folder.
std::string shader_source(const std::string& file);

} // namespace zz::gl
