#pragma once
// Real time as the rules read it: Unix time and the local calendar date. Tests set both.
#include <string>

namespace zz {

struct Date {
    int year = 1970, month = 1, day = 1;
    // "YYYY-MM-DD"
    std::string iso() const;
    bool operator==(const Date&) const = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual double unix_time() const = 0;
    virtual Date local_date() const = 0;
};

class SystemClock final : public Clock {
public:
    double unix_time() const override;
    Date local_date() const override;
};

// A clock that stands still until told otherwise.
class FixedClock final : public Clock {
public:
    explicit FixedClock(double t = 1.7e9, Date d = {2026, 1, 1}) : t_(t), d_(d) {}
    double unix_time() const override { return t_; }
    Date local_date() const override { return d_; }
    void set(double t) { t_ = t; }
    void advance(double dt) { t_ += dt; }
    void set_date(Date d) { d_ = d; }

private:
    double t_;
    Date d_;
};

// The process's real clock.
Clock& system_clock();

} // namespace zz
