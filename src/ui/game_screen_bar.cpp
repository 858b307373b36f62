// GameScreen: the top bar, the quest and threat panels and the chronicle ticker.
#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include "core/clock.h"
#include "core/defs.h"
#include "core/defs_quests.h"
#include "core/defs_ranks.h"
#include "core/game.h"
#include "ui/dialogs.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/shield_rect.h"
#include "ui/world_ui.h"

namespace zz {

namespace {

// Takes the view's own length, because a string_view need not end in a zero byte. The bytes are
// read as UTF-8.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The refreshes call this with the same colour again and again, so it compares first and leaves
// the palette alone, and with it the repaint, when nothing changes.
void set_colour(QLabel* l, const QColor& c) {
    QPalette pal = l->palette();
    if (pal.color(QPalette::WindowText) == c) return;
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

void set_text(QLabel* l, const QString& t) {
    if (l->text() != t) l->setText(t);
}

void set_tip(QWidget* w, const QString& t) {
    if (w->toolTip() != t) w->setToolTip(t);
}

// Maps v out of maxv onto the bar's own steps: 30 of 120 on a bar with a maximum of 200 is a
// quarter, so step 50. A maxv of 0 or less gives an empty bar and a v above maxv a full one. A NaN
// v passes straight through the clamp, because every comparison with it is false, and the isfinite
// test turns it into 0 before it can reach lround.
void set_bar(QProgressBar* bar, double v, double maxv) {
    const double frac = maxv > 0 ? std::clamp(v / maxv, 0.0, 1.0) : 0.0;
    const int at = std::isfinite(frac) ? int(std::lround(frac * bar->maximum())) : 0;
    if (bar->value() != at) bar->setValue(at);
}

// Asks isHidden(), the widget's own state, and not isVisible(), which is also false for a shown
// widget inside a hidden parent and would cause a needless setVisible on each refresh.
void show_if(QWidget* w, bool on) {
    if (!w->isHidden() != on) w->setVisible(on);
}

// Cuts toward zero and never rounds up, so a stock of 99.9 reads 99 and not 100. Infinity and NaN
// become 0, since casting them to an integer is undefined.
long long whole(double v) {
    return std::isfinite(v) ? static_cast<long long>(std::trunc(v)) : 0;
}

// A label that clips its text with an ellipsis to the width it is given. One that may take two
// lines breaks a text too long for one at the "  -  " that leaves the longer line shortest.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Only stores the choice. It takes effect at the next refit, so it is best set before the
    // text.
    void set_two_lines(bool on) { two_lines_ = on; }
    // Compares with the whole text and not with text(), which may hold a clipped version.
    // Otherwise a clipped label would be refitted each time the same string came in.
    void set_full(const QString& t) {
        if (full_ == t) return;
        full_ = t;
        refit();
    }
    const QString& full() const { return full_; }
    // The width at which the text reads whole on two lines (on one when it has no "  -  ").
    int two_line_width() const {
        const int at = split();
        const QFontMetrics fm = fontMetrics();
        // The 2 pixels of slack are the same as in sizeHint(). The separator is left out of both
        // halves because the line break stands in its place.
        return 2 + (at > 0 ? std::max(fm.horizontalAdvance(full_.left(at)),
                                      fm.horizontalAdvance(full_.mid(at + SEP.size())))
                           : fm.horizontalAdvance(full_));
    }
    // A least width of 0 lets a layout squeeze the label as far as it likes. The height comes from
    // the text now displayed, so it is that of two lines once the text is broken.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }
    // The width is measured from the whole text. Taken from the clipped text, the label would ask
    // for no more than it already had and could not grow back.
    QSize sizeHint() const override {
        return QSize(fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height());
    }

protected:
    // The new width is in force here, so the text is fitted again. This settles by itself: a refit
    // that leaves the width as it was brings no further resize.
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        refit();
    }

private:
    inline static const QString SEP = "  -  ";
    // Where the text breaks best in two: the "  -  " that leaves the longer line shortest; -1
    // for none.
    int split() const {
        const QFontMetrics fm = fontMetrics();
        int best = -1, widest = 0;
        // Counting characters as equally wide, "AA  -  BBBB  -  C" gives lines of 2 and 10 at the
        // first break, and of 11 and 1 at the second, so the first wins with 10. On a tie the
        // earlier break stays. A separator at the very start ends the search, since a break there
        // would leave an empty first line.
        for (int at = full_.indexOf(SEP); at > 0; at = full_.indexOf(SEP, at + 1)) {
            const int w = std::max(fm.horizontalAdvance(full_.left(at)),
                                   fm.horizontalAdvance(full_.mid(at + SEP.size())));
            if (best < 0 || w < widest) best = at, widest = w;
        }
        return best;
    }
    void refit() {
        const QFontMetrics fm = fontMetrics();
        const int room = std::max(0, width());
        // elidedText returns the text unchanged when it fits, so a difference from full_ below
        // means that one line is not enough. Each half is then elided on its own, because either
        // may still be too long.
        QString shown = fm.elidedText(full_, Qt::ElideRight, room);
        if (two_lines_ && shown != full_)
            if (const int at = split(); at > 0)
                shown = fm.elidedText(full_.left(at), Qt::ElideRight, room) + "\n" +
                        fm.elidedText(full_.mid(at + SEP.size()), Qt::ElideRight, room);
        if (text() != shown) setText(shown);
        // The height hints follow the number of lines displayed, so the layout has to ask for them
        // again.
        updateGeometry();
    }
    // The whole text as given. The label's own text() holds only what fits, so measuring and
    // comparing are done on this one.
    QString full_;
    bool two_lines_ = false;
};

// The Ignored policy makes the layout hand out whatever width is left, whatever the text would
// like. Mouse events fall through to the widget behind, so pointing at the name or the realm line
// is pointing at the name box, which carries the tooltip for both.
ElidedLabel* elided(int size, QColor colour, const std::string& kind) {
    auto* l = new ElidedLabel;
    l->setFont(K::font_px(kind, size));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

} // namespace

// --- the top bar ------------------------------------------------------------------------------------

KButton* GameScreen::_top_btn(const std::string& icon, const QString& tip, std::function<void()> cb) {
    return K::icon_button(icon, 52, std::move(cb), tip);
}

// The badge is a bare child of the button, outside any layout, so it is placed by hand in the top
// right corner. It stays hidden until _refresh_letters has a count above zero for it.
QLabel* GameScreen::_badge(KButton* b) {
    QLabel* l = K::label("0", 13, Qt::white, "bold");
    l->setObjectName("Badge");
    l->setParent(b);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QString("background: %1; border-radius: %2px; padding: 0px %3px;")
                         .arg(css(K::C_BAD))
                         .arg(K::u(9))
                         .arg(K::u(4)));
    l->setMinimumSize(K::u(18), K::u(18));
    l->adjustSize();
    l->move(b->width() - l->width(), 0);
    l->hide();
    return l;
}

