// Checks on the letters' content tables.
#include "sim/letter_check.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/defs.h"

namespace zz::letter_check {

namespace {

// Fixed ASCII ranges, so the locale plays no part. A capital is outside them: "{Seat}" yields no
// placeholder, and stray_braces reports its "{".
bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The placeholder whose "{" stands at i, or an empty view when none starts there.
std::string_view name_at(std::string_view text, std::size_t i) {
    // The caller must already have found "{" at i, as it is not tested here. For "{seat}" at 0, j
    // runs from 1 to 5, where "}" stands, and the result is the four characters from 1.
    std::size_t j = i + 1;
    while (j < text.size() && name_char(text[j]))
        ++j;
    // j == i + 1 is the empty name "{}". The size test comes before text[j], so a text that ends
    // inside a name, such as "{sea", is not read past its end.
    if (j == i + 1 || j >= text.size() || text[j] != '}') return {};
    return text.substr(i + 1, j - i - 1);
}

} // namespace

// The views point into text and copy nothing, so they hold good only while the caller keeps that
// text alive. A name that stands twice is listed twice, which count_of and the single-use test in
// problems rely on.
std::vector<std::string_view> placeholders_of(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') continue;
        if (auto n = name_at(text, i); !n.empty()) {
            out.push_back(n);
            // Moves i to the closing brace, and the loop's own ++i then steps past it: for
            // "{seat}" at 0, i becomes 5 and the scan goes on at 6. An ill-formed "{" skips
            // nothing, so in "{{seat}" the second brace still gives "seat".
            i += n.size() + 1;
        }
    }
    return out;
}

int count_of(std::string_view text, std::string_view name) {
    int n = 0;
    for (auto p : placeholders_of(text))
        n += p == name ? 1 : 0;
    return n;
}

bool stray_braces(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The closing brace of a well-formed placeholder is jumped over below, so a "}" met here
        // has no opening of its own.
        if (text[i] == '}') return true;
        if (text[i] != '{') continue;
        auto n = name_at(text, i);
        if (n.empty()) return true;
        i += n.size() + 1;
    }
    return false;
}

// A name that is not allowed comes back as often as it stands in text. With an empty allowed,
// every placeholder is returned.
std::vector<std::string_view> unknown(std::string_view text, Texts allowed) {
    std::vector<std::string_view> out;
    for (auto p : placeholders_of(text))
        if (std::find(allowed.begin(), allowed.end(), p) == allowed.end()) out.push_back(p);
    return out;
}

