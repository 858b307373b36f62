#include "ui/map_route_layer.h"

#include <algorithm>
#include <utility>

namespace zz {

void MapRouteLayer::begin(QSize size, double phase) {
    batch_.wait();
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
    e.key = src.cacheKey();
    list_.push_back(e);
}

void MapRouteLayer::start() {
    empty_ = list_.empty() || size_.isEmpty();
    if (empty_) return;
    const bool legs = std::any_of(list_.begin(), list_.end(), [](const Entry& e) { return !e.src; });
    // The phase matters only to dashes.
    if (shown_valid_ && img_.size() == size_ && list_ == shown_ && (!legs || phase_ == shown_phase_)) return;
    if (img_.size() != size_) {
        img_ = QImage(size_, QImage::Format_ARGB32_Premultiplied);
        img_.fill(Qt::transparent);
    }
    batch_.begin(&img_);
    for (const Entry& e : list_) {
        if (e.src)
            batch_.blit(e.tl, *e.src);
        else
            batch_.dashes(QPointF(e.ax, e.ay), QPointF(e.bx, e.by), e.w, e.c,
                          MapRaster::Dashes{9.0, 15.0, phase_, e.s0, e.s1});
    }
    batch_.flush_async(true);
    std::swap(shown_, list_);
    shown_phase_ = phase_;
    shown_valid_ = true;
    ++draws_;
}

const QImage* MapRouteLayer::done() {
    batch_.wait();
    return empty_ ? nullptr : &img_;
}

} // namespace zz