// Makes a whole new bar and points the members at its pieces. _fit_top calls it again for each new
// scale, so any member that refers to a piece of the bar has to be set here, or it would be left
// pointing into the old one. Sizes are taken from the kit scale in force during the call, and the
// figures stay blank or zero until _refresh fills them in.
void GameScreen::_build_top() {
    top = K::dark_panel(8);
    top->setObjectName("TopBar");
    top->setParent(this);
    Box* row = K::hbox(12);
    top->inner()->add(row);

    shield_ctl = K::shield(game_.P().arms, QSize(44, 52));
    shield_ctl->setFixedSize(K::u(QSize(44, 52)));
    row->add(shield_ctl);

    auto* box = K::vbox(0);
    box->setObjectName("NameBox");
    name_label = elided(22, K::C_GOLD2, "head");
    sub_label = elided(16, K::C_PARCH2, "body");
    // The bar has the height of two lines beside the name: a realm line cut short takes both.
    static_cast<ElidedLabel*>(sub_label)->set_two_lines(true);
    box->add(name_label);
    box->add(sub_label);
    box->setMinimumWidth(K::u(150));
    // _refresh raises the minimum width to suit the realm line, so the starting value is kept
    // apart as a property. Without it the limits worked out from that value would creep upwards.
    box->setProperty("least", box->minimumWidth());
    name_box = box;
    row->add(box, 1);

    // The labels and chips are stored under the names in Defs::RES, and _refresh looks them up by
    // the same names.
    for (auto good : Defs::RES) {
        const std::string g(good);
        auto* chip = K::panel(QColor::fromRgbF(0.08f, 0.05f, 0.03f, 0.55f),
                              QColor::fromRgbF(0.8f, 0.65f, 0.3f, 0.3f), 1, 6, 0);
        chip->setObjectName(qs("Chip_" + g));
        Box* c = K::hbox(5);
        c->add(K::icon(g, 28));
        Box* nums = K::vbox(0);
        res_amount[g] = K::label("0", 18, K::C_PARCH, "bold");
        res_rate[g] = K::label("", 13, QColor("#9bd07a"));
        nums->add(res_amount[g]);
        nums->add(res_rate[g]);
        c->add(nums);
        chip->inner()->add(c);
        // At least 92 wide, and never narrower than its figures: a fixed minimum width would let
        // the bar squeeze the chip below what it shows.
        const QMargins m = chip->layout()->contentsMargins();
        // The strut lies inside the chip's margins, so these come off first: with 6 on each side,
        // 92 leaves 80.
        static_cast<QBoxLayout*>(chip->layout())->addStrut(std::max(0, K::u(92) - m.left() - m.right()));
        res_chip[g] = chip;
        row->add(chip);
    }

    Box* honour = K::vbox(2);
    Box* hrow = K::hbox(4);
    hrow->add(K::icon("honour", 20));
    honour_label = K::label("", 15, K::C_PARCH, "bold");
    hrow->add(honour_label, 1);
    // Kept so that _refresh can swap this row and the bar below it for the rank button.
    honour_row = hrow;
    honour->add(hrow);
    honour_bar = K::progress(0, 1, 8);
    honour->add(honour_bar);
    rank_btn = K::accent_button(
        "Rise in Rank",
        [this] {
            // promote() answers with the reason it was refused, or with an empty string when it
            // went through.
            const std::string why = game_.promote();
            if (!why.empty()) {
                show_toast(qs(why), "bad");
                K::play("deny");
            }
        },
        0, K::C_GREEN);
    rank_btn->set_font_px(15);
    rank_btn->hide();
    honour->add(rank_btn);
    reign_label = elided(14, K::C_GOLD2, "body");
    reign_label->setMinimumWidth(K::u(210));
    // The line is clipped to its width, so online its whole text is also its tooltip: the label
    // takes the pointer for that.
    reign_label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    honour->add(reign_label);
    // One fixed width, whether the honour figures or the rank button is showing, so the swap does
    // not push the rest of the bar sideways.
    honour->setFixedWidth(K::u(300));
    row->add(honour);

    Box* btns = K::hbox(6);
    letters_btn = _top_btn("letter", "Diplomacy & letters (L)", [this] { Dlg::diplomacy(this, ""); });
    letters_badge = _badge(letters_btn);
    reports_btn = _top_btn("war", "Battle Reports (R): every attack, and you can watch each one again",
                           [this] { Dlg::reports(this); });
    reports_badge = _badge(reports_btn);
    btns->add(letters_btn);
    btns->add(reports_btn);
    btns->add(_top_btn("castle", "Your Kingdom (K)", [this] { Dlg::kingdom(this); }));
    btns->add(_top_btn("chronicle", "The Chronicle (C)", [this] { Dlg::chronicle(this); }));
    btns->add(_top_btn("settings", "Settings (Esc)", [this] { Dlg::settings(this); }));
    btns->add(_top_btn("info", "The Lord's Handbook (H): how everything works, and your first steps",
                       [this] { Dlg::guide(this, "start"); }));
    row->add(btns);
}

