// The realm, chronicle and settings windows, and the windows of armies and carts.
#include "core/game.h"
#include "ui/dialogs.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/shield_rect.h"

namespace zz {

void Dialogs::settings(GameScreen*) {}
void Dialogs::kingdom(GameScreen*) {}
void Dialogs::chronicle(GameScreen*) {}
void Dialogs::army_info(GameScreen*, const std::string&) {}

} // namespace zz
