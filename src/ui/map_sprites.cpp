/*
 * Keeps finished pictures under a two-part hash key and draws them at whole device pixels. A new
 * picture is painted on a transparent image, then cropped with its anchor moved along. Blits into
 * the image begun with begin() wait in batch_, so code that drops sprites or paints past the batch
 * flushes first. next_pass() advances the pass number that get() stamps on sprites, and evicts by
 * that age.
 */
#include "ui/map_sprites.h"

#include <algorithm>

#include "ui/map_raster.h"

namespace zz {

namespace {

std::uint64_t mix64(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

} // namespace

// The order of the parts counts, since each call works on the state the last one left. The added
// constant keeps a from staying 0, which mix64 maps to itself.
MapSprites::Key& MapSprites::Key::id(std::uint64_t v) {
    a = mix64(a ^ v) + 0x632be59bd9b4e019ull;
    b = mix64(b + v * 0x9e3779b97f4a7c15ull) ^ a;
    return *this;
}

MapSprites::Key& MapSprites::Key::text(std::string_view s) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s)
        h = (h ^ c) * 0x100000001b3ull;
    return id(h).id(std::uint64_t(s.size()));
}

qreal MapSprites::dpr_of(const QPainter& p) {
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

MapSprites::Sprite MapSprites::blank(QSize size, QPointF anchor, qreal dpr) {
    Sprite s;
    // Rounded up so no part of a pixel is lost: 33 points at a ratio of 1.5 give 49.5, so 50
    // pixels. At least 1, as an image without width or height is null.
    const QSize px(std::max(1, int(std::ceil(size.width() * dpr))),
                   std::max(1, int(std::ceil(size.height() * dpr))));
    s.img = QImage(px, QImage::Format_ARGB32_Premultiplied);
    s.img.setDevicePixelRatio(dpr);
    s.img.fill(Qt::transparent);
    s.anchor = QPoint(int(std::lround(anchor.x() * dpr)), int(std::lround(anchor.y() * dpr)));
    return s;
}

void MapSprites::crop(Sprite& s) {
    const QImage& img = s.img;
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    // Nothing visible was painted. The null image takes no bytes and blit() skips it, while its
    // key still spares painting it again.
    if (x1 < 0) {
        s.img = QImage();
        return;
    }
    if (x0 == 0 && y0 == 0 && x1 == img.width() - 1 && y1 == img.height() - 1) return;
    const qreal dpr = img.devicePixelRatio();
    QImage cut = img.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    cut.setDevicePixelRatio(dpr);
    s.img = std::move(cut);
    // The anchor may end up outside the image: with 5 empty columns cut, 3 becomes -2 and the
    // picture still lands on the same pixels.
    s.anchor -= QPoint(x0, y0);
}

void MapSprites::blit(QPainter& p, QPointF at, const Sprite& s) {
    if (s.img.isNull()) return;
    const qreal dpr = s.img.devicePixelRatio();
    if (dpr == 1.0) {
        if (QImage* img = MapRaster::direct(p)) {
            const QPoint tl = top_left(at, s);
            if (img == batch_.image())
                s.px.bits ? batch_.blit(tl, s.px) : batch_.blit(tl, s.img);
            else
                MapRaster::blend(*img, tl, s.img);
            return;
        }
    }
    // The painter draws at once, so the sprites held back must land before this one.
    flush();
    p.drawImage(QPointF((std::round(at.x() * dpr) - s.anchor.x()) / dpr,
                        (std::round(at.y() * dpr) - s.anchor.y()) / dpr),
                s.img);
}

void MapSprites::draw_scaled(QPainter& p, QPointF tl, double px, const QImage& src) {
    if (src.isNull() || px < 1) return;
    const qreal dpr = dpr_of(p);
    const int side = std::max(1, int(std::lround(px * dpr)));
    Key key;
    // cacheKey() changes when the source image is modified, so an altered icon gets a new entry.
    key.text("scaled").id(std::uint64_t(side)).id(std::uint64_t(src.cacheKey()));
    const Sprite& s = get(key, [&] {
        Sprite out;
        out.img = src.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        out.img.setDevicePixelRatio(dpr);
        return out;
    });
    blit(p, tl, s);
}

void MapSprites::next_pass() {
    // Must come before the erasing below, as kept blits may still need the sprites' pixels.
    flush();
    ++pass_;
    if (map_.size() <= KEEP && bytes_ <= BUDGET) return;
    // Keep what the last passes drew; a zoom or a clock tick leaves the rest unused. Over the
    // bytes alone, what was not drawn for a while goes (an animation's pictures come round
    // again well within that, and are not drawn anew each time).
    const std::uint64_t age = map_.size() > KEEP ? 2 : 64;
    // At pass 100, age 2 drops sprites last used in pass 97 or earlier, age 64 those from 35 or
    // earlier. Adding to used, not subtracting from pass_, avoids unsigned wraparound in the first
    // passes.
    const auto old = [this, age](const auto& kv) {
        if (kv.second.used + age >= pass_) return false;
        bytes_ -= std::size_t(kv.second.img.sizeInBytes());
        return true;
    };
    if (std::erase_if(map_, old) > 0) ++drops_;
}

} // namespace zz
