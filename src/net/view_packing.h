#pragma once
// Packs finished view frames on a few threads of their own, while the frame thread goes on making
// the next views: the compression of a frame reads and writes that frame's bytes and nothing else
// (never the world). No Qt.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace zz {

class FramePacker {
public:
    explicit FramePacker(unsigned threads);
    ~FramePacker();
    FramePacker(const FramePacker&) = delete;
    FramePacker& operator=(const FramePacker&) = delete;

    // Whether a frame is one the views left raw for their caller to pack.
    static bool wants_packing(const std::vector<std::uint8_t>& frame);
    // The frame as Proto::frame packs it: a raw frame whose message is long enough is compressed
    // when that makes it shorter; any other frame is left as it is.
    static void pack(std::vector<std::uint8_t>& frame);
    // Packs the frame on a worker; it must stay where it is, untouched, until wait() returns.
    void pack_later(std::vector<std::uint8_t>& frame);
    // Returns once every frame handed over is packed.
    void wait();

private:
    void work();
    std::mutex m_;
    std::condition_variable more_, done_;
    std::deque<std::vector<std::uint8_t>*> q_;
    std::size_t busy_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

} // namespace zz