bool blank(std::string_view text) {
    // all_of is true for an empty range, which is what makes "" blank. Taking unsigned char
    // matters, as std::isspace is undefined for a negative char, such as a byte of an accented
    // letter may be.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

bool bad_spacing(std::string_view text) {
    // front() and back() below are undefined on an empty view. An empty text is left to blank to
    // report.
    if (text.empty()) return false;
    auto sp = [](unsigned char c) { return std::isspace(c) != 0; };
    if (sp(static_cast<unsigned char>(text.front())) || sp(static_cast<unsigned char>(text.back())))
        return true;
    if (text.find("  ") != std::string_view::npos) return true;
    return text.find_first_of("\t\n\r") != std::string_view::npos;
}

// Looks at the last byte alone, so a text that closes with a quotation mark or with a placeholder,
// as in "Greetings, {pname}", does not count as a sentence. Lists of such texts need
// Form::sentence switched off.
bool ends_sentence(std::string_view text) {
    if (text.empty()) return false;
    char c = text.back();
    return c == '.' || c == '!' || c == '?';
}

bool starts_capital(std::string_view text) {
    if (text.empty()) return false;
    // The filled value is not known yet, so a well-formed placeholder is accepted as it stands. If
    // its value turns out to begin in lower case, composed_faults finds that in the finished
    // letter.
    if (text.front() == '{') return !name_at(text, 0).empty();
    return std::isupper(static_cast<unsigned char>(text.front())) != 0;
}

std::vector<std::string_view> duplicates(Texts list) {
    std::map<std::string_view, int> seen;
    std::vector<std::string_view> out;
    // A new count starts at 0, so the test is true at the second sighting and at no later one. The
    // list a, b, b, a, a gives b, then a: the order of second sightings, not of first ones.
    for (auto t : list)
        if (++seen[t] == 2) out.push_back(t);
    return out;
}

int entries_holding(Texts list, std::string_view name) {
    // Counts entries, not uses: an entry with "{seat}" twice adds one here, while count_of gives 2
    // for it.
    return static_cast<int>(std::count_if(list.begin(), list.end(), [&](auto t) { return holds(t, name); }));
}

// Faults come out in order of entry, with duplicates last because they concern the list as a
// whole. One entry can give several lines, and an empty result means that no fault was found.
std::vector<std::string> problems(std::string_view table, Texts list, const Form& form) {
    std::vector<std::string> out;
    const std::string tab(table);
    if (list.empty()) out.push_back(tab + ": empty list");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto t = list[i];
        // The index counts from 0, so the third entry of a table "closings" is reported as
        // closings[2], followed by its text in quotes.
        const std::string at = tab + "[" + std::to_string(i) + "] \"" + std::string(t) + "\": ";
        if (blank(t)) {
            out.push_back(at + "blank");
            // Without this, a blank entry would also be reported for its missing stop and capital,
            // and often for its spacing. Two equal blank entries still show up as duplicates
            // below.
            continue;
        }
        if (bad_spacing(t)) out.push_back(at + "bad spacing");
        if (stray_braces(t)) out.push_back(at + "stray brace");
        for (auto p : unknown(t, form.allowed))
            out.push_back(at + "placeholder {" + std::string(p) + "} not allowed");
        if (form.single_use) {
            auto ps = placeholders_of(t);
            // adjacent_find sees only neighbours, so equal names must first be sorted together. ps
            // is a list of views made for this test, and the entry itself is not touched.
            std::sort(ps.begin(), ps.end());
            if (std::adjacent_find(ps.begin(), ps.end()) != ps.end())
                out.push_back(at + "a placeholder twice");
        }
        if (form.sentence && !ends_sentence(t)) out.push_back(at + "does not end a sentence");
        if (form.capital && !starts_capital(t)) out.push_back(at + "does not begin with a capital");
    }
    for (auto d : duplicates(list))
        out.push_back(tab + ": duplicate \"" + std::string(d) + "\"");
    return out;
}

namespace {

// Works byte by byte and keeps the length. The phrase lists searched in its result must be in
// lower case themselves, or they could not match.
std::string lowered(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// low must already have been through lowered. A phrase also matches inside a longer word, since
// this is a plain substring search.
bool any_in(const std::string& low, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return low.find(w) != std::string::npos; });
}

// The defaults of the letters' data, and what they must never be read as.
constexpr std::string_view MISREAD[] = {"at the field", "after the field", "so falsely",
                                        "your enemy at the field"};
// Words and turns of phrase of a later age than the letters'.
constexpr std::string_view MODERN[] = {"stay safe", "account closed", "square now", "shilling",   "minute",
                                       "okay",      "weekend",        "no problem", "stay strong"};
// House names that need "the" in running text.
constexpr std::string_view NEEDS_THE[] = {"Kingdom of", "Lordship of", "Mormaerdom of",  "Jarldom of",
                                          "Ostmen of",  "Ui Neill",    "Regency Council"};
// Kinds in which a lord asks for help because it is short, and the plenty they must not boast of.
constexpr std::string_view NEED_KINDS[] = {"request", "beg", "plea", "help"};
// Matched as substrings of the lowered letter, so "stores are full" also catches "stores are
// fuller", but not "storehouses are full".
constexpr std::string_view PLENTY[] = {"barns are full", "full warehouse", "full to the rafters",
                                       "stores are full", "storehouses are fuller"};

} // namespace

