#include <gtest/gtest.h>

#include <cstring>

#include <QImage>
#include <QPainter>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "ui/map_layers.h"
#include "ui/map_world.h"

using namespace zz;

// A picture drawn in bands strokes into each band only the lines that reach into it: the band's
// rows must come out as one painter over the whole draws them. Far out (every line on the view,
// thin pens), at the middle zoom and close in (the surf's pens many pixels wide), for the surf and
// for the lines, with bands at the top, in the middle and at the bottom.
TEST(MapLayers, LinesLeftOutOfABandLeaveItsRowsAsTheWholeHasThem) {
    Game g(fixture::full_map_setup());
    ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
    const MapLayers layers(g);
    const QSize size(640, 360);
    const QRect bands[] = {{0, 0, 640, 40}, {0, 170, 640, 30}, {0, 330, 640, 30}};
    const QPointF seat = MapWorld::place_pos(g, g.P().seat);
    for (const double zoom : {0.3, 2.6, 9.0})
        for (const bool surf : {true, false}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << (surf ? " surf" : " lines"));
            const auto draw = [&](const QRectF& keep) {
                QImage img(size, QImage::Format_ARGB32_Premultiplied);
                img.fill(Qt::transparent);
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing);
                p.translate(size.width() / 2.0, size.height() / 2.0);
                p.scale(zoom, zoom);
                p.translate(-seat);
                if (surf)
                    layers.draw_shore(p, keep);
                else
                    layers.draw_strokes(p, zoom, keep);
                return img;
            };
            const QImage whole = draw(QRectF());
            for (const QRect& band : bands) {
                const QImage part = draw(band);
                int rows = 0;
                for (int y = band.top(); y <= band.bottom(); ++y)
                    rows += std::memcmp(whole.constScanLine(y), part.constScanLine(y),
                                        std::size_t(size.width()) * 4) != 0;
                EXPECT_EQ(rows, 0) << "band from row " << band.top();
            }
        }
}
