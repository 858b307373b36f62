// CastleView: scene, HUD, tools, pointer and the one rebuild a frame.
#include "ui/castle_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "battle/battle_record.h"
#include "battle/castle_grid.h"
#include "battle/siege_castle.h"
#include "core/defs_units.h"
#include "core/game.h"
#include "three/castle_scene.h"
#include "three/gl/renderer.h"
#include "three/stage.h"
#include "ui/game_screen.h"
#include "ui/gl_port.h"
#include "ui/kit.h"
#include "ui/touch.h"
#include "ui/town_state.h"
#include "ui/widgets.h"

namespace zz {

namespace {

// The farthest the camera may draw back, by the wheel or when it frames the grid.
constexpr double DIST_MAX = 170;

// The length is passed along with the pointer, so a view that is not null-terminated, such as a
// slice of a longer string, converts correctly.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The tools laid down in strokes. _cell_at reads the pointer on the ground plane for them, so a
// wall raised under the pointer does not catch the ray and bend the rest of the stroke.
bool drawing_tool(const std::string& t) {
    return t == "wall" || t == "moat" || t == "pit";
}

} // namespace

// The table is built at the first call and lives to the end of the program, so references to its
// entries stay good. Its order is the order of the buttons, and the ids are the strings _apply,
// _cell_at and _show_cursor compare against, so an id changed here has to change there too.
const std::vector<CastleView::Tool>& CastleView::tools() {
    static const std::vector<Tool> t = {
        {"look", "Look Around", "walls", "Drag to move the view. Right-drag turns it, the wheel zooms."},
        {"wall", "Wall", "walls",
         "Click or drag to build wall. Attackers must climb it, ram a gate or smash it down."},
        {"tower", "Tower", "towers",
         "Click to raise a tower (on open ground or on a wall). Archers in towers shoot much further and hit "
         "harder, and no ladder can reach them."},
        {"gate", "Gatehouse", "keep",
         "Click to place the gatehouse (four squares long). Your own men can sally out; the enemy needs a "
         "ram."},
        {"moat", "Moat", "moat", "Click or drag to dig moat. Men wade through it slowly, under your arrows."},
        {"pit", "Killing Pit", "pits",
         "Click or drag to hide killing pits. The first enemy to step on one falls in."},
        {"oil", "Oil Pot", "oil",
         "Click a wall to stand an oil pot on it. Boiling oil scalds everyone below."},
        {"erase", "Remove", "",
         "Click or drag to clear a square: your own postings first, then whatever is built there."},
    };
    return t;
}

// The opening target (0, 0, -9) and distance 96 are repeated in _frame_arrows, which compares the
// camera with them to tell whether the player has moved it. Change both together, or the first
// framing is skipped.
CastleView::CastleView(Game& g, QWidget* parent)
    : QWidget(parent), ViewCamera({0, 0, -9}, 96, 0, -0.92, {26, DIST_MAX, -1.4}), g_(g) {
    setObjectName("CastleView");
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_AcceptTouchEvents, true);
    Stage::environment(world_, false);
    // A change in the game just marks the view; step does the work. Ten changes between two frames
    // therefore cost one rebuild.
    region_ = Connection(g_.region_changed, [this](const std::string& id) {
        if (id == sid) dirty = true;
    });
    clock_.start();
    connect(&frame_, &QTimer::timeout, this, [this] {
        // The frame time is capped at a tenth of a second: after a two-second stall the camera and
        // the scene move on by 0.1 s, not by a jump of 2 s.
        step(std::clamp(clock_.restart() / 1000.0, 0.0, 0.1));
        if (port_ && isVisible()) port_->update();
    });
    frame_.start(16);
    // The settings window's detail changes reach the scene at once (the picture's own settings
    // follow the detail every frame).
    Touch::ease(this, nullptr, &world_);
    // Without usable OpenGL port_ stays null while the display and the tools go on working, hence
    // the null checks wherever port_ is used.
    if (GlPort::usable()) {
        port_ = new GlPort(this);
        // The picture is a sibling of the display's panels, so it has to lie at the bottom of the
        // stack or it would cover them.
        port_->lower();
        port_->setup = [this](gl::View& v) {
            v.world = &world_;
            v.cam = camera();
            v.ease_by_detail(Touch::detail());
        };
    }
}

CastleView::~CastleView() = default;

// The id is set first because the scene and the display read it. A second call sets the stage
// again but keeps the widgets already built; the titles, lists and castle are filled in by the
// rebuild that dirty asks for at the next step.
void CastleView::open(const std::string& id) {
    sid = id;
    setProperty("sid", qs(id));
    _scene();
    _build_hud();
    dirty = true;
}

// --- scene ----------------------------------------------------------------------------------

std::vector<std::string> CastleView::_tags() const {
    // The tags belong to the region the settlement lies in, so this takes two lookups; if either
    // fails the result is an empty list.
    if (const auto si = g_.SET.find(sid); si != g_.SET.end())
        if (const auto ri = g_.MAP.find(si->second.region); ri != g_.MAP.end()) return ri->second.tags;
    return {};
}

