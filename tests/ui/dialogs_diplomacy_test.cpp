// The diplomacy window: the order and the search of the lords, the dealings' buttons and their
// reasons, war declared once, the letters and their toast; and the handbook opened on its topics.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>

#include "core/defs.h"
#include "dialogs_fixture.h"
#include "sim/ai.h"
#include "sim/letters.h"
#include "ui/diplomacy_port.h"
#include "ui/guide.h"
#include "ui/title_screen.h"

using namespace zz;
using namespace zz::dlgtest;

namespace {

// The helpers read the window as the player sees it, looking it up by name at each call so that a
// redraw cannot leave them with an old one. Tests change relations, gold or letters in game
// directly, open the window with Dlg::diplomacy and flush() before reading it, then compare it
// with the world's own rules in diplo and Dlg.
struct Diplomacy : DialogsTest {
    // Gives the living lords in the fixed order of Defs::LORD_IDS. Presence is checked first,
    // because at() throws for a lord who is not in this game.
    std::vector<std::string> lords() const {
        std::vector<std::string> out;
        for (std::string_view id : Defs::LORD_IDS)
            if (game.F.contains(std::string(id)) && game.F.at(std::string(id)).alive) out.emplace_back(id);
        return out;
    }
    // The lords' rows as the list shows them, top to bottom, and those of them shown.
    std::vector<std::string> rows(bool shown_only = false) const {
        // Gives an empty list when the window or its list is missing, so a comparison fails
        // instead of crashing.
        std::vector<std::string> out;
        QWidget* w = win("DiplomacyWindow");
        if (!w) return out;
        auto* list = w->findChild<QScrollArea*>("LordsList");
        if (!list) return out;
        std::vector<std::pair<int, std::string>> at;
        // findChildren follows the tree of widgets and not the screen, so the rows are sorted by
        // their y. Only buttons carrying an "fid" are lords' rows. isHidden asks whether the row
        // itself was hidden, whatever the state of the windows around it.
        for (auto* b : list->findChildren<KButton*>())
            if (b->property("fid").isValid() && (!shown_only || !b->isHidden()))
                at.push_back({b->y(), b->property("fid").toString().toStdString()});
        std::sort(at.begin(), at.end());
        for (auto& [y, id] : at)
            out.push_back(id);
        return out;
    }
    QString house() const { return texts(win("DiplomacyWindow")).split('\n').filter("House").value(0); }
    QLabel* label(const char* name) const {
        QWidget* w = win("DiplomacyWindow");
        return w ? w->findChild<QLabel*>(name) : nullptr;
    }
};

} // namespace

TEST_F(Diplomacy, LordsAreListedByRelationThenOpinionAndTheFirstIsChosen) {
    const auto ids = lords();
    ASSERT_GE(ids.size(), 6u);
    // The relations are given so that the expected order, vassal, alliance, war, truce, is the
    // exact reverse of ids[0] to ids[3]. A list left in the order of the ids could not pass.
    game.set_rel(game.me, ids[0], "truce", Var{{"until", game.clock + 9999}});
    game.set_rel(game.me, ids[1], "war");
    game.set_rel(game.me, ids[2], "alliance");
    game.set_rel(game.me, ids[3], "vassal");
    // Two lords at peace whose opinions differ by a gift remembered.
    game.add_mod(ids[5], "Gave us gold", 40, 0);
    game.add_mod(ids[4], "Insulted us", -40, 0);
    const auto order = Dlg::_lord_order(game);
    ASSERT_EQ(order.size(), ids.size());
    EXPECT_EQ(order[0], ids[3]);
    EXPECT_EQ(order[1], ids[2]);
    EXPECT_EQ(order[2], ids[1]);
    EXPECT_EQ(order[3], ids[0]);
    const auto pos = [&](const std::string& id) {
        return std::find(order.begin(), order.end(), id) - order.begin();
    };
    EXPECT_LT(pos(ids[5]), pos(ids[4])) << "the better liked of two lords at peace comes first";
    // Beyond the two lords changed above, each neighbouring pair at peace must not rise in
    // opinion. Equal opinions are allowed, and their order is left open.
    std::vector<std::string> at_peace;
    for (const auto& id : order)
        if (game.get_rel(game.me, id) == "peace") at_peace.push_back(id);
    ASSERT_FALSE(at_peace.empty());
    for (std::size_t i = 1; i < at_peace.size(); ++i)
        EXPECT_GE(game.opinion(at_peace[i - 1]), game.opinion(at_peace[i]));

    // With no lord named, the window picks the first of its own order.
    Dlg::diplomacy(gs.get(), "");
    flush();
    EXPECT_EQ(rows(), order);
    QLabel* head = label("LordHouse");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->text().toStdString(), game.F.at(ids[3]).name)
        << "the vassal, first of the list, is chosen";
    // A window opened on a lord shows that lord, letters waiting or not.
    gs->close_all_modals();
    flush();
    // The lord named here is the one with the lowered opinion, so he cannot be mistaken for the
    // default choice at the top.
    Dlg::diplomacy(gs.get(), ids[4]);
    flush();
    EXPECT_EQ(label("LordHouse")->text().toStdString(), game.F.at(ids[4]).name);
}

