#pragma once
// The few widget classes the kit builds its controls from: rows and columns, panels that paint a
// style box, buttons with per-state style overrides and sounds, and the full-window layers of a
// window. Screens get them from the kit's factory rather than making them directly.
#include <array>
#include <functional>
#include <map>
#include <optional>

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "ui/style_box.h"

class QPainter;

namespace zz {

// A row or a column. The container itself passes mouse events on; its children receive them.
class Box : public QWidget {
    Q_OBJECT
public:
    Box(QBoxLayout::Direction dir, int sep, QWidget* parent = nullptr);
    QBoxLayout* box() const { return box_; }
    // Appends a control; stretch 1 takes the spare space.
    Box* add(QWidget* w, int stretch = 0);
    // Aligns what is added from now on to the end of the row (right) or column (bottom).
    void align_end();

private:
    QBoxLayout* box_;
};

// A panel container: paints its style box and takes its content margins from it. Stops the mouse.
class KPanel : public QFrame {
    Q_OBJECT
public:
    explicit KPanel(const StyleBox& sb, QWidget* parent = nullptr);
    void set_box(const StyleBox& sb);
    const StyleBox& style_box() const { return sb_; }
    // The one child content goes in: a column without separation.
    zz::Box* inner() const { return inner_; }
    // The room kept around the box for its shadow (a widget cannot paint outside itself).
    QMargins shadow_insets() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    StyleBox sb_;
    zz::Box* inner_;
};

// A button that never takes focus, shows the pointing hand, plays its sounds, and carries style
// overrides per state: boxes and text colours in the slots normal, disabled, hover, pressed, focus.
// A button with overrides keeps no style sheet of its own: it is sized and drawn by a hidden
// stand-in button shared by every button with the same overrides, which parses its sheet once.
class KButton : public QPushButton {
    Q_OBJECT
public:
    enum Slot { NORMAL, DISABLED, HOVER, PRESSED, FOCUS };
    static constexpr std::array<const char*, 5> SLOT_NAMES{"normal", "disabled", "hover", "pressed", "focus"};

    explicit KButton(const QString& text, QWidget* parent = nullptr);

    void set_box(Slot s, const StyleBox& b);
    void set_color(Slot s, const QColor& c);
    void clear_color(Slot s);
    bool has_color(Slot s) const { return colors_.count(s) != 0; }
    std::optional<QColor> color(Slot s) const;
    void set_font_px(int px);
    void set_outline(const QColor& c, int width);
    // Hovered, pressed and released, for controls that follow the button (close studs, icons).
    std::function<void(bool hovered)> on_hover;
    std::function<void(bool down)> on_down;
    bool play_hover = true;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The overrides as style-sheet rules ("" when there are none).
    const QString& look_sheet() const { return sheet_; }

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    // The button's box for its state, without the text (for buttons that letter themselves).
    void paint_box(QPainter& p);

private:
    void restyle();
    // The stand-in showing this button's look at its size, text and state; none without overrides.
    QPushButton* stamp(const QString& text) const;
    // Draws the look through the stand-in; false when there are no overrides.
    bool paint_stamp(QPainter& p, bool with_text) const;
    std::map<int, StyleBox> boxes_;
    std::map<int, QColor> colors_;
    int font_px_ = 0;
    QColor outline_;
    int outline_w_ = 0;
    QString sheet_;
    mutable QString hint_text_;
    mutable QSize hint_;
};

// A label whose size hints are kept per text, font and layout settings across labels, since the
// panels make the same labels again on every rebuild and measuring text is costly.
class KLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int w) const override;
    // Forgets every kept size (tests that change the packaged fonts).
    static void reset_cache();

private:
    QSize _hint(bool min) const;
};

// A control that fills its parent and follows the parent's size: window roots, dimming
// rectangles, loading and placeholder screens.
class FullRect : public QWidget {
    Q_OBJECT
public:
    explicit FullRect(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void follow();
    QPointer<QWidget> watched_;
};

// The dimming rectangle behind a modal window: swallows clicks, or hands a left press to cb.
class DimRect : public FullRect {
    Q_OBJECT
public:
    explicit DimRect(std::function<void()> cb, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> cb_;
};

// Centres its one child (the window's frame) at the child's preferred size, at least min_w wide,
// scaled by pop about the centre while the window opens.
class CentreBox : public FullRect {
    Q_OBJECT
    Q_PROPERTY(double pop READ pop WRITE set_pop)
public:
    explicit CentreBox(QWidget* parent = nullptr);
    void set_child(QWidget* w, int min_w);
    double pop() const { return pop_; }
    void set_pop(double p);
    // Not dimmed: only the frame takes the mouse; elsewhere clicks reach what lies beneath.
    bool mask_to_child = false;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void place();
    QPointer<QWidget> child_;
    int min_w_ = 0;
    double pop_ = 1.0;
};

} // namespace zz
