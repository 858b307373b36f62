/*
 * Keeps one address, account name and log-in token in a single encrypted file bound to the device
 * id. save() seals the token under the keyring's key if there is one, puts it among the other
 * values as text, and seals that text under a key scrypt derives from the device's pass phrase.
 * load() takes the same steps backwards and gives an empty entry when the outer layer cannot be
 * opened. The other queries and forget_token start from load(), so each of them costs a full
 * scrypt run.
 */
#include "net/online_saved.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QSysInfo>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "core/log.h"

namespace zz {

namespace {

using Bytes = std::vector<unsigned char>;

// The pieces of the device's pass phrase: they never change, or every saved log-in is lost.
constexpr std::string_view TITLE = "St Corvellan's Zizuze";
constexpr std::string_view TAG = "hearth";
constexpr char SEP = '\x1f';
// The file in order: these five bytes, one byte of scrypt work, the salt, the nonce, the cipher
// text and the tag. load() finds each part by these sizes, so changing one makes existing files
// unreadable.
constexpr std::string_view MAGIC = "ZZOL1";
constexpr std::size_t SALT = 16, NONCE = 12, GCM_TAG = 16;
// The mark before a stored token tells load() whether the keyring's key is needed to read it.
constexpr std::string_view KEYRING_MARK = "k:", PHRASE_MARK = "p:";

std::string hex(const unsigned char* p, std::size_t n) {
    static constexpr char D[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(D[p[i] >> 4]);
        s.push_back(D[p[i] & 15]);
    }
    return s;
}

// Reads what hex() writes, lower case only. An odd length or any other character gives nothing,
// while an empty string gives an empty list.
std::optional<Bytes> unhex(std::string_view s) {
    if (s.size() % 2) return std::nullopt;
    Bytes out;
    out.reserve(s.size() / 2);
    const auto v = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int a = v(s[i]), b = v(s[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        out.push_back(static_cast<unsigned char>(a * 16 + b));
    }
    return out;
}

// AES-256-GCM: nonce, then the cipher text, then the tag.
std::optional<Bytes> seal(const Bytes& key, std::string_view plain) {
    // One buffer holds all three parts: a text of 10 bytes makes 12 + 10 + 16 = 38.
    Bytes out(NONCE + plain.size() + GCM_TAG);
    // The nonce is drawn anew on every call because GCM breaks down when one repeats under the
    // same key, and the keyring's key is used again at each save.
    if (key.size() != 32 || RAND_bytes(out.data(), NONCE) != 1) return std::nullopt;
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int n = 0, m = 0;
    // The chain stops at the first failing step, so the context is freed in one place; freeing a
    // null one is allowed.
    const bool ok =
        c && EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key.data(), out.data()) == 1 &&
        EVP_EncryptUpdate(c, out.data() + NONCE, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(c, out.data() + NONCE + n, &m) == 1 &&
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, GCM_TAG, out.data() + NONCE + plain.size()) == 1;
    EVP_CIPHER_CTX_free(c);
    if (!ok) return std::nullopt;
    return out;
}

// A wrong key or a changed byte makes the final step fail on the tag, and the text decrypted up to
// then is thrown away.
std::optional<std::string> open_sealed(const Bytes& key, const unsigned char* p, std::size_t len) {
    if (key.size() != 32 || len < NONCE + GCM_TAG) return std::nullopt;
    // Cannot wrap below zero, since the length was checked just above.
    const std::size_t body = len - NONCE - GCM_TAG;
    std::string out(body, '\0');
    Bytes tag(p + NONCE + body, p + len);
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int n = 0, m = 0;
    const bool ok = c && EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key.data(), p) == 1 &&
                    EVP_DecryptUpdate(c, reinterpret_cast<unsigned char*>(out.data()), &n, p + NONCE,
                                      static_cast<int>(body)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, GCM_TAG, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char*>(out.data()) + n, &m) == 1;
    EVP_CIPHER_CTX_free(c);
    if (!ok) return std::nullopt;
    return out;
}

// `work` is the power of two of scrypt's cost: 15 means 32768 rounds and about 32 MiB. load()
// passes a byte read from the file, so the range is checked before the shift.
std::optional<Bytes> scrypt_key(const std::string& phrase, const unsigned char* salt, int work) {
    if (work < 8 || work > 20) return std::nullopt;
    Bytes key(32);
    if (EVP_PBE_scrypt(phrase.data(), phrase.size(), salt, SALT, std::uint64_t(1) << work, 8, 1,
                       256u * 1024u * 1024u, key.data(), key.size()) != 1)
        return std::nullopt;
    return key;
}

// Values of the one section, with the line breaks and backslashes that would end a line escaped.
std::string escape(const std::string& s) {
    // With line breaks escaped, each value stays on its own line for load(). The backslash is
    // doubled so that a real one followed by "n" does not come back as a line break.
    std::string o;
    for (char c : s) {
        if (c == '\\')
            o += "\\\\";
        else if (c == '\n')
            o += "\\n";
        else if (c == '\r')
            o += "\\r";
        else
            o += c;
    }
    return o;
}
std::string unescape(const std::string& s) {
    std::string o;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            // A character other than n or r stands for itself, which turns a doubled backslash
            // back into one. A lone backslash at the very end is kept.
            o += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            o += s[i];
        }
    }
    return o;
}

} // namespace

