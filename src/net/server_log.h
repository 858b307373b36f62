#pragma once
// The world server's log: lines of UTC date and time, a kind in capitals and a text, printed and
// appended to "world.log", which is turned over to "world.log.1" at 50 MiB. No Qt.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zz {

class ServerLog {
public:
    static constexpr std::uint64_t TURN_OVER = 50ull * 1024 * 1024;

    ServerLog() = default;
    explicit ServerLog(std::string file_name) : name_(std::move(file_name)) {}
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Lines go to the file of this folder too; an empty folder, or one that cannot be written,
    // leaves them printed only.
    void open(const std::filesystem::path& folder);
    void set_quiet(bool q) { quiet_ = q; }
    void line(std::string_view kind, std::string_view text);
    std::uint64_t size() const { return size_; }
    const std::filesystem::path& file() const { return path_; }

    // The clock of the lines' times (Unix seconds); the system's when unset.
    std::function<std::time_t()> now;

    // Text from outside made fit for one log line: control characters (line feeds among them)
    // become blanks, and full stops, colons, at signs, slashes, double quote marks and per cent
    // signs underscores, so that no one can write a line of their own into the log.
    static std::string outside(std::string_view text);
    // Control characters of any text become blanks.
    static std::string one_line(std::string_view text);

private:
    void reopen();

    std::filesystem::path path_;
    std::FILE* f_ = nullptr;
    std::uint64_t size_ = 0;
    bool quiet_ = false;
    std::string name_ = "world.log";
};

} // namespace zz
