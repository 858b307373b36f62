#pragma once
// PanelActions: the windows the place panel opens (build menu, retraining, confirmation, the
// march and attack windows, claiming, founding, gathering, carts) as callbacks the dialogs fill
// in. A callback left empty makes its button do nothing.
#include <functional>
#include <string>
#include <vector>

#include <QString>

namespace zz {

struct PanelActions {
    // The build menu for plot idx of a settlement.
    std::function<void(const std::string& sid, int idx)> build_menu;
    // The retraining window for the men of one kind in a settlement.
    std::function<void(const std::string& sid, const std::string& unit)> retrain;
    // A yes-or-no question; yes runs only on "Yes".
    std::function<void(const QString& title, const QString& text, std::function<void()> yes)> confirm;
    // The march window from a place to a place in a mode ("move", "attack").
    std::function<void(const std::string& from, const std::string& to, const std::string& mode)> march;
    // The attack window on a place in a mode ("attack", "raid", "raze").
    std::function<void(const std::string& target, const std::string& mode)> attack_on;
    // A choice of one place among sources; chosen is called with the one picked.
    std::function<void(const QString& title, const std::vector<std::string>& sources,
                       std::function<void(const std::string&)> chosen)>
        pick_source;
    // The cart window from a settlement.
    std::function<void(const std::string& sid)> send_carts;
    // The claim window for a free site, the founding window for a ruin, the gather window for a find.
    std::function<void(const std::string& oid)> claim;
    std::function<void(const std::string& sid)> found;
    std::function<void(const std::string& find)> gather;
    // The diplomacy window with a computer lord in focus.
    std::function<void(const std::string& fid)> diplomacy;
    // The handbook at a topic.
    std::function<void(const std::string& topic)> guide;
};

} // namespace zz
