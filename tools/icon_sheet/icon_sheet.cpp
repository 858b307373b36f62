// icon_sheet: writes PNG sheets of the drawn icon set for a person to look over.
//   icons_sheet.png  every name of the set at 64 pixels with its name under it, then at 24 pixels
//   icons_marks.png  the tinted marks (plus, minus, close) with and without a tint, and the fallback
// Usage: icon_sheet [output folder]   (default: the current folder)
#include <cstdio>
#include <string>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "art/icons.h"

using namespace zz;

namespace {

bool save(const QImage& img, const std::string& dir, const char* name) {
    const std::string path = dir + "/" + name;
    if (!img.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "icon_sheet: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

QImage names_sheet() {
    const auto& names = Icons::names();
    constexpr int COLS = 10, CELL_W = 120, CELL_H = 104, SMALL = 24;
    const int rows = int((names.size() + COLS - 1) / COLS);
    QImage img(COLS * CELL_W, rows * CELL_H + SMALL * 2 + 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor("#e2d6b2"));
    QPainter p(&img);
    QFont f = p.font();
    f.setPixelSize(13);
    p.setFont(f);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int x = int(i % COLS) * CELL_W, y = int(i / COLS) * CELL_H;
        p.fillRect(QRect(x + (CELL_W - 64) / 2 - 2, y + 6, 68, 68), QColor("#d2c49c"));
        Icons::draw(p, names[i], QRectF(x + (CELL_W - 64) / 2.0, y + 8, 64, 64));
        p.setPen(QColor("#22160a"));
        p.drawText(QRect(x, y + 76, CELL_W, 20), Qt::AlignCenter,
                   QString::fromLatin1(names[i].data(), int(names[i].size())));
    }
    // The whole set again at a small size, as the top bar and the toasts show it.
    const int y0 = rows * CELL_H + 20;
    for (std::size_t i = 0; i < names.size(); ++i)
        Icons::draw(
            p, names[i],
            QRectF(8 + double(i % 46) * (SMALL + 2), y0 + double(i / 46) * (SMALL + 2), SMALL, SMALL));
    return img;
}

QImage marks_sheet() {
    const char* marks[] = {"plus", "minus", "close", "war", "info"};
    const QColor tints[] = {Qt::white, QColor("#2f6b25"), QColor("#b3261e"), QColor::fromRgbF(1, 1, 1, 0.5f)};
    QImage img(5 * 90, 4 * 90, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor("#8a7a5a"));
    QPainter p(&img);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            Icons::draw(p, marks[c], QRectF(c * 90 + 13, r * 90 + 13, 64, 64), tints[r]);
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::string dir = argc > 1 ? argv[1] : ".";
    const bool ok =
        save(names_sheet(), dir, "icons_sheet.png") && save(marks_sheet(), dir, "icons_marks.png");
    return ok ? 0 : 1;
}
