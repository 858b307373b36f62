// Two online clients against the real world server on loopback: what one lord does to the other
// through the deeds of the house window and the composer reaches the other's copy of the world,
// and the interface reads it there as the other lord sees it.
#include "zz_paths.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

#include "app/online_screens.h"
#include "core/game.h"
#include "core/profile.h"
#include "net/messages.h"
#include "net/online.h"
#include "net/online_saved.h"
#include "net/server.h"
#include "net/test_accounts.h"
#include "ui/message_ui.h"
#include "ui/world_ui.h"

namespace zz {
namespace {

namespace fs = std::filesystem;

struct Client {
    Game g;
    std::shared_ptr<SavedLogin> saved;
    std::unique_ptr<Online> o;
    Client(const fs::path& dir, const std::string& device) {
        saved = std::make_shared<SavedLogin>(dir / device, device, nullptr, 8);
        o = std::make_unique<Online>(g, saved);
    }
};

struct PeersWire : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zz_peers_wire_" + std::to_string(::getpid()));
    ::test::TestAccounts accounts;
    std::unique_ptr<Server> srv;
    std::unique_ptr<Client> a, b;
    int lords = 0;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        // A world without the newcomer's peace, so that war can be declared at once.
        ASSERT_TRUE(accounts.start(dir, "newcomer_peace_hours = 0\n"));
        const fs::path cfg = accounts.cfg;
        srv = std::make_unique<Server>(ZZ_SOURCE_DIR, dir);
        ASSERT_LT(srv->start({{"data", (dir / "data").string()},
                              {"port", "0"},
                              {"admin_port", "0"},
                              {"quiet", "1"},
                              {"cfg", cfg.string()},
                              {"test_hooks", "1"}}),
                  0);
        a = std::make_unique<Client>(dir, "device-a");
        b = std::make_unique<Client>(dir, "device-b");
    }
    void TearDown() override {
        if (a) a->o->leave();
        if (b) b->o->leave();
        a.reset();
        b.reset();
        srv.reset();
        accounts.stop();
        fs::remove_all(dir);
    }
    // Runs the event loop and both clients' frames until the test holds or the time runs out.
    bool run_until(const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        auto last = t.elapsed();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const auto now = t.elapsed();
            const double dt = static_cast<double>(now - last) / 1000.0;
            a->o->frame(dt);
            b->o->frame(dt);
            last = now;
            if (done()) return true;
        }
        return done();
    }
    void enter(Client& c, const std::string& name) {
        c.o->start("ws://127.0.0.1:" + std::to_string(srv->port()));
        ASSERT_TRUE(run_until([&] { return c.o->state == "account"; }, 20000));
        c.o->signup(name, ::test::TestAccounts::PASS);
        ASSERT_TRUE(run_until([&] { return c.o->state == "lord"; }, 20000)) << c.o->state;
        const int n = lords++;
        c.o->make_lord(::test::TestAccounts::lord_name(n), ::test::TestAccounts::lord_house(n), false,
                       ::test::TestAccounts::lord_arms(n), "");
        ASSERT_TRUE(run_until([&] { return c.o->state == "world"; }, 20000)) << c.o->state;
    }
};

