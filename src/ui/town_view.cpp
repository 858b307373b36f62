// TownView: the scene, its refresh by signatures, the camera, input and picking.
#include "ui/town_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "core/counted.h"
#include "core/defs_buildings.h"
#include "core/defs_units.h"
#include "core/game.h"
#include "core/rng.h"
#include "three/gl/renderer.h"
#include "three/ground.h"
#include "three/stage.h"
#include "three/town_grounds.h"
#include "ui/gl_port.h"
#include "ui/kit.h"
#include "ui/touch.h"
#include "ui/town_life.h"
#include "ui/town_state.h"

namespace zz {

namespace {

constexpr double PI = std::numbers::pi;

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A fixed 32-bit hash (FNV-1a) of a text, for the signatures.
std::uint32_t hash32(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Gives entries in the container's own order, so k1 with 3 and k2 with 5 become "k1=3,k2=5,".
// gar_sig hashes this text for both the plan and the wounded.
std::string print_units(const Units& u) {
    std::string out;
    for (const auto& [k, n] : u)
        out += k + "=" + std::to_string(n) + ",";
    return out;
}

// The gold ring lying on the ground under what the pointer shows.
gl::MeshPtr ring_mesh() {
    // Built on the first call and shared afterwards. The static pointer keeps the mesh alive when
    // a rebuild clears the node that showed it.
    static gl::MeshPtr m = [] {
        gl::Surface s;
        const int n = 48;
        const float r0 = 5.4f, r1 = 6.0f;
        for (int k = 0; k < n; ++k) {
            const float a0 = float(2 * PI * k / n), a1 = float(2 * PI * (k + 1) / n);
            const QVector3D i0(r0 * std::cos(a0), 0, r0 * std::sin(a0)),
                i1(r0 * std::cos(a1), 0, r0 * std::sin(a1));
            const QVector3D o0(r1 * std::cos(a0), 0, r1 * std::sin(a0)),
                o1(r1 * std::cos(a1), 0, r1 * std::sin(a1));
            // Two triangles per step, sharing the edge from i0 to o1. The 48 steps of 7.5 degrees
            // give 288 vertices without an index, and the last step ends at 2 PI, which closes the
            // ring.
            for (const QVector3D& v : {i0, o1, o0, i0, i1, o1}) {
                s.pos.insert(s.pos.end(), {v.x(), v.y(), v.z()});
                s.nrm.insert(s.nrm.end(), {0, 1, 0});
            }
        }
        auto mat = std::make_shared<gl::Material>();
        mat->unshaded = true;
        mat->blend = gl::Material::Blend::Alpha;
        mat->double_sided = true;
        mat->albedo = gl::linear(QColor::fromRgbF(1.0f, 0.86f, 0.35f));
        // The opacity must follow the colour, because the assignment above replaces the whole
        // vector.
        mat->albedo.setW(0.85f);
        s.mat = mat;
        auto mesh = std::make_shared<gl::Mesh>();
        mesh->surfaces.push_back(std::move(s));
        return mesh;
    }();
    return m;
}

} // namespace

// The starting target (0, 0, 14) doubles as the mark of a camera not yet placed: _build_town
// frames the settlement only while the target still equals it. Change both together.
TownView::TownView(Game& g, QWidget* parent, bool cine)
    : QWidget(parent), ViewCamera({0, 0, 14}, 82, 0.55, -0.82, {22, 190, -1.35}), cinematic(cine), g_(g) {
    setObjectName("TownView");
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_AcceptTouchEvents, !cinematic);
    if (cinematic) setAttribute(Qt::WA_TransparentForMouseEvents, true);
    tip_ = new QLabel(this);
    tip_->setObjectName("TownTip");
    tip_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    tip_->setStyleSheet("QLabel { color: white; font-weight: bold; background: rgba(0,0,0,0.55); "
                        "border-radius: 6px; padding: 4px 8px; }");
    QFont f = tip_->font();
    f.setPixelSize(17);
    f.setBold(true);
    tip_->setFont(f);
    tip_->hide();

    Stage::environment(world_, cinematic);
    // These nodes stay for the life of the view. The rebuilds below clear their children, never
    // the nodes, so the plain pointers remain good.
    model_node_ = world_.root.add("Model");
    env_node_ = world_.root.add("Surroundings");
    folk_node_ = world_.root.add("Folk");
    squad_node_ = world_.root.add("Squads");

