#pragma once
// The seeded random generator of the rules (PCG32). Our own mapping to ranges and reals keeps
// results identical across standard libraries; the state saves to text and restores exactly.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <pcg_random.hpp>

namespace zz {

class Rng {
public:
    Rng() = default;
    explicit Rng(std::uint64_t seed) { this->seed(seed); }

    void seed(std::uint64_t s) { gen_.seed(s); }
    // A seed from the time and address space, for a fresh world at program start.
    void seed_from_time();

    std::uint32_t next_u32() { return gen_(); }
    // A real in [0, 1) with 53 bits of precision.
    double randf();
    // A uniform real in [lo, hi).
    double randf_range(double lo, double hi) { return lo + (hi - lo) * randf(); }
    // A uniform whole number in [lo, hi], both ends included; lo when hi < lo.
    std::int64_t randi_range(std::int64_t lo, std::int64_t hi);
    // True with probability p.
    bool chance(double p) { return randf() < p; }
    // A uniform index in [0, n); 0 when n is 0.
    std::size_t index(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(randi_range(0, n - 1)); }
    template <class T> const T& pick(const std::vector<T>& v) { return v[index(v.size())]; }

    std::string state() const;
    bool set_state(const std::string& text);

    bool operator==(const Rng& o) const { return gen_ == o.gen_; }

private:
    pcg32 gen_;
};

} // namespace zz
