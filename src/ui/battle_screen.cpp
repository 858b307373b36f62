/*
 * Shows a battle model as a 3D scene under a control display, and turns mouse, touch and keys into
 * orders for it. start() stores the record, creates the model with this screen as its view, sets
 * it up and builds the display; a timer then calls step_frame() and show_frame(). Every rendered
 * step copies the soldiers into men_, index for index, and the figures and rings are drawn from
 * that copy. The scene is rendered to an image, which paintEvent() puts into the widget with the
 * top bar over it. Picking compares screen distances, orders are written straight into the squads,
 * and the outcome leaves through _emit_once().
 */
#include "ui/battle_screen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/game.h"
#include "core/hash.h"
#include "core/rng.h"
#include "three/figures.h"
#include "three/gl/renderer.h"
#include "three/ground.h"
#include "three/ground_map.h"
#include "three/mats.h"
#include "three/stage.h"
#include "three/town.h"
#include "ui/guide.h"
#include "ui/kit.h"
#include "ui/shield_rect.h"
#include "ui/touch.h"
#include "ui/town_state.h"

namespace zz {

namespace {

constexpr double PI = std::numbers::pi;

// Clamps the channels to 0..1 before the conversion, so a red of 1.2 becomes plain full red
// instead of leaving the normal RGB range.
QColor qc(const Colour& c) {
    return QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
                            float(std::clamp(c.b, 0.0, 1.0)));
}

// Bare declarations without a selector. The caller wraps them in an id rule such as
// #BattleClock{...}, so the border and background stay on the panel and do not spread to its
// children.
QString dark_panel() {
    return "background: rgba(26,17,9,215); border: 1px solid #6b5127; border-radius: 6px;";
}

// Takes its width at the normal interface size and scales it by `k`: at 1.5 a button 40 wide comes
// out 60 by 51 pixels.
QPushButton* hud_button(double k, const QString& text, int w, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // Buttons must not take the keyboard: a focused one would use Space and the arrow keys itself,
    // and the arrows move the camera here.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(int(std::lround(w * k)), int(std::lround(34 * k)));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The font follows the interface size (14 becomes 21 at 1.5), while the borders stay 1 or 2 pixels
// wide. The unlit style alone has hover and disabled looks.
QString lit_style(bool lit, double k) {
    const QString px = QString::number(std::lround(14 * k));
    return lit ? "QPushButton{background:#962219;color:#f1d68a;border:2px solid "
                 "#f1d68a;border-radius:4px;font-size:" +
                     px + "px;font-weight:bold;}"
               : "QPushButton{background:#3a2814;color:#eadfc2;border:1px solid "
                 "#947732;border-radius:4px;font-size:" +
                     px +
                     "px;}"
                     "QPushButton:hover{background:#4a3520;}"
                     "QPushButton:disabled{background:#2a1e12;color:#7d6d55;border-color:#54431f;}";
}

// The text starts with its own space and dash, so it can be put straight after the count. The
// views point at literals and stay valid after the call.
std::string_view order_suffix(SquadOrder o) {
    switch (o) {
    case SquadOrder::Auto:
        return "";
    case SquadOrder::Hold:
        return " - hold";
    case SquadOrder::Charge:
        return " - charge";
    case SquadOrder::Move:
        return " - move";
    case SquadOrder::Attack:
        return " - attack";
    case SquadOrder::Back:
        return " - back";
    }
    // A value that matches no listed order adds nothing to the card, as Auto does.
    return "";
}

// What a card counts its company in: men ("1 man", "12 men"), or an engine's own name ("1 ram",
// "2 trebuchets").
std::string count_noun(const Defs::UnitDef* def, int n) {
    // A company without a definition is counted in men. Engine names take a plain s in the plural,
    // so a name that forms it otherwise would need a case here.
    if (!def || def->look.engine.empty()) return n == 1 ? "man" : "men";
    return std::string(def->look.engine) + (n == 1 ? "" : "s");
}

// The count line of a company with nobody left in the fight: what became of it, not "0 men".
const char* gone_line(const Squad& sq, const std::vector<Soldier>& all) {
    if (sq.members.empty()) return "No men posted";
    bool fled = false;
    // One member who is not dead decides the word: with 19 of 20 dead and one run off, the card
    // reads "Fled", or "Abandoned" for an engine. This holds because the caller asks once nobody
    // is left in the fight.
    for (int m : sq.members)
        if (m >= 0 && m < int(all.size()) && all[size_t(m)].state != ST_DEAD) fled = true;
    if (sq.def && !sq.def->look.engine.empty()) return fled ? "Abandoned" : "Destroyed";
    return fled ? "Fled" : "Fallen";
}

// Brings an angle into -PI..PI by whole turns, so 1.5 PI becomes -0.5 PI. It loops once per turn,
// which suits angles that are at most a few turns out.
double wrap_pi(double a) {
    while (a > PI)
        a -= 2 * PI;
    while (a < -PI)
        a += 2 * PI;
    return a;
}

} // namespace

BattleScreen::BattleScreen(QWidget* parent) : QWidget(parent) {
    setObjectName("Battle");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // Asks Qt for raw touch events, which event() handles. Without it touches would come as
    // synthesized mouse events, and the mouse handlers drop those.
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The view points at w3_, so both must live and go together in this screen. The 1280 by 720
    // size stands in until the widget has a size of its own, so projection does not start from an
    // empty picture.
    view_.world = &w3_;
    view_.size = QSize(1280, 720);
    view_.cam.fov_deg = 40;
    view_.cam.near_z = 0.4f;
    view_.cam.far_z = 1200;
    detail_ = std::clamp(Mats::detail(), 0, 2); // the player's graphics detail
}

BattleScreen::~BattleScreen() {
    // GL resources can be given up only in their own context, so it is made current first. With no
    // renderer yet, or a context that cannot be made current, there is nothing to do here.
    if (r_ && r_->make_current()) r_->forget(view_);
}

// The order of steps matters. `prep` gets the model before setup() runs, the result is connected
// before setup() as well, and the display comes afterwards because it reads the squads, the side
// played and the castle. replay_ must be known before _build_hud(), which then shows a report in
// place of the commands.
void BattleScreen::start(const Var& record, const BattleSetup& s, std::uint64_t seed, const Game* g,
                         const std::function<void(Battle&)>& prep) {
    b_ = record;
    game_ = g;
    replay_ = s.replay.has_value();
    if (g && g->settings.is_object() && g->settings.contains("blood") && g->settings["blood"].is_boolean())
        blood = g->settings["blood"].get<bool>();
    // Stored in bt_ before setup(), because the view hooks further down reach the model through
    // that member and not just through their argument.
    bt_ = std::make_unique<Battle>(this);
    if (prep) prep(*bt_);
    bt_->finished.connect([this](const BattleResult& r) { _on_result(r); });
    bt_->setup(s, seed);
    bt_->follow = false;
    _build_hud();
    _walls();
    tick_ = new QTimer(this);
    tick_->setTimerType(Qt::PreciseTimer);
    connect(tick_, &QTimer::timeout, this, [this] {
        const double d = clock_.isValid() ? double(clock_.restart()) / 1000.0 : 1.0 / 60.0;
        if (!clock_.isValid()) clock_.start();
        // A stall must not become one huge step: after a freeze of two seconds the battle moves on
        // by 0.25 seconds and the rest is dropped. Shorter delays are made up, since the step is
        // the measured time and not the timer's 16 ms.
        step_frame(std::min(d, 0.25));
        show_frame();
    });
    clock_.start();
    tick_->start(16);
}

// Fills a setup from constants. In the siege the keep level goes into the castle layout, and the
// layout with the defending units goes into the troop placement, so these must be set in this
// order.
BattleSetup BattleScreen::sample(bool siege) {
    BattleSetup s;
    s.id = siege ? "sample_siege" : "sample_field";
    s.att = "player";
    s.def = "lord_morcar";
    s.region = "york";
    s.names = {"House of St Corvellan", "Earl Morcar"};
    s.c1 = {Colour{0.64, 0.13, 0.11}, Colour{0.12, 0.31, 0.61}};
    s.c2 = {Colour{0.91, 0.76, 0.23}, Colour{0.95, 0.94, 0.9}};
    s.arms[0] = {"#b3121f", "per_bend", "#e5b00e", "lion", "#e5b00e"};
    s.arms[1] = {"#1e3f8c", "chief", "#f2efe6", "tower", "#f2efe6"};
    if (siege) {
        s.aunits = {{"spearman", 60}, {"archer", 40}, {"swordsman", 40}, {"ram", 1}};
        s.dunits = {{"crossbow", 30}, {"levy", 40}, {"man_at_arms", 20}};
        s.walls = 3;
        s.keep = 2;
        s.castle = Zizuze::auto_layout({3, 4, 1, 0, 0, s.keep});
        s.groups = Zizuze::auto_troops(*s.castle, s.dunits);
    } else {
        s.field = true;
        s.aunits = {{"spearman", 60}, {"archer", 40}, {"knight", 20}, {"swordsman", 40}};
        s.dunits = {{"levy", 60}, {"crossbow", 40}, {"hobelar", 20}, {"man_at_arms", 40}};
    }
    return s;
}

// The single way out for a result. done_ is set before the signal, so a listener that calls back
// into the screen cannot raise it again, and the timer is stopped so that no more frames are asked
// for.
void BattleScreen::_emit_once(const Var& res) {
    if (done_) return;
    done_ = true;
    if (tick_) tick_->stop();
    Q_EMIT finished(res);
}

void BattleScreen::_on_result(const BattleResult& r) {
    // Handed on after the model's own emit has returned, so the scene may go away safely.
    const Var res = to_var(r);
    // The call is tied to this screen and is dropped if the screen is destroyed first. `res` is
    // captured as a copy, because `r` belongs to the caller and may be gone by then.
    QTimer::singleShot(0, this, [this, res] { _emit_once(res); });
}

void BattleScreen::finish_now() {
    if (done_) return;
    if (bt_ && !bt_->finished_done) {
        // Plays the model to its end and hands the result on at once, without waiting for the
        // event loop. If the skip also raised the model's own signal, the call that _on_result()
        // put off finds done_ set and does nothing.
        bt_->_skip();
        if (bt_->result) {
            _emit_once(to_var(*bt_->result));
            return;
        }
    }
    _emit_once(Var::object());
}

// --- mapping and picking ---------------------------------------------------------------------

Vec2 BattleScreen::to_world(QPointF sp) const {
    // Casts a ray through the screen point onto the ground at height 0. A point that misses the
    // ground, such as one in the sky, gives a place far off the field; the click handlers test for
    // a hit themselves before they use the answer.
    const auto hit = Stage::ground_hit(view_.cam, sp, view_.size, 0.0);
    if (!hit) return {-99999.0, -99999.0};
    return from3(*hit);
}

// Gives the pixel at which a world point shows, using the current camera, so _apply_cam() must
// have run after a camera change. A point off to the side still gets coordinates outside the
// picture.
std::optional<QPointF> BattleScreen::project(const QVector3D& p) const {
    const QSize sz = view_.size;
    const QMatrix4x4 pv =
        view_.cam.proj(float(sz.width()) / float(std::max(1, sz.height()))) * view_.cam.view();
    const QVector4D c = pv * QVector4D(p, 1.0f);
    // A `w` at or below zero means the point lies level with the camera or behind it, where the
    // division would mirror it back into the picture.
    if (c.w() <= 1e-5f) return std::nullopt;
    // Maps -1..1 to pixels and turns y over, as the screen counts downwards: in a 1280 by 720
    // picture the middle (0, 0) becomes (640, 360) and the top edge becomes 0.
    return QPointF((c.x() / c.w() + 1.0) * 0.5 * sz.width(), (1.0 - c.y() / c.w()) * 0.5 * sz.height());
}

// Finds where a soldier's feet are drawn. The tests go from the most special place to the
// plainest, so a man on the wall or on a ladder is not sunk into the moat or the water below him.
QVector3D BattleScreen::_fig_pos(const Soldier& s) const {
    const Battle& b = *bt_;
    if (s.on_wall) {
        const int kind = s.perch == "tower" ? 2 : s.perch == "gate" ? 3 : 0;
        return to3(s.pos, TownBuilder::stand_h(b.walls_lvl, kind));
    }
    if (s.state == ST_CLIMBING && s.climb_cell >= 0) {
        // Share of the climb done, 0 at the foot and 1 at the top. The floor of 0.01 avoids a
        // division by zero when no climbing time is set.
        const double f = std::clamp(s.climb_t / std::max(s.climb_max, 0.01), 0.0, 1.0);
        const QVector3D foot = _ladder_foot(s);
        const QVector3D c = TownBuilder::cell_pos(s.climb_cell);
        QVector3D d(c.x() - foot.x(), 0, c.z() - foot.z());
        const float len = d.length();
        // `d` runs level from the ladder's foot to the cell's centre, so stepping back along it by
        // wall_out ends the ladder at the wall's face and not inside the wall. With no length to
        // divide by, the centre itself serves.
        const QVector3D top = len > 1e-4f ? c - d / len * float(wall_out) : c;
        QVector3D p = foot + (top - foot) * float(f);
        // The height is set from the walkway and not from the line between the ends: halfway up a
        // walkway 4 high the man stands at 2.
        p.setY(float(f * walk_h));
        return p;
    }
    if (b.sea && b._in_water(s.pos)) return to3(s.pos, -0.55);
    if (b.siege && b.in_moat(s.pos)) return to3(s.pos, -0.5);
    return to3(s.pos);
}

// The ladder stands on the side of the cell the climber came from, picked by the larger of his two
// offsets from its centre; equal offsets take the z side. It stands wall_out + 1.55 out from the
// centre, so 2.3 with a wall_out of 0.75.
QVector3D BattleScreen::_ladder_foot(const Soldier& s) const {
    const QVector3D c = TownBuilder::cell_pos(std::max(0, s.climb_cell));
    const QVector3D m = to3(s.pos);
    const QVector3D o = m - c;
    const float out = float(wall_out + 1.55);
    if (std::abs(o.x()) > std::abs(o.z()))
        return c + QVector3D(o.x() >= 0 ? out : -out, 0, std::clamp(o.z(), -0.8f, 0.8f));
    // Along the wall the ladder may shift by at most 0.8, so it leans on the cell being climbed
    // and not on its neighbour.
    return c + QVector3D(std::clamp(o.x(), -0.8f, 0.8f), 0, o.z() >= 0 ? out : -out);
}

// Turns a living soldier towards what he is doing: first the wall he climbs, then his way of
// walking, then a standing target, then outwards when he waits on a wall. If none applies he keeps
// his heading.
void BattleScreen::_update_yaw(Soldier& s, double dt) {
    if (s.state == ST_DEAD || s.state == ST_GONE) return;
    const Battle& b = *bt_;
    double want = s.yaw;
    if (s.state == ST_CLIMBING && s.climb_cell >= 0) {
        const QVector3D v = TownBuilder::cell_pos(s.climb_cell) - _ladder_foot(s);
        want = std::atan2(v.x(), v.z());
    } else if (s.moving) {
        // `last` holds the place from the previous call. Shifts of 0.02 or less are ignored, as
        // the direction of so small a step is mostly noise.
        const Vec2 d = s.pos - s.last;
        if (std::hypot(d.x, d.y) > 0.02) want = std::atan2(d.x, d.y);
    } else if (s.target >= 0 && s.target < int(b.soldiers.size()) &&
               b.soldiers[size_t(s.target)].standing()) {
        const Vec2 d = b.soldiers[size_t(s.target)].pos - s.pos;
        // A target within 2.0 leaves the heading alone, where small shifts in a melee would swing
        // the angle widely.
        if (std::hypot(d.x, d.y) > 2.0) want = std::atan2(d.x, d.y);
    } else if (s.on_wall) {
        want = 0.0;
    }
    s.last = s.pos;
    // The inner wrap takes the short way round: from 3.0 to -3.0 the turn is 0.28 and not -6. At a
    // step of 0.016 he makes about 14% of the remaining turn, and the cap at 1 stops a long step
    // from overshooting. A paused frame has `dt` 0 and turns nobody.
    s.yaw = wrap_pi(s.yaw + wrap_pi(want - s.yaw) * std::min(1.0, 9.0 * dt));
}

// Picks by distance on the screen, so the reach feels the same at any zoom. _click_sp must hold
// the click, and _pick_r the reach in pixels, before the call. Returns an index into the soldiers,
// or -1 when nobody is closer than the reach.
int BattleScreen::_nearest_soldier(int side) const {
    if (!bt_) return -1;
    int best = -1;
    double bd = _pick_r;
    for (size_t i = 0; i < bt_->soldiers.size(); ++i) {
        const Soldier& s = bt_->soldiers[i];
        if (s.side != side || !s.standing()) continue;
        // Measured at 1 above the feet, about the middle of a man, since players click the body
        // and not the ground under it.
        const auto sp = project(_fig_pos(s) + QVector3D(0, 1, 0));
        if (!sp) continue;
        const double d = std::hypot(sp->x() - _click_sp.x(), sp->y() - _click_sp.y());
        if (d < bd) {
            bd = d;
            best = int(i);
        }
    }
    return best;
}

// Counts members still in the fight and passes over indices outside the soldier list. It reads bt_
// unchecked, so the caller must know that a battle exists.
int BattleScreen::_alive_in(const Squad& sq) const {
    int n = 0;
    for (int m : sq.members)
        if (m >= 0 && m < int(bt_->soldiers.size()) && bt_->soldiers[size_t(m)].in_fight()) ++n;
    return n;
}

// The picked companies that can still take an order: valid, on the player's side and with someone
// in the fight. `selected` itself is left as it is, so a lost company may stay marked while orders
// pass it by.
std::vector<int> BattleScreen::_sel_squads() const {
    std::vector<int> out;
    if (!bt_) return out;
    for (int q : selected)
        if (q >= 0 && q < int(bt_->squads.size()) && bt_->squads[size_t(q)].side == bt_->player_side &&
            _alive_in(bt_->squads[size_t(q)]) > 0)
            out.push_back(q);
    return out;
}

void BattleScreen::_left_click(Vec2, bool add) {
    if (!bt_) return;
    const int si = _nearest_soldier(bt_->player_side);
    // Without `add` the old choice goes even when nobody was hit, so a click on bare ground clears
    // the selection. With `add`, a company already picked stays picked; taking one out again is
    // done on its card.
    if (!add) selected.clear();
    if (si >= 0) {
        const int q = bt_->soldiers[size_t(si)].squad;
        if (std::find(selected.begin(), selected.end(), q) == selected.end()) selected.push_back(q);
        play_sound("select", 0, 0);
    }
    _refresh_cards();
}

// Sends the picked companies at the enemy squad nearest the click, or to the clicked ground when
// no enemy is within reach. With nothing able to take an order it leaves no mark and makes no
// sound.
void BattleScreen::_right_click(Vec2 wp) {
    if (!bt_) return;
    const std::vector<int> sel = _sel_squads();
    if (sel.empty()) return;
    // Sides are 0 and 1, so 1 - player_side is the enemy.
    const int ei = _nearest_soldier(1 - bt_->player_side);
    for (int q : sel) {
        Squad& sq = bt_->squads[size_t(q)];
        if (ei >= 0) {
            sq.order = SquadOrder::Attack;
            sq.tsq = bt_->soldiers[size_t(ei)].squad;
        } else {
            sq.order = SquadOrder::Move;
            sq.goal = wp;
            // The old target squad is cleared, so that a march order does not carry on an earlier
            // attack.
            sq.tsq = -1;
        }
    }
    // The ring marks the clicked place, red for an attack and green for a move. It goes into the
    // model's effects, which _draw_rings() hands to the figures.
    BattleEffect e;
    e.k = "ring";
    e.p = wp;
    e.d = 0.6;
    e.c = ei >= 0 ? Colour{1.0, 0.3, 0.2} : Colour{0.4, 1.0, 0.4};
    bt_->effects.push_back(e);
    play_sound("order", 0, 0);
    _refresh_cards();
}

// One finger does the work of both mouse buttons, so the meaning of a tap depends on what it hits
// and on what is picked already.
void BattleScreen::_finger_tap(QPointF sp) {
    if (!bt_ || !Stage::ground_hit(view_.cam, sp, view_.size, 0.0)) return;
    _click_sp = sp;
    const Vec2 wp = to_world(sp);
    // A finger is less exact than a mouse, so the reach grows from 34 to 52 pixels. It must stay
    // wide through the click calls below, which search again and have to find the same soldier.
    _pick_r = 52;
    const int own = _nearest_soldier(bt_->player_side);
    const bool picked = own >= 0 && std::find(selected.begin(), selected.end(),
                                              bt_->soldiers[size_t(own)].squad) != selected.end();
    // A tap on a company not yet picked selects it, and in add mode any own company is selected.
    // Otherwise the tap is an order when someone is picked, so tapping beside a picked company
    // moves it there. The last branch falls back to a plain selecting click.
    if (own >= 0 && !(picked && !add_mode))
        _left_click(wp, add_mode);
    else if (!_sel_squads().empty())
        _right_click(wp);
    else
        _left_click(wp, add_mode);
    _pick_r = 34;
}

void BattleScreen::_card_pressed(int q, bool shift) {
    // Shift or add mode toggles the card, so a second press takes the company out again; a plain
    // press makes it the only one picked.
    if (shift || add_mode) {
        auto it = std::find(selected.begin(), selected.end(), q);
        if (it != selected.end())
            selected.erase(it);
        else
            selected.push_back(q);
    } else {
        selected = {q};
    }
    play_sound("select", 0, 0);
    _refresh_cards();
}

// Takes in companies with nobody left as well; _sel_squads() filters those out when an order is
// given.
void BattleScreen::_select_all() {
    selected.clear();
    for (size_t q = 0; q < bt_->squads.size(); ++q)
        if (bt_->squads[q].side == bt_->player_side) selected.push_back(int(q));
    _refresh_cards();
}

// Accepts "charge" and "hold"; any other word means fall back. The companies ordered lose their
// target squad, whatever they were attacking.
void BattleScreen::_order(std::string_view o) {
    if (!bt_) return;
    std::vector<int> qs = _sel_squads();
    // With no picked company able to act, the order goes to the whole army. That includes the case
    // where the picked ones have all been lost.
    if (qs.empty())
        for (size_t q = 0; q < bt_->squads.size(); ++q)
            if (bt_->squads[q].side == bt_->player_side) qs.push_back(int(q));
    const SquadOrder so = o == "charge" ? SquadOrder::Charge
                          : o == "hold" ? SquadOrder::Hold
                                        : SquadOrder::Back;
    for (int q : qs) {
        Squad& sq = bt_->squads[size_t(q)];
        sq.order = so;
        sq.tsq = -1;
        // A holding company gathers at the mean place of its standing men: two men at x 10 and x
        // 14 give a goal at x 12. With nobody standing the goal is the origin, which avoids a
        // division by zero.
        if (so == SquadOrder::Hold) {
            Vec2 sum;
            int n = 0;
            for (int m : sq.members)
                if (bt_->soldiers[size_t(m)].standing()) {
                    sum = sum + bt_->soldiers[size_t(m)].pos;
                    ++n;
                }
            sq.goal = n ? sum / double(n) : Vec2{};
        }
    }
    if (so == SquadOrder::Charge) {
        _say(*bt_, "CHARGE!", 1.2);
        play_sound("horn", 0, 0);
    } else {
        play_sound("order", 0, 0);
    }
    _refresh_cards();
}

// --- the modal host --------------------------------------------------------------------------

void BattleScreen::open_modal(QWidget* root, bool) {
    if (!root) return;
    // A window opened over another replaces it but keeps the pause state saved for the first.
    // Saving it again would record the pause the first window made, and the battle would stay
    // stopped after closing.
    if (modal_) {
        modal_->deleteLater();
    } else {
        modal_was_paused_ = bt_ && bt_->paused;
    }
    modal_ = root;
    // The battle waits while a window is open; the speed buttons are refreshed so that the pause
    // shows on them.
    if (bt_) bt_->paused = true;
    _refresh_speed();
    root->setParent(this);
    root->setGeometry(rect());
    root->show();
    root->raise();
}

void BattleScreen::close_modal(QWidget* root) {
    if (!root) return;
    // Compared first, because a window that has been replaced may still ask to be closed. It is
    // freed, but it must not restart the battle under the window now open.
    const bool was = root == modal_.data();
    root->deleteLater();
    if (was) {
        // deleteLater() frees the widget on a later turn of the event loop, so the pointer is
        // cleared by hand and the screen counts as free at once.
        modal_ = nullptr;
        if (bt_) bt_->paused = modal_was_paused_;
        _refresh_speed();
    }
}

// --- the view hooks --------------------------------------------------------------------------

void BattleScreen::_build_view(Battle& b) {
    // Sets the model's y that lies at the middle of the scene: the wall line in a siege, 55% of
    // the field's height otherwise. It comes first because the field is built from it, and the
    // figures and effects follow on the finished scene.
    zc = b.siege ? b.wall_y : Battle::H * 0.55;
    // Held to 0..5, as the level is used as an index into the wall tables below.
    const int wl = std::clamp(b.walls_lvl, 0, 5);
    if (wl <= 0) {
        walk_h = 0;
        wall_out = 1.4;
    } else if (wl == 1) {
        // At level 1 men stand 1.15 below the wall's top; from level 2 on the walkway is at the
        // table height itself.
        walk_h = TownBuilder::WALL_H[1] - 1.15;
        wall_out = 0.75;
    } else {
        walk_h = TownBuilder::WALL_H[size_t(wl)];
        // Half the wall's thickness, which is counted as 2.4 at most, so wall_out stays within 1.2
        // here. Ladders use it to reach the wall's face.
        wall_out = std::min<double>(TownBuilder::WALL_T[size_t(wl)], 2.4) * 0.5;
    }
    // About one id in four gives an evening. It hangs on the battle's id alone, so the same battle
    // has the same light when it is shown again.
    const bool evening = text_hash(b.b.id) % 4 == 0;
    Stage::environment(w3_, evening);
    _scene();
    figs_.build(w3_.root, plane());
    fx_.build(w3_.root);
}

void BattleScreen::_scene() {
    const Battle& b = *bt_;
    BattleFieldSpec f;
    f.region = b.b.region;
    f.id = b.b.id;
    f.siege = b.siege;
    f.sea = b.sea;
    f.field = b.b.field;
    // Points into the model's own castle, or is null without one, so the spec must not outlive the
    // battle.
    f.castle = b.castle ? &*b.castle : nullptr;
    f.walls_lvl = b.walls_lvl;
    f.zc = zc;
    for (size_t i = 0; i < 2; ++i) {
        f.c1[i] = qc(b.c1[i]);
        f.c2[i] = qc(b.c2[i]);
    }
    // The look of the shire fought in, and the town that stands at the place.
    if (game_) {
        // The place is first turned into its region to find the tags, while the town below is
        // looked up by the place itself. Without a game neither is filled in.
        if (const auto r = game_->MAP.find(game_->place_region(f.region)); r != game_->MAP.end())
            f.tags = r->second.tags;
        f.town = town_state_of(*game_, f.region);
    }
    // A siege's keep stands at the level the battle was set up with, town record or none.
    if (b.siege) (f.town ? *f.town : f.town.emplace()).keep = b.keep_lvl;
    keep_gmap_ = build_battle_field(w3_, f);
}

// Runs once the soldiers exist. Headings are set before the figures are copied, the figures are
// copied before deploy() reads them, and the slots exist after deploy(), so the steps cannot
// change places.
void BattleScreen::_after_deploy(Battle& b) {
    men_.clear();
    for (Soldier& s : b.soldiers) {
        // Heading 0 looks along +z and PI/2 along +x. In a siege the attackers look towards -z,
        // where the castle stands, and the defenders look out at them; in the field the two sides
        // face each other along x.
        s.yaw = b.siege ? (s.side == 0 ? PI : 0.0) : (s.side == 0 ? PI / 2 : -PI / 2);
        // Makes the first measured shift zero, so nobody turns because of a stale place.
        s.last = s.pos;
        men_.push_back(_figure(s));
    }
    std::array<QColor, 2> c1, c2;
    for (size_t i = 0; i < 2; ++i) {
        c1[i] = qc(b.c1[i]);
        c2[i] = qc(b.c2[i]);
    }
    figs_.deploy(w3_.root, men_, c1, c2);
    for (size_t i = 0; i < b.soldiers.size(); ++i)
        b.soldiers[i].gi = figs_.slot(i);
    set_detail(detail_);
    _fit_camera(b);
    // The figures stand in their ranks from the first picture, before the first frame.
    _draw_figures(0.0);
}

// Takes the level for the view and the figures together, held to 0..2. _after_deploy() calls it
// again so that newly built figures get the level too.
void BattleScreen::set_detail(int d) {
    detail_ = std::clamp(d, 0, 2);
    view_.ease_by_detail(detail_);
    figs_.set_detail(detail_);
}

void BattleScreen::_fit_camera(Battle& b) {
    // Runs once per battle, so a later deployment does not pull the camera away from the player.
    // Without figure groups it leaves fitted_ unset and can be tried again.
    if (fitted_ || figs_.groups().empty()) return;
    fitted_ = true;
    cam_yaw = 0;
    if (b.siege) {
        cam_target = {0, 0, 2};
        cam_dist = 118;
        cam_pitch = -0.78;
    } else {
        cam_target = {0, 0, 0};
        cam_dist = 112;
        cam_pitch = -0.72;
    }
    _apply_cam();
    // The opening view is framed on the two armies: looking at the middle of their ranks, as
    // near as lets every figure show between the top bar and the bottom panel, so that the
    // player sees his men and the enemy's, big enough to tell them apart.
    const double top = hp(64) + 8, bottom = view_.size.height() - hp(168) - 14, side = 8;
    const double right = view_.size.width() - side;
    // The band between the bars may be too low to fit anything: with hp() leaving sizes unchanged,
    // a picture 720 high gives 72 to 538, and under 120 the plain framing above is kept.
    if (bottom - top < 120) return;
    double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
    for (const Soldier& s : b.soldiers) {
        if (!s.standing()) continue;
        const QVector3D p = _fig_pos(s);
        x0 = std::min<double>(x0, p.x());
        x1 = std::max<double>(x1, p.x());
        z0 = std::min<double>(z0, p.z());
        z1 = std::max<double>(z1, p.z());
    }
    // The bounds start inside out, so x0 is still above x1 when nobody stands, and there is
    // nothing to frame.
    if (x0 > x1) return;
    // A siege frames its castle whole besides: the keep at the back, the far walls and their
    // towers, and the attackers' camp (or their ships) before it, each from its foot to its top.
    std::vector<std::pair<QVector3D, QVector3D>> also; // foot, top
    if (b.siege && b.castle) {
        const QVector3D keep = TownBuilder::cell_pos(Zizuze::idx(29, 3)) + QVector3D(1.25f, 0, 1.25f);
        also.push_back({keep, keep + QVector3D(0, TownBuilder::keep_height(b.keep_lvl), 0)});
        const float top = TownBuilder::stand_h(b.walls_lvl, Zizuze::TOWER);
        float wx0 = 1e9f, wx1 = -1e9f, wz0 = 1e9f;
        for (int i = 0; i < Zizuze::N; ++i)
            if (Zizuze::wall_like(int(b.castle->kind[size_t(i)]))) {
                const QVector3D p = TownBuilder::cell_pos(i);
                wx0 = std::min(wx0, p.x());
                wx1 = std::max(wx1, p.x());
                wz0 = std::min(wz0, p.z());
            }
        // The same inside-out test: a castle without any wall cell adds no corners. Otherwise the
        // two far corners stand for the whole wall.
        if (wx0 <= wx1)
            for (const float x : {wx0, wx1})
                also.push_back({QVector3D(x, 0, wz0), QVector3D(x, top, wz0)});
        const float camp_z = b.sea ? 57 : 62, camp_h = b.sea ? 9.5f : 3.5f;
        for (const float x : {-44.0f, 44.0f})
            also.push_back({QVector3D(x, 0, camp_z), QVector3D(x, camp_h, camp_z)});
        // The foot points widen the bounds, so that the starting middle takes in the castle and
        // the camp as well as the men.
        for (const auto& [foot, top_p] : also) {
            x0 = std::min<double>(x0, foot.x());
            x1 = std::max<double>(x1, foot.x());
            z0 = std::min<double>(z0, foot.z());
            z1 = std::max<double>(z1, foot.z());
        }
    }
    // How far the figures reach past the band on the screen: above, below and to the sides.
    struct Reach {
        double up = 0, down = 0, across = 0;
        bool seen = true;
    };
    // Measures the view as it is now, so it has to follow _apply_cam(). `up`, `down` and `across`
    // are pixels past the band; zero or less means that side fits.
    auto reach = [&] {
        Reach r;
        double lo = 1e9, hi = -1e9, l = 1e9, rt = -1e9;
        // Takes in a thing standing from `foot_p` up to `top_p`; false when either end is off the view.
        const auto take = [&](const QVector3D& foot_p, const QVector3D& top_p) {
            const auto head = project(top_p), foot = project(foot_p);
            if (!head || !foot) return false;
            lo = std::min(lo, head->y());
            hi = std::max(hi, foot->y());
            l = std::min({l, head->x(), foot->x()});
            rt = std::max({rt, head->x(), foot->x()});
            return true;
        };
        for (const Soldier& s : b.soldiers) {
            if (!s.standing()) continue;
            const QVector3D p = _fig_pos(s);
            // An engine's frame reaches a few metres nearer than where it stands.
            const float near = s.cls == "siege" ? 2.0f : 0.3f;
            if (!take(p + QVector3D(0, 0, near), p + QVector3D(0, 2.2f, 0))) {
                r.seen = false;
                return r;
            }
        }
        for (const auto& [foot_p, top_p] : also)
            if (!take(foot_p, top_p)) {
                r.seen = false;
                return r;
            }
        // With the top at 72 and the highest head at 40, `up` is 32, so 32 pixels are hidden
        // behind the bar.
        r.up = top - lo;
        r.down = hi - bottom;
        r.across = std::max(side - l, rt - right);
        return r;
    };
    const double pitch = cam_pitch, dist = cam_dist;
    const QVector3D target = cam_target;
    cam_target = QVector3D(float(0.5 * (x0 + x1)), 0, float(0.5 * (z0 + z1)));
    // Tries distances from the nearest outwards in steps of 4% and stops at the first that fits,
    // which is therefore the closest framing of those tried.
    for (cam_dist = DIST_MIN; cam_dist <= DIST_MAX; cam_dist *= 1.04) {
        _apply_cam();
        // The ranks are centred in the band up and down (the near ones show larger than the far).
        for (int i = 0; i < 24; ++i) {
            const Reach r = reach();
            // A difference under 4 pixels counts as centred. If something is behind the camera
            // there is nothing to measure, and the next distance is tried.
            if (!r.seen || std::abs(r.up - r.down) < 4) break;
            // Too much above moves the target away from the viewer, which brings the scene down
            // the screen. With `up` 100, `down` 6, a band of 466 and a distance of 100, the step
            // is -94 / 466 * 50, about -10. The clamp keeps one step to a quarter of the distance.
            const float step =
                float(std::clamp((r.down - r.up) / (bottom - top), -0.5, 0.5) * cam_dist * 0.5);
            const float z = cam_target.z();
            cam_target.setZ(z + step);
            _apply_cam();
            // _apply_cam() holds the target inside its limits; when z no longer changes, more
            // rounds would do nothing.
            if (std::abs(cam_target.z() - z) < 1e-3f) break; // held at the limit
        }
        const Reach r = reach();
        if (r.seen && r.up <= 0 && r.down <= 0 && r.across <= 0) return;
    }
    // Nowhere near enough to hold them all: the first framing stands.
    cam_pitch = pitch;
    cam_dist = dist;
    cam_target = target;
    _apply_cam();
}

// Has to follow a change to the camera's target, angles or distance, since picking and projecting
// read view_.cam and not those members.
void BattleScreen::_apply_cam() {
    QVector3D t = cam_target;
    t.setX(std::clamp(t.x(), float(-TX), float(TX)));
    t.setZ(std::clamp(t.z(), float(TZ0), float(TZ1)));
    t.setY(0);
    // The limited target is written back, so dragging on past the edge does not pile up a distance
    // that would have to be dragged back.
    cam_target = t;
    QMatrix4x4 xf = Stage::cam_xf(cam_target, cam_yaw, cam_pitch, cam_dist);
    if (bt_ && bt_->shake > 0) {
        auto rnd = [this] {
            // A small generator kept for the shake alone, so drawing does not disturb the random
            // numbers of the battle. The top 24 bits are scaled to -1 up to just under 1.
            shake_rng_ = shake_rng_ * 1664525u + 1013904223u;
            return double(shake_rng_ >> 8) / double(1u << 24) * 2.0 - 1.0;
        };
        // A shake of 10 moves the camera by up to 0.35 along each axis. The shift goes into the
        // view and not into cam_target, so nothing drifts once it has died down.
        const float k = float(bt_->shake * 0.035);
        QMatrix4x4 m;
        m.translate(float(rnd()) * k, float(rnd()) * k, float(rnd()) * k);
        xf = m * xf;
    }
    view_.cam.xf = xf;
}

void BattleScreen::set_view_size(QSize s) {
    view_.size = s.isEmpty() ? QSize(1280, 720) : s;
}

void BattleScreen::_cam_update(Battle& b, double delta) {
    // Following eases towards the fight by 1.5 times `delta` per frame, about 2.4% at 0.016
    // seconds, and the cap at 1 prevents overshooting. It pauses while the left button holds the
    // ground.
    if (b.follow && !pan_) {
        const QVector3D c = to3(b._fight_centre());
        cam_target += (c - cam_target) * float(std::min(1.0, 1.5 * delta));
    }
    // The shake dies away at 30 a second, so one of 10 is gone after a third of a second.
    b.shake = std::max(0.0, b.shake - 30.0 * delta);
    auto held = [this](int a, int b2) { return keys_.contains(a) || keys_.contains(b2); };
    // Opposite keys cancel out. The arrows and the WASD keys do the same, and holding both kinds
    // counts once.
    const int across = int(held(Qt::Key_Right, Qt::Key_D)) - int(held(Qt::Key_Left, Qt::Key_A));
    const int fwd = int(held(Qt::Key_Up, Qt::Key_W)) - int(held(Qt::Key_Down, Qt::Key_S));
    if (across || fwd) {
        // Both directions lie flat on the ground and turn with the yaw, so "up" goes away from the
        // viewer whatever the pitch.
        const QVector3D back(float(std::sin(cam_yaw)), 0, float(std::cos(cam_yaw)));
        const QVector3D right(float(std::cos(cam_yaw)), 0, float(-std::sin(cam_yaw)));
        // The speed grows with the distance, so panning looks alike at any zoom: 80 a second at a
        // distance of 100.
        cam_target += (right * float(across) - back * float(fwd)) * float(cam_dist * 0.8 * delta);
    }
    if (keys_.contains(Qt::Key_Q)) cam_yaw += 1.3 * delta;
    if (keys_.contains(Qt::Key_E)) cam_yaw -= 1.3 * delta;
    _apply_cam();
}

void BattleScreen::_render(Battle& b, double delta) {
    // `dt` is battle time, 0 while paused and double at 2x; `delta` is real time. _draw_shots()
    // takes the battle step from frame_bt_, so it is stored before the drawing starts.
    const double dt = b.paused ? 0.0 : delta * b.speed;
    frame_bt_ = dt;
    _walls();
    _draw_figures(dt);
    // The rings read men_, which _draw_figures() has just refreshed; drawn earlier they would
    // trail the men by a frame.
    _draw_rings();
    _draw_shots();
    _draw_fx(delta);
    // Runs on real time, so the scene's own motion goes on while the battle is paused.
    w3_.advance(delta);
}

// Called at the start and again in each rendered frame, so changes to the castle show up. Without
// a castle it does nothing. The colours are those of side 1, the defender.
void BattleScreen::_walls() {
    if (!bt_ || !bt_->castle) return;
    castle_.update(w3_.root, *bt_->castle, bt_->pits_lvl, bt_->player_side == 1, qc(bt_->c1[1]),
                   qc(bt_->c2[1]), fx_, plane());
}

// Copies what drawing needs from one soldier, so the figures do not read the model. The yaw must
// be up to date first, which _read_figures() sees to.
BattleFigure BattleScreen::_figure(const Soldier& s) const {
    const Battle& b = *bt_;
    BattleFigure m;
    m.foot = _fig_pos(s);
    m.yaw = s.yaw;
    m.id = s.id;
    m.side = s.side;
    m.u = s.u();
    m.tier = s.tier;
    m.cls = s.cls;
    m.standing = s.standing();
    m.moving = s.moving;
    m.dead = s.state == ST_DEAD;
    m.gone = s.state == ST_GONE;
    m.climbing = s.state == ST_CLIMBING;
    m.engine = s.is_engine();
    m.banner = s.banner;
    // After the end the winning side's men cheer once they stand still; engines do not.
    m.cheers = b.ended && s.side == b.winner && s.standing() && !s.moving && !s.is_engine();
    m.walk = s.walk;
    m.reload = s.reload;
    m.atk = s.atk;
    m.fall = s.dead;
    m.hit = s.hit;
    m.draw = s.draw;
    // The ladder fields are filled for a climber with a valid cell; otherwise they keep their
    // defaults.
    if (m.climbing && s.climb_cell >= 0) {
        m.ladder = _ladder_foot(s);
        m.climb_cell = s.climb_cell;
    }
    return m;
}

void BattleScreen::_read_figures(double dt) {
    Battle& b = *bt_;
    // Keeps one entry per soldier at the same index. _draw_rings() relies on it, because a squad's
    // members are soldier indices used on men_.
    men_.resize(b.soldiers.size());
    for (size_t i = 0; i < b.soldiers.size(); ++i) {
        _update_yaw(b.soldiers[i], dt);
        men_[i] = _figure(b.soldiers[i]);
    }
}

void BattleScreen::_draw_figures(double dt) {
    _read_figures(dt);
    // The camera and the picture size go along, so the camera must be set for this frame before
    // the figures are drawn.
    figs_.update(men_, bt_->time, view_.cam, view_.size);
}

void BattleScreen::_draw_rings() {
    Battle& b = *bt_;
    picked_.clear();
    for (int q : selected) {
        // A stale index in the selection is passed over, as it would read past the squads.
        if (q < 0 || q >= int(b.squads.size())) continue;
        picked_.insert(picked_.end(), b.squads[size_t(q)].members.begin(), b.squads[size_t(q)].members.end());
    }
    figs_.marks(men_, picked_, b.effects, plane());
}

void BattleScreen::_say(Battle&, std::string_view text, double seconds) {
    // A message that comes before the display is built is dropped. A new one replaces the last and
    // starts its time afresh; _refresh_hud() fades it out.
    if (!msg_l_) return;
    msg_l_->setText(QString::fromUtf8(text.data(), int(text.size())));
    msg_t_ = seconds;
}

void BattleScreen::play_sound(std::string_view name, double db, double) {
    // A hidden screen is silent, though its battle may still be running.
    if (!isVisible()) return;
    K::play(name, db);
}

// --- the frame ---------------------------------------------------------------------------------

void BattleScreen::step_frame(double delta) {
    if (!bt_ || done_) return;
    ++frame_n_;
    // After its end the model is no longer stepped, but the camera and scene still are, so the
    // player can look round the field. Before that the model's own frame() is called.
    if (bt_->finished_done) {
        _cam_update(*bt_, delta);
        _render(*bt_, delta);
    } else {
        bt_->frame(delta);
    }
    // Counted in real seconds, so a message lasts as long at 4x as at 1x.
    msg_t_ -= delta;
    _refresh_hud();
    // The cards are refreshed every 15th frame, about four times a second, because counting the
    // men and setting texts in every frame is not needed for reading them.
    if (frame_n_ % 15 == 0) _refresh_cards();
}

QImage BattleScreen::render_image() {
    // Makes the renderer on first use. A failed start is remembered and not tried again; the null
    // image then makes paintEvent() fill the view with a flat colour. A context that cannot be
    // made current just costs this one picture.
    if (gl_failed_) return {};
    if (!r_) {
        r_ = gl::Renderer::offscreen();
        if (!r_->ok()) {
            gl_failed_ = true;
            return {};
        }
        view_.ease_by_detail(detail_);
    }
    if (!r_->make_current()) return {};
    QElapsedTimer t;
    t.start();
    r_->render(view_);
    QImage img = r_->read(view_);
    // Nanoseconds to milliseconds. The time covers drawing and reading the pixels back, but not
    // the making of the renderer.
    last_ms_ = double(t.nsecsElapsed()) / 1e6;
    return img;
}

// --- drawing and the display -------------------------------------------------------------------

void BattleScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!bt_) {
        p.fillRect(rect(), QColor("#1a1109"));
        return;
    }
    set_view_size(size());
    // The picture is drawn once a frame; a paint between frames (a control of the display that
    // changed) puts the last one back under it.
    if (picture_due_ || last_.size() != size()) {
        last_ = render_image();
        picture_due_ = false;
    }
    if (last_.isNull())
        p.fillRect(rect(), QColor("#5d7250"));
    else
        p.drawImage(rect(), last_);
    // The top bar: arms, names and the strength bar between them. It changes only with the
    // strength and the men left, so it is painted into a picture of its own when they change
    // and put over the 3D picture in every frame.
    const QRect bar = _top_bar();
    const double A = bt_->_strength(0), D = bt_->_strength(1);
    // The attacker's share of the strength: 300 against 100 gives 0.75. The floor avoids a
    // division by zero when both are spent.
    const double f = A / std::max(A + D, 0.001);
    // The split is keyed in whole pixels, so a loss of strength too small to move the line does
    // not repaint the bar.
    const std::array<int, 7> key{
        bar.x(),           bar.width(),       bar.height(), int(std::round(f * bar.width())),
        bt_->_men_left(0), bt_->_men_left(1), width()};
    if (key != bar_key_ || bar_img_.isNull()) {
        bar_key_ = key;
        bar_img_ = QImage(bar.size(), QImage::Format_ARGB32_Premultiplied);
        bar_img_.fill(Qt::transparent);
        QPainter q(&bar_img_);
        // The bar is laid out in widget coordinates; the shift moves its corner to the corner of
        // its own picture.
        q.translate(-bar.topLeft());
        _paint_top_bar(q, bar, f);
    }
    p.drawImage(bar.topLeft(), bar_img_);
}

