#include "ui/game_screen.h"

#include <algorithm>
#include <functional>
#include <map>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "ui/dialogs.h"
#include "ui/kit.h"
#include "ui/touch.h"

using namespace zz;

namespace {

void flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct GameScreenTest : ::testing::Test {
    Game game{fixture::small_map_setup()};
    std::unique_ptr<GameScreen> gs;
    void SetUp() override {
        Var opts = Var::object();
        opts["nosave"] = true;
        ASSERT_EQ(game.new_game(opts), "");
        game.running = true;
        K::bind(&game);
        gs = std::make_unique<GameScreen>(game);
        gs->resize(1920, 1080);
        gs->show();
    }
    void TearDown() override {
        gs.reset();
        flush();
        K::bind(nullptr);
    }
    QWidget* open_window(bool closable) {
        Window w = K::window("A window", 400);
        gs->open_modal(w.root, closable);
        return w.root;
    }
    void press(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(gs.get(), &e);
    }
    std::string seat() { return game.P().seat; }
    // Runs check on a screen built anew (as a new scale builds it) at every interface size and each
    // of the window sizes; the interface size and the kit's scale are put back afterwards.
    void at_every_size(std::initializer_list<QSize> sizes,
                       const std::function<void(QSize, double, const std::string&)>& check) {
        const double kit = K::scale();
        for (const auto& [name, ui] : Touch::UI_SIZES) {
            if (!(ui > 0)) continue;
            for (QSize s : sizes) {
                game.settings["ui_scale"] = ui;
                K::set_scale(Touch::layout_scale(s));
                gs = std::make_unique<GameScreen>(game);
                gs->resize(s);
                gs->show();
                check(s, ui,
                      std::string(name) + " at " + std::to_string(s.width()) + "x" +
                          std::to_string(s.height()));
            }
        }
        game.settings.erase("ui_scale");
        K::set_scale(kit);
    }
};

} // namespace

TEST_F(GameScreenTest, EscapeClosesTheTopClosableWindowThenLeavesTownThenDropsPickAndSelection) {
    gs->enter_town(QString::fromStdString(seat()));
    ASSERT_TRUE(gs->in_town());
    QPointer<QWidget> below = open_window(true);
    QPointer<QWidget> prompt = open_window(false);

    press(Qt::Key_Escape); // a window that is not closable swallows Escape
    flush();
    EXPECT_TRUE(prompt && below);
    EXPECT_TRUE(gs->in_town());

    gs->close_modal(prompt);
    gs->close_modal(prompt); // a second close of the same window does nothing
    flush();
    EXPECT_TRUE(prompt.isNull());
    press(Qt::Key_Escape);
    flush();
    EXPECT_TRUE(below.isNull());
    EXPECT_TRUE(gs->in_town());

    press(Qt::Key_Escape);
    EXPECT_FALSE(gs->in_town());

    gs->select_place(QString::fromStdString(seat()));
    gs->begin_pick(seat(), "attack");
    ASSERT_TRUE(gs->map->picking());
    press(Qt::Key_Escape);
    EXPECT_FALSE(gs->map->picking());
    EXPECT_EQ(gs->map->selected(), seat());
    press(Qt::Key_Escape);
    EXPECT_EQ(gs->map->selected(), "");
    EXPECT_TRUE(gs->place_panel->isHidden());
}

TEST_F(GameScreenTest, CastleOverTownClosesWindowFirstThenReturnsToTheTown) {
    gs->enter_town(QString::fromStdString(seat()));
    gs->open_castle(QString::fromStdString(seat()));
    EXPECT_TRUE(gs->in_castle());
    EXPECT_FALSE(gs->in_town()) << "the town view is hidden under the editor";
    QPointer<QWidget> w = open_window(true);
    press(Qt::Key_Escape);
    flush();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(gs->in_castle());
    press(Qt::Key_Escape);
    EXPECT_FALSE(gs->in_castle());
    EXPECT_TRUE(gs->in_town());
    EXPECT_FALSE(gs->place_panel->isHidden());
}

