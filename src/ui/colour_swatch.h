#pragma once
// ColourSwatch: a round button of one colour, for choosing the colours of a coat of arms: a dark
// rim, lighter with a gold rim under the pointer and while pressed. `size` is its side in units.
#include <QAbstractButton>
#include <QColor>

namespace zz {

class ColourSwatch : public QAbstractButton {
public:
    explicit ColourSwatch(QColor c, int size = 28, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QColor c_;
    int size_;
};

} // namespace zz
