// The handbook's reference pages: the game explained in plain words, with tables read from the
// rules at the moment a page is drawn, so that the handbook never disagrees with the game.
#include <algorithm>
#include <cmath>
#include <set>

#include <QLabel>

#include "core/dealings.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/game_rules.h"
#include "sim/ai.h"
#include "sim/letters.h"
#include "sim/phrase_book.h"
#include "sim/wilds.h"
#include "ui/dlg_util.h"
#include "ui/flow_layout.h"
#include "ui/guide.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/place_panel.h"

namespace zz {

using dlg::qs;

namespace {

// Upper-cases the first character and leaves the rest alone, so "north" becomes "North". An empty
// string comes back empty: the test keeps q[0] from being written when there is no first
// character.
QString cap(std::string_view s) {
    QString q = qs(s);
    if (!q.isEmpty()) q[0] = q[0].toUpper();
    return q;
}

// Turns a pointer to a widget of whatever class into the QWidget* alternative of Cell, so that one
// braced row can mix pictures and price boxes with plain strings.
Guide::Cell w(QWidget* x) {
    return x;
}

// A price as the kit's cost row shows one, its figures written with thousands commas, wrapped
// within its column's width (in units) where the goods are many.
QWidget* cost_cell(const Defs::GoodsList& cost, int width) {
    // The amounts are read by index and the same index picks the good's name from Defs::RES, so
    // the two must keep the same order or a figure would stand beside the wrong icon.
    const Goods g = cost.goods();
    // The host is made without a parent. The pages wrap it in a Cell and hand it to _table
    // straight away, so a call whose result is dropped would leave the widget unowned.
    auto* host = new QWidget;
    host->setObjectName("Cost");
    auto* flow = new FlowLayout(host, 0, K::u(10), K::u(2));
    for (std::size_t i = 0; i < Goods::N; ++i) {
        // Goods that the price does not ask for get no cell. The test is written as a negated
        // "greater than", so zero, negative amounts and NaN are all passed over.
        if (!(g[i] > 0)) continue;
        Box* cell = K::hbox(3);
        cell->setObjectName(qs(Defs::RES[i]));
        cell->add(K::icon(std::string(Defs::RES[i]), 18));
        // The fraction is cut off, not rounded, before the commas go in: 1250.9 is shown as
        // "1,250".
        cell->add(
            K::label(Guide::_thousands(static_cast<long long>(std::trunc(g[i]))), 14, K::C_INK, "bold"));
        flow->addWidget(cell);
    }
    // One pixel width serves both the fixed width and the height question below. Were they to
    // differ, the goods could wrap into more lines than the height allows for.
    const int px = K::u(width);
    host->setFixedWidth(px);
    // The height can be asked for only after the loop, since it depends on how the finished set of
    // cells wraps: three goods that need two lines in a narrow column need a taller host than the
    // same three in a wide one.
    host->setMinimumHeight(flow->heightForWidth(px));
    return host;
}

} // namespace

// 1.
void Guide::_map(Box* page) {
    // This page is prose alone and reads nothing from the rules, so a change to how places are
    // attacked, settled or shown on the map has to be carried into these sentences by hand.
    _h(page, "The Map");
    _b(page, "The map shows Britain and Ireland to scale, with their villages, shire towns and the roads "
             "between them.");
    _b(page,
       "Every place is a real one, standing where it stands today. The great old towns are drawn larger "
       "than the market towns, and the market towns larger than the villages. Your castle keeps the name "
       "of the real town that lies beneath it.");
    _b(page, "Drag with the left button to move the map, and turn the mouse wheel to zoom in and out.");
    _b(page,
       "Click a place to see it in the panel on the right. Your own places wear a gold ring; the places "
       "of other lords wear the colours of their houses.");
    _b(page, "Your flag flies over every place you hold, tallest over your castle. A town's picture grows as "
             "its buildings do.");
    _b(page,
       "Armies, carts and scouts travel the roads in real time. Click an enemy army or cart on the road "
       "to intercept or ambush it.");
    // 'Call Them Back' quotes the name of an order, so the words here have to follow if that order
    // is renamed.
    _b(page,
       "Your own soldiers on the march wear a gold ring. Click them to see where they go; 'Call Them Back' "
       "turns them round, and whatever they set out to do is left undone.");
    _b(page,
       "You can attack a village from a town in the same shire or the next. A shire's main town can only "
       "be attacked from a village you already hold in that shire.");
    _b(page, "Ruins and empty land can be settled: send settlers from a town nearby to found a new village.");
    _tip(page, "Press Space at any time to jump back to your castle.");
}

// 2.
void Guide::_town(Box* page) {
    _h(page, "Your Towns");
    _p(page,
       "A town is its people, its plots and its keep. Click your castle and press Enter Town to walk its "
       "streets; click an empty plot to build on it, or a building to raise it a level.");
    _sub(page, "People");
    // The last argument names the icon drawn with the line. Lines that leave it out take the empty
    // default from the declaration.
    _b(page,
       "People work in the buildings, pay taxes and are the men you make soldiers of. Houses make room for "
       "more of them.",
       "pop");
    _b(page,
       "People are happy with enough food, food of several kinds, a Church, an Inn, low taxes and rest "
       "days. Unhappy people work less, and in the end they leave.",
       "happy");
    _b(page,
       "Soldiers eat from the stores of the town where they stand. A horseman eats three times as much as "
       "a spearman.",
       "food");
    _tip(page, "When the food runs out, people grow unhappy and soldiers desert. The Army tab shows how much "
               "your soldiers eat.");
    _sub(page, "Building");
    _b(page, "Every upgrade shows on the building itself, and at levels 4, 7 and 10 it is rebuilt grander.");
    // The ratio of two levels to one of the Keep is written into the sentence, not read from a
    // rule: by it a Keep of level 3 lets the others rise to 6.
    _b(page,
       "The other buildings may rise two levels for each level of the Keep, and your rank sets how high "
       "the Keep may go.");
    // The list of buildings allowed once to a town is spelled out here, so a building that joins
    // or leaves that group needs this sentence changed too.
    _b(page,
       "You may have as many plot buildings as there are plots, except the Market, the Church, the Inn, "
       "the Armoury and the Harbour: one of each to a town.");
    _tip(page, "More farms feed a larger garrison. Every level of every Barracks speeds up training.");
    _b(page, "A plot can be cleared with its x. Each level of the Keep adds a plot.");
    _b(page,
       "Goods are paid from the town's own stores and gold from the treasury. A town builds one thing at "
       "a time; the rest wait in its queue.");
    _b(page, "A town you conquer keeps its buildings, and its walls keep their damage.");
    _sub(page, "The tabs of the panel");
    _b(page,
       "Town shows the people, the stores and the buildings; Army the garrison, its food and its orders; "
       "Recruit the soldiers you can train; Research the works of the realm and the soldiers' tiers; "
       "Carts the carts, the Market and the sending of goods.");
}

// 3.
void Guide::_buildings(Box* page) {
    _h(page, "Buildings");
    _p(page,
       "The costs shown are for the first level; every level after it costs more. Plot buildings rise to "
       "level 10.");
    // The order is copied into a vector because the three castle works are appended to it below.
    // The views stay good through the whole function, as the added ones point at string literals.
    std::vector<std::string_view> order(Defs::BUILDING_ORDER.begin(), Defs::BUILDING_ORDER.end());
    // These ids come last, so within their category they follow the buildings of the ordinary
    // order. Should one of them be in BUILDING_ORDER already, the set of names below would drop
    // the second showing.
    for (std::string_view extra : {"moat", "pits", "oil"})
        order.push_back(extra);
    // A width of 0 marks an open column. The fixed ones here take 34 + 170 + 520 + 100 = 824 units
    // and the costs get what the page has left.
    const std::vector<Col> cols{
        {"", 34}, {"Building", 170}, {"What it does", 520}, {"Grows", 100}, {"First level costs", 0}};
    // Index 4 is the costs column. The price cells are laid out before the table exists, so they
    // need its width in advance; a column put in before it means this index must move as well.
    const int cost_w = _widths(cols)[4];
    for (const Defs::BuildingCat& cat : Defs::BUILDING_CATS) {
        std::vector<std::vector<Cell>> rows;
        // The set starts afresh for each category, so a name is held back only if it has already
        // been shown under the same heading.
        std::set<std::string_view> names;
        for (std::string_view id : order) {
            const Defs::BuildingDef* b = Defs::building(id);
            // The order of the tests matters. The null check guards the reads after it, and the
            // name is inserted last so that a building of another category does not use it up. If
            // two ids in one category share a name, the first in the order gets the row and the
            // second insert reports false. No widget has been made yet when an id is skipped.
            if (!b || b->cat != cat.cat || !names.insert(b->name).second) continue;
            // The price is asked for level 1 to match the column's heading, while the highest
            // level comes from the building's own definition, whatever the paragraph above says of
            // plot buildings.
            rows.push_back({w(K::icon(std::string(id), 30)), qs(b->name), qs(b->desc),
                            QString("to level %1").arg(b->max),
                            w(cost_cell(Defs::building_cost(id, 1), cost_w))});
        }
        // Rows are gathered before the heading is drawn, so a category with nothing to show leaves
        // no heading over an empty table. Moving _sub above the loop would lose that.
        if (rows.empty()) continue;
        _sub(page, qs(cat.heading));
        _table(page, cols, rows);
    }
}

// 4.
void Guide::_goods(Box* page) {
    // The bullets on the goods, the treasury and the Market are fixed text; the table at the foot
    // of the page is the part that is read from the rules.
    _h(page, "Goods & Gold");
    _sub(page, "The five goods");
    _b(page,
       "Food feeds your people and your soldiers. Farms, orchards, dairies, hunters and harbours make it.",
       "food");
    _b(page, "Wood builds almost everything. Woodcutters fell it, and forest sites bring more.", "wood");
    _b(page, "Stone builds walls, towers and the finer buildings. Quarries cut it.", "stone");
    _b(page, "Iron arms the better soldiers and builds engines. Mines dig it.", "iron");
    _b(page, "Coal feeds the smithy and the works of war. Charcoal burners make it, and some mines dig it.",
       "coal");
    _p(page, "Goods stay in the town that made them. To use them elsewhere, send them by cart.");
    _sub(page, "Gold");
    _b(page,
       "Gold belongs to the whole realm. It comes from taxes, the Market, plunder, tribute, gold veins, "
       "quests and the lords' gifts.",
       "gold");
    _b(page,
       "It pays for buildings, soldiers and their wages, research, gifts - and the heralds' fee each time "
       "you rise in rank.");
    _b(page,
       "The treasury holds only so much. It holds more for every town you hold, and more again with the "
       "Strongrooms work.");
    _sub(page, "The Market");
    _b(page, "At a Market you can sell any good for gold, or buy any good with it.");
    _b(page, "Buying costs more than selling brings. A bigger Market gives better prices and more carts.");
    _tip(page, "Sell the food you have too much of and buy the stone you lack.");
    _sub(page, "Works of the realm (Research tab)");
    // The ten levels are stated in the text and not taken from the definitions, so a change in the
    // number of levels has to be made here too.
    _p(page,
       "Works are bought with gold and a few goods in any town that has the building they need, and each "
       "is good for every town you hold. Every work has ten levels.");
    // The fixed columns take 180 + 520 + 200 = 900 units, and the open last column holds the
    // prices.
    const std::vector<Col> cols{{"Work", 180}, {"Each level", 520}, {"Where", 200}, {"First level costs", 0}};
    std::vector<std::vector<Cell>> rows;
    for (std::string_view id : Defs::TECH_TAB_ORDER) {
        const Defs::TechDef* t = Defs::tech(id);
        // An id in the tab order that has no definition is passed over, which also guards the
        // reads of t below.
        if (!t) continue;
        // The building is looked up only for its readable name. If the lookup finds none, the raw
        // id is shown in its place, so the row still says what the work needs.
        const Defs::BuildingDef* b = Defs::building(t->b);
        // The price cell is measured for column 3, the open one. The index is tied to the order of
        // cols, as on the Buildings page, and the row must keep the same four cells in the same
        // order.
        rows.push_back({qs(t->name), qs(t->desc), QString("Needs a %1").arg(qs(b ? b->name : t->b)),
                        w(cost_cell(Defs::tech_cost(id, 1), _widths(cols)[3]))});
    }
    _table(page, cols, rows);
}

// 5.
void Guide::_sites(Box* page) {
    _h(page, "Resource Sites & Gold Veins");
    _p(page,
       "Forests, quarries, mines and the like lie about the map. Claim a free one near a town of yours and "
       "it works for you.");
    _b(page, "Claiming sends workers out from the town; more workers make more.");
    _b(page, "Upgrade the camp to make room for more workers, a larger store and a stronger palisade.");
    _b(page,
       "Carts haul what the site makes home to its town. More carts can be sent from the home town's Carts "
       "tab.");
    _b(page, "Guard your sites: outlaws and lords may fall on them. The sites of others are open to your "
             "attack in the same way.");
    std::vector<std::vector<Cell>> rows;
    for (const Defs::SiteKindDef& k : Defs::SITE_KINDS) {
        // Kinds marked as wild get no row, because this page speaks of sites that a town claims
        // and works; the finds have a table of their own on the next page.
        if (k.is_wild()) continue;
        // The res value does two jobs: it names the icon and is looked up for the good's readable
        // name, so a kind's res must be an id that both know.
        rows.push_back(
            {w(K::icon(std::string(k.res), 26)), qs(k.name), qs(Defs::res_name(k.res)), qs(k.desc)});
    }
    // The first and last headings are left blank on purpose, since the icon and the description
    // explain themselves. The 0 lets the description fill what 30 + 180 + 100 units leave.
    _table(page, {{"", 30}, {"Site", 180}, {"Makes", 100}, {"", 0}}, rows);
    _sub(page, "Gold veins");
    _b(page, "Now and then a vein of gold is found. The chronicle tells of it, and a message too.", "gold");
    _b(page, "Digging is slow; more miners dig faster.");
    _b(page, "A vein holds only so much, shown in its panel. When it is dug out, it is gone.");
    _b(page,
       "The lords race for free veins too. An ally may ask a share, and in war a vein is the first thing "
       "attacked.");
    _tip(page, "Claim a vein quickly: one left unclaimed is picked clean by prospectors in the end.");
}

// 6.
void Guide::_wilds(Box* page) {
    _h(page, "Finds & Outlaw Camps");
    _p(page, "Between the towns lies the wild country: things worth fetching, and men who live by taking.");
    _sub(page, "Finds");
    _b(page,
       "Fallen timber, herds of deer, loose stone, bog iron, coal seams, gold, lost wagons and buried "
       "hoards lie about the country.",
       "cart");
    // Half the reach is given as kilometres, so two units of reach count as one. Dividing by 2.0
    // keeps a half where whole-number division would drop it, and std::round sends it away from
    // zero: a reach of 91 gives 45.5 and prints 46.
    _b(page, QString("Click a find to see what is left in it, and send carts to fetch it from a town within "
                     "reach - about %1 km.")
                 .arg(int(std::round(Wilds::FIND_REACH / 2.0))));
    _b(page,
       "The carts go again and again until the find is fetched. Finds run out and new ones appear, most "
       "often near your lands; the chronicle tells of them.");
    _b(page,
       "The lords send their own carts. Their loaded carts can be ambushed - at the price of war - and at "
       "war they will waylay yours.");
    _b(page,
       "Sending carts costs nothing, but carts out fetching are not hauling. A Market gives more carts, "
       "and an escort keeps robbers off.");
    std::vector<std::vector<Cell>> rows;
    for (std::string_view id : Defs::FIND_ORDER) {
        const Defs::FindKindDef* k = Defs::find_kind(id);
        // An id in the order with no definition is skipped before k->res is read.
        if (!k) continue;
        QStringList goods;
        // The outer loop runs over Defs::RES and not over the find's own list, so goods are named
        // in the same order in every row, however the definition lists them.
        for (std::string_view good : Defs::RES)
            for (const Defs::FindRange& r : k->res)
                if (r.good == good) {
                    // Leaving the inner loop at the first match names a good once even if the find
                    // has several ranges for it: iron listed twice still gives one "Iron" in the
                    // cell.
                    goods << qs(Defs::res_name(good));
                    break;
                }
        rows.push_back({qs(k->name), goods.join(", "), qs(k->desc)});
    }
    // These tables pass 16 where the declaration's default is 15. The lines are short, while the
    // soldiers' crowded table goes down to 14.
    _table(page, {{"Find", 200}, {"Holds", 200}, {"", 0}}, rows, 16);
    _sub(page, "Outlaw camps");
    _b(page, "An outlaw camp holds a band of men and a hoard of what they have taken.", "war");
    _b(page, "A camp grows. It robs carts on the roads and raids weak villages and sites.");
    // This text describes what a chief does after payment or refusal; nothing here is read from
    // the camps' rules, so the two have to be kept in step by hand.
    _b(page,
       "Its chief sends demands for gold. Paying buys peace for a while; refusing brings a march on the "
       "town he named, which can be beaten at the walls or bought off on the road.");
    _b(page, "Attack a camp like any place. A victory ends the camp and brings its whole hoard home.");
    _b(page,
       "The lords clear camps near their own towns. New camps appear, larger as the realm ages, and they "
       "lie low while you are away.");
    _tip(page, "A new camp is weak. Scout it, and strike when the march window promises victory.");
}

// 7.
QString Guide::_needs(std::string_view id) {
    // The text is built in steps, and their order decides the result: first the building and its
    // level, then the rank, then the Inn, which replaces all before it, and last the culture,
    // which is added to whatever stands. An unknown id gives "-".
    const Defs::UnitDef* u = Defs::unit(id);
    if (!u) return "-";
    QString out;
    if (u->b.empty()) {
        out = "-";
    } else {
        // A building that cannot be found is shown by its raw id. With level 3 asked, the text
        // reads as the building's name followed by "3".
        const Defs::BuildingDef* b = Defs::building(u->b);
        out = QString("%1 %2").arg(qs(b ? b->name : u->b)).arg(u->bl);
    }
    // A rank at or past the end of the table is one the player never reaches, so the whole text is
    // replaced. This test must come first, because it also keeps the lookup in the next branch
    // within the table. A rank of 0 asks for nothing and adds nothing.
    if (u->rank >= int(Defs::RANKS.size()))
        out = "Not yours to train";
    else if (u->rank > 0)
        out += ", " + qs(Defs::RANKS[std::size_t(u->rank)].m);
    // This is an assignment and comes after the rank, so for men hired at the Inn both the
    // building and the rank vanish from the cell, "Not yours to train" included.
    if (u->merc() || u->b == "tavern") out = "Hired at the Inn";
    // The culture is appended after every replacement, so it survives them: a hired soldier bound
    // to a culture reads "Hired at the Inn, in ... lands".
    if (!u->cult.empty()) out += QString(", in %1 lands").arg(cap(u->cult));
    return out;
}

// The game is needed only for the colours on the portraits. Names, prices, food and needs come
// from the rules, so the page can be drawn with a null g. The table is split by class, and each
// portrait and price cell is built anew whenever the page is filled.
void Guide::_soldiers(Box* page, const Game* g) {
    _h(page, "Soldiers");
    _p(page,
       "Soldiers are trained in the Recruit tab of a town. Each takes a peasant, gold and goods, and eats "
       "food every minute. Better soldiers need bigger buildings and a higher rank.");
    _b(page,
       "Spears and pikes beat horsemen; bows beat slow foot; horsemen ride down bowmen; rams break gates; "
       "mangonels and trebuchets break walls.");
    // The tier figures are written into the sentence. If the gain for each tier changes in the
    // rules, this line has to change with it.
    _b(page,
       "Research raises a kind of soldier through Tiers I to XV. Each tier gives +6% attack and health and "
       "+0.4 armour, in every battle.");
    _b(page,
       "Each tier adds its marks to the men - better helmets, cloaks and trims - and to the engines. The "
       "men of rival lords wear theirs too, so you can judge them at a glance.");
    _b(page, "An army has no limit to its size, but a host too big for the ships crosses the sea in several "
             "trips.");
    _sub(page, "The wounded and the Medical Tent");
    _b(page,
       "After a victory about a third of the fallen are only wounded; after a defeat fewer, and only if "
       "some men got away.",
       "medtent");
    _b(page, "The wounded come home - or stay in a town just taken - and heal one at a time, rejoining the "
             "garrison.");
    // The healing speed is plain text as well, so it does not follow a change in the Medical
    // Tent's rate.
    _b(page,
       "A Medical Tent heals them 4 times as fast, faster with each level, and a town may have more than "
       "one.");
    // Red and gold stand in when no game is loaded. With one, the player's two house colours
    // replace them, so the portraits match his men on the map.
    QColor c1 = K::C_RED, c2 = K::C_GOLD;
    if (g) {
        c1 = dlg::qcol(g->faction_color(g->me));
        c2 = dlg::qcol(g->faction_color2(g->me));
    }
    // The order here is the order of the tables on the page. The first string is compared with
    // each unit's class, so a unit of a class not listed here would appear in no table.
    static constexpr std::pair<const char*, const char*> CLASSES[] = {{"inf", "On foot"},
                                                                      {"rng", "Bows and crossbows"},
                                                                      {"cav", "On horseback"},
                                                                      {"siege", "Siege engines"}};
    // The fixed columns take 52 + 120 + 290 + 165 + 165 + 80 = 872 units and "Needs" gets the
    // rest, as its text varies the most in length.
    const std::vector<Col> cols{{"", 52},       {"Soldier", 120}, {"", 290},   {"Strength", 165},
                                {"Costs", 165}, {"Food/min", 80}, {"Needs", 0}};
    // The costs column has a fixed width here, yet it is still asked of _widths so that the price
    // cells follow if the number in cols is changed. Index 4 must go on pointing at that column.
    const int cost_w = _widths(cols)[4];
    for (const auto& [cls, head] : CLASSES) {
        std::vector<std::vector<Cell>> rows;
        for (std::string_view id : Defs::UNIT_ORDER) {
            const Defs::UnitDef* u = Defs::unit(id);
            // The unit must exist before its class is read. The filter also comes before the
            // portrait and the price cell are made, so no widget is created for a row that is not
            // shown.
            if (!u || u->cls != cls) continue;
            // The figures come from the place panel's own function, so the handbook and the panel
            // cannot show different strengths for the same soldier and argument.
            const PlacePanel::Strength k = PlacePanel::strength(id, 1);
            // Each figure keeps to its name: a line breaks only between them.
            const QChar nb(0x00a0);
            // The first arg fills every %1 with the no-break space at once; the second call then
            // fills %2 to %4 together. The ordinary spaces between the figures stay as the places
            // where a line may break, giving for instance "Atk 12", "Arm 3" and "HP 90" as whole
            // pieces.
            QString strength = QString("Atk%1%2  Arm%1%3  HP%1%4")
                                   .arg(nb)
                                   .arg(_thousands(k.atk), _thousands(k.arm), _thousands(k.hp));
            // Range is added only for soldiers that have one, so men who fight hand to hand do not
            // show a zero.
            if (u->rng > 0) strength += QString("  Rng%1%2").arg(nb).arg(_thousands(k.rng));
            // Seven cells, in the order of cols. The food figure is the unit's upkeep times the
            // rate a soldier eats at, to two decimals: an upkeep of 3 at a rate of 0.25 would read
            // "0.75". The "%.2f" needs a floating-point value, so at least one of the two factors
            // must remain one.
            rows.push_back({w(K::unit_portrait(std::string(id), K::u(QSize(48, 48)), c1, c2)), qs(u->name),
                            qs(u->desc), strength, w(cost_cell(u->cost, cost_w)),
                            QString::asprintf("%.2f", u->upk * GameRules::SOLDIER_EAT), _needs(id)});
        }
        // A class without soldiers gets neither heading nor table, which is why the heading waits
        // until the rows are known.
        if (rows.empty()) continue;
        _sub(page, head);
        _table(page, cols, rows, 14);
    }
}

// 8.
void Guide::_castle(Box* page) {
    _h(page, "Zizuze & Walls");
    _p(page,
       "A town with Walls has a castle round its keep, and you lay it out yourself: Town tab, Build the "
       "Zizuze & Post Troops.");
    _sub(page, "Building it");
    // The tools are listed by name in the text, so a tool added to the designer or renamed there
    // needs this line changed as well.
    _b(page,
       "The tools are Wall, Tower, Gatehouse, Moat, Killing Pit, Oil Pot and Remove. A right click clears "
       "a square.");
    _b(page, "How many pieces you may lay comes from the levels of Walls, Towers, Moat, Killing Pits and "
             "Boiling Oil.");
    _b(page,
       "CLOSE THE RING of walls round the keep. The enemy comes from the south, and through an open wall "
       "attackers simply walk in. The designer warns you in red while the ring is open.");
    _sub(page, "Posting your men");
    _b(page, "Pick a kind of soldier, then a square; the gold square shows where they stand.");
    _b(page,
       "Archers are best on towers and walls, foot soldiers throw back the ladders, and horsemen belong "
       "on the ground.");
    _b(page, "Men you do not post find posts of their own. The same castle defends the town while you are "
             "away.");
    _sub(page, "Damage and repair");
    _b(page, "Engines smash walls, towers and gates, and the damage stays after the battle. Broken walls "
             "protect less.");
    _b(page,
       "Repair them in the Town tab for wood, stone and gold: the worse the damage, the dearer and longer "
       "the work. Scaffolding shows in the town while it lasts.");
    _tip(page, "A scout's report shows the breaches an enemy has left unrepaired.");
}

// 9.
void Guide::_battles(Box* page) {
    _h(page, "Battles");
    _p(page, "When a battle begins you may take command yourself on the field in 3D, or leave it to your "
             "captains, who fight it out at once.");
    // The setting and its choices are quoted word for word. A change to its name, its default of a
    // minute or the times on offer has to be repeated here.
    _b(page,
       "If you do not answer, the captain waits a minute and then fights for you; the setting 'Captain "
       "waits' offers 30 seconds, 1, 2 or 5 minutes, or for ever. Every battle is kept in the reports.");
    _sub(page, "Commanding");
    _b(page, "Pick companies with a click, add more with Shift-click, or pick them by their cards.");
    _b(page, "Right-click the field to march there, or an enemy to attack it.");
    _b(page,
       "The orders All, Hold, Charge and Fall Back. The special orders Rally, Volley, Fire Arrows, Boiling "
       "Oil and Sally Out each need time to be ready again.");
    _b(page,
       "Turn the camera with the right or middle button, zoom with the wheel, and move with WASD or the "
       "arrows.");
    _b(page, "Speed the fight up at 1x, 2x or 4x, or Finish Quickly.");
    _sub(page, "Storming a castle");
    _b(page, "Attackers climb ladders, and defenders throw them back. A palisade is lower than stone and "
             "shelters less.");
    _b(page,
       "Rams break gates, mangonels and trebuchets break walls. Moats, killing pits and boiling oil thin "
       "the attackers.");
    _b(page, "The castle falls when the attackers hold the door of the keep.");
    _sub(page, "Afterwards");
    _b(page,
       "Winners gain honour. A captured town keeps its buildings and its damage; it can be plundered or "
       "burned.");
    // The key in brackets is fixed text; it does not follow a change of the shortcut that opens
    // the reports.
    _b(page, "Every battle is kept in the Battle Reports (R) and can be watched again; a replay ends as the "
             "battle really ended.");
    _sub(page, "Blood");
    _b(page, "Battles show blood. The setting Blood turns it off.");
    _sub(page, "If the game runs slowly");
    _b(page, "The grass, flowers and bushes of the ground cost the most. Lower Detail in the settings.");
    _tip(page, "Scout first. The march window's odds are only a guess until a scout has seen the garrison.");
}

// 10.
void Guide::_lords(Box* page, const Game* g) {
    _h(page, "Lords & Letters");
    // The number of lords is spelled out as a word and not counted from the game, so it must be
    // changed by hand if lords are added or removed.
    _p(page,
       "Twenty-three lords share the isles with you. Each has a nature and a temper of his own, remembers "
       "what you have done, and writes to you as he sees fit.");
    _sub(page, "What they think of you");
    _b(page,
       "Diplomacy (L) shows each lord's opinion of you and every reason behind it. Gifts, trade, "
       "kept promises and common enemies raise it; attacks, threats, broken oaths and growing too strong "
       "lower it.");
    _b(page,
       "Friends send gifts and warnings and come to help. Enemies make demands, raid and go to war - and "
       "lords who fear you band together in leagues.");
    _b(page,
       "Every lord has a mood that changes by the day. Steady lords are easy to read; unpredictable ones "
       "may take anything the wrong way.");
    std::vector<std::vector<Cell>> rows;
    // Every nature in the rules gets a row, in the order of the definitions and without a filter,
    // so a new one appears here by itself.
    for (const Defs::PersonalityDef& p : Defs::PERSONALITIES)
        rows.push_back({qs(p.name), qs(p.desc)});
    _table(page, {{"Nature", 200}, {"", 0}}, rows, 16);
    _sub(page, "Letters");
    _b(page, "The lords write of many things: trade, alliances, truces and threats, news and gossip, gifts, "
             "wagers, invitations, complaints and jokes.");
    _b(page, "Most letters offer two to four answers, each with its effects. An answer you cannot pay for is "
             "shown in red.");
    _b(page,
       "A lord's answer comes at once, by letter some minutes later, or never. An exchange can follow up "
       "for up to three turns, and a letter left too long counts as an answer - usually a rude one.");
    _b(page, "You can write first, in any of fourteen tones, from greetings to insults.");
    // The counts exist only in a running game, so the three pointers are tested from the outside
    // in, each guarding the next. Without a game, or without letters in it, the paragraph is left
    // out and the page simply goes on.
    if (g && g->ai && g->ai->letters)
        _p(page,
           QString("The lords can write %1 different letters, and their replies can be put together in %2 "
                   "ways.")
               .arg(_thousands(g->ai->letters->variants()), _thousands(g->ai->letters->reply_variants())));
    // The switch is quoted by its label, with the quotation marks escaped; the wording should
    // match what the settings show.
    _b(page,
       "The switch \"Do not trouble me with the lords' letters\" keeps the small talk away - but a lord "
       "whose letter wanted an answer takes your silence ill.");
    _sub(page, "Lords who lie");
    _b(page, "Schemers lie most; honourable and pious lords almost never; nobody lies to a good friend.");
    _b(page,
       "A lie may be false news, a false report of a garrison, a promise not meant, or an assurance that "
       "you have nothing to fear.");
    _b(page, "Lies come out: a scout sees the truth, events prove the words wrong, or another lord gives the "
             "lie to them.");
    _b(page, "A lie found out enters the chronicle and marks the lord - \"Has lied to you twice.\" - and the "
             "lord may write to you about being caught.");
    _sub(page, "Dealing");
    _b(page, "Trade goods, make truces and swear alliances with lords who like you well enough.");
    _b(page,
       "A far stronger lord may demand tribute or make a weaker one his vassal. Breaking a truce angers "
       "every lord.");
    _b(page, "The lords know war: they fall on emptied towns, turn back from reinforced ones, feint, attack "
             "twice at once and march with their allies.");
    _b(page,
       "Not all of them keep their word. An Honourable lord gives you five minutes' warning before war.");
    _tip(page, "Keep some lords as friends. A realm at war with everyone does not last.");
}

// 11.
void Guide::_ranks(Box* page, const Game* g) {
    _h(page, "Honour & Rank");
    _p(page, "Honour is what the realm thinks of you, and rank is what the heralds have written down.");
    _b(page, "Honour comes from victories, quests, churches, trade and good deeds.", "honour");
    _b(page, "When you have honour enough, a green button appears at the top of the screen: pay the heralds' "
             "fee and rise.");
    _b(page, "Most ranks bring new soldiers, a higher level of the Keep, or both; the table below shows what "
             "each rank brings.");
    _b(page, "Rivals grow with you: the higher your rank, the stronger the lords who stand against you.");
    _b(page, "The last step is the crown, won by holding England.");
    // With no game the page falls back to the male titles and to rank 0, so it can still be drawn.
    // The sex chooses only which of the two titles a row shows.
    const bool female = g && g->P().female;
    const int mine = g ? g->P().rank : 0;
    std::vector<std::vector<Cell>> rows;
    // The index is itself the number of the rank: it is compared with the player's rank and with
    // the rank each unit asks for, so the order of Defs::RANKS carries meaning and cannot be
    // rearranged for looks.
    for (std::size_t i = 0; i < Defs::RANKS.size(); ++i) {
        const Defs::RankDef& r = Defs::RANKS[i];
        QString title = qs(female ? r.f : r.m);
        if (int(i) == mine) title += "  <- you";
        QStringList units;
        // Units are listed at the one rank that opens them, not at every rank above it, so each
        // row shows what is new. Those without a building are left out, and a unit whose rank lies
        // past the table matches no row.
        for (std::string_view id : Defs::UNIT_ORDER)
            if (const Defs::UnitDef* u = Defs::unit(id); u && u->rank == int(i) && !u->b.empty())
                units << qs(u->name);
        // A negative honour marks the rank that is won by the crown and not by honour, so words
        // take the place of the number. A fee of zero shows "-", while 1500 would read "1,500
        // gold". A rank that brings no soldiers shows "-" too.
        rows.push_back({title, r.honour < 0 ? QString("the Crown") : _thousands(r.honour),
                        r.fee > 0 ? QString("%1 gold").arg(_thousands(r.fee)) : QString("-"),
                        QString("Keep to level %1").arg(r.maxb),
                        units.isEmpty() ? QString("-") : units.join(", ")});
    }
    _table(page,
           {{"Rank", 200}, {"Honour", 100}, {"Heralds' fee", 130}, {"Buildings", 170}, {"New soldiers", 0}},
           rows, 16);
}

// 12.
void Guide::_away(Box* page) {
    _h(page, "Time Away");
    // This page is fixed text about how absence is played out. It takes no game, and a change to
    // what raiders or lords may do meanwhile has to be written in here.
    _p(page,
       "The realm does not stop when you leave it. When you come back, the time you were away is played "
       "out.");
    _b(page, "Towns grow and build, carts haul, armies march, veins are dug and walls repaired.");
    _b(page, "The lords go easier on an empty castle: no declarations of war, no burnings, no demands for "
             "tribute, and raids that are smaller and rarer.");
    _b(page, "Raiders still come, and lords already at war with you may still march.");
    _b(page, "Soldiers still eat. A garrison larger than its town can feed shrinks.");
    _b(page,
       "On your return a report tells what happened; the letters that came wait for you, and every battle "
       "is in the reports.");
}

// 13.
void Guide::_online(Box* page, const Game* g) {
    _h(page, "Playing Online");
    _p(page, "Online, every lord shares one world on a server, and it runs whether you are there or not.");
    _sub(page, "Your castle");
    _b(page, "You begin with a village as your castle.", "castle");
    _b(page, "Your castle is never lost: it can be plundered, and then it is shielded for a while.", "walls");
    _b(page, "Newcomers have a time of peace before anyone may attack them.", "honour");
    _b(page,
       "Once a day you may move to a new place from the Kingdom window. You keep your name, house, rank, "
       "honour, learning and gold, and leave castle, towns, villages and soldiers behind.",
       "march");
    _sub(page, "Other players");
    _b(page,
       "Other players are houses with arms of their own. You can be at peace, in alliance or at war with "
       "each.",
       "letter");
    _b(page, "War begins some hours after it is declared, and the other player is told at once.", "war");
    _b(page, "Peace is offered and answered through the post in the letters window, and holds for a day at "
             "least. Letters in the post have buttons to put them away.");
    _sub(page, "Allies");
    // The limit is the constant the dealings use, so this number follows the rule by itself; the
    // day of peace after it is plain text.
    _b(page, QString("You may have at most %1 allies. Ending an alliance leaves a day's peace.")
                 .arg(Dealings::MAX_ALLIES));
    // The length of stay is asked of the running game and put into words by the same formatter the
    // game offers. With a null g a time of zero is formatted instead, so the page can be drawn
    // without a world.
    _b(page,
       QString("Soldiers you send to guard an ally's place stay %1 or until you call them home. You still "
               "feed and pay them, and they are lost if the place falls.")
           .arg(qs(Game::fmt_time(g ? g->aid_stay() : 0.0))));
    _b(page,
       "You are warned when an ally is marched upon. Computer lords become allies only when they are very "
       "friendly.");
    _sub(page, "Messages");
    // The size of the phrase book is counted when the page is drawn, so sentences added to the
    // book are reflected here without touching the text.
    _b(page,
       QString("NOBODY CAN TYPE A WORD. Messages are chosen from the game's phrase book of %1 sentences, "
               "and their blanks are filled by picking.")
           .arg(_thousands(Phrases::count())));
    _b(page, "Never give personal details to anyone who asks for them some other way.");
    _b(page, "Messages are sent from the letters window or a place's panel. You can block a player, and the "
             "keeper of the world can switch messages off.");
    _sub(page, "Battles");
    _b(page, "Every battle is fought at once by the captains, and can be watched afterwards.");
    _sub(page, "Honour, away, and your account");
    // The twenty places on the roll are written out as a word, so this line has to follow if the
    // roll is made longer or shorter.
    _b(page, "The Roll of Honour lists the twenty lords with most honour. There is one crown at a time.");
    _b(page, "The world never stops while you are away.");
    _b(page,
       "Your account is your log-in name and password, with an e-mail address if you like, for the "
       "\"I Forgot My Password\" code. Account and Leave the World are in the settings. A lord long absent "
       "gives up his lands but keeps his honour and rank.");
    _tip(page, "Keep a garrison and whole walls: the world goes on while you sleep.");
}

} // namespace zz
