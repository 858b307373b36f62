/*
 * Leads the player of an online world from an address to a chosen lord, one step at a time within
 * a single widget, and builds the account windows shown over the game screen. The node's state
 * arrives in show_state and its refusals in on_refused and on_reset; these choose the step, and a
 * step rebuilds the stage through make_window and fills it. step_ names the step on screen and
 * pending_ the request still unanswered, which blocks a second one. Requests that carry a password
 * pass through guarded first. The account windows reach the node through node_of and share
 * insecure_ok and farewell with the steps.
 */
#include "app/online_screens.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "art/scenery.h"
#include "core/defs.h"
#include "core/defs_houses.h"
#include "core/game.h"
#include "core/names.h"
#include "net/online.h"
#include "sim/words.h"
#include "ui/colour_swatch.h"
#include "ui/custom_draw.h"
#include "ui/flow_layout.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/shield_rect.h"
#include "ui/widgets.h"

namespace zz {

namespace {

// The length goes along with the pointer, so the view need not end in a null byte.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string ss(const QString& s) {
    return s.toStdString();
}

// Cuts white space at both ends and leaves it inside. Text of nothing but white space must return
// early, since substr from npos would throw.
std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return std::string(s.substr(b, e - b + 1));
}

bool starts(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// Whether the host, with its dots removed, is a whole number (a numeric address).
bool numeric_host(std::string_view host) {
    // Only digits may remain once the dots are gone: "10.2" becomes "102" and is numeric, "10.a"
    // is not. A host of dots alone leaves d empty and does not count either.
    std::string d;
    for (char c : host)
        if (c != '.') d += c;
    return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string with_port(const std::string& addr) {
    const std::string rest = addr.substr(5);
    const auto slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "" : rest.substr(slash);
    if (host.empty() || host.find(':') != std::string::npos) return addr;
    if (host == "localhost" || numeric_host(host))
        return "ws://" + host + ":" + std::to_string(OnlineScreens::GAME_PORT) + path;
    return addr;
}

// One generator serves every random choice of the lists; it is seeded at its first use and lives
// as long as the program.
std::mt19937& rng() {
    static std::mt19937 r{std::random_device{}()};
    return r;
}
// The list must hold at least one entry: with none, size() - 1 wraps round to a huge number and
// the index runs past the end.
template <class L> std::string pick(const L& list) {
    std::uniform_int_distribution<std::size_t> d(0, list.size() - 1);
    return std::string(list[d(rng())]);
}

// Makes a readable label of an identifier: "two_words" becomes "Two Words". Skipping empty parts
// matters for a doubled or leading underscore, because w[0] needs a word of at least one letter.
QString entry_label(std::string_view id) {
    QStringList words = qs(id).split('_', Qt::SkipEmptyParts);
    for (auto& w : words)
        w[0] = w[0].toUpper();
    return words.join(' ');
}

// Reads a text fact without trusting its shape: a value that is no object, a missing key or an
// entry of another type all give "", where a bare get would throw.
std::string hello_text(const Var& h, const char* key) {
    return h.is_object() && h.contains(key) && h[key].is_string() ? h[key].get<std::string>() : std::string();
}

// The record of accepted rules: "[accepted]" and one line "key = {json}" per world.
Var load_rules(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty record, which rules_accepted reads as nothing
    // accepted yet.
    Var out = Var::object();
    std::ifstream in(path);
    if (!in) return out;
    std::string line;
    bool in_section = false;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            // Each heading switches the section on or off, so entries under another heading, or
            // before the first one, are passed over.
            in_section = t == "[accepted]";
            continue;
        }
        const auto eq = t.find('=');
        if (!in_section || eq == std::string::npos) continue;
        // Parsing runs with exceptions off: a damaged line comes back as discarded and costs only
        // its own entry. When a key stands twice, the later line wins.
        const Var v = Var::parse(trim(t.substr(eq + 1)), nullptr, false);
        if (!v.is_discarded()) out[trim(t.substr(0, eq))] = v;
    }
    return out;
}

// Writes the whole file anew, so rec must hold the entries of every other world as well;
// accept_rules loads them first for that reason. The error code keeps a folder that cannot be made
// from throwing.
void save_rules(const std::filesystem::path& path, const Var& rec) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::trunc);
    out << "[accepted]\n";
    for (const auto& [k, v] : rec.items())
        out << k << " = " << v.dump() << "\n";
}

// The chosen button of a list carries the red look, the others the plain wooden one.
void mark(KButton* b, bool on) {
    if (!b) return;
    // Both pictures must be there before either is used; otherwise chosen and plain buttons would
    // mix a picture with a drawn box in one list.
    const bool tex = K::ui_tex("btn_red") && K::ui_tex("btn_wood");
    if (on) {
        b->set_box(KButton::NORMAL,
                   tex ? K::btn_sb("btn_red", 9, 3) : K::sb(K::C_RED, K::C_GOLD, 2, 5, 2, 8));
        b->set_box(KButton::HOVER,
                   tex ? K::btn_sb("btn_red_hover", 9, 3) : K::sb(QColor("#b02a20"), K::C_GOLD2, 2, 5, 2, 8));
        b->set_box(KButton::PRESSED, tex ? K::btn_sb("btn_red_pressed", 9, 3)
                                         : K::sb(QColor("#70170f"), K::C_GOLD2, 2, 5, 1, 8));
    } else {
        b->set_box(KButton::NORMAL,
                   tex ? K::btn_sb("btn_wood", 9, 3) : K::sb(K::C_WOOD2, K::C_GOLD, 1, 5, 2, 8));
        b->set_box(KButton::HOVER,
                   tex ? K::btn_sb("btn_wood_hover", 9, 3) : K::sb(K::C_WOOD3, K::C_GOLD, 1, 5, 2, 8));
        b->set_box(KButton::PRESSED,
                   tex ? K::btn_sb("btn_wood_pressed", 9, 3) : K::sb(K::C_WOOD3, K::C_GOLD, 1, 5, 1, 8));
    }
    b->set_color(KButton::NORMAL, QColor("#fff3d0"));
    b->set_color(KButton::HOVER, QColor("#fff3d0"));
    // Leaves the choice readable on the button itself, apart from its colours.
    b->setProperty("chosen", on);
}

// Scrolls a list to a button once the list is on screen and laid out: before that the button's
// place is not known, and scrolling to it would land anywhere.
void scroll_to(QPointer<KButton> b, int tries = 20) {
    // The first try runs as soon as the event loop is free and later ones 25 ms apart. With 20
    // tries left at the start, a list that stays hidden is waited for about half a second; at zero
    // tries the scroll is done regardless.
    QTimer::singleShot(tries == 20 ? 0 : 25, [b, tries] {
        // The button may have gone with its step while the timer ran; the guarded pointer is then
        // null and the chain of tries ends.
        if (!b) return;
        for (QWidget* p = b->parentWidget(); p; p = p->parentWidget())
            if (auto* sa = qobject_cast<QScrollArea*>(p)) {
                if (!sa->isVisible() && tries > 0) {
                    scroll_to(b, tries - 1);
                    return;
                }
                // Activating the layout settles the places of buttons added just now;
                // ensureWidgetVisible reads the button's position, which would be out of date
                // otherwise.
                if (QWidget* inner = sa->widget(); inner && inner->layout()) inner->layout()->activate();
                sa->ensureWidgetVisible(b, 0, K::u(20));
                return;
            }
    });
}

} // namespace

// --- class functions ------------------------------------------------------------------------------

std::string OnlineScreens::normalise(const std::string& text) {
    const std::string t = trim(text);
    if (t.empty() || t.find_first_of(" \t\r\n\f\v") != std::string::npos) return "";
    if (starts(t, "wss://")) return t;
    if (starts(t, "ws://")) return with_port(t);
    if (starts(t, "https://")) {
        const std::string rest = t.substr(8);
        return "wss://" + rest + (rest.find('/') == std::string::npos ? "/ws" : "");
    }
    if (starts(t, "http://")) return "ws://" + t.substr(7);
    // The four known schemes were dealt with above, so a scheme found here is one the game cannot
    // use.
    if (t.find("://") != std::string::npos) return "";
    const auto slash = t.find('/');
    const std::string host = t.substr(0, slash);
    const std::string path = slash == std::string::npos ? "" : t.substr(slash);
    if (host.empty()) return "";
    // A bare name goes over the encrypted scheme. A host with a port, localhost or a numeric host
    // goes over the plain one, where with_port fills in the port if none was typed.
    if (host.find(':') == std::string::npos && host != "localhost" && !numeric_host(host))
        return "wss://" + host + (path.empty() ? "/ws" : path);
    return with_port("ws://" + t);
}

std::string OnlineScreens::web_address() {
    // A desktop build is never served from a page.
    return "";
}

// Gives the first line that is neither blank nor a '#' note, trimmed. A missing file and a file of
// notes alone both give "".
std::string OnlineScreens::first_line(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    while (in && std::getline(in, line)) {
        const std::string t = trim(line);
        if (!t.empty() && t[0] != '#') return t;
    }
    return "";
}

// Decides whether a password may go without asking: over wss, or over ws to this same machine. Any
// other scheme, and the empty address, count as not secure.
bool OnlineScreens::secure_address(const std::string& address) {
    if (starts(address, "wss://")) return true;
    if (!starts(address, "ws://")) return false;
    std::string host = address.substr(5);
    host = host.substr(0, host.find('/'));
    if (starts(host, "[")) {
        // Brackets hold a host that has colons of its own: in "[::1]:9000" the closing bracket is
        // at 4, so three characters from 1 give "::1". Cutting at the first colon, as done below
        // for other hosts, would destroy it.
        host = host.substr(1, host.find(']') == std::string::npos ? std::string::npos : host.find(']') - 1);
        return host == "::1";
    }
    host = host.substr(0, host.find(':'));
    // Both tests are needed for the loopback range: "127." alone would also let in a name such as
    // "127.castle", which may lie on another machine.
    return host == "localhost" || (starts(host, "127.") && numeric_host(host));
}

