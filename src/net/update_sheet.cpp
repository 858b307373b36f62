/*
 * Reads and checks signed update sheets, and turns a downloaded pack into a folder of files. A
 * sheet's text goes through parse(), b64_decode() and signed_by() before its inner manifest is
 * read, and pack_entry() then picks one platform's part. For the pack itself, pack_whole()
 * compares size and digest, with a stamp file sparing a second hashing, and mount_dir() unpacks it
 * into a folder beside it. What lasts between runs is kept in files: the stamp and the unpacked
 * folder next to the pack, and state.json. Failure comes back as false, null, zero or an empty
 * value.
 */
#include "net/update_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "core/defs.h"
#include "core/safe_parse.h"

#ifndef ZZ_ENGINE
#define ZZ_ENGINE "0.0.0"
#endif

namespace zz::update {

namespace fs = std::filesystem;

std::string installed_version() {
    return std::string(Defs::VERSION);
}

std::string engine_version() {
    return ZZ_ENGINE;
}

std::string platform() {
#ifdef __ANDROID__
    return "android";
#else
    return "windows";
#endif
}

// Each part is held to two digits, so it stays below 100 and codes sort as versions do: "2.10.3"
// gives 2 * 10000 + 10 * 100 + 3 = 21003, above the 20999 of "2.9.99". A fourth part, a sign, or
// an empty part as in "1.2." gives 0. "0.0.0" gives 0 as well, and read_sheet_text() refuses that
// code.
std::int64_t code_of(std::string_view v) {
    std::int64_t parts[3] = {0, 0, 0};
    int n = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = v.find('.', start);
        const auto part =
            v.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (n >= 3 || part.empty() || part.size() > 2) return 0;
        std::int64_t x = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return 0;
            x = x * 10 + (c - '0');
        }
        parts[n++] = x;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (n != 3) return 0;
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

Var parse(std::string_view text) {
    ParseLimits lim;
    lim.max_depth = 16;
    lim.max_items = 4096;
    lim.max_total = 65536;
    lim.max_string = MAX_SHEET;
    lim.max_key = 256;
    auto v = parse_json(text, lim);
    return v ? std::move(*v) : Var(nullptr);
}

std::int64_t num(const Var& v) {
    // is_number_integer() is also true for unsigned numbers, so those are left to the next branch,
    // where a value of 9e18 or more becomes 0 instead of risking a wrap to a negative number.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u < 9000000000000000000ULL ? std::int64_t(u) : 0;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The range is tested before the cast, because converting a real that does not fit in 64
        // bits is undefined. 2.9 gives 2 and -2.9 gives -2.
        if (std::isnan(d) || !(std::fabs(d) < 9e18)) return 0;
        return std::int64_t(std::trunc(d));
    }
    return 0;
}

bool is_b64(std::string_view t) {
    if (t.empty() || t.size() % 4 != 0) return false;
    for (char c : t)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
              c == '/' || c == '='))
            return false;
    return true;
}

std::string b64_decode(std::string_view t) {
    if (!is_b64(t)) return {};
    // Four letters stand for three bytes. For "QQ==" there is room for 3 and the decoder reports
    // 3; the two padding signs are then taken off, and the single byte "A" stays.
    std::string out(t.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(t.data()), int(t.size()));
    if (n < 0) return {};
    // The block decoder counts "=" padding as output bytes.
    std::size_t pad = 0;
    if (t.back() == '=') ++pad;
    if (t.size() > 1 && t[t.size() - 2] == '=') ++pad;
    if (std::size_t(n) < pad) return {};
    out.resize(std::size_t(n) - pad);
    return out;
}

bool signed_by(std::string_view data, std::string_view sig, std::string_view key_pem) {
    if (data.empty() || sig.empty() || sig.size() > 1024 || key_pem.empty()) return false;
    BIO* bio = BIO_new_mem_buf(key_pem.data(), int(key_pem.size()));
    if (!bio) return false;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    // The key read from the buffer is an object of its own, so the buffer can go before the key is
    // used.
    BIO_free(bio);
    if (!key) return false;
    bool ok = false;
    const int type = EVP_PKEY_get_base_id(key);
    const EVP_MD* md = nullptr;
    bool fits = false;
    if (type == EVP_PKEY_RSA) {
        md = EVP_sha256();
        // An RSA signature is as long as its key, 256 bytes for 2048 bits, so a signature of
        // another length is refused without being verified.
        fits = EVP_PKEY_get_bits(key) >= MIN_RSA_BITS && int(sig.size()) == EVP_PKEY_get_size(key);
    } else if (type == EVP_PKEY_ED25519) {
        fits = sig.size() == 64; // Ed25519 hashes inside the scheme: no digest is named
    }
    if (fits) {
        if (EVP_MD_CTX* ctx = EVP_MD_CTX_new()) {
            // md is still null for Ed25519. That scheme cannot be fed in pieces, which is why one
            // call takes the signature and all the data together. Only a result of 1 means a good
            // signature, as failures may be 0 or negative.
            if (EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, key) == 1)
                ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                                      reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
            EVP_MD_CTX_free(ctx);
        }
    }
    // Once the key has been read, no path returns before this line, so it is freed whatever the
    // outcome.
    EVP_PKEY_free(key);
    return ok;
}

