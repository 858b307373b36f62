// The online screens: turning typed addresses into world addresses, the checks made before a
// request is sent, the rules asked again when a world changes them, and one walk through the
// steps against the client node on a stand-in connection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/online_screens.h"
#include "core/game.h"
#include "core/names.h"
#include "fixtures/fixture_map.h"
#include "net/online_fakes.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/packaged_look.h"
#include "ui/widgets.h"

namespace zz {
namespace {

namespace fs = std::filesystem;

TEST(OnlineAddress, NormaliseTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"localhost", "ws://localhost:8090"},
        {"  192.168.1.20  ", "ws://192.168.1.20:8090"},
        {"192.168.1.20:9000/game", "ws://192.168.1.20:9000/game"},
        {"10.0.0.2/w", "ws://10.0.0.2:8090/w"},
        {"play.example.org", "wss://play.example.org/ws"},
        {"play.example.org/game", "wss://play.example.org/game"},
        {"play.example.org:7000", "ws://play.example.org:7000"},
        {"http://192.168.1.20", "ws://192.168.1.20"},
        {"https://play.example.org/game", "wss://play.example.org/game"},
        {"https://play.example.org", "wss://play.example.org/ws"},
        {"ws://localhost", "ws://localhost:8090"},
        {"ws://127.0.0.1:1234/x", "ws://127.0.0.1:1234/x"},
        {"ws://name.org", "ws://name.org"},
        {"wss://w.example.org/ws", "wss://w.example.org/ws"},
        {"ftp://files.example.org", ""},
        {"play example.org", ""},
        {"", ""},
        {"   ", ""},
        {"/ws", ""},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(OnlineScreens::normalise(in), out);
    }
}

TEST(OnlineAddress, APasswordGoesWithoutAskingOnlyOverWssOrToThisMachine) {
    EXPECT_TRUE(OnlineScreens::secure_address("wss://play.example.org/ws"));
    EXPECT_TRUE(OnlineScreens::secure_address("ws://localhost:8090"));
    EXPECT_TRUE(OnlineScreens::secure_address("ws://127.0.0.1:8090/ws"));
    EXPECT_TRUE(OnlineScreens::secure_address("ws://[::1]:8090"));
    EXPECT_FALSE(OnlineScreens::secure_address("ws://192.168.1.20:8090"));
    EXPECT_FALSE(OnlineScreens::secure_address("ws://localhost.evil.org:8090"));
    EXPECT_FALSE(OnlineScreens::secure_address("ws://127.0.0.1.evil.org"));
}

// The examples the address step shows are addresses a world can be reached at: off this computer
// a world speaks only wss.
TEST(OnlineAddress, TheExamplesShownAreAddressesThatWork) {
    for (const char* example : {OnlineScreens::EXAMPLE_NAME, OnlineScreens::EXAMPLE_PORT}) {
        SCOPED_TRACE(example);
        EXPECT_TRUE(OnlineScreens::secure_address(OnlineScreens::normalise(example)));
    }
}

TEST(OnlineAddress, FirstLineSkipsBlanksAndComments) {
    const fs::path p = fs::temp_directory_path() / "zz_first_line.txt";
    std::ofstream(p) << "\n   \n# the world\n  play.example.org  \nother\n";
    EXPECT_EQ(OnlineScreens::first_line(p), "play.example.org");
    EXPECT_EQ(OnlineScreens::first_line(p.string() + ".missing"), "");
    fs::remove(p);
}