    // Each signal for this settlement sets the delay back to 0.25 s, so a burst of changes ends in
    // one refresh after the last of them. The owner check does not wait, so a loss is announced at
    // once.
    region_ = Connection(g_.region_changed, [this](const std::string& id) {
        if (id != sid) return;
        _rebuild_t = 0.25;
        _check_owner();
    });
    clock_.start();
    connect(&frame_, &QTimer::timeout, this, [this] {
        // Milliseconds to seconds, with at most 0.1 s counted per frame: after a stall of 3 s the
        // folk and the camera advance by 0.1 s instead of leaping.
        const double dt = std::clamp(clock_.restart() / 1000.0, 0.0, 0.1);
        step(dt);
        if (port_ && isVisible()) port_->update();
    });
    frame_.start(16);
    // The settings window's detail changes reach the scene at once (the picture's own settings
    // follow the detail every frame).
    Touch::ease(this, nullptr, &world_);
    // Without usable GL port_ stays null, which is why its users test it; the scene still steps
    // and answers picks. The port is lowered so that the tip label stays above it.
    if (GlPort::usable()) {
        port_ = new GlPort(this);
        port_->lower();
        port_->setup = [this](gl::View& v) {
            v.world = &world_;
            v.cam = camera();
            v.ease_by_detail(Touch::detail());
        };
    }
}

void TownView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (port_) port_->setGeometry(rect());
}

TownView::~TownView() = default;

std::uint32_t TownView::seed() const {
    return TownBuilder::seed_of(sid);
}

std::optional<TownState> TownView::state() const {
    return town_state_of(g_, sid);
}

// Another id drops the signatures and the people, so _refresh rebuilds everything. Opening the
// same id again keeps the folk and rebuilds only the parts whose signature changed.
void TownView::open(const std::string& id) {
    if (id != sid) {
        _look.clear();
        _env.clear();
        _gar.clear();
        folk.clear();
        jobs.clear();
    }
    sid = id;
    const auto it = g_.S.find(id);
    // Decided only here; _check_owner can only turn it off. A settlement that was not the player's
    // on opening therefore never sends lost.
    mine_ = !cinematic && it != g_.S.end() && it->second.owner == g_.me;
    // Reseeded before _refresh, so whatever the refresh draws from rng starts from the same state
    // each time this settlement is opened.
    rng.seed(TownBuilder::seed_of(id) + 3);
    setProperty("sid", qs(id));
    _refresh();
}

// --- signatures -----------------------------------------------------------------------------

std::string TownView::look_sig() const {
    // Holds what makes the model stale. Anything new that alters the model's look must be added
    // here, or the old model stays on screen. An unknown settlement gives the empty text.
    const auto it = g_.S.find(sid);
    if (it == g_.S.end()) return "";
    const Settlement& s = it->second;
    // The last flag is 1 while the latest hit is less than 600 on the game clock old. Its fall to
    // 0 changes the signature by itself, so the check in step rebuilds the town without its fires.
    std::string out = s.owner + "," + std::to_string(s.keep) + "," + std::to_string(s.walls) + "," +
                      std::to_string(s.towers) + "," + (g_.clock - s.hit_t < 600.0 ? "1" : "0");
    // An empty plot prints level 0 whatever its record holds: an empty plot followed by a level 2
    // building b gives ";:0;b:2".
    for (const Plot& p : s.slots)
        out += ";" + p.b + ":" + std::to_string(p.b.empty() ? 0 : p.l);
    // Only orders of kind "slot" carry their plot number, as in "/slot:4"; the others print -1, so
    // their index cannot cause a rebuild.
    for (const BuildOrder& q : s.bq)
        out += "/" + q.k + ":" + std::to_string(q.k == "slot" ? q.i : -1);
    return out;
}

// The detail must stay last, after a bar, because step compares that ending alone. With 12 plots,
// keep 3, walls 2, 4 towers, moat 1, no pits and detail 2 the text is "12|3|2|4|1|0|2".
std::string TownView::env_sig() const {
    const auto it = g_.S.find(sid);
    if (it == g_.S.end()) return "";
    const Settlement& s = it->second;
    std::string out;
    for (int v : {int(s.slots.size()), s.keep, s.walls, s.towers, s.moat, s.pits})
        out += std::to_string(v) + "|";
    return out + std::to_string(Touch::detail());
}

