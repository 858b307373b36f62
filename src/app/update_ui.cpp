/*
 * Turns the state text of an Updater into widgets and sends clicks back to it as calls. The corner
 * and the version window are each built once with a refill lambda, in which a fill function reads
 * the state and sets the content; the updater's changed signal runs it again, and a timer keeps
 * the progress moving between signals. The windows share open_window and must be filled and then
 * passed to show_window. Handlers reach the updater through a QPointer, so one that runs after the
 * updater is gone makes no call on it.
 */
#include "app/update_ui.h"

#include <cmath>
#include <memory>

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include "net/updater.h"
#include "ui/kit.h"

namespace zz {

namespace {

using K = UIKit;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString offer_v(const Updater& up) {
    return qs(up.offer_version());
}

// Rounds down, so that 0.999 still reads 99 and 100 waits until the progress is 1.
int percent(const Updater& up) {
    return int(std::floor(up.progress() * 100.0));
}

// Keeps a child at the host's top-right corner, 24 units in and 20 down, growing to the left.
class CornerPin : public QObject {
public:
    // The pinned widget is the QObject parent, so the pin is deleted with it, and Qt then drops
    // the event filter from the host.
    CornerPin(QWidget* host, QWidget* pinned) : QObject(pinned), host_(host), pinned_(pinned) {
        host->installEventFilter(this);
    }
    // The size must be settled first, as the left edge is worked out from the width: with u(24) at
    // 24, a child 200 wide in a host 1280 wide goes to x = 1056.
    void place() {
        if (!host_ || !pinned_) return;
        pinned_->adjustSize();
        pinned_->move(host_->width() - K::u(24) - pinned_->width(), K::u(20));
        pinned_->raise();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == host_ && e->type() == QEvent::Resize) place();
        return false;
    }

private:
    QPointer<QWidget> host_;
    QPointer<QWidget> pinned_;
};

// K::window wants the closing function before the window exists, so the function gets a shared
// holder that is filled with the root afterwards. Being a QPointer, the held pointer turns null
// once the root is deleted, and a later call of close then does nothing.
Window open_window(QWidget* host, const QString& title, int width, const char* name,
                   std::function<void()>& close) {
    auto holder = std::make_shared<QPointer<QWidget>>();
    close = [holder] {
        if (*holder) (*holder)->deleteLater();
    };
    Window w = K::window(title, width, close);
    *holder = w.root;
    w.root->setObjectName(name);
    // Qt hides a widget when its parent is set, hence the separate show_window. The geometry comes
    // after the parent because it is read in the parent's coordinates; it covers the host at its
    // present size.
    w.root->setParent(host);
    w.root->setGeometry(host->rect());
    return w;
}

void show_window(const Window& w) {
    w.root->show();
    w.root->raise();
}

QLabel* words(const QString& text, int size = 19, QColor col = K::C_INK) {
    return K::wrap_label(text, size, col, 600);
}

// The notes are optional data: a missing, empty or wrongly typed list adds no heading either, and
// an entry that is not text is passed over.
void add_notes(Box* body, const Var& offer) {
    if (!offer.is_object() || !offer.contains("notes") || !offer["notes"].is_array() ||
        offer["notes"].empty())
        return;
    body->add(K::label("What is new:", 19, K::C_INK, "bold"));
    for (const auto& n : offer["notes"])
        if (n.is_string()) body->add(words("-  " + qs(n.get<std::string>()), 18));
}

// Rebuilds the corner only when its look, the brightness and the button's label together, has
// changed. While fetching goes from 41% to 42% the look stays "bright:Show" and just the words are
// replaced, so the button is not destroyed under a click.
void fill_corner(KPanel* panel, Updater* up) {
    const std::string& st = up->state;
    // An offer marked again has failed to start here before, so it does not light the corner up:
    // it falls to the last branch and shows the plain version button, as do idle, checking and
    // failed.
    const bool again = up->offer.is_object() && up->offer.value("again", false);
    const bool bright = (st == "offer" && !again) || st == "fetching" || st == "ready" || st == "full";
    QString text, button;
    if (bright && st == "offer") {
        text = QString("A new version of the game is here: %1").arg(offer_v(*up));
        button = "Update Game";
    } else if (st == "fetching") {
        text = QString("Fetching version %1 ...  %2%").arg(offer_v(*up)).arg(percent(*up));
        button = "Show";
    } else if (st == "ready") {
        text = QString("Version %1 is fetched.").arg(offer_v(*up));
        button = "Finish the Update";
    } else if (st == "full") {
        text = QString("Version %1 of the game is out.").arg(offer_v(*up));
        button = "What to Do";
    } else {
        button = QString("Version %1").arg(qs(up->running()));
    }
    const QString look = QString(bright ? "bright:" : "quiet:") + button;
    if (panel->property("look").toString() == look) {
        if (auto* l = panel->findChild<QLabel*>("CornerWords")) l->setText(text);
        return;
    }
    panel->setProperty("look", look);
    K::clear(panel->inner());
    QWidget* host = panel->parentWidget();
    QPointer<Updater> u = up;
    auto open = [host, u] {
        if (host && u) UpdateUI::window(host, u);
    };
    if (bright) {
        panel->set_box(K::dark_sb(10));
        Box* row = K::hbox(12);
        auto* l = K::label(text, 18, K::C_PARCH, "bold");
        l->setObjectName("CornerWords");
        row->add(l);
        KButton* b = K::accent_button(button, open, 0, st == "full" ? K::C_RED : K::C_GREEN);
        b->setObjectName("UpdateButton");
        row->add(b);
        panel->inner()->add(row);
    } else {
        // Takes away the dark box that an earlier bright face may have left.
        panel->set_box(StyleBox{});
        KButton* b = K::small_button(button, open);
        b->setObjectName("VersionButton");
        b->setToolTip("The game's version, and looking for a newer one.");
        b->setWindowOpacity(0.85);
        panel->inner()->add(b);
    }
}

// Rebuilds the whole window for the present state. bar and count are handed back for the caller's
// timer and point at widgets in the body; they are set in the fetching state and null in the
// others.
void fill_window(const Window& w, Updater* up, QProgressBar*& bar, QLabel*& count) {
    K::clear(w.body);
    K::clear(w.footer);
    // Reset along with the old content, so that the timer cannot write to widgets that belonged to
    // the last face.
    bar = nullptr;
    count = nullptr;
    QPointer<Updater> u = up;
    QWidget* host = w.root->parentWidget();
    QString head = QString("This game is version %1.").arg(qs(up->running()));
    if (up->mounted())
        head += QString(" It was installed as version %1 and updated here.").arg(qs(up->installed()));
    w.body->add(words(head));
    w.body->add(K::sep_line());
    const std::string& st = up->state;
    const Var& o = up->offer;
    auto call = [u](void (Updater::*f)()) {
        return [u, f] {
            if (u) (u->*f)();
        };
    };
    // A state that none of the branches names leaves just the parts common to all faces, such as
    // the version line and Close.
    if (st == "idle" || st == "none" || st == "error") {
        w.body->add(words(qs(up->status_line()), 19, st == "error" ? K::C_BAD : K::C_INK));
        w.footer->add(K::button("Look for a New Version", call(&Updater::check)));
    } else if (st == "checking") {
        w.body->add(words(qs(up->status_line())));
    } else if (st == "offer") {
        w.body->add(K::title(QString("Version %1 is here.").arg(offer_v(*up)), 26));
        add_notes(w.body, o);
        w.body->add(words(
            QString("The update is %1. Your realm, your lord in the online world and your settings stay "
                    "just as they are.")
                .arg(qs(Updater::mb(update::num(o.value("size", Var(0))))))));
        if (o.value("again", false))
            w.body->add(
                words("This version did not start properly on this device before. You may try it again: if "
                      "it fails, the game goes back by itself.",
                      19, K::C_BAD));
        KButton* b = K::accent_button("Update Now", call(&Updater::fetch), 0, K::C_GREEN);
        b->setObjectName("UpdateNow");
        w.footer->add(b);
    } else if (st == "fetching") {
        w.body->add(K::title(QString("Fetching version %1 ...").arg(offer_v(*up)), 26));
        bar = K::progress(up->progress(), 1.0, 14, K::C_GREEN);
        bar->setObjectName("UpdateProgress");
        w.body->add(bar);
        count = K::label(
            QString("%1 of %2")
                .arg(qs(Updater::mb(up->got_bytes())), qs(Updater::mb(update::num(o.value("size", Var(0)))))),
            18);
        count->setObjectName("UpdateCount");
        w.body->add(count);
        w.body->add(words(
            "You may close this window: the fetching goes on. Do not close the game until it is done."));
        w.footer->add(K::button("Stop", call(&Updater::cancel)));
    } else if (st == "ready") {
        w.body->add(K::title(QString("Version %1 is fetched and checked.").arg(offer_v(*up)), 26));
        const bool self = Updater::self_restarts();
        w.body->add(
            words(self ? "The game must start again to use it. If it does not come back by itself, open it "
                         "again."
                       : "Close the game and open it again: it then starts as the new version."));
        KButton* b = K::accent_button(self ? "Start the Game Again" : "Close the Game",
                                      call(&Updater::restart), 0, K::C_GREEN);
        b->setObjectName("RestartNow");
        w.footer->add(b);
    } else if (st == "failed") {
        w.body->add(
            words(up->why.empty() ? "The new version could not be fetched." : qs(up->why), 19, K::C_BAD));
        w.body->add(words("The game is as it was."));
        w.footer->add(K::button("Try Again", call(&Updater::fetch)));
    } else if (st == "full") {
        w.body->add(K::title(QString("Version %1 of the game is out.").arg(offer_v(*up)), 26));
        add_notes(w.body, o);
        w.body->add(
            words("This one cannot come through the Update button: the whole game must be put on this device "
                  "again. Ask the person who gave you the game for the new one. Your realm and your lord are "
                  "kept."));
    }
    w.body->add(K::sep_line());
    auto* box = new QCheckBox("Look for a new version whenever the game starts");
    box->setObjectName("AutoCheck");
    box->setFont(K::font_px("body", 18));
    // Ticked before the connection is made, so that showing the stored choice is not sent back as
    // a new one.
    box->setChecked(up->auto_on());
    QObject::connect(box, &QCheckBox::toggled, box, [u](bool on) {
        if (u) u->set_auto(on);
    });
    w.body->add(box);
    if (up->mounted()) {
        KButton* back =
            K::small_button(QString("Go Back to Version %1 ...").arg(qs(up->installed())), [host, u] {
                if (host && u) UpdateUI::confirm_back(host, u);
            });
        back->setObjectName("GoBack");
        back->setToolTip("Removes the update from this device. The game starts again as it was installed.");
        w.body->add(back);
    }
    // deleteLater puts the deletion off until control is back in the event loop, so the button
    // inside the window can finish its own click.
    QPointer<QWidget> root = w.root;
    w.footer->add(K::button("Close", [root] {
        if (root) root->deleteLater();
    }));
}

} // namespace

