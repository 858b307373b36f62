/*
 * Fills a world with posed figures for looking over and can render it to an image without a
 * window. The build step sets up the surroundings and camera, then queues figures in a local
 * batcher, which groups those sharing a mesh and a material. Only at its end are the batches
 * turned into scene nodes and the totals stored. The static shoot routine runs the whole path on a
 * fresh scene: check the renderer, build, choose the camera, render, then read back the pixels.
 */
#include "three/figures_demo.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "core/defs.h"
#include "three/figures.h"
#include "three/geo.h"
#include "three/gl/renderer.h"
#include "three/stage.h"

namespace zz {

const QColor FiguresDemo::A1 = QColor("#a3201c"), FiguresDemo::A2 = QColor("#e8c23a"),
             FiguresDemo::B1 = QColor("#1f4e9c"), FiguresDemo::B2 = QColor("#f1efe6");

namespace {

// Figures share a batch only when they come with the very same mesh and material objects, since
// the key is a pair of raw pointers. The map finds a batch quickly; the vector keeps the order in
// which batches first appeared, so node order does not hang on pointer addresses.
struct Batches {
    std::map<std::pair<gl::Mesh*, gl::Material*>, std::pair<gl::MultiPtr, gl::MatPtr>> by;
    std::vector<std::pair<gl::Mesh*, gl::Material*>> order;
    int count = 0;

