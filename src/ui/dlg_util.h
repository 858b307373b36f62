#pragma once
// Small helpers the dialog files share: text conversion, colours, and reading loose records.
#include <string>
#include <string_view>

#include <QColor>
#include <QString>

#include "core/colour.h"
#include "core/counted.h"
#include "core/var.h"
#include "ui/kit.h"

namespace zz::dlg {

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A count with its noun in the number it takes: "1 town", "3 towns", "0 towns".
inline QString counted(long long n, const char* one, const char* many) {
    return qs(zz::counted(n, one, many));
}

inline QColor qcol(const Colour& c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

// A field of a loose record, with a default when it is missing or of another shape.
inline std::string str(const Var& v, const char* k, const std::string& def = "") {
    return v.is_object() && v.contains(k) && v[k].is_string() ? v[k].get<std::string>() : def;
}
inline double num(const Var& v, const char* k, double def = 0.0) {
    return v.is_object() && v.contains(k) && v[k].is_number() ? v[k].get<double>() : def;
}
inline bool flag(const Var& v, const char* k, bool def = false) {
    return v.is_object() && v.contains(k) && v[k].is_boolean() ? v[k].get<bool>() : def;
}
inline const Var& sub(const Var& v, const char* k) {
    static const Var none;
    return v.is_object() && v.contains(k) ? v[k] : none;
}

inline const QColor C_AMBER{0x9a, 0x6a, 0x10};

// An icon and a line of text, left-aligned.
inline Box* icon_line(const std::string& ic, const QString& text, int size = 18, QColor col = K::C_INK,
                      int isz = 22) {
    Box* row = K::icon_label(ic, text, size, col, isz);
    row->box()->addStretch(1);
    return row;
}

// Marks the chosen button of a row in the red button style, the others in the plain one.
inline void mark_choice(KButton* b, bool chosen) {
    if (chosen) {
        b->set_box(KButton::NORMAL, K::ui_tex("btn_red")
                                        ? K::btn_sb("btn_red")
                                        : K::sb(K::C_RED, K::C_GOLD, 2, 6, 3, 12).with_pad_y(6));
        b->set_color(KButton::NORMAL, QColor("#fff6dc"));
    } else {
        b->set_box(KButton::NORMAL,
                   K::ui_tex("btn_wood")
                       ? K::btn_sb("btn_wood")
                       : K::sb(K::C_WOOD2, K::C_GOLD.darker(133), 2, 6, 3, 12).with_pad_y(6));
        b->set_color(KButton::NORMAL, K::C_PARCH);
    }
}

} // namespace zz::dlg
