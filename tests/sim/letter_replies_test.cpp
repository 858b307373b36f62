// The reply tables against the forms they must keep: keys and counts, placeholders, marks,
// lengths, and the key sets and aftermath tables that name other tables' keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/letter_check.h"
#include "sim/letter_reply_tables.h"

using namespace zz;
namespace R = zz::LetterReplies;
namespace lc = zz::letter_check;

namespace {

using Texts = lc::Texts;

// Empty pieces are kept, and that matters to both callers. A row such as "question|||||" must
// still give six cells, or the columns after an empty cell would shift. The result holds at least
// one piece, even for an empty string, so oc[0] in expected_reply_counts can be read unchecked.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece has no separator after it, so it is added here. A row ending in '|' gets its
    // empty final cell this way.
    out.push_back(cur);
    return out;
}

// Splits at white space and drops empty pieces, the opposite of split: an empty cell gives no
// words and so adds no key. Punctuation stays on its word, and a dash standing alone counts as a
// word of its own in the length checks.
std::vector<std::string> words(std::string_view s) {
    std::istringstream in{std::string(s)};
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Sentences: runs of closing marks at the end or before a space and a word that is not in lower
// case (so an ellipsis inside a sentence does not count); a closing placeholder brings its own.
int sentences(std::string_view s) {
    // "Well... yes. Go!" gives 2: the ellipsis is followed by a small y and does not count, the
    // stop after "yes" is followed by a capital, and the last mark ends the text.
    int n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '.' && s[i] != '!' && s[i] != '?') continue;
        // j moves to the last mark of a run, so "?!" or "..." is weighed once. Setting i to j
        // afterwards keeps the loop from meeting the rest of the run again.
        std::size_t j = i;
        while (j + 1 < s.size() && (s[j + 1] == '.' || s[j + 1] == '!' || s[j + 1] == '?'))
            ++j;
        // The test is "not lower case" rather than "upper case", so a digit or an opening brace
        // after the space also starts a new sentence. The cast to unsigned char is needed because
        // islower is undefined for negative values, which a plain char may hold for text outside
        // ASCII.
        if (j + 1 == s.size() ||
            (s[j + 1] == ' ' && j + 2 < s.size() && !std::islower(static_cast<unsigned char>(s[j + 2]))))
            ++n;
        i = j;
    }
    // "Hear this. {fact}" counts 2: one for the stop, since '{' is not lower case, and one for the
    // closing brace. A line ending "{seat}." is counted by its stop alone, because its last
    // character is not a brace.
    if (!s.empty() && s.back() == '}') ++n;
    return n;
}

// How long one list's entries are, in words and sentences.
struct Shape {
    // Both ends of each range are allowed. The fields are filled by position, so {1, 20, 1, 3}
    // reads as 1 to 20 words in 1 to 3 sentences; swapping two fields would compile and check the
    // wrong thing.
    int min_words, max_words;
    int min_sentences, max_sentences;
};

// Every entry of a list against the common checks and its shape; a placeholder counts as a word.
void check_list(const std::string& where, Texts lines, const Shape& sh, const lc::Form& form) {
    // Each problem found becomes a failure of its own and the loop goes on, so one run shows
    // everything that is wrong with a list.
    for (const std::string& p : lc::problems(where, lines, form))
        ADD_FAILURE() << p;
    for (std::string_view line : lines) {
        // Adds the list's name and the line itself to a failure below, which would otherwise show
        // bare numbers. The trace ends with the loop step.
        SCOPED_TRACE(where + ": " + std::string(line));
        // The limits are signed, so the count is made signed too; comparing it unsigned would mix
        // the two kinds in EXPECT_GE.
        const int w = static_cast<int>(words(line).size());
        EXPECT_GE(w, sh.min_words);
        EXPECT_LE(w, sh.max_words);
        const int n = sentences(line);
        EXPECT_GE(n, sh.min_sentences);
        EXPECT_LE(n, sh.max_sentences);
    }
}

// An array cannot have length zero, so it holds one unused entry, and first(0) takes the empty
// range from it. It has static storage, so a span over it stays valid for the whole run.
constexpr std::string_view NONE[] = {""};
const lc::Form PLAIN_TEXT{std::span(NONE).first(0)};
// Sets the permitted placeholders and leaves the form's other settings at their defaults, so
// sentence and capital checks are not loosened here as some tests do by hand.
lc::Form allowing(Texts allowed) {
    return lc::Form{allowed};
}