    void add(const gl::MeshPtr& mesh, const gl::MatPtr& mat, QVector3D pos, float yaw, QVector4D custom,
             float scale = 1.0f) {
        const auto key = std::make_pair(mesh.get(), mat.get());
        auto it = by.find(key);
        if (it == by.end()) {
            it = by.emplace(key, std::make_pair(Figures::make_mm(mesh, 0), mat)).first;
            order.push_back(key);
        }
        // Qt multiplies on the right, so a vertex is scaled first, then turned, then moved;
        // another order would swing the figure about the world's origin. Yaw comes in radians and
        // Qt wants degrees: 0.35 becomes about 20.
        QMatrix4x4 t;
        t.translate(pos);
        t.rotate(yaw * 57.2957795f, 0, 1, 0);
        t.scale(scale);
        gl::Instance in;
        in.xf = gl::Xf34::from(t);
        in.custom = custom;
        it->second.first->instances.push_back(in);
        ++count;
    }
    // Makes one node per batch, in first-seen order. The order list is not emptied, so a second
    // call would go through the same batches again.
    void commit(gl::World& w) {
        for (const auto& k : order) {
            auto* n = w.root.add("figures");
            n->multi = by[k].first;
            n->mat = by[k].second;
        }
    }
};

// In the scenes below, x is the walking phase, y the blow, z the fall and w the draw or climb.
// Here -1 in x and y means neither walking nor striking.
const QVector4D STAND(-1, -1, 0, 0);

} // namespace

// Adds to the world without emptying it, so call it once on a new object. Any view other than
// "units" gives the action scene, where page has no effect.
void FiguresDemo::build(const std::string& view, int page, double t) {
    Stage::environment(world);
    Stage::ground(world, 400);
    Batches b;
    const float ft = float(t);
    auto unit = [&](const std::string& u, int tier, bool a, QVector3D p, float yaw, QVector4D c) {
        b.add(Figures::unit_mesh(u, tier), Figures::unit_material(u, a ? A1 : B1, a ? A2 : B2), p, yaw, c);
    };
    cam.fov_deg = 40;
    cam.far_z = 2000;
    if (view == "units") {
        std::vector<std::string> kinds;
        // Engines are dropped before paging, so the page offsets count only the kinds that remain.
        for (std::string_view u : Defs::UNIT_ORDER)
            if (!Figures::has(Figures::look_of(std::string(u)), "engine")) kinds.emplace_back(u);
        // An out-of-range page is pulled to the nearest of 0 to 2, so first is 0, 10 or 20. The
        // loop also stops at the end of the list, so a short last page just shows fewer figures.
        const int per = 10, first = std::clamp(page, 0, 2) * per;
        const int tiers[3] = {1, 7, 15};
        for (int k = first; k < std::min<int>(first + per, int(kinds.size())); ++k) {
            const float x = (float(k - first) - 4.5f) * 1.7f;
            for (int r = 0; r < 3; ++r) {
                const std::string& u = kinds[size_t(k)];
                const int st = Figures::style_of(Figures::look_of(u));
                // Style 3 is the bows, which are shown partly drawn at 0.6; the rest stand idle.
                const QVector4D c(-1, -1, 0, st == 3 ? 0.6f : 0.0f);
                unit(u, tiers[r], r != 1, {x, 0, -2.8f * float(r)}, 0.35f, c);
            }
        }
        cam.look_at({0, 6.5f, 13.5f}, {0, 0.9f, -3.0f});
    } else {
        // Front row: the weapon styles at their blows, the bows at full draw, a walking file.
        struct A {
            const char* u;
            QVector4D c;
        };
        const A front[] = {{"spearman", {-1, 0.5f, 0, 0}},   {"man_at_arms", {-1, 0.5f, 0, 0}},
                           {"swordsman", {-1, 0.33f, 0, 0}}, {"archer", {-1, -1, 0, 1.0f}},
                           {"longbow", {-1, -1, 0, 0.6f}},   {"crossbow", {-1, -1, 0, 1.0f}},
                           {"arbalest", {-1.6f, -1, 0, 0}},  {"billman", {-1, 0.3f, 0, 0}},
                           {"highlander", {-1, 0.5f, 0, 0}}, {"kern", {-1, 0.33f, 0, 0}},
                           {"huscarl", {-1, 0.5f, 0, 0}},    {"halberdier", {-1, 0.45f, 0, 0}}};
        int i = 0;
        for (const A& a : front) {
            // The comparison counts as 0 or 1, so every third figure is tier 8 and the others tier
            // 1. Twelve figures spaced 1.5 apart run from x -8.25 to 8.25.
            unit(a.u, 1 + 7 * (i % 3 == 2), i % 2 == 0, {(float(i) - 5.5f) * 1.5f, 0, 4.0f}, 0.5f, a.c);
            ++i;
        }
        // Each pikeman is a fifth of a cycle behind or ahead of his neighbour: at time 0 the
        // phases are 0, 0.2, 0.4, 0.6 and 0.8, so no two are in step.
        for (int k = 0; k < 5; ++k)
            unit("pikeman", 4, k % 2 == 1, {-9.5f + 1.1f * float(k), 0, 1.2f + 0.2f * float(k % 2)}, 1.2f,
                 QVector4D(std::fmod(ft * 1.2f + 0.2f * float(k), 1.0f), -1, 0, 0));
        // Riders: walking, couched at the charge, drawing.
        unit("knight", 15, true, {-1.5f, 0, 1.0f}, 0.6f, {std::fmod(ft, 1.0f), 0.5f, 0, 0});
        unit("templar", 1, false, {1.5f, 0, 1.0f}, 0.4f, {0.25f, -1, 0, 0});
        unit("sergeant", 7, true, {4.5f, 0, 1.0f}, 0.4f, STAND);
        unit("horse_archer", 1, false, {7.5f, 0, 1.0f}, 0.9f, {-1, -1, 0, 1.0f});
        unit("hobelar", 12, true, {10.5f, 0, 1.0f}, 0.4f, {0.6f, 0.5f, 0, 0});
        // Climbing two ladders against a timber face.
        Geo g;
        auto wood = std::make_shared<gl::Material>();
        wood->albedo = gl::linear(QColor("#6b4a2a"));
        for (float lx : {12.0f, 13.5f}) {
            for (float sx : {-0.25f, 0.25f})
                g.box("w", {lx + sx, 2.0f, -4.6f}, {0.06f, 4.0f, 0.06f});
            // Twelve rungs rise from 0.3 to 3.93, just under the uprights' height of 4.
            for (int r = 0; r < 12; ++r)
                g.box("w", {lx, 0.3f + 0.33f * float(r), -4.6f}, {0.5f, 0.04f, 0.04f});
        }
        g.box("w", {12.75f, 2.0f, -5.1f}, {3.0f, 4.0f, 0.4f});
        world.root.add("ladders")->mesh = g.commit({{"w", wood}});
        // A yaw of half a turn points the climbers at the wall behind the ladders, and 2.0 in w
        // selects the climb. Only the second one is given a moving phase.
        unit("spearman", 1, true, {12.0f, 1.1f, -4.3f}, 3.14159f, {-1, -1, 0, 2.0f});
        unit("man_at_arms", 7, false, {13.5f, 0.4f, -4.3f}, 3.14159f, {std::fmod(ft, 1.0f), -1, 0, 2.0f});
        // The fallen: four levies as instances 0 to 3 (forward, back, back, back) at stages of the
        // fall, and a flinching swordsman.
        const float fa[4] = {0.4f, 0.7f, 1.0f, 1.0f};
        for (int k = 0; k < 4; ++k)
            unit("levy", 1, k % 2 == 0, {-1.5f + 1.8f * float(k), 0, -1.5f}, 0.2f, {-1, -1, fa[k], 0});
        // The sign of z tells the two apart: negative for the flinch, positive for the fall.
        unit("swordsman", 1, false, {6.0f, 0, -1.5f}, 0.3f, {-1, -1, -0.8f, 0});
        unit("knight", 1, false, {9.0f, 0, -1.8f}, 0.3f, {-1, -1, 1.0f, 0});
        // Townsfolk at work and walking, horses of every coat, a cow and banners.
        for (int v = 0; v < 12; ++v) {
            const QVector4D c(v % 3 == 0 ? std::fmod(ft + 0.1f * float(v), 1.0f) : -1.0f,
                              v % 3 == 1 ? 0.3f : -1.0f, 0, 0);
            b.add(Figures::folk_mesh(v), Figures::folk_material(v, v % 2 ? A1 : B1, v % 2 ? A2 : B2),
                  {-11.0f + 1.2f * float(v), 0, -5.0f}, 0.3f, c, Figures::folk_scale(v));
        }
        const char* coats[5] = {"bay", "grey", "black", "white", "brown"};
        for (int k = 0; k < 5; ++k)
            b.add(Figures::horse_mesh(coats[k]), Figures::material(A1, A2, false, false),
                  {-9.0f + 2.0f * float(k), 0, -8.0f}, 1.3f, k == 2 ? QVector4D(0.3f, -1, 0, 0) : STAND);
        b.add(Figures::cow_mesh(), Figures::material(A1, A2, false, false), {2.5f, 0, -8.0f}, 1.0f, STAND);
        // A horse as a stable shows it: a single mesh, outside any batch.
        auto* stable = world.root.add("stable horse");
        stable->mesh = Figures::horse_mesh("bay");
        stable->mat = Figures::material(B1, B2, false, false);
        stable->xf.translate(-11.0f, 0, -8.0f);
        stable->xf.rotate(75.0f, 0, 1, 0);
        b.add(Figures::banner_mesh(), Figures::material(A1, A2, false, false), {5.5f, 0, -7.5f}, 0.4f, STAND);
        b.add(Figures::banner_mesh(), Figures::material(B1, B2, false, false), {8.0f, 0, -7.5f}, 0.4f, STAND);
        // The four engines, of both houses, at work.
        unit("ram", 7, true, {-9.0f, 0, -13.0f}, 0.5f, {-1, 0.5f, 0, 0});
        unit("mangonel", 13, false, {-3.0f, 0, -13.0f}, 0.4f, {-1, 0.28f, 0, 0});
        unit("trebuchet", 10, true, {4.0f, 0, -15.0f}, 0.6f, {-1.5f, -1, 0, 0});
        unit("ballista", 4, false, {10.0f, 0, -13.0f}, 0.3f, STAND);
        cam.look_at({0, 9.0f, 19.0f}, {0, 1.3f, -4.0f});
    }
    // Must follow the last add. The figure total counts batched instances only, so the stable
    // horse and the ladders are not in it.
    b.commit(world);
    figures = b.count;
    batches = int(b.order.size());
    world.time = t;
}

QImage FiguresDemo::shoot(const std::string& view, int page, QSize size, double t, std::string* why,
                          const std::string& cam) {
    auto r = gl::Renderer::offscreen();
    if (!r->ok()) {
        if (why) *why = "no OpenGL 3.3";
        return {};
    }
    FiguresDemo d;
    d.build(view, page, t);
    gl::View v;
    v.world = &d.world;
    v.cam = d.cam;
    float c[6];
    // The camera text counts only if all six numbers parse; otherwise the view's own camera stays,
    // and the partly filled array is never read.
    if (!cam.empty() &&
        std::sscanf(cam.c_str(), "%f,%f,%f,%f,%f,%f", c, c + 1, c + 2, c + 3, c + 4, c + 5) == 6)
        v.cam.look_at({c[0], c[1], c[2]}, {c[3], c[4], c[5]});
    v.size = size;
    v.ease_by_detail(2);
    r->render(v);
    // Put together after the render, so that the draw count belongs to this frame.
    if (why)
        *why = "figures " + std::to_string(d.figures) + " in " + std::to_string(d.batches) +
               " batches, draws " + std::to_string(v.draw_calls);
    return r->read(v);
}

} // namespace zz