TEST(OnlineChecks, NamesEmailsAndCodes) {
    EXPECT_EQ(OnlineScreens::name_problem("ab"), "A log-in name has 3 to 20 letters, digits or spaces.");
    EXPECT_EQ(OnlineScreens::name_problem(std::string(21, 'a')),
              "A log-in name has 3 to 20 letters, digits or spaces.");
    EXPECT_EQ(OnlineScreens::name_problem("J\xc3\xa9r\xc3\xb4me"),
              "A log-in name may have only letters, digits and spaces.");
    EXPECT_EQ(OnlineScreens::name_problem("a;b"), "A log-in name may have only letters, digits and spaces.");
    EXPECT_EQ(OnlineScreens::name_problem("big_bad-wolf 2"), "");
    const std::string bad = OnlineScreens::BAD_EMAIL;
    for (const std::string& e :
         std::vector<std::string>{"a@b", "a@.b.c", "a@b..c", "a@b.c.", "a b@c.d", "a@@b.c", "a@b@c.d",
                                  "\xc3\xa9@b.c", std::string(65, 'a') + "@b.c", "@b.c", ""}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(OnlineScreens::email_problem(e), bad);
    }
    EXPECT_EQ(OnlineScreens::email_problem("  ann@example.org "), "");
    std::string d;
    EXPECT_EQ(OnlineScreens::code_problem(" 123 456 ", &d), "");
    EXPECT_EQ(d, "123456");
    for (const char* c : {"12345", "1234567", "12a456", ""})
        EXPECT_EQ(OnlineScreens::code_problem(c), "The code is the 6 numbers in the e-mail.") << c;
}

TEST(OnlineChecks, RandomArmsKeepTheirColoursApart) {
    for (int i = 0; i < 1000; ++i) {
        const auto a = OnlineScreens::opts_arms_random();
        ASSERT_EQ(a.size(), 5u);
        EXPECT_NE(a[0], a[2]);
        // The emblem lies on the field whatever the pattern: a metal on a colour, a colour on a
        // metal, on a plain field too.
        EXPECT_NE(Names::arms_metal(a[4]), Names::arms_metal(a[0])) << a[0] << " " << a[1] << " " << a[4];
    }
}

// The node on a stand-in connection, with the screens following it as the entry scene does.
struct Flow : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zz_online_screens_" + std::to_string(::getpid()));
    zz::testing::PackagedLook look; // the packaged fonts, as the game draws them
    Game g;
    std::unique_ptr<Online> o;
    test::Wire w;
    std::unique_ptr<OnlineScreens> s;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        OnlineScreens::rules_file = dir / "online_rules.cfg";
        OnlineScreens::server_file.clear();
        K::bind(&g);
        o = std::make_unique<Online>(g, std::make_shared<SavedLogin>(dir, "device-1", nullptr, 8));
        w.attach(*o);
        s = std::make_unique<OnlineScreens>();
        s->resize(1280, 720);
        s->setup(o.get());
        o->state_changed.connect([this](const std::string& st) { s->show_state(st); });
    }
    void TearDown() override {
        s.reset();
        o.reset();
        K::bind(nullptr);
        fs::remove_all(dir);
    }
    void type(const std::string& key, const QString& text) {
        ASSERT_NE(s->field(key), nullptr) << key;
#if defined(__SANITIZE_ADDRESS__)
        // A character the packaged font lacks ("@") fills the system font library's cache once,
        // which it keeps for the life of the process.
        __lsan::ScopedDisabler system_font_cache;
#endif
        s->field(key)->setText(text);
    }
};

