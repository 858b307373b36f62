#include "sim/ai.h"

#include <algorithm>

#include "core/defs.h"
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
    if (g_._sent("declare_war", fid)) return g_._ans(Var{{"ok", true}, {"text", ""}});
    auto it = g_.F.find(fid);
    if (it == g_.F.end() || it->second.kind != "lord") return Var{{"ok", false}, {"text", "That cannot be done."}};
    const std::string before = g_.get_rel(g_.me, fid);
    if (before == "war") return Var{{"ok", false}, {"text", "Already at war."}};
    const std::string name = it->second.name;
    const std::string pers = it->second.pers;
    if (before == "truce" || before == "alliance" || before == "vassal") {
        // The betrayed lord remembers it most; every other lord by how much an oath means to it.
        g_.add_mod(fid, "Betrayed us", -45.0, 2.0);
        for (const auto id : Defs::LORD_IDS) {
            const std::string other(id);
            if (other == fid) continue;
            auto o = g_.F.find(other);
            if (o == g_.F.end() || !o->second.alive) continue;
            const Defs::PersonalityDef* p = Defs::personality(o->second.pers);
            if (!p) continue;
            g_.add_mod(other, "Oath-breaker", -12.0 * p->trust, 2.0);
        }
        g_.add_log(g_.P().name + " broke faith with " + name + "!", "bad");
    }
    g_.set_rel(g_.me, fid, "war");
    g_.add_mod(fid, "Declared war on us", -20.0, 3.0);
    g_.add_log("You have declared war on " + name + ".", "war");
    return Var{{"ok", true}, {"text", Defs::war_line(pers, g_.P().name)}};
}

} // namespace zz