// The panel belongs to host, and the pin and the timer belong to the panel, so deleting the panel
// ends all of it. A refill is followed by place, because new words change the width.
QWidget* UpdateUI::corner(QWidget* host, Updater* up) {
    auto* panel = new KPanel(StyleBox{}, host);
    panel->setObjectName("UpdateCorner");
    auto* pin = new CornerPin(host, panel);
    QPointer<KPanel> p = panel;
    QPointer<Updater> u = up;
    auto refill = [p, u, pin] {
        if (!p || !u) return;
        fill_corner(p, u);
        pin->place();
    };
    // Dropped with the corner: the connection's context is the panel.
    QObject::connect(up, &Updater::changed, panel, refill);
    auto* tick = new QTimer(panel);
    tick->setInterval(500);
    QObject::connect(tick, &QTimer::timeout, panel, [refill, u] {
        if (u && u->state == "fetching") refill();
    });
    tick->start();
    refill();
    panel->show();
    return panel;
}

// A window already open is recognised by its object name among the host's direct children, and a
// second request leaves it as it is.
void UpdateUI::window(QWidget* host, Updater* up) {
    if (host->findChild<QWidget*>("UpdateWindow", Qt::FindDirectChildrenOnly)) return;
    std::function<void()> close;
    Window w = open_window(host, "The Game's Version", 680, "UpdateWindow", close);
    // Shared by the refill and the timer, both of which outlive this call; a refill during
    // fetching replaces the pointers and the timer sees the new ones.
    struct Live {
        QProgressBar* bar = nullptr;
        QLabel* count = nullptr;
    };
    auto live = std::make_shared<Live>();
    QPointer<Updater> u = up;
    auto refill = [w, u, live] {
        if (u) fill_window(w, u, live->bar, live->count);
    };
    QObject::connect(up, &Updater::changed, w.root, refill);
    auto* tick = new QTimer(w.root);
    tick->setInterval(200);
    QObject::connect(tick, &QTimer::timeout, w.root, [u, live] {
        if (!u || u->state != "fetching" || !live->bar) return;
        // QProgressBar counts in whole numbers, so the fraction is scaled: 0.256 with a maximum of
        // 1000 gives 256.
        live->bar->setValue(int(std::lround(u->progress() * live->bar->maximum())));
        if (live->count)
            live->count->setText(QString("%1 of %2")
                                     .arg(qs(Updater::mb(u->got_bytes())),
                                          qs(Updater::mb(update::num(u->offer.value("size", Var(0)))))));
    });
    tick->start();
    refill();
    show_window(w);
    // Asked last, when the window is connected and shown, so that a change of state signalled by
    // the check is displayed.
    if (up->state == "idle") up->check();
}