TEST_F(Diplomacy, TheSearchShowsTheLordsItNamesAndSurvivesAnyText) {
    const auto ids = lords();
    // The tab is asked for by name, so letters that may be waiting do not decide which page opens.
    Dlg::diplomacy(gs.get(), "", "lords");
    flush();
    auto* search = win("DiplomacyWindow")->findChild<QLineEdit*>("LordSearch");
    ASSERT_TRUE(search);
    const Faction& f = game.F.at(ids[2]);
    // Part of a ruler's name, in the wrong case.
    const QString part = QString::fromStdString(f.ruler).right(5).toUpper();
    search->setText(part);
    const auto shown = rows(true);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::find(shown.begin(), shown.end(), ids[2]), shown.end());
    // Other lords may match the same letters, so the rows are held to the rule itself and not to a
    // fixed number.
    for (const auto& id : shown)
        EXPECT_TRUE(Dlg::_lord_matches(game, id, part));
    EXPECT_TRUE(label("NoLordFound")->isHidden());
    // Nothing matches a long run of one letter; the field keeps only what it may hold.
    search->setText(QString(10000, 'q'));
    // The field cuts the 10000 letters down to 40 at most, and no lord's name matches what
    // remains.
    EXPECT_LE(search->text().size(), 40);
    EXPECT_TRUE(rows(true).empty());
    EXPECT_FALSE(label("NoLordFound")->isHidden());
    // The search stays across a redraw of the window (choosing a lord).
    search->setText("");
    search->setText(QString::fromStdString(f.name).left(4));
    // The lord pressed is the first row still shown under the search, since a hidden one could not
    // be chosen by a player.
    button(win("DiplomacyWindow"), QString("Lord_%1").arg(QString::fromStdString(rows(true)[0])))->click();
    flush();
    // The field is looked up again, as choosing a lord redraws the window.
    EXPECT_EQ(win("DiplomacyWindow")->findChild<QLineEdit*>("LordSearch")->text(),
              QString::fromStdString(f.name).left(4));
    // An empty search matches every lord, so clearing the field brings back the whole list.
    EXPECT_TRUE(Dlg::_lord_matches(game, ids[0], ""));
}

