// The settlement model's entry: the two plot layouts, the look of a level, the owner-coloured
// materials, the dispatch of plot builders and the composition of the whole model.
#include "three/town.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/hash.h"
#include "three/ground.h"
#include "three/mats.h"

namespace zz {

namespace {

// The yaw turns a building about its own origin before the move, so pos is where that origin
// lands.
QMatrix4x4 frame(QVector3D pos, float yaw) {
    QMatrix4x4 m;
    m.translate(pos);
    m *= Geo::yaw_xf(yaw);
    return m;
}

// FNV-1a over 64 bits, fed piece by piece.
struct Key {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Each number is fed as a whole long long, so small and large values take the same number of
    // bytes and can't run into their neighbours.
    void num(long long v) { bytes(&v, sizeof v); }
    void text(const std::string& s) {
        // The length goes in first, so that the pairs "ab", "c" and "a", "bc" feed different
        // bytes.
        num(static_cast<long long>(s.size()));
        bytes(s.data(), s.size());
    }
};

} // namespace

// The places come as mirrored left and right pairs. Their number, six, equals the upper limit in
// med_cot_count.
const std::array<QVector3D, 6> TownBuilder::MED_COTS{QVector3D(-3.15f, 0, 3.8f), QVector3D(3.15f, 0, 3.8f),
                                                     QVector3D(-4.05f, 0, 3.8f), QVector3D(4.05f, 0, 3.8f),
                                                     QVector3D(-1.1f, 0, 4.2f),  QVector3D(1.1f, 0, 4.2f)};

// Levels outside 0..5 take the nearest end of the table instead of reading beyond it; wall_t does
// the same.
float TownBuilder::wall_h(int wl) {
    return WALL_H[std::size_t(std::clamp(wl, 0, 5))];
}

float TownBuilder::wall_t(int wl) {
    return WALL_T[std::size_t(std::clamp(wl, 0, 5))];
}

// Three levels share a tier: 1 to 3 give 1, 4 to 6 give 2, 7 to 9 give 3, and from 10 on it stays
// 4. Level 0 or less is tier 0.
int TownBuilder::tier(int l) {
    return l <= 0 ? 0 : std::clamp(1 + (l - 1) / 3, 1, 4);
}

// The place within a tier, 0 to 2: level 4 gives 0, level 6 gives 2. Level 10 and up is handled
// first because the remainder would send level 10 back to 0.
int TownBuilder::step(int l) {
    if (l <= 0) return 0;
    if (l >= 10) return 2;
    return (l - 1) % 3;
}

// Grows by one every second level: level 1 gives 1, 2 and 3 give 2, 4 gives 3, and from 10 on it
// is 6.
int TownBuilder::med_cot_count(int l) {
    return l <= 0 ? 0 : std::clamp(1 + l / 2, 1, 6);
}

std::uint32_t TownBuilder::seed_of(const std::string& sid) {
    return text_hash(sid);
}

// Returns a corrected copy and leaves the original alone. Both look_key and build start from it,
// so states that differ only beyond the limits share a key and a model.
TownState TownState::clamped() const {
    TownState s = *this;
    s.keep = std::clamp(keep, 0, 5);
    s.walls = std::clamp(walls, 0, 5);
    s.towers = std::clamp(towers, 0, 11);
    s.moat = std::clamp(moat, 0, 3);
    s.pits = std::clamp(pits, 0, 3);
    s.oil = std::clamp(oil, 0, 3);
    // NaN would pass through std::clamp unchanged, so a damage value that isn't finite is replaced
    // by 0 first.
    s.dmg = std::isfinite(dmg) ? std::clamp(dmg, 0.0, Settlement::DMG_MAX) : 0.0;
    // Surplus plots are dropped from the end, so the remaining ones keep their indices, which
    // queue entries refer to.
    if (s.slots.size() > std::size_t(TownBuilder::MAX_PLOTS)) s.slots.resize(TownBuilder::MAX_PLOTS);
    for (Plot& p : s.slots)
        p.l = std::clamp(p.l, 0, Settlement::PLOT_LEVEL_MAX);
    return s;
}

// Hashes the state that decides how a model looks. Anything new that build reads has to be fed in
// here too, or two different looks will share a key. The order of the feeds is part of the key.
std::uint64_t TownBuilder::look_key(const TownState& s0, const std::string& sid, bool town,
                                    const TownOpts& o) {
    const TownState s = s0.clamped();
    Key k;
    k.text(sid);
    k.num(town);
    k.num(o.castle);
    k.num(o.no_walls);
    for (const Plot& p : s.slots) {
        k.text(p.b);
        k.num(p.l);
    }
    // Marks the end of the plots. A plot starts with a text length, which is never -1, so a longer
    // plot list can't be taken for the start of the queue.
    k.num(-1);
    for (const auto& q : s.bq) {
        k.text(q.k);
        // The index counts for plot entries only, because build ignores it for the others; feeding
        // it for them would split equal looks.
        k.num(q.k == "slot" ? q.i : 0);
    }
    for (int v : {s.keep, s.walls, s.towers, s.moat, s.pits, s.oil, int(s.rep)})
        k.num(v);
    // Damage is rounded to thousandths: 0.1231 and 0.1234 both feed 123, so tiny changes don't
    // alter the key.
    k.num(std::llround(s.dmg * 1000));
    for (const QColor& c : {s.c1, s.c2})
        k.num(c.rgba());
    return k.h;
}

// Looks at the root's first child only and checks its name. A model without a root, or with a bare
// one as from empty_model, gives null.
gl::MeshPtr TownModel::buildings() const {
    if (!root) return nullptr;
    gl::Node* n = root->children.empty() ? nullptr : root->children.front().get();
    return n && n->name == "Buildings" ? n->mesh : nullptr;
}

// Fills rows from z = 0 forward, 12.5 apart, with four columns for up to 10 plots and six above
// that. For n = 6 and a small keep, row 0 yields x -21 and 21, and row 1 yields -9, 9, -21 and 21.
std::vector<QVector3D> TownBuilder::town_plots(int n, bool big_keep) {
    std::vector<QVector3D> out;
    const std::vector<float> cols =
        n <= 10 ? std::vector<float>{-9, 9, -21, 21} : std::vector<float>{-9, 9, -21, 21, -33, 33};
    for (int r = 0; r < 20 && int(out.size()) < n; ++r)
        for (float x : cols) {
            if (int(out.size()) >= n) break;
            // Leaves the middle columns free beside the keep at the origin: in the first row
            // always, in the second only for a big keep.
            if (std::abs(x) < 10 && (r == 0 || (big_keep && r == 1))) continue;
            out.emplace_back(x, 0.0f, 12.5f * float(r));
        }
    return out;
}

// Rows run away from z0 towards negative z, and each is filled outwards in pairs: x -15 and 15,
// then -27 and 27, up to 87 on both sides.
std::vector<QVector3D> TownBuilder::siege_plots(int n, bool castle) {
    std::vector<QVector3D> out;
    const float z0 = castle ? -52.0f : -17.0f;
    for (int r = 0; r < 10 && int(out.size()) < n; ++r)
        for (int k = 1; k <= 7 && int(out.size()) < n; ++k)
            for (int sgn : {-1, 1}) {
                if (int(out.size()) >= n) break;
                // Without a castle the second row lies at z -29.5, where build puts the keep at
                // -30, so the innermost pair there is left out.
                if (!castle && r == 1 && k == 1) continue;
                out.emplace_back(float(sgn * (3 + 12 * k)), 0.0f, z0 - 12.5f * float(r));
            }
    return out;
}

// The first three names depend on the owner's colours; every other name is a plain lookup in Mats.
// A builder that needs owner colours has to use one of those three.
gl::MatPtr TownBuilder::_mat_for(const std::string& k, const QColor& c1, const QColor& c2) {
    if (k == "team") return Mats::cloth(c1, c2, true);
    if (k == "flag") return Mats::flag(c1, c2);
    if (k == "team_plain") return Mats::town(5, c1, c1, Qt::black, 1.0, 0.9, 0.0);
    return Mats::get_mat(k);
}

// Surfaces without vertices get no material entry. Since the owner's colours enter only here, the
// geometry itself is the same for all owners.
gl::MeshPtr TownBuilder::commit(const Geo& g, const QColor& c1, const QColor& c2) {
    std::map<std::string, gl::MatPtr> mats;
    for (const auto& [k, s] : g.surfs)
        if (!s.v.empty()) mats[k] = _mat_for(k, c1, c2);
    return g.commit(mats);
}

void TownBuilder::_door(Geo& g, QVector3D c, float w, float h) {
    g.box("wood_d", c + QVector3D(0, 0, 0.02f), {w, h, 0.12f}, "-");
}

// along_x swaps the x and z sizes of both boxes, so the wide side follows the wall. The lintel is
// wider and deeper than the pane and so stands out around it.
void TownBuilder::_window(Geo& g, QVector3D c, bool along_x) {
    const QVector3D pane = along_x ? QVector3D(0.55f, 0.65f, 0.1f) : QVector3D(0.1f, 0.65f, 0.55f);
    const QVector3D lint = along_x ? QVector3D(0.7f, 0.08f, 0.14f) : QVector3D(0.14f, 0.08f, 0.7f);
    g.box("dark", c, pane, "-");
    g.box("wood_d", c + QVector3D(0, 0.62f, 0), lint, "");
}

// Draws in plot coordinates, so g.xf has to hold the plot's frame already. The same frame is
// passed as xf to the builders that also receive res. The caller handles levels of 0 or less, and
// an unknown kind adds nothing.
void TownBuilder::_plot_building(Geo& g, const std::string& b, int l, std::uint32_t seed, TownModel& res,
                                 const QMatrix4x4& xf) {
    const int t = tier(l), s = step(l);
    if (b == "house")
        _house(g, t, s, seed);
    else if (b == "farm")
        _farm(g, t, s, seed);
    else if (b == "orchard")
        _orchard(g, t, s, seed);
    else if (b == "dairy")
        _dairy(g, t, s, seed, res, xf);
    else if (b == "hunter")
        _hunter(g, t, s);
    else if (b == "woodcutter")
        _woodcutter(g, t, s);
    else if (b == "quarry")
        _quarry(g, t, s);
    else if (b == "mine")
        _mine(g, t, s);
    else if (b == "charcoal")
        _charcoal(g, t, s, res, xf);
    else if (b == "storehouse")
        _storehouse(g, t, s);
    else if (b == "market")
        _market(g, t, s);
    else if (b == "church")
        _church(g, t, s);
    else if (b == "tavern")
        _inn(g, t, s);
    else if (b == "barracks")
        _barracks(g, t, s);
    else if (b == "range")
        _range(g, t, s);
    else if (b == "stables")
        _stables(g, t, s, res, xf);
    else if (b == "workshop")
        _workshop(g, t, s);
    else if (b == "smithy")
        _smithy(g, t, s, res, xf);
    else if (b == "medtent")
        _medtent(g, t, s, l);
    else if (b == "harbour")
        _harbour(g, t, s);
}

TownModel TownBuilder::empty_model() {
    TownModel m;
    m.root = std::make_unique<gl::Node>();
    m.root->name = "Town";
    m.keep_top = QVector3D(0, 8, 0);
    return m;
}

// Fixes the places of plots, keep and harbours first, then draws all of it into one Geo, moving
// g.xf from part to part, and commits once at the end. Any mode other than "town" takes the siege
// layout.
TownModel TownBuilder::build(const TownState& s0, const std::string& sid, const std::string& mode,
                             const TownOpts& o) {
    const TownState s = s0.clamped();
    const bool town = mode == "town";
    TownModel res;
    res.root = std::make_unique<gl::Node>();
    res.root->name = "Town";

    // Plots and the keep's place. A harbour stands on the water's edge of the layout, not in its
    // rows: the other plots take the layout's places in their order, the harbours go to the shore
    // (left of the town, behind the castle's plots) facing the water.
    const int n = std::max(1, int(s.slots.size()));
    std::vector<int> harbours;
    for (int i = 0; i < int(s.slots.size()); ++i)
        if (s.slots[std::size_t(i)].b == "harbour") harbours.push_back(i);
    // At least one place is asked for even when all plots are harbours. That keeps the grid from
    // being empty, which would leave the extents below at their huge starting values.
    const int rows_n = std::max(1, n - int(harbours.size()));
    const std::vector<QVector3D> grid =
        town ? town_plots(rows_n, s.keep >= 4) : siege_plots(rows_n, o.castle);
    const QVector3D kp = town ? QVector3D() : QVector3D(0, 0, o.castle ? -27.5f : -30.0f);
    res.keep_pos = kp;
    std::vector<QVector3D> centres(static_cast<std::size_t>(n));
    std::vector<float> yaws(std::size_t(n), 0.0f);
    {
        // Only plots that aren't harbours use up a place: for house, harbour, farm the house gets
        // grid[0] and the farm grid[1].
        std::size_t next = 0;
        for (int i = 0; i < n; ++i)
            if (std::find(harbours.begin(), harbours.end(), i) == harbours.end() && next < grid.size())
                centres[std::size_t(i)] = grid[next++];
    }
    float gx0 = 1e9f, gx1 = -1e9f, gz0 = 1e9f, gz1 = -1e9f;
    for (const QVector3D& p : grid) {
        gx0 = std::min(gx0, p.x());
        gx1 = std::max(gx1, p.x());
        gz0 = std::min(gz0, p.z());
        gz1 = std::max(gz1, p.z());
    }
    if (!harbours.empty()) {
        const int h = int(harbours.size());
        if (town) {
            // The shore runs along the left of the town, beyond its wall and moat.
            const float minx = std::min(gx0 - 8, -16.0f);
            const float works = s.walls >= 1 && s.moat > 0 ? MOAT_OFF + moat_width(s.moat) + 1 : 1.0f;
            // A lane of 8 m between the wall (or the moat) and the harbours' backs.
            const float shore = minx - works - 8.6f - 8.0f;
            // Harbours are spaced 12.5 apart and centred on the town's depth: two of them stand
            // 6.25 to either side of mid.
            const float mid = (std::min(gz0, kp.z()) + gz1) / 2;
            for (int k = 0; k < h; ++k) {
                const auto i = std::size_t(harbours[std::size_t(k)]);
                centres[i] = QVector3D(shore + 4.3f, 0, mid + 12.5f * (float(k) - float(h - 1) / 2));
                yaws[i] = float(-M_PI / 2);
            }
            // In these rectangles the y axis stands for world z. The river's right edge is the
            // shore, and it runs 2000 units both ways.
            res.water = QRectF(shore - RIVER_W, -2000, RIVER_W, 4000);
        } else {
            // A basin behind the last row of the castle's plots.
            const float back = gz0 - 12.5f;
            for (int k = 0; k < h; ++k) {
                const auto i = std::size_t(harbours[std::size_t(k)]);
                centres[i] = QVector3D(12.0f * (float(k) - float(h - 1) / 2), 0, back);
                yaws[i] = float(M_PI);
            }
            // The haven runs behind the whole width of the plots, as a river's reach would.
            const float shore = back - 4.3f, half = std::max(6.0f * float(h) + 24.0f, gx1 + 9.0f);
            // At least as wide as the plots plus 9 on each side: one harbour asks for a half width
            // of 30, and a wider layout overrides that.
            res.water = QRectF(-half, shore - BASIN_D, 2 * half, BASIN_D);
        }
    }

    // What is under construction.
    std::set<int> busy_plots;
    bool keep_busy = false;
    for (const auto& q : s.bq) {
        if (q.k == "slot")
            busy_plots.insert(q.i);
        else if (q.k == "keep")
            keep_busy = true;
    }

    Geo g;
    const std::uint32_t seed = seed_of(sid);
    Ground::forget_fields();

    for (int i = 0; i < int(centres.size()); ++i) {
        // The centres hold at least one entry even if the state has no plots, so a default, empty
        // plot stands in for the missing one.
        const Plot slot = i < int(s.slots.size()) ? s.slots[std::size_t(i)] : Plot{};
        const QVector3D pos = centres[std::size_t(i)];
        const bool harbour = std::find(harbours.begin(), harbours.end(), i) != harbours.end();
        float yaw = yaws[std::size_t(i)];
        // Only the first row, at z = 0, turns sideways towards the keep between its plots; the
        // next row is already at 12.5. Harbours keep the yaw that faces them to the water.
        if (town && !harbour && pos.z() <= 1) yaw = pos.x() < 0 ? float(M_PI / 2) : float(-M_PI / 2);
        // An empty plot is reported with level 0, whatever level its slot carries.
        res.plots.push_back({i, pos, slot.b, slot.b.empty() ? 0 : slot.l, yaw});
        const QMatrix4x4 xf = frame(pos, yaw);
        g.xf = xf;
        const bool busy = busy_plots.count(i) > 0;
        if (slot.b.empty()) {
            _empty_plot(g, busy);
        } else {
            if (slot.l <= 0)
                _foundation(g);
            else
                _plot_building(g, slot.b, slot.l, seed + 31u * std::uint32_t(i), res, xf);
            // The scaffold follows the building's tier: 5.4 for level 5, which is tier 2. A plot
            // at level 0 counts as tier 1 and gets 4.2.
            if (busy) _scaffold(g, 8, 7, 3 + 1.2f * float(tier(std::max(slot.l, 1))));
        }
        // A walking point 5.5 in front of the plot, turned along with it.
        res.walk.push_back(pos + Geo::yaw_xf(yaw).map(QVector3D(0, 0, 5.5f)));
    }

    // The keep.
    g.xf = frame(kp, 0);
    _keep(g, s.keep, res, kp, !o.castle);
    if (keep_busy) _scaffold(g, 14, 14, 6 + 2.0f * float(s.keep));
    // Walls, works and fence are given in world coordinates, so the keep's frame has to be cleared
    // first.
    g.xf = QMatrix4x4();

    if (town) {
        const float x0 = gx0, x1 = gx1, z0 = gz0, z1 = gz1;
        const float minx = std::min(x0 - 8, -16.0f), maxx = std::max(x1 + 8, 16.0f);
        const float back = s.keep >= 4 ? 6 + keep_curtain(s.keep) : 12.0f;
        const float minz = std::min(z0, kp.z()) - back, maxz = z1 + 12;
        // For plots from x -21 to 21 and z 0 to 12.5 with a small keep, the bounds run from -29 to
        // 29 and from -12 to 24.5, and the gate stands at z 24.5. The sides never come closer than
        // 16 to the middle.
        res.bounds = QRectF(minx, minz, maxx - minx, maxz - minz);
        res.gate_pos = QVector3D(0, 0, maxz);
        if (s.walls >= 1) {
            _town_walls(g, res.bounds, s.walls, s.towers, res, s.dmg, seed, s.rep);
            _town_works(g, res.bounds, s, res);
        } else {
            _fence_ring(g, res.bounds);
        }
        res.walk.emplace_back(0, 0, maxz - 3);
        res.walk.push_back(kp + QVector3D(0, 0, 10));
    } else {
        res.bounds = QRectF(-150, -60, 300, 60);
        res.gate_pos = QVector3D();
    }

    if (res.water) {
        // The water, a hair above the ground, and a strip of trodden bank along its edges.
        const QRectF& w = *res.water;
        g.xf = QMatrix4x4();
        g.box("water", {float(w.center().x()), -0.2f, float(w.center().y())},
              {float(w.width()), 0.26f, float(w.height())});
        if (town) {
            // The river gets banks on its two long sides only, its ends being 2000 units off.
            for (const float x : {float(w.left()), float(w.right())})
                g.box("earth", {x, -0.15f, 0}, {1.6f, 0.24f, float(w.height())});
        } else {
            // The basin is closed on all four sides. The extra 1.6 of length lets the strips
            // overlap at the corners, where a notch would show otherwise.
            for (const float z : {float(w.top()), float(w.bottom())})
                g.box("earth", {float(w.center().x()), -0.15f, z}, {float(w.width()) + 1.6f, 0.24f, 1.6f});
            for (const float x : {float(w.left()), float(w.right())})
                g.box("earth", {x, -0.15f, float(w.center().y())}, {1.6f, 0.24f, float(w.height()) + 1.6f});
        }
    }

    // TownModel::buildings expects this node as the root's first child, so it has to be added
    // before the fields and beasts.
    gl::Node* bn = res.root->add("Buildings");
    bn->mesh = commit(g, s.c1, s.c2);
    // Masking the top bit keeps the seed from turning negative as an int.
    Ground::plant_fields(res.root.get(), int(seed & 0x7fffffff));
    if (res.statics)
        for (const TownModel::Static& st : *res.statics) {
            // These meshes stay out of the merged one, each on a node with its own transform.
            gl::Node* fn = res.root->add("Beast");
            fn->mesh = st.mesh;
            fn->xf = st.xf;
        }
    return res;
}

} // namespace zz
