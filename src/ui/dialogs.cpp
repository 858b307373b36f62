// Dialogs: the frame every window is opened with, the binding to places, the yes/no window, the
// words for odds, and choosing the place an order starts from.
#include "ui/dialogs.h"

#include <QLabel>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include <QPointer>
#include <QStringList>

#include "core/game.h"
#include "sim/wilds.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"
#include "ui/guide.h"
#include "ui/icon_rect.h"
#include "ui/panel_actions.h"
#include "ui/shield_rect.h"
#include "ui/touch.h"
#include "ui/touch_layer.h"

namespace zz {

using dlg::qs;

namespace {

// The windows _win has made, and the last of them.
int wins_made = 0;
QPointer<QWidget> last_win;
// Counts nesting rather than a total: it goes up around again_() and comes back down, so it stands
// at 0 between openings.
int refits = 0; // openers running again inside a Refit
// The smallest scale a window is built again at, still legible on a small screen.
constexpr double MIN_K = 0.3;

} // namespace

// Notes how many windows exist before the opener builds its own; the destructor compares the count
// to learn whether one was really made.
Dialogs::Refit::Refit(GameScreen* gs, std::function<void()> again)
    : gs_(gs), again_(std::move(again)), made_(wins_made) {}

Dialogs::Refit::~Refit() {
    // An opener that returned early leaves the count unchanged and is not run again. The limit of
    // 2 ends the recursion, since the opener called by again_() makes a Refit of its own.
    if (!gs_ || made_ == wins_made || !last_win || !Touch::layer || refits >= 2) return;
    QWidget* root = last_win;
    if (root->parentWidget() != gs_->modal_layer) return;
    const double s = Touch::layer->fit_now(root);
    if (s >= 0.999 || K::scale() <= MIN_K) return;
    // A little under the measured share: text wraps a little differently at the smaller scale.
    const double k = std::max(MIN_K, K::scale() * s * 0.97);
    // Scale 1.0 with a measured share of 0.8 gives 0.776; scale 0.4 with 0.7 would give about 0.27
    // and is raised to MIN_K. The old window must close first, and the new scale must be set
    // before again_() builds its replacement.
    gs_->close_modal(root);
    K::next_window_at(k);
    ++refits;
    again_();
    --refits;
}

Window Dialogs::_win(GameScreen* gs, const QString& title, int width, bool closable) {
    QPointer<GameScreen> screen(gs);
    // The close callback is needed before the window exists, so it captures this shared slot,
    // which is filled with the root once K::window has returned.
    auto holder = std::make_shared<QPointer<QWidget>>();
    K::Callback on_close;
    if (closable)
        on_close = [screen, holder] {
            if (screen && *holder) screen->close_modal(*holder);
        };
    Window w = K::window(title, width, on_close);
    w.panel->setObjectName("DialogPanel");
    *holder = w.root;
    if (gs) gs->open_modal(w.root, closable);
    ++wins_made;
    last_win = w.root;
    return w;
}

void Dialogs::_bind(const Window& w, const std::vector<std::string>& places) {
    QStringList ids;
    for (const auto& p : places)
        ids << qs(p);
    w.root->setProperty("places", ids);
}

void Dialogs::_close(GameScreen* gs, const Window& w) {
    if (gs && w.root) gs->close_modal(w.root);
}

// An empty why means success. With deny false a refusal still shows its toast but makes no sound.
void Dialogs::_told(GameScreen* gs, const std::string& why, bool deny) {
    if (!gs) return;
    if (!why.empty()) {
        gs->show_toast(qs(why), "bad");
        if (deny) K::play("deny");
        return;
    }
    gs->rebuild_panel();
}

void Dialogs::confirm(GameScreen* gs, const QString& title, const QString& text, std::function<void()> cb) {
    Window w = _win(gs, title, 460);
    w.body->add(K::wrap_label(text, 19, K::C_INK, 440));
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("No", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
    // Closing is deferred, so a second press can still arrive. The flag is shared by every copy of
    // the closure and lets cb run once at most.
    auto done = std::make_shared<bool>(false);
    w.footer->add(K::accent_button("Yes", [screen, root, cb, done] {
        if (*done) return;
        *done = true;
        if (screen && root) screen->close_modal(root);
        // Runs even when the screen has gone, so a callback has to guard whatever it captured, as
        // those in this file do with a QPointer.
        if (cb) cb();
    }));
}

std::pair<QString, QColor> Dialogs::_odds_words(double p) {
    // Infinity would otherwise pass the first test and read as certain victory; it and NaN count
    // as 0, which is hopeless. The thresholds below run from high to low, so 0.6 exactly is still
    // "Likely victory".
    if (!std::isfinite(p)) p = 0.0;
    if (p >= 0.75) return {"Certain victory", K::C_GOOD};
    if (p >= 0.6) return {"Likely victory", K::C_GOOD};
    if (p >= 0.48) return {"An even fight", dlg::C_AMBER};
    if (p >= 0.35) return {"Likely defeat", K::C_BAD};
    return {"Hopeless!", K::C_BAD};
}

// Lists settlements first, then sites, leaving out places with no men or no route. Outlaw camps
// are left out only when the wilds exist to tell them apart.
std::vector<AttackSource> Dialogs::attack_sources(const Game& g, const std::string& target) {
    std::vector<AttackSource> out;
    const auto take = [&](const std::string& id) {
        if (Game::men(g.place_gar(id)) <= 0) return;
        // The route comes back as a word: "no" drops the place, "sea" marks it, and anything else
        // counts as a way by land.
        const std::string r = g.attack_route(g.me, id, target);
        if (r == "no") return;
        out.push_back({id, r == "sea"});
    };
    for (const auto& sid : g.settlements_of(g.me))
        take(sid);
    for (const auto& oid : g.sites_of(g.me))
        if (!g.wilds || !g.wilds->is_camp(oid)) take(oid);
    return out;
}

void Dialogs::pick_source(GameScreen* gs, const std::vector<std::string>& srcs, const QString& title,
                          std::function<void(const std::string&)> cb) {
    if (srcs.empty() || !gs) return;
    // A single source is no choice, so cb is called at once, before this function returns and
    // without a window. Callers must be ready for both timings.
    if (srcs.size() == 1) {
        if (cb) cb(srcs[0]);
        return;
    }
    const Game& g = gs->game();
    Window w = _win(gs, title, 460);
    // The window is tied to every source offered, not only to the one later chosen.
    _bind(w, srcs);
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    auto done = std::make_shared<bool>(false);
    for (const auto& id : srcs) {
        const QString text =
            QString("%1  -  %2")
                .arg(qs(g.place_name(id)), dlg::counted(Game::men(g.place_gar(id)), "soldier", "soldiers"));
        w.body->add(K::button(text, [screen, root, cb, id, done] {
            if (*done) return;
            *done = true;
            if (screen && root) screen->close_modal(root);
            if (cb) cb(id);
        }));
    }
}

// Offers the sources nearest first, by straight-line distance on the map rather than by the length
// of the route, and then opens the march window from the chosen one.
void Dialogs::attack_on(GameScreen* gs, const std::string& target, const std::string& mode) {
    if (!gs) return;
    const Game& g = gs->game();
    const auto srcs = attack_sources(g, target);
    if (srcs.empty()) {
        gs->show_toast("None of your soldiers can reach it.", "bad");
        return;
    }
    const Point t = g.place_pos(target);
    std::vector<std::pair<double, std::string>> by;
    for (const auto& s : srcs) {
        const Point p = g.place_pos(s.src);
        by.push_back({std::hypot(p[0] - t[0], p[1] - t[1]), s.src});
    }
    // The stable sort keeps the order of attack_sources for equal distances, so a settlement comes
    // before a site just as far away.
    std::stable_sort(by.begin(), by.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ids;
    for (const auto& [d, id] : by)
        ids.push_back(id);
    QPointer<GameScreen> screen(gs);
    pick_source(gs, ids, "Attack from where?", [screen, target, mode](const std::string& from) {
        if (screen) march(screen, from, target, mode);
    });
}

// Each closure holds the screen through a QPointer, so an action fired after the screen is freed
// does nothing. The struct must outlive this call, but the screen need not outlive the struct.
void Dialogs::_panel_actions(GameScreen* gs, PanelActions& a) {
    QPointer<GameScreen> screen(gs);
    a.retrain = [screen](const std::string& sid, const std::string& u) {
        if (screen) retrain(screen, sid, u);
    };
    a.confirm = [screen](const QString& title, const QString& text, std::function<void()> yes) {
        if (screen) confirm(screen, title, text, std::move(yes));
    };
    a.attack_on = [screen](const std::string& target, const std::string& mode) {
        if (screen) attack_on(screen, target, mode);
    };
    a.pick_source = [screen](const QString& title, const std::vector<std::string>& srcs,
                             std::function<void(const std::string&)> chosen) {
        if (screen) pick_source(screen, srcs, title, std::move(chosen));
    };
    a.send_carts = [screen](const std::string& sid) {
        if (screen) send_carts(screen, sid);
    };
    a.claim = [screen](const std::string& oid) {
        if (screen) claim(screen, oid);
    };
    a.found = [screen](const std::string& sid) {
        if (screen) found(screen, sid);
    };
    a.gather = [screen](const std::string& fid) {
        if (screen) gather(screen, fid);
    };
}

void Dialogs::guide(GameScreen* gs, const std::string& topic) {
    Guide::open(gs, topic);
}

} // namespace zz
