#pragma once
// GlPort: the GL picture behind a 3D screen. It fills its parent, takes no input (the screen
// over it does), and draws one world through its camera each time it is painted, offscreen, the
// picture shown by the raster painter (GlPane). Where the platform draws nothing (headless runs)
// no port is made and the screen works without a picture.
#include <functional>
#include <memory>

#include "three/gl/scene.h"
#include "ui/gl_pane.h"

namespace zz {

namespace gl {
class Renderer;
}

class GlPort : public GlPane {
public:
    explicit GlPort(QWidget* parent);
    ~GlPort() override;
    // Whether this platform shows GL widgets at all.
    static bool usable();
    // Fills in the view to draw (world, camera, detail) before each picture.
    std::function<void(gl::View&)> setup;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    std::unique_ptr<gl::Renderer> r_;
    gl::View view_;
};

} // namespace zz
