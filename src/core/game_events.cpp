// The daily tribute, paid on the first check of each calendar day and growing with the days in a
// row, and the random events: one of the lord's settlements meets a situation with two answers.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"

namespace zz {

namespace {

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in(int y, int m) {
    static constexpr int DAYS[12]{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 31;
    return m == 2 && leap(y) ? 29 : DAYS[m - 1];
}

// The calendar day before d. Counting back a calendar day rather than 24 hours keeps a streak
// whole across the short and long days of summer time.
Date day_before(Date d) {
    if (d.day > 1) {
        --d.day;
        return d;
    }
    if (--d.month < 1) {
        d.month = 12;
        --d.year;
    }
    d.day = days_in(d.year, d.month);
    return d;
}

void replace_all(std::string& s, std::string_view from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

Var choice_var(const Defs::EventChoiceDef& c) {
    Var v = Var::object();
    v["t"] = std::string(c.t);
    if (c.res) v["res"] = c.res->to_var();
    if (c.loyalty) v["loyalty"] = Game::_num_arg(*c.loyalty);
    if (c.pop) v["pop"] = Game::_num_arg(*c.pop);
    if (c.honour) v["honour"] = Game::_num_arg(*c.honour);
    if (c.units) v["units"] = Var{{std::string(c.units->unit), c.units->n}};
    return v;
}

// A finite number held under key, else nothing.
std::optional<double> num_at(const Var& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

Goods Game::tribute_for(int streak, int n) {
    const double day = std::clamp(streak, 1, 7);
    Goods g;
    g.gold() = 80.0 * day + 15.0 * std::max(n, 0) + (day >= 7 ? 300.0 : 0.0);
    g.set("food", 60.0 * day);
    g.set("wood", 60.0 * day);
    g.set("stone", 30.0 * day);
    g.set("iron", 10.0 * day);
    return g;
}

void Game::check_daily() {
    // The world pays it: an online client's copy waits for the world's view, and the catch-up
    // leaves it to the check after it.
    if (net || offline_mode || me.empty() || !F.contains(me)) return;
    Profile& p = P();
    const Date today = real_clock().local_date();
    const std::string t = today.iso();
    if (p.last_day == t) return;
    p.streak = p.last_day == day_before(today).iso() ? std::clamp(p.streak, 0, INT_MAX - 1) + 1 : 1;
    p.last_day = t;

    const int day = std::min(p.streak, 7);
    const Goods rew = tribute_for(p.streak, static_cast<int>(settlements_of(me).size()));
    const double honour = 12.0 * day;
    gain(me, rew);
    add_honour(honour);

    const std::string& seat = P().seat;
    const std::string where = S.contains(seat) || SET.contains(seat) ? sname(seat) : "your seat";
    add_log("Daily tribute (day " + std::to_string(P().streak) + " in a row): " + Defs::res_str(rew) +
                ", delivered to " + where + ".",
            "good");
    daily_tribute.emit(Var{{"day", P().streak}, {"rew", rew.to_var_nonzero()}, {"honour", _num_arg(honour)}});
}

void Game::_random_event() {
    if (offline_mode || me.empty()) return;
    if (const Var& open = current_event(); open.is_object() && !open.empty()) return;
    const std::vector<std::string>& mine = settlements_of(me);
    if (mine.empty()) return;
    const std::string sid = rng.pick(mine);
    const Defs::EventDef& row = Defs::EVENTS[rng.index(Defs::EVENTS.size())];
    auto set = SET.find(sid);
    if (row.id == "storm" && (set == SET.end() || !set->second.coastal)) return;

    std::string region, title(row.title), text(row.text);
    if (set != SET.end())
        if (auto r = MAP.find(set->second.region); r != MAP.end()) region = r->second.name;
    const std::string seat = sname(sid);
    for (std::string* s : {&title, &text}) {
        replace_all(*s, "{region}", region);
        replace_all(*s, "{seat}", seat);
    }
    Var choices = Var::array();
    for (const Defs::EventChoiceDef& c : row.choices)
        choices.push_back(choice_var(c));
    Var e{{"id", std::string(row.id)},
          {"title", title},
          {"text", text},
          {"choices", std::move(choices)},
          {"region", sid}};
    current_event() = e;
    event_popup.emit(current_event());
}

std::string Game::choose_event(double i) {
    if (_sent("choose_event", i)) return _ans(std::string());
    const Var& open = current_event();
    if (!open.is_object() || open.empty()) return "";
    auto choices = open.find("choices");
    const bool answer = choices != open.end() && choices->is_array() && std::isfinite(i) &&
                        i == std::floor(i) && i >= 0 && i < static_cast<double>(choices->size());
    // An index that is no answer closes the event with nothing done, as does a settlement lost.
    auto region = open.find("region");
    const std::string sid = region != open.end() && region->is_string() ? region->get<std::string>() : "";
    auto it = S.find(sid);
    if (!answer || it == S.end() || it->second.ruin || it->second.owner != me ||
        !(*choices)[static_cast<std::size_t>(i)].is_object()) {
        current_event() = Var::object();
        changed.emit();
        return "";
    }

    // What the answer costs must be there to pay; else it is refused and the event stays open.
    const Var c = (*choices)[static_cast<std::size_t>(i)];
    Goods gains, losses;
    if (auto res = c.find("res"); res != c.end() && res->is_object()) {
        for (const auto& [good, amt] : res->items()) {
            const int at = Goods::index_of(good);
            if (at < 0 || !amt.is_number()) continue;
            const double a = amt.get<double>();
            if (!std::isfinite(a)) continue;
            (a >= 0 ? gains : losses)[static_cast<std::size_t>(at)] += std::fabs(a);
        }
    }
    if (!can_pay(sid, losses)) return "Not enough resources here.";
    current_event() = Var::object();
    pay_at(sid, losses);
    gain_at(sid, gains);
    Settlement& s = S.at(sid);
    if (auto v = num_at(c, "loyalty")) s.hap = std::clamp(s.hap + *v, 0.0, 100.0);
    // A loss of people never leaves fewer than 5, nor raises a smaller settlement to 5.
    if (auto v = num_at(c, "pop")) s.pop = std::max(s.pop * (1.0 + *v), std::min(5.0, s.pop));
    if (auto v = num_at(c, "honour")) add_honour(*v);
    if (auto units = c.find("units"); units != c.end() && units->is_object()) {
        for (const auto& [kind, n] : units->items()) {
            if (!Defs::unit(kind) || !n.is_number()) continue;
            const double k = n.get<double>();
            if (std::isfinite(k) && k >= 1 && k <= TRAIN_MAX)
                s.gar.add(kind, static_cast<int>(std::round(k)));
        }
        _fp.erase(me);
    }
    _dirty(sid);
    changed.emit();
    return "";
}

} // namespace zz
