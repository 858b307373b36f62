#include <gtest/gtest.h>

#include "app/user_args.h"

using namespace zz;

TEST(UserArgs, KeysValuesAndEquals) {
    const UserArgs a({"--server", "--port=7000", "--update-server=http://h/x?a=b=c", "plain", "--=x",
                      "--phone=2400x1080", "--empty=", "-s"});
    EXPECT_EQ(a.get("server"), "1");
    EXPECT_EQ(a.get("port"), "7000");
    EXPECT_EQ(a.get("update-server"), "http://h/x?a=b=c");
    EXPECT_EQ(a.get("phone"), "2400x1080");
    EXPECT_TRUE(a.has("empty"));
    EXPECT_EQ(a.get("empty", "d"), "");
    EXPECT_FALSE(a.has("plain"));
    EXPECT_FALSE(a.has("s"));
    EXPECT_EQ(a.all().size(), 5u);
}