// The name gets joined to the updates folder, so a slash is refused, and so is a leading dot. The
// least length of 5 leaves room for one character before ".pck".
bool good_name(std::string_view n) {
    if (n.size() < 5 || n.size() > 100 || n.front() == '.' || !n.ends_with(".pck")) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '.' || c == '_'))
            return false;
    return true;
}

std::string sha256_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return {};
    }
    std::vector<char> buf(1 << 20);
    while (in) {
        in.read(buf.data(), std::streamsize(buf.size()));
        // The last read usually comes up short and puts the stream in a failed state, yet its
        // bytes belong to the digest; gcount() tells how many came.
        if (in.gcount() > 0) EVP_DigestUpdate(ctx, buf.data(), std::size_t(in.gcount()));
    }
    // A loop ended by a read error has not reached the end of the file, and the digest of the part
    // read so far must not pass for that of the whole.
    const bool read_all = in.eof();
    unsigned char md[32];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    EVP_MD_CTX_free(ctx);
    if (!read_all) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

Sheet read_sheet_text(std::string_view text, std::string_view key) {
    Sheet s;
    if (text.empty() || text.size() > MAX_SHEET) return s;
    const Var v = parse(text);
    if (!v.is_object() || !v.contains("format") || num(v["format"]) != 1) return s;
    if (!v.contains("manifest") || !v["manifest"].is_string() || !v.contains("sig") || !v["sig"].is_string())
        return s;
    const auto& m64 = v["manifest"].get_ref<const std::string&>();
    const auto& s64 = v["sig"].get_ref<const std::string&>();
    if (!is_b64(m64) || !is_b64(s64)) return s;
    const std::string mbytes = b64_decode(m64), sbytes = b64_decode(s64);
    if (mbytes.empty() || sbytes.empty()) return s;
    // The signature covers the decoded manifest bytes, not their base64 text. The manifest is
    // parsed only after the signature holds.
    if (!signed_by(mbytes, sbytes, key)) {
        s.note = "badsig";
        return s;
    }
    Var m = parse(mbytes);
    if (!m.is_object() || !m.contains("format") || num(m["format"]) != 1) return s;
    if (!m.contains("game") || m["game"] != Var(std::string(GAME_ID))) return s;
    if (!m.contains("version") || !m["version"].is_string()) return s;
    const auto code = code_of(m["version"].get<std::string>());
    // Version and code must agree: a manifest with version "1.4.0" is taken only with code 10400.
    // A sheet refused here keeps the note "broken" it started with.
    if (code <= 0 || !m.contains("code") || num(m["code"]) != code) return s;
    s.ok = true;
    s.note = "";
    s.manifest = std::move(m);
    return s;
}

bool read_text(const fs::path& file, std::string& out, std::size_t max) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    const auto size = fs::file_size(file, ec);
    if (ec || size > max) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::size_t(size), '\0');
    in.read(out.data(), std::streamsize(size));
    // A file that became shorter after its size was taken gives fewer bytes and counts as not
    // read.
    return std::size_t(in.gcount()) == size;
}

Sheet read_sheet_file(const fs::path& file, std::string_view key) {
    std::string text;
    if (!read_text(file, text, MAX_SHEET)) return {};
    return read_sheet_text(text, key);
}

Var pack_entry(const Var& m, std::string_view plat) {
    if (!m.is_object() || !m.contains("packs") || !m["packs"].is_object()) return nullptr;
    const auto& packs = m["packs"];
    const auto it = packs.find(std::string(plat));
    if (it == packs.end() || !it->is_object()) return nullptr;
    return *it;
}

Var read_state(const fs::path& dir) {
    std::string text;
    if (!read_text(dir / "state.json", text, MAX_SHEET)) return Var::object();
    Var v = parse(text);
    return v.is_object() ? v : Var::object();
}

bool put_text(const fs::path& file, std::string_view text) {
    {
        // The inner block closes the stream before the file is read back for the comparison.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), std::streamsize(text.size()));
        out.flush();
        if (!out) return false;
    }
    std::string back;
    return read_text(file, back, text.size() + 1) && back == text;
}

