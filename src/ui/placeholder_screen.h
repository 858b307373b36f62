#pragma once
// A screen that stands where one not built yet will be: a dark backdrop and a parchment card
// saying plainly what is missing, with a row for the buttons that lead on.
#include "ui/widgets.h"

class QLabel;

namespace zz {

class PlaceholderScreen : public FullRect {
    Q_OBJECT
public:
    PlaceholderScreen(const QString& heading, const QString& note, QWidget* parent = nullptr);
    Box* buttons() const { return buttons_; }
    Box* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Box* column_;
    Box* buttons_;
};

} // namespace zz
