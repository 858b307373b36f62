#pragma once
// GameScreen: the main screen of a running game. It holds, in drawing order, the world map in the
// centre, the town view while a town is shown, the top bar, the left column (quest and threat
// panels), the place panel, the chronicle ticker, the map tools, the toasts, the castle editor
// while it is open and the modal layer every window opens on. It turns the world's signals into
// refreshes, toasts and windows, closes windows bound to places the player lost, and handles the
// keys. It reads the world and changes it only through the world's orders.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/var.h"
#include "ui/map_port.h"
#include "ui/place_panel.h"

class QLabel;
class QProgressBar;

namespace zz {

class Box;
class Game;
struct GameSignals;
class KButton;
class KPanel;
class MapTip;
class ShieldRect;

class GameScreen : public QWidget {
    Q_OBJECT
public:
    // The centre view; unset, the world map (make_world_map).
    static inline MapFactory make_map;
    static constexpr int TOASTS_MAX = 4;
    static constexpr int TOAST_IN_MS = 200, TOAST_STAY_MS = 4500, TOAST_OUT_MS = 600;

    explicit GameScreen(Game& game, QWidget* parent = nullptr);
    ~GameScreen() override;

    Game& game() const { return game_; }
    // The world's signals, for watchers that need nothing else of it.
    GameSignals& signals() const;

    // --- the frame ---------------------------------------------------------------------------
    MapPort* map = nullptr;
    PlacePanel* place_panel = nullptr; // the side panel of the selected place
    QWidget* modal_layer = nullptr;
    Box* toasts = nullptr;
    QWidget* town_view = nullptr;
    QWidget* castle_view = nullptr;
    std::string _viewer;
    bool prompt_open = false;
    bool _stale_later = false;

    // Windows: root is a window root of the kit; closing is always deferred to the end of the frame.
    void open_modal(QWidget* root, bool closable = true);
    void close_modal(QWidget* root);
    void close_all_modals();
    // The open windows, bottom to top, without those already closing.
    std::vector<QWidget*> windows() const;
    void show_toast(const QString& text, const QString& kind = "info");
    int toast_count() const;
    void check_pending();
    bool _mine() const;
    // The stale-window check run on every region_changed.
    void _check_stale();

    // --- towns, castle, selection and picking -------------------------------------------------
    void enter_town(const QString& sid);
    void leave_town();
    bool in_town() const;
    void open_castle(const QString& sid);
    void close_castle();
    bool in_castle() const { return castle_view != nullptr; }
    void select_place(const QString& id);
    void begin_pick(const std::string& from, const std::string& mode);
    void pick_place(std::function<void(const std::string&)> cb);
    // The place panel shows a place on a tab; "" hides it.
    void show_place(const std::string& id, const std::string& tab = "");
    const std::string& panel_place() const;
    // Shows the panel's place again after an order (nothing while the panel is hidden).
    void rebuild_panel();
    bool _place_there(const std::string& id) const;
    void _on_place_selected(const std::string& id);
    void _on_target_picked(const Var& info);
    void _on_pick_given_up(const Var& info);
    void _on_plot_clicked(const std::string& sid, const std::string& key, int idx);
    void _on_sites_changed();
    void _on_wilds_changed();

    // --- the top bar -------------------------------------------------------------------------
    KPanel* top = nullptr;
    ShieldRect* shield_ctl = nullptr;
    QLabel* name_label = nullptr;
    QLabel* sub_label = nullptr;
    QWidget* name_box = nullptr;
    std::map<std::string, QLabel*> res_amount, res_rate;
    std::map<std::string, QWidget*> res_chip;
    QWidget* honour_row = nullptr;
    QLabel* honour_label = nullptr;
    QProgressBar* honour_bar = nullptr;
    KButton* rank_btn = nullptr;
    QLabel* reign_label = nullptr;
    KButton* letters_btn = nullptr;
    QLabel* letters_badge = nullptr;
    KButton* reports_btn = nullptr;
    QLabel* reports_badge = nullptr;
    int refreshes = 0; // how often the bar was filled (for tests and the benchmark)
    void _refresh();
    void _refresh_letters();
    // The bar's own scale against the kit's: below 1 when the bar, made whole, is wider than the
    // screen, so it is made again smaller as a whole rather than crushing its controls.
    double top_scale = 1.0;
    void _fit_top();

