// zizuze-admin: the keeper's tool for a running world server. It sends one command to the
// administration port on this machine and prints the answer.
//
//   zizuze-admin --cfg=world.cfg | --port=8091 COMMAND [ARGUMENTS]
//
// The secret is the settings file's [secrets] internal, or the environment's ZIZUZE_ADMIN_SECRET;
// it is never taken from the command line, where every user of the machine could read it.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/var.h"
#include "net/server_settings.h"

namespace {

constexpr const char* USAGE = R"(usage: zizuze-admin --cfg=FILE | --port=N [--timeout=S] COMMAND [ARGUMENTS]
commands:
  status | save | shutdown | world | humans | idle_check
  announce TEXT...          news for every player
  kick LORD | retire LORD | silence LORD | unsilence LORD
  set KEY VALUE             a world setting (VALUE read as JSON when it is, else as text)
  test_letter LORD [KIND] | test_men LORD [N]   (a server run with --test_hooks)
the port: [net] admin_port of --cfg, or --port
the secret: [secrets] internal of --cfg, else the environment's ZIZUZE_ADMIN_SECRET
)";

int usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

zz::Var value_of(const std::string& text) {
    const zz::Var v = zz::Var::parse(text, nullptr, false);
    return v.is_discarded() ? zz::Var(text) : v;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zz::ServerSettings cfg;
    double timeout_s = 10.0;
    std::vector<std::string> words;
    std::string port_arg, timeout_arg;
    bool have_cfg = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--cfg=", 0) == 0) {
            have_cfg = true;
            const std::string why = zz::read_settings_file(a.substr(6), cfg);
            if (!why.empty()) {
                std::fprintf(stderr, "zizuze-admin: the settings file: %s\n", why.c_str());
                return 2;
            }
        } else if (a.rfind("--port=", 0) == 0) {
            port_arg = a.substr(7);
        } else if (a.rfind("--timeout=", 0) == 0) {
            timeout_arg = a.substr(10);
        } else if (a == "--help" || a == "-h") {
            return usage();
        } else {
            words.push_back(a);
        }
    }
    // The numbers of the command line, each checked against its range.
    for (const auto& [key, text, lo, hi] :
         {std::tuple{"port", &port_arg, 1.0, 65535.0}, std::tuple{"timeout", &timeout_arg, 0.1, 600.0}}) {
        if (text->empty()) continue;
        double v = 0.0;
        if (const std::string why = zz::read_number(key, *text, lo, hi, std::string_view(key) == "port", v);
            !why.empty()) {
            std::fprintf(stderr, "zizuze-admin: --%s\n", why.c_str());
            return 2;
        }
        if (std::string_view(key) == "port")
            cfg.admin_port = static_cast<long long>(v);
        else
            timeout_s = v;
    }
    // The port is the settings file's, or the one given: no guess at one.
    if (port_arg.empty() && !have_cfg) {
        std::fprintf(stderr,
                     "zizuze-admin: which port? give --cfg=FILE (its [net] admin_port) or --port=N\n");
        return 2;
    }
    if (cfg.internal.empty())
        if (const char* env = std::getenv("ZIZUZE_ADMIN_SECRET")) cfg.internal = env;
    if (words.empty()) return usage();

    const std::string& cmd = words[0];
    zz::Var req{{"secret", cfg.internal}, {"cmd", cmd}};
    const auto need = [&](std::size_t n) { return words.size() >= n + 1; };
    if (cmd == "announce") {
        if (!need(1)) return usage();
        std::string text;
        for (std::size_t i = 1; i < words.size(); ++i)
            text += (i > 1 ? " " : "") + words[i];
        req["text"] = text;
    } else if (cmd == "kick" || cmd == "retire" || cmd == "silence" || cmd == "unsilence" ||
               cmd == "test_letter" || cmd == "test_men") {
        if (!need(1)) return usage();
        req["human"] = words[1];
        if (cmd == "test_letter" && need(2)) req["kind"] = words[2];
        if (cmd == "test_men" && need(2)) req["n"] = value_of(words[2]);
    } else if (cmd == "set") {
        if (!need(2)) return usage();
        req["key"] = words[1];
        req["value"] = value_of(words[2]);
    }

    QTcpSocket s;
    const int wait_ms = int(timeout_s * 1000);
    s.connectToHost(QHostAddress::LocalHost, quint16(cfg.admin_port));
    if (!s.waitForConnected(wait_ms)) {
        std::fprintf(stderr, "zizuze-admin: no world server answers on 127.0.0.1:%lld\n", cfg.admin_port);
        return 3;
    }
    const std::string line = req.dump() + "\n";
    s.write(line.data(), qint64(line.size()));
    QByteArray got;
    while (!got.contains('\n') && (s.state() == QAbstractSocket::ConnectedState || s.bytesAvailable() > 0)) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(wait_ms)) break;
        got += s.readAll();
    }
    got += s.readAll();
    const zz::Var ans = zz::Var::parse(got.left(got.indexOf('\n')).toStdString(), nullptr, false);
    if (ans.is_discarded() || !ans.is_object()) {
        std::fprintf(stderr, "zizuze-admin: the server gave no answer\n");
        return 3;
    }
    std::printf("%s\n", ans.dump(2, ' ', false, zz::Var::error_handler_t::replace).c_str());
    return ans.value("ok", false) == true ? 0 : 1;
}
