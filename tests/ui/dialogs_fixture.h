/*
 * Starts a new game on the small fixture map, shows a GameScreen over it and gives the dialog
 * tests helpers that work the real widgets. A test opens a dialog, finds its window by object
 * name, presses buttons by text or name, and then reads labels, toasts or the game state. flush()
 * runs the pending deletions and events, so it comes before a check that a window is gone.
 */
#pragma once
// A running single-player world on the small map with its game screen, for the dialog tests.
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/widgets.h"

namespace zz::dlgtest {

// Handling one event can post another deletion, hence three rounds. The deferred deletions are
// sent explicitly because processEvents alone may leave them waiting.
inline void flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Waits for what a window's own clock brings about, with a generous bound; true once it has.
template <class F> bool until(F done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is asked again after this flush, so the result also counts what the flush
    // changed.
    flush();
    return done();
}

struct DialogsTest : ::testing::Test {
    Game game{fixture::small_map_setup()};
    std::unique_ptr<GameScreen> gs;
    void SetUp() override {
        Var opts = Var::object();
        opts["nosave"] = true;
        ASSERT_EQ(game.new_game(opts), "");
        game.running = true;
        K::bind(&game);
        gs = std::make_unique<GameScreen>(game);
        gs->resize(1280, 720);
        gs->show();
        flush();
        gs->close_all_modals();
        flush();
    }
    void TearDown() override {
        // The screen and its pending deletions go first, while K is still bound to the game.
        gs.reset();
        flush();
        K::bind(nullptr);
    }
    std::string seat() const { return game.P().seat; }
    // The open window of that name, or null.
    QWidget* win(const char* name) const {
        for (QWidget* w : gs->windows())
            if (w->objectName() == name) return w;
        return nullptr;
    }
    // Every label text of a window, joined by new lines.
    static QString texts(const QWidget* w) {
        QStringList out;
        if (w)
            for (auto* l : w->findChildren<QLabel*>())
                out << l->text();
        return out.join('\n');
    }
    // A null window gives a null button, and so does a text or name that matches nothing.
    static KButton* button(const QWidget* w, const QString& text) {
        if (w)
            for (auto* b : w->findChildren<KButton*>())
                if (b->text() == text || b->objectName() == text) return b;
        return nullptr;
    }
    QStringList toasts() const {
        QStringList out;
        for (auto* t : gs->toasts->findChildren<QWidget*>("Toast", Qt::FindDirectChildrenOnly))
            if (!t->property("zz_closing").toBool())
                if (auto* l = t->findChild<QLabel*>()) out << l->text();
        return out;
    }
    // Pays or gains the difference: with 500 held and v = 10 it pays 490, with 4 held it gains 6.
    void set_gold(double v) {
        Goods d;
        d.gold() = game.total_res(game.me, "gold") - v;
        if (d.gold() > 0) game.pay(game.me, d);
        d.gold() = -d.gold();
        if (d.gold() > 0) game.gain(game.me, d);
    }
    void rich() {
        Goods d;
        d.gold() = 5000;
        game.gain(game.me, d);
        Goods l;
        for (std::size_t i = 1; i < Goods::N; ++i)
            l[i] = 2500;
        game.gain_at(seat(), l);
    }
};

} // namespace zz::dlgtest
