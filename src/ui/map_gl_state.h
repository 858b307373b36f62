#pragma once
// The world map's GL resources: the sea, land and road programs, the noise and terrain textures,
// the land and road buffers, and the framebuffer of the still layers. Private to the map's own files.
#include <memory>

#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include "ui/map_view.h"

namespace zz {

struct MapView::GlState {
    std::unique_ptr<QOpenGLShaderProgram> sea, land, road;
    std::unique_ptr<QOpenGLTexture> noise, terrain;
    GLuint vao_empty = 0, vao_land = 0, vbo_land = 0, vao_road = 0, vbo_road = 0, ibo_road = 0;
    int land_verts = 0, road_idx = 0;
    QMetaObject::Connection lost;
    // The still layers as last drawn, with the camera and map time they were drawn at.
    std::unique_ptr<QOpenGLFramebufferObject> bg;
    double bg_zoom = -1, bg_t = 0;
    QPointF bg_offset;
};

} // namespace zz