TEST_F(Flow, AddressRulesSignUpRefusalsAndTheRulesAskedAgain) {
    s->show_state("off");
    EXPECT_EQ(s->step(), "address");
    type("address", "ftp://x");
    s->go_address();
    EXPECT_TRUE(s->error_text().startsWith("That does not look like a world's address."));
    EXPECT_EQ(w.made, 0);
    type("address", "localhost");
    s->go_address();
    EXPECT_EQ(s->step(), "wait");
    EXPECT_EQ(o->address, "ws://localhost:8090");
    w.hello(*o, Var{{"min_age", 0}, {"chat", "all"}, {"mail", true}});
    EXPECT_EQ(s->step(), "rules");
    s->main_button()->click();
    EXPECT_EQ(s->step(), "account");
    EXPECT_TRUE(s->rules_accepted());

    s->signup_step();
    const std::size_t sent = w.cur().sent.size();
    const std::pair<std::array<QString, 4>, const char*> refusals[] = {
        {{"ab", "password1", "password1", ""}, "A log-in name has 3 to 20 letters, digits or spaces."},
        {{"Ann", "short", "short", ""}, "The password must have 8 letters or more."},
        {{"Ann", "password1", "password2", ""},
         "The two passwords are not the same. Write the same one twice."},
        {{"Ann", "password1", "password1", "ann@x"}, OnlineScreens::BAD_EMAIL},
    };
    for (const auto& [in, why] : refusals) {
        type("name", in[0]);
        type("pass", in[1]);
        type("pass2", in[2]);
        type("email", in[3]);
        s->do_signup();
        EXPECT_EQ(s->error_text(), why);
    }
    EXPECT_EQ(w.cur().sent.size(), sent);
    type("name", "  Ann Smith ");
    type("pass", "password1");
    type("pass2", "password1");
    type("email", "");
    s->do_signup();
    s->do_signup(); // a second press while the first waits sends nothing more
    EXPECT_EQ(s->pending(), "signup");
    EXPECT_EQ(s->busy_text(), "Writing your name in the book ...");
    ASSERT_EQ(w.cur().sent.size(), sent + 1);
    EXPECT_EQ(w.cur().last().value("name", ""), "Ann Smith");
    EXPECT_FALSE(w.cur().last().contains("email"));

    // The world raises its age limit: the rules are asked again, with the age on the button.
    w.hello(*o, Var{{"min_age", 13}, {"chat", "all"}});
    EXPECT_FALSE(s->rules_accepted());
    s->account_step();
    EXPECT_EQ(s->step(), "rules");
    EXPECT_EQ(s->main_button()->text(), "I Am 13 or Over, and I Understand");
}

TEST_F(Flow, LogInResetAndLordChecksBeforeSending) {
    s->show_state("off");
    type("address", "localhost");
    s->go_address();
    w.hello(*o, Var{{"mail", true}});
    s->main_button()->click();
    s->login_step();
    const std::size_t sent = w.cur().sent.size();
    type("name", "   ");
    type("pass", "x");
    s->do_login();
    EXPECT_EQ(s->error_text(), "Write your log-in name and your password.");
    s->forgot_step("Ann");
    EXPECT_EQ(s->field("name")->text(), "Ann");
    type("email", "nope");
    s->do_reset_ask();
    EXPECT_EQ(s->error_text(), OnlineScreens::BAD_EMAIL);
    type("email", "ann@example.org");
    s->do_reset_ask();
    EXPECT_EQ(s->pending(), "reset_ask");
    o->reset_answer.emit("ask", true, "", "");
    EXPECT_EQ(s->step(), "code");
    type("code", "12 34");
    s->do_reset_do();
    EXPECT_EQ(s->error_text(), "The code is the 6 numbers in the e-mail.");
    type("code", "123 456");
    type("pass", "newpass12");
    type("pass2", "newpass12");
    s->do_reset_do();
    EXPECT_EQ(w.cur().last().value("code", ""), "123456");
    o->reset_answer.emit("do", true, "", "");
    EXPECT_EQ(s->step(), "login");
    EXPECT_EQ(s->field("name")->text(), "Ann");
    EXPECT_EQ(w.cur().sent.size(), sent + 2);

    // A lord refused by the world keeps every choice and lets "Begin!" be pressed again.
    s->lord_step();
    s->choose_sex(true);
    const auto chosen = s->lord();
    s->choose_region("");
    EXPECT_TRUE(s->lord_summary().startsWith("Lady "));
    EXPECT_TRUE(s->lord_summary().endsWith("  -  anywhere there is room"));
    o->refused.emit("lord", "taken", "That name and house are borne already.");
    EXPECT_EQ(s->error_text(), "That name and house are borne already.");
    EXPECT_EQ(s->lord().name, chosen.name);
    EXPECT_TRUE(s->main_button()->isEnabled());
}

