#pragma once
// BattleScreen: the real-time battle's screen over the hidden game screen. It owns the battle
// model and is its view: it turns the model's hooks into the 3D scene's events and data (the
// field, the effects, the castle and its pits and the men's figures are drawn by three/battle_scene,
// each man from the plain record the screen reads out of the model every frame), moves an orbit
// camera by keys, mouse and fingers, picks squads on the screen, gives orders, and shows the battle
// display over the picture. It is also a modal host: a window opened over it pauses the fight
// until it closes.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QPointer>
#include <QRegion>
#include <QSet>
#include <QWidget>

#include "battle/battle.h"
#include "core/rng.h"
#include "core/var.h"
#include "three/battle_scene.h"
#include "three/gl/scene.h"
#include "ui/gesture_tracker.h"
#include "ui/guide.h"

class QLabel;
class QPainter;
class QPushButton;
class QTimer;
class QScrollArea;
class QHBoxLayout;
class QProgressBar;

namespace zz {

class Game;
class GroundMap;
namespace gl {
class Renderer;
}

class BattleScreen : public QWidget, public BattleView {
    Q_OBJECT
public:
    static constexpr double S3 = BattlePlane::S3; // metres per battle unit
    static constexpr double DIST_MIN = 18, DIST_MAX = 240, PITCH_MIN = -1.45, PITCH_MAX = -0.16;
    static constexpr double TX = 120, TZ0 = -80, TZ1 = 90;

    explicit BattleScreen(QWidget* parent = nullptr);
    ~BattleScreen() override;

    // Sets up and starts a battle, or a stored report watched again when the set-up holds a
    // replay plan (nobody commands it and its result is never applied); `g` (may be null) gives
    // the town of the place and the settings; `prep` runs on the model between its construction
    // and its set-up (the world's quick finish).
    void start(const Var& record, const BattleSetup& s, std::uint64_t seed, const Game* g = nullptr,
               const std::function<void(Battle&)>& prep = {});
    const Var& record() const { return b_; }
    // The fixed battles of the scripted run mode and the checks: a field battle, or a siege of a
    // stone castle.
    static BattleSetup sample(bool siege);
    // The painted ground of the field as the scene was built (tests read it).
    const GroundMap* ground_map() const { return keep_gmap_.get(); }
    Battle* model() const { return bt_.get(); }

    // --- the mapping between the battle plane and the 3D world ---
    double zc = 726.0;
    double walk_h = 0.0, wall_out = 1.4;
    QVector3D to3(Vec2 p, double h = 0.0) const {
        return {float((p.x - 1200.0) * S3), float(h), float((p.y - zc) * S3)};
    }
    Vec2 from3(const QVector3D& p) const { return {p.x() / S3 + 1200.0, p.z() / S3 + zc}; }
    BattlePlane plane() const { return {zc, walk_h, wall_out}; }
    // The battle point under a screen point; (-99999, -99999) when the ray meets no ground.
    Vec2 to_world(QPointF sp) const;
    // The screen point of a 3D point; none behind the camera.
    std::optional<QPointF> project(const QVector3D& p) const;
    QVector3D _fig_pos(const Soldier& s) const;
    QVector3D _ladder_foot(const Soldier& s) const;
    void _update_yaw(Soldier& s, double dt);

    // --- the camera ---
    QVector3D cam_target;
    double cam_yaw = 0.0, cam_pitch = -0.72, cam_dist = 112.0;
    void _apply_cam();
    void set_view_size(QSize s);
    QSize view_size() const { return view_.size; }

    // --- picking, selection and orders ---
    QPointF _click_sp;
    double _pick_r = 34.0;
    std::vector<int> selected; // squad indices, in picking order
    bool add_mode = false;
    int _nearest_soldier(int side) const;
    void _left_click(Vec2 wp, bool add);
    void _right_click(Vec2 wp);
    void _finger_tap(QPointF sp);
    void _card_pressed(int squad, bool shift);
    void _order(std::string_view o);
    void _select_all();
    std::vector<int> _sel_squads() const;
    int _alive_in(const Squad& sq) const;

