#include "ui/new_game_screen.h"

#include "ui/kit.h"

namespace zz {

NewGameScreen::NewGameScreen(QWidget* parent)
    : PlaceholderScreen("A New Realm",
                        "Founding a realm (its name, house, arms, starting shire and pace) is not built yet.",
                        parent) {
    setObjectName("NewGame");
    KButton* b = K::button(
        "Back", [this] { Q_EMIT back(); }, 320);
    buttons()->add(b);
    buttons()->box()->setAlignment(b, Qt::AlignHCenter);
}

} // namespace zz