// Paints names, strengths and counts in the widget's coordinates. `f` is the attacker's share, 0
// to 1.
void BattleScreen::_paint_top_bar(QPainter& p, const QRect& bar, double f) {
    const int cx = bar.center().x();
    p.fillRect(bar, QColor(26, 17, 9, 215));
    QFont hf = font();
    // The family set outright: a picture's painter would otherwise take the application's.
    hf.setFamilies(hf.families());
    hf.setPixelSize(hp(18));
    hf.setBold(true);
    p.setFont(hf);
    p.setPen(K::C_PARCH);
    // The strength bar gives way to the names on a narrow screen, down to a short bar when the
    // longer name needs the room.
    const QFontMetrics hm(hf);
    const int name_w = std::max({hp(126), hm.horizontalAdvance(QString::fromStdString(bt_->names[0])),
                                 hm.horizontalAdvance(QString::fromStdString(bt_->names[1]))});
    // With hp() leaving sizes unchanged, a bar of 1120 and names up to 126 would leave 740, held
    // to 360. A name 420 wide leaves 152, and longer ones stop at 100, after which the names are
    // shortened with dots.
    const int sbw = std::clamp(bar.width() - 2 * (hp(64) + name_w), hp(100), hp(360));
    const QRect sb(cx - sbw / 2, bar.top() + hp(12), sbw, hp(30));
    const QRect ln(bar.left() + hp(56), bar.top(), sb.left() - bar.left() - hp(64), bar.height());
    const QRect rn(sb.right() + 8, bar.top(), bar.right() - sb.right() - hp(64), bar.height());
    p.drawText(ln, Qt::AlignVCenter | Qt::AlignLeft,
               hm.elidedText(QString::fromStdString(bt_->names[0]), Qt::ElideRight, ln.width()));
    p.drawText(rn, Qt::AlignVCenter | Qt::AlignRight,
               hm.elidedText(QString::fromStdString(bt_->names[1]), Qt::ElideRight, rn.width()));
    p.fillRect(sb, QColor::fromRgbF(0.05f, 0.03f, 0.02f));
    const QRect in = sb.adjusted(2, 2, -2, -2);
    const int split = in.left() + int(std::round(f * in.width()));
    p.fillRect(QRect(in.left(), in.top(), split - in.left(), in.height()), qc(bt_->c1[0]));
    // A QRect's right() is the last pixel inside it, so the width needs the extra 1 to fill the
    // strip to its end.
    p.fillRect(QRect(split, in.top(), in.right() - split + 1, in.height()), qc(bt_->c1[1]));
    p.fillRect(QRect(split - 1, in.top(), 2, in.height()), Qt::white);
    QFont nf = font();
    nf.setPixelSize(hp(17));
    nf.setBold(true);
    auto outlined = [&](const QString& t, QRect r, Qt::Alignment al) {
        QPainterPath path;
        const QFontMetrics fm(nf);
        const int w = fm.horizontalAdvance(t);
        const int x = al & Qt::AlignLeft ? r.left() + 6 : r.right() - 6 - w;
        path.addText(x, r.center().y() + fm.ascent() / 2 - 1, nf, t);
        p.setRenderHint(QPainter::Antialiasing);
        // The outline is stroked first and the white letters laid over it, so the inner half of
        // the black line is covered and the letters keep their weight.
        p.strokePath(path, QPen(Qt::black, 4));
        p.fillPath(path, Qt::white);
    };
    outlined(QString::number(bt_->_men_left(0)), in, Qt::AlignLeft);
    outlined(QString::number(bt_->_men_left(1)), in, Qt::AlignRight);
}

