// The Crown of England and the end of a single-player reign.
#include "core/crown.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"

namespace zz {

namespace {

constexpr const char* ENGLAND = "ENG";
constexpr const char* LONDON = "london";

} // namespace

bool Game::_crown_checks() {
    return crown->checks();
}
void Game::_crown() {
    crown->crown();
}
double Game::reign_seconds() const {
    return crown->reign_seconds();
}
void Game::_end_game(const std::string& kind, const std::string& why) {
    crown->end_game(kind, why);
}
void Game::_world_crown() {
    crown->world_crown();
}

// The order matters: a coronation comes first, then the loss of the Crown, then sovereignty, so a
// lord crowned in this pass goes through the later tests at once. After any end the method
// returns, so no later test runs on a finished game.
bool Crown::checks() {
    Game& g = g_;
    // A region is held when its main seat, the settlement of the region's own id, is.
    auto held = [&](const std::string& rid) { return g.owner_of(rid) == g.me && !g.is_ruin(rid); };
    int total = 0, have = 0;
    // An empty map starts as false; otherwise a loop that never runs would make the lord sovereign
    // of nothing.
    bool every_region = !g.MAP.empty();
    for (const auto& [rid, r] : g.MAP) {
        const bool mine = held(rid);
        every_region = every_region && mine;
        if (r.country != ENGLAND) continue;
        ++total;
        have += mine;
    }

    Profile& p = g.P();
    // Without total > 0 a map with no English region would crown the lord, since 0 == 0.
    if (!p.crowned && total > 0 && have == total) crown();
    if (p.crowned) {
        if (!held(LONDON)) {
            end_game("crown_lost", "London has fallen");
            return false;
        }
        // Doubling avoids the rounding of total / 2. With 39 English regions, 19 held gives 38 <
        // 39 and the Crown is lost, while 20 gives 40 and it stays. Exactly half is enough.
        if (2 * have < total) {
            end_game("crown_lost", "Half of England is lost");
            return false;
        }
        // The flag is set with the reward, so the honour and the message come once and not at each
        // check.
        if (!p.sovereign && every_region) {
            p.sovereign = true;
            g.add_honour(500.0);
            g.add_log(p.name + " is now Sovereign of all Britain and Ireland, from Shetland to Jersey!",
                      "good");
        }
    }
    // A world without any settlement (no map loaded) has no last stronghold to lose.
    if (g.running && !g.S.empty() && g.settlements_of(g.me).empty()) {
        end_game("fallen", "Your last stronghold has fallen");
        return false;
    }
    return true;
}

// Everything here goes to g.P() and g.me, the lord of the current perspective, so world_crown must
// enter that lord's view before it calls this.
void Crown::crown() {
    Game& g = g_;
    Profile& p = g.P();
    p.crowned = true;
    p.crown_unix = g.real_clock().unix_time();
    p.rank = Profile::RANK_MAX;
    for (const auto& sid : g.settlements_of(g.me))
        g._dirty(sid); // their people are glad of it
    // This moment lies 1800 to 3600 ahead on the game clock, while crown_unix above is real time.
    // The two must not be compared.
    p.pretender_t = g.clock + g.rng.randf_range(1800.0, 3600.0);
    g.add_honour(300.0);
    g.add_log(
        "Long live " + std::string(Defs::rank_title(p.rank, p.female)) + " " + p.name +
            "! You have been crowned at Westminster. Now hold the Crown against every pretender and rebel.",
        "good");
    g.crowned_signal.emit();
    if (!g.multi) g.save_game();
}

void Crown::world_crown() {
    Game& g = g_;
    if (!g.multi) return;
    SeeAs world(g, "");
    // 1. English seats by owner, owners in the order first met.
    IdMap<int> held;
    int total = 0;
    bool any_region = false;
    for (const auto& [rid, r] : g.MAP) {
        any_region = true;
        if (r.country != ENGLAND) continue;
        ++total;
        // A ruined seat still counts in total but for no owner, so nobody can be crowned while an
        // English seat lies in ruins.
        if (g.is_ruin(rid)) continue;
        const std::string o = g.owner_of(rid);
        if (!o.empty()) ++held[o];
    }
    if (total == 0) return;
    auto count = [&](const std::string& h) {
        auto it = held.find(h);
        return it == held.end() ? 0 : it->second;
    };
    // This is a reference into the world's state: assigning or clearing it changes who wears the
    // Crown.
    std::string& crowned = g.world.crowned;
    // 2.
    if (crowned.empty()) {
        for (const auto& [o, n] : held) {
            // Each seat has one owner, so at most one lord can reach n == total.
            if (n != total || !g.is_human(o) || !g._active(o)) continue;
            crowned = o;
            bool female = false;
            {
                // The inner block ends the lord's view before the news is added, so the news goes
                // out from the world's perspective. The rank title needs the profile, so female is
                // read while the view lasts.
                SeeAs as(g, o);
                crown();
                female = g.P().female;
            }
            g.add_news(std::string(Defs::rank_title(Profile::RANK_MAX, female)) + " " + g.who(o) +
                           " has been crowned at Westminster!",
                       "good");
            return;
        }
        return;
    }
    // 3.
    if (!g._active(crowned)) {
        // The throne is only freed here. A new lord can be crowned in a later call, through step
        // 2.
        crowned.clear();
        return;
    }
    // A copy is needed, because crowned is a reference and is cleared below while the lord's name
    // is still in use.
    const std::string h = crowned;
    const bool london = g.owner_of(LONDON) == h && !g.is_ruin(LONDON);
    // 4. Online the game goes on: the lord keeps the rank below the Crown at most.
    if (!london || 2 * count(h) < total) {
        crowned.clear();
        {
            SeeAs as(g, h);
            Profile& p = g.P();
            p.crowned = false;
            // The minimum only takes away the top rank and leaves a lower one as it is.
            p.rank = std::min(p.rank, Profile::RANK_MAX - 1);
            g.add_log(std::string("The Crown is lost: ") +
                          (london ? "half of England is lost" : "London has fallen") + ".",
                      "bad");
        }
        g.add_news(Names::in_text(g.who(h), true) +
                       " has lost the Crown of England. The throne stands empty.",
                   "war");
        return;
    }
    // 5.
    if (g._pf(h).sovereign || !any_region) return;
    // One region with a ruined seat or another owner is enough to put off sovereignty, in England
    // or outside it.
    for (const auto& [rid, r] : g.MAP)
        if (g.owner_of(rid) != h || g.is_ruin(rid)) return;
    SeeAs as(g, h);
    Profile& p = g.P();
    p.sovereign = true;
    g.add_honour(500.0);
    g.add_log(p.name + " is now Sovereign of all Britain and Ireland, from Shetland to Jersey!", "good");
}

double Crown::reign_seconds() const {
    const Profile& p = g_.P();
    if (!p.crowned) return 0.0;
    const double s = g_.real_clock().unix_time() - p.crown_unix;
    // A clock set back reads as a reign just begun.
    return std::isfinite(s) ? std::max(0.0, s) : 0.0;
}

long long Crown::score(int max_regions, double reign, double honour) {
    // 10 regions, a reign of 7200 seconds and honour 51 give 1000 + 200 + 25.5 = 1225.5, which is
    // cut to 1225.
    const double s = max_regions * 100.0 + reign / 36.0 + honour * 0.5;
    // This must come before the clamp, which lets NaN through; converting NaN to an integer is
    // undefined.
    if (!std::isfinite(s)) return 0;
    constexpr double lim = 9.0e15; // well inside what a double and a long long both hold exactly
    return static_cast<long long>(std::trunc(std::clamp(s, -lim, lim)));
}

Var Crown::hall_entry(const std::string& kind, const std::string& why) const {
    const Game& g = g_;
    const Profile& p = g.P();
    const double now = g.real_clock().unix_time();
    const double reign = reign_seconds();
    // A start time of 0 or less counts as unknown and gives 0 seconds played, as does a clock set
    // back before the start.
    const double played =
        p.start_unix > 0.0 && std::isfinite(now - p.start_unix) ? std::max(0.0, now - p.start_unix) : 0.0;
    Var arms = Var::array();
    for (const auto& a : p.arms)
        arms.push_back(a);
    return Var{{"kind", kind},
               {"why", why},
               {"name", p.name},
               {"house", p.house},
               {"title", std::string(Defs::rank_title(p.rank, p.female))},
               {"crowned", p.crowned},
               {"reign", reign},
               {"max_regions", p.stats.max_regions},
               {"conquered", p.stats.conquered},
               {"won", p.stats.won},
               {"arms", arms},
               {"played", played},
               {"date", g.real_clock().local_date().iso()},
               {"score", score(p.stats.max_regions, reign, std::isfinite(p.honour) ? p.honour : 0.0)}};
}

void Crown::end_game(const std::string& kind, const std::string& why) {
    Game& g = g_;
    if (g.multi || !g.running) return;
    // Clearing the flag first makes a second call return at once, also one made by a listener of
    // game_over. The hall and the listeners then get the same entry.
    g.running = false;
    const Var entry = hall_entry(kind, why);
    g.add_to_hall(entry);
    g.delete_save();
    g.game_over.emit(entry);
}

} // namespace zz
