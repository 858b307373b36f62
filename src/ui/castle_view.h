#pragma once
// CastleView: the castle defences editor. The settlement's keep and buildings as the siege shows
// them, the castle grid's build zone on the ground, the castle and the garrison standing where the
// men are posted. Tools build, dig and clear squares and post men; every change goes through the
// castle orders of the world, which refuse with their own words, and the editor redraws itself
// from the settlement whenever the world says it changed: at most once a frame, and the ground
// repainted only once a drawing drag has ended.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <QVector3D>
#include <QWidget>

#include "core/game_signals.h"
#include "three/gl/scene.h"
#include "three/ground_map.h"
#include "three/town.h"
#include "ui/gesture_tracker.h"
#include "ui/view_camera.h"

class QLabel;
class QBoxLayout;
class QWidget;

namespace zz {

class Game;
class KButton;
namespace gl {
class Renderer;
}

class GlPort;

class CastleView : public QWidget, public ViewCamera {
    Q_OBJECT
public:
    struct Tool {
        const char* id;
        const char* label;
        const char* icon;
        const char* hint;
    };
    static const std::vector<Tool>& tools();

    explicit CastleView(Game& g, QWidget* parent = nullptr);
    ~CastleView() override;

    void open(const std::string& sid);
    // One frame: the held-back ground, the one rebuild, keys and the camera.
    void step(double dt);
    void _rebuild();
    // Acts with the current tool on a cell; first marks the press or tap that begins a gesture.
    void _apply(int cell, bool first);
    void _clear(int cell, bool first);
    int _cell_at(QPointF sp, int by_sight = -1) const;
    static int _cell_of(const QVector3D& p);
    // The squares after `from` up to `to` on the line between them, each side-adjoining the one
    // before; just `to` when `from` is no square, none when `to` is none.
    static std::vector<int> cells_between(int from, int to);
    void set_tool(const std::string& t);
    void set_amount(int n);
    // The pointer handling the scripted runs call straight.
    void press(QPointF p, Qt::MouseButton b);
    void move_to(QPointF p);
    void release(QPointF p, Qt::MouseButton b);
    QImage shoot(QSize size, std::string* why = nullptr);
    gl::World& world() { return world_; } // the scene as drawn (benchmarks draw it themselves)
    gl::Camera camera() const;
    // Where a point of the scene falls in the editor, as its camera frames it at its size.
    QPointF screen_of(const QVector3D& p) const;
    // The centre of a grid cell on the ground, at height h, in the scene's frame.
    static QVector3D cell_centre(int cell, float h = 0);
    // The corners of the building zone's outline on the ground: near left, near right, far left,
    // far right.
    static std::array<QVector3D, 4> zone_corners();
    // Men per figure for a garrison of n men.
    static int per_figure(int men) { return std::max(1, (men + 169) / 170); }

    std::string sid;
    std::string tool = "wall";
    int amount = 3;
    bool dirty = true, ground_due = false;
    std::map<int, int> own; // the lord's own posted men by cell
    int rebuilds = 0, ground_paints = 0, figures = 0, denies = 0;
    QString hint_text, warn_text;
    QLabel* hint = nullptr;

Q_SIGNALS:
    void closed();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void _scene();
    void _build_hud();
    void _refresh_hud();
    void _paint_ground(const class SiegeCastle& cas);
    std::vector<std::string> _tags() const; // the region's tags, for the ground's look
    void _troops(const class SiegeCastle& cas);
    void _show_cursor(int cell);
    // A drawing drag came to `cell`: acts on every square from the last one to it.
    void _drag_to(int cell);
    void _deny(const std::string& why);
    bool _drawing() const;
    void _layout_hud();
    // While the camera stands where the editor put it, it moves until the enemy's arrows show above
    // the hint panel.
    void _frame_arrows();
    std::optional<std::pair<QVector3D, double>> framed_at_;
    QString _tool_hint() const;

    Game& g_;
    gl::World world_;
    gl::Node* castle_node_ = nullptr;
    gl::Node* troop_node_ = nullptr;
    gl::Node* ground_node_ = nullptr;
    gl::Node* cursor_ = nullptr;
    GroundMap gmap_;
    std::vector<TownModel::PlotRec> plots_;
    GlPort* port_ = nullptr;
    QTimer frame_;
    QElapsedTimer clock_;
    Connection region_;
    Fingers fingers_;
    Qt::MouseButton btn_ = Qt::NoButton;
    QPointF press_, last_;
    bool moved_ = false, denied_ = false;
    int last_cell_ = -1;
    // HUD
    QWidget* top_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* chips_ = nullptr;
    QWidget* left_ = nullptr;
    QWidget* tool_list_ = nullptr;
    QWidget* troop_list_ = nullptr;
    QWidget* bottom_ = nullptr;
    QLabel* warn_ = nullptr;
    QWidget* right_ = nullptr;
    std::vector<KButton*> amount_btns_;
};

} // namespace zz