    // --- quest and threat panels, ticker -------------------------------------------------------
    KPanel* quest_panel = nullptr;
    QLabel* quest_title = nullptr;
    QLabel* quest_text = nullptr;
    QProgressBar* quest_bar = nullptr;
    QLabel* quest_prog = nullptr;
    Box* quest_rew = nullptr;
    std::string _quest_id;
    KPanel* threat_panel = nullptr;
    Box* threat_list = nullptr;
    std::map<std::string, QLabel*> _threat_rows; // army id -> its countdown
    std::vector<std::pair<std::string, QWidget*>> _threat_order;
    std::string _threat_sig;
    Box* ticker = nullptr;
    // The map's tooltip, over the ticker, the map tools and the left column.
    MapTip* map_tip = nullptr;
    void _refresh_quest();
    void _refresh_threats();
    void _fit_threats();
    void _refresh_ticker();

    // --- the bottom ---------------------------------------------------------------------------
    Box* map_tools = nullptr;
    KButton* map_btn = nullptr;
    void _place_back_button();
    void _place_toasts();
    void _raise_toasts();

    // Every frame, whether the screen is visible or not.
    void _frame(double dt);

    // Where the player stands on this screen: what the map shows and where, the place and tab in the
    // side panel, the town shown and whether the settings are open. A screen built anew (at another
    // interface size) is put back there with `restore`.
    struct Standing {
        std::string selected, panel, tab, town;
        bool camera = false;
        double cx = 0.0, cy = 0.0, zoom = 0.0;
        bool settings = false;
    };
    Standing standing() const;
    void restore(const Standing& s);

    // --- notices ------------------------------------------------------------------------------
    // The notices the world raises on its own (the battle prompt, an outlaws' demand, events,
    // rewards, tribute, the crown and the end) open one at a time: the next once the one shown has
    // closed, waiting battle prompts first. A notice opens only once the pointer is up, a little
    // after the last press or release and after the notice before it closed, so a button of it
    // never lands under a click meant for what was there; a release whose press came before a
    // notice was shown does not reach its buttons. While a demand waits its turn its time to
    // answer stands still.
    static constexpr long long NOTICE_CALM_MS = 400;
    // A notice whose buttons spend (an event's choices, a demand's payment) shown within that time
    // of a window closing takes no click until the time is up.
    enum class NoticeKind { plain, battle, spends, demand };
    void _notice(std::function<void()> open, NoticeKind kind = NoticeKind::plain, const Var& d = {});
    int notices_waiting() const { return int(held_notices_.size()); }
    // The notice window now shown, or null.
    QWidget* notice_shown() const { return notice_shown_; }
    std::function<long long()> now_ms;
    std::function<bool()> left_held;

Q_SIGNALS:
    void request_battle(const zz::Var& b);
    void request_replay(const zz::Var& b);
    void request_settlement(const QString& sid);
    void request_title();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void _build_top();
    void _build_left();
    void _build_bottom();
    // Shows the map, the town or the castle editor from which of the 3D views are open.
    void _show_views();
    KButton* _top_btn(const std::string& icon, const QString& tip, std::function<void()> cb);
    QLabel* _badge(KButton* b);
    QWidget* _make_threat_row(const std::string& aid);
    void _layout();
    void _update_modal_mask();
    // The left column takes the pointer only where its panels are; the map answers around them.
    void _mask_left();
    void _stale_pass();
    void _open_held_notices();
    // The letter of the new-letter toast under a point of the screen; "" for none.
    std::string _letter_toast_at(const QPoint& global) const;
    long long _letter_press = -1;
    bool _notice_calm() const;
    bool _guarded(const QWidget* window) const;
    template <class Sig, class Fn> void listen(Sig& sig, Fn fn);

    Game& game_;
    std::vector<std::function<void()>> disconnect_;
    QWidget* left_ = nullptr;
    std::function<void(const std::string&)> _say_cb;
    bool _panel_under_castle = false; // the place panel showed when the editor opened
    std::string town_sid_;
    struct HeldNotice {
        std::function<void()> open;
        NoticeKind kind = NoticeKind::plain;
        std::string oid;   // a demand: its camp
        double left = 0.0; // a demand: the seconds it had to run when it came
    };
    std::vector<HeldNotice> held_notices_;
    QPointer<QWidget> notice_shown_;
    long long window_closed_ms_ = -1'000'000'000; // when a window last left the modal layer
    void _hold_demands();
    long long press_seq_ = 0;                  // presses seen anywhere in the application
    long long last_touch_ms_ = -1'000'000'000; // the last press or release anywhere
};

} // namespace zz
