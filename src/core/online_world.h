#pragma once
// The settings and shared state of an online world. In a single-player game it keeps its
// defaults and is never saved.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/fields.h"

namespace zz {

// A declared war waiting to begin: saved as [declaring lord, declared-on lord, game time].
struct WarNotice {
    std::string by;
    std::string on;
    double begin = 0.0;
    bool operator==(const WarNotice&) const = default;
};
Var save_value(const WarNotice& n);
bool load_value(WarNotice& n, const Var& v);

// The settings an online world starts with. Options of the same names given to a new world
// override them when they are of the setting's kind: a whole number, a real, a yes/no, or one of
// the texts a text setting allows; numbers are never negative.
struct WorldDefault {
    enum class Kind : std::uint8_t { whole, real, flag, text };
    std::string_view key;
    Kind kind = Kind::real;
    double num = 0.0;
    std::string_view text;                     // a text setting's default
    std::array<std::string_view, 3> choices{}; // and the texts it allows
};
inline constexpr std::array<WorldDefault, 11> WORLD_DEFAULTS{{
    {"max_humans", WorldDefault::Kind::whole, 2000},
    {"pvp", WorldDefault::Kind::flag, 1},
    {"newcomer_peace", WorldDefault::Kind::real, 172800.0},
    {"war_notice", WorldDefault::Kind::real, 43200.0},
    {"seat_shield", WorldDefault::Kind::real, 28800.0},
    {"idle_days", WorldDefault::Kind::whole, 30}, // 0: lords are never retired for being away
    {"move_wait", WorldDefault::Kind::real, 86400.0},
    {"chat", WorldDefault::Kind::text, 0, "all", {"all", "allies", "off"}},
    {"aid_stay", WorldDefault::Kind::real, 86400.0},
    {"aid_max", WorldDefault::Kind::whole, 600},
    {"lords_cap", WorldDefault::Kind::real, 4500.0},
}};
// A setting's default by its key, at compile time: a key the table lacks does not compile.
consteval const WorldDefault& world_default(std::string_view key) {
    for (const auto& d : WORLD_DEFAULTS)
        if (d.key == key) return d;
    throw "no such world setting";
}

struct OnlineWorld {
    std::string name = "Albion";
    double made_unix = 0.0;
    int next_h = 1; // number of the next human id
    // The settings of WORLD_DEFAULTS.
    int max_humans = static_cast<int>(world_default("max_humans").num);
    bool pvp = world_default("pvp").num != 0;
    double newcomer_peace = world_default("newcomer_peace").num;
    double war_notice = world_default("war_notice").num;
    double seat_shield = world_default("seat_shield").num;
    int idle_days = static_cast<int>(world_default("idle_days").num);
    double move_wait = world_default("move_wait").num;
    std::string chat{world_default("chat").text};
    double aid_stay = world_default("aid_stay").num;
    int aid_max = static_cast<int>(world_default("aid_max").num);
    double lords_cap = world_default("lords_cap").num;
    // State.
    std::vector<WarNotice> notices;
    std::string crowned; // the human lord who holds the crown, "" for none
    std::int64_t next_mail = 1;
    // Written later.
    std::int64_t msg_n = 0;
    std::string motd;
    int min_age = 0;
    Var roll = Var::array(); // the lords sent to online clients

    static const Fields<OnlineWorld>& fields();
    void normalize();
};

} // namespace zz
