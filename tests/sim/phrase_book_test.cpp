/*
 * Drives the static Phrases book from JSON files and checks what it loads, refuses, searches and
 * renders. The book is one shared state for the whole process: a test sets Phrases::path, and
 * Phrases::reload() then replaces the contents from that file. The fixtures write a file of their
 * own, collect the log lines of each load and put the packaged book back afterwards, while the
 * plain tests on the packaged book set the path themselves. Render adds a small-map Game, because
 * checking and filling a blank depend on who and what that game holds.
 */
#include "zz_paths.h"
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>

#include "core/game.h"
#include "core/log.h"
#include "fixtures/fixture_map.h"
#include "sim/phrase_book.h"

using namespace zz;

namespace {

const std::string PACKAGED = std::string(ZZ_SOURCE_DIR) + "/data/phrases.json";

// Points the book at a file of the test's own for one test, and back at the packaged one after.
struct BookFile : ::testing::Test {
    // The process id keeps test processes that run at the same time from writing over each other's
    // file.
    std::filesystem::path file = std::filesystem::path(::testing::TempDir()) /
                                 ("phrases_test_" + std::to_string(::getpid()) + ".json");
    // One "k: t" string for each log call. use() empties it before loading, so its size counts the
    // lines of the latest load alone.
    std::vector<std::string> logged;
    LogSink old_sink;

    // The sink captures this fixture, so it must be taken out again before the fixture is
    // destroyed; TearDown does that with the sink saved here.
    void SetUp() override {
        old_sink = set_log_sink([this](std::string_view k, std::string_view t) {
            logged.push_back(std::string(k) + ": " + std::string(t));
        });
    }
    // The old sink goes back first, so that the last reload no longer logs into this fixture. The
    // path has to be set before reload(), or the book of the finished test would be read for
    // again. Removing a file that was never written is no error.
    void TearDown() override {
        set_log_sink(old_sink);
        std::filesystem::remove(file);
        Phrases::path = PACKAGED;
        Phrases::reload();
    }
    void use(const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before reload() reads it. Binary mode writes the bytes as given.
        std::ofstream(file, std::ios::binary) << text;
        Phrases::path = file.string();
        logged.clear();
        Phrases::reload();
    }
    // A book of one chapter "c" and the given phrase entries.
    void use_phrases(const std::string& entries) {
        // The entries are pasted into the list as raw JSON, so a caller with several must put the
        // commas in, and a malformed entry can be passed as it stands.
        use(R"({"groups": [{"id": "c", "name": "Chapter"}], "phrases": [)" + entries + "]}");
    }
};

// A small book the rendering tests read, so that they hold whatever the packaged book says.
const char* TEST_BOOK = R"({
  "groups": [{"id": "war", "name": "War", "hint": "Fighting words."}, {"id": "talk"}],
  "phrases": [
    {"id": "meet", "g": "talk", "t": "meet at {place} {when}, then go {dir}.", "ans": ["yes", "gone", "yes", "no"]},
    {"id": "yes", "g": "talk", "t": "Yes."},
    {"id": "no", "g": "talk", "t": "No."},
    {"id": "send", "g": "war", "t": "{n} {unit} to {place}, then {place2}."},
    {"id": "who", "g": "war", "t": "{who} and {lord} and {player} hold {shire}."},
    {"id": "trade", "g": "talk", "t": "{n} {res} for a {build}."}
  ]})";

// Gives each test a fresh game with one lord, scots, and nobody else online until go_online() is
// called.
struct Render : BookFile {
    Game g{fixture::small_map_setup()};
    void SetUp() override {
        // The base has to run first: it saves the sink that TearDown puts back.
        BookFile::SetUp();
        use(TEST_BOOK);
        g.F["scots"].kind = "lord";
        g.F["scots"].name = "The King of Scots";
    }
    // Turns the game into one with three human players. Each needs a Lordship in PX, a place in
    // humans and a faction of kind "player"; the names come out as "Anna h1", "Anna h2" and "Anna
    // h3", so that a sentence shows which one was meant.
    void go_online() {
        g.multi = true;
        g.humans.clear();
        for (const char* h : {"h1", "h2", "h3"}) {
            g.PX[h] = std::make_unique<Lordship>();
            g.PX[h]->P.name = std::string("Anna ") + h;
            g.PX[h]->P.house = "House Penrose";
            g.humans.push_back(h);
            g.F[h].kind = "player";
        }
        // Comes last, when the lordship of h1 exists. From here on h1 is the one looking, and the
        // pickers offer the other people but not h1.
        g._reset_perspective("h1");
    }
};

} // namespace