// The checks down to the house names run for any letter; those after them depend on kind. An empty
// kind, the default, matches none of the listed kinds and so skips them.
std::vector<std::string> composed_faults(std::string_view letter, std::string_view kind) {
    std::vector<std::string> out;
    const std::string low = lowered(letter);
    if (letter.find_first_of("{}") != std::string_view::npos) out.push_back("a placeholder left over");
    // Sentence starts: the first letter, and the first letter after a stop and a blank.
    auto lower_at = [&](std::size_t i) {
        // The bounds test lets an empty letter pass through the check of its first character.
        return i < letter.size() && std::islower(static_cast<unsigned char>(letter[i])) != 0;
    };
    if (lower_at(0)) out.push_back("begins in lower case");
    // Written as i + 2 < size() because size() - 2 would wrap round to a huge number for a letter
    // of fewer than two characters.
    for (std::size_t i = 0; i + 2 < letter.size(); ++i) {
        const char c = letter[i];
        // Exactly one blank must follow the stop, so "3.5" is passed over. In "well... then" the
        // first two stops are followed by another stop, and the third one gives the fault, once.
        if ((c == '.' || c == '!' || c == '?') && letter[i + 1] == ' ' && lower_at(i + 2)) {
            // The excerpt takes up to 12 characters before the stop, the stop, and up to 13 after
            // it. With i = 20 it runs from 8 to 33; with i = 5 it starts at 0, since i - 12 would
            // wrap. substr cuts the count at the letter's end.
            const std::size_t from = i >= 12 ? i - 12 : 0;
            out.push_back("a sentence begins in lower case: \"" +
                          std::string(letter.substr(from, i + 14 - from)) + "\"");
        }
    }
    // "60 Gold": an amount, a blank, a goods name with its capital.
    for (const auto good : Defs::RES) {
        const std::string name(Defs::res_name(good));
        for (std::size_t at = letter.find(" " + name); at != std::string_view::npos;
             at = letter.find(" " + name, at + 1)) {
            // For "60 Gold" the blank is at 2 and the name has 4 letters, so end is 7, just past
            // the word. The test below keeps a longer word that merely begins with the name, such
            // as "60 Golden", from counting.
            const std::size_t end = at + 1 + name.size();
            const bool word_ends =
                end >= letter.size() || std::isalpha(static_cast<unsigned char>(letter[end])) == 0;
            // at > 0 guards letter[at - 1] when the letter begins with the blank. The digit before
            // the blank is what marks an amount; a capitalised name elsewhere is left alone.
            if (at > 0 && std::isdigit(static_cast<unsigned char>(letter[at - 1])) != 0 && word_ends)
                out.push_back("goods capitalised: \"" + name + "\"");
        }
    }
    for (const auto m : MISREAD)
        if (low.find(m) != std::string::npos) out.push_back("a default misread: \"" + std::string(m) + "\"");
    for (const auto m : MODERN)
        if (low.find(m) != std::string::npos) out.push_back("modern idiom: \"" + std::string(m) + "\"");
    for (const auto h : NEEDS_THE)
        for (std::size_t at = letter.find(h); at != std::string_view::npos; at = letter.find(h, at + 1)) {
            // Takes the four characters before the name, or the fewer there are. A name at the
            // very start gets an empty view, which equals neither form of the article, and is
            // reported. The search is on letter, not low, because the house names carry capitals.
            const std::string_view before = letter.substr(at >= 4 ? at - 4 : 0, at >= 4 ? 4 : at);
            if (before != "the " && before != "The ")
                out.push_back("a house without its article: \"" + std::string(h) + "\"");
        }
    const auto is = [&](std::initializer_list<std::string_view> kinds) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    if (std::find(std::begin(NEED_KINDS), std::end(NEED_KINDS), kind) != std::end(NEED_KINDS))
        for (const auto p : PLENTY)
            if (low.find(p) != std::string::npos)
                out.push_back("plenty in a letter of need: \"" + std::string(p) + "\"");
    // A gloat is sent by a lord that is merely stronger than its enemy, so it claims no battle.
    // The honourable lords' proverb of mercy to "a beaten man" is an aside, not a claim.
    if (is({"gloat"})) {
        // A copy, because the truce check further down still reads low in full.
        std::string told = low;
        for (std::size_t at; (at = told.find("a beaten man")) != std::string::npos;)
            told.erase(at, 12);
        if (any_in(told, {"beaten", "crushed", "routed", "in battle", "in the field", "victory"}))
            out.push_back("a gloat claims a battle");
    }
    // A truce is offered at war and at peace alike, so it speaks of no fighting.
    if (is({"truce"}) &&
        any_in(low, {"bloodshed", "lay down our arms", "put up our swords", "stand guard against you",
                     "this strife", "our quarrel has cost", "widows"}))
        out.push_back("a truce speaks of a war");
    return out;
}

