/*
 * Feeds single command-line arguments to UserArgs and checks the key and value that come out, then
 * how repeated and absent keys are answered.
 */
#include <gtest/gtest.h>

#include "app/user_args.h"

using namespace zz;

TEST(UserArgs, KeysValuesAndEquals) {
    struct Case {
        const char* arg;
        const char* key;
        const char* value; // nullptr: the argument gives no key
    };
    // The first equals sign alone splits, so a value may hold more of them; a bare word gets the
    // value "1", and the leading dashes are optional.
    const Case cases[] = {
        {"--server", "server", "1"},
        {"--port=7000", "port", "7000"},
        {"--update-server=http://h/x?a=b=c", "update-server", "http://h/x?a=b=c"},
        {"--phone=2400x1080", "phone", "2400x1080"},
        {"--empty=", "empty", ""},
        {"detail=0", "detail", "0"},
        {"plain", "plain", "1"},
        {"--=x", "", nullptr},
        {"--", "", nullptr},
    };
    for (const Case& c : cases) {
        const UserArgs a({c.arg});
        SCOPED_TRACE(c.arg);
        if (!c.value) {
            EXPECT_TRUE(a.all().empty());
            continue;
        }
        ASSERT_TRUE(a.has(c.key));
        EXPECT_EQ(a.get(c.key), c.value);
        // Exactly one entry, so no stray key is stored beside the expected one.
        EXPECT_EQ(a.all().size(), 1u);
    }
}

TEST(UserArgs, LaterArgumentReplacesEarlier) {
    const UserArgs a({"--screen=800x600", "--screen=1024x768"});
    EXPECT_EQ(a.get("screen"), "1024x768");
    EXPECT_EQ(a.get("missing", "d"), "d");
}
