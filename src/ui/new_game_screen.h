#pragma once
// The new-game screen. Stands in until the screen proper is built: it can only lead back.
#include "core/var.h"
#include "ui/placeholder_screen.h"

namespace zz {

class NewGameScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit NewGameScreen(QWidget* parent = nullptr);

Q_SIGNALS:
    // The options of the new realm, as new_game of Game takes them.
    void begin(const zz::Var& opts);
    void back();
};

} // namespace zz
