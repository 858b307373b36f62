#pragma once
// UnitPicks: the slider rows of an order window that choose soldiers of a garrison, one row a
// kind in the rules' order, each from 0 to the count there; what is sent never exceeds what
// stands in the garrison at the moment of sending.
#include <functional>
#include <map>
#include <string>

#include <QPointer>

#include "core/units.h"
#include "core/var.h"

class QLabel;
class QSlider;

namespace zz {

class Box;

struct UnitPicks {
    Units present; // the garrison when the window opened
    std::map<std::string, QPointer<QSlider>> sliders;
    std::map<std::string, QPointer<QLabel>> counts;

    // Adds one row a kind of gar to body, each starting at its whole count (full) or at 0;
    // changed runs after every move of a slider.
    void add_rows(Box* body, const Units& gar, bool full, std::function<void()> changed = {});
    // The kinds chosen above 0, each cut to what stands in the garrison now, as the orders take them.
    Var chosen(const Units& now) const;
    int men() const;
};

} // namespace zz
