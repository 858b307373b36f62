/*
 * Builds the map control the game screen shows, and ties either kind of map to the screen's
 * callbacks. One kind is itself the map view, so calls go straight to its base class. The other
 * owns a view that stays hidden: calls and input are passed on to it, and painting is borrowed
 * from it. Since that view never reaches the screen, the outer control has to ask for its own
 * repaint after a change, and a timer does so for movement.
 */
#include "ui/map_view_port.h"

#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include "core/var.h"
#include "three/gl/map_gl.h"
#include "ui/map_world.h"

namespace zz {

namespace {

// The map's signals to the port's callbacks.
void wire(MapView& v, MapPort& port, QObject* ctx) {
    // The callback is tested when the signal comes, not when it is connected, so the screen may
    // set or clear it after the map is built. The port is captured by reference: passing it as ctx
    // too makes Qt drop the connection when it is destroyed.
    QObject::connect(&v, &MapView::place_selected, ctx, [&port](const QString& id) {
        if (port.on_place_selected) port.on_place_selected(id.toStdString());
    });
    QObject::connect(&v, &MapView::target_picked, ctx,
                     [&port](const QString& from, const QString& to, const QString& mode) {
                         if (port.on_target_picked)
                             port.on_target_picked(Var{{"from", from.toStdString()},
                                                       {"to", to.toStdString()},
                                                       {"mode", mode.toStdString()}});
                     });
    QObject::connect(&v, &MapView::pick_given_up, ctx,
                     [&port](const QString& from, const QStringList& targets, const QString& mode) {
                         // Leaves before the target list is copied, as nobody would receive it.
                         if (!port.on_pick_given_up) return;
                         Var list = Var::array();
                         for (const auto& t : targets)
                             list.push_back(t.toStdString());
                         port.on_pick_given_up(Var{
                             {"from", from.toStdString()}, {"targets", list}, {"mode", mode.toStdString()}});
                     });
    QObject::connect(&v, &MapView::army_clicked, ctx, [&port](const QString& aid) {
        if (port.on_army_clicked) port.on_army_clicked(aid.toStdString());
    });
    QObject::connect(&v, &MapView::cart_clicked, ctx, [&port](const QString& cid) {
        if (port.on_cart_clicked) port.on_cart_clicked(cid.toStdString());
    });
}

// An empty id leaves the camera where it is. Taking a plain MapView& makes center_on resolve to
// the view's own overloads, not to the port's override that calls this.
void centre_on_place(MapView& v, const Game& g, const std::string& id, double zoom) {
    if (!id.empty()) v.center_on(MapWorld::place_pos(g, id), zoom);
}

} // namespace

bool map_gl_available() {
    return gl::context_available();
}

// The control is a child of parent, which deletes it; with a null parent the caller must.
MapPort* make_world_map(Game& g, QWidget* parent) {
    if (map_gl_available()) return new MapViewPort(g, parent);
    return new MapFlatPort(g, parent);
}

// --- the shaded map ------------------------------------------------------------------------------

MapViewPort::MapViewPort(Game& g, QWidget* parent) : MapView(g, parent) {
    setObjectName("MapView");
    wire(*this, *this, this);
}

void MapViewPort::focus_place(const std::string& id, double min_zoom) {
    MapView::focus_place(id, std::optional<double>(min_zoom));
}

void MapViewPort::center_on(const std::string& id, double zoom) {
    centre_on_place(*this, game(), id, zoom);
}

// Zooms about the middle of the view: at 800 by 600 the point (400, 300) stays the anchor.
void MapViewPort::zoom_at(double f) {
    MapView::zoom_at(QPointF(width() / 2.0, height() / 2.0), f);
}

// Replaces only the targets of the pick; its other fields stay as they were.
void MapViewPort::set_pick_targets(const std::vector<std::string>& targets) {
    MapView::pick.targets = targets;
    update();
}

// The flag is used up by the next paint, which rebuilds the land's triangles and lines, so several
// calls before one paint cost a single rebuild.
void MapViewPort::mark_land_dirty() {
    _land_dirty = true;
    update();
}

// --- the flat map --------------------------------------------------------------------------------

MapFlatPort::MapFlatPort(Game& g, QWidget* parent) : QWidget(parent), view_(std::make_unique<MapView>(g)) {
    setObjectName("MapView");
    // Without tracking, moves would arrive only while a button is held, and the hidden map could
    // not follow a hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Qt no longer clears the background first, so each paint has to cover the whole control.
    setAttribute(Qt::WA_OpaquePaintEvent);
    view_->host = this;
    wire(*view_, *this, this);
    frame_ = new QTimer(this);
    // About 30 checks a second; a check repaints only when the control is visible and the view
    // says a frame is due.
    frame_->setInterval(33);
    connect(frame_, &QTimer::timeout, this, [this] {
        if (isVisible() && view_->frame_due()) update();
    });
    frame_->start();
}

// The hidden view goes first, with the members; the timer, a child object, is deleted afterwards
// by the base class.
MapFlatPort::~MapFlatPort() = default;

void MapFlatPort::set_selected(const std::string& id) {
    view_->set_selected(id);
    update();
}

void MapFlatPort::focus_place(const std::string& id, double min_zoom) {
    view_->focus_place(id, std::optional<double>(min_zoom));
    update();
}

void MapFlatPort::center_on(const std::string& id, double zoom) {
    centre_on_place(*view_, view_->game(), id, zoom);
    update();
}

void MapFlatPort::zoom_at(double f) {
    view_->zoom_at(QPointF(width() / 2.0, height() / 2.0), f);
    update();
}

void MapFlatPort::start_pick(const std::string& from, const std::vector<std::string>& targets,
                             const std::string& mode) {
    view_->start_pick(from, targets, mode);
    update();
}

void MapFlatPort::start_pick_any(const std::string& mode) {
    view_->start_pick_any(mode);
    update();
}

void MapFlatPort::cancel_pick() {
    view_->cancel_pick();
    update();
}

void MapFlatPort::set_pick_targets(const std::vector<std::string>& targets) {
    view_->pick.targets = targets;
    update();
}

void MapFlatPort::mark_land_dirty() {
    view_->_land_dirty = true;
    update();
}

void MapFlatPort::hide_tooltip() {
    view_->hide_tooltip();
    update();
}

bool MapFlatPort::touch_hold(QPointF p) {
    const bool shown = view_->touch_hold(p);
    update();
    return shown;
}

void MapFlatPort::paintEvent(QPaintEvent*) {
    QPainter p(this);
    view_->paint_flat(p);
}

// Keeps the hidden view at this control's size, which lets event() pass pointer positions on
// unconverted.
void MapFlatPort::resizeEvent(QResizeEvent* e) {
    view_->resize(e->size());
    QWidget::resizeEvent(e);
}

bool MapFlatPort::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
    case QEvent::Leave:
        // The hidden map handles the pointer in the same coordinates (it has this control's size).
        QCoreApplication::sendEvent(view_.get(), e);
        // Accepted whatever the view made of it, so the pointer does not also reach the parent; an
        // unaccepted TouchBegin would also cost the rest of that touch.
        e->accept();
        update();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusOut:
        // The map notes held keys; the keys then go on to the game screen as usual.
        QCoreApplication::sendEvent(view_.get(), e);
        // The view may have left the event accepted, which would end a key's journey here;
        // ignored, it can travel on to the parent.
        e->ignore();
        return QWidget::event(e);
    default:
        return QWidget::event(e);
    }
}

} // namespace zz
