/*
 * Draws numbers from one PCG32 generator and maps them to reals and ranges. Each draw moves the
 * shared state on, so the order of calls decides the results; state and set_state carry that
 * position through text.
 */
#include "core/rng.h"

#include <chrono>
#include <sstream>

namespace zz {

void Rng::seed_from_time() {
    const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto w = std::chrono::system_clock::now().time_since_epoch().count();
    const auto a = reinterpret_cast<std::uintptr_t>(this);
    // The shift keeps two clocks with equal readings from cancelling out in the XOR.
    gen_.seed(static_cast<std::uint64_t>(t) ^ (static_cast<std::uint64_t>(w) << 1) ^ a);
}

double Rng::randf() {
    const std::uint64_t hi = gen_() >> 5; // 27 bits
    const std::uint64_t lo = gen_() >> 6; // 26 bits
    // The 53 joined bits are divided by 2^53, so the largest result is (2^53 - 1) / 2^53, still
    // below 1.
    return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

std::int64_t Rng::randi_range(std::int64_t lo, std::int64_t hi) {
    // Nothing is drawn here, so the sequence does not move.
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    if (span <= 0xffffffffull) {
        // Unbiased bounded draw by rejection.
        const auto s = static_cast<std::uint32_t>(span);
        // This is 2^32 mod s. For s = 6 it is 4: draws 0 to 3 are refused and the rest divide
        // evenly by 6.
        const std::uint32_t limit = static_cast<std::uint32_t>(-s) % s;
        std::uint32_t r;
        do
            r = gen_();
        while (r < limit);
        return lo + static_cast<std::int64_t>(r % s);
    }
    std::uint64_t r;
    const std::uint64_t limit = (0 - span) % span;
    do
        r = (static_cast<std::uint64_t>(gen_()) << 32) | gen_();
    while (r < limit);
    return lo + static_cast<std::int64_t>(r % span);
}

std::string Rng::state() const {
    std::ostringstream o;
    o << gen_;
    return o.str();
}

bool Rng::set_state(const std::string& text) {
    std::istringstream in(text);
    // Read into a spare generator, so bad text leaves the current one untouched.
    pcg32 g;
    in >> g;
    if (in.fail()) return false;
    gen_ = g;
    return true;
}

} // namespace zz
