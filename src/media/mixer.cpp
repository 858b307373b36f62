/*
 * Turns named sounds into one stereo stream: effects take a slot among a fixed set of voices, and
 * music alternates between two players so one can fade out while the other fades in. Streams come
 * from the loader once and stay cached by name. Each render first settles finished fades and due
 * stops, then mixes from the stored positions, and only then moves those positions on. Running
 * silent does the same without the mixing. Levels are kept in decibels and become linear gains
 * just before samples are multiplied.
 */
#include "media/mixer.h"
#include "core/clock.h"

#include <algorithm>
#include <cmath>

namespace zz {

namespace {

// Amplitude gain, not power: 0 dB gives 1.0, -20 dB gives 0.1 and -60 dB gives 0.001.
float db_to_gain(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

double finite_or(double v, double dflt) {
    return std::isfinite(v) ? v : dflt;
}

// NaN has to go before the clamp, since std::clamp would hand it back unchanged; an infinite
// volume also becomes 0.
double clamp01(double v) {
    return std::clamp(finite_or(v, 0.0), 0.0, 1.0);
}

// The sample of channel `c` at fractional frame `pos`, interpolated towards the next frame;
// past the last frame the next one is `wrap` (the first frame of a loop) or silence.
inline float sample_at(const SoundStream& s, std::size_t i, double frac, int c, bool wrap) {
    // The caller guarantees i < n. Here j == n stands for silence, so the last frame of an effect
    // slides towards 0, while a loop slides towards frame 0 and has no click at the seam.
    const std::size_t n = s.frames();
    const int ch = s.stereo ? 2 : 1;
    const std::size_t j = i + 1 < n ? i + 1 : (wrap ? 0 : n);
    const float a = s.pcm[i * ch + static_cast<std::size_t>(c)];
    const float b = j < n ? s.pcm[j * ch + static_cast<std::size_t>(c)] : 0.0f;
    return (a + static_cast<float>(frac) * (b - a)) * (1.0f / 32768.0f);
}

} // namespace

Mixer::Mixer(Clock now, Loader load, int out_rate, std::uint64_t seed)
    : now_(std::move(now)), load_(std::move(load)), out_rate_(std::max(out_rate, 1)), rng_(seed) {}

// A voice stores its step, so it must be worked out again here; a 22050 Hz sound at pitch 1 goes
// from 0.5 to 0.459 when the output changes from 44100 to 48000. Music needs nothing, as its step
// is computed for each block.
void Mixer::set_out_rate(int rate) {
    out_rate_ = std::max(rate, 1);
    for (Voice& v : voices_)
        if (v.s) v.step = v.s->mix_rate * v.pitch / out_rate_;
}

// This only stores the levels. Voices already sounding keep the gain they started with, and music
// follows after apply_volumes or with the next track.
void Mixer::set_volumes(double sfx, double music) {
    sfx_ = clamp01(sfx);
    music_ = clamp01(music);
}

// The lower bound keeps log10 away from zero, so a volume of 0 gives -80 dB rather than minus
// infinity.
double Mixer::to_db(double v) {
    return 20.0 * std::log10(std::max(finite_or(v, 0.0), 0.0001));
}

double Mixer::sfx_db() const {
    return to_db(sfx_);
}

// Music sits a little below effects at the same setting: 1.0 gives about -1.9 dB, and 0.55 gives
// 0.44, about -7.1 dB.
double Mixer::music_db() const {
    return to_db(music_ * 0.8);
}

// The weight decides who may steal a voice in play: a sound can push out only those of equal or
// lower weight.
int Mixer::weight_of(std::string_view name) {
    if (name == "victory" || name == "defeat" || name == "fanfare") return 3;
    if (name == "horn" || name == "alarm" || name == "quest" || name == "built" || name == "breach" ||
        name == "boom" || name == "letter")
        return 2;
    return 1;
}

Mixer::StreamPtr Mixer::stream(const std::string& name) {
    auto it = streams_.find(name);
    if (it != streams_.end()) return it->second;
    StreamPtr s = load_ ? load_(name) : nullptr;
    // An empty stream or one without a rate is treated as missing, because later code takes
    // positions modulo the frame count and divides by the rate.
    if (s && (s->frames() == 0 || s->mix_rate <= 0)) s = nullptr;
    // Null is cached as well, so a missing sound asks the loader only once.
    streams_.emplace(name, s);
    return s;
}

// Takes are the files name, name2, name3 and so on up to MAX_TAKES. The first gap ends the list:
// with horn, horn2 and horn4 present, only two are found. The returned reference stays valid as
// the map grows, since unordered_map does not move its elements.
const std::vector<Mixer::StreamPtr>& Mixer::takes(const std::string& name) {
    auto it = takes_.find(name);
    if (it != takes_.end()) return it->second;
    std::vector<StreamPtr> list;
    if (StreamPtr first = stream(name)) {
        list.push_back(first);
        for (int k = 2; k <= MAX_TAKES; ++k) {
            StreamPtr s = stream(name + std::to_string(k));
            if (!s) break;
            list.push_back(s);
        }
    }
    return takes_.emplace(name, std::move(list)).first->second;
}

// Stream frames left, divided by the step, are output frames: 44100 frames left at step 2 and
// 44100 Hz output last 0.5 s.
double Mixer::seconds_left(const Voice& v) const {
    if (!v.busy() || v.step <= 0.0) return 0.0;
    return (static_cast<double>(v.s->frames()) - v.pos) / v.step / out_rate_;
}

int Mixer::play(std::string_view name_view, double vol_db, double pitch_var) {
    if (sfx_ <= SILENT_SFX) return -1;
    const std::string name(name_view);
    const double now = now_();
    // The same name asked for again within the gap is dropped, so many equal events in one moment
    // do not pile up into one loud sound.
    if (auto it = last_start_.find(name); it != last_start_.end() && now - it->second < SAME_NAME_GAP)
        return -1;
    last_start_[name] = now;

    const auto& list = takes(name);
    // Effects play from whole sounds only; a streamed one is music.
    if (list.empty() || list.front()->streamed()) return -1;
    std::size_t take = 0;
    if (list.size() > 1) {
        take = rng_.index(list.size());
        auto last = last_take_.find(name);
        // A draw equal to the last take moves to the next one, so the same take is not heard twice
        // running: with three takes and 2 played last, drawing 2 gives 0.
        if (last != last_take_.end() && last->second == take) take = (take + 1) % list.size();
        last_take_[name] = take;
    }

    const int weight = weight_of(name);
    int chosen = -1;
    for (int i = 0; i < VOICES && chosen < 0; ++i)
        if (!voices_[i].busy()) chosen = i;
    if (chosen < 0) {
        double best = 0.0;
        for (int i = 0; i < VOICES; ++i) {
            const Voice& v = voices_[i];
            if (v.weight > weight) continue;
            // Weight counts first, then the time left, as long as sounds last under 100 s. A
            // weight 1 voice with 0.5 s left scores 100.5 and goes before a weight 2 voice with
            // 0.1 s left at 200.1.
            const double score = v.weight * 100.0 + seconds_left(v);
            if (chosen < 0 || score < best) {
                chosen = i;
                best = score;
            }
        }
    }
    // Every voice is busy with something heavier, so the new sound gives way.
    if (chosen < 0) return -1;

    Voice& v = voices_[chosen];
    const double spread = std::abs(finite_or(pitch_var, 0.0));
    v.s = list[take];
    v.name = name;
    v.take = take;
    v.weight = weight;
    v.pos = 0.0;
    // The effects volume is fixed into the voice here, at its start.
    v.db = finite_or(vol_db, 0.0) + sfx_db();
    v.gain = db_to_gain(v.db);
    // A pitch at or below zero would stop the voice for good.
    v.pitch = std::max(0.05, 1.0 + (spread > 0.0 ? rng_.randf_range(-spread, spread) : 0.0));
    v.step = v.s->mix_rate * v.pitch / out_rate_;
    return chosen;
}

// The level moves in a straight line in decibels, by the clock and not by frames mixed: from -50
// to -10 over 2 s it is -30 after 1 s. Times outside the slide are clamped to its ends, so mix may
// ask for a moment past the end.
double Mixer::player_db(const Player& p, double now) const {
    if (!p.slide.on) return p.db;
    const double u = p.slide.dur > 0.0 ? std::clamp((now - p.slide.t0) / p.slide.dur, 0.0, 1.0) : 1.0;
    return p.slide.from + (p.slide.to - p.slide.from) * u;
}

void Mixer::play_music(const std::string& name) {
    if (name == current_) return;
    current_ = name;
    StreamPtr s = stream(name);
    const double now = now_();
    const int old = active_;
    active_ = 1 - active_;
    Player& o = players_[old];
    double ends = now;
    if (o.playing) {
        // The fade starts from the level reached so far, so interrupting a fade-in makes no jump
        // in loudness.
        o.db = player_db(o, now);
        o.slide = {true, o.db, FADE_OUT_DB, now, FADE_OUT_S};
        ends = now + FADE_OUT_S;
    }
    if (s) {
        Player& p = players_[active_];
        p.s = s;
        p.track = name;
        p.pos = 0.0;
        // The decoder and the buffered frames belong to the player's previous track; fill would go
        // on using them if they stayed. The new decoder is opened by the next mix.
        p.dec.reset();
        p.buf.clear();
        p.buf_first = 0;
        p.playing = true;
        p.db = FADE_IN_FROM_DB;
        p.slide = {true, FADE_IN_FROM_DB, music_db(), now, FADE_IN_S};
        // The old player is stopped when both fades are over, 2 s after the change; from 1.5 s on
        // it is held at FADE_OUT_DB.
        ends = std::max(ends, now + FADE_IN_S);
    }
    stops_.push_back({old, ends});
    tick();
}

// Dropping the slide ends a running fade-in at once; otherwise player_db would keep giving the
// slide's level and ignore db. The player that is fading out is left alone.
void Mixer::apply_volumes() {
    Player& p = players_[active_];
    if (!p.playing) return;
    p.slide.on = false;
    p.db = music_db();
}

void Mixer::tick() {
    const double now = now_();
    for (Player& p : players_)
        if (p.slide.on && now >= p.slide.t0 + p.slide.dur) {
            p.db = p.slide.to;
            p.slide.on = false;
        }
    std::erase_if(stops_, [&](const PendingStop& st) {
        if (now < st.at) return false;
        // A player that has become the active one again since the stop was noted must not be
        // silenced by it.
        if (st.player != active_) {
            Player& p = players_[st.player];
            p.playing = false;
            p.slide.on = false;
        }
        return true;
    });
}

// Runs after mix, which works on copies of the positions, and has to cover the same number of
// frames.
void Mixer::move_on(std::size_t frames) {
    for (Voice& v : voices_) {
        if (!v.busy()) continue;
        v.pos += v.step * static_cast<double>(frames);
        // A finished voice lets go of its stream and is free for play.
        if (!v.busy()) v.s.reset();
    }
    for (int i = 0; i < 2; ++i) {
        Player& p = players_[i];
        if (!p.playing) continue;
        const double n = static_cast<double>(p.s->frames());
        p.pos += static_cast<double>(p.s->mix_rate) / out_rate_ * static_cast<double>(frames);
        if (p.pos >= n) {
            // The same looping rule as in mix: Vorbis tracks go round even while fading out,
            // others only while active. The remainder is kept, so position 1003.5 of 1000 frames
            // becomes 3.5 and the beat does not drift.
            if (p.s->vorbis || i == active_)
                p.pos = std::fmod(p.pos, n);
            else
                p.playing = false;
        }
        if (!p.playing) {
            p.dec.reset();
            p.buf.clear();
        }
    }
}

void Mixer::advance(std::size_t frames) {
    tick();
    move_on(frames);
}

void Mixer::mix(float* out, std::size_t frames) {
    // Voices and players add to the buffer, so it must start from zero.
    std::fill(out, out + frames * 2, 0.0f);
    for (Voice& v : voices_) {
        if (!v.busy()) continue;
        const SoundStream& s = *v.s;
        const std::size_t n = s.frames();
        double pos = v.pos;
        for (std::size_t f = 0; f < frames; ++f) {
            const auto i = static_cast<std::size_t>(pos);
            if (i >= n) break;
            const double frac = pos - static_cast<double>(i);
            const float l = sample_at(s, i, frac, 0, false);
            const float r = s.stereo ? sample_at(s, i, frac, 1, false) : l;
            out[2 * f] += l * v.gain;
            out[2 * f + 1] += r * v.gain;
            pos += v.step;
        }
    }
    const double now = now_();
    const double block_s = static_cast<double>(frames) / out_rate_;
    for (int pi = 0; pi < 2; ++pi) {
        Player& p = players_[pi];
        if (!p.playing) continue;
        const SoundStream& s = *p.s;
        const std::size_t n = s.frames();
        const bool loops = s.vorbis || pi == active_;
        // The gain glides across the block from its value now to its value at the block's end.
        const float g0 = db_to_gain(player_db(p, now));
        const float g1 = db_to_gain(player_db(p, now + block_s));
        const double step = static_cast<double>(s.mix_rate) / out_rate_;
        double pos = p.pos;
        if (s.streamed()) {
            // The block's frames decoded ahead into buf, wrapped past the end when the track loops.
            const auto first = static_cast<std::int64_t>(pos);
            // Interpolation reads one frame past the last position, and both the starting fraction
            // and the truncated product can need one more: 512 frames at step 1 ask for 515.
            const auto count = static_cast<std::size_t>(step * static_cast<double>(frames)) + 3;
            // A track that cannot be decoded stops its player instead of being tried again on
            // every block.
            if (!fill(p, first, count, loops)) {
                p.playing = false;
                p.dec.reset();
                p.buf.clear();
                continue;
            }
            const int ch = s.stereo ? 2 : 1;
            const std::int16_t* b = p.buf.data();
            // fill has made buf_first equal to first, so this begins as just the fraction of pos.
            double at = pos - static_cast<double>(p.buf_first);
            for (std::size_t f = 0; f < frames; ++f) {
                const auto i = static_cast<std::size_t>(at);
                const float frac = static_cast<float>(at - static_cast<double>(i));
                const float g = g0 + (g1 - g0) * (static_cast<float>(f) / static_cast<float>(frames));
                const std::int16_t* x = b + i * ch;
                const float l = (x[0] + frac * (x[ch] - x[0])) * (1.0f / 32768.0f);
                const float r = ch == 2 ? (x[1] + frac * (x[3] - x[1])) * (1.0f / 32768.0f) : l;
                out[2 * f] += l * g;
                out[2 * f + 1] += r * g;
                at += step;
            }
            continue;
        }
        for (std::size_t f = 0; f < frames; ++f) {
            auto i = static_cast<std::size_t>(pos);
            if (i >= n) {
                if (!loops) break;
                // A loop shorter than the block may wrap several times here, which is why the
                // check is made for each frame.
                pos = std::fmod(pos, static_cast<double>(n));
                i = static_cast<std::size_t>(pos);
            }
            const double frac = pos - static_cast<double>(i);
            const float g = g0 + (g1 - g0) * (static_cast<float>(f) / static_cast<float>(frames));
            const float l = sample_at(s, i, frac, 0, loops);
            const float r = s.stereo ? sample_at(s, i, frac, 1, loops) : l;
            out[2 * f] += l * g;
            out[2 * f + 1] += r * g;
            pos += step;
        }
    }
    // Clamped only after everything is summed; several loud sounds together can exceed full scale.
    for (std::size_t k = 0; k < frames * 2; ++k)
        out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

// Makes buf start at track frame first and hold at least count frames. Frames left from the last
// block are reused, and decoding goes on from where the decoder stopped, so steady playback needs
// no seek.
bool Mixer::fill(Player& p, std::int64_t first, std::size_t count, bool loops) {
    const SoundStream& s = *p.s;
    const std::size_t ch = s.stereo ? 2 : 1;
    const auto n = static_cast<std::int64_t>(s.frames());
    auto have = static_cast<std::int64_t>(p.buf.size() / ch);
    // After the position wrapped, frames decoded past the end are the track's first ones.
    if (p.dec && first < p.buf_first && first + n >= p.buf_first && first + n <= p.buf_first + have)
        p.buf_first -= n;
    // Only a position outside the buffered stretch needs a seek; first exactly at its end simply
    // continues.
    if (!p.dec || first < p.buf_first || first > p.buf_first + have) {
        if (!p.dec) p.dec = s.open();
        if (!p.dec || !p.dec->seek(first % std::max<std::int64_t>(n, 1))) return false;
        p.buf.clear();
        p.buf_first = first;
        have = 0;
    } else if (first > p.buf_first) {
        p.buf.erase(p.buf.begin(), p.buf.begin() + static_cast<std::ptrdiff_t>((first - p.buf_first) * ch));
        have -= first - p.buf_first;
        p.buf_first = first;
    }
    bool wrapped_empty = false;
    while (static_cast<std::size_t>(have) < count) {
        const std::size_t want = count - static_cast<std::size_t>(have);
        const std::size_t at = p.buf.size();
        p.buf.resize(at + want * ch);
        const std::size_t got = p.dec->read(p.buf.data() + at, want);
        // The decoder may give fewer frames than asked for, so the unfilled tail is cut off before
        // the next round.
        p.buf.resize(at + got * ch);
        have += static_cast<std::int64_t>(got);
        if (got > 0) {
            wrapped_empty = false;
            continue;
        }
        if (!loops) {
            p.buf.resize(count * ch, 0); // silence after the end
            break;
        }
        // The end of the track: go round, unless it gives nothing from its start either.
        if (wrapped_empty || !p.dec->seek(0)) return false;
        wrapped_empty = true;
    }
    return true;
}

void Mixer::render(float* out, std::size_t frames) {
    tick();
    mix(out, frames);
    move_on(frames);
}

void Mixer::render(std::int16_t* out, std::size_t frames) {
    // The scratch buffer is a member, so blocks of equal size do not allocate anew.
    scratch_.resize(frames * 2);
    render(scratch_.data(), frames);
    // Scaling by 32767 keeps a clamped 1.0 within 16 bits; 32768 would overflow.
    for (std::size_t k = 0; k < frames * 2; ++k)
        out[k] = static_cast<std::int16_t>(std::lrint(scratch_[k] * 32767.0f));
}

// An index out of range gives the default state. The weight is reported for an idle voice too and
// is then that of its last sound.
Mixer::VoiceState Mixer::voice(int i) const {
    VoiceState st;
    if (i < 0 || i >= VOICES) return st;
    const Voice& v = voices_[i];
    st.weight = v.weight;
    if (v.busy()) {
        st.name = v.name;
        st.take = v.take;
        st.gain_db = v.db;
        st.pitch = v.pitch;
        st.seconds_left = seconds_left(v);
    }
    return st;
}

Mixer::MusicState Mixer::music(int player) const {
    MusicState st;
    if (player < 0 || player > 1) return st;
    const Player& p = players_[player];
    st.playing = p.playing;
    if (p.playing) {
        st.track = p.track;
        st.db = player_db(p, now_());
        // Seconds of the track itself, by its own rate, whatever the output rate is.
        st.seconds = p.pos / p.s->mix_rate;
    }
    return st;
}

} // namespace zz
