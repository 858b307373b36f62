#include "app/server.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>

#include "app/user_args.h"
#include "core/data_dir.h"
#include "core/defs.h"
#include "net/server.h"

namespace zz {

namespace {

int g_signal_pipe[2] = {-1, -1};

void on_stop_signal(int sig) {
    const char c = static_cast<char>(sig);
    [[maybe_unused]] const auto n = ::write(g_signal_pipe[1], &c, 1);
}

// The stock soft limit of 1,024 open files would cap the server near a thousand connections.
void raise_open_files() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

} // namespace

int run_server(int argc, char** argv) {
    // Qt's glib loop does work per connection on every write: the server runs on Qt's own.
    ::setenv("QT_NO_GLIB", "1", 1);
    raise_open_files();
    const UserArgs args = UserArgs::from_main(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zizuze");
    QCoreApplication::setApplicationVersion(
        QString::fromUtf8(Defs::VERSION.data(), int(Defs::VERSION.size())));
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    Server server(DataDir::find(DataDir::program_dir()), user.toStdString());
    const int code = server.start(args.all());
    if (code >= 0) return code;

    // A stop from outside (the service manager's SIGTERM, Ctrl-C, a hang-up) is an orderly
    // shutdown: everyone is told, and the world is saved before the process ends.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_pipe) == 0) {
        auto* note = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, &app);
        QObject::connect(note, &QSocketNotifier::activated, &app, [&server] {
            char c = 0;
            if (::read(g_signal_pipe[0], &c, 1) != 1) return;
            const char* name = c == SIGTERM ? "SIGTERM" : c == SIGINT ? "SIGINT" : "SIGHUP";
            server.log("STOP", std::string("stopping on ") + name);
            server.shutdown(std::string("signal ") + name);
        });
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(s, &sa, nullptr);
    }
    ::signal(SIGPIPE, SIG_IGN);
    // The loop keeps the frame's pace. Qt's own loop would wake, and poll every socket of a
    // thousand players, each time any one of them sends anything, though all that comes in waits
    // for the next frame to be read. Here everything ready is taken in at once, the frame timer
    // fires when due, what the frame wrote is sent straight after it, and the thread sleeps until
    // the next frame.
    while (!server.stopped()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Sockets closed during the frame are deleted here: no loop of Qt's runs to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (const int wait = server.frame_due_ms(); wait > 0 && !server.stopped())
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    return 0;
}

} // namespace zz
