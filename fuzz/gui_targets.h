#pragma once
// Fuzz targets of the screens' layer: the sound readers, the user arguments and what the title
// makes of the summary and the hall. Called by the libFuzzer entries and by the replay in tests/app.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/main_scene.h"
#include "app/user_args.h"
#include "core/game.h"
#include "core/log.h"
#include "core/safe_parse.h"
#include "media/res.h"
#include "ui/kit.h"
#include "ui/title_screen.h"
#include "ui/touch.h"

namespace zz::fuzz {

inline void quiet_gui() {
    static bool once = [] {
        set_log_sink([](std::string_view, std::string_view) {});
        return true;
    }();
    (void)once;
}

inline void read_stream(const std::shared_ptr<const SoundStream>& s) {
    if (!s) return;
    if (s->mix_rate <= 0 || (s->stereo && s->pcm.size() % 2)) __builtin_trap();
    (void)s->seconds();
}

inline int wav(const std::uint8_t* data, std::size_t size) {
    read_stream(Res::wav({data, size}));
    return 0;
}

inline int ogg(const std::uint8_t* data, std::size_t size) {
    read_stream(Res::ogg({data, size}));
    return 0;
}

// The user arguments, one to a line, as the entry scene reads them at start.
inline int args(const std::uint8_t* data, std::size_t size) {
    quiet_gui();
    std::vector<std::string> argv;
    std::string cur;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            argv.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    argv.push_back(cur);
    const UserArgs a(argv);
    Game g;
    Main::read_emulation(a, g);
    K::bind(&g);
    Touch::detail();
    Touch::ui_scale();
    Touch::folk_cap(500);
    K::bind(nullptr);
    Touch::reset();
    return 0;
}

// A summary as peek_save passes it on (first byte 0), or a hall entry (else), read by the title.
inline int title(const std::uint8_t* data, std::size_t size) {
    quiet_gui();
    if (size == 0) return 0;
    const auto v = parse_json(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!v) return 0;
    if (data[0] == 0) {
        if (const auto s = SaveSummary::from(*v)) {
            TitleScreen::summary_line(*s, 1.75e9);
            TitleScreen::long_away(*s, 1.75e9);
        }
    } else {
        TitleScreen::hall_line(*v);
    }
    return 0;
}

} // namespace zz::fuzz