// Sets the stage and keeps the nodes that later code writes into: _rebuild swaps the castle's
// mesh, _troops fills the troop node and _show_cursor moves the cursor. It must run before the
// first rebuild, which uses these pointers unchecked.
void CastleView::_scene() {
    CastleScene::Nodes n = CastleScene::stage(world_, town_state_of(g_, sid), sid, _tags(),
                                              [](gl::Node& env) { Touch::thin(env); });
    ground_node_ = n.ground;
    castle_node_ = n.castle;
    troop_node_ = n.troops;
    cursor_ = n.cursor;
    plots_ = std::move(n.plots);
}

void CastleView::_paint_ground(const SiegeCastle& cas) {
    ++ground_paints;
    CastleScene::paint_ground(gmap_, ground_node_, cas, g_.castle_levels(sid).walls, plots_, _tags());
}

// True during a stroke with anything but the look tool: a left drag that has gone past the click
// threshold, or one finger that has moved. A plain click does not count, so its ground is painted
// at the very next rebuild.
bool CastleView::_drawing() const {
    return tool != "look" && ((btn_ == Qt::LeftButton && moved_) || (fingers_.down() == 1 && fingers_.moved));
}

// Brings the mesh, the ground, the figures and the display into line with the game's state. Called
// from step, so that input handlers and game signals never rebuild widgets or meshes under their
// own feet.
void CastleView::_rebuild() {
    ++rebuilds;
    const auto it = g_.S.find(sid);
    // The settlement may have gone or changed hands while the view was open. The id is cleared
    // before closed is emitted, and an empty id is what makes step and _apply do nothing from then
    // on.
    if (it == g_.S.end() || it->second.owner != g_.me) {
        const std::string name = g_.place_name(sid);
        if (auto* gs = qobject_cast<GameScreen*>(parentWidget()))
            gs->show_toast(QString("%1 is no longer yours.").arg(qs(name)), "bad");
        sid.clear();
        Q_EMIT closed();
        return;
    }
    const CastleLevels lv = g_.castle_levels(sid);
    // One castle record, with the wall damage worked in, serves the mesh, the ground and the
    // troops of this rebuild, so all three show the same state.
    const SiegeCastle cas = CastleScene::castle(g_.castle_layout(sid), lv.walls, g_.wall_damage(sid), sid);
    const auto st = town_state_of(g_, sid);
    castle_node_->mesh = CastleScene::castle_mesh(cas, st->c1, st->c2);
    // Painting the ground is put off while a stroke is under way; the walls and men still follow
    // the pointer. ground_due makes step ask for another rebuild once the stroke has ended, and
    // that one paints it.
    if (_drawing())
        ground_due = true;
    else {
        ground_due = false;
        _paint_ground(cas);
    }
    _troops(cas);
    _refresh_hud();
}

// Refills own, the count of the player's posted men by square, which _clear and _apply consult,
// and then the figures. Groups on one square add up: 3 men and 5 men posted there give 8. A group
// without the own flag counts as posted automatically.
void CastleView::_troops(const SiegeCastle& cas) {
    own.clear();
    const auto groups = g_.castle_troops(sid);
    int men = 0;
    for (const auto& gr : groups) {
        men += gr.n;
        if (gr.own.value_or(false)) own[gr.i] += gr.n;
    }
    const auto st = town_state_of(g_, sid);
    const std::string owner = g_.S.at(sid).owner;
    // How many men one figure stands for depends on the total, so men has to be summed over all
    // the groups before the spots are worked out.
    figures = CastleScene::troops(
        *troop_node_, CastleScene::troop_spots(cas, groups, per_figure(men), g_.castle_levels(sid).walls),
        [&](const std::string& kind) { return g_.tier_of(owner, kind); }, st ? st->c1 : QColor(128, 128, 128),
        st ? st->c2 : QColor(204, 204, 204));
}

// --- HUD ------------------------------------------------------------------------------------