// Contains look_sig, so a rebuilt town also gets its squads laid out anew, even when the garrison
// is the same. The plan and the wounded are hashed to keep the text short.
std::string TownView::gar_sig() const {
    if (!g_.S.contains(sid)) return "";
    std::string plan;
    for (const auto& [st, u] : g_.def_plan(sid))
        plan += st + ":" + print_units(u) + ";";
    return std::to_string(hash32(plan)) + "|" + look_sig() + "|" +
           std::to_string(hash32(print_units(g_.wounded(sid))));
}

// --- refresh --------------------------------------------------------------------------------

void TownView::_check_owner() {
    // Sends lost at most once per opening: mine_ is cleared before the signal, so a receiver that
    // leads back here finds nothing to do. A settlement gone from the world counts as lost too.
    if (!mine_) return;
    const auto it = g_.S.find(sid);
    if (it != g_.S.end() && it->second.owner == g_.me) return;
    mine_ = false;
    Q_EMIT lost(qs(g_.place_name(sid)));
}

// The order matters: the surroundings, the jobs and the squads work from the town that _build_town
// leaves behind. When the settlement no longer exists the last scene stays as it is.
void TownView::_refresh() {
    if (!g_.S.contains(sid)) return;
    bool built = false;
    // A matching signature is not enough: with no children under the model node there is nothing
    // to show, so the town is built all the same.
    if (const std::string l = look_sig(); l != _look || !model_node_->children.size()) {
        _look = l;
        _build_town();
        built = true;
    }
    if (const std::string e = env_sig(); e != _env) {
        _env = e;
        // _build_env paints the ground itself, so the other branch paints only when the model
        // alone changed, as its streets may have moved.
        _build_env();
    } else if (built) {
        _paint_ground();
    }
    TownLife::make_jobs(*this);
    // _build_town empties folk_mm, so these meshes are made again after each new model. The
    // walkers in folk survive it and are spawned only when there are none.
    if (folk_mm.empty()) TownLife::make_folk_meshes(*this);
    if (folk.empty()) TownLife::spawn(*this, _folk_target = TownLife::folk_target(*this), false);
    if (const std::string gs = gar_sig(); gs != _gar) {
        _gar = gs;
        _make_squads();
    }
}

void TownView::_make_squads() {
    ++gar_builds;
    TownLife::make_squads(*this);
}

void TownView::_build_town() {
    ++model_builds;
    model_node_->children.clear();
    folk_mm.clear();
    folk_node_->children.clear();
    // The ring was a child of the cleared model node, so the pointer is dropped here and set again
    // once the new ring exists.
    ring_ = nullptr;
    const auto st = state();
    town = st ? TownBuilder::build(*st, sid, "town") : TownBuilder::empty_model();
    // Only the node tree moves into the scene. The plots, towers, gate, keep and bounds stay in
    // town for picking, the ground and the camera.
    if (town.root) model_node_->add(std::move(town.root));

    // The street layout the ground and the folk follow.
    const Ground::Layout lay = TownGrounds::streets(town, st ? st->keep : 0);
    _last_street = lay.last;
    _first_street = lay.first;
    _gate_out = town.gate_pos + QVector3D(0, 0, 14);
    _alleys = lay.alleys;

    for (const TownModel::Fx& f : town.fx)
        Stage::smoke(model_node_, f.pos, f.kind == "steam" ? 4 : 10, false);
    const auto it = g_.S.find(sid);
    if (it != g_.S.end() && g_.clock - it->second.hit_t < 600.0 && !town.plots.empty()) {
        // Seeded from the settlement, so a rebuild while it burns puts the fires back in the same
        // places as long as the plots are the same. Two of the three may fall on one plot. The
        // modulo needs the test for plots above.
        Rng r(seed() + 9);
        for (int k = 0; k < 3; ++k) {
            const auto& p = town.plots[std::size_t(r.next_u32() % town.plots.size())];
            const double dx = r.randf_range(-2.0, 2.0), dz = r.randf_range(-2.0, 2.0);
            Stage::fire(model_node_, p.pos + QVector3D(float(dx), 2.2f, float(dz)), 1.6);
        }
    }
    ring_ = model_node_->add("Ring");
    ring_->mesh = ring_mesh();
    ring_->cast_shadow = false;
    // A rebuild can happen while the pointer rests on something, so the new ring takes its place
    // from hover rather than waiting for the next mouse move.
    ring_->visible = bool(hover);
    if (hover) ring_->xf.translate(hover->pos + QVector3D(0, 0.15f, 0));

    // Runs only for a camera still at its starting target, so later rebuilds leave the player's
    // view alone. Bounds of 60 by 80 have a diagonal of 100 and give a distance of 95.
    if (cam_target == QVector3D(0, 0, 14)) {
        const QRectF b = town.bounds;
        cam_target = QVector3D(float(b.center().x()), 0, float(b.center().y() + 6));
        cam_dist = std::clamp(std::hypot(b.width(), b.height()) * 0.95, 55.0, 150.0);
    }
}

