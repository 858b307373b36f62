// Training and soldiers: raise men from a settlement's people into its training queue, retrain
// veterans into a better kind, cancel an entry, hire mercenaries at the inn and dismiss men.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/defs_buildings.h"
#include "core/defs_ranks.h"
#include "core/defs_units.h"
#include "core/game.h"
#include "core/hire_check.h"

namespace zz {

namespace {

constexpr const char* kCannot = "That cannot be done.";

// Infinity equals its own floor, so without the finiteness test it would pass as whole and reach
// the casts to int further down.
bool is_whole(double v) {
    return std::isfinite(v) && v == std::floor(v);
}

// A count of men in an order: a whole number from 1 to most.
bool valid_count(double n, double most) {
    return is_whole(n) && n >= 1 && n <= most;
}

// A kind the recruit tab may train: in the table, with a building, and no mercenary.
const Defs::UnitDef* trainable(std::string_view u) {
    const Defs::UnitDef* d = Defs::unit(u);
    return d && !d->merc() ? d : nullptr;
}

// A building the table does not hold is named by its bare id.
std::string needs_here(std::string_view b, int l) {
    const Defs::BuildingDef* def = Defs::building(b);
    return "Needs " + std::string(def ? def->name : b) + " level " + std::to_string(l) + " here.";
}

} // namespace

// A siege piece takes 3 people, so 4 of them take 12; a kind not in the table counts 1. train and
// cancel_train both count with this, so a cancelled order gives back as many people a man as it
// took.
int Game::pop_per(std::string_view u) {
    const Defs::UnitDef* d = Defs::unit(u);
    return d && d->cls == "siege" ? 3 : 1;
}

// Filters by culture and kind only; ranks and building levels are left to unit_check. An unknown
// settlement has an empty culture and so gets just the kinds open to all cultures.
std::vector<std::string> Game::available_units(const std::string& sid) const {
    std::vector<std::string> out;
    auto set = SET.find(sid);
    const std::string cult = set == SET.end() ? "" : set->second.culture;
    for (std::string_view id : Defs::UNIT_ORDER) {
        const Defs::UnitDef* d = Defs::unit(id);
        if (d && !d->b.empty() && !d->merc() && (d->cult.empty() || d->cult == cult)) out.emplace_back(id);
    }
    return out;
}

// The price for one man: the new kind's price less half the old kind's, never below 0 and rounded
// up for each good. With 25 gold against 15 that is 25 - 7.5 = 17.5, so 18. A good that only the
// old kind costs gives nothing back. An unknown kind costs nothing, so callers must check the
// kinds first.
Goods Game::retrain_cost(std::string_view from, std::string_view to) {
    Goods out;
    const Defs::UnitDef* a = Defs::unit(from);
    const Defs::UnitDef* b = Defs::unit(to);
    if (!a || !b) return out;
    for (const Defs::GoodsAmount& g : b->cost)
        out.set(g.good, std::ceil(std::max(0.0, g.amt - 0.5 * a->cost.get(g.good))));
    return out;
}

// Returns the reason a kind cannot be trained here, or an empty string when it can. Building
// levels bind every owner; rank and culture bind human lords only. People, goods and room in the
// queue are left to train and retrain.
std::string Game::unit_check(const std::string& sid, std::string_view u) const {
    const Defs::UnitDef* d = Defs::unit(u);
    if (!d || d->b.empty()) return "Cannot be trained.";
    if (!S.contains(sid)) return kCannot;
    if (lvl(sid, d->b) < d->bl) return needs_here(d->b, d->bl);
    if (!d->b2().empty() && lvl(sid, d->b2()) < d->bl2()) return needs_here(d->b2(), d->bl2());
    const std::string& owner = S.at(sid).owner;
    if (is_human(owner)) {
        const Profile& p = _pf(owner);
        if (d->rank > p.rank)
            return "Requires the rank of " + std::string(Defs::rank_title(d->rank, p.female)) + ".";
        auto set = SET.find(sid);
        const std::string cult = set == SET.end() ? "" : set->second.culture;
        if (!d->cult.empty() && d->cult != cult) {
            std::string name(d->cult);
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            return "Only recruited in " + name + " lands.";
        }
    }
    return "";
}

// All checks come before the first change, so a refused order leaves goods, people and queue as
// they were. The men are only queued here; none joins the garrison yet.
std::string Game::train(const std::string& sid, const std::string& u, double n) {
    if (_sent("train", sid, u, n)) return _ans(std::string());
    if (!_acts_on(sid)) return kCannot;
    const Defs::UnitDef* d = trainable(u);
    if (!d) return kCannot;
    // An empty answer also means success, so asking for less than one man is no error. NaN fails
    // this comparison and is refused by valid_count on the next line.
    if (n < 1) return ""; // nothing asked for
    if (!valid_count(n, TRAIN_MAX)) return kCannot;
    if (std::string why = unit_check(sid, u); !why.empty()) return why;

    const int men = static_cast<int>(n);
    const Goods cost = d->cost.goods() * n;
    const int people = men * pop_per(u);
    Settlement& s = S.at(sid);
    // At least 4 people must stay behind: from 20, an order for 16 ordinary men passes and one for
    // 17 is refused.
    if (s.pop - people < 4) return "Not enough peasants! Build houses and keep people happy.";
    if (!can_pay(sid, cost)) return "Not enough resources here.";
    if (s.tq.size() >= TRAIN_QUEUE_MAX) return "Training queue is full.";

    pay_at(sid, cost);
    Settlement& t = S.at(sid);
    t.pop -= people;
    const std::string owner = t.owner;
    const bool human = is_human(owner);
    // Time for one man, worked out at the moment of ordering: each level of drill takes off 5%. A
    // table time of 40 at speed 2 with drill 3 gives 40 / 2 * 0.85 = 17.
    const double each =
        d->time / train_speed(sid, d->b) * (1.0 - 0.05 * (human ? _tech_of(owner, "drill") : 0));
    // The empty last field marks men raised from the people; cancel_train reads it to decide what
    // to give back.
    t.tq.push_back(TrainOrder{u, men, each, each, static_cast<double>(people), std::nullopt});
    _dirty_stock(sid);
    _mark_busy(sid);
    if (human) play("train");
    region_changed.emit(sid);
    return "";
}

// Unlike train, this takes no people: the veterans leave the garrison at once and wait in the
// queue. The new kind must be among the old one's upgrade paths.
std::string Game::retrain(const std::string& sid, const std::string& from, const std::string& to, double n) {
    if (_sent("retrain", sid, from, to, n)) return _ans(std::string());
    if (!_acts_on(sid)) return kCannot;
    const auto paths = Defs::upgrade_paths(from);
    const Defs::UnitDef* d = trainable(to);
    if (!d || std::find(paths.begin(), paths.end(), to) == paths.end()) return kCannot;
    if (!is_whole(n) || n > TRAIN_MAX) return kCannot;
    // The order shrinks to the men present: 50 asked with 30 in the garrison retrains, and charges
    // for, 30. A negative count becomes 0 and is refused below.
    const int men = static_cast<int>(std::min<double>(std::max(n, 0.0), S.at(sid).gar.get(from)));
    if (men <= 0) return "No soldiers to retrain.";
    if (std::string why = unit_check(sid, to); !why.empty()) return why;
    const Goods cost = retrain_cost(from, to) * men;
    if (!can_pay(sid, cost)) return "Not enough resources here.";
    if (S.at(sid).tq.size() >= TRAIN_QUEUE_MAX) return "Training queue is full.";

    pay_at(sid, cost);
    Settlement& s = S.at(sid);
    s.gar.add(from, -men);
    // Retraining takes 45% of the table time, and neither the building's speed nor drill changes
    // it: 40 becomes 18.
    const double each = d->time * 0.45;
    // No people are recorded, and the old kind is kept so that cancelling can return the men as
    // they were.
    s.tq.push_back(TrainOrder{to, men, each, each, 0.0, from});
    _dirty_stock(sid);
    _mark_busy(sid);
    if (is_human(s.owner)) play("train");
    region_changed.emit(sid);
    return "";
}

// Gives back only for the men still left in the entry. Recruits bring 80% of their price and all
// their people: 10 men at 50 gold return 400 gold and 10 people. A bad index is ignored.
void Game::cancel_train(const std::string& sid, double idx) {
    if (_sent("cancel_train", sid, idx)) return;
    if (!_acts_on(sid)) return;
    std::vector<TrainOrder>& tq = S.at(sid).tq;
    if (!is_whole(idx) || idx < 0 || idx >= static_cast<double>(tq.size())) return;
    // A copy, because the erase below would leave a reference pointing at another entry or past
    // the end.
    const TrainOrder e = tq[static_cast<std::size_t>(idx)];
    tq.erase(tq.begin() + static_cast<std::ptrdiff_t>(idx));
    const int left = std::max(e.n, 0);
    // Veterans go back to the garrison in their old kind; the goods paid for retraining are not
    // returned.
    if (e.from) {
        S.at(sid).gar.add(*e.from, left);
    } else if (const Defs::UnitDef* d = Defs::unit(e.u)) {
        gain_at(sid, d->cost.goods() * (0.8 * left));
        S.at(sid).pop += left * pop_per(e.u);
    }
    _dirty_stock(sid);
    region_changed.emit(sid);
}

// Returns the reason, or an empty string when the hire may go ahead. The count and the gold are
// for hire_mercs to check.
std::string merc_check(const Game& g, const std::string& sid, std::string_view u) {
    const Defs::UnitDef* d = Defs::unit(u);
    const auto s = g.S.find(sid);
    if (!d || !d->merc() || s == g.S.end()) return kCannot;
    if (g.lvl(sid, "tavern") < d->bl) return "Needs an Inn level " + std::to_string(d->bl) + " here.";
    // Only a human lord has a rank to count.
    const std::string& owner = s->second.owner;
    if (g.is_human(owner) && d->rank > g._pf(owner).rank) return "Requires a higher rank.";
    return "";
}

// Hired men skip the queue and join the garrison at once, and no people are taken for them.
std::string Game::hire_mercs(const std::string& sid, const std::string& u, double n) {
    if (_sent("hire_mercs", sid, u, n)) return _ans(std::string());
    if (!_acts_on(sid)) return kCannot;
    const Defs::UnitDef* d = Defs::unit(u);
    if (!d || !d->merc() || !valid_count(n, TRAIN_MAX)) return kCannot;
    if (std::string why = merc_check(*this, sid, u); !why.empty()) return why;
    // The acting faction, the owner, pays.
    const std::string owner = S.at(sid).owner;
    const bool human = is_human(owner);
    const int men = static_cast<int>(n);
    Goods cost;
    // Only the gold in the table's price is charged; other goods listed there are left out.
    cost.gold() = d->cost.get("gold") * n;
    if (!can_afford(owner, cost)) return "Not enough gold.";

    pay(owner, cost);
    S.at(sid).gar.add(u, men);
    _dirty_stock(sid);
    if (human) {
        play("coins");
        add_log(std::to_string(men) + " " + Defs::units_name(u, men) + " hired at " + sname(sid) + ".",
                "info", sid);
    }
    region_changed.emit(sid);
    return "";
}

void Game::dismiss(const std::string& sid, const std::string& u, double n) {
    if (_sent("dismiss", sid, u, n)) return;
    if (!_acts_on(sid) || !Defs::unit(u) || !is_whole(n) || n < 1) return;
    Settlement& s = S.at(sid);
    const int have = s.gar.get(u);
    if (have <= 0) return;
    // The count has no upper limit here, so it is cut to the men present while still a double; a
    // huge value would not fit the int.
    const int men = static_cast<int>(std::min<double>(n, have));
    s.gar.add(u, -men);
    if (is_human(s.owner) && !Defs::unit(u)->merc()) {
        // Home to their fields, up to a little above the houses' room; never fewer people than before.
        const double room = pop_cap(sid) + 10.0;
        Settlement& t = S.at(sid);
        // With room for 110 and 105 people, 20 dismissed men bring the number to 110; with 120
        // people already there it stays 120.
        t.pop = std::max(t.pop, std::min(room, t.pop + men));
    }
    _dirty_stock(sid);
    region_changed.emit(sid);
}

} // namespace zz
