#pragma once
// Dialogs (Dlg): every window of the game opened on the game screen. Only the calls the entry
// scene makes exist yet, and they open nothing until the dialogs are built.
#include "core/var.h"

namespace zz {

class GameScreen;

class Dialogs {
public:
    static void welcome(GameScreen* gs);
    static void offline_report(GameScreen* gs, const Var& report);
    static void battle_result(GameScreen* gs, const Var& summary);
    static void reports(GameScreen* gs);
};

using Dlg = Dialogs;

} // namespace zz