double TownView::_works_reach() const {
    const auto st = state();
    return st ? TownGrounds::works_reach(*st) : 0.0;
}

std::vector<std::array<double, 4>> TownView::_road_list() const {
    return TownGrounds::roads(town, {_first_street, _last_street, _alleys});
}

std::vector<std::string> TownView::_tags() const {
    // Goes from the settlement to its region and to that region's tags; if either is missing the
    // list is empty.
    if (const auto si = g_.SET.find(sid); si != g_.SET.end())
        if (const auto ri = g_.MAP.find(si->second.region); ri != g_.MAP.end()) return ri->second.tags;
    return {};
}

void TownView::_paint_ground() {
    const auto st = state();
    if (!st) return;
    gmap_ = TownGrounds::paint(town, *st, {_first_street, _last_street, _alleys}, seed());
    const double size = cinematic ? 3600 : 1500;
    const auto params = TownGrounds::params(_road_list(), &gmap_, size, _tags());
    // Stage::ground fills a whole World, so the first ground is made in a temporary one and its
    // node moved over. Later calls keep node and mesh and change only the material, which suffices
    // because the size depends on cinematic alone, and that is constant.
    if (!ground_node_) {
        gl::World tmp;
        Stage::ground(tmp, size, params);
        ground_node_ = world_.root.add(std::move(tmp.root.children.front()));
    } else {
        const gl::MatPtr m = Mats::ground_mat(params);
        for (gl::Surface& s : ground_node_->mesh->surfaces)
            s.mat = m;
        ground_node_->mesh->touch();
    }
}

void TownView::_build_env() {
    ++env_builds;
    env_node_->children.clear();
    // Comes before the build below, which reads the ground map painted here.
    _paint_ground();
    const auto st = state();
    if (!st) return;
    TownGrounds::build(env_node_, town, *st, gmap_, seed(), _tags(), cinematic,
                       [](gl::Node& n) { Touch::thin(n); });
}

// --- per frame ------------------------------------------------------------------------------

void TownView::step(double dt) {
    // Until open has built a model there is nothing to move, and the clocks stand still.
    if (sid.empty() || model_node_->children.empty()) return;
    _t += dt;
    world_.advance(dt);
    // Counts down the delay set by the region signal; a negative value means no refresh is
    // waiting.
    if (_rebuild_t >= 0) {
        _rebuild_t -= dt;
        if (_rebuild_t <= 0) {
            _rebuild_t = -1;
            _refresh();
        }
    }
    _check_t -= dt;
    if (_check_t <= 0) {
        _check_t = 1.5;
        _check_owner();
        // Catches what changes without a region signal: a hit growing old, or a new detail
        // setting. Detail 2 gives the tail "|2", and the bar keeps an ending such as "12" from
        // matching. The size test comes first because the subtraction would wrap on an empty _env.
        const std::string e = env_sig();
        const std::string tail = "|" + std::to_string(Touch::detail());
        if (look_sig() != _look || _env.size() < tail.size() ||
            _env.compare(_env.size() - tail.size(), tail.size(), tail) != 0)
            _refresh();
        _folk_target = TownLife::folk_target(*this);
        TownLife::balance(*this);
    }
    _camera(dt);
    TownLife::step_folk(*this, dt);
    TownLife::step_squads(*this);
}

