#pragma once
// IconRect: a named icon. The packaged image "art/icons/<key>.png", cropped to its drawn area,
// or, when there is none, the icon drawn in code under the requested name.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

namespace zz {

class IconRect : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE set_scale)
public:
    static const std::map<std::string_view, std::string_view> ALIAS;
    static const std::map<std::string_view, std::string_view> EMBLEM_ALIAS;
    static const std::array<std::string_view, 26> BUILDINGS;

    explicit IconRect(const std::string& name, int sz = 24, QColor tint = Qt::white,
                      QWidget* parent = nullptr);

    // The image key a name is shown by: "b_<name>" for a building, else the aliases, else the name.
    static std::string key_for(std::string_view name);
    // The icon's texture, cached by name (missing ones too); none when there is no image.
    static std::optional<QPixmap> texture_for(const std::string& name);
    // Forgets every cached texture, so a changed data folder is read again.
    static void reset_cache();
    // The square around the drawn (non-transparent) area of a texture, 2 % wider; the whole
    // texture when that area is smaller than 2 by 2 pixels. Cached per texture.
    static QRectF fit_of(const QPixmap& tex);
    static QRectF fit_of_image(const QImage& img);

    void set_icon(const std::string& name);
    const std::string& icon() const { return icon_; }
    bool has_texture() const { return tex_.has_value(); }
    QColor tint() const { return tint_; }
    void set_tint(QColor c);
    double scale() const { return scale_; }
    void set_scale(double s);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string icon_;
    QColor tint_;
    std::optional<QPixmap> tex_;
    double scale_ = 1.0;
};

} // namespace zz
