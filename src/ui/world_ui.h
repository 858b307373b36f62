#pragma once
// WorldUI: the interface side of an online world, where many human lords share the map. Static
// functions without state of their own: who another human lord is and how the player stands with
// them, the checks that grey buttons with the same refusals the world server gives, the house
// window with war, peace and alliance, the player mail, guards at allies' places, the other
// players and the roll of honour, the online lines of the realm and settings windows, battle news,
// the welcome and moving to a new place.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QString>

#include "core/signal.h"
#include "core/var.h"
#include "ui/kit.h"

namespace zz {

class Box;
class Game;
class GameScreen;
class KButton;
struct BattleReport;
struct HumanMail;
struct ChronEntry;

class WorldUI {
public:
    // What the interface needs of the online client, set by the program while a client exists
    // (the interface may not reach the client itself).
    struct Client {
        std::function<int()> server_code;       // the server's a.b.c as a*10000+b*100+c; 0 unknown
        std::function<std::string()> state;     // the client's connection state ("lost", "world", ...)
        std::function<void()> leave;            // closes the connection and leaves the world
        std::function<std::string()> lost_note; // the world's own word as it closed the road, or ""
    };
    static inline std::optional<Client> client;
    // The online client's `synced` (the answers to the player's deeds are in), passed on by the
    // program while a client exists.
    static inline Signal<> synced;
    // The real clock in milliseconds for the double-press guards; tests may set it.
    static inline std::function<long long()> now_ms;
    static long long _now_ms();

    // A window's redraw and what its put-away buttons remember between redraws.
    struct Redraw {
        std::function<void()> fn;
        long long drop_ms = -1'000'000;
    };
    using RedrawRef = std::shared_ptr<Redraw>;

    // The relation answer.
    struct Rel {
        std::string s = "peace";
        bool offer = false;
        std::optional<double> begin, hold;
        bool ally_offer = false;
    };

    // --- relations between human lords -------------------------------------------------------------
    static bool is_other(const Game& g, const std::string& fid);
    static std::string who(const Game& g, const std::string& h);
    static std::string name_of(const Game& g, const std::string& fid);
    static std::vector<std::string> allies(const Game& g);
    static bool is_ally(const Game& g, const std::string& h);
    static std::int64_t ally_offer_from(const Game& g, const std::string& h);
    static bool ally_offer_sent(const Game& g, const std::string& h);
    static bool is_muted(const Game& g, const std::string& h);
    static Rel rel(const Game& g, const std::string& h);
    static std::int64_t _offer_from(const Game& g, const std::string& h);
    static std::string rel_word(const Game& g, const std::string& h, bool short_form = false);
    static QColor rel_colour(const Game& g, const std::string& h);
    static double _peace_left(const Game& g);
    static std::string war_check(const Game& g, const std::string& h);
    static std::string peace_check(const Game& g, const std::string& h);
    static std::string attack_block(const Game& g, const std::string& id);
    // The reason's line in the box wraps at `width` (the box's own width in narrow windows).
    static void grey(KButton* b, const std::string& why, Box* box = nullptr, int width = 900);
    static bool _female(const Game& g, const std::string& h);
    static Window _win(GameScreen* gs, const QString& title, int width);
    // Both lords' records are held here, so the world's own checks answer.
    static bool _both_held(const Game& g, const std::string& h);

    // --- the house window ------------------------------------------------------------------------
    static QString strength_words(double ratio);
    static void house(GameScreen* gs, const std::string& h);
    static void declare(GameScreen* gs, const std::string& h, std::function<void()> then = {});
    static void _answer(GameScreen* gs, double id, bool accept, std::function<void()> then = {});
    static std::string alliance_block(const Game& g, const std::string& h);
    static void answer_alliance(GameScreen* gs, double id, bool accept, std::function<void()> then = {});
    static void end_alliance(GameScreen* gs, const std::string& h, std::function<void()> then = {});

    // --- player mail ------------------------------------------------------------------------------
    static constexpr int DROP_CODE = 10900;
    static constexpr int DROP_GUARD_MS = 350;
    static std::string mail_text(const Game& g, const HumanMail& m);
    static int open_mail(const Game& g);
    static bool alarm_mail(const Game& g);
    static bool can_drop(const Game& g, const HumanMail& m);
    // Whether the server answers a feature of the given code; always true without a client.
    static bool knows(int code);
    // The first server code that can call an army back.
    static constexpr int RECALL_CODE = 10900;
    static void letter_answered(Game& g, const std::string& id);
    static std::int64_t last_mail_id(const Game& g);
    static void post_section(GameScreen* gs, Box* box, const RedrawRef& redraw);

    // --- guards at allies' places ------------------------------------------------------------------
    struct Guarded {
        int n = 0;
        double left = 0.0;
    };
    static std::vector<std::string> guard_sources(const Game& g, const std::string& sid);
    static std::string guard_block(const Game& g, const std::string& sid);
    static void guard(GameScreen* gs, const std::string& sid);
    static Guarded guard_there(const Game& g, const std::string& sid);
    static void recall(GameScreen* gs, const std::string& sid, std::function<void()> then = {});
    static void ally_place(GameScreen* gs, Box* body, const std::string& sid, std::function<void()> again);

    // --- the other players and the roll of honour ---------------------------------------------------
    static constexpr int PLAYERS_MAX = 120;
    static std::vector<std::string> others(const Game& g);
    // others in the players list's order: by relation, then by the house's name.
    static std::vector<std::string> _players_order(const Game& g);
    static void players_tab(GameScreen* gs, Box* main);
    // What a lord reads in the chronicle window and the ticker: the chronicle alone in a
    // single-player game; online the world's news among it too (a move of house, a lord's
    // retirement, the keeper's announcements), the two in order of time, the oldest first.
    static std::vector<ChronEntry> chronicle_lines(const Game& g);
    // A line of the world's news as a lord reads it: the keeper's announcement marked as the keeper's.
    static std::string news_text(const ChronEntry& e);
    // What the players tab shows, in short, to see when it must be drawn anew.
    static std::string players_key(const Game& g);
    static Var roll_rows(const Game& g);
    static Var _roll_row(const Game& g, const std::string& h);
    static void roll(GameScreen* gs);

    // --- online realm lines, settings, battle news and welcome -----------------------------------
    static void kingdom_lines(GameScreen* gs, Box* column, std::function<void()> close);
    // What the realm lines show, in short, but for the times left, which count down in place.
    static std::string kingdom_key(const Game& g);
    static std::pair<QString, QColor> status_line(const Game& g, const QString& rest);
    static void settings_footer(GameScreen* gs, const Window& w);
    static void account(GameScreen* gs);
    static void leave(GameScreen* gs);
    static void battle_news(GameScreen* gs, const BattleReport& rep);
    static bool castle_fell(const Game& g, const BattleReport& rep);
    static void welcome(GameScreen* gs);

    // --- moving to a new place -----------------------------------------------------------------------
    static std::string move_block(const Game& g);
    static void move(GameScreen* gs);
    static std::string span(double sec);
    static void new_home(GameScreen* gs, const std::string& seat);
    // Lets the game screen tell of new letters, messages, battle reports and a new seat.
    static void watch(GameScreen* gs);
    // The "time" line of the moving window, "" when no line is shown.
    static std::string _wait_line(double move_wait);
};

} // namespace zz
