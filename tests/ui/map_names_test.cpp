#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "ui/map_layers.h"
#include "ui/map_view.h"
#include "ui/map_world.h"

using namespace zz;

namespace {

std::size_t index_of(const Game& g, const std::string& id) {
    return std::size_t(std::find(g.region_ids.begin(), g.region_ids.end(), id) - g.region_ids.begin());
}

// Whether a name's box stands on its own shire, or, for an island, on the sea touching no other
// shire's land.
bool well_placed(const Game& g, const MapLayers& layers, const std::string& id, const QRectF& box) {
    if (layers.region(id)->area.contains(box)) return true;
    if (!g.MAP.at(id).island) return false;
    return std::none_of(
        layers.regions().begin(), layers.regions().end(),
        [&](const MapLayers::RegionShape& r) { return r.id != id && r.area.intersects(box); });
}

// Relative luminance and contrast ratio of two colours (as the web's readability rules define
// them), and a colour laid over another at its alpha.
double luminance(const QColor& c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

} // namespace

// On the whole isles, at the far, middle and near zooms: every shire name lies inside its own
// shire (an island's may stand on the sea beside it) and clear of every other, and the neighbours
// that once ran into each other both keep a name or give way; the Isle of Wight's name stands on
// the island, not on Hampshire's shore, and Guernsey, too small for its name, has it beside it.
TEST(MapNames, NamesStayInTheirShiresAndNeverCollide) {
    const Game g{fixture::full_map_setup()};
    ASSERT_GT(g.region_ids.size(), 100u);
    const MapLayers layers(g);
    for (const double zoom : {0.62, 0.8, 1.3, 2.6, 6.0}) {
        SCOPED_TRACE(zoom);
        const auto& names = layers.name_layout(zoom);
        EXPECT_GT(names.size(), g.region_ids.size() / 3);
        std::vector<int> seen(g.region_ids.size(), 0);
        for (std::size_t a = 0; a < names.size(); ++a) {
            const std::string& id = g.region_ids[names[a].region];
            EXPECT_EQ(++seen[names[a].region], 1) << id;
            EXPECT_TRUE(well_placed(g, layers, id, names[a].box)) << id;
            for (std::size_t b = a + 1; b < names.size(); ++b)
                EXPECT_FALSE(names[a].box.intersects(names[b].box))
                    << id << " and " << g.region_ids[names[b].region];
        }
        auto named = [&](const char* id) {
            return std::any_of(names.begin(), names.end(),
                               [&](const MapLayers::NamePlace& n) { return n.region == index_of(g, id); });
        };
        // Neighbours that once overlapped: the larger one named from the middle zoom, the small
        // Hallamshire beside it once there is room for its name.
        if (zoom >= 0.8) {
            EXPECT_TRUE(named("derbyshire"));
            EXPECT_TRUE(named("guernsey"));
        }
        if (zoom >= 2.6) {
            EXPECT_TRUE(named("hallamshire"));
            EXPECT_TRUE(named("wight"));
            const auto& wight = *std::find_if(names.begin(), names.end(), [&](const MapLayers::NamePlace& n) {
                return n.region == index_of(g, "wight");
            });
            EXPECT_TRUE(layers.region("wight")->area.contains(wight.box));
        }
    }
}

// A shire's name reads on every realm's colour: its letters stand out from the halo laid under
// them on the shire's fill, for the player's shires and every other lord's, as a new game colours
// them and on the darkest and lightest fills a realm can give.
TEST(MapNames, NamesReadOnEveryRealmColour) {
    Game g{fixture::full_map_setup()};
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    std::vector<std::pair<QColor, bool>> fills;
    for (const auto& rid : g.region_ids)
        fills.emplace_back(MapWorld::region_fill(g, rid), g.owner_of(rid) == g.me);
    for (const QColor c :
         {QColor(40, 20, 60), QColor(10, 10, 10), QColor(250, 250, 250), QColor(140, 20, 20)})
        for (const bool mine : {false, true})
            fills.emplace_back(c, mine);
    for (const auto& [fill, mine] : fills) {
        const QColor halo = over(MapLayers::name_halo(), fill);
        const QColor text = over(MapLayers::name_fill(mine), halo);
        EXPECT_GE(contrast(text, halo), 4.5) << fill.name().toStdString() << (mine ? " (mine)" : "");
    }
}

namespace {

// A new game on the whole isles and its map, 1280 x 720, each overlay pass recording what it
// drew.
struct WholeMap : ::testing::Test {
    static inline std::unique_ptr<Game> g;
    static inline std::unique_ptr<MapView> view;
    std::vector<MapView::DrawnBox> drawn;

