#pragma once
// Small helpers of the place panel's views: text conversion, printf-style texts and the drawn
// stand-in of a unit portrait.
#include <string>
#include <string_view>

#include <QColor>
#include <QSize>
#include <QString>

class QPainter;

namespace zz {

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A printf-style text; %s takes a const char* (UTF-8).
QString fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));

// The good's or building's name with a capital first letter, and in lower case.
QString cap_first(const QString& s);

// A card in parchment with the icon of the soldier's arm over a band of the lord's two colours.
void paint_portrait(QPainter& p, QSize s, const std::string& icon, QColor c1, QColor c2);

} // namespace zz
