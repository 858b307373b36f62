// The message frame: its limits on frames from games, the packed form of the server's frames, and
// the field readers through which the server reads every field.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <zstd.h>

#include "net/proto.h"

using namespace zz;

namespace {

// Encoding with packing off gives one leading byte and then the MessagePack body, which is why the
// size tests below take the body as raw(m).size() - 1.
Proto::Bytes raw(const Var& msg) {
    return Proto::encode(msg, false);
}

// The number 1 inside that many one-item arrays. The enclosing map counts as a level too, so
// nested(7) under "v" makes a frame 8 deep and nested(8) one of 9.
Var nested(int depth) {
    Var v = 1;
    for (int i = 0; i < depth; ++i)
        v = Var::array({v});
    return v;
}

} // namespace

TEST(Proto, ClientFramesWithinTheLimitsAreRead) {
    const Var ok{{"t", "cmd"}, {"i", 3}, {"f", "set_tax"}, {"a", {2, 0.5, "x", nullptr, true}}};
    const auto m = Proto::decode_client(raw(ok));
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, ok);
    // Whole numbers and reals stay apart: 3.0 arrives as a real.
    const auto r = Proto::decode_client(raw(Var{{"t", "x"}, {"v", 3.0}}));
    ASSERT_TRUE(r);
    EXPECT_TRUE((*r)["v"].is_number_float());

    // Exactly 16,384 bytes is read; one more is not.
    Var pad{{"t", "ping"}, {"p", ""}};
    // With an empty "p" the frame is 12 bytes. A string this long needs a 3-byte header where the
    // empty one has 1, hence the further 2: 16384 - 12 - 2 = 16370 letters.
    pad["p"] = std::string(16384 - raw(pad).size() - 2, 'a');
    ASSERT_EQ(raw(pad).size(), 16384u);
    EXPECT_TRUE(Proto::decode_client(raw(pad)));
    pad["p"] = pad["p"].get<std::string>() + "a";
    EXPECT_FALSE(Proto::decode_client(raw(pad)));
    // A depth of 8 is the deepest.
    EXPECT_TRUE(Proto::decode_client(raw(Var{{"t", "x"}, {"v", nested(7)}})));
    EXPECT_FALSE(Proto::decode_client(raw(Var{{"t", "x"}, {"v", nested(8)}})));
}