void CastleView::_build_hud() {
    // The widgets are made once. Opening another settlement reuses them, and _refresh_hud changes
    // what they show.
    if (top_) return;
    top_ = new QWidget(this);
    auto* tv = new QVBoxLayout(top_);
    tv->setContentsMargins(0, 0, 0, 0);
    title_ = K::label("", 30, K::C_PARCH);
    title_->setAlignment(Qt::AlignCenter);
    tv->addWidget(title_);
    chips_ = new QWidget(top_);
    new QHBoxLayout(chips_);
    tv->addWidget(chips_, 0, Qt::AlignHCenter);

    left_ = new QWidget(this);
    left_->setObjectName("CastleTools");
    left_->setAttribute(Qt::WA_StyledBackground, true);
    left_->setStyleSheet("#CastleTools { background: rgba(30,22,14,0.72); border-radius: 8px; }");
    auto* lv = new QVBoxLayout(left_);
    lv->addWidget(K::label("BUILD", 20, K::C_PARCH));
    tool_list_ = new QWidget(left_);
    new QVBoxLayout(tool_list_);
    tool_list_->layout()->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(tool_list_);
    lv->addWidget(K::label("POST YOUR MEN", 20, K::C_PARCH));
    auto* arow = new QHBoxLayout;
    arow->addWidget(K::label("Men a click:", 17, K::C_PARCH));
    // _refresh_hud finds these buttons again by position, so the amounts and their order must
    // match the ones it uses.
    for (int n : {1, 3, 8}) {
        KButton* b = K::button(
            QString::number(n), [this, n] { set_amount(n); }, 40);
        amount_btns_.push_back(b);
        arow->addWidget(b);
    }
    lv->addLayout(arow);
    troop_list_ = new QWidget(left_);
    new QVBoxLayout(troop_list_);
    troop_list_->layout()->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(troop_list_);
    lv->addStretch();

    bottom_ = new QWidget(this);
    auto* bv = new QVBoxLayout(bottom_);
    hint = K::label("", 19, K::C_PARCH);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    warn_ = K::label("", 17, QColor("#cdbf9c"));
    warn_->setWordWrap(true);
    warn_->setAlignment(Qt::AlignCenter);
    bv->addWidget(hint);
    bv->addWidget(warn_);
    bottom_->setObjectName("CastleHints");
    bottom_->setAttribute(Qt::WA_StyledBackground, true);
    bottom_->setStyleSheet("#CastleHints { background: rgba(20,14,8,0.6); border-radius: 8px; }");

    right_ = new QWidget(this);
    auto* rv = new QVBoxLayout(right_);
    KButton* std_btn = K::button("Standard Zizuze", [this] {
        g_.castle_reset(sid, true);
        K::play("build");
    });
    std_btn->setToolTip("Clear your own layout and go back to the castle your master mason would build.");
    KButton* auto_btn = K::button("Post Men Automatically", [this] {
        g_.castle_reset(sid, false);
        K::play("order");
    });
    auto_btn->setToolTip(
        "Forget where you posted men: archers go to the towers and walls, foot soldiers to the "
        "walls, the gate and the courtyard.");
    KButton* done = K::accent_button(
        "Done", [this] { Q_EMIT closed(); }, 0, K::C_GREEN);
    done->setObjectName("CastleDone");
    for (QWidget* w :
         {static_cast<QWidget*>(std_btn), static_cast<QWidget*>(auto_btn), static_cast<QWidget*>(done)})
        rv->addWidget(w);
    _layout_hud();
}

void CastleView::_layout_hud() {
    if (!top_) return;
    // The layouts are brought up to date at once; otherwise the size hints read below could still
    // be those of the buttons and chips that were there before the refresh.
    for (QWidget* w : {top_, chips_, left_, tool_list_, troop_list_, bottom_, right_})
        if (w->layout()) w->layout()->activate();
    const int w = width(), h = height();
    top_->adjustSize();
    top_->setGeometry(0, K::u(12), w, top_->sizeHint().height());
    left_->adjustSize();
    // The height follows the contents but stops short of the window's, so a long list of troops
    // cannot push the panel over the bottom edge.
    left_->setGeometry(K::u(12), K::u(90), std::max(left_->sizeHint().width(), K::u(220)),
                       std::min(h - K::u(200), left_->sizeHint().height()));
    const int bw = std::min(w - K::u(40), 1080);
    // The width is fixed before the height is asked for, because the height of word-wrapped labels
    // depends on it.
    bottom_->setFixedWidth(bw);
    bottom_->adjustSize();
    bottom_->move((w - bw) / 2, h - bottom_->height() - K::u(16));
    right_->adjustSize();
    // In a window under 1500 pixels the buttons are lifted above the hints. The hints are at most
    // 1080 wide and centred, so at 1500 there are 210 pixels left at either side, and less below
    // that.
    right_->move(w - right_->width() - K::u(16),
                 h - right_->height() - K::u(16) - (w < 1500 ? bottom_->height() + K::u(8) : 0));
    // Has to come last: the framing reads where the hints and the tools have just been put.
    _frame_arrows();
}

