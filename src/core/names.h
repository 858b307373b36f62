#pragma once
// The names a player gives a lord and a house, and the arms drawn for a new house: typed text made
// safe to show, counted and cut by letters (code points, not bytes), and random arms from the
// lists the rules allow. Text is UTF-8; a malformed byte reads as U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/rng.h"

namespace zz::Names {

std::size_t char_count(std::string_view utf8);
// The first n letters, never cutting one in two.
std::string cut_to(std::string_view utf8, std::size_t n);
// Blanks (Unicode space separators included) trimmed from both ends.
std::string trimmed(std::string_view utf8);
// A typed text made safe to show: control characters as blanks, direction overrides and isolates
// removed, blanks trimmed from both ends.
std::string clean_text(std::string_view utf8);
// The cleaned field, or def when nothing is left.
std::string or_default(std::string_view field, std::string_view def);
// The house that follows a name: "House of <name>", cut to limit letters and trimmed.
std::string house_for(std::string_view name, std::size_t limit);
// A house's name as it stands in running text: "the Kingdom of Gwynedd", "the Regency Council" (from
// "The Regency Council"), "the Ostmen of Dublin", but "House Bigod" and "Outlaws" as they are. At the
// start of a sentence the article takes its capital.
std::string in_text(std::string_view house, bool start = false);
// Whether a house's name is that of many and takes a verb of many: "Outlaws", "Danish Vikings",
// "the Ostmen of Dublin", "the Ui Neill of Tyrone", as against "House Bigod" or "the Kingdom of Scots".
bool many(std::string_view house);
// The verb of one or of many, as the house's name takes it: "marches" or "march".
const char* verb(std::string_view house, const char* one, const char* many);
// Whether an arms colour is one of the metals (gold, silver) rather than a colour.
bool arms_metal(std::string_view colour);
// Whether a division leaves the emblem on the field alone (plain, chief, bordure) rather than
// over the field and the second colour.
bool charge_on_field_only(std::string_view division);
// New arms {field, division, second colour, charge, charge colour} drawn from the players' lists:
// never the field colour as second colour, and an emblem that keeps the rule of tincture against
// every colour it lies on (a metal on colours, a colour on metals).
std::vector<std::string> random_arms(Rng& rng);

} // namespace zz::Names