// The answer keys with their line counts (a "/n" after an outcome word when not four).
const std::vector<std::string> REPLY_KEYS{
    "trade yes no",
    "alliance yes no",
    "truce yes no",
    "tribute yes no",
    "help yes no",
    "greeting warm gift cold",
    "praise thanks boast",
    "taunt ignore insult threat laughed",
    "warning thanks doubt check",
    "request give sell sellno no",
    "border sorry firm pay",
    "vein share sell no",
    "feast attend gift no",
    "tournament win lose no",
    "threat yield defy",
    "peace yes more moreno no",
    "sorry help proud",
    "gossip thanks scold check",
    "harvest well gift poor share",
    "wedding attend gift wishes no",
    "birth gift wishes no",
    "wager won owes lost no",
    "joke laugh groan hurt back old",
    "riddle right wrong pass",
    "boast admire tease stung outdo outbad",
    "outlaws join patrol shrug",
    "passage grant toll tollno refuse",
    "present accept return refuse",
    "opinion agree differ mum",
    "hunt go send no",
    "apology forgive amends amendsno cold",
    "condolence thanks stiff stiffbad ask askno",
    "dare won lost decline mock",
    "treasure dig alone scoff",
    "secret buy haggle haggleno no",
    "beg give lend no",
    "gloat cheer shrug warn warned",
    "plea mercy terms no",
    "grateful modest favour pay payno",
    "silence sorry gift busy busyok",
    "assurance thanks wary waryhurt sworn dodge",
    "alms give small no",
    "fair send prize no",
    "rumour deny denyno laugh laughbad own",
    "lost found tried keep keepbad no",
    "omen good ill non nonbad",
    "question mercy/3 stern/3 coin/3",
    "poach pay sorry deny",
    "caught forgive amends amendsno shame",
    "back mend gift stand standbad",
    "write:greet w/5 c/5",
    "write:flatter w/5 c/5 again",
    "write:news w/5 c/5",
    "write:insult w c/5",
    "write:advice w/5 c",
    "write:about w c",
    "write:thanks w c",
    "write:boast w c",
    "write:joke w c",
    "write:wager won owes lost no",
    "write:outlaws w c",
    "write:favour w c",
    "write:sorry w c none",
    "write:threat w c",
    "write:accuse pay shrug angry none",
};

// Turns the rows above into full keys with their line counts. "trade yes no" gives trade:yes and
// trade:no with 4 lines each; "question mercy/3 stern/3 coin/3" gives three keys with 3. A first
// word that has a colon already is used as it stands, so "write:greet w/5 c/5" gives write:greet:w
// with 5.
std::map<std::string, std::size_t> expected_reply_counts() {
    std::map<std::string, std::size_t> out;
    for (const std::string& row : REPLY_KEYS) {
        const std::vector<std::string> w = words(row);
        // Starts at 1 because word 0 is the front part of the key, not an outcome.
        for (std::size_t i = 1; i < w.size(); ++i) {
            const std::vector<std::string> oc = split(w[i], '/');
            // Assignment lets a repeated outcome overwrite the earlier one without a sound. The
            // fixed total of 206 keys in the first test is what brings such a slip to light.
            out[w[0] + ":" + oc[0]] = oc.size() > 1 ? std::stoul(oc[1]) : 4;
        }
    }
    return out;
}

// The set hides a key that stands twice in the table; ReplyKeysAndLineCounts looks for that
// separately.
std::set<std::string> reply_keys() {
    std::set<std::string> out;
    for (const R::Keyed& k : R::REPLY())
        out.emplace(k.key);
    return out;
}

// The key sets by kind: SOUR|HOT|GLAD|PLAIN|SLOW, each cell the outcome words in the set.
const std::vector<std::string> SETS{
    "trade|no||||",
    "alliance|no||yes||",
    "truce|no||||",
    "tribute|no|no|||",
    "help|no|no|yes||",
    "greeting|cold||gift||warm cold",
    "praise|boast||||thanks boast",
    "taunt|ignore insult laughed|insult||ignore threat laughed|ignore insult",
    "warning|doubt||||thanks doubt",
    "request|sellno no||give|sellno|no",
    "border|firm||pay||sorry firm",
    "vein|no|no||sell|",
    "feast|no|||gift no|gift no",
    "tournament|lose no|||win lose no|no",
    "threat|defy|defy|||yield defy",
    "peace|moreno no|||yes more moreno no|",
    "sorry||||help proud|proud",
    "gossip|scold||||thanks scold",
    "harvest|||share|gift|well poor",
    "wedding|no||attend||wishes no",
    "birth|no||||wishes no",
    "wager|no|||won owes lost|no",
    "joke|hurt old||||laugh groan hurt back old",
    "riddle||||right wrong pass|",
    "boast|stung outbad|stung|||admire tease stung outdo outbad",
    "outlaws|shrug||||patrol shrug",
    "passage|tollno refuse||||grant refuse",
    "present|refuse|refuse|return||accept refuse",
    "opinion|differ mum||||agree differ mum",
    "hunt|no||||send no",
    "apology|amendsno cold||forgive||forgive cold",
    "condolence|stiffbad askno||||thanks stiff stiffbad",
    "dare|decline mock|mock||won lost|decline mock",
    "treasure|alone scoff||||alone scoff",
    "secret|haggleno no|||buy haggle|no",
    "beg|no||give||no",
    "gloat|shrug warn||||cheer shrug warn warned",
    "plea|no|no|mercy||",
    "grateful|payno||||modest favour",
    "silence|busy||gift||sorry busy busyok",
    "assurance|waryhurt||||thanks wary waryhurt",
    "alms|no||give||small no",
    "fair|no||||no",
    "rumour|denyno laughbad own|own|||deny denyno laugh laughbad own",
    "lost|keepbad no||found|found tried|keep keepbad no",
    "omen|nonbad||||good ill non nonbad",
    "question|||||",
    "poach|deny||||sorry deny",
    "caught|amendsno shame|shame|forgive||forgive shame",
    "back|standbad||gift||",
    "write:greet|c||||w c",
    "write:flatter|c again||||w c again",
    "write:news|c||||c",
    "write:insult|c|c|||w c",
    "write:advice|c||||c",
    "write:about|c|||w|c",
    "write:thanks|c||||w c",
    "write:boast|c||||w c",
    "write:joke|c||||w c",
    "write:wager|no|||won owes lost|",
    "write:outlaws|c||||c",
    "write:favour|c||||",
    "write:sorry|c|||none|w c none",
    "write:threat|c|c|||w c",
    "write:accuse|shrug angry none|angry||pay none|",
};

