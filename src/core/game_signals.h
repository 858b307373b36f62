#pragma once
// The signals the world emits for the screens, and a connection that lets go when it is destroyed.
#include <functional>
#include <string>

#include "core/signal.h"
#include "core/var.h"

namespace zz {

struct ChronEntry;

// Owns one slot on a signal and disconnects it when destroyed or reset; screens keep these so no
// slot outlives the widget it calls. The signal must outlive the connection.
class Connection {
public:
    Connection() = default;
    template <class... Args, class F> Connection(Signal<Args...>& s, F&& slot) {
        const auto h = s.connect(std::forward<F>(slot));
        drop_ = [&s, h] { s.disconnect(h); };
    }
    Connection(Connection&& o) noexcept : drop_(std::move(o.drop_)) { o.drop_ = nullptr; }
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            reset();
            drop_ = std::move(o.drop_);
            o.drop_ = nullptr;
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { reset(); }
    void reset() {
        if (drop_) drop_();
        drop_ = nullptr;
    }
    bool connected() const { return static_cast<bool>(drop_); }

private:
    std::function<void()> drop_;
};

struct GameSignals {
    Signal<> changed;
    Signal<const std::string&> region_changed;
    Signal<const ChronEntry&> log_added;
    Signal<const std::string&, const std::string&> toast; // text, kind
    Signal<const Var&> battle_ready;
    Signal<> offers_changed;
    Signal<int> rank_up;
    Signal<> rank_ready;
    Signal<const Var&> quest_done;
    Signal<const Var&> event_popup;
    Signal<const Var&> daily_tribute;
    Signal<const Var&> game_over;
    Signal<> crowned_signal;
    Signal<> army_changed;
    Signal<double> offline_progress;
    Signal<const std::string&> intel_received;
    Signal<const ChronEntry&> world_news;
    Signal<> hmail_changed;
    Signal<> msgs_changed;
    Signal<> report_added;
    Signal<> sites_changed;
};

} // namespace zz
