#pragma once
// MessageUI: messages between players of an online world, made only of the phrase book's ready-made
// sentences. The composer with its chapters, search and pickers for the blanks, the Messages tab of
// the diplomacy window with its quick answers, and the small readings the game screen and the other
// online panels use. No state between calls: the box and the sending are the world's.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/profile.h"
#include "core/var.h"
#include "ui/world_ui.h"

namespace zz {

class Box;
class Game;
class GameScreen;

// The composer's options and state.
struct MessageOpts {
    std::string to, pid;
    Var args = Var::array();
    std::string group, find, place;
    std::optional<PlayerMsg> re;
    std::function<void()> then;
};

class MessageUI {
public:
    static constexpr int LIST_MAX = 150;
    static constexpr int SEARCH_AT = 24; // a list picker longer than this gets a search row
    static constexpr int FIND_MAX = 30;
    static constexpr int QUICK_GUARD_MS = 1500;
    static constexpr const char* OFFLINE = "Messages are for an online world.";

    using Opts = MessageOpts;

    static std::string block(const Game& g, const std::string& to);
    static std::string block_all(const Game& g);
    static std::string to_name(const Game& g, const std::string& to);
    static void compose(GameScreen* gs, Opts opts = {});
    static void quick(GameScreen* gs, const PlayerMsg& m, const std::string& pid,
                      std::function<void()> then = {});
    static void tab(GameScreen* gs, Box* main, const WorldUI::RedrawRef& redraw);
    static std::string head(const Game& g, const PlayerMsg& m);
    static std::int64_t last_id(const Game& g);
    static std::string place_in(const Game& g, const PlayerMsg& m);
    static Var fill_from(const Game& g, const std::string& pid, const std::string& src_pid,
                         const Var& src_args);
    // The question a blank's picker asks.
    static QString ask(const std::string& type);

    // One row of a list picker.
    struct Row {
        Var value;
        QString text;
    };
    // The rows a list picker shows for what is typed into its search: those whose text holds it,
    // at most LIST_MAX; `more` tells whether some were left off.
    static std::vector<const Row*> _shown(const std::vector<Row>& rows, const QString& typed,
                                          bool* more = nullptr);
    static void _pick_list(GameScreen* gs, const QString& title, std::vector<Row> rows,
                           std::function<void(const Var&)> cb, const QString& empty = {});
    // The choices of a blank's picker: players and "who" with the allies first.
    static std::vector<Row> _choices(const Game& g, const std::string& type);
    // The recipient picker's rows: all allies first when there are any, then allies, then the others.
    static std::vector<Row> _to_rows(const Game& g);
    // The sentences the composer lists for its chapter and search.
    static std::vector<std::string> _sentences(const Opts& st);
    // Chooses a sentence: its blanks from the answered message, the composer's place into the first
    // empty place blank.
    static void _choose(const Game& g, Opts& st, const std::string& pid);
};

} // namespace zz