// Columns count from 0 (SOUR) to 4 (SLOW), and the 1 added below steps over the topic in cell 0.
// For column 3, "feast|no|||gift no|gift no" gives feast:gift and feast:no. The cell is read
// without a bounds check, so a new row needs all five bars, even where its cells are empty.
std::set<std::string> expected_set(int column) {
    std::set<std::string> out;
    for (const std::string& row : SETS) {
        const std::vector<std::string> cells = split(row, '|');
        for (const std::string& w : words(cells[static_cast<std::size_t>(column) + 1]))
            out.insert(cells[0] + ":" + w);
    }
    return out;
}

// Copies the views into strings so they compare with the sets the tests build. Repeats vanish
// here, which is why KeySetsHoldTheirMembers checks size and duplicates on the list itself.
std::set<std::string> as_set(Texts t) {
    return {t.begin(), t.end()};
}

// The keys that have no phrase of what the player did, and so never bring a follow-up.
const std::set<std::string> NO_DEED{"truce:yes",  "taunt:threat",     "taunt:laughed",    "vein:sell",
                                    "peace:yes",  "peace:more",       "peace:moreno",     "peace:no",
                                    "wager:owes", "condolence:askno", "treasure:dig",     "beg:lend",
                                    "plea:no",    "assurance:sworn",  "write:wager:owes", "write:sorry:none"};

// True when a verb of telling or hearing stands among the two words before pos.
bool told_before(std::string_view line, std::size_t pos) {
    // Whole words in lower case are compared, so "Told" at the start of a line or "told," with its
    // comma does not match. The set is built at the first call and then shared.
    static const std::set<std::string> verbs{"told",    "tell",  "heard", "hear", "swore",  "said",
                                             "written", "wrote", "sworn", "say",  "assured"};
    // pos must be where the placeholder starts. If it was not found, npos makes substr take the
    // whole line and the last two words are judged instead; the caller uses lists whose entries
    // have been checked to hold the placeholder.
    const std::vector<std::string> w = words(line.substr(0, pos));
    // For "you have been told {that}" the words looked at are "been" and "told". With fewer than
    // two words the start is 0, since subtracting from the unsigned size would wrap round to a
    // huge index.
    for (std::size_t i = w.size() >= 2 ? w.size() - 2 : 0; i < w.size(); ++i)
        if (verbs.count(w[i])) return true;
    return false;
}

} // namespace

// Compares the table with REPLY_KEYS in both directions: a missing key, an extra one or a wrong
// line count makes the maps differ. Adding a reply means changing the rows above and the totals
// here.
TEST(LetterReplies, ReplyKeysAndLineCounts) {
    const auto want = expected_reply_counts();
    // This checks the test's own rows before the table is judged by them, and stops the test if
    // they are off, since the later comparisons would then mean nothing.
    ASSERT_EQ(want.size(), 206u);
    std::map<std::string, std::size_t> got;
    std::size_t lines = 0;
    for (const R::Keyed& k : R::REPLY()) {
        // emplace refuses a key it already has and keeps the first count. Without this check a
        // second entry for a key could go unseen, as the finished map would look the same.
        EXPECT_TRUE(got.emplace(std::string(k.key), k.lines.size()).second) << "key twice: " << k.key;
        lines += k.lines.size();
    }
    EXPECT_EQ(got, want);
    // 206 keys at 4 lines make 824; the three question keys have one fewer, giving 821, and the
    // eight keys marked /5 have one more, giving 829.
    EXPECT_EQ(lines, 829u);
    std::size_t letter_kinds = 0, tones = 0;
    // The conditional yields one of the two counters itself, so the addition lands on the chosen
    // one. The two totals, 170 and 36, must add up to the 206 keys.
    for (const auto& [key, n] : want)
        (key.starts_with("write:") ? tones : letter_kinds) += 1;
    EXPECT_EQ(letter_kinds, 170u);
    EXPECT_EQ(tones, 36u);
}