// Lets the target leave the town by 40, or by 60 towards positive z. Bounds from -50 to 50 both
// ways allow x from -90 to 90 and z from -90 to 110.
QRectF TownView::cam_bounds() const {
    const QRectF b = model_node_->children.empty() ? QRectF(-50, -50, 100, 100) : town.bounds;
    return QRectF(QPointF(b.left() - 40, b.top() - 40), QPointF(b.right() + 40, b.bottom() + 60));
}

void TownView::_clamp_target() {
    const QRectF c = cam_bounds();
    cam_target.setX(float(std::clamp(double(cam_target.x()), c.left(), c.right())));
    cam_target.setZ(float(std::clamp(double(cam_target.z()), c.top(), c.bottom())));
}

void TownView::_camera(double dt) {
    // Moves only the wanted yaw and lets cam_step follow it; at 0.03 radians a second a full turn
    // takes about 209 seconds.
    if (cinematic) _want_yaw += 0.03 * dt;
    cam_step(dt, !cinematic && isVisible() && hasFocus());
    _clamp_target();
}

gl::Camera TownView::camera() const {
    gl::Camera c = cam_make(fov, cinematic ? 2600 : 900);
    // Column 0 is the camera's own right in world space. Multiplying from the left shifts the
    // camera in world units without turning it, and picking follows because it takes its rays from
    // here.
    if (cam_side != 0) {
        QMatrix4x4 side;
        side.translate(c.xf.column(0).toVector3D() * cam_side);
        c.xf = side * c.xf;
    }
    return c;
}

// --- picking --------------------------------------------------------------------------------

std::optional<TownView::Pick> TownView::_pick(QPointF screen) const {
    // Picks in two passes. The first walks down the ray and takes the first solid shape it enters,
    // so a tall keep hides what lies behind it. If it meets none, the second looks at what lies
    // near the point where the ray reaches the ground.
    if (model_node_->children.empty()) return std::nullopt;
    const auto st = state();
    if (!st) return std::nullopt;
    const auto [o, d] = camera().ray(screen, size());
    // A level or rising ray never reaches the ground. The walk below ends only when the height
    // falls under zero, and both divisions by d.y() need it nonzero.
    if (d.y() > -0.0001f) return std::nullopt;
    const double keep_h = town.keep_top.isNull() ? 5.5 : town.keep_top.y();
    // Radius by keep level: 5.5 up to level 2, then growing by 1 a level, so level 5 gives (10 +
    // 4) / 2 + 1 = 8.
    const double keep_r = st->keep <= 2 ? 5.5 : (10 + 2.0 * (st->keep - 3)) / 2 + 1;
    const double gate_h = st->walls > 0 ? TownBuilder::wall_h(st->walls) + 3.5 : 0.0;
    const auto flat = [](const QVector3D& a, const QVector3D& b) {
        return std::hypot(a.x() - b.x(), a.z() - b.z());
    };

    const double top = std::max(keep_h, 14.0) + 4;
    // Skips the empty air above top. With a keep height of 10 top is 18; from a camera at 98
    // looking down with d.y() of -0.8 the walk starts at t = 100.
    double t0 = 0;
    if (o.y() > top) t0 = (top - o.y()) / d.y();
    for (double t = t0;; t += 0.5) {
        const QVector3D q = o + d * float(t);
        if (q.y() < 0) break;
        if (q.y() < keep_h && flat(q, town.keep_pos) < keep_r) return Pick{"keep", -1, town.keep_pos};
        for (const QVector3D& tw : town.towers)
            if (q.y() < tw.y() + 1.5 && flat(q, tw) < 2.8)
                return Pick{"towers", -1, QVector3D(tw.x(), 0, tw.z())};
        if (st->walls > 0 && q.y() < gate_h && flat(q, town.gate_pos) < 4.5)
            return Pick{"walls", -1, town.gate_pos};
        // Only built plots have a body here, taller with their tier. Empty ones are left to the
        // ground pass.
        if (q.y() < 9.5)
            for (const auto& p : town.plots)
                if (!p.b.empty() && p.l > 0 && q.y() < 4.5 + 1.2 * TownBuilder::tier(p.l) &&
                    flat(q, p.pos) < 4.6)
                    return Pick{"slot", p.i, p.pos};
    }
    const QVector3D p = o + d * float(-o.y() / d.y());
    std::optional<Pick> out;
    // The nearest plot closer than 6.5 wins; of two equally near, the earlier one stays.
    double best = 6.5;
    for (const auto& pl : town.plots)
        if (const double dd = flat(p, pl.pos); dd < best || (dd == best && !out)) {
            if (dd >= 6.5) continue;
            best = dd;
            out = Pick{"slot", pl.i, pl.pos};
        }
    // Each later test overwrites the earlier result: the keep beats a plot, the gate beats the
    // keep and a tower beats them all. The gate counts even without walls, which is how the offer
    // to build them is reached.
    if (flat(p, town.keep_pos) < 9.5) out = Pick{"keep", -1, town.keep_pos};
    if (flat(p, town.gate_pos) < 7.0) out = Pick{"walls", -1, town.gate_pos};
    for (const QVector3D& tw : town.towers)
        if (flat(p, tw) < 4.0) out = Pick{"towers", -1, QVector3D(tw.x(), 0, tw.z())};
    return out;
}

