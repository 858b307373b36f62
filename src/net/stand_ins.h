#pragma once
// The small gate and views the world server runs with while the real ones are not in the build
// (or when asked to): two deeds, and one "me" view of the lord's own state. No Qt.
#include <string>
#include <unordered_map>

#include "net/server_parts.h"

namespace zz {

class Game;

class StandInGate : public ServerGate {
public:
    explicit StandInGate(Game& g) : g_(g) {}
    Var run(const std::string& h, const std::string& f, const Var& args) override;

private:
    Game& g_;
};

class StandInViews : public ServerViews {
public:
    explicit StandInViews(Game& g) : g_(g) {}
    Var hello(const std::string& h) override;
    Var tick(const std::string& h) override;
    Var look(const std::string& h, const std::string& id) override;
    void drop(const std::string& h) override { last_.erase(h); }
    bool sends_news() const override { return true; }

    // The one message of the lord's view.
    Var me(const std::string& h) const;

private:
    Game& g_;
    std::unordered_map<std::string, std::string> last_; // the last "me" sent to each lord, packed
};

} // namespace zz
