// Mixing sixteen effect voices and a music track: one second of 44.1 kHz stereo per iteration.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "media/mixer.h"

namespace {

// Times Mixer::render over generated noise, once without music and once with it. A pass renders
// 100 blocks of 441 frames, and t, the clock the mixer reads through its callback, moves on 10 ms
// after each block, in step with the sound.
std::shared_ptr<const zz::SoundStream> noise_stream(double seconds, bool stereo, bool vorbis) {
    auto s = std::make_shared<zz::SoundStream>();
    s->stereo = stereo;
    s->vorbis = vorbis;
    s->pcm.resize(static_cast<std::size_t>(seconds * s->mix_rate) * (stereo ? 2 : 1));
    std::uint32_t x = 12345;
    for (auto& v : s->pcm) {
        // The fixed seed gives the same samples in each run. The high half is kept because the low
        // bits of such a generator repeat after short periods.
        x = x * 1664525u + 1013904223u;
        v = static_cast<std::int16_t>(x >> 16);
    }
    return s;
}

void BM_MixSixteenVoices(benchmark::State& state) {
    const bool with_music = state.range(0) != 0;
    double t = 0.0;
    auto fx = noise_stream(5.0, false, false);
    auto music = noise_stream(30.0, true, true);
    zz::Mixer m([&] { return t; }, [&](const std::string& name) { return name == "music" ? music : fx; },
                44100, 1);
    std::vector<float> out(441 * 2);
    for (auto _ : state) {
        state.PauseTiming();
        // A new mixer for each pass, made while the timer is paused, so no voices carry over from
        // the pass before.
        m = zz::Mixer([&] { return t; },
                      [&](const std::string& name) { return name == "music" ? music : fx; }, 44100, 1);
        for (int i = 0; i < zz::Mixer::VOICES; ++i)
            m.play("fx" + std::to_string(i), -6.0, 0.12); // resampled: pitch off 1
        if (with_music) m.play_music("music");
        state.ResumeTiming();
        for (int block = 0; block < 100; ++block) {
            m.render(out.data(), 441);
            t += 0.01;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Counts stereo frames, not single samples.
    state.SetItemsProcessed(state.iterations() * 44100);
}
BENCHMARK(BM_MixSixteenVoices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
