#pragma once
// TownView: one settlement in 3D. The settlement's model on its painted ground with roads, fields,
// dressing, trees and rocks around it, chimney smoke and fires while it burns, and its people: the
// townsfolk walking to their work, the garrison in squads at its posts and the wounded on cots.
// An orbit camera turned and moved by mouse, keys and fingers; pointing at a plot, the keep, the
// gate or a tower shows a tip and a gold ring, and a click announces it by plot_clicked.
//
// The model, the surroundings and the people are rebuilt separately, each only when its own
// signature changes. In cinematic mode it is a slowly turning evening backdrop taking no input.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include "core/game_signals.h"
#include "core/rng.h"
#include "three/gl/scene.h"
#include "three/ground_map.h"
#include "three/town.h"
#include "ui/gesture_tracker.h"
#include "ui/view_camera.h"

class QLabel;

namespace zz {

class Game;
namespace gl {
class Renderer;
}

class GlPort;

class TownView : public QWidget, public ViewCamera {
    Q_OBJECT
public:
    explicit TownView(Game& g, QWidget* parent = nullptr, bool cinematic = false);
    ~TownView() override;

    struct Pick {
        std::string key; // "slot", "keep", "walls" or "towers"
        int i = -1;
        QVector3D pos;
    };
    // A townsperson.
    struct Walker {
        int id = 0;
        int v = 0; // look 0..11
        QVector3D p;
        double yaw = 0, ph = 0, spd = 1.3, wait = 0, work_t = 0;
        std::vector<QVector3D> path;
        std::string job;
        bool leave = false;
    };
    // A place of work before a plot, keyed "plot:k".
    struct Job {
        std::string key;
        QVector3D pos, door;
        double yaw = 0;
        std::string anim; // "swing" or "stand"
        std::vector<int> look;
        int who = -1;
    };
    struct AnimSquad {
        gl::MultiPtr mm;
        std::string anim; // "drill" or "shoot"
        double off = 0;
    };

    void open(const std::string& sid);
    // A long press: shows what is under the point; true when something is there.
    Q_INVOKABLE bool touch_hold(QPointF p);

    // --- state read by the game screen, the title and the scripted runs --------------------
    std::string sid;
    const bool cinematic;
    TownModel town;
    float fov = 34;
    float cam_side = 0; // the camera moved along its right, in world units (the title's town stands right)
    std::optional<Pick> hover;
    std::string _look, _env, _gar;
    double _rebuild_t = -1, _check_t = 0, _t = 0;
    double _first_street = 6.25, _last_street = 6.25;
    std::vector<double> _alleys{-27, -15, 0, 15, 27};
    QVector3D _gate_out{0, 0, 60};
    std::vector<Walker> folk;
    std::vector<Job> jobs;
    int _folk_target = 0;
    int _next_id = 0;
    Rng rng{1};
    std::vector<gl::MultiPtr> folk_mm;
    std::vector<AnimSquad> _squads;
    int wounded_shown = 0;
    // Each figure's spots as the last squad layout made them: kind, station and position.
    struct Shown {
        std::string kind, station;
        QVector3D pos;
    };
    std::vector<Shown> shown;
    Game& game() const { return g_; }
    gl::Node& folk_node() { return *folk_node_; }
    gl::Node& squad_node() { return *squad_node_; }
    // How often each part was rebuilt (the scripted runs and tests read them).
    int model_builds = 0, env_builds = 0, gar_builds = 0;

    // --- the parts of the refresh ----------------------------------------------------------
    std::string look_sig() const;
    std::string env_sig() const;
    std::string gar_sig() const;
    void _refresh();
    // One frame of dt real seconds: clocks, checks, camera, folk and squads.
    void step(double dt);
    std::optional<Pick> _pick(QPointF screen) const;
    void _hover(QPointF screen);
    void _click(QPointF screen);
    QString tip_text(const Pick& p) const;
    std::vector<std::array<double, 4>> _road_list() const;
    double _works_reach() const;
    std::vector<std::string> _tags() const; // the map tags of the settlement's shire
    QRectF cam_bounds() const;
    gl::Camera camera() const;
    // An offscreen picture of the view as it stands (the scripted runs); null without GL.
    QImage shoot(QSize size, std::string* why = nullptr);
    gl::World& world() { return world_; } // the scene as drawn (benchmarks draw it themselves)

Q_SIGNALS:
    void plot_clicked(const QString& sid, const QString& key, int idx);
    // The player's settlement shown here is his no longer (taken, or gone); sent once.
    void lost(const QString& name);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void _build_town();
    void _build_env();
    void _paint_ground();
    void _camera(double dt);
    void _make_squads();
    void _show_tip(const Pick& p, QPointF at, bool touch);
    void _hide_tip();
    std::uint32_t seed() const;
    std::optional<TownState> state() const;
    void _clamp_target();

    Game& g_;
    gl::World world_;
    gl::Node* model_node_ = nullptr;
    gl::Node* env_node_ = nullptr;
    gl::Node* folk_node_ = nullptr;
    gl::Node* squad_node_ = nullptr;
    gl::Node* ground_node_ = nullptr;
    gl::Node* ring_ = nullptr;
    GroundMap gmap_;
    GlPort* port_ = nullptr;
    QLabel* tip_ = nullptr;
    QTimer frame_;
    QElapsedTimer clock_;
    Connection region_;
    void _check_owner();
    bool mine_ = false; // the settlement was the player's when it was opened
    Fingers fingers_;
    Qt::MouseButton btn_ = Qt::NoButton;
    QPointF press_, last_;
    bool dragging_ = false;
};

} // namespace zz