TEST_F(GameScreenTest, AtMostFourToastsTheNewestLowest) {
    for (int i = 1; i <= 6; ++i)
        gs->show_toast(QString("news %1").arg(i), i == 6 ? "nonsense" : "good");
    EXPECT_EQ(gs->toast_count(), 4);
    QStringList texts;
    for (auto* t : gs->toasts->findChildren<QWidget*>("Toast", Qt::FindDirectChildrenOnly))
        if (!t->property("zz_closing").toBool()) texts << t->findChild<QLabel*>()->text();
    EXPECT_EQ(texts, QStringList({"news 3", "news 4", "news 5", "news 6"}));
    // The world's toast signal reaches the column too.
    game.toast.emit("From the world", "info");
    EXPECT_EQ(gs->toast_count(), 4);
}

TEST_F(GameScreenTest, AWindowBoundToALostPlaceClosesWithOneToast) {
    const std::string s = seat();
    QPointer<QWidget> bound = open_window(true);
    bound->setProperty("places", QStringList({QString::fromStdString(s), "no_such_place"}));
    QPointer<QWidget> free_w = open_window(true);
    QPointer<QWidget> gone = open_window(true);
    gone->setProperty("places", QStringList({"no_such_place"}));

    const int before = gs->toast_count();
    game.S.at(s).owner = "free"; // the seat changed hands
    game._invalidate();
    game.region_changed.emit(s);
    flush();
    EXPECT_TRUE(bound.isNull());
    EXPECT_TRUE(gone.isNull()) << "a place that is gone closes its window silently";
    EXPECT_FALSE(free_w.isNull());
    EXPECT_EQ(gs->toast_count(), before + 1);
    bool said = false;
    for (auto* l : gs->toasts->findChildren<QLabel*>())
        said |=
            l->text() == QString("%1 is no longer yours.").arg(QString::fromStdString(game.place_name(s)));
    EXPECT_TRUE(said);
}

TEST_F(GameScreenTest, TheTownViewClosesWhenItsSettlementIsLost) {
    const std::string s = seat();
    gs->enter_town(QString::fromStdString(s));
    gs->open_castle(QString::fromStdString(s));
    ASSERT_TRUE(gs->in_town() || gs->castle_view);
    const int before = gs->toast_count();
    game.S.at(s).owner = "free";
    game._invalidate();
    game.region_changed.emit(s);
    flush();
    EXPECT_FALSE(gs->in_town());
    EXPECT_FALSE(gs->town_view);
    EXPECT_FALSE(gs->castle_view);
    EXPECT_TRUE(gs->map->widget()->isVisible()) << "back on the map";
    int said = 0;
    for (auto* l : gs->toasts->findChildren<QLabel*>())
        said +=
            l->text() == QString("%1 is no longer yours.").arg(QString::fromStdString(game.place_name(s)));
    EXPECT_EQ(said, 1) << "one toast for the town and its editor together";
    EXPECT_EQ(gs->toast_count(), before + 1);
}

TEST_F(GameScreenTest, TopBarFollowsChangedAndNotTheFrame) {
    const int n0 = gs->refreshes;
    for (int i = 0; i < 10; ++i)
        gs->_frame(0.016);
    EXPECT_EQ(gs->refreshes, n0) << "never per frame";
    // A full treasury: the amount in the warning colour.
    const double cap = game.gold_cap(game.me);
    Goods gift;
    gift.gold() = cap - game.total_res(game.me, "gold");
    game.gain(game.me, gift);
    game.changed.emit();
    EXPECT_EQ(gs->refreshes, n0 + 1);
    EXPECT_EQ(gs->res_amount["gold"]->text().toStdString(), Game::fmt_num(game.total_res(game.me, "gold")));
    EXPECT_EQ(gs->res_amount["gold"]->palette().color(QPalette::WindowText), QColor("#ffb08a"));
    EXPECT_TRUE(gs->name_box->toolTip().contains("1 shire, ")) << gs->name_box->toolTip().toStdString();

    game.running = false; // paused or not yet running: the bar stands still
    game.changed.emit();
    EXPECT_EQ(gs->refreshes, n0 + 1);
}

TEST_F(GameScreenTest, RankButtonWhenTheHonourIsWonAndTheGoldShort) {
    game.P().honour = 130; // past a Baron's 120
    game.changed.emit();
    ASSERT_FALSE(gs->rank_btn->isHidden());
    EXPECT_TRUE(gs->honour_bar->isHidden());
    const int fee = game.promote_fee();
    EXPECT_EQ(gs->rank_btn->text(), QString("Become Baron - %1 gold").arg(fee));
    Goods take;
    take.gold() = game.total_res(game.me, "gold") - (fee - 10);
    game.pay(game.me, take);
    game.changed.emit();
    EXPECT_FALSE(gs->rank_btn->isEnabled());
    EXPECT_TRUE(gs->rank_btn->toolTip().startsWith("You are short of 10 gold.\nYou have won the honour"))
        << gs->rank_btn->toolTip().toStdString();
}

