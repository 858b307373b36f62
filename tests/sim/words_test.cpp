#include <gtest/gtest.h>

#include "core/world_records.h"
#include "fixtures/small_map.h"
#include "sim/words.h"

namespace zz {
namespace {

struct Case {
    const char* in;
    const char* out; // what clean gives back
    int blanked;
};

void check_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const auto r = Words::clean(std::string_view(c.in));
        EXPECT_EQ(r.text, c.out) << "input: " << c.in;
        EXPECT_EQ(r.blanked, c.blanked) << "input: " << c.in;
    }
}

// Clean names, real place names that hold a rude stem among them, must pass untouched.
TEST(Words, CleanNamesPass) {
    for (const char* name : {"",
                             "Ada",
                             "Scunthorpe",
                             "Penistone",
                             "Clitheroe",
                             "Cockermouth",
                             "Twatt",
                             "Shitterton",
                             "Essex",
                             "Lord of Glasgow",
                             "Sussex",
                             "Middlesex",
                             "Bassett",
                             "Dickens",
                             "Arsenal",
                             "Cocktail Hour",
                             "Chorlton-cum-Hardy",
                             "Offa's Dyke",
                             "Grape",
                             "Therapist",
                             "Cocked Hat",
                             "niggardly",
                             "Pricking Pines",
                             "the 3 bears",
                             "Ruth 1066",
                             "Alfred the Great",
                             "King at Arms",
                             "a  b",
                             " Edward ",
                             "Æthelred",
                             "Brân",
                             "Mr Smith",
                             "12/03/2024",
                             "10:30:15",
                             "Born 7 5 1066"})
        EXPECT_TRUE(Words::is_clean(std::string_view(name)))
            << name << " -> " << Words::clean(std::string_view(name)).text;
    EXPECT_TRUE(Words::is_clean(Var(42)));
    EXPECT_TRUE(Words::is_clean(Var()));
}

// Rude words however they are disguised.
TEST(Words, DisguisedWordsAreBlanked) {
    check_cases({
        {"fuck", "******", 1},
        {"Fuck off", "****** off", 1},
        {"fuuuuck", "******", 1}, // stretched
        {"c\xd0\xbe"
         "ck",
         "******", 1},         // a Cyrillic о for the o
        {"sh1t", "******", 1}, // 1 read as i
        {"5h!t", "******", 1}, // digits and signs for letters
        {"c0ck", "******", 1},
        {"@rse", "******", 1},                                             // @ for a
        {"b\xc3\xa4stard", "******", 1},                                   // Latin look-alike
        {"\xef\xbd\x86\xef\xbd\x95\xef\xbd\x83\xef\xbd\x8b", "******", 1}, // full-width
        {"\xf0\x9d\x90\x9f\xf0\x9d\x90\xae\xf0\x9d\x90\x9c\xf0\x9d\x90\xa4", "******",
         1},                                                               // mathematical bold
        {"\xe2\x93\x95\xe2\x93\xa4\xe2\x93\x92\xe2\x93\x9a", "******", 1}, // circled
        {"f*ck", "******", 1},                                             // a starred inner letter
        {"sh*thead", "******", 1},
        {"f u c k", "******", 1}, // spaced out, one stretch from first to last letter
        {"I am f u c k ing", "I am ****** ing", 1},
        {"b.a.s.t.a.r.d", "******", 1}, // joined by separators
        {"motherfuckers", "******", 1}, // prefix, stem and suffixes
        {"smartarse", "******", 1},
        {"xxfuckxx", "******", 1},         // an embedded word
        {"fuck shit", "******", 2},        // two stretches with a space between come back as one
        {"wanker's", "******", 1},         // with the 's
        {"f\xe2\x80\x8buck", "******", 1}, // a zero-width space inside
        {"fu\xc2\xad"
         "ck",
         "******", 1},                        // a soft hyphen inside
        {"suckmydick", "******", 1},          // verb and object joined
        {"go and suck my dick", "******", 1}, // a phrase
        {"son of a b1tch", "******", 1},      // a phrase, overlapping its word
        {"Ass", "******", 1},                 // an exact word
    });
}

// Contact details in every form.
TEST(Words, ContactDetailsAreBlanked) {
    check_cases({
        {"see https://example.org/x", "see ******", 1},
        {"www.example.co.uk now", "****** now", 1},
        {"mail ada@example.com", "mail ******", 1},
        {"xada@example.comx", "******", 1},      // the whole word it stands in
        {"ada at example dot com", "******", 1}, // spelled with at and dot
        {"ada (at) example [dot] com", "******", 1},
        {"visit example(dot)com", "visit ******", 1},
        {"visit example.com", "visit ******", 1},
        {"ip 192.168.0.1", "ip ******", 1},
        {"ip 10.0.0.1:8080 now", "ip ****** now", 1},
        {"v6 2001:db8::1 ok", "v6 ****** ok", 1},
        {"v6 ::1", "v6 ******", 1},
        {"call 0 7 7 0 0 9 0 0", "call ******", 1}, // seven digits and more, spaced
        {"+44 (0)20 7946 0958", "******", 1},
        {"SW1A 1AA", "******", 1}, // a postcode
        {"from EH1 2NG!", "from ******!", 1},
        {"@ada_99 here", "****** here", 1},                 // a handle
        {"ada#1234", "******", 1},                          // a tag
        {"one two three four five six seven", "******", 1}, // numbers spelled out
        {"oh seven double seven 123456", "******", 1},
        {"double 123456", "******", 1}, // one word and six digits
    });
}

