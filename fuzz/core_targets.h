#pragma once
// Fuzz targets of the world library: each takes any bytes and must end in a refusal or a result,
// never in undefined behaviour, a hang or a huge allocation. The libFuzzer entries in fuzz/ and the
// replay of the found inputs in tests/core call them alike.
#include "zz_paths.h"
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <unistd.h>

#include "battle/battle.h"
#include "battle/battle_record.h"
#include "battle/battle_setup.h"
#include "battle/battle_world.h"
#include "battle/castle_grid.h"
#include "battle/castle_layout.h"
#include "core/clock.h"
#include "core/game.h"
#include "core/log.h"
#include "core/packed_file.h"
#include "core/safe_parse.h"
#include "core/save_checks.h"
#include "core/world_file.h"
#include "sim/phrase_book.h"
#include "sim/wilds.h"
#include "sim/words.h"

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
    static FixedClock clock{1.75e9}; // outlives the game kept from one input to the next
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
        // The rules run a little on what was loaded.
        for (const auto& [fid, f] : g->F)
            g->faction_men(fid);
        for (int i = 0; i < 3; ++i)
            g->advance(2.0);
        // What a load accepted its next save never refuses.
        if (!save_loads(*g, g->_save_bytes())) __builtin_trap();
    }
    g->newer_save.clear();
    return 0;
}

// The wilds' saved state: the rest as the MessagePack of the state, put into a save of the small
// world and loaded as a save is; then the wilds run a while and answer for every find and camp.
inline int wilds(const std::uint8_t* data, std::size_t size) {
    quiet();
    const auto state = parse_msgpack({data, size}, save_file_limits().parse);
    if (!state) return 0;
    static const Var base = small_world()._save_dict();
    Var d = base;
    d["wilds"] = *state;
    clear_user_dir();
    put_file(work_dir() / "st_corvellan_save.dat", pack_value(d));
    static FixedClock clock{1.75e9}; // outlives the game kept from one input to the next
    GameSetup s;
    s.data_dir = fs::path(ZZ_FIXTURES) / "small";
    s.user_dir = work_dir();
    s.seed = 7;
    s.clock = &clock;
    static std::unique_ptr<Game> g;
    if (!g) g = std::make_unique<Game>(s);
    if (!g->load_game()) return 0;
    Wilds& w = *g->wilds;
    for (int i = 0; i < 12; ++i)
        w.tick(5.0);
    for (const auto& [id, f] : w.finds) {
        w.find_short(id);
        w.find_where(id);
        w.carts_for("player", id);
        w.tip(id);
    }
    for (const auto& [id, c] : w.camps) {
        w.tip(id);
        w.hoard(id);
        w.demand_cost(id);
    }
    if (!save_loads(*g, g->_save_bytes())) __builtin_trap();
    return 0;
}

// An online world's file: the first byte chooses the file's bytes as they stand (0) or the rest as
// the serialised value, packed here. A world loaded is written again, and that file must load.
inline int world(const std::uint8_t* data, std::size_t size) {
    quiet();
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const fs::path file = work_dir() / "world.dat";
    put_file(file, data[0] == 0 ? Bytes(rest.begin(), rest.end()) : zstd_pack(rest));
    static FixedClock clock{1.75e9}; // outlives the game kept from one input to the next
    GameSetup s;
    s.data_dir = fs::path(ZZ_FIXTURES) / "small";
    s.seed = 7;
    s.clock = &clock;
    static std::unique_ptr<Game> g;
    if (!g) g = std::make_unique<Game>(s);
    if (!g->world_load(file)) return 0;
    for (const auto& h : g->humans) {
        SeeAs as(*g, h);
        g->settlements_of(h);
        g->P();
    }
    g->advance(2.0);
    if (!far_place(*g).empty()) __builtin_trap(); // the next save would refuse it
    {
        SeeAs as(*g, "");
        put_file(file, world_file_packed(*g));
    }
    if (!g->world_load(file)) __builtin_trap();
    return 0;
}

// A battle's record and the context of its place, as a pending battle or a stored report holds
// them (the rest as MessagePack: {"b": record, "ctx": context, "rep": report}), set up and fought a
// little, decided by the automatic battle on the small world, and a report's replay set up.
inline int battle(const std::uint8_t* data, std::size_t size) {
    quiet();
    const auto v = parse_msgpack({data, size}, save_file_limits().parse);
    if (!v || !v->is_object()) return 0;
    Game& g = small_world();
    auto fight = [&](const BattleRecord& r, const BattleCtx& ctx) {
        BattleSetup setup = BattleSetup::from(r, ctx);
        setup.me = "player";
        Battle b;
        b.setup(setup, 1);
        b.run_headless(60);
    };
    if (auto b = v->find("b"); b != v->end()) {
        const BattleRecord r = from_var<BattleRecord>(*b);
        BattleCtx ctx;
        if (auto c = v->find("ctx"); c != v->end()) load_value(ctx, *c);
        fight(r, ctx);
        if (g.S.contains(r.region) || g.O.contains(r.region)) {
            fight(r, g.battle_ctx(r));
            g.auto_battle(r);
        }
    }
    if (auto rep = v->find("rep"); rep != v->end()) {
        const BattleReport report = from_var<BattleReport>(*rep);
        const Var out = g.report_battle(report);
        BattleCtx ctx;
        if (auto c = out.find("ctx"); c != out.end()) load_value(ctx, *c);
        fight(from_var<BattleRecord>(out), ctx);
    }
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
// The name filter over any bytes: the answer is at most 240 characters of text with no control
// character, and cleaning it again blanks nothing new that was not blanked before.
inline int words(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto r = Words::clean(text);
    std::size_t cps = 0;
    for (const char c : r.text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++cps;
        if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
    }
    if (cps > Words::MAX_LEN || r.blanked < 0) __builtin_trap();
    Words::is_clean(text);
    return 0;
}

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