void BattleScreen::resizeEvent(QResizeEvent*) {
    set_view_size(size());
    // The old picture has the wrong size, so a new one is asked for. _layout_hud() does nothing
    // while the display is not built, as a resize can come before start().
    picture_due_ = true;
    _layout_hud();
}

void BattleScreen::show_frame() {
    // Marks the picture as old and asks for a repaint; the rendering itself happens in
    // paintEvent(), so several requests before the next paint cost one picture.
    picture_due_ = true;
    update(picture_region());
}

QRegion BattleScreen::picture_region() const {
    // The panels of the display are left out: they are nearly opaque, and repainting them with
    // every picture (their buttons, cards and portraits) cost more than the picture's own work.
    // They repaint themselves when what they show changes. A window over the battle covers it.
    QRegion r(rect());
    if (modal_) return r;
    // The message line is not among these: its background is clear, so the picture beneath it has
    // to be repainted with it.
    for (const QWidget* w : {top_left_, top_right_, bottom_, arms_[0], arms_[1]})
        if (w && w->isVisible()) r -= w->geometry();
    return r;
}

QRect BattleScreen::_top_bar() const {
    // 560 to each side of the centre, narrowed between the corner panels on a small screen.
    const int cx = width() / 2;
    int half = hp(560);
    if (top_left_ && top_right_)
        half = std::max(hp(200), std::min({half, cx - top_left_->geometry().right() - 10,
                                           top_right_->geometry().left() - cx - 10}));
    return QRect(cx - half, 10, 2 * half, hp(54));
}