TEST_F(Diplomacy, EachDealingIsEnabledOrGivesItsReason) {
    const auto ids = lords();
    const std::string fid = ids[0];
    // A button is enabled only if two rules agree: the window's own, which follows from the
    // relation and is written in the table, and the world's, asked from diplo. A dealing that
    // makes no sense for the relation is listed as absent instead: a lord at war is offered peace
    // and has no button for declaring war.
    struct Case {
        const char* why;
        std::string rel;
        double gold;
        std::vector<std::pair<QString, bool>> shown; // button, enabled by the window's own rule
        std::vector<QString> absent;
    };
    const std::vector<Case> cases{
        {"at peace",
         "peace",
         1000,
         {{"Deal_Trade...", true},
          {"Deal_Gift 100 gold", true},
          {"Deal_Propose Truce", true},
          {"Deal_Propose Alliance", true},
          {"Deal_Demand Tribute", true},
          {"Deal_Demand They Kneel", true},
          {"Deal_Declare War", true}},
         {"Deal_Offer Peace", "Deal_Absorb Their Lands"}},
        {"at war",
         "war",
         1000,
         {{"Deal_Trade...", false}, {"Deal_Offer Peace", true}, {"Deal_Propose Alliance", false}},
         {"Deal_Propose Truce", "Deal_Declare War"}},
        {"a vassal",
         "vassal",
         1000,
         {{"Deal_Demand Tribute", false},
          {"Deal_Demand They Kneel", false},
          {"Deal_Absorb Their Lands", true}},
         {}},
        {"under truce", "truce", 1000, {{"Deal_Propose Truce", false}}, {}},
    };
    for (const Case& c : cases) {
        game.set_rel(game.me, fid, c.rel, Var{{"until", game.clock + 9999}});
        set_gold(c.gold);
        // The window is closed and opened again for each case, so it is built from the relation
        // and gold just set.
        gs->close_all_modals();
        flush();
        Dlg::diplomacy(gs.get(), fid);
        flush();
        QWidget* w = win("DiplomacyWindow");
        ASSERT_TRUE(w) << c.why;
        for (const auto& [name, rule] : c.shown) {
            KButton* b = button(w, name);
            ASSERT_TRUE(b) << c.why << " " << name.toStdString();
            // The buttons' labels are turned into the orders that diplo knows. Offering peace and
            // proposing a truce are the same order under two labels. Trade has no order, so only
            // the window's rule applies to it.
            const std::string order = name == "Deal_Trade..."            ? ""
                                      : name == "Deal_Declare War"       ? "declare_war"
                                      : name.startsWith("Deal_Gift")     ? "gift"
                                      : name == "Deal_Offer Peace"       ? "propose_truce"
                                      : name == "Deal_Propose Truce"     ? "propose_truce"
                                      : name == "Deal_Propose Alliance"  ? "propose_alliance"
                                      : name == "Deal_Demand Tribute"    ? "demand_tribute"
                                      : name == "Deal_Demand They Kneel" ? "demand_vassal"
                                                                         : "annex";
            // Absorbing lands depends on the particular lord, so it has its own check that takes
            // his id; the other orders are judged from the game alone.
            const diplo::Can can = order.empty()      ? diplo::Can{true, ""}
                                   : order == "annex" ? diplo::can_annex(game, fid)
                                                      : diplo::can(game, order);
            EXPECT_EQ(b->isEnabled(), rule && can.ok) << c.why << " " << name.toStdString();
            // The reason is compared only when the world alone refuses. When the window's rule
            // says no as well, the tooltip may give that reason instead.
            if (rule && !can.ok && !can.why.empty()) {
                EXPECT_EQ(b->toolTip().toStdString(), can.why) << c.why << " " << name.toStdString();
            }
        }
        for (const QString& name : c.absent)
            EXPECT_FALSE(button(w, name)) << c.why << " " << name.toStdString();
    }
    // Short of gold: both gifts are marked with what is missing.
    game.set_rel(game.me, fid, "peace");
    // 60 gold is less than either gift costs, so both buttons must be disabled with a reason that
    // names the shortage.
    set_gold(60);
    gs->close_all_modals();
    flush();
    Dlg::diplomacy(gs.get(), fid);
    flush();
    for (const char* name : {"Deal_Gift 100 gold", "Deal_Gift 400 gold"}) {
        KButton* b = button(win("DiplomacyWindow"), name);
        ASSERT_TRUE(b);
        EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(b->toolTip().startsWith("You are short of")) << b->toolTip().toStdString();
    }
    // The tones: every one laid out, each disabled with its reason while letters cannot be written.
    for (const diplo::Tone& t : diplo::TONES) {
        // The id is passed with its length because a view of characters need not end in a zero.
        KButton* b = button(win("DiplomacyWindow"),
                            QString("Tone_%1").arg(QString::fromLatin1(t.id.data(), t.id.size())));
        ASSERT_TRUE(b) << t.id;
        const diplo::Can can = diplo::can_write(game);
        if (!can.ok) {
            EXPECT_EQ(b->toolTip().toStdString(), can.why);
        }
    }
}

