// arms_sheet: writes PNG sheets of the heraldry for a person to look over.
//   arms_sheet.png     every division (rows) with every charge (columns), plus the small 36x42 size
//   charges_large.png  every charge on a plain shield 256 pixels wide
//   houses_sheet.png   the arms of every computer lord, the free lords and the raiders
// Usage: arms_sheet [output folder]   (default: the current folder)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "art/heraldry.h"
#include "core/defs.h"
#include "core/defs_houses.h"

using namespace zz;

namespace {

using Arms = std::vector<std::string>;

// The order here sets the row order of the grid, and the row index also picks the colours in
// row_arms, so a division added in the middle recolours the ones after it.
std::vector<std::string> divisions() {
    std::vector<std::string> out(Defs::ARMS_DIVISIONS.begin(), Defs::ARMS_DIVISIONS.end());
    out.emplace_back("paly");
    return out;
}

// Gives the columns of the grid and the shields of the large sheet in the same order, with the
// lord-only charges after the general ones and "unknown" last.
std::vector<std::string> charges() {
    std::vector<std::string> out(Defs::ARMS_CHARGES.begin(), Defs::ARMS_CHARGES.end());
    out.insert(out.end(), Defs::LORD_ONLY_CHARGES.begin(), Defs::LORD_ONLY_CHARGES.end());
    out.emplace_back("unknown");
    return out;
}

// Field and second colour for a row, and a charge colour that stands apart from both.
Arms row_arms(std::size_t row, const std::string& division, const std::string& charge) {
    const auto& C = Defs::ARMS_COLOURS;
    // Both indexes wrap round the palette, which must not be empty. Row 0 pairs entries 0 and 3,
    // row 1 entries 1 and 4.
    const std::string field(C[row % C.size()]);
    const std::string second(C[(row + 3) % C.size()]);
    // The test compares text, so these two literals must match the spelling in ARMS_COLOURS
    // exactly. If the field or the second colour is one of them, the charge turns dark.
    const bool light = field == "#f2efe6" || second == "#f2efe6" || field == "#e5b00e" || second == "#e5b00e";
    return {field, division, second, charge, light ? "#1d1d1d" : "#f2efe6"};
}

QImage sheet(int w, int h) {
    // A new QImage of a given size holds uninitialised pixels, so the fill has to come before any
    // painting.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor("#e2d6b2"));
    return img;
}

// The image format follows from the suffix of the name. The folder is not created, so a missing
// one ends in the error branch.
bool save(const QImage& img, const std::string& dir, const char* name) {
    const std::string path = dir + "/" + name;
    if (!img.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "arms_sheet: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

QImage grid_sheet() {
    const auto divs = divisions();
    const auto chs = charges();
    constexpr int SW = 60, SH = 70, GAP = 10, LEFT = 90, TOP = 30;
    constexpr int SMALL_W = 36, SMALL_H = 42;
    const int cols = static_cast<int>(chs.size());
    const int rows = static_cast<int>(divs.size());
    // The last 30 pixels leave room for the "36 x 42" caption. Ten rows would give 30 + 10 * 80 +
    // 30 = 860.
    const int small_top = TOP + rows * (SH + GAP) + 30;
    // The width counts charges only, yet the small shields below also put one division in each
    // column, so they fit while there are no more divisions than charges.
    QImage img = sheet(LEFT + cols * (SW + GAP) + GAP, small_top + 3 * (SMALL_H + GAP) + 20);
    QPainter p(&img);
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    for (int c = 0; c < cols; ++c) {
        p.setPen(Qt::black);
        // Starting half a gap early and spanning a full step centres the name over its shield: the
        // first runs from 85 to 155, around the shield's middle at 120.
        p.drawText(QRectF(LEFT + c * (SW + GAP) - GAP / 2, 4, SW + GAP, 20), Qt::AlignCenter,
                   QString::fromStdString(chs[c]));
    }
    for (int r = 0; r < rows; ++r) {
        p.setPen(Qt::black);
        p.drawText(QRectF(4, TOP + r * (SH + GAP), LEFT - 8, SH), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(divs[r]));
        for (int c = 0; c < cols; ++c) {
            const Arms arms = row_arms(r, divs[r], chs[c]);
            Heraldry::draw_shield(p, QRectF(LEFT + c * (SW + GAP), TOP + r * (SH + GAP), SW, SH), arms);
        }
    }
    // At the size of the widget kit's shield control: the charges on a plain field, the divisions
    // without a charge, and the divisions with a lion.
    p.setPen(Qt::black);
    p.drawText(QPointF(4, small_top - 8), "36 x 42");
    for (int c = 0; c < cols; ++c) {
        // The inset of (60 - 36) / 2 = 12 centres the small shield under the large ones of its
        // column.
        const QRectF r(LEFT + c * (SW + GAP) + (SW - SMALL_W) / 2, small_top, SMALL_W, SMALL_H);
        Heraldry::draw_shield(p, r, row_arms(c, "plain", chs[c]));
    }
    // Columns stand for divisions here, so the charge names at the top of the sheet don't apply to
    // these two rows.
    for (int d = 0; d < rows; ++d) {
        const QRectF r(LEFT + d * (SW + GAP) + (SW - SMALL_W) / 2, small_top + SMALL_H + GAP, SMALL_W,
                       SMALL_H);
        Heraldry::draw_shield(p, r, row_arms(d, divs[d], "none"));
        Heraldry::draw_shield(p, r.translated(0, SMALL_H + GAP), row_arms(d, divs[d], "lion"));
    }
    return img;
}

QImage large_sheet() {
    const auto chs = charges();
    constexpr int SW = 256, SH = 298, GAP = 24, COLS = 5;
    // Rounds up so that a part-filled last row still gets its space: 11 charges give (11 + 4) / 5
    // = 3 rows.
    const int rows = (static_cast<int>(chs.size()) + COLS - 1) / COLS;
    QImage img = sheet(GAP + COLS * (SW + GAP), GAP + rows * (SH + GAP + 20));
    QPainter p(&img);
    QFont f = p.font();
    f.setPixelSize(16);
    p.setFont(f);
    for (std::size_t i = 0; i < chs.size(); ++i) {
        const int c = static_cast<int>(i) % COLS, r = static_cast<int>(i) / COLS;
        const QRectF rect(GAP + c * (SW + GAP), GAP + r * (SH + GAP + 20), SW, SH);
        const auto& C = Defs::ARMS_COLOURS;
        // Cycles through the first three palette entries, so the palette needs at least three.
        const std::string field(C[i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 2]);
        Heraldry::draw_shield(p, rect, Arms{field, "plain", "#e8c25a", chs[i], "#e8c25a"}, 3.0);
        p.setPen(Qt::black);
        p.drawText(QRectF(rect.left(), rect.bottom() + 2, SW, 18), Qt::AlignCenter,
                   QString::fromStdString(chs[i]));
    }
    return img;
}

QImage houses_sheet() {
    constexpr int SW = 120, SH = 140, GAP = 20, COLS = 8;
    const auto& houses = Defs::HOUSES;
    const int rows = (static_cast<int>(houses.size()) + COLS - 1) / COLS;
    QImage img = sheet(GAP + COLS * (SW + GAP), GAP + rows * (SH + GAP + 18));
    QPainter p(&img);
    QFont f = p.font();
    f.setPixelSize(13);
    p.setFont(f);
    for (std::size_t i = 0; i < houses.size(); ++i) {
        const int c = static_cast<int>(i) % COLS, r = static_cast<int>(i) / COLS;
        const QRectF rect(GAP + c * (SW + GAP), GAP + r * (SH + GAP + 18), SW, SH);
        Heraldry::draw_shield(p, rect, houses[i].arms);
        p.setPen(Qt::black);
        // The caption is as wide as one column step, so neighbours don't overlap, and its 2 + 16
        // pixels use up the 18 added to each row. Passing the length means the id needs no
        // terminating zero.
        p.drawText(QRectF(rect.left() - GAP / 2, rect.bottom() + 2, SW + GAP, 16), Qt::AlignCenter,
                   QString::fromUtf8(houses[i].id.data(), static_cast<qsizetype>(houses[i].id.size())));
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    // Must run before QGuiApplication is built, because that is when Qt picks its platform plugin.
    // The 0 keeps a value the user has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const std::string dir = argc > 1 ? argv[1] : ".";
    // The chain stops at the first failed save, so later sheets are neither drawn nor written, and
    // the exit code is 1.
    const bool ok = save(grid_sheet(), dir, "arms_sheet.png") &&
                    save(large_sheet(), dir, "charges_large.png") &&
                    save(houses_sheet(), dir, "houses_sheet.png");
    return ok ? 0 : 1;
}
