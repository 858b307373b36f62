// The game played through its windows by the scripted run: a march on a computer lord's town
// from the place panel and the march window, the battle prompt when the army arrives, "Take
// Command!", a siege fought with clicks in the battle scene and its speed buttons, then a second
// battle ended with "Finish Quickly". Each battle's result is applied once and the world agrees
// with the result window.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "app/shot_runner.h"

namespace {

int count(const QString& out, const QString& pattern) {
    int n = 0;
    auto it = QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(out);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// The pictures the run saved beside its picture file, removed (or kept in ZZ_SHOT_DIR by take).
void remove_pictures() {
    namespace fs = std::filesystem;
    const std::string prefix = "zz_shot_game_1280x720_" + std::to_string(::getpid()) + "_";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/tmp", ec))
        if (e.path().filename().string().starts_with(prefix)) fs::remove(e.path(), ec);
}

} // namespace

TEST(PlayBattles, AMarchedSiegeAndAQuickFinishReachTheWorldOnceEach) {
    const shots::Shot s = shots::take("game", "1280x720", {"--start=essex", "--attack=auto"});
    remove_pictures();
    const QString& out = s.out;
    const std::string text = out.toStdString();
    ASSERT_EQ(count(out, "^play3d: done, 0 failed$"), 1) << text;

    // Each town was picked by a click on the map, and each march answered by a prompt, and "Take Command!"
    // opened the scene each time.
    EXPECT_EQ(count(out, "^play3d: click on the map at \\d+,\\d+: selected (\\w+)$"), 2) << text;
    EXPECT_EQ(count(out, "^play3d: prompt appeared for "), 2) << text;
    EXPECT_EQ(count(out, "^play3d: scene opened, siege, "), 2) << text;

    // A click picked a squad, a shift-click added a second, and the orders went to the
    // selection: to open ground a move, onto an enemy an attack.
    EXPECT_EQ(count(out, "^play3d: click at \\d+,\\d+: selected \\[spearman#\\d+\\]$"), 1) << text;
    EXPECT_EQ(count(out, "^play3d: shift-click at \\d+,\\d+: selected \\[\\w+#\\d+, \\w+#\\d+\\]$"), 1)
        << text;
    EXPECT_EQ(count(out, "^play3d: right-click .*: orders \\w+ move, \\w+ move$"), 1) << text;
    EXPECT_EQ(count(out, "^play3d: right-click .*: orders archer attack \\w+$"), 1) << text;
    // The speed buttons set the speed they name.
    for (const char* sp : {"1", "2", "4"})
        EXPECT_GE(count(out, QString("^play3d: press %1x at [\\d.]+ s: speed %1$").arg(sp)), 1) << sp;
    // The fought siege ended on its own, its early ends greyed; the other was finished quickly.
    EXPECT_EQ(count(out, "^play3d: battle over at .* Finish Quickly greyed$"), 1) << text;
    EXPECT_EQ(count(out, "^play3d: press Finish Quickly "), 1) << text;

    // Each result was applied once, and the world says what the result window said.
    EXPECT_EQ(count(out, "^play3d: applied 1 report\\(s\\), 1 commanded, still waiting 0$"), 2) << text;
    const auto results = QRegularExpression("^play3d: result window: (VICTORY!|DEFEAT), your losses (\\d+)$",
                                            QRegularExpression::MultilineOption)
                             .globalMatch(out);
    const auto owners =
        QRegularExpression("^play3d: owner of (\\w+) is (\\w+) after$", QRegularExpression::MultilineOption)
            .globalMatch(out);
    const auto men =
        QRegularExpression("^play3d: sent (\\d+), lost (\\d+), left (\\d+); \\w+ holds (\\d+) men",
                           QRegularExpression::MultilineOption)
            .globalMatch(out);
    auto r = results, o = owners, m = men;
    int battles = 0;
    while (r.hasNext() && o.hasNext() && m.hasNext()) {
        const auto rm = r.next(), om = o.next(), mm = m.next();
        ++battles;
        const bool won = rm.captured(1) == "VICTORY!";
        EXPECT_EQ(won, om.captured(2) == "me") << "battle " << battles;
        if (won) {
            EXPECT_EQ(mm.captured(4).toInt(), mm.captured(1).toInt() - rm.captured(2).toInt())
                << "battle " << battles << ": the men left do not hold the town";
        }
    }
    EXPECT_EQ(battles, 2) << text;
}
