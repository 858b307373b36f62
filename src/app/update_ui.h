#pragma once
// UpdateUI: how the updater shows itself. The version corner at the top right of the title
// screen, the version window with one face for each state of the updater, the confirmation
// before going back to the installed version, and a plain notice. Each refills itself when the
// updater changes and only calls the updater's operations.
#include <functional>

#include <QString>

class QWidget;

namespace zz {

class Updater;

class UpdateUI {
public:
    static QWidget* corner(QWidget* host, Updater* up);
    static void window(QWidget* host, Updater* up);
    static void notice(QWidget* host, const QString& title, const QString& text, const QString& extra = {},
                       std::function<void()> on_extra = {});
    static void confirm_back(QWidget* host, Updater* up);
};

} // namespace zz
