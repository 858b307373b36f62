#pragma once
// How one view pass shares its time among the players: first the views owed after deeds, from
// where the last pass stopped; then the players whose last view is late, whoever they are, the
// longest waiting first; then the regular views round-robin from the player after the last one served. The
// owed views may take up to the bound from the first of them, or from the start of the pass (as the caller
// chooses), and the late ones the pass up to its bound; the regular ones only its share, so that a pass that
// keeps everyone's views on time leaves the frame short. At least one owed view is served in
// every pass, however dear, so that a player's deed is always answered. No Qt.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace zz {

struct ViewBudget {
    double share_ms = 0.0; // regular views start only while the pass has spent less than this
    double bound_ms = 0.0; // no view starts once the pass has spent this
    // When above zero, the owed views have a bound of their own, counted from the first of them,
    // so that what the pass spent before them (a first picture, the shared refresh) does not
    // hold back a deed's view to a later pass; the late and regular views then start only while
    // the pass as a whole is under bound_ms.
    double owed_ms = 0.0;
};

// The budget of a pass in a frame that had spent frame_ms before the pass began, the pass having
// spent pass_ms so far (its shared refresh): the pass keeps to what is left of the frame's aim, to
// its own bound at most, and the regular views to their share of that. With nothing left, only the
// one owed view that every pass serves.
inline ViewBudget frame_budget(double frame_ms, double pass_ms, double aim_ms, double bound_ms,
                               double share_ms) {
    const double room = std::clamp(aim_ms - frame_ms, 0.0, bound_ms);
    // An owed bound of zero would mean the pass's own: a small one keeps to the first owed view.
    return ViewBudget{std::min(share_ms, room), room, std::max(room - pass_ms, 0.001)};
}

// n players, by their index. owed(i): a view is owed to player i after a deed; serve_owed(i) sends
// it (and clears the mark). due(i): player i's regular view is due; late(i): it is late, and
// last(i) when the player's last view was (the smaller, the longer ago); serve(i) sends it. spent(): the
// milliseconds the pass has spent so far. rr is the player the round-robin served last and owe_rr where the
// owed views go on: both carry over from pass to pass.
template <class Owed, class ServeOwed, class Due, class Late, class Last, class Serve, class Spent>
void pace_views(std::size_t n, ViewBudget budget, std::size_t& rr, std::size_t& owe_rr, Owed owed,
                ServeOwed serve_owed, Due due, Late late, Last last, Serve serve, Spent spent) {
    if (n == 0) return;
    owe_rr %= n;
    rr %= n;
    const double owed_from = budget.owed_ms > 0.0 ? spent() : 0.0;
    const double owed_bound = budget.owed_ms > 0.0 ? budget.owed_ms : budget.bound_ms;
    for (std::size_t k = 0, served = 0; k < n; ++k) {
        const std::size_t i = (owe_rr + k) % n;
        if (!owed(i)) continue;
        if (served > 0 && spent() - owed_from >= owed_bound) {
            owe_rr = i;
            break;
        }
        ++served;
        serve_owed(i);
    }
    std::vector<std::size_t> lates;
    for (std::size_t k = 1; k <= n; ++k)
        if (const std::size_t i = (rr + k) % n; late(i)) lates.push_back(i);
    std::stable_sort(lates.begin(), lates.end(),
                     [&](std::size_t a, std::size_t b) { return last(a) < last(b); });
    for (std::size_t k = 0; k < lates.size() && spent() < budget.bound_ms; ++k)
        serve(lates[k]);
    for (std::size_t steps = 0; steps < n && spent() < budget.share_ms; ++steps) {
        rr = (rr + 1) % n;
        if (due(rr)) serve(rr);
    }
}

} // namespace zz
