#pragma once
// The title screen. Stands in with its menu until the title screen proper is built.
#include "ui/placeholder_screen.h"

namespace zz {

class TitleScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    // can_continue: a saved realm exists.
    explicit TitleScreen(bool can_continue, QWidget* parent = nullptr);

Q_SIGNALS:
    void continue_game();
    void new_game();
    void quit_game();
    void play_online();
};

} // namespace zz
