#pragma once
// Stage: what every 3D scene shares. Sky, light and fog by day or evening, the ground plane,
// scattered trees and rocks in at most five batches, smoke and fire, the soft dot and splat
// textures, the orbit camera and where a screen ray meets a level plane.
#include <functional>
#include <optional>
#include <vector>

#include <QRectF>

#include "three/gl/scene.h"
#include "three/mats.h"

namespace zz {

class Stage {
public:
    struct Env {
        gl::Environment* env;
        gl::Light* sun;
    };
    static Env environment(gl::World& w, bool evening = false);
    static gl::Node* ground(gl::World& w, double size,
                            const std::vector<std::pair<std::string, Mats::GroundValue>>& params = {});
    static const std::vector<gl::MeshPtr>& tree_meshes();
    static gl::MeshPtr rock_mesh();
    // Plants trees (and clumps about them) and rocks in the area (x, z); keep_out refuses points.
    static void scatter(gl::World& w, const QRectF& area, int n_trees, int n_rocks,
                        const std::function<bool(const QVector3D&)>& keep_out, std::uint32_t seed);
    static gl::Node* smoke(gl::Node* parent, const QVector3D& pos, int amount = 14, bool dark = false);
    static gl::Node* fire(gl::Node* parent, const QVector3D& pos, double size = 1.0);
    static gl::TexPtr soft_dot();
    static gl::TexPtr splat(int variant);
    static QMatrix4x4 cam_xf(const QVector3D& target, double yaw, double pitch, double distance);
    static std::optional<QVector3D> ground_hit(const gl::Camera& cam, QPointF screen, QSize viewport,
                                               double h = 0.0);

    // The light angles (x tilt, y turn, degrees) as the unit direction a beam along -z takes.
    static QVector3D beam(double ax_deg, double ay_deg);
};

} // namespace zz
