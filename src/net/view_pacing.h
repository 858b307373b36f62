#pragma once
// How one view pass shares its time among the players: first the views owed after deeds, from
// where the last pass stopped, then the regular views round-robin from the player after the last
// one served, while the pass has spent less than its budget. At least one owed view is served in
// every pass, however dear, so that a player's deed is always answered. No Qt.
#include <cstddef>

namespace zz {

// n players, by their index. owed(i): a view is owed to player i after a deed; serve_owed(i) sends
// it (and clears the mark). due(i): player i's regular view is due; serve(i) sends it. spent():
// the milliseconds the pass has spent so far. rr is the player the round-robin served last and
// owe_rr where the owed views go on: both carry over from pass to pass.
template <class Owed, class ServeOwed, class Due, class Serve, class Spent>
void pace_views(std::size_t n, double budget_ms, std::size_t& rr, std::size_t& owe_rr, Owed owed,
                ServeOwed serve_owed, Due due, Serve serve, Spent spent) {
    if (n == 0) return;
    owe_rr %= n;
    for (std::size_t k = 0, served = 0; k < n; ++k) {
        const std::size_t i = (owe_rr + k) % n;
        if (!owed(i)) continue;
        if (served > 0 && spent() >= budget_ms) {
            owe_rr = i;
            break;
        }
        ++served;
        serve_owed(i);
    }
    for (std::size_t steps = 0; steps < n && spent() < budget_ms; ++steps) {
        rr = (rr + 1) % n;
        if (due(rr)) serve(rr);
    }
}

} // namespace zz