// The two form checks switched off here are replaced by looser ones in the loop, so no line goes
// without a test of how it opens and how it closes.
TEST(LetterReplies, ReplyLinesKeepTheirForm) {
    lc::Form form{lc::REPLY};
    form.sentence = false; // a closing placeholder may bring the sentence; checked below
    form.capital = false;  // an ellipsis may open a line; checked below
    for (const R::Keyed& k : R::REPLY()) {
        check_list(std::string(k.key), k.lines, {1, 20, 1, 3}, form);
        for (std::string_view line : k.lines) {
            SCOPED_TRACE(line);
            EXPECT_TRUE(lc::starts_capital(line) || line.starts_with("..."));
            // These three may end a line with no mark after them. sentences() counts any closing
            // brace as a sentence, so a line ending in, say, {seat} would pass the count in
            // check_list and is caught here instead.
            const bool own_sentence =
                line.ends_with("{fact}") || line.ends_with("{advice}") || line.ends_with("{about}");
            EXPECT_TRUE(lc::ends_sentence(line) || own_sentence);
        }
    }
}

// One means exactly one line of the list holds the placeholder, Every means all of its lines do,
// and EveryLast means all do and it closes each of them.
TEST(LetterReplies, ReplyPlaceholdersStandWhereTheyBelong) {
    enum class Where { One, Every, EveryLast };
    struct Rule {
        std::string name;
        Where where;
        std::set<std::string> keys;
    };
    // A key absent from a rule's set must not use that placeholder at all. So moving a placeholder
    // to another reply needs a change here as well as in the table.
    const std::vector<Rule> rules{
        {"pseat",
         Where::One,
         {"greeting:warm", "taunt:insult", "wedding:no", "birth:no", "joke:hurt", "dare:won", "fair:no",
          "riddle:right", "write:greet:w", "write:joke:c"}},
        {"seat", Where::One, {"dare:lost", "write:greet:w"}},
        {"region", Where::One, {"tribute:yes"}},
        {"enemy", Where::One, {"help:yes"}},
        {"amount", Where::One, {"vein:no"}},
        {"answer", Where::Every, {"riddle:right", "riddle:wrong", "riddle:pass"}},
        {"fact", Where::EveryLast, {"secret:buy", "secret:haggle", "write:news:w"}},
        {"advice", Where::EveryLast, {"write:advice:w"}},
        {"about", Where::EveryLast, {"write:about:w"}},
    };
    for (const R::Keyed& k : R::REPLY()) {
        for (const Rule& r : rules) {
            SCOPED_TRACE(std::string(k.key) + " {" + r.name + "}");
            // Counts lines, not occurrences: a line naming the placeholder twice adds one.
            const auto holding = static_cast<std::size_t>(lc::entries_holding(k.lines, r.name));
            if (!r.keys.count(std::string(k.key))) {
                EXPECT_EQ(holding, 0u);
            } else if (r.where == Where::One) {
                EXPECT_EQ(holding, 1u);
            } else {
                EXPECT_EQ(holding, k.lines.size());
            }
            // Runs for unlisted keys too, where it passes because no line holds the placeholder; a
            // stray one has already failed the zero count above.
            if (r.where == Where::EveryLast) {
                for (std::string_view line : k.lines)
                    EXPECT_TRUE(!lc::holds(line, r.name) || line.ends_with("{" + r.name + "}")) << line;
            }
        }
    }
    // One line is the bare placeholder and nothing else; the other lines of the list put words
    // before it.
    const R::Lines about = R::reply("write:about:w");
    EXPECT_EQ(std::count(about.begin(), about.end(), "{about}"), 1);
    // Summed over the three riddle lists together, so a single line opening with the answer in any
    // of them is enough.
    std::size_t opening = 0;
    for (std::string_view key : {"riddle:right", "riddle:wrong", "riddle:pass"})
        for (std::string_view line : R::reply(key))
            opening += line.starts_with("{answer}");
    EXPECT_GE(opening, 1u);
}

// The per-list sizes catch a short list, while the totals further down fix the number of
// personalities as well: a seventh would pass the size checks and fail the sums.
TEST(LetterReplies, PersonalityTablesKeepTheirForm) {
    std::size_t react = 0, voice = 0, sign = 0;
    for (std::string_view p : R::PERSONALITY_KEYS) {
        const std::string pers(p);
        // Grades run from 0 to 3. An index outside that range would not fail, since the lookup
        // falls back to the nearest list, so a wrong bound here would count a list twice.
        for (int g = 0; g < 4; ++g) {
            EXPECT_EQ(R::REACT(p, g).size(), 6u) << pers << " grade " << g;
            react += R::REACT(p, g).size();
            check_list(pers + " REACT " + std::to_string(g), R::REACT(p, g), {1, 9, 1, 2}, PLAIN_TEXT);
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(R::VOICE(p, i).size(), 8u) << pers;
            EXPECT_EQ(R::SIGN(p, i).size(), 6u) << pers;
            voice += R::VOICE(p, i).size();
            sign += R::SIGN(p, i).size();
            check_list(pers + " VOICE " + std::to_string(i), R::VOICE(p, i), {3, 11, 1, 2}, PLAIN_TEXT);
            check_list(pers + " SIGN " + std::to_string(i), R::SIGN(p, i), {2, 8, 1, 2}, PLAIN_TEXT);
        }
    }
    // Six personalities with four grades of 6 lines make 144; two lists of 8 make 96 and two lists
    // of 6 make 72.
    EXPECT_EQ(react, 144u);
    EXPECT_EQ(voice, 96u);
    EXPECT_EQ(sign, 72u);
    // Each personality speaks in words of its own: no exclamation, remark or sign-off is shared.
    std::map<std::string_view, std::string> owner;
    for (std::string_view p : R::PERSONALITY_KEYS) {
        std::vector<Texts> lists;
        for (int g = 0; g < 4; ++g)
            lists.push_back(R::REACT(p, g));
        for (int i = 0; i < 2; ++i) {
            lists.push_back(R::VOICE(p, i));
            lists.push_back(R::SIGN(p, i));
        }
        for (Texts l : lists)
            for (std::string_view t : l) {
                // On a repeat, emplace leaves the first owner in place and returns its entry, so
                // the message can name both personalities. A text repeated within one personality
                // passes this check, as the owner is then the same.
                const auto [it, fresh] = owner.emplace(t, std::string(p));
                EXPECT_TRUE(fresh || it->second == p) << "\"" << t << "\" in " << it->second << " and " << p;
            }
    }
}