// Sizes are settled when the pieces are made, so fitting means building the bar again at another
// top_scale. A bar at scale 1 that needs 2000 in a window of 1600 gets 1600 / 2000 * 0.95 = 0.76.
// The next pass finds it needing about 1520, which is under 1600 but over 0.88 * 1600 = 1408, and
// stops.
void GameScreen::_fit_top() {
    // The screen's own pieces are built at its scale, whatever window stands over it.
    const K::ScreenScale at_screen;
    const int w = width();
    if (w <= 0 || !top) return;
    // The bar's least width is nearly proportional to its scale. Its figures change as the realm
    // does, so the bar is fitted with room to spare, and grows back only once it has plenty.
    for (int pass = 0; pass < 4; ++pass) {
        // Measured with the style's padding, which a control takes only once polished.
        top->ensurePolished();
        const int need = top->minimumSizeHint().width();
        if (need <= 0) return;
        // The 0.95 aims between the two limits, so a bar just fitted is neither too wide nor
        // narrow enough to grow, and small changes in its figures do not send it back and forth.
        // Growing works the same way: at scale 0.5, needing 800 of 1600, it goes to 0.95. It never
        // grows past 1.
        double want = top_scale;
        if (need > w)
            want = top_scale * w / need * 0.95;
        else if (top_scale < 1.0 && need < 0.88 * w)
            want = std::min(1.0, top_scale * w / need * 0.95);
        else
            return;
        // A window too narrow for any bar (a thumbnail) keeps one still legible.
        want = std::max(want, 0.3);
        // Ends the passes when another build would change nothing to speak of, as when the bar is
        // already at the floor of 0.3 and still too wide.
        if (std::abs(want - top_scale) < 0.002) return;
        // top_scale multiplies the kit's scale for the length of _build_top only. It is put back
        // straight after, so that whatever is built next keeps the ordinary size.
        const double kit = K::scale();
        top_scale = want;
        KPanel* old = top;
        K::set_scale(kit * top_scale);
        _build_top();
        K::set_scale(kit);
        // A new child starts on top of its siblings. Placing it under the old bar gives it the old
        // place in the stack, below whatever was lying over that bar.
        top->stackUnder(old);
        old->hide();
        // Deleted from the event loop and not here, so a button of the old bar whose click is
        // still being handled stays alive until that is done.
        old->deleteLater();
        top->show();
        // The new labels are blank, and the least width depends on the figures in them, so they
        // are filled before the next pass measures.
        _refresh();
        _refresh_letters();
    }
}

