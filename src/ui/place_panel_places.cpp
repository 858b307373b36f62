// PlacePanel: the views of places that are not the player's own towns: foreign places, resource
// sites (own, free and others') and ruins; with the scout report and the attack row they share.
#include <algorithm>
#include <cmath>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>

#include "core/counted.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/villages.h"
#include "sim/ai.h"
#include "sim/wilds.h"
#include "ui/custom_draw.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/message_ui.h"
#include "ui/panel_text.h"
#include "ui/place_panel.h"
#include "ui/world_ui.h"

namespace zz {

namespace {

QColor qc(const Colour& c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

// QLabel draws its text with the WindowText role. Changing just that role in a copy of the present
// palette leaves the label's other colours as they were.
void set_col(QLabel* l, const QColor& c) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

// Stands in for a faction's arms where there is no faction to take them from: an owner missing
// from g.F, an unclaimed site, or a ruin. It must keep the same number and order of entries as a
// faction's list, since _header takes either.
const std::vector<std::string> NEUTRAL_ARMS{"#8a8273", "plain", "#d8cfb8", "none", "#d8cfb8"};
// Measured on the world's clock, before the pace is applied: a report aged 1499 is fresh and one
// aged 1500 is old, whatever time the label shows.
constexpr double FRESH_S = 1500.0;

// A region that is not on the map gives back its own id, so the header still has something to
// print.
std::string shire_of(const Game& g, const std::string& region) {
    const auto r = g.MAP.find(region);
    return r == g.MAP.end() ? region : r->second.name;
}

// The limits belong to the better word: 1.3 is "Rich", 1.0 is "Good" and 0.99 is "Poor".
QString rich_word(double rich) {
    return rich >= 1.3 ? "Rich" : rich >= 1.0 ? "Good" : "Poor";
}

} // namespace

// --- foreign places --------------------------------------------------------------------------------

void PlacePanel::_build_foreign() {
    const Game& g = g_;
    const std::string sid = pid;
    const Settlement& s = g.S.at(sid);
    const std::string o = s.owner;
    // The owner may have no entry in g.F, so f has to be tested before use. lord is true only when
    // the entry was found, which is why the branches under it read f directly.
    const auto f = g.F.find(o);
    const bool lord = f != g.F.end() && f->second.kind == "lord";
    const bool other = WorldUI::is_other(g, o);
    const std::string rel = g.get_rel(g.me, o);
    // The colour of the owner line follows the kind of owner: another player gets the colour of
    // the relation, a lord at war or any owner that is not a lord gets red, and a lord not at war
    // gets the quiet ink.
    _header(f != g.F.end() ? f->second.arms : NEUTRAL_ARMS, qs(g.sname(sid)),
            _seat_sub(sid, cap_first(qs(g.SET.at(sid).tier)), ""), _rel_text(o),
            other                   ? WorldUI::rel_colour(g, o)
            : rel == "war" || !lord ? K::C_RED
                                    : K::C_INK2);

    // The order of these cases matters. Another player is tested first and so never gets a lord's
    // mood line, even if the faction is of the lord kind. The last case takes whatever is left,
    // including an owner with no faction entry, whose bare id is then printed.
    if (other) {
        body->add(K::label(fmt("%s  -  another player", g.who(o).c_str()), 16, K::C_INK, "bold"));
        // A declared war that has not begun yet: when it does.
        if (WorldUI::rel(g, o).s == "notice") {
            QLabel* when = K::label(qs(WorldUI::rel_word(g, o)), 15, K::C_BAD);
            when->setObjectName("WarNotice");
            when->setWordWrap(true);
            body->add(when);
        }
    } else if (lord) {
        const Defs::PersonalityDef* pd = Defs::personality(f->second.pers);
        body->add(K::label(fmt("%s  -  %s", f->second.ruler.c_str(), pd ? std::string(pd->name).c_str() : ""),
                           16, K::C_INK, "bold"));
        // The colour is chosen from the exact opinion and the number shown is rounded. An opinion
        // of 7.6 therefore reads +8 but keeps the neutral colour, because 7.6 has not reached 8.
        const double op = g.opinion(o);
        const int opi = int(std::lround(op));
        QLabel* feel =
            K::label(fmt("Feels %s towards you (%+d)", std::string(Game::mood_word(op)).c_str(), opi), 15,
                     op >= 8    ? K::C_GOOD
                     : op <= -8 ? K::C_BAD
                                : K::C_INK2);
        feel->setObjectName("Mood");
        body->add(feel);
    } else if (f != g.F.end() && f->second.kind == "free") {
        _add_text("Free folk who answer to no lord. Take it by force - or buy their loyalty with gold.",
                  K::C_INK, 15);
    } else {
        _add_text(fmt("Held by %s! Drive them out.", f != g.F.end() ? f->second.name.c_str() : o.c_str()),
                  K::C_BAD, 15);
    }

    // Walls and keep are named even at level 0, since their absence matters to an attacker, while
    // towers are mentioned only where there are some. The stretch at the end holds the labels to
    // the left.
    zz::Box* def = K::hbox(12);
    def->add(K::icon_label("walls", s.walls > 0 ? qs(Defs::lvl_name("walls", s.walls)) : "No walls", 15));
    def->add(K::icon_label("keep", s.keep > 0 ? qs(Defs::lvl_name("keep", s.keep)) : "No keep", 15));
    if (s.towers > 0) def->add(K::icon_label("towers", qs(counted(s.towers, "tower", "towers")), 15));
    def->box()->addStretch(1);
    body->add(def);

    _intel_box(sid);
    body->add(K::sep_line());
    // An ally's view needs the game screen for its dialogs. Without a screen the place falls
    // through to the attack part like any other.
    if (WorldUI::is_ally(g, o) && gs) {
        // An ally's place offers soldiers to stand guard instead of an attack.
        WorldUI::ally_place(gs, body, sid, [this] { _rebuild_soon(); });
    } else {
        _attack_actions(sid);
        // Has to come after _attack_actions, which makes the row that is looked up here. If no
        // place of the player can reach the town there is no row, and its own explanation stands
        // alone. Otherwise each button of the row is greyed with the reason, which is also written
        // out below.
        if (const std::string why = WorldUI::attack_block(g, sid); !why.empty())
            if (auto* row = body->findChild<zz::Box*>("AttackRow")) {
                for (auto* b : row->findChildren<KButton*>())
                    WorldUI::grey(b, why);
                _add_text(qs(why), K::C_BAD, 15);
            }
    }
    if (WorldUI::is_other(g, o) && gs) {
        // The handler keeps a QPointer, which turns null if the screen is destroyed, where a plain
        // pointer would be left dangling.
        QPointer<GameScreen> screen(gs);
        KButton* h = K::accent_button(
            fmt("%s: Alliance, War and Peace", f->second.name.c_str()),
            [screen, o] { WorldUI::house(screen, o); }, 0, K::C_BLUE);
        h->setObjectName("HouseButton");
        body->add(h);
    }
    if (g.multi && gs) {
        QPointer<GameScreen> screen(gs);
        // Picks whom the message is addressed to at first: the owner if that is another player,
        // else the allies if there are any, else nobody.
        const std::string to = WorldUI::is_other(g, o) ? o : !WorldUI::allies(g).empty() ? "allies" : "";
        KButton* m = K::button("Message About This Place...", [screen, sid, to] {
            MessageUI::Opts opts;
            opts.place = sid;
            opts.to = to;
            MessageUI::compose(screen, opts);
        });
        m->setObjectName("MessageAboutPlace");
        WorldUI::grey(m, MessageUI::block_all(g));
        body->add(m);
    }

    if (lord && !g.multi) {
        KButton* d = K::button(fmt("Diplomacy with %s", f->second.name.c_str()), [this, o] {
            if (actions.diplomacy) actions.diplomacy(o);
        });
        d->setObjectName("Diplomacy");
        body->add(d);
    }
    // The offer needs both free folk as owners and an ai object in the game. The handler tests for
    // the ai again, as it runs at some later click.
    if (f != g.F.end() && f->second.kind == "free" && g.ai) {
        const int cost = g.ai->buy_allegiance_cost(sid);
        KButton* buy = K::button(fmt("Buy their allegiance (%d gold)", cost), [this, sid] {
            Game& gm = g_;
            if (!gm.ai) return;
            // The answer is an object with "ok" and "text". Anything else counts as a refusal
            // without words: no toast and no rebuild. On success the view is rebuilt, because it
            // was made for a place held by free folk.
            const Var r = gm.ai->buy_allegiance(sid);
            const bool ok = r.is_object() && r.value("ok", false);
            const std::string text = r.is_object() ? r.value("text", std::string()) : std::string();
            if (gs && !text.empty()) gs->show_toast(qs(text), ok ? "good" : "bad");
            if (ok) rebuild();
        });
        buy->setObjectName("BuyAllegiance");
        // A refusal by the rules comes before the question of money. The button then stays off
        // with that reason as its tip, and the price is checked only when the purchase is
        // otherwise allowed.
        if (const std::string why = g.ai->can_buy_allegiance(sid); !why.empty()) {
            buy->setEnabled(false);
            buy->setToolTip(qs(why));
        } else {
            buy->setToolTip("Win this town peacefully with gold.");
            K::cant_pay_gold(buy, cost);
        }
        body->add(buy);
    }
}

// Shows what the player's last report on this place says, or a rough guess when there is none, and
// offers a scout in both cases. It serves settlements and sites alike, so whatever applies to just
// one of them is tested before it is shown.
void PlacePanel::_intel_box(const std::string& id) {
    const Game& g = g_;
    _heading("SCOUT REPORT");
    const auto& intel = g.P().intel;
    const auto it = intel.find(id);
    const auto scout_btn = [this, id](const QString& text) {
        const int price = g_.scout_cost();
        KButton* b =
            K::button(fmt("%s (%d gold)", text.toUtf8().constData(), price), [this, id] { _send_scout(id); });
        b->setObjectName("SendScout");
        K::cant_pay_gold(b, price);
        body->add(b);
    };
    if (it == intel.end()) {
        // Without a report the true number is blurred. Above 15 it is rounded to the nearest ten,
        // so 16 reads "about 20" and 34 reads "about 30". Anything up to 15 reads "a few", even
        // when nobody is there.
        const int n = Game::men(g.place_gar(id));
        const QString men = n > 15 ? fmt("about %d", int(std::lround(n / 10.0)) * 10) : QString("a few");
        _add_text("You have not scouted here. Soldiers: " + men, K::C_INK, 15);
        scout_btn("Send a scout");
        return;
    }
    const IntelReport& r = it->second;
    // A report stamped later than the clock counts as brand new instead of having a negative age.
    // Freshness is judged on this raw age, and only the text is divided by the pace.
    const double age = std::max(0.0, g.clock - r.t);
    const bool fresh = age < FRESH_S;
    QLabel* when =
        K::label(fmt("Report from %s ago%s", Game::fmt_time(age / _pace()).c_str(), fresh ? "" : " (old!)"),
                 15, fresh ? K::C_GOOD : K::C_BAD, "bold");
    when->setObjectName("ReportAge");
    body->add(when);
    if (r.gar.empty()) body->add(K::label("No soldiers seen!", 15, K::C_GOOD, "bold"));
    auto* grid_w = new QWidget;
    auto* grid = new QGridLayout(grid_w);
    grid->setContentsMargins(0, 0, 0, 0);
    // Colours and tiers come from whoever owns the place now, not from the report, which may be
    // older than the last change of owner. With no known owner the portraits are grey and white at
    // tier 1.
    const std::string owner = g.place_owner(id);
    const bool owned = !owner.empty() && g.F.contains(owner);
    const QColor c1 = owned ? qc(g.faction_color(owner)) : QColor(128, 128, 128);
    const QColor c2 = owned ? qc(g.faction_color2(owner)) : QColor(Qt::white);
    // Counts the kinds shown, not the kinds walked, so the two columns fill without gaps: the
    // third kind seen has cell 2 and lands in row 1, column 0.
    int cell = 0;
    for (std::string_view u : Defs::UNIT_ORDER) {
        const int n = r.gar.get(u);
        if (n <= 0) continue;
        zz::Box* c = K::hbox(4);
        c->add(_portrait(std::string(u), 32, c1, c2, owned ? g.tier_of(owner, u) : 1));
        c->add(K::label(fmt("%d %s", n, Defs::units_name(u, n).c_str()), 14));
        grid->addWidget(c, cell / 2, cell % 2);
        ++cell;
    }
    body->add(grid_w);
    if (r.allies && !r.allies->empty())
        _add_text(fmt("+ %s sent by friends", counted(Game::men(*r.allies), "soldier", "soldiers").c_str()),
                  K::C_BAD, 15);
    // Wall damage is read from the world as it stands, not from the report, and only settlements
    // have it. Damage of 5% or less is not mentioned; 0.234 is shown as 23%.
    if (g.S.contains(id)) {
        const double dmg = g.wall_damage(id);
        if (dmg > 0.05)
            body->add(K::label(
                fmt("Their walls are broken (%d%%) and not yet repaired!", int(std::lround(dmg * 100))), 15,
                K::C_GOOD, "bold"));
    }
    if (r.pop) _add_text(fmt("About %d people live there.", *r.pop), K::C_INK, 15);
    // Workers and camp level are told for sites but not for the camps kept by wilds. A missing
    // level counts as 0, and the clamp keeps the index inside the table of camp names.
    if (r.workers && !(g.wilds && g.wilds->is_camp(id)))
        _add_text(
            fmt("%s, camp: %s", counted(*r.workers, "worker", "workers").c_str(),
                std::string(Defs::CAMP_LV[std::size_t(std::clamp(r.lvl.value_or(0), 0, Defs::CAMP_MAX))])
                    .c_str()),
            K::C_INK, 15);
    if (r.res && !r.res->empty()) _add_text(qs("Stores: " + Defs::res_str(*r.res)), K::C_INK, 15);
    scout_btn("Scout again");
}

// Sends the scout from the player's settlement nearest to the goal in a straight line; sites are
// not considered. Testing for an empty from lets the first town in, whatever best holds. With
// distances 12, 7 and 9 the second town is taken, and on a tie the earlier one stays.
void PlacePanel::_send_scout(const std::string& id) {
    Game& g = g_;
    const Point at = g.place_pos(id);
    std::string from;
    double best = 0.0;
    for (const auto& sid : g.settlements_of(g.me)) {
        const Point p = g.place_pos(sid);
        const double d = std::hypot(p[0] - at[0], p[1] - at[1]);
        if (from.empty() || d < best) {
            from = sid;
            best = d;
        }
    }
    if (from.empty()) return;
    // As with the other orders, an empty string means it was carried out and any other is the
    // reason to show. The scout's cost is not checked here, so a lack of gold too is left to the
    // order.
    const std::string why = g.send_scout(from, id);
    if (!why.empty()) {
        _toast_err(why);
        return;
    }
    if (gs) gs->show_toast(fmt("A scout rides out from %s.", g.sname(from).c_str()), "info");
}

// Adds either the row of three attack buttons or, when nothing of the player's can reach the
// place, one sentence saying why. _build_foreign finds the row again by its object name, so that
// name must stay the same in both methods.
void PlacePanel::_attack_actions(const std::string& id) {
    const Game& g = g_;
    if (attack_sources(id).empty()) {
        // The id may be a site, which has no entry in SET and so gets the general text. The advice
        // to take a village first is given only for a main town whose shire has villages to take.
        const auto s = g.SET.find(id);
        if (s != g.SET.end() && s->second.main && g.region_has_villages(s->second.region))
            _add_text(
                fmt("This is the main town of its shire. First take a village in %s, then attack from there.",
                    shire_words(g, id).c_str()),
                K::C_INK2, 15);
        else
            _add_text(
                "None of your towns are close enough. Expand towards it, or build a Harbour within sailing "
                "range.",
                K::C_INK2, 15);
        return;
    }
    zz::Box* row = K::hbox(6);
    row->setObjectName("AttackRow");
    // The mode is the word the attack window receives and differs from the caption: "Burn" sends
    // "raze". The object names are made from the mode too, so changing a caption leaves them
    // alone.
    const struct {
        const char* text;
        const char* mode;
        const char* tip;
    } rows[] = {{"Conquer", "attack", "Take it for yourself."},
                {"Raid", "raid", "Steal their goods and run. They will hate you for it."},
                {"Burn", "raze", "Destroy it. Villages become ruins. Every lord will think you cruel."}};
    for (const auto& r : rows) {
        const std::string mode = r.mode;
        const auto go = [this, id, mode] {
            if (actions.attack_on) actions.attack_on(id, mode);
        };
        KButton* b = mode == "attack" ? K::accent_button(r.text, go, 0, K::C_RED) : K::button(r.text, go);
        b->setObjectName(qs("Attack_" + mode));
        b->setToolTip(r.tip);
        // Expanding buttons with equal stretch share the row's width between them, whatever the
        // length of their captions.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->add(b, 1);
    }
    body->add(row);
}

// --- sites -------------------------------------------------------------------------------------------

void PlacePanel::_build_site() {
    const Game& g = g_;
    const std::string oid = pid;
    // Camps reach this view by the same kind of id as sites, so they are sorted out first. The
    // at() below throws for an id that is not in SITES.
    if (g.wilds && g.wilds->is_camp(oid)) {
        _build_camp(oid);
        return;
    }
    const SiteInfo& info = g.SITES.at(oid);
    const Defs::SiteKindDef* kd = Defs::site_kind(info.kind);
    // A site without a state entry is treated as one nobody owns: the owner is left empty, which
    // leads to the view for claiming it.
    const auto st = g.O.find(oid);
    const std::string owner = st == g.O.end() ? "" : st->second.owner;
    const auto f = g.F.find(owner);
    _header(f != g.F.end() ? f->second.arms : NEUTRAL_ARMS, qs(info.name),
            fmt("%s in %s - %s", kd ? std::string(kd->name).c_str() : info.kind.c_str(),
                shire_of(g, info.region).c_str(), rich_word(info.rich).toUtf8().constData()),
            _rel_text(owner), owner == g.me ? K::C_GOOD : K::C_INK2);
    if (kd)
        _add_text(fmt("%s Produces %s.", std::string(kd->desc).c_str(),
                      qs(Defs::res_name(kd->res)).toLower().toUtf8().constData()),
                  K::C_INK, 15);
    if (info.kind == "gold" && st != g.O.end()) {
        // An exhausted vein ends the view here, so no claim, attack or work orders are offered for
        // it.
        if (st->second.spent) {
            body->add(K::label("WORKED OUT - the gold is gone.", 16, K::C_BAD, "bold"));
            return;
        }
        QLabel* line = K::label("", 15, K::C_INK);
        zz::Box* gl = K::hbox(4);
        gl->add(K::icon("gold", 22));
        gl->add(line, 1);
        body->add(gl);
        QProgressBar* bar = K::progress(0, 1, 10, K::res_color("gold"));
        body->add(bar);
        const auto live = [this, oid, line, bar] {
            const auto o = g_.O.find(oid);
            if (o == g_.O.end()) return;
            line->setText(fmt("Gold left in the vein: %d of %d", int(o->second.left), int(o->second.total)));
            // The floor of 1 keeps the division sound for a vein with a total of 0. With 250 left
            // of 1000 the bar stands at a quarter.
            const double tot = std::max(1.0, o->second.total);
            bar->setValue(int(std::lround(std::clamp(o->second.left / tot, 0.0, 1.0) * bar->maximum())));
        };
        live();
        _dyn.push_back(live);
    }
    if (owner == g.me)
        _site_mine(oid);
    else if (owner.empty())
        _site_free(oid);
    else {
        _intel_box(oid);
        body->add(K::sep_line());
        _attack_actions(oid);
    }
}

// The parts depend on a state entry for the site, which they fetch with at(). _build_site calls
// this only when it has found the player as owner in that entry.
void PlacePanel::_site_mine(const std::string& oid) {
    _site_work(oid);
    _site_deeds(oid);
    _site_camp(oid);
    _site_guards(oid);
    _site_leave(oid);
}

// The workers, the goods made and waiting, and the carts, as live lines.
void PlacePanel::_site_work(const std::string& oid) {
    const Game& g = g_;
    const SiteState& st = g.O.at(oid);
    const Defs::SiteKindDef* kd = Defs::site_kind(g.SITES.at(oid).kind);
    // A site of an unknown kind is shown as if it made food, so that the icon, the bar's colour
    // and the resource name all have a value to work with.
    const std::string res = kd ? std::string(kd->res) : "food";
    KPanel* box = K::panel(K::C_PARCH2, K::C_WOOD3, 1, 8, 0);
    box->setObjectName("SiteBox");
    zz::Box* w_row = K::icon_label("worker", "", 15);
    zz::Box* m_row = K::icon_label(res, "", 15);
    QLabel* store = K::label("", 15);
    QProgressBar* gauge = K::progress(0, 1, 10, K::res_color(res).lighter(130));
    zz::Box* c_row = K::icon_label("cart", "", 15);
    for (QWidget* w :
         {static_cast<QWidget*>(w_row), static_cast<QWidget*>(m_row), static_cast<QWidget*>(store),
          static_cast<QWidget*>(gauge), static_cast<QWidget*>(c_row)})
        box->inner()->add(w);
    body->add(box);
    // The rows were made with empty text; these are the labels inside them that the refresher
    // writes to.
    QLabel* wl = w_row->findChild<QLabel*>();
    QLabel* ml = m_row->findChild<QLabel*>();
    QLabel* cl = c_row->findChild<QLabel*>();
    const std::string home = st.home;
    // The home town's name is fixed in this tip when the view is built. That holds because the
    // "Change" button rebuilds the view after it has set a new home.
    c_row->setToolTip(
        fmt("If carts cannot keep up, goods pile up and work stops when the camp is full.\nAdd carts "
            "(Market levels in %s), or research Bigger Carts and Faster Horses.",
            home.empty() || !g.S.contains(home) ? "the home town" : g.sname(home).c_str()));
    const QString res_lower = qs(Defs::res_name(res)).toLower();
    const auto live = [this, oid, wl, ml, cl, store, gauge, res_lower] {
        const Game& g = g_;
        const auto o = g.O.find(oid);
        if (o == g.O.end()) return;
        // The site was lost while its view stood open, so these lines no longer apply. The
        // refresher only asks for a rebuild, which then picks the view for the new owner, and does
        // not tear down the widgets from inside its own pass.
        if (o->second.owner != g.me) {
            if (!gs || gs->_mine()) _rebuild_soon();
            return;
        }
        const SiteState& s = o->second;
        wl->setText(fmt("Workers: %d / %d", int(s.workers), Defs::camp_workers(s.lvl)));
        const double rate = g.site_rate(oid);
        ml->setText(fmt("Makes %.1f %s a minute", rate, res_lower.toUtf8().constData()));
        // The room in the camp is shared by all goods, so the whole store is summed. It counts as
        // full from one unit below the limit: with room for 200, a store of 199.2 is marked FULL
        // although the line reads 199 / 200.
        double total = 0;
        for (std::size_t i = 0; i < Goods::N; ++i)
            total += s.store[i];
        const double cap = Defs::camp_store(s.lvl);
        const bool full = total >= cap - 1;
        store->setText(fmt("Waiting to be hauled: %d / %d%s", int(total), int(cap), full ? "  FULL!" : ""));
        set_col(store, full ? K::C_BAD : K::C_INK);
        gauge->setValue(
            int(std::lround(std::clamp(cap > 0 ? total / cap : 0.0, 0.0, 1.0) * gauge->maximum())));
        const double haul = g.site_haul_rate(oid);
        cl->setText(fmt("%s (%d on the road) %s ~%.0f a minute", counted(s.carts, "cart", "carts").c_str(),
                        s.out, s.carts == 1 ? "hauls" : "haul", haul));
        // Hauling may lag behind by a tenth before it is shown as a problem. At a rate of 10 a
        // minute, carts moving 9 are still green and carts moving 8.9 are red.
        set_col(cl, haul < 0.9 * rate ? K::C_BAD : K::C_GOOD);
    };
    live();
    _dyn.push_back(live);
}

// The deeds of workers and carts: their effect shows in the live lines, so only carts rebuild.
void PlacePanel::_site_deeds(const std::string& oid) {
    const Game& g = g_;
    const std::string home = g.O.at(oid).home;
    const Defs::SiteKindDef* kd = Defs::site_kind(g.SITES.at(oid).kind);
    // An id alone is not enough: the home town may have been lost since it was set. Both tests are
    // needed before sname or at() is used on it.
    const bool has_home = !home.empty() && g.S.contains(home);
    const QString home_name = has_home ? qs(g.sname(home)) : QString();
    const QString kind_lower = qs(kd ? std::string(kd->name) : g.SITES.at(oid).kind).toLower();
    zz::Box* deeds = K::hbox(4);
    deeds->setObjectName("SiteDeeds");
    deeds->add(K::label("Workers:", 15));
    for (const int n : {5, 10}) {
        KButton* b = K::small_button(fmt("+%d", n), [this, oid, n, kind_lower] {
            const auto o = g_.O.find(oid);
            if (o == g_.O.end()) return;
            const std::string from = o->second.home;
            if (from.empty() || !g_.S.contains(from)) return;
            // Must be read before the order. The difference between this and the population
            // afterwards is the number that really left: 100 before and 97 after an order for 5
            // gives a toast about 3.
            const double before = g_.S.at(from).pop;
            if (const std::string e = g_.send_workers(from, oid, n); !e.empty()) {
                _toast_err(e);
                return;
            }
            // The camp takes as many as it has room for: the toast tells how many went. An order
            // still on its way to the world's server tells the number asked.
            const auto s = g_.S.find(from);
            const int went = s != g_.S.end() ? int(std::lround(before - s->second.pop)) : 0;
            if (gs)
                gs->show_toast(fmt("%s from %s to the %s.",
                                   counted(went > 0 ? went : n, "peasant walks", "peasants walk").c_str(),
                                   g_.sname(from).c_str(), kind_lower.toUtf8().constData()),
                               "info");
        });
        b->setObjectName(qs("Workers_" + std::to_string(n)));
        b->setToolTip(fmt("Send peasants from %s to work here. More workers, more goods.",
                          has_home ? home_name.toUtf8().constData() : "home"));
        deeds->add(b);
    }
    KButton* fewer = K::small_button("-5", [this, oid] { g_.recall_workers(oid, 5); });
    fewer->setObjectName("Workers_back");
    deeds->add(fewer);
    deeds->add(K::label("Carts:", 15));
    KButton* less = K::small_button("-", [this, oid] {
        const auto o = g_.O.find(oid);
        if (o == g_.O.end()) return;
        g_.site_set_carts(oid, o->second.carts - 1);
        rebuild();
    });
    less->setObjectName("Carts_less");
    deeds->add(less);
    KButton* more = K::small_button("+", [this, oid] {
        const auto o = g_.O.find(oid);
        if (o == g_.O.end()) return;
        const int before = o->second.carts;
        g_.site_set_carts(oid, before + 1);
        // site_set_carts is not asked for a reason, so a refusal is recognised by the count not
        // having moved. The site is looked up again after the order, and the message then depends
        // on whether there is a home town that could lack carts.
        const auto after = g_.O.find(oid);
        if (after != g_.O.end() && after->second.carts == before) {
            const std::string h = after->second.home;
            _toast_err(h.empty() || !g_.S.contains(h)
                           ? std::string("No home town.")
                           : "No free carts in " + g_.sname(h) + ". Build or upgrade its Market.");
        }
        rebuild();
    });
    more->setObjectName("Carts_more");
    deeds->add(more);
    deeds->box()->addStretch(1);
    body->add(deeds);
    if (has_home) {
        zz::Box* goes = K::hbox(6);
        goes->add(K::label("Goods go to " + home_name, 15), 1);
        // The towns that could take the goods, gathered when the view is built and copied into the
        // button. With a single one there is nothing to change to, so no button is made.
        std::vector<std::string> reach;
        for (const auto& sid : g.settlements_of(g.me))
            if (g.site_in_reach(sid, oid)) reach.push_back(sid);
        if (reach.size() > 1) {
            KButton* change = K::small_button("Change", [this, oid, reach] {
                const auto o = g_.O.find(oid);
                if (o == g_.O.end()) return;
                // Each click moves on to the next town in reach and from the last back to the
                // first: with A, B and C, a home of B becomes C and C becomes A. A home that is
                // not in the list also leads to A.
                const auto at = std::find(reach.begin(), reach.end(), o->second.home);
                const std::string next =
                    at == reach.end() || at + 1 == reach.end() ? reach.front() : *(at + 1);
                g_.site_set_home(oid, next);
                rebuild();
            });
            change->setObjectName("ChangeHome");
            goes->add(change);
        }
        body->add(goes);
    }
}

// The camp's level, its upgrade and what the upgrade costs.
void PlacePanel::_site_camp(const std::string& oid) {
    const SiteState& st = g_.O.at(oid);
    _heading("CAMP");
    zz::Box* camp = K::hbox(6);
    camp->add(K::icon("site", 28));
    zz::Box* col = K::vbox(1);
    col->add(K::label(
        fmt("%s (level %d)",
            std::string(Defs::CAMP_LV[std::size_t(std::clamp(st.lvl, 0, Defs::CAMP_MAX))]).c_str(), st.lvl),
        15, K::C_INK, "bold"));
    // These figures are for the present level and are not refreshed. The palisade adds 12% a
    // level, so level 3 reads +36%.
    col->add(_text(fmt("Room for %d workers, stores %d, palisade +%d%% defence", Defs::camp_workers(st.lvl),
                       int(Defs::camp_store(st.lvl)), 12 * st.lvl),
                   K::C_INK2, 14));
    zz::Box* cost_area = K::hbox(0);
    cost_area->setObjectName("CostArea");
    col->add(cost_area);
    camp->add(col, 1);
    KButton* up = K::small_button("Upgrade", [this, oid] {
        // Drops a click that comes too soon after the last one, so that a double click does not
        // order twice. The rest matches the guarded buttons: a refusal is toasted and a success
        // rebuilds the view.
        if (_rushed()) return;
        if (const std::string e = g_.upgrade_site(oid); !e.empty())
            _toast_err(e);
        else
            rebuild();
    });
    up->setObjectName("UpgradeCamp");
    camp->add(up);
    body->add(camp);
    const auto camp_live = [this, oid, cost_area, up] {
        const Game& g = g_;
        const auto o = g.O.find(oid);
        if (o == g.O.end()) return;
        const SiteState& s = o->second;
        // While an upgrade is being built the cost area holds the time left instead of a price.
        // Its "sig" property is emptied because _cost_into skips a row it believes is already
        // shown; with the old mark left in place the price might not come back when the work is
        // done.
        if (!s.cq.empty()) {
            K::clear(cost_area);
            cost_area->setProperty("sig", QVariant());
            cost_area->add(K::label(fmt("Building... %s", Game::fmt_time(s.cq.front().t / _pace()).c_str()),
                                    14, K::C_INK, "bold"));
            up->setEnabled(false);
            up->setText("Upgrade");
            return;
        }
        // At the top level there is no next cost to ask for, so this returns before lvl + 1 is
        // used. Empty goods take the old price out of the area.
        if (s.lvl >= Defs::CAMP_MAX) {
            _cost_into(cost_area, Goods{}, Goods{});
            up->setEnabled(false);
            up->setText("Max");
            return;
        }
        // The home town pays for the upgrade, so the price of the next level is compared with that
        // town's goods. Without a home both sides are empty and no price is shown.
        const bool homed = !s.home.empty() && g.S.contains(s.home);
        _cost_into(cost_area, homed ? Defs::camp_cost(s.lvl + 1).goods() : Goods{},
                   homed ? _have(s.home) : Goods{});
        // The order's own check decides whether the button works and supplies its tip; when it has
        // no objection the tip is cleared. As this runs with the refreshers, the button comes
        // alive by itself once the town can pay.
        const std::string why = g.site_upgrade_check(oid);
        up->setText("Upgrade");
        up->setEnabled(why.empty());
        up->setToolTip(qs(why));
    };
    camp_live();
    _dyn.push_back(camp_live);
}

// The guards, and the marches that send, withdraw or lead them.
void PlacePanel::_site_guards(const std::string& oid) {
    const Game& g = g_;
    const SiteState& st = g.O.at(oid);
    const std::string home = st.home;
    _heading("GUARDS");
    if (st.gar.empty())
        _add_text("No guards! Outlaws and rivals can take this easily. Send soldiers from a town.", K::C_BAD,
                  15);
    const QColor c1 = qc(g.faction_color(g.me)), c2 = qc(g.faction_color2(g.me));
    for (std::string_view u : Defs::UNIT_ORDER) {
        const int n = st.gar.get(u);
        if (n <= 0) continue;
        zz::Box* r = K::hbox(6);
        r->add(_portrait(std::string(u), 32, c1, c2, g.tier_of(g.me, u)));
        r->add(K::label(fmt("%d %s", n, Defs::units_name(u, n).c_str()), 15), 1);
        body->add(r);
    }
    zz::Box* row = K::hbox(6);
    // The towns are gathered at the click, not when the view is built, since garrisons change in
    // between. A town needs at least one soldier and a way to the site. One such town goes
    // straight to the march window, several lead to a choice first, and none gives a toast.
    row->add(K::button("Send guards...", [this, oid] {
        const Game& g = g_;
        std::vector<std::string> from;
        for (const auto& sid : g.settlements_of(g.me))
            if (Game::men(g.place_gar(sid)) > 0 && g.can_move(g.me, sid, oid) != "no") from.push_back(sid);
        if (from.empty()) {
            _toast_err("None of your towns has soldiers that can reach it.");
            return;
        }
        if (from.size() == 1) {
            if (actions.march) actions.march(from[0], oid, "move");
            return;
        }
        if (actions.pick_source)
            actions.pick_source("Send guards from where?", from, [this, oid](const std::string& src) {
                if (actions.march) actions.march(src, oid, "move");
            });
    }));
    // Withdrawing needs both guards to move and a home to send them to. It is the same march as
    // sending guards, with the two ends swapped.
    if (!st.gar.empty() && !home.empty())
        row->add(K::button("Withdraw", [this, oid, home] {
            if (actions.march) actions.march(oid, home, "move");
        }));
    row->add(K::button("Attack from here...", [this, oid] {
        if (gs) gs->begin_pick(oid, "attack");
    }));
    body->add(row);
}

// Nothing happens until the question is answered with yes, and without a confirm window the button
// does nothing at all. The rebuild after the order matters because the parts on show are those of
// an owned site, while the site is by then expected to be free.
void PlacePanel::_site_leave(const std::string& oid) {
    const Game& g = g_;
    body->add(K::sep_line());
    const QString site_name = qs(g.SITES.at(oid).name);
    KButton* leave = K::button("Abandon this site", [this, oid, site_name] {
        if (!actions.confirm) return;
        actions.confirm(
            QString("Abandon %1?").arg(site_name),
            "Your workers and guards will walk home and the site will be free for anyone to claim.",
            [this, oid] {
                g_.abandon_site(oid);
                rebuild();
            });
    });
    leave->setObjectName("AbandonSite");
    body->add(leave);
}

void PlacePanel::_site_free(const std::string& oid) {
    const Game& g = g_;
    _add_text(
        "Nobody works this land yet. Claim it: send peasants from a nearby town to work it, and soldiers to "
        "guard it. Rivals and outlaws may want it too!",
        K::C_INK, 15);
    const Goods cost = Defs::CLAIM_COST.goods();
    // srcs are the towns that pass the claim's own check. payer is true when at least one of them
    // can pay the whole cost alone, since goods are not pooled: two towns with 60 and 70 wood do
    // not cover a price of 100.
    std::vector<std::string> srcs;
    bool payer = false;
    for (const auto& sid : g.settlements_of(g.me))
        if (g.claim_check(sid, oid).empty()) {
            srcs.push_back(sid);
            payer = payer || g.can_pay(sid, cost);
        }
    // With no town able to claim, the goods of all the player's towns are used, so that the price
    // can still be shown against something.
    const Goods best = g.have_best(srcs.empty() ? g.settlements_of(g.me) : srcs);
    body->add(K::price_box("Claiming costs", cost, best, 15));
    KButton* claim = K::accent_button(
        "Claim this site...",
        [this, oid] {
            if (actions.claim) actions.claim(oid);
        },
        0, K::C_GREEN);
    claim->setObjectName("Claim");
    // Distance comes before money. Only when some town is near enough does a lack of goods become
    // the reason given, together with a note on who pays.
    if (srcs.empty()) {
        _add_text("None of your towns is close enough.", K::C_BAD, 15);
        claim->setEnabled(false);
        claim->setToolTip("None of your towns is close enough (same or next shire).");
    } else if (!payer) {
        K::cant_pay(claim, K::short_of(cost, best), "The town that sends the peasants pays for it.");
    }
    body->add(claim);
}

// --- ruins ------------------------------------------------------------------

void PlacePanel::_build_ruin() {
    const Game& g = g_;
    const std::string sid = pid;
    const Settlement& s = g.S.at(sid);
    const std::string shire = shire_of(g, g.SET.at(sid).region);
    // The same view serves two cases: was_spot marks land kept for a new village, and otherwise
    // the place is a village that was destroyed and is named in the title.
    _header(NEUTRAL_ARMS, s.was_spot ? QString("Empty land") : fmt("Ruins of %s", g.sname(sid).c_str()),
            fmt("In %s", shire.c_str()));
    _add_text(
        s.was_spot
            ? "Good land where a new village could be built. If nobody settles it, free folk or the local "
              "lord will found a village here before long."
            : "This village was burned to the ground. In time, settlers will return and rebuild it - for "
              "themselves, or for whoever rules the shire.",
        K::C_INK, 15);
    // Shown only while the time lies ahead. With found_t at 900 and the clock at 600 there are 300
    // left, divided by the pace for display.
    if (s.found_t > g.clock)
        _add_text(
            fmt("Others may settle it in about %s.", Game::fmt_time((s.found_t - g.clock) / _pace()).c_str()),
            K::C_INK2, 15);
    const Goods cost = Villages::FOUND_COST.goods();
    // Works like the claim of a free site: the towns that pass found_check are gathered, and one
    // of them must be able to pay the full price alone.
    std::vector<std::string> srcs;
    bool payer = false;
    for (const auto& src : g.settlements_of(g.me))
        if (g.found_check(src, sid).empty()) {
            srcs.push_back(src);
            payer = payer || g.can_pay(src, cost);
        }
    const Goods best = g.have_best(srcs.empty() ? g.settlements_of(g.me) : srcs);
    body->add(K::price_box("Founding costs", cost, best, 15, fmt("and %d peasants.", Villages::SETTLERS)));
    KButton* found = K::accent_button(
        "Found a village here...",
        [this, sid] {
            if (actions.found) actions.found(sid);
        },
        0, K::C_GREEN);
    found->setObjectName("Found");
    // The button stays in the view but is switched off, with the need for a large enough town
    // nearby given only in its tip. The minimum there is SEND_MIN_POP, the population of the
    // sending town, and not the number of settlers who leave.
    if (srcs.empty()) {
        found->setEnabled(false);
        found->setToolTip(fmt("You need a town with at least %d people in this shire or next to it.",
                              Villages::SEND_MIN_POP));
    } else if (!payer) {
        K::cant_pay(found, K::short_of(cost, best), "The town that sends the settlers pays for it.");
    }
    body->add(found);
}

} // namespace zz