// Checks the five sets against the SETS rows and then how they overlap, because one reply key may
// belong to several sets at once.
TEST(LetterReplies, KeySetsHoldTheirMembers) {
    const std::set<std::string> keys = reply_keys();
    const std::vector<std::pair<std::string, Texts>> sets{{"SOUR", R::SOUR()},
                                                          {"HOT", R::HOT()},
                                                          {"GLAD", R::GLAD()},
                                                          {"PLAIN", R::PLAIN()},
                                                          {"SLOW", R::SLOW()}};
    // In step with the list above by index, and i is also the column handed to expected_set. The
    // order SOUR, HOT, GLAD, PLAIN, SLOW must therefore be the same in all three places.
    const std::vector<std::size_t> sizes{83, 14, 16, 36, 111};
    for (std::size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(sets[i].first);
        const Texts t = sets[i].second;
        EXPECT_EQ(t.size(), sizes[i]);
        EXPECT_TRUE(lc::duplicates(t).empty());
        // Equality works both ways, so a key added to a set but not to its row fails as surely as
        // one left out.
        EXPECT_EQ(as_set(t), expected_set(static_cast<int>(i)));
        for (std::string_view k : t)
            EXPECT_TRUE(keys.count(std::string(k))) << k << " has no reply lines";
    }
    // includes and set_intersection need sorted input. std::set gives that, while the tables' own
    // order need not be sorted.
    const auto sour = as_set(R::SOUR()), hot = as_set(R::HOT()), glad = as_set(R::GLAD()),
               plain = as_set(R::PLAIN());
    // HOT must lie wholly inside SOUR: a key added to HOT alone fails here.
    EXPECT_TRUE(std::includes(sour.begin(), sour.end(), hot.begin(), hot.end()));
    std::vector<std::string> both;
    std::set_intersection(glad.begin(), glad.end(), sour.begin(), sour.end(), std::back_inserter(both));
    // No reply may be both glad and sour.
    EXPECT_TRUE(both.empty());
    // back_inserter appends, so anything left from the first intersection would be mixed into the
    // second.
    both.clear();
    std::set_intersection(sour.begin(), sour.end(), plain.begin(), plain.end(), std::back_inserter(both));
    // SOUR and PLAIN may share these keys and no others. The result comes out sorted, so a new
    // shared key must be put in its alphabetical place.
    EXPECT_EQ(both, (std::vector<std::string>{"feast:no", "peace:moreno", "peace:no", "request:sellno",
                                              "taunt:ignore", "taunt:laughed", "tournament:lose",
                                              "tournament:no", "write:accuse:none"}));
    // GLAD and PLAIN are allowed to overlap, and this key is in both: the "lost" row has "found"
    // in its third and fourth cells.
    EXPECT_TRUE(R::holds(R::GLAD(), "lost:found") && R::holds(R::PLAIN(), "lost:found"));
    EXPECT_FALSE(R::holds(R::SLOW(), "trade:yes"));
    EXPECT_FALSE(R::holds(R::SOUR(), ""));
}

