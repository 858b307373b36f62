#pragma once
// The picture of a unit portrait card: the figure with the parts its mask marks painted in the
// house's two colours (the mask's red marks the first colour, its green the second).
#include <QColor>
#include <QImage>
#include <QWidget>

namespace zz {

class PortraitPicture : public QWidget {
    Q_OBJECT
public:
    PortraitPicture(const QImage& picture, const QImage& mask, QColor c1, QColor c2,
                    QWidget* parent = nullptr);
    void set_colors(QColor c1, QColor c2);
    QColor c1() const { return c1_; }
    QColor c2() const { return c2_; }
    // The recoloured picture, as drawn.
    const QImage& shown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void recolor();
    QImage picture_, mask_, shown_;
    QColor c1_, c2_;
};

} // namespace zz