void UpdateUI::notice(QWidget* host, const QString& title, const QString& text, const QString& extra,
                      std::function<void()> on_extra) {
    std::function<void()> close;
    Window w = open_window(host, title, 620, "UpdateNotice", close);
    w.body->add(words(text));
    if (!extra.isEmpty() && on_extra)
        w.footer->add(K::accent_button(
            extra,
            [close, on_extra] {
                // Closing only schedules the deletion, so on_extra, which is held by this very
                // button's handler, can still be called.
                close();
                on_extra();
            },
            0, K::C_GREEN));
    w.footer->add(K::button("Close", close));
    show_window(w);
}

void UpdateUI::confirm_back(QWidget* host, Updater* up) {
    std::function<void()> close;
    const QString inst = qs(up->installed());
    Window w = open_window(host, QString("Go back to version %1?").arg(inst), 620, "UpdateBack", close);
    w.body->add(
        words(QString("The update is removed from this device and the game starts again as version %1, as it "
                      "was installed.")
                  .arg(inst)));
    w.body->add(
        words("A realm that was last played with the newer version is kept safe, but the older game cannot "
              "open it: it waits until the game is updated again."));
    w.footer->add(K::button("No", close));
    QPointer<Updater> u = up;
    QPointer<QWidget> h = host;
    w.footer->add(K::accent_button(
        "Yes, go back",
        [close, u, h] {
            close();
            if (!u) return;
            // The restart follows only a successful removal. Otherwise a notice opens over the
            // host, if that still exists.
            if (u->go_back())
                u->restart();
            else if (h)
                UpdateUI::notice(h, "The Game's Version",
                                 "The update could not be removed just now. Close the game and try again.");
        },
        0, K::C_RED));
    show_window(w);
}

} // namespace zz
