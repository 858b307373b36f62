// The current perspective, the lord views of the computer lords, and the presence of human lords.
#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/game.h"

namespace zz {

// Keeps track of whose records the game is working on and which human lords are present.
// bind_perspective sets me_ and cur_ together: to the solo record, to a human lord's record in PX,
// or to world_self_ when the id has none. The look-ups for lord views, profiles, tax and reports
// then work on that record through P(). Presence is kept apart in the online table, so being the
// current lord does not mean being online. A writable look-up that finds nothing hands out a
// shared scratch object, a const one a static empty object.
static bool is_whole(double v) {
    return std::isfinite(v) && v == std::floor(v);
}

// Online, an id whose record in PX is null does not count as human.
bool Game::is_human(const std::string& fid) const {
    if (!multi) return std::string_view(fid) == std::string_view("player");
    auto it = PX.find(fid);
    return it != PX.end() && it->second;
}

void Game::bind_perspective(const std::string& h) {
    if (!multi) {
        me_ = "player";
        cur_ = &solo_;
        return;
    }
    if (!h.empty()) {
        if (auto it = PX.find(h); it != PX.end() && it->second) {
            me_ = h;
            cur_ = it->second.get();
            return;
        }
    }
    // The world's own: its profile, and lists that belong to nobody and are lost on the next switch.
    me_.clear();
    // Only these three are emptied here; whatever else world_self_ holds carries over from one
    // switch to the next.
    world_self_.offers = Var::array();
    world_self_.chronicle.clear();
    world_self_.event = Var::object();
    cur_ = &world_self_;
}

void Game::see_as(const std::string& h) {
    // Asking for the lord already current changes nothing, and _op is kept too.
    if (!multi || h == me_) return;
    // An id without records would leave another lord's lists current: it stands for the world.
    if (me_.empty() && !is_human(h)) return;
    bind_perspective(h);
    if (!_op.empty()) _op.clear();
}

// Unlike see_as this binds even when h is already current, so cur_ follows if PX now holds another
// record for the same id.
void Game::_reset_perspective(const std::string& h) {
    bind_perspective(h);
    _op.clear();
}

// The scratch view is shared: a write to it is lost, and the next failed look-up resets what an
// earlier reference shows.
LordView& Game::lv(const std::string& fid) {
    if (!multi) {
        if (auto it = F.find(fid); it != F.end()) return it.value();
        scratch_view_ = LordView{};
        return scratch_view_;
    }
    auto& views = P().lv;
    if (auto it = views.find(fid); it != views.end()) return it.value();
    if (!F.contains(fid)) {
        scratch_view_ = LordView{};
        return scratch_view_;
    }
    LordView v;
    // The first look at a faction draws twice from rng, so the order of first looks affects later
    // random numbers. The const overload draws nothing and stores nothing.
    v.car_t = rng.randf_range(200.0, 500.0);
    v.spy_t = rng.randf_range(400.0, 900.0);
    return views.insert({fid, std::move(v)}).first.value();
}

std::vector<std::string> Game::humans_online() const {
    if (!multi) return {"player"};
    std::vector<std::string> ids;
    ids.reserve(online.size());
    // The key alone means online, because human_offline erases the entry instead of storing false.
    for (const auto& [h, on] : online)
        ids.push_back(h);
    return ids;
}

void Game::human_online(const std::string& h) {
    if (!multi) return;
    auto it = PX.find(h);
    if (it == PX.end() || !it->second) return;
    online.insert_or_assign(h, true);
    it->second->P.last_seen = real_clock().unix_time();
}

void Game::human_offline(const std::string& h) {
    if (!multi) return;
    auto it = PX.find(h);
    if (it == PX.end() || !it->second) return;
    online.erase(h);
    it->second->P.last_seen = real_clock().unix_time();
}

bool Game::away() const {
    if (!multi) return offline_mode;
    // The world's own perspective has an empty me_ and so is never away.
    return !me_.empty() && !online.contains(me_);
}

const LordView& Game::lv(const std::string& fid) const {
    static const LordView fresh{};
    if (!multi) {
        auto it = F.find(fid);
        return it != F.end() ? it->second : fresh;
    }
    const auto& views = P().lv;
    auto it = views.find(fid);
    return it != views.end() ? it->second : fresh;
}

const Profile& Game::_pf(const std::string& h) const {
    static const Profile none{};
    // When the world is current, an empty h equals me_ and gives the world's profile.
    if (!multi || h == me_) return P();
    if (auto it = PX.find(h); it != PX.end() && it->second) return it->second->P;
    return none;
}

Profile& Game::_pf(const std::string& h) {
    if (!multi || h == me_) return P();
    if (auto it = PX.find(h); it != PX.end() && it->second) return it->second->P;
    scratch_profile_ = Profile{};
    return scratch_profile_;
}

bool Game::_fast(const std::string& fid) const {
    if (!multi) return std::string_view(fid) == std::string_view("player");
    return online.contains(fid);
}

bool Game::_active(const std::string& h) const {
    auto it = PX.find(h);
    return it != PX.end() && it->second && !it->second->P.retired;
}

std::vector<std::string> Game::humans_active() const {
    if (!multi) return humans;
    std::vector<std::string> ids;
    for (const auto& h : humans)
        if (_active(h)) ids.push_back(h);
    return ids;
}

const std::vector<std::string>& Game::humans_in(const std::string& rid) const {
    if (_hreg.empty()) {
        // The "#" entry marks the index as built. Without it, a world where no lord holds a
        // settlement would leave _hreg empty and be walked again on every call.
        _hreg["#"] = {};
        for (const auto& h : humans) {
            for (const auto& sid : settlements_of(h)) {
                auto set = SET.find(sid);
                if (set == SET.end()) continue;
                auto& list = _hreg[set->second.region];
                // A lord with three settlements in one region is listed there once.
                if (std::find(list.begin(), list.end(), h) == list.end()) list.push_back(h);
            }
        }
    }
    static const std::vector<std::string> none;
    auto it = _hreg.find(rid);
    return it == _hreg.end() || rid == "#" ? none : it->second;
}

void Game::add_news(const std::string& text, const std::string& kind, const std::string& sid) {
    if (!multi) {
        add_log(text, kind, sid);
        return;
    }
    const ChronEntry e{real_clock().unix_time(), text, kind, sid};
    world_log.push_back(e);
    // The newest NEWS_KEEP entries stay. NEWS_KEEP must not exceed the log's length here, or the
    // range would end before the log begins.
    if (world_log.size() > NEWS_MAX) world_log.erase(world_log.begin(), world_log.end() - NEWS_KEEP);
    world_news.emit(e);
}

void Game::set_tax(double v) {
    if (_sent("set_tax", v)) return;
    if (!is_whole(v)) return;
    // Clamping comes before the cast, so 1e300 cannot overflow the int; -3 becomes 0, while 7.5
    // was already refused above.
    P().tax = static_cast<int>(std::clamp(v, 0.0, static_cast<double>(Profile::TAX_MAX)));
    _invalidate();
    changed.emit();
}

void Game::report_seen(double id) {
    if (_sent("report_seen", id)) return;
    // Within this bound a double holds every whole number exactly and the cast fits 64 bits.
    if (!is_whole(id) || std::fabs(id) > 9.0e15) return;
    const auto want = static_cast<std::int64_t>(id);
    // An id of -1 marks every report as seen; reports without an id are reached only that way.
    for (auto& r : P().reports)
        if (want == -1 || (r.id && *r.id == want)) r.seen = true;
    report_added.emit();
}

} // namespace zz