TEST(PackagedBook, LoadsWholeWithEveryChapterAndBlankType) {
    std::vector<std::string> logged;
    LogSink old = set_log_sink([&](std::string_view k, std::string_view t) { logged.emplace_back(t); });
    Phrases::path = PACKAGED;
    Phrases::reload();
    // The sink refers to the local vector, so it is taken out before the test can end.
    set_log_sink(old);
    // The streamed part is evaluated only when the expectation fails, and then there is a line for
    // front() to return.
    EXPECT_TRUE(logged.empty()) << logged.front(); // not one entry left out
    EXPECT_GE(Phrases::count(), 60);

    std::set<std::string> chapters;
    for (const auto& grp : Phrases::groups()) {
        chapters.insert(grp.id);
        EXPECT_FALSE(grp.ids.empty()) << grp.id;
        EXPECT_FALSE(grp.hint.empty()) << grp.id;
        // A chapter without a name is shown under its id, so equality here means that the name is
        // missing.
        EXPECT_NE(grp.name, grp.id) << grp.id;
    }
    for (const char* c : {"attack", "defence", "alliance", "news", "plans", "ask", "answer"})
        EXPECT_TRUE(chapters.contains(c)) << c;
    // Each blank type the code knows must be used by at least one packaged phrase.
    for (auto type : Phrases::TYPES)
        EXPECT_FALSE(Phrases::with_slot(type).empty()) << type;

    // Every answer named is in the book, once; every question has answers; some phrase uses all six blanks.
    std::size_t most = 0;
    for (const auto& id : Phrases::ids()) {
        most = std::max(most, Phrases::slots(id).size());
        if (Phrases::group_of(id) == "ask") {
            EXPECT_FALSE(Phrases::answers(id).empty()) << id;
        }
    }
    // Six is also the most the loader takes: BadPhrasesAreLeftOutAndTheRestKept shows a phrase
    // with seven blanks being dropped.
    EXPECT_EQ(most, 6u);
}

// Fills each packaged phrase with values as a player would pick them. The lord and the second
// human are needed because back() is called on the picker lists, which must not be empty: seen
// from h1, h2 is the player left to choose.
TEST(PackagedBook, EveryPhraseFilledFromThePickersChecksAndRendersWhole) {
    Phrases::path = PACKAGED;
    Phrases::reload();
    Game g{fixture::small_map_setup()};
    g.F["scots"].kind = "lord";
    g.F["scots"].name = "The King of Scots";
    g.multi = true;
    g.humans = {"h1", "h2"};
    for (const char* h : {"h1", "h2"}) {
        g.PX[h] = std::make_unique<Lordship>();
        g.F[h].kind = "player";
    }
    g._reset_perspective("h1");
    for (const auto& id : Phrases::ids()) {
        Var args = Var::array();
        // The place picker returns an empty list, so a fixed site id stands in for it; the other
        // types take the last choice offered.
        for (const auto& type : Phrases::slots(id))
            args.push_back(type == "place" ? Var("carn_brea") : Phrases::choices(type, g).back().v);
        EXPECT_EQ(Phrases::check(id, args, g), "") << id;
        const std::string text = Phrases::render(id, args, g);
        // A square bracket would be the label of a blank left unfilled, a curly one a raw token of
        // the template.
        EXPECT_EQ(text.find('['), std::string::npos) << text;
        EXPECT_EQ(text.find('{'), std::string::npos) << text;
        // A digit is allowed because a phrase may begin with a number blank. The cast is needed as
        // isupper and isdigit are undefined for negative char values.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text[0])) ||
                    std::isdigit(static_cast<unsigned char>(text[0])))
            << text;
    }
}

