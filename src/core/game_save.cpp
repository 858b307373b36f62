// The single-player save: the save file and its backup, the summary the title screen reads, saves
// of newer games put aside and copies of older ones kept, and loading with its clean-up.
#include <algorithm>
#include <cmath>
#include <system_error>
#include <unordered_map>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/log.h"
#include "core/packed_file.h"
#include "core/safe_parse.h"
#include "core/save_checks.h"
#include "core/save_view.h"
#include "core/save_writer.h"
#include "core/villages.h"
#include "sim/wilds.h"

namespace zz {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSummaryMax = 1u << 20;
constexpr double kPaceMin = 1.0, kPaceMax = 4.0;
constexpr double FACTION_POWER_MAX = 10.0;
constexpr double CLOCK_MAX = 1e9;

std::size_t save_file_max() {
    return save_file_limits().packed_max;
}
// The save's bytes unpacked and checked against the limits above; nothing when they are not a save.
std::optional<SaveView> unpack_save(const Bytes& bytes) {
    auto raw = zstd_unpack(bytes, save_file_limits().raw_max);
    if (!raw) return std::nullopt;
    return SaveView::of(std::move(*raw), save_file_limits().parse);
}

bool fits_map(const Game& g, const SaveView& d);

// Room for the save's bytes, a little more than a settlement takes on average, so that writing
// seldom grows the buffer.
constexpr std::size_t kSaveRoomBase = 64u << 10, kSaveRoomPerSettlement = 1536;

fs::path user_file(const Game& g, std::string_view name) {
    return g.setup().user_dir / std::string(name);
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string text_of(const Var& d, const char* key, const std::string& def = "") {
    auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : def;
}

std::int64_t whole_of(const Var& d, const char* key, std::int64_t def = 0) {
    std::int64_t x = def;
    if (auto it = d.find(key); it != d.end() && !it->is_boolean()) load_value(x, *it);
    return x;
}
std::int64_t whole_of(const SaveView& d, const char* key, std::int64_t def = 0) {
    std::int64_t x = def;
    if (auto r = d.at(key); r && r->peek() != PackItem::Bool) read_value(*r, x);
    return x;
}

// A member read from the save, or def when the key is missing or of the wrong shape.
template <class T> T take(const Var& d, const char* key, T def = {}) {
    auto it = d.find(key);
    if (it == d.end()) return def;
    T x{};
    return load_value(x, *it) ? x : def;
}

// A version text as it may stand in a file name: blanks become "_", and so does anything but
// letters, digits, dots and hyphens, so a save's text can never name another folder.
std::string file_part(const std::string& version) {
    std::string s;
    for (char c : version.substr(0, 40)) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '.' || c == '-';
        s += ok ? c : '_';
    }
    return s.empty() ? "unknown" : s;
}

std::optional<Var> read_json(const fs::path& p, std::size_t max_size) {
    if (!is_file(p)) return std::nullopt;
    auto bytes = read_file(p, max_size);
    if (!bytes) return std::nullopt;
    return parse_json(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace

bool write_json_file(const fs::path& path, const Var& v) {
    const std::string text = v.dump(-1, ' ', false, Var::error_handler_t::replace);
    return write_file_safely(path,
                             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<Var> read_json_file(const fs::path& path, std::size_t max_size) {
    return read_json(path, max_size);
}

namespace {

// While newer_save is set, the newer game's save is moved to a name of its own before this game
// writes or deletes anything.
void put_newer_aside(Game& g) {
    const std::string ver = file_part(g.newer_save);
    g.newer_save.clear();
    const fs::path save = user_file(g, Game::SAVE_FILE);
    if (!is_file(save)) return;
    const std::string stem = "st_corvellan_save_from_" + ver;
    fs::path to = user_file(g, stem + ".dat");
    for (int n = 2; is_file(to) && n <= 20; ++n)
        to = user_file(g, stem + "_" + std::to_string(n) + ".dat");
    std::error_code ec;
    if (is_file(to)) fs::remove(to, ec); // all twenty taken: the last is replaced
    fs::rename(save, to, ec);
    if (ec) log_line("save", "could not put the newer save aside: " + ec.message());
}

// The first load of an older game's save by this version keeps a copy of it; the newest four stay.
void keep_older_copy(Game& g, const SaveView& d, const Bytes& bytes) {
    if (d.text("game") == Defs::VERSION) return;
    const std::string prefix = "st_corvellan_save_before_";
    const fs::path copy = user_file(g, prefix + file_part(std::string(Defs::VERSION)) + ".dat");
    if (is_file(copy)) return;
    write_file_safely(copy, bytes);
    std::error_code ec;
    struct Kept {
        fs::path p;
        fs::file_time_type t;
    };
    std::vector<Kept> kept;
    for (const auto& e : fs::directory_iterator(g.setup().user_dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() <= prefix.size() + 4 || n.rfind(prefix, 0) != 0 || !n.ends_with(".dat")) continue;
        std::error_code tec;
        const auto t = fs::last_write_time(e.path(), tec);
        if (!tec) kept.push_back({e.path(), t});
    }
    if (kept.size() <= Game::BEFORE_KEEP) return;
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.t != b.t) return a.t > b.t;
        return a.p.filename().string() > b.p.filename().string();
    });
    for (std::size_t i = Game::BEFORE_KEEP; i < kept.size(); ++i)
        fs::remove(kept[i].p, ec);
}

} // namespace

bool Game::has_save() const {
    if (setup_.user_dir.empty()) return false;
    if (is_file(user_file(*this, SAVE_FILE))) return true;
    // A save lost between two steps of a write still has its backup, which load_game reads.
    const fs::path bak = user_file(*this, SAVE_BAK);
    if (!is_file(bak)) return false;
    const auto bytes = read_file(bak, save_file_max());
    return bytes && zstd_unpack(*bytes, save_file_limits().raw_max).has_value();
}

std::string Game::_newer(std::int64_t v, const std::string& game) {
    if (Defs::version_code(game) > Defs::version_code(Defs::VERSION)) return game;
    if (v > SAVE_VERSION) return game.empty() ? "a newer one" : game;
    return "";
}

Var Game::_int_dict(const Var& d) {
    Var out = Var::object();
    if (!d.is_object()) return out;
    for (const auto& [k, x] : d.items()) {
        long long n = 0;
        if (!x.is_number()) continue;
        if (x.is_number_float()) {
            if (!whole_from_number(x.get<double>(), 0, std::numeric_limits<int>::max(), n)) continue;
        } else if (x.is_number_unsigned()) {
            n = static_cast<long long>(
                std::min<std::uint64_t>(x.get<std::uint64_t>(), std::numeric_limits<int>::max()));
        } else {
            n = std::clamp<long long>(x.get<std::int64_t>(), 0, std::numeric_limits<int>::max());
        }
        if (n > 0) out[k] = n;
    }
    return out;
}

std::vector<std::uint8_t> Game::_save_bytes() {
    PackWriter w(kSaveRoomBase + kSaveRoomPerSettlement * S.size());
    write_game_file(*this, w, {},
                    {4,
                     [this](PackWriter& pw) {
                         pw.str("P");
                         write_value(pw, P());
                         pw.str("offers");
                         if (offers().is_array())
                             pw.value(offers());
                         else
                             pw.array(0);
                         const auto& log = chronicle();
                         const std::size_t from = log.size() > LOG_SAVED ? log.size() - LOG_SAVED : 0;
                         pw.str("log");
                         pw.array(log.size() - from);
                         for (std::size_t i = from; i < log.size(); ++i)
                             write_value(pw, log[i]);
                         // The rules' generator, so a march saved and loaded ends in the
                         // same battle.
                         pw.str("rng");
                         pw.str(rng.state());
                     }},
                    {});
    return std::move(w.bytes());
}

Var Game::_save_dict() {
    return parse_msgpack(_save_bytes()).value_or(Var::object());
}

namespace {

// The mark of the save file as it stands when it would load, else "": only such a file becomes
// the backup. The file this game last wrote or loaded is known; any other is read and checked.
std::string loading_mark(const Game& g) {
    const fs::path file = user_file(g, Game::SAVE_FILE);
    if (!is_file(file)) return "";
    if (!g._save_mark.empty()) return g._save_mark;
    const auto old = read_file(file, save_file_max());
    if (!old) return "";
    const auto d = unpack_save(*old);
    return d && d->is_map() && fits_map(g, *d) ? file_mark(*old) : "";
}

// The save as it is to be written: the records written out and read back as a load reads them,
// the summary, and the files. Nothing (and a log line) when the realm would not read back.
std::optional<SaveJob> save_job(Game& g) {
    if (g.multi || !g.running || g.setup().user_dir.empty()) return std::nullopt;
    if (!g.newer_save.empty()) {
        put_newer_aside(g);
        g._save_mark.clear();
    }
    Profile& p = g.P();
    p.last_seen = g.real_clock().unix_time();
    SaveJob job;
    job.raw = g._save_bytes();
    // Read back as a load reads it before anything is replaced: a realm its own load would refuse
    // is never written over the last good one.
    if (!save_loads(g, job.raw)) {
        const std::string far = far_place(g);
        log_line("save",
                 "the realm did not read back as a save (" +
                     (far.empty() ? std::string("past the save's limits") : far + " lies far off the map") +
                     "): it is not saved, and the last good save is kept");
        return std::nullopt;
    }
    job.save = user_file(g, Game::SAVE_FILE);
    job.backup = user_file(g, Game::SAVE_BAK);
    job.summary = user_file(g, Game::PEEK_FILE);
    job.packed_max = save_file_limits().packed_max;
    job.old_mark = loading_mark(g);
    job.summary_fields = Var{{"v", Game::SAVE_VERSION},
                             {"save", ""},
                             {"game", std::string(Defs::VERSION)},
                             {"name", p.name},
                             {"house", p.house},
                             {"rank", p.rank},
                             {"female", p.female},
                             {"regions", g.regions_of(g.me).size()},
                             {"last_seen", *p.last_seen},
                             {"crowned", p.crowned},
                             {"arms", p.arms}};
    return job;
}

} // namespace

bool Game::save_game() {
    _save_settle();
    auto job = save_job(*this);
    if (!job) return false;
    const SaveDone done = write_save_job(*job);
    if (done.ok) _save_mark = done.mark;
    return done.ok;
}

void Game::_autosave() {
    _save_settle();
    auto job = save_job(*this);
    if (!job) return;
    if (!_saver) _saver = std::make_unique<SaveWriter>();
    _saver->start(std::move(*job));
}

void Game::_save_settle() {
    if (!_saver) return;
    _saver->wait();
    auto done = _saver->take();
    if (!done) return;
    for (const auto& [kind, text] : done->log)
        log_line(kind, text);
    autosave_ok = done->ok;
    if (done->ok)
        _save_mark = done->mark;
    else
        log_line("save",
                 "the autosave was not written: the last good save is kept, and the next one tries again");
}

void Game::delete_save() {
    if (multi || setup_.user_dir.empty()) return;
    _save_settle();
    _save_mark.clear();
    if (!newer_save.empty()) put_newer_aside(*this);
    std::error_code ec;
    // The backup goes first: stopped half way, the files left are still the realm or nothing.
    for (auto name : {SAVE_BAK, SAVE_FILE, PEEK_FILE})
        fs::remove(user_file(*this, name), ec);
    newer_save.clear();
}

namespace {

// Each settlement of a save by id (the last of a repeated one): whether it is a record, and
// whether the player holds it standing.
struct SavedSettlement {
    bool record = false;
    bool held = false;
};
using SavedSettlements = std::unordered_map<std::string_view, SavedSettlement>;

// False when the save has no dictionary of settlements.
bool scan_settlements(const SaveView& d, SavedSettlements& out) {
    auto r = d.at("S");
    if (!r) return false;
    const PackItem top = r->next();
    if (top.kind != PackItem::Map) return false;
    out.reserve(top.n);
    for (std::size_t k = 0; k < top.n && !r->bad(); ++k) {
        const std::string_view sid = r->key();
        const PackItem rec = r->next();
        SavedSettlement e;
        e.record = rec.kind == PackItem::Map;
        bool player = false, ruin = false;
        for (std::size_t j = 0; e.record && j < rec.n; ++j) {
            const std::string_view name = r->key();
            const PackItem v = r->next();
            if (name == "owner") player = v.kind == PackItem::Str && v.s == "player";
            if (name == "ruin") ruin = v.kind == PackItem::Bool && v.b;
            r->skip(v);
        }
        if (!e.record) r->skip(rec);
        e.held = player && !ruin;
        out.insert_or_assign(sid, e);
    }
    return true;
}

// A save this game can load: this format, one dictionary for every settlement of the map, and its
// places near the map.
bool fits_map(const Game& g, const SaveView& d) {
    if (whole_of(d, "v", -1) != Game::SAVE_VERSION) return false;
    SavedSettlements s;
    if (!scan_settlements(d, s) || s.size() != g.settlement_ids.size()) return false;
    for (const auto& [sid, e] : s)
        if (!e.record || !g.SET.contains(sid)) return false;
    return places_near_map(g, d);
}

} // namespace

bool save_loads(const Game& g, std::span<const std::uint8_t> raw) {
    const FileLimits& lim = save_file_limits();
    if (raw.size() > lim.raw_max) return false;
    const auto d = SaveView::of(Bytes(raw.begin(), raw.end()), lim.parse);
    return d && d->is_map() && fits_map(g, *d);
}

namespace {

// The summary's fields read from a summary file or from the save's own profile.
Var summary_fields(const Var& d, const Var& regions) {
    auto num = [&](const char* k, double def) {
        double x = def;
        if (auto it = d.find(k); it != d.end() && !it->is_boolean()) load_value(x, *it);
        return x;
    };
    return Var{{"name", text_of(d, "name", "?")},
               {"house", text_of(d, "house", "?")},
               {"rank", whole_of(d, "rank", 0)},
               {"female", take<bool>(d, "female", false)},
               {"regions", regions},
               {"last_seen", num("last_seen", 0.0)},
               {"crowned", take<bool>(d, "crowned", false)},
               {"arms", save_value(take<std::vector<std::string>>(d, "arms"))}};
}

// The save's profile as a value, {} when it has none.
Var profile_of_save(const SaveView& d) {
    if (auto r = d.at("P"); r && r->peek() == PackItem::Map) return r->var();
    return Var::object();
}

// The summary of a save read whole: its profile, and the shires the player holds (the main
// seats held standing), as the title's line and the hall count them.
Var summary_of_save(const Game& g, const SaveView& d) {
    SavedSettlements s;
    std::int64_t held = 0;
    if (scan_settlements(d, s))
        for (const auto& [sid, e] : s)
            if (const auto it = g.SET.find(std::string(sid)); e.held && it != g.SET.end())
                held += it->second.main ? 1 : 0;
    return summary_fields(profile_of_save(d), held);
}

} // namespace

Var Game::peek_save() {
    if (setup_.user_dir.empty()) return Var::object();
    _save_settle();
    const auto sum = read_json(user_file(*this, PEEK_FILE), kSummaryMax);
    const bool sum_ok = sum && sum->is_object();
    const std::int64_t sv = sum_ok ? whole_of(*sum, "v") : 0;
    const std::string sum_newer = sum_ok ? _newer(sv, text_of(*sum, "game")) : "";
    auto offer = [&](Var out, const std::string& newer) {
        if (!newer.empty()) {
            out["newer"] = newer;
            newer_save = newer;
        }
        return out;
    };
    // The file "Continue" would load, in load_game's order. The summary decorates it when it
    // names that very file; otherwise (missing, damaged, or left from another save) the save
    // itself is read.
    bool any = false;
    for (auto name : {SAVE_FILE, SAVE_BAK}) {
        const fs::path file = user_file(*this, name);
        if (!is_file(file)) continue;
        any = true;
        const auto bytes = read_file(file, save_file_max());
        if (!bytes) continue;
        if (sum_ok && (sv == SAVE_VERSION || !sum_newer.empty()) &&
            text_of(*sum, "save") == file_mark(*bytes))
            return offer(summary_fields(*sum, whole_of(*sum, "regions", 1)), sum_newer);
        const auto d = unpack_save(*bytes);
        if (!d || !d->is_map()) {
            // A newer game's save that this one cannot even read: its summary says what it is.
            if (!sum_newer.empty())
                return offer(summary_fields(*sum, whole_of(*sum, "regions", 1)), sum_newer);
            continue;
        }
        if (std::string n = _newer(whole_of(*d, "v"), d->text("game")); !n.empty())
            return offer(summary_fields(profile_of_save(*d), 1), n);
        _need_map();
        if (!fits_map(*this, *d)) continue;
        return summary_of_save(*this, *d);
    }
    if (!any) return Var::object();
    // A save stands, but neither it nor its backup can be read: "Continue" is still offered, and
    // says so, rather than a new realm replacing the files unasked.
    return Var{{"unreadable", true}};
}

bool Game::load_game() {
    if (setup_.user_dir.empty()) return false;
    _save_settle();
    for (auto name : {SAVE_FILE, SAVE_BAK}) {
        const fs::path file = user_file(*this, name);
        if (!is_file(file)) continue;
        const auto bytes = read_file(file, save_file_max());
        if (!bytes) {
            log_line("save", file.string() + " cannot be read or is too large");
            continue;
        }
        const auto d = unpack_save(*bytes);
        if (!d) {
            log_line("save", file.string() + " cannot be read");
            continue;
        }
        if (!d->is_map()) continue;
        if (std::string n = _newer(whole_of(*d, "v"), d->text("game")); !n.empty()) {
            newer_save = n;
            return false;
        }
        _need_map();
        if (!fits_map(*this, *d)) {
            log_line("save", file.string() + " does not fit this game");
            continue;
        }
        keep_older_copy(*this, *d, *bytes);
        _save_mark = name == SAVE_FILE ? file_mark(*bytes) : "";
        multi = false;
        humans = {"player"};
        online.clear();
        PX.clear();
        world = OnlineWorld{};
        world_log.clear();
        _reset_perspective("player");
        _apply_view(*d);
        changed.emit();
        return true;
    }
    return false;
}

void Game::_apply_save(const Var& d) {
    if (const auto view = SaveView::of(Var::to_msgpack(d), ParseLimits{})) _apply_view(*view);
}

void Game::_apply_view(const SaveView& d) {
    // Everything is read into fresh records first; the world changes only once all are made.
    WorldRecords rec;
    for (const auto& f : WorldRecords::fields()) {
        if (auto r = d.at(f.key))
            f.read(rec, *r);
        else if (f.reset)
            f.reset(rec);
    }
    // The world's clock, like a realm's age, within some thirty years of play: every timer and era
    // is reckoned from it.
    const double clk = std::clamp(rec.clock, 0.0, CLOCK_MAX);
    auto& loaded_s = rec.S;
    // Map order, which the rules rely on; a settlement the map lacks is dropped, one the save lacks
    // starts blank. A save holds them in that order already, and is then taken as it stands.
    bool in_order = loaded_s.size() == settlement_ids.size();
    for (std::size_t i = 0; in_order && i < settlement_ids.size(); ++i)
        in_order = loaded_s.nth(i)->first == settlement_ids[i];
    IdMap<Settlement> s_new;
    if (in_order) {
        s_new = std::move(loaded_s);
    } else {
        s_new.reserve(settlement_ids.size());
        for (const auto& sid : settlement_ids) {
            auto it = loaded_s.find(sid);
            s_new.insert_or_assign(sid,
                                   it != loaded_s.end() ? std::move(it.value()) : _blank_settlement(sid));
        }
    }
    Profile p_new;
    if (auto r = d.at("P")) read_value(*r, p_new);
    if (!p_new.age) p_new.age = std::min(clk, 3600.0 + 2700.0 * p_new.rank);
    Var offers_new = Var::array();
    if (auto r = d.at("offers"); r && r->peek() == PackItem::Array) offers_new = r->var();
    std::vector<ChronEntry> log_new;
    if (auto r = d.at("log")) read_value(*r, log_new);
    Var pending_new = Var::array();
    for (const auto& b : rec.pending_battles) {
        if (!b.is_object()) continue;
        Var nb = b;
        for (const char* k : {"aunits", "dunits"})
            if (nb.contains(k)) nb[k] = _int_dict(nb[k]);
        pending_new.push_back(std::move(nb));
    }

    Rng rng_new = rng;
    if (auto it = d.at("rng")) {
        const PackItem state = it->next();
        Rng r;
        if (state.kind == PackItem::Str && r.set_state(std::string(state.s))) rng_new = r;
    }

    // 1: the running world's veins and wilds go.
    _clear_veins();
    wilds->clear();

    // 2-3.
    clock = clk;
    // A new game offers paces 1, 2 and 4; anything else a file holds is brought into that range.
    pace = std::clamp(rec.pace, kPaceMin, kPaceMax);
    next_id = rec.next_id;
    S = std::move(s_new);
    F = std::move(rec.F);
    // A house's strength scales its hosts and plans: held to a few times the strongest house's.
    for (auto it = F.begin(); it != F.end(); ++it)
        if (double& p = it.value().power; !(p >= 0.0 && p <= FACTION_POWER_MAX))
            p = p > 0.0 ? FACTION_POWER_MAX : 0.0;
    A = std::move(rec.A);
    C = std::move(rec.C);
    SC = std::move(rec.SC);
    O = std::move(rec.O);
    _apply_sizes(false);
    _real_names_for_old_save();

    // 4: every stored vein stands on the map again, so that step 6 keeps its site record.
    for (const auto& [id, v] : rec.veins) {
        if (!v.is_object()) continue;
        Var vein = v;
        vein["id"] = id;
        vein["kind"] = "gold";
        _vein_register(vein);
    }
    // 5: the wilds' camps find their states in O, loaded above.
    if (auto w = d.at("wilds"); w && w->peek() == PackItem::Map)
        wilds->read_state(*w);
    else
        wilds->load_state(Var::object());

    // 6: a record for every known site, none for a site that is gone.
    for (const auto& oid : site_ids)
        if (!O.contains(oid)) O.insert_or_assign(oid, _blank_site(oid));
    for (auto it = O.begin(); it != O.end();) {
        if (SITES.contains(it->first))
            ++it;
        else
            it = O.erase(it);
    }

    // 7.
    P() = std::move(p_new);
    rel = std::move(rec.rel);
    offers() = std::move(offers_new);
    chronicle() = std::move(log_new);
    current_event() = Var::object();
    pending_battles = std::move(pending_new);
    rng = rng_new;

    // 8-10: counts, levels and policies are whole numbers and in range as the records load.

    // 11.
    paused = false;
    villages->reset_walks();
    _note_damaged_walls();
    _invalidate();
    running = true;
}

} // namespace zz
