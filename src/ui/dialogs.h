#pragma once
// Dialogs (Dlg): every window of the game opened on the game screen. Static functions only; a
// window keeps what it needs in its own controls and closures, nothing between calls. Each takes
// the game screen first, reads the world and changes it only through the world's orders.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QString>
#include <QStringList>

#include "core/units.h"
#include "core/var.h"
#include "ui/kit.h"

namespace zz {

class Box;
class Game;
class GameScreen;
struct BattleRecord;
struct PanelActions;

// One place an attack can start from.
struct AttackSource {
    std::string src;
    bool sea = false;
};

class Dialogs {
public:
    // --- the frame -------------------------------------------------------------------------
    // A window of the kit opened on the game screen's modal layer; a closable one has the "X".
    static Window _win(GameScreen* gs, const QString& title, int width, bool closable = true);
    // Made first thing by an opener, with a call of that same opener: when the window it builds is
    // still taller than the room once its lists have given way, that window is closed and built
    // again at the interface scale that fits it (twice at most).
    class Refit {
    public:
        Refit(GameScreen* gs, std::function<void()> again);
        ~Refit();
        Refit(const Refit&) = delete;
        Refit& operator=(const Refit&) = delete;

    private:
        GameScreen* gs_;
        std::function<void()> again_;
        int made_;
    };
    // Marks a window with the places it acts on; the game screen closes it when one is lost.
    static void _bind(const Window& w, const std::vector<std::string>& places);
    // Closes a window of the modal layer (deferred); nothing when it is gone already.
    static void _close(GameScreen* gs, const Window& w);
    static void confirm(GameScreen* gs, const QString& title, const QString& text, std::function<void()> cb);
    // The words and colour of a chance of victory.
    static std::pair<QString, QColor> _odds_words(double p);
    static std::vector<AttackSource> attack_sources(const Game& g, const std::string& target);
    static void pick_source(GameScreen* gs, const std::vector<std::string>& srcs, const QString& title,
                            std::function<void(const std::string&)> cb);
    static void attack_on(GameScreen* gs, const std::string& target, const std::string& mode = "attack");
    // Fills in the windows the place panel opens that the panel does not open itself.
    static void _panel_actions(GameScreen* gs, PanelActions& a);
    // A refusal as a "bad" toast (with the deny sound); success rebuilds the place panel.
    static void _told(GameScreen* gs, const std::string& why, bool deny = true);

    // --- the march window ----------------------------------------------------------------------
    static void march(GameScreen* gs, const std::string& from, const std::string& to,
                      const std::string& mode);
    // "Half" of a slider: the count halved, any half dropped.
    static int _half(int n) { return n / 2; }

    // --- battles ------------------------------------------------------------------------------
    struct Wait {
        int sec;
        const char* label;
    };
    static constexpr Wait BATTLE_WAITS[5] = {
        {30, "30 sec"}, {60, "1 min"}, {120, "2 min"}, {300, "5 min"}, {0, "For ever"}};
    static QString battle_title(const Game& g, const Var& b);
    static Box* _army_strip(const Game& g, const Units& units, QColor c1, QColor c2,
                            const std::string& fid = "");
    static void battle_prompt(GameScreen* gs, const Var& b);
    // The captain's wait in real seconds: the setting "battle_wait" (60 when absent), 0 to 3600.
    static int battle_wait(const Game& g);
    static QString _wait_words(double sec);
    static void captain_fought(GameScreen* gs, const Var& s);
    static void battle_result(GameScreen* gs, const Var& summary);
    static QString _ago(double unix, double now);
    static void reports(GameScreen* gs);
    // "Your %d men lost %d;  their %d men lost %d." of a report.
    static QString report_tally(const Var& rep);
    // A battle record for watching a report again.
    static Var report_battle(const Var& rep);
    // Decides a waiting battle by the automatic battle and applies it; an empty summary when the
    // battle is no longer waiting (so a second press never fights it twice).
    static Var _decide(Game& g, const Var& b);

    // --- building ------------------------------------------------------------------------------
    static void build_menu(GameScreen* gs, const std::string& sid, int idx);
    static void building_info(GameScreen* gs, const std::string& sid, const std::string& key, int idx);
    static void retrain(GameScreen* gs, const std::string& sid, const std::string& from_u);
    // One line on what level l of building b does; "" for none.
    static QString effect_text(const std::string& b, int l);
    // The counts of the retraining buttons for `have` veterans (5 and 20, each cut to have).
    static std::vector<int> _retrain_counts(int have);

