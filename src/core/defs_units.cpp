/*
 * Holds the unit table, the roster of each culture and the upgrade steps between units, with the
 * lookups that read them and the functions that build display names. The tables refer to one
 * another only by unit id, and unit() turns such an id into its row. Nothing checks those ids when
 * the tables are built, so renaming a unit means changing its row, its rosters and its upgrade
 * entries together. Rows of UNITS name just the opt_ members that apply to them and leave the rest
 * at their defaults. The tables are constant, and callers get pointers and spans rather than
 * copies.
 */
#include "core/defs_units.h"

#include "core/id_index.h"

namespace zz::Defs {

// clang-format off
constexpr std::array<UnitDef, 34> UNITS{{
    {.id = "levy", .name = "Peasant Levy", .cls = "inf",
     .power = 1, .hp = 34, .atk = 4.5, .arm = 0, .rng = 0, .spd = 58, .cd = 1.1,
     .cost = {{"gold", 6}, {"food", 10}}, .time = 3, .upk = 0.6, .gupk = 0,
     .b = "barracks", .bl = 1, .rank = 0,
     .desc = "Farmhands called from the fields with pitchforks. Cheap and quick to raise, and quick to "
             "fall.",
     .look = {.helm = "none", .body = "peasant", .weapon = "pitchfork"}},
    {.id = "spearman", .name = "Spearman", .cls = "inf",
     .power = 1.7, .hp = 52, .atk = 6.5, .arm = 2, .rng = 0, .spd = 56, .cd = 1.2, .opt_vscav = 2.8,
     .cost = {{"gold", 14}, {"food", 10}, {"wood", 8}}, .time = 5, .upk = 1, .gupk = 0,
     .b = "barracks", .bl = 1, .rank = 0,
     .desc = "Foot soldiers with spear and kite shield, drilled to stand firm. A hedge of points that "
             "horsemen dread.",
     .look = {.helm = "kettle", .body = "gambeson", .shield = "kite", .weapon = "spear"}},
    {.id = "welsh_spear", .name = "Welsh Spearman", .cls = "inf",
     .power = 1.9, .hp = 56, .atk = 7, .arm = 2, .rng = 0, .spd = 64, .cd = 1.2, .opt_vscav = 2,
     .cost = {{"gold", 14}, {"food", 10}, {"wood", 8}}, .time = 5, .upk = 1, .gupk = 0,
     .b = "barracks", .bl = 1, .rank = 0, .cult = "welsh",
     .desc = "Light, fleet spearmen of the Welsh hills, at home on rough ground and sharp against riders.",
     .look = {.helm = "cap", .body = "tunic", .shield = "round", .weapon = "spear", .cloak = true}},
    {.id = "schiltron", .name = "Schiltron Spearman", .cls = "inf",
     .power = 2.3, .hp = 64, .atk = 7.5, .arm = 3, .rng = 0, .spd = 52, .cd = 1.3,
     .opt_vscav = 3, .opt_reach = 1.4,
     .cost = {{"gold", 18}, {"food", 12}, {"wood", 10}}, .time = 6, .upk = 1, .gupk = 0,
     .b = "barracks", .bl = 1, .rank = 0, .cult = "scottish",
     .desc = "Scots spearmen who fight in a tight ring of long spears. Horsemen break on them like waves"
             " on rock.",
     .look = {.helm = "kettle", .body = "gambeson", .weapon = "pike"}},
    {.id = "swordsman", .name = "Swordsman", .cls = "inf",
     .power = 2.4, .hp = 70, .atk = 9, .arm = 4, .rng = 0, .spd = 56, .cd = 1,
     .cost = {{"gold", 24}, {"food", 10}, {"iron", 6}}, .time = 6, .upk = 1, .gupk = 0.3,
     .b = "barracks", .bl = 2, .rank = 0,
     .desc = "Men with sword and round shield who close fast and cut hard. Steady in any fight.",
     .look = {.helm = "nasal", .body = "gambeson", .shield = "round", .weapon = "sword"}},
    {.id = "archer", .name = "Archer", .cls = "rng",
     .power = 1.5, .hp = 34, .atk = 5.5, .arm = 0, .rng = 360, .spd = 58, .cd = 1.7,
     .cost = {{"gold", 16}, {"wood", 12}}, .time = 5, .upk = 0.8, .gupk = 0,
     .b = "range", .bl = 1, .rank = 0,
     .desc = "Village bowmen with short bows. Cheap, and a shower of arrows thins any charge.",
     .look = {.helm = "cap", .body = "tunic", .weapon = "bow"}},
    {.id = "welsh_bow", .name = "Welsh Bowman", .cls = "rng",
     .power = 2.8, .hp = 42, .atk = 9, .arm = 0, .rng = 440, .spd = 60, .cd = 1.8,
     .cost = {{"gold", 28}, {"wood", 16}}, .time = 7, .upk = 0.9, .gupk = 0.2,
     .b = "range", .bl = 2, .rank = 0, .cult = "welsh",
     .desc = "Bowmen of the southern valleys with tall bows of elm. Their arrows fly far and bite deep.",
     .look = {.helm = "none", .body = "tunic", .weapon = "longbow", .cloak = true}},
    {.id = "kern", .name = "Kern", .cls = "rng",
     .power = 1.7, .hp = 40, .atk = 6, .arm = 0, .rng = 210, .spd = 70, .cd = 2, .opt_melee = true,
     .cost = {{"gold", 12}, {"food", 10}}, .time = 4, .upk = 0.8, .gupk = 0,
     .b = "barracks", .bl = 1, .rank = 0, .cult = "irish",
     .desc = "Irish light foot who hurl their javelins and then close with the knife. Swift over bog and"
             " wood.",
     .look = {.helm = "none", .body = "tunic", .weapon = "javelin", .cloak = true}},
    {.id = "hobelar", .name = "Hobelar", .cls = "cav",
     .power = 2.8, .hp = 80, .atk = 8, .arm = 2, .rng = 0, .spd = 140, .cd = 1.2, .opt_charge = 1.8,
     .cost = {{"gold", 36}, {"food", 20}, {"wood", 6}}, .time = 9, .upk = 2, .gupk = 0.5,
     .b = "stables", .bl = 1, .rank = 0,
     .desc = "Light horsemen on sturdy hill ponies, quick to ride out and strike. They charge well for "
             "their price.",
     .look = {.helm = "cap", .body = "gambeson", .shield = "round", .weapon = "spear",
              .horse = "bay", .mounted = true}},
    {.id = "man_at_arms", .name = "Man-at-Arms", .cls = "inf",
     .power = 3.2, .hp = 96, .atk = 11, .arm = 6, .rng = 0, .spd = 54, .cd = 1.1,
     .cost = {{"gold", 40}, {"food", 12}, {"iron", 10}}, .time = 9, .upk = 1.2, .gupk = 0.6,
     .b = "barracks", .bl = 3, .rank = 1,
     .desc = "A hired soldier in mail with sword and shield, paid the year round. The backbone of any "
             "lord's host.",
     .look = {.helm = "nasal", .body = "mail", .shield = "kite", .weapon = "sword"}},
    {.id = "viking", .name = "Viking Raider", .cls = "inf",
     .power = 2.2, .hp = 62, .atk = 9, .arm = 3, .rng = 0, .spd = 60, .cd = 1.15,
     .cost = {{"gold", 18}, {"food", 12}, {"iron", 4}}, .time = 6, .upk = 1, .gupk = 0.1,
     .b = "barracks", .bl = 1, .rank = 0, .cult = "norse",
     .desc = "Norse raiders with axe and round shield, bred to the longship and the shield wall.",
     .look = {.helm = "viking", .body = "tunic", .shield = "round", .weapon = "axe"}},
    {.id = "crossbow", .name = "Crossbowman", .cls = "rng",
     .power = 2.7, .hp = 50, .atk = 15, .arm = 3, .rng = 330, .spd = 54, .cd = 3.2, .opt_pierce = 0.6,
     .cost = {{"gold", 34}, {"wood", 14}, {"iron", 8}}, .time = 8, .upk = 1, .gupk = 0.4,
     .b = "range", .bl = 3, .rank = 1,
     .desc = "Crossbowmen whose bolts punch through mail. Slow to wind, but every shot tells.",
     .look = {.helm = "kettle", .body = "gambeson", .weapon = "crossbow"}},
    {.id = "pikeman", .name = "Pikeman", .cls = "inf",
     .power = 2.8, .hp = 82, .atk = 9, .arm = 5, .rng = 0, .spd = 48, .cd = 1.4,
     .opt_vscav = 3, .opt_reach = 1.6,
     .cost = {{"gold", 30}, {"food", 12}, {"wood", 16}, {"iron", 5}}, .time = 8, .upk = 1, .gupk = 0.2,
     .b = "barracks", .bl = 4, .rank = 2,
     .desc = "Deep ranks of long ash pikes that reach past a rider's lance and stop a charge dead.",
     .look = {.helm = "kettle", .body = "mail", .weapon = "pike"}},
    {.id = "highlander", .name = "Highlander", .cls = "inf",
     .power = 3.1, .hp = 90, .atk = 13, .arm = 2, .rng = 0, .spd = 66, .cd = 1.3, .opt_charge = 1.4,
     .cost = {{"gold", 30}, {"food", 16}, {"iron", 6}}, .time = 8, .upk = 1.1, .gupk = 0.2,
     .b = "barracks", .bl = 2, .rank = 0, .cult = "scottish",
     .desc = "Clansmen of the glens with the great sword, who fall on the enemy in a howling rush.",
     .look = {.helm = "bonnet", .body = "plaid", .shield = "round", .weapon = "claymore"}},
    {.id = "sergeant", .name = "Mounted Sergeant", .cls = "cav",
     .power = 4.4, .hp = 135, .atk = 13, .arm = 6, .rng = 0, .spd = 130, .cd = 1.2, .opt_charge = 2,
     .cost = {{"gold", 70}, {"food", 25}, {"iron", 14}}, .time = 14, .upk = 2.4, .gupk = 1,
     .b = "stables", .bl = 3, .rank = 2,
     .desc = "Mounted sergeants in mail with lance and kite shield: lesser knights who strike hard in "
             "the charge.",
     .look = {.helm = "nasal", .body = "mail", .shield = "kite", .weapon = "lance",
              .horse = "grey", .mounted = true}},
    {.id = "longbow", .name = "Longbowman", .cls = "rng",
     .power = 3.1, .hp = 48, .atk = 9.5, .arm = 1, .rng = 470, .spd = 58, .cd = 1.8,
     .cost = {{"gold", 38}, {"wood", 20}}, .time = 9, .upk = 1, .gupk = 0.4,
     .b = "range", .bl = 5, .rank = 3,
     .desc = "Yeomen trained at the butts since boyhood. The longbow outranges every other bow on the "
             "field.",
     .look = {.helm = "none", .body = "tunic", .weapon = "longbow"}},
    {.id = "billman", .name = "Billman", .cls = "inf",
     .power = 3.7, .hp = 104, .atk = 14, .arm = 6, .rng = 0, .spd = 54, .cd = 1.2, .opt_vscav = 1.5,
     .cost = {{"gold", 44}, {"food", 14}, {"wood", 10}, {"iron", 10}, {"coal", 3}},
     .time = 10, .upk = 1.2, .gupk = 0.5,
     .b = "barracks", .bl = 5, .rank = 3,
     .desc = "Foot soldiers with the bill, a hedging tool made a weapon, that hooks riders from the "
             "saddle.",
     .look = {.helm = "sallet", .body = "brigandine", .weapon = "bill"}},
    {.id = "horse_archer", .name = "Horse Archer", .cls = "rng",
     .power = 3.6, .hp = 90, .atk = 8, .arm = 2, .rng = 300, .spd = 130, .cd = 1.8,
     .cost = {{"gold", 60}, {"food", 25}, {"wood", 10}}, .time = 12, .upk = 2.2, .gupk = 0.8,
     .b = "stables", .bl = 4, .rank = 3,
     .desc = "Bowmen on horseback who ride in, loose and wheel away before the enemy can close.",
     .look = {.helm = "cap", .body = "gambeson", .weapon = "bow", .horse = "bay", .mounted = true}},
    {.id = "gallowglass", .name = "Gallowglass", .cls = "inf",
     .power = 4.3, .hp = 120, .atk = 16, .arm = 7, .rng = 0, .spd = 52, .cd = 1.3,
     .cost = {{"gold", 50}, {"food", 16}, {"iron", 14}, {"coal", 5}}, .time = 11, .upk = 1.2, .gupk = 0.7,
     .b = "barracks", .bl = 4, .rank = 0, .cult = "irish",
     .desc = "Hired warriors from the Isles in mail, with the long axe. The hard core of an Irish king's"
             " host.",
     .look = {.helm = "conical", .body = "mail", .weapon = "daneaxe"}},
    {.id = "halberdier", .name = "Halberdier", .cls = "inf",
     .power = 4, .hp = 110, .atk = 15, .arm = 7, .rng = 0, .spd = 52, .cd = 1.3,
     .opt_vscav = 2.4, .opt_reach = 1.4,
     .cost = {{"gold", 48}, {"food", 14}, {"wood", 12}, {"iron", 12}, {"coal", 5}},
     .time = 11, .upk = 1.2, .gupk = 0.6,
     .b = "barracks", .bl = 6, .rank = 3,
     .desc = "Heavy foot in brigandine with the poleaxe. They hack through horse and man alike.",
     .look = {.helm = "sallet", .body = "brigandine", .weapon = "poleaxe"}},
    {.id = "huscarl", .name = "Huscarl", .cls = "inf",
     .power = 4.6, .hp = 130, .atk = 17, .arm = 8, .rng = 0, .spd = 54, .cd = 1.35,
     .cost = {{"gold", 55}, {"food", 16}, {"iron", 16}, {"coal", 5}}, .time = 12, .upk = 1.2, .gupk = 0.8,
     .b = "barracks", .bl = 4, .rank = 0, .cult = "norse",
     .desc = "The sworn hearth-men of a Norse lord, in mail with the long Dane axe. Few stand against "
             "them.",
     .look = {.helm = "viking", .body = "mail", .weapon = "daneaxe"}},
    {.id = "arbalest", .name = "Arbalest", .cls = "rng",
     .power = 3.8, .hp = 64, .atk = 22, .arm = 5, .rng = 340, .spd = 50, .cd = 4, .opt_pierce = 0.8,
     .cost = {{"gold", 56}, {"wood", 18}, {"iron", 16}, {"coal", 8}}, .time = 11, .upk = 1, .gupk = 0.7,
     .b = "range", .bl = 7, .rank = 4,
     .desc = "Heavy crossbowmen behind the pavise, winding steel bows with a windlass. Their bolts "
             "pierce plate.",
     .look = {.helm = "kettle", .body = "brigandine", .shield = "pavise", .weapon = "crossbow"}},
    {.id = "knight", .name = "Knight", .cls = "cav",
     .power = 7.8, .hp = 220, .atk = 22, .arm = 12, .rng = 0, .spd = 120, .cd = 1.2, .opt_charge = 2.4,
     .cost = {{"gold", 140}, {"food", 40}, {"iron", 40}, {"coal", 12}}, .time = 22, .upk = 3, .gupk = 2,
     .b = "stables", .bl = 6, .rank = 4,
     .desc = "A knight in plate on a caparisoned warhorse. His lance at full gallop shatters any line.",
     .look = {.helm = "greathelm", .body = "plate", .shield = "heater", .weapon = "lance",
              .horse = "black", .mounted = true, .caparison = true}},
    {.id = "templar", .name = "Knight of the Order", .cls = "cav",
     .power = 9.5, .hp = 260, .atk = 25, .arm = 15, .rng = 0, .spd = 118, .cd = 1.2, .opt_charge = 2.5,
     .cost = {{"gold", 200}, {"food", 50}, {"iron", 60}, {"coal", 18}}, .time = 28, .upk = 3, .gupk = 3,
     .b = "stables", .bl = 8, .opt_b2 = "church", .opt_bl2 = 5, .rank = 5,
     .desc = "A sworn brother of the holy order on a white horse, who fears nothing under heaven. Only a"
             " house with a great church may raise them.",
     .look = {.helm = "greathelm", .body = "plate", .shield = "heater", .weapon = "lance",
              .horse = "white", .mounted = true, .caparison = true, .templar = true}},
    {.id = "royal_guard", .name = "Royal Guard", .cls = "inf",
     .power = 7.5, .hp = 190, .atk = 20, .arm = 14, .rng = 0, .spd = 54, .cd = 1,
     .cost = {{"gold", 160}, {"food", 40}, {"iron", 50}, {"coal", 18}}, .time = 24, .upk = 2, .gupk = 3,
     .b = "barracks", .bl = 9, .opt_b2 = "keep", .opt_bl2 = 5, .rank = 7,
     .desc = "The picked men of a great lord's household, in crowned helms and plate. Only a mighty keep"
             " can house them.",
     .look = {.helm = "crowned", .body = "plate", .shield = "heater", .weapon = "poleaxe", .royal = true}},
    {.id = "sellsword", .name = "Sellsword", .cls = "inf",
     .power = 3.3, .hp = 100, .atk = 12, .arm = 5, .rng = 0, .spd = 56, .cd = 1.1,
     .cost = {{"gold", 95}}, .time = 0, .upk = 1, .gupk = 3,
     .b = "tavern", .bl = 1, .rank = 0, .opt_merc = true,
     .desc = "A hardened soldier of fortune hired at the inn. He comes at once and fights for gold alone.",
     .look = {.helm = "nasal", .body = "brigandine", .shield = "round", .weapon = "axe", .merc = true}},
    {.id = "merc_xbow", .name = "Genoese Crossbow", .cls = "rng",
     .power = 3, .hp = 54, .atk = 16, .arm = 4, .rng = 340, .spd = 54, .cd = 3, .opt_pierce = 0.6,
     .cost = {{"gold", 110}}, .time = 0, .upk = 1, .gupk = 3,
     .b = "tavern", .bl = 2, .rank = 1, .opt_merc = true,
     .desc = "Crossbowmen of Genoa who sell their skill to any lord. Hired at the inn and ready at once.",
     .look = {.helm = "kettle", .body = "gambeson", .shield = "pavise", .weapon = "crossbow",
              .merc = true}},
    {.id = "ram", .name = "Battering Ram", .cls = "siege",
     .power = 3.5, .hp = 420, .atk = 60, .arm = 10, .rng = 0, .spd = 30, .cd = 2.4, .opt_wall = 60,
     .cost = {{"gold", 60}, {"wood", 120}}, .time = 20, .upk = 2, .gupk = 0,
     .b = "workshop", .bl = 1, .rank = 2,
     .desc = "A heavy iron-shod beam under a roof of hides, rolled to the gate and swung until the gate "
             "gives.",
     .look = {.engine = "ram"}},
    {.id = "mangonel", .name = "Mangonel", .cls = "siege",
     .power = 6, .hp = 300, .atk = 30, .arm = 6, .rng = 620, .spd = 26, .cd = 6.5,
     .opt_wall = 90, .opt_splash = 46,
     .cost = {{"gold", 120}, {"wood", 160}, {"stone", 60}}, .time = 30, .upk = 3, .gupk = 0,
     .b = "workshop", .bl = 2, .rank = 3,
     .desc = "A throwing engine that flings stones against walls and into the press of men.",
     .look = {.engine = "mangonel"}},
    {.id = "ballista", .name = "Ballista", .cls = "siege",
     .power = 5, .hp = 220, .atk = 40, .arm = 6, .rng = 700, .spd = 28, .cd = 5,
     .opt_pierce = 0.9, .opt_wall = 20,
     .cost = {{"gold", 110}, {"wood", 140}, {"iron", 30}, {"coal", 8}}, .time = 26, .upk = 2.5, .gupk = 0,
     .b = "workshop", .bl = 3, .rank = 3,
     .desc = "A great crossbow on a timber frame. Its bolts skewer men at long range and chip at walls.",
     .look = {.engine = "ballista"}},
    {.id = "trebuchet", .name = "Trebuchet", .cls = "siege",
     .power = 10, .hp = 360, .atk = 60, .arm = 6, .rng = 820, .spd = 22, .cd = 10,
     .opt_wall = 220, .opt_splash = 60,
     .cost = {{"gold", 260}, {"wood", 320}, {"stone", 140}, {"iron", 30}, {"coal", 20}},
     .time = 45, .upk = 4, .gupk = 0,
     .b = "workshop", .bl = 5, .rank = 5,
     .desc = "The mightiest engine of siege: a weighted arm that hurls great stones to bring down any "
             "wall.",
     .look = {.engine = "trebuchet"}},
    {.id = "brigand", .name = "Brigand", .cls = "inf",
     .power = 1.4, .hp = 44, .atk = 6, .arm = 1, .rng = 0, .spd = 62, .cd = 1.1,
     .cost = {{"gold", 10}}, .time = 3, .upk = 0.7, .gupk = 0,
     .b = "", .bl = 0, .rank = 99, .cult = "outlaw",
     .desc = "Cutthroats of the greenwood with cudgel and buckler. They fight dirty but break easily.",
     .look = {.helm = "hood", .body = "tunic", .shield = "buckler", .weapon = "club"}},
    {.id = "outlaw_archer", .name = "Outlaw Archer", .cls = "rng",
     .power = 1.9, .hp = 40, .atk = 7, .arm = 0, .rng = 400, .spd = 62, .cd = 1.6,
     .cost = {{"gold", 14}}, .time = 3, .upk = 0.7, .gupk = 0,
     .b = "", .bl = 0, .rank = 99, .cult = "outlaw",
     .desc = "Outlaws of the forest who know every path and loose their arrows from the trees.",
     .look = {.helm = "hood", .body = "tunic", .weapon = "bow"}},
    {.id = "rebel", .name = "Peasant Rebel", .cls = "inf",
     .power = 0.9, .hp = 32, .atk = 4, .arm = 0, .rng = 0, .spd = 60, .cd = 1.1,
     .cost = {{"gold", 5}}, .time = 3, .upk = 0.5, .gupk = 0,
     .b = "", .bl = 0, .rank = 99, .cult = "rebel",
     .desc = "Angry peasants with torches and farm tools. Many, but poorly armed and never drilled.",
     .look = {.helm = "none", .body = "peasant", .weapon = "torch"}},
}};
// clang-format on

const UnitDef* unit(std::string_view id) {
    // Looked up by id throughout the rules, so by a table rather than a walk of the rows.
    static constexpr IdSlots<128> slots = IdSlots<128>::make(UNITS);
    // The choice between the two lookups is settled during compilation, because slots is a
    // constant built from UNITS. Adding or renaming a unit can therefore switch the branch with no
    // edit here. This is not a template, so both branches must still compile.
    if constexpr (slots.distinct) {
        return slots.find(UNITS, id);
    } else {
        // Built once, on the first call that gets here, and kept until the program ends. The
        // language makes other threads wait while it is being built. UNITS is a compile-time
        // constant, so it is ready even if that first call comes while other globals are still
        // being set up.
        static const IdIndex<UnitDef> index(UNITS);
        return index.find(id);
    }
}

namespace {

// These are the nineteen units that have no cult of their own, less four. "templar" and
// "royal_guard" are left out but can be reached through UPGRADE_PATHS, while "sellsword" and
// "merc_xbow" are the two rows marked opt_merc and stand in no roster at all. This is also the
// only roster with siege engines. The order differs from that of UNITS, so a position here is not
// a row number there.
constexpr std::string_view CU_ENGLISH[] = {
    "levy",     "spearman", "archer",   "swordsman", "hobelar",    "man_at_arms",  "crossbow",
    "pikeman",  "sergeant", "longbow",  "billman",   "halberdier", "horse_archer", "knight",
    "arbalest", "ram",      "mangonel", "ballista",  "trebuchet"};
// The two units whose cult is "welsh" take the place of the common spearman and archer. The rest
// are shared rows, so a change to "hobelar" or "man_at_arms" in UNITS is felt in several cultures
// at once.
constexpr std::string_view CU_WELSH[] = {"levy", "welsh_spear", "welsh_bow", "hobelar", "man_at_arms"};
// "archer" is the only unit of class "rng" here; "schiltron" and "highlander" are the two whose
// cult is "scottish".
constexpr std::string_view CU_SCOTTISH[] = {"levy",    "schiltron",   "highlander", "archer",
                                            "hobelar", "man_at_arms", "sergeant",   "knight"};
// "kern" is of class "rng" but also sets opt_melee, so its class alone does not tell the whole of
// how it is described to fight.
constexpr std::string_view CU_IRISH[] = {"levy", "kern", "gallowglass", "hobelar", "archer", "man_at_arms"};
// There is no levy and no unit of class "cav" in this roster, so code that works with rosters
// cannot count on finding either in every culture.
constexpr std::string_view CU_NORSE[] = {"viking", "huscarl", "archer", "man_at_arms"};
// No row of UNITS has the cult "french"; the whole roster is borrowed from the common units. A
// roster therefore cannot be worked out from the cult fields alone and has to be listed.
constexpr std::string_view CU_FRENCH[] = {"spearman", "crossbow", "swordsman", "man_at_arms",
                                          "sergeant", "knight",   "arbalest"};
// Both rows carry rank 99, which no index into RANKS reaches, as the last one is 7.
constexpr std::string_view CU_OUTLAW[] = {"brigand", "outlaw_archer"};
// Only "rebel" has this cult and rank 99; the other two are the ordinary rows that the English
// roster uses as well.
constexpr std::string_view CU_REBEL[] = {"rebel", "levy", "spearman"};

} // namespace

// The rows refer to the arrays above instead of copying them. Those arrays last as long as the
// program, so a span handed out by culture_units() stays valid. The length comes from the array
// itself: adding an id to a roster needs no change here, but a new culture needs a new row and a
// larger array size.
constexpr std::array<CultureUnits, 8> CULTURE_UNITS{{
    {"english", CU_ENGLISH},
    {"welsh", CU_WELSH},
    {"scottish", CU_SCOTTISH},
    {"irish", CU_IRISH},
    {"norse", CU_NORSE},
    {"french", CU_FRENCH},
    {"outlaw", CU_OUTLAW},
    {"rebel", CU_REBEL},
}};

// The ids come back in roster order. An unknown culture gives an empty span, so a loop over the
// result does nothing, but a caller that picks one element must check for empty first.
std::span<const std::string_view> culture_units(std::string_view cult) {
    for (const CultureUnits& c : CULTURE_UNITS)
        if (c.cult == cult) return c.units;
    return {};
}

namespace {

// Each list holds single steps, and longer careers come from following them one after another:
// "levy" to "spearman" to "pikeman" to "halberdier". Every step in these lists leads to a unit of
// higher power, here from 1 to 1.7 or 2.4, and none leads back to an earlier unit. A new entry
// should keep to that, or code that follows the steps to their end could go round in a circle.
constexpr std::string_view UP_LEVY[] = {"spearman", "swordsman"};
// The two choices differ in kind: "pikeman" raises opt_vscav from 2.8 to 3, while "swordsman" does
// not set it.
constexpr std::string_view UP_SPEARMAN[] = {"swordsman", "pikeman"};
constexpr std::string_view UP_SWORDSMAN[] = {"man_at_arms"};
// "royal_guard" is in no culture's roster, so a unit gained by upgrade need not be found in
// culture_units().
constexpr std::string_view UP_MAN_AT_ARMS[] = {"royal_guard"};
constexpr std::string_view UP_PIKEMAN[] = {"halberdier"};
// No step leads to "billman", so a career can start from it but never pass through it.
constexpr std::string_view UP_BILLMAN[] = {"halberdier"};
// "longbow" lifts rng from 360 to 470. "crossbow" lowers it to 330, but raises atk from 5.5 to 15
// and adds opt_pierce.
constexpr std::string_view UP_ARCHER[] = {"longbow", "crossbow"};
constexpr std::string_view UP_CROSSBOW[] = {"arbalest"};
// "sergeant" stays in class "cav", but "horse_archer" is of class "rng", so an upgrade can change
// a unit's class.
constexpr std::string_view UP_HOBELAR[] = {"sergeant", "horse_archer"};
constexpr std::string_view UP_SERGEANT[] = {"knight"};
constexpr std::string_view UP_KNIGHT[] = {"templar"};
// "swordsman" is not in the Welsh roster, just as "pikeman", the next step for "schiltron", is not
// in the Scottish one. The steps take no account of culture.
constexpr std::string_view UP_WELSH_SPEAR[] = {"swordsman"};
constexpr std::string_view UP_SCHILTRON[] = {"pikeman"};
// The class changes here too, from "rng" to "inf", and power goes from 1.7 to 4.3 in a single
// step.
constexpr std::string_view UP_KERN[] = {"gallowglass"};
constexpr std::string_view UP_VIKING[] = {"huscarl"};

} // namespace

// Each starting unit has one row, and that must stay so: the search stops at the first match, so a
// second row for the same unit would never be read. Further choices belong in the unit's own list
// above.
constexpr std::array<UpgradePath, 15> UPGRADE_PATHS{{
    {"levy", UP_LEVY},
    {"spearman", UP_SPEARMAN},
    {"swordsman", UP_SWORDSMAN},
    {"man_at_arms", UP_MAN_AT_ARMS},
    {"pikeman", UP_PIKEMAN},
    {"billman", UP_BILLMAN},
    {"archer", UP_ARCHER},
    {"crossbow", UP_CROSSBOW},
    {"hobelar", UP_HOBELAR},
    {"sergeant", UP_SERGEANT},
    {"knight", UP_KNIGHT},
    {"welsh_spear", UP_WELSH_SPEAR},
    {"schiltron", UP_SCHILTRON},
    {"kern", UP_KERN},
    {"viking", UP_VIKING},
}};

// For "archer" this gives "longbow" and "crossbow". A unit at the end of its line, such as
// "longbow", gives an empty span, and so does an unknown id, so the result cannot tell the two
// apart.
std::span<const std::string_view> upgrade_paths(std::string_view from) {
    for (const UpgradePath& p : UPGRADE_PATHS)
        if (p.from == from) return p.into;
    return {};
}

std::string unit_name(std::string_view id) {
    const UnitDef* u = unit(id);
    // An unknown id is shown as it stands, so the text is not left blank. The characters are
    // copied, and the result does not depend on how long the caller's id lives.
    return std::string(u ? u->name : id);
}

// The special cases run from the narrowest to the widest, and _plural() gets what is left. An id
// without a row goes through the same steps, with the id itself taken as the name.
std::string units_name(std::string_view id, long long n) {
    std::string name = unit_name(id);
    // Only exactly 1 takes the singular; 0 gives the plural, as in "Archers".
    if (n == 1) return name;
    // This must come before the general rule, which would see the final "s" and make
    // "Man-at-Armses". It compares the display name and not the id, so a new wording in UNITS has
    // to be matched here.
    if (name == "Man-at-Arms") return "Men-at-Arms";
    // In a name with " of " the noun before it takes the plural. For "Knight of the Order" the
    // mark is found at 6, "Knight" becomes "Knights", and the tail is put back with its leading
    // space to give "Knights of the Order". A mark at position 0 has no noun before it and is left
    // to the general rule.
    const std::size_t of = name.find(" of ");
    if (of != std::string::npos && of > 0)
        return _plural(std::string_view(name).substr(0, of)) + name.substr(of);
    return _plural(name);
}

// Looks only at the end of the text, so words in front pass through unchanged: "Welsh Bowman"
// becomes "Welsh Bowmen". The tests are case-sensitive and the first that fits wins.
std::string _plural(std::string_view name) {
    std::string out(name);
    if (name.ends_with("man")) {
        // The matched ending guarantees at least three characters, so the subtraction cannot wrap
        // below zero.
        out.replace(out.size() - 3, 3, "men");
    } else if (name.ends_with("y") && !name.ends_with("ey")) {
        // "Peasant Levy" becomes "Peasant Levies". Words in "ey" are kept out of this branch and
        // simply gain an "s".
        out.replace(out.size() - 1, 1, "ies");
    } else if (name.ends_with("s")) {
        // No unit name gets here through units_name() at present, as "Man-at-Arms" is the only one
        // ending in "s" and is dealt with earlier.
        out += "es";
    } else {
        // The common case, such as "Trebuchet" to "Trebuchets". Empty text matches none of the
        // endings and comes out as a lone "s".
        out += "s";
    }
    return out;
}

} // namespace zz::Defs