void BattleScreen::_layout_hud() {
    // Nothing is placed until the display exists. The corner panels go first, because the top bar
    // is measured from them and the arms are measured from the bar.
    if (!bottom_) return;
    top_left_->adjustSize();
    top_left_->move(14, 14);
    top_right_->adjustSize();
    top_right_->move(width() - 14 - top_right_->width(), 14);
    bottom_->setGeometry(12, height() - hp(168), width() - 24, hp(158));
    msg_l_->setGeometry(width() / 2 - 800, hp(110), 1600, hp(70));
    const QRect bar = _top_bar();
    if (arms_[0]) arms_[0]->move(bar.left() + 8, bar.top() + hp(4));
    if (arms_[1]) arms_[1]->move(bar.right() - 8 - arms_[1]->width(), bar.top() + hp(4));
    // An open window is kept over the whole screen when its size changes.
    if (modal_) modal_->setGeometry(rect());
}

void BattleScreen::_build_hud() {
    Battle& b = *bt_;
    const bool i_attack = b.player_side == 0;
    // Drawn as laid out at the normal size; a larger interface size makes all of it larger.
    hk_ = std::max(1.0, K::scale());
    // Top left: the clock, the speeds and Follow.
    top_left_ = new QWidget(this);
    top_left_->setObjectName("BattleClock");
    top_left_->setStyleSheet("#BattleClock{" + dark_panel() + "}");
    auto* tl = new QHBoxLayout(top_left_);
    tl->setContentsMargins(hp(10), hp(6), hp(10), hp(6));
    tl->setSpacing(4);
    timer_l_ = new QLabel("0:00", top_left_);
    timer_l_->setStyleSheet(QString("color:#f1d68a;font-size:%1px;font-weight:bold;border:none;"
                                    "background:transparent;")
                                .arg(hp(20)));
    timer_l_->setMinimumWidth(hp(54));
    tl->addWidget(timer_l_);
    // The number says what the button does: 0 toggles the pause, a negative one toggles following,
    // and a positive one sets that speed and ends a pause. _refresh_speed() reads the same numbers
    // to light the buttons.
    const std::pair<const char*, int> sp[] = {{"||", 0}, {"1x", 1}, {"2x", 2}, {"4x", 4}, {"Follow", -1}};
    for (const auto& [t, v] : sp) {
        auto* btn = hud_button(hk_, t, v < 0 ? 70 : 40, top_left_);
        const int val = v;
        if (val < 0) btn->setToolTip("Camera follows the fighting");
        connect(btn, &QPushButton::clicked, this, [this, val] {
            if (!bt_) return;
            if (val == 0)
                bt_->paused = !bt_->paused;
            else if (val < 0)
                bt_->follow = !bt_->follow;
            else {
                bt_->paused = false;
                bt_->speed = val;
            }
            _refresh_speed();
        });
        speed_btns_.push_back({btn, val});
        tl->addWidget(btn);
    }
    // Top right: the early ends.
    top_right_ = new QWidget(this);
    auto* tr = new QHBoxLayout(top_right_);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->setSpacing(6);
    // The handbook opens over the battle, which is its host; it only reads the world.
    QPointer<BattleScreen> self(this);
    GuideHost host;
    host.screen = this;
    host.game = const_cast<Game*>(game_);
    // The callbacks hold a guarded pointer, because a handbook window could call them after the
    // battle screen has gone. Closing it then still frees the window.
    host.open_modal = [self](QWidget* root, bool closable) {
        if (self) self->open_modal(root, closable);
    };
    host.close_modal = [self](QWidget* root) {
        if (self)
            self->close_modal(root);
        else if (root)
            root->deleteLater();
    };
    // Kept so that the H and F1 keys can open the same handbook as the button.
    host_ = host;
    auto* info = Guide::info_button(host, "battles", 34);
    tr->addWidget(info, 0, Qt::AlignVCenter);
    auto* quick = replay_ ? hud_button(hk_, "Close the Report", 150, top_right_)
                          : hud_button(hk_, "Finish Quickly", 120, top_right_);
    quick->setObjectName(replay_ ? "CloseReport" : "FinishQuickly");
    end_btns_[0] = quick;
    quick->setToolTip(replay_ ? "Stop watching and go back."
                              : "Let your captain finish the battle instantly.");
    quick->setStyleSheet(lit_style(false, hk_));
    connect(quick, &QPushButton::clicked, this, [this] {
        // A replay can be closed with this button even after its fight has ended; a real battle
        // can be skipped only before that.
        if (bt_ && (replay_ || !bt_->ended)) bt_->_skip();
    });
    tr->addWidget(quick);
    if (i_attack && !replay_) {
        auto* ret = hud_button(hk_, "Retreat!", 100, top_right_);
        ret->setObjectName("Retreat");
        end_btns_[1] = ret;
        ret->setToolTip("Pull your army back. Survivors return home.");
        ret->setStyleSheet(lit_style(false, hk_));
        connect(ret, &QPushButton::clicked, this, [this] {
            if (bt_ && !bt_->ended) bt_->_retreat_all();
        });
        tr->addWidget(ret);
    }
    // The bottom panel: abilities, cards, orders.
    bottom_ = new QWidget(this);
    bottom_->setObjectName("BattleBottom");
    bottom_->setStyleSheet("#BattleBottom{" + dark_panel() + "}");
    auto* row = new QHBoxLayout(bottom_);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    if (replay_) {
        // A replay shows the report in place of the commands, and how to look around.
        const ReplayPlan plan = b.b.replay.value_or(ReplayPlan{});
        auto* rep =
            new QLabel(QString("BATTLE REPORT\n%1\n%2")
                           .arg(QString::fromStdString(plan.text), QString::fromStdString(plan.tally)),
                       bottom_);
        rep->setObjectName("ReportText");
        rep->setWordWrap(true);
        rep->setFixedWidth(hp(520));
        rep->setStyleSheet(
            QString("color:#eadfc2;font-size:%1px;background:transparent;border:none;").arg(hp(17)));
        row->addWidget(rep);
        row->addStretch(1);
        auto* hint = new QLabel(Touch::words("You are watching how this battle went. Drag to move the view, "
                                             "right-drag to turn it, wheel to zoom. Use the speed buttons at "
                                             "the top left."),
                                bottom_);
        hint->setObjectName("ReplayHint");
        hint->setWordWrap(true);
        hint->setFixedWidth(hp(520));
        hint->setStyleSheet(
            QString("color:#eadfc2;font-size:%1px;background:transparent;border:none;").arg(hp(15)));
        row->addWidget(hint);
    }
    auto* abil = new QWidget(bottom_);
    auto* ag = new QGridLayout(abil);
    ag->setContentsMargins(0, 0, 0, 0);
    ag->setSpacing(4);
    struct Ab {
        const char* name;
        const char* key;
        const char* tip;
    };
    std::vector<Ab> abs = {{"Rally!", "rally", "Your men fight harder and will not flee (12s)."}};
    if (i_attack)
        abs.push_back({"Volley!", "volley", "Every bowman looses at once, with extra force."});
    else
        abs.push_back({"Fire Arrows", "fire", "Burning arrows rain on the enemy."});
    if (!i_attack && b.siege) {
        abs.push_back({"Boiling Oil", "oil", "Pour oil on enemies at the gate and walls!"});
        abs.push_back({"Sally Out!", "sally", "Open the gate and charge out. The gate stays open!"});
    }
    for (size_t i = 0; i < abs.size(); ++i) {
        auto* btn = hud_button(hk_, abs[i].name, 140, abil);
        btn->setToolTip(abs[i].tip);
        // The plain name is kept on the button, because _refresh_hud() overwrites the text with a
        // countdown and needs the name to put it back.
        btn->setProperty("plain", QString(abs[i].name));
        const std::string key = abs[i].key;
        connect(btn, &QPushButton::clicked, this, [this, key] {
            if (bt_ && !bt_->ended) bt_->_use_ability(key);
            _refresh_hud();
        });
        btn->setStyleSheet(
            QString("QPushButton{background:#7d1d15;color:#eadfc2;border:1px solid #d4ab45;"
                    "border-radius:4px;font-size:%1px;}QPushButton:disabled{background:#4a2a20;"
                    "color:#9a8a70;}")
                .arg(hp(16)));
        // Two to a row: the third ability, index 2, goes to row 1, column 0.
        ag->addWidget(btn, int(i / 2), int(i % 2));
        ability_btns_.emplace_back(btn, abs[i].key);
    }
    row->addWidget(abil);
    cards_scroll_ = new QScrollArea(bottom_);
    cards_scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cards_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cards_scroll_->setFrameShape(QFrame::NoFrame);
    cards_scroll_->setMinimumHeight(hp(138));
    cards_scroll_->setStyleSheet("background:transparent;");
    cards_box_ = new QWidget();
    cards_box_->setStyleSheet("background:transparent;");
    // The scroll area takes ownership of the box, which is why it was made without a parent.
    cards_scroll_->setWidget(cards_box_);
    cards_scroll_->setWidgetResizable(true);
    row->addWidget(cards_scroll_, 1);
    auto* orders = new QWidget(bottom_);
    auto* ov = new QVBoxLayout(orders);
    ov->setContentsMargins(0, 0, 0, 0);
    ov->setSpacing(4);
    // Lays out one row of order buttons, giving them the common style and connecting the actions
    // passed with them.
    auto add_row = [&](std::vector<std::pair<QPushButton*, std::function<void()>>> bs) {
        auto* r = new QHBoxLayout();
        r->setSpacing(4);
        for (auto& [btn, fn] : bs) {
            btn->setStyleSheet(lit_style(false, hk_));
            connect(btn, &QPushButton::clicked, this, fn);
            r->addWidget(btn);
        }
        r->addStretch();
        ov->addLayout(r);
    };
    add_row({{hud_button(hk_, "All", 60, orders), [this] { _select_all(); }},
             {hud_button(hk_, "Charge!", 90, orders), [this] { _order("charge"); }}});
    add_row({{hud_button(hk_, "Hold", 75, orders), [this] { _order("hold"); }},
             {hud_button(hk_, "Fall Back", 85, orders), [this] { _order("back"); }}});
    QString hint = "Click a soldier to pick his squad. Right-click to send them.";
    if (Touch::on()) {
        add_btn_ = hud_button(hk_, "Add", 100, orders);
        add_btn_->setToolTip(
            "On: every soldier or card you tap joins the companies already picked.\nOff: a tap "
            "picks that company alone.");
        add_row({{hud_button(hk_, "None", 60, orders),
                  [this] {
                      selected.clear();
                      _refresh_cards();
                  }},
                 {add_btn_, [this] {
                      add_mode = !add_mode;
                      _refresh_add();
                  }}});
        hint = "Tap a company, then tap where to send it.";
    }
    auto* hl = new QLabel(hint, orders);
    hl->setWordWrap(true);
    hl->setMaximumWidth(hp(Touch::on() ? 164 : 220));
    hl->setStyleSheet(
        QString("color:#eadfc2;font-size:%1px;background:transparent;border:none;").arg(hp(12)));
    ov->addWidget(hl);
    row->addWidget(orders);
    if (replay_) {
        // Nobody commands a replay.
        for (QWidget* w : {abil, static_cast<QWidget*>(cards_scroll_), orders})
            w->hide();
        // The buttons stay hidden and have no countdown to show, so _refresh_hud() has nothing to
        // visit.
        ability_btns_.clear();
    }
    // The message line.
    msg_l_ = new QLabel(this);
    msg_l_->setAlignment(Qt::AlignCenter);
    // The line lies over the middle of the field, so clicks must pass through it to the soldiers
    // beneath.
    msg_l_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont mf = font();
    mf.setPixelSize(hp(44));
    mf.setBold(true);
    msg_l_->setFont(mf);
    msg_l_->setStyleSheet("color:#f1d68a;background:transparent;");
    for (QWidget* w : {top_left_, top_right_, bottom_, static_cast<QWidget*>(msg_l_)})
        w->show();
    // The coats of arms at both ends of the top bar.
    for (int side = 0; side < 2; ++side) {
        arms_[size_t(side)] = K::shield(b.b.arms[size_t(side)], QSize(40, 46));
        arms_[size_t(side)]->setParent(this);
        arms_[size_t(side)]->setFixedSize(hp(40), hp(46));
        arms_[size_t(side)]->setObjectName(side == 0 ? "ArmsAttacker" : "ArmsDefender");
        arms_[size_t(side)]->setAttribute(Qt::WA_TransparentForMouseEvents);
        arms_[size_t(side)]->show();
    }
    // The layout comes last, since the corner panels are sized from their contents and the rest is
    // placed from them.
    _build_cards();
    _refresh_speed();
    _refresh_add();
    _layout_hud();
}