TEST_F(Diplomacy, WarIsDeclaredOnceHoweverOftenYesIsPressed) {
    const std::string fid = lords()[1];
    // Peace is set first, as a lord already at war has no such button.
    game.set_rel(game.me, fid, "peace");
    Dlg::diplomacy(gs.get(), fid);
    flush();
    KButton* war = button(win("DiplomacyWindow"), "Deal_Declare War");
    ASSERT_TRUE(war);
    war->click();
    flush();
    // The question is the newest window and so the last in the list.
    QWidget* ask = gs->windows().back();
    KButton* yes = button(ask, "Yes");
    ASSERT_TRUE(yes);
    int logs = 0;
    // The relation would read "war" after one declaration or two; only the number of entries in
    // the chronicle tells them apart.
    [[maybe_unused]] auto h = game.log_added.connect([&](const ChronEntry& e) {
        if (e.text.find("declared war") != std::string::npos) ++logs;
    });
    // Both presses come before the flush, while the question still exists, which is when a second
    // declaration could slip through.
    yes->click();
    yes->click();
    flush();
    EXPECT_EQ(game.get_rel(game.me, fid), "war");
    EXPECT_EQ(logs, 1);
    // The redrawn window offers peace now, and the lord's answer stands in the reply panel.
    QWidget* w = win("DiplomacyWindow");
    ASSERT_TRUE(w);
    EXPECT_TRUE(button(w, "Deal_Offer Peace"));
    EXPECT_TRUE(w->findChild<QWidget*>("ReplyPanel"));
}

