/*
 * Asks the update servers in turn for a signed sheet, judges it against the running and installed
 * versions, and downloads the pack it offers. The member state steers it all: check() leads to
 * "checking", which _on_sheet() ends, and fetch() leads to "fetching", which _on_pack(), _watch()
 * or cancel() ends. The two kinds of request share req_ and over_, and _drop() lets go of the old
 * reply before a new one starts. A finished fetch leaves a pack, its stamp, latest.json and
 * state.json in dir, and tidy() clears away what these sheets do not name.
 */
#include "net/updater.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStorageInfo>
#include <QUrl>

namespace zz {

namespace fs = std::filesystem;
using namespace update;

namespace {

const char* NOT_REACHED = "The game's server could not be reached.";
const char* NO_FILE =
    "The new version could not be fetched: the game's server does not have its file just now. "
    "Try again later.";
const char* NOT_PLACED = "The update could not be put in its place on this device. Nothing was changed.";

// The first "%s" becomes a, and each later one becomes b. Text put in is not searched again, so a
// "%s" inside a or b stays as it is.
std::string fill(const std::string& pattern, const std::string& a, const std::string& b = {}) {
    std::string out;
    int n = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            out += n++ == 0 ? a : b;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Either case is taken here; judge() lowers the digest afterwards, because _on_pack() compares it
// with the lower-case text of sha256_file().
bool hex64(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Takes the pack together with what is derived from it: the stamp, the unpacked folder and a
// half-made temporary folder. Errors are passed over, so parts that do not exist do no harm.
void remove_pack(const fs::path& pack) {
    std::error_code ec;
    fs::remove(pack, ec);
    fs::remove(fs::path(pack.string() + ".ok"), ec);
    fs::remove_all(unpacked_dir(pack), ec);
    fs::remove_all(fs::path(unpacked_dir(pack).string() + ".tmp"), ec);
}

} // namespace

Updater::Updater(fs::path packaged, fs::path dir_, BootRecord boot_, std::vector<std::string> args,
                 UpdateSettings kept, QObject* parent)
    : QObject(parent), boot(std::move(boot_)), dir(std::move(dir_)), packaged_(std::move(packaged)),
      args_(std::move(args)), kept_(std::move(kept)), nam_(new QNetworkAccessManager(this)) {
    servers = read_servers();
    // The timer is only set up here; fetch() starts it, and it then looks at the download ten
    // times a second.
    watch_.setInterval(100);
    connect(&watch_, &QTimer::timeout, this, &Updater::_watch);
    if (active()) tidy();
}

Updater::~Updater() {
    _drop();
}

// Without ZZ_SHIPPED, check() and started_ok() return at once and the constructor leaves the
// folder untidied, unless test_shipped is set.
bool Updater::active() const {
#ifdef ZZ_SHIPPED
    return true;
#else
    return test_shipped;
#endif
}

std::string Updater::installed() const {
    return boot.installed.empty() ? installed_version() : boot.installed;
}

std::string Updater::running() const {
    // A pack holds data only: the version running is the mounted pack's, else the installed one.
    return mounted() ? boot.mounted : installed();
}

// With neither a key from the start-up nor a readable packaged one this is empty, and signed_by()
// refuses an empty key, so no sheet is then accepted.
std::string Updater::key() const {
    if (!boot.key.empty()) return boot.key;
    std::string k;
    return read_text(packaged_ / KEY, k, MAX_SHEET) ? k : "";
}

// Gives the trimmed address, or "" for a blank line, a "#" comment, more than 200 characters, an
// inner space or another scheme. Slashes at the end are cut because callers add "/" and a file
// name themselves.
std::string Updater::clean_address(std::string s) {
    const auto a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    s = a == std::string::npos ? "" : s.substr(a, b - a + 1);
    if (s.empty() || s[0] == '#' || s.size() > 200 || s.find(' ') != std::string::npos) return "";
    if (!s.starts_with("http://") && !s.starts_with("https://")) return "";
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    if (s == "http:" || s == "https:") return "";
    return s;
}

// The first usable address given by argument stands alone and the packaged list is not read; an
// unusable one is passed over. Otherwise each line of the file is one address, repeated ones are
// dropped, and the order is the order in which _next() tries them.
std::vector<std::string> Updater::read_servers() const {
    const std::string flag = "--update-server=";
    for (const auto& a : args_)
        if (a.starts_with(flag)) {
            const auto c = clean_address(a.substr(flag.size()));
            if (!c.empty()) return {c};
        }
    std::vector<std::string> out;
    std::string text;
    if (!read_text(packaged_ / "data" / "update_server.txt", text, MAX_SHEET)) return out;
    std::size_t start = 0;
    while (start <= text.size() && out.size() < std::size_t(MAX_SERVERS)) {
        // The last line may lack a line break. It then ends at the text's size, and start moves
        // past that, which ends the loop.
        auto nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const auto c = clean_address(text.substr(start, nl - start));
        if (!c.empty() && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        start = nl + 1;
    }
    return out;
}

// Checking is on unless the settings hold a plain boolean false: a missing key, or a value of
// another type, counts as on.
bool Updater::auto_on() const {
    if (!kept_.settings) return true;
    const Var& s = *kept_.settings;
    return !s.contains("update_check") || !s["update_check"].is_boolean() || s["update_check"].get<bool>();
}

void Updater::set_auto(bool on) {
    if (!kept_.settings) return;
    (*kept_.settings)["update_check"] = on;
    if (kept_.save) kept_.save();
}

// Words for the reader are stored before changed() goes out, so a listener sees state and why
// together. An empty text leaves the old why in place, except for "failed", "error" or when given
// is true.
void Updater::_go(const std::string& st, const std::string& words, bool given) {
    state = st;
    if (given || !words.empty() || st == "failed" || st == "error") why = words;
    Q_EMIT changed();
}

void Updater::_drop() {
    if (req_) {
        QNetworkReply* r = req_;
        // req_ is emptied and the signals are cut before abort(), because abort() emits finished
        // and would otherwise run _on_sheet() or _on_pack() for a reply that is being given up.
        // deleteLater() is used since this can run inside one of the reply's own signals.
        req_ = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    if (part_.isOpen()) part_.close();
}

void Updater::check() {
    // A fetch under way keeps its offer, from which _part() and the size and digest checks are
    // taken, so no new check may replace it. Once "ready", there is nothing more to ask.
    if (!active() || state == "checking" || state == "fetching" || state == "ready") return;
    gone_.clear();
    if (servers.empty()) {
        _go("error", "This copy of the game has no update server written into it.");
        return;
    }
    asking_ = 0;
    why.clear();
    // The state has to be set before _ask(): _on_sheet() ignores answers in another state, and an
    // "error" set by _ask() itself would be overwritten if this came later.
    _go("checking");
    _ask();
}

void Updater::_ask() {
    _drop();
    QNetworkRequest rq(QUrl(QString::fromStdString(servers[asking_] + "/latest.json")));
    if (!rq.url().isValid()) {
        _next(NOT_REACHED);
        return;
    }
    rq.setRawHeader("Accept", "application/json");
    rq.setRawHeader("Cache-Control", "no-cache");
    rq.setTransferTimeout(int(ASK_SECONDS * 1000));
    over_ = false;
    body_.clear();
    req_ = nam_->get(rq);
    if (!req_) {
        _next(NOT_REACHED);
        return;
    }
    connect(req_, &QNetworkReply::readyRead, this, [this] {
        if (!req_) return;
        body_ += req_->readAll();
        if (body_.size() > qsizetype(MAX_SHEET)) {
            // over_ must be set before abort(), which leads to _on_sheet(); there it makes the
            // status 0, and the next server is asked.
            over_ = true;
            req_->abort();
        }
    });
    connect(req_, &QNetworkReply::finished, this, &Updater::_on_sheet);
}

// Moves on to the next server. Only the last one's failure is shown, since words from earlier
// servers are dropped while another is left to ask.
void Updater::_next(const std::string& words) {
    _drop();
    if (++asking_ < servers.size()) {
        _ask();
        return;
    }
    _go("error", words);
}

namespace {

// The HTTP status when the exchange itself completed (a status came and nothing broke the body
// on the way), else 0.
int completed_status(QNetworkReply* r, bool over) {
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto e = r->error();
    if (over || status <= 0) return 0;
    // Qt numbers its content errors from 201 up, so a 404 comes with an error set and still gives
    // its status here. A reply ended by abort() has a lower error number and gives 0.
    if (e != QNetworkReply::NoError && int(e) < 201) return 0; // network and proxy failures
    return status;
}

} // namespace

void Updater::_on_sheet() {
    if (state != "checking" || !req_) return;
    QNetworkReply* r = req_;
    // Bytes may still wait in the reply when it finishes, so they are added before the size is
    // judged.
    body_ += r->readAll();
    const int status = completed_status(r, over_ || body_.size() > qsizetype(MAX_SHEET));
    if (status == 0) {
        _next("The game's server did not answer. Is this device on the internet? Try again later.");
        return;
    }
    // A 404 for the sheet is an answer, not a failure: there is no update, and the remaining
    // servers are not asked.
    if (status == 404) {
        _drop();
        offer = Var::object();
        _go("none");
        return;
    }
    if (status != 200) {
        _next("The game's server gave no answer that could be used. Try again later.");
        return;
    }
    // The text is copied out because sheet_text_ must later be written to latest.json exactly as
    // it was signed and received.
    const std::string text = body_.toStdString();
    const Judgement j = judge(text);
    if (j.state == "bad") {
        _next("The answer of the server was not signed by the maker of this game, so nothing was taken from "
              "it.");
        return;
    }
    _drop();
    base_ = servers[asking_];
    sheet_text_ = text;
    offer = j.offer;
    // The name of a pack that was just not found counts for one answer only, so it is taken out of
    // gone_ before the new state is chosen.
    const std::string gone = gone_;
    gone_.clear();
    // The offered version may already lie in the folder from an earlier run; then it needs no
    // second download.
    if (j.state == "offer" && num(offer["code"]) == _fetched_code()) {
        _go("ready");
    } else if (j.state == "offer" && !gone.empty() && offer["file"] == gone) {
        _go("failed", NO_FILE);
    } else {
        _go(j.state);
    }
}

// Gives "bad" for a sheet that is not accepted, "none" when the version is not newer, "offer" when
// a pack can be fetched, and "full" when the version is newer but no pack here fits. For example,
// with 1.4.0 running over an installed 1.3.0, a sheet for 1.4.0 has code 10400, which is not above
// 10400, and gives "none".
Updater::Judgement Updater::judge(const std::string& text) const {
    Judgement j;
    const Sheet s = read_sheet_text(text, key());
    if (!s.ok) {
        j.state = "bad";
        j.note = s.note;
        return j;
    }
    const Var& m = s.manifest;
    const auto code = num(m["code"]);
    if (code <= code_of(running()) || code <= code_of(installed())) {
        j.state = "none";
        return j;
    }
    Var o = Var::object();
    o["version"] = m["version"];
    o["code"] = code;
    Var notes = Var::array();
    for (const auto& n : clean_notes(m.contains("notes") ? m["notes"] : Var()))
        notes.push_back(n);
    o["notes"] = notes;
    o["size"] = 0;
    o["file"] = "";
    o["sha256"] = "";
    o["again"] = false;
    const std::string eng =
        m.contains("engine") && m["engine"].is_string() ? m["engine"].get<std::string>() : "";
    // A missing min_installed reads as "0.0.0", whose code 0 no installed version is below.
    const std::string min_inst = m.contains("min_installed") && m["min_installed"].is_string()
                                     ? m["min_installed"].get<std::string>()
                                     : "0.0.0";
    const bool fits = eng == engine() && code_of(installed()) >= code_of(min_inst);
    const Var e = pack_entry(m, platform());
    // One missing or odd field is enough to turn the offer into "full". The file name then stays
    // empty, and fetch() does nothing for an offer without one.
    if (fits && e.is_object() && e.contains("file") && e["file"].is_string() &&
        good_name(e["file"].get<std::string>()) && e.contains("size") && num(e["size"]) >= 1 &&
        num(e["size"]) <= MAX_PACK && e.contains("sha256") && e["sha256"].is_string() &&
        hex64(e["sha256"].get<std::string>())) {
        o["size"] = num(e["size"]);
        o["file"] = e["file"];
        o["sha256"] = lower(e["sha256"].get<std::string>());
        o["again"] = in_bad(read_state(), code);
        j.state = "offer";
    } else {
        j.state = "full";
    }
    j.offer = o;
    return j;
}

// Turns the notes into a list of at most MAX_NOTES lines. Entries that are not text, or are blank
// after cleaning, are skipped and do not count towards that number.
std::vector<std::string> Updater::clean_notes(const Var& v) {
    std::vector<std::string> out;
    if (!v.is_array()) return out;
    for (const auto& e : v) {
        if (!e.is_string() || out.size() >= std::size_t(MAX_NOTES)) continue;
        // The first NOTE_LEN characters, counted as code points so no letter is cut in half.
        const std::string& s = e.get_ref<const std::string&>();
        std::string t;
        int chars = 0;
        for (std::size_t i = 0; i < s.size() && chars < NOTE_LEN; ++chars) {
            const auto c = static_cast<unsigned char>(s[i]);
            // The top bits of the first byte tell how long a UTF-8 letter is: 0xC3 >> 5 is 6, so
            // "é" takes 2 bytes but counts as one character.
            const std::size_t len = c < 0x80         ? 1
                                    : (c >> 5) == 6  ? 2
                                    : (c >> 4) == 14 ? 3
                                    : (c >> 3) == 30 ? 4
                                                     : 1;
            if (len == 1) {
                // Control characters such as line breaks become spaces, which keeps a note on one
                // line.
                t += (c < 32 || c == 127) ? ' ' : char(c);
                ++i;
            } else {
                t += s.substr(i, len);
                i += len;
            }
        }
        const auto a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
        if (a == std::string::npos) continue;
        out.push_back(t.substr(a, b - a + 1));
    }
    return out;
}

// The code of the version that latest.json names, or 0 when the sheet is not accepted or its pack
// is not in the folder. The pack is only looked for here, not hashed.
std::int64_t Updater::_fetched_code() const {
    const Sheet s = read_sheet_file(dir / "latest.json", key());
    if (!s.ok) return 0;
    const Var e = pack_entry(s.manifest, platform());
    if (!e.is_object() || !e.contains("file") || !e["file"].is_string() ||
        !good_name(e["file"].get<std::string>()))
        return 0;
    std::error_code ec;
    if (!fs::is_regular_file(dir / e["file"].get<std::string>(), ec)) return 0;
    return num(s.manifest["code"]);
}

// Unlike _fetched_code(), this names the pack even when its file is gone, so that go_back() and
// tidy() can deal with the stamp and folder belonging to it.
std::string Updater::_pack_of(const fs::path& sheet) const {
    const Sheet s = read_sheet_file(sheet, key());
    if (!s.ok) return "";
    const Var e = pack_entry(s.manifest, platform());
    if (!e.is_object() || !e.contains("file") || !e["file"].is_string() ||
        !good_name(e["file"].get<std::string>()))
        return "";
    return e["file"].get<std::string>();
}

fs::path Updater::_part() const {
    return dir / (offer.value("file", std::string()) + ".part");
}

void Updater::fetch() {
    if (state != "offer" && state != "failed") return;
    if (!offer.is_object() || offer.value("file", std::string()).empty() || base_.empty()) return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        _go("failed", "The game could not make a place for the update on this device.");
        return;
    }
    const std::int64_t size = num(offer["size"]);
    const std::int64_t free =
        test_free >= 0 ? test_free : QStorageInfo(QString::fromStdString(dir.string())).bytesAvailable();
    // Room is asked for twice the size because the pack and its unpacked copy stand side by side:
    // a pack of 150,000,000 bytes needs 300 MB. When Qt cannot tell the free space it gives -1,
    // and the fetch goes on.
    if (free > 0 && free < 2 * size) {
        _go("failed",
            fill("There is not enough room on this device: the update needs about %s free.", mb(2 * size)));
        return;
    }
    Var st = read_state();
    // Asking for a version again takes it off the bad list: with 10500 on offer, [10400, 10500]
    // becomes [10400]. Entries that are no positive number go too.
    if (st.contains("bad") && st["bad"].is_array() && !st["bad"].empty()) {
        Var bad = Var::array();
        for (const auto& b : st["bad"])
            if (num(b) > 0 && num(b) != num(offer["code"])) bad.push_back(num(b));
        st["bad"] = bad;
        write_state(st);
    }
    fs::remove(_part(), ec);
    // The file must be closed before part_ is given another name.
    _drop();
    part_.setFileName(QString::fromStdString(_part().string()));
    QNetworkRequest rq(QUrl(QString::fromStdString(base_ + "/" + offer["file"].get<std::string>())));
    if (!rq.url().isValid() || !part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        _go("failed", NOT_REACHED);
        return;
    }
    over_ = false;
    req_ = nam_->get(rq);
    // Qt then holds only this much unread data in memory; the loop below empties it into the file.
    req_->setReadBufferSize(CHUNK);
    connect(req_, &QNetworkReply::readyRead, this, [this, size] {
        if (!req_) return;
        while (req_->bytesAvailable() > 0) {
            const QByteArray chunk = req_->read(CHUNK);
            if (chunk.isEmpty()) break;
            if (got_ + chunk.size() > size) { // the body limit is the signed size
                // over_ is set first because abort() emits finished and so runs _on_pack(), which
                // reads it. That call also empties req_, so the loop has to be left at once.
                over_ = true;
                req_->abort();
                return;
            }
            part_.write(chunk);
            got_ += chunk.size();
        }
    });
    connect(req_, &QNetworkReply::finished, this, &Updater::_on_pack);
    got_ = 0;
    seen_ = 0;
    stall_.start();
    watch_.start();
    why.clear();
    _go("fetching");
}

void Updater::_watch() {
    if (state != "fetching" || !req_) {
        watch_.stop();
        return;
    }
    // What counts is the time since bytes last arrived, not the length of the whole download, so a
    // slow one that keeps moving is left alone.
    if (got_ != seen_) {
        seen_ = got_;
        stall_.restart();
    } else if (double(stall_.elapsed()) / 1000.0 > stall_seconds) {
        _stop_fetch("The download stopped half way. Try again when the internet is steadier.");
    }
}

void Updater::_stop_fetch(const std::string& words) {
    watch_.stop();
    // _drop() closes the file before it is removed, since Windows does not delete a file that this
    // program holds open.
    _drop();
    std::error_code ec;
    fs::remove(_part(), ec);
    _go("failed", words, true);
}

void Updater::cancel() {
    if (state != "fetching") return;
    watch_.stop();
    _drop();
    std::error_code ec;
    fs::remove(_part(), ec);
    why.clear();
    // The offer is kept, so fetch() can start the same download again from the beginning.
    _go("offer");
}

void Updater::_on_pack() {
    if (state != "fetching" || !req_) return;
    watch_.stop();
    QNetworkReply* r = req_;
    // The reply can finish with bytes still unread. They are held to the announced size just as in
    // the readyRead handler.
    if (!over_ && r->bytesAvailable() > 0) {
        const QByteArray rest = r->readAll();
        if (got_ + rest.size() > num(offer["size"]))
            over_ = true;
        else {
            part_.write(rest);
            got_ += rest.size();
        }
    }
    const int status = completed_status(r, over_);
    // Closing the file here writes out what was buffered, so the length and digest below are those
    // of the whole download.
    _drop();
    std::error_code ec;
    const fs::path part = _part();
    const std::string file = offer["file"].get<std::string>();
    if (status == 404) {
        fs::remove(part, ec);
        // The sheet may have changed since it was read, so it is asked for again. The state is set
        // by hand because check() refuses to run while "fetching", and gone_ is set afterwards
        // because check() clears it.
        state = "failed";
        why = NO_FILE;
        check();
        gone_ = file;
        return;
    }
    if (status != 200) {
        fs::remove(part, ec);
        _go("failed",
            "The new version could not be fetched: the server did not send it all. Try again later.");
        return;
    }
    // The cheap comparison of lengths comes first, and the file is hashed only when they agree.
    const auto len = fs::file_size(part, ec);
    if (ec || std::int64_t(len) != num(offer["size"]) ||
        sha256_file(part) != offer["sha256"].get<std::string>()) {
        fs::remove(part, ec);
        _go("failed",
            "The file that came was not the one the maker of the game signed, so it was thrown away. "
            "Nothing was changed. Try again later.");
        return;
    }
    const fs::path pack = dir / file;
    // A pack of the same name may lie there from before; its stamp and unpacked folder must not be
    // left to stand for the new file.
    remove_pack(pack);
    fs::rename(part, pack, ec);
    if (ec) {
        fs::remove(part, ec);
        _go("failed", NOT_PLACED);
        return;
    }
    // The digest was compared just above, so the stamp can be written without hashing the file
    // again.
    write_stamp(pack, offer["sha256"].get<std::string>());
    fs::remove(dir / "previous.json", ec);
    const auto inst = _fetched_code();
    // The sheet of the older pack is kept as previous.json while a pack is in use, which also
    // keeps tidy() from deleting that pack. This has to happen before latest.json is replaced.
    if (mounted() && inst > 0 && inst != num(offer["code"]))
        fs::copy_file(dir / "latest.json", dir / "previous.json", ec);
    // The pack is put in place before the sheet that names it, so latest.json does not point to a
    // file still to come. If the sheet cannot be written, the pack is taken away again.
    if (!_write(dir / "latest.json", sheet_text_)) {
        remove_pack(pack);
        fs::remove(dir / "previous.json", ec);
        _go("failed", NOT_PLACED);
        return;
    }
    Var st = read_state();
    st["v"] = 1;
    st["code"] = num(offer["code"]);
    st["tries"] = 0;
    write_state(st);
    // Unpacked now, so the next start only checks it.
    mount_dir(pack, offer["sha256"].get<std::string>());
    _go("ready");
}

bool Updater::_write(const fs::path& path, const std::string& text) const {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path tmp = fs::path(path.string() + ".tmp");
    if (!put_text(tmp, text)) {
        fs::remove(tmp, ec);
        return false;
    }
    fs::remove(path, ec);
    fs::rename(tmp, path, ec);
    // rename() sets ec anew, so an old file that was missing for remove() does not count as a
    // failure.
    return !ec;
}

bool Updater::write_state(const Var& st) const {
    return _write(dir / "state.json", st.dump());
}

// The Qt option for running without a screen stands before "--" and the user's own arguments after
// it. "--installed" and "installed" are left out, so the new start does not receive them.
std::vector<std::string> Updater::restart_args(bool headless, const std::vector<std::string>& user_args) {
    std::vector<std::string> out;
    if (headless) {
        out.push_back("-platform");
        out.push_back("offscreen");
    }
    std::vector<std::string> rest;
    for (const auto& a : user_args)
        if (a != "--installed" && a != "installed") rest.push_back(a);
    if (!rest.empty()) {
        out.push_back("--");
        out.insert(out.end(), rest.begin(), rest.end());
    }
    return out;
}

bool Updater::self_restarts() {
#if defined(__ANDROID__) || defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    return false;
#else
    return true;
#endif
}

// The new process is started detached, so it outlives this one, and only then does this one quit.
// Where self_restarts() is false the game just closes.
void Updater::restart() {
    ++restarts;
    if (test_no_quit) return;
    if (self_restarts()) {
        QStringList list;
        for (const auto& a : restart_args(qEnvironmentVariable("QT_QPA_PLATFORM") == "offscreen", args_))
            list << QString::fromStdString(a);
        QProcess::startDetached(QCoreApplication::applicationFilePath(), list);
    }
    QCoreApplication::quit();
}

bool Updater::go_back() {
    if (!mounted() && code_of(installed()) == 0) return false;
    // The pack's name can only be read from the sheet, so it is taken before the sheet is deleted.
    const std::string pack = _pack_of(dir / "latest.json");
    std::error_code ec;
    fs::remove(dir / "latest.json", ec);
    // If the sheet cannot be removed, the return to the installed version has failed, and the pack
    // and state.json are left as they were.
    if (fs::exists(dir / "latest.json", ec)) return false;
    fs::remove(dir / "previous.json", ec);
    if (!pack.empty()) remove_pack(dir / pack);
    Var st = read_state();
    st["v"] = 1;
    st["code"] = 0;
    st["tries"] = 0;
    write_state(st);
    // With both sheets gone, tidy() finds no pack worth keeping and clears those still in the
    // folder.
    tidy();
    return true;
}

// To be called once a start with a mounted pack has gone well. It sets the count of tries back to
// 0, writing only when it was not 0 already, and gives up the older version: without
// previous.json, tidy() no longer keeps its pack.
void Updater::started_ok() {
    if (!active() || !mounted()) return;
    Var st = read_state();
    if (num(st.value("tries", Var(0))) != 0) {
        st["v"] = 1;
        st["tries"] = 0;
        write_state(st);
    }
    std::error_code ec;
    if (fs::exists(dir / "previous.json", ec)) {
        fs::remove(dir / "previous.json", ec);
        tidy();
    }
}

void Updater::tidy() {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    std::vector<std::string> keep = {"state.json", "latest.json", "previous.json"};
    bool known = true;
    for (const char* s : {"latest.json", "previous.json"}) {
        if (!fs::exists(dir / s, ec)) continue;
        const std::string p = _pack_of(dir / s);
        if (p.empty()) {
            // A sheet that is there but cannot be accepted may name any of the packs, so none is
            // deleted then. Unfinished ".part" and ".tmp" items still go.
            known = false;
        } else {
            keep.push_back(p);
            keep.push_back(p + ".ok");
            keep.push_back(p + ".d");
        }
    }
    // The names are collected first and deleted afterwards, so the folder does not change while it
    // is being read.
    std::vector<fs::path> doomed;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (std::find(keep.begin(), keep.end(), n) != keep.end()) continue;
        const bool scrap = n.ends_with(".part") || n.ends_with(".tmp");
        const bool pack = n.ends_with(".pck") || n.ends_with(".pck.ok") || n.ends_with(".pck.d");
        if (scrap || (known && pack)) doomed.push_back(e.path());
    }
    for (const auto& p : doomed)
        fs::remove_all(p, ec);
}

// A share from 0 to 1: 30 of 120 million bytes give 0.25, which status_line() shows as 25%. States
// other than "fetching" and "ready" give 0.
double Updater::progress() const {
    if (state == "ready") return 1.0;
    const auto size = offer.is_object() ? num(offer.value("size", Var(0))) : 0;
    if (state != "fetching" || size <= 0) return 0.0;
    return std::clamp(double(got_) / double(size), 0.0, 1.0);
}

std::string Updater::boot_notice() {
    if (noticed_) return "";
    // The notice is given once per run; the first call uses it up even when there is nothing to
    // tell.
    noticed_ = true;
    const std::string& n = boot.note;
    // The leading space belongs to the inserted text, so the sentence has no double gap when the
    // version is not known.
    const std::string ver = boot.was.empty() ? "" : fill(" (version %s)", boot.was);
    const std::string run = mounted() ? fill("the version before it (%s)", boot.mounted)
                                      : fill("version %s, as it was installed", installed());
    if (n == "failed" || n == "unreadable")
        return fill(
            "The new version%s did not start properly on this device, so the game has gone back to %s. "
            "Nothing is lost. When a newer version comes, it is offered again.",
            ver, run);
    if (n == "damaged" || n == "missing" || n == "broken" || n == "badsig")
        return fill(
            "The update%s kept on this device was no longer whole, so it was put aside: the game is running "
            "%s. Nothing is lost. The update can be fetched again.",
            ver, run);
    if (n == "uncounted")
        return fill(
            "The update%s could not be used this time, because the game could not write to its own folder. "
            "Is this device full? Make some room, then start the game again. Until then the game is running "
            "%s. Nothing is lost.",
            ver, run);
    return "";
}

std::string Updater::offer_version() const {
    return offer.is_object() && offer.contains("version") && offer["version"].is_string()
               ? offer["version"].get<std::string>()
               : "?";
}

// The sentence for the present state. For "error" and "failed" it is the text that _go() or
// _on_pack() stored in why.
std::string Updater::status_line() const {
    const std::string v = offer_version();
    if (state == "idle") return "The game has not looked for a new version yet.";
    if (state == "checking") return "Asking the game's server ...";
    if (state == "none") return "This is the newest version.";
    if (state == "offer") return fill("Version %s is here (%s).", v, mb(num(offer.value("size", Var(0)))));
    if (state == "full") return fill("Version %s is out, but it cannot come through this button.", v);
    if (state == "error" || state == "failed") return why;
    if (state == "fetching")
        return fill("Fetching version %s ...  ", v) + std::to_string(int(std::floor(progress() * 100.0))) +
               "%";
    if (state == "ready") return fill("Version %s is fetched. The game must start again to use it.", v);
    return "";
}

// Counts in millions of bytes, with one decimal below 10: 9,940,000 gives "9.9 MB" and 12,600,000
// gives "13 MB".
std::string Updater::mb(std::int64_t bytes) {
    const double m = double(bytes) / 1000000.0;
    char buf[32];
    if (m < 10.0)
        std::snprintf(buf, sizeof buf, "%.1f MB", m);
    else
        std::snprintf(buf, sizeof buf, "%lld MB", static_cast<long long>(std::llround(m)));
    return buf;
}

} // namespace zz
