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

// A new game on the whole isles and its map, each overlay pass recording what it drew.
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
        QImage img(view->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        view->paint_overlay(p);
        view->drawn = nullptr;
    }
    // Every name that meets another name, or lies under a picture drawn over the map (an icon, a
    // tree, an army or the compass), in this pass; boxes that meet by a pixel's width or less
    // touch, not meet.
    std::vector<std::string> clashes() const {
        std::vector<std::string> out;
        const auto meet = [](const QRectF& a, const QRectF& b) {
            const QRectF o = a.intersected(b);
            return o.width() > 1 && o.height() > 1;
        };
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            if (!drawn[i].label) continue;
            for (std::size_t j = 0; j < drawn.size(); ++j)
                if (j != i && (!drawn[j].label || j > i) && meet(drawn[i].box, drawn[j].box))
                    out.push_back(drawn[i].what.toStdString() + (drawn[j].label ? " and " : " under ") +
                                  drawn[j].what.toStdString());
        }
        return out;
    }
    const MapView::DrawnBox* shown(const QString& text) const {
        const auto it = std::find_if(drawn.begin(), drawn.end(),
                                     [&](const MapView::DrawnBox& d) { return d.label && d.what == text; });
        return it == drawn.end() ? nullptr : &*it;
    }
};

} // namespace

// Over the whole isles, at 1920 x 1080 and from the far map to the nearest, view by view: no name
// the map draws (countries, seas, shires, settlements, sites) meets another, nor lies under an
// icon, a tree, an army or the compass.
TEST_F(WholeMap, NoNameMeetsAnotherOrLiesUnderWhatIsDrawnOverIt) {
    view->resize(1920, 1080);
    const Rect& b = g->map_bounds;
    for (const double zoom : {0.8, 1.2, 3.0, 6.0, 12.0}) {
        const double w = 1920 / zoom, h = 1080 / zoom;
        std::size_t names = 0, faults = 0;
        for (double y = b.y + h / 2; y < b.y + b.h + h / 2; y += h)
            for (double x = b.x + w / 2; x < b.x + b.w + w / 2; x += w) {
                draw_at(QPointF(x, y), zoom);
                names += std::size_t(std::count_if(drawn.begin(), drawn.end(),
                                                   [](const MapView::DrawnBox& d) { return d.label; }));
                for (const std::string& c : clashes())
                    if (++faults <= 10)
                        ADD_FAILURE() << "at zoom " << zoom << " about (" << x << ", " << y << "): " << c;
            }
        EXPECT_EQ(faults, 0u) << "at zoom " << zoom;
        EXPECT_GT(names, 20u) << "at zoom " << zoom;
    }
    view->resize(1280, 720);
}

// Names the map once lost or misplaced: London's shows at every zoom from 1 and keeps clear of
// an army standing in it; North Riding's shire name shows on the far map; Guernsey's stands by
// the island, not out at sea by the French coast.
TEST_F(WholeMap, GreatTownsAndShiresKeepTheirNames) {
    for (const double zoom : {1.0, 1.2, 3.0, 6.0, 12.0}) {
        draw_at("london", zoom);
        EXPECT_NE(shown("London"), nullptr) << zoom;
    }
    for (const double zoom : {0.8, 1.2}) {
        draw_at("north_riding", zoom);
        EXPECT_NE(shown("NORTH RIDING"), nullptr) << zoom;
    }
    const QRectF island = [&] {
        QRectF big;
        double area = -1;
        for (const auto& ring : g->MAP.at("guernsey").polys) {
            QPolygonF q;
            for (const auto& pt : ring)
                q << QPointF(pt[0], pt[1]);
            const QRectF r = q.boundingRect();
            if (r.width() * r.height() > area) {
                area = r.width() * r.height();
                big = r;
            }
        }
        return big;
    }();
    for (const double zoom : {0.8, 1.2, 3.0}) {
        draw_at("guernsey", zoom);
        const MapView::DrawnBox* name = shown("GUERNSEY");
        ASSERT_NE(name, nullptr) << zoom;
        const QRectF near(view->to_screen(island.topLeft()) - QPointF(12, 12),
                          view->to_screen(island.bottomRight()) + QPointF(12, 12));
        EXPECT_TRUE(near.intersects(name->box)) << zoom;
    }
    // An army of the player's standing in London at zoom 3: the town's name moves off it.
    Army a;
    a.id = "a_test";
    a.owner = g->me;
    a.units = Units{{"levy", 40}};
    a.mode = "move";
    a.target = "london";
    a.pos = g->place_pos("london");
    a.pts = {*a.pos, *a.pos};
    g->A.insert_or_assign(a.id, a);
    draw_at("london", 3.0);
    g->A.erase(a.id);
    EXPECT_NE(shown("London"), nullptr);
    EXPECT_TRUE(clashes().empty()) << clashes().front();
}

// The lakes are water on the far map, not dark strokes: what the lines draw over Windermere at
// zoom 0.8 and 1.2 is of the water's blue, not the coast's ink.
TEST_F(WholeMap, LakesAreWaterOnTheFarMap) {
    const MapLayers layers(*g);
    const auto found = std::find_if(g->map_lakes.begin(), g->map_lakes.end(), [](const Var& l) {
        return l.value("name", std::string()) == "Windermere";
    });
    ASSERT_NE(found, g->map_lakes.end());
    const Var& lake = *found;
    QPolygonF shore;
    for (const auto& pt : lake["poly"])
        shore << QPointF(pt[0].get<double>(), pt[1].get<double>());
    const QRectF box = shore.boundingRect();
    for (const double zoom : {0.8, 1.2}) {
        QImage img(int(box.width() * zoom) + 20, int(box.height() * zoom) + 20, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(10, 10);
            p.scale(zoom, zoom);
            p.translate(-box.topLeft());
            layers.draw_strokes(p, zoom, QRectF());
        }
        double r = 0, b = 0, n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                const QPointF at = QPointF(x - 10, y - 10) / zoom + box.topLeft();
                if (c.alphaF() < 0.5 || !shore.containsPoint(at, Qt::OddEvenFill)) continue;
                r += c.redF();
                b += c.blueF();
                ++n;
            }
        ASSERT_GT(n, 0) << zoom;
        EXPECT_GT(b / n, r / n + 0.1) << zoom;
    }
}

// Below zoom 0.62 the four country names stand where no seat's castle covers them.
TEST_F(WholeMap, CountryNamesStandClearOfTheCastles) {
    const Rect& b = g->map_bounds;
    draw_at(QPointF(b.x + b.w / 2, b.y + b.h / 2), 0.5);
    for (const char* c : {"ENGLAND", "WALES", "SCOTLAND", "IRELAND"})
        EXPECT_NE(shown(c), nullptr) << c;
    EXPECT_TRUE(clashes().empty()) << clashes().front();
}
