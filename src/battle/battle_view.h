#pragma once
// What the battle model asks of whatever shows it. The model never draws: a 3D scene owns a Battle
// and implements these hooks; headless runs (tests, the scripted run mode) use the default, which
// does nothing.
#include <string_view>

#include "battle/vec2.h"

namespace zz {

class Battle;
struct Soldier;

class BattleView {
public:
    virtual ~BattleView() = default;

    // Creates the presentation of the field, after the castle is built and before deployment.
    virtual void _build_view(Battle&) {}
    // Creates the visuals of every figure and banner once both sides are deployed.
    virtual void _after_deploy(Battle&) {}
    // Once per frame, before drawing: follows the fighting, lets the shake fall, moves the camera.
    virtual void _cam_update(Battle&, double delta) {}
    // Once per frame, after the fight has stepped: shows the current state.
    virtual void _render(Battle&, double delta) {}
    // Frames the field after set-up and whenever the control is resized.
    virtual void _fit_camera(Battle&) {}
    // Shows the wound of figure t struck from src (infinite when there is no origin).
    virtual void _wound(Battle&, const Soldier& t, Vec2 src, double dmg, bool killed) {}
    // The squad cards of the player's side show their figures anew (after an ability).
    virtual void _refresh_cards(Battle&) {}
    // A large message over the field for that many seconds.
    virtual void _say(Battle&, std::string_view text, double seconds) {}
    // One take of a sound at a volume offset in dB, with a random pitch change within `pitch_var`.
    virtual void play_sound(std::string_view name, double db, double pitch_var) {}
    virtual void play_music(std::string_view name) {}
};

} // namespace zz
