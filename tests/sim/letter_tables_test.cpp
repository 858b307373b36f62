// The letters' content tables against the shape the composer relies on: keys, counts, placeholders,
// sentence ends and the manner of fixed entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/letter_check.h"
#include "sim/letter_tables.h"

using namespace zz;
namespace lc = zz::letter_check;
namespace lt = zz::letter_tables;

namespace {

// Puts each entry on a line of its own, so a failed expectation prints the whole list of faults
// instead of just a count.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

// Passes when the list of faults is empty and prints every fault otherwise. The argument is
// evaluated once, into found_; the trailing underscore matters, because a caller may pass a
// variable called found, and a local of the same name would initialise itself. The do/while
// wrapper makes the macro a single statement that takes a semicolon.
#define EXPECT_CLEAN(problems)                                                                               \
    do {                                                                                                     \
        const auto found_ = (problems);                                                                      \
        EXPECT_TRUE(found_.empty()) << joined(found_);                                                       \
    } while (0)

// Placeholder counts over a list, by name.
std::map<std::string, int> holding(lt::Texts list) {
    std::map<std::string, int> m;
    for (auto t : list) {
        const auto ps = lc::placeholders_of(t);
        // The set reduces repeats within one text, so the result counts texts that hold a name,
        // not occurrences. A text with {amount} twice adds 1 here, whereas lc::count_of gives 2
        // for it.
        const std::set<std::string_view> once(ps.begin(), ps.end());
        for (auto p : once)
            ++m[std::string(p)];
    }
    return m;
}

// Sentences in a text: stops followed by a blank or standing at the end.
int sentences(std::string_view t) {
    int n = 0;
    // The end of the text is tested first, so t[i + 1] is never read past it. "Well..." counts as
    // one sentence, since the first two dots are followed by a dot; "P.S. " also counts as one,
    // because its last dot precedes a blank.
    for (std::size_t i = 0; i < t.size(); ++i)
        if ((t[i] == '.' || t[i] == '!' || t[i] == '?') && (i + 1 == t.size() || t[i + 1] == ' ')) ++n;
    return n;
}

bool lower_start(std::string_view t) {
    // The empty check must come first, because front() on an empty view is undefined. The range
    // covers plain ASCII letters, so a text that opens with a placeholder is not a lower-case
    // start.
    return !t.empty() && t.front() >= 'a' && t.front() <= 'z';
}

} // namespace

// Pins down the small checks that the table tests below rest on, so that a clean result there
// means the tables are sound and not that a check has stopped finding things.
TEST(LetterCheck, FindsPlaceholdersAndFaults) {
    EXPECT_EQ(lc::placeholders_of("To {player} at {pseat}, {x_1}."),
              (std::vector<std::string_view>{"player", "pseat", "x_1"}));
    // A name with a capital and an empty pair of braces are not placeholders at all. A misspelt
    // {Seat} therefore never shows up among the names found, and stray_braces has to report it
    // instead.
    EXPECT_TRUE(lc::placeholders_of("no {Caps} nor {} here").empty());
    EXPECT_EQ(lc::count_of("{amount} gold, your {amount}", "amount"), 2);
    EXPECT_TRUE(lc::stray_braces("a {seat"));
    EXPECT_TRUE(lc::stray_braces("a seat}"));
    EXPECT_TRUE(lc::stray_braces("{Seat}"));
    EXPECT_FALSE(lc::stray_braces("{seat} and {me}"));
    EXPECT_TRUE(lc::bad_spacing(" x"));
    EXPECT_TRUE(lc::bad_spacing("a  b"));
    EXPECT_FALSE(lc::bad_spacing("a b."));
    EXPECT_TRUE(lc::ends_sentence("Well..."));
    // A closing placeholder does not count as a sentence end, whatever its value will be. That is
    // why the bodies further down are judged by ends_body and not by this check alone.
    EXPECT_FALSE(lc::ends_sentence("{fact}"));
    EXPECT_TRUE(lc::starts_capital("{seat} is cold."));
    EXPECT_FALSE(lc::starts_capital("cold."));

    constexpr std::string_view list[] = {"Good {seat}.", "bad {nope}", "Good {seat}.", "  "};
    // The second entry alone gives three faults, while the blank one gives a single fault although
    // it has no stop either: 3 + 1 + 1 = 5. The first "Good {seat}." passes and its repeat is the
    // duplicate.
    const auto found = lc::problems("T", list, {.allowed = lc::FRAME});
    // The unknown placeholder, the missing stop, the lower-case start, the blank and the duplicate.
    EXPECT_EQ(found.size(), 5u) << joined(found);
    constexpr std::string_view none[] = {"x"};
    // An array cannot have zero elements, so an empty list is cut from a list of one. An empty
    // list is itself a fault, which means EXPECT_CLEAN also fails on a table that is missing.
    EXPECT_EQ(lc::problems("T", lt::Texts(none).subspan(1), {}).size(), 1u);
}