TEST_F(Diplomacy, LettersShowAndTheirToastOpensTheWindowOnThem) {
    ASSERT_TRUE(game.ai && game.ai->letters);
    const auto ids = lords();
    // The letter arrives as the lords send it; its toast is the one a press opens.
    Var sent = game.ai->letters->send(ids[0], "greet", Var::object(), false);
    if (!sent.is_object() || sent.value("id", "").empty())
        for (const auto& id : ids)
            if (game.ai->letters->pick_and_send(id)) break;
    ASSERT_TRUE(game.offers().is_array() && !game.offers().empty());
    // New letters are added at the end, so the last one is the letter just sent.
    const std::string id = game.offers().back().value("id", "");
    flush();
    QWidget* toast = nullptr;
    // Toasts for other events may stand beside it. The right one is found by the letter's id that
    // it carries, not by its text or place.
    for (auto* t : gs->toasts->findChildren<QWidget*>("Toast", Qt::FindDirectChildrenOnly))
        if (t->property("letter").toString().toStdString() == id) toast = t;
    ASSERT_TRUE(toast) << "the new letter's toast knows its letter";
    const QPoint at = toast->mapToGlobal(toast->rect().center());
    // sendEvent delivers the press before it returns and does not take the event over, so it can
    // live on the stack.
    QMouseEvent press(QEvent::MouseButtonPress, toast->rect().center(),
                      toast->mapToGlobal(toast->rect().center()), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(toast, &press);
    flush();
    (void)at;
    QWidget* w = win("DiplomacyWindow");
    ASSERT_TRUE(w);
    QList<QWidget*> cards = w->findChildren<QWidget*>("Letter");
    ASSERT_FALSE(cards.isEmpty());
    EXPECT_EQ(cards.front()->property("letter").toString().toStdString(), id) << "opened on that letter";
    // The first 30 characters are enough to show that the letter's own text is on the card.
    EXPECT_TRUE(texts(w).contains(QString::fromStdString(game.offers().back().value("text", "")).left(30)));
    // The sender falls while the window is open: the window redraws without a crash.
    game.F[game.offers().back().value("from", "")].alive = false;
    button(w, "Tab_lords")->click();
    flush();
    button(win("DiplomacyWindow"), "Tab_letters")->click();
    flush();
    EXPECT_TRUE(win("DiplomacyWindow"));
    // A letter that needs no answer is put away by its button, once.
    for (const Var& o : game.offers())
        if (!o.value("needs_answer", true)) {
            const std::size_t before = game.offers().size();
            KButton* away = nullptr;
            for (auto* c : win("DiplomacyWindow")->findChildren<QWidget*>("Letter"))
                if (c->property("letter").toString().toStdString() == o.value("id", ""))
                    away = c->findChild<KButton*>("PutAway");
            ASSERT_TRUE(away);
            away->click();
            flush();
            EXPECT_EQ(game.offers().size(), before - 1);
            // The press has removed an entry from the very array being walked, so the loop must
            // end here and not go on to another element.
            break;
        }
}

TEST_F(Diplomacy, InfoButtonsOpenTheHandbookOnTheirTopic) {
    // An empty answer means that no handbook is open, which differs from every page expected
    // below.
    const auto topic_open = [&]() -> std::string {
        QWidget* w = win("HandbookWindow");
        return w ? w->property("topic").toString().toStdString() : "";
    };
    // An unknown topic and an empty one both lead to the first page, so a button with a mistaken
    // topic still opens something useful.
    for (const auto& [asked, page] : std::vector<std::pair<std::string, std::string>>{
             {"soldiers", "soldiers"}, {"lords", "lords"}, {"no such page", "start"}, {"", "start"}}) {
        gs->close_all_modals();
        flush();
        KButton* b = Guide::info_button(gs.get(), asked);
        b->click();
        flush();
        EXPECT_EQ(topic_open(), page) << asked;
        // The button was made just for this pass and is removed by the test, after the window it
        // opened has been read.
        delete b;
    }
    // Offline the list has Time Away and not Playing Online; a new lord has done none of the steps.
    gs->close_all_modals();
    flush();
    Guide::open(gs.get(), "start");
    flush();
    QWidget* w = win("HandbookWindow");
    ASSERT_TRUE(w);
    EXPECT_TRUE(button(w, "Topic_away"));
    EXPECT_FALSE(button(w, "Topic_online"));
    EXPECT_EQ(w->findChild<QLabel*>("StepsDone")->text(), "0 of 12 done");
    // However many steps are undone, exactly one is marked as the next to take.
    EXPECT_EQ(w->findChildren<QWidget*>("StepNext").size(), 1);
    // The switches of the first page, and every page, open without fault.
    button(w, "Go_battles")->click();
    flush();
    EXPECT_EQ(topic_open(), "battles");
    for (const Guide::Topic& t : Guide::TOPICS) {
        // Topics not offered in this game have no button in the list, as Playing Online has none
        // here, so they are passed over.
        if (!Guide::listed(&game, t.id)) continue;
        // The window is looked up again for every topic, because the page before may have redrawn
        // it.
        button(win("HandbookWindow"), QString("Topic_%1").arg(QString::fromLatin1(t.id.data(), t.id.size())))
            ->click();
        flush();
        EXPECT_EQ(topic_open(), t.id);
        EXPECT_TRUE(win("HandbookWindow")->findChild<QLabel*>("PageTitle")) << t.id;
    }
    // The ranks table marks one rank as the lord's own.
    button(win("HandbookWindow"), "Topic_ranks")->click();
    flush();
    EXPECT_EQ(texts(win("HandbookWindow")).count("<- you"), 1);
    // Escape closes it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the game screen and not to the handbook, so it is the screen that closes its
    // open window.
    QApplication::sendEvent(gs.get(), &esc);
    flush();
    EXPECT_FALSE(win("HandbookWindow"));
}

TEST(GuideTables, NeedsAndThousandsReadAsTheRulesSay) {
    // Commas are placed every three digits from the right: 12345 gives 12,345, while 999 has
    // nothing to part.
    EXPECT_EQ(Guide::_thousands(12345), "12,345");
    EXPECT_EQ(Guide::_thousands(999), "999");
    EXPECT_EQ(Guide::_thousands(1000000), "1,000,000");
    for (std::string_view id : Defs::UNIT_ORDER) {
        const Defs::UnitDef* u = Defs::unit(id);
        const QString needs = Guide::_needs(id);
        // Ranks are counted from 0, so a unit whose rank is equal to the size of the table or more
        // asks for a rank that no lord can hold. Mercenaries are exempt, as they are hired and not
        // trained.
        if (u->rank >= int(Defs::RANKS.size()) && !u->merc()) {
            EXPECT_TRUE(needs.startsWith("Not yours to train")) << id;
        }
        // Two ways lead to the same wording: being a mercenary, or having the tavern as its
        // building.
        if (u->merc() || u->b == "tavern") {
            EXPECT_TRUE(needs.startsWith("Hired at the Inn")) << id;
        }
    }
}

// The handbook's tables stand within their page, clear of its scroll bar, at the normal and a
// larger scale; a strength's figures stay beside their names; and numbers of a thousand and more
// carry their commas, in the ranks table and in the prices.
TEST_F(Diplomacy, TheHandbookTablesKeepWithinThePageAndWriteTheirThousands) {
    // The scale is shared by the whole interface, so the value found here is kept and put back at
    // the end for the tests that follow.
    const double kit = K::scale();
    for (const double k : {kit, kit * 1.6}) {
        // The scale is set before the handbook is opened, and the window is opened anew for each
        // page, so it is laid out at the size under test.
        K::set_scale(k);
        for (const char* topic : {"soldiers", "buildings", "goods", "ranks"}) {
            gs->close_all_modals();
            flush();
            Guide::open(gs.get(), topic);
            flush();
            QWidget* w = win("HandbookWindow");
            ASSERT_TRUE(w) << topic;
            auto* sc = w->findChild<QScrollArea*>("HandbookScroll");
            ASSERT_TRUE(sc) << topic;
            for (QWidget* t : w->findChildren<QWidget*>("GuideTable")) {
                // Qt applies style and font to a widget when it is polished, which may wait until
                // it is shown. Without this the width could be measured with the wrong font.
                t->ensurePolished();
                // The viewport is the area without the scroll bar. A table whose smallest width is
                // larger than that would be cut off or run under the bar.
                EXPECT_LE(t->minimumSizeHint().width(), sc->viewport()->width()) << topic << " at " << k;
            }
            const QString all = texts(w);
            if (std::string(topic) == "soldiers") {
                // The name and its figure are joined by a no-break space, so a line can never end
                // between them; an ordinary space after "Rng" must not appear at all.
                EXPECT_TRUE(all.contains(QString("Rng") + QChar(0x00a0)))
                    << "a range figure keeps to its name";
                EXPECT_FALSE(all.contains("Rng ")) << "a range figure keeps to its name";
            }
            if (std::string(topic) == "ranks") {
                EXPECT_TRUE(all.contains("1,050")) << all.toStdString();
                EXPECT_TRUE(all.contains("1,800 gold"));
                EXPECT_FALSE(all.contains("1050"));
            }
            // Prices are checked by length: "400" passes with its three characters, "1000" would
            // fail, and "1,000" passes because of its comma.
            for (QWidget* cost : w->findChildren<QWidget*>("Cost"))
                for (auto* l : cost->findChildren<QLabel*>())
                    EXPECT_FALSE(l->text().size() > 3 && !l->text().contains(',')) << l->text().toStdString();
        }
    }
    gs->close_all_modals();
    flush();
    K::set_scale(kit);
}

TEST_F(Diplomacy, TheTitleScreenOpensTheHandbookToo) {
    // The title screen has no game screen behind it, so the handbook is looked for among this
    // screen's own children and not with win().
    TitleScreen t(game);
    t.resize(1280, 720);
    KButton* hb = button(&t, "TitleHandbook");
    ASSERT_TRUE(hb);
    hb->click();
    flush();
    QWidget* w = t.findChild<QWidget*>("HandbookWindow");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->property("topic").toString(), "start");
    button(w, "Topic_keys")->click();
    flush();
    // Here the window stays the same while its page changes, so the pointer from before can be
    // asked again for its topic.
    EXPECT_EQ(w->property("topic").toString(), "keys");
    button(w, "X")->click();
    flush();
    EXPECT_FALSE(t.findChild<QWidget*>("HandbookWindow"));
}

