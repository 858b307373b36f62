#pragma once
// The saved log-in of one world on this device: the world's address, the account's log-in name
// and the log-in token, in "online.cfg" in the per-user data folder. The file is written for its
// owner alone and enciphered whole under a pass phrase built from the device's identity; the token
// inside is enciphered once more under a key kept in the system's keyring when there is one.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/var.h"

namespace zz {

// A secret kept by the system for this program; none when the system keeps no secrets for us.
class Keyring {
public:
    virtual ~Keyring() = default;
    // 32 bytes of key, made and stored on first use; none when no keyring answers.
    virtual std::optional<std::string> key() = 0;
};

// The desktop keyring through libsecret's command-line tool `secret-tool`.
class SecretToolKeyring : public Keyring {
public:
    static constexpr int WAIT_MS = 3000;
    std::optional<std::string> key() override;

private:
    bool tried_ = false;
    std::optional<std::string> key_;
};

struct SavedEntry {
    std::string address, name, token;
};

class SavedLogin {
public:
    static constexpr const char* FILE_NAME = "online.cfg";

    // The work of deriving the file's key from the pass phrase, as a power of two (kept in the
    // file, so any file reads back).
    static constexpr int WORK = 14;

    // keyring may be null: the token is then kept under the pass phrase alone.
    SavedLogin(std::filesystem::path dir, std::string device_id, std::shared_ptr<Keyring> keyring,
               int work = WORK);

    // The saved log-in of this device's per-user data folder, with the desktop keyring.
    static std::shared_ptr<SavedLogin> for_this_device(const std::filesystem::path& dir);

    // What the file holds; empty when it is missing, damaged or from another device.
    SavedEntry load() const;
    // Replaces the file with these three; false when it could not be written.
    bool save(const SavedEntry& e) const;
    // The token saved for exactly this address, or "".
    std::string token_for(const std::string& address) const;
    // Empties the saved token, keeping the saved address and name (these when none is saved).
    void forget_token(const std::string& address, const std::string& name) const;
    // {"address", "name", "has_token"}: the token itself never leaves.
    Var saved() const;

    std::filesystem::path path() const { return dir_ / FILE_NAME; }
    // The device's pass phrase: the SHA-256, in hexadecimal, of the title, a tag and the device id.
    static std::string pass_phrase(const std::string& device_id);

private:
    std::filesystem::path dir_;
    std::string phrase_;
    std::shared_ptr<Keyring> keyring_;
    int work_;
};

} // namespace zz
