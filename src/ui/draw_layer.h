#pragma once
// DrawLayer: a 2D layer over its whole parent that draws through a callback. It never redraws by
// itself: its owner calls update() when its data changes. It takes no input.
#include <functional>

#include <QPointer>

#include "ui/widgets.h"

namespace zz {

class DrawLayer : public FullRect {
    Q_OBJECT
public:
    using DrawFn = std::function<void(QPainter&)>;

    explicit DrawLayer(DrawFn fn, QWidget* parent = nullptr);
    void set_fn(DrawFn fn) {
        fn_ = std::move(fn);
        update();
    }
    void set_owner(QObject* owner) {
        owner_ = owner;
        has_owner_ = owner != nullptr;
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DrawFn fn_;
    QPointer<QObject> owner_;
    bool has_owner_ = false;
};

} // namespace zz
