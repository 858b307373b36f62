#pragma once
// CustomDraw: a control that draws through a callback, every frame when animated.
#include <functional>

#include <QPointer>
#include <QWidget>

class QTimer;

namespace zz {

class CustomDraw : public QWidget {
    Q_OBJECT
public:
    using DrawFn = std::function<void(QPainter&, QSize)>;

    explicit CustomDraw(DrawFn fn, QSize sz = QSize(), bool anim = false, QWidget* parent = nullptr);

    void set_fn(DrawFn fn);
    // The callback is skipped once this object is gone (a screen that drew through it was freed).
    void set_owner(QObject* owner) {
        owner_ = owner;
        has_owner_ = owner != nullptr;
    }
    void set_animate(bool on);
    // Pixels per unit: the callback paints in units and is given the size in units.
    double units = 1.0;
    bool animate() const { return timer_ != nullptr; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DrawFn fn_;
    QPointer<QObject> owner_;
    bool has_owner_ = false;
    QTimer* timer_ = nullptr;
};

} // namespace zz
