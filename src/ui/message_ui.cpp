/*
 * Lets players write to each other in ready-made sentences from a phrase book, whose blanks are
 * filled by picking. The messages tab lists what was sent and received; from there an answer goes
 * straight out through quick, or opens the composer when blanks remain. The composer keeps its
 * state in one Opts, and its handlers change that state and then redraw the parts that depend on
 * it. Throughout, args holds one entry for each blank of the sentence pid, in the same order, with
 * null for a blank not yet filled. Sending ends in Game::send_message, which answers with a reason
 * for refusal or an empty string.
 */
#include "ui/message_ui.h"

#include <algorithm>
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>

#include "core/game.h"
#include "core/text_fmt.h"
#include "sim/phrase_book.h"
#include "ui/dialogs.h"
#include "ui/dlg_util.h"
#include "ui/flow_layout.h"
#include "ui/game_screen.h"
#include "ui/map_view.h"
#include "ui/shield_rect.h"
#include "ui/widgets.h"

namespace zz {

using dlg::qs;

namespace {

// "who" stands for either a player or a lord and matches both ways round. A "player" and a "lord"
// do not match each other.
bool types_match(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const auto person = [](const std::string& t) { return t == "player" || t == "lord"; };
    return (a == "who" && person(b)) || (b == "who" && person(a));
}

// Works on the first byte and changes plain a to z alone, so a name starting with a multi-byte
// UTF-8 letter is left whole.
std::string first_cap(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
    return s;
}

// The field is made without a parent; the box it is added to takes it over. The length limit is
// set after the text, so a longer starting text is cut to FIND_MAX.
QLineEdit* find_field(const QString& placeholder, const QString& text) {
    auto* f = new QLineEdit(text);
    f->setObjectName("Find");
    f->setMaxLength(MessageUI::FIND_MAX);
    f->setPlaceholderText(placeholder);
    f->setContextMenuPolicy(Qt::NoContextMenu);
    f->setMinimumWidth(K::u(560));
    return f;
}

} // namespace

// An empty answer means the message may go; anything else is the reason, ready to be shown to the
// player. The same convention holds for block_all and for Game::send_message.
std::string MessageUI::block(const Game& g, const std::string& to) {
    if (!g.multi) return OFFLINE;
    return g.message_check(to);
}

// Covers the reasons that hold whoever the message is for, so it can be asked before a recipient
// is chosen. The switch for the whole world is reported ahead of the player's own silencing.
std::string MessageUI::block_all(const Game& g) {
    if (!g.multi) return OFFLINE;
    if (g.world.chat == "off") return "The keeper of this world has switched messages off.";
    if (g.P().silenced) return "The keeper of this world has stopped your messages for now.";
    return "";
}

std::string MessageUI::to_name(const Game& g, const std::string& to) {
    if (to.empty()) return "Choose who...";
    if (to == "allies") return "All my allies";
    return WorldUI::who(g, to);
}

std::string MessageUI::head(const Game& g, const PlayerMsg& m) {
    // A message to the allies is known by its recipient or by its channel "a"; either is enough.
    if (m.dir == "out")
        return m.who == "allies" || m.ch == "a" ? "You wrote to all your allies"
                                                : fmt("You wrote to %s", WorldUI::who(g, m.who));
    return fmt(m.ch == "a" ? "%s writes to the alliance" : "%s writes to you", WorldUI::who(g, m.who));
}

// Takes the id at the end of the box, so it is the newest one as long as messages are appended in
// order. An empty box gives 0.
std::int64_t MessageUI::last_id(const Game& g) {
    const auto& box = g.P().msgs;
    return box.empty() ? 0 : box.back().id;
}

// Walks blanks and arguments side by side, stopping at the shorter, and returns the first place
// that the game still knows as a settlement or site. A place that is gone is passed over in favour
// of a later one.
std::string MessageUI::place_in(const Game& g, const PlayerMsg& m) {
    const auto slots = Phrases::slots(Var(m.p));
    for (std::size_t i = 0; i < slots.size() && m.a.is_array() && i < m.a.size(); ++i)
        if (slots[i] == "place" && m.a[i].is_string()) {
            const std::string id = m.a[i].get<std::string>();
            if (g.S.contains(id) || g.is_site(id)) return id;
        }
    return "";
}

// Fills the blanks of sentence pid from the arguments of another sentence. Blanks are served in
// order and take the first unused argument that fits. If the blanks are "who" and "n" and the
// source holds a player and a place, the result is the player and a null. The result has one entry
// per blank, even when the source is no array.
Var MessageUI::fill_from(const Game& g, const std::string& pid, const std::string& src_pid,
                         const Var& src_args) {
    const auto want = Phrases::slots(Var(pid));
    const auto have = Phrases::slots(Var(src_pid));
    const std::size_t n = src_args.is_array() ? std::min(have.size(), src_args.size()) : 0;
    // Marks arguments already used, so that a sentence with two place blanks does not get the same
    // argument in both.
    std::vector<bool> taken(n, false);
    Var out = Var::array();
    for (const std::string& t : want) {
        Var v;
        for (std::size_t i = 0; i < n; ++i) {
            if (taken[i] || src_args[i].is_null() || !types_match(t, have[i])) continue;
            // The value is checked as the wanted type, not as the type it had in its old sentence.
            if (!Phrases::arg_ok(t, src_args[i], g)) continue;
            taken[i] = true;
            v = src_args[i];
            break;
        }
        out.push_back(v);
    }
    return out;
}

QString MessageUI::ask(const std::string& type) {
    static const std::pair<const char*, const char*> ASK[] = {
        {"place", "Which place?"},   {"player", "Which player?"},
        {"lord", "Which lord?"},     {"who", "Who?"},
        {"shire", "Which shire?"},   {"res", "Which goods?"},
        {"unit", "Which soldiers?"}, {"build", "Which building?"},
        {"n", "How many?"},          {"when", "When?"},
        {"dir", "Which way?"}};
    for (const auto& [t, q] : ASK)
        if (type == t) return q;
    return "Pick";
}

// Makes pid the chosen sentence and builds its arguments anew, so picks made for the sentence
// before are dropped. What carries over comes from the message being answered and from the place
// the composer was opened for.
void MessageUI::_choose(const Game& g, Opts& st, const std::string& pid) {
    st.pid = pid;
    const auto slots = Phrases::slots(Var(pid));
    if (st.re)
        st.args = fill_from(g, pid, st.re->p, st.re->a);
    else {
        st.args = Var::array();
        for (std::size_t i = 0; i < slots.size(); ++i)
            st.args.push_back(Var());
    }
    // The place goes into the first place blank that is still empty, and into that one alone. If
    // the answered message has already filled the first of two, it lands in the second.
    if (!st.place.empty())
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i] == "place" && st.args[i].is_null()) {
                st.args[i] = st.place;
                break;
            }
}