// Each reply key must either have a phrase or be listed in NO_DEED. A new reply with neither fails
// the comparison of the two sets.
TEST(LetterReplies, DeedPhrasesCoverTheKeysWithDeeds) {
    std::set<std::string> want = reply_keys();
    for (const std::string& k : NO_DEED) {
        // erase says nothing when the key is missing, so a name in NO_DEED that is no longer a
        // reply key would pass unnoticed without this check.
        EXPECT_TRUE(want.count(k)) << k;
        want.erase(k);
    }
    std::set<std::string> got;
    std::set<std::string_view> distinct;
    std::vector<std::string_view> phrases;
    for (const R::Phrase& d : R::DID()) {
        EXPECT_TRUE(got.insert(std::string(d.key)).second) << "key twice: " << d.key;
        distinct.insert(d.phrase);
        phrases.push_back(d.phrase);
        // Looks the phrase up by its key as well as reading it from the table, so the lookup is
        // tested for all the keys that have one.
        EXPECT_EQ(R::did(d.key), d.phrase);
    }
    // 206 reply keys less the 16 in NO_DEED.
    EXPECT_EQ(got.size(), 190u);
    EXPECT_EQ(got, want);
    // 190 phrases less one for each of the 19 pairs listed below. Rewording one half of a pair
    // changes this number.
    EXPECT_EQ(distinct.size(), 171u);
    lc::Form form{std::span(NONE).first(0)};
    form.sentence = false;
    form.capital = false;
    for (std::string_view ph : phrases) {
        SCOPED_TRACE(ph);
        const int w = static_cast<int>(words(ph).size());
        EXPECT_GE(w, 2);
        EXPECT_LE(w, 10);
        // The phrase is set into a recall line right after "you", so it has to read on from there
        // in lower case.
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(ph.front())));
        // The recall line around the phrase brings its own punctuation; a mark here would stand
        // beside that one or cut the sentence short.
        EXPECT_FALSE(lc::ends_sentence(ph) || ph.back() == ',' || ph.back() == ';');
        EXPECT_TRUE(lc::placeholders_of(ph).empty());
        EXPECT_FALSE(lc::bad_spacing(ph));
    }
    // Exactly these pairs share one phrase.
    const std::vector<std::pair<std::string, std::string>> pairs{{"harvest:poor", "harvest:gift"},
                                                                 {"boast:outdo", "boast:outbad"},
                                                                 {"condolence:stiff", "condolence:stiffbad"},
                                                                 {"silence:busy", "silence:busyok"},
                                                                 {"assurance:wary", "assurance:waryhurt"},
                                                                 {"rumour:deny", "rumour:denyno"},
                                                                 {"rumour:laugh", "rumour:laughbad"},
                                                                 {"lost:keep", "lost:keepbad"},
                                                                 {"omen:non", "omen:nonbad"},
                                                                 {"back:stand", "back:standbad"},
                                                                 {"write:accuse:shrug", "write:accuse:angry"},
                                                                 {"write:greet:w", "write:greet:c"},
                                                                 {"write:news:w", "write:news:c"},
                                                                 {"write:insult:w", "write:insult:c"},
                                                                 {"write:advice:w", "write:advice:c"},
                                                                 {"write:joke:w", "write:joke:c"},
                                                                 {"write:outlaws:w", "write:outlaws:c"},
                                                                 {"write:sorry:w", "write:sorry:c"},
                                                                 {"write:threat:w", "write:threat:c"}};
    // The pairs have no key in common, so together they account for all 19 repeats between 190
    // keys and 171 phrases. That leaves no room for an unlisted pair.
    for (const auto& [a, b] : pairs)
        EXPECT_EQ(R::did(a), R::did(b)) << a << " and " << b;
    // A reply without a deed and a key that does not exist look alike to the caller: both give an
    // empty phrase.
    EXPECT_TRUE(R::did("peace:yes").empty());
    EXPECT_TRUE(R::did("nothing:here").empty());
}

