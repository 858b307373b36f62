// The mixer's voices, takes and music with a clock and streams set by the test.
#include <cmath>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "core/audio_port.h"
#include "media/audio.h"
#include "media/mixer.h"

namespace zz {
namespace {

std::shared_ptr<const SoundStream> tone(double seconds, std::int16_t value = 16384, int rate = 44100,
                                        bool stereo = false, bool vorbis = false) {
    auto s = std::make_shared<SoundStream>();
    s->mix_rate = rate;
    s->stereo = stereo;
    s->vorbis = vorbis;
    s->pcm.assign(static_cast<std::size_t>(seconds * rate) * (stereo ? 2 : 1), value);
    return s;
}

struct Rig {
    double t = 100.0;
    std::map<std::string, std::shared_ptr<const SoundStream>> files;
    std::map<std::string, int> loads;
    Mixer m{[this] { return t; },
            [this](const std::string& n) {
                ++loads[n];
                auto it = files.find(n);
                return it == files.end() ? nullptr : it->second;
            },
            44100, 7};

    // Plays out `seconds` of mix in blocks of 10 ms, moving the clock with it as a device would.
    void run(double seconds) {
        std::vector<float> out(441 * 2);
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 100)); ++i) {
            m.render(out.data(), 441);
            t += 0.01;
        }
    }
    int busy() const {
        int n = 0;
        for (int i = 0; i < Mixer::VOICES; ++i)
            n += !m.voice(i).name.empty();
        return n;
    }
};

TEST(Mixer, SameNameGuard) {
    for (const auto& [gap, sounds] : std::vector<std::pair<double, int>>{{0.0, 1}, {0.05, 1}, {0.07, 2}}) {
        Rig r;
        r.files["click"] = tone(1.0);
        EXPECT_GE(r.m.play("click", -3.0), 0);
        r.t += gap;
        r.m.play("click", -20.0);
        EXPECT_EQ(r.busy(), sounds) << "gap " << gap;
        EXPECT_NEAR(r.m.voice(0).gain_db, -3.0 + Mixer::to_db(0.8), 1e-9);
    }
    // A play dropped by the guard does not renew it; other names are not held back.
    Rig r;
    r.files["click"] = tone(1.0);
    r.files["coins"] = tone(1.0);
    r.m.play("click");
    r.t += 0.04;
    r.m.play("click");
    EXPECT_GE(r.m.play("coins"), 0);
    r.t += 0.03;
    EXPECT_GE(r.m.play("click"), 0);
}

TEST(Mixer, TakesRotateWithoutRepeating) {
    Rig r;
    r.files["clash"] = tone(0.1);
    r.files["clash2"] = tone(0.1);
    r.files["clash3"] = tone(0.1);
    r.files["clash5"] = tone(0.1); // after a gap: not a take
    r.files["die2"] = tone(0.1);   // without "die" itself there are no takes
    r.files["hit"] = tone(0.1);
    std::set<std::size_t> seen;
    std::size_t last = 99;
    for (int i = 0; i < 60; ++i) {
        const int v = r.m.play("clash");
        ASSERT_GE(v, 0);
        const std::size_t take = r.m.voice(v).take;
        EXPECT_NE(take, last);
        EXPECT_LT(take, 3u);
        last = take;
        seen.insert(take);
        EXPECT_EQ(r.m.voice(r.m.play("hit")).take, 0u);
        r.run(0.2);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(r.m.play("die"), -1);
    EXPECT_EQ(r.loads["die2"], 0);
    EXPECT_EQ(r.loads["clash4"], 1); // looked for once, then cached
    EXPECT_EQ(r.loads["clash5"], 0);
}

TEST(Mixer, TwoTakesAlternate) {
    Rig r;
    r.files["coins"] = tone(0.05);
    r.files["coins2"] = tone(0.05);
    std::size_t prev = r.m.voice(r.m.play("coins")).take;
    for (int i = 0; i < 20; ++i) {
        r.run(0.1);
        const std::size_t take = r.m.voice(r.m.play("coins")).take;
        EXPECT_EQ(take, 1 - prev);
        prev = take;
    }
}

TEST(Mixer, WeightierSoundsKeepTheirVoices) {
    Rig r;
    for (int i = 0; i < 16; ++i) {
        r.files["fanfare" + std::string(i ? std::to_string(i + 1) : "")] = tone(1.0 + 0.1 * i);
    }
    r.files["fanfare"] = tone(5.0);
    r.files["click"] = tone(0.2);
    r.files["horn"] = tone(3.0);
    // Fill every voice with fanfares of different lengths (takes 1..8 at random).
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(r.m.play("fanfare"), i);
        r.t += 0.07;
    }
    EXPECT_EQ(r.m.play("click"), -1);
    EXPECT_EQ(r.m.play("horn"), -1);
    int least = 0;
    for (int i = 1; i < 16; ++i)
        if (r.m.voice(i).seconds_left < r.m.voice(least).seconds_left) least = i;
    r.t += 0.07;
    EXPECT_EQ(r.m.play("fanfare"), least);
}

