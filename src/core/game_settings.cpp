// The player's settings and the hall of past reigns: two small JSON files in the user's folder
// that outlive every game.
#include <algorithm>
#include <cmath>

#include "core/bounded.h"
#include "core/game.h"

namespace zz {

namespace fs = std::filesystem;

// JSON files read with limits and written safely (game_save.cpp).
bool write_json_file(const fs::path& path, const Var& v);
std::optional<Var> read_json_file(const fs::path& path, std::size_t max_size);

namespace {

constexpr std::size_t kSmallFileMax = 1u << 20;

// A setting as read from the file: the keys the game knows take their ranges, and a value of the
// wrong kind is passed over (the setting keeps what it had). Other keys are taken as they stand.
std::optional<Var> bounded_setting(const std::string& k, const Var& x) {
    auto real_in = [&](double lo, double hi) -> std::optional<Var> {
        if (!x.is_number()) return std::nullopt;
        const double d = x.get<double>();
        if (std::isnan(d)) return std::nullopt;
        return Var(std::clamp(d, lo, hi));
    };
    if (k == "music" || k == "sfx") return real_in(0.0, 1.0);
    if (k == "battle_wait") return real_in(0.0, 3600.0);
    if (k == "ui_scale") return real_in(-1.0, 8.0);
    if (k == "detail") {
        if (!x.is_number()) return std::nullopt;
        return Var(clamp_cast(x, 0, 2, 2));
    }
    if (k == "fullscreen" || k == "blood" || k == "update_check") {
        if (!x.is_boolean()) return std::nullopt;
        return x;
    }
    return x;
}

} // namespace

void Game::load_settings() {
    if (setup_.user_dir.empty()) return;
    const auto v = read_json_file(setup_.user_dir / std::string(SETTINGS_FILE), kSmallFileMax);
    if (!v || !v->is_object()) return;
    for (const auto& [k, x] : v->items())
        if (auto b = bounded_setting(k, x)) settings[k] = std::move(*b);
}

void Game::save_settings() {
    if (setup_.user_dir.empty()) return;
    write_json_file(setup_.user_dir / std::string(SETTINGS_FILE),
                    settings.is_object() ? settings : Var::object());
}

Var Game::load_hall() const {
    if (setup_.user_dir.empty()) return Var::array();
    const auto v = read_json_file(setup_.user_dir / std::string(HALL_FILE), kSmallFileMax);
    return v && v->is_array() ? *v : Var::array();
}

void Game::add_to_hall(const Var& entry) {
    if (multi || setup_.user_dir.empty()) return;
    std::vector<Var> hall;
    for (const auto& e : load_hall())
        hall.push_back(e);
    hall.push_back(entry);
    auto score = [](const Var& e) {
        if (!e.is_object()) return 0.0;
        auto it = e.find("score");
        if (it == e.end() || !it->is_number()) return 0.0;
        const double s = it->get<double>();
        return std::isfinite(s) ? s : 0.0;
    };
    std::stable_sort(hall.begin(), hall.end(),
                     [&](const Var& a, const Var& b) { return score(a) > score(b); });
    if (hall.size() > HALL_MAX) hall.resize(HALL_MAX);
    Var out = Var::array();
    for (auto& e : hall)
        out.push_back(std::move(e));
    write_json_file(setup_.user_dir / std::string(HALL_FILE), out);
}

} // namespace zz
