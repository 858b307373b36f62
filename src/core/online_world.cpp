/*
 * Converts an online world's settings and war notices to and from their saved form, and normalize
 * then raises low counters to 1 and replaces a malformed roll.
 */
#include "core/online_world.h"

#include <algorithm>

namespace zz {

Var save_value(const WarNotice& n) {
    return Var::array({n.by, n.on, n.begin});
}

bool load_value(WarNotice& n, const Var& v) {
    if (!v.is_array() || v.size() != 3) return false;
    // Filled aside first, so a bad entry leaves n unchanged.
    WarNotice x;
    if (!load_value(x.by, v[0]) || !load_value(x.on, v[1]) || !load_value(x.begin, v[2])) return false;
    n = std::move(x);
    return true;
}

const Fields<OnlineWorld>& OnlineWorld::fields() {
    using W = OnlineWorld;
    // Built once, on the first call; a member must be listed here to pass through the table.
    static const Fields<W> f{ZZ_FIELD(W, name),       ZZ_FIELD(W, made_unix),   ZZ_FIELD(W, next_h),
                             ZZ_FIELD(W, max_humans), ZZ_FIELD(W, pvp),         ZZ_FIELD(W, newcomer_peace),
                             ZZ_FIELD(W, war_notice), ZZ_FIELD(W, seat_shield), ZZ_FIELD(W, idle_days),
                             ZZ_FIELD(W, move_wait),  ZZ_FIELD(W, chat),        ZZ_FIELD(W, aid_stay),
                             ZZ_FIELD(W, aid_max),    ZZ_FIELD(W, lords_cap),   ZZ_FIELD(W, notices),
                             ZZ_FIELD(W, crowned),    ZZ_FIELD(W, next_mail),   ZZ_FIELD(W, msg_n),
                             ZZ_FIELD(W, motd),       ZZ_FIELD(W, min_age),     ZZ_FIELD(W, roll)};
    return f;
}

void OnlineWorld::normalize() {
    // Ids are numbered from 1, so the first lord is "h1".
    next_h = std::max(next_h, 1);
    next_mail = std::max<std::int64_t>(next_mail, 1);
    if (!roll.is_array()) roll = Var::array();
}

} // namespace zz