TEST_F(Diplomacy, ALetterTakenAwayElsewhereLosesItsCardAndTheOthersStay) {
    ASSERT_TRUE(game.ai && game.ai->letters);
    for (const auto& id : lords()) {
        // Not every lord need write when asked, so they are tried until three letters wait. Two
        // are enough for the test: one to take away and one to stay.
        if (game.offers().size() >= 3) break;
        game.ai->letters->pick_and_send(id);
    }
    ASSERT_GE(game.offers().size(), 2u);
    // Neither a lord nor a tab is named, so the waiting letters decide what the window opens on.
    Dlg::diplomacy(gs.get(), "");
    flush();
    QWidget* w = win("DiplomacyWindow");
    ASSERT_TRUE(w) << "letters waiting: the window opens on them";
    // The cards are keyed by their letter's id, so that the same letter's widget can be compared
    // before and after. Hidden cards are left out.
    const auto cards = [&] {
        std::map<std::string, QWidget*> out;
        for (auto* c : w->findChildren<QWidget*>("Letter"))
            if (!c->isHidden()) out[c->property("letter").toString().toStdString()] = c;
        return out;
    };
    const auto before = cards();
    ASSERT_EQ(before.size(), game.offers().size());
    const std::string gone = game.offers()[0].value("id", "");
    // The letter is taken from the list without any signal, so the window learns of it only when
    // the press on the tab makes it look at the list again.
    game.offers().erase(0);
    button(w, "Tab_letters")->click();
    flush();
    const auto after = cards();
    EXPECT_FALSE(after.count(gone));
    ASSERT_EQ(after.size(), before.size() - 1);
    // The pointers are compared: the card must be the same widget, and not a new one with the same
    // text.
    for (const auto& [id, card] : after)
        EXPECT_EQ(card, before.at(id)) << "an unchanged letter keeps its card";
    EXPECT_TRUE(button(w, "Tab_letters")->text().contains(QString::number(after.size())));
}

