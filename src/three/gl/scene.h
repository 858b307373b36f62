#pragma once
// The renderer's plain data: textures, materials, meshes, instanced meshes, particle emitters,
// lights, the environment, cameras and worlds. Nothing here touches GL: the renderer uploads what
// it finds on the first draw and again whenever an object's serial moves on.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QColor>
#include <QMatrix4x4>
#include <QPointF>
#include <QSize>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

namespace zz::gl {

// An sRGB colour as linear light.
QVector4D linear(const QColor& c);
float srgb_to_linear(float c);

// A picture of four bytes a texel (RGBA), drawn by the renderer as a texture. Changing the bytes
// and calling touch() updates the one texture in place, so every material holding it shows it.
struct Texture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    bool mipmaps = false;
    bool repeat = false;
    bool linear_filter = true;
    int serial = 0;
    void touch() { ++serial; }
};
using TexPtr = std::shared_ptr<Texture>;

using Param = std::variant<float, int, QVector2D, QVector3D, QVector4D, TexPtr, std::vector<QVector4D>>;

struct Material {
    enum class Blend { Opaque, Alpha, Additive };
    // Standard materials: lit base colour, optional emission.
    QVector4D albedo{1, 1, 1, 1}; // linear
    TexPtr albedo_tex;
    bool emissive = false;
    QVector3D emission; // linear
    float emission_energy = 1.0f;
    float roughness = 0.9f;
    Blend blend = Blend::Opaque;
    bool unshaded = false;
    bool no_depth_test = false;
    bool double_sided = false;
    bool billboard = false; // particles: each instance faces the camera
    // A shader material: the packaged program shaders/<shader>.vert/.frag with named parameters.
    // Empty for a standard material.
    std::string shader;
    std::map<std::string, Param> params;
    // Lines put before the shader's own source in both its stages (#define ...), one program for
    // each set: values fixed there cost a software GL nothing for the branches they rule out.
    std::string defines;
    // A shader material that moves its vertices: its shadow is cast through its own vertex
    // shader, so that the shadow moves with it.
    bool own_shadow = false;
    // What a shader material is drawn as when its program fails: a plain lit colour.
    QVector4D fallback{0.6f, 0.6f, 0.6f, 1.0f};

    void set(const std::string& name, Param v) { params[name] = std::move(v); }
    void set_color(const std::string& name, const QColor& c) { params[name] = linear(c); }
    const Param* param(const std::string& name) const {
        auto it = params.find(name);
        return it == params.end() ? nullptr : &it->second;
    }
};
using MatPtr = std::shared_ptr<Material>;

struct Surface {
    enum class Prim { Triangles, Lines };
    Prim prim = Prim::Triangles;
    std::vector<float> pos, nrm, col, uv, uv2; // 3, 3, 4, 2, 2 floats a vertex; col/uv/uv2 may be empty
    MatPtr mat;                                // none: the renderer's default material
    int vertex_count() const { return int(pos.size() / 3); }
};

struct Mesh {
    std::vector<Surface> surfaces;
    int serial = 0;
    void touch() { ++serial; }
    int triangle_count() const;
};
using MeshPtr = std::shared_ptr<Mesh>;

// A transform of three rows of four (rotation and scale in the first three columns, the origin
// in the last), as the instance data carries it.
struct Xf34 {
    std::array<float, 12> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    static Xf34 from(const QMatrix4x4& t);
    QMatrix4x4 matrix() const;
    QVector3D origin() const { return {m[3], m[7], m[11]}; }
};

struct Instance {
    Xf34 xf;
    QVector4D color{1, 1, 1, 1}; // linear, multiplies the surface colour
    QVector4D custom{0, 0, 0, 0};
};

// Many copies of one mesh in one draw. visible < 0 draws them all.
struct MultiMesh {
    MeshPtr mesh;
    std::vector<Instance> instances;
    int visible = -1;
    int serial = 0;
    bool custom_data = false; // the instances carry custom floats
    void touch() { ++serial; }
    int drawn() const {
        return visible < 0 ? int(instances.size()) : std::min<int>(visible, int(instances.size()));
    }
};
using MultiPtr = std::shared_ptr<MultiMesh>;

