// The world file of an online world. It is written straight from the records' field tables through
// zstd into a temporary file, so the world is never copied whole first; the temporary file is read
// back, the old file is kept as the backup, and only then is the new one put in place. Loading reads
// and checks the whole file before anything of the running world changes.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/log.h"
#include "core/packed_file.h"
#include "core/safe_parse.h"
#include "core/save_checks.h"

namespace zz {

namespace fs = std::filesystem;

namespace {

// What a world file may hold, a few times above a large world. A world of 2,000 lords, each with a
// realm, a full chronicle and battle reports (bench/world_file_bench.cpp), measures some 13 MB packed
// and 100 MB unpacked, 4 million values, 7 levels deep.
constexpr std::size_t WORLD_FILE_MAX = 256u << 20; // packed bytes on disk
constexpr std::size_t WORLD_RAW_MAX = 768u << 20;  // bytes of the unpacked value
ParseLimits world_limits() {
    ParseLimits l;
    l.max_depth = 32;
    l.max_items = 1u << 22;
    l.max_total = 1u << 27;
    l.max_string = 1u << 20;
    l.max_key = 1024;
    return l;
}

fs::path with_suffix(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

// The test seam of file writes: false stops the write at that step, as a kill of the program would.
bool stopped = false;
bool step_ok(std::string_view step, const fs::path& file) {
    if (!stopped && file_step_hook && !file_step_hook(step, file)) stopped = true;
    return !stopped;
}

void sync_folder(const fs::path& file) {
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Reads the whole value of a file through a checker that builds nothing: it keeps to the limits
// and notes whether the top dictionary has `multi` true, the dictionaries `S` and `PX`, and no
// format newer than this game reads.
class WorldCheck {
public:
    using number_integer_t = Var::number_integer_t;
    using number_unsigned_t = Var::number_unsigned_t;
    using number_float_t = Var::number_float_t;
    using string_t = Var::string_t;
    using binary_t = Var::binary_t;

    explicit WorldCheck(const ParseLimits& l) : lim_(l) {}

    bool null() { return leaf(); }
    bool boolean(bool b) {
        if (depth_ == 1 && key_ == "multi") multi_ = b;
        return leaf();
    }
    bool number_integer(number_integer_t i) { return number(static_cast<double>(i)); }
    bool number_unsigned(number_unsigned_t u) { return number(static_cast<double>(u)); }
    bool number_float(number_float_t f, const string_t&) { return number(f); }
    bool string(string_t& s) { return s.size() <= lim_.max_string && leaf(); }
    bool binary(binary_t& b) { return b.size() <= lim_.max_string && leaf(); }
    bool start_object(std::size_t n) {
        if (depth_ == 0) root_ = true;
        if (depth_ == 1) {
            s_ = s_ || key_ == "S";
            px_ = px_ || key_ == "PX";
        }
        return open(n);
    }
    bool start_array(std::size_t n) { return open(n); }
    bool key(string_t& k) {
        if (k.size() > lim_.max_key) return false;
        if (depth_ == 1) key_ = k;
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool world() const { return root_ && multi_ && s_ && px_ && !newer_; }

private:
    bool number(double x) {
        if (depth_ == 1 && key_ == "v" && x > Game::SAVE_VERSION) newer_ = true;
        return leaf();
    }
    bool leaf() { return ++total_ <= lim_.max_total; }
    bool open(std::size_t n) {
        if (depth_ >= lim_.max_depth) return false;
        if (n != static_cast<std::size_t>(-1) && n > lim_.max_items) return false;
        ++depth_;
        return leaf();
    }
    bool close() {
        if (depth_ == 0) return false;
        --depth_;
        return true;
    }

    ParseLimits lim_;
    std::size_t depth_ = 0, total_ = 0;
    std::string key_;
    bool root_ = false, multi_ = false, s_ = false, px_ = false, newer_ = false;
};

// The file's bytes unpacked within the limits; nothing (and a log line) when they are not.
std::optional<Bytes> unpack_world(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        log_line("world", "no world file at " + path.string());
        return std::nullopt;
    }
    const auto size = fs::file_size(path, ec);
    if (ec || size == 0 || size > WORLD_FILE_MAX) {
        log_line("world",
                 path.string() + " is empty or too large (" + std::to_string(ec ? 0 : size) + " bytes)");
        return std::nullopt;
    }
    auto bytes = read_file(path, WORLD_FILE_MAX);
    if (!bytes) {
        log_line("world", "cannot read " + path.string());
        return std::nullopt;
    }
    auto raw = zstd_unpack(*bytes, WORLD_RAW_MAX);
    if (!raw) log_line("world", path.string() + " is not a whole compressed file, or unpacks too large");
    return raw;
}

bool is_human_id(const std::string& id) {
    if (id.size() < 2 || id.size() > 10 || id[0] != 'h' || id[1] == '0') return false;
    return std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool Game::_world_file_ok(const fs::path& path) const {
    const auto raw = unpack_world(path);
    if (!raw) return false;
    WorldCheck check(world_limits());
    bool ok = false;
    try {
        ok = Var::sax_parse(*raw, &check, nlohmann::json::input_format_t::msgpack, true);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok || !check.world()) {
        log_line("world", path.string() + (ok ? " is not a world" : " is malformed or past its limits"));
        return false;
    }
    return true;
}

bool Game::world_save(const fs::path& path) {
    // 1.
    if (!multi || !running || path.empty()) return false;
    // 2. Every lord's records are in PX whatever perspective is current: the world's own is taken
    // so that nothing of the lists that belong to nobody is written as a lord's.
    SeeAs as_world(*this, "");
    stopped = false;
    const fs::path tmp = with_suffix(path, ".tmp"), bak = with_suffix(path, ".bak");
    std::error_code ec;
    if (!path.parent_path().empty()) fs::create_directories(path.parent_path(), ec);

    // 4.
    if (!step_ok("open", tmp)) return false;
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        log_line("world", "cannot write " + tmp.string());
        return false;
    }
    // 3 and 5: the dictionary, packed as it is written.
    const bool halt = !step_ok("write", tmp);
    bool wrote = true;
    Packer p([&](std::span<const std::uint8_t> b) {
        const std::size_t n = halt ? b.size() / 2 : b.size();
        if (std::fwrite(b.data(), 1, n, f) != n) wrote = false;
        return wrote && !halt;
    });
    const PackedFields<WorldRecords> rec = pack_prepare(static_cast<const WorldRecords&>(*this));
    p.map(8 + rec.n + 2);
    p.text("v");
    p.integer(SAVE_VERSION);
    p.text("game");
    p.text(Defs::VERSION);
    p.text("multi");
    p.boolean(true);
    p.text("world");
    pack_value(p, world);
    p.text("humans");
    pack_value(p, humans);
    p.text("PX");
    pack_value(p, PX);
    p.text("WP");
    pack_value(p, WP());
    p.text("world_log");
    pack_value(p, world_log);
    pack_entries(p, rec);
    p.text("wilds");
    p.value(Var::object()); // the wilds' saved state goes here once the wilds keep one
    p.text("saved_unix");
    p.real(real_clock().unix_time());
    const bool packed = p.finish();
    if (halt) {
        std::fclose(f);
        return false;
    }
    if (!step_ok("sync", tmp)) {
        std::fclose(f);
        return false;
    }
    const bool flushed = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    if (std::fclose(f) != 0 || !packed || !wrote || !flushed) {
        log_line("world", "writing " + tmp.string() + " failed");
        fs::remove(tmp, ec);
        return false;
    }

    // 6.
    if (!step_ok("read", tmp)) return false;
    if (!_world_file_ok(tmp)) {
        log_line("world", "the new world file did not read back; " + path.string() + " is left as it was");
        fs::remove(tmp, ec);
        return false;
    }

    // 7. The old file becomes the backup. A second name for it is made first, so that the world
    // file's own name holds a whole world at every instant; a folder without hard links renames.
    if (fs::is_regular_file(path, ec)) {
        if (!step_ok("backup", bak)) return false;
        fs::remove(bak, ec);
        fs::create_hard_link(path, bak, ec);
        if (ec) {
            fs::rename(path, bak, ec);
            if (ec) log_line("world", "could not keep " + bak.string() + ": " + ec.message());
        }
    }

    // 8.
    if (!step_ok("rename", path)) return false;
    fs::rename(tmp, path, ec);
    if (ec) {
        log_line("world", "could not put " + path.string() + " in place: " + ec.message());
        return false;
    }
    sync_folder(path);
    return true;
}

bool Game::world_load(const fs::path& path) {
    // 1. The whole file is read and checked before anything changes.
    const auto raw = unpack_world(path);
    if (!raw) return false;
    std::string why;
    auto parsed = parse_msgpack(*raw, world_limits(), &why);
    if (!parsed) {
        log_line("world", path.string() + " is malformed: " + why);
        return false;
    }
    Var& d = *parsed;
    auto is_obj = [&](const char* k) {
        auto it = d.find(k);
        return it != d.end() && it->is_object();
    };
    if (!d.is_object() || !d.contains("multi") || d["multi"] != true || !is_obj("S") || !is_obj("PX")) {
        log_line("world", path.string() + " is not a world file");
        return false;
    }
    // Other versions of the game read the file, but not a format newer than this one knows.
    if (auto v = d.find("v"); v != d.end() && v->is_number() && v->get<double>() > SAVE_VERSION) {
        log_line("world", path.string() + " is of a newer format (" + v->dump() + ") than this game reads");
        return false;
    }
    if (!places_near_map(*this, d)) {
        log_line("world", path.string() + " holds places far off the map");
        return false;
    }

    // The online records, made in full before the world is touched.
    OnlineWorld w;
    if (is_obj("world")) load_value(w, d["world"]);
    IdMap<std::unique_ptr<Lordship>> px;
    for (const auto& [h, e] : d["PX"].items()) {
        if (!is_human_id(h) || !e.is_object()) {
            log_line("world",
                     path.string() + ": a lord's records under \"" + h.substr(0, 40) + "\" are left out");
            continue;
        }
        auto l = std::make_unique<Lordship>();
        load_value(*l, e);
        px.insert_or_assign(h, std::move(l));
    }
    // Every lord once in humans, in the file's order; ids stay unique, so next_h is past all of them.
    std::vector<std::string> hs;
    if (auto it = d.find("humans"); it != d.end() && it->is_array())
        for (const auto& h : *it)
            if (h.is_string() && px.contains(h.get<std::string>()) &&
                std::find(hs.begin(), hs.end(), h.get<std::string>()) == hs.end())
                hs.push_back(h.get<std::string>());
    for (const auto& [h, l] : px) {
        if (std::find(hs.begin(), hs.end(), h) == hs.end()) hs.push_back(h);
        const long long n = std::stoll(h.substr(1));
        if (n >= w.next_h) w.next_h = static_cast<int>(std::min<long long>(n + 1, INT_MAX));
    }
    std::vector<ChronEntry> news;
    if (auto it = d.find("world_log"); it != d.end()) load_value(news, *it);
    Var wp = is_obj("WP") ? std::move(d["WP"]) : Var::object();

    // 2-4. Nobody is connected; the world's own perspective, with empty lists.
    multi = true;
    online.clear();
    _reset_perspective("");
    world = std::move(w);
    humans = std::move(hs);
    PX = std::move(px);
    world_log = std::move(news);
    // 5. The rest as a save is applied, with the world's profile as the profile.
    d["P"] = std::move(wp);
    d.erase("offers");
    d.erase("log");
    _apply_save(d);
    // A lord's house that lost its faction record stands again, so every lord has one.
    for (const auto& [h, l] : PX) {
        if (F.contains(h)) continue;
        const Profile& p = l->P;
        const std::vector<std::string>& arms = p.arms.size() == 5 ? p.arms : Profile{}.arms;
        Faction fr =
            _new_faction(h, "player", p.house, p.name, "honourable", "english", arms[0], arms[2], arms);
        fr.alive = !p.retired;
        F.insert_or_assign(h, std::move(fr));
    }
    _hum_i = 0;
    _hum_t = 0.0;
    _invalidate();
    // 6.
    changed.emit();
    return true;
}

} // namespace zz
