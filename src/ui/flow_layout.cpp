/*
 * Places items in rows at their size hints and starts a new row when the next item would not fit.
 * One routine, arrange, serves both the height query and the real placement, so the two agree on
 * where rows break. The layout owns its items until takeAt hands them over.
 */
#include "ui/flow_layout.h"

#include <QWidget>

namespace zz {

FlowLayout::FlowLayout(QWidget* parent, int margin, int hspace, int vspace)
    : QLayout(parent), hs_(hspace), vs_(vspace) {
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* it = takeAt(0))
        delete it;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int i) const {
    return i >= 0 && i < items_.size() ? items_[i] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int i) {
    return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
}

void FlowLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    arrange(r, true);
}

QSize FlowLayout::minimumSize() const {
    QSize s;
    for (const QLayoutItem* it : items_)
        s = s.expandedTo(it->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::arrange(const QRect& r, bool place) const {
    const QMargins m = contentsMargins();
    const QRect area = r.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x(), y = area.y(), line = 0;
    for (QLayoutItem* it : items_) {
        const QSize sz = it->sizeHint();
        // right() is the last pixel inside, hence the + 1: in a width of 100 with a gap of 5,
        // items 50 and 45 wide end exactly at 100 and share a row. The line > 0 test keeps an item
        // wider than the area from leaving an empty row above it.
        if (x + sz.width() > area.right() + 1 && line > 0) {
            x = area.x();
            y += line + vs_;
            line = 0;
        }
        if (place) it->setGeometry(QRect(QPoint(x, y), sz));
        x += sz.width() + hs_;
        line = std::max(line, sz.height());
    }
    return y + line - r.y() + m.bottom();
}

} // namespace zz
