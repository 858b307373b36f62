#pragma once
// TitleScreen: the first screen of every interactive run. The game's title over a painted
// backdrop, the saved realm's summary and the main menu; the player's choice goes to the entry
// scene by four signals and nothing else is done with it here.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include "core/var.h"

class QPainter;

namespace zz {

class Box;
class Game;

// A line of text painted with a dark outline and, when asked, a soft shadow: text that must stand
// out over a painted backdrop.
class OutlineText : public QWidget {
public:
    OutlineText(const QString& text, const QFont& font, QColor fill, QColor outline, double outline_w,
                bool shadow, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void set_text(const QString& t);
    void set_font(const QFont& f);
    // Extra space between letters, in pixels.
    void set_spacing(double px);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paint_text(QPainter& p) const;
    QString text_;
    QFont font_;
    QColor fill_, outline_;
    double outline_w_;
    bool shadow_;
    QPixmap cache_; // the lettering as last painted; emptied by any change
};

// The saved realm as the summary beside the save tells it.
struct SaveSummary {
    std::string name = "?";
    std::string house = "?";
    int rank = 0;
    bool female = false;
    int regions = 1;
    double last_seen = 0.0;
    bool crowned = false;
    std::vector<std::string> arms;
    std::string newer;       // the newer game's version when the save comes from one
    bool unreadable = false; // a save stands, but neither it nor its backup can be read

    // None for an empty record (no save, or a summary that is not offered).
    static std::optional<SaveSummary> from(const Var& peek);
};

// More than 12 hours away shows the long-absence warning.
inline constexpr double LONG_AWAY = 43200.0;

class TitleScreen : public QWidget {
    Q_OBJECT
public:
    explicit TitleScreen(Game& game, QWidget* parent = nullptr);

    // "Knight Corvellan  -  1 shire  -  away 2h 00m" for the time now (Unix seconds).
    static QString summary_line(const SaveSummary& s, double now);
    // Whether the realm has been without its lord long enough for the warning.
    static bool long_away(const SaveSummary& s, double now) { return now - s.last_seen > LONG_AWAY; }
    // The painted backdrop at animation time t over a w by h area.
    static void paint_backdrop(QPainter& p, double w, double h, double t);
    // Its layers from back to front: the still ones (sky, hills, front) and those that move.
    static void paint_sky(QPainter& p, double w, double h);
    static void paint_clouds(QPainter& p, double w, double t);
    static void paint_hills(QPainter& p, double w, double h);
    static void paint_castle(QPainter& p, double w, double h, double t);
    static void paint_front(QPainter& p, double w, double h);
    static void paint_birds(QPainter& p, double w, double t);
    // The version line at the bottom right of the 3D backdrop, on its dark band.
    static void paint_version(QPainter& p, double w, double h);
    // The frames a second the backdrop moves at.
    static constexpr int FPS = 30;
    // The row of one hall entry's second line: "Reigned 3d 4h  -  12 shires at most  -  ...".
    static QString hall_line(const Var& entry);

    // The summary the menu was built from (none when there is no realm to continue).
    const std::optional<SaveSummary>& summary() const { return summary_; }
    Box* menu() const { return menu_; }

    void open_hall();
    void confirm_new_realm();
    void newer_notice();
    // When set, shows the notice about a realm from a newer version in place of the plain one
    // (the entry scene adds the way to update the game, and the text says so).
    std::function<void(const QString& title, const QString& text)> show_newer;

Q_SIGNALS:
    void continue_game();
    void new_game();
    void quit_game();
    void play_online();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void _build_menu();
    void place_column();
    void _place_guide();
    double now() const;
    // The world behind the title: the save loaded, else a throwaway showcase town.
    void _backdrop_world();
    void _backdrop_3d();
    QWidget* town_ = nullptr;  // the 3D backdrop, when shown
    QWidget* dress_ = nullptr; // what is laid over it

    Game& game_;
    std::optional<SaveSummary> summary_;
    Box* menu_ = nullptr;
    Box* column_ = nullptr;
    OutlineText* title1_ = nullptr;
    OutlineText* title2_ = nullptr;
    QWidget* gap_ = nullptr;
    QWidget* guide_btn_ = nullptr;
    QElapsedTimer clock_;
    int frame_timer_ = 0;
    void timerEvent(QTimerEvent*) override;
    // The still layers, painted once for the window's size, and where the two lower ones start.
    void bake_layers();
    QImage sky_img_, hills_img_, front_img_;
    int hills_top_ = 0, front_top_ = 0; // in device pixels
    QSize baked_for_;
    double baked_scale_ = 0.0;
    QRegion moving_region() const;
};

} // namespace zz
