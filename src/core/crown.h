#pragma once
// The Crown of England: coronation, losing the Crown, becoming sovereign, the fall of the last
// settlement and the end of a single-player reign with its entry in the hall.
#include <string>

#include "core/var.h"

namespace zz {

class Game;

class Crown {
public:
    explicit Crown(Game& g) : g_(g) {}

    // The single-player checks of each second; false when the game ended there.
    bool checks();
    // Crowns the lord of the current perspective.
    void crown();
    // Real seconds since the coronation; 0 when not crowned.
    double reign_seconds() const;
    // Online, once a second: the one crowned human lord is crowned, loses the Crown, or becomes
    // sovereign. Works in the world's own perspective.
    void world_crown();
    // Ends a running single-player game and writes its entry into the hall.
    void end_game(const std::string& kind, const std::string& why);
    // The hall entry of the reign as it stands now.
    Var hall_entry(const std::string& kind, const std::string& why) const;
    // The score of a reign: max_regions x 100 + reign / 36 + honour / 2, cut toward zero.
    static long long score(int max_regions, double reign, double honour);

private:
    Game& g_;
};

} // namespace zz
