// Windows on the game screen through the scripted run mode: the march window, the battle result,
// the report of time away, the order windows, those of the wilds, the diplomacy window, its letters
// and the handbook lie whole inside a 1280 by 720 window and are drawn.
#include <cstdio>
#include <map>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include "app/shot_runner.h"

namespace {

using DialogShot = shots::Shot;

DialogShot shoot(const QString& dlg, const QString& size) {
    QStringList args{"--dlg=" + dlg};
    // The windows of the wilds want a camp and a find near the seat, the find selected.
    if (dlg == "gather" || dlg == "demand")
        args << "--wilds"
             << "--wsel=find";
    return shots::take("game", size, args);
}

} // namespace

class DialogShots : public ::testing::TestWithParam<const char*> {};

TEST_P(DialogShots, TheWindowLiesInsideTheScreenOnParchment) {
    const DialogShot s = shoot(GetParam(), "1280x720");
    ASSERT_FALSE(s.img.isNull()) << s.out.toStdString();
    ASSERT_EQ(s.img.size(), QSize(1280, 720));
    ASSERT_TRUE(s.widgets.count("DialogPanel")) << s.out.toStdString();
    const QRect panel = s.widgets.at("DialogPanel");
    EXPECT_TRUE(QRect(QPoint(0, 0), s.img.size()).contains(panel)) << "the window runs off the screen";
    EXPECT_GT(panel.width(), 300);
    EXPECT_GT(panel.height(), 120);
    // The window's paper is light parchment among the dimmed screen.
    int light = 0, all = 0;
    for (int y = panel.top() + 20; y < panel.bottom() - 20; y += 7)
        for (int x = panel.left() + 20; x < panel.right() - 20; x += 7) {
            ++all;
            if (s.img.pixelColor(x, y).lightness() > 170) ++light;
        }
    EXPECT_GT(light, all / 2) << "the window is not drawn";
    const QColor dim = s.img.pixelColor(panel.left() / 2, s.img.height() / 2);
    EXPECT_LT(dim.lightness(), 90) << "the screen behind is dimmed: " << dim.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, DialogShots,
                         ::testing::Values("march", "result", "report", "carts", "claim", "found",
                                           "intercept", "gather", "demand", "diplomacy", "letters",
                                           "handbook"));

// The windows with scroll areas of their own fit the smallest and the largest screens, their
// areas inside the window.
TEST(DialogShots, DiplomacyAndHandbookFitEveryScreen) {
    for (const char* size : {"1024x600", "2560x1440"})
        for (const auto& [dlg, area] :
             {std::pair{"diplomacy", "LordPage"}, std::pair{"handbook", "HandbookScroll"}}) {
            const DialogShot s = shoot(dlg, size);
            ASSERT_FALSE(s.img.isNull()) << s.out.toStdString();
            ASSERT_TRUE(s.widgets.count("DialogPanel") && s.widgets.count(area)) << dlg << " " << size;
            const QRect panel = s.widgets.at("DialogPanel");
            EXPECT_TRUE(QRect(QPoint(0, 0), s.img.size()).contains(panel)) << dlg << " " << size;
            EXPECT_TRUE(panel.contains(s.widgets.at(area))) << dlg << " " << size;
        }
}

// At the larger interface sizes on a small screen the lords' pages, the letters and the handbook
// are laid out smaller until they fit, and the tallest windows give up the height of their lists
// (or are laid out smaller): nothing of them runs past their edges.
class LargeDialogShots : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(LargeDialogShots, TheWindowAndItsWordsLieWhole) {
    const auto [dlg, ui] = GetParam();
    const DialogShot s =
        shots::take("game", "1280x720", {QString("--dlg=") + dlg, QString("--uiscale=") + ui});
    ASSERT_FALSE(s.img.isNull()) << s.out.toStdString();
    ASSERT_TRUE(s.widgets.count("DialogPanel")) << s.out.toStdString();
    const QRect panel = s.widgets.at("DialogPanel");
    EXPECT_TRUE(QRect(QPoint(0, 0), s.img.size()).contains(panel)) << "the window runs off the screen";
    EXPECT_TRUE(s.out.contains("cut 0\n")) << s.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeDialogShots,
                         ::testing::Combine(::testing::Values("diplomacy", "letters", "handbook", "chronicle",
                                                              "build"),
                                            ::testing::Values("1.4", "1.6")));

// The diplomacy window keeps its size, place and scale on every tab, and stands clear of the top
// bar, at the normal and the largest interface size: a press aimed at it lands where it was aimed.
TEST(DialogShots, TheDiplomacyWindowKeepsItsPlaceOnEveryTabClearOfTheTopBar) {
    const struct {
        const char* size;
        const char* ui; // "" for the interface size chosen by itself
    } cases[] = {{"1280x720", "1.6"}, {"1920x1080", ""}, {"1920x1080", "1.6"}};
    for (const auto& c : cases) {
        std::map<std::string, QRect> panels;
        std::map<std::string, QString> scales;
        for (const char* press : {"", "Tab_lords"}) {
            QStringList args{"--dlg=letters"};
            if (*c.ui) args << QString("--uiscale=") + c.ui;
            if (*press) args << QString("--press=") + press;
            const DialogShot s = shots::take("game", c.size, args);
            const std::string at = std::string(c.size) + " " + c.ui + " " + press;
            ASSERT_TRUE(s.widgets.count("DialogPanel") && s.widgets.count("TopBar"))
                << at << s.out.toStdString();
            EXPECT_EQ(s.widgets.count("LettersList"), *press ? 0u : 1u) << at;
            const QRect panel = s.widgets.at("DialogPanel");
            EXPECT_TRUE(QRect(QPoint(0, 0), s.img.size()).contains(panel)) << at;
            EXPECT_GT(panel.top(), s.widgets.at("TopBar").bottom()) << at << ": over the top bar";
            EXPECT_TRUE(s.out.contains("cut 0\n")) << at << s.out.toStdString();
            panels[press] = panel;
            const int i = int(s.out.indexOf(" scale "));
            ASSERT_GE(i, 0) << at;
            scales[press] = s.out.mid(i + 7, 5);
        }
        EXPECT_EQ(panels[""], panels["Tab_lords"]) << c.size << " " << c.ui;
        EXPECT_EQ(scales[""], scales["Tab_lords"]) << c.size << " " << c.ui;
    }
}
