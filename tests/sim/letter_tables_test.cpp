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

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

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
        const std::set<std::string_view> once(ps.begin(), ps.end());
        for (auto p : once)
            ++m[std::string(p)];
    }
    return m;
}

} // namespace

TEST(LetterCheck, FindsPlaceholdersAndFaults) {
    EXPECT_EQ(lc::placeholders_of("To {player} at {pseat}, {x_1}."),
              (std::vector<std::string_view>{"player", "pseat", "x_1"}));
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
    EXPECT_FALSE(lc::ends_sentence("{fact}"));
    EXPECT_TRUE(lc::starts_capital("{seat} is cold."));
    EXPECT_FALSE(lc::starts_capital("cold."));

    constexpr std::string_view list[] = {"Good {seat}.", "bad {nope}", "Good {seat}.", "  "};
    const auto found = lc::problems("T", list, {.allowed = lc::FRAME});
    // The unknown placeholder, the missing stop, the lower-case start, the blank and the duplicate.
    EXPECT_EQ(found.size(), 5u) << joined(found);
    constexpr std::string_view none[] = {"x"};
    EXPECT_EQ(lc::problems("T", lt::Texts(none).subspan(1), {}).size(), 1u);
}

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
    EXPECT_TRUE(lt::opening(3).empty());
    EXPECT_TRUE(lt::opening(-1).empty());
    EXPECT_TRUE(lt::salute("mystic").empty());
}

TEST(LetterWords, PlaceholdersStandWhereTheyShould) {
    using Counts = std::map<std::string, int>;
    struct Row {
        std::string table, key;
        Counts want;
    };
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
        lt::Texts list = r.table == "SALUTE"    ? lt::salute(r.key)
                         : r.table == "ASIDE"   ? lt::aside(r.key)
                         : r.table == "CLOSING" ? lt::closing(r.key)
                         : r.table == "OPENING" ? lt::opening(std::stoi(r.key))
                                                : lt::postscript(r.key);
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
    EXPECT_EQ(pname, 3);
    EXPECT_EQ(title_seat, 3);
    EXPECT_EQ(self_seat, 1);
    EXPECT_EQ(only_me, 1);
    // The three closings that name the house sign as its ruler.
    for (auto p : {"honourable", "defensive"})
        for (auto c : lt::closing(p))
            if (lc::holds(c, "house")) {
                EXPECT_LT(c.find("{house}"), c.find("{me}")) << c;
            }
}
