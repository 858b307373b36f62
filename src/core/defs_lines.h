#pragma once
// The computer lords' short spoken replies to the player's diplomacy, one line per nature.
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace zz::Defs {

// One kind of line: the words of each personality, in the order of PERSONALITIES.
struct LineDef {
    std::string_view kind;
    std::array<std::pair<std::string_view, std::string_view>, 6> by; // personality id, line
};

// "accept": agrees to a trade, truce or alliance; "refuse": declines one, or a demand for tribute;
// "war_declare": answers a declaration of war, "{player}" standing for the player's name.
inline constexpr std::array<LineDef, 3> LINES{{
    {"accept",
     {{{"honourable", "Agreed. You have my word."},
       {"aggressive", "Fine. Do not make me regret this."},
       {"merchant", "Done! A pleasure doing business."},
       {"cunning", "Of course, of course. Agreed."},
       {"pious", "So be it, with God as our witness."},
       {"defensive", "Very well. We accept."}}}},
    {"refuse",
     {{{"honourable", "I am sorry, but I cannot agree to that."},
       {"aggressive", "Ha! You must be joking."},
       {"merchant", "No, no - that is a terrible deal for me."},
       {"cunning", "Hmm. No, I think not."},
       {"pious", "I must refuse, and I will pray for you."},
       {"defensive", "We cannot accept."}}}},
    {"war_declare",
     {{{"honourable", "{player}, you leave us no choice. Our houses are at war."},
       {"aggressive", "Your lands will be mine, {player}! Prepare for war!"},
       {"merchant", "Regrettably, {player}, war has become... profitable. We march against you."},
       {"cunning", "Nothing personal, {player}. Your shires are simply too tempting."},
       {"pious", "God forgive us, {player}, but we must take up arms against you."},
       {"defensive", "You have threatened us too long, {player}. We will defend ourselves."}}}},
}};

// The line of a kind for a personality; empty when either is unknown.
std::string_view line(std::string_view kind, std::string_view pers);
// A "war_declare" line with every "{player}" replaced by the player's name.
std::string war_line(std::string_view pers, std::string_view player);
// A refused alliance: the "refuse" line and how much more the lord must like the player.
// Both numbers are shown as whole numbers, cut towards zero.
std::string refused_alliance(std::string_view pers, double opinion, double needed);

} // namespace zz::Defs
