#pragma once
// Dialogs (Dlg): every window of the game opened on the game screen. Only the calls the entry
// scene and the game screen make exist yet, and they open nothing until the dialogs are built.
#include <string>

#include "core/var.h"

namespace zz {

class GameScreen;

class Dialogs {
public:
    static void welcome(GameScreen* gs);
    static void offline_report(GameScreen* gs, const Var& report);
    static void battle_result(GameScreen* gs, const Var& summary);
    static void reports(GameScreen* gs);
    static void settings(GameScreen* gs);
    static void kingdom(GameScreen* gs);
    static void chronicle(GameScreen* gs);
    static void diplomacy(GameScreen* gs, const std::string& fid);
    static void guide(GameScreen* gs, const std::string& topic);
    static void battle_prompt(GameScreen* gs, const Var& b);
    static void army_info(GameScreen* gs, const std::string& aid);
    static void cart_info(GameScreen* gs, const std::string& cid);
    static void reinforce(GameScreen* gs, const std::string& target);
    static void march(GameScreen* gs, const std::string& from, const std::string& to,
                      const std::string& mode);
    static void build_menu(GameScreen* gs, const std::string& sid, int idx);
    static void building_info(GameScreen* gs, const std::string& sid, const std::string& key, int idx);
    static void rank_up(GameScreen* gs, int idx);
    static void quest_done(GameScreen* gs, const Var& q);
    static void event(GameScreen* gs, const Var& e);
    static void daily(GameScreen* gs, const Var& info);
    static void coronation(GameScreen* gs);
    static void game_over(GameScreen* gs, const Var& info);
};

using Dlg = Dialogs;

} // namespace zz
