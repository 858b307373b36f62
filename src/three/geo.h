#pragma once
// Geo: the builder of static 3D models. Primitives go, under the current transform `xf`, into
// one surface per material key (kept in first-use order) and are committed into one mesh with
// one surface per key. Faces are given counter-clockwise seen from the front and stored in the
// order a, c, b (clockwise from the front), which the renderer takes as front-facing.
#include <map>
#include <string>
#include <vector>

#include <QMatrix4x4>
#include <QVector2D>
#include <QVector3D>
#include <tsl/ordered_map.h>

#include "three/gl/scene.h"

namespace zz {

class Geo {
public:
    struct Surf {
        std::vector<QVector3D> v, n;
        std::vector<QVector2D> uv;
        int triangles() const { return int(v.size() / 3); }
    };

    tsl::ordered_map<std::string, Surf> surfs;
    QMatrix4x4 xf;

    void quad(const std::string& key, QVector3D a, QVector3D b, QVector3D c, QVector3D d,
              QVector2D ua = {0, 0}, QVector2D ub = {1, 0}, QVector2D uc = {1, 1}, QVector2D ud = {0, 1});
    void tri(const std::string& key, QVector3D a, QVector3D b, QVector3D c, QVector2D ua = {0, 0},
             QVector2D ub = {1, 0}, QVector2D uc = {0.5f, 1});
    void tri_n(const std::string& key, QVector3D a, QVector3D b, QVector3D c, QVector3D na, QVector3D nb,
               QVector3D nc, QVector2D ua = {0, 0}, QVector2D ub = {1, 0}, QVector2D uc = {0.5f, 1});
    void box(const std::string& key, QVector3D c, QVector3D size, const std::string& top_key = "",
             bool bottom = false);
    void box_rot(const std::string& key, QVector3D c, QVector3D size, float yaw,
                 const std::string& top_key = "");
    void cylinder(const std::string& key, QVector3D c, float r0, float r1, float h, int sides = 12,
                  const std::string& top_key = "", bool smooth = true);
    void cone(const std::string& key, QVector3D c, float r, float h, int sides = 12);
    void sphere(const std::string& key, QVector3D c, QVector3D rad, int seg = 10, int rings = 6);
    void gable_roof(const std::string& key, QVector3D c, float w, float d, float rh, float over = 0.35f,
                    const std::string& ends_key = "");
    void hip_roof(const std::string& key, QVector3D c, float w, float d, float rh, float over = 0.35f);
    void pyramid(const std::string& key, QVector3D c, float w, float d, float h);
    void crenels(const std::string& key, QVector3D a, QVector3D b, float t, float mh = 0.7f, float mw = 0.7f);
    void ring_crenels(const std::string& key, QVector3D c, float r, float mh = 0.7f, int n = 10);
    void wall(const std::string& key, QVector3D a, QVector3D b, float h, float t,
              const std::string& top_key = "");

    // One surface per key that holds triangles, in first-use order, each with mats[key] when the
    // map has it (else no material). The builder is left as it was.
    gl::MeshPtr commit(const std::map<std::string, gl::MatPtr>& mats = {}) const;
    bool is_empty() const { return surfs.empty(); }

    // The turn by yaw about +y (a yaw of +pi/2 takes +x onto -z).
    static QMatrix4x4 yaw_xf(float yaw);

private:
    Surf& surf(const std::string& key) { return surfs[key]; }
    void push(const std::string& key, QVector3D a, QVector3D b, QVector3D c, QVector3D na, QVector3D nb,
              QVector3D nc, QVector2D ua, QVector2D ub, QVector2D uc);
};

} // namespace zz
