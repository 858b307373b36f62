#pragma once
// Audio: the process-wide sound player. Effects and music by name from the packaged folder
// "audio/", mixed by our own Mixer into one Qt audio output; silent when there is no device.
// It runs on its own timer, so fades finish while the game is paused.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "core/audio_port.h"
#include "core/var.h"
#include "media/mixer.h"

class QAudioSink;
class QIODevice;

namespace zz {

class Audio final : public QObject, public AudioPort {
public:
    // open_device false keeps it silent (tests, tools): effects are dropped, music still fades
    // and moves on without being decoded.
    explicit Audio(QObject* parent = nullptr, bool open_device = true);
    ~Audio() override;

    // The player made at start; when none was made, one is made on first use.
    static Audio& instance();

    // Volumes follow a world's settings ("sfx", "music"); the world's sound player (slot) is set
    // to this one, and cleared again when another world is attached or this player goes.
    void attach(AudioPort*& slot, const Var& settings);

    void play(std::string_view name, double vol_db = 0.0, double pitch_var = 0.06) override;
    void play_music(const std::string& name);
    void apply_volumes();
    double sfx_db();
    double music_db();

    bool has_device() const { return out_ != nullptr; }
    Mixer& mixer() { return mixer_; }

private:
    void open_device();
    void close_device();
    void pump();
    void read_settings();

    QElapsedTimer clock_;
    Mixer mixer_;
    AudioPort** slot_ = nullptr;
    const Var* settings_ = nullptr;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* out_ = nullptr;
    bool float_out_ = false;
    QTimer timer_;
    qint64 last_ns_ = 0;
    std::vector<float> f32_;
    std::vector<std::int16_t> i16_;
};

} // namespace zz
