#pragma once
// The boxes the map's names must keep clear of at one zoom, by the cells of a coarse grid, so
// that a name's box is tested against the few boxes near it: the pictures drawn over the map
// (icons, trees) and the names already placed. Boxes are in map units.
#include <cstdint>
#include <vector>

#include <QRectF>

namespace zz {

class NameBoard {
public:
    // An empty board over `area`, in cells of `cell` map units.
    void reset(const QRectF& area, double cell);
    void add(const QRectF& box);
    // Whether no box on the board overlaps `box` by more than a hair (`slack` map units on each
    // side, so that boxes that only touch, or meet by a rounding, count as clear).
    bool free(const QRectF& box, double slack = 0) const;
    // The area of `box` the boxes on the board cover (overlaps among them counted each time).
    double covered(const QRectF& box) const;
    std::size_t size() const { return boxes_.size(); }

private:
    template <class F> void each_cell(const QRectF& r, F&& f) const;
    QRectF area_;
    double cell_ = 32;
    int nx_ = 1, ny_ = 1;
    std::vector<QRectF> boxes_;
    std::vector<std::vector<std::uint32_t>> cells_;
    // The pass that last looked at each box, so that one spanning several cells counts once.
    mutable std::vector<std::uint32_t> seen_;
    mutable std::uint32_t pass_ = 0;
};

} // namespace zz