    static void SetUpTestSuite() {
        g = std::make_unique<Game>(fixture::full_map_setup());
        ASSERT_EQ(g->new_game(Var{{"nosave", true}}), "");
        view = std::make_unique<MapView>(*g);
        view->resize(1280, 720);
    }
    static void TearDownTestSuite() {
        view.reset();
        g.reset();
    }
    // One overlay pass with the view centred on a place (or a map point) at a zoom.
    void draw_at(const std::string& place, double zoom) { draw_at(MapWorld::place_pos(*g, place), zoom); }
    void draw_at(QPointF at, double zoom) {
        view->center_on(at, zoom);
        view->drawn = &drawn;
        QImage img(1280, 720, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        view->paint_overlay(p);
        view->drawn = nullptr;
    }
    // The part of the i-th box drawn that icons drawn after it cover (overlaps among those
    // counted each time), as a fraction of the box.
    double covered(std::size_t i) const {
        const QRectF& box = drawn[i].box;
        double sum = 0;
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            if (!drawn[j].label) {
                const QRectF o = box.intersected(drawn[j].box);
                if (!o.isEmpty()) sum += o.width() * o.height();
            }
        return sum / std::max(1e-9, box.width() * box.height());
    }
    bool shows(const QString& text) const {
        return std::any_of(drawn.begin(), drawn.end(),
                           [&](const MapView::DrawnBox& d) { return d.label && d.what == text; });
    }
};

} // namespace

// Over London, the Lake District, Guernsey, the Northern Isles, Wales, the Highlands and the
// player's renamed seat in Cornwall, from
// the far map to the nearest: no glyph drawn after a name covers more than a tenth of its box;
// London's own name shows at every zoom from 1, and Guernsey's shire name near the island.
TEST_F(WholeMap, NoGlyphCoversAName) {
    const char* const places[] = {"london",   "cumberland", "guernsey", "orkney",
                                  "pembroke", "atholl",     "devon"};
    for (const double zoom : {0.8, 1.2, 3.0, 6.0, 12.0})
        for (const char* place : places) {
            SCOPED_TRACE(std::string(place) + " at zoom " + std::to_string(zoom));
            draw_at(place, zoom);
            std::size_t labels = 0;
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                if (!drawn[i].label) continue;
                ++labels;
                EXPECT_LE(covered(i), 0.1) << drawn[i].what.toStdString();
            }
            EXPECT_GT(labels, 0u);
            if (std::string(place) == "london" && zoom >= 1) {
                EXPECT_TRUE(shows("London"));
            }
            if (std::string(place) == "guernsey" && zoom <= 3) {
                EXPECT_TRUE(shows("GUERNSEY"));
            }
        }
}

// Below zoom 0.62 the four country names stand where no seat's castle covers them.
TEST_F(WholeMap, CountryNamesStandClearOfTheCastles) {
    const Rect& b = g->map_bounds;
    draw_at(QPointF(b.x + b.w / 2, b.y + b.h / 2), 0.5);
    for (const char* c : {"ENGLAND", "WALES", "SCOTLAND", "IRELAND"})
        EXPECT_TRUE(shows(c)) << c;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].label) {
            EXPECT_LE(covered(i), 0.1) << drawn[i].what.toStdString();
        }
    }
}
