/*
 * Picks the data folder the game reads, the packaged one or an unpacked update. start() resets the
 * record, has settle() choose a pack, counts the attempt and only then mounts. settle() takes its
 * verdict from decide(), clears refused packs with put_aside() and may fall back once on
 * previous.json. The record and the started flag live for the whole process.
 */
#include "boot/boot.h"

#include <system_error>

#include "core/log.h"
#include "net/update_sheet.h"

namespace zz {

namespace fs = std::filesystem;
using namespace update;

namespace {

BootRecord& the_record() {
    static BootRecord r;
    return r;
}
bool& the_started() {
    static bool s = false;
    return s;
}

} // namespace

const BootRecord& Boot::record() {
    return the_record();
}
bool Boot::started() {
    return the_started();
}

// The refusals after which settle() tries previous.json; for others, such as "stale" or "engine",
// it deletes that sheet instead.
bool Boot::in_fall_back(const std::string& n) {
    return n == "failed" || n == "again" || n == "missing" || n == "damaged" || n == "broken" ||
           n == "badsig";
}

void Boot::promote(const fs::path& dir) {
    std::error_code ec;
    fs::remove(dir / "latest.json", ec);
    fs::rename(dir / "previous.json", dir / "latest.json", ec);
}

void Boot::forget_previous(const fs::path& dir) {
    std::error_code ec;
    fs::remove(dir / "previous.json", ec);
}

void Boot::put_aside(const fs::path& dir, const BootDecision& d) {
    std::error_code ec;
    if (d.bad && d.code > 0) {
        Var st = read_state(dir);
        Var bad = Var::array();
        if (st.contains("bad") && st["bad"].is_array())
            for (const auto& b : st["bad"]) {
                if (bad.size() >= 20) break;
                const auto c = num(b);
                if (c > 0 && c != d.code) bad.push_back(c);
            }
        bad.push_back(d.code);
        st["v"] = 1;
        // Clears the count along with the code, which from now on is refused through the bad list.
        st["code"] = 0;
        st["tries"] = 0;
        st["bad"] = bad;
        write_state(dir, st);
    }
    fs::remove(dir / "latest.json", ec);
    if (good_name(d.file)) {
        const fs::path pack = dir / d.file;
        fs::remove(pack, ec);
        fs::remove(fs::path(pack.string() + ".ok"), ec);
        fs::remove_all(unpacked_dir(pack), ec);
    }
}

BootDecision Boot::decide(const fs::path& dir, const std::string& installed, const std::string& engine,
                          const std::string& key, const std::string& plat) {
    BootDecision d;
    std::error_code ec;
    if (!fs::exists(dir / "latest.json", ec)) return d;
    // Stays set on every refusal below, telling settle() to clear the sheet away. Having no sheet
    // at all returns with it false, so nothing is touched.
    d.clean = true;
    const Sheet s = read_sheet_file(dir / "latest.json", key);
    if (!s.ok) {
        d.note = s.note;
        return d;
    }
    const Var& m = s.manifest;
    d.version = m["version"].get<std::string>();
    d.code = num(m["code"]);
    // An equal code is stale too: the installed build already has that version.
    if (d.code <= code_of(installed)) {
        d.note = "stale";
        return d;
    }
    const std::string m_engine =
        m.contains("engine") && m["engine"].is_string() ? m["engine"].get<std::string>() : "";
    if (m_engine != engine) {
        d.note = "engine";
        return d;
    }
    const std::string min_inst = m.contains("min_installed") && m["min_installed"].is_string()
                                     ? m["min_installed"].get<std::string>()
                                     : "0.0.0";
    if (code_of(installed) < code_of(min_inst)) {
        d.note = "needs_full";
        return d;
    }
    const Var e = pack_entry(m, plat);
    if (!e.is_object() || !e.contains("file") || !e["file"].is_string() ||
        !good_name(e["file"].get<std::string>())) {
        d.note = "noplatform";
        return d;
    }
    d.file = e["file"].get<std::string>();
    const Var st = read_state(dir);
    // start() adds one before each mount. Were MAX_TRIES 3, the fourth start would refuse the
    // pack, unless the count had been reset in between.
    if (st.contains("code") && num(st["code"]) == d.code && st.contains("tries") &&
        num(st["tries"]) >= MAX_TRIES) {
        d.note = "failed";
        d.bad = true;
        return d;
    }
    if (in_bad(st, d.code)) {
        d.note = "again";
        return d;
    }
    const fs::path pack = dir / d.file;
    if (!fs::is_regular_file(pack, ec)) {
        d.note = "missing";
        return d;
    }
    const std::int64_t size = e.contains("size") ? num(e["size"]) : -1;
    std::string sha = e.contains("sha256") && e["sha256"].is_string() ? e["sha256"].get<std::string>() : "";
    // Digests written in either case end up as the same d.sha256, which start() passes on for
    // mounting.
    for (auto& c : sha)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    if (!pack_whole(pack, size, sha)) {
        d.note = "damaged";
        return d;
    }
    d.sha256 = sha;
    d.clean = false;
    d.mount = pack.string();
    return d;
}

BootDecision Boot::settle(const fs::path& dir, const std::string& installed, const std::string& engine,
                          const std::string& key, const std::string& plat) {
    std::error_code ec;
    // Also repairs a promote() that was stopped between its removal and its rename.
    if (!fs::exists(dir / "latest.json", ec) && fs::exists(dir / "previous.json", ec)) promote(dir);
    BootDecision d = decide(dir, installed, engine, key, plat);
    std::string note, was;
    bool remembered = false;
    if (d.mount.empty() && d.clean) {
        // Kept because the second decide() replaces d. If version 5 is damaged and 4 is mounted
        // instead, the record still says "damaged" and was 5.
        note = d.note;
        was = d.version;
        remembered = true;
        put_aside(dir, d);
        if (in_fall_back(d.note) && fs::exists(dir / "previous.json", ec)) {
            promote(dir);
            d = decide(dir, installed, engine, key, plat);
            // The fallback has no further fallback: its sheet already took the place of
            // latest.json.
            if (d.mount.empty() && d.clean) put_aside(dir, d);
        } else {
            forget_previous(dir);
        }
    }
    if (remembered) {
        d.note = note;
        d.was = was;
    } else {
        d.was = d.version;
    }
    return d;
}

const BootRecord& Boot::start(const fs::path& packaged, const fs::path& dir, bool skip) {
    BootRecord& r = the_record();
    r = BootRecord{};
    r.installed = installed_version();
    // The packaged data is set first, so every early return leaves a usable root.
    r.root = packaged;
    the_started() = true;
    std::string key;
    if (!read_text(packaged / KEY, key, MAX_SHEET)) return r; // a build without a key never mounts
    r.key = key;
    const BootDecision d = settle(dir, r.installed, engine_version(), key, platform());
    r.note = d.note;
    r.was = d.was;
    if (d.mount.empty()) return r;
    if (skip) {
        // Returns before the count is raised, so skipped starts never use up a pack's tries.
        r.note = "skipped";
        return r;
    }
    Var st = read_state(dir);
    const std::int64_t tries = st.contains("code") && num(st["code"]) == d.code ? num(st["tries"]) : 0;
    st["v"] = 1;
    st["code"] = d.code;
    st["tries"] = tries + 1;
    // Written before mounting so that a crash while using the pack still counts. If it cannot be
    // saved the pack is not mounted, or a crashing one could be tried without end.
    if (!write_state(dir, st)) {
        r.note = "uncounted";
        r.was = d.version;
        return r;
    }
    const fs::path root = mount_dir(d.mount, d.sha256);
    if (root.empty()) {
        // An earlier note tells why the newest pack was refused and is kept over the failure of
        // its fallback.
        if (r.note.empty()) {
            r.note = "unreadable";
            r.was = d.version;
        }
        BootDecision bad = d;
        // Makes put_aside() record the code, so the same pack is refused if it arrives again.
        bad.bad = true;
        put_aside(dir, bad);
        forget_previous(dir);
        log_line("boot", "the update pack " + d.file + " could not be unpacked: put aside");
        return r;
    }
    r.mounted = d.version;
    r.root = root;
    log_line("boot", "reading the game's data from update " + d.version);
    return r;
}

} // namespace zz