void CastleView::_frame_arrows() {
    if (!bottom_ || width() <= 0 || height() <= 0) return;
    const std::pair<QVector3D, double> opening{QVector3D(0, 0, -9), 96.0};
    // Framing goes on only while the camera stands exactly where it was last put, by this method
    // or by the constructor. Once the player has moved it, a resize or a refresh leaves the view
    // alone.
    if (framed_at_ ? (cam_target != framed_at_->first || cam_dist != framed_at_->second)
                   : (cam_target != opening.first || cam_dist != opening.second))
        return;
    // The camera moves south and draws back together, a step at a time, so the keep stays in view,
    // until the arrows stand above the hints and the whole grid lies clear of the tools at the
    // left and of the right edge, the grid centred between them; then it draws back alone if it
    // must, as far as the wheel may take it.
    const QVector3D arrows(0, 0, 32);
    const float limit = float(bottom_->y() - K::u(10));
    const float left = float(left_->geometry().right() + K::u(10)), right = float(width() - K::u(10));
    const auto corners = zone_corners();
    // The camera is made afresh at each call because the loop below changes its target and
    // distance between calls. The y axis is turned over: 1 at the top of the clip space becomes
    // pixel 0.
    const auto screen = [this](const QVector3D& p) {
        const gl::Camera c = camera();
        const QVector3D n = (c.proj(float(width()) / float(height())) * c.view()).map(p);
        return QPointF((n.x() + 1.0f) / 2.0f * float(width()), (1.0f - n.y()) / 2.0f * float(height()));
    };
    // Each step adds 1 to the distance, so 170 - 96 gives 74 steps. At step 40 the target has gone
    // its full 14 south, from z = -9 to 5, with the distance at 136; steps 41 to 74 only draw
    // back, ending at 170.
    const int last = std::max(40, int(std::floor(DIST_MAX - opening.second)));
    for (int k = 0; k <= last; ++k) {
        const double f = k / 40.0;
        cam_target = opening.first + QVector3D(0, 0, float(14.0 * std::min(f, 1.0)));
        cam_dist = opening.second + 40.0 * f;
        // Sideways by the grid's width on the screen, so that its middle lies between the tools
        // and the right edge.
        const double near_w = screen(corners[1]).x() - screen(corners[0]).x();
        // Turns a shift in pixels into world units by the width of the near edge. With the tools
        // ending at 240, the right limit at 1590 and a window of 1600, the middle is 115 pixels
        // right of centre; if the near edge spans 1000 pixels, the target goes to x = -17.25,
        // which moves the grid right. The test on near_w keeps the division from zero.
        if (near_w > 1) cam_target.setX(float(-((left + right) / 2.0 - width() / 2.0) * 150.0 / near_w));
        bool fits = screen(arrows).y() <= limit;
        for (const QVector3D& p : corners)
            fits = fits && screen(p).x() >= left && screen(p).x() <= right;
        // The first step that fits is the closest view that does. If none fits, the camera stays
        // at the last step, as far back as it may go.
        if (fits) break;
    }
    // Remembered so that the next layout knows this position as its own and may frame again.
    framed_at_ = {cam_target, cam_dist};
}

QString CastleView::_tool_hint() const {
    // A unit's tool is its id behind the prefix "u:", and searching backwards from position 0
    // tests just the start of the string. The tool ids in the table do not begin that way, so the
    // two kinds cannot be confused.
    if (tool.rfind("u:", 0) == 0) {
        const std::string u = tool.substr(2);
        const Defs::UnitDef* d = Defs::unit(u);
        QString s =
            QString("Click a square to post %1 %2 there (right-click a square to take your men off it). ")
                .arg(amount)
                .arg(qs(Defs::units_name(u, amount)));
        // A unit missing from the definitions is described as foot; so is any class not named
        // below.
        const std::string_view cls = d ? d->cls : "inf";
        if (cls == "rng")
            s += "Archers can stand on towers, walls, the gatehouse or the ground.";
        else if (cls == "cav")
            s += "Horsemen wait on the ground and ride down anyone who gets in.";
        else if (cls == "siege")
            s += "Engines stand on the ground and throw at the attackers.";
        else
            s += "Foot soldiers can stand on walls, the gatehouse or the ground - inside the castle or out "
                 "in front "
                 "of it.";
        return Touch::words(s);
    }
    for (const Tool& t : tools())
        if (tool == t.id) return Touch::words(t.hint);
    return {};
}

