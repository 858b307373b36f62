#pragma once
// A connection the online client node can drive without a socket: the test opens it, feeds it the
// world's messages and closes it, and reads back what the node sent.
#include <QCoreApplication>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/client.h"
#include "net/online.h"
#include "net/proto.h"

namespace zz::test {

// Timers and event loops need an application object; one serves every test of the binary.
inline void ensure_app() {
    static int argc = 1;
    static char name[] = "test_net";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

class FakeClient : public Client {
public:
    bool open = false;
    bool fail_start = false;
    bool said_hello = false;
    std::deque<Var> in;
    std::optional<std::string> close_with;
    std::vector<Var> sent;

    int connect_to(const std::string& address, std::int64_t) override {
        url = address;
        return fail_start ? 1 : 0;
    }
    bool is_open() const override { return open; }
    void poll() override {
        if (open && !said_hello) {
            said_hello = true;
            if (auto_hello) say_hello();
            opened.emit();
        }
        while (!in.empty()) {
            Var m = in.front();
            in.pop_front();
            receive(m);
        }
        if (close_with) {
            open = false;
            const std::string r = *close_with;
            close_with.reset();
            closed.emit(r);
        }
    }
    void close() override {
        if (open) close_with = "closed 1000";
    }
    // The types of the messages sent, in order.
    std::vector<std::string> types() const {
        std::vector<std::string> t;
        for (const auto& m : sent)
            t.push_back(m.value("t", ""));
        return t;
    }
    const Var& last() const { return sent.back(); }

protected:
    // Ended at once: nothing more is read, and the close follows.
    void cut_off() override {
        in.clear();
        if (open) close_with = "closed 1006";
    }
    bool write_frame(const std::vector<std::uint8_t>& frame) override {
        auto m = Proto::decode_server(frame);
        if (m) sent.push_back(*m);
        return true;
    }
};

// The node's connections: how many it made, and the one it holds (the node owns them).
struct Wire {
    Online* o = nullptr;
    int made = 0;
    bool fail_next = false;

    void attach(Online& node) {
        o = &node;
        node.make_client = [this] {
            auto c = std::make_unique<FakeClient>();
            c->fail_start = fail_next;
            ++made;
            return c;
        };
    }
    FakeClient& cur() { return static_cast<FakeClient&>(*o->client); }
    // The socket opens and the world says hello.
    void hello(Online& o, Var extra = Var::object()) {
        cur().open = true;
        Var h{{"t", "hello"}, {"proto", 1}, {"game", "1.9.2"}, {"world", "Albion"}};
        for (const auto& [k, v] : extra.items())
            h[k] = v;
        feed(o, h);
    }
    void feed(Online& o, const Var& m) {
        cur().in.push_back(m);
        o.frame(0.0);
    }
    void drop(Online& o, const std::string& why = "", const std::string& msg = "") {
        if (!why.empty()) cur().in.push_back(Var{{"t", "kick"}, {"why", why}, {"msg", msg}});
        cur().close_with = "closed 1000";
        o.frame(0.0);
    }
};

} // namespace zz::test