std::optional<std::string> SecretToolKeyring::key() {
    // One attempt per object, failure included: later calls return what is in key_ without running
    // the tool or waiting for it again.
    if (tried_) return key_;
    tried_ = true;
    // Lookup and store must use the same attributes, or a stored key would not be found again.
    const QStringList attrs{"application", "zizuze", "secret", "online-login-key"};
    QProcess look;
    look.start("secret-tool", QStringList{"lookup"} + attrs);
    if (look.waitForStarted(WAIT_MS) && look.waitForFinished(WAIT_MS) &&
        look.exitStatus() == QProcess::NormalExit && look.exitCode() == 0) {
        const std::string got = look.readAllStandardOutput().trimmed().toStdString();
        // Only 64 hex digits, 32 bytes, are accepted as a key.
        if (auto raw = unhex(got); raw && raw->size() == 32) {
            key_ = std::string(raw->begin(), raw->end());
            return key_;
        }
    }
    // A lookup that ran out of time is killed and waited for. The kill shows as an abnormal exit
    // in the next test, so it counts as no keyring.
    if (look.state() != QProcess::NotRunning) look.kill(), look.waitForFinished(WAIT_MS);
    // Not there, or there but unable to reach a keyring (no session bus): no keyring. An empty
    // answer without complaint means the keyring holds no key of ours yet.
    if (look.error() == QProcess::FailedToStart || look.exitStatus() != QProcess::NormalExit ||
        !look.readAllStandardError().trimmed().isEmpty())
        return std::nullopt;
    // The tool runs but holds no key of ours yet: make one and store it.
    std::array<unsigned char, 32> fresh{};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) return std::nullopt;
    QProcess store;
    store.start("secret-tool", QStringList{"store", "--label=St Corvellan's Zizuze online log-in"} + attrs);
    if (!store.waitForStarted(WAIT_MS)) return std::nullopt;
    // The key goes through standard input, not the arguments, where other processes could read it
    // in the process list.
    store.write(QByteArray::fromStdString(hex(fresh.data(), fresh.size())));
    // The end of input tells the tool that the secret is complete.
    store.closeWriteChannel();
    if (!store.waitForFinished(WAIT_MS) || store.exitStatus() != QProcess::NormalExit ||
        store.exitCode() != 0) {
        if (store.state() != QProcess::NotRunning) store.kill(), store.waitForFinished(WAIT_MS);
        return std::nullopt;
    }
    // Set only once the store has succeeded. Otherwise tokens would be sealed under a key that is
    // gone at the next start.
    key_ = std::string(fresh.begin(), fresh.end());
    return key_;
}

std::shared_ptr<SavedLogin> SavedLogin::for_this_device(const std::filesystem::path& dir) {
    return std::make_shared<SavedLogin>(dir, QSysInfo::machineUniqueId().toStdString(),
                                        std::make_shared<SecretToolKeyring>());
}

SavedLogin::SavedLogin(std::filesystem::path dir, std::string device_id, std::shared_ptr<Keyring> keyring,
                       int work)
    : dir_(std::move(dir)), phrase_(pass_phrase(device_id)), keyring_(std::move(keyring)), work_(work) {}

// The same id must give the same phrase at every start, as nothing of it is stored. The separators
// keep the three parts apart, and the result is the SHA-256 digest as 64 hex digits.
std::string SavedLogin::pass_phrase(const std::string& device_id) {
    std::string text(TITLE);
    text += SEP;
    text += TAG;
    text += SEP;
    text += device_id;
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d);
    return hex(d, sizeof d);
}

