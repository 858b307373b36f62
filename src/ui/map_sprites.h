#pragma once
// MapSprites: pictures of the world map's overlay drawn once and reused while they stay the same:
// army banners, men boxes, carts, outlined names, icons scaled to their drawn size. Each sprite is
// found by a key the caller builds from everything its look depends on (sizes and animation
// phases quantised), so the cache never shows a stale picture. Sprites unused for a while are
// dropped when the cache grows.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QSize>

#include "ui/map_raster.h"

namespace zz {

class MapSprites {
public:
    // Builds a key from the parts of a look: whole numbers, reals (to 1/1024), texts, colours.
    struct Key {
        std::uint64_t a = 0x9e3779b97f4a7c15ull, b = 0xc2b2ae3d27d4eb4full;
        Key& id(std::uint64_t v);
        Key& text(std::string_view s);
        Key& num(double v) { return id(std::uint64_t(std::int64_t(std::llround(v * 1024.0)))); }
        Key& colour(const QColor& c) { return id(quint64(c.rgba64())); }
        bool operator==(const Key& o) const { return a == o.a && b == o.b; }
    };

    struct Sprite {
        QImage img;
        QPoint anchor; // the drawing's reference point in the image, device pixels
        mutable std::uint64_t used = 0;
        MapRaster::Pixels px; // img's, once it is in the cache
    };

    // The sprite of a key; `make` (returning a Sprite) is called only the first time.
    template <class Make> const Sprite& get(const Key& key, Make&& make) {
        auto it = map_.find(key);
        if (it == map_.end()) {
            it = map_.emplace(key, make()).first;
            it->second.px = MapRaster::pixels(it->second.img);
            bytes_ += std::size_t(it->second.img.sizeInBytes());
        }
        it->second.used = pass_;
        return it->second;
    }
    // A transparent picture of `size` logical pixels that `paint(painter, anchor)` draws about
    // `anchor`, put on a whole device pixel.
    template <class Paint> static Sprite picture(QSize size, QPointF anchor, qreal dpr, Paint&& paint) {
        Sprite s = blank(size, anchor, dpr);
        {
            QPainter q(&s.img);
            q.setRenderHint(QPainter::Antialiasing);
            paint(q, QPointF(s.anchor) / dpr);
        }
        crop(s);
        return s;
    }
    // Draws a sprite with its anchor at the device pixel nearest to `at`. Into the image begun
    // with begin() (as the painter would, no transform or opacity) it is kept back until flush().
    void blit(QPainter& p, QPointF at, const Sprite& s);
    // get + picture, for painting into p.
    template <class Paint>
    const Sprite& sprite(const QPainter& p, Key key, QSize size, QPointF anchor, Paint&& paint) {
        const qreal dpr = dpr_of(p);
        key.num(dpr);
        return get(key, [&] { return picture(size, anchor, dpr, paint); });
    }
    // get + picture + blit.
    template <class Paint>
    void draw(QPainter& p, QPointF at, Key key, QSize size, QPointF anchor, Paint&& paint) {
        blit(p, at, sprite(p, key, size, anchor, paint));
    }
    // Where blit() puts the top-left of a sprite of one pixel per point drawn at `at`.
    static QPoint top_left(QPointF at, const Sprite& s) {
        return QPoint(int(std::round(at.x())) - s.anchor.x(), int(std::round(at.y())) - s.anchor.y());
    }
    // An image scaled smoothly to a square of side px, top-left at `tl` (rounded to pixels).
    void draw_scaled(QPainter& p, QPointF tl, double px, const QImage& src);

    // Sprites and lines drawn into the image p paints (when drawn directly there) are kept and
    // drawn together by flush(), in order; anything else the painter draws must come after a
    // flush(). Sprites stay alive until the next flush.
    // With `clear`, p's image is fully transparent so far (see MapRaster::Batch::begin).
    void begin(QPainter& p, bool clear = false) { batch_.begin(MapRaster::direct(p), clear); }
    void flush() { batch_.flush(); }
    // Flushes and keeps nothing back any more.
    void end() { batch_.begin(nullptr); }
    // The kept lines go here when it draws into the painter's image, else null.
    MapRaster::Batch* batch_for(QPainter& p) {
        QImage* img = batch_.image();
        return img && MapRaster::direct(p) == img ? &batch_ : nullptr;
    }

    // Called once per overlay pass: counts passes and drops old sprites when there are many.
    void next_pass();
    void clear() {
        flush();
        map_.clear();
        bytes_ = 0;
        ++drops_;
    }
    // Counts the times sprites were dropped: a sprite got from the cache stays alive, at the
    // same address, while this stays the same.
    std::uint64_t drops() const { return drops_; }
    // Marks a sprite kept from an earlier get() as drawn in this pass, as get() would.
    void used(const Sprite& s) const { s.used = pass_; }
    std::size_t size() const { return map_.size(); }
    // The pictures' bytes.
    std::size_t bytes() const { return bytes_; }
    static qreal dpr_of(const QPainter& p);

    // Old sprites are dropped once there are more than KEEP of them or their pictures take more
    // than BUDGET bytes: icons drawn at every zoom the player passes through are large, and a
    // count alone let the cache grow by hundreds of megabytes over a long game.
    static constexpr std::size_t KEEP = 3000, BUDGET = std::size_t(48) << 20;

private:
    struct Hash {
        std::size_t operator()(const Key& k) const { return std::size_t(k.a ^ (k.b * 31)); }
    };
    static Sprite blank(QSize size, QPointF anchor, qreal dpr);
    // Cuts away the fully transparent margins (every pixel drawn costs, seen or not).
    static void crop(Sprite& s);

    std::unordered_map<Key, Sprite, Hash> map_;
    std::uint64_t pass_ = 0, drops_ = 0;
    std::size_t bytes_ = 0;
    MapRaster::Batch batch_;
};

} // namespace zz
