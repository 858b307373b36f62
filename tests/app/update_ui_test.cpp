// The update corner, the version window and the go-back confirmation, driven through the updater's
// state as the title screen shows it.
#include "zz_paths.h"
#include <filesystem>

#include <unistd.h>

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/update_ui.h"
#include "net/updater.h"
#include "ui/widgets.h"

using namespace zz;

namespace {

namespace fs = std::filesystem;

// Runs the queued events first, then the deferred deletions by hand: processEvents alone does not
// carry out a deleteLater() when no event loop is running, so replaced widgets would stay in the
// tree and still be found by name.
void flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A bare parent widget and an updater with a made-up offer, so a test can walk through the states
// without a real download. `dir` must stay declared above `up`, because members are built in
// declaration order and the updater's constructor is given that path. The process id in the name
// keeps parallel runs apart.
struct Host {
    fs::path dir = fs::temp_directory_path() / ("zz_update_ui_" + std::to_string(::getpid()));
    QWidget host;
    Updater up;
    Host() : up(ZZ_SOURCE_DIR, dir, BootRecord{"1.9.2", "", "", "", "", {}}, {}) {
        host.resize(1280, 720);
        up.test_shipped = true;
        up.test_no_quit = true;
        up.offer = Var{{"version", "1.9.3"}, {"code", 10903},   {"notes", Var::array({"Roads mended"})},
                       {"size", 2000000},    {"file", "a.pck"}, {"sha256", ""},
                       {"again", false}};
    }
    ~Host() { fs::remove_all(dir); }
    // Sets the state directly and raises the signal by hand, so what the tests see afterwards is
    // the interface's answer to changed().
    void to(const std::string& st) {
        up.state = st;
        Q_EMIT up.changed();
    }
    QWidget* named(const char* n) const { return host.findChild<QWidget*>(n); }
    // Matches part of a label's text at any depth and does not ask whether the label is visible.
    bool says(const QString& text) const {
        for (auto* l : host.findChildren<QLabel*>())
            if (l->text().contains(text)) return true;
        return false;
    }
};

TEST(UpdateUi, CornerLooksFollowTheState) {
    Host h;
    UpdateUI::corner(&h.host, &h.up);
    EXPECT_NE(h.named("VersionButton"), nullptr); // idle: quiet
    h.up.offer["again"] = true;
    h.to("offer");
    EXPECT_NE(h.named("VersionButton"), nullptr); // a version that failed here before stays quiet
    EXPECT_EQ(h.named("UpdateButton"), nullptr);
    h.up.offer["again"] = false;
    h.to("offer");
    ASSERT_NE(h.named("UpdateButton"), nullptr);
    EXPECT_TRUE(h.says("A new version of the game is here: 1.9.3"));

    // While fetching only the words change, the button stays the same one.
    h.to("fetching");
    QWidget* button = h.named("UpdateButton");
    // Half of the offer's size of 2000000, hence the 50% expected below.
    h.up.test_progress(1000000);
    Q_EMIT h.up.changed();
    // Compares pointers: a rebuilt button would have the same name but fail here.
    EXPECT_EQ(h.named("UpdateButton"), button);
    EXPECT_TRUE(h.says("Fetching version 1.9.3 ...  50%"));
    flush();
}

TEST(UpdateUi, WindowFacesAndOneWindowOnly) {
    Host h;
    h.up.servers = {"http://127.0.0.1:1"};
    UpdateUI::window(&h.host, &h.up);
    // The test processes no events before the flush at its end, so the state is read before a
    // reply could be handled.
    EXPECT_EQ(h.up.state, "checking"); // opened idle, it looks at once
    UpdateUI::window(&h.host, &h.up);
    EXPECT_EQ(h.host.findChildren<QWidget*>("UpdateWindow").size(), 1);
    EXPECT_TRUE(h.says("Asking the game's server ..."));
    h.up.cancel(); // no effect outside a fetch
    h.up.offer["again"] = true;
    h.to("offer");
    EXPECT_NE(h.named("UpdateNow"), nullptr);
    EXPECT_TRUE(h.says("This version did not start properly on this device before."));
    EXPECT_TRUE(h.says("-  Roads mended"));
    h.to("ready");
    EXPECT_NE(h.named("RestartNow"), nullptr);
    h.to("full");
    EXPECT_TRUE(h.says("the whole game must be put on this device again"));
    EXPECT_EQ(h.named("GoBack"), nullptr); // nothing mounted
    flush();
}

TEST(UpdateUi, AFailedGoBackLeavesTheGameRunningWithANotice) {
    Host h;
    h.up.boot.installed = "none"; // nothing to go back to
    UpdateUI::confirm_back(&h.host, &h.up);
    ASSERT_NE(h.named("UpdateBack"), nullptr);
    KButton* yes = nullptr;
    for (auto* b : h.host.findChildren<KButton*>())
        if (b->text() == "Yes, go back") yes = b;
    ASSERT_NE(yes, nullptr);
    yes->click();
    flush();
    // The failed removal must not reach a restart; the notice is the only outcome the player sees.
    EXPECT_EQ(h.up.restarts, 0);
    EXPECT_NE(h.named("UpdateNotice"), nullptr);
    EXPECT_TRUE(h.says("The update could not be removed just now."));
}

} // namespace
