#pragma once
// Direct drawing into the overlay's image for the two things the overlay draws by the thousand:
// sprites and the short dashes of marching routes. The painter spends more on setting up each
// small primitive than on its pixels; these loops blend straight into the image (premultiplied
// source-over, as the painter would) when the painter draws untransformed into such an image.
#include <QImage>
#include <QPointF>

class QPainter;

namespace zz::MapRaster {

// The image the painter draws into when direct drawing gives what the painter would: a
// premultiplied 32-bit image at a device pixel ratio of 1, no transform, no clip, full
// opacity, source-over. Else null.
QImage* direct(QPainter& p);
// Blends src (premultiplied 32-bit) with its top-left at tl, cut to dst.
void blend(QImage& dst, QPoint tl, const QImage& src);
// An antialiased line from a to b, w pixels wide with flat ends, in colour c.
void segment(QImage& dst, QPointF a, QPointF b, double w, QRgb premultiplied);
// The same into an image's pixels taken once, for many lines in a row.
struct Target {
    explicit Target(QImage& img);
    quint32* bits;
    int width, height, stride;
};
void segment(const Target& dst, QPointF a, QPointF b, double w, QRgb premultiplied);

} // namespace zz::MapRaster