// A missing, short, foreign or damaged file gives an empty entry, with no error told to the
// caller.
SavedEntry SavedLogin::load() const {
    std::ifstream f(path(), std::ios::binary);
    if (!f) return {};
    const std::string raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t head = MAGIC.size() + 1 + SALT;
    // The head is 5 + 1 + 16 = 22 bytes, so anything shorter than 22 + 12 + 16 = 50 cannot hold
    // even an empty text.
    if (raw.size() < head + NONCE + GCM_TAG || raw.compare(0, MAGIC.size(), MAGIC) != 0) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data()) + MAGIC.size();
    // p[0] is the work and p + 1 the salt. Taking the work from the file lets one saved with
    // another setting still open.
    const auto key = scrypt_key(phrase_, p + 1, p[0]);
    if (!key) return {};
    const auto plain = open_sealed(*key, p + 1 + SALT, raw.size() - head);
    if (!plain) return {};
    SavedEntry e;
    std::istringstream in(*plain);
    std::string line;
    bool in_online = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            // Lines count only inside this section; any other heading switches reading off again.
            in_online = line == "[online]";
            continue;
        }
        const auto eq = line.find('=');
        if (!in_online || eq == std::string::npos) continue;
        // Split at the first '=', so a value may hold more of them: "name=a=b" gives "a=b".
        const std::string k = line.substr(0, eq), v = unescape(line.substr(eq + 1));
        if (k == "address") e.address = v;
        if (k == "name") e.name = v;
        if (k == "token") {
            if (v.starts_with(KEYRING_MARK)) {
                // A token under the keyring's key: without that key it cannot be read back.
                const auto k2 = keyring_ ? keyring_->key() : std::nullopt;
                // When the keyring does not answer, the token stays empty but the address and name
                // are still loaded.
                const auto sealed = unhex(std::string_view(v).substr(KEYRING_MARK.size()));
                if (k2 && sealed) {
                    const Bytes kb(k2->begin(), k2->end());
                    e.token = open_sealed(kb, sealed->data(), sealed->size()).value_or("");
                }
            } else if (v.starts_with(PHRASE_MARK)) {
                e.token = v.substr(PHRASE_MARK.size());
            }
        }
    }
    return e;
}

// On false the previous file is still in place, because the rename comes last.
bool SavedLogin::save(const SavedEntry& e) const {
    std::string tok;
    // With no token to keep, the keyring is not asked and no tool is started.
    if (!e.token.empty()) {
        const auto k = keyring_ ? keyring_->key() : std::nullopt;
        std::optional<Bytes> sealed;
        if (k) sealed = seal(Bytes(k->begin(), k->end()), e.token);
        // A failed seal is treated like a missing keyring: the token is then covered by the outer
        // layer alone.
        if (sealed) {
            tok = std::string(KEYRING_MARK) + hex(sealed->data(), sealed->size());
        } else {
            log_line("WARN", "online: no system keyring answered; the log-in token is kept under this "
                             "device's pass phrase only");
            tok = std::string(PHRASE_MARK) + e.token;
        }
    }
    const std::string plain = "[online]\naddress=" + escape(e.address) + "\nname=" + escape(e.name) +
                              "\ntoken=" + escape(tok) + "\n";
    unsigned char salt[SALT];
    // A new salt at each save gives a new outer key each time, even for the same phrase.
    if (RAND_bytes(salt, SALT) != 1) return false;
    const auto key = scrypt_key(phrase_, salt, work_);
    if (!key) return false;
    const auto sealed = seal(*key, plain);
    if (!sealed) return false;
    std::string out(MAGIC);
    // Fits one byte, since scrypt_key has already refused anything outside 8 to 20.
    out.push_back(static_cast<char>(work_));
    out.append(reinterpret_cast<const char*>(salt), SALT);
    out.append(reinterpret_cast<const char*>(sealed->data()), sealed->size());

    // Written whole to a file only its owner may read, then renamed over the old one.
    std::error_code ec;
    // The error is not looked at here: without the directory, the open below fails and save()
    // returns false.
    std::filesystem::create_directories(dir_, ec);
    // In the same directory as the target, because a rename replaces a file in one step only
    // within one file system.
    const auto tmp = dir_ / (std::string(FILE_NAME) + ".tmp");
    // The mode given here applies only to a newly created file; the fchmod after it also covers a
    // temporary one left by an earlier run.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    std::size_t done = 0;
    // write may take fewer bytes than it was offered, so it is repeated from where it stopped.
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Flushed to disk before the rename, or a crash could leave the final name on a file whose
    // contents never arrived.
    const bool wrote = done == out.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!wrote) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, path(), ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    ::chmod(path().c_str(), 0600);
    return true;
}

std::string SavedLogin::token_for(const std::string& address) const {
    const SavedEntry e = load();
    // The addresses must match letter for letter, so a token saved for one world is not handed to
    // another.
    return !e.address.empty() && e.address == address ? e.token : std::string();
}

void SavedLogin::forget_token(const std::string& address, const std::string& name) const {
    SavedEntry e = load();
    // The arguments only fill gaps: a stored address or name is kept, and after a failed load
    // these two make up the new entry.
    if (e.address.empty()) e.address = address;
    if (e.name.empty()) e.name = name;
    e.token.clear();
    save(e);
}

Var SavedLogin::saved() const {
    const SavedEntry e = load();
    // Tells whether there is a token, not the token itself. A token whose keyring does not answer
    // reads as none.
    return Var{{"address", e.address}, {"name", e.name}, {"has_token", !e.token.empty()}};
}

} // namespace zz
