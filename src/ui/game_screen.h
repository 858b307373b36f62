#pragma once
// The game screen: the world map, the bars and panels of a running game. Stands in until it is
// built, with the requests the entry scene answers.
#include <QString>

#include "core/var.h"
#include "ui/placeholder_screen.h"

namespace zz {

class GameScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit GameScreen(QWidget* parent = nullptr);

    // Shows a settlement's town view.
    void enter_town(const QString& sid);
    // Offers the oldest battle waiting for the player, if any.
    void check_pending();

Q_SIGNALS:
    void request_battle(const zz::Var& b);
    void request_replay(const zz::Var& b);
    void request_settlement(const QString& sid);
    void request_title();
};

} // namespace zz