// The faults that letters once showed, each found, and the sound forms of the same sentences passed.
TEST(LetterCheck, ComposedLettersAreReadAsAPlayerReadsThem) {
    struct Case {
        std::string_view text, kind;
        std::string_view fault; // a piece of the fault's line; empty for a letter without fault
    };
    // The kind matters to some rules: full barns are sound in a harvest letter, but become a fault
    // in a request that goes on to plead hunger. An empty kind leaves the text to be judged by
    // itself.
    const std::vector<Case> cases{
        {"They say you fled the field at the field before the dust had settled.", "taunt", "at the field"},
        {"I hear you routed your enemy at the field. Well done!", "praise", "at the field"},
        {"I confess I told you something that was not so falsely.", "caught", "so falsely"},
        {"I offer you 60 Gold for 40 Stone.", "trade", "goods capitalised"},
        {"Just between ourselves... the Kingdom of Powys is weak.", "", "lower case"},
        {"Good day. the winter is hard.", "", "lower case"},
        {"you will regret it.", "", "lower case"},
        {"Kingdom of Leinster has declared war on Ostmen of Dublin!", "", "article"},
        {"Regency Council thanks you.", "", "article"},
        {"Stay safe, I beg you.", "", "modern"},
        {"Account closed.", "", "modern"},
        {"We are square now.", "", "modern"},
        {"Meet me in 5 minutes.", "", "modern"},
        {"Why did the baker take the king's shilling?", "", "modern"},
        {"The harvest is in, the barns are full. We have no food left, so send 60 food.", "request",
         "plenty"},
        {"I have beaten the Kingdom of Powys in the field.", "gloat", "battle"},
        {"There has been enough bloodshed between us. I propose a truce.", "truce", "war"},
        {"To {pname}, greeting.", "", "placeholder"},
        // Sound forms.
        {"They say your men fled from the field before the dust had settled.", "taunt", ""},
        {"I offer you 60 gold for 40 stone. The Iron Bridge is mine.", "trade", ""},
        {"Just between ourselves. The Kingdom of Powys is weak; the Ostmen of Dublin are weaker.", "", ""},
        {"The Regency Council thanks you. P.S. House Bigod sends word.", "", ""},
        {"My war with the Kingdom of Powys goes well.", "gloat", ""},
        {"The harvest is in, the barns are full.", "harvest", ""},
        {"Let us agree to a truce, and keep our swords sheathed a while.", "truce", ""},
    };
    for (const auto& c : cases) {
        const auto found = lc::composed_faults(c.text, c.kind);
        // Sound letters need this separate branch. Searching for an empty string succeeds in any
        // line, so the test below would accept a sound letter with faults and reject one without.
        if (c.fault.empty()) {
            EXPECT_CLEAN(found);
            continue;
        }
        // One fault line containing the piece is enough. A letter may show other faults as well
        // without failing the case, and the failure message lists all that were found.
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [&](const std::string& f) { return f.find(c.fault) != std::string::npos; }))
            << c.text << "\n"
            << joined(found);
    }
}

// Checks the fixed size of each frame table, then its contents. The sizes are exact, so adding or
// removing an entry means changing the number here, and often the placeholder counts in the next
// test too.
TEST(LetterWords, TablesHaveEveryKeyAndCount) {
    for (auto p : lt::PERSONALITIES) {
        SCOPED_TRACE(std::string(p));
        EXPECT_EQ(lt::salute(p).size(), 12u);
        EXPECT_EQ(lt::aside(p).size(), 14u);
        EXPECT_EQ(lt::closing(p).size(), 12u);
        EXPECT_EQ(lt::postscript(p).size(), 8u);
        const std::string k(p);
        EXPECT_CLEAN(lc::problems("SALUTE " + k, lt::salute(p), {.allowed = lc::FRAME}));
        EXPECT_CLEAN(lc::problems("ASIDE " + k, lt::aside(p), {.allowed = lc::FRAME}));
        EXPECT_CLEAN(lc::problems("CLOSING " + k, lt::closing(p), {.allowed = lc::FRAME}));
        EXPECT_CLEAN(lc::problems("POSTSCRIPT " + k, lt::postscript(p), {.allowed = lc::FRAME}));
        // The signature must be the very last thing in a closing, with its stop written in the
        // table and not expected from the value of {me}.
        for (auto c : lt::closing(p))
            EXPECT_TRUE(c.ends_with("{me}.")) << c;
        for (auto s : lt::postscript(p))
            EXPECT_TRUE(s.starts_with("P.S. ")) << s;
    }
    for (int band = 0; band < 3; ++band) {
        EXPECT_EQ(lt::opening(band).size(), 14u);
        EXPECT_CLEAN(
            lc::problems("OPENING " + std::to_string(band), lt::opening(band), {.allowed = lc::FRAME}));
    }
    // A band outside 0 to 2 and an unknown personality both give an empty list, so a caller can
    // test for emptiness and needs no range check beforehand.
    EXPECT_TRUE(lt::opening(3).empty());
    EXPECT_TRUE(lt::opening(-1).empty());
    EXPECT_TRUE(lt::salute("mystic").empty());
}

