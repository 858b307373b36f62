// Honour and promotion: honour won by deeds, the announcement that the next rank is within reach,
// and buying the next rank from the heralds.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/defs_ranks.h"
#include "core/game.h"
#include "sim/ai.h"
#include "sim/letters.h"

namespace zz {

namespace {

// A profile's rank as an index into the ranks, whatever a save or an order left in it.
int rank_index(const Profile& p) {
    return std::clamp(p.rank, 0, Profile::RANK_MAX);
}

// The row a lord of this rank would be raised to; nullptr when there is none.
const Defs::RankDef* next_rank(const Profile& p) {
    return Defs::rank(rank_index(p) + 1);
}

// printf into a string for the texts below (short: names are capped well under this).
template <class... A> std::string fmt(const char* f, A... a) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}

} // namespace

void Game::add_honour(double h) {
    Profile& p = P();
    // A profile whose honour is not a number has earned nothing yet.
    const double sum = (std::isfinite(p.honour) ? p.honour : 0.0) + h;
    if (!std::isfinite(h) || !std::isfinite(sum)) return;
    p.honour = sum;

    // The world's own profile in an online world has nobody to tell.
    if (multi && me.empty()) return;
    const std::string why = promote_check();
    if (!(why.empty() || why.rfind("You need", 0) == 0) || p.rank_told == rank_index(p)) return;
    p.rank_told = rank_index(p);
    const std::string nt(Defs::rank_title(rank_index(p) + 1, p.female));
    add_log(
        fmt("%s has won honour enough to be made %s. Pay the heralds %d gold (the green button at the top "
            "of the screen) to be raised.",
            p.name.c_str(), nt.c_str(), promote_fee()),
        "good");
    if (offline_mode) {
        if (auto news = offline_report.find("news"); news != offline_report.end() && news->is_array())
            news->push_back(fmt("You have won honour enough to be made %s.", nt.c_str()));
    } else {
        play("fanfare");
        toast.emit(fmt("You may rise to the rank of %s!", nt.c_str()), "good");
    }
    rank_ready.emit();
}

int Game::promote_fee() const {
    const Defs::RankDef* r = next_rank(P());
    return r ? r->fee : 0;
}

double Game::next_rank_honour() const {
    const Defs::RankDef* r = next_rank(P());
    return r && r->honour >= 0 ? r->honour : -1.0;
}

std::string Game::promote_check() const {
    const Profile& p = P();
    const Defs::RankDef* r = next_rank(p);
    if (!r || r->honour < 0) return "There is no higher rank but the Crown - and that must be won.";
    const double honour = std::isfinite(p.honour) ? p.honour : 0.0;
    if (honour < r->honour)
        return fmt("Win %d more honour first.", static_cast<int>(std::ceil(r->honour - honour)));
    Goods fee;
    fee.gold() = promote_fee();
    if (!can_afford(me, fee)) return fmt("You need %d gold for the heralds' fee.", promote_fee());
    return "";
}

std::string Game::promote() {
    if (_sent("promote")) return _ans(std::string());
    if (std::string why = promote_check(); !why.empty()) return why;
    Goods fee;
    fee.gold() = promote_fee();
    pay(me, fee);
    Profile& p = P();
    p.rank = rank_index(p) + 1;
    add_log(fmt("%s has been raised to the rank of %s!", p.name.c_str(),
                std::string(Defs::rank_title(p.rank, p.female)).c_str()),
            "good");
    if (ai && ai->letters) ai->letters->note_event("rank", Var::object());
    rank_up.emit(p.rank);
    changed.emit();
    add_honour(0.0);
    return "";
}

} // namespace zz
