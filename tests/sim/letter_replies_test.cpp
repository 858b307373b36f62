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

#include "sim/letter_reply_tables.h"

using namespace zz;
namespace R = zz::LetterReplies;

namespace {

// The names of the {placeholders} of a text, in order, repeats kept.
std::vector<std::string> placeholders_of(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1)) {
        const std::size_t j = text.find('}', i);
        if (j == std::string_view::npos) break;
        out.emplace_back(text.substr(i + 1, j - i - 1));
    }
    return out;
}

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
    out.push_back(cur);
    return out;
}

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
    int n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '.' && s[i] != '!' && s[i] != '?') continue;
        std::size_t j = i;
        while (j + 1 < s.size() && (s[j + 1] == '.' || s[j + 1] == '!' || s[j + 1] == '?'))
            ++j;
        if (j + 1 == s.size() ||
            (s[j + 1] == ' ' && j + 2 < s.size() && !std::islower(static_cast<unsigned char>(s[j + 2]))))
            ++n;
        i = j;
    }
    if (!s.empty() && s.back() == '}') ++n;
    return n;
}

bool ends_with_mark(std::string_view s) {
    return !s.empty() && (s.back() == '.' || s.back() == '!' || s.back() == '?');
}

// The form one list's entries keep.
struct Form {
    int min_words, max_words;
    int min_sentences, max_sentences;
    std::set<std::string> allowed; // placeholders that may stand in it
};

// Checks every entry of a list against its form, and the list for emptiness and repeats.
void check_list(const std::string& where, R::Lines lines, const Form& f) {
    ASSERT_FALSE(lines.empty()) << where;
    std::set<std::string_view> seen;
    for (std::string_view line : lines) {
        SCOPED_TRACE(where + ": " + std::string(line));
        EXPECT_FALSE(line.empty());
        EXPECT_TRUE(seen.insert(line).second) << "repeated";
        EXPECT_EQ(line, std::string(line.substr(line.find_first_not_of(' ')))) << "leading space";
        EXPECT_EQ(line.find("  "), std::string_view::npos) << "double space";
        const int w = static_cast<int>(words(line).size());
        EXPECT_GE(w, f.min_words);
        EXPECT_LE(w, f.max_words);
        const int n = sentences(line);
        EXPECT_GE(n, f.min_sentences);
        EXPECT_LE(n, f.max_sentences);
        for (const std::string& p : placeholders_of(line))
            EXPECT_TRUE(f.allowed.count(p)) << "placeholder {" << p << "}";
        EXPECT_EQ(std::count(line.begin(), line.end(), '{'), std::count(line.begin(), line.end(), '}'));
    }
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

std::map<std::string, std::size_t> expected_reply_counts() {
    std::map<std::string, std::size_t> out;
    for (const std::string& row : REPLY_KEYS) {
        const std::vector<std::string> w = words(row);
        for (std::size_t i = 1; i < w.size(); ++i) {
            const std::vector<std::string> oc = split(w[i], '/');
            out[w[0] + ":" + oc[0]] = oc.size() > 1 ? std::stoul(oc[1]) : 4;
        }
    }
    return out;
}

[[maybe_unused]] std::set<std::string> reply_keys() {
    std::set<std::string> out;
    for (const R::Keyed& k : R::REPLY())
        out.emplace(k.key);
    return out;
}

const std::set<std::string> REPLY_PLACEHOLDERS{"pseat",  "seat", "region", "enemy", "amount",
                                               "answer", "fact", "advice", "about"};

} // namespace

TEST(LetterReplies, ReplyKeysAndLineCounts) {
    const auto want = expected_reply_counts();
    ASSERT_EQ(want.size(), 206u);
    std::map<std::string, std::size_t> got;
    std::size_t lines = 0;
    for (const R::Keyed& k : R::REPLY()) {
        EXPECT_TRUE(got.emplace(std::string(k.key), k.lines.size()).second) << "key twice: " << k.key;
        lines += k.lines.size();
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(lines, 829u);
    std::size_t letter_kinds = 0, tones = 0;
    for (const auto& [key, n] : want)
        (key.starts_with("write:") ? tones : letter_kinds) += 1;
    EXPECT_EQ(letter_kinds, 170u);
    EXPECT_EQ(tones, 36u);
}

TEST(LetterReplies, ReplyLinesKeepTheirForm) {
    for (const R::Keyed& k : R::REPLY()) {
        check_list(std::string(k.key), k.lines, {1, 20, 1, 3, REPLY_PLACEHOLDERS});
        for (std::string_view line : k.lines) {
            SCOPED_TRACE(line);
            const char c = line.front();
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) || c == '{' || line.starts_with("..."));
            // Only a placeholder that brings its own sentence may close a line.
            const bool own_sentence =
                line.ends_with("{fact}") || line.ends_with("{advice}") || line.ends_with("{about}");
            EXPECT_TRUE(ends_with_mark(line) || own_sentence);
            const std::vector<std::string> ps = placeholders_of(line);
            EXPECT_EQ(std::set<std::string>(ps.begin(), ps.end()).size(), ps.size()) << "placeholder twice";
        }
    }
}

