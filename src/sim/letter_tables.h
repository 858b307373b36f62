#pragma once
// The content tables of the lords' letters: the phrases that frame a letter, the bodies of every kind
// of letter and the small-talk lore. Constant tables, each defined in a translation unit of its own;
// everything reads them through these lookups. A key the tables lack gives an empty list.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace zz::letter_tables {

using Texts = std::span<const std::string_view>;

// The personality ids the frame tables are keyed by, in their key order.
inline constexpr std::array<std::string_view, 6> PERSONALITIES{"honourable", "aggressive", "merchant",
                                                               "cunning",    "pious",      "defensive"};

// The frame of a letter, by the writer's personality: salutation, aside, closing and postscript.
Texts salute(std::string_view pers);
Texts aside(std::string_view pers);
Texts closing(std::string_view pers);
Texts postscript(std::string_view pers);
// The openings of a band: 0 dark, 1 plain, 2 cheerful.
Texts opening(int band);

// Bodies. The 61 letter kinds in key order.
Texts body_kinds();
// The whole bodies of a kind.
Texts body(std::string_view kind);
// The bodies in two halves: any first half goes with any second half, joined by one space. Both
// lists are empty for a kind that has none.
struct Halves {
    Texts first, second;
};
Halves body2(std::string_view kind);
// The tone of a kind: "grave", "sad", "plain", "glad", or empty for none.
std::string_view tone(std::string_view kind);
// Kinds that never wait for an answer.
Texts no_answer();
// Kinds by which a lord wrongs the player.
Texts wrongs();
// The small-talk kinds.
Texts chat();
// Opinion points a lord takes when a letter of the kind is left unanswered; none for a kind unlisted.
std::optional<int> unanswered(std::string_view kind);
// The kinds that unanswered() lists, in table order.
Texts unanswered_kinds();

// Small-talk lore. The plain lists by name: "JOKES", "TALES", "WEATHER", "WED", "BORN", "WAGERS",
// "BOASTS", "DARES", "CAUSES", "RUMOURS", "PRESENTS", "LOST", "OMENS", "QUESTIONS", "SILLY", "ADVICE".
Texts lore(std::string_view list);
// The names lore() knows, in that order.
Texts lore_lists();
// A riddle: the question, the right answer, then two wrong answers.
using Riddle = std::array<std::string_view, 4>;
std::span<const Riddle> riddles();
// Harvest reports: 0 a good harvest, 1 a poor one.
Texts harvest(int list);
// Outcomes of a treasure dig: 0 found ({amount} the player's share), 1 nothing found ({amount} the
// stake sent back), 2 nothing found and nothing returned.
Texts dug(int outcome);

} // namespace zz::letter_tables
