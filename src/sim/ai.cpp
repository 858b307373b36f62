#include "sim/ai.h"

#include <algorithm>

#include "core/game.h"

namespace zz {

AI::AI(Game& g) : letters(std::make_unique<Letters>(g)), g_(g) {}
AI::~AI() = default;

void AI::tick(double) {}

double AI::world_clock() const {
    const double age = std::max(0.0, g_.age());
    if (g_.multi && g_.me.empty()) {
        return std::max(0.0, std::min(age, g_.world.lords_cap));
    }
    const double held = std::min<double>(30.0, static_cast<double>(g_.settlements_of(g_.me).size()));
    const double earned = 1500.0 + 2100.0 * g_.P().rank + 150.0 * held;
    return age <= earned ? age : earned + (age - earned) * 0.25;
}

int AI::era_level() const {
    const int lv = 2 + static_cast<int>(world_clock() / 2700.0);
    return std::clamp(lv, 2, 5);
}

void AI::on_join() {}

void AI::on_retire(const std::string&) {}

void AI::on_player_march(const std::string&, const std::string&) {}

Var AI::declare_war(const std::string& fid) {
    if (g_._sent("declare_war", Var::array({fid}))) return g_._ans(Var{{"ok", true}, {"text", ""}});
    if (!g_.F.contains(fid)) return Var{{"ok", false}, {"text", "That cannot be done."}};
    const std::string before = g_.get_rel(g_.me, fid);
    if (before == "war") return Var{{"ok", false}, {"text", "Already at war."}};
    const std::string name = g_.F.at(fid).name;
    if (before == "truce" || before == "alliance" || before == "vassal")
        g_.add_log(g_.P().name + " broke faith with " + name + "!", "bad");
    g_.set_rel(g_.me, fid, "war");
    g_.add_log("You have declared war on " + name + ".", "war");
    g_.offers_changed.emit();
    return Var{{"ok", true}, {"text", ""}};
}

} // namespace zz
