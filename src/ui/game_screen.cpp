#include "ui/game_screen.h"

#include "ui/kit.h"

namespace zz {

GameScreen::GameScreen(QWidget* parent)
    : PlaceholderScreen("Your Realm", "The world map and the game screen are not built yet.", parent) {
    setObjectName("Game");
    KButton* b = K::button(
        "Back to the Title", [this] { Q_EMIT request_title(); }, 320);
    buttons()->add(b);
    buttons()->box()->setAlignment(b, Qt::AlignHCenter);
}

void GameScreen::enter_town(const QString&) {}

void GameScreen::check_pending() {}

} // namespace zz
