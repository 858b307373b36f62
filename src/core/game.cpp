#include "core/game.h"

#include <algorithm>

#include "core/armies.h"
#include "core/audio_port.h"
#include "core/battles.h"
#include "core/carts.h"
#include "core/clock.h"
#include "core/crown.h"
#include "core/dealings.h"
#include "core/defence.h"
#include "core/log.h"
#include "core/online_lords.h"
#include "core/online_port.h"
#include "core/outcomes.h"
#include "core/save_writer.h"
#include "core/scouts.h"
#include "core/sites.h"
#include "core/villages.h"
#include "core/walls.h"
#include "sim/ai.h"
#include "sim/wilds.h"

namespace zz {

const Goods GameRules::RES_VALUE{{1.0, 0.45, 0.55, 0.75, 1.5, 1.2}};

int GameRules::TIER_IDX(std::string_view tier) {
    for (std::size_t i = 0; i < TIERS.size(); ++i)
        if (TIERS[i] == tier) return static_cast<int>(i);
    return -1;
}

Game::Game(GameSetup setup)
    : setup_(std::move(setup)), clock_(setup_.clock ? setup_.clock : &system_clock()) {
    if (setup_.browser) _save_every = 30.0;
    if (setup_.seed)
        rng.seed(*setup_.seed);
    else
        rng.seed_from_time();
    ai = std::make_unique<AI>(*this);
    wilds = std::make_unique<Wilds>(*this);
    sites = std::make_unique<Sites>(*this);
    villages = std::make_unique<Villages>(*this);
    carts = std::make_unique<Carts>(*this);
    scouts = std::make_unique<Scouts>(*this);
    lords_online = std::make_unique<OnlineLords>(*this);
    armies = std::make_unique<Armies>(*this);
    battles = std::make_unique<Battles>(*this);
    outcomes = std::make_unique<Outcomes>(*this);
    walls = std::make_unique<Walls>(*this);
    defence = std::make_unique<DefencePlans>(*this);
    crown = std::make_unique<Crown>(*this);
    dealings = std::make_unique<Dealings>(*this);
    if (!setup_.data_dir.empty() && !setup_.map_later)
        map_ok = _load_map(setup_.data_dir / "data" / "regions.json");
    settings = Var{{"music", 0.55}, {"sfx", 0.8}, {"fullscreen", false}, {"blood", true}};
    load_settings();
}

Game::~Game() = default;

std::string Game::_new_id(std::string_view prefix) {
    ++next_id;
    return std::string(prefix) + std::to_string(next_id);
}

void GameCaches::_invalidate() const {
    // The settlement lists are taken back at the next read if a walk of the settlements finds
    // them still exact, and built afresh otherwise.
    _drop_owned();
    _hreg.clear();
    _owned_sites.clear();
    _econ.clear();
    _bs.clear();
    _pool.clear();
    _fp.clear();
    _smithy.clear();
    _op.clear();
    _rel_memo.clear();
    _plots_known = false;
    _plots_due.clear();
    _busy_scan = true;
}

void GameCaches::_dirty(const std::string& sid) const {
    _econ.erase(sid);
    _bs.erase(sid);
    // A long wait for the next read is not worth keeping: every settlement is read again then.
    static constexpr std::size_t kDueMost = 4096;
    if (_plots_known && _plots_due.size() < kDueMost) {
        _plots_due.push_back(sid);
        return;
    }
    _plots_known = false;
    _plots_due.clear();
    if (!_pool.empty()) _pool.clear();
}

// The values the economy tick refreshes are dropped exactly as _invalidate drops them. The
// relations read stand: they follow only the relations and the factions, which every change of
// goes through set_rel, a faction's fall or a load, each dropping them itself.
void GameCaches::_sites_changed() const {
    // The settlement lists do not read the sites. Dropped, they would be taken back whole at the
    // next read when each is still what a build makes; while every change of an owner has kept them
    // exact, and none has emptied, that is known without the walk.
    if (_owned_as_built()) {
        _owned_was.clear();
        _owned_kept = true;
    } else {
        _drop_owned();
    }
    _pool.clear();
    _owned_sites.clear();
    _econ.clear();
    _fp.clear();
    _smithy.clear();
    _op.clear();
    _busy_scan = true;
}

void GameCaches::_founded(const std::string& sid, bool human) const {
    if (_owned_kept) _drop_owned();
    if (_plots_known) _plots_due.push_back(sid);
    _econ.clear();
    _bs.erase(sid);
    _fp.clear();
    _smithy.clear();
    _op.clear();
    _busy_scan = true;
    if (human) _hreg.clear();
    // The village has joined its lord's list in map order when the lists keep that order.
    if (_owned_exact && !_owned.empty())
        ++_owned_builds;
    else
        _drop_owned();
    _pool.clear();
}

double Game::age() const {
    return P().age ? *P().age : clock;
}

void Game::play(std::string_view name, double db) {
    if (audio && !offline_mode) audio->play(name, db);
}

} // namespace zz