TEST(LetterWords, PlaceholdersStandWhereTheyShould) {
    using Counts = std::map<std::string, int>;
    struct Row {
        // For OPENING the key is the band written as a number; for the other tables it is the
        // personality.
        std::string table, key;
        Counts want;
    };
    // Each number is how many texts of the list hold that name. The aggressive salutations, for
    // instance, divide as 7 with {player}, 3 with {pname}, 1 with {pself} and 1 with {me} alone,
    // which makes the 12 the table must have.
    const std::vector<Row> rows{
        {"SALUTE",
         "honourable",
         {{"player", 11}, {"ptitle", 1}, {"pseat", 1}, {"me", 1}, {"house", 1}, {"seat", 1}}},
        {"SALUTE", "aggressive", {{"player", 7}, {"pname", 3}, {"pself", 1}, {"pseat", 2}, {"me", 2}}},
        {"SALUTE", "merchant", {{"player", 12}, {"pseat", 1}, {"me", 1}}},
        {"SALUTE", "cunning", {{"player", 11}, {"ptitle", 1}, {"pseat", 1}}},
        {"SALUTE", "pious", {{"player", 11}, {"ptitle", 1}, {"pseat", 1}}},
        {"SALUTE", "defensive", {{"player", 12}, {"seat", 1}}},
        {"OPENING", "0", {{"seat", 2}}},
        {"OPENING", "1", {{"seat", 1}}},
        {"OPENING", "2", {{"seat", 4}}},
        {"ASIDE", "honourable", {}},
        {"ASIDE", "aggressive", {}},
        {"ASIDE", "merchant", {{"seat", 1}}},
        {"ASIDE", "cunning", {}},
        {"ASIDE", "pious", {{"seat", 2}}},
        {"ASIDE", "defensive", {{"seat", 1}}},
        {"CLOSING", "honourable", {{"me", 12}, {"house", 2}}},
        {"CLOSING", "aggressive", {{"me", 12}}},
        {"CLOSING", "merchant", {{"me", 12}}},
        {"CLOSING", "cunning", {{"me", 12}}},
        {"CLOSING", "pious", {{"me", 12}}},
        {"CLOSING", "defensive", {{"me", 12}, {"house", 1}}},
        {"POSTSCRIPT", "honourable", {{"seat", 1}}},
        {"POSTSCRIPT", "aggressive", {}},
        {"POSTSCRIPT", "merchant", {{"seat", 1}}},
        {"POSTSCRIPT", "cunning", {}},
        {"POSTSCRIPT", "pious", {{"pseat", 1}}},
        {"POSTSCRIPT", "defensive", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.table + " " + r.key);
        // The conversion to a number must stay inside the OPENING branch, since std::stoi throws
        // on a key such as "honourable". A table name that matches none of the four falls through
        // to the postscripts.
        lt::Texts list = r.table == "SALUTE"    ? lt::salute(r.key)
                         : r.table == "ASIDE"   ? lt::aside(r.key)
                         : r.table == "CLOSING" ? lt::closing(r.key)
                         : r.table == "OPENING" ? lt::opening(std::stoi(r.key))
                                                : lt::postscript(r.key);
        // The maps are compared whole, so a placeholder absent from the row fails just as a wrong
        // count does, and an empty row demands a list with no placeholders.
        EXPECT_EQ(holding(list), r.want);
    }
    // The salutations that do not name the player by {player}: by name alone, by title and seat, by
    // pronoun and seat, and one aggressive one that names only its writer.
    int pname = 0, title_seat = 0, self_seat = 0, only_me = 0;
    for (auto p : lt::PERSONALITIES)
        for (auto s : lt::salute(p)) {
            if (lc::holds(s, "player")) continue;
            const auto ps = lc::placeholders_of(s);
            const std::set<std::string_view> set(ps.begin(), ps.end());
            // The sets must match exactly: a salutation with {pname} and one further name falls
            // through to the failure at the end. A new way of addressing the player needs a branch
            // and a count of its own.
            if (set == std::set<std::string_view>{"pname"})
                ++pname;
            else if (set == std::set<std::string_view>{"ptitle", "pseat"})
                ++title_seat;
            else if (set == std::set<std::string_view>{"pself", "pseat"})
                ++self_seat;
            else if (set == std::set<std::string_view>{"me"} && p == "aggressive")
                ++only_me;
            else
                ADD_FAILURE() << s;
        }
    // The four counts add up to 8. That agrees with the rows above, where {player} stands in 11 +
    // 7 + 12 + 11 + 11 + 12 = 64 of the 72 salutations.
    EXPECT_EQ(pname, 3);
    EXPECT_EQ(title_seat, 3);
    EXPECT_EQ(self_seat, 1);
    EXPECT_EQ(only_me, 1);
    // The three closings that name the house sign as its ruler.
    for (auto p : {"honourable", "defensive"})
        for (auto c : lt::closing(p))
            if (lc::holds(c, "house")) {
                // As every closing ends with {me}, this places the house ahead of the signature,
                // inside the phrase that leads up to it.
                EXPECT_LT(c.find("{house}"), c.find("{me}")) << c;
            }
}

