#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/pack_reader.h"
#include "core/pack_writer.h"
#include "core/packed_file.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

class PackedFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zz_packed_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        old_ = set_log_sink([this](std::string_view, std::string_view t) { logs_.emplace_back(t); });
    }
    void TearDown() override {
        set_log_sink(old_);
        fs::remove_all(dir_);
    }
    void put(const fs::path& p, const Bytes& b) {
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    fs::path dir_;
    LogSink old_;
    std::vector<std::string> logs_;
};

Bytes raw_msgpack(const Var& v) {
    return Var::to_msgpack(v);
}

} // namespace

TEST_F(PackedFile, WritesReadsAndKeepsBackup) {
    const fs::path p = dir_ / "world.dat", bak = dir_ / "world.dat.bak";
    const Var a{{"v", 1}, {"name", "first"}};
    const Var b{{"v", 2}, {"list", Var::array({1, 2.5, "x"})}};
    ASSERT_TRUE(write_packed(p, a, bak));
    ASSERT_TRUE(write_packed(p, b, bak));
    EXPECT_EQ(read_packed(p).value(), b);
    EXPECT_EQ(read_packed(bak).value(), a);
    EXPECT_FALSE(fs::exists(dir_ / "world.dat.tmp"));
}

TEST_F(PackedFile, CorruptFilesReadAsNothing) {
    const Var good{{"records", Var::array({1, 2, 3})}, {"name", "shire"}};
    const Bytes packed = pack_value(good);
    Bytes truncated(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
    Bytes flipped = packed;
    flipped[flipped.size() / 2] ^= 0xff;
    Bytes trailing = packed;
    trailing.push_back(0);

    // Deep nesting: 100 arrays inside each other, packed properly.
    Bytes deep(100, 0x91);
    deep.push_back(0xc0);
    // An array that claims a billion entries in a few bytes.
    const Bytes huge_claim{0xdd, 0x3b, 0x9a, 0xca, 0x00, 0x01};
    // Valid zstd whose content would be 65 MiB.
    const Bytes big = zstd_pack(Bytes((65u << 20), 0x90));

    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"not zstd", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"plain msgpack", raw_msgpack(good)},
        {"truncated", truncated},
        {"flipped byte", flipped},
        {"trailing byte", trailing},
        {"deep nesting", zstd_pack(deep)},
        {"huge claim", zstd_pack(huge_claim)},
        {"too large unpacked", big},
        {"broken msgpack inside", zstd_pack(Bytes{0x82, 0xa1, 'a'})},
    };
    for (const auto& [name, bytes] : cases) {
        const fs::path p = dir_ / "bad.dat";
        put(p, bytes);
        logs_.clear();
        EXPECT_FALSE(read_packed(p).has_value()) << name;
        EXPECT_FALSE(logs_.empty()) << name;
    }
    EXPECT_FALSE(read_packed(dir_ / "missing.dat").has_value());
}

TEST(SafeParse, ClientFrameLimits) {
    const ParseLimits lim = client_frame_limits();
    EXPECT_TRUE(parse_json(R"({"t":"cmd","a":[1,2,[3,[4]]]})", lim).has_value());
    EXPECT_FALSE(parse_json(R"([[[[[[[[[1]]]]]]]]])", lim).has_value()); // nine deep
    EXPECT_TRUE(parse_json(R"([[[[[[[[1]]]]]]]])", lim).has_value());    // eight deep
    std::string many = "[";
    for (int i = 0; i < 257; ++i)
        many += (i ? ",1" : "1");
    many += "]";
    std::string why;
    EXPECT_FALSE(parse_json(many, lim, &why).has_value());
    EXPECT_NE(why.find("too many"), std::string::npos);
    EXPECT_FALSE(parse_json("{\"" + std::string(65, 'k') + "\":1}", lim).has_value());
    EXPECT_FALSE(parse_json("{\"a\":1", lim).has_value());
}

TEST(SafeParse, RepeatedKeysKeepTheLastInSmallAndLargeObjects) {
    std::string big = "{";
    for (int i = 0; i < 40; ++i)
        big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    big += "\"k3\":99,\"k30\":98}";
    const auto v = parse_json(big);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 40u);
    EXPECT_EQ((*v)["k3"], 99);
    EXPECT_EQ((*v)["k30"], 98);
    EXPECT_EQ(v->begin().key(), "k0"); // order of first appearance
    EXPECT_EQ((*parse_json(R"({"a":1,"b":2,"a":3})"))["a"], 3);
}

// Objects that grow past their room many times over, and containers whose count MessagePack gives
// ahead (beyond the room made for it too), come out as the library's own parser makes them.
TEST(SafeParse, GrownAndCountedContainersKeepEveryValue) {
    Var doc = Var::object();
    for (int i = 0; i < 1500; ++i)
        doc["p" + std::to_string(i)] = Var{{"n", i}, {"a", Var::array({i, "x", Var{{"d", -i}}})}};
    doc["long"] = Var::array();
    for (int i = 0; i < 3000; ++i)
        doc["long"].push_back(i);
    const std::string text = doc.dump();
    const auto from_text = parse_json(text);
    ASSERT_TRUE(from_text);
    EXPECT_EQ(*from_text, Var::parse(text));
    const std::vector<std::uint8_t> packed = Var::to_msgpack(doc);
    const auto from_pack = parse_msgpack(packed);
    ASSERT_TRUE(from_pack);
    EXPECT_EQ(*from_pack, doc);
    EXPECT_EQ(from_pack->begin().key(), "p0");
}

