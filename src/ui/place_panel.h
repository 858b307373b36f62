#pragma once
// PlacePanel: the side panel of the game screen showing the selected place (an own town with its
// tabs, a foreign place, a site, a ruin, a find or a camp) and every order that can be given there.
// It reads the world for display and changes it only through the world's orders. Live numbers
// are kept current by refreshers four times a second; the view is rebuilt when its place changes.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QColor>
#include <QString>

#include "core/game_signals.h"
#include "core/goods.h"
#include "ui/panel_actions.h"
#include "ui/widgets.h"

class QLabel;
class QScrollArea;

namespace zz {

class Game;
class GameScreen;

class PlacePanel : public KPanel {
    Q_OBJECT
public:
    static constexpr double REFRESH_S = 0.25;
    static constexpr int GUARD_MS = 250, GUARD_FRAMES = 2, CALM_MS = 300;
    static constexpr int TEXT_W = 420; // width of the views' wrapped texts, in units

    PlacePanel(Game& game, GameScreen* gs, QWidget* parent = nullptr);

    GameScreen* gs = nullptr;
    std::string pid;
    std::string tab = "town";
    zz::Box* body = nullptr;
    std::vector<std::function<void()>> _dyn;
    bool _want_rebuild = false;
    double _t = 0.0;
    QScrollArea* _scroll = nullptr;
    long long _deed_ms = -100000;
    long long _deed_frame = -100;
    long long _calm_ms = -100000;

    // The windows the panel opens; the dialogs fill these in.
    PanelActions actions;
    // The monotonic millisecond clock and whether the left pointer button is held; tests replace them.
    std::function<long long()> now_ms;
    std::function<bool()> left_held;
    long long frames = 0; // frames processed since the panel was made
    int rebuilds = 0;     // views built (for tests and the benchmark)
    int refresh_runs = 0; // passes of the refreshers

    void show_place(const std::string& id, const std::string& tab_name = "");
    void show_region(const std::string& id, const std::string& tab_name = "") { show_place(id, tab_name); }
    void rebuild();
    void _rebuild_soon();
    bool _rushed();
    Goods _have(const std::string& sid) const;
    void _toast_err(const std::string& e);
    // Every frame, with the frame time in real seconds.
    void _frame(double dt);
    // The width the view asks for: the standard 472 units, or more when its content needs it.
    int wanted_width() const;
    // Keeps the right edge where it is and takes the width the view asks for.
    void _fit();
    // Runs every refresher of the current view once.
    void _refresh();
    // Adds a part of the view: the one the last build made from the same inputs (sig, which must
    // name everything make reads that no refresher of the part sets again), put back with its
    // refreshers, else what make adds to body. Either way the part's refreshers run once.
    void _part(const QString& sig, const std::function<void()>& make);
    int parts_reused = 0; // parts put back rather than made (for tests and the benchmark)

    void _header(const std::vector<std::string>& arms, const QString& title, const QString& sub,
                 const QString& who = "", QColor who_col = QColor());
    // The handbook's info button for topic and the close button, at the end of a header row.
    void _end_buttons(zz::Box* row, const std::string& topic);
    // Title, subtitle (when not empty) and owner line (when not empty) into row, then the end buttons,
    // and the row into the body.
    void _header_words(zz::Box* row, const QString& title, const QString& sub, const QString& who,
                       QColor who_col, const std::string& topic);
    QString _seat_sub(const std::string& sid, const QString& kind, const QString& extra) const;
    // The shire of a settlement as a sentence names it: its name, or "the shire of London" where
    // the shire bears the name of its own town.
    static std::string shire_words(const Game& g, const std::string& sid);
    QString _rel_text(const std::string& o) const;
    void _tabs(const std::vector<std::pair<std::string, QString>>& list);

