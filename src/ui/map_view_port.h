#pragma once
// The world map as the game screen's centre view (MapPort). Where the platform gives a GL
// context the map view itself serves (MapViewPort); where it gives none (a headless or GL-less
// display, where a GL control cannot even be shown) a plain control hosts a map view that is
// never shown, passes it its input and lets it paint its flat picture (MapFlatPort). Both hand
// the map's clicks and picks to the screen's callbacks.
#include <memory>

#include <QWidget>

#include "ui/map_port.h"
#include "ui/map_view.h"

class QTimer;

namespace zz {

// Makes the centre view: the shaded map where GL is to be had, else the flat one.
MapPort* make_world_map(Game& g, QWidget* parent);
// True when the platform can make a GL context (asked once).
bool map_gl_available();

class MapViewPort final : public MapView, public MapPort {
    Q_OBJECT
public:
    explicit MapViewPort(Game& g, QWidget* parent = nullptr);
    using MapView::center_on;
    using MapView::focus_place;
    using MapView::zoom_at;

    QWidget* widget() override { return this; }
    MapView* view() { return this; }
    const std::string& selected() const override { return MapView::selected; }
    void set_selected(const std::string& id) override { MapView::set_selected(id); }
    void focus_place(const std::string& id, double min_zoom) override;
    void center_on(const std::string& id, double zoom) override;
    void zoom_at(double f) override;
    bool picking() const override { return MapView::pick.active(); }
    const PickRec& pick() const override { return MapView::pick; }
    void start_pick(const std::string& from, const std::vector<std::string>& targets,
                    const std::string& mode) override {
        MapView::start_pick(from, targets, mode);
    }
    void start_pick_any(const std::string& mode) override { MapView::start_pick_any(mode); }
    void cancel_pick() override { MapView::cancel_pick(); }
    void set_pick_targets(const std::vector<std::string>& targets) override;
    void mark_land_dirty() override;
    void hide_tooltip() override { MapView::hide_tooltip(); }
    void set_tip_layer(MapTip* tip) override { tip_layer = tip; }
};

class MapFlatPort final : public QWidget, public MapPort {
    Q_OBJECT
public:
    explicit MapFlatPort(Game& g, QWidget* parent = nullptr);
    ~MapFlatPort() override;

    QWidget* widget() override { return this; }
    MapView* view() { return view_.get(); }
    const std::string& selected() const override { return view_->selected; }
    void set_selected(const std::string& id) override;
    void focus_place(const std::string& id, double min_zoom) override;
    void center_on(const std::string& id, double zoom) override;
    void zoom_at(double f) override;
    bool picking() const override { return view_->pick.active(); }
    const PickRec& pick() const override { return view_->pick; }
    void start_pick(const std::string& from, const std::vector<std::string>& targets,
                    const std::string& mode) override;
    void start_pick_any(const std::string& mode) override;
    void cancel_pick() override;
    void set_pick_targets(const std::vector<std::string>& targets) override;
    void mark_land_dirty() override;
    void hide_tooltip() override;
    void set_tip_layer(MapTip* tip) override { view_->tip_layer = tip; }
    // A long press, handed to the hidden map (same coordinates).
    Q_INVOKABLE bool touch_hold(QPointF p);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    std::unique_ptr<MapView> view_;
    QTimer* frame_ = nullptr;
};

} // namespace zz
