#pragma once
// OnlineScreens: the full-window screen between the title and an online world. One window at a
// time (a step) over a painted backdrop, following the online client node's state: the world's
// address, the waiting windows, the rules, the choice between logging in and signing up, the
// log-in, sign-up and password-reset steps and the making of a lord. The same class carries the
// account window shown inside the world, as static functions.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "core/signal.h"
#include "core/var.h"

class QLabel;
class QLineEdit;
class QPainter;
class QScrollArea;

namespace zz {

class Box;
class FullRect;
class GameScreen;
class KButton;
class Online;

class OnlineScreens : public QWidget {
    Q_OBJECT
public:
    static constexpr int NAME_MIN = 3, NAME_LONGEST = 20;
    static constexpr int PASS_MIN = 8, PASS_MAX = 64;
    static constexpr int EMAIL_MAX = 254;
    static constexpr int CODE_LEN = 6;
    static constexpr int GAME_PORT = 8090;
    static constexpr int RULES_VERSION = 1;
    static constexpr int ADDRESS_MAX = 120;
    static constexpr const char* REMEMBERS =
        "The game remembers your log-in on this device, so next time you go straight into the world.";
    static constexpr const char* HONEST =
        "Your log-in name is never shown to other players. Nothing else is asked for - no e-mail, no real "
        "name. A grown-up can remove the account at any time from inside the game.";
    static constexpr const char* HONEST_MAIL =
        "Your log-in name is never shown to other players. Nothing else is asked for but an e-mail "
        "address, and only if you choose to give one - no real name. A grown-up can remove the account "
        "at any time from inside the game.";
    static constexpr const char* EMAIL_NOTE =
        "Only so that you can get your account back if you forget your password. The world keeps it in "
        "scrambled form and cannot read it back. Ask a grown-up first.";
    static constexpr const char* BAD_EMAIL = "That does not look like an e-mail address.";
    static constexpr const char* CODE_SENT =
        "If that name and e-mail belong together, a code is on its way to that address. It can take a "
        "few minutes - look in the spam folder too.";
    static constexpr const char* PASS_CHANGED = "Your password is changed. Log in with it now.";
    static constexpr const char* ASK_KEEPER = "Forgotten your password? Ask the keeper of this world.";
    static constexpr const char* SAID_NO = "The world said no.";
    // The example addresses the address step shows.
    static constexpr const char* EXAMPLE_NAME = "play.example.org";
    // A world that speaks wss on its own port (off this computer a world speaks nothing else).
    static constexpr const char* EXAMPLE_PORT = "wss://play.example.org:8090";

    // Class-wide: the packaged default address, the record of accepted rules, the parting text.
    static inline std::filesystem::path server_file;
    static inline std::filesystem::path rules_file;
    static inline std::string farewell;

    explicit OnlineScreens(QWidget* parent = nullptr);
    ~OnlineScreens() override;

    OnlineScreens* setup(Online* node);
    // Lets go of the node before it is freed: no signal of it is listened to any longer.
    void detach();
    void show_state(const std::string& state);

    // --- class functions ----------------------------------------------------------------------
    static std::string normalise(const std::string& text);
    static std::string web_address();
    static std::string first_line(const std::filesystem::path& path);
    // Whether a password may go over this address without asking: wss, or the local machine.
    static bool secure_address(const std::string& address);
    // Why a password should not go over this address, for the prompt that asks first.
    static std::string unsafe_road(const std::string& address);
    // The address the player agreed to send passwords over, for the rest of the game's run.
    inline static std::string insecure_ok;
    static std::string name_problem(const std::string& name);
    static std::string email_problem(const std::string& address);
    // The problem of a typed code ("" when it reads as CODE_LEN digits); the digits in `digits`.
    static std::string code_problem(const std::string& typed, std::string* digits = nullptr);
    static std::vector<std::string> opts_arms_random();
    // The world's hello: world_info, else world_seen.
    static Var facts(const Online* node);
    static QString world_line(const Var& hello);
    // What the player reads while the road to the world is closed: the world's own word when it
    // gave one as it closed it, else that it is not answering; and the note under it.
    static QString lost_line(const Online* node);
    static QString lost_note(const Online* node);