bool write_state(const fs::path& dir, const Var& state) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string text = state.dump();
    const fs::path file = dir / "state.json", tmp = dir / "state.json.tmp";
    if (put_text(tmp, text)) {
        fs::remove(file, ec);
        fs::rename(tmp, file, ec);
    }
    // Success is judged by what the file now holds, not by ec. If the replacing did not work, the
    // text is written straight into state.json as a last try.
    std::string back;
    if (read_text(file, back, MAX_SHEET) && back == text) return true;
    fs::remove(tmp, ec);
    return put_text(file, text);
}

bool in_bad(const Var& state, std::int64_t code) {
    if (!state.is_object() || !state.contains("bad") || !state["bad"].is_array()) return false;
    for (const auto& b : state["bad"])
        if (num(b) == code) return true;
    return false;
}

fs::path unpacked_dir(const fs::path& pack) {
    return fs::path(pack.string() + ".d");
}

namespace {

fs::path stamp_file(const fs::path& pack) {
    return fs::path(pack.string() + ".ok");
}

// The stamp is one line of size, modification time and digest. The time is the file clock's raw
// count, which serves here only to be compared for equality. The text is empty when the size or
// the time cannot be read.
std::string stamp_text(const fs::path& pack, std::string_view sha) {
    std::error_code ec;
    const auto size = fs::file_size(pack, ec);
    if (ec) return {};
    const auto t = fs::last_write_time(pack, ec);
    if (ec) return {};
    return std::to_string(size) + " " + std::to_string(t.time_since_epoch().count()) + " " + std::string(sha);
}

} // namespace

bool stamp_holds(const fs::path& pack, std::string_view sha) {
    const std::string want = stamp_text(pack, sha);
    std::string have;
    // An empty want is ruled out first, since it would equal the text of an empty stamp file.
    return !want.empty() && read_text(stamp_file(pack), have, 512) && have == want;
}

void write_stamp(const fs::path& pack, std::string_view sha) {
    const std::string text = stamp_text(pack, sha);
    if (!text.empty()) put_text(stamp_file(pack), text);
}

bool pack_whole(const fs::path& pack, std::int64_t size, std::string_view sha) {
    std::error_code ec;
    if (size <= 0 || size > MAX_PACK) return false;
    const auto len = fs::file_size(pack, ec);
    if (ec || std::int64_t(len) != size) return false;
    // sha256_file() writes lower case and the stamp is compared letter by letter, so capitals in
    // the wanted digest are lowered before either is used.
    std::string want(sha);
    for (auto& c : want)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    // The size was compared above in any case; a stamp that holds spares only the hashing.
    if (stamp_holds(pack, want)) return true;
    if (sha256_file(pack) != want) return false;
    write_stamp(pack, want);
    return true;
}

namespace {

// A path inside a pack is taken only when it is relative, names no "." or ".." part and holds
// only plain characters, so nothing can be written outside the folder it is unpacked into.
bool safe_member(std::string_view p) {
    if (p.empty() || p.size() > 255 || p.front() == '/') return false;
    std::size_t start = 0;
    while (start < p.size()) {
        auto slash = p.find('/', start);
        if (slash == std::string_view::npos) slash = p.size();
        const auto part = p.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '.' || c == '_' || c == ' '))
                return false;
        start = slash + 1;
    }
    return true;
}

// Reads a number field of a tar header: leading spaces, octal digits, then a NUL, a space or the
// field's end. "0002424" gives 1300, and a field without digits gives 0. The answer -1 marks a
// foreign character or a value above MAX_PACK, a limit that also keeps x from overflowing.
std::int64_t octal(const char* f, int n) {
    std::int64_t x = 0;
    int i = 0;
    while (i < n && f[i] == ' ')
        ++i;
    for (; i < n && f[i] >= '0' && f[i] <= '7'; ++i) {
        x = x * 8 + (f[i] - '0');
        if (x > MAX_PACK) return -1;
    }
    if (i < n && f[i] != '\0' && f[i] != ' ') return -1;
    return x;
}

bool fail(std::string* why, const std::string& w) {
    if (why) *why = w;
    return false;
}

