/*
 * Collects one pass's legs and pictures as a list, compares it with the list the kept image was
 * drawn from, and redraws on pool threads only when they differ. A pass runs begin(), then
 * dashes() and blit() in drawing order, then start() and done(); keep() replaces the listing and
 * start() when the last result is wanted again. Waiting goes through finish(), so the image, the
 * shown list and the parts are not touched by two threads at once.
 */
#include "ui/map_route_layer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include <QThreadPool>

namespace zz {

MapRouteLayer::~MapRouteLayer() {
    finish();
}

void MapRouteLayer::begin(QSize size, double phase) {
    finish();
    list_.clear();
    size_ = size;
    phase_ = phase;
}

void MapRouteLayer::dashes(QPointF a, QPointF b, double w, QRgb c, double s0, double s1) {
    Entry e;
    e.ax = a.x();
    e.ay = a.y();
    e.bx = b.x();
    e.by = b.y();
    e.w = w;
    e.s0 = s0;
    e.s1 = s1;
    e.c = c;
    list_.push_back(e);
}

void MapRouteLayer::blit(QPoint tl, const QImage& src) {
    if (src.isNull()) return;
    Entry e;
    e.tl = tl;
    e.src = &src;
    // Entries compare by this key rather than by address, so a match never reads a src kept from
    // an earlier pass, whose image may be gone.
    e.key = src.cacheKey();
    list_.push_back(e);
}

void MapRouteLayer::start() {
    // An empty pass leaves the shown list and image alone, so a later pass equal to them still
    // needs no drawing.
    empty_ = started_empty_ = list_.empty() || size_.isEmpty();
    if (empty_) return;
    const bool legs = std::any_of(list_.begin(), list_.end(), [](const Entry& e) { return !e.src; });
    // The phase matters only to dashes.
    if (shown_valid_ && img_.size() == size_ && list_ == shown_ && (!legs || phase_ == shown_phase_)) return;
    if (img_.size() != size_) {
        img_ = QImage(size_, QImage::Format_ARGB32_Premultiplied);
        img_.fill(Qt::transparent);
    }
    std::swap(shown_, list_);
    shown_phase_ = phase_;
    shown_valid_ = true;
    ++draws_;
    // The list is turned into the drawing's operations on a helper too, which then starts the
    // others.
    prepared_.store(false);
    preparing_ = true;
    batch_.pool().start([this] {
        prepare();
        prepared_.store(true, std::memory_order_release);
        prepared_.notify_all();
    });
}

void MapRouteLayer::prepare() {
    batch_.begin(&img_);
    for (const Entry& e : shown_) {
        if (e.src)
            batch_.blit(e.tl, *e.src);
        else
            batch_.dashes(QPointF(e.ax, e.ay), QPointF(e.bx, e.by), e.w, e.c,
                          MapRaster::Dashes{9.0, 15.0, phase_, e.s0, e.s1});
    }
    // Bands may already be drawing while the extents below are computed; those come from the
    // entries alone, not from pixels.
    batch_.flush_async(true);
    // The parts to lay: every band's columns that anything may have been drawn into.
    const int bands = (size_.height() + MapRaster::Batch::BAND - 1) / MapRaster::Batch::BAND;
    // lo > hi marks an untouched band. With 100 rows there are (100 + 15) / 16 = 7 bands, the last
    // only 4 rows high.
    lo_.assign(std::size_t(bands), size_.width());
    hi_.assign(std::size_t(bands), -1);
    for (const Entry& e : shown_) {
        if (e.src) {
            cover(QRectF(e.tl, e.src->size()));
        } else {
            // The cut part's ends, grown by the reach and a pixel.
            const double len = std::hypot(e.bx - e.ax, e.by - e.ay);
            const double ux = (e.bx - e.ax) / len, uy = (e.by - e.ay) / len, r = e.w / 2 + 1.5;
            const QPointF p0(e.ax + ux * e.s0, e.ay + uy * e.s0), p1(e.ax + ux * e.s1, e.ay + uy * e.s1);
            cover(QRectF(p0, p1).normalized().adjusted(-r, -r, r, r));
        }
    }
    parts_.clear();
    const uchar* bits = img_.constBits();
    const auto bpl = img_.bytesPerLine();
    for (int b = 0; b < bands; ++b) {
        const int x0 = lo_[std::size_t(b)], x1 = hi_[std::size_t(b)];
        if (x0 > x1) continue;
        const int y0 = b * MapRaster::Batch::BAND, y1 = std::min(size_.height(), y0 + MapRaster::Batch::BAND);
        // The view copies no pixels: it points into img_ and uses its full row stride.
        parts_.push_back(
            {QPoint(x0, y0), QImage(bits + std::ptrdiff_t(y0) * bpl + std::ptrdiff_t(x0) * 4, x1 - x0 + 1,
                                    y1 - y0, bpl, QImage::Format_ARGB32_Premultiplied)});
    }
}

void MapRouteLayer::finish() {
    if (preparing_) {
        // This must come before batch_.wait(): until prepare() ends, the helper may not have
        // started the batch's job, and parts_ is still being filled.
        prepared_.wait(false, std::memory_order_acquire);
        preparing_ = false;
    }
    batch_.wait();
}

void MapRouteLayer::cover(const QRectF& r) {
    const int x0 = std::max(0, int(std::floor(r.left()))),
              x1 = std::min(size_.width() - 1, int(std::ceil(r.right())));
    const int y0 = std::max(0, int(std::floor(r.top()))),
              y1 = std::min(size_.height() - 1, int(std::ceil(r.bottom())));
    if (x0 > x1 || y0 > y1) return;
    // Rows 10 to 40 widen bands 0, 1 and 2.
    for (int b = y0 / MapRaster::Batch::BAND; b <= y1 / MapRaster::Batch::BAND; ++b) {
        lo_[std::size_t(b)] = std::min(lo_[std::size_t(b)], x0);
        hi_[std::size_t(b)] = std::max(hi_[std::size_t(b)], x1);
    }
}

bool MapRouteLayer::keep(QSize size) {
    finish();
    list_.clear();
    if (!shown_valid_ || img_.size() != size) return false;
    empty_ = started_empty_;
    return true;
}

const std::vector<MapRouteLayer::Part>& MapRouteLayer::done() {
    finish();
    return empty_ ? none_ : parts_;
}

} // namespace zz