    // --- the account window (inside the world) ------------------------------------------------
    static void account_window(GameScreen* gs);

    // --- of one screen --------------------------------------------------------------------------
    std::string known_address() const;
    Var rules_terms() const;
    bool rules_accepted() const;
    void accept_rules();
    std::vector<QString> rules_words() const;
    bool mail_on() const;
    const std::string& step() const { return step_; }
    const std::string& pending() const { return pending_; }
    const std::string& wait_kind() const { return wait_kind_; }
    QString error_text() const;
    QString busy_text() const;
    QLineEdit* field(const std::string& key) const;
    KButton* main_button() const { return main_btn_; }
    // The lord being made.
    struct Lord {
        bool female = false;
        std::string name, house;
        std::vector<std::string> arms;
        std::string region;
    };
    const Lord& lord() const { return lord_; }
    QString lord_summary() const;

    // The steps, for the buttons and for tests.
    void address_step(const QString& error = {});
    void wait_step(const std::string& kind);
    void account_step();
    void rules_step(const std::string& mode); // "read", "accept", "resume"
    void login_step(const QString& name = {}, const QString& good = {});
    void signup_step();
    void forgot_step(const QString& name = {});
    void code_step();
    void lord_step();
    // The main buttons' actions.
    void go_address();
    void do_login();
    void do_signup();
    void do_reset_ask();
    void do_reset_do();
    void lord_go();
    void choose_sex(bool female);
    void choose_name(const std::string& n);
    void choose_house(const std::string& h);
    void choose_region(const std::string& r);
    void set_arm(int i, const std::string& v);

Q_SIGNALS:
    void leave();
    void back();

public:
    // Greys the screen while a deed waits for its answer (on), or takes the grey away.
    void on_waiting(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void try_address(const std::string& address);
    void on_refused(const std::string& what, const std::string& err, const std::string& msg);
    void on_reset(const std::string& step, bool ok, const std::string& err, const std::string& msg);
    Box* make_window(const QString& title, int width = 760);
    void account_head(Box* body);
    void show_error(const QString& text);
    void set_busy(bool on, const QString& text = {});
    QLineEdit* add_field(Box* body, const std::string& key, const QString& label, int limit, bool hidden,
                         const QString& text = {});
    void add_toggle(Box* row);
    void add_note(Box* body, const QString& text);
    void add_lines(Box* body);
    // Asks once before a password goes over an address that is neither wss nor the local machine.
    void guarded(const std::function<void()>& send);
    void chain(const std::vector<std::string>& keys, const std::function<void()>& last);
    void paint_backdrop(QPainter& p, QSize sz) const;
    void build_arms(Box* col);
    void mark_lists();
    std::string rules_key() const;

    Online* net_ = nullptr;
    std::string step_;
    FullRect* stage_ = nullptr;
    QWidget* window_ = nullptr;
    std::string wait_kind_;
    bool holds_resume_ = false;
    QElapsedTimer clock_;
    bool tried_ = false;
    std::string last_tried_;
    std::string pending_;
    QPointer<QLabel> error_, busy_, summary_;
    QPointer<KButton> main_btn_;
    std::map<std::string, QPointer<QLineEdit>> fields_;
    std::string held_refusal_;
    std::string reset_name_, reset_email_;
    Lord lord_;
    std::map<std::string, QPointer<KButton>> name_btns_, house_btns_, region_btns_;
    QPointer<KButton> lord_btn_, lady_btn_;
    QPointer<Box> names_grid_, arms_col_;
    QPointer<QWidget> grey_;
    std::uint64_t h_refused_ = 0, h_reset_ = 0, h_waiting_ = 0;
    QTimer* tick_ = nullptr;
};

} // namespace zz
