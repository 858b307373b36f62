#pragma once
// The constant texts the lords' replies are made of: reply lines by answer key; exclamations,
// remarks and sign-offs by personality; the key sets that steer a reply; and the texts of
// follow-ups, late replies, notes and hearsay. Made once, never changed; every list holds at
// least one entry and is drawn from uniformly by its reader.
#include <array>
#include <span>
#include <string_view>

namespace zz::LetterReplies {

using Lines = std::span<const std::string_view>;

// Personality ids in the key order of every table by personality.
inline constexpr std::array<std::string_view, 6> PERSONALITY_KEYS{"honourable", "aggressive", "merchant",
                                                                  "cunning",    "pious",      "defensive"};

struct Keyed {
    std::string_view key;
    Lines lines;
};
struct Phrase {
    std::string_view key;
    std::string_view phrase;
};

// In the tables by personality, an unknown personality reads as the first of PERSONALITY_KEYS
// and a list index outside the table as the nearest list, so a draw always finds lines.

// Reply lines by answer key, in table order; `reply` gives one key's lines, empty when none.
std::span<const Keyed> REPLY();
Lines reply(std::string_view key);
// The cold answers to a threat from a lord who is already at war with the writer (as many as the
// cold answers to a threat).
Lines THREAT_AT_WAR();
// Exclamations by reaction grade: 0 angry, 1 displeased, 2 approving, 3 delighted.
Lines REACT(std::string_view pers, int grade);
// Remarks and sign-offs: list 0 after a pleased reply, 1 after a displeased one.
Lines VOICE(std::string_view pers, int list);
Lines SIGN(std::string_view pers, int list);

// Remarks on the lord's humour: 0 in a low mood, 1 in a high one.
Lines HUMOUR(int list);
// Sets of answer keys; only membership counts.
Lines SOUR();
Lines HOT();
Lines GLAD();
Lines PLAIN();
Lines SLOW();
bool holds(Lines set, std::string_view key);

// What the player did, by answer key; `did` is empty for a key without a phrase.
std::span<const Phrase> DID();
std::string_view did(std::string_view key);
// Lines that recall a deed through {did}: 0 a pleasing one, 1 one that displeased.
Lines RECALL(int list);
// What the lord makes of the deed: 0 warm, 1 cool.
Lines TURN(std::string_view pers, int list);
// Letter kinds a pleased lord may write next, by answer key; `thread` is empty for other keys.
std::span<const Keyed> THREAD();
Lines thread(std::string_view key);

Lines WITH_GIFT();
Lines WITH_PROMISE();
Lines LATE();
// The outcome of the player's counsel: 0 it worked, 1 it went badly.
Lines RESULT(int list);
Lines SENT();
Lines WROTE();
// A lord's view of another house by stance: 0 at war, 1 friends, 2 ill will, 3 indifferent.
Lines ABOUT(int stance);
// What the other house says of the player: 0 ill, 1 well.
Lines ABOUT_YOU(int list);
Lines UNMASK();
Lines UNMASK_WORD();
Lines CONTRA();

} // namespace zz::LetterReplies
