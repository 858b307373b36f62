#pragma once
// MapTip: the world map's tooltip as a control of its own, standing over the panels and the news
// lines that lie over the map, so that none of them runs through it. The map hands it what its
// overlay pass would have drawn; it takes it up after the pass, outside the map's painting.
#include <QRectF>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace zz {

class MapTip : public QWidget {
public:
    explicit MapTip(QWidget* parent);

    // The box a tip of these lines takes beside the pointer on a control of that size: below and
    // right of it, left of it where it would reach the place panel, and (for a place) above it
    // where it would leave the bottom.
    static QRectF box_for(const QStringList& lines, QPointF pointer, QSizeF size, bool place);
    // Draws the tip into its box.
    static void paint(QPainter& p, const QRectF& box, const QStringList& lines);

    // What to show, the box in the parent's coordinates; no lines takes the tip away.
    void offer(const QStringList& lines, const QRectF& box);
    void clear() { offer({}, {}); }
    const QStringList& lines() const { return lines_; }
    QRectF box() const { return box_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void apply();

    QStringList lines_, shown_;
    QRectF box_;
    bool due_ = false;
};

} // namespace zz