TEST(LetterLore, ListsHaveTheirCountsFormsAndPlaceholders) {
    // The form says how an entry fits into a letter. A SENTENCE stands alone, with a capital and a
    // stop. A CLAUSE ends a sentence begun by the body, so it has a stop but no capital. A NOUN
    // goes in the middle of a sentence and has neither.
    enum Form { SENTENCE, CLAUSE, NOUN };
    struct Row {
        std::string_view name;
        std::size_t n;
        Form form;
        std::map<std::string, int> holding;
    };
    const std::vector<Row> rows{
        {"JOKES", 28, SENTENCE, {}},
        {"TALES", 14, SENTENCE, {{"seat", 2}}},
        {"WEATHER", 12, SENTENCE, {{"seat", 3}}},
        {"WED", 10, NOUN, {}},
        {"BORN", 8, NOUN, {}},
        {"WAGERS", 12, CLAUSE, {{"seat", 2}, {"pseat", 1}}},
        {"BOASTS", 12, CLAUSE, {{"seat", 1}}},
        {"DARES", 8, CLAUSE, {{"seat", 3}}},
        {"CAUSES", 6, SENTENCE, {{"seat", 4}}},
        {"RUMOURS", 6, CLAUSE, {{"seat", 1}}},
        {"PRESENTS", 12, NOUN, {}},
        {"LOST", 8, NOUN, {}},
        {"OMENS", 8, SENTENCE, {{"seat", 2}}},
        {"QUESTIONS", 6, SENTENCE, {}},
        {"SILLY", 10, CLAUSE, {{"other", 10}}},
        {"ADVICE", 16, SENTENCE, {}},
    };
    // Comparing the number of lists catches one added to the tables without a row here, which the
    // loop over the rows would never visit.
    ASSERT_EQ(lt::lore_lists().size(), rows.size());
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.name));
        const auto list = lt::lore(r.name);
        EXPECT_EQ(list.size(), r.n);
        EXPECT_EQ(holding(list), r.holding);
        // The form is turned into the checker's switches: a CLAUSE gives sentence true and capital
        // false, a NOUN gives both false. The loop below then adds the opposite demands, such as a
        // noun phrase having no stop.
        EXPECT_CLEAN(lc::problems(
            r.name, list, {.allowed = lc::LORE, .sentence = r.form != NOUN, .capital = r.form == SENTENCE}));
        for (auto t : list) {
            if (r.form == SENTENCE) {
                EXPECT_TRUE(t.ends_with(".")) << t;
            }
            if (r.form == CLAUSE) {
                EXPECT_TRUE(t.ends_with(".")) << t;
                // The pronoun "I" keeps its capital in the middle of a sentence, so it is the one
                // capital start a clause may have.
                EXPECT_TRUE(lower_start(t) || t.starts_with("I ")) << t;
            }
            if (r.form == NOUN) {
                EXPECT_TRUE(lower_start(t)) << t;
                EXPECT_FALSE(lc::ends_sentence(t)) << t;
            }
        }
    }
    // The forms the Parts fix beyond the columns.
    for (auto j : lt::lore("JOKES")) {
        // A joke is a question and its answer. In "Why ...? Because ..." the question mark before
        // the blank and the final stop make the two, and the "? " below makes sure the first of
        // them really is a question.
        EXPECT_EQ(sentences(j), 2) << j;
        EXPECT_NE(j.find("? "), std::string_view::npos) << j;
    }
    int one_sentence_tales = 0;
    for (auto t : lt::lore("TALES")) {
        EXPECT_LE(sentences(t), 2) << t;
        one_sentence_tales += sentences(t) == 1 ? 1 : 0;
    }
    // Every tale ends with a stop and so has at least one sentence, and the loop allows two at
    // most. One tale with a single sentence therefore means that the other 13 have exactly two.
    EXPECT_EQ(one_sentence_tales, 1);
    for (auto t : lt::lore("WAGERS"))
        if (lc::holds(t, "pseat")) {
            // A wager that names the player's side by {pseat} must also name {seat}. With the
            // counts above, that is one of the two wagers holding {seat}.
            EXPECT_TRUE(lc::holds(t, "seat")) << t;
        }
    // begin() and end() come from two separate calls, which is a valid range only while both
    // results view the same stored table. A lore() that built a new list on each call would break
    // this.
    EXPECT_EQ(std::count_if(lt::lore("BOASTS").begin(), lt::lore("BOASTS").end(),
                            [](auto t) { return t.starts_with("I "); }),
              2);
    for (auto t : lt::lore("WED"))
        EXPECT_TRUE(t.starts_with("my ")) << t;
    for (auto t : lt::lore("PRESENTS"))
        EXPECT_TRUE(t.starts_with("a ")) << t;
    EXPECT_GT(std::count_if(lt::lore("BORN").begin(), lt::lore("BORN").end(),
                            [](auto t) { return t.starts_with("a ") || t.starts_with("an "); }),
              4);
    for (auto t : lt::lore("ADVICE"))
        EXPECT_LE(sentences(t), 2) << t;
    EXPECT_TRUE(lt::lore("NOTHING").empty());
}

