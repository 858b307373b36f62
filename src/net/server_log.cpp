/*
 * Writes timed lines to standard output, unless quiet, and to a log file that stays open between
 * calls. line() adds the bytes of each line to size_ and calls reopen() once TURN_OVER is reached;
 * reopen() measures the file again, moves it aside and starts an empty one.
 */
#include "net/server_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zz {

namespace fs = std::filesystem;

namespace {

// The log holds what players wrote to each other: it is the owner's alone, an old one too.
std::FILE* owner_only(const fs::path& p, const char* mode) {
    // The mode 0600 given to open counts only when the file is created, so fchmod sets it on a
    // file that was already there.
    const int fd =
        ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (mode[0] == 'a' ? O_APPEND : O_TRUNC), 0600);
    if (fd < 0) return nullptr;
    ::fchmod(fd, 0600);
    std::FILE* f = ::fdopen(fd, mode);
    // fdopen takes over fd only when it succeeds; after a failure it is still ours to close.
    if (!f) ::close(fd);
    return f;
}

} // namespace

ServerLog::~ServerLog() {
    if (f_) std::fclose(f_);
}

void ServerLog::open(const fs::path& folder) {
    if (f_) std::fclose(f_);
    // reopen() closes f_ when it is set, so a pointer left here would be closed twice.
    f_ = nullptr;
    path_.clear();
    if (folder.empty()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    path_ = folder / name_;
    reopen();
}

void ServerLog::reopen() {
    if (f_) std::fclose(f_);
    f_ = owner_only(path_, "ab");
    if (!f_) return;
    std::error_code ec;
    const auto sz = fs::file_size(path_, ec);
    size_ = ec ? 0 : sz;
    if (size_ < TURN_OVER) return;
    std::fclose(f_);
    fs::path old = path_;
    old += ".1";
    fs::remove(old, ec);
    fs::rename(path_, old, ec);
    f_ = owner_only(path_, "wb");
    size_ = 0;
}

std::string ServerLog::one_line(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

std::string ServerLog::outside(std::string_view text) {
    std::string out = one_line(text);
    for (auto& c : out)
        if (c == '.' || c == ':' || c == '@' || c == '/' || c == '"' || c == '%') c = '_';
    return out;
}

void ServerLog::line(std::string_view kind, std::string_view text) {
    const std::time_t t = now ? now() : std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    std::string l = std::string(when) + " " + std::string(kind) + " " + one_line(text);
    if (!quiet_) {
        std::fwrite(l.data(), 1, l.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (!f_) return;
    l += '\n';
    std::fwrite(l.data(), 1, l.size(), f_);
    std::fflush(f_);
    size_ += l.size();
    // Checked after the write, so no line is split between two files.
    if (size_ >= TURN_OVER) reopen();
}

} // namespace zz