// Returns the sentence to show the player, or "" when the name will do. Callers trim the name
// first, since spaces count towards its length here.
std::string OnlineScreens::name_problem(const std::string& name) {
    // Counted as whole characters rather than bytes, so an accented letter is one towards the
    // limits, and the message about length is not given for the wrong reason.
    const qsizetype n = QString::fromStdString(name).toUcs4().size();
    if (n < NAME_MIN || n > NAME_LONGEST) return "A log-in name has 3 to 20 letters, digits or spaces.";
    // unsigned char keeps bytes above 127 from turning negative, which isalnum does not allow.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != ' ' && c != '_' && c != '-')
            return "A log-in name may have only letters, digits and spaces.";
    if (!Words::is_clean(std::string_view(name))) return "Please choose another log-in name.";
    return "";
}

// A check of form only: one '@', printable ASCII without spaces, and a domain with a dot inside
// it. It cannot tell whether the address exists. Empty text is a problem here, so callers for whom
// the address is optional test for that beforehand.
std::string OnlineScreens::email_problem(const std::string& address) {
    const std::string a = trim(address);
    if (a.empty() || a.size() > static_cast<std::size_t>(EMAIL_MAX) ||
        std::count(a.begin(), a.end(), '@') != 1)
        return BAD_EMAIL;
    for (unsigned char c : a)
        if (c <= 32 || c >= 127) return BAD_EMAIL;
    const auto at = a.find('@');
    const std::string local = a.substr(0, at), dom = a.substr(at + 1);
    if (local.empty() || local.size() > 64) return BAD_EMAIL;
    if (dom.find('.') == std::string::npos || dom.front() == '.' || dom.back() == '.' ||
        dom.find("..") != std::string::npos)
        return BAD_EMAIL;
    return "";
}

// Spaces and tabs are dropped before the check, so "12 34" is read as "1234". What is left goes
// into digits even when it is wrong, so a caller must look at the returned text before using it.
std::string OnlineScreens::code_problem(const std::string& typed, std::string* digits) {
    std::string d;
    for (char c : trim(typed))
        if (c != ' ' && c != '\t') d += c;
    if (digits) *digits = d;
    const bool ok = d.size() == static_cast<std::size_t>(CODE_LEN) &&
                    std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (ok) return "";
    return ss(QString("The code is the %1 numbers in the e-mail.").arg(CODE_LEN));
}

std::vector<std::string> OnlineScreens::opts_arms_random() {
    // Drawn by the same rule as a single-player house's arms.
    static Rng r{(std::uint64_t(rng()()) << 32) | rng()()};
    return Names::random_arms(r);
}

// world_info comes before world_seen, and an empty object counts as missing. With neither, or with
// no node, the result is an empty object, so callers can ask for keys without testing for null.
Var OnlineScreens::facts(const Online* node) {
    if (!node) return Var::object();
    if (node->world_info.is_object() && !node->world_info.empty()) return node->world_info;
    if (node->world_seen.is_object() && !node->world_seen.empty()) return node->world_seen;
    return Var::object();
}

// Builds the heading from whatever facts are there: no name gives a general phrase, and no player
// count leaves the second half out. With humans 1 and no max it ends in "1 player, room for 2000".
QString OnlineScreens::world_line(const Var& h) {
    const std::string name = trim(hello_text(h, "world"));
    QString line = name.empty() ? QString("The online world") : QString("The world of %1").arg(qs(name));
    if (h.is_object() && h.contains("humans") && h["humans"].is_number()) {
        const int n = h["humans"].get<int>();
        const int mx = h.contains("max") && h["max"].is_number() ? h["max"].get<int>() : 2000;
        line += QString("  -  %1 %2, room for %3").arg(n).arg(n == 1 ? "player" : "players").arg(mx);
    }
    return line;
}

// Tests the same condition as lost_note, so the two texts fit together: either the node's own note
// with the promise to knock again, or the general pair.
QString OnlineScreens::lost_line(const Online* node) {
    if (node && !node->lost_note.empty()) return qs(node->lost_note);
    return "The world is not answering - trying again ...";
}

QString OnlineScreens::lost_note(const Online* node) {
    if (node && !node->lost_note.empty()) return "The game knocks again by itself every little while.";
    return "Your lands are safe; the world goes on without you for a moment.";
}

// --- one screen ---------------------------------------------------------------------------------

OnlineScreens::OnlineScreens(QWidget* parent) : QWidget(parent) {
    setObjectName("OnlineScreens");
    clock_.start();
    stage_ = new FullRect(this);
    stage_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    tick_ = new QTimer(this);
    // Repaints twenty times a second, which keeps the time-driven part of paint_backdrop moving.
    connect(tick_, &QTimer::timeout, this, [this] { update(); });
    tick_->start(50);
}

OnlineScreens::~OnlineScreens() {
    detach();
}

// Takes this screen's listeners off the node; the callbacks hold a bare this and must not outlive
// it. Calling it twice does no harm, because net_ is null after the first time.
void OnlineScreens::detach() {
    if (net_) {
        net_->refused.disconnect(h_refused_);
        net_->reset_answer.disconnect(h_reset_);
        net_->waiting.disconnect(h_waiting_);
        net_->rules_check = nullptr;
    }
    net_ = nullptr;
}

// Ties the screen to a node and returns the screen itself, so that the call can follow the
// construction directly. A null node leaves a screen that shows its steps but sends nothing.
OnlineScreens* OnlineScreens::setup(Online* node) {
    net_ = node;
    if (!net_) return this;
    if (!net_->rules_check) {
        // The node asks the record of this device; the screen of the moment answers it.
        net_->rules_check = [] { return true; };
    }
    QPointer<OnlineScreens> self(this);
    net_->rules_check = [self, node] {
        if (self) return self->rules_accepted();
        // With the asking screen gone, a short-lived one answers in its place. It borrows the node
        // so that rules_key and rules_terms see the same address and facts.
        OnlineScreens probe;
        probe.net_ = node;
        const bool ok = probe.rules_accepted();
        // The node must be let go before the probe is destroyed: its destructor calls detach,
        // which would otherwise clear the node's rules_check while that very function is running.
        probe.net_ = nullptr;
        return ok;
    };
    h_refused_ = net_->refused.connect(
        [this](const std::string& w, const std::string& e, const std::string& m) { on_refused(w, e, m); });
    h_reset_ = net_->reset_answer.connect([this](const std::string& s, bool ok, const std::string& e,
                                                 const std::string& m) { on_reset(s, ok, e, m); });
    h_waiting_ = net_->waiting.connect([this](bool on) { on_waiting(on); });
    // Why the world sent the player away while the game screen was up (a kick of the keeper, a
    // log-in elsewhere): told on the step this screen opens on.
    if (!net_->gate_note.empty()) {
        held_refusal_ = net_->gate_note;
        // Emptied once taken over, so that the note is told one time and not again by the next
        // screen set up.
        net_->gate_note.clear();
    }
    return this;
}

void OnlineScreens::resizeEvent(QResizeEvent*) {
    stage_->setGeometry(rect());
    // The waiting cover is no part of a layout and has to follow the window's size by hand.
    if (grey_) grey_->setGeometry(rect());
}

void OnlineScreens::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_backdrop(p, size());
}

// Paints from back to front: sky, far hills, castle, then two nearer rows of hills. Lengths are
// multiplied by the interface scale and the small wave factors divided by it, so that the shapes
// keep their proportions. The time t goes only to the castle.
void OnlineScreens::paint_backdrop(QPainter& p, QSize sz) const {
    p.setRenderHint(QPainter::Antialiasing);
    const double w = sz.width(), h = sz.height();
    const double t = clock_.elapsed() / 1000.0;
    Scenery::sky(p, QRectF(0, 0, w, h), QColor("#1d2440"), QColor("#6b3f3a"), QColor("#d99a4e"));
    Scenery::hills(p, w, h * 0.74, 40 * K::scale(), 0.004 / K::scale(), 1.0, QColor("#4f3846"), h);
    // The castle's foot stands below the lowest dip of the hill drawn in front of it, which hides it.
    Scenery::castle_silhouette(p, QPointF(w * 0.82, h * 0.86 + 30 * K::scale()), 150 * K::scale(),
                               QColor("#231826"), QColor::fromRgbF(1.0f, 0.78f, 0.4f, 0.95f), t,
                               QColor("#9e1b1b"));
    Scenery::hills(p, w, h * 0.86, 30 * K::scale(), 0.007 / K::scale(), 3.0, QColor("#2b1d28"), h);
    Scenery::hills(p, w, h * 0.95, 24 * K::scale(), 0.009 / K::scale(), 5.0, QColor("#160f16"), h);
}

// The waiting wheel: ten dots turning about a thin ring.
static void paint_wheel(QPainter& p, QSize sz) {
    // One clock for every wheel: when a step is rebuilt, the new wheel carries on where the old
    // one stood instead of starting over.
    static QElapsedTimer since;
    if (!since.isValid()) since.start();
    const double t = since.elapsed() / 1000.0;
    const double w = sz.width();
    const QPointF c(sz.width() / 2.0, sz.height() / 2.0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(K::C_WOOD, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 0.2 * w, 0.2 * w);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 10; ++i) {
        const double a = 2 * std::numbers::pi * i / 10.0 + 1.6 * t;
        // Each dot's strength runs from 0 to 1 and moves round once in four seconds. fmod keeps
        // the sign of its first value, hence the correction below: dot 2 at 3 s gives 0.2 - 0.75 =
        // -0.55, then 0.45, and an opacity of about 0.59.
        double f = std::fmod(i / 10.0 - 0.25 * t, 1.0);
        if (f < 0) f += 1.0;
        QColor g = K::C_GOLD;
        g.setAlphaF(static_cast<float>(0.25 + 0.75 * f));
        p.setBrush(g);
        p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * 0.38 * w, 4.5 * K::scale(), 4.5 * K::scale());
    }
}

// Lays a cover over the whole screen while the node waits and takes it off after. A repeated "on"
// keeps the cover there is, so that one "off" is enough to remove it.
void OnlineScreens::on_waiting(bool on) {
    if (on && !grey_) {
        auto* g = new DimRect({}, this);
        g->setGeometry(rect());
        g->show();
        g->raise();
        grey_ = g;
    } else if (!on && grey_) {
        grey_->deleteLater();
        grey_ = nullptr;
    }
}

