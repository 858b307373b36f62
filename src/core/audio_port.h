#pragma once
// The sound player as the rules see it: play a named effect. The application's player implements
// it; tests and the world server leave it unset and the world stays silent.
#include <string_view>

namespace zz {

class AudioPort {
public:
    virtual ~AudioPort() = default;
    // db: volume offset in decibels; spread: random pitch variation, as a fraction.
    virtual void play(std::string_view name, double db = 0.0, double spread = 0.06) = 0;
};

} // namespace zz
