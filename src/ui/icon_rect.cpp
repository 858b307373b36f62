/*
 * Turns an icon name into a packaged picture, or a shape drawn in code when none exists, and
 * paints it centred in the widget's largest square. A name is mapped to a picture key, loaded once
 * and kept on the widget; painting then measures the drawn part of the picture and scales that
 * part, not the whole picture, to the square. Three process-wide caches link the steps: name to
 * texture, texture to file path, and texture to drawn area. The last two are keyed by the pixmap's
 * cacheKey, which copies of a pixmap share, so a widget's own copy still finds its entries.
 */
#include "ui/icon_rect.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QPainter>
#include <QPainterPath>

#include "art/icons.h"
#include "media/res.h"
#include "ui/style_box.h"

namespace zz {

const std::map<std::string_view, std::string_view> IconRect::ALIAS{{"coins", "gold"},
                                                                   {"lumber_camp", "b_woodcutter"},
                                                                   {"trade_stall", "b_market"},
                                                                   {"worker", "worker"},
                                                                   {"pick", "worker"},
                                                                   {"pop", "pop"},
                                                                   {"cart", "cart"},
                                                                   {"men", "men"},
                                                                   {"helmet", "men"}};

const std::map<std::string_view, std::string_view> IconRect::EMBLEM_ALIAS{
    {"diplomacy", "letter"},   {"kingdom", "castle"},      {"book", "chronicle"}, {"research", "chronicle"},
    {"gear", "settings"},      {"handbook", "info"},       {"tower", "b_towers"}, {"siege", "b_workshop"},
    {"anchor", "b_harbour"},   {"lumber", "b_woodcutter"}, {"grange", "b_farm"},  {"loyalty", "heart"},
    {"keep_shield", "shield"}, {"range_bow", "bow"},       {"rebels", "torch"},   {"raider", "raven"},
    {"view", "eye"},           {"build", "hammer"},        {"flag", "march"},     {"gift", "chest"}};

// The size is fixed in the header and must grow with the list. A size larger than the list would
// leave empty entries at the end, and those would match an empty name.
const std::array<std::string_view, 26> IconRect::BUILDINGS{
    "house",      "farm",    "orchard", "dairy",  "hunter",   "woodcutter", "quarry",  "mine",     "charcoal",
    "storehouse", "market",  "church",  "tavern", "barracks", "range",      "stables", "workshop", "smithy",
    "medtent",    "harbour", "keep",    "walls",  "towers",   "moat",       "pits",    "oil"};

namespace {

std::unordered_map<std::string, std::optional<QPixmap>>& tex_cache() {
    static std::unordered_map<std::string, std::optional<QPixmap>> c;
    return c;
}
std::unordered_map<qint64, std::string>& path_cache() {
    static std::unordered_map<qint64, std::string> c;
    return c;
}
std::unordered_map<qint64, QRectF>& fit_cache() {
    static std::unordered_map<qint64, QRectF> c;
    return c;
}

// Compares red with green and green with blue, so white, black and the greys between them pass at
// whatever alpha. paintEvent uses this to choose between plain shading and the disc.
bool is_grey(const QColor& c) {
    const double eps = 0.01;
    return std::abs(c.redF() - c.greenF()) < eps && std::abs(c.greenF() - c.blueF()) < eps;
}

} // namespace

// The first table to match wins and its result is not looked up again. "range" is a building and
// gives "b_range", "range_bow" gives "bow", and "tower" and "towers" both end at "b_towers".
std::string IconRect::key_for(std::string_view name) {
    if (std::find(BUILDINGS.begin(), BUILDINGS.end(), name) != BUILDINGS.end())
        return "b_" + std::string(name);
    if (auto it = ALIAS.find(name); it != ALIAS.end()) return std::string(it->second);
    if (auto it = EMBLEM_ALIAS.find(name); it != EMBLEM_ALIAS.end()) return std::string(it->second);
    return std::string(name);
}

// Widgets keep their own tex_, so they show the old picture until set_icon is called. With the
// paths forgotten, fit_of measures such a pixmap itself instead of its file.
void IconRect::reset_cache() {
    tex_cache().clear();
    path_cache().clear();
    fit_cache().clear();
}

std::optional<QPixmap> IconRect::texture_for(const std::string& name) {
    auto& c = tex_cache();
    if (auto it = c.find(name); it != c.end()) return it->second;
    const std::string path = "art/icons/" + key_for(name) + ".png";
    std::optional<QPixmap> tex = Res::texture(path, true);
    // Lets fit_of get from the pixmap back to the file it came from.
    if (tex) path_cache()[tex->cacheKey()] = path;
    return c[name] = tex;
}

QRectF IconRect::fit_of_image(const QImage& src) {
    if (src.isNull()) return {};
    const QRectF whole(0, 0, src.width(), src.height());
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    // The bounds start inside out, so the first visible pixel sets all four. If x1 is still -1
    // after the scan, nothing was visible.
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (x1 < 0 || w < 2 || h < 2) return whole;
    // Drawn pixels at x 10 to 29 and y 5 to 54 give w = 20, h = 50, a side of 52 and the centre
    // (20, 30), so the result is (-6, 4, 52, 52). The square may reach outside the picture.
    const double side = std::max(w, h) * 1.04;
    const QPointF c(x0 + w / 2.0, y0 + h / 2.0);
    return QRectF(c.x() - side / 2, c.y() - side / 2, side, side);
}

QRectF IconRect::fit_of(const QPixmap& tex) {
    auto& c = fit_cache();
    if (auto it = c.find(tex.cacheKey()); it != c.end()) return it->second;
    QImage img;
    if (auto p = path_cache().find(tex.cacheKey()); p != path_cache().end())
        if (auto raw = Res::image(p->second)) img = *raw;
    if (img.isNull()) img = tex.toImage();
    const QRectF fit = img.isNull() ? QRectF(tex.rect()) : fit_of_image(img);
    return c[tex.cacheKey()] = fit;
}

IconRect::IconRect(const std::string& name, int sz, QColor tint, QWidget* parent)
    : QWidget(parent), icon_(name), tint_(tint), tex_(texture_for(name)) {
    setMinimumSize(sz, sz);
}

void IconRect::set_icon(const std::string& name) {
    icon_ = name;
    tex_ = texture_for(name);
    update();
}

void IconRect::set_tint(QColor c) {
    tint_ = c;
    update();
}

void IconRect::set_scale(double s) {
    scale_ = s;
    update();
}

void IconRect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double side0 = std::min(width(), height());
    const QPointF mid(width() / 2.0, height() / 2.0);
    const double s = side0 * scale_;
    QRectF sq(mid.x() - s / 2, mid.y() - s / 2, s, s);
    if (!tex_) {
        Icons::draw(p, icon_, sq, tint_);
        return;
    }
    QColor mod = tint_;
    if (!is_grey(tint_)) {
        // A gilt disc behind a white icon.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(darkened(tint_, 0.45));
        p.drawEllipse(mid, s / 2, s / 2);
        // At s = 100 the inner disc has radius 45.5 and the ring is 3 wide on radius 47.8, so it
        // ends at 49.3, inside the dark disc's 50. The max calls keep the ring visible on tiny
        // icons.
        const double r2 = s / 2 - std::max(1.0, 0.045 * s);
        p.setBrush(lightened(tint_, 0.12));
        p.drawEllipse(mid, r2, r2);
        const double r3 = s / 2 - std::max(0.5, 0.022 * s);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(0.99f, 0.87f, 0.5f, 0.9f), std::max(1.0, 0.03 * s)));
        p.drawEllipse(mid, r3, r3);
        sq = sq.adjusted(0.13 * s, 0.13 * s, -0.13 * s, -0.13 * s);
        // The disc has taken the colour, so the icon stays untinted and takes over only the tint's
        // alpha.
        mod = QColor::fromRgbF(1, 1, 1, tint_.alphaF());
    }
    const QRectF fit = fit_of(*tex_);
    if (fit.isEmpty()) return;
    const double k = sq.width() / fit.width();
    // Places the whole picture so that its fit square lands on sq. A fit of (-6, 4, 52, 52) in a
    // 26 pixel square at the origin gives k = 0.5, so the picture starts at (3, -2).
    const QRectF target(sq.x() - fit.x() * k, sq.y() - fit.y() * k, tex_->width() * k, tex_->height() * k);
    if (mod == Qt::white) {
        p.drawPixmap(target, *tex_, QRectF(tex_->rect()));
        return;
    }
    // Modulate by the tint: multiply the colours, scale the alpha.
    QImage img = tex_->toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter ip(&img);
        ip.setCompositionMode(QPainter::CompositionMode_Multiply);
        ip.fillRect(img.rect(), QColor(mod.red(), mod.green(), mod.blue()));
        // Multiply with an opaque colour also fills the transparent pixels, so the picture's own
        // alpha is cut back in from a fresh copy.
        ip.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        ip.drawImage(0, 0, tex_->toImage());
    }
    p.setOpacity(mod.alphaF());
    p.drawImage(target, img, QRectF(img.rect()));
}

} // namespace zz