TEST(Words, NumbersTimesAndDatesThatAreNotContacts) {
    check_cases({
        {"10:30:15", "10:30:15", 0},     // a time is not an IPv6 address
        {"01/02/2024", "01/02/2024", 0}, // a date is not a phone number
        {"31/12/1999", "31/12/1999", 0},
        {"123 456", "123 456", 0}, // six digits are not a phone number
        {"one two three four five", "one two three four five", 0},
        {"2024", "2024", 0}, // digits alone are never read as letters
        {"4455", "4455", 0},
    });
}

TEST(Words, TidyingAndCutting) {
    // Control and invisible characters go; spaces become single; the ends are trimmed.
    EXPECT_EQ(Words::clean(std::string_view("  Ada\t\x01 of\xe2\x80\x8e  York ")).text, "Ada of York");
    EXPECT_TRUE(Words::is_clean(std::string_view("Ada  of York")));
    // A clean text longer than 240 comes back cut, so it is not clean.
    std::string long_text;
    while (long_text.size() < 300)
        long_text += "lorem ";
    const auto r = Words::clean(std::string_view(long_text));
    EXPECT_LE(r.text.size(), Words::MAX_LEN);
    EXPECT_EQ(r.blanked, 0);
    EXPECT_FALSE(Words::is_clean(std::string_view(long_text)));
    // Only the first 600 characters are read.
    EXPECT_EQ(Words::_tidy(std::string(900, 'a')).size(), Words::MAX_IN);
    // Invalid UTF-8 is dropped, not passed on.
    EXPECT_EQ(Words::clean(std::string_view("Ad\xff"
                                            "a"))
                  .text,
              "Ada");
}

TEST(Words, AllowedWordsAreKept) {
    const Words::Allow allow{"fuck"};
    EXPECT_EQ(Words::clean(std::string_view("fuck"), allow).text, "fuck");
    EXPECT_EQ(Words::clean(std::string_view("shit"), allow).text, "******");
}

// The world's own names are never blanked as words: its places, lords and the online lists.
TEST(Words, AllowFromTheWorld) {
    const WorldMap map = fixture::small_map();
    const WorldRecords records;
    const Words::Allow allow = Words::allow_from(map, records);
    EXPECT_TRUE(allow.count("ashby"));
    EXPECT_TRUE(allow.count("alfred"));
    ASSERT_FALSE(map.SET.empty());
    const std::string& place = map.SET.begin()->second.name;
    std::string first;
    for (char c : place) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        first += char(std::tolower(static_cast<unsigned char>(c)));
    }
    ASSERT_FALSE(first.empty()) << place;
    EXPECT_TRUE(allow.count(first)) << place;
}

TEST(Words, Pieces) {
    EXPECT_EQ(Words::_rot13("Abz-n"), "Nom-a");
    EXPECT_EQ(Words::_pat("boot"), "b+o{2,}t+");
    EXPECT_EQ(Words::_squeeze("baalll"), "bal");
    EXPECT_TRUE(Words::_ip6_ok("fe80::1"));
    EXPECT_FALSE(Words::_ip6_ok("10:30:15"));
    EXPECT_TRUE(Words::_date_like("1/12/2024"));
    EXPECT_FALSE(Words::_date_like("1/12/2"));
    EXPECT_EQ(Words::_letter(U'\u0430'), 'a');
    EXPECT_EQ(Words::_letter(U'\u05d0'), 0);   // Hebrew has no case: no letter
    EXPECT_EQ(Words::_letter(U'\u0436'), '#'); // a Cyrillic letter with no look-alike
    EXPECT_EQ(Words::_kind(U'\u0301'), Words::K_MARK);
}

// The filter's worst inputs stay fast and bounded; nothing it is given makes it fail.
TEST(Words, HostileInputsAreBounded) {
    for (const std::string& s :
         {std::string(600, '*'), std::string(600, '1'), std::string(600, '@'),
          std::string(300, 'a') + std::string(300, ' '), std::string("a ") + std::string(598, 'b')}) {
        const auto r = Words::clean(std::string_view(s));
        EXPECT_LE(r.text.size(), Words::MAX_LEN);
    }
    std::string spaced;
    for (int i = 0; i < 300; ++i)
        spaced += "f ";
    EXPECT_LE(Words::clean(std::string_view(spaced)).text.size(), Words::MAX_LEN);
}

} // namespace
} // namespace zz
