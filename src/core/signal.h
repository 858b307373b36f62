#pragma once
// A minimal signal: connect returns a handle, emit calls the slots in the order they were connected.
// Slots may connect or disconnect during an emit; the change takes effect from the next emit.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zz {

template <class... Args> class Signal {
public:
    using Slot = std::function<void(Args...)>;
    using Handle = std::uint64_t;

    Handle connect(Slot slot) {
        slots_.emplace_back(++last_, std::move(slot));
        return last_;
    }
    void disconnect(Handle h) {
        std::erase_if(slots_, [h](const auto& s) { return s.first == h; });
    }
    void disconnect_all() { slots_.clear(); }
    std::size_t size() const { return slots_.size(); }

    void emit(Args... args) const {
        const auto snapshot = slots_;
        for (const auto& s : snapshot)
            s.second(args...);
    }
    void operator()(Args... args) const { emit(args...); }

private:
    std::vector<std::pair<Handle, Slot>> slots_;
    Handle last_ = 0;
};

} // namespace zz