// Faults that cost the whole file, not a single entry: the book ends up empty and exactly one line
// is logged.
TEST_F(BookFile, BrokenFilesGiveAnEmptyBookAndALogLine) {
    // Appended to a well-formed book, these spaces leave the JSON valid, so size is the one thing
    // wrong with that case.
    const std::string big(Phrases::MAX_FILE + 1, ' ');
    const std::string long_text(2000, 'a');
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"truncated", R"({"groups": [{"id": "c"}], "phrases": [{"id": "a", "g": "c", "t": "Hi.")"},
        {"not an object", R"([{"id": "a", "g": "c", "t": "Hi."}])"},
        {"empty", ""},
        {"too large", R"({"groups": [], "phrases": []})" + big},
        {"string too long",
         R"({"groups": [{"id": "c"}], "phrases": [{"id": "a", "g": "c", "t": ")" + long_text + R"("}]})"},
    };
    const Game none;
    for (const auto& c : cases) {
        use(c.text);
        EXPECT_EQ(Phrases::count(), 0) << c.name;
        EXPECT_EQ(logged.size(), 1u) << c.name;
        EXPECT_EQ(Phrases::check("a", Var::array(), none), "There is no such message in the book.") << c.name;
    }
    // Set by hand and not through use(), which would create the file.
    Phrases::path = (file.parent_path() / "no_such_phrases.json").string();
    logged.clear();
    Phrases::reload();
    EXPECT_EQ(Phrases::count(), 0);
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_TRUE(Phrases::groups().empty());
    EXPECT_EQ(Phrases::render("a", Var::array(), none), Phrases::UNKNOWN);
}

// Faults that cost one entry only. Each case is loaded beside a good phrase "ok", so the count is
// 2 when the case is kept and 1 when it is dropped. Several cases come in pairs on either side of
// a limit: six and seven blanks, ids of 12 and 13 letters.
TEST_F(BookFile, BadPhrasesAreLeftOutAndTheRestKept) {
    const struct {
        const char* name;
        std::string entry;
        bool kept;
    } cases[] = {
        {"six blanks", R"({"id": "x", "g": "c", "t": "{n} {res} {place} {n2} {res2} {when}"})", true},
        {"seven blanks", R"({"id": "x", "g": "c", "t": "{n} {res} {place} {n2} {res2} {when} {dir}"})",
         false},
        {"never closed", R"({"id": "x", "g": "c", "t": "Meet at {place"})", false},
        {"unknown type", R"({"id": "x", "g": "c", "t": "Send {amount} men."})", false},
        {"empty token", R"({"id": "x", "g": "c", "t": "Send {} men."})", false},
        {"digits only", R"({"id": "x", "g": "c", "t": "Send {2} men."})", false},
        {"lone closing brace", R"({"id": "x", "g": "c", "t": "Fine } words."})", true},
        {"id of 12", R"({"id": "abcdefghijkl", "g": "c", "t": "Hi."})", true},
        {"id of 13", R"({"id": "abcdefghijklm", "g": "c", "t": "Hi."})", false},
        {"empty id", R"({"id": "", "g": "c", "t": "Hi."})", false},
        {"no chapter", R"({"id": "x", "g": "nowhere", "t": "Hi."})", false},
        {"missing t", R"({"id": "x", "g": "c"})", false},
        {"missing g", R"({"id": "x", "t": "Hi."})", false},
        {"id a number", R"({"id": 5, "g": "c", "t": "Hi."})", false},
        {"t a list", R"({"id": "x", "g": "c", "t": ["Hi."]})", false},
        {"not an object", R"("x")", false},
    };
    for (const auto& c : cases) {
        use_phrases(R"({"id": "ok", "g": "c", "t": "Fine."}, )" + c.entry);
        EXPECT_TRUE(Phrases::has("ok")) << c.name;
        EXPECT_EQ(Phrases::count(), c.kept ? 2 : 1) << c.name;
        // A kept entry is silent and a dropped one logs a single line.
        EXPECT_EQ(logged.size(), c.kept ? 0u : 1u) << c.name;
    }
}