// --- following the node --------------------------------------------------------------------------

void OnlineScreens::show_state(const std::string& s) {
    // On these steps the player has typed something. Rebuilding the stage would lose it, so the
    // branches below treat them apart.
    const bool req_step = step_ == "login" || step_ == "signup" || step_ == "forgot" || step_ == "code";
    if (s == "off") {
        const std::string k = known_address();
        // A known address is tried by itself only once. After that, "off" leads to the address
        // step, or a world that cannot be reached would be tried again without end.
        if (!tried_ && !k.empty()) {
            try_address(k);
            return;
        }
        if (step_ != "address") address_step();
    } else if (s == "connecting") {
        // A request is on its way from a form, so the form stays and only its busy line tells of
        // the connection. Without a request the wait step takes over.
        if (req_step && !pending_.empty()) {
            if (busy_) {
                busy_->setText("Knocking at the gate ...");
                busy_->show();
            }
        } else if (step_ != "wait") {
            wait_step("connecting");
        }
    } else if (s == "rules") {
        rules_step("resume");
    } else if (s == "account") {
        // A password reset runs while the node stands at the account state; leaving the step here
        // would throw the player out of it.
        if (step_ == "forgot" || step_ == "code") return;
        if (step_ == "login" || step_ == "signup") {
            // The node is back at the gate, so the request no longer runs. The form keeps its text
            // and its button can be pressed again.
            pending_.clear();
            set_busy(false);
            return;
        }
        if (!(step_ == "rules")) account_step();
    } else if (s == "lord") {
        if (step_ != "lord") lord_step();
    } else if (s == "entering" || s == "world") {
        wait_step("entering");
    } else if (s == "lost") {
        wait_step("lost");
    }
}

void OnlineScreens::on_refused(const std::string& what, const std::string&, const std::string& m) {
    // An empty message from the node is replaced by a general one, so the player does not face a
    // blank error.
    const QString msg = qs(m.empty() ? std::string(SAID_NO) : m);
    const bool req_step = step_ == "login" || step_ == "signup" || step_ == "forgot" || step_ == "code";
    if (what == "connect") {
        if (net_) net_->gate_note.clear(); // heard here
        if (req_step && !pending_.empty()) {
            pending_.clear();
            set_busy(false);
            show_error(msg);
        } else {
            address_step(msg);
        }
    } else if (what == "signup" || what == "login" || what == "resume") {
        // The rules step has no error line. The message is held and shown by the next account or
        // address step that has none of its own to tell.
        if (step_ == "rules") {
            held_refusal_ = ss(msg);
            return;
        }
        // The step has to be built before the message is shown, because make_window drops the
        // error line of the step before it.
        if (step_ != "login" && step_ != "signup" && step_ != "account") account_step();
        pending_.clear();
        set_busy(false);
        show_error(msg);
    } else if (what == "lord") {
        if (step_ != "lord") lord_step();
        pending_.clear();
        set_busy(false);
        show_error(msg);
    }
}

// The address is noted first, since the wait step prints it and the address step offers it again
// when the attempt fails.
void OnlineScreens::try_address(const std::string& address) {
    last_tried_ = address;
    tried_ = true;
    wait_step("connecting");
    if (net_) net_->start(address);
}

// Sources in order: the page the game came from, the node's saved address, server_file, then
// server.txt beside the program. Each is normalised, and one that cannot be used gives way to the
// next; "" means the player has to type one.
std::string OnlineScreens::known_address() const {
    if (const std::string w = web_address(); !w.empty()) return w;
    if (net_) {
        const Var s = net_->saved();
        const std::string a = s.is_object() ? hello_text(s, "address") : "";
        if (!a.empty()) {
            if (const std::string n = normalise(a); !n.empty()) return n;
        }
    }
    if (!server_file.empty())
        if (const std::string n = normalise(first_line(server_file)); !n.empty()) return n;
    const std::filesystem::path beside =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "server.txt";
    if (QCoreApplication::instance())
        if (const std::string n = normalise(first_line(beside)); !n.empty()) return n;
    return "";
}

bool OnlineScreens::mail_on() const {
    if (net_) return net_->mail_on();
    return false;
}

// --- shared pieces ------------------------------------------------------------------------------

Box* OnlineScreens::make_window(const QString& title, int width) {
    // Every step begins here: the stage is emptied and everything that belonged to the last step
    // forgotten. wait_kind_ and holds_resume_ are reset too, so a step that uses them must set
    // them after this call, not before.
    K::clear(stage_);
    holds_resume_ = false;
    wait_kind_.clear();
    // With these null, show_error, set_busy and mark_lists pass quietly over whatever the new step
    // does not have.
    error_ = busy_ = summary_ = nullptr;
    main_btn_ = nullptr;
    fields_.clear();
    Window w = K::window(title, width, {}, false);
    w.root->setParent(stage_);
    w.root->setGeometry(stage_->rect());
    w.root->show();
    window_ = w.root;
    Box* body = w.body;
    // Only the body is returned; the footer travels with it as a property, which footer_of reads
    // back. A box not made here gives a null footer.
    body->setProperty("footer", QVariant::fromValue(static_cast<QObject*>(w.footer)));
    return body;
}

static Box* footer_of(Box* body) {
    return qobject_cast<Box*>(body->property("footer").value<QObject*>());
}