// Typed words win over the chosen chapter. "re" and "place" are chapters made up here and are
// tested before the book's own groups; an unknown group gives an empty list.
std::vector<std::string> MessageUI::_sentences(const Opts& st) {
    const QString words = qs(st.find).trimmed();
    if (!words.isEmpty()) return Phrases::find(words.toStdString());
    if (st.group == "re") return st.re ? Phrases::answers(Var(st.re->p)) : std::vector<std::string>{};
    if (st.group == "place") return Phrases::with_slot("place");
    for (const auto& gr : Phrases::groups())
        if (gr.id == st.group) return gr.ids;
    return {};
}

// The result points into rows, so rows must outlive it and stay unchanged meanwhile. Matching
// ignores case and surrounding blanks, and an empty search matches everything.
std::vector<const MessageUI::Row*> MessageUI::_shown(const std::vector<Row>& rows, const QString& typed,
                                                     bool* more) {
    std::vector<const Row*> out;
    const QString q = typed.trimmed().toLower();
    if (more) *more = false;
    for (const Row& r : rows) {
        if (!q.isEmpty() && !r.text.toLower().contains(q)) continue;
        // Tested before adding, so more becomes true just when a further match exists: exactly
        // LIST_MAX matches leave it false.
        if (int(out.size()) >= LIST_MAX) {
            if (more) *more = true;
            break;
        }
        out.push_back(&r);
    }
    return out;
}

// For people, allies are moved to the front; within the two halves the order of the phrase book is
// kept. Other types come out in the book's order.
std::vector<MessageUI::Row> MessageUI::_choices(const Game& g, const std::string& type) {
    std::vector<Row> mine, rest;
    const auto al = WorldUI::allies(g);
    for (const Phrases::Choice& c : Phrases::choices(type, g)) {
        const bool ally = (type == "player" || type == "who") && c.v.is_string() &&
                          std::find(al.begin(), al.end(), c.v.get<std::string>()) != al.end();
        (ally ? mine : rest).push_back({c.v, qs(c.label)});
    }
    mine.insert(mine.end(), rest.begin(), rest.end());
    return mine;
}

std::vector<MessageUI::Row> MessageUI::_to_rows(const Game& g) {
    std::vector<Row> out, later;
    const auto al = WorldUI::allies(g);
    if (!al.empty()) out.push_back({Var("allies"), QString("All my allies (%1)").arg(al.size())});
    // Pairs of name and id, so that sorting goes by the shown name and falls back on the id when
    // two names are equal.
    std::vector<std::pair<std::string, std::string>> a, o;
    for (const std::string& h : WorldUI::others(g))
        (std::find(al.begin(), al.end(), h) != al.end() ? a : o).push_back({WorldUI::who(g, h), h});
    std::sort(a.begin(), a.end());
    std::sort(o.begin(), o.end());
    for (const auto& [name, h] : a)
        out.push_back({Var(h), qs(name) + "  (your ally)"});
    for (const auto& [name, h] : o)
        out.push_back({Var(h), qs(name)});
    return out;
}