bool unpack_into(const fs::path& pack, const fs::path& into, std::string* why) {
    std::ifstream in(pack, std::ios::binary);
    if (!in) return fail(why, "the pack cannot be opened");
    std::error_code ec;
    fs::create_directories(into, ec);
    if (ec) return fail(why, "the folder cannot be made");
    std::array<char, 512> h{};
    std::int64_t total = 0;
    int files = 0, zeros = 0;
    std::vector<char> buf(1 << 16);
    while (in.read(h.data(), 512)) {
        if (std::all_of(h.begin(), h.end(), [](char c) { return c == 0; })) {
            // Two zero blocks in a row end the archive, and a single one is skipped. Running out
            // of data before such a pair is a failure, so a pack cut off between two entries is
            // noticed.
            if (++zeros == 2) return true;
            continue;
        }
        zeros = 0;
        std::int64_t sum = 0;
        // The tar format sums the header with the checksum's own eight bytes taken as spaces.
        for (int i = 0; i < 512; ++i)
            sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(h[std::size_t(i)]);
        if (octal(h.data() + 148, 8) != sum) return fail(why, "a header's checksum is wrong");
        // A name that fills all 100 bytes has no NUL behind it, so the search for its end is
        // bounded.
        std::string name(h.data(), strnlen(h.data(), 100));
        // The ustar form splits a long path: prefix "data/maps" and name "a.txt" become
        // "data/maps/a.txt". They are joined before safe_member(), so the check sees the whole
        // path.
        if (std::memcmp(h.data() + 257, "ustar", 5) == 0 && h[345] != '\0')
            name = std::string(h.data() + 345, strnlen(h.data() + 345, 155)) + "/" + name;
        const char type = h[156];
        const std::int64_t size = octal(h.data() + 124, 12);
        if (size < 0) return fail(why, "a size is wrong");
        const bool dir = type == '5';
        if (dir && !name.empty() && name.back() == '/') name.pop_back();
        if (!safe_member(name))
            return fail(why, "the path \"" + name + "\" would lie outside the pack's folder");
        if (!dir && type != '0' && type != '\0') return fail(why, "\"" + name + "\" is not a plain file");
        if (++files > 100000) return fail(why, "too many files");
        const fs::path out = into / fs::path(name);
        if (dir) {
            fs::create_directories(out, ec);
            if (ec) return fail(why, "a folder cannot be made");
            continue;
        }
        // The limit is tested before any byte of this entry is written. octal() holds each size to
        // MAX_PACK, so the sum cannot overflow.
        total += size;
        if (total > MAX_PACK) return fail(why, "too large");
        // A file may come without an entry for its folder, so the folder is made here.
        fs::create_directories(out.parent_path(), ec);
        // A folder and a file of one name, or a name given twice: the first stands.
        if (fs::exists(fs::symlink_status(out, ec))) return fail(why, "\"" + name + "\" stands twice");
        std::ofstream o(out, std::ios::binary);
        if (!o) return fail(why, "\"" + name + "\" cannot be written");
        std::int64_t left = size;
        while (left > 0) {
            const auto n = std::streamsize(std::min<std::int64_t>(left, std::int64_t(buf.size())));
            if (!in.read(buf.data(), n)) return fail(why, "the pack ends early");
            o.write(buf.data(), n);
            left -= n;
        }
        if (!o) return fail(why, "\"" + name + "\" cannot be written");
        // Contents are filled up to whole blocks of 512 bytes: 1300 % 512 is 276, so 236 bytes are
        // skipped. The outer % turns the 512 that a size of 1024 would give into 0.
        const auto pad = (512 - size % 512) % 512;
        in.ignore(pad);
    }
    return fail(why, "the pack ends early");
}

} // namespace

bool unpack(const fs::path& pack, const fs::path& into, std::string* why) {
    std::error_code ec;
    // Leftovers must go first, because unpack_into() refuses a file whose name is already there.
    fs::remove_all(into, ec);
    if (unpack_into(pack, into, why)) return true;
    fs::remove_all(into, ec);
    return false;
}

// The file ".from" inside the folder holds the digest of the pack it came from, and a match lets
// the folder be used as it is. The pack is not hashed here, so sha must already be known to be its
// digest.
fs::path mount_dir(const fs::path& pack, std::string_view sha) {
    const fs::path dir = unpacked_dir(pack);
    const fs::path mark = dir / ".from";
    std::string have;
    std::error_code ec;
    if (fs::is_directory(dir, ec) && read_text(mark, have, 128) && have == sha) return dir;
    const fs::path tmp = fs::path(dir.string() + ".tmp");
    // Unpacking happens under a temporary name, and the mark is written after the files. The
    // folder gets its final name by a rename, so an interrupted unpacking leaves no half-filled
    // folder under that name.
    if (!unpack(pack, tmp) || !put_text(tmp / ".from", sha)) {
        fs::remove_all(tmp, ec);
        return {};
    }
    // A folder cannot be renamed onto one that still has files in it, so the old one is removed
    // first.
    fs::remove_all(dir, ec);
    fs::rename(tmp, dir, ec);
    if (ec) {
        fs::remove_all(tmp, ec);
        return {};
    }
    return dir;
}

} // namespace zz::update