    // --- notices -------------------------------------------------------------------------------
    static void welcome(GameScreen* gs);
    static void offline_report(GameScreen* gs, const Var& report);
    static void rank_up(GameScreen* gs, int idx);
    static void quest_done(GameScreen* gs, const Var& q);
    static void event(GameScreen* gs, const Var& e);
    static void daily(GameScreen* gs, const Var& info);
    static void coronation(GameScreen* gs);
    static void game_over(GameScreen* gs, const Var& info);
    // The text of the new-title window for rank idx.
    static QString _rank_text(const Game& g, int idx);

    // --- realm, chronicle and settings -----------------------------------------------------------
    // Re-applies the sound volumes after the settings changed them; set by the entry scene, which
    // owns the sound player.
    static inline std::function<void()> on_volumes;
    // Opens the online world's account window; set by the entry scene when the online screens are
    // part of the build.
    static inline std::function<void(GameScreen*)> account_window;
    // A row of choices: the title, one small button a name, the one at cur marked; pressing i
    // marks it and calls cb(i).
    static void _choice(Box* body, const QString& title, const QStringList& names, int cur,
                        const QString& tip, std::function<void(int)> cb);
    static void settings(GameScreen* gs);
    static void kingdom(GameScreen* gs);
    static void chronicle(GameScreen* gs);

    // --- armies and carts ------------------------------------------------------------------------
    static void army_info(GameScreen* gs, const std::string& aid);
    static void cart_info(GameScreen* gs, const std::string& cid);

    // --- reinforcement -----------------------------------------------------------------------------
    static void reinforce(GameScreen* gs, const std::string& target);
    // Real seconds for the whole garrison of `from` to reach `to` (every leg at its marching
    // speed); infinite when it cannot go.
    static double _reinforce_time(const Game& g, const std::string& from, const std::string& to);

    // --- interception, claiming and founding --------------------------------------------------------
    static void intercept(GameScreen* gs, const std::string& target_id);
    static void _intercept_win(GameScreen* gs, const std::string& sid, const std::string& target_id,
                               const std::string& owner);
    static void claim(GameScreen* gs, const std::string& oid);
    static void _claim_win(GameScreen* gs, const std::string& sid, const std::string& oid);
    // The most workers a town of pop people may send to claim a site: a first camp's room or the
    // people beyond eight, at least one.
    static int _claim_most(double pop);
    static void found(GameScreen* gs, const std::string& sid);
    static void _found_win(GameScreen* gs, const std::string& src, const std::string& ruin);

    // --- carts -------------------------------------------------------------------------------------
    static void send_carts(GameScreen* gs, const std::string& src);
    // The top of a good's slider: the store or what the free carts carry, whichever is smaller.
    static int _cart_top(double store, double cap, int free);
    // The carts a load needs.
    static int _carts_for(double load, double cap);

    // --- the wilds ---------------------------------------------------------------------------------
    static void gather(GameScreen* gs, const std::string& fid);
    static void _gather_win(GameScreen* gs, const std::string& src, const std::string& fid);
    // Trips there and back for carts of cap each to fetch what is left; 0 when nothing is.
    static int _gather_trips(double left, double cap, int carts);
    // The top of the carts slider: the free carts or the carts the whole find needs, at least 1.
    static int _gather_most(int free, int needed);
    static void camp_demand(GameScreen* gs, const Var& d);

    // --- diplomacy ----------------------------------------------------------------------------------
    // The window of the computer lords: on the lord fid when it names one, else on the tab asked
    // for, else on the letters when any wait and on the lords when none do. A letter id opens the
    // letters with that letter first.
    static void diplomacy(GameScreen* gs, const std::string& fid, const std::string& tab = "",
                          const std::string& letter = "");
    // The living computer lords as the lords tab lists them: by the relation (vassal, alliance, war,
    // truce, peace, any other), then by their opinion of the current lord, highest first.
    static std::vector<std::string> _lord_order(const Game& g);
    // Whether a lord's house, ruler or relation holds the search, in any case (empty holds all).
    static bool _lord_matches(const Game& g, const std::string& fid, const QString& search);

    // --- the handbook --------------------------------------------------------------------------------
    static void guide(GameScreen* gs, const std::string& topic);
};

using Dlg = Dialogs;

} // namespace zz