// Opens a window with one button per row and hands the pressed row's value to cb. Cancel closes it
// without calling cb.
void MessageUI::_pick_list(GameScreen* gs, const QString& title, std::vector<Row> rows,
                           std::function<void(const Var&)> cb, const QString& empty) {
    if (!gs) return;
    Window w = Dialogs::_win(gs, title, 900);
    w.root->setProperty("pick", true);
    w.root->setObjectName("PickList");
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // The rows and the fill function are shared because the search field calls fill long after
    // this function has returned; the connection holds fill, and fill holds the rows.
    auto data = std::make_shared<std::vector<Row>>(std::move(rows));
    Box* list = K::vbox(6);
    QPointer<Box> lp(list);
    auto fill = std::make_shared<std::function<void(const QString&)>>();
    *fill = [lp, data, screen, root, cb, empty](const QString& typed) {
        if (!lp) return;
        K::clear(lp);
        bool more = false;
        const auto shown = _shown(*data, typed, &more);
        if (shown.empty()) {
            // The caller's text for an empty list is used while nothing is typed; after typing,
            // the lack of rows is put down to the search.
            lp->add(K::label(!empty.isEmpty() && typed.trimmed().isEmpty() ? empty
                                                                           : QString("Nothing of that name."),
                             17, K::C_INK2));
            return;
        }
        auto* flow = new QWidget;
        auto* fl = new FlowLayout(flow, 0, K::u(6), K::u(6));
        for (const Row* r : shown) {
            // The button takes its own copy of the value, so it does not depend on the row it came
            // from.
            const Var v = r->value;
            KButton* b = K::button(r->text, [screen, root, cb, v] {
                // The list closes before the callback runs, so the callback is free to redraw or
                // to open another window.
                if (screen && root) screen->close_modal(root);
                if (cb) cb(v);
            });
            // Strings are stored as they are and other values as JSON text.
            b->setProperty("value", qs(v.is_string() ? v.get<std::string>() : v.dump()));
            fl->addWidget(b);
        }
        lp->add(flow);
        if (more) lp->add(K::label("... and more: type in Find to narrow it.", 15, K::C_INK2));
    };
    if (int(data->size()) > SEARCH_AT) {
        Box* sr = K::hbox(8);
        sr->setObjectName("PickSearch");
        sr->add(K::label("Find", 17, K::C_INK, "bold"));
        QLineEdit* f = find_field("a few letters of the name", "");
        // With the field itself as context, the connection ends when the field is destroyed.
        QObject::connect(f, &QLineEdit::textChanged, f, [fill](const QString& t) { (*fill)(t); });
        sr->add(f, 1);
        w.body->add(sr);
    }
    (*fill)("");
    auto* sc = K::scroll(list, 0);
    sc->setFixedHeight(K::u(480));
    w.body->add(sc);
    w.footer->add(K::button("Cancel", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
}

// --- the composer ---------------------------------------------------------------------------------------

namespace {

// State of one open composer window. The widgets are Qt's, so they are held by QPointer, which
// turns null when a widget is destroyed, and the drawing methods test them before use.
struct Composer {
    // What is being written: recipient, sentence, blanks, chapter and search. It is the source for
    // the redraws; the widgets are rebuilt from it.
    MessageUI::Opts st;
    QPointer<GameScreen> gs;
    QPointer<QWidget> root;
    QPointer<Box> to_row, chapters, sentences, area;
    QPointer<QLineEdit> find;
    QPointer<KButton> send;
    void draw_to();
    void draw_lists();
    void draw_area();
    void pick_blank(int i);
    void pick_place(int i);
};

// Holds the composer as a child of its window, so it lives exactly as long as the window.
struct Keep : QObject {
    using QObject::QObject;
    // The one lasting strong reference: compose drops its own on return, and the Send button holds
    // a weak one.
    std::shared_ptr<Composer> c;
};

void Composer::draw_to() {
    if (!to_row || !gs) return;
    const Game& g = gs->game();
    K::clear(to_row);
    to_row->add(K::label("To", 18, K::C_INK, "bold"));
    // A shield is shown just for a recipient found in the faction table.
    if (g.F.contains(st.to)) to_row->add(K::shield(g.F.at(st.to).arms, QSize(28, 32)));
    Composer* self = this;
    // The handlers hold the composer by a plain pointer. That pointer is good while the window
    // stands, so they test r before touching self.
    QPointer<QWidget> r = root;
    KButton* b = K::button(qs(MessageUI::to_name(g, st.to)), [self, r] {
        if (!r || !self->gs) return;
        MessageUI::_pick_list(
            self->gs, "Who is the message for?", MessageUI::_to_rows(self->gs->game()),
            [self, r](const Var& v) {
                if (!r || !v.is_string()) return;
                self->st.to = v.get<std::string>();
                // The recipient changes this row, but also the preview and whether Send may be
                // pressed, so the message area is redrawn too. The lists do not depend on it.
                self->draw_to();
                self->draw_area();
            },
            "No other player is known to you yet.");
    });
    b->setObjectName("ToButton");
    if (st.to.empty()) dlg::mark_choice(b, true);
    to_row->add(b);
    // The reason for a block is shown as soon as the recipient is chosen, before a sentence is
    // complete.
    if (!st.to.empty())
        if (const std::string why = MessageUI::block(g, st.to); !why.empty())
            to_row->add(K::wrap_label(qs(why), 16, K::C_BAD, 700));
    to_row->box()->addStretch(1);
}

} // namespace

// Opens the composer with whatever the caller has already settled: recipient, sentence, filled
// blanks, place or message to answer. Options it cannot use are put in order first, then the
// window is built, and the three draw calls come last.
void MessageUI::compose(GameScreen* gs, Opts opts) {
    if (!gs) return;
    const Game& g = gs->game();
    auto c = std::make_shared<Composer>();
    c->gs = gs;
    c->st = std::move(opts);
    Opts& st = c->st;
    if (!st.pid.empty() && Phrases::has(Var(st.pid))) {
        // A copy, because st.args is rebuilt from it. The new array has exactly one entry per
        // blank: with three blanks and one given argument it becomes that argument and two nulls,
        // and a surplus is dropped.
        const Var given = st.args;
        const std::size_t n = Phrases::slots(Var(st.pid)).size();
        st.args = Var::array();
        for (std::size_t i = 0; i < n; ++i)
            st.args.push_back(given.is_array() && i < given.size() ? given[i] : Var());
    } else {
        // Without a sentence the book knows, the composer starts with none chosen and no
        // arguments.
        st.pid.clear();
        st.args = Var::array();
    }
    const bool quick = st.re && !Phrases::answers(Var(st.re->p)).empty();
    // A chapter named by the caller stays. Otherwise the quick answers come first, then the place,
    // then the first group of the book.
    if (st.group.empty())
        st.group = quick ? "re"
                   : !st.place.empty()
                       ? "place"
                       : (Phrases::groups().empty() ? std::string() : Phrases::groups().front().id);
    Window w = Dialogs::_win(gs, "A Message", 1400);
    w.root->setProperty("compose", true);
    w.root->setObjectName("Composer");
    c->root = w.root;
    // Send gets a weak reference, so the window alone decides how long the composer lives.
    std::weak_ptr<Composer> weak = c;
    // Recipient row.
    Box* to_row = K::hbox(10);
    to_row->setObjectName("ToRow");
    c->to_row = to_row;
    w.body->add(to_row);
    // Search row.
    Box* sr = K::hbox(10);
    sr->add(K::label("Find", 18, K::C_INK, "bold"));
    QLineEdit* f = find_field("a word to look for in the book (it is not sent to anybody)", qs(st.find));
    c->find = f;
    sr->add(f);
    sr->add(
        K::label(QString("%1 ready-made messages. Nobody can type a word to anybody.").arg(Phrases::count()),
                 15, K::C_INK2));
    sr->box()->addStretch(1);
    w.body->add(sr);
    // Columns.
    Box* cols = K::hbox(14);
    Box* chapters = K::vbox(4);
    chapters->setObjectName("Chapters");
    Box* sentences = K::vbox(4);
    sentences->setObjectName("Sentences");
    c->chapters = chapters;
    c->sentences = sentences;
    auto* csc = K::scroll(chapters, 0);
    csc->setFixedWidth(K::u(330));
    csc->setFixedHeight(K::u(340));
    auto* ssc = K::scroll(sentences, 0);
    ssc->setFixedHeight(K::u(340));
    cols->add(csc);
    cols->add(ssc, 1);
    w.body->add(cols);
    w.body->add(K::sep_line());
    Box* area = K::vbox(6);
    area->setObjectName("MessageArea");
    c->area = area;
    w.body->add(area);
    // Footer.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("Cancel", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
    KButton* send = K::accent_button(
        "Send",
        [weak] {
            // Locking keeps the composer alive to the end of the click, even though the window
            // that owns it is closed further down.
            auto c = weak.lock();
            if (!c || !c->gs) return;
            Game& g = c->gs->game();
            const std::string name = MessageUI::to_name(g, c->st.to);
            const std::string why = g.send_message(c->st.to, c->st.pid, c->st.args);
            // A refusal leaves the window open with the sentence as it was, so the player can
            // change it and try again.
            if (!why.empty()) {
                c->gs->show_toast(qs(why), "bad");
                K::play("deny");
                return;
            }
            // The callback is copied out before the window closes and is run last, when the
            // composer is out of the way and the message has been sent.
            const auto then = c->st.then;
            const bool to_all = c->st.to == "allies";
            if (c->root) c->gs->close_modal(c->root);
            c->gs->show_toast(to_all ? QString("Your message goes out to your allies.")
                                     : qs(fmt("Your message rides to %s.", name)),
                              "diplo");
            K::play("letter");
            if (then) then();
        },
        0, K::C_GREEN);
    send->setObjectName("Send");
    // Must be set before draw_area runs, since that is what enables or disables the button.
    c->send = send;
    w.footer->add(send);
    // Connected after the field got its starting text, so that text sets off no redraw. Typing
    // changes the lists but leaves the sentence under way alone.
    QObject::connect(f, &QLineEdit::textChanged, f, [self = c.get(), root](const QString& t) {
        if (!root) return;
        self->st.find = t.toStdString();
        self->draw_lists();
    });
    // The window's root keeps the composer for as long as it stands.
    auto* keep = new Keep(w.root);
    keep->c = c;
    // Drawing needs the pointers set above, and the handlers it creates rely on the composer being
    // kept by the window.
    c->draw_to();
    c->draw_lists();
    c->draw_area();
    (void)g;
}

// Rebuilds the chapters on the left and the sentences on the right from st. It runs after typing,
// after a change of chapter and after a choice of sentence, because the marks on the buttons
// change with them.
void Composer::draw_lists() {
    if (!gs || !chapters || !sentences) return;
    const Game& g = gs->game();
    K::clear(chapters);
    K::clear(sentences);
    // Blanks alone do not count as a search, in step with _sentences. While searching no chapter
    // is marked, as the hits come from the whole book.
    const bool searching = !qs(st.find).trimmed().isEmpty();
    const auto chapter = [&](const QString& text, const std::string& id) {
        KButton* b = K::button(text);
        b->setObjectName(QString("Chapter_%1").arg(qs(id)));
        b->setStyleSheet("text-align: left;");
        dlg::mark_choice(b, !searching && st.group == id);
        Composer* self = this;
        QPointer<QWidget> r = root;
        QObject::connect(b, &KButton::clicked, b, [self, r, id] {
            if (!r) return;
            self->st.group = id;
            self->st.find.clear();
            if (self->find) {
                // Clearing the field would otherwise send textChanged and draw the lists once
                // more, in the middle of this handler.
                const QSignalBlocker hush(self->find);
                self->find->clear();
            }
            self->draw_lists();
        });
        chapters->add(b);
    };
    // The same condition as in compose, so the chapter chosen there by default is one that has a
    // button here.
    if (st.re && !Phrases::answers(Var(st.re->p)).empty()) chapter("Quick answers", "re");
    if (!st.place.empty()) chapter(qs(fmt("About %s", g.place_name(st.place))), "place");
    for (const auto& gr : Phrases::groups())
        chapter(qs(gr.name), gr.id);
    chapters->box()->addStretch(1);
    const auto list = MessageUI::_sentences(st);
    if (list.empty())
        sentences->add(
            K::wrap_label(searching ? "No message in the book has those words. Try another word, or look "
                                      "through the chapters."
                                    : "There is nothing here.",
                          16, K::C_INK2, 900));
    // At most LIST_MAX buttons are made; the line after the loop tells how many were left out, so
    // five beyond the limit read as "5 more".
    for (std::size_t i = 0; i < list.size() && int(i) < MessageUI::LIST_MAX; ++i) {
        const std::string pid = list[i];
        const QString label = qs(Phrases::label_of(Var(pid)));
        KButton* b = K::button(label);
        b->setToolTip(label);
        b->setProperty("pid", qs(pid));
        b->setObjectName(QString("Sentence_%1").arg(qs(pid)));
        b->setStyleSheet("text-align: left;");
        dlg::mark_choice(b, st.pid == pid);
        Composer* self = this;
        QPointer<QWidget> r = root;
        QObject::connect(b, &KButton::clicked, b, [self, r, pid] {
            if (!r || !self->gs) return;
            // Choosing rebuilds the blanks, then both halves are redrawn: the lists for the mark,
            // the area for the new sentence.
            MessageUI::_choose(self->gs->game(), self->st, pid);
            self->draw_lists();
            self->draw_area();
        });
        sentences->add(b);
    }
    if (int(list.size()) > MessageUI::LIST_MAX)
        sentences->add(K::label(QString("... and %1 more. Type another word in Find to narrow it.")
                                    .arg(int(list.size()) - MessageUI::LIST_MAX),
                                15, K::C_INK2));
    sentences->box()->addStretch(1);
}

// Shows the sentence with its blanks as buttons, then one line saying what is still needed or how
// the message will read. It also decides whether Send is enabled, so it has to run after a change
// to recipient, sentence or blanks.
void Composer::draw_area() {
    if (!gs || !area) return;
    const Game& g = gs->game();
    K::clear(area);
    area->add(K::label("YOUR MESSAGE", 17, K::C_RED, "bold"));
    if (st.pid.empty()) {
        area->add(K::wrap_label(
            "Choose a sentence from the book. Its blanks are filled by picking - a place on the "
            "map, a player, an amount.",
            17, K::C_INK2, 1200));
        if (send) send->setEnabled(false);
        return;
    }
    auto* flow = new QWidget;
    flow->setObjectName("Sentence");
    auto* fl = new FlowLayout(flow, 0, K::u(4), K::u(6));
    // The sentence comes back in pieces: plain text has a negative i, a blank has its index into
    // args.
    const auto pieces = Phrases::parts(Var(st.pid), st.args, g);
    static const QString PUNCT = ".,!?:;";
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Phrases::Piece& p = pieces[k];
        if (p.i < 0) {
            QString text = qs(p.t);
            // Punctuation right after a blank went onto the blank's button.
            if (k > 0 && pieces[k - 1].i >= 0)
                while (!text.isEmpty() && PUNCT.contains(text[0]))
                    text.remove(0, 1);
            // One label per word lets the flow layout break the line between words.
            for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
                fl->addWidget(K::label(word, 18, K::C_INK));
            continue;
        }
        QString text = qs(p.t);
        // Punctuation that follows a blank is put on the blank's button, so it cannot wrap to the
        // next line by itself. A blank "Ford" followed by "! Come soon" gives a button "Ford!" and
        // the labels "Come" and "soon". Both sides use PUNCT, so no mark is lost or shown twice.
        if (k + 1 < pieces.size() && pieces[k + 1].i < 0) {
            const QString next = qs(pieces[k + 1].t);
            int n = 0;
            while (n < next.size() && PUNCT.contains(next[n]))
                ++n;
            text += next.left(n);
        }
        KButton* b = K::button(text);
        b->setProperty("blank", p.i);
        b->setToolTip(MessageUI::ask(p.type));
        // Blanks not yet set are the marked ones.
        dlg::mark_choice(b, !p.set);
        const int idx = p.i;
        Composer* self = this;
        QPointer<QWidget> r = root;
        QObject::connect(b, &KButton::clicked, b, [self, r, idx] {
            if (r) self->pick_blank(idx);
        });
        fl->addWidget(b);
    }
    area->add(flow);
    // The tests run in the order in which the player can act on them: blanks first, then the
    // recipient, then a block on that recipient. Just the last branch, with nothing in the way,
    // turns ok to true.
    const std::string bad = Phrases::check(Var(st.pid), st.args, g);
    bool ok = false;
    if (!bad.empty())
        area->add(K::label("Press each red blank to fill it in.", 16, K::C_BAD));
    else if (st.to.empty())
        area->add(K::label("Now choose who the message is for (To, at the top).", 16, K::C_INK2));
    else if (const std::string why = MessageUI::block(g, st.to); !why.empty())
        area->add(K::wrap_label(qs(why), 16, K::C_BAD, 1200));
    else {
        ok = true;
        const std::string who = st.to == "allies" ? "Your allies" : MessageUI::to_name(g, st.to);
        QLabel* l = K::wrap_label(
            qs(fmt("%s will read: \"%s\"", who, first_cap(Phrases::render(Var(st.pid), st.args, g)))), 16,
            K::C_INK, 1200);
        l->setObjectName("WillRead");
        area->add(l);
    }
    // Send follows ok on every full redraw, so it is switched off again when a change makes the
    // message incomplete.
    if (send) send->setEnabled(ok);
}

// Opens the fitting picker for blank i of the current sentence. A place has its own window with
// the map; other types use the common list.
void Composer::pick_blank(int i) {
    if (!gs) return;
    const Game& g = gs->game();
    const auto slots = Phrases::slots(Var(st.pid));
    if (i < 0 || i >= int(slots.size())) return;
    const std::string type = slots[std::size_t(i)];
    Composer* self = this;
    QPointer<QWidget> r = root;
    const auto put = [self, r, i](const Var& v) {
        // The pick arrives later, when the window may be gone or the arguments shorter, so both
        // are tested again before writing.
        if (!r || !self->st.args.is_array() || i >= int(self->st.args.size())) return;
        self->st.args[std::size_t(i)] = v;
        self->draw_area();
    };
    if (type == "place") {
        pick_place(i);
        return;
    }
    // An explanation for an empty list is given for people; for other types the list falls back on
    // its own wording.
    MessageUI::_pick_list(gs, MessageUI::ask(type), MessageUI::_choices(g, type), put,
                          type == "player" || type == "who" ? QString("There is nobody to name yet.")
                                                            : QString());
}

// Offers two ways to fill a place blank: by pressing it on the map, which closes the composer and
// opens a new one, or from a list, which leaves the composer standing.
void Composer::pick_place(int i) {
    if (!gs) return;
    const Game& g = gs->game();
    Window w = Dialogs::_win(gs, "Which place?", 1000);
    w.root->setProperty("pick", true);
    w.root->setObjectName("PickPlace");
    QPointer<GameScreen> screen = gs;
    QPointer<QWidget> pick_root(w.root);
    Composer* self = this;
    QPointer<QWidget> r = root;
    KButton* on_map = K::accent_button(
        "Pick It on the Map",
        [screen, self, r, i] {
            if (!screen || !r) return;
            // The composer closes with every window; it comes back with the kept state.
            auto kept = std::make_shared<MessageUI::Opts>(self->st);
            screen->pick_place([screen, kept, i](const std::string& id) {
                if (!screen) return;
                // An empty id means no place was picked; the composer then comes back with the
                // blank as it was.
                if (!id.empty() && kept->args.is_array() && i < int(kept->args.size()))
                    kept->args[std::size_t(i)] = id;
                // compose fits the arguments to the sentence again and draws everything from the
                // kept options.
                MessageUI::compose(screen, *kept);
            });
        },
        0, K::C_BLUE);
    on_map->setObjectName("PickOnMap");
    Box* top = K::hbox(10);
    top->add(on_map);
    top->add(K::wrap_label(
                 "The windows are put away; press any town, castle, village or work site on the map, and "
                 "your message comes back with it filled in.",
                 16, K::C_INK2, 700),
             1);
    w.body->add(top);
    Box* sections = K::vbox(8);
    // Adds a heading with its buttons, or nothing when there are no ids. A section shows at most
    // 60 places; where the ids went through by_name, these are the first 60 by name.
    const auto section = [&](const QString& head, std::vector<std::string> ids) {
        if (ids.empty()) return;
        sections->add(K::label(head, 17, K::C_RED, "bold"));
        auto* flow = new QWidget;
        auto* fl = new FlowLayout(flow, 0, K::u(6), K::u(6));
        for (std::size_t k = 0; k < ids.size() && k < 60; ++k) {
            const std::string id = ids[k];
            KButton* b = K::button(qs(g.place_name(id)), [screen, pick_root, self, r, i, id] {
                if (screen && pick_root) screen->close_modal(pick_root);
                if (!r || !self->st.args.is_array() || i >= int(self->st.args.size())) return;
                self->st.args[std::size_t(i)] = id;
                self->draw_area();
            });
            b->setProperty("value", qs(id));
            fl->addWidget(b);
        }
        sections->add(flow);
    };
    // Takes its list by value and sorts the copy, so the game's own order is not touched.
    const auto by_name = [&](std::vector<std::string> v) {
        std::sort(v.begin(), v.end(), [&](const std::string& a, const std::string& b) {
            return g.place_name(a) < g.place_name(b);
        });
        return v;
    };
    std::vector<std::string> looking;
    if (!st.place.empty()) looking.push_back(st.place);
    if (gs->map) {
        const std::string sel = gs->map->selected();
        // The place selected on the map is added if it differs from the one the composer was
        // opened for, so the same place is not offered twice, and if it is a settlement or a site.
        if (!sel.empty() && sel != st.place && (g.S.contains(sel) || g.is_site(sel))) looking.push_back(sel);
    }
    section("THE PLACE YOU WERE LOOKING AT", looking);
    const auto& own = g.settlements_of(g.me);
    section("YOUR PLACES", by_name({own.begin(), own.end()}));
    // Needs a single faction as recipient; with none chosen this section is left out.
    if (g.F.contains(st.to)) {
        std::vector<std::string> known;
        for (const auto& s : g.settlements_of(st.to))
            known.push_back(s);
        section(qs(fmt("PLACES OF %s THAT YOU KNOW OF", MessageUI::to_name(g, st.to))).toUpper(),
                by_name(known));
    }
    sections->box()->addStretch(1);
    auto* sc = K::scroll(sections, 0);
    sc->setFixedHeight(K::u(480));
    w.body->add(sc);
    w.footer->add(K::button("Cancel", [screen, pick_root] {
        if (screen && pick_root) screen->close_modal(pick_root);
    }));
}

// --- quick answers and the tab ---------------------------------------------------------------------------

void MessageUI::quick(GameScreen* gs, const PlayerMsg& m, const std::string& pid,
                      std::function<void()> then) {
    if (!gs) return;
    Game& g = gs->game();
    // The answer's blanks are filled from the message itself where the types fit.
    const Var args = fill_from(g, pid, m.p, m.a);
    // Blanks that could not be filled turn the quick answer into a composer with the sentence
    // already chosen. The message goes along as re, so choosing another sentence there is filled
    // from it too.
    if (!Phrases::check(Var(pid), args, g).empty()) {
        Opts o;
        o.to = m.who;
        o.re = m;
        o.pid = pid;
        o.args = args;
        o.then = then;
        compose(gs, o);
        return;
    }
    // Recipient, time of the message and sentence together name this answer. The key is kept on
    // the screen and not on the button, so it outlasts a redraw that replaces the buttons.
    const QString key = qs(fmt("%s|%s|%s", m.who, Var(m.t).dump(), pid));
    const long long now = WorldUI::_now_ms();
    // The same answer again within QUICK_GUARD_MS is dropped silently, so a double click sends one
    // message. A different answer, or one to another message, goes through.
    if (gs->property("quick_key").toString() == key &&
        now - gs->property("quick_ms").toLongLong() < QUICK_GUARD_MS)
        return;
    const std::string why = g.send_message(m.who, pid, args);
    if (!why.empty()) {
        gs->show_toast(qs(why), "bad");
        K::play("deny");
    } else {
        // Stored after a successful send alone, so a refused answer may be tried again at once.
        gs->setProperty("quick_key", key);
        gs->setProperty("quick_ms", now);
        gs->show_toast(qs(fmt("You answered %s: \"%s\"", WorldUI::who(g, m.who),
                              first_cap(Phrases::render(Var(pid), args, g)))),
                       "diplo");
        K::play("letter");
    }
    // Runs after a refusal as well as after a success; the dropped repeat returns before it.
    if (then) then();
}

void MessageUI::tab(GameScreen* gs, Box* main, const WorldUI::RedrawRef& redraw) {
    if (!gs || !main) return;
    Game& g = gs->game();
    QPointer<GameScreen> screen(gs);
    // The buttons hold the redraw weakly. Once its owner has let it go, again does nothing.
    std::weak_ptr<WorldUI::Redraw> weak = redraw;
    const std::function<void()> again = [weak] {
        if (auto r = weak.lock(); r && r->fn) r->fn();
    };
    Box* col = K::vbox(8);
    col->setObjectName("MessagesTab");
    Box* top = K::hbox(10);
    top->add(K::wrap_label(
                 "Messages between players are ready-made sentences out of the game's own book: nobody can "
                 "type a word to anybody. You fill a sentence's blanks by picking - a place on the map, a "
                 "player, an amount.",
                 16, K::C_INK, 900),
             1);
    KButton* nb = K::accent_button(
        "New Message...",
        [screen, again] {
            Opts o;
            o.then = again;
            compose(screen, o);
        },
        0, K::C_BLUE);
    nb->setObjectName("NewMessage");
    const std::string all = block_all(g);
    // No recipient is known yet, so just the general reasons can grey this button; the one for
    // allies below asks about them in particular.
    WorldUI::grey(nb, all);
    top->add(nb);
    if (!WorldUI::allies(g).empty()) {
        KButton* ab = K::accent_button(
            "Message My Allies...",
            [screen] {
                Opts o;
                o.to = "allies";
                compose(screen, o);
            },
            0, K::C_GREEN);
        WorldUI::grey(ab, block(g, "allies"));
        top->add(ab);
    }
    col->add(top);
    if (!all.empty()) col->add(K::wrap_label(qs(all), 16, K::C_BAD, 1200));
    Box* list = K::vbox(8);
    const auto& box = g.P().msgs;
    if (box.empty()) {
        list->add(K::label("No messages yet.", 19, K::C_INK, "bold"));
        list->add(K::wrap_label(
            "To send one, press New Message - or open another player's house, or press \"Message "
            "About This Place\" on a place of the map.",
            16, K::C_INK2, 1200));
    }
    bool unseen = false;
    // Walks the box from its end, so the entry added last stands on top.
    for (auto it = box.rbegin(); it != box.rend(); ++it) {
        // A copy, and the handlers below capture copies in turn, so a button still acts on its own
        // message after the box has changed.
        const PlayerMsg m = *it;
        const bool in = m.dir == "in";
        if (in && !m.seen) unseen = true;
        KPanel* card = K::panel(in ? K::C_PARCH2 : K::C_PARCH, K::C_WOOD3, 1, 8);
        card->setObjectName("Msg");
        Box* row = K::hbox(10);
        // A message whose other side is no single faction, as with one to all allies, carries the
        // player's own arms.
        const std::string arms_id = g.F.contains(m.who) ? m.who : g.me;
        row->add(K::shield(g.F.contains(arms_id) ? g.F.at(arms_id).arms : std::vector<std::string>{},
                           QSize(32, 38)));
        Box* c = K::vbox(3);
        Box* hl = K::hbox(8);
        hl->add(K::label(qs(head(g, m)), 16, K::C_INK, "bold"));
        if (in && !m.seen) hl->add(K::label("NEW", 15, K::C_RED, "bold"));
        hl->add(K::label(qs(Game::fmt_time(g.clock - m.t) + " ago"), 14, K::C_INK2));
        hl->box()->addStretch(1);
        c->add(hl);
        c->add(K::wrap_label(qs(g.message_text(m)), 17, K::C_INK, 1100));
        Box* btns = K::hbox(6);
        // Answers and the house button belong to messages received from another player; one's own
        // messages get neither.
        const bool from_player = in && WorldUI::is_other(g, m.who);
        if (from_player) {
            // Asked for each sender, as the reason may differ from card to card. It greys the
            // quick answers and the Answer button alike.
            const std::string why = block(g, m.who);
            const auto ans = Phrases::answers(Var(m.p));
            // The first three answers get buttons here; the rest are reached through Answer, which
            // opens the composer on them.
            for (std::size_t i = 0; i < ans.size() && i < 3; ++i) {
                const std::string pid = ans[i];
                KButton* b = K::button(qs(Phrases::label_of(Var(pid))),
                                       [screen, m, pid, again] { quick(screen, m, pid, again); });
                b->setProperty("answer", qs(pid));
                WorldUI::grey(b, why);
                btns->add(b);
            }
            KButton* a = K::accent_button(
                "Answer...",
                [screen, m] {
                    Opts o;
                    o.to = m.who;
                    o.re = m;
                    compose(screen, o);
                },
                0, K::C_BLUE);
            WorldUI::grey(a, why);
            btns->add(a);
        }
        if (const std::string pl = place_in(g, m); !pl.empty())
            btns->add(K::button(qs(fmt("Go to %s", g.place_name(pl))), [screen, pl] {
                if (!screen) return;
                // The windows are closed before the place is selected, so that the map is in view.
                screen->close_all_modals();
                screen->select_place(qs(pl));
            }));
        if (from_player) {
            const std::string h = m.who;
            btns->add(K::button("House...", [screen, h] { WorldUI::house(screen, h); }));
        }
        btns->box()->addStretch(1);
        c->add(btns);
        row->add(c, 1);
        card->inner()->add(row);
        list->add(card);
    }
    list->box()->addStretch(1);
    auto* sc = K::scroll(list, 0);
    sc->setObjectName("MessagesScroll");
    sc->setFixedHeight(K::u(600));
    col->add(sc, 1);
    main->add(col, 1);
    // Called after the cards are built, so the NEW marks still show what had not been seen when
    // the tab was opened.
    if (unseen) g.read_messages();
}

} // namespace zz
