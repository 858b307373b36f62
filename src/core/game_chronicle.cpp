// The chronicle, the formatting of times and amounts, and small read-only queries for the screens.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/clock.h"
#include "core/defs_ranks.h"
#include "core/game.h"

namespace zz {

// Keeps the chronicle and answers small questions for the screens. add_log files a line with the
// seat in play, or hands it to add_news when an online game has nobody seated, and then either
// signals it or, in offline mode, saves the worst of it for the report. The formatters accept
// every double, NaN included. The queries change nothing: they gather candidates, sort them so
// that ties come out the same each time, and return copies.
void Game::add_log(const std::string& text, const std::string& kind, const std::string& sid) {
    if (multi && me_.empty()) {
        add_news(text, kind, sid);
        return;
    }
    const ChronEntry e{real_clock().unix_time(), text, kind, sid};
    auto& log = chronicle();
    log.push_back(e);
    // Trimming cuts down to the newest CHRON_KEEP lines at once, so the front of the list is not
    // shifted on every append past the limit.
    if (log.size() > CHRON_MAX) log.erase(log.begin(), log.end() - CHRON_KEEP);
    // Offline nothing is signalled. Only "war" and "bad" lines reach the report, and only if it
    // already holds a "news" array.
    if (offline_mode) {
        if (kind == "war" || kind == "bad") {
            if (auto news = offline_report.find("news"); news != offline_report.end() && news->is_array())
                news->push_back(text);
        }
        return;
    }
    log_added.emit(e);
}

std::string Game::fmt_time(double s) {
    if (!(s > 0.0)) s = 0.0; // negatives and NaN read as nothing left
    // The cap keeps the casts to long long in range, infinity included.
    s = std::min(s, 1.0e15);
    char buf[64];
    if (s < 60.0) {
        // Rounded up, so 0.2 s left shows as "1s" and "0s" appears only when nothing is left.
        std::snprintf(buf, sizeof buf, "%llds", static_cast<long long>(std::ceil(s)));
        return buf;
    }
    // From a minute up, fractions and smaller units are cut off: 3725 s gives "1h 02m".
    const auto w = static_cast<long long>(s);
    if (w < 3600)
        std::snprintf(buf, sizeof buf, "%lldm %02llds", w / 60, w % 60);
    else if (w < 86400)
        std::snprintf(buf, sizeof buf, "%lldh %02lldm", w / 3600, w % 3600 / 60);
    else
        std::snprintf(buf, sizeof buf, "%lldd %lldh", w / 86400, w % 86400 / 3600);
    return buf;
}

std::string Game::fmt_num(double v) {
    if (std::isnan(v)) v = 0.0;
    // Casting a double beyond the range of long long is undefined, hence the clamp first.
    v = std::clamp(v, -1.0e18, 1.0e18);
    const auto n = static_cast<long long>(v); // toward zero
    const long long a = n < 0 ? -n : n;
    char buf[64];
    // The size is judged without the sign, which n still carries: 12345 gives "12.3k" and -123456
    // gives "-123k".
    if (a >= 100000)
        std::snprintf(buf, sizeof buf, "%lldk", n / 1000);
    else if (a >= 10000)
        std::snprintf(buf, sizeof buf, "%.1fk", static_cast<double>(n) / 1000.0);
    else
        std::snprintf(buf, sizeof buf, "%lld", n);
    return buf;
}

std::string Game::player_title() const {
    return std::string(Defs::rank_title(P().rank, P().female));
}

std::vector<std::string> Game::incoming_threats() const {
    std::vector<std::pair<double, std::string>> found;
    if (me_.empty()) return {};
    for (const auto& [aid, a] : A) {
        if (a.owner == me_ || (a.mode != "attack" && a.mode != "raid" && a.mode != "raze")) continue;
        bool mine = false;
        if (auto s = S.find(a.target); s != S.end())
            mine = s->second.owner == me_;
        else if (auto o = O.find(a.target); o != O.end())
            mine = o->second.owner == me_;
        // The arrival time is stored first in the pair, so the sort below puts the soonest army in
        // front.
        if (mine) found.emplace_back(army_eta(aid), aid);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> ids;
    ids.reserve(found.size());
    for (auto& [eta, aid] : found)
        ids.push_back(std::move(aid));
    return ids;
}

std::vector<HonourRow> Game::roll_of_honour(int n) const {
    if (n <= 0) return {};
    struct Entry {
        // Entries point into me_, humans and the profiles, so they must not outlive this call.
        const std::string* human;
        const Profile* p;
        int places;
    };
    std::vector<Entry> entries;
    if (!multi) {
        entries.push_back({&me_, &P(), 0});
    } else {
        entries.reserve(humans.size());
        for (const auto& h : humans) {
            auto it = PX.find(h);
            if (it == PX.end() || !it->second || it->second->P.retired) continue;
            entries.push_back({&h, &it->second->P, 0});
        }
    }
    // Counted once per lord here, because the comparison may run many times for each.
    for (auto& e : entries)
        e.places = static_cast<int>(settlements_of(*e.human).size());
    // Full ties keep the order of humans, so the roll is the same on every call.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto before = [&](std::size_t x, std::size_t y) {
        const Entry &a = entries[x], &b = entries[y];
        if (a.p->honour != b.p->honour) return a.p->honour > b.p->honour;
        if (a.p->rank != b.p->rank) return a.p->rank > b.p->rank;
        if (a.places != b.places) return a.places > b.places;
        return x < y;
    };
    const std::size_t keep = std::min(order.size(), static_cast<std::size_t>(n));
    // partial_sort does not keep equal entries in order; the index test at the end of before does
    // that.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(), before);

    std::vector<HonourRow> rows;
    rows.reserve(keep);
    for (std::size_t k = 0; k < keep; ++k) {
        const Entry& e = entries[order[k]];
        HonourRow r;
        r.human = *e.human;
        if (!e.p->name.empty()) r.name = e.p->name;
        if (!e.p->house.empty()) r.house = e.p->house;
        r.female = e.p->female;
        r.arms = e.p->arms;
        r.honour = e.p->honour;
        r.rank = e.p->rank;
        r.places = e.places;
        // A shire is held by holding its main seat, as the top bar and the Crown count them.
        r.shires = static_cast<int>(regions_of(*e.human).size());
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace zz
