/*
 * Builds a card of heading, rule and note, centred on a dark gradient, and leaves an empty button
 * box at its foot for the owner to fill.
 */
#include "ui/placeholder_screen.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "ui/kit.h"

namespace zz {

PlaceholderScreen::PlaceholderScreen(const QString& heading, const QString& note, QWidget* parent)
    : FullRect(parent) {
    KPanel* card = K::panel(K::C_PARCH, K::C_WOOD, 2, 24);
    card->setMinimumWidth(560);
    column_ = K::vbox(12);
    QLabel* head = K::label(heading, 44, K::C_INK, "deco");
    head->setAlignment(Qt::AlignCenter);
    column_->add(head);
    column_->add(K::rule(true));
    QLabel* text = K::wrap_label(note, 20, K::C_INK2, 480);
    text->setAlignment(Qt::AlignCenter);
    column_->add(text);
    buttons_ = K::vbox(8);
    column_->add(buttons_);
    card->inner()->add(column_);
    // Centred at the height its wrapped text needs.
    (new CentreBox(this))->set_child(card, 560);
}

// The gradient runs over the full height and is made anew at each paint, so it follows a resize.
void PlaceholderScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, QColor("#2b1d10"));
    g.setColorAt(0.6, QColor("#3d2a17"));
    g.setColorAt(1.0, QColor("#1a1109"));
    p.fillRect(rect(), g);
}

} // namespace zz
