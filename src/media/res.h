#pragma once
// Res: packaged pictures, fonts and sounds by path. Every loader gives nothing for a file that
// cannot be had, and the caller falls back (drawn art, flat styles, the platform font, silence).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <QFont>
#include <QImage>
#include <QPixmap>

#include "media/sound_stream.h"

namespace zz {

class Res {
public:
    // The folder holding the packaged data (data/, art/, fonts/, audio/).
    static void set_root(const std::string& dir);
    static const std::string& root();

    // A texture ready to draw; with mipmaps, scaled copies are prepared.
    static std::optional<QPixmap> texture(const std::string& path, bool mipmaps = false);
    // The cached decoded image (shared: do not change it). Failures are cached too.
    static std::shared_ptr<const QImage> image(const std::string& path);
    // A font family loaded from a TrueType or OpenType file; not cached here.
    static std::optional<QFont> font(const std::string& path);
    // A sound by base path without extension: "ogg" first, then "wav".
    static std::shared_ptr<const SoundStream> audio(const std::string& base);
    // A RIFF WAVE file read by our own parser.
    static std::shared_ptr<const SoundStream> wav(std::span<const std::uint8_t> bytes);
};

} // namespace zz
