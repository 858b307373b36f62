#include "ui/title_screen.h"

#include "core/defs.h"
#include "ui/kit.h"

namespace zz {

TitleScreen::TitleScreen(bool can_continue, QWidget* parent)
    : PlaceholderScreen(
          "St Corvellan's Zizuze",
          QString("Version %1. The title screen, with its backdrop, the summary of your realm and the "
                  "hall of kings, is not built yet.")
              .arg(QString::fromUtf8(Defs::VERSION.data(), int(Defs::VERSION.size()))),
          parent) {
    setObjectName("Title");
    if (can_continue)
        buttons()->add(K::accent_button(
            "Continue", [this] { Q_EMIT continue_game(); }, 320));
    buttons()->add(K::button(
        "New Game", [this] { Q_EMIT new_game(); }, 320));
    buttons()->add(K::button(
        "Play Online", [this] { Q_EMIT play_online(); }, 320));
    buttons()->add(K::button(
        "Quit", [this] { Q_EMIT quit_game(); }, 320));
    for (int i = 0; i < buttons()->box()->count(); ++i)
        buttons()->box()->setAlignment(buttons()->box()->itemAt(i)->widget(), Qt::AlignHCenter);
}

} // namespace zz