// Of the five groups two remain: the second "b", the one without an id and the bare 3 are dropped.
// The first entry with an id wins, so "p" keeps "First." and chapter "a", and "b" holds only "q".
TEST_F(BookFile, ChaptersAndRepeatsFollowTheFileOrder) {
    use(R"({"groups": [{"id": "b", "name": 7}, {"id": "a", "hint": ["x"]}, {"id": "b"}, {"name": "no id"}, 3],
            "phrases": [{"id": "p", "g": "a", "t": "First.", "ans": ["q", 4, "p"]},
                        {"id": "q", "g": "b", "t": "Second."},
                        {"id": "p", "g": "b", "t": "Again."}]})");
    ASSERT_EQ(Phrases::groups().size(), 2u);
    EXPECT_EQ(Phrases::groups()[0].id, "b");
    // A value that is not a string is kept as its JSON text, so 7 becomes "7" and the hint list
    // below becomes ["x"]. A missing name falls back to the id, as for "a".
    EXPECT_EQ(Phrases::groups()[0].name, "7");
    EXPECT_EQ(Phrases::groups()[1].name, "a");
    EXPECT_EQ(Phrases::groups()[1].hint, "[\"x\"]");
    EXPECT_EQ(Phrases::ids(), (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(Phrases::label_of("p"), "First.");
    EXPECT_EQ(Phrases::group_of("p"), "a");
    EXPECT_EQ(Phrases::groups()[0].ids, std::vector<std::string>{"q"});
    // The 4 is dropped as no id. "q" stands further down the file than "p", so a phrase may name
    // an answer that has not been read yet, and it may name itself.
    EXPECT_EQ(Phrases::answers("p"), (std::vector<std::string>{"q", "p"}));
}

TEST_F(Render, LabelsSlotsAndSearch) {
    EXPECT_EQ(Phrases::label("Meet at {place}."), "Meet at [a place].");
    // An unknown type shows as [...], the digit in place2 only tells two blanks of one type apart,
    // and a brace that is never closed stays as plain text.
    EXPECT_EQ(Phrases::label("{amount} at {place2} and {"), "[...] at [a place] and {");
    EXPECT_EQ(Phrases::slots("send"), (std::vector<std::string>{"n", "unit", "place", "place"}));
    EXPECT_TRUE(Phrases::slots("nothing").empty());
    EXPECT_EQ(Phrases::label_of(42), Phrases::UNKNOWN);

    // The book lists yes, gone, yes, no: the repeat and the id that no phrase has are left out,
    // and the order is kept.
    EXPECT_EQ(Phrases::answers("meet"), (std::vector<std::string>{"yes", "no"}));
    EXPECT_TRUE(Phrases::answers("gone").empty());

    EXPECT_EQ(Phrases::find("  "), Phrases::ids());
    EXPECT_EQ(Phrases::find("  ", "war"), (std::vector<std::string>{"send", "who"}));
    // The words are looked for one by one and in either case. In the label "Meet at [a place]
    // [when], then go [which way]." the two words do not stand together, yet it matches.
    EXPECT_EQ(Phrases::find("PLACE then"), (std::vector<std::string>{"meet", "send"}));
    EXPECT_EQ(Phrases::find("place then", "talk"), std::vector<std::string>{"meet"});
    // The search runs over the label and not the raw template, so "which" is found in the [which
    // way] of the dir blank.
    EXPECT_EQ(Phrases::find("[a place] which"), std::vector<std::string>{"meet"});
    // "send" has two place blanks but is listed once.
    EXPECT_EQ(Phrases::with_slot("place"), (std::vector<std::string>{"meet", "send"}));
}

TEST_F(Render, CheckAndTidy) {
    // Two refusals are kept apart. Arguments that are no list, or a list of the wrong length, are
    // "not filled in yet"; a full list with a value that does not suit its blank is "not filled in
    // rightly". A number must be one that is offered, so 25 fails where 20 passes, and 20.0 counts
    // as 20.
    const struct {
        Var pid, args;
        const char* want;
    } cases[] = {
        {"send", {20, "archer", "carn_brea", "cornwall"}, ""},
        {"send", {20.0, "archer", "cornwall", "launceston"}, ""},
        {"send", {25, "archer", "cornwall", "cornwall"}, "That message is not filled in rightly."},
        {"send", {20.5, "archer", "cornwall", "cornwall"}, "That message is not filled in rightly."},
        {"send", {-20, "archer", "cornwall", "cornwall"}, "That message is not filled in rightly."},
        {"send", {"20", "archer", "cornwall", "cornwall"}, "That message is not filled in rightly."},
        {"send", {true, "archer", "cornwall", "cornwall"}, "That message is not filled in rightly."},
        {"send", {20, "rebel", "cornwall", "cornwall"}, "That message is not filled in rightly."},
        {"send", {20, "archer", "nowhere", "cornwall"}, "That message is not filled in rightly."},
        {"send", {20, "archer", "cornwall"}, "That message is not filled in yet."},
        {"send", Var::object(), "That message is not filled in yet."},
        {"trade", {10000, "coal", "moat"}, ""},
        {"trade", {10000, "Coal", "moat"}, "That message is not filled in rightly."},
        {"meet", {"cornwall", "w1", "nw"}, ""},
        {"meet", {"cornwall", "w2", "nw"}, "That message is not filled in rightly."},
        {"who",
         {"scots", "scots", "h2", "devon"},
         "That message is not filled in rightly."}, // no players offline
        {"nothing", Var::array(), "There is no such message in the book."},
        {Var(), Var::array(), "There is no such message in the book."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Phrases::check(c.pid, c.args, g), c.want) << c.pid << " " << c.args;

    // The blanks of "send" are n, unit, place, place. Only the number blank is turned into an
    // integer, so 20.0 becomes 20 while the 3.7 in a place blank stays, to be refused by check().
    const Var tidied = Phrases::tidy("send", {20.0, "archer", 3.7, "x"});
    EXPECT_EQ(tidied, (Var{20, "archer", 3.7, "x"}));
    // Tested separately, as equality need not tell 20 from 20.0.
    EXPECT_TRUE(tidied[0].is_number_integer());
    // The fraction is cut towards zero, not rounded: -75.9 gives -75.
    EXPECT_EQ(Phrases::tidy("send", {-75.9}), Var{-75});
    // Only the size is compared, because NAN is not equal to itself.
    EXPECT_EQ(Phrases::tidy("send", {NAN, 1e300}).size(), 2u); // left as they are, never cast
    EXPECT_EQ(Phrases::tidy("send", "20"), Var::array());
}

// The same id h2 is refused offline and accepted once the humans are in the game. A "who" blank
// takes both players and lords, while "player" and "lord" blanks each take their own kind.
TEST_F(Render, PlayersAndLordsOnline) {
    EXPECT_FALSE(Phrases::arg_ok("player", "h2", g));
    go_online();
    EXPECT_TRUE(Phrases::arg_ok("player", "h2", g));
    EXPECT_TRUE(Phrases::arg_ok("who", "h2", g));
    EXPECT_TRUE(Phrases::arg_ok("who", "scots", g));
    EXPECT_FALSE(Phrases::arg_ok("lord", "h2", g));
    EXPECT_EQ(Phrases::check("who", {"h3", "scots", "h2", "devon"}, g), "");
    // Inside the sentence the lord's "The" is lowered to "the"; the picker label further down
    // keeps the capital.
    EXPECT_EQ(Phrases::render("who", {"h3", "scots", "h2", "devon"}, g),
              "Anna h3 of House Penrose and the King of Scots and Anna h2 of House Penrose hold Devon.");

    // A human lord known only by faction record, as other lords appear on a player's machine.
    g.F["h9"].kind = "player";
    // With no entry in PX the name is put together from the faction's ruler and name, and the
    // leading "House " is dropped: "House Tregothnan" gives "of Tregothnan". Empty fields show as
    // question marks, as for h8.
    g.F["h9"].ruler = "Bran";
    g.F["h9"].name = "House Tregothnan";
    EXPECT_EQ(Phrases::_who("h9", g), "Bran of Tregothnan");
    g.F["h8"].kind = "player";
    EXPECT_EQ(Phrases::_who("h8", g), "? of ?");
    EXPECT_EQ(Phrases::_who(7, g), "someone");
    EXPECT_EQ(Phrases::_who("nobody", g), "someone");

    // A retired player leaves the picker. h1 is the one looking and h8 and h9 are not in humans,
    // so h2 is the one player left, listed ahead of the lord.
    g.PX["h3"]->P.retired = true;
    std::vector<std::string> labels;
    for (const auto& c : Phrases::choices("who", g))
        labels.push_back(c.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Anna h2 of House Penrose", "The King of Scots"}));
    g.F["scots"].alive = false;
    EXPECT_EQ(Phrases::choices("lord", g).size(), 0u);
    EXPECT_TRUE(Phrases::arg_ok("lord", "scots", g)); // a fallen lord may still be named
}

TEST_F(Render, FilledSentences) {
    EXPECT_EQ(Phrases::render("meet", {"carn_brea", "m15", "se"}, g),
              "Meet at " + g.SITES.at("carn_brea").name + " in a quarter of an hour, then go south-east.");
    // In a place blank the shire id cornwall reads "Bodmin", whereas a shire blank shows the shire
    // itself, as devon reads "Devon" in the online test.
    EXPECT_EQ(Phrases::render("send", {1500, "man_at_arms", "cornwall", "launceston"}, g),
              "1,500 Men-at-Arms to Bodmin, then " + g.place_name("launceston") + ".");
    EXPECT_EQ(Phrases::render("trade", {10000, "iron", "walls"}, g), "10,000 iron for a Walls.");
    // Missing values show their blanks; only the first letter of the whole sentence is raised.
    EXPECT_EQ(Phrases::render("meet", Var::array(), g), "Meet at [a place] [when], then go [which way].");
    // A null counts as missing and shows the bracketed label; a value that is present but wrong
    // shows stock words instead, such as "some time" for m99 below.
    EXPECT_EQ(Phrases::render("meet", {nullptr, "now"}, g), "Meet at [a place] now, then go [which way].");
    EXPECT_EQ(Phrases::render("nothing", {"cornwall"}, g), Phrases::UNKNOWN);

    const auto pieces = Phrases::parts("meet", {"carn_brea", "m99"}, g);
    // Text and blanks alternate: text, place, a space, when, text, dir, full stop. The field i
    // counts blanks and not pieces, so piece 1 has i 0. A blank with a wrong value or none is
    // still a piece of its own.
    ASSERT_EQ(pieces.size(), 7u);
    EXPECT_EQ(pieces[1].i, 0);
    EXPECT_TRUE(pieces[1].set);
    EXPECT_EQ(pieces[3].t, "some time");
    EXPECT_FALSE(pieces[3].set);
    EXPECT_EQ(pieces[5].type, "dir");
    EXPECT_EQ(pieces[6].t, ".");
}

TEST_F(Render, HostileValuesNeverReachTheText) {
    // The length is given because a plain C string would end at the first zero byte. Eight
    // letters, the escape byte, three characters, two line ends, the written zero and the
    // literal's own terminator make 16.
    const std::string ctl = std::string("cornwall\x1b[2J\n\r\0", 16);
    const std::string huge(100000, 'x');
    const Var bad_ids[] = {
        true,       huge,       ctl,        Var::array({"cornwall"}), Var::object({{"id", "cornwall"}}),
        "\xff\xfe", "Cornwall", "cornwall "};
    for (const Var& v : bad_ids) {
        // A bad value is replaced whole by the stock words of its blank type; no part of it is
        // shown. Near misses such as "Cornwall" and "cornwall " are treated no better than a list
        // or an object.
        EXPECT_EQ(Phrases::render("meet", {v, v, v}, g), "Meet at a place some time, then go somewhere.")
            << v;
        // The first "a" belongs to the phrase, the second to the stock words "a building".
        EXPECT_EQ(Phrases::render("trade", {v, v, v}, g), "Some goods for a a building.") << v;
        EXPECT_EQ(Phrases::render("who", {v, v, v, v}, g), "Someone and someone and someone hold a shire.")
            << v;
        // The other two values are good ones, so the refusal comes from the place alone.
        EXPECT_NE(Phrases::check("meet", {v, "now", "n"}, g), "");
        EXPECT_FALSE(Phrases::has(v));
    }
    const double inf = std::numeric_limits<double>::infinity();
    // Converting a double that does not fit an integer is undefined in C++, so these must be
    // turned down before any cast. 1e17 would fit 64 bits and is still refused, which shows that
    // the limit for display is tighter than the integer range.
    const Var bad_numbers[] = {NAN,
                               inf,
                               -inf,
                               1e300,
                               -1e300,
                               std::numeric_limits<std::uint64_t>::max(),
                               std::numeric_limits<std::int64_t>::min(),
                               1e17};
    for (const Var& n : bad_numbers) {
        EXPECT_EQ(Phrases::render("trade", {n, "gold", "keep"}, g), "Some gold for a Keep.") << n;
        EXPECT_EQ(Phrases::check("trade", {n, "gold", "keep"}, g), "That message is not filled in rightly.")
            << n;
    }
    // Showing is more lenient than checking: 25 is not an offered number and check() refuses it,
    // yet it is rendered, with the fraction cut off.
    EXPECT_EQ(Phrases::render("trade", {25.9, "gold", "keep"}, g), "25 gold for a Keep.");
    EXPECT_EQ(Phrases::render("trade", {-1234567.5, "gold", "keep"}, g), "-1,234,567 gold for a Keep.");
    // Extra values beyond the blanks are ignored when shown and refused when sent.
    EXPECT_EQ(Phrases::render("yes", {"cornwall", huge}, g), "Yes.");
    // A phrase without blanks wants an empty list, so one value too many is a wrong length and
    // gets the same answer as one too few.
    EXPECT_EQ(Phrases::check("yes", {"cornwall"}, g), "That message is not filled in yet.");
    EXPECT_EQ(Phrases::render(huge, Var::array(), g), Phrases::UNKNOWN);
    EXPECT_EQ(Phrases::check(ctl, Var::array(), g), "There is no such message in the book.");
}

TEST(PhraseNumbers, GroupsOfThree) {
    EXPECT_EQ(Phrases::_num(0), "0");
    EXPECT_EQ(Phrases::_num(750), "750");
    EXPECT_EQ(Phrases::_num(1500), "1,500");
    EXPECT_EQ(Phrases::_num(10000), "10,000");
    // Six digits after a sign is the case where a separator could slip in right behind the minus.
    EXPECT_EQ(Phrases::_num(-123456), "-123,456");
    // The smallest value has no positive counterpart in long long, so it cannot simply be negated
    // before its digits are grouped.
    EXPECT_EQ(Phrases::_num(std::numeric_limits<long long>::min()), "-9,223,372,036,854,775,808");
}

TEST_F(Render, PickerChoices) {
    const auto n = Phrases::choices("n", g);
    ASSERT_EQ(n.size(), Phrases::NUMBERS.size());
    // The label is grouped for reading while v stays the plain number that check() and render()
    // take.
    EXPECT_EQ(n[15].label, "1,500");
    EXPECT_EQ(n[15].v, 1500);
    const auto res = Phrases::choices("res", g);
    ASSERT_EQ(res.size(), 6u);
    EXPECT_EQ(res[0].label, "Gold");
    const auto units = Phrases::choices("unit", g);
    // The counts of units and buildings are fixed here, so they have to be changed together with
    // the lists the pickers offer.
    EXPECT_EQ(units.size(), 31u);
    EXPECT_EQ(units[0].v, "levy");
    for (const auto& c : units)
        EXPECT_TRUE(Phrases::arg_ok("unit", c.v, g)) << c.v;
    EXPECT_EQ(Phrases::choices("build", g).size(), 23u);
    EXPECT_EQ(Phrases::choices("when", g).back().label, "next week");
    EXPECT_EQ(Phrases::choices("dir", g).size(), 8u);
    // Places are not listed by this picker, so callers have to bring the id from elsewhere.
    EXPECT_TRUE(Phrases::choices("place", g).empty());
    EXPECT_TRUE(Phrases::choices("player", g).empty()); // offline
    const auto shires = Phrases::choices("shire", g);
    ASSERT_EQ(shires.size(), g.MAP.size());
    // Strictly less, so the shires are sorted by label and no two labels are the same.
    for (std::size_t i = 1; i < shires.size(); ++i)
        EXPECT_LT(shires[i - 1].label, shires[i].label);
}

// The packaged book is found as the game finds its data folder, whatever the working folder.
TEST(PhraseBookFolder, FoundFromAnyWorkingFolder) {
    namespace fs = std::filesystem;
    // The working folder belongs to the whole process, so it is remembered and put back before the
    // temporary one is removed.
    const fs::path was = fs::current_path();
    const fs::path away = fs::path(::testing::TempDir()) / ("zz_phrases_cwd_" + std::to_string(::getpid()));
    fs::create_directories(away);
    fs::current_path(away);
    Phrases::path = std::string(Phrases::PATH);
    Phrases::reload();
    // Count and path are copied while the book found from PATH is still loaded; the lines below
    // put the packaged path back and load again.
    const int n = Phrases::count();
    const std::string read = Phrases::path;
    fs::current_path(was);
    fs::remove_all(away);
    Phrases::path = PACKAGED;
    Phrases::reload();
    EXPECT_GT(n, 0) << read;
    EXPECT_EQ(fs::path(read).filename(), "phrases.json");
}
