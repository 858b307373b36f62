#pragma once
// Battle3D: the real-time battle scene over the hidden game screen. Stands in until the battle
// is built: it says so and lets the player leave, which ends the battle without a result.
#include <QWidget>

#include "core/var.h"

namespace zz {

class Battle3D : public QWidget {
    Q_OBJECT
public:
    explicit Battle3D(QWidget* parent = nullptr);
    // A battle record, or a replay record marked "replay".
    void setup(const Var& b);
    const Var& record() const { return b_; }

Q_SIGNALS:
    // Once, when the battle ends, is skipped or is closed.
    void finished(const zz::Var& res);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    Var b_;
    bool done_ = false;
    QWidget* leave_;
};

} // namespace zz