QString TownView::tip_text(const Pick& p) const {
    const auto it = g_.S.find(sid);
    if (it == g_.S.end()) return {};
    const Settlement& s = it->second;
    if (p.key == "slot") {
        // An index outside the slots reads as an empty plot instead of reaching past the list.
        if (p.i < 0 || p.i >= int(s.slots.size()) || s.slots[std::size_t(p.i)].b.empty())
            return "Empty plot - click to build";
        const Plot& pl = s.slots[std::size_t(p.i)];
        const Defs::BuildingDef* d = Defs::building(pl.b);
        return QString("%1 (level %2) - click to upgrade").arg(qs(d ? d->name : pl.b)).arg(pl.l);
    }
    if (p.key == "keep") return QString("%1 - click to upgrade").arg(qs(Defs::lvl_name("keep", s.keep)));
    if (p.key == "walls")
        return s.walls > 0 ? QString("%1 - click to upgrade").arg(qs(Defs::lvl_name("walls", s.walls)))
                           : QString("Build walls");
    // Reached by every key other than the three tested above.
    return qs(counted(s.towers, "tower", "towers")) + " - click to add more";
}

void TownView::_show_tip(const Pick& p, QPointF at, bool touch) {
    // Kept so that _build_town can put a new ring back under the same thing.
    hover = p;
    if (ring_) {
        ring_->visible = true;
        ring_->xf.setToIdentity();
        // Raised by 0.15 so that the flat ring does not lie in the plane of the ground.
        ring_->xf.translate(p.pos + QVector3D(0, 0.15f, 0));
    }
    QString text = tip_text(p);
    if (touch) text = Touch::words(text);
    tip_->setText(text);
    tip_->adjustSize();
    // A finger covers what is below it, so the tip goes above and to the left. In a view 1200 wide
    // a touch at x 900 wants 760 and is held at 700. The inner max keeps the upper limit from
    // falling below 8 in a narrow view, which clamp requires.
    if (touch)
        tip_->move(int(std::clamp(at.x() - 140, 8.0, std::max(8.0, width() - 500.0))),
                   int(std::max(at.y() - 96, 8.0)));
    else
        tip_->move(int(at.x() + 18), int(at.y() + 14));
    tip_->show();
    tip_->raise();
}

void TownView::_hide_tip() {
    hover.reset();
    if (ring_) ring_->visible = false;
    tip_->hide();
}

void TownView::_hover(QPointF screen) {
    if (const auto p = _pick(screen))
        _show_tip(*p, screen, false);
    else
        _hide_tip();
}

// Picks afresh instead of using hover, since a tap comes without a hover before it.
void TownView::_click(QPointF screen) {
    const auto p = _pick(screen);
    if (!p) return;
    K::play("click");
    Q_EMIT plot_clicked(qs(sid), qs(p->key), p->i);
}

bool TownView::touch_hold(QPointF p) {
    if (cinematic || model_node_->children.empty()) return false;
    const auto pk = _pick(p);
    if (!pk) return false;
    _show_tip(*pk, p, true);
    // Tells event that this press has already shown a tip, so a tap reported while it is set does
    // not click as well.
    fingers_.held = true;
    return true;
}

