#include "ui/dialogs.h"

namespace zz {

void Dialogs::welcome(GameScreen*) {}
void Dialogs::offline_report(GameScreen*, const Var&) {}
void Dialogs::battle_result(GameScreen*, const Var&) {}
void Dialogs::reports(GameScreen*) {}
void Dialogs::settings(GameScreen*) {}
void Dialogs::kingdom(GameScreen*) {}
void Dialogs::chronicle(GameScreen*) {}
void Dialogs::diplomacy(GameScreen*, const std::string&) {}
void Dialogs::guide(GameScreen*, const std::string&) {}
void Dialogs::battle_prompt(GameScreen*, const Var&) {}
void Dialogs::army_info(GameScreen*, const std::string&) {}
void Dialogs::cart_info(GameScreen*, const std::string&) {}
void Dialogs::reinforce(GameScreen*, const std::string&) {}
void Dialogs::march(GameScreen*, const std::string&, const std::string&, const std::string&) {}
void Dialogs::build_menu(GameScreen*, const std::string&, int) {}
void Dialogs::building_info(GameScreen*, const std::string&, const std::string&, int) {}
void Dialogs::rank_up(GameScreen*, int) {}
void Dialogs::quest_done(GameScreen*, const Var&) {}
void Dialogs::event(GameScreen*, const Var&) {}
void Dialogs::daily(GameScreen*, const Var&) {}
void Dialogs::coronation(GameScreen*) {}
void Dialogs::game_over(GameScreen*, const Var&) {}

} // namespace zz