// Covers the texts that are not plain lore lists: riddles, which are rows of four, and the harvest
// and digging lists, which are chosen by number.
TEST(LetterLore, RiddlesHarvestsAndDigs) {
    const auto rs = lt::riddles();
    ASSERT_EQ(rs.size(), 26u);
    std::set<std::string_view> questions;
    for (const auto& r : rs) {
        SCOPED_TRACE(std::string(r[0]));
        questions.insert(r[0]);
        EXPECT_TRUE(r[0].ends_with("?"));
        EXPECT_TRUE(lc::starts_capital(r[0]));
        // Entry 0 is the question and entries 1 to 3 are the answers. An answer is a bare phrase
        // with a capital and no stop, and neither questions nor answers may hold placeholders.
        for (int i = 1; i < 4; ++i) {
            EXPECT_TRUE(lc::starts_capital(r[i])) << r[i];
            EXPECT_FALSE(lc::ends_sentence(r[i])) << r[i];
            EXPECT_TRUE(lc::placeholders_of(r[i]).empty()) << r[i];
        }
        EXPECT_TRUE(lc::placeholders_of(r[0]).empty());
        // A set drops duplicates, so a size of 3 means that the three answers all differ. The set
        // of questions does the same across the riddles after the loop.
        EXPECT_EQ(std::set<std::string_view>(r.begin() + 1, r.end()).size(), 3u);
    }
    EXPECT_EQ(questions.size(), rs.size());

    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lt::harvest(i).size(), 5u);
        EXPECT_CLEAN(lc::problems("HARVEST " + std::to_string(i), lt::harvest(i), {.allowed = lc::LORE}));
        // LORE would let some placeholders through, so this line is what keeps the harvest texts
        // free of all of them.
        EXPECT_TRUE(holding(lt::harvest(i)).empty());
    }
    EXPECT_TRUE(lt::harvest(2).empty());
    for (int i = 0; i < 3; ++i) {
        const auto list = lt::dug(i);
        EXPECT_EQ(list.size(), 3u);
        EXPECT_CLEAN(lc::problems("DUG " + std::to_string(i), list, {.allowed = lc::LORE}));
        // A find and an empty dig name the sum; a dig that cost everything names none.
        EXPECT_EQ(lc::entries_holding(list, "amount"), i < 2 ? 3 : 0);
        // The size here is the number of different names held. Together with the line above it
        // shows that {amount} is the sole placeholder in lists 0 and 1, and that list 2 has none.
        EXPECT_EQ(holding(list).size(), i < 2 ? 1u : 0u);
        for (auto t : list)
            if (lc::holds(t, "amount")) {
                EXPECT_NE(t.find("{amount} gold"), std::string_view::npos) << t;
            }
    }
    EXPECT_TRUE(lt::dug(3).empty());
}