// Makes a card for each company on the player's side, in the model's order. The squads' indices
// are the cards' keys, so the list of squads must not be reordered during the battle.
void BattleScreen::_build_cards() {
    if (!cards_box_) return;
    auto* lay = new QHBoxLayout(cards_box_);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    const Battle& b = *bt_;
    for (size_t q = 0; q < b.squads.size(); ++q) {
        const Squad& sq = b.squads[q];
        if (sq.side != b.player_side) continue;
        auto* btn = new QPushButton(cards_box_);
        btn->setFocusPolicy(Qt::NoFocus);
        btn->setCursor(Qt::PointingHandCursor);
        const QString uname =
            QString::fromStdString(std::string(sq.def ? sq.def->name : std::string_view("")));
        btn->setToolTip(QString("%1\nClick to pick this company; hold Shift to pick several.").arg(uname));
        auto* v = new QVBoxLayout(btn);
        v->setContentsMargins(5, 4, 5, 4);
        v->setSpacing(2);
        const size_t side = size_t(sq.side);
        QWidget* por = K::unit_portrait(
            std::string(sq.u()), QSize(hp(102), hp(72)), qc(b.c1[side]), qc(b.c2[side]),
            b.soldiers.empty() || sq.members.empty() ? 1 : b.soldiers[size_t(sq.members.front())].tier);
        // The portrait, labels and bar let the mouse through, so a press anywhere on the card
        // reaches the button under them.
        por->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(por);
        QString name = uname;
        // Defenders posted off the ground in a siege get their post before the name, as in "Gate -
        // " and the name; a station other than wall or gate reads "Towers".
        if (b.siege && sq.side == 1 && sq.station != "ground") {
            const QString st = sq.station == "wall" ? "Walls" : sq.station == "gate" ? "Gate" : "Towers";
            name = QString("%1 - %2").arg(st, uname);
        }
        auto* nl = new QLabel(name, btn);
        nl->setStyleSheet(
            QString("color:#eadfc2;font-size:%1px;font-weight:bold;background:transparent;border:none;")
                .arg(hp(13)));
        // The card widens to its company's whole name (a post on the walls makes it long).
        QFont nf = nl->font();
        // A label's style sheet may not show in its font(), so the same size and weight are set
        // here to measure with. A name 120 wide at the normal size gives a card of 134, a short
        // one gets 112.
        nf.setPixelSize(hp(13));
        nf.setBold(true);
        btn->setFixedSize(std::max(hp(112), QFontMetrics(nf).horizontalAdvance(name) + hp(14)), hp(132));
        nl->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(nl);
        auto* bar = new QProgressBar(btn);
        bar->setFixedHeight(hp(7));
        bar->setTextVisible(false);
        // A thousand steps let the bar show tenths of a percent.
        bar->setRange(0, 1000);
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(bar);
        auto* cl = new QLabel(btn);
        cl->setStyleSheet(
            QString("color:#f1d68a;font-size:%1px;background:transparent;border:none;").arg(hp(13)));
        cl->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(cl);
        const int qi = int(q);
        connect(btn, &QPushButton::clicked, this,
                [this, qi] { _card_pressed(qi, QApplication::keyboardModifiers() & Qt::ShiftModifier); });
        // The -1 matches no colour band, so the first refresh is sure to set the bar's style.
        card_refs_[qi] = Card{btn, cl, bar, -1};
        lay->addWidget(btn);
        // Shown at once: a layout shows the widgets it takes only on a later turn of the event
        // loop, so the first pictures of the battle would have no cards.
        btn->show();
    }
    lay->addStretch();
    // Works out the layout now instead of on a later turn of the event loop, for the same first
    // pictures.
    lay->activate();
    _refresh_cards();
}