TEST(LetterReplies, FollowUpTablesKeepTheirForm) {
    // The function is called on the spot, which lets the set be filled in a loop and still be
    // const.
    const std::set<std::string_view> did_keys = [] {
        std::set<std::string_view> s;
        for (const R::Phrase& d : R::DID())
            s.insert(d.key);
        return s;
    }();
    // Recall lines: {did} once, right after "you".
    lc::Form recall{lc::AFTER};
    for (int i = 0; i < 2; ++i) {
        const Texts l = R::RECALL(i);
        EXPECT_EQ(l.size(), 6u);
        check_list("RECALL " + std::to_string(i), l, {2, 9, 1, 2}, recall);
        for (std::string_view line : l) {
            // Comparing the whole list of placeholders rules out a second {did} as well as any
            // other placeholder beside it.
            EXPECT_EQ(lc::placeholders_of(line), std::vector<std::string_view>{"did"}) << line;
            // The capital form is accepted only at the very start of the line; elsewhere it must
            // be the small "you".
            EXPECT_TRUE(line.find("you {did}") != std::string_view::npos || line.starts_with("You {did}"))
                << line;
        }
    }
    // What the lord makes of it: {seat} in one warm line of the honourable lord only.
    std::size_t turns = 0;
    for (std::string_view p : R::PERSONALITY_KEYS)
        for (int i = 0; i < 2; ++i) {
            const Texts l = R::TURN(p, i);
            EXPECT_EQ(l.size(), 5u);
            turns += l.size();
            check_list("TURN " + std::string(p) + " " + std::to_string(i), l, {5, 17, 1, 2},
                       allowing(lc::AFTER));
            // The form lets {seat} through in all of these lists, so this count is what keeps it
            // to one line of one list.
            const bool seat_here = p == "honourable" && i == 0;
            EXPECT_EQ(lc::entries_holding(l, "seat"), seat_here ? 1 : 0) << p << " " << i;
            // The form used here is also the one that lets {did} stand in the recall lines. This
            // loop keeps {did} out of the turns, so the deed is not told twice.
            for (std::string_view line : l)
                for (std::string_view ph : lc::placeholders_of(line))
                    EXPECT_EQ(ph, "seat") << line;
        }
    // Six personalities, two lists each, 5 lines a list.
    EXPECT_EQ(turns, 60u);
    // A back letter of one personality can be worded in phrases x recalls x turns ways.
    std::set<std::string_view> phrases;
    for (const R::Phrase& d : R::DID())
        phrases.insert(d.phrase);
    // That is 5,130 wordings for a personality, counting the first recall list and the first turn
    // list. Phrases are counted once each, since a pair sharing a phrase adds no new wording.
    for (std::string_view p : R::PERSONALITY_KEYS)
        EXPECT_EQ(phrases.size() * R::RECALL(0).size() * R::TURN(p, 0).size(), 171u * 6u * 5u);

    // Threads: each key has a deed, each kind is one of the fourteen, and every one of them is used.
    const std::map<std::string, std::vector<std::string>> want{
        {"feast:attend", {"hunt", "wager"}},
        {"hunt:go", {"feast", "wager"}},
        {"joke:laugh", {"joke", "riddle"}},
        {"joke:back", {"joke"}},
        {"riddle:right", {"riddle"}},
        {"riddle:wrong", {"riddle"}},
        {"wager:lost", {"wager"}},
        {"wager:won", {"wager"}},
        {"gossip:thanks", {"gossip", "secret"}},
        {"opinion:agree", {"gossip", "secret"}},
        {"present:accept", {"hunt", "feast"}},
        {"boast:outdo", {"dare"}},
        {"boast:admire", {"boast"}},
        {"dare:won", {"dare", "wager"}},
        {"dare:lost", {"dare"}},
        {"alms:give", {"tale"}},
        {"greeting:warm", {"gossip", "harvest", "hunt"}},
        {"greeting:gift", {"present", "feast"}},
        {"request:give", {"present"}},
        {"lost:found", {"present"}},
        {"wedding:attend", {"feast"}},
        {"omen:good", {"tale"}},
        {"write:joke:w", {"joke"}},
        {"write:greet:w", {"harvest", "weather", "gossip"}},
        {"write:flatter:w", {"boast"}},
        {"write:advice:w", {"question"}},
        {"write:boast:w", {"dare"}},
        {"write:wager:won", {"wager"}},
        {"write:wager:lost", {"wager"}},
        {"write:news:w", {"gossip"}},
        {"write:thanks:w", {"tale"}},
    };
    const std::set<std::string> kinds{"boast",  "dare", "feast",   "gossip",   "harvest",
                                      "hunt",   "joke", "present", "question", "riddle",
                                      "secret", "tale", "wager",   "weather"};
    std::map<std::string, std::vector<std::string>> got;
    std::set<std::string> used;
    for (const R::Keyed& t : R::THREAD()) {
        EXPECT_TRUE(did_keys.count(t.key)) << t.key;
        // Tests against the test's own list too, so a key wrongly given a phrase in DID and listed
        // in NO_DEED is still refused a thread.
        EXPECT_FALSE(NO_DEED.count(std::string(t.key))) << t.key;
        EXPECT_GE(t.lines.size(), 1u);
        EXPECT_LE(t.lines.size(), 3u);
        EXPECT_TRUE(lc::duplicates(t.lines).empty()) << t.key;
        // A key that stands twice in the table adds to the same row, which then grows longer than
        // the wanted one and fails the comparison below.
        auto& row = got[std::string(t.key)];
        for (std::string_view k : t.lines) {
            row.emplace_back(k);
            used.emplace(k);
            EXPECT_TRUE(kinds.count(std::string(k))) << k;
        }
    }
    // The rows are vectors, so the order of the kinds counts as well as which ones they are.
    EXPECT_EQ(got, want);
    // Catches a kind that nothing leads to. "weather" hangs on write:greet:w alone and "question"
    // on write:advice:w alone, so dropping either from its row would fail here.
    EXPECT_EQ(used, kinds);
    EXPECT_TRUE(R::thread("trade:yes").empty());
    EXPECT_EQ(R::thread("greeting:warm").size(), 3u);
}

