// The packing of view frames on threads beside the frame thread: the bytes Proto::frame gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "net/proto.h"
#include "net/view_packing.h"

namespace zz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The frame as it is before packing, which is what the packer is handed.
Bytes raw(const Bytes& body) {
    return Proto::frame(body, false);
}

TEST(FramePacker, PacksAsTheFrameWouldAndLeavesTheRest) {
    // The last two sizes sit on either side of the limit: COMPRESS_OVER bytes stay raw, one more
    // is packed.
    Bytes repetitive(5000), noise(5000), small(Proto::COMPRESS_OVER, 7),
        at_limit(Proto::COMPRESS_OVER + 1, 7);
    for (std::size_t i = 0; i < repetitive.size(); ++i)
        repetitive[i] = std::uint8_t(i % 13);
    // A fixed seed gives the same noise on every run; random bytes have no repeats worth packing.
    std::mt19937 rng(5);
    for (auto& c : noise)
        c = std::uint8_t(rng());
    struct Case {
        const char* what;
        Bytes frame, want;
    };
    const std::vector<Case> cases{
        {"a long raw frame is packed", raw(repetitive), Proto::frame(repetitive, true)},
        {"one byte over the limit is packed", raw(at_limit), Proto::frame(at_limit, true)},
        {"a raw frame at the limit stays raw", raw(small), raw(small)},
        {"a frame that packing would not shorten stays raw", raw(noise), raw(noise)},
        {"a packed frame stays as it is", Proto::frame(repetitive, true), Proto::frame(repetitive, true)},
        {"an empty frame stays empty", {}, {}},
    };
    // With 0 threads there are no workers to share the work, yet the frames must be the same once
    // wait returns.
    for (const unsigned threads : {0u, 3u}) {
        FramePacker packer(threads);
        // Many at once, so that the workers share them out.
        std::vector<Bytes> frames;
        for (int round = 0; round < 20; ++round)
            for (const Case& c : cases)
                frames.push_back(c.frame);
        // Frames are packed in place, so the vector is filled before the first is handed over:
        // growing it later would move frames still in work.
        for (auto& f : frames)
            packer.pack_later(f);
        // Until this returns a worker may still be writing to a frame, so none is read before it.
        packer.wait();
        // Frames keep their order whichever worker took them: with six cases, frame 7 belongs to
        // case 1.
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], cases[i % cases.size()].want)
                << cases[i % cases.size()].what << ", " << threads;
    }
}

} // namespace
} // namespace zz
