/*
 * Feeds mixed sound to the system's audio output through Qt. A timer calls the pump, which asks
 * the mixer for as many frames as the device has room for and writes them. When no device can be
 * opened, or an open one fails, the same timer keeps the mixer's time moving without sound.
 * Volumes come from a settings object held by address, read again before requests reach the mixer.
 */
#include "media/audio.h"

#include <algorithm>
#include <chrono>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>

#include "core/log.h"
#include "media/res.h"

namespace zz {

namespace {

Audio* g_audio = nullptr;

constexpr int PUMP_MS = 10;
constexpr double BUFFER_S = 0.08; // output latency we ask the device for

double setting(const Var& s, const char* key, double dflt) {
    if (!s.is_object()) return dflt;
    auto it = s.find(key);
    if (it == s.end() || !it->is_number()) return dflt;
    return it->get<double>();
}

std::uint64_t fresh_seed() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

Audio::Audio(QObject* parent, bool open)
    : QObject(parent),
      mixer_([this] { return static_cast<double>(clock_.nsecsElapsed()) * 1e-9; },
             [](const std::string& name) { return Res::audio("audio/" + name); }, 44100, fresh_seed()) {
    clock_.start();
    if (!g_audio) g_audio = this;
    // The device layer needs the application object; without one the player stays silent.
    if (open && QCoreApplication::instance()) open_device();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(PUMP_MS);
    connect(&timer_, &QTimer::timeout, this, [this] { pump(); });
    // Taken after the device is opened, so that the time spent opening it does not count in the
    // first pump.
    last_ns_ = clock_.nsecsElapsed();
    if (QCoreApplication::instance()) timer_.start();
}

Audio::~Audio() {
    timer_.stop();
    close_device();
    // The slot is cleared only while it still points here; another port may have been put in it
    // since.
    if (slot_ && *slot_ == this) *slot_ = nullptr;
    if (g_audio == this) g_audio = nullptr;
}

Audio& Audio::instance() {
    if (!g_audio) new Audio(QCoreApplication::instance());
    return *g_audio;
}

// Both arguments are kept by address: the slot must live until the next attach or the end of this
// player, and the settings for as long as they are attached.
void Audio::attach(AudioPort*& slot, const Var& settings) {
    if (slot_ && *slot_ == this) *slot_ = nullptr;
    slot_ = &slot;
    settings_ = &settings;
    slot = this;
    read_settings();
}

void Audio::read_settings() {
    // Before anything is attached, the mixer keeps the volumes it has.
    if (!settings_) return;
    mixer_.set_volumes(setting(*settings_, "sfx", 0.8), setting(*settings_, "music", 0.55));
}

void Audio::play(std::string_view name, double vol_db, double pitch_var) {
    // Without a device nothing is heard, so nothing is decoded.
    if (!out_) return;
    read_settings();
    mixer_.play(name, vol_db, pitch_var);
}

void Audio::play_music(const std::string& name) {
    read_settings();
    mixer_.play_music(name);
}

void Audio::apply_volumes() {
    read_settings();
    mixer_.apply_volumes();
}

double Audio::sfx_db() {
    read_settings();
    return mixer_.sfx_db();
}

double Audio::music_db() {
    read_settings();
    return mixer_.music_db();
}

void Audio::open_device() {
    const QAudioDevice dev = QMediaDevices::defaultAudioOutput();
    if (dev.isNull()) {
        log_line("audio", "no audio output: the game runs silent");
        return;
    }
    QAudioFormat fmt;
    fmt.setSampleRate(44100);
    fmt.setChannelCount(2);
    fmt.setSampleFormat(QAudioFormat::Int16);
    if (!dev.isFormatSupported(fmt)) {
        fmt.setSampleFormat(QAudioFormat::Float);
        if (!dev.isFormatSupported(fmt)) {
            // Last resort: the device's own rate, but forced to stereo and to one of the two
            // sample types the pump can write. A device preferring 48000 Hz, six channels and
            // Int32 is asked for 48000 Hz stereo Int16.
            fmt = dev.preferredFormat();
            fmt.setChannelCount(2);
            if (fmt.sampleFormat() != QAudioFormat::Float) fmt.setSampleFormat(QAudioFormat::Int16);
            if (!dev.isFormatSupported(fmt)) {
                log_line("audio", "the audio output takes no stereo format we can mix: the game runs silent");
                return;
            }
        }
    }
    float_out_ = fmt.sampleFormat() == QAudioFormat::Float;
    mixer_.set_out_rate(fmt.sampleRate());
    sink_ = std::make_unique<QAudioSink>(dev, fmt);
    // The duration is in microseconds: 0.08 s is 80000, which at 44100 Hz stereo Int16 makes 3528
    // frames or 14112 bytes. The device may settle on another size, so the pump goes by the free
    // room it reports.
    sink_->setBufferSize(fmt.bytesForDuration(static_cast<qint64>(BUFFER_S * 1e6)));
    // The sink owns the device that start() returns, so out_ must never be deleted here or used
    // once the sink is gone.
    out_ = sink_->start();
    if (!out_ || sink_->error() != QAudio::NoError) {
        log_line("audio", "the audio output could not be opened: the game runs silent");
        close_device();
        return;
    }
    connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State) {
        // An underrun only means that the pump came late, so it does not end the output.
        if (sink_ && sink_->error() != QAudio::NoError && sink_->error() != QAudio::UnderrunError) {
            log_line("audio", "the audio output failed: the game runs silent");
            // Queued because closing destroys the sink, which must not happen inside its own
            // signal.
            QMetaObject::invokeMethod(
                this, [this] { close_device(); }, Qt::QueuedConnection);
        }
    });
}

void Audio::close_device() {
    out_ = nullptr;
    if (sink_) {
        // Disconnected first, since stop() can itself signal a change of state.
        sink_->disconnect(this);
        sink_->stop();
        sink_.reset();
    }
}

void Audio::pump() {
    const qint64 now_ns = clock_.nsecsElapsed();
    const double dt = static_cast<double>(now_ns - last_ns_) * 1e-9;
    last_ns_ = now_ns;
    if (!out_) {
        // No device: time still passes for the voices and the music.
        mixer_.advance(static_cast<std::size_t>(std::clamp(dt, 0.0, 1.0) * mixer_.out_rate()));
        return;
    }
    // Two channels of 4-byte floats or of 2-byte integers.
    const int frame_bytes = float_out_ ? 8 : 4;
    const qsizetype free_frames = sink_->bytesFree() / frame_bytes;
    if (free_frames <= 0) {
        mixer_.tick();
        return;
    }
    const auto frames = static_cast<std::size_t>(free_frames);
    if (float_out_) {
        // Two interleaved samples to a frame.
        f32_.resize(frames * 2);
        mixer_.render(f32_.data(), frames);
        out_->write(reinterpret_cast<const char*>(f32_.data()), static_cast<qint64>(frames * frame_bytes));
    } else {
        i16_.resize(frames * 2);
        mixer_.render(i16_.data(), frames);
        out_->write(reinterpret_cast<const char*>(i16_.data()), static_cast<qint64>(frames * frame_bytes));
    }
}

} // namespace zz
