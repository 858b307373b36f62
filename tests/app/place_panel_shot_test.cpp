// The seat's town tab in a screenshot of the scripted run mode: the panel at the right edge
// under the top bar, its tab row and a building row inside it, drawn in parchment.
#include <unistd.h>

#include <map>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "app/shot_runner.h"

namespace {

using PanelShot = shots::Shot;

PanelShot shoot(const QString& size) {
    return shots::take("game", size, {"--sel=seat", "--tab=town"});
}

} // namespace

class PanelShots : public ::testing::TestWithParam<const char*> {};

TEST_P(PanelShots, TheSeatsTownTabShowsItsBuildingRows) {
    const PanelShot s = shoot(GetParam());
    ASSERT_FALSE(s.img.isNull()) << s.out.toStdString();
    for (const char* name : {"TopBar", "PlacePanel", "PanelTabs", "Row_keep"})
        ASSERT_TRUE(s.widgets.count(name)) << name << "\n" << s.out.toStdString();
    const QRect panel = s.widgets.at("PlacePanel"), bar = s.widgets.at("TopBar");
    EXPECT_GE(panel.top(), bar.bottom()) << "under the top bar";
    EXPECT_LE(s.img.width() - panel.right(), s.img.width() / 50) << "at the right edge";
    EXPECT_TRUE(panel.contains(s.widgets.at("PanelTabs")));
    const QRect row = s.widgets.at("Row_keep");
    EXPECT_TRUE(panel.contains(row.center()));
    // Parchment between the row's icon and its button.
    const QColor c = s.img.pixelColor(row.left() + row.width() / 2, row.top() + 2);
    EXPECT_GT(c.lightness(), 150) << c.name().toStdString();
    EXPECT_GT(c.red(), c.blue()) << c.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PanelShots, ::testing::Values("1280x720", "1920x1080", "1024x600"));