TEST(LetterReplies, ReplyPlaceholdersStandWhereTheyBelong) {
    enum class Where { One, Every, EveryLast };
    struct Rule {
        std::string name;
        Where where;
        std::set<std::string> keys;
    };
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
            const std::string ph = "{" + r.name + "}";
            std::size_t holding = 0;
            for (std::string_view line : k.lines) {
                if (line.find(ph) == std::string_view::npos) continue;
                ++holding;
                if (r.where == Where::EveryLast) {
                    EXPECT_TRUE(line.ends_with(ph)) << line;
                }
            }
            if (!r.keys.count(std::string(k.key))) {
                EXPECT_EQ(holding, 0u);
            } else if (r.where == Where::One) {
                EXPECT_EQ(holding, 1u);
            } else {
                EXPECT_EQ(holding, k.lines.size());
            }
        }
    }
    const R::Lines about = R::reply("write:about:w");
    EXPECT_EQ(std::count(about.begin(), about.end(), "{about}"), 1);
    std::size_t opening = 0;
    for (std::string_view key : {"riddle:right", "riddle:wrong", "riddle:pass"})
        for (std::string_view line : R::reply(key))
            opening += line.starts_with("{answer}");
    EXPECT_GE(opening, 1u);
}

TEST(LetterReplies, PersonalityTablesKeepTheirForm) {
    std::size_t react = 0, voice = 0, sign = 0;
    for (std::string_view p : R::PERSONALITY_KEYS) {
        const std::string pers(p);
        for (int g = 0; g < 4; ++g) {
            const R::Lines l = R::REACT(p, g);
            EXPECT_EQ(l.size(), 6u) << pers << " grade " << g;
            react += l.size();
            check_list(pers + " REACT " + std::to_string(g), l, {1, 9, 1, 2, {}});
            for (std::string_view line : l)
                EXPECT_TRUE(ends_with_mark(line)) << line;
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(R::VOICE(p, i).size(), 8u) << pers;
            EXPECT_EQ(R::SIGN(p, i).size(), 6u) << pers;
            voice += R::VOICE(p, i).size();
            sign += R::SIGN(p, i).size();
            check_list(pers + " VOICE " + std::to_string(i), R::VOICE(p, i), {3, 11, 1, 2, {}});
            check_list(pers + " SIGN " + std::to_string(i), R::SIGN(p, i), {2, 8, 1, 2, {}});
        }
    }
    EXPECT_EQ(react, 144u);
    EXPECT_EQ(voice, 96u);
    EXPECT_EQ(sign, 72u);
    // Different personalities never share a list.
    for (std::size_t a = 0; a < R::PERSONALITY_KEYS.size(); ++a)
        for (std::size_t b = a + 1; b < R::PERSONALITY_KEYS.size(); ++b)
            EXPECT_NE(R::VOICE(R::PERSONALITY_KEYS[a], 0).data(), R::VOICE(R::PERSONALITY_KEYS[b], 0).data());
}

TEST(LetterReplies, LookupsFallBackSoundly) {
    EXPECT_TRUE(R::reply("trade:maybe").empty());
    EXPECT_TRUE(R::reply("").empty());
    EXPECT_EQ(R::reply("trade:yes").size(), 4u);
    // An unknown personality reads as the first; an index past the table as the nearest list.
    EXPECT_EQ(R::REACT("unheard", 1).data(), R::REACT("honourable", 1).data());
    EXPECT_EQ(R::REACT("merchant", 9).data(), R::REACT("merchant", 3).data());
    EXPECT_EQ(R::REACT("merchant", -2).data(), R::REACT("merchant", 0).data());
    EXPECT_EQ(R::SIGN("", 5).data(), R::SIGN("honourable", 1).data());
    EXPECT_EQ(R::VOICE("pious", -1).data(), R::VOICE("pious", 0).data());
}
