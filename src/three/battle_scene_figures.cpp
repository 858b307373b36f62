// The battle's figures: each man's figure in the pool of his side and unit by how far he is from
// the camera, each side's banners, the rings under picked men and the climbers' ladders.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include <QMatrix4x4>

#include "three/battle_scene.h"
#include "three/figures.h"
#include "three/geo.h"
#include "three/mats.h"
#include "three/town.h"

namespace zz {

namespace {

constexpr double PI = std::numbers::pi;

const QVector4D STAND(-1, -1, 0, 0);

// A transform turned by heading h about the vertical and placed at p, tilted about its own x axis
// by `tilt` and scaled across by sx.
gl::Xf34 yaw_xf(double h, QVector3D p, double sx = 1.0, double tilt = 0.0) {
    if (tilt == 0.0) {
        // Written out: a turn about the vertical is four numbers, and this runs for every figure
        // in every frame.
        const float c = float(std::cos(h)), s = float(std::sin(h)), k = float(sx);
        gl::Xf34 r;
        r.m = {c * k, 0, s * k, p.x(), 0, 1, 0, p.y(), -s * k, 0, c * k, p.z()};
        return r;
    }
    QMatrix4x4 t;
    t.translate(p);
    t.rotate(float(h * 180.0 / PI), 0, 1, 0);
    if (tilt != 0.0) t.rotate(float(tilt * 180.0 / PI), 1, 0, 0);
    if (sx != 1.0) t.scale(float(sx), 1.0f, float(sx));
    return gl::Xf34::from(t);
}

} // namespace

void BattleFigures::build(gl::Node& root, const BattlePlane& pl) {
    // Ladders and rings, resized as their counts change.
    Geo g;
    const float L = float(pl.walk_h + 1.6);
    for (float x : {-0.32f, 0.32f})
        g.box("wood_d", {x, 0, 0}, {0.09f, L, 0.09f});
    for (float y = 0.35f; y < L - 0.2f; y += 0.38f)
        g.box("wood", {0, y, 0}, {0.64f, 0.05f, 0.06f});
    ladder_mm_ = std::make_shared<gl::MultiMesh>();
    ladder_mm_->mesh = g.commit({{"wood_d", Mats::get_mat("wood_d")}, {"wood", Mats::get_mat("wood")}});
    auto* ln = root.add("ladders");
    ln->multi = ladder_mm_;
    ln->moves = true;
    ln->aabb = std::make_pair(QVector3D(-500, -20, -500), QVector3D(500, 100, 500));
    Geo rg;
    rg.cylinder("ring", {0, 0, 0}, 0.6f, 0.6f, 0.03f, 20);
    // Rings glow in their own colour and fade out through it.
    auto ring_mat = std::make_shared<gl::Material>();
    ring_mat->unshaded = true;
    ring_mat->blend = gl::Material::Blend::Alpha;
    ring_mm_ = std::make_shared<gl::MultiMesh>();
    ring_mm_->mesh = rg.commit({{"ring", ring_mat}});
    auto* rn = root.add("rings");
    rn->multi = ring_mm_;
    rn->cast_shadow = false;
    rn->aabb = ln->aabb;
}

void BattleFigures::deploy(gl::Node& root, const std::vector<BattleFigure>& men,
                           const std::array<QColor, 2>& c1, const std::array<QColor, 2>& c2) {
    // One pool per side and unit kind, in the order the figures were made.
    std::map<std::pair<int, std::string>, int> at;
    slot_.clear();
    mounted_.clear();
    for (size_t i = 0; i < men.size(); ++i) {
        const BattleFigure& s = men[i];
        const auto key = std::make_pair(s.side, std::string(s.u));
        auto it = at.find(key);
        if (it == at.end()) {
            Group gr;
            gr.side = s.side;
            gr.u = key.second;
            gr.tier = s.tier;
            gr.mounted = Figures::flag(Figures::look_of(gr.u), "mounted");
            gr.mm = Figures::make_mm(Figures::unit_mesh(gr.u, s.tier), 0);
            if (!s.engine) {
                gr.mid_mm = Figures::make_mm(Figures::unit_mesh(gr.u, s.tier, 1), 0);
                gr.far_mm = Figures::make_mm(Figures::unit_mesh(gr.u, s.tier, far_coarse()), 0);
            }
            it = at.emplace(key, int(groups_.size())).first;
            groups_.push_back(std::move(gr));
        }
        Group& gr = groups_[size_t(it->second)];
        mounted_.push_back(gr.mounted ? 1 : 0);
        slot_.push_back(int(gr.list.size()));
        gr.list.push_back(int(i));
    }
    const std::pair<QVector3D, QVector3D> box{QVector3D(-400, -20, -400), QVector3D(400, 60, 400)};
    for (Group& gr : groups_) {
        gr.mm->instances.assign(gr.list.size(), gl::Instance{});
        for (auto& in : gr.mm->instances)
            in.custom = STAND;
        auto* n = root.add("figures " + gr.u);
        n->multi = gr.mm;
        n->mat = Figures::unit_material(gr.u, c1[size_t(gr.side)], c2[size_t(gr.side)]);
        n->aabb = box;
        n->moves = true;
        gr.node = n;
        for (auto [mm, node, name] :
             {std::tuple{gr.mid_mm, &gr.mid_node, " mid"}, {gr.far_mm, &gr.far_node, " far"}})
            if (mm) {
                auto* f = root.add("figures " + gr.u + name);
                f->multi = mm;
                f->mat = n->mat;
                f->aabb = box;
                f->moves = true;
                *node = f;
            }
    }
    for (int side = 0; side < 2; ++side) {
        int n = 0;
        for (const BattleFigure& s : men)
            if (s.side == side && s.banner) ++n;
        banner_mm_[size_t(side)] = Figures::make_mm(Figures::banner_mesh(), std::max(1, n));
        auto* nd = root.add("banners");
        banner_node_[size_t(side)] = nd;
        nd->multi = banner_mm_[size_t(side)];
        nd->mat = Figures::material(c1[size_t(side)], c2[size_t(side)], false, false);
        nd->aabb = box;
        nd->moves = true;
    }
}

int BattleFigures::slot(size_t man) const {
    return man < slot_.size() ? slot_[man] : 0;
}

bool BattleFigures::mounted(size_t man) const {
    return man < mounted_.size() && mounted_[man];
}

int BattleFigures::far_coarse() const {
    return detail_ <= 0 ? 3 : 2;
}

void BattleFigures::set_detail(int d) {
    detail_ = std::clamp(d, 0, 2);
    // The lowest detail draws the far figures (a few pixels high) coarser yet.
    for (Group& gr : groups_)
        if (gr.far_mm) {
            const gl::MeshPtr m = Figures::unit_mesh(gr.u, gr.tier, far_coarse());
            if (m != gr.far_mm->mesh) {
                gr.far_mm->mesh = m;
                gr.far_mm->touch();
            }
        }
    for (const Group& gr : groups_)
        for (gl::Node* n : {gr.node, gr.mid_node, gr.far_node})
            if (n) n->cast_shadow = detail_ >= 2;
    for (gl::Node* n : banner_node_)
        if (n) n->cast_shadow = detail_ >= 2;
}

void BattleFigures::update(const std::vector<BattleFigure>& men, double time, const gl::Camera& cam,
                           QSize size) {
    auto& banners = banner_xf_;
    for (auto& l : banners)
        l.clear();
    // Each pool's bounds follow its figures, found in the same pass: a pool is left out of a
    // picture, or of a shadow split, only when none of its figures lies in it.
    constexpr float BIG = 1e30f;
    auto grow = [](std::pair<QVector3D, QVector3D>& bx, const QVector3D& p) {
        bx.first = QVector3D(std::min(bx.first.x(), p.x()), std::min(bx.first.y(), p.y()),
                             std::min(bx.first.z(), p.z()));
        bx.second = QVector3D(std::max(bx.second.x(), p.x()), std::max(bx.second.y(), p.y()),
                              std::max(bx.second.z(), p.z()));
    };
    auto pad = [](std::pair<QVector3D, QVector3D>& bx, float r) {
        if (bx.first.x() > bx.second.x()) bx = {QVector3D(0, -100, 0), QVector3D(0, -100, 0)};
        bx.first -= QVector3D(r, r, r);
        bx.second += QVector3D(r, r, r);
    };
    std::array<std::pair<QVector3D, QVector3D>, 2> banner_box;
    for (auto& bx : banner_box)
        bx = {QVector3D(BIG, BIG, BIG), QVector3D(-BIG, -BIG, -BIG)};
    // What the camera sees, a little wider all round so that a camera moved before the picture
    // is drawn finds its figures there; while figures cast shadows every one is kept, as one
    // outside the picture may throw his shadow into it.
    const QSize vs = size.isEmpty() ? QSize(1280, 720) : size;
    const float aspect = float(vs.width()) / float(vs.height());
    gl::Camera wide = cam;
    wide.fov_deg = std::min(170.0f, cam.fov_deg * 1.3f);
    const QMatrix4x4 wide_proj = wide.proj(aspect * 1.15f), cull = wide_proj * cam.view();
    const float spread = 1.0f + std::max(wide_proj(0, 0), wide_proj(1, 1));
    const bool all_kept = detail_ >= 2;
    const QVector3D eye = cam.xf.map(QVector3D(0, 0, 0));
    // Beyond these the figure of a man is fewer than COARSE_PX or FAR_PX pixels high.
    const float tan_half = float(std::tan(cam.fov_deg * PI / 360.0));
    const float mid_d = float(2.0 * 0.5 * vs.height() / (tan_half * COARSE_PX)),
                far_d = float(2.0 * 0.5 * vs.height() / (tan_half * FAR_PX));
    // A ball of radius r about p: its clip-space spread is at most r times the projection's scale.
    auto in_view = [&](const QVector3D& p, float r) {
        if (all_kept) return true;
        const QVector4D c = cull.map(QVector4D(p, 1.0f));
        const float lim = c.w() + r * spread;
        return c.w() > -r && std::abs(c.x()) <= lim && std::abs(c.y()) <= lim;
    };
    for (Group& gr : groups_) {
        const std::array<gl::MultiPtr*, 3> pools{&gr.mm, &gr.mid_mm, &gr.far_mm};
        const std::array<gl::Node*, 3> nodes{gr.node, gr.mid_node, gr.far_node};
        std::array<std::pair<QVector3D, QVector3D>, 3> bx;
        for (size_t l = 0; l < 3; ++l) {
            bx[l] = {QVector3D(BIG, BIG, BIG), QVector3D(-BIG, -BIG, -BIG)};
            if (*pools[l]) (*pools[l])->instances.clear();
        }
        for (size_t k = 0; k < gr.list.size(); ++k) {
            const BattleFigure& s = men[size_t(gr.list[k])];
            QVector3D p = s.foot;
            if (s.cheers)
                p.setY(p.y() +
                       float(std::abs(std::sin(5.5 * time + 1.3 * s.id)) * (gr.mounted ? 0.08 : 0.24)));
            if (s.banner && s.standing) {
                banners[size_t(s.side)].push_back(
                    yaw_xf(s.yaw, p + QVector3D(0, gr.mounted ? 0.8f : 0.0f, 0)));
                grow(banner_box[size_t(s.side)], p);
            }
            if (s.gone || !in_view(p, s.engine ? 9.0f : 4.0f)) continue;
            const float d = (p - eye).length();
            const size_t l = !gr.far_mm ? 0 : d > far_d ? 2 : d > mid_d ? 1 : 0;
            gl::Instance in;
            in.xf = yaw_xf(s.yaw, p);
            // The figure's place in his group, which picks his looks and the way he falls.
            in.color = QVector4D(1, 1, 1, 2.0f + float(k));
            const float c0 = (s.moving && s.standing) ? float(s.walk) : float(-1.0 - s.reload);
            const float c2 = s.dead ? float(s.fall) : float(-s.hit);
            const float c3 = s.climbing ? 2.0f : float(s.draw);
            in.custom = QVector4D(c0, float(s.atk), c2, c3);
            (*pools[l])->instances.push_back(in);
            grow(bx[l], p);
        }
        for (size_t l = 0; l < 3; ++l) {
            if (!*pools[l]) continue;
            (*pools[l])->touch();
            // A figure reaches 3.2 m up on his horse and his pike leans out.
            pad(bx[l], 4.0f);
            if (nodes[l]) nodes[l]->aabb = bx[l];
        }
    }
    for (int side = 0; side < 2; ++side)
        if (banner_node_[size_t(side)]) {
            pad(banner_box[size_t(side)], 6.0f);
            banner_node_[size_t(side)]->aabb = banner_box[size_t(side)];
        }
    for (int side = 0; side < 2; ++side) {
        auto& mm = banner_mm_[size_t(side)];
        if (!mm) continue;
        for (size_t k = 0; k < mm->instances.size(); ++k) {
            gl::Instance& in = mm->instances[k];
            if (k < banners[size_t(side)].size()) {
                in.xf = banners[size_t(side)][k];
            } else {
                QMatrix4x4 t;
                t.translate(0, -60, 0);
                in.xf = gl::Xf34::from(t);
            }
            in.custom = STAND;
        }
        mm->touch();
    }
}

void BattleFigures::marks(const std::vector<BattleFigure>& men, const std::vector<int>& picked,
                          const std::vector<BattleEffect>& effects, const BattlePlane& pl) {
    std::vector<gl::Instance> rings;
    for (int m : picked) {
        if (m < 0 || m >= int(men.size())) continue;
        const BattleFigure& s = men[size_t(m)];
        if (!s.standing) continue;
        const double sc = s.cls == "cav" ? 1.7 : s.cls == "siege" ? 2.4 : 1.0;
        gl::Instance in;
        in.xf = yaw_xf(0, s.foot + QVector3D(0, 0.06f, 0), sc);
        in.color = QVector4D(1.0f, 0.86f, 0.3f, 0.9f);
        rings.push_back(in);
    }
    for (const BattleEffect& e : effects) {
        if (e.k != "ring") continue;
        const double f = std::clamp(e.t / std::max(e.d, 1e-3), 0.0, 1.0);
        gl::Instance in;
        in.xf = yaw_xf(0, pl.to3(e.p, 0.08), 1.5 + 4 * f);
        in.color = QVector4D(float(e.c.r), float(e.c.g), float(e.c.b), float(1 - f));
        rings.push_back(in);
    }
    if (ring_mm_) {
        ring_mm_->instances = std::move(rings);
        ring_mm_->touch();
    }
    if (ladder_mm_) {
        std::vector<gl::Instance> lads;
        const double lean = std::atan2(1.5, pl.walk_h + 1.0);
        for (const BattleFigure& s : men) {
            if (!s.climbing || s.climb_cell < 0) continue;
            const QVector3D foot = s.ladder;
            const QVector3D v = TownBuilder::cell_pos(s.climb_cell) - foot;
            gl::Instance in;
            in.xf = yaw_xf(std::atan2(-v.x(), -v.z()), foot, 1.0, -lean);
            lads.push_back(in);
        }
        if (lads.size() != ladder_mm_->instances.size() || !lads.empty()) {
            ladder_mm_->instances = std::move(lads);
            ladder_mm_->touch();
        }
    }
}

} // namespace zz