    // --- the modal host ---
    void open_modal(QWidget* root, bool closable = true);
    void close_modal(QWidget* root);
    QWidget* modal() const { return modal_; }

    // --- missiles, blood and effects (the scene's; the view turns the model's hooks into them) ---
    static constexpr int MAX_DROPS = BattleFx::MAX_DROPS, MAX_STAINS = BattleFx::MAX_STAINS,
                         MAX_STRUCK = BattleFx::MAX_STRUCK, RUBBLE_SMOKE_MAX = BattleFx::RUBBLE_SMOKE_MAX;
    using Chip = BattleFx::Chip;
    using Spark = BattleFx::Spark;
    using Drop = BattleFx::Drop;
    using Mist = BattleFx::Mist;
    using Stain = BattleFx::Stain;
    using Struck = BattleFx::Struck;
    bool blood = true; // the "blood" setting, read when the battle starts
    const std::vector<Chip>& chips() const { return fx_.chips(); }
    const std::vector<Drop>& drops() const { return fx_.drops(); }
    const std::vector<Mist>& mists() const { return fx_.mists(); }
    const std::vector<Stain>& stains() const { return fx_.stains(); }
    const std::vector<Struck>& struck() const { return fx_.struck(); }
    const std::vector<Spark>& sparks() const { return fx_.sparks(); }
    // The pools the effects are drawn with: arrows (flying and stuck), boulders, chips, soft dots
    // (dust, smoke and blood), glows and the three stains.
    std::vector<gl::MultiPtr> fx_pools() const { return fx_.pools(); }
    const gl::MultiPtr& arrow_pool() const { return fx_.arrow_pool(); }
    const gl::MultiPtr& rock_pool() const { return fx_.rock_pool(); }
    void _draw_shots();
    void _draw_fx(double delta);
    // The model's wound hook: drops, mist, a pool under the dead and an arrow left in him.
    void _wound(Battle&, const Soldier& t, Vec2 src, double dmg, bool killed) override;
    void _stain(QVector3D p, double r, double grow, double life, double delay = 0,
                std::optional<double> yaw = std::nullopt, double stretch = 0, int cell = -1) {
        fx_.stain(p, r, grow, life, delay, yaw, stretch, cell);
    }
    int rubble_smokes() const { return fx_.rubble_smokes(); }

    // --- upkeep ---
    // The castle and its pits, built again where they changed.
    void _walls();
    const BattleWalls& castle() const { return castle_; }
    // One frame of real time: the fight, the camera, the figures and the display.
    void step_frame(double delta);
    // Asks for the frame's picture on the screen, with the display's panels left as they are
    // (each repaints itself when what it shows changes).
    void show_frame();
    // What a frame repaints: the whole screen but the display's panels, or all under a window.
    QRegion picture_region() const;
    // The 3D picture at the view's size, drawn now (null without OpenGL).
    QImage render_image();
    // The figures' pools (see BattleFigures), for checks of the once-per-frame upload.
    using Group = BattleFigures::Group;
    const std::vector<Group>& groups() const { return figs_.groups(); }
    int frames() const { return frame_n_; }
    int draw_calls() const { return view_.draw_calls; }
    // Graphics detail 0 to 2: antialiasing, sun shadows and the thinning of trees; the figures
    // cast their shadows at the highest detail only (they are most of the picture's work).
    void set_detail(int d);
    double last_draw_ms() const { return last_ms_; } // the last 3D picture, drawn and read back
    // The world and the view drawn, for measuring what each part of the picture costs.
    gl::World& world() { return w3_; }
    gl::View& view() { return view_; }
    // Ends the battle by the captain's hand (a quick finish) or, as a last resort, without a
    // result; the finished signal fires at most once either way.
    void finish_now();

Q_SIGNALS:
    // Once, when the battle ends, is skipped or is closed; an empty object leaves it waiting.
    void finished(const zz::Var& res);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    bool event(QEvent*) override;