// Sent away while the game screen was up, the player reads why on the gate that follows it, the
// screens being made only then; every kick that lands on the gate is told, once.
TEST_F(Flow, AKickFromTheWorldIsToldOnTheGate) {
    const std::pair<const char*, const char*> kicks[] = {
        {"admin", "The keeper of this world has sent you away for a while."},
        {"takeover", "You have entered the world from another place, so this game was closed."},
        {"gone", "Your account has been removed. Fare you well."},
    };
    o->state_changed.disconnect_all();
    for (const auto& [why, text] : kicks) {
        o->start("ws://localhost:8090");
        w.hello(*o);
        s->accept_rules();
        s.reset(); // the game screen is up, not the gate
        o->login("alys", "a long enough password");
        w.feed(*o, Var{{"t", "auth"}, {"ok", true}, {"token", "tok-1"}, {"name", "alys"}, {"human", "h1"}});
        w.feed(*o, Var{{"t", "v"}, {"k", "begin"}, {"h", "h1"}, {"clock", 10.0}});
        w.feed(*o, Var{{"t", "v"}, {"k", "ready"}});
        ASSERT_EQ(o->state, "world") << why;
        w.drop(*o, why, text);
        ASSERT_EQ(o->state, "account") << why;
        s = std::make_unique<OnlineScreens>();
        s->resize(1280, 720);
        s->setup(o.get());
        s->show_state(o->state);
        EXPECT_EQ(s->step(), "account") << why;
        EXPECT_EQ(s->error_text(), text) << why;
        // Told once: the gate shown again later is clean.
        s->account_step();
        EXPECT_EQ(s->error_text(), "") << why;
    }
}

// The gate after a kick counts the lords of the world as the game's copy of it holds them now,
// not as the hello of the connection did when the player came in hours before.
TEST_F(Flow, TheGateAfterAKickCountsTheLordsOfNow) {
    o->state_changed.disconnect_all();
    o->start("ws://localhost:8090");
    w.hello(*o, Var{{"humans", 1}, {"max", 50}});
    s->accept_rules();
    s.reset();
    o->login("alys", "a long enough password");
    w.feed(*o, Var{{"t", "auth"}, {"ok", true}, {"token", "tok-1"}, {"name", "alys"}, {"human", "h1"}});
    w.feed(*o, Var{{"t", "v"}, {"k", "begin"}, {"h", "h1"}, {"clock", 10.0}, {"humans", Var::array({"h1"})}});
    w.feed(*o, Var{{"t", "v"}, {"k", "me"}, {"P", Var{{"name", "Alys"}, {"seat", "cornwall"}}}});
    w.feed(*o, Var{{"t", "v"}, {"k", "ready"}});
    // Two lords join while the player plays; one of them retires again.
    w.feed(*o, Var{{"t", "v"},
                   {"k", "world"},
                   {"world", Var::object()},
                   {"humans", Var::array({"h1", "h2", "h3"})}});
    w.feed(*o, Var{{"t", "v"},
                   {"k", "pub"},
                   {"p", Var{{"h:h2", Var{{"name", "Bryn"}, {"seat", "devon"}}},
                             {"h:h3", Var{{"name", "Cadan"}, {"seat", ""}, {"retired", true}}}}}});
    w.drop(*o, "admin", "The keeper of this world has sent you away for a while.");
    ASSERT_EQ(o->state, "account");
    s = std::make_unique<OnlineScreens>();
    s->resize(1280, 720);
    s->setup(o.get());
    s->show_state(o->state);
    const auto* head = s->findChild<QLabel*>("WorldLine");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->text(), "The world of Albion  -  2 players, room for 50");
}

TEST_F(Flow, APlainRoadToAnotherMachineAsksBeforeThePasswordGoes) {
    s->show_state("off");
    type("address", "192.168.1.20");
    s->go_address();
    w.hello(*o);
    s->main_button()->click();
    s->login_step();
    const std::size_t sent = w.cur().sent.size();
    type("name", "Ann");
    type("pass", "password1");
    s->do_login();
    EXPECT_EQ(w.cur().sent.size(), sent);
    EXPECT_TRUE(s->pending().empty());
    KButton* go = nullptr;
    for (KButton* b : s->findChildren<KButton*>())
        if (b->text() == "Send It Anyway") go = b;
    ASSERT_NE(go, nullptr);
    go->click();
    EXPECT_EQ(s->pending(), "login");
    ASSERT_EQ(w.cur().sent.size(), sent + 1);
    EXPECT_EQ(w.cur().last().value("t", ""), "login");
}

