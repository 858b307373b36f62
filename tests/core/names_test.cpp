#include <gtest/gtest.h>

#include "core/names.h"

using namespace zz;

TEST(Names, MalformedBytesReadAsOneLetterEachAndAreNeverCut) {
    // A lone continuation byte, a truncated sequence, an overlong slash and an encoded surrogate.
    const std::string rep = "\xEF\xBF\xBD";
    for (const std::string bad : {"\x80", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80"}) {
        EXPECT_EQ(Names::char_count(bad), bad.size()) << bad.size();
        std::string shown = "a";
        for (std::size_t i = 0; i < bad.size(); ++i)
            shown += rep;
        EXPECT_EQ(Names::clean_text("a" + bad), shown) << bad.size();
    }
    const std::string mixed = "\xC3\x86the\xF0\x9F\x9B\xA1"; // Æ, three letters, a four-byte letter
    EXPECT_EQ(Names::char_count(mixed), 5u);
    EXPECT_EQ(Names::cut_to(mixed, 1), "\xC3\x86");
    EXPECT_EQ(Names::cut_to(mixed, 4), "\xC3\x86the");
    EXPECT_EQ(Names::cut_to(mixed, 9), mixed);
}

TEST(Names, CleaningDropsControlsAndTrimsEveryKindOfBlank) {
    EXPECT_EQ(Names::clean_text("\xE2\x80\x83 Edmund\t\r\n\xC2\xA0"), "Edmund"); // em space, no-break space
    EXPECT_EQ(Names::clean_text(std::string("Ed\0mund", 7)), "Ed mund");
    EXPECT_EQ(Names::clean_text("\xE2\x81\xA6"
                                "Ed\xE2\x81\xA9"),
              "Ed"); // an isolate pair
    EXPECT_EQ(Names::or_default(" \x1b ", "Corvellan"), "Corvellan");
    EXPECT_EQ(Names::house_for("Edmund ", 15), "House of Edmund");
}

// A house's name takes the verb of one or of many as its head word does.
TEST(Names, AHouseOfManyTakesTheVerbOfMany) {
    struct Case {
        const char* house;
        bool many;
    };
    for (const Case c :
         {Case{"Outlaws", true}, Case{"Rebels", true}, Case{"Danish Vikings", true},
          Case{"French Raiders", true}, Case{"Free Lords", true}, Case{"Ostmen of Dublin", true},
          Case{"Ui Neill of Tyrone", true}, Case{"House Bigod", false}, Case{"House Hastings", false},
          Case{"House of Edmund", false}, Case{"Kingdom of Scots", false},
          Case{"Kingdom of the Isles", false}, Case{"The Pretender", false}, Case{"", false}}) {
        EXPECT_EQ(Names::many(c.house), c.many) << c.house;
        EXPECT_STREQ(Names::verb(c.house, "marches", "march"), c.many ? "march" : "marches") << c.house;
    }
}