// The piecewise check of a packed file agrees with unpacking it whole and checking that, on a
// value that spans many of its pieces and on every kind of damage; frames written in one go (their
// size declared) and in pieces (their size unknown) unpack alike.
TEST(PackedCheck, AgreesWithTheWholeCheck) {
    constexpr int N = 10000;
    PackWriter w;
    w.map(N + 1);
    for (int i = 0; i < N; ++i) {
        w.str("lord" + std::to_string(i));
        w.map(3);
        w.str("line");
        w.str(std::string(700 + i % 300, char('a' + i % 26)));
        w.str("n");
        w.integer(i);
        w.str("at");
        w.array(2);
        w.real(i * 0.5);
        w.integer(-i);
    }
    w.str("last");
    w.str(std::string(60000, 'z')); // a text longer than what is left of many pieces
    const Bytes raw = w.bytes();
    ASSERT_GT(raw.size(), 8u << 20);
    ParseLimits lim;
    lim.max_string = 1u << 16;
    lim.max_key = 64;

    ZstdStream z;
    for (std::size_t at = 0; at < raw.size(); at += 100000)
        ASSERT_TRUE(z.add(std::span(raw).subspan(at, std::min<std::size_t>(100000, raw.size() - at))));
    const Bytes streamed = z.finish();
    const Bytes oneshot = zstd_pack(raw);
    for (const Bytes* frame : {&streamed, &oneshot}) {
        EXPECT_EQ(zstd_unpack(*frame, raw.size()), raw);
        EXPECT_FALSE(zstd_unpack(*frame, raw.size() - 1)); // past its limit
    }

    std::vector<std::string_view> keys;
    EXPECT_TRUE(
        zstd_check_msgpack(streamed, raw.size(), lim,
                           [&](std::string_view k, const PackItem&, std::size_t) { keys.push_back(k); }));
    EXPECT_EQ(keys.size(), std::size_t(N + 1));
    EXPECT_FALSE(zstd_check_msgpack(streamed, raw.size() - 1, lim));

    auto whole = [&](const Bytes& packed) {
        const auto r = zstd_unpack(packed, raw.size() + 16);
        return r && check_msgpack(*r, lim);
    };
    auto packed_of = [&](Bytes r) { return zstd_pack(r); };
    Bytes cut_value(raw.begin(), raw.end() - 10), extra = raw;
    extra.push_back(0xc0);
    lim.max_string = 59999; // the last text is now too long
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"value cut short", packed_of(cut_value)},
        {"a value after the value", packed_of(extra)},
        {"frame truncated", Bytes(streamed.begin(), streamed.begin() + std::ptrdiff_t(streamed.size() / 2))},
        {"frame flipped",
         [&] {
             Bytes b = streamed;
             b[b.size() / 3] ^= 0x40;
             return b;
         }()},
        {"bytes after the frame",
         [&] {
             Bytes b = oneshot;
             b.push_back(0);
             return b;
         }()},
        {"text past the limit", streamed},
    };
    for (const auto& [name, packed] : cases) {
        EXPECT_FALSE(zstd_check_msgpack(packed, raw.size() + 16, lim)) << name;
        EXPECT_FALSE(whole(packed)) << name;
    }
    lim.max_string = 1u << 16;
    EXPECT_TRUE(whole(streamed));
}

// The read-back of a file being written checks the file as it stands on disk, to its very end,
// piece by piece as the writer says they are there: what the writer counts only tells it how far
// it may read yet.
TEST_F(PackedFile, ReadBackChecksWhatTheFileHoldsToItsEnd) {
    constexpr int N = 3000;
    PackWriter w;
    w.map(N);
    for (int i = 0; i < N; ++i) {
        w.str("k" + std::to_string(i));
        w.str(std::string(2000 + i % 700, char('a' + i % 26)));
    }
    const Bytes raw = w.bytes();
    ASSERT_GT(raw.size(), 5u << 20); // more than one window of the check
    ZstdStream z(1);
    ASSERT_TRUE(z.add(raw));
    const Bytes frame = z.finish();
    Bytes flipped = frame, after = frame;
    flipped[frame.size() / 2] ^= 0x08;
    after.push_back(0);
    const Bytes half(frame.begin(), frame.begin() + std::ptrdiff_t(frame.size() / 2));
    struct Case {
        const char* name;
        const Bytes& disk;
        std::size_t counted; // what the writer says it wrote, at most
        bool ok;
    };
    const Case cases[] = {
        {"whole", frame, frame.size(), true},
        {"counted short of the file", frame, 0, true},
        {"bytes after the frame", after, frame.size(), false},
        {"shorter than written", half, frame.size(), false},
        {"a flipped byte", flipped, frame.size(), false},
    };
    const fs::path file = dir_ / "growing.dat";
    for (const auto& c : cases) {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        std::size_t keys = 0;
        ReadBackCheck back(file, raw.size(), ParseLimits{},
                           [&](std::string_view, const PackItem&, std::size_t) { ++keys; });
        for (std::size_t at = 0; at < c.disk.size(); at += 4096) {
            const std::size_t n = std::min<std::size_t>(4096, c.disk.size() - at);
            f.write(reinterpret_cast<const char*>(c.disk.data() + at), std::streamsize(n)).flush();
            back.written(std::min(at + n, c.counted));
        }
        if (c.disk.size() < c.counted) back.written(c.counted);
        f.close();
        EXPECT_EQ(back.finish(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(keys, std::size_t(N)) << c.name;
        }
    }
    // Given up halfway, the reading stops; a file that is not there never passes.
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        ReadBackCheck back(file, raw.size(), ParseLimits{});
        f.write(reinterpret_cast<const char*>(half.data()), std::streamsize(half.size())).flush();
        back.written(half.size());
    }
    ReadBackCheck none(dir_ / "no such file", raw.size(), ParseLimits{});
    EXPECT_FALSE(none.finish());
}
