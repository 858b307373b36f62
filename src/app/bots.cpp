#include "app/bots.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "app/user_args.h"
#include "core/data_dir.h"
#include "core/rng.h"
#include "core/var.h"
#include "core/world_map.h"
#include "net/bot.h"

namespace zz {

namespace {

double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto at = std::size_t(std::min<double>(double(v.size() - 1), p * double(v.size() - 1) + 0.5));
    return v[at];
}

// The forwarded address of bot i when the players stand behind one front end: one address each.
std::string spread_address(const std::string& base, int i) {
    const char* sep = base.find('?') == std::string::npos ? "?" : "&";
    return base + sep + "kvl_ip=10." + std::to_string((i >> 16) & 255) + "." +
           std::to_string((i >> 8) & 255) + "." + std::to_string(i & 255);
}

} // namespace

Var bots_report(const std::vector<std::unique_ptr<Bot>>& bots, double seconds) {
    std::vector<double> lags, logins, delays;
    double gap_max = 0.0;
    long long sessions = 0;
    long long sent = 0, ok = 0, bad = 0, views = 0, news = 0, bytes = 0, playing = 0, dropped = 0,
              turned_away = 0, auth_again = 0;
    Var errs = Var::object(), drops = Var::object(), deeds = Var::object(), states = Var::object();
    for (const auto& b : bots) {
        lags.insert(lags.end(), b->lags.begin(), b->lags.end());
        delays.insert(delays.end(), b->view_delays.begin(), b->view_delays.end());
        gap_max = std::max(gap_max, b->view_gap_max);
        sessions += b->sessions;
        if (b->login_ms >= 0) logins.push_back(double(b->login_ms));
        sent += b->sent;
        ok += b->res_ok;
        bad += b->res_bad;
        views += b->views;
        news += b->news;
        bytes += b->bytes_in();
        playing += b->state == "play";
        states[b->state] = states.value(b->state, 0) + 1;
        turned_away += b->turned_away;
        auth_again += b->auth_again;
        if (b->dropped) {
            ++dropped;
            drops[b->drop_why] = drops.value(b->drop_why, 0) + 1;
        }
        for (const auto& [k, n] : b->res_errs)
            errs[k] = errs.value(k, 0LL) + n;
        for (const auto& [k, n] : b->by_deed) {
            Var& d = deeds[k];
            if (d.is_null()) d = Var::array({0, 0});
            d[0] = d[0].get<long long>() + n[0];
            d[1] = d[1].get<long long>() + n[1];
        }
    }
    const double n = double(std::max<std::size_t>(1, bots.size()));
    return Var{{"bots", bots.size()},
               {"seconds", seconds},
               {"states", states},
               {"playing", playing},
               {"dropped", dropped},
               {"drop_why", drops},
               {"turned_away", turned_away},
               {"auth_again", auth_again},
               {"sent", sent},
               {"res_ok", ok},
               {"res_bad", bad},
               {"res_errs", errs},
               {"by_deed", deeds},
               {"answered", lags.size()},
               {"lag_p50_ms", pct(lags, 0.50)},
               {"lag_p99_ms", pct(lags, 0.99)},
               {"lag_max_ms", lags.empty() ? 0.0 : *std::max_element(lags.begin(), lags.end())},
               {"view_delay_p50_ms", pct(delays, 0.50)},
               {"view_delay_p99_ms", pct(delays, 0.99)},
               {"view_gap_max_ms", gap_max},
               {"sessions", sessions},
               {"login_p50_ms", pct(logins, 0.50)},
               {"login_p99_ms", pct(logins, 0.99)},
               {"views", views},
               {"news", news},
               {"bytes_in_per_bot", double(bytes) / n},
               {"bytes_in_per_bot_s", seconds > 0 ? double(bytes) / n / seconds : 0.0}};
}