namespace {

using Names = std::set<std::string_view>;

// One kind as the tables must give it.
struct KindRow {
    // The views refer to string literals, which last for the whole run, so the rows may be kept
    // and passed around without copying any text.
    std::string_view kind;
    std::string_view tone;
    // The number of whole bodies, then of first and second halves. A body is either a whole one or
    // any first half joined to any second, so trade can give 5 + 4 * 4 = 21.
    std::size_t whole, first, second;
    // Names in every must be present however the body is put together; names in some must stand in
    // at least one text. A placeholder in neither set is an error for that kind, even if the
    // composer knows it elsewhere.
    Names every, some;
};

// Built on the first call and shared by reference afterwards. The rows are in the same order as
// lt::body_kinds(), because the test pairs the two by index; a new kind must go in at the same
// place in both.
const std::vector<KindRow>& kind_rows() {
    static const std::vector<KindRow> rows{
        {"trade", "", 5, 4, 4, {"get", "give"}, {"seat"}},
        {"alliance", "", 4, 4, 4, {}, {"house"}},
        {"truce", "", 4, 4, 4, {}, {}},
        {"tribute", "grave", 4, 4, 4, {"amount"}, {"region"}},
        {"war", "grave", 4, 4, 4, {}, {"house", "region"}},
        {"gift", "glad", 4, 4, 4, {"give"}, {"house", "seat"}},
        {"help", "sad", 3, 4, 4, {"enemy"}, {}},
        {"greeting", "", 4, 4, 4, {}, {"house", "me", "pseat", "ptitle", "seat"}},
        {"praise", "glad", 4, 4, 4, {"place"}, {"foe"}},
        {"rank", "glad", 3, 4, 4, {}, {"pname", "ptitle"}},
        {"taunt", "grave", 4, 4, 4, {"place"}, {}},
        {"jeer", "grave", 4, 4, 4, {}, {"pseat", "ptitle", "region"}},
        {"warning", "", 4, 4, 4, {"enemy"}, {"region"}},
        {"news", "", 4, 4, 4, {"fact"}, {"seat"}},
        {"request", "", 4, 4, 4, {"goods"}, {"goodname", "seat"}},
        {"border", "", 3, 4, 4, {}, {"region"}},
        {"vein", "", 4, 4, 4, {"amount", "vein"}, {}},
        {"feast", "glad", 3, 4, 4, {}, {"seat"}},
        {"tournament", "", 3, 4, 4, {"amount"}, {"seat"}},
        {"threat", "grave", 3, 4, 4, {}, {"region"}},
        {"advice", "", 7, 4, 1, {}, {"advice"}},
        {"thanks", "glad", 3, 4, 4, {}, {"pseat", "seat"}},
        {"peace", "sad", 3, 4, 4, {"amount"}, {}},
        {"sorry", "sad", 2, 4, 4, {"place"}, {}},
        {"gossip", "", 4, 4, 4, {"gossip"}, {"other"}},
        {"harvest", "plain", 3, 4, 4, {"harvest"}, {"pseat", "seat"}},
        {"weather", "plain", 3, 4, 4, {"weather"}, {"pseat", "seat"}},
        {"wedding", "glad", 3, 4, 4, {"kin"}, {"pseat", "seat"}},
        {"birth", "glad", 3, 4, 4, {"kin"}, {"house", "seat"}},
        {"wager", "", 3, 4, 4, {"amount", "wager"}, {}},
        {"joke", "glad", 3, 4, 4, {"joke"}, {}},
        {"riddle", "glad", 3, 4, 4, {"riddle"}, {"pseat"}},
        {"boast", "", 3, 4, 4, {"boast"}, {}},
        {"outlaws", "", 3, 4, 4, {"amount"}, {}},
        {"passage", "", 3, 4, 4, {}, {"pseat", "seat"}},
        {"present", "glad", 3, 4, 4, {"thing"}, {"house", "pseat"}},
        {"opinion", "", 3, 4, 4, {"other"}, {}},
        {"hunt", "glad", 3, 4, 4, {}, {"seat"}},
        {"dare", "", 3, 4, 4, {"dare"}, {}},
        {"alms", "", 3, 4, 4, {"amount", "cause"}, {"seat"}},
        {"fair", "glad", 3, 4, 4, {}, {"pseat", "seat"}},
        {"rumour", "", 3, 4, 4, {"rumour"}, {}},
        {"lost", "", 3, 4, 4, {"thing"}, {"pseat", "seat"}},
        {"tale", "glad", 3, 4, 4, {"tale"}, {"pseat"}},
        {"omen", "", 3, 4, 4, {"omen"}, {"pseat", "seat"}},
        {"question", "", 3, 4, 4, {"q"}, {}},
        {"apology", "sad", 3, 4, 4, {}, {}},
        {"condolence", "sad", 3, 4, 4, {"place"}, {}},
        {"treasure", "", 3, 4, 4, {"amount", "shire"}, {}},
        {"secret", "", 3, 4, 4, {"amount", "other"}, {}},
        {"beg", "sad", 3, 4, 4, {"amount"}, {"house", "seat"}},
        {"gloat", "plain", 3, 4, 4, {"other"}, {}},
        {"plea", "sad", 3, 4, 4, {}, {"house", "seat"}},
        {"grateful", "glad", 3, 4, 4, {"deed"}, {"house"}},
        {"silence", "plain", 3, 4, 4, {}, {"house", "pseat"}},
        {"assurance", "", 4, 4, 4, {}, {"house", "pseat"}},
        {"poach", "grave", 3, 4, 4, {"amount"}, {"pseat"}},
        {"caught", "sad", 3, 4, 4, {"that"}, {}},
        {"repay", "plain", 3, 4, 4, {"amount"}, {"pseat"}},
        {"dug", "plain", 1, 4, 1, {"dug"}, {"shire"}},
        {"back", "plain", 1, 0, 0, {"after", "recall"}, {}},
    };
    return rows;
}

// Placeholders whose value closes a sentence, so a body may end with one.
const Names ENDS_SENTENCE{"fact",   "gossip", "harvest", "weather", "wager",  "joke",
                          "riddle", "boast",  "dare",    "cause",   "rumour", "tale",
                          "omen",   "q",      "advice",  "dug",     "recall", "after"};
// Placeholders that are whole sentences: they stand where a sentence begins or after a colon.
const Names WHOLE_SENTENCE{"joke", "riddle", "tale",   "weather", "harvest", "omen",
                           "q",    "cause",  "advice", "dug",     "fact"};

// A body is complete if it ends with a stop of its own or with a placeholder whose value brings
// one. "{recall} {after}" passes because after is in ENDS_SENTENCE; a text ending in {amount} does
// not, since a sum closes no sentence.
bool ends_body(std::string_view t) {
    if (lc::ends_sentence(t)) return true;
    if (!t.ends_with("}")) return false;
    const auto ps = lc::placeholders_of(t);
    // The empty check guards back(). The last comparison makes sure that the closing brace belongs
    // to the last placeholder found, and not to something that merely looks like one.
    return !ps.empty() && ENDS_SENTENCE.contains(ps.back()) &&
           t.ends_with("{" + std::string(ps.back()) + "}");
}

// Everything a kind's texts hold, whole bodies and halves together.
std::vector<std::string_view> all_texts(std::string_view kind) {
    std::vector<std::string_view> v;
    for (auto t : lt::body(kind))
        v.push_back(t);
    // A kind without halves has two empty lists here, so the result is then just its whole bodies.
    const auto h = lt::body2(kind);
    v.insert(v.end(), h.first.begin(), h.first.end());
    v.insert(v.end(), h.second.begin(), h.second.end());
    return v;
}

bool all_hold(lt::Texts list, std::string_view name) {
    // std::all_of is true for an empty list, so without the first test a kind with no texts would
    // seem to hold every name.
    return !list.empty() && std::all_of(list.begin(), list.end(), [&](auto t) { return lc::holds(t, name); });
}

} // namespace

