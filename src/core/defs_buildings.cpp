/*
 * Holds the table of buildings and the formulas that read it. building() finds a row by id, and
 * the cost, time and level name of a building all start from that row; cost and time multiply its
 * level 1 figures by a growth factor for each further level. The harbour and wall lookups stand
 * apart from the rows and read arrays indexed by level. Unknown ids raise no error here: they come
 * back as a null row, an empty cost, a time of 0 or a general level name. The table is constant,
 * so calls may come in any order.
 */
#include "core/defs_buildings.h"

#include <algorithm>
#include <cmath>

#include "core/defs_round.h"
#include "core/id_index.h"

namespace zz::Defs {

Goods GoodsList::goods() const {
    Goods g;
    for (const GoodsAmount& a : *this)
        g.set(a.good, a.amt);
    return g;
}

Var GoodsList::to_var() const {
    Var o = Var::object();
    for (const GoodsAmount& a : *this) {
        // Whole amounts become integers, so 90 is stored as 90 while 1.6 stays a double. The bound
        // lies just under 2 to the power 53, up to which a double holds every whole number, and it
        // keeps the cast within range. Infinity equals its own floor but fails the bound, and NaN
        // fails the first test, so neither reaches the cast.
        if (a.amt == std::floor(a.amt) && std::fabs(a.amt) < 9.0e15)
            o[std::string(a.good)] = static_cast<std::int64_t>(a.amt);
        else
            o[std::string(a.good)] = a.amt;
    }
    return o;
}

namespace {

// Rows keep only a span over these arrays, not a copy, so the arrays must live as long as the
// table. That is why they stand at namespace scope and not inside an initializer.
constexpr BuildingReq REQ_WALLS_1[]{{"walls", 1}};
constexpr BuildingReq REQ_WALLS_2[]{{"walls", 2}};
constexpr BuildingReq REQ_KEEP_2[]{{"keep", 2}};

// The index is the level, with level 0 first, so a building of max 5 needs six names. If max is
// raised without a new name here, lvl_name() shows the plain "Level 6" for the added level.
constexpr std::string_view LV_KEEP[]{"None",   "Motte & Bailey", "Stone Keep",
                                     "Zizuze", "Great Zizuze",   "Fortress"};
constexpr std::string_view LV_WALLS[]{"None",        "Palisade",      "Stone Wall",
                                      "Thick Walls", "Curtain Walls", "Concentric Walls"};
// For towers the level is the number of towers standing, hence nine names for a max of 8.
constexpr std::string_view LV_TOWERS[]{"None",     "1 Tower",  "2 Towers", "3 Towers", "4 Towers",
                                       "5 Towers", "6 Towers", "7 Towers", "8 Towers"};
constexpr std::string_view LV_MOAT[]{"None", "Ditch", "Moat", "Wide Moat"};
constexpr std::string_view LV_PITS[]{"None", "A Few Pits", "Pit Field", "Deadly Pit Field"};
constexpr std::string_view LV_OIL[]{"None", "Oil Pot", "Oil Cauldrons", "Murder Holes"};

} // namespace

// Columns must be written in the order BuildingDef declares them, as designated initializers
// demand; a column left out keeps its default, and the accessors turn an absent one into no flag,
// 0 or an empty list. The row count is part of the type: one row too many does not compile, but
// one too few leaves a blank row with an empty id at the end. The order of goods within a cost
// matters too, because building_cost() passes it on.
constexpr std::array<BuildingDef, 26> BUILDINGS{{
    {.id = "keep",
     .name = "Keep",
     .max = 5,
     .fixed = true,
     .cost = {{"wood", 100}, {"stone", 80}, {"gold", 60}},
     .time = 60,
     .cat = "defence",
     .lv = LV_KEEP,
     .desc = "The lord's stronghold and the heart of the town. Each level raises it higher in stone, "
             "opens another plot and lets the other buildings climb two levels more."},
    {.id = "walls",
     .name = "Walls",
     .max = 5,
     .fixed = true,
     .cost = {{"wood", 90}, {"stone", 60}},
     .time = 50,
     .cat = "defence",
     .lv = LV_WALLS,
     .desc = "A ring of defence about the town, from a timber palisade to concentric curtains of stone. "
             "Stronger walls multiply the strength of the garrison behind them."},
    {.id = "towers",
     .name = "Towers",
     .max = 8,
     .fixed = true,
     .cost = {{"stone", 70}, {"wood", 30}, {"gold", 25}},
     .time = 40,
     .cat = "defence",
     .req = REQ_WALLS_1,
     .lv = LV_TOWERS,
     .desc =
         "Stone towers set along the walls, from which archers shoot down on those who come to storm them."},
    {.id = "moat",
     .name = "Moat",
     .max = 3,
     .fixed = true,
     .cost = {{"gold", 60}, {"stone", 40}, {"wood", 40}},
     .time = 45,
     .cat = "defence",
     .req = REQ_WALLS_2,
     .lv = LV_MOAT,
     .desc = "A ditch dug about the walls and flooded where the ground allows. Attackers must wade it "
             "or fill it before their ladders and rams can reach the stone."},
    {.id = "pits",
     .name = "Killing Pits",
     .max = 3,
     .fixed = true,
     .cost = {{"wood", 50}, {"gold", 30}},
     .time = 35,
     .cat = "defence",
     .req = REQ_WALLS_1,
     .lv = LV_PITS,
     .desc = "Pits of sharpened stakes before the walls, hidden under brushwood to catch the unwary."},
    {.id = "oil",
     .name = "Boiling Oil",
     .max = 3,
     .fixed = true,
     .cost = {{"gold", 50}, {"wood", 30}, {"iron", 15}},
     .time = 40,
     .cat = "defence",
     .req = REQ_WALLS_2,
     .lv = LV_OIL,
     .desc =
         "Cauldrons of oil kept hot above the gate and poured through the murder holes onto those below."},
    {.id = "house",
     .name = "Houses",
     .max = 10,
     .cost = {{"wood", 30}, {"gold", 10}},
     .time = 20,
     .cat = "people",
     .desc = "Timber-framed cottages under thatch. Each level gives room for ten more people."},
    {.id = "farm",
     .name = "Wheat Farm",
     .max = 10,
     .cost = {{"wood", 40}, {"gold", 10}},
     .time = 25,
     .cat = "food",
     .prod = "food",
     .amt = 4,
     .wk = 3,
     .desc = "Strips of wheat and barley in the open fields, ploughed by oxen and reaped at Lammas."},
    {.id = "orchard",
     .name = "Apple Orchard",
     .max = 10,
     .cost = {{"wood", 40}, {"gold", 15}},
     .time = 25,
     .cat = "food",
     .prod = "food",
     .amt = 3.5,
     .wk = 2,
     .desc = "Rows of apple trees behind a thorn hedge, giving fruit in the autumn and cider through the "
             "winter."},
    {.id = "dairy",
     .name = "Dairy Farm",
     .max = 10,
     .cost = {{"wood", 50}, {"gold", 20}},
     .time = 30,
     .cat = "food",
     .prod = "food",
     .amt = 5,
     .wk = 4,
     .desc = "Cows on the common and a dairy for milk, butter and cheese. The richest food of all, "
             "but it needs the most hands."},
    {.id = "hunter",
     .name = "Hunter's Lodge",
     .max = 10,
     .cost = {{"wood", 30}, {"gold", 15}},
     .time = 25,
     .cat = "food",
     .prod = "food",
     .amt = 3,
     .wk = 2,
     .desc = "Huntsmen and their hounds bring in venison, boar and wildfowl from the woods about the town."},
    {.id = "woodcutter",
     .name = "Woodcutter",
     .max = 10,
     .cost = {{"gold", 20}, {"food", 10}},
     .time = 20,
     .cat = "industry",
     .prod = "wood",
     .amt = 4,
     .wk = 3,
     .desc = "Axemen fell oak and ash in the nearby woods and haul the timber home for building."},
    {.id = "quarry",
     .name = "Stone Quarry",
     .max = 10,
     .cost = {{"wood", 50}, {"gold", 15}},
     .time = 30,
     .cat = "industry",
     .prod = "stone",
     .amt = 2.5,
     .wk = 4,
     .desc = "Quarrymen cut blocks of stone from the hillside: slow, heavy work that needs many hands."},
    {.id = "mine",
     .name = "Iron Mine",
     .max = 10,
     .cost = {{"wood", 60}, {"gold", 30}, {"stone", 10}},
     .time = 35,
     .cat = "industry",
     .prod = "iron",
     .amt = 1.6,
     .wk = 4,
     .desc = "Shafts sunk into the ironstone, where miners dig the ore that smiths and armourers need."},
    {.id = "charcoal",
     .name = "Charcoal Burner",
     .max = 10,
     .cost = {{"wood", 50}, {"gold", 20}},
     .time = 30,
     .cat = "industry",
     .prod = "coal",
     .amt = 0.9,
     .wk = 2,
     .eats = GoodsList{{"wood", 1.6}},
     .desc = "Colliers stack wood into turf-covered clamps and burn it slowly into charcoal for the forges. "
             "It eats wood as it works and stops when the town runs short."},
    {.id = "storehouse",
     .name = "Storehouse",
     .max = 10,
     .unique = true,
     .many = true,
     .cost = {{"wood", 60}, {"stone", 10}},
     .time = 30,
     .cat = "industry",
     .desc = "A stout barn of beams and stone where goods are kept dry and counted. "
             "Each level holds 300 more of every good."},
    {.id = "market",
     .name = "Market",
     .max = 10,
     .unique = true,
     .cost = {{"wood", 70}, {"stone", 20}, {"gold", 30}},
     .time = 40,
     .cat = "trade",
     .desc = "A market cross and stalls where merchants gather on market day. It brings in gold, "
             "sends out more carts and gets better prices for what the town sells."},
    {.id = "church",
     .name = "Church",
     .max = 10,
     .unique = true,
     .cost = {{"stone", 60}, {"wood", 30}, {"gold", 30}},
     .time = 45,
     .cat = "people",
     .desc = "A stone church whose bell calls the town to Mass. Each level makes the people happier "
             "and earns the house honour."},
    {.id = "tavern",
     .name = "Inn",
     .max = 10,
     .unique = true,
     .cost = {{"wood", 60}, {"gold", 30}, {"food", 20}},
     .time = 35,
     .cat = "people",
     .desc = "Ale, pottage and gossip by the fire. The people are happier for it, and sellswords "
             "wait within for a lord's coin."},
    {.id = "barracks",
     .name = "Barracks",
     .max = 10,
     .unique = true,
     .many = true,
     .cost = {{"wood", 70}, {"gold", 30}},
     .time = 35,
     .cat = "military",
     .desc = "A hall and yard where the town's men are drilled with spear, axe and sword. "
             "Higher levels train better soldiers, and quicker."},
    {.id = "range",
     .name = "Archery Range",
     .max = 10,
     .unique = true,
     .many = true,
     .cost = {{"wood", 60}, {"gold", 30}},
     .time = 35,
     .cat = "military",
     .desc = "Butts of turf on the green where every able man practises with the bow after church."},
    {.id = "stables",
     .name = "Stables",
     .max = 10,
     .unique = true,
     .many = true,
     .cost = {{"wood", 80}, {"gold", 40}, {"food", 40}},
     .time = 45,
     .cat = "military",
     .desc = "Stalls, paddocks and grooms for the great horses that carry mounted men to war."},
    {.id = "workshop",
     .name = "Siege Workshop",
     .max = 10,
     .unique = true,
     .many = true,
     .cost = {{"wood", 120}, {"gold", 50}, {"stone", 30}},
     .time = 55,
     .cat = "military",
     .req = REQ_KEEP_2,
     .desc = "Carpenters and engineers build the rams, catapults and trebuchets that break walls. "
             "It needs a Stone Keep."},
    {.id = "smithy",
     .name = "Armoury",
     .max = 10,
     .unique = true,
     .cost = {{"wood", 50}, {"stone", 40}, {"gold", 40}, {"iron", 10}, {"coal", 10}},
     .time = 45,
     .cat = "military",
     .desc = "Armourers forge mail, helms and blades. The best Armoury of the house makes every one "
             "of its soldiers stronger."},
    {.id = "medtent",
     .name = "Medical Tent",
     .max = 10,
     .unique = true,
     .many = true,
     .cost = {{"wood", 50}, {"gold", 30}, {"food", 20}},
     .time = 30,
     .cat = "military",
     .desc = "Surgeons and herb-wives tend the wounded with salves and stitching. A tent heals men "
             "far faster, and each level faster still."},
    {.id = "harbour",
     .name = "Harbour",
     .max = 10,
     .unique = true,
     .coastal = true,
     .cost = {{"wood", 100}, {"gold", 40}, {"stone", 20}},
     .time = 50,
     .cat = "trade",
     .prod = "food",
     .amt = 2.5,
     .wk = 2,
     .desc = "A stone quay with ships to carry soldiers over the sea. It earns gold from trade, "
             "and its fishing boats bring in food where the waters are rich."},
}};

const BuildingDef* building(std::string_view id) {
    // Looked up by id throughout the rules, so by a table rather than a walk of the rows.
    static constexpr IdSlots<64> slots = IdSlots<64>::make(BUILDINGS);
    // The choice is made at compile time. If the slots are distinct, the lookup uses a table that
    // is already built when the program starts; otherwise it falls back to an index.
    if constexpr (slots.distinct) {
        return slots.find(BUILDINGS, id);
    } else {
        // Being a local static, the index is built once, on the first call that gets here, and
        // kept for later calls.
        static const IdIndex<BuildingDef> index(BUILDINGS);
        return index.find(id);
    }
}

int harbour_cap(int level) {
    // The array size is unsigned, so it is cast to int before the 1 is taken off and std::clamp
    // gets three values of one type. Level -2 reads row 0 and gives 0; level 14 reads the last row
    // and gives 500.
    return HARBOUR_CAP[static_cast<std::size_t>(
        std::clamp(level, 0, static_cast<int>(HARBOUR_CAP.size()) - 1))];
}

int harbour_range(int level) {
    // Level 3 gives 330, and a level above 10 stays at 1250.
    return HARBOUR_RANGE[static_cast<std::size_t>(
        std::clamp(level, 0, static_cast<int>(HARBOUR_RANGE.size()) - 1))];
}

double wall_mult(int level) {
    // This table ends at level 5, so level 7 still gives 2.75. Level 0 gives 1.0, which leaves a
    // strength multiplied by it unchanged.
    return WALL_MULT[static_cast<std::size_t>(std::clamp(level, 0, static_cast<int>(WALL_MULT.size()) - 1))];
}

namespace {

// Defence works grow faster than plot buildings, and towers, built one at a time, slower.
double cost_factor(const BuildingDef& b) {
    // Towers are tested by id first because their row is marked fixed as well and would otherwise
    // take 1.8. Over the seven steps to the eighth tower, 1.3 multiplies the first cost by about
    // 6.3, where 1.8 would make it about 61.
    if (b.id == "towers") return 1.3;
    return b.is_fixed() ? 1.8 : 1.45;
}

double time_factor(const BuildingDef& b) {
    if (b.id == "towers") return 1.25;
    // Plot buildings grow faster in time than in cost, 1.55 against 1.45. A level 10 house takes
    // 20 * 1.55^9, about 1033 seconds, while its cost before rounding is about 28 times that of
    // level 1.
    return b.is_fixed() ? 1.8 : 1.55;
}

} // namespace

GoodsList building_cost(std::string_view id, int l) {
    const BuildingDef* b = building(id);
    if (!b || l < 1) return {};
    // The exponent is l - 1, so level 1 costs exactly the row's figures before rounding. For a
    // level 3 house m is 1.45 squared, 2.1025, which makes 63.075 wood and 21.025 gold before
    // round5.
    const double m = std::pow(cost_factor(*b), l - 1);
    GoodsList out;
    for (const GoodsAmount& base : b->cost) {
        double v = base.amt * m;
        // The stone stays in the row because higher levels are worked out from it: level 2 walls
        // ask for 60 * 1.8 = 108 stone before rounding. Only level 1 has it set to 0 here, and the
        // next line then drops it, leaving 90 wood alone.
        if (b->id == "walls" && l == 1 && base.good == "stone") v = 0.0; // a Palisade is all timber
        if (v <= 0.0) continue;
        // Rounding comes last and works on the level's own product, not on the rounded cost of the
        // level below, so rounding errors do not pile up from level to level.
        out.add(base.good, round5(v));
    }
    return out;
}

double building_time(std::string_view id, int l) {
    const BuildingDef* b = building(id);
    if (!b || l < 1) return 0.0;
    // The time is not rounded, unlike the cost. A level 3 keep takes 60 * 1.8 * 1.8 = 194.4
    // seconds.
    return b->time * std::pow(time_factor(*b), l - 1);
}

std::string lvl_name(std::string_view id, int l) {
    // Must come before the cast to size_t, where -1 would turn into a huge index past the names.
    // As it stands, level -1 of the keep reads as level 0 and gives "None".
    l = std::max(l, 0);
    if (const BuildingDef* b = building(id)) {
        const auto names = b->level_names();
        if (static_cast<std::size_t>(l) < names.size())
            return std::string(names[static_cast<std::size_t>(l)]);
    }
    // Reached for an unknown id, a building without names of its own, or a level past the last
    // name. A house gives "Level 4" at 4 and "Not built" at 0, while the keep at 0 has already
    // returned "None" above.
    return l > 0 ? "Level " + std::to_string(l) : "Not built";
}

} // namespace zz::Defs
