#pragma once
// A layout that lays its items in rows left to right and wraps to a new row when the width runs
// out, for sentences made of words and buttons and for rows of choices.
#include <QLayout>
#include <QList>

namespace zz {

class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget* parent, int margin, int hspace, int vspace);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
    void setGeometry(const QRect& r) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;

private:
    int arrange(const QRect& r, bool place) const;

    QList<QLayoutItem*> items_;
    int hs_, vs_;
};

} // namespace zz
