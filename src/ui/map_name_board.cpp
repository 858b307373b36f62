/*
 * Lists each box's index in every grid cell it reaches, so a query tests just the boxes filed in
 * the cells it touches. Adding and both queries find cells through each_cell, and cells_ is
 * indexed unchecked, so reset must come first. The queries are const yet write the shared pass_
 * and seen_, so two must not run at once on one board.
 */
#include "ui/map_name_board.h"

#include <algorithm>
#include <cmath>

namespace zz {

void NameBoard::reset(const QRectF& area, double cell) {
    area_ = area;
    cell_ = std::max(cell, 1e-3);
    nx_ = std::clamp(int(std::ceil(area.width() / cell_)), 1, 4096);
    ny_ = std::clamp(int(std::ceil(area.height() / cell_)), 1, 4096);
    // Cells too small for a board of that many are made larger.
    while (double(nx_) * double(ny_) > 1 << 20) {
        // An area 5000 square in cells of 2 needs 2500 by 2500, over 1048576; cells of 8 give 625
        // by 625, which fits.
        cell_ *= 2;
        nx_ = std::max(1, int(std::ceil(area.width() / cell_)));
        ny_ = std::max(1, int(std::ceil(area.height() / cell_)));
    }
    boxes_.clear();
    seen_.clear();
    // The cells' storage is kept from one layout to the next (a zoom moving makes one a frame).
    const std::size_t n = std::size_t(nx_) * std::size_t(ny_);
    if (cells_.size() > 2 * n) cells_.resize(n);
    for (auto& c : cells_)
        c.clear();
    cells_.resize(n);
}

template <class F> void NameBoard::each_cell(const QRectF& r, F&& f) const {
    // Clamping files what lies outside the area in the edge cells, for stored and queried boxes
    // alike, so two that overlap still share a cell.
    const int x0 = std::clamp(int(std::floor((r.left() - area_.left()) / cell_)), 0, nx_ - 1);
    const int x1 = std::clamp(int(std::floor((r.right() - area_.left()) / cell_)), 0, nx_ - 1);
    const int y0 = std::clamp(int(std::floor((r.top() - area_.top()) / cell_)), 0, ny_ - 1);
    const int y1 = std::clamp(int(std::floor((r.bottom() - area_.top()) / cell_)), 0, ny_ - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (!f(std::size_t(y) * std::size_t(nx_) + std::size_t(x))) return;
}

void NameBoard::add(const QRectF& box) {
    if (box.isEmpty()) return;
    const auto i = std::uint32_t(boxes_.size());
    boxes_.push_back(box);
    seen_.push_back(0);
    each_cell(box, [&](std::size_t c) {
        cells_[c].push_back(i);
        return true;
    });
}

bool NameBoard::free(const QRectF& box, double slack) const {
    const QRectF b = box.adjusted(slack, slack, -slack, -slack);
    // A box no wider, or no taller, than twice the slack counts as clear.
    if (b.isEmpty()) return true;
    bool clear = true;
    // A new number outdates the earlier marks, and add's 0, without clearing seen_.
    ++pass_;
    each_cell(b, [&](std::size_t c) {
        for (const std::uint32_t i : cells_[c]) {
            if (seen_[i] == pass_) continue;
            seen_[i] = pass_;
            if (boxes_[i].intersects(b)) {
                clear = false;
                return false;
            }
        }
        return true;
    });
    return clear;
}

double NameBoard::covered(const QRectF& box) const {
    double sum = 0;
    ++pass_;
    each_cell(box, [&](std::size_t c) {
        for (const std::uint32_t i : cells_[c]) {
            if (seen_[i] == pass_) continue;
            seen_[i] = pass_;
            const QRectF o = boxes_[i].intersected(box);
            if (!o.isEmpty()) sum += o.width() * o.height();
        }
        // Unlike free, the sum needs every cell.
        return true;
    });
    return sum;
}

} // namespace zz