// One table drives the checks for all the short lists: the number of lines, their length, and
// which single placeholder may appear in how many of them.
TEST(LetterReplies, NotesAndHearsayKeepTheirForm) {
    struct Case {
        std::string name;
        Texts lines;
        std::size_t count;
        Shape shape;
        std::string placeholder; // the one placeholder that may stand, or empty
        int holding;             // entries that hold it (-1: every entry)
    };
    // WITH_GIFT, for example, has 4 lines of 7 to 10 words in 1 or 2 sentences, all holding
    // {give}; UNMASK_WORD has 3 lines, and {other} stands in exactly two.
    std::vector<Case> cases{
        {"HUMOUR 0", R::HUMOUR(0), 6, {6, 11, 1, 1}, "", 0},
        {"HUMOUR 1", R::HUMOUR(1), 6, {6, 11, 1, 1}, "seat", 1},
        {"WITH_GIFT", R::WITH_GIFT(), 4, {7, 10, 1, 2}, "give", -1},
        {"WITH_PROMISE", R::WITH_PROMISE(), 4, {8, 15, 1, 1}, "seat", 1},
        {"LATE", R::LATE(), 6, {5, 12, 1, 1}, "", 0},
        {"RESULT 0", R::RESULT(0), 4, {7, 11, 1, 2}, "", 0},
        {"RESULT 1", R::RESULT(1), 4, {7, 11, 1, 2}, "", 0},
        {"SENT", R::SENT(), 3, {12, 16, 2, 2}, "seat", -1},
        {"WROTE", R::WROTE(), 3, {12, 22, 2, 2}, "seat", -1},
        {"ABOUT_YOU 0", R::ABOUT_YOU(0), 3, {7, 12, 1, 1}, "", 0},
        {"ABOUT_YOU 1", R::ABOUT_YOU(1), 3, {7, 12, 1, 1}, "", 0},
        {"UNMASK", R::UNMASK(), 3, {11, 13, 2, 3}, "that", -1},
        {"UNMASK_WORD", R::UNMASK_WORD(), 3, {15, 18, 1, 1}, "other", 2},
        {"CONTRA", R::CONTRA(), 4, {11, 16, 2, 2}, "that", -1},
    };
    // The four ABOUT lists share one shape, so they are added in a loop: 4 lists of 3 lines make
    // the twelve views counted further down.
    for (int s = 0; s < 4; ++s)
        cases.push_back({"ABOUT " + std::to_string(s), R::ABOUT(s), 3, {7, 13, 1, 3}, "other", -1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lines.size(), c.count);
        // An empty name must become an empty list. A list holding "" would count as one permitted
        // placeholder. The vector has a name, so its contents last through the check_list call
        // below.
        const std::vector<std::string_view> allowed = c.placeholder.empty()
                                                          ? std::vector<std::string_view>{}
                                                          : std::vector<std::string_view>{c.placeholder};
        check_list(c.name, c.lines, c.shape, allowing(allowed));
        if (!c.placeholder.empty()) {
            // A negative number stands for the whole list, so WITH_GIFT's -1 becomes 4.
            const int want = c.holding < 0 ? static_cast<int>(c.lines.size()) : c.holding;
            EXPECT_EQ(lc::entries_holding(c.lines, c.placeholder), want);
        }
    }
    // {give} opens one gift line; {other} opens four of the twelve views; {that} follows a verb
    // of telling or hearing.
    EXPECT_EQ(std::count_if(R::WITH_GIFT().begin(), R::WITH_GIFT().end(),
                            [](std::string_view l) { return l.starts_with("{give}"); }),
              1);
    // Counted over all four lists together, so the openings need not be spread evenly among them.
    int open_other = 0;
    for (int s = 0; s < 4; ++s)
        for (std::string_view l : R::ABOUT(s))
            open_other += l.starts_with("{other}");
    EXPECT_EQ(open_other, 4);
    // find gives the position of the opening brace, so the two words just before the placeholder
    // are the ones examined. The case table has already required {that} in all entries of both
    // lists.
    for (Texts l : {R::UNMASK(), R::CONTRA()})
        for (std::string_view line : l)
            EXPECT_TRUE(told_before(line, line.find("{that}"))) << line;
}

// Comparing data() shows that the fallback hands back the very same list, not one that merely has
// equal text.
TEST(LetterReplies, LookupsFallBackSoundly) {
    // Replies have no fallback: an unknown key gives an empty list, which callers must expect
    // before picking a line.
    EXPECT_TRUE(R::reply("trade:maybe").empty());
    EXPECT_TRUE(R::reply("").empty());
    EXPECT_EQ(R::reply("trade:yes").size(), 4u);
    // An unknown personality reads as the first; an index past the table as the nearest list.
    EXPECT_EQ(R::REACT("unheard", 1).data(), R::REACT("honourable", 1).data());
    // Grades end at 3, so 9 is brought down to 3; in the next check -2 is brought up to 0.
    EXPECT_EQ(R::REACT("merchant", 9).data(), R::REACT("merchant", 3).data());
    EXPECT_EQ(R::REACT("merchant", -2).data(), R::REACT("merchant", 0).data());
    // Both fallbacks at once: the empty name reads as the first personality and 5 is brought down
    // to the last list, 1.
    EXPECT_EQ(R::SIGN("", 5).data(), R::SIGN("honourable", 1).data());
    EXPECT_EQ(R::VOICE("pious", -1).data(), R::VOICE("pious", 0).data());
    EXPECT_EQ(R::TURN("nobody", 0).data(), R::TURN("honourable", 0).data());
    EXPECT_EQ(R::HUMOUR(7).data(), R::HUMOUR(1).data());
    EXPECT_EQ(R::ABOUT(-1).data(), R::ABOUT(0).data());
    // 4 is the first index past the end, the place where an off-by-one in the limit would show.
    EXPECT_EQ(R::ABOUT(4).data(), R::ABOUT(3).data());
    EXPECT_EQ(R::RESULT(2).data(), R::RESULT(1).data());
    EXPECT_FALSE(R::RECALL(9).empty());
}
