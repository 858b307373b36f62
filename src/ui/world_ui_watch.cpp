// What the game screen tells of an online world as it changes: each new letter of the player mail
// and each new message as a toast, the world's news in the ticker (the keeper's announcements as a
// toast as well), a new battle report as battle news, a new seat as a greeting,
// and the side panel drawn anew when the standing with the owner of its place changes.
#include <QPointer>
#include <QTimer>

#include <utility>

#include "core/game.h"
#include "core/lordship.h"
#include "core/profile.h"
#include "core/text_fmt.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"
#include "ui/message_ui.h"
#include "ui/place_panel.h"
#include "ui/world_ui.h"

namespace zz {

namespace {

std::int64_t last_report(const Game& g) {
    const auto& r = g.P().reports;
    return r.empty() || !r.back().id ? 0 : *r.back().id;
}

// Lives as a child of the game screen and lets go of the world's signals with it.
class Watch : public QObject {
public:
    explicit Watch(GameScreen* gs) : QObject(gs), gs_(gs), g_(gs->game()) {
        setObjectName("WorldWatch");
        mail_ = WorldUI::last_mail_id(g_);
        msg_ = MessageUI::last_id(g_);
        rep_ = last_report(g_);
        home_ = g_.P().seat;
        h_mail_ = g_.hmail_changed.connect([this] { on_mail(); });
        h_msg_ = g_.msgs_changed.connect([this] { on_msgs(); });
        h_rep_ = g_.report_added.connect([this] { on_report(); });
        panel_ = panel_key();
        h_rel_ = g_.offers_changed.connect([this] { on_standing(); });
        h_chg_ = g_.changed.connect([this] { on_standing(); });
        h_news_ = g_.world_news.connect([this](const ChronEntry& e) { on_news(e); });
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] { watch_home(); });
        t->start(500);
    }
    ~Watch() override {
        g_.hmail_changed.disconnect(h_mail_);
        g_.msgs_changed.disconnect(h_msg_);
        g_.report_added.disconnect(h_rep_);
        g_.offers_changed.disconnect(h_rel_);
        g_.changed.disconnect(h_chg_);
        g_.world_news.disconnect(h_news_);
    }

private:
    bool mine() const { return gs_ && g_.multi && gs_->_mine(); }
    void on_mail() {
        if (!mine()) return;
        bool any = false;
        int told = 0;
        for (const HumanMail& m : g_.P().hmail) {
            // A flood of letters is told three at a time; the rest wait in the post.
            if (m.id <= mail_ || told >= 3) continue;
            ++told;
            const bool alarm = m.k == "ally_attacked";
            gs_->show_toast(dlg::qs(WorldUI::mail_text(g_, m)), alarm || m.k == "war" ? "war" : "diplo");
            if (!any) K::play(alarm ? "horn" : "letter");
            any = true;
        }
        mail_ = WorldUI::last_mail_id(g_);
        gs_->_refresh_letters();
    }
    void on_msgs() {
        if (!mine()) return;
        int told = 0;
        for (const PlayerMsg& m : g_.P().msgs) {
            if (m.id <= msg_ || m.dir != "in" || m.seen || told >= 3) continue;
            gs_->show_toast(dlg::qs(fmt("%s: \"%s\"", MessageUI::head(g_, m), g_.message_text(m))), "diplo");
            ++told;
        }
        if (told) K::play("letter");
        msg_ = MessageUI::last_id(g_);
    }
    // The world's news joins the ticker; the keeper's announcement is told as a toast too.
    void on_news(const ChronEntry& e) {
        if (!mine()) return;
        gs_->_refresh_ticker();
        if (e.kind == "announce") gs_->show_toast(dlg::qs(WorldUI::news_text(e)), "info");
    }
    void on_report() {
        if (!mine()) return;
        const auto& reps = g_.P().reports;
        if (reps.empty() || last_report(g_) <= rep_) return;
        rep_ = last_report(g_);
        if (!reps.back().seen) WorldUI::battle_news(gs_, reps.back());
    }
    // The panel of another lord's place shows the relation and the soldiers standing guard there,
    // which change without the place itself changing.
    std::pair<std::string, std::string> panel_key() const {
        if (!gs_ || !gs_->place_panel) return {};
        const std::string& sid = gs_->place_panel->pid;
        const std::string owner = g_.place_owner(sid);
        if (!WorldUI::is_other(g_, owner)) return {sid, ""};
        const WorldUI::Guarded there = WorldUI::guard_there(g_, sid);
        return {sid, WorldUI::rel(g_, owner).s + "|" + std::to_string(there.n)};
    }
    void on_standing() {
        if (!mine() || panel_due_) return;
        // Only the standing is compared: a place chosen since is drawn by the panel itself, and
        // one whose standing differs from the last place's is at most drawn once more.
        const auto now = panel_key();
        const bool same = now.second == panel_.second;
        panel_ = now;
        if (same) return;
        panel_due_ = true;
        QTimer::singleShot(0, this, [this] {
            panel_due_ = false;
            if (gs_) gs_->rebuild_panel();
        });
    }
    void watch_home() {
        if (!mine()) return;
        const std::string seat = g_.P().seat;
        if (seat.empty() || seat == home_ || !g_.S.contains(seat) || !g_.SET.contains(seat) ||
            g_.S.at(seat).owner != g_.me)
            return;
        const bool first = home_.empty();
        home_ = seat;
        if (!first) WorldUI::new_home(gs_, seat);
    }

    QPointer<GameScreen> gs_;
    Game& g_;
    std::int64_t mail_ = 0, msg_ = 0, rep_ = 0;
    std::string home_;
    std::pair<std::string, std::string> panel_; // the panel's place and its standing
    bool panel_due_ = false;
    Signal<>::Handle h_mail_{}, h_msg_{}, h_rep_{}, h_rel_{}, h_chg_{};
    Signal<const ChronEntry&>::Handle h_news_{};
};

} // namespace

void WorldUI::watch(GameScreen* gs) {
    if (!gs || gs->findChild<QObject*>("WorldWatch", Qt::FindDirectChildrenOnly)) return;
    new Watch(gs);
}

} // namespace zz
