// The packaged sounds as a player hears them: effects levelled by loudness, blades that clash as
// steel and not as a bell, music that loops without a jump in level, and a map track long enough
// that an hour on the map does not hear the same minute and a half forty times.
#include "zz_paths.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/res.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

// The sound's samples as mono, from -1 to 1.
std::vector<double> mono(const SoundStream& s) {
    std::vector<std::int16_t> pcm = s.pcm;
    if (s.streamed()) {
        auto dec = s.open();
        if (!dec || !dec->seek(0)) return {};
        std::vector<std::int16_t> chunk(4096 * 2);
        while (const std::size_t n = dec->read(chunk.data(), 4096))
            pcm.insert(pcm.end(), chunk.begin(),
                       chunk.begin() + static_cast<std::ptrdiff_t>(n * (s.stereo ? 2 : 1)));
    }
    std::vector<double> out;
    const std::size_t step = s.stereo ? 2 : 1;
    out.reserve(pcm.size() / step);
    for (std::size_t i = 0; i + step <= pcm.size(); i += step) {
        double v = pcm[i];
        if (s.stereo) v = 0.5 * (v + pcm[i + 1]);
        out.push_back(v / 32768.0);
    }
    return out;
}

// The mean power of each window of `win` seconds, in dBFS, one per sample from the first.
std::vector<double> window_db(const std::vector<double>& x, int rate, double win) {
    const std::size_t n = std::max<std::size_t>(1, static_cast<std::size_t>(win * rate));
    std::vector<double> sum(x.size() + 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        sum[i + 1] = sum[i] + x[i] * x[i];
    std::vector<double> out;
    if (x.size() < n) return {10.0 * std::log10(sum.back() / static_cast<double>(n) + 1e-20)};
    for (std::size_t i = 0; i + n <= x.size(); ++i)
        out.push_back(10.0 * std::log10((sum[i + n] - sum[i]) / static_cast<double>(n) + 1e-20));
    return out;
}

// Loudness as the generator levels it: the power of the loudest tenth of a second.
double loudness(const std::vector<double>& x, int rate) {
    const auto w = window_db(x, rate, 0.1);
    return *std::max_element(w.begin(), w.end());
}

double rms_db(const std::vector<double>& x, std::size_t from, std::size_t n) {
    double e = 0.0;
    for (std::size_t i = from; i < from + n && i < x.size(); ++i)
        e += x[i] * x[i];
    return 10.0 * std::log10(e / static_cast<double>(n) + 1e-20);
}

struct Effect {
    std::string name, kind;
    std::vector<double> x;
    int rate = 44100;
};

const std::vector<Effect>& effects() {
    static const std::vector<Effect> all = [] {
        Res::set_root(ZZ_SOURCE_DIR);
        std::vector<Effect> out;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::path(ZZ_SOURCE_DIR) / "audio")) {
            const auto ext = e.path().extension().string();
            const auto stem = e.path().stem().string();
            if ((ext == ".wav" || ext == ".ogg") && stem.rfind("music_", 0) != 0) names.push_back(stem);
        }
        std::sort(names.begin(), names.end());
        for (const auto& n : names) {
            auto s = Res::audio("audio/" + n);
            if (!s) continue;
            std::string kind = n;
            while (!kind.empty() && std::isdigit(static_cast<unsigned char>(kind.back())))
                kind.pop_back();
            out.push_back({n, kind, mono(*s), s->mix_rate});
        }
        return out;
    }();
    return all;
}

} // namespace

TEST(SoundLevels, EffectsLieWithinSixDecibelsAndTakesOfOneSoundWithinTwo) {
    ASSERT_GT(effects().size(), 80u);
    std::map<std::string, std::pair<double, double>> by_kind;
    double lo = 0.0, hi = -200.0;
    std::string quietest, loudest;
    for (const auto& e : effects()) {
        ASSERT_FALSE(e.x.empty()) << e.name;
        const double l = loudness(e.x, e.rate);
        if (l < lo) lo = l, quietest = e.name;
        if (l > hi) hi = l, loudest = e.name;
        auto [it, fresh] = by_kind.try_emplace(e.kind, l, l);
        it->second.first = std::min(it->second.first, l);
        it->second.second = std::max(it->second.second, l);
    }
    EXPECT_LE(hi - lo, 6.0) << quietest << " at " << lo << " dB, " << loudest << " at " << hi << " dB";
    for (const auto& [kind, range] : by_kind)
        EXPECT_LE(range.second - range.first, 2.0) << "the takes of " << kind;
}

// Steel on steel rings out within a quarter of a second; a bell would sing on.
TEST(SoundLevels, BladesClashAsSteel) {
    int steel = 0;
    for (const auto& e : effects()) {
        if (e.kind != "clash" || e.name == "clash3" || e.name == "clash6") continue; // those strike a shield
        const auto w = window_db(e.x, e.rate, 0.02);
        const auto top = std::max_element(w.begin(), w.end());
        const auto quiet = std::find_if(top, w.end(), [&](double v) { return v < *top - 30.0; });
        const double ring = static_cast<double>(quiet - top) / e.rate;
        EXPECT_LT(ring, 0.25) << e.name << " rings " << ring << " s";
        ++steel;
    }
    EXPECT_EQ(steel, 6);
}

TEST(SoundLevels, MusicLoopsWithoutAJumpAndTheMapPlaysLong) {
    Res::set_root(ZZ_SOURCE_DIR);
    for (const std::string name : {"music_title", "music_map", "music_battle"}) {
        const auto s = Res::audio("audio/" + name);
        ASSERT_TRUE(s) << name;
        const auto x = mono(*s);
        const std::size_t half = static_cast<std::size_t>(s->mix_rate) / 2;
        ASSERT_GT(x.size(), 4 * half) << name;
        const double end = rms_db(x, x.size() - half, half), start = rms_db(x, 0, half);
        EXPECT_LE(std::abs(start - end), 3.0)
            << name << ": the last half second at " << end << " dB, the first at " << start << " dB";
        if (name == "music_map") {
            EXPECT_GE(s->seconds(), 240.0) << "an hour on the map hears it too often";
        }
    }
}