void BattleScreen::_refresh_cards() {
    if (!bt_) return;
    for (auto& [q, c] : card_refs_) {
        const Squad& sq = bt_->squads[size_t(q)];
        const int alive = _alive_in(sq);
        // One figure can stand for several men, so the count shown is scaled: with 15 of 20
        // figures left in a company of 60 men, the share is 0.75, the card says 45 and the bar
        // stands at 750.
        const double share = double(alive) / std::max(1, sq.init);
        const int men = int(std::lround(share * sq.men));
        if (alive > 0)
            c.count->setText(QString::asprintf("%d %s%s", men, count_noun(sq.def, men).c_str(),
                                               std::string(order_suffix(sq.order)).c_str()));
        else
            c.count->setText(gone_line(sq, bt_->soldiers));
        c.bar->setValue(int(std::lround(std::clamp(share, 0.0, 1.0) * 1000)));
        // Above 0.6 is green, above 0.3 amber, the rest red; exactly 0.6 is already amber. The
        // style is set anew when the band changes, as restyling costs far more than the test.
        const int band = share > 0.6 ? 0 : share > 0.3 ? 1 : 2;
        if (band != c.band) {
            c.band = band;
            const char* fill = band == 0 ? "#4f9a3a" : band == 1 ? "#d4ab45" : "#b23a2a";
            c.bar->setStyleSheet(QString("QProgressBar{background:#2a1c10;border:none;}QProgressBar::chunk{"
                                         "background:%1;}")
                                     .arg(fill));
        }
        const bool picked = std::find(selected.begin(), selected.end(), q) != selected.end();
        // Two bits, 1 for picked and 2 for nobody left, so all four looks differ and a change in
        // either shows. A lost company is grey even when picked, but keeps the bright border.
        const int look = (picked ? 1 : 0) + (alive == 0 ? 2 : 0);
        if (look != c.look) {
            c.look = look;
            QString bg = alive == 0 ? "rgba(38,38,38,204)"
                         : picked   ? "rgba(89,31,20,242)"
                                    : "rgba(51,36,20,230)";
            QString border = picked ? "2px solid #f1d68a" : "1px solid #7f6629";
            c.btn->setStyleSheet(QString("QPushButton{background:%1;border:%2;border-radius:5px;}"
                                         "QPushButton:hover{border:2px solid #d4ab45;}")
                                     .arg(bg, border));
        }
    }
}

