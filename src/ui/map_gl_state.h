#pragma once
// The world map's GL resources: the sea, land and road programs, the noise and terrain textures,
// the land and road buffers, and the framebuffer of the still layers. Private to the map's own files.
#include <array>
#include <memory>
#include <vector>

#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include "ui/map_view.h"

namespace zz {

// The map's programs, each read from shaders/<name>.vert and .frag in this order.
inline constexpr std::array<const char*, 5> MAP_SHADERS{"sea", "land", "road", "image", "route"};

// A texture with the size and the cache's serial it was last uploaded at.
struct MapView::GlTex {
    GLuint id = 0;
    QSize size;
    int serial = -1;
};

struct MapView::GlState {
    std::unique_ptr<QOpenGLShaderProgram> sea, land, road, image, route;
    std::unique_ptr<QOpenGLTexture> noise, terrain;
    GLuint vao_empty = 0, vao_land = 0, vbo_land = 0, vao_road = 0, vbo_road = 0, ibo_road = 0;
    GLuint vao_image = 0, vbo_image = 0, vao_route = 0, vbo_route = 0;
    std::vector<float> image_verts; // the pictures' triangles, reused
    std::vector<QRect> image_runs;  // runs of a sparse picture's tiles that hold anything
    int land_verts = 0, road_idx = 0;
    int foreign_verts = 0; // the first land_verts are the foreign coasts', faded at the edges
    // The painter's shore and line caches and the overlay as textures.
    GlTex shore, lines, overlay, overlay_top;
    QMetaObject::Connection lost;
    // The still layers as last drawn, with the camera and map time they were drawn at; spare is
    // where a pan copies them to, shifted.
    std::unique_ptr<QOpenGLFramebufferObject> bg, spare;
    double bg_zoom = -1, bg_t = 0;
    double panned_t = -1; // map time of the last pan that shifted them
    QPointF bg_offset;
};

} // namespace zz