    // The model's view hooks.
    void _build_view(Battle&) override;
    void _after_deploy(Battle&) override;
    void _cam_update(Battle&, double delta) override;
    void _render(Battle&, double delta) override;
    void _fit_camera(Battle&) override;
    void _say(Battle&, std::string_view text, double seconds) override;
    // An ability just used: the cards show it at once, not at the next timed refresh.
    void _refresh_cards(Battle&) override { _refresh_cards(); }
    void play_sound(std::string_view name, double db, double pitch_var) override;

private:
    void _scene();
    // The man as the scene draws him, and every man's record for this frame (their headings
    // turned on by dt first).
    BattleFigure _figure(const Soldier& s) const;
    void _read_figures(double dt);
    void _draw_figures(double dt);
    void _draw_rings();
    void _build_hud();
    void _build_cards();
    void _refresh_cards();
    void _refresh_speed();
    void _refresh_add();
    void _refresh_hud();
    void _layout_hud();
    QRect _top_bar() const;
    // The display's lengths are pixels at the normal interface size, grown by a larger one.
    double hk_ = 1.0;
    int hp(double px) const { return int(std::lround(px * hk_)); }
    // The top bar into p, its strength bar split at the attackers' share f.
    void _paint_top_bar(QPainter& p, const QRect& bar, double f);
    void _emit_once(const Var& res);
    void _on_result(const BattleResult& r);

    Var b_;
    bool done_ = false;
    bool replay_ = false;
    std::unique_ptr<Battle> bt_;
    const Game* game_ = nullptr;
    gl::World w3_;
    gl::View view_;
    std::unique_ptr<gl::Renderer> r_;
    std::shared_ptr<GroundMap> keep_gmap_;
    bool gl_failed_ = false;
    double last_ms_ = 0.0;
    int detail_ = 1;
    QImage last_;             // the last picture put on the screen
    bool picture_due_ = true; // a frame has passed since
    QImage bar_img_;          // the top bar as last painted, and what it showed
    std::array<int, 7> bar_key_{};
    BattleFx fx_;
    double frame_bt_ = 0.0; // this frame's battle time: frame time x speed, 0 while paused
    BattleFigures figs_;
    std::vector<BattleFigure> men_; // per soldier: his figure this frame
    std::vector<int> picked_;       // the men of the selected squads
    BattleWalls castle_;
    bool fitted_ = false;
    int frame_n_ = 0;
    std::uint32_t shake_rng_ = 7;

    // Input state.
    bool pan_ = false, rot_ = false, rot_moved_ = false, rot_right_ = false;
    QPointF press_pos_, rot_from_;
    QVector3D pan_hit_;
    double rot0_yaw_ = 0, rot0_pitch_ = 0;
    QSet<int> keys_;
    Fingers fingers_;

    // The display.
    QWidget* top_left_ = nullptr;
    QWidget* top_right_ = nullptr;
    QWidget* bottom_ = nullptr;
    QLabel* timer_l_ = nullptr;
    QLabel* msg_l_ = nullptr;
    double msg_t_ = 0.0;
    struct SpeedButton {
        QPushButton* btn;
        int value;    // 0 pause, -1 Follow, else the speed
        int lit = -1; // the look last given, -1 none yet
    };
    std::vector<SpeedButton> speed_btns_;
    std::array<QPushButton*, 2> end_btns_{nullptr, nullptr}; // finish quickly (or close), retreat
    int msg_alpha_ = -1;
    std::vector<std::pair<QPushButton*, std::string>> ability_btns_;
    QPushButton* add_btn_ = nullptr;
    QScrollArea* cards_scroll_ = nullptr;
    QWidget* cards_box_ = nullptr;
    struct Card {
        QPushButton* btn;
        QLabel* count;
        QProgressBar* bar;
        int look = -1;
        int band = -1; // the bar's colour band last given
    };
    std::map<int, Card> card_refs_;
    QPointer<QWidget> modal_;
    GuideHost host_;
    std::array<QWidget*, 2> arms_{nullptr, nullptr};
    bool modal_was_paused_ = false;
    QTimer* tick_ = nullptr;
    QElapsedTimer clock_;
};

} // namespace zz
