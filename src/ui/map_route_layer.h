#pragma once
// MapRouteLayer: marching dashes of many routes (with the pictures laid between them, such as
// arrowheads) drawn into a picture of their own by helper threads while the rest of the overlay
// is drawn, and then laid into the overlay whole at their place in its order. The picture is
// kept while what it is drawn from stays the same (its size, every leg and picture, the dashes'
// phase): a map at rest draws none of its dashes again.
#include <atomic>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>

#include "ui/map_raster.h"

namespace zz {

class MapRouteLayer {
public:
    MapRouteLayer() = default;
    MapRouteLayer(const MapRouteLayer&) = delete;
    MapRouteLayer& operator=(const MapRouteLayer&) = delete;
    ~MapRouteLayer();
    // Begins a new list for a picture of `size`, the dashes 9 on in 15, the first `phase` before
    // each leg's start.
    void begin(QSize size, double phase);
    // Dashes along the leg from a toward b, w wide, cut to the distances [s0, s1] along it.
    void dashes(QPointF a, QPointF b, double w, QRgb premultiplied, double s0, double s1);
    // A picture with its top-left at tl; it stays alive and unchanged until done() returns.
    void blit(QPoint tl, const QImage& src);
    // Starts drawing the list unless the picture shows it already; returns at once.
    void start();
    // Instead of a new list: the one last started again, if the picture is of `size` (else false).
    bool keep(QSize size);
    // The drawn parts of the picture (a band of rows each) with their top-left corners, to be
    // laid where they stand; views of the picture, valid until the next begin().
    struct Part {
        QPoint tl;
        QImage view;
    };
    // Waits for the drawing: the picture's parts, none when the list is empty.
    const std::vector<Part>& done();
    // How many times the picture has been drawn (for tests).
    int draws() const { return draws_; }

private:
    struct Entry {
        double ax = 0, ay = 0, bx = 0, by = 0, w = 0, s0 = 0, s1 = 0; // a leg
        QRgb c = 0;
        QPoint tl;                   // a picture's top-left
        const QImage* src = nullptr; // a picture; null for a leg
        qint64 key = 0;              // the picture's cache key
        bool operator==(const Entry& o) const {
            return ax == o.ax && ay == o.ay && bx == o.bx && by == o.by && w == o.w && s0 == o.s0 &&
                   s1 == o.s1 && c == o.c && tl == o.tl && key == o.key &&
                   (src == nullptr) == (o.src == nullptr);
        }
    };
    std::vector<Entry> list_, shown_; // this pass's list; what the picture shows
    QSize size_;
    double phase_ = 0, shown_phase_ = -1;
    bool shown_valid_ = false, empty_ = true, started_empty_ = true;
    // Marks what an entry may cover in the bands' extents.
    void cover(const QRectF& r);
    // On a helper: the shown list into the batch's operations, started, and the parts to lay.
    void prepare();
    // Waits for the drawing begun by start().
    void finish();
    std::atomic<bool> prepared_{true};
    bool preparing_ = false;
    std::vector<int> lo_, hi_; // by band: the columns drawn into, or lo > hi
    std::vector<Part> parts_, none_;
    QImage img_;
    MapRaster::Batch batch_;
    int draws_ = 0;
};

} // namespace zz
