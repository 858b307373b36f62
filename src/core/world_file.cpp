// The world file of an online world. It is packed straight from the records' field tables in
// pieces, so the world is never copied whole as values. The pieces are handed on as they come to
// the writing, which needs nothing more of the world and may run on a thread of its own: they are
// compressed on worker threads into a temporary file, which a thread of its own reads back and
// checks as it is written; the old file is kept as the backup, and only then is the new one put in
// place. Loading checks the whole file before anything of the running world changes, then reads
// the records straight from its bytes.
#include "core/world_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/log.h"
#include "core/packed_file.h"
#include "core/safe_parse.h"
#include "core/save_checks.h"
#include "core/save_view.h"
#include "sim/wilds.h"

namespace zz {

namespace fs = std::filesystem;

namespace {

const std::size_t WORLD_FILE_MAX = world_file_limits().packed_max;
const std::size_t WORLD_RAW_MAX = world_file_limits().raw_max;
const ParseLimits& world_limits() {
    return world_file_limits().parse;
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

// The file's bytes, of a size a world file may have; nothing (and a log line) when they are not.
std::optional<Bytes> read_world(const fs::path& path) {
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
    if (!bytes) log_line("world", "cannot read " + path.string());
    return bytes;
}

// The file's bytes unpacked within the limits; nothing (and a log line) when they are not.
std::optional<Bytes> unpack_world(const fs::path& path) {
    const auto bytes = read_world(path);
    if (!bytes) return std::nullopt;
    auto raw = zstd_unpack(*bytes, WORLD_RAW_MAX);
    if (!raw) log_line("world", path.string() + " is not a whole compressed file, or unpacks too large");
    return raw;
}

bool is_human_id(const std::string& id) {
    if (id.size() < 2 || id.size() > 10 || id[0] != 'h' || id[1] == '0') return false;
    return std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The unpacked file checked against the limits, its top-level values found; nothing, and *why
// says what was wrong, when it is malformed or past them.
std::optional<SaveView> view_world(Bytes raw, std::string* why) {
    return SaveView::of(std::move(raw), world_limits(), why);
}

// A dictionary with `multi` true and the dictionaries `S` and `PX`.
bool is_world(const SaveView& d) {
    if (!d.is_map() || d.kind("S") != PackItem::Map || d.kind("PX") != PackItem::Map) return false;
    auto multi = d.at("multi");
    if (!multi) return false;
    const PackItem m = multi->next();
    return m.kind == PackItem::Bool && m.b;
}

// The format, when it is a number above this game's; nothing otherwise.
std::optional<Var> newer_format(const SaveView& d) {
    auto v = d.at("v");
    if (!v) return std::nullopt;
    PackReader r = *v;
    const PackItem it = r.next();
    if (!it.number() || !(it.as_double() > Game::SAVE_VERSION)) return std::nullopt;
    return v->var();
}

// What the check of a world file notes of its top keys: a key given twice counts as in loading,
// the last.
struct WorldKeys {
    bool multi = false, s = false, px = false, newer = false;
    MsgpackCheck::OnTop on_top() {
        return [this](std::string_view key, const PackItem& v, std::size_t) {
            if (key == "multi") multi = v.kind == PackItem::Bool && v.b;
            if (key == "S") s = v.kind == PackItem::Map;
            if (key == "PX") px = v.kind == PackItem::Map;
            if (key == "v") newer = v.number() && v.as_double() > Game::SAVE_VERSION;
        };
    }
    // A dictionary with `multi` true and the dictionaries `S` and `PX`, of no newer format.
    bool ok() const { return multi && s && px && !newer; }
};

bool write_all(int fd, std::span<const std::uint8_t> b) {
    while (!b.empty()) {
        const ssize_t n = ::write(fd, b.data(), b.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        b = b.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// The world file's compression runs on this many threads beside the world's, on pieces of the
// packed dictionary handed on as they are written.
constexpr int PACK_WORKERS = 3;
constexpr std::size_t PACK_CHUNK = 1u << 20;

} // namespace

void write_world_file(const Game& g, PackWriter& w) {
    const FileKeys head{6, [&g](PackWriter& pw) {
                            pw.str("multi");
                            pw.boolean(true);
                            pw.str("world");
                            write_value(pw, g.world);
                            pw.str("humans");
                            write_value(pw, g.humans);
                            pw.str("PX");
                            write_value(pw, g.PX);
                            pw.str("WP");
                            write_value(pw, g.WP());
                            pw.str("world_log");
                            write_value(pw, g.world_log);
                        }};
    const FileKeys end{1, [&g](PackWriter& pw) {
                           pw.str("saved_unix");
                           write_value(pw, g.real_clock().unix_time());
                       }};
    write_game_file(g, w, head, {}, end);
    w.flush();
}

Bytes world_file_packed(const Game& g) {
    ZstdStream z(3, PACK_WORKERS);
    PackWriter w([&](std::span<const std::uint8_t> b) { return z.add(b); }, PACK_CHUNK);
    write_world_file(g, w);
    if (!w.ok()) return {};
    return z.finish();
}

bool Game::_world_file_ok(const fs::path& path) const {
    // Unpacked and checked piece by piece: the value is never held whole.
    const auto bytes = read_world(path);
    if (!bytes) return false;
    WorldKeys keys;
    if (!zstd_check_msgpack(*bytes, WORLD_RAW_MAX, world_limits(), keys.on_top()) || !keys.ok()) {
        log_line("world", path.string() + " is not a world, is malformed or is past its limits");
        return false;
    }
    return true;
}

void PackedPieces::push(std::span<const std::uint8_t> b) {
    std::vector<std::uint8_t> piece;
    {
        const std::lock_guard lock(m_);
        if (!spare_.empty()) {
            piece = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    piece.assign(b.begin(), b.end());
    {
        const std::lock_guard lock(m_);
        q_.push_back(std::move(piece));
    }
    cv_.notify_one();
}

void PackedPieces::give_back(std::vector<std::uint8_t> piece) {
    const std::lock_guard lock(m_);
    if (spare_.size() < 4) spare_.push_back(std::move(piece));
}

void PackedPieces::close(bool whole) {
    {
        const std::lock_guard lock(m_);
        closed_ = true;
        whole_ = whole;
    }
    cv_.notify_all();
}

std::optional<std::vector<std::uint8_t>> PackedPieces::pop() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return closed_ || !q_.empty(); });
    if (q_.empty()) return std::nullopt;
    auto piece = std::move(q_.front());
    q_.pop_front();
    return piece;
}

bool PackedPieces::whole() const {
    const std::lock_guard lock(m_);
    return closed_ && whole_;
}

std::optional<WorldFileJob> world_file_job(Game& g, const fs::path& path,
                                           const std::function<void(const WorldFileJob&)>& begin) {
    // 1.
    if (!g.multi || !g.running || path.empty()) return std::nullopt;
    // 2. Every lord's records are in PX whatever perspective is current: the world's own is taken
    // so that nothing of the lists that belong to nobody is written as a lord's.
    SeeAs as_world(g, "");
    // The rules a load applies: a world its own load would refuse is never written over the last
    // good file.
    if (const std::string far = far_place(g); !far.empty()) {
        log_line("world", "the world holds " + far + " far off the map: it is not saved, and " +
                              path.string() + " is left as it was");
        return std::nullopt;
    }
    // 3. The dictionary, packed straight from the records and handed on in pieces as it is packed.
    WorldFileJob job{std::make_shared<PackedPieces>(), path};
    if (begin) begin(job);
    // The pieces are closed on every way out, so that a writer waiting for them never waits on.
    struct Closer {
        PackedPieces& p;
        bool whole = false;
        ~Closer() { p.close(whole); }
    } closer{*job.pieces};
    PackWriter w(
        [pieces = job.pieces.get()](std::span<const std::uint8_t> b) {
            pieces->push(b);
            return true;
        },
        PACK_CHUNK);
    write_world_file(g, w);
    if (!w.ok()) {
        log_line("world", "the world could not be packed; " + path.string() + " is left as it was");
        return std::nullopt;
    }
    closer.whole = true;
    return job;
}

bool Game::world_save(const fs::path& path) {
    // The writing runs beside the packing, as the server's does; its lines are logged here after.
    bool ok = false;
    LogLines lines;
    std::thread writer;
    const auto job = world_file_job(*this, path, [&](const WorldFileJob& j) {
        writer = std::thread([&ok, &lines, j] {
            LogLines* was = hold_log_lines(&lines);
            ok = write_world_job(j);
            hold_log_lines(was);
        });
    });
    if (writer.joinable()) writer.join();
    for (const auto& [kind, text] : lines)
        log_line(kind, text);
    return job && ok;
}

bool write_world_job(const WorldFileJob& job) {
    const fs::path& path = job.path;
    stopped = false;
    const fs::path tmp = with_suffix(path, ".tmp"), bak = with_suffix(path, ".bak");
    std::error_code ec;
    if (!path.parent_path().empty()) fs::create_directories(path.parent_path(), ec);

    // 4.
    if (!step_ok("open", tmp)) return false;
    // The world holds the players' messages: its files are the owner's alone.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log_line("world", "cannot write " + tmp.string());
        return false;
    }
    ::fchmod(fd, 0600); // a left-over file keeps its mode through O_CREAT
    // 5 and 6 together: the pieces are compressed on worker threads as they come; each compressed
    // piece is written to the file at once, and a thread of its own reads it back from the file
    // and checks it, so that only the last pieces are left to wait for.
    WorldKeys keys;
    ReadBackCheck back(tmp, WORLD_RAW_MAX, world_limits(), keys.on_top());
    const bool cut = !step_ok("write", tmp); // stopped halfway through the writing
    std::size_t wrote = 0;
    ZstdStream z(3, PACK_WORKERS, [&](std::span<const std::uint8_t> b) {
        if (cut) {
            write_all(fd, b.first(b.size() / 2));
            return false;
        }
        if (!write_all(fd, b)) return false;
        back.written(wrote += b.size());
        return true;
    });
    bool packed = true;
    while (auto piece = job.pieces->pop()) {
        packed = packed && z.add(*piece);
        job.pieces->give_back(std::move(*piece));
    }
    packed = packed && job.pieces->whole() && z.end();
    if (cut || !step_ok("sync", tmp)) {
        ::close(fd);
        return false;
    }
    const bool synced = packed && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) {
        log_line("world", "writing " + tmp.string() + " failed");
        fs::remove(tmp, ec);
        return false;
    }

    // 6.
    if (!step_ok("read", tmp)) return false;
    if (!back.finish() || !keys.ok()) {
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
        // A file written before its mode was the owner's alone.
        ::chmod(bak.c_str(), 0600);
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
    auto raw = unpack_world(path);
    if (!raw) return false;
    std::string why;
    auto view = view_world(std::move(*raw), &why);
    if (!view) {
        log_line("world", path.string() + " is malformed: " + why);
        return false;
    }
    SaveView& d = *view;
    if (!is_world(d)) {
        log_line("world", path.string() + " is not a world file");
        return false;
    }
    // Other versions of the game read the file, but not a format newer than this one knows.
    if (const auto v = newer_format(d)) {
        log_line("world", path.string() + " is of a newer format (" + v->dump() + ") than this game reads");
        return false;
    }
    if (!places_near_map(*this, d)) {
        log_line("world", path.string() + " holds places far off the map");
        return false;
    }

    // The online records, made in full before the world is touched.
    OnlineWorld w;
    if (auto r = d.at("world"); r && r->peek() == PackItem::Map) read_value(*r, w);
    IdMap<std::unique_ptr<Lordship>> px;
    {
        PackReader r = *d.at("PX");
        const PackItem top = r.next();
        px.reserve(top.n);
        for (std::size_t k = 0; k < top.n && !r.bad(); ++k) {
            std::string h(r.key());
            if (!is_human_id(h) || r.peek() != PackItem::Map) {
                log_line("world",
                         path.string() + ": a lord's records under \"" + h.substr(0, 40) + "\" are left out");
                r.skip();
                if (auto at = px.find(h); at != px.end()) px.erase(at); // a repeated id: the last counts
                continue;
            }
            auto l = std::make_unique<Lordship>();
            read_value(r, *l);
            px.insert_or_assign(std::move(h), std::move(l));
        }
    }
    // Every lord once in humans, in the file's order; ids stay unique, so next_h is past all of them.
    std::vector<std::string> hs;
    std::unordered_set<std::string_view> listed;
    if (auto r = d.at("humans"); r && r->peek() == PackItem::Array) {
        const PackItem list = r->next();
        for (std::size_t k = 0; k < list.n && !r->bad(); ++k) {
            const PackItem h = r->next();
            r->skip(h);
            if (h.kind == PackItem::Str && px.contains(h.s) && listed.insert(px.find(h.s)->first).second)
                hs.emplace_back(h.s);
        }
    }
    for (const auto& [h, l] : px) {
        if (listed.insert(h).second) hs.push_back(h);
        const long long n = std::stoll(h.substr(1));
        if (n >= w.next_h) w.next_h = static_cast<int>(std::min<long long>(n + 1, INT_MAX));
    }
    std::vector<ChronEntry> news;
    if (auto r = d.at("world_log")) read_value(*r, news);
    // 5. The rest is read as a save is, with the world's profile as the profile, and no offers or
    // chronicle of its own.
    static constexpr std::uint8_t EMPTY_MAP[] = {0x80};
    d.set("P", d.kind("WP") == PackItem::Map ? d.at("WP") : PackReader(EMPTY_MAP));
    d.set("offers", std::nullopt);
    d.set("log", std::nullopt);

    // 2-4. Nobody is connected; the world's own perspective, with empty lists.
    multi = true;
    online.clear();
    _reset_perspective("");
    world = std::move(w);
    humans = std::move(hs);
    PX = std::move(px);
    world_log = std::move(news);
    // 5.
    _apply_view(d);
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