void CastleView::_refresh_hud() {
    if (!top_) return;
    title_->setText(QString("CASTLE DEFENCES  -  %1").arg(qs(g_.place_name(sid)).toUpper()));
    // Chips.
    QLayout* cl = chips_->layout();
    // takeAt hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted here. The lists are then filled from nothing.
    while (QLayoutItem* it = cl->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    const CastleLayout lay = g_.castle_layout(sid);
    const CastlePieces use = Zizuze::used(lay), all = Zizuze::allot(g_.castle_levels(sid));
    const std::array<std::tuple<const char*, const char*, int, int>, 6> chips{{
        {"Wall", "walls", use.wall, all.wall},
        {"Towers", "towers", use.tower, all.tower},
        {"Gatehouse", "keep", use.gate, all.gate},
        {"Moat", "moat", use.moat, all.moat},
        {"Pits", "pits", use.pit, all.pit},
        {"Oil pots", "oil", use.oil, all.oil},
    }};
    for (const auto& [name, icon, u, a] : chips) {
        // A chip is dimmed when nothing more of the piece can be placed: at 12 / 12, but also at 0
        // / 0, where the castle's level does not allow it yet.
        const QColor c = u >= a ? QColor("#b8ad96") : K::C_PARCH;
        auto* l = K::label(QString("%1  %2 / %3").arg(name).arg(u).arg(a), 18, c);
        l->setStyleSheet("background: rgba(30,22,14,0.7); border-radius: 6px; padding: 3px 10px;");
        cl->addWidget(l);
        // A hidden widget takes no room in a layout, so it is shown now to be counted when
        // _layout_hud measures the row at the end of the refresh.
        l->show();
        (void)icon;
    }
    // Tools.
    QLayout* tl = tool_list_->layout();
    while (QLayoutItem* it = tl->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    for (const Tool& t : tools()) {
        const std::string id = t.id;
        KButton* b = tool == id ? K::accent_button(
                                      t.label, [this, id] { set_tool(id); }, 196, K::C_RED)
                                : K::button(
                                      t.label, [this, id] { set_tool(id); }, 196);
        b->setToolTip(Touch::words(t.hint));
        b->setProperty("tool", qs(id));
        tl->addWidget(b);
        b->show();
    }
    for (std::size_t k = 0; k < amount_btns_.size(); ++k) {
        // The same 1, 3 and 8, in the same order, as the buttons were made with.
        const int n = k == 0 ? 1 : k == 1 ? 3 : 8;
        amount_btns_[k]->setProperty("current", n == amount);
        amount_btns_[k]->setText(n == amount ? QString("[%1]").arg(n) : QString::number(n));
    }
    // Troops.
    QLayout* ul = troop_list_->layout();
    while (QLayoutItem* it = ul->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    const Units gar = g_.S.at(sid).gar;
    // Counted by kind of unit over the whole castle, unlike own, which counts by square. A kind
    // with nobody posted reads as 0.
    std::map<std::string, int> mine;
    for (const auto& gr : g_.castle_troops(sid))
        if (gr.own.value_or(false)) mine[gr.u] += gr.n;
    bool any = false;
    for (std::string_view u : Defs::UNIT_ORDER) {
        const int n = gar.get(u);
        if (n <= 0) continue;
        any = true;
        const std::string id = "u:" + std::string(u);
        const QString name = qs(Defs::unit_name(u));
        const QString text = QString("%1  %2 / %3").arg(name).arg(mine[std::string(u)]).arg(n);
        KButton* b = tool == id ? K::accent_button(
                                      text, [this, id] { set_tool(id); }, 196, K::C_RED)
                                : K::button(
                                      text, [this, id] { set_tool(id); }, 196);
        b->setToolTip(QString("%1: %2 of %3 posted by you. The rest find their own posts.")
                          .arg(name)
                          .arg(mine[std::string(u)])
                          .arg(n));
        ul->addWidget(b);
        b->show();
    }
    if (!any)
        ul->addWidget(K::wrap_label("No soldiers here yet. Train some at the Barracks and the Archery Range.",
                                    16, K::C_PARCH, 196));
    hint_text = _tool_hint();
    hint->setText(hint_text);
    // The warning is for castles that may have walls at all; where the allowance is 0 an open ring
    // is no mistake and the ordinary advice is shown.
    if (all.wall > 0 && !Zizuze::enclosed(lay)) {
        warn_text =
            "Your walls do not close round the keep! Attackers will walk straight in. Join the walls up to "
            "the back edge of the grounds, behind the keep.";
        warn_->setStyleSheet("color: #ff9d7a;");
    } else {
        warn_text =
            "The enemy comes from the south (the red arrows). Men you do not post yourself take up posts "
            "automatically.";
        warn_->setStyleSheet("color: #cdbf9c;");
    }
    warn_->setText(warn_text);
    _layout_hud();
}

// Only marks the view. The call comes from a click on a button that _refresh_hud deletes and makes
// again, so refreshing here would destroy the button inside its own click.
void CastleView::set_tool(const std::string& t) {
    tool = t;
    dirty = true;
}

// The brackets round the chosen number and the count in the hint follow at the next step.
void CastleView::set_amount(int n) {
    amount = n;
    dirty = true;
}

// --- per frame ------------------------------------------------------------------------------

void CastleView::step(double dt) {
    if (sid.empty()) return;
    // The ground left unpainted during a stroke is caught up on here, in the first frame after the
    // stroke ends.
    if (ground_due && !_drawing()) dirty = true;
    if (dirty) {
        // Cleared before the rebuild, so that a change signalled while it runs is kept for the
        // next frame.
        dirty = false;
        _rebuild();
        // The rebuild clears the id when the settlement is lost, and there is then nothing left to
        // move or animate.
        if (sid.empty()) return;
    }
    // Held keys move the camera only while the view is shown and has the focus. The clamps come
    // after it and also catch what drags and the wheel did since the last frame.
    cam_step(dt, isVisible() && hasFocus());
    cam_target.setX(std::clamp(cam_target.x(), -70.0f, 70.0f));
    cam_target.setZ(std::clamp(cam_target.z(), -45.0f, 40.0f));
    world_.advance(dt);
}

gl::Camera CastleView::camera() const {
    return cam_make(36, 900);
}

// Projects to clip space and then to widget pixels: in a window of 1600 by 900, a point at (0.5,
// 0.5) lands at (1200, 225). A height of 0 is taken as 1 to keep the aspect ratio finite.
QPointF CastleView::screen_of(const QVector3D& p) const {
    const gl::Camera c = camera();
    const QVector3D n = (c.proj(float(width()) / float(std::max(1, height()))) * c.view()).map(p);
    return QPointF((n.x() + 1) / 2 * width(), (1 - n.y()) / 2 * height());
}

// Cells are numbered row by row, so the remainder by COLS is the column and the quotient the row.
// Squares are 2.5 wide from the corner (-75, -37.5): cell 0 has its centre at x = -73.75, z =
// -36.25. It is the inverse of _cell_of.
QVector3D CastleView::cell_centre(int cell, float h) {
    return QVector3D(-75 + (cell % Zizuze::COLS + 0.5f) * 2.5f, h,
                     -37.5f + (cell / Zizuze::COLS + 0.5f) * 2.5f);
}

// --- cells ----------------------------------------------------------------------------------

std::array<QVector3D, 4> CastleView::zone_corners() {
    // The last column and row belong to the zone, hence the + 1. The two near corners come first,
    // left then right, and _frame_arrows measures the grid's width from them.
    const float x0 = -75 + Zizuze::ZONE_C0 * 2.5f, x1 = -75 + (Zizuze::ZONE_C1 + 1) * 2.5f;
    const float z0 = -37.5f, z1 = -37.5f + (Zizuze::ZONE_R1 + 1) * 2.5f;
    return {QVector3D(x0, 0, z1), QVector3D(x1, 0, z1), QVector3D(x0, 0, z0), QVector3D(x1, 0, z0)};
}

int CastleView::_cell_of(const QVector3D& p) {
    // Rounded down, not towards zero: x = -76 gives -0.4, which a plain cast would turn into
    // column 0 instead of a column outside the grid.
    const int c = int(std::floor((p.x() + 75) / 2.5)), r = int(std::floor((p.z() + 37.5) / 2.5));
    if (c < 0 || c >= Zizuze::COLS || r < 0 || r >= Zizuze::ROWS) return -1;
    return Zizuze::idx(c, r);
}

// The square under a screen point, or -1 for none. by_sight 1 finds what the eye sees there, so
// pointing at the top of a tower means the tower and not the ground behind it; -1 lets the tool
// decide; any other value takes the ground.
int CastleView::_cell_at(QPointF sp, int by_sight) const {
    const bool sight = by_sight == 1 || (by_sight == -1 && !drawing_tool(tool));
    const auto [o, d] = camera().ray(sp, size());
    // A ray that is level or climbs meets no ground, and the division below needs a slope that is
    // not zero.
    if (d.y() > -0.0001f) return -1;
    const double tg = -o.y() / d.y();
    const int wl = sid.empty() ? 0 : g_.castle_levels(sid).walls;
    if (sight && wl > 0) {
        const CastleLayout lay = g_.castle_layout(sid);
        const double top = TownBuilder::stand_h(wl, Zizuze::TOWER);
        // Nothing is looked for above a tower's height, so the walk starts where the ray comes
        // down to it. From a height of 50 with a slope of -0.5 and towers of 10, it runs from t =
        // 80 to the ground at t = 100.
        const double t0 = o.y() > top ? (top - o.y()) / d.y() : 0.0;
        // Steps of 0.3 are short against squares of 2.5. Walking outward from the camera makes the
        // first hit the nearest piece, the one that hides the others. Points off the grid are
        // passed over, since the ray may still come in.
        for (double t = t0; t < tg; t += 0.3) {
            const QVector3D q = o + d * float(t);
            const int cell = _cell_of(q);
            if (cell < 0) continue;
            int k = lay.kind(cell);
            if (!Zizuze::wall_like(k)) continue;
            // A gatehouse covers several squares, and those marked POST are given the height of
            // the gate.
            if (k == Zizuze::POST) k = Zizuze::GATE;
            // The ray's point is no higher than the top of what stands on this square, so the ray
            // has run into it.
            if (TownBuilder::stand_h(wl, k) >= q.y()) return cell;
        }
    }
    return _cell_of(o + d * float(tg));
}

void CastleView::_show_cursor(int cell) {
    if (tool == "look" || cell < 0) {
        cursor_->visible = false;
        return;
    }
    const bool unit = tool.rfind("u:", 0) == 0;
    // Men may stand anywhere but the keep down to row 24, even outside the building zone, while
    // pieces need the zone. The limit of 24 is repeated in _apply, where the refusal gets its
    // words.
    const bool ok = unit ? (!Zizuze::is_keep(cell) && cell / Zizuze::COLS <= 24) : Zizuze::in_zone(cell);
    CastleScene::show_cursor(*cursor_, cell, g_.castle_layout(sid).kind(cell), g_.castle_levels(sid).walls,
                             ok);
}

void CastleView::_deny(const std::string& why) {
    hint->setText(qs(why));
    hint_text = qs(why);
    // The words change at every refusal, but the sound plays once for a press or a touch, however
    // many squares of the stroke are refused. press and the touch handling set the flag back.
    if (!denied_) {
        denied_ = true;
        ++denies;
        K::play("deny");
    }
}

void CastleView::_clear(int cell, bool first) {
    if (cell < 0) return;
    const auto it = own.find(cell);
    // The player's men go first and what is built after them, so a manned wall takes two clicks to
    // clear. own is refilled only by a rebuild in step, so the iterator still holds after the
    // game's call; erasing the entry lets a second click before that rebuild reach the wall.
    if (it != own.end() && it->second > 0) {
        g_.castle_unpost(sid, cell);
        own.erase(it);
    } else {
        const CastleLayout lay = g_.castle_layout(sid);
        // Pits and oil pots are kept in lists of their own, apart from the cells, so all three are
        // searched.
        const bool built = lay.cells.contains(cell) || std::count(lay.pits.begin(), lay.pits.end(), cell) ||
                           std::count(lay.oil.begin(), lay.oil.end(), cell);
        if (built) g_.castle_erase(sid, cell);
    }
    if (first) K::play("build");
}

// Uses the tool on one square. first is true for a click or the start of a stroke and false for
// the squares dragged over after it; it keeps the sounds to one a stroke and single pieces to one
// a click. An empty why means the game accepted the piece.
void CastleView::_apply(int cell, bool first) {
    if (cell < 0 || tool == "look" || sid.empty()) return;
    if (tool == "erase") return _clear(cell, first);
    std::string why;
    if (tool == "wall" || tool == "moat" || tool == "pit") {
        why = g_.castle_place(sid, cell,
                              tool == "pit" ? Var("pit")
                                            : Var(double(tool == "wall" ? Zizuze::WALL : Zizuze::MOAT)));
    } else if (tool == "tower" || tool == "gate" || tool == "oil") {
        // Towers, gatehouses and oil pots are placed one a click, so the squares of a drag are
        // ignored.
        if (!first) return;
        why = g_.castle_place(sid, cell,
                              tool == "oil" ? Var("oil")
                                            : Var(double(tool == "tower" ? Zizuze::TOWER : Zizuze::GATE)));
    } else if (tool.rfind("u:", 0) == 0) {
        const std::string u = tool.substr(2);
        const int n = g_.castle_post(sid, u, cell, amount);
        if (n <= 0) {
            // Refusals along a drag stay silent; only the square first pressed explains itself.
            if (!first) return;
            const int k = g_.castle_layout(sid).kind(cell);
            const QString name = qs(Defs::unit_name(u));
            const auto ot = own.find(cell);
            // The reasons are tried in order: the wrong kind of square, then a full one. If
            // neither holds, what remains is that no men of this kind are left to post.
            if (!Zizuze::unit_ok(u, k) || Zizuze::is_keep(cell) || cell / Zizuze::COLS > 24)
                why = QString("%1 cannot stand there.").arg(name).toStdString();
            else if (ot != own.end() && ot->second >= Zizuze::cell_cap(k))
                why = "That square is full.";
            else
                why = QString("You have posted every %1 you have.").arg(name).toStdString();
        } else {
            if (first) K::play("order");
            return;
        }
    }
    if (!why.empty())
        _deny(why);
    else if (first)
        K::play("build");
}

// --- input ----------------------------------------------------------------------------------

void CastleView::press(QPointF p, Qt::MouseButton b) {
    btn_ = b;
    press_ = last_ = p;
    moved_ = false;
    denied_ = false;
    // No last square yet, so a new stroke is not joined to the end of the one before.
    last_cell_ = -1;
    if (b == Qt::LeftButton && tool != "look") {
        // Building tools act on the press itself, without waiting to see whether a drag follows. A
        // right press does nothing until its release, since it may become a turn of the camera.
        last_cell_ = _cell_at(p);
        _apply(last_cell_, true);
        _show_cursor(last_cell_);
    }
}

// The squares to act on between two pointer positions, without from, which was dealt with already,
// and with to. An unknown start gives just to; the same square, or an end off the grid, gives
// nothing.
std::vector<int> CastleView::cells_between(int from, int to) {
    if (to < 0) return {};
    if (from < 0 || from == to) return from == to ? std::vector<int>{} : std::vector<int>{to};
    const int c0 = from % Zizuze::COLS, r0 = from / Zizuze::COLS;
    const int c1 = to % Zizuze::COLS, r1 = to / Zizuze::COLS;
    const int dc = std::abs(c1 - c0), dr = std::abs(r1 - r0);
    const int sc = c1 > c0 ? 1 : -1, sr = r1 > r0 ? 1 : -1;
    // Walk the squares the straight line between the two centres crosses, one side at a time, so
    // that a wall drawn slantwise is still closed.
    std::vector<int> out;
    // Each step crosses one side, so the path has exactly dc + dr squares.
    out.reserve(std::size_t(dc + dr));
    int c = c0, r = r0;
    // Steps to whichever side the line crosses next, going sideways on a tie. From (0, 0) to (3,
    // 1) it visits (1, 0), (2, 0), (2, 1) and (3, 1): the second sideways step is the tie, 3
    // against 3, and then 5 against 3 sends it down a row.
    for (int ic = 0, ir = 0; ic < dc || ir < dr;) {
        // The next crossing along each axis, compared as (2i + 1) / 2d without dividing.
        if (ir >= dr || (ic < dc && (2 * ic + 1) * dr <= (2 * ir + 1) * dc)) {
            c += sc;
            ++ic;
        } else {
            r += sr;
            ++ir;
        }
        out.push_back(Zizuze::idx(c, r));
    }
    return out;
}

void CastleView::move_to(QPointF p) {
    const QPointF d = p - last_;
    last_ = p;
    // Measured from the press and not from the last move, so slow drags count too. Once set it
    // stays until the release, even if the pointer returns to its start.
    if (btn_ != Qt::NoButton && QLineF(press_, p).length() > 6) moved_ = true;
    if (btn_ == Qt::LeftButton && tool != "look") {
        const int c = _cell_at(p);
        _drag_to(c);
        _show_cursor(c);
    } else if (btn_ == Qt::LeftButton || btn_ == Qt::MiddleButton) {
        cam_pan(d);
    } else if (btn_ == Qt::RightButton) {
        // Turning waits for the threshold, so a right click with a shaky hand clears its square
        // without moving the camera.
        if (moved_) cam_turn(d);
    } else {
        _show_cursor(_cell_at(p));
    }
}

void CastleView::_drag_to(int cell) {
    // Movement inside one square does nothing; otherwise every small move would post more men
    // there.
    if (cell == last_cell_) return;
    // Pointer moves come far apart on a fast drag: every square between the last one and this
    // one is acted on, in order.
    for (int c : cells_between(last_cell_, cell))
        _apply(c, false);
    // Off the grid this becomes -1, so a stroke that leaves and comes back starts afresh instead
    // of drawing a line across the gap.
    last_cell_ = cell;
}

void CastleView::release(QPointF p, Qt::MouseButton b) {
    // A right click clears its square with any tool in hand. The square is found by sight even for
    // the drawing tools, and first is false so that the click's sound takes the place of the
    // building one.
    if (b == Qt::RightButton && btn_ == Qt::RightButton && !moved_) {
        _clear(_cell_at(p, 1), false);
        K::play("click");
    }
    // With the button forgotten _drawing turns false, which lets step paint the ground it had put
    // off.
    btn_ = Qt::NoButton;
    moved_ = false;
}

void CastleView::mousePressEvent(QMouseEvent* e) {
    // step moves the camera by keys only while the view has the focus.
    setFocus();
    press(e->position(), e->button());
}
void CastleView::mouseMoveEvent(QMouseEvent* e) {
    move_to(e->position());
}
void CastleView::mouseReleaseEvent(QMouseEvent* e) {
    release(e->position(), e->button());
}

void CastleView::wheelEvent(QWheelEvent* e) {
    cam_wheel(e->angleDelta().y());
}

void CastleView::keyPressEvent(QKeyEvent* e) {
    // A key the camera does not use goes to the base class, which ignores it and so lets it travel
    // on to the parent.
    if (!cam_key_press(e)) QWidget::keyPressEvent(e);
}

void CastleView::keyReleaseEvent(QKeyEvent* e) {
    cam_key_release(e);
    QWidget::keyReleaseEvent(e);
}

void CastleView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (port_) port_->setGeometry(rect());
    _layout_hud();
}

bool CastleView::event(QEvent* e) {
    const auto t = e->type();
    if (t == QEvent::TouchBegin || t == QEvent::TouchUpdate || t == QEvent::TouchEnd ||
        t == QEvent::TouchCancel) {
        for (const Fingers::Gesture& gs : fingers_.feed(e)) {
            // A finger coming down does nothing yet, since it may turn out to be a tap, a drag or
            // the first of two; it just starts with a clean slate.
            if (gs.k == "down") {
                denied_ = false;
                last_cell_ = -1;
            } else if (gs.k == "drag") {
                if (tool != "look") {
                    // The first piece of a drag acts on the square where the finger came down, not
                    // where it has got to; _drag_to then fills in the squares between.
                    if (gs.first) {
                        last_cell_ = _cell_at(gs.from);
                        _apply(last_cell_, true);
                    }
                    const int c = _cell_at(gs.p);
                    _drag_to(c);
                    _show_cursor(c);
                } else {
                    cam_pan(gs.rel);
                }
            } else if (gs.k == "two") {
                // Two fingers work the camera with any tool in hand, so the player need not go
                // back to the look tool to move about.
                cam_two(gs, size(), [this] { return camera(); });
            } else if (gs.k == "tap" && tool != "look") {
                denied_ = false;
                const int c = _cell_at(gs.p);
                _apply(c, true);
                _show_cursor(c);
            }
        }
        // Accepting the touch keeps the later updates coming and stops Qt from making mouse events
        // out of it, which would act on the same squares again.
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

// --- drawing --------------------------------------------------------------------------------

QImage CastleView::shoot(QSize sz, std::string* why) {
    // Draws the scene off the screen at any size, with the display over it. Without OpenGL 3.3 it
    // returns a null image and the reason in why; on success why carries the counts of draws and
    // figures.
    auto r = gl::Renderer::offscreen();
    if (!r->ok()) {
        if (why) *why = "no OpenGL 3.3";
        return {};
    }
    gl::View v;
    v.world = &world_;
    v.cam = camera();
    v.size = sz;
    v.ease_by_detail(Touch::detail());
    r->render(v);
    if (why) *why = "draws " + std::to_string(v.draw_calls) + ", figures " + std::to_string(figures);
    QImage img = r->read(v);
    QPainter p(&img);
    // The panels are laid out for the widget's width, so they are scaled to the picture's: a
    // picture 800 wide of a window 1600 wide draws them at half size.
    const double s = double(sz.width()) / std::max(1, width());
    p.scale(s, s);
    for (QWidget* w : {top_, left_, bottom_, right_})
        if (w) w->render(&p, w->pos(), QRegion(), QWidget::DrawChildren);
    return img;
}

} // namespace zz
