#pragma once
// The sound player's workings without a device: 16 effect voices with takes, weights and voice
// stealing, two music players with cross-fades, and the mix into interleaved stereo. Time comes
// from an injected clock and streams from an injected loader, so all of it runs in tests.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/rng.h"
#include "media/sound_stream.h"

namespace zz {

class Mixer {
public:
    static constexpr int VOICES = 16;
    static constexpr int MAX_TAKES = 8;
    static constexpr double SAME_NAME_GAP = 0.06; // seconds
    static constexpr double SILENT_SFX = 0.001;
    static constexpr double FADE_OUT_S = 1.5, FADE_IN_S = 2.0;
    static constexpr double FADE_OUT_DB = -60.0, FADE_IN_FROM_DB = -50.0;

    using Clock = std::function<double()>; // seconds of the program's running clock
    using Loader = std::function<std::shared_ptr<const SoundStream>(const std::string& name)>;

    Mixer(Clock now, Loader load, int out_rate = 44100, std::uint64_t seed = 1);

    int out_rate() const { return out_rate_; }
    void set_out_rate(int rate);

    // Volumes from 0 to 1, as in the player's settings ("sfx", "music").
    void set_volumes(double sfx, double music);
    double sfx_db() const;
    double music_db() const;

    // Plays one take of the named effect; the voice used, or -1 when nothing plays.
    int play(std::string_view name, double vol_db = 0.0, double pitch_var = 0.06);
    // Cross-fades to the named track (nothing when it is the track last asked for).
    void play_music(const std::string& name);
    // The playing track takes the music volume at once.
    void apply_volumes();
    const std::string& current() const { return current_; }

    // Mixes the next `frames` frames into `out` (interleaved left, right), overwriting it.
    void render(float* out, std::size_t frames);
    void render(std::int16_t* out, std::size_t frames);
    // Moves everything on by `frames` without mixing (running silent, without a device).
    void advance(std::size_t frames);
    // Ends finished slides and stops the player that was faded out. render and advance call it.
    void tick();

    static int weight_of(std::string_view name);
    // 20 log10(v), with v taken as at least 0.0001.
    static double to_db(double v);

    struct VoiceState {
        std::string name; // empty while idle
        int weight = 1;
        std::size_t take = 0;
        double gain_db = 0.0;
        double pitch = 1.0;
        double seconds_left = 0.0;
    };
    VoiceState voice(int i) const;
    struct MusicState {
        std::string track;
        bool playing = false;
        double db = FADE_OUT_DB;
        double seconds = 0.0; // position in the track
    };
    MusicState music(int player) const;
    int active_music() const { return active_; }

private:
    using StreamPtr = std::shared_ptr<const SoundStream>;
    struct Voice {
        StreamPtr s;
        std::string name;
        std::size_t take = 0;
        double pos = 0.0;  // in frames of the stream
        double step = 1.0; // stream frames per output frame
        double pitch = 1.0;
        double db = 0.0;
        float gain = 0.0f;
        int weight = 1;
        bool busy() const { return s && pos < static_cast<double>(s->frames()); }
    };
    struct Slide {
        bool on = false;
        double from = 0.0, to = 0.0, t0 = 0.0, dur = 1.0;
    };
    struct Player {
        StreamPtr s;
        std::string track;
        double pos = 0.0;
        double db = FADE_OUT_DB;
        Slide slide;
        bool playing = false;
        // A streamed track: its decoder (opened on the first mix) and the frames decoded ahead,
        // buf_first being the track frame of buf's first one (past the end when wrapped).
        std::unique_ptr<TrackDecoder> dec;
        std::vector<std::int16_t> buf;
        std::int64_t buf_first = 0;
    };
    struct PendingStop {
        int player;
        double at;
    };

    StreamPtr stream(const std::string& name);
    const std::vector<StreamPtr>& takes(const std::string& name);
    double seconds_left(const Voice& v) const;
    double player_db(const Player& p, double now) const;
    void mix(float* out, std::size_t frames);
    bool fill(Player& p, std::int64_t first, std::size_t count, bool loops);
    void move_on(std::size_t frames);

    Clock now_;
    Loader load_;
    int out_rate_;
    Rng rng_;
    double sfx_ = 0.8, music_ = 0.55;
    std::array<Voice, VOICES> voices_{};
    std::array<Player, 2> players_{};
    int active_ = 0;
    std::string current_;
    std::vector<PendingStop> stops_;
    std::unordered_map<std::string, StreamPtr> streams_;
    std::unordered_map<std::string, std::vector<StreamPtr>> takes_;
    std::unordered_map<std::string, std::size_t> last_take_;
    std::unordered_map<std::string, double> last_start_;
    std::vector<float> scratch_;
};

} // namespace zz