int run_bots(int argc, char** argv) {
    ::setenv("QT_NO_GLIB", "1", 1);
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
    const UserArgs args = UserArgs::from_main(argc, argv);
    QCoreApplication app(argc, argv);
    const int n = std::clamp(std::atoi(args.get("bots", "1").c_str()), 1, 100000);
    const std::string address = args.get("online", "ws://127.0.0.1:8090/");
    const std::string tag = args.get("tag", "t");
    const double duration = std::atof(args.get("duration", "0").c_str());
    const double per_second = std::max(1.0, std::atof(args.get("start_rate", "100").c_str()));
    const bool spread = args.has("spread");
    const std::string report = args.get("report");
    // The index of the first bot, so that several drivers against one world make different lords.
    const int first = std::max(0, std::atoi(args.get("first", "0").c_str()));
    // Of the n bots at most this many are connected at once; the others come and go: a bot leaves
    // after a session of about `session` seconds (half to one and a half of it) and the bot that
    // has been away longest, or one not yet begun, comes in its place.
    const int connected = std::clamp(std::atoi(args.get("connected", std::to_string(n)).c_str()), 1, n);
    const double session = std::max(5.0, std::atof(args.get("session", "120").c_str()));

    WorldMap map;
    const auto regions = DataDir::find(DataDir::program_dir()) / "data" / "regions.json";
    if (!map._load_map(regions)) {
        std::fprintf(stderr, "bots: cannot read the map %s\n", regions.c_str());
        return 2;
    }
    std::vector<std::unique_ptr<Bot>> bots;
    for (int i = 0; i < n; ++i) {
        bots.push_back(std::make_unique<Bot>(map, std::uint64_t(first + i) * 2654435761u + 1));
        if (args.has("mix")) bots.back()->mix = args.get("mix");
        if (args.has("every")) bots.back()->every = std::max(0.05, std::atof(args.get("every").c_str()));
    }
    const auto t0 = std::chrono::steady_clock::now();
    const auto secs = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    int started = 0, joined = 0;
    long long left = 0;
    double next_line = 10.0;
    // When each bot's session ends (or ended), by index.
    std::vector<double> ends(std::size_t(n), 1e300);
    Rng session_rng(std::uint64_t(first) * 7919u + 17u);
    const auto session_end = [&](double now) {
        return connected < n ? now + session * session_rng.randf_range(0.5, 1.5) : 1e300;
    };
    const auto live = [&] {
        int k = 0;
        for (const auto& b : bots)
            k += b->state != "gone" && b->state != "new";
        return k;
    };
    bool ending = false;
    // After the duration the bots send nothing more and only read, until every deed sent has its
    // answer and every bot logging in has come to play (or a minute has passed), so that a slow
    // server's late answers are still counted.
    double drain_until = -1.0;
    const auto finish = [&] {
        Var rep = bots_report(bots, secs());
        std::printf("%s\n", rep.dump(1, ' ', false, Var::error_handler_t::replace).c_str());
        std::fflush(stdout);
        if (report.empty()) return;
        // The file holds every answer time and log-in time too, so that several drivers' figures
        // can be taken together.
        Var lags = Var::array(), logins = Var::array();
        for (const auto& b : bots) {
            for (double l : b->lags)
                lags.push_back(l);
            if (b->login_ms >= 0) logins.push_back(b->login_ms);
        }
        rep["lags_ms"] = std::move(lags);
        rep["logins_ms"] = std::move(logins);
        Var delays = Var::array();
        for (const auto& b : bots)
            for (double d : b->view_delays)
                delays.push_back(d);
        rep["view_delays_ms"] = std::move(delays);
        Var early = Var::array();
        for (const auto& b : bots)
            for (double d : b->view_delays_unpictured)
                early.push_back(d);
        rep["view_delays_unpictured_ms"] = std::move(early);
        std::ofstream(report) << rep.dump(-1, ' ', false, Var::error_handler_t::replace) << "\n";
    };
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const double now = secs();
        // Bots join at the start rate, so the server's accepting and the account service keep up.
        const int allowed = int(now * per_second) + 1;
        int on = live();
        // Joins not taken while the connections were full are not made up in a burst later.
        if (on >= connected) joined = std::max(joined, allowed - int(per_second));
        for (; joined < allowed && on < connected && drain_until < 0; ++joined, ++on) {
            if (started < n) {
                const int i = started++;
                const int k = first + i;
                bots[std::size_t(i)]->start(spread ? spread_address(address, k) : address, k, tag);
                ends[std::size_t(i)] = session_end(now);
                continue;
            }
            // The bot away longest comes back.
            std::size_t back = bots.size();
            for (std::size_t i = 0; i < bots.size(); ++i)
                if (bots[i]->state == "gone" && !bots[i]->dropped &&
                    (back == bots.size() || ends[i] < ends[back]))
                    back = i;
            if (back == bots.size()) break;
            const int k = first + int(back);
            bots[back]->restart(spread ? spread_address(address, k) : address);
            ends[back] = session_end(now);
        }
        // Bots whose session is over leave once their deeds are answered.
        for (std::size_t i = 0; i < bots.size() && drain_until < 0; ++i)
            if (bots[i]->state == "play" && now >= ends[i] && bots[i]->awaiting() == 0) {
                bots[i]->stop();
                ends[i] = now;
                ++left;
            }
        if (drain_until >= 0) {
            std::size_t open = 0;
            for (auto& b : bots) {
                if (b->cl && b->state != "gone") b->cl->poll();
                // A bot still logging in counts too: it comes to play or is refused.
                const bool entering = b->state == "hello" || b->state == "auth" || b->state == "lord";
                open += b->state != "gone" ? b->awaiting() + (entering ? 1 : 0) : 0;
            }
            if ((open == 0 || now >= drain_until) && !ending) {
                ending = true;
                finish();
                for (auto& b : bots)
                    b->stop();
                QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
            }
            return;
        }
        for (auto& b : bots)
            b->poll(now);
        if (now >= next_line) {
            next_line += 10.0;
            long long playing = 0, sent = 0, dropped = 0;
            for (const auto& b : bots) {
                playing += b->state == "play";
                sent += b->sent;
                dropped += b->dropped;
            }
            std::printf("bots: %.0f s, %d started, %lld playing, %lld dropped, %lld left, %lld deeds sent\n",
                        now, started, playing, dropped, left, sent);
            std::fflush(stdout);
        }
        if (duration > 0 && now >= duration) drain_until = now + 60.0;
    });
    // Polled four times a frame of the server's, so that the answers' times are not those of the
    // driver's own clock.
    timer.start(12);
    const int code = QCoreApplication::exec();
    if (!ending) finish();
    return code;
}

} // namespace zz
