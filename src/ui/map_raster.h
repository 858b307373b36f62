#pragma once
// Direct drawing into the overlay's image for the two things the overlay draws by the thousand:
// sprites and the short dashes of marching routes. The painter spends more on setting up each
// small primitive than on its pixels; these loops blend straight into the image (premultiplied
// source-over, as the painter would) when the painter draws untransformed into such an image.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QPointF>

class QPainter;
class QThreadPool;

namespace zz::MapRaster {

// The image the painter draws into when direct drawing gives what the painter would: a
// premultiplied 32-bit image at a device pixel ratio of 1, no transform, no clip, full
// opacity, source-over. Else null.
QImage* direct(QPainter& p);
// Blends src (premultiplied 32-bit) with its top-left at tl, cut to dst.
void blend(QImage& dst, QPoint tl, const QImage& src);
// A premultiplied 32-bit picture's pixels, read once (an image gives each through a call).
struct Pixels {
    const quint32* bits = nullptr; // null for an empty picture
    int w = 0, h = 0, stride = 0;
};
Pixels pixels(const QImage& img);
// An antialiased line from a to b, w pixels wide with flat ends, in colour c.
void segment(QImage& dst, QPointF a, QPointF b, double w, QRgb premultiplied);
// The same into an image's pixels taken once, for many lines in a row.
struct Target {
    explicit Target(QImage& img);
    quint32* bits;
    int width, height, stride;
};
void segment(const Target& dst, QPointF a, QPointF b, double w, QRgb premultiplied);
// Dashes along the line from a toward b, w wide: each `on` long, one beginning every `period`,
// the first `phase` before a; cut to the distances [s0, s1] along from a. Drawn as the
// dashes would be one by one, in a single sweep over the line's pixels.
struct Dashes {
    double on = 9, period = 15, phase = 0, s0 = 0, s1 = 0;
};
void dashes(const Target& dst, QPointF a, QPointF b, double w, QRgb premultiplied, const Dashes& d);
// A line from a toward b, w wide, drawn where its distance along from a lies in [s0, s1];
// dashed when period > 0.
struct Line {
    float ax = 0, ay = 0, ux = 0, uy = 0, s0 = 0, s1 = 0, reach = 0;
    float on = 0, period = 0, phase = 0;
    float inv_ux = 0, inv_uy = 0; // 1 / ux and 1 / uy, or 0 where they are (nearly) 0
    QRgb c = 0;
    int r0 = 0, r1 = -1; // the rows it touches, cut to the image
};

// Blends and lines kept back and then drawn band by band: each band of rows gets every one of
// its operations in the order they were given, so every pixel comes out as if each had been
// drawn at once, while the band's rows stay in the cache (drawn at once, thousands of small
// shapes scattered over the image fetch its rows from memory again and again).
class Batch {
public:
    // Starts keeping operations for img (null: none are kept). Draws what is still kept first.
    // With `clear`, img is fully transparent until the first flush: then the kept pictures may
    // be laid from the topmost down, each only where those above still let something through
    // (the same pixels to within rounding), and a pixel gone opaque costs no more.
    void begin(QImage* img, bool clear = false);
    QImage* image() const { return img_; }
    // src must stay alive and unchanged until the next flush.
    void blit(QPoint tl, const QImage& src);
    void blit(QPoint tl, const Pixels& src);
    // Keeps a place in the order for what `fill` adds (calling blit()) when the kept operations
    // are drawn: for pictures still being drawn elsewhere, so that nothing waits for them sooner.
    void later(std::function<void()> fill);
    void segment(QPointF a, QPointF b, double w, QRgb premultiplied);
    void dashes(QPointF a, QPointF b, double w, QRgb premultiplied, const Dashes& d);
    // Draws everything kept, in order.
    void flush();
    // Starts drawing everything kept on helper threads and returns at once; nothing may be kept,
    // and the image and the kept pictures stay untouched, until wait() returns. With `wipe`, each
    // band of rows is made fully transparent first (those nothing was drawn into, neither the last
    // time nor now, are taken to be so already).
    void flush_async(bool wipe);
    void wait();
    bool empty() const { return ops_.empty() && later_.empty(); }

    Batch();
    ~Batch();

    static constexpr int BAND = 16; // rows
    // From this many operations, or this many pixels they may cover, on, helper threads (at most
    // MAX_HELPERS) draw bands too.
    static constexpr std::size_t PARALLEL_OPS = 512, PARALLEL_PIXELS = 1 << 16;
    static constexpr int MAX_HELPERS = 11;
    // The helper threads (made on first use).
    QThreadPool& pool();

private:
    struct Op {
        const quint32* src;           // a blit's pixels; null for a line
        std::size_t line;             // its index in lines_
        int x, y;                     // a blit's top-left
        int y0, y1;                   // the rows it touches, inside the image
        int w = 0, h = 0, stride = 0; // a blit's size and pixels a row
    };
    void push_line(const Line& l);
    // Runs the fills kept by later(), each one's operations at its place.
    void resolve();
    // Sorts the kept operations by band; true when they may be laid from the topmost down.
    bool sort_bands();
    void draw_band(int b, bool under);
    struct Job;
    std::shared_ptr<Job> start_job(int helpers, bool under);
    void take(Job& j);
    void finish(Job& j);
    QImage* img_ = nullptr;
    bool clear_ = false, wipe_ = false;
    std::shared_ptr<Job> job_; // the drawing flush_async() started
    std::vector<Op> ops_;
    std::vector<Line> lines_;
    std::vector<std::pair<std::size_t, std::function<void()>>> later_; // by the ops before each
    std::size_t pixels_ = 0; // what the kept operations may cover, roughly
    std::vector<int> starts_, order_, fill_;
    std::vector<char> drawn_; // by band: whether anything was drawn there by the last wiping flush
    std::unique_ptr<QThreadPool> pool_;
};

} // namespace zz::MapRaster
