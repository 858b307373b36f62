// UnitPicks: slider rows choosing soldiers of a garrison for an order window.
#include "ui/dlg_picks.h"

#include <algorithm>

#include <QLabel>
#include <QSlider>

#include "core/defs.h"
#include "ui/dlg_util.h"
#include "ui/kit.h"
#include "ui/widgets.h"

namespace zz {

void UnitPicks::add_rows(Box* body, const Units& gar, bool full, std::function<void()> changed) {
    // Replaced on each call, and the maps are keyed by kind, so one UnitPicks serves one set of
    // rows.
    present = gar;
    for (std::string_view u : Defs::UNIT_ORDER) {
        const int have = gar.get(u);
        if (have <= 0) continue;
        const std::string key(u);
        Box* row = K::hbox(10);
        QLabel* name = K::label(dlg::qs(Defs::unit_name(u)), 17);
        name->setMinimumWidth(K::u(170));
        row->add(name);
        auto* sl = new QSlider(Qt::Horizontal);
        sl->setRange(0, have);
        sl->setSingleStep(1);
        // A page step is a tenth of the count, 5 for 57 men, and at least 1 for fewer than ten.
        sl->setPageStep(std::max(1, have / 10));
        // Must follow setRange: a new QSlider ends at 99, so 250 men would be cut to 99.
        sl->setValue(full ? have : 0);
        sl->setFocusPolicy(Qt::NoFocus);
        sl->setObjectName(dlg::qs("Slider_" + key));
        row->add(sl, 1);
        QLabel* cnt = K::label(QString::number(sl->value()), 17, K::C_INK, "bold");
        cnt->setMinimumWidth(K::u(56));
        cnt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->add(cnt);
        sliders[key] = sl;
        counts[key] = cnt;
        QPointer<QLabel> lab(cnt);
        QObject::connect(sl, &QSlider::valueChanged, sl, [lab, changed](int v) {
            if (lab) lab->setText(QString::number(v));
            if (changed) changed();
        });
        body->add(row);
    }
}

Var UnitPicks::chosen(const Units& now) const {
    Var out = Var::object();
    for (const auto& [k, sl] : sliders) {
        if (!sl) continue;
        // The smallest of three counts wins: 12 chosen of 15 with 8 left now sends 8.
        const int n = std::min({sl->value(), present.get(k), now.get(k)});
        if (n > 0) out[k] = n;
    }
    return out;
}

int UnitPicks::men() const {
    int n = 0;
    // Counts against the garrison at opening only, so it can exceed what chosen later sends.
    for (const auto& [k, sl] : sliders)
        if (sl) n += std::min(sl->value(), present.get(k));
    return n;
}

} // namespace zz
