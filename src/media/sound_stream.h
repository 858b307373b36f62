#pragma once
// A sound: 16-bit signed samples, interleaved when stereo, either decoded whole (effects) or
// decoded as it plays (long music), through a decoder each player opens for itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zz {

// Reads a streamed sound's frames in order from wherever it was last sought to.
class TrackDecoder {
public:
    virtual ~TrackDecoder() = default;
    // Moves to frame `frame` of the sound; false when the sound cannot be read there.
    virtual bool seek(std::int64_t frame) = 0;
    // Writes up to `frames` frames (interleaved when stereo); 0 at the end or on a broken read.
    virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
};

struct SoundStream {
    int mix_rate = 44100;
    bool stereo = false;
    // Decoded from Ogg Vorbis: a music player loops it by itself.
    bool vorbis = false;
    std::vector<std::int16_t> pcm;
    // Streamed sounds: their length in frames and how to open a decoder of their own; pcm is empty.
    std::int64_t length = 0;
    std::function<std::unique_ptr<TrackDecoder>()> open;

    bool streamed() const { return static_cast<bool>(open); }
    std::size_t frames() const {
        if (streamed()) return length > 0 ? static_cast<std::size_t>(length) : 0;
        return stereo ? pcm.size() / 2 : pcm.size();
    }
    double seconds() const { return mix_rate > 0 ? static_cast<double>(frames()) / mix_rate : 0.0; }
};

} // namespace zz
