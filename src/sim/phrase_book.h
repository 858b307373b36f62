#pragma once
// Phrases: the book of ready-made sentences human lords send each other. A message is a phrase
// id and the values of its blanks; every machine turns them into words with its own copy of the
// book, read once per process from data/phrases.json. Messages come from other players, so every
// id and value is checked before it is used, and rendering never shows a value's raw text.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/var.h"

namespace zz {

class Game;

class Phrases {
public:
    struct Phrase {
        std::string id, g, t;
        std::vector<std::string> slots; // slot types in the order they stand
        std::vector<std::string> ans;   // answer ids as the file gives them
        std::string low;                // the label in lower case, for searching
    };
    struct Group {
        std::string id, name, hint;
        std::vector<std::string> ids; // its phrases, file order
    };
    // One piece of a filled sentence: plain text (i = -1) or a blank.
    struct Piece {
        std::string t;
        int i = -1;
        std::string type;
        bool set = false; // the blank holds a valid value
    };
    // One entry of a picker: the value to send and the words shown for it.
    struct Choice {
        Var v;
        std::string label;
    };

    static constexpr std::string_view PATH = "data/phrases.json";
    // The file actually read; starts as PATH, relative to the data folder.
    static std::string path;

    static constexpr std::array<std::string_view, 11> TYPES{"place", "player", "lord", "who",  "shire", "res",
                                                            "unit",  "build",  "n",    "when", "dir"};
    static constexpr std::array<std::string_view, 11> BLANK{
        "a place",    "a player", "a lord", "a player or a lord", "a shire", "goods", "soldiers",
        "a building", "how many", "when",   "which way"};
    static constexpr std::array<int, 20> NUMBERS{5,   10,  20,  30,  40,   50,   75,   100,  150,  200,
                                                 300, 400, 500, 750, 1000, 1500, 2000, 3000, 5000, 10000};
    using Pair = std::pair<std::string_view, std::string_view>;
    static constexpr std::array<Pair, 14> WHEN{{{"now", "now"},
                                                {"m5", "in 5 minutes"},
                                                {"m10", "in 10 minutes"},
                                                {"m15", "in a quarter of an hour"},
                                                {"m30", "in half an hour"},
                                                {"h1", "in an hour"},
                                                {"h2", "in 2 hours"},
                                                {"h3", "in 3 hours"},
                                                {"h6", "in 6 hours"},
                                                {"h12", "in 12 hours"},
                                                {"d1", "tomorrow"},
                                                {"d2", "in 2 days"},
                                                {"d3", "in 3 days"},
                                                {"w1", "next week"}}};
    static constexpr std::array<Pair, 8> DIRS{{{"n", "north"},
                                               {"ne", "north-east"},
                                               {"e", "east"},
                                               {"se", "south-east"},
                                               {"s", "south"},
                                               {"sw", "south-west"},
                                               {"w", "west"},
                                               {"nw", "north-west"}}};
    static constexpr std::array<std::string_view, 3> NOT_UNITS{"brigand", "outlaw_archer", "rebel"};
    static constexpr std::string_view UNKNOWN =
        "(A message this copy of the game cannot read - it needs the newest version of the game.)";
    static constexpr int MAX_ARGS = 6;
    static constexpr std::size_t MAX_ID = 12;
    // The file is ours, but a pack or a damaged install may put anything there.
    static constexpr std::size_t MAX_FILE = 1u << 20;

    // Where a relative `path` is looked for first (the packaged data folder).
    static void set_root(const std::filesystem::path& dir);

    static void reload();
    static int count();
    static bool has(const Var& pid);
    static const std::vector<std::string>& ids();
    static const std::vector<Group>& groups();
    static std::string group_of(const Var& pid);
    static std::vector<std::string> slots(const Var& pid);
    // The sentence with every blank as "[words]".
    static std::string label(std::string_view t);
    static std::string label_of(const Var& pid);
    // Answer ids that are in the book, each once, in the order given.
    static std::vector<std::string> answers(const Var& pid);
    // Phrases of a chapter (all when group is empty) whose label holds every word of the query.
    static std::vector<std::string> find(std::string_view query, std::string_view group = "");
    static std::vector<std::string> with_slot(std::string_view type);

    static bool arg_ok(std::string_view type, const Var& v, const Game& g);
    // A refusal text, or empty when the phrase and its values are valid.
    static std::string check(const Var& pid, const Var& args, const Game& g);
    // A copy of args with every amount cut to a whole number.
    static Var tidy(const Var& pid, const Var& args);
    static std::string arg_text(std::string_view type, const Var& v, const Game& g);
    static std::vector<Piece> parts(const Var& pid, const Var& args, const Game& g);
    static std::string render(const Var& pid, const Var& args, const Game& g);
    static std::vector<Choice> choices(std::string_view type, const Game& g);

    static std::string _who(const Var& v, const Game& g);
    // 1500 -> "1,500"; -20000 -> "-20,000".
    static std::string _num(long long n);
    // The slot types of a sentence; false when a "{" is never closed or a token names no type.
    static bool _slots_of(std::string_view t, std::vector<std::string>& out);
    // A token without its trailing digits.
    static std::string_view _type_of(std::string_view token);
    static std::string_view _blank_of(std::string_view type);
    static const Phrase* _get(const Var& pid);
};

} // namespace zz