// Empty text hides the line, so the same call both shows and clears an error. On a step that never
// called add_lines nothing happens.
void OnlineScreens::show_error(const QString& text) {
    if (!error_) return;
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

QString OnlineScreens::error_text() const {
    return error_ && !error_->isHidden() ? error_->text() : QString();
}
QString OnlineScreens::busy_text() const {
    return busy_ && !busy_->isHidden() ? busy_->text() : QString();
}

QLineEdit* OnlineScreens::field(const std::string& key) const {
    const auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : it->second.data();
}

// Locks the main button while a request runs. The Enter key in a field does not go through that
// button, which is why the sending methods test pending_ as well. An empty text keeps the words
// the busy line had.
void OnlineScreens::set_busy(bool on, const QString& text) {
    if (main_btn_) main_btn_->setEnabled(!on);
    if (!busy_) return;
    if (on) {
        if (!text.isEmpty()) busy_->setText(text);
        busy_->show();
    } else {
        busy_->hide();
    }
}

// Adds the error and busy lines, both hidden until needed. A step must call this before show_error
// or set_busy can show anything on it.
void OnlineScreens::add_lines(Box* body) {
    auto* e = K::wrap_label("", 18, K::C_BAD, 640);
    e->setFont(K::font_px("bold", K::u(18)));
    e->setObjectName("ErrorLine");
    e->hide();
    body->add(e);
    error_ = e;
    auto* b = K::label("", 18, K::C_INK2, "bold");
    b->setObjectName("BusyLine");
    b->hide();
    body->add(b);
    busy_ = b;
}

// The key is how the rest finds the field: field and chain look it up, and add_toggle acts on keys
// that begin with "pass". A new password field must therefore follow that pattern or it stays
// hidden when the others are shown.
QLineEdit* OnlineScreens::add_field(Box* body, const std::string& key, const QString& label, int limit,
                                    bool hidden, const QString& text) {
    body->add(K::label(label, 18, K::C_INK, "bold"));
    auto* f = new QLineEdit(text);
    f->setMaxLength(limit);
    f->setObjectName(qs("Field_" + key));
    f->setMinimumHeight(K::u(40));
    f->setFont(K::font_px("body", 19));
    if (hidden) {
        f->setEchoMode(QLineEdit::Password);
        f->setContextMenuPolicy(Qt::NoContextMenu);
        // The hints ask an input method not to remember or suggest what is typed here, and the
        // field's context menu is switched off as well.
        f->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    } else if (key == "email") {
        f->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    } else if (key == "code") {
        f->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    body->add(f);
    fields_[key] = f;
    return f;
}

void OnlineScreens::add_toggle(Box* row) {
    auto* c = new QCheckBox("Show the password");
    c->setFocusPolicy(Qt::NoFocus);
    connect(c, &QCheckBox::toggled, this, [this](bool on) {
        // The fields are looked up at the moment of the click, so the box may be added before or
        // after them.
        for (auto& [k, f] : fields_)
            if (f && starts(k, "pass")) f->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    row->add(c);
}

void OnlineScreens::add_note(Box* body, const QString& text) {
    body->add(K::wrap_label(text, 17, K::C_INK2, 640));
}

// The common top of the account steps: the world's line, its message of the day cut to 300
// characters, and a farewell if one is waiting.
void OnlineScreens::account_head(Box* body) {
    const Var h = facts(net_);
    QLabel* head = K::label(world_line(h), 22, K::C_RED, "head");
    head->setObjectName("WorldLine");
    body->add(head);
    std::string motd = trim(hello_text(h, "motd"));
    if (!motd.empty()) add_note(body, QString::fromStdString(motd).left(300));
    if (!farewell.empty()) {
        auto* f = K::wrap_label(qs(farewell), 18, K::C_GOOD, 640);
        f->setFont(K::font_px("bold", K::u(18)));
        body->add(f);
        // Shown once: the text is shared by all screens of this class and would otherwise greet
        // the player on every later step.
        farewell.clear();
    }
}

// Enter moves from each field to the next and runs last in the final one. The keys must be in the
// order of the fields on screen, and the fields must exist by now; a missing one is passed over.
void OnlineScreens::chain(const std::vector<std::string>& keys, const std::function<void()>& last) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        QLineEdit* f = field(keys[i]);
        if (!f) continue;
        if (i + 1 < keys.size()) {
            QPointer<QLineEdit> next = field(keys[i + 1]);
            connect(f, &QLineEdit::returnPressed, this, [next] {
                if (next) next->setFocus();
            });
        } else {
            connect(f, &QLineEdit::returnPressed, this, last);
        }
    }
}

std::string OnlineScreens::unsafe_road(const std::string& addr) {
    return "This world's address, " + addr +
           ", does not keep what you send secret: anyone on the way could read your password. Send it "
           "only if you trust this road, such as a world in your own home.";
}

// A password goes over a plain connection only to the local machine, or once the player agrees.
void OnlineScreens::guarded(const std::function<void()>& send) {
    // The connected node's address counts first; before it has one, the address last tried stands
    // in.
    const std::string addr = net_ && !net_->address.empty() ? net_->address : last_tried_;
    // The player's agreement holds for one address only. Agreeing for another world replaces it,
    // so the first would ask again.
    if (secure_address(addr) || insecure_ok == addr) {
        send();
        return;
    }
    // The question covers the form without rebuilding it, so after "Do Not Send" the typed text is
    // still there. pending_ is not yet set either, since send sets it, and the form can be used
    // again at once.
    auto* back = new DimRect({}, stage_);
    back->setGeometry(stage_->rect());
    Window w = K::window("Not a Safe Road", 620, {}, false);
    w.root->setParent(back);
    w.root->setGeometry(back->rect());
    w.body->add(K::wrap_label(qs(unsafe_road(addr)), 18, K::C_INK, 560));
    QPointer<DimRect> holder(back);
    w.footer->add(K::button("Do Not Send", [holder] {
        if (holder) holder->deleteLater();
    }));
    w.footer->add(K::accent_button("Send It Anyway", [this, holder, addr, send] {
        if (holder) holder->deleteLater();
        // Noted before sending, so that further requests to this address go through without the
        // question.
        insecure_ok = addr;
        send();
    }));
    back->show();
    back->raise();
    w.root->show();
}

// --- the address, waiting, account and rules steps ------------------------------------------------

void OnlineScreens::address_step(const QString& error) {
    // The fallback of the whole screen: reached when no address is known, when a connection is
    // refused and from the links that change the world.
    step_ = "address";
    pending_.clear();
    Box* body = make_window("The World's Address");
    add_note(body,
             "Every online world has an address, like a castle has a road to its gate. Whoever runs the "
             "world can tell you it. Type it or paste it here - it is remembered on this device.");
    // Offers the address that was tried last, so that a typing mistake can be mended, and a known
    // one only when none was tried.
    QLineEdit* f = add_field(body, "address", "Address", ADDRESS_MAX, false,
                             qs(last_tried_.empty() ? known_address() : last_tried_));
    f->setPlaceholderText(QString("for example %1").arg(EXAMPLE_NAME));
    connect(f, &QLineEdit::returnPressed, this, [this] { go_address(); });
    add_note(body,
             QString("A world on this computer is at localhost. One elsewhere has a name, such as %1, or a "
                     "name with its port, such as %2.")
                 .arg(EXAMPLE_NAME, EXAMPLE_PORT));
    add_lines(body);
    // An error passed in goes before a held one. The held text then stays where it is until a step
    // opens without an error of its own.
    if (error.isEmpty() && !held_refusal_.empty()) {
        show_error(qs(held_refusal_));
        held_refusal_.clear();
    } else {
        show_error(error);
    }
    Box* foot = footer_of(body);
    foot->add(K::button("Back to the Title", [this] { Q_EMIT leave(); }));
    main_btn_ = K::accent_button("Go to this World", [this] { go_address(); });
    foot->add(main_btn_);
}

void OnlineScreens::go_address() {
    QLineEdit* f = field("address");
    const std::string a = normalise(f ? ss(f->text()) : "");
    if (a.empty()) {
        show_error(QString("That does not look like a world's address. It is a name such as %1, or a name "
                           "and a port such as %2.")
                       .arg(EXAMPLE_NAME, EXAMPLE_PORT));
        return;
    }
    try_address(a);
}

void OnlineScreens::wait_step(const std::string& kind) {
    // The node may report the same state again; keeping the step avoids rebuilding a window the
    // player is looking at.
    if (step_ == "wait" && wait_kind_ == kind) return;
    const char* title = kind == "connecting" ? "Finding the World"
                        : kind == "entering" ? "Entering the World"
                                             : "The Road Is Closed";
    const QString line = kind == "connecting" ? QString("The messengers ride to the world's gate ...")
                         : kind == "entering" ? QString("Your lands are being made ready ...")
                                              : lost_line(net_);
    Box* body = make_window(title, 620);
    step_ = "wait";
    // Set after make_window, which clears it. Any kind other than "connecting" and "entering" is
    // worded as a lost connection.
    wait_kind_ = kind;
    pending_.clear();
    Box* row = K::hbox(14);
    row->add(K::custom(paint_wheel, QSize(64, 64), true));
    QLabel* said = K::wrap_label(line, 20, K::C_INK, 480);
    said->setObjectName("WaitLine");
    row->add(said, 1);
    body->add(row);
    if (kind == "connecting") {
        if (!last_tried_.empty()) body->add(K::label(qs(last_tried_), 15, K::C_INK2));
        body->add(K::small_button("Change the world's address", [this] { address_step(); }));
    }
    footer_of(body)->add(K::button("Leave", [this] { Q_EMIT leave(); }));
}

void OnlineScreens::account_step() {
    // Stands before everything about accounts: whoever has not accepted this world's present rules
    // is shown them first. The way back from the log-in and sign-up steps leads through here too,
    // so changed terms are noticed then.
    if (!rules_accepted()) {
        rules_step("accept");
        return;
    }
    step_ = "account";
    pending_.clear();
    Box* body = make_window("Enter the Online World");
    account_head(body);
    Box* row = K::hbox(16);
    auto* have = K::accent_button(
        "I have an account", [this] { login_step(); }, 300, K::C_BLUE);
    auto* fresh = K::accent_button(
        "I am new here", [this] { signup_step(); }, 300, K::C_GREEN);
    have->set_font_px(22);
    fresh->set_font_px(22);
    have->setObjectName("HaveAccount");
    fresh->setObjectName("NewHere");
    row->add(have, 1);
    row->add(fresh, 1);
    body->add(row);
    add_note(body, REMEMBERS);
    Box* links = K::hbox(10);
    links->add(K::small_button("Change the world's address", [this] { address_step(); }));
    links->add(K::small_button("Rules of This World...", [this] { rules_step("read"); }));
    body->add(links);
    add_lines(body);
    // A refusal that came while the rules were on screen is told here, after add_lines has made
    // the line for it.
    if (!held_refusal_.empty()) {
        show_error(qs(held_refusal_));
        held_refusal_.clear();
    }
    footer_of(body)->add(K::button("Back to the Title", [this] { Q_EMIT leave(); }));
}

// Brings the world's terms to a fixed form, so that accepted and present ones can be compared
// directly. An age of 16.7 becomes 16, 120 becomes 99 and -3 becomes 0; an unknown chat setting
// counts as "all".
Var OnlineScreens::rules_terms() const {
    const Var h = facts(net_);
    int age = 0;
    if (h.contains("min_age") && h["min_age"].is_number()) {
        const double a = h["min_age"].get<double>();
        // The finite test comes first, because turning a value that is not a number into an int is
        // undefined.
        age = std::isfinite(a) ? static_cast<int>(std::clamp(a, 0.0, 99.0)) : 0;
    }
    std::string chat = h.contains("chat") && h["chat"].is_string() ? h["chat"].get<std::string>() : "all";
    if (chat != "all" && chat != "allies" && chat != "off") chat = "all";
    return Var{{"min_age", age}, {"chat", chat}};
}

// Each world is filed under the hash of its address. Hexadecimal text has no '=', space or
// bracket, so it fits the record's line format whatever the address contains. The same world
// reached by two spellings of its address counts as two.
std::string OnlineScreens::rules_key() const {
    const std::string a = net_ && !net_->address.empty() ? net_->address : last_tried_;
    return QCryptographicHash::hash(QByteArray::fromStdString(a), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// True only when the stored version, age and chat setting all equal the present ones. If a world
// was accepted with age 0 and now asks for 13, the player sees the rules again. Without a
// rules_file nothing counts as accepted.
bool OnlineScreens::rules_accepted() const {
    if (rules_file.empty()) return false;
    const Var rec = load_rules(rules_file);
    const std::string k = rules_key();
    if (!rec.contains(k) || !rec[k].is_object()) return false;
    const Var& e = rec[k];
    const Var t = rules_terms();
    return e.value("v", Var()) == Var(RULES_VERSION) && e.value("min_age", Var()) == t["min_age"] &&
           e.value("chat", Var()) == t["chat"];
}

void OnlineScreens::accept_rules() {
    if (rules_file.empty()) return;
    // The record is read anew and written back with one entry added or replaced, which keeps the
    // worlds accepted earlier.
    Var rec = load_rules(rules_file);
    const Var t = rules_terms();
    rec[rules_key()] = Var{{"v", RULES_VERSION}, {"min_age", t["min_age"]}, {"chat", t["chat"]}};
    save_rules(rules_file, rec);
}

std::vector<QString> OnlineScreens::rules_words() const {
    const Var h = facts(net_);
    const QString name = QString::fromStdString(trim(hello_text(h, "world"))).left(60);
    std::vector<QString> out;
    out.push_back(
        (name.isEmpty() ? QString("This is a shared world") : QString("%1 is a shared world").arg(name)) +
        ": other people play in it, and you may not know them.");
    // rules_terms lets through three settings only, so the last branch below stands for "all" and
    // for nothing else.
    const std::string chat = rules_terms()["chat"].get<std::string>();
    const QString never =
        "never give your real name, your address, your school or a telephone number to anyone "
        "who asks for them in any other way.";
    if (chat == "allies")
        out.push_back("Nobody can type a word to anybody here. Only allies may send each other messages, and "
                      "those are ready-made ones out of the game's own book - so " +
                      never);
    else if (chat == "off")
        out.push_back(
            "Nobody can type a word to anybody here, and in this world messages between players are "
            "switched off. So " +
            never);
    else
        out.push_back(
            "Nobody can type a word to anybody here. Players talk only with ready-made messages out "
            "of the game's own book - so " +
            never);
    out.push_back(
        "Play fair and be kind. Castles are stormed and villages taken - that is the game - but it is "
        "only a game.");
    out.push_back("The keeper of this world may send away anyone who spoils it for the others.");
    // The sentence about e-mail appears only where the world can send mail, since the sign-up step
    // has no field for it elsewhere.
    out.push_back(
        mail_on() ? "The world keeps your log-in name, a scrambled form of your password and your realm - "
                    "and, if you give one, a scrambled form of your e-mail address, only so that you can "
                    "get your account back. It does not know who you are."
                  : "The world keeps your log-in name, a scrambled form of your password and your realm. "
                    "It does not know who you are.");
    return out;
}

void OnlineScreens::rules_step(const std::string& mode) {
    // A repeated call from the node leaves the open step alone. A rules step opened for another
    // reason is rebuilt, because its button would not tell the node to go on.
    if (mode == "resume" && step_ == "rules" && holds_resume_) return;
    Box* body = make_window("The Rules of This World", 820);
    step_ = "rules";
    pending_.clear();
    // Must follow make_window, which sets it to false. It decides what the accept button does:
    // with "resume" the node is waiting for the answer, with "accept" the account step comes next.
    holds_resume_ = mode == "resume";
    for (const QString& p : rules_words())
        add_note(body, p);
    const int age = rules_terms()["min_age"].get<int>();
    if (age > 0)
        body->add(
            K::label(QString("This world is for players of %1 and over.").arg(age), 19, K::C_INK, "bold"));
    add_note(body, "If you are young, ask a grown-up to read this with you.");
    Box* foot = footer_of(body);
    // Reading only: no accept button, and closing leads back to the account step.
    if (mode == "read") {
        foot->add(K::button("Close", [this] { account_step(); }));
        return;
    }
    foot->add(K::button("Go Back", [this] { Q_EMIT leave(); }));
    const QString label =
        age > 0 ? QString("I Am %1 or Over, and I Understand").arg(age) : QString("I Understand");
    main_btn_ = K::accent_button(
        label,
        [this] {
            accept_rules();
            if (holds_resume_) {
                // The wait step is shown before the node is told, so that a state change set off
                // by rules_done finds the right step on screen and is not overwritten by this one.
                wait_step("entering");
                if (net_) net_->rules_done();
            } else {
                account_step();
            }
        },
        0, K::C_GREEN);
    main_btn_->setObjectName("AcceptRules");
    foot->add(main_btn_);
}

// --- log-in, sign-up, forgotten password and code --------------------------------------------------

void OnlineScreens::login_step(const QString& name, const QString& good) {
    step_ = "login";
    pending_.clear();
    Box* body = make_window("I Have an Account");
    account_head(body);
    if (!good.isEmpty()) {
        auto* g = K::wrap_label(good, 18, K::C_GOOD, 640);
        g->setFont(K::font_px("bold", K::u(18)));
        body->add(g);
    }
    add_field(body, "name", "Log-in name", NAME_LONGEST, false, name);
    add_field(body, "pass", "Password", PASS_MAX, true);
    Box* row = K::hbox(12);
    add_toggle(row);
    if (mail_on())
        row->add(K::small_button("I Forgot My Password...", [this] {
            // The name typed so far is read when the link is pressed and carried over, so the
            // player need not write it twice.
            QLineEdit* n = field("name");
            forgot_step(n ? QString::fromStdString(trim(ss(n->text()))) : QString());
        }));
    body->add(row);
    if (!mail_on()) add_note(body, ASK_KEEPER);
    add_note(body, REMEMBERS);
    add_lines(body);
    chain({"name", "pass"}, [this] { do_login(); });
    Box* foot = footer_of(body);
    foot->add(K::button("Back", [this] { account_step(); }));
    main_btn_ = K::accent_button("Enter the World", [this] { do_login(); });
    foot->add(main_btn_);
}

void OnlineScreens::do_login() {
    // Enter in the last field calls this even while the button is locked, so a request under way
    // has to be tested for here.
    if (!pending_.empty()) return;
    const std::string name = trim(field("name") ? ss(field("name")->text()) : "");
    // The password is taken exactly as typed, unlike the name: spaces at its ends are part of it.
    const std::string pass = field("pass") ? ss(field("pass")->text()) : "";
    if (name.empty() || pass.empty()) {
        show_error("Write your log-in name and your password.");
        return;
    }
    show_error({});
    // The values are copied into the function, since the player may have to answer a question
    // first. pending_ is set inside it and not before: declining the question would otherwise
    // leave the form blocked.
    guarded([this, name, pass] {
        pending_ = "login";
        set_busy(true, "Opening the gates ...");
        if (net_) net_->login(name, pass);
    });
}

void OnlineScreens::signup_step() {
    step_ = "signup";
    pending_.clear();
    Box* body = make_window("I Am New Here");
    account_head(body);
    const Var h = facts(net_);
    // Only a plain false closes the sign-up. A world that says nothing about it, or says it in
    // another form, gets the full form.
    if (h.contains("signup_open") && h["signup_open"].is_boolean() && !h["signup_open"].get<bool>()) {
        body->add(
            K::wrap_label("This world is not taking new players just now. Ask whoever runs it, or try again "
                          "another day.",
                          18, K::C_BAD, 640));
        footer_of(body)->add(K::button("Back", [this] { account_step(); }));
        return;
    }
    add_field(body, "name", "Log-in name", NAME_LONGEST, false);
    add_note(body, "3 to 20 letters, digits or spaces. Only you will see it.");
    add_field(body, "pass", "Password", PASS_MAX, true);
    add_field(body, "pass2", "Password again", PASS_MAX, true);
    add_note(body, "8 or more letters and digits, and not easy to guess - not your name, not \"password\".");
    Box* row = K::hbox(12);
    add_toggle(row);
    body->add(row);
    const bool mail = mail_on();
    if (mail) {
        add_field(body, "email", "E-mail (optional)", EMAIL_MAX, false);
        add_note(body, EMAIL_NOTE);
    }
    add_note(body, QString(mail ? HONEST_MAIL : HONEST) + " " + REMEMBERS);
    add_lines(body);
    // The Enter chain has to match the fields shown; with the e-mail field present, sending moves
    // from the second password to it.
    if (mail)
        chain({"name", "pass", "pass2", "email"}, [this] { do_signup(); });
    else
        chain({"name", "pass", "pass2"}, [this] { do_signup(); });
    Box* foot = footer_of(body);
    foot->add(K::button("Back", [this] { account_step(); }));
    main_btn_ = K::accent_button(
        "Make My Account", [this] { do_signup(); }, 0, K::C_GREEN);
    foot->add(main_btn_);
}

void OnlineScreens::do_signup() {
    if (!pending_.empty()) return;
    const std::string name = trim(field("name") ? ss(field("name")->text()) : "");
    const std::string pass = field("pass") ? ss(field("pass")->text()) : "";
    const std::string pass2 = field("pass2") ? ss(field("pass2")->text()) : "";
    const std::string email = trim(field("email") ? ss(field("email")->text()) : "");
    // The first problem found is the one shown: each later check runs only while why is still
    // empty. The order follows the fields from top to bottom.
    std::string why = name_problem(name);
    // Measured in QString units, not UTF-8 bytes, so a password of four accented letters is not
    // taken for one of eight.
    if (why.empty() && QString::fromStdString(pass).size() < PASS_MIN)
        why = "The password must have 8 letters or more.";
    if (why.empty() && pass != pass2) why = "The two passwords are not the same. Write the same one twice.";
    if (why.empty() && !email.empty()) why = email_problem(email);
    if (!why.empty()) {
        show_error(qs(why));
        return;
    }
    show_error({});
    guarded([this, name, pass, email] {
        pending_ = "signup";
        set_busy(true, "Writing your name in the book ...");
        if (net_) net_->signup(name, pass, email);
    });
}

void OnlineScreens::forgot_step(const QString& name) {
    step_ = "forgot";
    pending_.clear();
    Box* body = make_window("I Forgot My Password");
    account_head(body);
    add_note(body,
             "Write your log-in name and the e-mail address you gave when you made your account. If they "
             "belong together, the world sends a short code to that address.");
    // A name brought from the log-in step wins over the one remembered from an earlier request.
    // The way back from the code step passes none and so finds both fields filled as before.
    add_field(body, "name", "Log-in name", NAME_LONGEST, false, name.isEmpty() ? qs(reset_name_) : name);
    add_field(body, "email", "E-mail", EMAIL_MAX, false, qs(reset_email_));
    add_note(body, "No e-mail address given, or forgotten it too? Ask the keeper of this world.");
    add_lines(body);
    chain({"name", "email"}, [this] { do_reset_ask(); });
    Box* foot = footer_of(body);
    foot->add(K::button("Back", [this] {
        QLineEdit* n = field("name");
        login_step(n ? n->text().trimmed() : QString());
    }));
    main_btn_ = K::accent_button("Send Me a Code", [this] { do_reset_ask(); });
    foot->add(main_btn_);
}

void OnlineScreens::do_reset_ask() {
    if (!pending_.empty()) return;
    const std::string name = trim(field("name") ? ss(field("name")->text()) : "");
    const std::string email = trim(field("email") ? ss(field("email")->text()) : "");
    if (name.empty() || email.empty()) {
        show_error("Write your log-in name and your e-mail address.");
        return;
    }
    if (const std::string why = email_problem(email); !why.empty()) {
        show_error(qs(why));
        return;
    }
    // Kept beyond this step: the code step has no field for the name, and do_reset_do sends this
    // one along with the code.
    reset_name_ = name;
    reset_email_ = email;
    show_error({});
    // Set before the call, so that an answer given during it is not followed by a request marked
    // as still open.
    pending_ = "reset_ask";
    set_busy(true, "Sending ...");
    if (net_) net_->reset_ask(name, email);
}

void OnlineScreens::code_step() {
    step_ = "code";
    pending_.clear();
    Box* body = make_window("A Code by E-mail");
    add_note(body, CODE_SENT);
    // Four characters more than the code itself leave room for spaces typed or pasted with it,
    // which code_problem drops.
    add_field(body, "code", "The code", CODE_LEN + 4, false);
    add_field(body, "pass", "New password", PASS_MAX, true);
    add_field(body, "pass2", "New password again", PASS_MAX, true);
    Box* row = K::hbox(12);
    add_toggle(row);
    body->add(row);
    add_note(body, "8 or more letters and digits, and not easy to guess. The code works for 15 minutes.");
    add_lines(body);
    chain({"code", "pass", "pass2"}, [this] { do_reset_do(); });
    Box* foot = footer_of(body);
    foot->add(K::button("Back", [this] { forgot_step(); }));
    main_btn_ = K::accent_button(
        "Set My New Password", [this] { do_reset_do(); }, 0, K::C_GREEN);
    foot->add(main_btn_);
}

void OnlineScreens::do_reset_do() {
    if (!pending_.empty()) return;
    std::string code;
    // code is filled even when it is wrong; it is used only past the check of why below.
    std::string why = code_problem(field("code") ? ss(field("code")->text()) : "", &code);
    const std::string pass = field("pass") ? ss(field("pass")->text()) : "";
    const std::string pass2 = field("pass2") ? ss(field("pass2")->text()) : "";
    if (why.empty() && QString::fromStdString(pass).size() < PASS_MIN)
        why = "The password must have 8 letters or more.";
    if (why.empty() && pass != pass2) why = "The two passwords are not the same. Write the same one twice.";
    if (!why.empty()) {
        show_error(qs(why));
        return;
    }
    show_error({});
    guarded([this, code, pass] {
        pending_ = "reset_do";
        set_busy(true, "Writing your new password in the book ...");
        if (net_) net_->reset_do(reset_name_, code, pass);
    });
}

// An answer counts only on the step that asked for it. If the player has gone elsewhere meanwhile,
// it is dropped and the step on screen stays as it is.
void OnlineScreens::on_reset(const std::string& which, bool ok, const std::string&, const std::string& msg) {
    const QString said = qs(msg.empty() ? std::string(SAID_NO) : msg);
    if (which == "ask" && step_ == "forgot") {
        pending_.clear();
        set_busy(false);
        if (ok)
            code_step();
        else
            show_error(said);
    } else if (which == "do" && step_ == "code") {
        pending_.clear();
        set_busy(false);
        if (ok) {
            // The name is copied before it is cleared, since it fills the log-in form. Clearing
            // both values keeps them out of a later reset.
            const QString n = qs(reset_name_);
            reset_name_.clear();
            reset_email_.clear();
            login_step(n, PASS_CHANGED);
        } else {
            show_error(said);
        }
    }
}

// --- the lord ------------------------------------------------------------------------------------

QString OnlineScreens::lord_summary() const {
    QString where = "anywhere there is room";
    if (!lord_.region.empty()) {
        // The region's identifier stands in for its name when there is no game or the map does not
        // know it.
        QString n = qs(lord_.region);
        if (Game* g = K::game())
            if (auto it = g->MAP.find(lord_.region); it != g->MAP.end()) n = qs(it->second.name);
        where = "in " + n;
    }
    return QString("%1 %2 of House %3  -  %4")
        .arg(lord_.female ? "Lady" : "Lord", qs(lord_.name), qs(lord_.house), where);
}

// Brings every button and the summary in line with lord_. It goes through all of them, so callers
// need not know which was marked before.
void OnlineScreens::mark_lists() {
    mark(lord_btn_, !lord_.female);
    mark(lady_btn_, lord_.female);
    for (auto& [k, b] : name_btns_)
        mark(b, k == lord_.name);
    for (auto& [k, b] : house_btns_)
        mark(b, k == lord_.house);
    for (auto& [k, b] : region_btns_)
        mark(b, k == lord_.region);
    if (summary_) summary_->setText(lord_summary());
}

void OnlineScreens::choose_sex(bool female) {
    // The two name lists differ, so a change draws a new name from the right one and refills the
    // grid. Choosing the same one again keeps the name and only renews the marks.
    if (female != lord_.female) {
        lord_.female = female;
        lord_.name = female ? pick(Defs::ONLINE_NAMES_F) : pick(Defs::ONLINE_NAMES_M);
        if (names_grid_) {
            K::clear(names_grid_);
            name_btns_.clear();
            Box* row = nullptr;
            int i = 0;
            const auto add = [&](std::string_view n) {
                // Two names to a row: an even count opens a new row and an odd one fills it. An
                // odd number of names leaves the last one alone in its row.
                if (i++ % 2 == 0) {
                    row = K::hbox(6);
                    names_grid_->add(row);
                }
                const std::string name(n);
                KButton* b = K::small_button(
                    qs(n), [this, name] { choose_name(name); }, 130);
                name_btns_[name] = b;
                row->add(b, 1);
            };
            if (female)
                for (auto n : Defs::ONLINE_NAMES_F)
                    add(n);
            else
                for (auto n : Defs::ONLINE_NAMES_M)
                    add(n);
        }
        scroll_to(name_btns_[lord_.name]);
    }
    mark_lists();
}

void OnlineScreens::choose_name(const std::string& n) {
    lord_.name = n;
    mark_lists();
    scroll_to(name_btns_[n]);
}

void OnlineScreens::choose_house(const std::string& h) {
    lord_.house = h;
    mark_lists();
    scroll_to(house_btns_[h]);
}

void OnlineScreens::choose_region(const std::string& r) {
    lord_.region = r;
    mark_lists();
    scroll_to(region_btns_[r]);
}

void OnlineScreens::set_arm(int i, const std::string& v) {
    // An index outside the arms is ignored. The parts are 0 field, 1 pattern, 2 second colour, 3
    // emblem and 4 emblem colour, the numbers build_arms hands out.
    if (i < 0 || i >= static_cast<int>(lord_.arms.size())) return;
    lord_.arms[static_cast<std::size_t>(i)] = v;
    if (arms_col_) build_arms(arms_col_);
}

// Builds the whole column from lord_.arms, shield and controls alike. Every change runs through
// here again, so the controls keep no state of their own. lord_.arms must have its five parts by
// now.
void OnlineScreens::build_arms(Box* col) {
    K::clear(col);
    col->add(K::label("Your Coat of Arms", 20, K::C_INK, "head"));
    Box* srow = K::hbox(0);
    srow->add(K::spacer(0, 0, true));
    srow->add(K::shield(lord_.arms, QSize(120, 140)));
    srow->add(K::spacer(0, 0, true));
    col->add(srow);
    KButton* rnd = K::small_button("Surprise me", [this] {
        lord_.arms = opts_arms_random();
        if (arms_col_) build_arms(arms_col_);
    });
    rnd->setObjectName("SurpriseArms");
    col->add(rnd);
    const auto swatches = [this, col](const QString& label, int part) {
        col->add(K::label(label, 16, K::C_INK, "bold"));
        // The colours run on to a second row when the column is narrower than all of them.
        auto* r = new QWidget;
        auto* flow = new FlowLayout(r, 0, K::u(3), K::u(3));
        for (auto c : Defs::ARMS_COLOURS) {
            auto* s = new ColourSwatch(QColor(qs(c)), 26);
            const std::string colour(c);
            connect(s, &QAbstractButton::clicked, this, [this, part, colour] {
                K::play("click");
                set_arm(part, colour);
            });
            flow->addWidget(s);
        }
        col->add(r);
    };
    const auto list = [this, col](const QString& label, int part, const auto& entries) {
        col->add(K::label(label, 16, K::C_INK, "bold"));
        auto* box = new QComboBox;
        box->setFont(K::font_px("body", 18));
        int at = 0, i = 0;
        for (auto e : entries) {
            // The label is for reading; the identifier goes along as the item's data and is what
            // set_arm receives.
            box->addItem(entry_label(e), qs(e));
            // An emblem or pattern that is not in the list leaves the first entry showing.
            if (std::string(e) == lord_.arms[static_cast<std::size_t>(part)]) at = i;
            ++i;
        }
        box->setCurrentIndex(at);
        connect(box, &QComboBox::activated, this, [this, box, part](int k) {
            const std::string v = ss(box->itemData(k).toString());
            // set_arm clears the column in which this very box stands. Waiting for the event loop
            // lets the box finish its own signal before that happens.
            QTimer::singleShot(0, this, [this, part, v] { set_arm(part, v); });
        });
        col->add(box);
    };
    swatches("Field", 0);
    list("Pattern", 1, Defs::ARMS_DIVISIONS);
    swatches("Second colour", 2);
    list("Emblem", 3, Defs::ARMS_CHARGES);
    swatches("Emblem colour", 4);
}

void OnlineScreens::lord_step() {
    Box* body = make_window("Choose Your Lord", 1500);
    step_ = "lord";
    pending_.clear();
    // An empty name means no lord was put together yet. On a later visit, such as after a refusal,
    // the earlier choices stay.
    if (lord_.name.empty()) {
        lord_.arms = opts_arms_random();
        lord_.name = pick(Defs::ONLINE_NAMES_M);
        lord_.house = pick(Defs::ONLINE_HOUSES);
        lord_.female = false;
    }
    // Emptied before the lists are built: choose_sex below already runs mark_lists, which walks
    // through all three.
    name_btns_.clear();
    house_btns_.clear();
    region_btns_.clear();
    add_note(body,
             "Pick a name, a house, a coat of arms and a shire. This is how the other players will know you "
             "- all of it chosen from the lists.");
    Box* cols = K::hbox(18);
    body->add(cols);
    const int list_h = 560;
    // Names.
    Box* c1 = K::vbox(6);
    c1->add(K::label("Your Name", 20, K::C_INK, "head"));
    Box* sex = K::hbox(6);
    lord_btn_ = K::small_button(
        "Lord", [this] { choose_sex(false); }, 130);
    lady_btn_ = K::small_button(
        "Lady", [this] { choose_sex(true); }, 130);
    sex->add(lord_btn_, 1);
    sex->add(lady_btn_, 1);
    c1->add(sex);
    names_grid_ = K::vbox(4);
    {
        // choose_sex fills the grid only on a change, so one is staged. With f false the lord is
        // made female, choose_sex(false) then sees a difference, builds the names and draws one at
        // random, and keep puts the earlier name back. Without the flip the grid would stay empty.
        const bool f = lord_.female;
        lord_.female = !f; // rebuilt by choose_sex with the name kept
        const std::string keep = lord_.name;
        choose_sex(f);
        lord_.name = keep;
    }
    c1->add(K::scroll(names_grid_, list_h), 1);
    c1->add(K::small_button("Surprise me", [this] {
        choose_name(lord_.female ? pick(Defs::ONLINE_NAMES_F) : pick(Defs::ONLINE_NAMES_M));
    }));
    cols->add(c1, 3);
    // Houses.
    Box* c2 = K::vbox(6);
    c2->add(K::label("Your House", 20, K::C_INK, "head"));
    Box* houses = K::vbox(4);
    for (auto h : Defs::ONLINE_HOUSES) {
        const std::string house(h);
        KButton* b = K::small_button("House " + qs(h), [this, house] { choose_house(house); });
        house_btns_[house] = b;
        houses->add(b);
    }
    c2->add(K::scroll(houses, list_h), 1);
    c2->add(K::small_button("Surprise me", [this] { choose_house(pick(Defs::ONLINE_HOUSES)); }));
    cols->add(c2, 2);
    // Arms.
    arms_col_ = K::vbox(5);
    build_arms(arms_col_);
    cols->add(arms_col_, 3);
    // Where.
    Box* c4 = K::vbox(6);
    c4->add(K::label("Where?", 20, K::C_INK, "head"));
    Box* where = K::vbox(4);
    KButton* any = K::small_button("Anywhere there is room", [this] { choose_region(""); });
    // The empty identifier stands for no wish as to place, the same value lord_.region has before
    // a choice.
    region_btns_[""] = any;
    where->add(any);
    if (Game* g = K::game()) {
        // The shires come from the packaged map, read here when no world has read it yet.
        if (g->MAP.empty() && !g->setup().data_dir.empty())
            g->_load_map(g->setup().data_dir / "data" / "regions.json");
        for (const char* code : {"ENG", "WLS", "SCT", "IRE", "MAN", "CHI"}) {
            // Holds pointers into the map, which is not changed while the lists are built. Sorting
            // them by name leaves the map itself in its own order.
            std::vector<const Region*> rs;
            for (const auto& [id, r] : g->MAP)
                if (r.country == code) rs.push_back(&r);
            // A country without shires in this map gets no heading.
            if (rs.empty()) continue;
            std::sort(rs.begin(), rs.end(),
                      [](const Region* a, const Region* b) { return a->name < b->name; });
            where->add(K::label(qs(Defs::country_name(code)), 18, K::C_RED, "head"));
            for (const Region* r : rs) {
                const std::string id = r->id;
                KButton* b = K::small_button(qs(r->name), [this, id] { choose_region(id); });
                region_btns_[id] = b;
                where->add(b);
            }
        }
    }
    c4->add(K::scroll(where, list_h), 1);
    add_note(c4, "A free village becomes your castle - in that shire if it has one.");
    cols->add(c4, 2);
    summary_ = K::label("", 20, K::C_INK, "bold");
    summary_->setObjectName("LordSummary");
    body->add(summary_);
    add_lines(body);
    // Needed although choose_sex marked the lists already: that was with the random name, before
    // the houses, shires and summary were there.
    mark_lists();
    // The chosen name, house and shire are shown where the lists open, not somewhere below.
    const std::pair<std::map<std::string, QPointer<KButton>>*, const std::string*> chosen[] = {
        {&name_btns_, &lord_.name}, {&house_btns_, &lord_.house}, {&region_btns_, &lord_.region}};
    for (const auto& [btns, v] : chosen)
        if (const auto it = btns->find(*v); it != btns->end()) scroll_to(it->second);
    Box* foot = footer_of(body);
    foot->add(K::button("Back to the Title", [this] { Q_EMIT leave(); }));
    main_btn_ = K::accent_button(
        "Begin!", [this] { lord_go(); }, 220);
    main_btn_->set_font_px(24);
    main_btn_->setObjectName("Begin");
    foot->add(main_btn_);
}

void OnlineScreens::lord_go() {
    // Checks nothing but a request under way, because every value comes from the lists. A refusal
    // returns through on_refused, and success shows as a new state of the node.
    if (!pending_.empty()) return;
    show_error({});
    pending_ = "lord";
    set_busy(true, "The heralds are writing your name in the roll ...");
    Var arms = Var::array();
    for (const auto& a : lord_.arms)
        arms.push_back(a);
    if (net_) net_->make_lord(lord_.name, lord_.house, lord_.female, arms, lord_.region);
}

// --- the account window ---------------------------------------------------------------------------

namespace {

// Shared by a window's button functions, which run long after the function that built the window
// has returned. The guarded pointers turn null when the window goes, so a late answer can test
// them.
struct AccountParts {
    Window win;
    QPointer<QLabel> msg;
    QPointer<KButton> go;
    std::vector<QPointer<QLineEdit>> passes;
};

Window modal(GameScreen* gs, const QString& title, int width) {
    QPointer<GameScreen> g(gs);
    // The close function is needed to make the window and must know the window it closes. It gets
    // a shared slot that is filled as soon as the window exists; until then it does nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    Window w = K::window(title, width, [g, holder] {
        if (g && *holder) g->close_modal(*holder);
    });
    *holder = w.root;
    gs->open_modal(w.root, true);
    return w;
}

void close_win(GameScreen* gs, QWidget* root) {
    if (gs && root) gs->close_modal(root);
}

// Enters the field in parts.passes, through which show_toggle changes its display and the password
// window empties it.
QLineEdit* pass_field(Box* body, const QString& label, AccountParts& parts) {
    body->add(K::label(label, 18, K::C_INK, "bold"));
    auto* f = new QLineEdit;
    f->setMaxLength(OnlineScreens::PASS_MAX);
    f->setEchoMode(QLineEdit::Password);
    f->setContextMenuPolicy(Qt::NoContextMenu);
    f->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    f->setMinimumHeight(K::u(38));
    body->add(f);
    parts.passes.push_back(f);
    return f;
}

void show_toggle(Box* body, const std::shared_ptr<AccountParts>& parts) {
    auto* c = new QCheckBox("Show the password");
    c->setFocusPolicy(Qt::NoFocus);
    // The box holds the parts weakly, so it does not keep them alive by itself.
    std::weak_ptr<AccountParts> wp = parts;
    QObject::connect(c, &QCheckBox::toggled, c, [wp](bool on) {
        if (auto p = wp.lock())
            for (auto& f : p->passes)
                if (f) f->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    body->add(c);
}

QLabel* message_line(Box* body) {
    auto* l = K::wrap_label("", 18, K::C_BAD, 520);
    l->setObjectName("AccountMessage");
    l->hide();
    body->add(l);
    return l;
}

// One line serves for errors, progress and good news alike; the colour tells them apart. Empty
// text hides it.
void say(QLabel* l, const QString& text, QColor col) {
    if (!l) return;
    l->setText(text);
    l->setStyleSheet(QString("color: %1;").arg(col.name()));
    l->setVisible(!text.isEmpty());
}

// Runs act once with the first account answer of this kind while the window lives.
void wait_answer(Online* net, QWidget* window, const std::string& kind,
                 std::function<void(bool, std::string)> act) {
    if (!net || !window) return;
    // Two signals can bring the answer, and more may follow while the window is open. The shared
    // flag lets act run for the first one only.
    auto done = std::make_shared<bool>(false);
    // The handles exist only after both connections are made, yet the clean-up needs them later;
    // the shared pair carries them there.
    auto hs = std::make_shared<std::pair<std::uint64_t, std::uint64_t>>(0, 0);
    QPointer<QWidget> win(window);
    auto fire = [done, win, act](bool ok, const std::string& m) {
        if (*done || !win) return;
        *done = true;
        act(ok, m);
    };
    hs->first = net->account_changed.connect([fire](bool ok, const std::string& m) { fire(ok, m); });
    hs->second =
        net->refused.connect([fire, kind](const std::string& what, const std::string&, const std::string& m) {
            // Refusals of other requests pass on the same signal and are left alone by the
            // comparison.
            if (what == kind) fire(false, m);
        });
    Game* g = K::game();
    QObject::connect(window, &QObject::destroyed, [hs, g, net] {
        // The node may be gone with the world; it is reached only while the world still names it.
        if (g && g->net == net) {
            net->account_changed.disconnect(hs->first);
            net->refused.disconnect(hs->second);
        }
    });
}

// Null when there is no game or its net is not an online node, so callers test the result. The
// argument is not used: the node is found through the game.
Online* node_of(GameScreen*) {
    Game* g = K::game();
    return g ? dynamic_cast<Online*>(g->net) : nullptr;
}

// The account window's requests carry a password too: over a road that keeps nothing secret they
// go only once the player agrees, as the log-in's do.
void guarded(GameScreen* gs, const std::function<void()>& send) {
    Online* n = node_of(gs);
    const std::string addr = n ? n->address : "";
    if (!gs || OnlineScreens::secure_address(addr) || OnlineScreens::insecure_ok == addr) {
        send();
        return;
    }
    Window w = modal(gs, "Not a Safe Road", 620);
    w.root->setObjectName("UnsafeRoad");
    w.body->add(K::wrap_label(qs(OnlineScreens::unsafe_road(addr)), 18, K::C_INK, 560));
    QPointer<GameScreen> g(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("Do Not Send", [g, root] { close_win(g, root); }));
    w.footer->add(K::accent_button("Send It Anyway", [g, root, addr, send] {
        close_win(g, root);
        // Shared with the steps: an agreement given at log-in holds here for the same address, and
        // the other way round.
        OnlineScreens::insecure_ok = addr;
        send();
    }));
}

void leave_world(GameScreen* gs) {
    QWidget* p = gs ? gs->parentWidget() : nullptr;
    // The parent is asked by the method's name, so its class need not be known here. When it has
    // no such method the call returns false and the node is left directly.
    if (p && QMetaObject::invokeMethod(p, "leave_online")) return;
    if (Online* n = node_of(gs)) n->leave();
}

void logout_window(GameScreen* gs) {
    Window w = modal(gs, "Log Out?", 560);
    w.body->add(
        K::wrap_label("You will go back to the gate of the world. Next time you will need your log-in name "
                      "and password. Your lord and his lands stay as they are.",
                      18, K::C_INK, 500));
    QPointer<GameScreen> g(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("No", [g, root] { close_win(g, root); }));
    w.footer->add(K::accent_button("Yes, Log Out", [g] {
        if (!g) return;
        // The windows are closed before the node is told, so that none stays open over a screen
        // the log-out may replace.
        g->close_all_modals();
        if (Online* n = node_of(g)) n->logout();
    }));
}

void password_window(GameScreen* gs) {
    auto parts = std::make_shared<AccountParts>();
    Window w = modal(gs, "Change Password", 580);
    w.root->setObjectName("PasswordWindow");
    QLineEdit* now = pass_field(w.body, "Password now", *parts);
    QLineEdit* n1 = pass_field(w.body, "New password", *parts);
    QLineEdit* n2 = pass_field(w.body, "New password again", *parts);
    show_toggle(w.body, parts);
    w.body->add(K::wrap_label("8 or more letters and digits, and not easy to guess.", 17, K::C_INK2, 520));
    parts->msg = message_line(w.body);
    QPointer<GameScreen> g(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("Close", [g, root] { close_win(g, root); }));
    QPointer<QLineEdit> pn(now), p1(n1), p2(n2);
    parts->go = K::accent_button("Change It", [g, root, parts, pn, p1, p2] {
        if (!pn || !p1 || !p2) return;
        const std::string old = ss(pn->text()), a = ss(p1->text()), b = ss(p2->text());
        if (old.empty()) return say(parts->msg, "Write the password you have now.", K::C_BAD);
        // The order of the checks is that of the fields, and each one returns, so one message is
        // shown at a time and nothing is sent.
        if (p1->text().size() < OnlineScreens::PASS_MIN)
            return say(parts->msg, "The new password must have 8 letters or more.", K::C_BAD);
        if (a != b) return say(parts->msg, "The two new passwords are not the same.", K::C_BAD);
        Online* n = node_of(g);
        if (!n) return;
        guarded(g, [g, root, parts, old, a] {
            // Looked up afresh: the question about the road may have stood open for a while, and
            // node or window may be gone by now.
            Online* n = node_of(g);
            if (!n || !parts->go) return;
            // Locked only when sending truly begins. Locking it before guarded would leave it
            // locked after "Do Not Send".
            parts->go->setEnabled(false);
            say(parts->msg, "Sending ...", K::C_GOOD);
            // Listens before the request goes out, so that an answer coming during the call is not
            // missed.
            wait_answer(n, root, "password", [parts](bool ok, const std::string& m) {
                if (parts->go) parts->go->setEnabled(true);
                // After a success the passwords leave the fields. After a refusal they stay, so
                // that the player can mend one and try again.
                if (ok)
                    for (auto& f : parts->passes)
                        if (f) f->clear();
                const QString text =
                    !m.empty() ? qs(m)
                               : QString(ok ? "Your password has been changed." : OnlineScreens::SAID_NO);
                say(parts->msg, text, ok ? K::C_GOOD : K::C_BAD);
            });
            n->change_password(old, a);
        });
    });
    w.footer->add(parts->go);
}

void email_window(GameScreen* gs) {
    auto parts = std::make_shared<AccountParts>();
    Window w = modal(gs, "My E-mail", 600);
    w.root->setObjectName("EmailWindow");
    w.body->add(
        K::wrap_label("If you give an e-mail address, you can get your account back by yourself when you "
                      "forget your password: the world sends a short code to it.",
                      17, K::C_INK2, 540));
    w.body->add(K::wrap_label(OnlineScreens::EMAIL_NOTE, 17, K::C_INK2, 540));
    w.body->add(K::label("E-mail", 18, K::C_INK, "bold"));
    auto* mail = new QLineEdit;
    mail->setMaxLength(OnlineScreens::EMAIL_MAX);
    mail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    mail->setMinimumHeight(K::u(38));
    w.body->add(mail);
    w.body->add(K::wrap_label("Leave it empty to take your e-mail address away.", 17, K::C_INK2, 540));
    QLineEdit* pass = pass_field(w.body, "Password now", *parts);
    show_toggle(w.body, parts);
    parts->msg = message_line(w.body);
    QPointer<GameScreen> g(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("Close", [g, root] { close_win(g, root); }));
    QPointer<QLineEdit> pm(mail), pp(pass);
    parts->go = K::accent_button("Save", [g, root, parts, pm, pp] {
        if (!pm || !pp) return;
        const std::string addr = trim(ss(pm->text())), pw = ss(pp->text());
        // An empty address skips the check on purpose: it is the request to take the stored one
        // away.
        if (!addr.empty() && !OnlineScreens::email_problem(addr).empty())
            return say(parts->msg, OnlineScreens::BAD_EMAIL, K::C_BAD);
        if (pw.empty()) return say(parts->msg, "Write the password you have now.", K::C_BAD);
        Online* n = node_of(g);
        if (!n) return;
        guarded(g, [g, root, parts, pp, pw, addr] {
            Online* n = node_of(g);
            if (!n || !parts->go) return;
            parts->go->setEnabled(false);
            say(parts->msg, "Sending ...", K::C_GOOD);
            wait_answer(n, root, "email", [parts, pp](bool ok, const std::string& m) {
                if (parts->go) parts->go->setEnabled(true);
                // Only the password is emptied; the address stays in view as what was saved.
                if (ok && pp) pp->clear();
                say(parts->msg, !m.empty() ? qs(m) : QString(ok ? "Saved." : OnlineScreens::SAID_NO),
                    ok ? K::C_GOOD : K::C_BAD);
            });
            n->set_email(pw, addr);
        });
    });
    w.footer->add(parts->go);
}

void removal_window(GameScreen* gs) {
    auto parts = std::make_shared<AccountParts>();
    Window w = modal(gs, "Remove This Account?", 600);
    w.root->setObjectName("RemoveWindow");
    w.body->add(
        K::wrap_label("This removes your account from the world for ever. Your lord, his castle, his lands, "
                      "his soldiers and everything he has will be gone, and cannot be brought back - not "
                      "even by whoever runs the world.",
                      18, K::C_BAD, 540));
    w.body->add(K::wrap_label("To remove it, write the password of this account.", 17, K::C_INK2, 540));
    QLineEdit* pass = pass_field(w.body, "Password", *parts);
    show_toggle(w.body, parts);
    parts->msg = message_line(w.body);
    QPointer<GameScreen> g(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("Keep My Account", [g, root] { close_win(g, root); }));
    QPointer<QLineEdit> pp(pass);
    // Three steps lie before the removal: the password, a second question and, on a road that is
    // not secure, the warning of guarded. Nothing is sent until all are passed.
    parts->go = K::accent_button("Remove It", [g, root, parts, pp] {
        if (!pp || !g) return;
        const std::string pw = ss(pp->text());
        if (pw.empty()) return say(parts->msg, "Write the password first.", K::C_BAD);
        say(parts->msg, "", K::C_BAD);
        Window c = modal(g, "Are You Sure?", 520);
        c.body->add(K::wrap_label("Your lord and all he has will be gone for ever. Are you sure?", 18,
                                  K::C_BAD, 460));
        QPointer<QWidget> croot(c.root);
        c.footer->add(K::button("No, Keep It", [g, croot] { close_win(g, croot); }));
        c.footer->add(K::accent_button("Yes, Remove It for Ever", [g, croot, root, parts, pw] {
            // The second question is closed first, so that the warning of guarded, if it comes,
            // does not open on top of it.
            close_win(g, croot);
            guarded(g, [g, root, parts, pw] {
                Online* n = node_of(g);
                if (!n) return;
                say(parts->msg, "Sending ...", K::C_INK2);
                wait_answer(n, root, "delete", [parts](bool ok, const std::string& m) {
                    if (ok) {
                        // Kept outside the window because the window may not last: account_head
                        // shows the text on the next account step it builds and then clears it.
                        OnlineScreens::farewell = "Your account has been removed, and your lord with it. "
                                                  "Thank you for playing in this world.";
                        say(parts->msg, qs(OnlineScreens::farewell), K::C_GOOD);
                    } else {
                        say(parts->msg, !m.empty() ? qs(m) : QString(OnlineScreens::SAID_NO), K::C_BAD);
                    }
                });
                n->delete_account(pw);
            });
        }));
    });
    w.footer->add(parts->go);
}

} // namespace

// Opens over the game screen and only reads the node for its rows. Each button looks the node up
// again when pressed, so the window may stay open while the connection changes.
void OnlineScreens::account_window(GameScreen* gs) {
    if (!gs) return;
    Online* n = node_of(gs);
    Window w = modal(gs, "Your Account", 560);
    w.root->setObjectName("AccountWindow");
    const Var h = facts(n);
    const auto row = [&w](const QString& k, const std::string& v) {
        Box* r = K::hbox(10);
        QLabel* l = K::label(k, 18, K::C_INK, "bold");
        l->setFixedWidth(K::u(150));
        r->add(l);
        // A question mark fills the gap when the node or the fact is missing, so each row keeps
        // its shape.
        r->add(K::label(v.empty() ? QString("?") : qs(v), 18, K::C_INK), 1);
        w.body->add(r);
    };
    row("World", trim(hello_text(h, "world")));
    row("Address", n ? n->address : "");
    row("Log-in name", n ? n->account_name : "");
    w.body->add(
        K::wrap_label("Your log-in name is never shown to other players; they know you by your lord's name.",
                      17, K::C_INK2, 500));
    w.body->add(K::rule());
    QPointer<GameScreen> g(gs);
    QPointer<QWidget> root(w.root);
    w.body->add(K::button("Log Out", [g] { logout_window(g); }));
    w.body->add(K::button("Change Password", [g] { password_window(g); }));
    // Offered only where the world can send mail, as on the sign-up step.
    if (n && n->mail_on()) w.body->add(K::button("My E-mail...", [g] { email_window(g); }));
    w.body->add(K::accent_button("Remove This Account for Ever", [g] { removal_window(g); }));
    w.body->add(K::button("Leave the World", [g, root] {
        // The window is closed while the game screen is still there; leave_world may bring another
        // screen in its place.
        close_win(g, root);
        leave_world(g);
    }));
    w.body->add(K::wrap_label(
        "Leave the World takes you back to the title; your account and your lands stay. Log Out "
        "also makes the game forget your log-in on this device.",
        17, K::C_INK2, 500));
    w.footer->add(K::button("Close", [g, root] { close_win(g, root); }));
}

} // namespace zz