namespace {

// Words and turns of phrase by feeling, in lower case. A glad one beside a sad or a cross one jars.
constexpr std::string_view GLAD_WORDS[] = {
    "best of humours",
    "light heart",
    "high spirits",
    "my spirits",
    "merry",
    "smiling",
    "good cheer",
    "cheerful",
    "singing",
    "rejoic",
    "splendid",
    "delight",
    "ha!",
    "well struck",
    "breathe easier",
    "relief",
    "birdsong",
    "laughter",
    "glory be",
    "bring out the ale",
    "generous mood",
    "the ledger sings",
    "handsome profit",
    "what a morning",
    "i could embrace you",
    "safe! truly safe",
    "weight off my mind",
    "heart is easy",
};
// "grieve" and "grief" both stand here because neither contains the other. The order decides which
// phrase shows returns when a text holds several.
constexpr std::string_view SAD_WORDS[] = {
    "sorrow",        "grieve",           "grief",        "mourn",      "despair",    "alas",           "weep",
    "sorry to hear", "harvest was thin", "thin harvest", "thin barns", "hard thing", "no shame in it",
};
// Entries match inside words, so the mark in "cur!" counts: a bare "cur" would also be found in
// "secure".
constexpr std::string_view CROSS_WORDS[] = {
    "temper",      "vexed",         "foul humour",      "out of sorts",      "sick to death",
    "no mood for", "sore head",     "patience is thin", "short of patience", "little patience",
    "revenge",     "insolence",     "you will pay",     "robbery",           "swindled",
    "cur!",        "wretched week",
};
// Kinds a lord sends in friendship or in need, and what must not be said in them.
constexpr std::string_view FRIENDLY_KINDS[] = {
    "beg",  "thanks", "grateful", "truce",   "peace",    "birth", "wedding", "condolence", "sorry", "apology",
    "plea", "help",   "gift",     "present", "alliance", "feast", "praise",  "rank",       "alms",  "lost",
};
// Looked for by clashes only when the kind is among FRIENDLY_KINDS; in other kinds these phrases
// pass.
constexpr std::string_view INSULTS[] = {"thinks so well of", "such as it is", "sit snug", "weakness invites"};
// Words too common to mark a repeated phrase.
constexpr std::string_view COMMON[] = {"that", "this",  "with", "your", "have", "will",  "would", "shall",
                                       "from", "they",  "them", "what", "when", "there", "their", "been",
                                       "were", "which", "more", "than", "into", "upon",  "such"};

// The words of text as they stand, each with the number of its sentence.
struct Word {
    std::string text;
    // The number of stops passed before the word. An ellipsis raises it by three, so the numbers
    // may have gaps; they serve to tell whether two words share a sentence, not to count
    // sentences.
    int sentence = 0;
};
// Keeps the case of the words, which clashes needs both to know house names and to leave out runs
// with capitals. Digits, hyphens and other marks end a word and are dropped; an apostrophe stays
// in it.
std::vector<Word> words_of(std::string_view text) {
    std::vector<Word> out;
    std::string w;
    int sentence = 0;
    for (const char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '\'') {
            w += c;
            continue;
        }
        // The word is stored before the stop raises the number, so it belongs to the sentence it
        // closes: "Go home. Rest" gives Go 0, home 0, Rest 1. Two marks in a row leave w empty and
        // add no word.
        if (!w.empty()) out.push_back({w, sentence});
        w.clear();
        if (c == '.' || c == '!' || c == '?') ++sentence;
    }
    // Stores the last word of a text that does not end with a mark.
    if (!w.empty()) out.push_back({w, sentence});
    return out;
}

