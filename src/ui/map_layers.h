#pragma once
// The world map's layers that show the country: sea, surf, land fills, roads, ripples, far
// glyphs, coasts, borders, the map's labels, the hovered and selected outlines, and the names of
// countries and shires. Lines are converted once at set-up; drawing reads only these caches and
// the world's owners. Everything but the names is drawn in map units under the camera transform.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include "ui/map_camera.h"
#include "ui/map_name_board.h"

class QPainter;

namespace zz {

class Game;
class MapSprites;

class MapLayers {
public:
    static inline const QColor SEA{0x9c, 0xbd, 0xbb};        // the sea when it is not shaded
    static inline const QColor LAKE_SHORE{0x9e, 0x9e, 0x7a}; // reeds and mud at a lake's edge

    struct Border {
        std::string a, b;
        std::vector<QPolygonF> lines;
    };
    struct Ripple {
        double d = 0;
        QPolygonF pts;
    };
    struct Foreign {
        QPolygonF ring;           // closed
        QPainterPath area;        // for the painter path
        std::vector<float> verts; // triangles as x, y pairs with their fade (x, y, fade)
    };
    struct Lake {
        QPainterPath area; // the water, its islands left out
        QRectF bounds;
        std::vector<QPolygonF> shores; // closed: the lake's shore, then its islands'
    };
    struct Label {
        QPointF pos;
        int size = 12;
        QString text;
        double rot = 0;
    };
    struct RegionShape {
        std::string id;
        QPainterPath area;
        std::vector<QPolygonF> rings; // closed
        std::vector<QPolygonF> coasts;
        std::vector<std::pair<std::string, QPointF>> deco;
        QColor coast_near;
        double land_area = 0; // the rings' area, islands added
        QRectF main_land;     // the bounds of its largest ring
    };

    explicit MapLayers(const Game& g);

    // Fade of foreign land at a map point: out eastward past the bounds and southward below them.
    static double foreign_fade(const Rect& bounds, QPointF p);

    // The painter carries the camera transform (map units); zoom is the camera's.
    void draw_land(QPainter& p) const;
    // Those given `keep` (device pixels) leave out what draws nowhere inside it, so that a
    // picture drawn in bands (each clipped to its own) strokes each line only where it shows.
    void draw_shore(QPainter& p, const QRectF& keep = QRectF()) const;
    // The shore's passes over every line `each` gives (each(line) calls line(polygon)).
    template <class Each> void draw_shore_of(QPainter& p, const QRectF& keep, Each&& each) const;
    void draw_roads(QPainter& p, double zoom) const;
    // The strokes (the map's labels are names, laid out and drawn with the others).
    void draw_lines(QPainter& p, double zoom) const { draw_strokes(p, zoom, QRectF()); }
    void draw_strokes(QPainter& p, double zoom, const QRectF& keep) const;
    // Hovered region (only while no pick) and the selected place's region.
    void draw_hl(QPainter& p, double zoom, const std::string& hovered,
                 const std::string& selected_region) const;
    // Country or shire names as last laid out, in screen space, their outlined pictures kept in
    // `sprites`; a name whose box on the screen meets one of `avoid` (what moves or stays put on
    // the screen over the map) is left out of this picture.
    void draw_names(QPainter& p, const MapCamera& cam, MapSprites& sprites,
                    const std::vector<QRectF>& avoid = {}) const;

    const std::vector<RegionShape>& regions() const { return regions_; }