TEST(LetterMatters, EveryKindHasItsBodiesPlaceholdersAndTone) {
    const auto kinds = lt::body_kinds();
    // This must be an ASSERT and not an EXPECT: the loop uses the same index for both lists, and a
    // shorter kind_rows() would be read past its end.
    ASSERT_EQ(kinds.size(), kind_rows().size());
    std::size_t whole = 0, halves = 0, questions = 0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto& r = kind_rows()[i];
        SCOPED_TRACE(std::string(r.kind));
        EXPECT_EQ(kinds[i], r.kind);
        const auto w = lt::body(r.kind);
        const auto h = lt::body2(r.kind);
        EXPECT_EQ(w.size(), r.whole);
        EXPECT_EQ(h.first.size(), r.first);
        EXPECT_EQ(h.second.size(), r.second);
        EXPECT_EQ(lt::tone(r.kind), r.tone);
        whole += w.size();
        halves += h.first.size() + h.second.size();

        const std::string k(r.kind);
        // The checker's own test for a final stop is switched off, because it rejects a body that
        // ends with a placeholder such as {fact}. The ends_body loops below take its place.
        const lc::Form body{.allowed = lc::BODY, .sentence = false, .single_use = false};
        EXPECT_CLEAN(lc::problems("BODY " + k, w, body));
        // The kind "back" has no halves, and an empty list counts as a fault, so the check has to
        // be left out for it.
        if (r.first > 0) {
            // First halves keep the stop check, since a second half follows directly and starts a
            // new sentence.
            EXPECT_CLEAN(
                lc::problems("BODY2 first " + k, h.first, {.allowed = lc::BODY, .single_use = false}));
            EXPECT_CLEAN(lc::problems("BODY2 second " + k, h.second, body));
        }
        for (auto t : w)
            EXPECT_TRUE(ends_body(t)) << t;
        for (auto t : h.second)
            EXPECT_TRUE(ends_body(t)) << t;
        for (auto t : h.first) {
            EXPECT_TRUE(t.ends_with(".") || t.ends_with("?")) << t;
            questions += t.ends_with("?") ? 1 : 0;
        }

        // Only the kind's own placeholders; each named one stands somewhere, and those that every
        // body names stand in every whole body and in every first or every second half.
        Names allowed = r.every;
        allowed.insert(r.some.begin(), r.some.end());
        Names seen;
        for (auto t : all_texts(r.kind))
            for (auto p : lc::placeholders_of(t)) {
                seen.insert(p);
                EXPECT_TRUE(allowed.contains(p)) << "{" << p << "} in " << t;
            }
        for (auto p : allowed)
            EXPECT_TRUE(seen.contains(p)) << "{" << p << "} never stands";
        for (auto p : r.every) {
            EXPECT_TRUE(all_hold(w, p)) << "{" << p << "} missing from a whole body";
            if (r.first > 0) {
                // Any first half may meet any second, so a name is certain to appear only if one
                // side holds it throughout. If it were missing from one first half and one second
                // half, that single pair would give a body without it, though every other pair was
                // sound.
                EXPECT_TRUE(all_hold(h.first, p) || all_hold(h.second, p)) << "{" << p << "}";
            }
        }
    }
    EXPECT_EQ(whole, 199u);
    // 58 kinds have 4 + 4 halves, advice and dug have 4 + 1 each, and back has none: 464 + 10 =
    // 474.
    EXPECT_EQ(halves, 474u);
    EXPECT_EQ(questions, 1u);
    EXPECT_EQ(lt::body("dug").front(), "{dug}");
    EXPECT_EQ(lt::body("back").front(), "{recall} {after}");
    EXPECT_EQ(lt::body2("advice").second.front(), "{advice}");
    EXPECT_EQ(lt::body2("dug").second.front(), "{dug}");
    EXPECT_TRUE(lt::body("nonsense").empty());
    EXPECT_TRUE(lt::body2("nonsense").first.empty());
    // An unknown kind gives the same empty tone as a known kind without one, so the tone cannot be
    // used to tell whether a kind exists.
    EXPECT_EQ(lt::tone("nonsense"), "");
}

// Checks the words just before each placeholder, so that a clause completes a sentence and a whole
// sentence never lands in the middle of another.
TEST(LetterMatters, LorePlaceholdersSitWhereTheirFormFits) {
    int bare_amounts = 0;
    std::string_view bare_kind;
    for (auto kind : lt::body_kinds())
        for (auto t : all_texts(kind)) {
            // Every sum is named as gold, but for the second stake of one wager.
            for (std::size_t at = t.find("{amount}"); at != std::string_view::npos;
                 at = t.find("{amount}", at + 1))
                if (t.substr(at + 8, 5) != " gold") {
                    ++bare_amounts;
                    bare_kind = kind;
                }
            for (std::size_t at = t.find('{'); at != std::string_view::npos; at = t.find('{', at + 1)) {
                const auto before = t.substr(0, at);
                // The text is cut at the brace so that the first name found is the one starting
                // there. Taking front() relies on each '{' opening a well-formed name.
                const auto name = lc::placeholders_of(t.substr(at)).front();
                if (name == "wager" || name == "rumour") {
                    EXPECT_TRUE(before.ends_with("that ")) << t;
                }
                if (name == "gossip") {
                    // What gossip stands for is a clause, so it needs a lead-in; unlike a wager or
                    // rumour it may also follow "but" or a colon.
                    EXPECT_TRUE(before.ends_with("that ") || before.ends_with("but ") ||
                                before.ends_with(": "))
                        << t;
                }
                if (WHOLE_SENTENCE.contains(name)) {
                    // An empty before means that the placeholder opens the text, as in the body
                    // "{dug}".
                    EXPECT_TRUE(before.empty() || before.ends_with(". ") || before.ends_with("! ") ||
                                before.ends_with("? ") || before.ends_with(": "))
                        << t;
                }
            }
        }
    EXPECT_EQ(bare_amounts, 1);
    // bare_kind holds the last kind met with a bare sum. With a count of exactly 1 that is the
    // only one.
    EXPECT_EQ(bare_kind, "wager");
    for (auto t : lt::lore("SILLY"))
        EXPECT_TRUE(t.ends_with("."));
    // Noun phrases stand inside a body's sentence, so none carries a comma of its own.
    for (auto list : {"WED", "BORN", "PRESENTS", "LOST"})
        for (auto t : lt::lore(list))
            EXPECT_EQ(t.find(','), std::string_view::npos) << t;
}

