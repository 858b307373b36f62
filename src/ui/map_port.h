#pragma once
// MapPort: what the game screen asks of the view in its centre (the world map): the selection,
// centring and zooming, and picking a target place. The world map serves it (MapViewPort). The
// view reports clicks and picks through the callbacks, which the game screen sets once when it
// is built.
#include <functional>
#include <string>
#include <vector>

#include "core/var.h"

class QWidget;

namespace zz {

class Game;
class GameScreen;
class MapTip;

struct PickRec {
    std::string from;
    std::vector<std::string> targets;
    std::string mode; // "attack", "move", "scout" or "say"; "" while no pick runs
    bool any = false; // any settlement or site may be clicked
    bool active() const { return !mode.empty(); }
};

class MapPort {
public:
    static constexpr double HOME_ZOOM = 9.0;
    virtual ~MapPort() = default;

    virtual QWidget* widget() = 0;
    virtual const std::string& selected() const = 0;
    virtual void set_selected(const std::string& id) = 0;
    // Centres on a place, zooming in to at least min_zoom; a closer zoom is kept.
    virtual void focus_place(const std::string& id, double min_zoom) = 0;
    virtual void center_on(const std::string& id, double zoom) = 0;
    // Zooms by f about the middle of the view.
    virtual void zoom_at(double f) = 0;

    virtual bool picking() const = 0;
    virtual const PickRec& pick() const = 0;
    virtual void start_pick(const std::string& from, const std::vector<std::string>& targets,
                            const std::string& mode) = 0;
    virtual void start_pick_any(const std::string& mode) = 0;
    // Ends a pick; reports it given up.
    virtual void cancel_pick() = 0;
    // The running pick keeps only these targets; the highlights are redrawn.
    virtual void set_pick_targets(const std::vector<std::string>& targets) = 0;
    // The land layer is drawn anew on the next frame.
    virtual void mark_land_dirty() = 0;
    // Takes the tooltip away until the pointer moves over the map again.
    virtual void hide_tooltip() = 0;
    // The control the map's tooltip is shown in from now on, over whatever stands on the map.
    virtual void set_tip_layer(MapTip* tip) {}

    std::function<void(const std::string&)> on_place_selected;
    std::function<void(const Var&)> on_target_picked; // {"from", "to", "mode"}
    std::function<void(const Var&)> on_pick_given_up;
    std::function<void(const std::string&)> on_army_clicked;
    std::function<void(const std::string&)> on_cart_clicked;
};

// Makes the centre view for a game screen; the screen owns the widget (Qt parent).
using MapFactory = std::function<MapPort*(GameScreen& gs, Game& game, QWidget* parent)>;

} // namespace zz