// Camera-facing quads simulated on the processor.
struct Emitter {
    int amount = 8;
    float lifetime = 1.0f;
    QVector3D direction{0, 1, 0};
    float spread_deg = 0;
    QVector3D gravity;
    float speed_min = 0, speed_max = 0;
    float scale_min = 1, scale_max = 1;
    // The scale over a particle's life runs linearly from grow.x to grow.y.
    QVector2D grow{1, 1};
    float sphere_radius = 0; // emitted from a sphere of this radius about the origin
    QVector2D quad_size{1, 1};
    // Colour ramp over life: (fraction, colour) stops, at least one.
    std::vector<std::pair<float, QVector4D>> ramp{{0.0f, {1, 1, 1, 1}}};
    MatPtr mat;
    bool emitting = true;
    std::uint32_t seed = 1;
    // The simulation.
    struct P {
        QVector3D pos, vel;
        float age = -1, scale = 1;
    };
    std::vector<P> parts;
    double clock = 0, spawn_acc = 0;
    std::uint32_t rng = 0;
    void step(float dt, const QMatrix4x4& world);
    QVector4D color_at(float t) const;
};
using EmitterPtr = std::shared_ptr<Emitter>;

struct Light {
    QVector3D dir{0, -1, 0}; // the way the light shines, unit
    QVector4D color{1, 1, 1, 1};
    float energy = 1.0f;
    bool shadows = false;
    float shadow_bias = 0.04f, shadow_normal_bias = 1.2f;
    int splits = 4;
    float shadow_distance = 260;
    bool blend_splits = true;
};

struct Environment {
    QVector4D sky_top{0.36f, 0.55f, 0.77f, 1}, sky_horizon{0.79f, 0.86f, 0.9f, 1}; // sRGB
    float sky_curve = 0.15f;
    QVector4D ground_horizon{0.72f, 0.77f, 0.72f, 1}, ground_bottom{0.3f, 0.35f, 0.25f, 1};
    float sun_angle_max = 20;
    float ambient_energy = 0.45f;
    float exposure = 0.62f, white = 8.0f;
    bool fog = false;
    QVector4D fog_color{0.7f, 0.78f, 0.85f, 1};
    float fog_density = 0.001f, fog_sky_affect = 0.2f;
    bool adjust = false;
    float saturation = 1.0f, contrast = 1.0f;
};

// A node of a world's tree: a transform and at most one thing to draw.
struct Node {
    std::string name;
    QMatrix4x4 xf;
    bool visible = true;
    bool cast_shadow = true;
    bool folk = false; // a batch of people, which detail never thins (their count is capped instead)
    // Its instances change from frame to frame (folk always do): its shadow is drawn each frame
    // over the kept depth of the casters that stay still.
    bool moves = false;
    MeshPtr mesh;
    MultiPtr multi;
    // Drawn with this material in place of each surface's own (a mesh shared by many sides).
    MatPtr mat;
    EmitterPtr emitter;
    // Bounds for culling, in the node's own space; none = always drawn.
    std::optional<std::pair<QVector3D, QVector3D>> aabb;
    // The batch serial that bounds worked out by the renderer belong to (-1: bounds set by the
    // scene, kept as they are); a batch whose instances moved gets new bounds.
    int bounds_of = -1;
    std::vector<std::unique_ptr<Node>> children;

    Node* add(std::unique_ptr<Node> n) {
        children.push_back(std::move(n));
        return children.back().get();
    }
    Node* add(const std::string& nm) {
        auto n = std::make_unique<Node>();
        n->name = nm;
        return add(std::move(n));
    }
    Node* find(const std::string& nm);
    void walk(const std::function<void(Node&, const QMatrix4x4&)>& f, const QMatrix4x4& parent = {});
};

struct Camera {
    QMatrix4x4 xf; // camera to world; looks along its -z
    float fov_deg = 60, near_z = 0.1f, far_z = 2000;
    QMatrix4x4 view() const { return xf.inverted(); }
    QMatrix4x4 proj(float aspect) const;
    // The ray through a screen point of a viewport of the given size: origin and unit direction.
    std::pair<QVector3D, QVector3D> ray(QPointF screen, QSize viewport) const;
    void look_at(const QVector3D& eye, const QVector3D& target, const QVector3D& up = {0, 1, 0});
};

struct World {
    Node root;
    Environment env;
    std::vector<Light> lights;
    double time = 0;
    // Moves the clock and the particles on.
    void advance(double dt);
};

// One picture of a world: its camera, its size and detail, drawn into a framebuffer of its own
// and only while shown.
struct View {
    World* world = nullptr;
    Camera cam;
    QSize size{640, 480};
    int msaa = 0;          // 0, 2 or 4 samples
    int shadow_splits = 4; // at most, further capped by the sun's own
    float shadow_max = 1e9f;
    bool shown = true;
    // The share drawn of a tall batch (12 or more instances of a mesh 3 m or taller, without
    // custom data, not folk).
    float tall_thin = 1.0f;
    bool blend_splits = true;
    // What the last draw cost.
    int draw_calls = 0, shadow_draws = 0;
    // Sets antialiasing, shadows and thinning by the graphics detail 0, 1 or 2.
    void ease_by_detail(int detail);
};

} // namespace zz::gl