TEST_F(PeersWire, WarPeaceAllianceAndAMessageBetweenTwoClients) {
    enter(*a, "peer_alys");
    enter(*b, "peer_bryn");
    const std::string ha = a->o->human, hb = b->o->human;
    ASSERT_FALSE(ha.empty());
    ASSERT_FALSE(hb.empty());
    ASSERT_NE(ha, hb);
    // Each comes to know the other from the views.
    ASSERT_TRUE(run_until([&] { return WorldUI::is_other(a->g, hb) && WorldUI::is_other(b->g, ha); }, 20000));
    EXPECT_EQ(WorldUI::rel_word(a->g, hb), "At peace");

    // War declared with notice: the other is told at once and reads the coming war.
    EXPECT_EQ(WorldUI::war_check(a->g, hb), "");
    EXPECT_EQ(a->g.declare_war_on(hb), "");
    ASSERT_TRUE(run_until([&] { return WorldUI::rel(b->g, ha).s == "notice"; }, 20000));
    EXPECT_EQ(WorldUI::rel_word(b->g, ha).rfind("War declared - it begins in ", 0), 0u);
    ASSERT_TRUE(
        run_until([&] { return !b->g.P().hmail.empty() && b->g.P().hmail.back().k == "war"; }, 20000));
    EXPECT_NE(WorldUI::mail_text(b->g, b->g.P().hmail.back()).find("has declared war on you"),
              std::string::npos);
    // Peace offered back and accepted: peace, which then holds.
    EXPECT_EQ(WorldUI::peace_check(b->g, ha), "");
    EXPECT_EQ(b->g.offer_peace_to(ha), "");
    ASSERT_TRUE(run_until([&] { return WorldUI::_offer_from(a->g, hb) >= 0; }, 20000));
    EXPECT_EQ(a->g.answer_peace(double(WorldUI::_offer_from(a->g, hb)), true), "");
    ASSERT_TRUE(run_until([&] { return WorldUI::rel(b->g, ha).s == "peace"; }, 20000));
    EXPECT_NE(WorldUI::war_check(b->g, ha).find("holds for another"), std::string::npos)
        << WorldUI::war_check(b->g, ha);
    // Once the notice has run out, the letter of the war says what came of it.
    {
        HumanMail war;
        for (const HumanMail& x : b->g.P().hmail)
            if (x.k == "war") war = x;
        ASSERT_EQ(war.k, "war");
        const double now = b->g.clock;
        b->g.clock = war.at.value_or(now) + 60.0;
        EXPECT_NE(WorldUI::mail_text(b->g, war).find("peace was made before the war began"),
                  std::string::npos)
            << WorldUI::mail_text(b->g, war);
        b->g.clock = now;
    }

    // The house window's "Offer an Alliance": the server's gate answers, and the other lord's post
    // gets the offer, which the interface reads as an open offer from the first.
    EXPECT_EQ(WorldUI::alliance_block(a->g, hb), "");
    EXPECT_EQ(a->g.offer_alliance_to(hb), "");
    ASSERT_TRUE(run_until([&] { return WorldUI::ally_offer_from(b->g, ha) >= 0; }, 20000));
    EXPECT_EQ(WorldUI::rel_word(b->g, ha), "At peace - an alliance is offered");
    EXPECT_EQ(WorldUI::open_mail(b->g), 1);
    // A second offer while one waits is refused by the world, and shown as such.
    EXPECT_FALSE(a->g.offer_alliance_to(hb).empty());

    // Accepted by the other: both read each other as allies.
    EXPECT_EQ(b->g.answer_alliance(double(WorldUI::ally_offer_from(b->g, ha)), true), "");
    ASSERT_TRUE(run_until([&] { return WorldUI::is_ally(a->g, hb) && WorldUI::is_ally(b->g, ha); }, 20000));
    EXPECT_EQ(WorldUI::rel_word(a->g, hb), "Your ally");
    EXPECT_EQ(WorldUI::allies(a->g), (std::vector<std::string>{hb}));
    EXPECT_EQ(WorldUI::war_check(a->g, hb).empty(), false);

    // A message from the book to the ally arrives in the ally's box with its sentence.
    const std::size_t before = b->g.P().msgs.size();
    EXPECT_EQ(MessageUI::block(a->g, hb), "");
    EXPECT_EQ(a->g.send_message(hb, "g_hail", Var::array({hb})), "");
    ASSERT_TRUE(run_until([&] { return b->g.P().msgs.size() > before; }, 20000));
    const PlayerMsg& m = b->g.P().msgs.back();
    EXPECT_EQ(m.dir, "in");
    EXPECT_EQ(m.who, ha);
    EXPECT_EQ(MessageUI::head(b->g, m), WorldUI::who(b->g, ha) + " writes to you");

    // Ending the alliance leaves a peace that holds, and a letter in the other's post.
    EXPECT_EQ(a->g.end_alliance(hb), "");
    ASSERT_TRUE(run_until([&] { return !WorldUI::is_ally(b->g, ha); }, 20000));
    ASSERT_TRUE(run_until(
        [&] {
            for (const HumanMail& x : b->g.P().hmail)
                if (x.k == "ally_ended") return true;
            return false;
        },
        20000));
}

// The keeper stops the world: both games read the world's own word for it while they knock
// again, not that the world is not answering.
TEST_F(PeersWire, TheWorldsRestIsToldInItsOwnWords) {
    enter(*a, "rest_alys");
    enter(*b, "rest_bryn");
    ASSERT_TRUE(srv->shutdown("admin"));
    ASSERT_TRUE(run_until([&] { return a->o->state == "lost" && b->o->state == "lost"; }, 20000));
    const std::string rest(msg::KICK_SHUTDOWN.msg);
    EXPECT_EQ(rest, "The world is resting for a short while. Please come back soon.");
    for (Client* c : {a.get(), b.get()}) {
        EXPECT_EQ(c->o->lost_note, rest);
        EXPECT_EQ(OnlineScreens::lost_line(c->o.get()).toStdString(), rest);
        OnlineScreens gate;
        gate.resize(1280, 720);
        gate.setup(c->o.get());
        gate.show_state("lost");
        const auto* line = gate.findChild<QLabel*>("WaitLine");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text().toStdString(), rest);
    }
    // It stays told while the games knock again on a world that is gone.
    srv.reset();
    ASSERT_TRUE(run_until([&] { return a->o->retries() >= 2; }, 20000));
    EXPECT_EQ(a->o->lost_note, rest);
}

} // namespace
} // namespace zz
