#pragma once
// The formats the start-up loader and the updater share: the signed sheet "latest.json", the
// manifest inside it, version codes, pack names, the install state "state.json" and the pack
// itself (a tar of the game's data folders, unpacked once beside it). No Qt.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/var.h"

namespace zz {

// What the start-up loader did, kept for the whole run and read by the updater.
struct BootRecord {
    std::string installed; // the version the game was packaged with
    std::string mounted;   // the version of the pack in use at this start, or ""
    std::string note;      // why a kept update was not used, or ""
    std::string was;       // the version the note speaks of
    std::string key;       // the trusted public key's text, or ""
    // The folder the game reads its data folders from: the pack's when one is mounted, else
    // the packaged one.
    std::filesystem::path root;
};

} // namespace zz

namespace zz::update {

inline constexpr std::string_view GAME_ID = "st-corvellan-castle";
inline constexpr std::size_t MAX_SHEET = 65536;
inline constexpr std::int64_t MAX_PACK = 400LL * 1024 * 1024;
// The public key the game trusts, under the packaged data folder.
inline constexpr std::string_view KEY = "data/update_key.txt";
// The updates folder, under the per-user data folder.
inline constexpr std::string_view DIR = "updates";
// Shortest RSA key whose signatures are taken.
inline constexpr int MIN_RSA_BITS = 2048;

// The version the game was packaged with.
std::string installed_version();
// The executable's own build identity: a pack holds data only and serves just the executable it
// was made for.
std::string engine_version();
// "android" on Android, "windows" on every other system.
std::string platform();

// "1.9.2" → 10902; anything that is not three parts of one or two digits → 0.
std::int64_t code_of(std::string_view version);
// The JSON reading of text (parsed with limits), or null.
Var parse(std::string_view text);
// A whole number read from any value: reals cut toward zero, everything else 0.
std::int64_t num(const Var& v);
bool is_b64(std::string_view text);
// Standard base64 decoded; empty when it does not decode.
std::string b64_decode(std::string_view text);
// Whether sig is a good signature over data by the PEM public key: RSA of at least
// MIN_RSA_BITS over the SHA-256 digest, or Ed25519 over the data itself.
bool signed_by(std::string_view data, std::string_view sig, std::string_view key_pem);
bool good_name(std::string_view name);
// SHA-256 of a whole file in lower-case hexadecimal; empty when it cannot be read.
std::string sha256_file(const std::filesystem::path& file);

struct Sheet {
    bool ok = false;
    std::string note = "broken"; // "" when ok, "badsig" or "broken"
    Var manifest = Var::object();
};
Sheet read_sheet_text(std::string_view text, std::string_view key_pem);
Sheet read_sheet_file(const std::filesystem::path& file, std::string_view key_pem);

// The platform's entry of a manifest's packs when it is an object, else null.
Var pack_entry(const Var& manifest, std::string_view plat);

// The install state: an empty object when missing, too long or not an object.
Var read_state(const std::filesystem::path& dir);
// Written whole through a temporary file; true when "state.json" then holds exactly the text.
bool write_state(const std::filesystem::path& dir, const Var& state);
// True when the file reads back exactly the text.
bool put_text(const std::filesystem::path& file, std::string_view text);
bool read_text(const std::filesystem::path& file, std::string& out, std::size_t max);
// Whether the state's bad list holds code.
bool in_bad(const Var& state, std::int64_t code);

// The folder a pack is unpacked into, beside it.
std::filesystem::path unpacked_dir(const std::filesystem::path& pack);
// Whether the pack file still has the size and modification time it had when its digest was
// last found to be sha256 (so a start need not hash it again).
bool stamp_holds(const std::filesystem::path& pack, std::string_view sha256);
// Notes that the pack, as it is now, has the digest sha256.
void write_stamp(const std::filesystem::path& pack, std::string_view sha256);
// The size and digest check of a pack against its entry, using the stamp when it holds.
bool pack_whole(const std::filesystem::path& pack, std::int64_t size, std::string_view sha256);

// Unpacks a tar pack into `into` (made afresh). Refuses, leaving nothing behind, any entry that
// is not a plain file or folder, any path that is absolute or holds "..", and more than the
// limits. *why says what was refused.
bool unpack(const std::filesystem::path& pack, const std::filesystem::path& into, std::string* why = nullptr);
// The pack's unpacked folder, made when missing or not from this very pack; empty on failure.
std::filesystem::path mount_dir(const std::filesystem::path& pack, std::string_view sha256);

} // namespace zz::update
