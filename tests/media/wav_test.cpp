// The WAV parser against good and broken files, and the loader's order of formats.
#include "zz_paths.h"
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/res.h"

namespace zz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as RIFF stores numbers: 44100 is 0xAC44 and goes in as 44 AC.
void put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}
// Copies exactly four characters, so a shorter id must be filled out with spaces, as "fmt " is.
void put_id(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

// The size field takes `claimed` and not the body's real size, so that a test can write a chunk
// that lies about its length. The pad byte after an odd body is not counted in it: three bytes of
// body give 8 + 3 + 1 = 12 bytes with a size field of 3.
Bytes chunk(const char* id, const Bytes& body, std::uint32_t claimed, bool pad = true) {
    Bytes b;
    put_id(b, id);
    put32(b, claimed);
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2) b.push_back(0);
    return b;
}
Bytes chunk(const char* id, const Bytes& body) {
    return chunk(id, body, static_cast<std::uint32_t>(body.size()));
}

// The byte rate and the frame size follow from the other fields: 44100 Hz, mono, 16 bits gives
// 88200 and 2. The body is 16 bytes, 24 with its header. Tag 1 is PCM and 3 is IEEE float.
Bytes fmt(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits) {
    Bytes f;
    put16(f, tag);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * bits / 8);
    put16(f, channels * bits / 8);
    put16(f, bits);
    return chunk("fmt ", f);
}

// The step through uint16_t keeps the two's complement bits of negative samples: -1000 becomes
// 0xFC18, written as 18 FC.
Bytes samples16(std::initializer_list<int> v) {
    Bytes b;
    for (int s : v)
        put16(b, static_cast<unsigned>(static_cast<std::uint16_t>(s)));
    return b;
}

// The RIFF size counts "WAVE" and the chunks but not the eight bytes before them. A fmt chunk and
// five 16-bit samples make 4 + 24 + 18 = 46, in a file of 54 bytes.
Bytes riff(std::initializer_list<Bytes> chunks) {
    Bytes body;
    put_id(body, "WAVE");
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    put_id(b, "RIFF");
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

std::shared_ptr<const SoundStream> parse(const Bytes& b) {
    return Res::wav(b);
}

TEST(Wav, ReadsPlainPcm) {
    // Both ends of the 16-bit range are here, so any scaling or clipping on the way would show.
    const Bytes mono =
        riff({fmt(1, 1, 22050, 16), chunk("data", samples16({0, 1000, -1000, 32767, -32768}))});
    auto s = parse(mono);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->mix_rate, 22050);
    EXPECT_FALSE(s->stereo);
    EXPECT_EQ(s->pcm, (std::vector<std::int16_t>{0, 1000, -1000, 32767, -32768}));

    auto st = parse(riff({fmt(1, 2, 48000, 16), chunk("data", samples16({1, 2, 3, 4, 5, 6}))}));
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->stereo);
    EXPECT_EQ(st->frames(), 3u);
}

TEST(Wav, RefusesWhatItCannotPlay) {
    const Bytes data = chunk("data", samples16({1, 2, 3, 4, 5, 6, 7, 8}));
    // Whole, this file is 12 + 24 + 8 + 2 = 46 bytes. Cutting it to 43 takes off the sample and
    // the last byte of the data chunk's size.
    Bytes short43 = riff({fmt(1, 1, 44100, 16), chunk("data", samples16({1}))});
    short43.resize(43);
    Bytes not_riff = riff({fmt(1, 1, 44100, 16), data});
    not_riff[0] = 'X';
    Bytes not_wave = riff({fmt(1, 1, 44100, 16), data});
    // Byte 8 is the first letter of "WAVE", after the four of "RIFF" and the four of the size.
    not_wave[8] = 'X';
    // Keeps the eight header bytes and 14 of the body, which drops the bit depth. The size field
    // at offset 4 is lowered to match, so the next chunk still starts where the walk expects it.
    Bytes short_fmt_body = fmt(1, 1, 44100, 16);
    short_fmt_body.resize(8 + 14);
    short_fmt_body[4] = 14;

    // The junk chunks add length: without its own, the file with no fmt chunk would be 36 bytes
    // and could be refused just for being short. The last case claims 4294967295 bytes where four
    // follow, so the data chunk behind it lies inside the claimed body.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"43 bytes with a right header", short43},
        {"not RIFF", not_riff},
        {"not WAVE", not_wave},
        {"24-bit", riff({fmt(1, 1, 44100, 24), data})},
        {"IEEE float", riff({fmt(3, 1, 44100, 32), data})},
        {"no fmt chunk: format none", riff({data, chunk("junk", Bytes(20, 0))})},
        {"fmt body shorter than 16", riff({short_fmt_body, data, chunk("junk", Bytes(8, 0))})},
        {"empty data", riff({fmt(1, 1, 44100, 16), chunk("data", {}), chunk("junk", Bytes(20, 0))})},
        {"no data", riff({fmt(1, 1, 44100, 16), chunk("junk", Bytes(30, 0))})},
        {"sample rate 0", riff({fmt(1, 1, 0, 16), data})},
        {"huge chunk hides the data",
         riff({fmt(1, 1, 44100, 16), chunk("LIST", Bytes(4, 0), 0xFFFFFFFFu), data})},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parse(c.bytes)) << c.what;
}

