// The world file of an online world. It is written straight from the records' field tables through
// zstd into a temporary file, so the world is never copied whole first; the temporary file is read
// back, the old file is kept as the backup, and only then is the new one put in place. Loading reads
// and checks the whole file before anything of the running world changes.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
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
#include "sim/wilds.h"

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

// Walks the whole value of a file without building any of it: it keeps to the limits, accepts what
// the value reader accepts (keys are texts, nothing after the value), and notes whether the top
// dictionary has `multi` true, the dictionaries `S` and `PX`, and no format newer than this game's.
class WorldScan {
public:
    WorldScan(std::span<const std::uint8_t> b, const ParseLimits& l)
        : p_(b.data()), e_(b.data() + b.size()), lim_(l) {}

    bool world() {
        if (!need(1) || !is_map(*p_)) return false;
        std::size_t n = 0;
        if (!head(n) || n > lim_.max_items) return false;
        bool multi = false, s = false, px = false, newer = false;
        for (std::size_t i = 0; i < n; ++i) {
            std::string_view key;
            if (!text(key, lim_.max_key) || !need(1)) return false;
            const std::uint8_t c = *p_;
            if (key == "multi") multi = c == 0xc3;
            if (key == "S") s = is_map(c);
            if (key == "PX") px = is_map(c);
            if (key == "v") newer = number_above(Game::SAVE_VERSION);
            if (!value(1)) return false;
        }
        return p_ == e_ && multi && s && px && !newer;
    }

private:
    static bool is_map(std::uint8_t c) { return (c >= 0x80 && c <= 0x8f) || c == 0xde || c == 0xdf; }
    bool need(std::size_t n) const { return static_cast<std::size_t>(e_ - p_) >= n; }
    std::uint64_t be(int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | *p_++;
        return v;
    }
    bool skip(std::uint64_t n) {
        if (!need(n)) return false;
        p_ += n;
        return true;
    }
    // A container's header: its entries.
    bool head(std::size_t& n) {
        const std::uint8_t c = *p_++;
        if (c >= 0x80 && c <= 0x9f) {
            n = c & 0x0f;
            return true;
        }
        const int w = (c == 0xdc || c == 0xde) ? 2 : 4;
        if (!need(w)) return false;
        n = be(w);
        return true;
    }
    bool text(std::string_view& out, std::size_t max) {
        if (!need(1)) return false;
        const std::uint8_t c = *p_++;
        std::uint64_t n = 0;
        if (c >= 0xa0 && c <= 0xbf) {
            n = c & 0x1f;
        } else if (c >= 0xd9 && c <= 0xdb) {
            const int w = 1 << (c - 0xd9);
            if (!need(w)) return false;
            n = be(w);
        } else {
            return false;
        }
        if (n > max || !need(n)) return false;
        out = std::string_view(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }
    // Whether the next value is a number above x; reads nothing.
    bool number_above(double x) const {
        const std::uint8_t* q = p_;
        const std::uint8_t c = *q;
        if (c <= 0x7f) return c > x;
        if (c >= 0xcc && c <= 0xcf) {
            const int w = 1 << (c - 0xcc);
            if (static_cast<std::size_t>(e_ - q) < std::size_t(1 + w)) return false;
            std::uint64_t v = 0;
            for (int i = 1; i <= w; ++i)
                v = (v << 8) | q[i];
            return static_cast<double>(v) > x;
        }
        if (c == 0xcb && e_ - q >= 9) {
            std::uint64_t bits = 0;
            for (int i = 1; i <= 8; ++i)
                bits = (bits << 8) | q[i];
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d > x;
        }
        if (c == 0xca && e_ - q >= 5) {
            std::uint32_t bits = 0;
            for (int i = 1; i <= 4; ++i)
                bits = (bits << 8) | q[i];
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f > x;
        }
        return false;
    }
    bool value(std::size_t depth) {
        if (++total_ > lim_.max_total || !need(1)) return false;
        const std::uint8_t c = *p_;
        if (c <= 0x7f || c >= 0xe0 || c == 0xc0 || c == 0xc2 || c == 0xc3) {
            ++p_;
            return true;
        }
        if ((c >= 0x80 && c <= 0x9f) || (c >= 0xdc && c <= 0xdf)) {
            const bool map = is_map(c);
            std::size_t n = 0;
            if (depth + 1 > lim_.max_depth || !head(n) || n > lim_.max_items) return false;
            for (std::size_t i = 0; i < n; ++i) {
                std::string_view key;
                if (map && !text(key, lim_.max_key)) return false;
                if (!value(depth + 1)) return false;
            }
            return true;
        }
        if ((c >= 0xa0 && c <= 0xbf) || (c >= 0xd9 && c <= 0xdb)) {
            std::string_view s;
            return text(s, lim_.max_string);
        }
        ++p_;
        switch (c) {
        case 0xca:
            return skip(4);
        case 0xcb:
            return skip(8);
        case 0xcc:
        case 0xd0:
            return skip(1);
        case 0xcd:
        case 0xd1:
            return skip(2);
        case 0xce:
        case 0xd2:
            return skip(4);
        case 0xcf:
        case 0xd3:
            return skip(8);
        case 0xc4:
        case 0xc5:
        case 0xc6: { // binary
            const int w = 1 << (c - 0xc4);
            if (!need(w)) return false;
            const std::uint64_t n = be(w);
            return n <= lim_.max_string && skip(n);
        }
        case 0xc7:
        case 0xc8:
        case 0xc9: { // extension: a length, a type, the bytes
            const int w = 1 << (c - 0xc7);
            if (!need(w)) return false;
            const std::uint64_t n = be(w);
            return n <= lim_.max_string && skip(1) && skip(n);
        }
        case 0xd4:
            return skip(2);
        case 0xd5:
            return skip(3);
        case 0xd6:
            return skip(5);
        case 0xd7:
            return skip(9);
        case 0xd8:
            return skip(17);
        default:
            return false; // 0xc1 is never used
        }
    }

    const std::uint8_t* p_;
    const std::uint8_t* e_;
    ParseLimits lim_;
    std::size_t total_ = 0;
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
    if (!WorldScan(*raw, world_limits()).world()) {
        log_line("world", path.string() + " is not a world, is malformed or is past its limits");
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
    p.value(wilds->save_state());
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
