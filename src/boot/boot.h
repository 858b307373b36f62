#pragma once
// Boot: runs at the very start of the game, before any screen and before the rules, map and
// sounds are read. It decides whether an update pack kept in the updates folder is to be used,
// counts the try in the install state before using it, and then has the game read its data from
// the pack's unpacked folder in place of the packaged one. A pack that is damaged, badly signed
// or failed to start three times is put aside, with one fall-back to the previous pack. What it
// did is kept as the boot record, which the updater turns into a notice.
#include <cstdint>
#include <filesystem>
#include <string>

#include "net/update_sheet.h"

namespace zz {

struct BootDecision {
    std::string mount; // path of the pack to use, or ""
    std::string version;
    std::int64_t code = 0;
    std::string note;
    bool clean = false; // a "latest.json" is there and is not to be used: put it aside
    bool bad = false;   // failed to start MAX_TRIES times: its code joins the bad list
    std::string file;
    std::string sha256;
    std::string was; // set by settle
};

class Boot {
public:
    static constexpr int MAX_TRIES = 3;

    // The start-up steps. skip: the user argument `installed` was given. The record is kept
    // as the process's own (record()).
    static const BootRecord& start(const std::filesystem::path& packaged, const std::filesystem::path& dir,
                                   bool skip);
    static const BootRecord& record();
    // Whether start() has run in this process.
    static bool started();

    static BootDecision settle(const std::filesystem::path& dir, const std::string& installed,
                               const std::string& engine, const std::string& key, const std::string& plat);
    static BootDecision decide(const std::filesystem::path& dir, const std::string& installed,
                               const std::string& engine, const std::string& key, const std::string& plat);
    static void promote(const std::filesystem::path& dir);
    static void forget_previous(const std::filesystem::path& dir);
    static void put_aside(const std::filesystem::path& dir, const BootDecision& d);
    static bool in_fall_back(const std::string& note);

    static std::string installed_version() { return update::installed_version(); }
    static std::string engine_version() { return update::engine_version(); }
    static std::string platform() { return update::platform(); }
};

} // namespace zz
