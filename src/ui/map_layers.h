#pragma once
// The world map's layers that show the country: sea, surf, land fills, roads, ripples, far
// glyphs, coasts, borders, the map's labels, the hovered and selected outlines, and the names of
// countries and shires. Lines are converted once at set-up; drawing reads only these caches and
// the world's owners. Everything but the names is drawn in map units under the camera transform.
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPolygonF>

#include "ui/map_camera.h"

class QPainter;

namespace zz {

class Game;
class MapSprites;

class MapLayers {
public:
    static inline const QColor SEA{0x9c, 0xbd, 0xbb}; // the sea when it is not shaded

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
    };

    explicit MapLayers(const Game& g);

    // Fade of foreign land at a map point: out eastward past the bounds and southward below them.
    static double foreign_fade(const Rect& bounds, QPointF p);

    // The painter carries the camera transform (map units); zoom is the camera's.
    void draw_land(QPainter& p) const;
    void draw_shore(QPainter& p) const;
    void draw_roads(QPainter& p, double zoom) const;
    void draw_lines(QPainter& p, double zoom) const;
    // Hovered region (only while no pick) and the selected place's region.
    void draw_hl(QPainter& p, double zoom, const std::string& hovered,
                 const std::string& selected_region) const;
    // Country or shire names, in screen space, their outlined pictures kept in `sprites`.
    void draw_names(QPainter& p, const MapCamera& cam, MapSprites& sprites) const;

    const std::vector<RegionShape>& regions() const { return regions_; }
    const RegionShape* region(const std::string& id) const;

private:
    const Game& g_;
    std::vector<RegionShape> regions_;
    std::vector<Border> borders_;
    std::vector<Ripple> ripples_;
    std::vector<Foreign> foreign_;
    std::vector<Label> labels_;
    std::vector<QLineF> roads_;
    // The names as drawn and their widths in the font they were measured in (measuring a text
    // shapes it, too slow for every name every frame): the shires' by their order in region_ids,
    // each with the name it was made from; the countries' by their list.
    struct NameText {
        std::string name;
        QString text;
        double w = -1; // -1: not measured yet
    };
    mutable QFont shire_font_, country_font_;
    mutable std::vector<NameText> shire_names_;
    mutable std::vector<double> country_w_;
};

} // namespace zz
