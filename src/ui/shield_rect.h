#pragma once
// ShieldRect: a coat of arms at the shield's proportions (width 0.86 of the height), centred.
#include <string>
#include <vector>

#include <QRectF>
#include <QWidget>

namespace zz {

class ShieldRect : public QWidget {
    Q_OBJECT
public:
    static constexpr double RATIO = 0.86;

    explicit ShieldRect(const std::vector<std::string>& arms, QSize sz = QSize(36, 42),
                        QWidget* parent = nullptr);

    void set_arms(const std::vector<std::string>& arms);
    const std::vector<std::string>& arms() const { return arms_; }
    int outline = 2;

    // The shield's rectangle inside a control of this size.
    static QRectF shield_in(const QSizeF& area);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<std::string> arms_;
};

} // namespace zz