TEST(Mixer, StealsTheLightestNearestItsEnd) {
    Rig r;
    r.files["alarm"] = tone(4.0);
    r.files["click"] = tone(2.0);
    r.files["select"] = tone(2.0);
    r.files["letter"] = tone(3.0);
    r.files["horn"] = tone(3.5);
    for (int i = 0; i < 14; ++i) {
        r.m.play("alarm");
        r.t += 0.07;
    }
    r.m.play("click");  // voice 14
    r.m.play("select"); // voice 15, equally long
    r.run(0.5);
    // Equal scores: the earlier voice gives way.
    EXPECT_EQ(r.m.play("letter"), 14);
    // Voice 15 (weight 1) is the lightest: a click takes it, and so does a horn after it.
    EXPECT_EQ(r.m.play("click"), 15);
    EXPECT_EQ(r.m.play("horn"), 15);
    // A weight-1 sound finds only heavier voices: dropped.
    EXPECT_EQ(r.m.play("select"), -1);
    // Among weight-2 voices the one nearest its end gives way: the letter (3.0 s left) before the
    // horn (3.5 s) and the alarms (3.5 s).
    r.t += 0.07;
    EXPECT_EQ(r.m.play("alarm"), 14);
}

TEST(Mixer, VoicesEndAndResample) {
    Rig r;
    r.files["half"] = tone(0.5, 16384, 22050);
    const int v = r.m.play("half", 0.0, 0.0);
    r.m.set_volumes(1.0, 0.55); // effects take the volume at their start: not this one
    EXPECT_NEAR(r.m.voice(v).seconds_left, 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(r.m.voice(v).pitch, 1.0);
    r.run(0.49);
    EXPECT_EQ(r.busy(), 1);
    r.run(0.02);
    EXPECT_EQ(r.busy(), 0);

    // A 0 dB effect at full volume: the samples pass through unchanged; -6.02 dB halves them.
    r.files["flat"] = tone(1.0, 16384);
    r.m.play("flat", 0.0, 0.0);
    r.files["flat2"] = tone(1.0, 16384);
    std::vector<float> out(200);
    r.m.render(out.data(), 100);
    EXPECT_NEAR(out[100], 0.5f, 1e-4f);
    EXPECT_NEAR(out[101], 0.5f, 1e-4f);

    // Pitch spread stays within its bounds.
    r.files["p"] = tone(1.0);
    for (int i = 0; i < 30; ++i) {
        r.t += 0.1;
        const int pv = r.m.play("p", 0.0, 0.12);
        ASSERT_GE(pv, 0);
        EXPECT_LE(std::abs(r.m.voice(pv).pitch - 1.0), 0.12);
    }
}

TEST(Mixer, VolumesAndSilence) {
    Rig r;
    r.files["click"] = tone(1.0);
    r.m.set_volumes(0.001, 0.0);
    EXPECT_EQ(r.m.play("click"), -1);
    EXPECT_EQ(r.loads.count("click"), 0u);
    EXPECT_DOUBLE_EQ(r.m.music_db(), -80.0);
    r.m.set_volumes(0.0011, 1.0);
    EXPECT_GE(r.m.play("click"), 0);
    EXPECT_NEAR(r.m.music_db(), 20 * std::log10(0.8), 1e-9);
    r.m.set_volumes(0.8, 0.55);
    EXPECT_NEAR(r.m.sfx_db(), -1.938, 1e-3);
    EXPECT_NEAR(r.m.music_db(), -7.131, 1e-3);
    r.m.set_volumes(NAN, 7.0);
    EXPECT_DOUBLE_EQ(r.m.sfx_db(), -80.0);
    EXPECT_DOUBLE_EQ(r.m.music_db(), Mixer::to_db(0.8));
}

TEST(Mixer, MusicCrossFades) {
    Rig r;
    r.files["music_title"] = tone(30.0, 1000, 44100, true, true);
    r.files["music_map"] = tone(30.0, 1000, 44100, true, true);
    r.m.set_volumes(0.8, 0.0); // music at -80 dB still plays
    r.m.play_music("music_title");
    const int a = r.m.active_music();
    EXPECT_TRUE(r.m.music(a).playing);
    EXPECT_NEAR(r.m.music(a).db, -50.0, 1e-9);
    r.run(2.5);
    EXPECT_NEAR(r.m.music(a).db, -80.0, 1e-9);
    r.m.set_volumes(0.8, 0.55);
    r.m.apply_volumes();
    EXPECT_NEAR(r.m.music(a).db, r.m.music_db(), 1e-9);

    // The same track again: no restart.
    const double pos = r.m.music(a).seconds;
    r.m.play_music("music_title");
    EXPECT_EQ(r.m.active_music(), a);
    EXPECT_NEAR(r.m.music(a).seconds, pos, 1e-9);

    // A to B and back to A within two seconds leaves A playing, B stopped after its slides.
    r.m.play_music("music_map");
    EXPECT_EQ(r.m.active_music(), 1 - a);
    r.run(0.75);
    EXPECT_NEAR(r.m.music(a).db, r.m.music_db() + (-60.0 - r.m.music_db()) * 0.5, 0.01);
    r.m.play_music("music_title");
    EXPECT_EQ(r.m.active_music(), a);
    r.run(1.5); // past the first change's stop time
    EXPECT_TRUE(r.m.music(a).playing);
    EXPECT_TRUE(r.m.music(1 - a).playing);
    r.run(1.0);
    EXPECT_TRUE(r.m.music(a).playing);
    EXPECT_EQ(r.m.music(a).track, "music_title");
    EXPECT_FALSE(r.m.music(1 - a).playing);
    EXPECT_NEAR(r.m.music(a).db, r.m.music_db(), 1e-9);

    // A missing track fades the old one out and leaves silence; asking again changes nothing.
    r.m.play_music("music_battle");
    const int now_active = r.m.active_music();
    r.run(2.0);
    EXPECT_FALSE(r.m.music(0).playing);
    EXPECT_FALSE(r.m.music(1).playing);
    r.m.play_music("music_battle");
    EXPECT_EQ(r.m.active_music(), now_active);
    EXPECT_EQ(r.loads["music_battle"], 1);
}

TEST(Mixer, MusicLoops) {
    Rig r;
    r.files["ogg"] = tone(0.5, 1000, 44100, false, true);
    r.files["wav"] = tone(0.5, 1000, 44100, false, false);
    r.m.play_music("wav"); // the active player starts a finished track again
    r.run(1.3);
    EXPECT_TRUE(r.m.music(r.m.active_music()).playing);
    EXPECT_NEAR(r.m.music(r.m.active_music()).seconds, 0.3, 1e-3);
    r.m.play_music("ogg");
    r.run(3.0);
    EXPECT_TRUE(r.m.music(r.m.active_music()).playing);
    EXPECT_FALSE(r.m.music(1 - r.m.active_music()).playing);
}

// A streamed track over samples in memory, counting what the mixer asks of it.
struct FakeTrack {
    std::vector<std::int16_t> pcm; // stereo
    int opens = 0, reads = 0;
    std::vector<std::int64_t> seeks;
    bool broken = false;

    std::shared_ptr<const SoundStream> stream(bool vorbis = true) {
        auto s = std::make_shared<SoundStream>();
        s->stereo = true;
        s->vorbis = vorbis;
        s->length = static_cast<std::int64_t>(pcm.size() / 2);
        s->open = [this]() -> std::unique_ptr<TrackDecoder> {
            ++opens;
            struct Dec : TrackDecoder {
                FakeTrack* t;
                std::size_t at = 0;
                explicit Dec(FakeTrack* tr) : t(tr) {}
                bool seek(std::int64_t f) override {
                    t->seeks.push_back(f);
                    at = static_cast<std::size_t>(f);
                    return true;
                }
                std::size_t read(std::int16_t* out, std::size_t frames) override {
                    ++t->reads;
                    if (t->broken) return 0;
                    const std::size_t n = std::min(frames, t->pcm.size() / 2 - at);
                    std::copy_n(t->pcm.data() + at * 2, n * 2, out);
                    at += n;
                    return n;
                }
            };
            return std::make_unique<Dec>(this);
        };
        return s;
    }
};

TEST(Mixer, StreamedMusicSoundsAsTheWholeTrackAndDecodesOnlyWhenMixed) {
    // A ramp of 0.3 s, so a misplaced frame or a seam at the loop shows in the mix.
    FakeTrack track;
    auto whole = std::make_shared<SoundStream>();
    whole->stereo = true;
    whole->vorbis = true;
    for (int f = 0; f < 13230; ++f)
        for (int c = 0; c < 2; ++c)
            whole->pcm.push_back(static_cast<std::int16_t>((f * 7 + c * 1000) % 20000 - 10000));
    track.pcm = whole->pcm;
    Rig a, b;
    a.files["m"] = whole;
    b.files["m"] = track.stream();
    a.m.set_volumes(0.8, 0.55);
    b.m.set_volumes(0.8, 0.55);
    a.m.play_music("m");
    b.m.play_music("m");
    EXPECT_EQ(track.opens, 0); // nothing decoded before it is heard
    std::vector<float> oa(441 * 2), ob(441 * 2);
    for (int i = 0; i < 100; ++i) { // 1 s: three times round the loop
        a.m.render(oa.data(), 441);
        b.m.render(ob.data(), 441);
        for (std::size_t k = 0; k < oa.size(); ++k)
            ASSERT_NEAR(oa[k], ob[k], 1e-5) << "block " << i << " sample " << k;
        a.t += 0.01;
        b.t += 0.01;
    }
    EXPECT_EQ(track.opens, 1);

    // Without a device time passes with no decoding; the next mix seeks to where the music is.
    const int reads = track.reads;
    b.m.advance(4410);
    EXPECT_EQ(track.reads, reads);
    a.m.advance(4410);
    a.m.render(oa.data(), 441);
    b.m.render(ob.data(), 441);
    for (std::size_t k = 0; k < oa.size(); ++k)
        ASSERT_NEAR(oa[k], ob[k], 1e-5) << k;
    EXPECT_EQ(track.seeks.back(),
              static_cast<std::int64_t>(b.m.music(b.m.active_music()).seconds * 44100 - 441 + 0.5));

    // A track that gives nothing stops its player rather than spinning.
    track.broken = true;
    b.m.advance(44100);
    b.m.render(ob.data(), 441);
    EXPECT_FALSE(b.m.music(b.m.active_music()).playing);
    // Streamed sounds are never effects.
    b.files["fx"] = FakeTrack{}.stream();
    EXPECT_EQ(b.m.play("fx"), -1);
}

TEST(Audio, RunsSilentWithoutADevice) {
    Audio audio(nullptr, false);
    EXPECT_FALSE(audio.has_device());
    audio.play("click");
    audio.play("no such sound");
    audio.play_music("music_title");
    audio.apply_volumes();
    EXPECT_NEAR(audio.sfx_db(), Mixer::to_db(0.8), 1e-9);
    EXPECT_EQ(&Audio::instance(), &audio);
    AudioPort& port = audio;
    port.play("coins", -5.0);
}

} // namespace
} // namespace zz
