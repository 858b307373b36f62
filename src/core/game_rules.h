#pragma once
// The world's fixed numbers: limits, graces, queue sizes and file names the rules share.
#include <array>
#include <cstddef>
#include <string_view>

#include "core/goods.h"

namespace zz {

struct GameRules {
    static constexpr int SAVE_VERSION = 6;
    static const Goods RES_VALUE;
    static constexpr std::array<std::string_view, 5> LOCAL_RES{"food", "wood", "stone", "iron", "coal"};
    static constexpr std::array<std::string_view, 4> TIERS{"village", "town", "city", "capital"};
    static int TIER_IDX(std::string_view tier); // -1 for a tier not in the order
    static constexpr double PLAYER_GRACE = 2400.0;
    static constexpr double SEAT_SHIELD = 36000.0;
    static constexpr double RAID_GRACE = 1500.0;
    static constexpr double AWAY_AGE = 0.1;
    static constexpr double INTEL_FRESH = 1500.0;
    static constexpr double VISION = 70.0;
    static constexpr double SITE_RANGE = 120.0;
    static constexpr double PEACE_HOLDS = 86400.0;
    static constexpr int HMAIL_KEEP = 50;
    static constexpr int AWAY_STEP = 15;

    // The perspective's news and the chronicle: trimmed to KEEP once past MAX.
    static constexpr std::size_t NEWS_MAX = 300, NEWS_KEEP = 250;
    static constexpr std::size_t CHRON_MAX = 300, CHRON_KEEP = 250;
    // The six works held as levels on the settlement record itself, not on plots.
    static constexpr std::array<std::string_view, 6> FIXED_KEYS{"keep", "walls", "towers",
                                                                "moat", "pits",  "oil"};
    // Amounts in a cost or gain must be finite and not negative; anything else is refused whole.
    static constexpr double PAY_TOLERANCE = 0.001;
    static constexpr std::size_t BUILD_QUEUE_MAX = 3;
    static constexpr std::size_t TRAIN_QUEUE_MAX = 6;
    static constexpr int TRAIN_MAX = 10000; // men in one order
    static constexpr std::size_t RESEARCH_QUEUE_MAX = 2;
    // Goods in one market order at most; more is refused, not cut down.
    static constexpr double TRADE_MAX = 1.0e6;
    static constexpr int HEAL_MAX_STEP = 2000;
    static constexpr double SOLDIER_EAT = 0.045; // food a minute per unit of upkeep of a human lord's men
    // Fully faded opinion modifiers are dropped when a new reason arrives at a list this long.
    static constexpr std::size_t MODS_KEPT = 30;
    static constexpr std::size_t LORD_NAME_MAX = 24, HOUSE_NAME_MAX = 32;

    // Files in the per-user data folder; with no folder nothing is read or written.
    static constexpr std::string_view SAVE_FILE = "st_corvellan_save.dat",
                                      SAVE_BAK = "st_corvellan_save.bak.dat",
                                      PEEK_FILE = "st_corvellan_peek.json", SETTINGS_FILE = "settings.json",
                                      HALL_FILE = "hall_of_kings.json";
    static constexpr std::size_t LOG_SAVED = 150, HALL_MAX = 30, BEFORE_KEEP = 4;
};

} // namespace zz