TEST(LetterMatters, KindListsAndWhatSilenceCosts) {
    const Names kinds(lt::body_kinds().begin(), lt::body_kinds().end());
    std::map<std::string_view, Names> by_tone;
    for (auto k : lt::body_kinds())
        by_tone[lt::tone(k)].insert(k);
    // The tones are compared as sets, so the order of kinds does not matter. If a tone has
    // vanished from the tables, operator[] adds an empty set and the comparison fails in the
    // ordinary way.
    EXPECT_EQ(by_tone["grave"], (Names{"war", "tribute", "threat", "taunt", "jeer", "poach"}));
    EXPECT_EQ(by_tone["sad"],
              (Names{"plea", "beg", "condolence", "apology", "caught", "sorry", "peace", "help"}));
    EXPECT_EQ(by_tone["plain"], (Names{"harvest", "weather", "dug", "repay", "back", "silence", "gloat"}));
    EXPECT_EQ(by_tone["glad"].size(), 14u);
    // 6 + 8 + 7 + 14 + 26 = 61, the number of rows in kind_rows(), so a kind with an unexpected
    // tone would upset at least one of these checks.
    EXPECT_EQ(by_tone[""].size(), 26u);

    // Checks the length, that nothing is listed twice, and that each entry is a real kind. A
    // misspelt kind would otherwise sit in a list and never match any letter.
    auto check_list = [&](lt::Texts list, std::size_t n) {
        EXPECT_EQ(list.size(), n);
        EXPECT_TRUE(lc::duplicates(list).empty());
        for (auto k : list)
            EXPECT_TRUE(kinds.contains(k)) << k;
    };
    check_list(lt::no_answer(), 11);
    check_list(lt::wrongs(), 6);
    check_list(lt::chat(), 20);
    check_list(lt::unanswered_kinds(), 19);
    // The wrongs cannot be worked out from the tone: war is grave but is not among them, and
    // rumour is one although it has no tone.
    EXPECT_EQ(Names(lt::wrongs().begin(), lt::wrongs().end()),
              (Names{"taunt", "jeer", "threat", "tribute", "poach", "rumour"}));

    struct Cost {
        std::string_view kind;
        // No value means that leaving the kind unanswered costs nothing, which is kept distinct
        // from a cost in points.
        std::optional<int> points;
    };
    for (const auto& c : std::vector<Cost>{{"silence", -3},
                                           {"plea", -3},
                                           {"poach", -3},
                                           {"wedding", -2},
                                           {"passage", -2},
                                           {"fair", -1},
                                           {"back", -1},
                                           {"gossip", std::nullopt},
                                           {"riddle", std::nullopt},
                                           {"trade", std::nullopt}})
        EXPECT_EQ(lt::unanswered(c.kind), c.points) << c.kind;
    int minus3 = 0, minus2 = 0, minus1 = 0;
    for (auto k : lt::unanswered_kinds()) {
        // The optional is read without a test, so every kind in unanswered_kinds() must have a
        // value; reading an empty one is undefined.
        const int p = *lt::unanswered(k);
        minus3 += p == -3;
        minus2 += p == -2;
        minus1 += p == -1;
    }
    EXPECT_EQ(minus3, 3);
    EXPECT_EQ(minus2, 5);
    // 3 + 5 + 11 = 19, the full length of the list, so no kind has a cost other than 1, 2 or 3
    // points. It also follows that silence, plea and poach are the whole of the -3 group.
    EXPECT_EQ(minus1, 11);
}

// The number of bodies a kind can have: whole bodies and pairs, times the lore its body names.
TEST(LetterMatters, WordingsGiveTheHandbookFigures) {
    auto sized = [](std::string_view list) { return lt::lore(list).size(); };
    auto wordings = [&](std::string_view kind) {
        const auto h = lt::body2(kind);
        // Whole bodies plus every pairing of halves, the count before any lore is filled in. For
        // joke this is 3 + 4 * 4 = 19, and its 28 jokes then make 532.
        std::size_t n = lt::body(kind).size() + h.first.size() * h.second.size();
        if (kind == "joke") n *= sized("JOKES");
        if (kind == "riddle") n *= lt::riddles().size();
        if (kind == "gossip") n *= sized("SILLY");
        if (kind == "harvest") n *= lt::harvest(0).size() + lt::harvest(1).size();
        // The three digging lists are added, not multiplied, because a letter draws on one of
        // them: (1 + 4 * 1) * (3 + 3 + 3) = 45.
        if (kind == "dug") n *= lt::dug(0).size() + lt::dug(1).size() + lt::dug(2).size();
        // Advice is added and not multiplied, because here the lore varies the paired bodies
        // alone. The 4 pairs are already counted once, so each gains 16 - 1 further wordings: 7 +
        // 4 + 4 * 15 = 71.
        if (kind == "advice") n += h.first.size() * (sized("ADVICE") - 1);
        return n;
    };
    const std::vector<std::pair<std::string_view, std::size_t>> want{
        {"hunt", 19},  {"trade", 21},   {"sorry", 18},   {"advice", 71}, {"harvest", 190},
        {"joke", 532}, {"riddle", 494}, {"gossip", 200}, {"dug", 45},
    };
    for (const auto& [kind, n] : want)
        EXPECT_EQ(wordings(kind), n) << kind;
}