// The letters tab follows the clock while it stands: the time a letter waits moves, its answers
// are no longer offered once the time is up, and a letter that lapses leaves the list, the others
// keeping their cards.
TEST_F(Diplomacy, LettersWaitingForAnAnswerFollowTheClockWhileTheWindowIsOpen) {
    ASSERT_TRUE(game.ai && game.ai->letters);
    for (const auto& id : lords()) {
        if (game.offers().size() >= 2) break;
        game.ai->letters->pick_and_send(id);
    }
    ASSERT_GE(game.offers().size(), 2u);
    // At a pace of 1 a second of the game's clock is shown as one second of waiting, so the 100
    // set below reads as 1m 40s.
    game.pace = 1.0;
    Var& first = game.offers()[0];
    // The letter may have been one that needs no answer; it is made one that does, as only such a
    // letter shows a wait.
    first["needs_answer"] = true;
    first["exp"] = game.clock + 100.0;
    const std::string lapses = first.value("id", "");
    // The others get 5000 seconds, far more than the 107 the clock is moved on, so only the first
    // letter can run out.
    for (std::size_t i = 1; i < game.offers().size(); ++i)
        game.offers()[i]["exp"] = game.clock + 5000.0;
    Dlg::diplomacy(gs.get(), "", "letters");
    flush();
    QWidget* w = win("DiplomacyWindow");
    ASSERT_TRUE(w);
    const auto card = [&](const std::string& id) -> QWidget* {
        for (auto* c : w->findChildren<QWidget*>("Letter"))
            if (!c->isHidden() && c->property("letter").toString().toStdString() == id) return c;
        return nullptr;
    };
    // A missing card or label gives "(none)" and not an empty text, so a failure message shows
    // which it was.
    const auto waits = [&] {
        QWidget* c = card(lapses);
        QLabel* l = c ? c->findChild<QLabel*>("Waits") : nullptr;
        return l ? l->text().toStdString() : std::string("(none)");
    };
    EXPECT_EQ(waits(), "waits 1m 40s for an answer");
    // All cards are counted here, hidden ones too. The same count at the end therefore shows that
    // the lapsed card was removed and not merely hidden.
    const std::size_t others = w->findChildren<QWidget*>("Letter").size() - 1;
    QWidget* other = nullptr;
    for (auto* c : w->findChildren<QWidget*>("Letter"))
        if (c->property("letter").toString().toStdString() != lapses) other = c;
    // 100 - 57 leaves 43. Nothing is pressed or reopened; the window must notice the moved clock
    // by itself, so the test waits for the text to change.
    game.clock += 57.0;
    EXPECT_TRUE(until([&] { return waits() == "waits 43s for an answer"; })) << waits();
    // The time is up: its answers are no longer taken.
    game.clock += 50.0;
    EXPECT_TRUE(until([&] {
        QWidget* c = card(lapses);
        if (!c) return false;
        for (KButton* b : c->findChildren<KButton*>("Choice"))
            if (b->isEnabled()) return false;
        return waits() == "waits 0s for an answer";
    }));
    // The world lets it lapse, as its letters do: it leaves the open list.
    game.offers().erase(0);
    // The signal is sent by hand because the list was changed directly; it tells the open window
    // to drop the card.
    game.offers_changed.emit();
    EXPECT_TRUE(until([&] { return card(lapses) == nullptr; }));
    EXPECT_EQ(w->findChildren<QWidget*>("Letter").size(), others);
    EXPECT_EQ(card(other->property("letter").toString().toStdString()), other)
        << "the others keep their cards";
    EXPECT_TRUE(button(w, "Tab_letters")->text().contains(QString::number(others)));
}

