#pragma once
// PlainMap: the centre of the game screen until the world map is in. A calm sea-and-parchment
// backdrop that keeps a selection and a pick record as the map would, so the screen's rules run.
#include <QWidget>

#include "ui/map_port.h"

namespace zz {

class PlainMap : public QWidget, public MapPort {
    Q_OBJECT
public:
    explicit PlainMap(Game& game, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    const std::string& selected() const override { return selected_; }
    void set_selected(const std::string& id) override;
    void focus_place(const std::string& id, double min_zoom) override;
    void center_on(const std::string& id, double zoom) override;
    void zoom_at(double f) override;
    bool picking() const override { return picking_; }
    const PickRec& pick() const override { return pick_; }
    void start_pick(const std::string& from, const std::vector<std::string>& targets,
                    const std::string& mode) override;
    void start_pick_any(const std::string& mode) override;
    void cancel_pick() override;
    void set_pick_targets(const std::vector<std::string>& targets) override;
    void mark_land_dirty() override { update(); }

    double zoom() const { return zoom_; }
    const std::string& centre() const { return centre_; }
    // A click on a place as the map would report it: a pick takes a target, else it selects.
    void click_place(const std::string& id);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    Game& game_;
    std::string selected_, centre_;
    double zoom_ = 1.8;
    bool picking_ = false;
    PickRec pick_;
};

} // namespace zz
