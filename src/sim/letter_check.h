#pragma once
// Checks on the letters' content tables: which placeholders a text holds, whether it reads as a whole
// sentence, and one pass over a list that gathers every fault found. The tests of the tables use them;
// the game itself never does.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zz::letter_check {

using Texts = std::span<const std::string_view>;

// Placeholders that the filling of a letter knows, by where they may stand.
// The frame of every letter: salutations, openings, asides, closings and postscripts.
inline constexpr std::array<std::string_view, 8> FRAME{"player", "pname", "ptitle", "pself",
                                                       "pseat",  "me",    "house",  "seat"};
// Bodies: the frame's, but for "player" and "pself", and those taken from the letter's data.
inline constexpr std::array<std::string_view, 40> BODY{
    "pname",   "ptitle", "pseat", "me",     "house",  "seat",  "give",  "get",  "goods",  "goodname",
    "amount",  "enemy",  "other", "region", "place",  "foe",   "fact",  "vein", "gossip", "harvest",
    "weather", "kin",    "wager", "joke",   "riddle", "boast", "thing", "dare", "cause",  "rumour",
    "tale",    "omen",   "q",     "advice", "dug",    "shire", "deed",  "that", "recall", "after"};
// Small-talk lore.
inline constexpr std::array<std::string_view, 4> LORE{"seat", "pseat", "other", "amount"};
// Reply lines.
inline constexpr std::array<std::string_view, 9> REPLY{"pseat",  "seat", "region", "enemy", "amount",
                                                       "answer", "fact", "advice", "about"};
// Key sets and aftermath tables of the replies.
inline constexpr std::array<std::string_view, 5> AFTER{"seat", "did", "give", "other", "that"};

// The names of the placeholders of text in the order they stand, "{seat}" giving "seat". A name is
// one or more lower-case letters, digits or underscores between braces.
std::vector<std::string_view> placeholders_of(std::string_view text);
// How often the placeholder name stands in text.
int count_of(std::string_view text, std::string_view name);
// Whether the placeholder name stands in text.
inline bool holds(std::string_view text, std::string_view name) {
    return count_of(text, name) > 0;
}
// Braces that do not make a placeholder: a "{" without its "}", a stray "}", an empty or ill-formed name.
bool stray_braces(std::string_view text);
// Placeholders of text that allowed does not hold.
std::vector<std::string_view> unknown(std::string_view text, Texts allowed);
// Empty, or made of white space only.
bool blank(std::string_view text);
// Leading or trailing white space, a run of two or more spaces, a tab or a line break.
bool bad_spacing(std::string_view text);
// Ends with ".", "!" or "?" (an ellipsis ends with ".").
bool ends_sentence(std::string_view text);
// Begins with an upper-case letter or with a placeholder.
bool starts_capital(std::string_view text);
// Entries that stand more than once in list, each named once.
std::vector<std::string_view> duplicates(Texts list);
// Counts the entries of list that hold the placeholder name.
int entries_holding(Texts list, std::string_view name);

// What every entry of one list must satisfy.
struct Form {
    Texts allowed;          // the placeholders that may stand
    bool sentence = true;   // ends with ".", "!" or "?"
    bool capital = true;    // begins with a capital letter or a placeholder
    bool single_use = true; // no placeholder twice in one entry
};

// Every fault of list against form, each a line naming the table, the entry's index and the fault;
// an empty list is a fault too, and so are duplicates, blank texts, stray braces and bad spacing.
std::vector<std::string> problems(std::string_view table, Texts list, const Form& form);

// Faults of a letter or reply as the reader meets it once composed and filled, each a short line:
// a sentence that begins in lower case (after ".", "!", "?" or an ellipsis, all of which end a part
// of a letter), a goods word capitalised after its amount ("60 Gold"), a default that does not read
// ("at the field"), a house name without its article ("war on Kingdom of Powys"), modern idiom, and a
// placeholder or brace left over. For the kind of letter it also finds a body at odds with what
// sends it: plenty claimed in a letter of need, a battle claimed by a gloat, a war by a truce.
std::vector<std::string> composed_faults(std::string_view letter, std::string_view kind = {});

// The feelings a passage may show, each known by a list of words and turns of phrase.
enum class Feeling { glad, sad, cross };
// The first phrase of the feeling's list that text holds, or an empty view.
std::string_view shows(std::string_view text, Feeling feeling);

// Parts of a composed letter or reply that do not go together, each a short line: a glad passage
// beside a grieving or a cross one (a cheerful opening on a sad matter, an approving exclamation
// before a line of grief), a run of three words that stands twice ("near my border ... near my
// border"), and, for a kind sent in friendship, a salutation or aside that insults.
std::vector<std::string> clashes(std::string_view text, std::string_view kind = {});

} // namespace zz::letter_check