// An answer chosen on a letter's card: the letter goes, and the lord's reply comes as a note that
// says who answers and what the player chose; a second press of the same button does nothing more.
TEST_F(Diplomacy, AnAnswerBringsTheLordsNoteWithTheChoiceMade) {
    ASSERT_TRUE(game.ai && game.ai->letters);
    Letters& L = *game.ai->letters;
    // This is set before the letter goes out, so the lord's answer is there after one flush and
    // the test need not move the clock.
    L.force_reply = "now";
    const std::string fid = lords().front();
    game.F.at(fid).temper = 0.2;
    const Var sent = L.send(fid, "greeting");
    ASSERT_FALSE(sent.value("id", "").empty());
    Dlg::diplomacy(gs.get(), "", "letters");
    flush();
    QWidget* w = win("DiplomacyWindow");
    ASSERT_TRUE(w);
    // findChild returns the first button named "Choice" on the card, so the check of its label
    // below also confirms which answer is being pressed.
    KButton* warm = nullptr;
    for (auto* c : w->findChildren<QWidget*>("Letter"))
        if (c->property("letter").toString().toStdString() == sent.value("id", ""))
            warm = c->findChild<KButton*>("Choice");
    ASSERT_TRUE(warm);
    EXPECT_EQ(warm->text(), "Send a warm answer");
    warm->click();
    // The card still exists until the flush, so the second press reaches the button; the count of
    // answered letters must stay at 1.
    warm->click();
    flush();
    EXPECT_EQ(game.P().stats.answered, 1);
    // _find gives -1 for a letter that is no longer in the list.
    EXPECT_EQ(L._find(sent.value("id", "")), -1);
    const QString shown = texts(win("DiplomacyWindow"));
    EXPECT_TRUE(shown.contains("answers")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("You chose: Send a warm answer")) << shown.toStdString();
}

// A letter written too soon after the last is refused, and the refusal does not read as the lord's
// own words; the letter before it was answered in the lord's name.
TEST_F(Diplomacy, ARefusedLetterIsNotPutInTheLordsMouth) {
    ASSERT_TRUE(game.ai && game.ai->letters);
    game.ai->letters->force_reply = "now";
    const std::string fid = lords().front();
    Dlg::diplomacy(gs.get(), fid, "lords");
    flush();
    const QString ruler = QString::fromStdString(game.F.at(fid).ruler);
    // The panel is looked up at each call because every letter sent redraws it. With no panel the
    // text is empty, and the startsWith checks fail.
    const auto reply = [&] {
        QWidget* panel = win("DiplomacyWindow")->findChild<QWidget*>("ReplyPanel");
        return panel ? texts(panel) : QString();
    };
    button(win("DiplomacyWindow"), "Tone_greet")->click();
    flush();
    // A lord's answer is shown as speech: his name, a colon and an opening quotation mark.
    EXPECT_TRUE(reply().startsWith(ruler + ": \"")) << reply().toStdString();
    // The clock is not moved between the two letters, which is what makes this one too soon. The
    // refusal must begin directly with its own words, with no name before it.
    button(win("DiplomacyWindow"), "Tone_joke")->click();
    flush();
    EXPECT_TRUE(reply().startsWith("Your last messenger has barely returned.")) << reply().toStdString();
}

// A lord caught lying twice: its page says so with a warning, and so does the head of its letter.
TEST_F(Diplomacy, ALiarIsMarkedOnItsPageAndOnItsLetters) {
    ASSERT_TRUE(game.ai && game.ai->letters);
    Letters& L = *game.ai->letters;
    const std::string fid = lords().front();
    // The count is set before the window opens, as the page is built from it. Two lies are written
    // as "twice".
    game.lv(fid).lied = 2;
    Dlg::diplomacy(gs.get(), fid, "lords");
    flush();
    const QString page = texts(win("DiplomacyWindow"));
    // The word before "words" depends on the lord, so it is taken from the same function that the
    // letters use.
    EXPECT_TRUE(page.contains(
        QString("Has lied to you twice.  Weigh %1 words with care.").arg(QString::fromStdString(L.his(fid)))))
        << page.toStdString();
    // The letter is sent while the window is open on the lord's page, so the press on the tab
    // below also has to bring up a card that was not there when the window was built.
    const Var sent = L.send(fid, "greeting");
    ASSERT_FALSE(sent.value("id", "").empty());
    button(win("DiplomacyWindow"), "Tab_letters")->click();
    flush();
    // Letters from other lords may be listed too, so the card is found by the id of the letter
    // sent, and the warning is looked for on that card alone.
    QWidget* card = nullptr;
    for (auto* c : win("DiplomacyWindow")->findChildren<QWidget*>("Letter"))
        if (c->property("letter").toString().toStdString() == sent.value("id", "")) card = c;
    ASSERT_TRUE(card);
    EXPECT_TRUE(texts(card).contains("Has lied to you twice."));
}
