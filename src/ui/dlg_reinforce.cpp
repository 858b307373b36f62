// Reinforcement: the list of the player's towns that can send soldiers to a threatened place,
// quickest first, each opening the march window.
#include <algorithm>
#include <cmath>
#include <limits>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>

#include "core/game.h"
#include "ui/dialogs.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"

namespace zz {

using dlg::qs;

// Gives the march time from one town to a place as path length over army speed and game pace, or
// infinity when can_move answers "no". A path through (0,0), (3,4) and (3,10) is 5 + 6 = 11 long,
// so speed 2 and pace 2 give 2.75.
double Dialogs::_reinforce_time(const Game& g, const std::string& from, const std::string& to) {
    const std::string how = g.can_move(g.me, from, to);
    if (how == "no") return std::numeric_limits<double>::infinity();
    const std::vector<Point> pts = how == "sea" ? g._sea_pts(from, to) : g._land_pts(g.me, from, to);
    double len = 0.0;
    // Testing i + 1 rather than size() - 1 keeps an empty path from wrapping the unsigned size;
    // such a path has length 0.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        len += std::hypot(pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1]);
    // The floor keeps the division below finite for an army whose speed comes out as zero.
    const double speed = std::max(g.army_speed(g.place_gar(from), how == "sea"), 1e-6);
    const double pace = g.pace > 0 ? g.pace : 1.0;
    return len / speed / pace;
}

void Dialogs::reinforce(GameScreen* gs, const std::string& target) {
    if (!gs) return;
    const Game& g = gs->game();
    if (!g.S.contains(target) && !g.SITES.contains(target)) return;
    // 1. The enemy's arrival.
    double enemy = std::numeric_limits<double>::infinity();
    // Any army not owned by the player that heads for the target counts, and the earliest sets the
    // deadline. With none, the deadline stays infinite.
    for (const auto& [aid, a] : g.A)
        if (a.target == target && a.owner != g.me) enemy = std::min(enemy, g.army_eta(aid));
    // 2. The choices, quickest first.
    std::vector<std::pair<double, std::string>> choices;
    for (const auto& sid : g.settlements_of(g.me)) {
        if (sid == target || Game::men(g.place_gar(sid)) <= 0) continue;
        const double t = _reinforce_time(g, sid, target);
        // Infinity marks a town with no way to the target, so it never becomes a button.
        if (std::isfinite(t)) choices.push_back({t, sid});
    }
    // Being stable, the sort leaves towns with equal times in the order settlements_of gave them.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // 3.
    Window w = _win(gs, QString("Reinforce %1").arg(qs(g.place_name(target))), 560);
    w.root->setObjectName("ReinforceWindow");
    _bind(w, {target});
    // 4.
    if (std::isfinite(enemy))
        w.body->add(K::label(QString("The enemy arrives in %1.").arg(qs(Game::fmt_time(enemy))), 19, K::C_BAD,
                             "bold"));
    // 5.
    if (choices.empty())
        w.body->add(
            K::wrap_label("No other town can send soldiers. Hire mercenaries at an Inn, or pay them off!", 17,
                          K::C_INK, 520));
    // 6.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // One flag is shared by all the town buttons, so only the first click to get through opens a
    // march.
    auto done = std::make_shared<bool>(false);
    for (std::size_t i = 0; i < choices.size() && i < 8; ++i) {
        const auto& [t, sid] = choices[i];
        // A tie is late: 30 against 30 fails t < enemy. With no enemy on the way every finite time
        // is in time.
        const bool late = !(t < enemy);
        const QString text = QString("%1 - %2 - %3 %4")
                                 .arg(qs(g.sname(sid)))
                                 .arg(dlg::counted(Game::men(g.place_gar(sid)), "man", "men"))
                                 .arg(qs(Game::fmt_time(t)))
                                 .arg(late ? "(too late!)" : "");
        // The click comes after this function has returned, so the closure holds its own copies of
        // the town and target, and guarded pointers to the screen and window.
        KButton* b = K::button(text, [screen, root, sid = sid, target, done] {
            if (!screen || *done) return;
            *done = true;
            if (root) screen->close_modal(root);
            march(screen, sid, target, "move");
        });
        b->setObjectName(qs("From_" + sid));
        // A late town is only dimmed; its button still works.
        if (late) {
            auto* fx = new QGraphicsOpacityEffect(b);
            fx->setOpacity(0.6);
            b->setGraphicsEffect(fx);
        }
        w.body->add(b);
    }
    w.footer->add(K::button("Cancel", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
}

} // namespace zz
