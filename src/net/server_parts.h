#pragma once
// What the world server needs of the deed gate and of the views, so that either can be the real
// part or its small stand-in. Every call leaves the world's perspective as it found it. No Qt.
#include <cstdint>
#include <string>
#include <vector>

#include "core/var.h"
#include "net/proto.h"

namespace zz {

class ServerGate {
public:
    virtual ~ServerGate() = default;
    // Carries out a deed as the lord h: {"ok", "ret", "err", "code"}, or anything else when the
    // gate gave no answer.
    virtual Var run(const std::string& h, const std::string& f, const Var& args) = 0;
};

class ServerViews {
public:
    virtual ~ServerViews() = default;
    // The messages of the lord's first picture.
    virtual Var hello(const std::string& h) = 0;
    // The same as frames ready to send.
    virtual std::vector<std::vector<std::uint8_t>> hello_frames(const std::string& h) {
        return frames_of(hello(h));
    }
    // The messages that bring the lord's view up to date (often none).
    virtual Var tick(const std::string& h) = 0;
    // The same as frames ready to send (Proto::encode of each message, packed), for views that
    // write some of them from bytes they share among players.
    virtual std::vector<std::vector<std::uint8_t>> tick_frames(const std::string& h) {
        return frames_of(tick(h));
    }
    // The same, but a frame may be left raw for the caller to pack as Proto::frame packs (see
    // FramePacker), so that it can pack them beside the making of the next views.
    virtual std::vector<std::vector<std::uint8_t>> tick_frames_unpacked(const std::string& h) {
        return tick_frames(h);
    }
    // One view message of a place as the lord sees it, or an empty dictionary.
    virtual Var look(const std::string& h, const std::string& id) = 0;
    // Forget the lord's view state.
    virtual void drop(const std::string& h) = 0;
    // The shared public records brought up to date once for all players, when the views keep any.
    virtual bool has_refresh() const { return false; }
    virtual void refresh() {}
    // Whether the world's news go to every logged-in game as "news" (only beside the stand-in).
    virtual bool sends_news() const { return false; }

protected:
    static std::vector<std::vector<std::uint8_t>> frames_of(const Var& list) {
        std::vector<std::vector<std::uint8_t>> out;
        if (list.is_array())
            for (const Var& m : list)
                if (m.is_object()) out.push_back(Proto::encode(m, true));
        return out;
    }
};

} // namespace zz
