#pragma once
// A decoded sound: 16-bit signed samples, interleaved when stereo.
#include <cstdint>
#include <vector>

namespace zz {

struct SoundStream {
    int mix_rate = 44100;
    bool stereo = false;
    // Decoded from Ogg Vorbis: a music player loops it by itself.
    bool vorbis = false;
    std::vector<std::int16_t> pcm;

    std::size_t frames() const { return stereo ? pcm.size() / 2 : pcm.size(); }
    double seconds() const { return mix_rate > 0 ? static_cast<double>(frames()) / mix_rate : 0.0; }
};

} // namespace zz
