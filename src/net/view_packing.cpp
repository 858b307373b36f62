/*
 * Compresses view frames in place on worker threads that take pointers from one queue under a
 * mutex. The caller's thread hands frames over, keeps their vectors alive and untouched, and then
 * waits until the queue is empty and no worker is busy. With no threads, the caller packs each
 * frame at once.
 */
#include "net/view_packing.h"

#include <span>

#include "net/proto.h"

namespace zz {

FramePacker::FramePacker(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

FramePacker::~FramePacker() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    more_.notify_all();
    for (auto& t : threads_)
        t.join();
}

bool FramePacker::wants_packing(const std::vector<std::uint8_t>& frame) {
    return !frame.empty() && frame[0] == Proto::RAW && frame.size() - 1 > Proto::COMPRESS_OVER;
}

void FramePacker::pack(std::vector<std::uint8_t>& frame) {
    if (!wants_packing(frame)) return;
    frame = Proto::frame(std::span<const std::uint8_t>(frame).subspan(1), true);
}

void FramePacker::pack_later(std::vector<std::uint8_t>& frame) {
    if (!wants_packing(frame)) return;
    if (threads_.empty()) {
        pack(frame);
        return;
    }
    {
        std::lock_guard lock(m_);
        q_.push_back(&frame);
    }
    more_.notify_one();
}

void FramePacker::wait() {
    std::unique_lock lock(m_);
    done_.wait(lock, [&] { return q_.empty() && busy_ == 0; });
}

void FramePacker::work() {
    std::unique_lock lock(m_);
    for (;;) {
        more_.wait(lock, [&] { return stop_ || !q_.empty(); });
        // Stopping ends a worker only once the queue is empty, so frames already handed over are
        // packed before the destructor's join returns.
        if (q_.empty()) return;
        std::vector<std::uint8_t>* frame = q_.front();
        q_.pop_front();
        ++busy_;
        lock.unlock();
        pack(*frame);
        lock.lock();
        --busy_;
        if (q_.empty() && busy_ == 0) done_.notify_all();
    }
}

} // namespace zz