    // The views.
    void _build_town();
    void _build_foreign();
    void _build_site();
    void _build_ruin();
    void _build_find();
    void _build_camp(const std::string& oid);
    // The header of the find and camp views: the thing's map picture (pic), title, subtitle and an
    // owner line when who is not empty.
    void _wild_header(const std::string& pic, const QString& title, const QString& sub,
                      const QString& who = "", QColor who_col = QColor());
    // The own town's tabs and their parts.
    void _tab_town();
    void _tab_army();
    void _tab_recruit();
    void _tab_research();
    void _tab_trade();
    void _figures(const std::string& sid);
    void _goods_strip(const std::string& sid);
    void _queue_box(const std::string& sid);
    void _queue_rows(const std::string& sid);
    void _building_row(const std::string& sid, const std::string& key, int i, const std::string& b);
    void _building_parts(const std::string& sid, const std::string& key, int i, const std::string& b, int cur,
                         int mx, const QString& tip);
    QWidget* _level_dots(int cur, int mx) const;
    void _repair_box(const std::string& sid);
    void _policy_row(const std::string& sid, const std::string& key, const QString& label_text,
                     const std::vector<QString>& names, const std::vector<QString>& tips);
    void _unit_row(const std::string& sid, const std::string& u, QColor c1, QColor c2, bool merc);
    void _unit_parts(const std::string& sid, const std::string& u, QColor c1, QColor c2, bool merc,
                     const std::string& why, int t, const QString& each_text);
    void _train_queue(const std::string& sid, QColor c1, QColor c2);
    void _wounded_rows(const std::string& sid);
    // Parts shared by the foreign place and site views.
    void _intel_box(const std::string& id);
    void _send_scout(const std::string& id);
    void _attack_actions(const std::string& id);
    void _site_mine(const std::string& oid);
    // The parts of a site of the lord's own, top to bottom.
    void _site_work(const std::string& oid);
    void _site_deeds(const std::string& oid);
    void _site_camp(const std::string& oid);
    void _site_guards(const std::string& oid);
    void _site_leave(const std::string& oid);
    void _site_free(const std::string& oid);

    static std::string bicon(const std::string& b) { return b; }
    static std::string effect_text(const std::string& b, int l, const std::string& sid = "");
    static std::string stat_line(const std::string& u, int t);
    // A kind's attack, armour, hit points and range at a tier, each cut to a whole number: what the
    // recruit tab and the handbook both show.
    struct Strength {
        int atk = 0, arm = 0, hp = 0, rng = 0;
    };
    static Strength strength(std::string_view u, int t);

    // The player's places with soldiers from which an attack on id can set out.
    std::vector<std::string> attack_sources(const std::string& id) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // A button whose order is guarded against double clicks: a refusal is toasted, success rebuilds.
    KButton* _guarded(const QString& text, std::function<std::string()> order, int min_w = 0);
    // Marks one button of a row as the chosen one.
    static void _mark_chosen(KButton* b);
    QWidget* _portrait(const std::string& u, int side, QColor c1, QColor c2, int tier) const;
    QLabel* _text(const QString& t, QColor col = QColor(), int size = 16) const;
    void _add_text(const QString& t, QColor col = QColor(), int size = 16);
    void _heading(const QString& t);
    double _pace() const;
    // Puts the cost row of cost against have into area, unless the row shown there says the same.
    void _cost_into(zz::Box* area, const Goods& cost, const Goods& have) const;

    // One part of the view: its widgets in body (with their stretch) and its refreshers.
    struct Part {
        QString sig;
        std::vector<std::pair<QWidget*, int>> widgets;
        std::vector<std::function<void()>> dyn;
    };
    // Takes the view out of body: the parts into spare_, everything else to be freed.
    void _set_aside();
    // Frees the parts the new view did not use again.
    void _free_spare();

    Game& g_;
    std::vector<Part> parts_;                    // the parts of the view shown
    std::map<QString, std::vector<Part>> spare_; // the last view's parts while a build runs
    bool in_part_ = false;
    Connection on_region_, on_rank_, on_intel_;
    bool soon_queued_ = false;
    int soon_after_ = 0;   // rebuilds when a rebuild at the end of the frame was last asked for
    int keep_scroll_ = -1; // the scroll position to restore once the rebuilt view is long enough
    unsigned gen_ = 0;     // bumped by every rebuild so a refresh pass stops when its view is gone
};

} // namespace zz