TEST(Wav, WalksChunksAsWritten) {
    // An odd-sized chunk is followed by one pad byte; the data after it is found.
    auto odd =
        parse(riff({fmt(1, 1, 44100, 16), chunk("LIST", {1, 2, 3}), chunk("data", samples16({7, 8}))}));
    ASSERT_TRUE(odd);
    // If the pad byte were not skipped, the next id would be read one byte early, as a zero and
    // "dat", and the samples would be missed.
    EXPECT_EQ(odd->pcm, (std::vector<std::int16_t>{7, 8}));

    // A data chunk claiming more than the file holds plays what is there.
    auto cut =
        parse(riff({fmt(1, 1, 44100, 16), chunk("data", samples16({5, 6, 7, 8, 9, 10, 11, 12}), 4000)}));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->pcm, (std::vector<std::int16_t>{5, 6, 7, 8, 9, 10, 11, 12}));

    // The later of two chunks wins.
    auto twice = parse(riff({fmt(1, 1, 8000, 16), chunk("data", samples16({1, 1})), fmt(1, 1, 11025, 16),
                             chunk("data", samples16({2, 2, 2}))}));
    // Rate and samples both come from the second pair; the three samples replace the first two and
    // are not added to them.
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->mix_rate, 11025);
    EXPECT_EQ(twice->pcm, (std::vector<std::int16_t>{2, 2, 2}));
}

// Eight-bit WAV samples are unsigned with silence at 128. Dividing by 256 checks the level without
// fixing the low byte: 255 may become anything from 32512 to 32767 and still give 127.
TEST(Wav, EightBitIsMadeSigned) {
    auto s = parse(riff({fmt(1, 1, 8000, 8), chunk("data", Bytes{128, 255, 0, 129, 127, 64, 200, 128})}));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->pcm.size(), 8u);
    EXPECT_EQ(s->pcm[0] / 256, 0);
    EXPECT_EQ(s->pcm[1] / 256, 127);
    EXPECT_EQ(s->pcm[2] / 256, -128);
    EXPECT_EQ(s->pcm[3] / 256, 1);
    EXPECT_EQ(s->pcm[4] / 256, -1);
}

TEST(Wav, ManyChannelsPlayAsMono) {
    // Two frames of six channels each, averaged into one.
    auto s = parse(riff({fmt(1, 6, 44100, 16),
                         chunk("data", samples16({600, 600, 600, 600, 600, 600, -60, 0, -60, 0, 0, -60}))}));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->stereo);
    // The second frame adds up to -180, and a sixth of that is -30. Taking just its first channel
    // would give -60.
    EXPECT_EQ(s->pcm, (std::vector<std::int16_t>{600, -30}));
}

// Gives each test a directory named after it as the loader's root, so files written by one are not
// found by another.
class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("zz_wav_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        old_root_ = Res::root();
        Res::set_root(dir_.string());
    }
    // GoogleTest runs this even when an ASSERT has ended the test body early, so the old root
    // comes back either way.
    void TearDown() override {
        Res::set_root(old_root_);
        std::filesystem::remove_all(dir_);
    }
    void write(const std::string& name, const Bytes& b) {
        // Binary mode keeps bytes of value 10 as they are on every platform. The temporary stream
        // closes at the end of the statement, so the file is complete before a test loads it.
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    std::filesystem::path dir_;
    std::string old_root_;
};

TEST_F(AudioFiles, OggFirstThenWav) {
    const Bytes good = riff({fmt(1, 1, 44100, 16), chunk("data", samples16({3, 4, 5, 6, 7, 8, 9, 10}))});
    write("plain.wav", good);
    write("broken.ogg", Bytes(200, 7)); // not Ogg: the WAV beside it is taken
    write("broken.wav", good);
    write("empty.ogg", {});

    auto plain = Res::audio("plain");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->vorbis);
    auto broken = Res::audio("broken");
    ASSERT_TRUE(broken);
    // Eight samples are what the WAV holds, so the unreadable Ogg did not end the search. "empty"
    // has no WAV beside it to fall back on and gives nothing.
    EXPECT_EQ(broken->pcm.size(), 8u);
    EXPECT_FALSE(Res::audio("empty"));
    EXPECT_FALSE(Res::audio("missing"));
}

TEST(AudioPackaged, DecodesOggVorbis) {
    const std::string old = Res::root();
    Res::set_root(ZZ_SOURCE_DIR);
    auto music = Res::audio("audio/music_map");
    auto horn = Res::audio("audio/horn");
    // The root goes back before the first ASSERT, which could leave the test early. The music must
    // therefore still open its decoder below after the root has been changed.
    Res::set_root(old);
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->vorbis);
    EXPECT_TRUE(music->stereo);
    EXPECT_EQ(music->mix_rate, 44100);
    EXPECT_GT(music->seconds(), 60.0);
    // Music is decoded as it plays: a decoder of its own reads the first frames.
    ASSERT_TRUE(music->streamed());
    EXPECT_TRUE(music->pcm.empty());
    auto dec = music->open();
    ASSERT_TRUE(dec);
    // Room is counted in samples, two to a stereo frame, while read() takes and returns frames.
    std::vector<std::int16_t> frames(2 * 4096);
    EXPECT_EQ(dec->read(frames.data(), 4096), 4096u);
    EXPECT_TRUE(dec->seek(music->length - 10));
    // Ten frames are left after the seek, so a read near the end returns fewer than asked for.
    EXPECT_EQ(dec->read(frames.data(), 4096), 10u);
    ASSERT_TRUE(horn);
    EXPECT_FALSE(horn->stereo);
    EXPECT_GT(horn->seconds(), 1.0);
    EXPECT_FALSE(horn->streamed());
}

} // namespace
} // namespace zz