void BattleScreen::_refresh_speed() {
    if (!bt_) return;
    for (auto& sb : speed_btns_) {
        const int v = sb.value;
        // While paused the pause button is lit and no speed is, since the speed kept for later is
        // not in force.
        const bool lit = v == 0  ? bt_->paused
                         : v < 0 ? bt_->follow
                                 : (!bt_->paused && std::abs(bt_->speed - v) < 1e-9);
        // A new style sheet polishes the button again: only when its look changes.
        if (sb.lit == int(lit)) continue;
        sb.lit = int(lit);
        sb.btn->setStyleSheet(lit_style(lit, hk_));
    }
}

void BattleScreen::_refresh_add() {
    // The button exists on touch screens alone, so this has nothing to do elsewhere.
    if (!add_btn_) return;
    add_btn_->setText(add_mode ? "Add: on" : "Add");
    add_btn_->setStyleSheet(lit_style(add_mode, hk_));
}

void BattleScreen::_refresh_hud() {
    // The clock's label doubles as the sign that the display is built, which happens after the
    // battle exists, so bt_ can be read without a test.
    if (!timer_l_) return;
    // Whole seconds of the battle's time; the sum of its steps may fall a hair short of a second.
    const int t = int(std::floor(bt_->time + 1e-6));
    // 125 seconds read "2:05".
    const QString clock = QString::asprintf("%d:%02d", t / 60, t % 60);
    if (clock != timer_l_->text()) {
        timer_l_->setText(clock);
        // The panels are left out of the picture's repaints; the clock is painted the moment
        // its second turns, not on some later pass.
        if (timer_l_->isVisible()) timer_l_->repaint();
    }
    for (auto& [btn, key] : ability_btns_) {
        // An ability with no entry has not been used and counts as ready.
        const auto it = bt_->cooldowns.find(key);
        const double cd = it == bt_->cooldowns.end() ? 0.0 : it->second;
        btn->setEnabled(cd <= 0.0 && !bt_->ended);
        const QString plain = btn->property("plain").toString();
        // The wait is rounded up, so 0.2 seconds still read as 1s and the count does not show 0 on
        // a disabled button. A wait over 999 shows the plain name, though the button stays
        // disabled.
        btn->setText(cd <= 0.0 || cd > 999.0 ? plain : QString("%1 %2s").arg(plain).arg(int(std::ceil(cd))));
    }
    // Once the fight is over there is nothing left to finish or to retreat from.
    if (!replay_)
        for (QPushButton* b : end_btns_)
            if (b) b->setEnabled(!bt_->ended);
    if (msg_l_) {
        // Full strength until the last half second, then fading: with 0.25 seconds left the
        // opacity is 0.5 and the alpha 127.
        const double op = msg_t_ <= 0 ? 0.0 : std::min(1.0, msg_t_ / 0.5);
        msg_l_->setVisible(op > 0.01);
        const int alpha = int(op * 255);
        // Restyled when the alpha changes, which spares the work while the message stands at full
        // strength.
        if (op > 0.01 && alpha != msg_alpha_) {
            msg_alpha_ = alpha;
            msg_l_->setStyleSheet(QString("color:rgba(241,214,138,%1);background:transparent;").arg(alpha));
        }
    }
    _refresh_speed();
}