TEST(Proto, ClientFramesBreakingAnyRuleAreRefused) {
    Var many = Var::array();
    for (int i = 0; i < 257; ++i)
        many.push_back(i);
    // With 256 entries here, the "t" added in the case below makes the 257th.
    Var wide = Var::object();
    for (int i = 0; i < 256; ++i)
        wide["k" + std::to_string(i)] = i;
    const std::vector<std::pair<const char*, Proto::Bytes>> cases = {
        {"NaN", raw(Var{{"t", "x"}, {"v", std::nan("")}})},
        {"infinity", raw(Var{{"t", "x"}, {"v", std::numeric_limits<double>::infinity()}})},
        {"key of 65", raw(Var{{"t", "x"}, {std::string(65, 'k'), 1}})},
        {"257 items", raw(Var{{"t", "x"}, {"v", many}})},
        {"257 entries", raw([&] {
             Var w = wide;
             w["t"] = "x";
             return w;
         }())},
        {"array body", raw(Var::array({"t", "x"}))},
        {"t a number", raw(Var{{"t", 5}})},
        {"no t", raw(Var{{"i", 5}})},
        {"binary", raw(Var{{"t", "x"}, {"b", Var::binary({1, 2, 3})}})},
        {"not UTF-8", raw(Var{{"t", std::string("\xff\xfe", 2)}})},
        {"four bytes", Proto::Bytes{0, 0x81, 0xa1, 't'}},
        {"truncated", Proto::Bytes{0, 0x82, 0xa1, 't', 0xa1, 'x', 0xa1}},
        {"trailing bytes",
         [] {
             // The added zero is a whole MessagePack value by itself, so the body still parses and
             // only the leftover byte can give the frame away.
             auto b = raw(Var{{"t", "x"}});
             b.push_back(0);
             return b;
         }()},
        {"map of 65535 declared", Proto::Bytes{0, 0xde, 0xff, 0xff, 0xa1, 't'}},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(Proto::decode_client(bytes)) << what;
    // A packed frame never comes from a game, however good its body.
    auto packed = Proto::encode(Var{{"t", "x"}, {"p", std::string(4000, 'a')}}, true);
    // Makes sure the body really was packed, or the refusal below would prove nothing about packed
    // frames.
    ASSERT_EQ(packed[0], Proto::PACKED);
    EXPECT_FALSE(Proto::decode_client(packed));
}

TEST(Proto, ServerFramesArePackedOnlyWhenItPays) {
    // A body of exactly 1,024 bytes stays plain; above that, a body that packs well is packed.
    Var m{{"t", "v"}, {"p", ""}};
    m["p"] = std::string(1000, 'a');
    // The first fill of 1000 already has the 3-byte string header, so the gap can be added letter
    // for letter: the body was 1010 bytes, and 1014 letters bring it to 1024.
    m["p"] = std::string(1000 + 1024 - (raw(m).size() - 1), 'a');
    ASSERT_EQ(raw(m).size() - 1, 1024u);
    EXPECT_EQ(Proto::encode(m, true)[0], Proto::RAW);
    m["p"] = m["p"].get<std::string>() + "a";
    const auto packed = Proto::encode(m, true);
    ASSERT_EQ(packed[0], Proto::PACKED);
    // The unpacked length follows the leading byte, lowest byte first: 1025 is 1, 4, 0, 0.
    EXPECT_EQ(packed[1] | packed[2] << 8 | packed[3] << 16 | packed[4] << 24, 1025);
    EXPECT_EQ(*Proto::decode_server(packed), m);
    // Bytes that do not pack stay plain.
    std::string noise;
    // The unsigned product wraps at 32 bits and the top byte of each state is kept, so the noise
    // is the same on every run.
    for (std::uint32_t x = 1; noise.size() < 1500;)
        noise += char((x = x * 1664525u + 1013904223u) >> 24);
    const Var n{{"t", "v"}, {"p", Var::binary(std::vector<std::uint8_t>(noise.begin(), noise.end()))}};
    EXPECT_EQ(Proto::encode(n, true)[0], Proto::RAW);
    EXPECT_EQ(*Proto::decode_server(Proto::encode(n, true)), n);
}

TEST(Proto, DamagedServerFramesAreRefused) {
    const Var m{{"t", "v"}, {"p", std::string(3000, 'b')}};
    const auto good = Proto::encode(m, true);
    // Rewrites only the declared length and leaves the packed data as it was. The true length is
    // 3010, so 2999 is too small and 3100 too large.
    const auto with_len = [&](std::uint32_t n) {
        auto b = good;
        for (int k = 0; k < 4; ++k)
            b[1 + k] = std::uint8_t(n >> (8 * k));
        return b;
    };
    EXPECT_FALSE(Proto::decode_server(with_len(0)));
    EXPECT_FALSE(Proto::decode_server(with_len(Proto::MAX_UNPACKED + 1)));
    EXPECT_FALSE(Proto::decode_server(with_len(2999)));
    EXPECT_FALSE(Proto::decode_server(with_len(3100)));
    // Only three of the four length bytes are there.
    EXPECT_FALSE(Proto::decode_server(Proto::Bytes{1, 5, 0, 0}));
    // The body is well formed; the leading byte 2 is what gets it refused.
    EXPECT_FALSE(Proto::decode_server(Proto::Bytes{2, 0x81, 0xa1, 't', 0xa1, 'x'}));
    EXPECT_FALSE(Proto::decode_server(Proto::Bytes{0}));
    // The untouched frame is read, so the refusals above come from the changed lengths.
    EXPECT_TRUE(Proto::decode_server(good));
}

TEST(Proto, FieldReaders) {
    struct IntCase {
        Var v;
        std::int64_t want;
    };
    // The range asked for is 0 to 5, so -1 can only mean a refusal. A real with no fraction counts
    // as whole; a bool or a numeric string does not.
    const std::vector<IntCase> ints = {
        {3, 3},
        {3.0, 3},
        {3.5, -1},
        {true, -1},
        {"3", -1},
        {nullptr, -1},
        {6, -1},
        {-1, -1},
        {0, 0},
        {5, 5},
        {Var::array(), -1},
        {std::nan(""), -1},
        {5.0, 5},
        {std::uint64_t(1) << 63, -1},
    };
    for (const auto& c : ints)
        EXPECT_EQ(Proto::int_of(c.v, 0, 5), c.want) << c.v.dump();
    // The fourth argument replaces -1 as the answer for a refused field.
    EXPECT_EQ(Proto::int_of("x", 0, 2147483647, 0), 0);

    EXPECT_EQ(Proto::str_of(std::string(40, 'a'), 40), std::string(40, 'a'));
    // A string over the limit is not cut short but comes back empty, just as a field of the wrong
    // type does.
    EXPECT_EQ(Proto::str_of(std::string(41, 'a'), 40), "");
    EXPECT_EQ(Proto::str_of("", 40), "");
    EXPECT_EQ(Proto::str_of(12, 40), "");
    // Characters, not bytes: forty letters with accents are a name of forty.
    std::string accents;
    // Each letter takes two bytes, so the name is 80 bytes long and a limit on bytes would refuse
    // it.
    for (int i = 0; i < 40; ++i)
        accents += "\xc3\xa9";
    EXPECT_EQ(Proto::str_of(accents, 40), accents);
}
