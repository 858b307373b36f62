#include "ui/dialogs.h"

namespace zz {

void Dialogs::welcome(GameScreen*) {}
void Dialogs::offline_report(GameScreen*, const Var&) {}
void Dialogs::battle_result(GameScreen*, const Var&) {}
void Dialogs::reports(GameScreen*) {}

} // namespace zz