// The comparison is exact, so "That" would count as weighty though "that" does not. Clashes
// discards any run holding a capital, so this does not affect its result.
bool weighty(const std::string& w) {
    return w.size() >= 4 && std::find(std::begin(COMMON), std::end(COMMON), w) == std::end(COMMON);
}

} // namespace

// The result is a view of the list's own literal, not of the local low, so it stays valid after
// the return. It is the first phrase in list order: a text with "merry" before "light heart" gives
// "light heart".
std::string_view shows(std::string_view text, Feeling feeling) {
    const std::string low = lowered(text);
    const Texts list = feeling == Feeling::glad  ? Texts(GLAD_WORDS)
                       : feeling == Feeling::sad ? Texts(SAD_WORDS)
                                                 : Texts(CROSS_WORDS);
    for (const auto w : list)
        if (low.find(w) != std::string::npos) return w;
    return {};
}

std::vector<std::string> clashes(std::string_view text, std::string_view kind) {
    std::vector<std::string> out;
    // With no glad phrase there is nothing to clash, and sad beside cross is accepted. Otherwise
    // there is at most one line for each of the two other feelings, naming the first phrase found.
    const std::string_view glad = shows(text, Feeling::glad);
    if (!glad.empty())
        for (const Feeling f : {Feeling::sad, Feeling::cross})
            if (const std::string_view other = shows(text, f); !other.empty())
                out.push_back("\"" + std::string(glad) + "\" beside \"" + std::string(other) + "\"");
    // Runs of three words in lower case, two of them words of weight, that stand in two sentences
    // (a name, or a turn of phrase that repeats itself on purpose within one sentence, is no fault).
    const std::vector<Word> w = words_of(text);
    std::map<std::string, int> first_in;
    for (std::size_t i = 0; i + 2 < w.size(); ++i) {
        // Sentence numbers never fall along w, so if the outer two words agree, the middle one
        // does too.
        if (w[i].sentence != w[i + 2].sentence) continue;
        int weight = 0;
        bool lower = true;
        for (std::size_t j = i; j < i + 3; ++j) {
            weight += weighty(w[j].text) ? 1 : 0;
            // text[0] is there to read because words_of stores no empty word. A word that begins
            // with an apostrophe fails the test and drops the run.
            lower = lower && std::islower(static_cast<unsigned char>(w[j].text[0])) != 0;
        }
        // "near my border" has weight 2, from "near" and "border", and is kept. "that you have"
        // has weight 0 and may recur freely.
        if (weight < 2 || !lower) continue;
        const std::string run = w[i].text + " " + w[i + 1].text + " " + w[i + 2].text;
        const auto [at, fresh] = first_in.try_emplace(run, w[i].sentence);
        // first_in holds the sentence where the run first stood. A repeat within that sentence is
        // let pass; one in another sentence is reported and the entry set to -1, which no sentence
        // has, so a third use adds no second line.
        if (!fresh && at->second != w[i].sentence && at->second >= 0) {
            out.push_back("a phrase twice: \"" + run + "\"");
            at->second = -1;
        }
    }
    // A house named twice in one sentence.
    for (const auto h : NEEDS_THE) {
        // Keyed by the sentence and the word after the two-word name, so "Kingdom of Powys" and
        // "Kingdom of Gwent" in one sentence are kept apart. Testing for exactly 2 gives one line
        // however often the name recurs there.
        std::map<std::pair<int, std::string>, int> named;
        for (std::size_t i = 0; i + 2 < w.size(); ++i) {
            const std::string two = w[i].text + " " + w[i + 1].text;
            if (h != two) continue;
            if (++named[{w[i].sentence, w[i + 2].text}] == 2)
                out.push_back("a house named twice in a sentence: \"" + two + " " + w[i + 2].text + "\"");
        }
    }
    if (std::find(std::begin(FRIENDLY_KINDS), std::end(FRIENDLY_KINDS), kind) != std::end(FRIENDLY_KINDS)) {
        const std::string low = lowered(text);
        for (const auto insult : INSULTS)
            if (low.find(insult) != std::string::npos)
                out.push_back("an insult in a friendly letter: \"" + std::string(insult) + "\"");
    }
    return out;
}

} // namespace zz::letter_check
