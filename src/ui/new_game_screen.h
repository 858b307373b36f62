#pragma once
// NewGameScreen: where the player founds a house before a single-player game: a name, lord or
// lady, a house, a coat of arms, the banner men in the house's colours, one of the eight starting
// shires on a small map, and the pace. It reports `begin` with the options, or `back`.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include "core/defs.h"
#include "core/rng.h"
#include "core/var.h"

class QComboBox;
class QLineEdit;
class QPainter;

namespace zz {

class Box;
class CustomDraw;
struct WorldMap;
class KButton;
class ShieldRect;

// The options of a new single-player game, as new_game reads them.
struct NewGameOpts {
    std::string name = "Corvellan";
    bool female = false;
    std::string house = "House of St Corvellan";
    std::vector<std::string> arms{Defs::DEFAULT_ARMS.begin(), Defs::DEFAULT_ARMS.end()};
    std::string start = "cornwall";
    double pace = 1.0;

    Var to_var() const;
};

class NewGameScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int NAME_LIMIT = 24;
    static constexpr int HOUSE_LIMIT = 32;
    static constexpr const char* DEFAULT_NAME = "Corvellan";
    static constexpr const char* DEFAULT_HOUSE = "House of St Corvellan";
    // The banner men, in the order they stand.
    static constexpr std::array<const char*, 7> BANNER_MEN{"levy",     "spearman", "archer", "man_at_arms",
                                                           "crossbow", "hobelar",  "knight"};

    explicit NewGameScreen(const WorldMap& map, QWidget* parent = nullptr);

    // --- the rules of the form -------------------------------------------------------------
    // Letters, not UTF-16 units: what the length limits count.
    static int char_count(const QString& s);
    static QString cut_to(const QString& s, int n);
    // A typed text made safe to show: control characters as blanks, direction overrides removed,
    // blanks trimmed from both ends.
    static QString clean_text(const QString& s);
    // The name or house a field holds, or the default when nothing is left.
    static std::string name_from(const QString& field);
    static std::string house_from(const QString& field);
    // The house that follows a name until the player types one: "House of %s", within the limit.
    static QString house_for(const std::string& name);
    // New arms drawn from the players' lists (Names::random_arms): the emblem keeps the rule of
    // tincture against what it lies on.
    static std::vector<std::string> random_arms(Rng& rng);
    // "per_pale" as "Per Pale".
    static QString entry_label(std::string_view id);
    // The banner men's two colours; when equal the second is the first lightened by half.
    static std::pair<QColor, QColor> banner_colours(const std::vector<std::string>& arms);
    // The mini map's fill of a region: the player's field colour on the chosen start, a computer
    // lord's start tinted towards its colour, else parchment.
    static QColor region_fill(const std::string& rid, const NewGameOpts& opts);
    // The shire's name as the map calls it (a readable form of the id without a map).
    static QString start_name(const WorldMap& map, const std::string& rid);

    // --- the form as the player drives it ----------------------------------------------------
    const NewGameOpts& opts() const { return opts_; }
    bool house_typed() const { return house_typed_; }
    QLineEdit* name_field() const { return name_; }
    QLineEdit* house_field() const { return house_; }
    void set_female(bool female);
    void set_pace(double pace);
    void set_arm(int element, const std::string& value);
    void randomise_arms();
    void choose_start(const std::string& rid);
    // Reads both fields once more and emits begin.
    void raise_banner();

Q_SIGNALS:
    void begin(const zz::Var& opts);
    void back();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void on_name_edited(const QString& text);
    void on_house_edited(const QString& text);
    void refresh_choices();
    void refresh_arms();
    void rebuild_starts();
    void draw_map(QPainter& p, QSize sz);
    QWidget* build_left();
    QWidget* build_right();

    const WorldMap& wmap_;
    NewGameOpts opts_;
    bool house_typed_ = false;
    Rng rng_;

    QLineEdit* name_ = nullptr;
    QLineEdit* house_ = nullptr;
    Box* sex_row_ = nullptr;
    Box* pace_row_ = nullptr;
    ShieldRect* shield_ = nullptr;
    QComboBox* division_ = nullptr;
    QComboBox* charge_ = nullptr;
    std::vector<QWidget*> banner_;
    Box* starts_ = nullptr;
    CustomDraw* map_ = nullptr;
    struct Shape {
        QPainterPath fill;    // the region's triangles, in map units
        QPainterPath outline; // its polygons
        std::string rid;
    };
    std::vector<Shape> shapes_;
};

} // namespace zz