// --- input ----------------------------------------------------------------------------------

void TownView::mousePressEvent(QMouseEvent* e) {
    if (cinematic) return;
    setFocus();
    btn_ = e->button();
    press_ = last_ = e->position();
    dragging_ = false;
}

void TownView::mouseReleaseEvent(QMouseEvent* e) {
    if (cinematic) return;
    // A click needs the left button, no drag begun and less than 6 pixels between press and
    // release.
    if (btn_ == Qt::LeftButton && e->button() == Qt::LeftButton && !dragging_ &&
        QLineF(press_, e->position()).length() < 6)
        _click(e->position());
    // Letting go of another button leaves the running drag alone.
    if (e->button() == btn_) {
        btn_ = Qt::NoButton;
        dragging_ = false;
    }
}

void TownView::mouseMoveEvent(QMouseEvent* e) {
    if (cinematic) return;
    const QPointF p = e->position();
    const QPointF d = p - last_;
    last_ = p;
    // Once past 5 pixels it stays a drag, even if the pointer comes back to where it was pressed.
    // Before that the move still counts as hovering.
    if (btn_ == Qt::LeftButton && (dragging_ || QLineF(press_, p).length() > 5)) {
        dragging_ = true;
        cam_pan(d);
        _clamp_target();
    } else if (btn_ == Qt::RightButton || btn_ == Qt::MiddleButton) {
        cam_turn(d);
    } else {
        _hover(p);
    }
}

void TownView::wheelEvent(QWheelEvent* e) {
    if (cinematic) return;
    cam_wheel(e->angleDelta().y());
}

void TownView::keyPressEvent(QKeyEvent* e) {
    // Keys the camera does not use go on to QWidget, so that a parent can have them.
    if (cinematic || !cam_key_press(e)) QWidget::keyPressEvent(e);
}

void TownView::keyReleaseEvent(QKeyEvent* e) {
    cam_key_release(e);
    QWidget::keyReleaseEvent(e);
}

void TownView::leaveEvent(QEvent* e) {
    // Keys still held are forgotten here, so the view does not go on scrolling after the pointer
    // has left.
    cam_keys_clear();
    // The pointer went to the panels or off the window: what it pointed at is no longer named.
    _hide_tip();
    QWidget::leaveEvent(e);
}

bool TownView::event(QEvent* e) {
    if (!cinematic && (e->type() == QEvent::TouchBegin || e->type() == QEvent::TouchUpdate ||
                       e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel)) {
        for (const Fingers::Gesture& gs : fingers_.feed(e)) {
            if (gs.k == "down") {
                _hide_tip();
            } else if (gs.k == "drag") {
                cam_pan(gs.rel);
                _clamp_target();
            } else if (gs.k == "two") {
                // Takes a function rather than a camera because cam_two needs the view both before
                // and after its zoom.
                cam_two(gs, size(), [this] { return camera(); });
                _clamp_target();
            } else if (gs.k == "tap") {
                if (!fingers_.held) _click(gs.p);
            }
        }
        // Qt sends the later touch events only to a widget that accepts the first one.
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

// --- drawing --------------------------------------------------------------------------------

QImage TownView::shoot(QSize sz, std::string* why) {
    auto r = gl::Renderer::offscreen();
    if (!r->ok()) {
        // A null image means no picture, and why then holds the reason. On success why holds the
        // number of draws, so text in it is no sign of failure.
        if (why) *why = "no OpenGL 3.3";
        return {};
    }
    gl::View v;
    v.world = &world_;
    v.cam = camera();
    v.size = sz;
    v.ease_by_detail(Touch::detail());
    r->render(v);
    if (why) *why = "draws " + std::to_string(v.draw_calls);
    QImage img = r->read(v);
    if (tip_->isVisible()) {
        QPainter p(&img);
        // The tip is a widget outside the GL scene and is painted on top. Its place scales with
        // the width: (100, 50) in a view 800 wide becomes (200, 100) in a picture 1600 wide.
        const QPoint at = tip_->pos() * sz.width() / std::max(1, width());
        tip_->render(&p, at);
    }
    return img;
}

} // namespace zz
