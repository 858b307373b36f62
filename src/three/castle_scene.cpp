// The castle defences editor's scene: ground, woods, the build zone's marks, the castle, the posted
// men and the cursor, all from plain data.
#include "three/castle_scene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "battle/castle_grid.h"
#include "core/defs_units.h"
#include "core/rng.h"
#include "three/figures.h"
#include "three/geo.h"
#include "three/ground.h"
#include "three/stage.h"

namespace zz {

namespace {

// Sets up the editor's world once and then redraws only the parts that a change of layout touches.
// stage clears the world, builds the surroundings and hands back the ground, the plots and empty
// nodes for the castle and troops, along with a hidden cursor. castle turns a layout into the grid
// that castle_mesh, paint_ground and troop_spots all read, so they agree on what stands where. The
// spots go on to troops, which makes the figures, and show_cursor moves and tints the marker made
// by stage.
constexpr double PI = std::numbers::pi;

gl::MatPtr flat_mat(const QColor& c, float alpha, bool no_depth = false) {
    auto m = std::make_shared<gl::Material>();
    m->unshaded = true;
    m->blend = gl::Material::Blend::Alpha;
    m->double_sided = true;
    m->albedo = gl::linear(c);
    // Set after the colour, since the assignment above replaces all four parts.
    m->albedo.setW(alpha);
    m->no_depth_test = no_depth;
    return m;
}

std::vector<std::pair<std::string, Mats::GroundValue>> road_params(GroundMap* m) {
    const auto& roads = CastleScene::roads();
    std::vector<QVector4D> padded;
    // The list is filled up to ten entries with zeros, and road_count says how many are real. That
    // count is written by hand and has to match roads().
    for (std::size_t k = 0; k < 10; ++k)
        padded.push_back(k < roads.size() ? QVector4D(float(roads[k][0]), float(roads[k][1]),
                                                      float(roads[k][2]), float(roads[k][3]))
                                          : QVector4D());
    return {{"roads", gl::Param(padded)},
            {"road_count", gl::Param(2)},
            {"road_w", gl::Param(4.0f)},
            {"trample", gl::Param(0.1f)},
            {"gmap", m}};
}

std::vector<Ground::Plot> ground_plots(const std::vector<TownModel::PlotRec>& plots) {
    std::vector<Ground::Plot> gp;
    for (const auto& p : plots)
        gp.push_back({p.pos, p.yaw, p.b, p.l});
    return gp;
}

} // namespace

// Both the ground's shader values and the clearing of the dressing read this list, so the roads
// drawn and the strips kept bare agree. It is built once, and the reference stays good for the
// whole run.
const std::vector<std::array<double, 4>>& CastleScene::roads() {
    static const std::vector<std::array<double, 4>> r{{0, -19, 0, 160}, {-96, -50, 96, -50}};
    return r;
}

CastleScene::Nodes CastleScene::stage(gl::World& w, const std::optional<TownState>& s, const std::string& sid,
                                      const std::vector<std::string>& tags,
                                      const std::function<void(gl::Node&)>& thin) {
    Nodes out;
    // This destroys all earlier nodes, so pointers from a previous Nodes must not be used after a
    // new call.
    w.root.children.clear();
    const std::uint32_t seed = TownBuilder::seed_of(sid);
    {
        // Stage::ground fills a whole world, so it is given a throwaway one and only its first
        // node is moved over. The scattered surroundings below are gathered the same way, to bring
        // them under one parent.
        gl::World tmp;
        Stage::ground(tmp, 900, road_params(nullptr));
        out.ground = w.root.add(std::move(tmp.root.children.front()));
    }
    TownOpts o;
    o.castle = true;
    o.no_walls = true;
    // Without a saved town an empty model stands in, so the steps below need no separate path.
    TownModel m = s ? TownBuilder::build(*s, sid, "siege", o) : TownBuilder::empty_model();
    out.plots = m.plots;
    gl::Node* town = w.root.add("Town");
    if (m.root) town->add(std::move(m.root));
    for (const auto& f : m.fx)
        if (f.kind == "smoke") Stage::smoke(town, f.pos, 8);

    gl::World tmp;
    Stage::scatter(
        tmp, QRectF(-260, -200, 520, 380), 300, 40,
        [](const QVector3D& p) { return std::abs(p.x()) < 112 && p.z() > -120 && p.z() < 72; }, seed + 3);
    gl::Node* env = w.root.add("Surroundings");
    for (auto& c : tmp.root.children)
        env->add(std::move(c));
    // Runs before the dressing is added, so the caller's thinning sees only the scattered
    // surroundings.
    if (thin) thin(*env);

    // Dressing over a map of the scene without a castle.
    GroundMap bare = Ground::castle_map(nullptr, 0);
    Ground::paint_plots(bare, ground_plots(out.plots));
    Ground::clear_roads(bare, roads(), 4.0);
    Ground::DressOpts d;
    d.seed = int(seed + 3);
    d.gmap = &bare;
    d.cell = 1.9;
    d.look = Ground::region_look(tags);
    // Keeps plants out of the water with a margin of 1.5, and out of the build zone, which spans x
    // -65 to 65 and z -37.5 to 17.5, with a margin of 2 to 4.5.
    d.keep_out = [w = m.water](const QVector3D& p) {
        if (w && w->adjusted(-1.5, -1.5, 1.5, 1.5).contains(p.x(), p.z())) return true;
        return std::abs(p.x()) < 67.5 && p.z() > -42 && p.z() < 19.5;
    };
    Ground::dress(env, QRectF(-112, -92, 224, 164), d);

    // The build zone's lines, its border and the arrows of the enemy's coming.
    gl::Surface lines;
    lines.prim = gl::Surface::Prim::Lines;
    const auto seg = [&](QVector3D a, QVector3D b) {
        for (const QVector3D& v : {a, b}) {
            lines.pos.insert(lines.pos.end(), {v.x(), v.y(), v.z()});
            lines.nrm.insert(lines.nrm.end(), {0, 1, 0});
        }
    };
    // Lines stand 2.5 apart, from x = 4 * 2.5 - 75 = -65 to 56 * 2.5 - 75 = 65. With the 23 cross
    // lines from z -37.5 to 17.5 they mark 52 by 22 cells.
    for (int c = 4; c <= 56; ++c)
        seg({c * 2.5f - 75, 0.05f, -37.5f}, {c * 2.5f - 75, 0.05f, 17.5f});
    for (int r = 0; r <= 22; ++r)
        seg({-65, 0.05f, r * 2.5f - 37.5f}, {65, 0.05f, r * 2.5f - 37.5f});
    lines.mat = flat_mat(Qt::white, 0.16f);
    auto lm = std::make_shared<gl::Mesh>();
    lm->surfaces.push_back(std::move(lines));
    gl::Node* grid = w.root.add("Grid");
    grid->mesh = lm;
    grid->cast_shadow = false;

    Geo b;
    // The border runs along the front and both sides; the back edge at z -37.5 has only the thin
    // grid line.
    b.box("line", {0, 0.03f, 17.5f}, {130, 0.06f, 0.35f});
    b.box("line", {-65, 0.03f, -10}, {0.35f, 0.06f, 55});
    b.box("line", {65, 0.03f, -10}, {0.35f, 0.06f, 55});
    // Five arrows point at the castle, towards -Z: a shaft from z 34 to 28 and, as its head, a
    // square turned by 45 degrees at its near end.
    for (float x : {-48.0f, -24.0f, 0.0f, 24.0f, 48.0f}) {
        b.box("foe", {x, 0.04f, 31}, {1.0f, 0.05f, 6.0f});
        b.box_rot("foe", {x, 0.04f, 27.4f}, {2.6f, 0.05f, 2.6f}, float(PI / 4));
    }
    gl::Node* marks = w.root.add("Marks");
    marks->mesh = b.commit({{"line", flat_mat(Qt::white, 0.75f)},
                            {"foe", flat_mat(QColor::fromRgbF(0.75f, 0.12f, 0.08f), 0.7f)}});
    marks->cast_shadow = false;

    out.castle = w.root.add("Castle");
    out.troops = w.root.add("Troops");
    Geo cg;
    // A little smaller than the 2.5 cell, so the grid lines stay visible round it. Its material
    // skips the depth test, so walls do not hide it.
    cg.box("c", {0, 0, 0}, {2.35f, 0.04f, 2.35f});
    out.cursor = w.root.add("Cursor");
    out.cursor->mesh = cg.commit({{"c", flat_mat(QColor::fromRgbF(1.0f, 0.86f, 0.35f), 0.6f, true)}});
    out.cursor->cast_shadow = false;
    out.cursor->visible = false;
    return out;
}

// Both the setup and the damage take their seeds from sid, so the same layout, walls and damage
// give the same castle each time the editor rebuilds it.
SiegeCastle CastleScene::castle(const CastleLayout& lay, int walls, double dmg, const std::string& sid) {
    SiegeCastle cas;
    Rng rng(TownBuilder::seed_of(sid));
    cas.setup(lay, walls, rng, false);
    cas.apply_damage(dmg, SiegeCastle::seed_for(sid), false);
    return cas;
}

gl::MeshPtr CastleScene::castle_mesh(const SiegeCastle& cas, const QColor& c1, const QColor& c2) {
    Geo geo;
    TownBuilder::castle_mesh(geo, cas, true);
    return TownBuilder::commit(geo, c1, c2);
}

void CastleScene::paint_ground(GroundMap& gmap, gl::Node* ground, const SiegeCastle& cas, int walls,
                               const std::vector<TownModel::PlotRec>& plots,
                               const std::vector<std::string>& tags) {
    Ground::CastleGrid grid;
    grid.kind.assign(cas.kind.begin(), cas.kind.end());
    // The caller's map is replaced whole, so paint from an earlier layout does not linger.
    gmap = Ground::castle_map(&grid, walls);
    Ground::paint_plots(gmap, ground_plots(plots), {}, walls >= 2);
    // The values carry the address of gmap, which is why it is fully painted before the material
    // is made from them.
    auto params = road_params(&gmap);
    for (auto& kv : Ground::shader_part(Ground::region_look(tags)))
        params.push_back(kv);
    // Without a ground mesh the map is still painted, and only the material is left alone.
    if (ground && ground->mesh) {
        const gl::MatPtr m = Mats::ground_mat(params);
        for (gl::Surface& s : ground->mesh->surfaces)
            s.mat = m;
        ground->mesh->touch();
    }
}

CastleScene::Spots CastleScene::troop_spots(const SiegeCastle& cas, const std::vector<CastleGroup>& groups,
                                            int per, int walls) {
    Spots out;
    // per is the number of men one figure stands for; at least 1, as it is divided by below.
    per = std::max(1, per);
    // Shared by all unit kinds, so that a second kind on the same cell takes the next free spots
    // instead of standing inside the first.
    std::map<int, int> used; // figures standing on each cell
    for (std::string_view u : Defs::UNIT_ORDER) {
        int total = 0, made = 0;
        std::vector<QVector3D> spots;
        for (const auto& gr : groups) {
            if (gr.u != u) continue;
            total += gr.n;
            // Rounds the running total rather than each group, so small groups are not all lost.
            // With per 10 and three groups of 4 the totals 4, 8 and 12 give 0, 1 and 1: one
            // figure, standing in the second group's cell.
            const int want = int(std::lround(double(total) / per));
            const int cell = std::clamp(gr.i, 0, Zizuze::N - 1);
            for (; made < want; ++made) {
                const int k = cas.kind[std::size_t(cell)];
                const int c = cell % Zizuze::COLS;
                const auto kind_at = [&](int cc) {
                    // A neighbour beyond either end of the row counts as empty; otherwise the
                    // index would run over into the next row.
                    return cc < 0 || cc >= Zizuze::COLS ? 0 : int(cas.kind[std::size_t(cell - c + cc)]);
                };
                const bool along = Zizuze::wall_like(kind_at(c - 1)) || Zizuze::wall_like(kind_at(c + 1));
                const Point off = Zizuze::spot(used[gr.i]++, k, along);
                QVector3D p = TownBuilder::cell_pos(gr.i) +
                              QVector3D(float(off[0] * 0.0625), 0, float(off[1] * 0.0625));
                // Men on a wall or the like are raised to its standing height; the others keep the
                // height of the cell.
                if (Zizuze::wall_like(k)) p.setY(TownBuilder::stand_h(walls, k));
                spots.push_back(p);
            }
        }
        // A kind too few to earn a figure gets no entry, so troops makes no empty node for it.
        if (!spots.empty()) out.emplace_back(std::string(u), std::move(spots));
    }
    return out;
}

// Replaces all figures under the node, with one instanced node for each kind. The result counts
// figures, not the men they stand for.
int CastleScene::troops(gl::Node& node, const Spots& spots,
                        const std::function<int(const std::string&)>& tier, const QColor& c1,
                        const QColor& c2) {
    node.children.clear();
    int figures = 0;
    for (const auto& [kind, at] : spots) {
        gl::Node* n = node.add("Troops " + kind);
        auto mm = Figures::make_mm(Figures::unit_mesh(kind, tier(kind)), 0);
        n->mat = Figures::unit_material(kind, c1, c2);
        for (const QVector3D& p : at) {
            gl::Instance in;
            QMatrix4x4 m;
            m.translate(p);
            in.xf = gl::Xf34::from(m);
            in.custom = QVector4D(-1, -1, 0, 0);
            mm->instances.push_back(in);
        }
        n->multi = mm;
        n->folk = true;
        figures += int(at.size());
    }
    return figures;
}

void CastleScene::show_cursor(gl::Node& cursor, int cell, int kind, int walls, bool ok) {
    // A post is shown at the height of a gate.
    if (kind == Zizuze::POST) kind = Zizuze::GATE;
    QVector3D p = TownBuilder::cell_pos(cell);
    p.setY((Zizuze::wall_like(kind) ? TownBuilder::stand_h(walls, kind) : 0.0f) + 0.08f);
    // Reset first because translate adds to the matrix; otherwise the cursor would drift on from
    // its last place.
    cursor.xf.setToIdentity();
    cursor.xf.translate(p);
    cursor.visible = true;
    // A reference, so the tint changes the cursor's own material in place. stage made that
    // material for the cursor alone, and nothing else changes colour with it.
    auto& mat = cursor.mesh->surfaces.front().mat;
    mat->albedo = ok ? gl::linear(QColor::fromRgbF(1.0f, 0.86f, 0.35f))
                     : gl::linear(QColor::fromRgbF(0.9f, 0.2f, 0.15f));
    mat->albedo.setW(ok ? 0.6f : 0.55f);
}

} // namespace zz
