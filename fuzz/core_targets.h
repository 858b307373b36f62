#pragma once
// Fuzz targets of the world library: each takes any bytes and must end in a refusal or a result,
// never in undefined behaviour, a hang or a huge allocation. The libFuzzer entries in fuzz/ and the
// replay of the found inputs in tests/core call them alike.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <unistd.h>

#include "battle/castle_grid.h"
#include "battle/castle_layout.h"
#include "core/clock.h"
#include "core/game.h"
#include "core/log.h"
#include "core/packed_file.h"
#include "core/safe_parse.h"
#include "sim/phrase_book.h"

namespace zz::fuzz {

namespace fs = std::filesystem;

// A folder of its own for this process, emptied for every input.
inline const fs::path& work_dir() {
    static const fs::path d = [] {
        const fs::path p = fs::temp_directory_path() / ("zz_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return d;
}

inline void put_file(const fs::path& p, std::span<const std::uint8_t> bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void quiet() {
    static bool once = [] {
        set_log_sink([](std::string_view, std::string_view) {});
        return true;
    }();
    (void)once;
}

// The small test map, with a world begun on it (nothing written to disk).
inline Game& small_world() {
    static FixedClock clock{1.75e9};
    static std::unique_ptr<Game> g = [] {
        GameSetup s;
        s.data_dir = fs::path(ZZ_FIXTURES) / "small";
        s.seed = 7;
        s.clock = &clock;
        Phrases::set_root(ZZ_SOURCE_DIR);
        auto game = std::make_unique<Game>(s);
        game->new_game(Var{{"nosave", true}});
        return game;
    }();
    return *g;
}

inline void clear_user_dir() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(work_dir(), ec))
        fs::remove_all(e.path(), ec);
}

// The save: the first byte chooses the file's bytes as they stand (0) or the rest as the
// serialised value, packed here, so the fuzzer reaches the records and not only zstd.
inline int save(const std::uint8_t* data, std::size_t size) {
    quiet();
    if (size == 0) return 0;
    clear_user_dir();
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    Bytes file = data[0] == 0 ? Bytes(rest.begin(), rest.end()) : zstd_pack(rest);
    put_file(work_dir() / "st_corvellan_save.dat", file);
    FixedClock clock{1.75e9};
    GameSetup s;
    s.data_dir = fs::path(ZZ_FIXTURES) / "small";
    s.user_dir = work_dir();
    s.seed = 7;
    s.clock = &clock;
    static std::unique_ptr<Game> g;
    if (!g) g = std::make_unique<Game>(s);
    g->has_save();
    g->peek_save();
    if (g->load_game()) {
        g->settlements_of("player");
        g->stage();
    }
    g->newer_save.clear();
    return 0;
}

// The map file.
inline int map(const std::uint8_t* data, std::size_t size) {
    quiet();
    const fs::path file = work_dir() / "regions.json";
    put_file(file, {data, size});
    Game g(GameSetup{.seed = 1});
    if (g._load_map(file)) {
        const Rect& b = g.map_bounds;
        g.places_in_rect(Rect{b.x - 1e12, b.y - 1e12, 2e12, 2e12});
        g.places_near({b.x + b.w / 2, b.y + b.h / 2}, 1e12);
        g.region_at({b.x + b.w / 2, b.y + b.h / 2});
    }
    return 0;
}

// The small files of the user's folder: settings, the hall and the save's summary beside a save.
// The first byte chooses which.
inline int files(const std::uint8_t* data, std::size_t size) {
    quiet();
    if (size == 0) return 0;
    clear_user_dir();
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    Game g(GameSetup{.user_dir = work_dir(), .seed = 1});
    switch (data[0] % 3) {
    case 0:
        put_file(work_dir() / "settings.json", rest);
        g.load_settings();
        break;
    case 1:
        put_file(work_dir() / "hall_of_kings.json", rest);
        g.load_hall();
        break;
    default: {
        const Bytes save = pack_value(Var{{"v", Game::SAVE_VERSION}, {"S", Var::object()}});
        put_file(work_dir() / "st_corvellan_save.dat", save);
        put_file(work_dir() / "st_corvellan_peek.json", rest);
        g.peek_save();
    }
    }
    return 0;
}

// The phrase book file (first byte 0), or a message of phrase and values as another lord sends it
// (the rest as JSON: {"p": phrase, "a": [values]}).
inline int phrases(const std::uint8_t* data, std::size_t size) {
    quiet();
    if (size == 0) return 0;
    Game& g = small_world();
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    static const std::string packaged = Phrases::path;
    if (data[0] == 0) {
        const fs::path file = work_dir() / "phrases.json";
        put_file(file, {data + 1, size - 1});
        Phrases::path = file.string();
        Phrases::reload();
        for (const auto& id : Phrases::ids()) {
            Phrases::render(id, Var::array({1, "x", 2.5}), g);
            Phrases::answers(id);
        }
        Phrases::find("the");
        Phrases::path = packaged;
        Phrases::reload();
        return 0;
    }
    const auto v = parse_json(text, client_frame_limits());
    if (!v || !v->is_object()) return 0;
    const Var pid = v->value("p", Var());
    const Var args = v->value("a", Var::array());
    Phrases::check(pid, args, g);
    const Var tidy = Phrases::tidy(pid, args);
    Phrases::render(pid, tidy, g);
    Phrases::render(pid, args, g);
    return 0;
}

// A castle as stored with a settlement, and the standard castle of levels and garrison.
inline int castle(const std::uint8_t* data, std::size_t size) {
    quiet();
    const auto v =
        parse_json(std::string_view(reinterpret_cast<const char*>(data), size), client_frame_limits());
    if (!v) return 0;
    SettlementCastle c;
    load_value(c, *v);
    SettlementCastle again;
    load_value(again, save_value(c));
    if (!(again == c)) __builtin_trap(); // what is saved loads back the same
    const CastleLevels levels = castle_levels_from(*v);
    const CastleLayout layout = Zizuze::auto_layout(levels);
    Units gar;
    if (v->is_object() && v->contains("gar")) load_value(gar, (*v)["gar"]);
    Zizuze::auto_troops(layout, gar);
    Zizuze::enclosed(c.layout);
    return 0;
}

} // namespace zz::fuzz