TEST_F(GameScreenTest, TickerShowsTheLastFourFadingWithAge) {
    for (int i = 0; i < 6; ++i)
        game.add_log("line " + std::to_string(i), i == 5 ? "war" : "info");
    flush();
    std::vector<int> ages;
    QStringList texts;
    for (auto* pill : gs->ticker->findChildren<KPanel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (pill->isHidden()) continue;
        ages.push_back(pill->property("age").toInt());
        texts << pill->findChild<QLabel*>()->text();
    }
    EXPECT_EQ(ages, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(texts.back(), "line 5");
    EXPECT_EQ(texts.front(), "line 2");
}

// A line a little longer than the ticker's room wraps at the room's width: its pill is as tall as
// the wrapped words, whatever their length, so no line is cut at its top and bottom.
TEST_F(GameScreenTest, EveryTickerLineIsAsTallAsItsWrappedWords) {
    std::string text = "The news of the realm";
    for (int i = 0; i < 90; ++i) {
        text += i % 5 == 4 ? " a" : "x";
        game.add_log(text, "info");
        flush();
        for (auto* l : gs->ticker->findChildren<QLabel*>()) {
            if (!l->isVisible()) continue;
            EXPECT_GE(l->height(), l->heightForWidth(l->width()))
                << l->text().size() << " letters at " << l->width() << " wide";
        }
    }
}

TEST_F(GameScreenTest, PickingByMapAndTheSayCallbackDroppedOrCalledOnce) {
    int first = 0, second = 0;
    std::string got = "unset";
    gs->pick_place([&](const std::string&) { ++first; });
    gs->pick_place([&](const std::string& id) {
        ++second;
        got = id;
    });
    EXPECT_EQ(first, 0) << "the earlier callback is dropped without a call";
    press(Qt::Key_Escape);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(got, "");
    game.sites_changed.emit(); // nothing left to cancel: no second call
    EXPECT_EQ(second, 1);

    gs->begin_pick(seat(), "move");
    if (game.settlements_of(game.me).size() == 1 && game.sites_of(game.me).empty()) {
        EXPECT_FALSE(gs->map->picking()) << "nothing to move to";
    }
}

TEST_F(GameScreenTest, TinyAndHugeWindowsKeepTheLayoutSane) {
    for (QSize s : {QSize(1, 1), QSize(8000, 8000), QSize(1024, 600)}) {
        gs->resize(s);
        QCoreApplication::processEvents();
        EXPECT_EQ(gs->top->width(), s.width());
        EXPECT_LE(gs->top->height(), s.height());
    }
    EXPECT_DOUBLE_EQ(Touch::layout_scale(QSize(1, 1)), 0.25);
    EXPECT_DOUBLE_EQ(Touch::layout_scale(QSize(8000, 8000)), 4.0);
    EXPECT_NEAR(Touch::layout_scale(QSize(1280, 720)), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(Touch::layout_scale(QSize(1024, 600)), 1024.0 / 1920.0, 1e-12) << "the narrower side sets it";
}

// Every interface size keeps every control of the top bar whole, at every window size from 1024 by
// 600 up: a bar that would be wider than the window is made smaller as a whole.
TEST_F(GameScreenTest, TheTopBarKeepsEveryControlWholeAtEveryInterfaceSize) {
    at_every_size({QSize(1024, 600), QSize(1280, 720), QSize(1920, 1080)}, [&](QSize s, double ui,
                                                                               const std::string& at) {
        flush();
        const QRect bar = gs->top->geometry();
        EXPECT_LE(bar.right(), gs->rect().right()) << at;
        std::vector<QRect> buttons;
        for (KButton* b : gs->top->findChildren<KButton*>()) {
            if (!b->isVisibleTo(gs->top)) continue;
            const QRect r(b->mapTo(gs.get(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(gs->rect().contains(r)) << at << ": a button leaves the screen";
            EXPECT_GE(b->width(), b->minimumWidth()) << at;
            EXPECT_EQ(b->width(), b->height()) << at << ": an icon button is square";
            for (const QRect& o : buttons)
                EXPECT_FALSE(o.intersects(r)) << at << ": two buttons overlap";
            buttons.push_back(r);
        }
        EXPECT_EQ(buttons.size(), 6u) << at;
        for (const auto& [good, chip] : gs->res_chip)
            EXPECT_GE(chip->width(), chip->minimumSizeHint().width()) << at << " " << good;
        // The realm line under the name is read whole at the two common window sizes, on two
        // lines where one is too short, and within the bar.
        if (s.width() >= 1280) {
            const QLabel* sub = gs->sub_label;
            EXPECT_FALSE(sub->text().contains(QChar(0x2026))) << at << ": " << sub->text().toStdString();
            const int lines = int(sub->text().count('\n')) + 1;
            EXPECT_GE(sub->height(), lines * sub->fontMetrics().height()) << at << ": its lines are cut";
            EXPECT_LE(sub->mapTo(gs.get(), QPoint(0, sub->height())).y(), bar.bottom()) << at;
        }
    });
}

// In the town, the way back to the map lies clear of the place panel beside it and of the news
// lines, whole, at every interface size and window size; at the normal size it stays centred.
TEST_F(GameScreenTest, TheTownsWayBackToTheMapKeepsClearOfThePanelAtEveryInterfaceSize) {
    at_every_size({QSize(1280, 720), QSize(1920, 1080)}, [&](QSize s, double ui, const std::string& at) {
        gs->enter_town(QString::fromStdString(seat()));
        flush();
        ASSERT_TRUE(gs->map_btn->isVisible()) << at;
        ASSERT_TRUE(gs->place_panel->isVisible()) << at;
        const QRect b = gs->map_btn->geometry();
        EXPECT_TRUE(gs->rect().contains(b)) << at;
        EXPECT_FALSE(b.intersects(gs->place_panel->geometry())) << at << ": under the place panel";
        EXPECT_GE(b.width(), gs->map_btn->sizeHint().width()) << at << ": its words are cut";
        for (auto* pill : gs->ticker->findChildren<KPanel*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!pill->isVisible()) continue;
            EXPECT_FALSE(b.intersects(QRect(pill->mapTo(gs.get(), QPoint(0, 0)), pill->size())))
                << at << ": over the news";
        }
        if (ui == 1.0) {
            EXPECT_NEAR(b.center().x(), s.width() / 2, 1) << at;
        }
    });
}

// Four toasts at once with the seat's panel open stack one under another from the top bar down,
// clear of the place panel and of the quest column, at every interface size and window size; at
// the normal size on 1920x1080 they stay centred.
TEST_F(GameScreenTest, ToastsStackBelowTheTopBarClearOfThePanelsAtEveryInterfaceSize) {
    at_every_size({QSize(1280, 720), QSize(1920, 1080)}, [&](QSize s, double ui, const std::string& at) {
        gs->show_place(seat(), "town");
        for (int i = 0; i < 4; ++i)
            gs->show_toast(
                QString("Quest complete: A Roof for Every Head!  Reward: 60 gold, 80 wood %1").arg(i),
                "good");
        flush();
        ASSERT_TRUE(gs->place_panel->isVisible()) << at;
        ASSERT_TRUE(gs->quest_panel->isVisible()) << at;
        const QRect panel = gs->place_panel->geometry();
        const QRect quest(gs->quest_panel->mapTo(gs.get(), QPoint(0, 0)), gs->quest_panel->size());
        const auto cards = gs->toasts->findChildren<QWidget*>("Toast", Qt::FindDirectChildrenOnly);
        ASSERT_EQ(cards.size(), 4) << at;
        int above = gs->top->geometry().bottom();
        for (QWidget* card : cards) {
            const QRect r(card->mapTo(gs.get(), QPoint(0, 0)), card->size());
            EXPECT_TRUE(gs->rect().contains(r)) << at;
            EXPECT_FALSE(r.intersects(panel)) << at << ": over the place panel";
            EXPECT_FALSE(r.intersects(quest)) << at << ": over the quest";
            EXPECT_GT(r.top(), above) << at << ": over the one before";
            EXPECT_LE(r.top(), above + K::u(12)) << at << ": not stacked under the one before";
            above = r.bottom();
        }
        if (ui == 1.0 && s.width() == 1920) {
            EXPECT_NEAR(cards.front()->mapTo(gs.get(), QPoint(0, 0)).x() + cards.front()->width() / 2,
                        s.width() / 2, 1)
                << at;
        }
    });
}

// A window laid out at a smaller scale than the screen (the handbook at the largest interface
// size) keeps that scale to itself: the place panel and the ticker lines built while it stands
// come out at the screen's own size, and the window's scale leaves with it.
TEST_F(GameScreenTest, AWindowLaidOutSmallerLeavesThePanelAndTheTickerAtTheScreensScale) {
    const double kit = K::scale();
    gs->show_place(seat(), "town");
    flush();
    const auto sizes = [&] {
        std::map<QString, int> out;
        for (auto* l : gs->place_panel->findChildren<QLabel*>())
            if (!l->text().isEmpty()) out[l->text()] = l->font().pixelSize();
        for (auto* l : gs->ticker->findChildren<QLabel*>())
            out["ticker"] = l->font().pixelSize();
        out["panel width"] = gs->place_panel->width();
        return out;
    };
    game.add_log("The bells of the town ring out.", "info");
    flush();
    const auto before = sizes();
    ASSERT_TRUE(before.count("ticker"));
    K::next_window_at(kit * 0.6);
    Dialogs::guide(gs.get(), "soldiers");
    flush();
    ASSERT_FALSE(gs->windows().empty());
    const double window_k = K::scale();
    ASSERT_LT(window_k, kit * 0.7) << "the handbook is laid out smaller";
    gs->rebuild_panel();
    game.add_log("The bells of the town ring out again.", "info");
    flush();
    const auto during = sizes();
    for (const auto& [text, px] : during) {
        if (before.count(text)) {
            EXPECT_EQ(px, before.at(text)) << text.toStdString();
        }
    }
    EXPECT_DOUBLE_EQ(K::scale(), window_k) << "what opens over the handbook is laid out as it is";
    gs->close_all_modals();
    flush();
    EXPECT_DOUBLE_EQ(K::scale(), kit);
}

TEST_F(GameScreenTest, NoOrderOfEnteringAndLeavingTheViewsLeavesTheMapUndrawn) {
    // Every order of entering the town, opening the editor, clicking the town's back button where
    // it shows and the editor's close, with a battle hiding the screen at some point of each: the
    // editor covers everything, the town shows its back button, and with neither the map shows.
    const QString s = QString::fromStdString(seat());
    // The editor's handbook button is the round "i" of every other window.
    gs->open_castle(s);
    EXPECT_TRUE(gs->castle_view->findChild<QWidget*>("Info_castle"));
    gs->close_castle();
    flush();
    const std::vector<std::function<void()>> steps = {
        [&] { gs->enter_town(s); },
        [&] { gs->open_castle(s); },
        [&] {
            if (gs->map_btn->isVisibleTo(gs.get())) gs->map_btn->click();
        },
        [&] {
            if (gs->in_castle()) gs->close_castle();
        },
    };
    const auto battle = [&] {
        gs->hide();
        gs->show();
    };
    std::vector<int> order{0, 1, 2, 3};
    int walk = 0;
    do {
        std::string path;
        for (std::size_t k = 0; k <= order.size(); ++k) {
            if (int(k) == walk % 5) {
                battle();
                path += 'b';
            }
            if (k == order.size()) break;
            steps[std::size_t(order[k])]();
            flush();
            path += char('0' + order[k]);
            const bool castle = gs->in_castle(), town = gs->town_view != nullptr;
            ASSERT_EQ(gs->map->widget()->isVisibleTo(gs.get()), !castle && !town) << path;
            ASSERT_EQ(gs->map_btn->isVisibleTo(gs.get()), town && !castle) << path;
            if (town) {
                ASSERT_EQ(gs->in_town(), !castle) << path;
            }
        }
        if (gs->in_castle()) gs->close_castle();
        if (gs->map_btn->isVisibleTo(gs.get())) gs->map_btn->click();
        flush();
        ASSERT_TRUE(gs->map->widget()->isVisibleTo(gs.get())) << path;
        ASSERT_FALSE(gs->in_town()) << path;
        if (walk % 6 == 0) { // now and then the picture itself: the map is drawn, not left black
            const QImage img = gs->grab().toImage();
            int dark = 0;
            for (int y = 200; y < img.height() - 200; y += 40)
                for (int x = 200; x < img.width() - 600; x += 40)
                    if (img.pixelColor(x, y).lightness() < 12) ++dark;
            EXPECT_LT(dark, 20) << path;
        }
        ++walk;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(walk, 24);
}