// The account window's requests carry a password: over a plain road to another machine each asks
// first, sends nothing until the player agrees, and no more once the player has agreed.
TEST(OnlineAccount, ItsRequestsAskBeforeAPasswordGoesOverAPlainRoad) {
    const fs::path dir = fs::temp_directory_path() / ("zz_online_account_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    zz::testing::PackagedLook look;
    Game game{fixture::small_map_setup()};
    ASSERT_EQ(game.new_game(Var{{"nosave", true}}), "");
    K::bind(&game);
    {
        Online o(game, std::make_shared<SavedLogin>(dir, "device-1", nullptr, 8));
        test::Wire w;
        w.attach(o);
        o.start("ws://192.168.1.20:7000");
        w.hello(o, Var{{"mail", true}});
        w.cur().token = "a token";
        game.net = &o;
        OnlineScreens::insecure_ok.clear();
        GameScreen gs(game);
        gs.resize(1280, 720);
        gs.show();
        // The newest button of that text in a window still open (closed ones go at the next turn
        // of the event loop).
        const auto button = [&gs](const QString& text) -> KButton* {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            KButton* found = nullptr;
            for (KButton* b : gs.findChildren<KButton*>())
                if (b->text() == text) found = b;
            return found;
        };
        const auto fill = [&gs](const char* window, const QString& text) {
            auto* win = gs.findChild<QWidget*>(window);
            ASSERT_NE(win, nullptr) << window;
#if defined(__SANITIZE_ADDRESS__)
            __lsan::ScopedDisabler system_font_cache; // as in Flow::type: the "@" fills it once
#endif
            for (QLineEdit* f : win->findChildren<QLineEdit*>())
                f->setText(f->echoMode() == QLineEdit::Password ? "long enough" : text);
        };
        const auto prompt = [&gs] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return gs.findChild<QWidget*>("UnsafeRoad") != nullptr;
        };
        // Each of the three: the prompt, and nothing sent while it stands.
        struct Case {
            const char* opens;
            const char* window;
            QString text;
            std::vector<const char*> clicks;
        };
        for (const Case& c : std::vector<Case>{{"Change Password", "PasswordWindow", "", {"Change It"}},
                                               {"My E-mail...", "EmailWindow", "ann@example.org", {"Save"}},
                                               {"Remove This Account for Ever",
                                                "RemoveWindow",
                                                "",
                                                {"Remove It", "Yes, Remove It for Ever"}}}) {
            OnlineScreens::account_window(&gs);
            ASSERT_NE(button(c.opens), nullptr) << c.opens;
            button(c.opens)->click();
            fill(c.window, c.text);
            const std::size_t sent = w.cur().sent.size();
            for (const char* b : c.clicks) {
                ASSERT_NE(button(b), nullptr) << b;
                button(b)->click();
            }
            EXPECT_TRUE(prompt()) << c.window;
            EXPECT_EQ(w.cur().sent.size(), sent) << c.window;
            ASSERT_NE(button("Do Not Send"), nullptr);
            button("Do Not Send")->click();
            EXPECT_FALSE(prompt());
            EXPECT_EQ(w.cur().sent.size(), sent) << c.window;
            gs.close_all_modals();
        }
        // Agreed once, the password goes; and the next request goes without asking.
        OnlineScreens::account_window(&gs);
        button("Change Password")->click();
        fill("PasswordWindow", "");
        button("Change It")->click();
        ASSERT_NE(button("Send It Anyway"), nullptr);
        const std::size_t sent = w.cur().sent.size();
        button("Send It Anyway")->click();
        ASSERT_EQ(w.cur().sent.size(), sent + 1);
        EXPECT_EQ(w.cur().last().value("t", ""), "password");
        EXPECT_EQ(OnlineScreens::insecure_ok, o.address);
        gs.close_all_modals();
        OnlineScreens::account_window(&gs);
        button("My E-mail...")->click();
        fill("EmailWindow", "ann@example.org");
        button("Save")->click();
        EXPECT_FALSE(prompt());
        ASSERT_EQ(w.cur().sent.size(), sent + 2);
        EXPECT_EQ(w.cur().last().value("t", ""), "email_set");
        OnlineScreens::insecure_ok.clear();
        game.net = nullptr;
    }
    K::bind(nullptr);
    fs::remove_all(dir);
}

} // namespace
} // namespace zz