    // Whether a name's box (map units) is clear of everything placed before it: the pictures
    // drawn over the map and the names of a higher rank. Given by the map view, which knows them.
    using Clear = std::function<bool(const QRectF& box)>;
    // A shire's name as laid out at one zoom: the region's index in region_ids, the text's box in
    // map units and its font size in pixels.
    struct NamePlace {
        std::size_t region = 0;
        QRectF box;
        int size = 12;
    };
    // The shire names at a zoom (shown from 0.62): larger shires first, each name inside its own
    // shire (an island's may stand on the sea beside it, clear of other land), clear of the names
    // already placed and of what `clear` turns down, shrunk until it is, or left out. Kept until
    // the zoom or `key` (what `clear` was made from) changes.
    const std::vector<NamePlace>& name_layout(double zoom, const Clear* clear = nullptr,
                                              std::uint64_t key = 0) const;
    // The four country names below zoom 0.62: the box (map units) each stands in, its baseline
    // the box's bottom less the font's descent; left out where the country's shire is missing or
    // no place near its point is clear.
    struct CountryPlace {
        QString text;
        QRectF box;
        double descent = 0;
    };
    const std::vector<CountryPlace>& country_layout(double zoom, const Clear* clear = nullptr,
                                                    std::uint64_t key = 0) const;
    const RegionShape* region(const std::string& id) const;
    // Whether a box (map units) lies on a lake's water, which a name would hide.
    bool on_lake(const QRectF& box) const;

    // The map's own labels (seas and the lands beyond): how many, and the box (map units) the
    // i-th takes turned as it is drawn.
    std::size_t sea_count() const { return labels_.size(); }
    QRectF sea_box(std::size_t i) const;
    const QString& sea_text(std::size_t i) const { return labels_[i].text; }
    // The labels whose `shown` is true, in screen space at the camera; those whose box on the
    // screen meets one of `avoid` are left out of this picture.
    void draw_seas(QPainter& p, const MapCamera& cam, MapSprites& sprites, const std::vector<bool>& shown,
                   const std::vector<QRectF>& avoid) const;

    // The names' colours: fill (the player's shires in red), and the halo under the letters,
    // strong enough that a name reads on every realm's colour.
    static QColor name_fill(bool mine);
    static QColor name_halo();
    static constexpr double NAME_HALO_PX = 5;

    // When set, every name drawn adds its box on the screen and its text (for tests of what
    // covers the names).
    std::vector<std::pair<QRectF, QString>>* drawn = nullptr;

private:
    const Game& g_;
    std::vector<RegionShape> regions_;
    std::vector<Border> borders_;
    std::vector<Ripple> ripples_;
    std::vector<Foreign> foreign_;
    std::vector<Lake> lakes_;
    std::vector<Label> labels_;
    std::vector<QLineF> roads_;
    // The country names' widths in the font they were measured in (measuring a text shapes it,
    // too slow for every name every frame), by their list.
    mutable QFont country_font_;
    mutable std::vector<double> country_w_;
    // The shire names' widths by region index and font size (0: not measured yet), the line
    // heights by font size, and the last layout with the zoom it was made for.
    mutable std::vector<std::vector<double>> name_w_;
    mutable std::vector<double> name_h_, name_a_; // line height and ascent by font size
    mutable std::vector<NamePlace> name_layout_;
    mutable NameBoard placed_; // the boxes of name_layout_ as it is made
    mutable double name_zoom_ = -1;
    mutable std::uint64_t name_key_ = 0;
    mutable std::vector<CountryPlace> country_layout_;
    mutable double country_zoom_ = -1;
    mutable std::uint64_t country_key_ = 0;
    mutable std::vector<double> sea_w_; // the labels' widths in map units
    // The shires as a coarse picture (one pixel for MASK_CELL map units, each the region's index
    // plus one where its centre lies on that region, 0 on the sea), made at the first layout: a
    // name's box is turned down at a glance where a pixel's centre inside it lies off its shire,
    // before the exact test of its outline.
    static constexpr double MASK_CELL = 2.0;
    mutable std::vector<std::uint8_t> mask_;
    mutable int mask_w_ = 0, mask_h_ = 0;
    mutable QPointF mask_origin_;
    void make_mask() const;
    // Whether every pixel centre well inside `box` is of region `a` (index plus one) or of `b`.
    bool mask_only(const QRectF& box, int a, int b) const;
};

} // namespace zz