// --- input -------------------------------------------------------------------------------------

void BattleScreen::mousePressEvent(QMouseEvent* e) {
    // Mouse events that Qt makes out of touches are dropped in the mouse handlers, as event()
    // deals with the touches themselves and a tap would act twice.
    if (!bt_ || e->source() != Qt::MouseEventNotSynthesized) return;
    const QPointF p = e->position();
    if (e->button() == Qt::LeftButton) {
        pan_ = true;
        press_pos_ = p;
        const auto h = Stage::ground_hit(view_.cam, p, view_.size, 0.0);
        // Remembers the ground point taken hold of. A press above the horizon hits none, and the
        // camera's target serves instead.
        pan_hit_ = h ? *h : cam_target;
    } else if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
        rot_ = true;
        rot_moved_ = false;
        rot_right_ = e->button() == Qt::RightButton;
        rot_from_ = p;
        // The angles at the press are kept, so the turn is worked out from the whole drag and does
        // not gather rounding errors.
        rot0_yaw_ = cam_yaw;
        rot0_pitch_ = cam_pitch;
    }
}

void BattleScreen::mouseReleaseEvent(QMouseEvent* e) {
    if (!bt_ || e->source() != Qt::MouseEventNotSynthesized) return;
    const QPointF p = e->position();
    if (e->button() == Qt::LeftButton) {
        pan_ = false;
        // Whether a press was a click or a drag is decided here: less than 6 pixels from the
        // press, with ground under the pointer, selects. _click_sp must be set before the call, as
        // picking reads it.
        if (std::hypot(p.x() - press_pos_.x(), p.y() - press_pos_.y()) < 6.0 &&
            Stage::ground_hit(view_.cam, p, view_.size, 0.0)) {
            _click_sp = p;
            _left_click(to_world(p), e->modifiers() & Qt::ShiftModifier);
        }
    } else if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
        rot_ = false;
        // The right button gives an order if it has not turned the view; the middle button only
        // turns it.
        if (e->button() == Qt::RightButton && !rot_moved_ &&
            Stage::ground_hit(view_.cam, p, view_.size, 0.0)) {
            _click_sp = p;
            _right_click(to_world(p));
        }
    }
}

void BattleScreen::mouseMoveEvent(QMouseEvent* e) {
    if (!bt_ || e->source() != Qt::MouseEventNotSynthesized) return;
    const QPointF p = e->position();
    if (pan_ && std::hypot(p.x() - press_pos_.x(), p.y() - press_pos_.y()) > 4.0) {
        // A drag takes the camera over from following, which would otherwise pull it back.
        if (bt_->follow) {
            bt_->follow = false;
            _refresh_speed();
        }
        if (const auto h = Stage::ground_hit(view_.cam, p, view_.size, 0.0)) {
            // Moves the target so that the ground taken hold of comes back under the pointer:
            // taken at x 10 with the pointer now over x 13, the target goes 3 to the left.
            cam_target += pan_hit_ - *h;
            _apply_cam();
        }
    }
    if (rot_ && std::hypot(p.x() - rot_from_.x(), p.y() - rot_from_.y()) > 5.0) {
        // Stays set for the rest of the drag, so coming back to the starting point does not give
        // an order by mistake.
        rot_moved_ = true;
        // 100 pixels to the right turn the view by -0.6 radians. The pitch is held to its limits,
        // the yaw is free to go round.
        cam_yaw = rot0_yaw_ - 0.006 * (p.x() - rot_from_.x());
        cam_pitch = std::clamp(rot0_pitch_ - 0.004 * (p.y() - rot_from_.y()), PITCH_MIN, PITCH_MAX);
        _apply_cam();
    }
}

void BattleScreen::wheelEvent(QWheelEvent* e) {
    if (!bt_) return;
    const int d = e->angleDelta().y();
    // A notch in multiplies the distance by 0.88 and a notch out by 1.13, which together nearly
    // cancel (0.994). A purely sideways scroll gives 0 and changes nothing.
    if (d > 0)
        cam_dist = std::max(DIST_MIN, cam_dist * 0.88);
    else if (d < 0)
        cam_dist = std::min(DIST_MAX, cam_dist * 1.13);
    _apply_cam();
}

void BattleScreen::keyPressEvent(QKeyEvent* e) {
    // Repeats of a held key are swallowed: the camera keys are read from keys_ in every frame, so
    // holding one needs no further events.
    if (e->isAutoRepeat()) {
        e->accept();
        return;
    }
    switch (e->key()) {
    case Qt::Key_H:
    case Qt::Key_F1:
        // The handbook at its battles page, unless a window is open already; taken either way.
        if (!modal_ && bt_) Guide::open(host_, "battles");
        e->accept();
        return;
    case Qt::Key_Escape:
        if (modal_) {
            close_modal(modal_);
            e->accept();
            return;
        }
        // With no window open the key is left to the parent widget, which may have a use for it.
        e->ignore();
        return;
    default:
        break;
    }
    // The key counts as held until its release; _cam_update() looks it up there.
    keys_.insert(e->key());
    e->accept();
}

void BattleScreen::keyReleaseEvent(QKeyEvent* e) {
    // A held key can send repeated releases as well, and taking those for real would stop the
    // camera in jerks.
    if (!e->isAutoRepeat()) keys_.remove(e->key());
}

bool BattleScreen::event(QEvent* e) {
    const auto t = e->type();
    // Before the battle exists touches go the ordinary way. One touch event can yield several
    // gestures, which are carried out in order.
    if (bt_ && (t == QEvent::TouchBegin || t == QEvent::TouchUpdate || t == QEvent::TouchEnd ||
                t == QEvent::TouchCancel)) {
        for (const Fingers::Gesture& g : fingers_.feed(e)) {
            if (g.k == "tap") {
                _finger_tap(g.p);
            } else if (g.k == "drag") {
                // The first step of a drag takes hold of the ground as a mouse press does, and the
                // later steps bring that point back under the finger.
                if (g.first) {
                    const auto h = Stage::ground_hit(view_.cam, g.from, view_.size, 0.0);
                    pan_hit_ = h ? *h : cam_target;
                    bt_->follow = false;
                    _refresh_speed();
                }
                if (const auto h = Stage::ground_hit(view_.cam, g.p, view_.size, 0.0)) {
                    cam_target += pan_hit_ - *h;
                    _apply_cam();
                }
            } else if (g.k == "two" && (g.mode == "pinch" || g.mode == "twist")) {
                bt_->follow = false;
                _refresh_speed();
                // Zoom and turn happen about the point between the fingers: the ground there is
                // measured before and after the change, and the target is shifted by the
                // difference.
                const auto before = Stage::ground_hit(view_.cam, g.c, view_.size, 0.0);
                // Spreading the fingers to a factor of 2 halves the distance. The floor avoids
                // dividing by zero.
                cam_dist = std::clamp(cam_dist / std::max(g.mzoom, 1e-3), DIST_MIN, DIST_MAX);
                if (g.mode == "twist") cam_yaw += g.mturn;
                // Needed here so that `after` is measured with the new camera; the second call
                // below puts the shift into effect.
                _apply_cam();
                const auto after = Stage::ground_hit(view_.cam, g.c, view_.size, 0.0);
                if (before && after) cam_target += *before - *after;
                _apply_cam();
            } else if (g.k == "two" && g.mode == "slide") {
                // Unlike the mouse drag, this adds to the current angles, with the same
                // pixels-to-radians rates.
                cam_yaw -= 0.006 * g.mpan.x();
                cam_pitch = std::clamp(cam_pitch - 0.004 * g.mpan.y(), PITCH_MIN, PITCH_MAX);
                _apply_cam();
            }
        }
        e->accept();
        // Taking the event stops Qt from turning the touch into mouse events.
        return true;
    }
    return QWidget::event(e);
}

// --- the model's effects handed to the scene ---------------------------------------------------

void BattleScreen::_draw_shots() {
    if (!bt_) return;
    // Uses the battle step stored by _render(), so the shots stand still while the battle is
    // paused.
    fx_.shots(bt_->projectiles, bt_->effects, frame_bt_, plane());
}

void BattleScreen::_draw_fx(double delta) {
    if (!bt_) return;
    Battle& b = *bt_;
    // Hands over both times, the battle's step, which is 0 while paused, and the real one.
    fx_.effects(b.effects, b.paused ? 0.0 : delta * b.speed, delta, b.siege, plane());
}

void BattleScreen::_wound(Battle& b, const Soldier& t, Vec2 src, double dmg, bool killed) {
    // Engines do not bleed, and the player's setting turns blood off altogether.
    if (t.is_engine() || t.cls == "siege" || !blood) return;
    // The index comes from the address, so `t` must be an element of b.soldiers itself; a copy
    // would give a meaningless number.
    const size_t si = size_t(&t - b.soldiers.data());
    BattleFx::Wound w;
    w.at = _fig_pos(t);
    w.from = src;
    w.pos = t.pos;
    // The blow as a share of full health: 25 out of 100 gives 0.25. The floor of 1 avoids a
    // division by zero.
    w.share = dmg / std::max(t.maxhp, 1.0);
    w.killed = killed;
    w.mounted = figs_.mounted(si);
    w.climbing = t.state == ST_CLIMBING;
    w.on_wall = t.on_wall;
    // Wounds on walls of level 1 or lower are marked as leaving no stain.
    w.may_stain = !(t.on_wall && b.walls_lvl <= 1);
    w.cell = t.wcell;
    w.yaw = t.yaw;
    w.fall_h = Figures::fall_h(t.gi);
    w.missile = b._hit_kind;
    fx_.wound(w);
}

} // namespace zz
