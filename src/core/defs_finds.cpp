/*
 * Holds the constant tables for finds in the wilds and for camp names, with a lookup from a kind's
 * id to its row. Each row of FIND_KINDS views two small arrays, one of goods ranges and one of
 * region tags, and nothing is drawn or rolled here.
 */
#include "core/defs_finds.h"

namespace zz::Defs {

namespace {

// These arrays are named, and so have static storage, because a row's span does not own what it
// views; a span over a temporary list would dangle.
constexpr FindRange RES_TIMBER[]{{"wood", 160, 400}};
constexpr FindRange RES_DEER[]{{"food", 140, 320}};
constexpr FindRange RES_STONE[]{{"stone", 110, 260}};
constexpr FindRange RES_IRON[]{{"iron", 50, 130}};
constexpr FindRange RES_COAL[]{{"coal", 40, 100}};
constexpr FindRange RES_GOLD[]{{"gold", 50, 120}};
// The mixed load makes a wagon worth 75 goods at the least (30 + 20 + 10 + 15) and 190 at the
// most.
constexpr FindRange RES_WAGON[]{{"food", 30, 70}, {"wood", 20, 50}, {"iron", 10, 30}, {"gold", 15, 40}};
// The iron range starts at 0, so a hoard may hold gold alone.
constexpr FindRange RES_HOARD[]{{"gold", 90, 220}, {"iron", 0, 25}};

constexpr std::string_view TAGS_TIMBER[]{"forest"};
constexpr std::string_view TAGS_DEER[]{"forest", "moor", "hills"};
constexpr std::string_view TAGS_STONE[]{"stone", "hills", "mountains"};
constexpr std::string_view TAGS_IRON[]{"iron", "mountains"};
constexpr std::string_view TAGS_COAL[]{"moor", "hills", "iron"};
constexpr std::string_view TAGS_GOLD[]{"hills", "mountains", "moor"};
constexpr std::string_view TAGS_WAGON[]{"trade"};
constexpr std::string_view TAGS_HOARD[]{"holy", "trade"};

} // namespace

// Rows must stay in the order of FIND_ORDER. The weights are relative and add up to 25 before
// tags, so timber stands at 6 in 25 and a hoard at 0.9 in 25. The verb in gone has to agree with
// the noun in the: "the deer" takes "have been hunted", "the timber" takes "has all been felled".
constexpr std::array<FindKindDef, 8> FIND_KINDS{{
    {.id = "timber",
     .name = "Stand of Timber",
     .a = "a stand of good timber",
     .the = "the timber",
     .res = RES_TIMBER,
     .w = 6,
     .tags = TAGS_TIMBER,
     .gone = "has all been felled and carted away",
     .desc = "Tall oaks left standing on no lord's land, free to whoever fells them first."},
    {.id = "deer",
     .name = "Herd of Deer",
     .a = "a herd of deer",
     .the = "the deer",
     .res = RES_DEER,
     .w = 5,
     .tags = TAGS_DEER,
     .gone = "have been hunted or have moved on",
     .desc = "Red deer grazing far from any royal forest, meat for whoever takes them."},
    {.id = "stone",
     .name = "Seam of Stone",
     .a = "a seam of good stone",
     .the = "the stone",
     .res = RES_STONE,
     .w = 4,
     .tags = TAGS_STONE,
     .gone = "has all been cut and carted away",
     .desc = "Good building stone breaking the surface of the ground, ready to be cut and carried off."},
    {.id = "iron",
     .name = "Outcrop of Iron",
     .a = "an outcrop of iron",
     .the = "the iron",
     .res = RES_IRON,
     .w = 3,
     .tags = TAGS_IRON,
     .gone = "has all been dug out",
     .desc = "Rusty ironstone showing on a hillside, easily dug and carted away."},
    {.id = "coal",
     .name = "Pocket of Coal",
     .a = "a pocket of coal",
     .the = "the coal",
     .res = RES_COAL,
     .w = 2.5,
     .tags = TAGS_COAL,
     .gone = "has all been dug out",
     .desc = "Black coal laid bare by a landslip, easy digging for the first to come."},
    {.id = "gold",
     .name = "Gold in a Stream",
     .a = "gold in a stream",
     .the = "the gold",
     .res = RES_GOLD,
     .w = 1.6,
     .tags = TAGS_GOLD,
     .gone = "has all been panned out",
     .desc =
         "Flecks of gold glinting in the gravel of a stream bed, to be panned by whoever reaches it first."},
    {.id = "wagon",
     .name = "Wrecked Wagon",
     .a = "a wrecked wagon",
     .the = "the wagon's load",
     .res = RES_WAGON,
     .w = 2,
     .tags = TAGS_WAGON,
     .gone = "has been picked clean",
     .desc = "A merchant's wagon overturned and left by the road, its load still scattered about it."},
    {.id = "hoard",
     .name = "Buried Hoard",
     .a = "a buried hoard",
     .the = "the hoard",
     .res = RES_HOARD,
     .w = 0.9,
     .tags = TAGS_HOARD,
     .gone = "has been dug up and carried off",
     .desc = "Old coin and ironwork hidden in troubled times and turned up by a plough."},
}};

const FindKindDef* find_kind(std::string_view id) {
    // Iterates by reference, so the address returned is that of the table's own row and stays
    // valid for the whole run.
    for (const FindKindDef& k : FIND_KINDS)
        if (k.id == id) return &k;
    return nullptr;
}

// All thirty names differ. The size is fixed here and in the header: one name too many fails to
// compile, while one too few leaves a blank name at the end.
constexpr std::array<std::string_view, 30> CAMP_NAMES{
    "Bramble Camp",  "Thornwood Camp", "Hazel Camp",      "Blackthorn Camp",   "Bracken Camp",
    "Holly Camp",    "Rook Camp",      "Willow Camp",     "Alder Camp",        "Thieves' Hollow",
    "Wolf's Den",    "Shadow Dell",    "Hangman's Copse", "Poacher's Rest",    "Cutpurse Glade",
    "Outlaw's Leap", "Gallows Wood",   "Fox's Earth",     "Robbers' Ford",     "Owl's Hollow",
    "Crow's Nest",   "Nettle Bottom",  "Darkling Dell",   "Deadman's Thicket", "Wildman's Hole",
    "Beggar's Bush", "Mossy Hollow",   "Badger's Sett",   "Hollow Oak",        "Greenwood Hide",
};

} // namespace zz::Defs