// Copies the state of the realm into the widgets made by _build_top. Most of the writes compare
// first, so it can run often at little cost. It does nothing while no game is running.
void GameScreen::_refresh() {
    const K::ScreenScale at_screen;
    if (!game_.running || !_mine()) return;
    ++refreshes;
    const std::string& me = game_.me;
    const RealmRates rates = game_.realm_rates();
    const auto& towns = game_.settlements_of(me);
    for (std::size_t i = 0; i < Goods::N; ++i) {
        const std::string g(Defs::RES[i]);
        const double amount = game_.total_res(me, g);
        set_text(res_amount[g], qs(Game::fmt_num(amount)));
        const double rate = rates.res[i];
        set_text(res_rate[g], K::fmt_rate(rate));
        // A loss smaller than 0.05 still counts as even: -0.04 stays green and -0.05 turns red.
        // The second test is written as a negation so that a NaN rate comes out green as well.
        set_colour(res_rate[g],
                   rate >= 0 || !(std::abs(rate) >= 0.05) ? QColor("#9bd07a") : QColor("#ff8a70"));
        QString tip;
        if (g == "gold") {
            const double cap = game_.gold_cap(me);
            tip = QString("Gold: %1 / %2 (shared by all your lands)\n%3 a minute")
                      .arg(whole(amount))
                      .arg(whole(cap))
                      .arg(K::fmt_rate(rate)) +
                  QString("\nPaid soldiers cost %1 gold a minute.").arg(rates.upkeep_gold, 0, 'f', 1);
            // The colour changes from one below the cap, because the amount has a fraction: with a
            // cap of 500 it turns at 499.
            set_colour(res_amount[g], amount >= cap - 1 ? QColor("#ffb08a") : K::C_PARCH);
        } else {
            tip = QString("%1 in all your towns: %2\n%3 a minute (with your sites)\n")
                      .arg(qs(Defs::res_name(g)))
                      .arg(whole(amount))
                      .arg(K::fmt_rate(rate));
            std::vector<std::pair<double, std::string>> by;
            for (const auto& sid : towns)
                by.emplace_back(game_.stock_of(sid, g), sid);
            // Largest stock first. The stable sort keeps towns with equal stocks in the order of
            // settlements_of, so they do not swap places between refreshes. Only the first six are
            // listed.
            std::stable_sort(by.begin(), by.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (std::size_t k = 0; k < by.size() && k < 6; ++k) {
                // A town not found in S is listed under its id.
                const auto it = game_.S.find(by[k].second);
                tip += QString("\n  %1: %2")
                           .arg(qs(it == game_.S.end() ? by[k].second : it->second.seat))
                           .arg(whole(by[k].first));
            }
            if (g == "food")
                tip += QString("\n\nPeople and soldiers eat %1 a minute.").arg(rates.eat, 0, 'f', 1);
            set_colour(res_amount[g], K::C_PARCH);
        }
        set_tip(res_chip[g], tip);
    }

    const Profile& P = game_.P();
    const QString name_line = QString("%1 %2").arg(qs(game_.player_title()), qs(P.name));
    const int shires = int(game_.regions_of(me).size());
    // The "  -  " between the parts must stay the same as ElidedLabel's SEP, since those are the
    // places where the realm line may break in two.
    const QString sub = QString("%1  -  %2, %3, %4  -  %5")
                            .arg(qs(P.house), dlg::counted(shires, "shire", "shires"),
                                 dlg::counted(qsizetype(towns.size()), "town", "towns"),
                                 dlg::counted(qsizetype(game_.sites_of(me).size()), "site", "sites"),
                                 dlg::counted(game_.faction_men(me), "soldier", "soldiers"));
    // The casts are unchecked. They hold because _build_top makes both labels with elided().
    static_cast<ElidedLabel*>(name_label)->set_full(name_line);
    static_cast<ElidedLabel*>(sub_label)->set_full(sub);
    // The name box keeps room for the realm line on two lines (capped, for a very long house
    // name); a bar grown wider than the window by it is fitted again, smaller.
    const int least = name_box->property("least").toInt();
    // With a least of 150, a line that asks for 320 gets 320, one that asks for 600 gets 450, and
    // one that asks for 90 gets 150.
    name_box->setMinimumWidth(
        std::clamp(static_cast<ElidedLabel*>(sub_label)->two_line_width(), least, 3 * least));
    // Put off to the event loop because _fit_top itself calls this function, and a rebuild from
    // here would run inside that one. A bar at the floor of 0.3 cannot shrink further, so the test
    // against 0.31 keeps it from asking again at each refresh.
    if (top->minimumSizeHint().width() > width() && width() > 0 && top_scale > 0.31)
        QTimer::singleShot(0, this, [self = QPointer<GameScreen>(this)] {
            if (self) self->_layout();
        });
    set_tip(name_box, name_line + "\n" + sub);
    if (shield_ctl->arms() != P.arms) shield_ctl->set_arms(P.arms);

    // Zero or less means there is no next rank. The branch for that shows a full bar and no
    // button.
    const double nxt = game_.next_rank_honour();
    const double h = P.honour;
    if (nxt > 0) {
        const Defs::RankDef* cur_rank = Defs::rank(P.rank);
        const double cur = cur_rank ? cur_rank->honour : 0;
        // The bar measures only the stretch between two ranks, while the label gives the totals.
        // With the present rank at 100, the next at 300 and an honour of 150, the bar stands at 50
        // of 200, a quarter, beside "150 / 300".
        set_bar(honour_bar, h - cur, nxt - cur);
        const QString next_title = qs(Defs::rank_title(P.rank + 1, P.female));
        set_text(honour_label,
                 QString("Honour %1 / %2  (next: %3)").arg(whole(h)).arg(whole(nxt)).arg(next_title));
        const bool ready = h >= nxt;
        show_if(rank_btn, ready);
        show_if(honour_row, !ready);
        show_if(honour_bar, !ready);
        if (ready) {
            const int fee = game_.promote_fee();
            const QString label = QString("Become %1 - %2 gold").arg(next_title).arg(fee);
            if (rank_btn->text() != label) rank_btn->setText(label);
            // The button is reused from one refresh to the next, so it is enabled and given an
            // empty reason and its usual tooltip first. cant_pay_gold comes last, so that these
            // lines do not overwrite what it sets.
            rank_btn->setEnabled(true);
            K::cant_pay(rank_btn, "");
            set_tip(rank_btn,
                    "You have won the honour. Pay the heralds' fee to be raised in rank:\nnew soldiers, "
                    "taller buildings - and a realm that takes you more seriously.");
            K::cant_pay_gold(
                rank_btn, fee,
                QString("You have won the honour, but the heralds ask %1 gold.\nEarn it with taxes, "
                        "markets, trade - or a vein of gold.")
                    .arg(fee));
        }
    } else {
        set_bar(honour_bar, 1, 1);
        set_text(honour_label, QString("Honour %1").arg(whole(h)));
        show_if(rank_btn, false);
        show_if(honour_row, true);
        show_if(honour_bar, true);
    }

    QString reign;
    if (P.crowned) {
        reign = "Reign: " + qs(Game::fmt_time(game_.reign_seconds()));
    } else {
        // A quest made up on the spot, so that the line counts shires through the same
        // quest_progress as a real quest of this type. It is never added to the game.
        Defs::QuestDef england;
        england.type = "country";
        england.c = "ENG";
        const auto [have, need] = game_.quest_progress(england);
        reign = QString("England: %1 / %2 shires for the Crown").arg(have).arg(need);
    }
    // Only in a multiplayer game does status_line rework the line and choose its colour. Otherwise
    // the label keeps the colour it was built with.
    if (game_.multi) {
        const auto [text, colour] = WorldUI::status_line(game_, reign);
        reign = text;
        QPalette pal = reign_label->palette();
        pal.setColor(QPalette::WindowText, colour);
        reign_label->setPalette(pal);
        set_tip(reign_label, reign);
    }
    static_cast<ElidedLabel*>(reign_label)->set_full(reign);
    // The quest panel is refreshed along with the bar, also when _fit_top calls this, so
    // _build_left must have run before a game is running.
    _refresh_quest();
}

void GameScreen::_refresh_letters() {
    const K::ScreenScale at_screen;
    if (!_mine()) return;
    // Each offer and each open letter counts as one, and the alarm adds one however much lies
    // behind it: 2 offers, 3 letters and an alarm make 6. Offers that are not an array count as
    // none.
    const int letters = (game_.offers().is_array() ? int(game_.offers().size()) : 0) +
                        WorldUI::open_mail(game_) + (WorldUI::alarm_mail(game_) ? 1 : 0);
    int unseen = 0;
    for (const auto& r : game_.P().reports)
        unseen += r.seen ? 0 : 1;
    for (auto [badge, n] : {std::pair{letters_badge, letters}, std::pair{reports_badge, unseen}}) {
        set_text(badge, QString::number(n));
        // Going from 9 to 10 makes the badge wider, so it takes its new size first and is then
        // moved to keep its right edge on the button's.
        badge->adjustSize();
        badge->move(badge->parentWidget()->width() - badge->width(), 0);
        show_if(badge, n > 0);
    }
}

// --- the left column ------------------------------------------------------------------------------

void GameScreen::_build_left() {
    const K::ScreenScale at_screen;
    auto* col = K::vbox(10);
    col->setObjectName("LeftColumn");
    col->setParent(this);
    left_ = col;

    quest_panel = K::dark_panel(10);
    quest_panel->setObjectName("QuestPanel");
    Box* q = K::vbox(4);
    Box* qhead = K::icon_label("quest", "QUEST", 15, K::C_GOLD, 22, "head");
    qhead->box()->addStretch(1);
    q->add(qhead);
    quest_title = K::label("", 20, K::C_GOLD2, "head");
    quest_title->setWordWrap(true);
    quest_text = K::label("", 16, K::C_PARCH);
    quest_text->setWordWrap(true);
    q->add(quest_title);
    q->add(quest_text);
    Box* prow = K::hbox(8);
    quest_bar = K::progress(0, 1, 10);
    prow->add(quest_bar, 1);
    quest_prog = K::label("", 15, K::C_PARCH, "bold");
    prow->add(quest_prog);
    q->add(prow);
    Box* rrow = K::hbox(6);
    rrow->add(K::label("Reward:", 15, K::C_PARCH2));
    // Left empty here. _refresh_quest clears and refills it whenever the quest changes.
    quest_rew = K::hbox(8);
    rrow->add(quest_rew);
    rrow->box()->addStretch(1);
    q->add(rrow);
    quest_panel->inner()->add(q);
    col->add(quest_panel);

    threat_panel = new KPanel(K::sb(QColor::fromRgbF(0.32f, 0.07f, 0.05f, 0.92f), K::C_GOLD, 2, 8, 8, 10));
    threat_panel->setObjectName("ThreatPanel");
    Box* t = K::vbox(6);
    Box* thead = K::icon_label("war", "THREATS", 15, K::C_GOLD2, 22, "head");
    thead->box()->addStretch(1);
    t->add(thead);
    threat_list = K::vbox(8);
    t->add(threat_list);
    threat_panel->inner()->add(t);
    threat_panel->hide();
    col->add(threat_panel);
    // The stretch takes the height left over, so both panels sit at the top at their own heights.
    col->box()->addStretch(1);
}

void GameScreen::_refresh_quest() {
    const K::ScreenScale at_screen;
    const Defs::QuestDef* q = game_.current_quest();
    show_if(quest_panel, q != nullptr);
    if (!q) return;
    const auto [have, need] = game_.quest_progress(*q);
    // Titles and rewards are rebuilt only when the quest changes. The progress further down is
    // written at each refresh.
    if (q->id != _quest_id) {
        _quest_id = std::string(q->id);
        quest_title->setText(qs(q->title));
        quest_text->setText(qs(q->text));
        K::clear(quest_rew);
        for (auto good : Defs::RES) {
            // Rewards are shown in the order of Defs::RES, and entries for the same good are added
            // together. A good with no positive sum gets no icon.
            double amt = 0;
            for (const auto& [k, v] : q->rew)
                if (k == good) amt += v;
            if (!(amt > 0)) continue;
            quest_rew->add(
                K::icon_label(std::string(good), QString::number(whole(amt)), 15, K::C_PARCH, 18, "bold"));
        }
        if (q->honour > 0)
            quest_rew->add(K::icon_label("honour", QString::number(q->honour), 15, K::C_PARCH, 18, "bold"));
    }
    // Progress past the goal is shown as the goal: 7 of 5 reads "5 / 5".
    const int shown = std::min(have, need);
    set_bar(quest_bar, shown, std::max(1, need));
    set_text(quest_prog, QString("%1 / %2").arg(shown).arg(need));
}

// The army must exist, since at() throws for an unknown id; _refresh_threats checks first. The
// buttons capture copies of the ids and not the army, which may be gone by the time one is
// clicked. Only the arrival time is updated after the row is made.
QWidget* GameScreen::_make_threat_row(const std::string& aid) {
    const K::ScreenScale at_screen;
    const Army& a = game_.A.at(aid);
    const std::string t = a.target;
    auto* row = K::vbox(3);
    row->setObjectName(qs("Threat_" + aid));
    Box* first = K::hbox(6);
    std::vector<std::string> arms;
    std::string owner_name = a.owner;
    // An owner not found in F is shown by its id, with an empty list of arms.
    if (auto f = game_.F.find(a.owner); f != game_.F.end()) {
        arms = f->second.arms;
        owner_name = f->second.name;
    }
    first->add(K::shield(arms, QSize(22, 26)));
    auto* who = elided(15, K::C_PARCH, "bold");
    who->set_full(QString("%1 - %2").arg(qs(owner_name), dlg::counted(Game::men(a.units), "man", "men")));
    first->add(who, 1);
    QLabel* eta = K::label("", 15, K::C_GOLD2, "bold");
    first->add(eta);
    row->add(first);
    const char* verb = a.mode == "raid"   ? "coming to raid"
                       : a.mode == "raze" ? "coming to BURN"
                                          : "marching on";
    row->add(K::label(QString("%1 %2").arg(verb, qs(game_.place_name(t))), 14, K::C_PARCH2));
    Box* btns = K::hbox(6);
    btns->add(K::small_button("Go", [this, t] { select_place(qs(t)); }));
    // Shared by the two payment buttons: an empty answer means it went through, and anything else
    // is the reason to show.
    const auto told = [this](const std::string& why) {
        if (why.empty()) return;
        show_toast(qs(why), "bad");
        K::play("deny");
    };
    const bool raiders =
        a.owner == "danes" || a.owner == "french" || a.owner == "outlaws" || a.owner == "pretender";
    if (a.kind == "raid" && raiders) {
        const int price = game_.danegeld_cost(aid);
        KButton* pay = K::small_button(QString("Pay %1 gold").arg(price),
                                       [this, aid, told] { told(game_.pay_danegeld(aid)); });
        pay->setObjectName("PayDanegeld");
        pay->setToolTip("Pay them to go away. They may come back richer!");
        K::cant_pay_gold(pay, price);
        btns->add(pay);
    }
    if (a.owner == "rebels") {
        // The figure on the button is three for each man: 40 men make it 120.
        KButton* appease = K::small_button(QString("Appease %1").arg(Game::men(a.units) * 3),
                                           [this, aid, told] { told(game_.appease_rebels(aid)); });
        appease->setObjectName("Appease");
        btns->add(appease);
    }
    btns->add(K::small_button("Reinforce", [this, t] { Dlg::reinforce(this, t); }));
    // The tavern's level is asked only for a target that is not a site and is found in S.
    if (!game_.is_site(t) && game_.S.contains(t) && game_.lvl(t, "tavern") > 0)
        btns->add(K::small_button("Hire", [this, t] {
            // select_place opens the panel without naming a tab, so the recruit tab has to be
            // asked for after it.
            select_place(qs(t));
            show_place(t, "recruit");
        }));
    btns->box()->addStretch(1);
    row->add(btns);
    threat_list->add(row);
    _threat_rows[aid] = eta;
    return row;
}

void GameScreen::_refresh_threats() {
    const std::vector<std::string> ids = game_.incoming_threats();
    std::string sig;
    // The ids in order, such as "a7,a9". Rows are rebuilt only when this string changes, so
    // between changes the buttons stay in place and a press under way is not cut short by a
    // refresh.
    for (const auto& id : ids)
        sig += (sig.empty() ? "" : ",") + id;
    if (sig != _threat_sig) {
        _threat_sig = sig;
        K::clear(threat_list);
        // Both lists hold plain pointers into the rows just cleared, so they must be emptied
        // together with them.
        _threat_rows.clear();
        _threat_order.clear();
        // At most five rows are made, however many armies are coming.
        for (std::size_t i = 0; i < ids.size() && i < 5; ++i)
            if (game_.A.contains(ids[i])) _threat_order.emplace_back(ids[i], _make_threat_row(ids[i]));
    }
    show_if(threat_panel, !ids.empty());
    for (auto& [aid, eta] : _threat_rows)
        if (game_.A.contains(aid)) set_text(eta, qs(Game::fmt_time(game_.army_eta(aid))));
    if (!ids.empty()) _fit_threats();
}

// Shows as many rows as fit below the panel's top. With a window 800 high, the panel at 400 and a
// frame of 60, the room is 800 - 12 - 400 - 60 = 328. Rows of 100 with gaps of 8 reach 100, 208
// and 316, and a fourth would reach 424, so three are shown.
void GameScreen::_fit_threats() {
    const K::ScreenScale at_screen;
    // What the panel needs beyond its list: heading, padding and gaps. Both hints include the rows
    // now showing, so these cancel out.
    const int frame = threat_panel->minimumSizeHint().height() - threat_list->minimumSizeHint().height();
    const int room = height() - 12 - threat_panel->mapTo(this, QPoint(0, 0)).y() - frame;
    int used = 0;
    bool dropped = false;
    for (std::size_t i = 0; i < _threat_order.size(); ++i) {
        QWidget* row = _threat_order[i].second;
        const int hgt = row->minimumSizeHint().height() + (i > 0 ? K::u(8) : 0);
        // The first row stays even when there is no room for it. Once one is dropped, so are all
        // that follow, so a short row further down never shows while an earlier threat is left
        // out.
        const bool stays = i == 0 || (!dropped && used + hgt <= room);
        if (stays)
            used += hgt;
        else
            dropped = true;
        show_if(row, stays);
    }
}

// --- the ticker -------------------------------------------------------------------------------------

void GameScreen::_refresh_ticker() {
    const K::ScreenScale at_screen;
    if (!ticker || !_mine()) return;
    K::clear(ticker);
    // The stretch comes first and pushes the lines to the bottom, with the newest lowest.
    ticker->box()->addStretch(1);
    // The room is worked out in unscaled units, which K::u turns back into pixels. A window of
    // 1920 pixels at scale 1.5 is 1280 units wide and gives 1280 / 2 - 220 = 420.
    const double units_w = width() > 0 ? width() / K::scale() : 1920.0;
    const double room = std::clamp(units_w / 2 - 220, 360.0, 740.0);
    const std::vector<ChronEntry> log = WorldUI::chronicle_lines(game_);
    const std::size_t n = std::min<std::size_t>(4, log.size());
    // The last four entries, oldest first. Of ten these are 6 to 9, with ages 3 to 0 and opacities
    // of 0.52, 0.68, 0.84 and 1. An empty log gives no turns.
    for (std::size_t i = log.size() - n; i < log.size(); ++i) {
        const ChronEntry& e = log[i];
        const int age = int(log.size() - 1 - i);
        QColor c("#fff4dc");
        if (e.kind == "bad" || e.kind == "war")
            c = QColor("#ffc4a8");
        else if (e.kind == "good")
            c = QColor("#e8f5c8");
        else if (e.kind == "diplo")
            c = QColor("#cfe2ff");
        QLabel* l = K::label(qs(e.text), 16, c, "bold");
        l->setWordWrap(true);
        // The few units added keep a short line from wrapping at its own measured width.
        const int text_w = QFontMetrics(l->font()).horizontalAdvance(l->text()) + K::u(6);
        l->setMinimumWidth(std::min(text_w, K::u(room)));
        l->setMaximumWidth(K::u(room));
        // The column measures a line's height at its own, wider, width; a line just longer than
        // the room would get one row for two. It is as tall as it is when most squeezed.
        l->setMinimumHeight(l->heightForWidth(l->minimumWidth()));
        auto* pill =
            new KPanel(K::sb(QColor::fromRgbF(0.09f, 0.06f, 0.04f, 0.62f), Qt::transparent, 0, 5, 0, 10));
        StyleBox sb = pill->style_box();
        sb.content = QMarginsF(K::u(10), K::u(2), K::u(10), K::u(3));
        pill->set_box(sb);
        pill->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        pill->inner()->add(l);
        pill->setProperty("age", age);
        auto* fx = new QGraphicsOpacityEffect(pill);
        fx->setOpacity(1.0 - age * 0.16);
        pill->setGraphicsEffect(fx);
        ticker->add(pill);
        ticker->box()->setAlignment(pill, Qt::AlignLeft);
    }
    // The 24 beyond the text's room holds the pill's padding of 10 on each side. With a room of
    // 740 the column is 764 wide.
    const int right = K::u(16 + room + 24);
    ticker->setGeometry(K::u(16), 0, right - K::u(16), height() - K::u(16));
}

} // namespace zz
