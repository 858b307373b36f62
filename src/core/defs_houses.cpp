/*
 * Holds the constant tables of houses, starting regions and names, and answers questions from
 * them: which row belongs to an id, which culture a region has, and which region ids the rules
 * refer to. The region lists feed the rows of HOUSES, and required_region_ids later walks those
 * rows through house() and merges their lands with STARTS and a few fixed ids. Ids are plain
 * strings compared exactly, so a misspelt one is not caught when compiling; it simply fails to
 * match.
 */
#include "core/defs_houses.h"

#include "core/map_data.h"

namespace zz::Defs {

namespace {

// Lands of the houses, one list for each of the 23 rows of HOUSES that start with any, running
// from one region to five. No region stands in two lists, which keeps two houses from starting on
// the same land; check this before adding one. The order inside a list carries over into
// required_region_ids.
constexpr std::string_view ST_REGENCY[] = {"london", "middlesex", "berkshire"};
constexpr std::string_view ST_NORTHUMBRIA[] = {"northumberland", "durham"};
constexpr std::string_view ST_RIDINGS[] = {"north_riding", "york"};
constexpr std::string_view ST_MARCHER[] = {"herefordshire", "shropshire"};
constexpr std::string_view ST_SEVERN[] = {"gloucestershire", "glamorgan"};
constexpr std::string_view ST_ANGLIA[] = {"norfolk", "suffolk"};
constexpr std::string_view ST_WEALD[] = {"sussex", "surrey"};
constexpr std::string_view ST_MERCIA[] = {"leicestershire", "warwickshire"};
// Some ids name both a house and a region: "gwynedd", "powys", "galloway", "moray", "orkney",
// "tyrone", "dublin", "desmond" and "thomond". The strings in these lists are region ids, so
// passing one to house() may find a row by chance of spelling or find none, as with "anglesey".
constexpr std::string_view ST_GWYNEDD[] = {"gwynedd", "anglesey"};
constexpr std::string_view ST_POWYS[] = {"powys"};
constexpr std::string_view ST_DEHEUBARTH[] = {"carmarthen", "ceredigion"};
constexpr std::string_view ST_SCOTS[] = {"lothian", "fife", "stirling", "perth", "angus"};
constexpr std::string_view ST_GALLOWAY[] = {"galloway", "ayrshire"};
constexpr std::string_view ST_MORAY[] = {"moray", "inverness"};
constexpr std::string_view ST_ORKNEY[] = {"orkney", "shetland", "caithness"};
// The Isle of Man belongs to a house whose culture is "norse", in line with culture_of_region,
// which gives the same for the country "MAN".
constexpr std::string_view ST_ISLES[] = {"isle_of_man", "lewis", "skye", "mull", "islay"};
constexpr std::string_view ST_TYRONE[] = {"tyrone", "donegal"};
constexpr std::string_view ST_ULAID[] = {"antrim", "down"};
constexpr std::string_view ST_CONNACHT[] = {"galway", "mayo"};
constexpr std::string_view ST_DUBLIN[] = {"dublin"};
constexpr std::string_view ST_LEINSTER[] = {"kildare", "wexford"};
constexpr std::string_view ST_DESMOND[] = {"desmond", "kerry"};
constexpr std::string_view ST_THOMOND[] = {"thomond", "ormond"};

} // namespace

// clang-format off
constexpr std::array<HouseDef, 29> HOUSES{{
    {"regency", "The Regency Council", "Lord Protector Humphrey", "defensive", "english",
     "#7d1220", "#e8c25a", {"#7d1220", "plain", "#e8c25a", "crown", "#e8c25a"},
     ST_REGENCY, 2.2, "The throne is held in trust."},
    {"northumbria", "House Umfraville", "Earl Odinel", "aggressive", "english",
     "#1e3f8c", "#e8c25a", {"#e8c25a", "plain", "#1e3f8c", "lion", "#1e3f8c"},
     ST_NORTHUMBRIA, 1.4, "The border is ours to keep."},
    {"ridings", "House Thwaite", "Lord Thurstan", "honourable", "english",
     "#b3121f", "#f2efe6", {"#b3121f", "saltire", "#f2efe6", "none", "#f2efe6"},
     ST_RIDINGS, 1.3, "Plain words and true."},
    {"marcher", "House Corbet", "Lord Fulk", "aggressive", "english",
     "#22489c", "#e8c25a", {"#22489c", "barry", "#e8c25a", "none", "#e8c25a"},
     ST_MARCHER, 1.3, "What the sword takes, the sword holds."},
    {"severn", "House de Clare", "Earl Gilbert", "honourable", "english",
     "#d9a21b", "#a3121f", {"#d9a21b", "chevron", "#a3121f", "none", "#a3121f"},
     ST_SEVERN, 1.3, "Our word runs true as the Severn."},
    {"anglia", "House Bigod", "Earl Roger", "merchant", "english",
     "#c8a21a", "#b3121f", {"#c8a21a", "cross", "#b3121f", "none", "#b3121f"},
     ST_ANGLIA, 1.2, "Wool and silver."},
    {"weald", "House de Warenne", "Earl Hamelin", "cunning", "english",
     "#2f5fae", "#e8c25a", {"#e8c25a", "checky", "#2f5fae", "none", "#2f5fae"},
     ST_WEALD, 1.2, "Still waters run deep."},
    {"mercia", "House Beaumont", "Lady Petronilla", "pious", "english",
     "#5b2a86", "#f2efe6", {"#5b2a86", "plain", "#f2efe6", "fleur", "#f2efe6"},
     ST_MERCIA, 1.2, "By grace we endure."},
    {"gwynedd", "Kingdom of Gwynedd", "Prince Llywelyn", "honourable", "welsh",
     "#c3121f", "#e8c25a", {"#c3121f", "quarterly", "#e8c25a", "lion", "#e8c25a"},
     ST_GWYNEDD, 1.3, "Wales for the Welsh."},
    {"powys", "Kingdom of Powys", "Prince Madog", "cunning", "welsh",
     "#1d1d1d", "#e8c25a", {"#e8c25a", "plain", "#1d1d1d", "eagle", "#1d1d1d"},
     ST_POWYS, 1.2, "Bend, but never break."},
    {"deheubarth", "Kingdom of Deheubarth", "The Lord Rhys", "pious", "welsh",
     "#a8141f", "#f2efe6", {"#a8141f", "bordure", "#f2efe6", "lion", "#f2efe6"},
     ST_DEHEUBARTH, 1.2, "Song, faith and the old ways."},
    {"scots", "Kingdom of Scots", "King Alexander", "aggressive", "scottish",
     "#e5b00e", "#c3121f", {"#e5b00e", "bordure", "#c3121f", "lion", "#c3121f"},
     ST_SCOTS, 1.6, "No one provokes me with impunity."},
    {"galloway", "Lordship of Galloway", "Lord Fergus of Galloway", "cunning", "scottish",
     "#24408f", "#f2efe6", {"#24408f", "plain", "#f2efe6", "lion", "#f2efe6"},
     ST_GALLOWAY, 1.1, "The wild west shore."},
    {"moray", "Mormaerdom of Moray", "Mormaer Findlaech", "defensive", "scottish",
     "#2b5aa6", "#f2efe6", {"#2b5aa6", "plain", "#f2efe6", "star", "#f2efe6"},
     ST_MORAY, 1.2, "The glens remember."},
    {"orkney", "Jarldom of Orkney", "Jarl Thorfinn", "aggressive", "norse",
     "#1a1a1a", "#e8c25a", {"#1a1a1a", "plain", "#e8c25a", "ship", "#e8c25a"},
     ST_ORKNEY, 1.3, "The whale-road is our kingdom."},
    {"isles", "Kingdom of the Isles", "King Somerled", "cunning", "norse",
     "#b0141f", "#f2efe6", {"#b0141f", "plain", "#f2efe6", "ship", "#f2efe6"},
     ST_ISLES, 1.2, "Lords of the western sea."},
    {"tyrone", "Ui Neill of Tyrone", "King Aed", "aggressive", "irish",
     "#f2efe6", "#b3121f", {"#f2efe6", "plain", "#b3121f", "hand", "#b3121f"},
     ST_TYRONE, 1.3, "The Red Hand of Ulster!"},
    {"ulaid", "Kingdom of Ulaid", "King Eochaid", "defensive", "irish",
     "#e1b522", "#a3121f", {"#e1b522", "cross", "#a3121f", "none", "#a3121f"},
     ST_ULAID, 1.1, "Hold fast."},
    {"connacht", "Kingdom of Connacht", "High King Ruaidri", "honourable", "irish",
     "#2d7a3a", "#e8c25a", {"#2d7a3a", "plain", "#e8c25a", "tree", "#e8c25a"},
     ST_CONNACHT, 1.3, "The High King keeps the peace."},
    {"dublin", "Ostmen of Dublin", "Lord Sitric", "merchant", "norse",
     "#2a4f9e", "#e8c25a", {"#2a4f9e", "plain", "#e8c25a", "tower", "#e8c25a"},
     ST_DUBLIN, 1.3, "Silver buys everything."},
    {"leinster", "Kingdom of Leinster", "King Diarmait", "cunning", "irish",
     "#2d7a3a", "#f2efe6", {"#2d7a3a", "plain", "#f2efe6", "harp", "#f2efe6"},
     ST_LEINSTER, 1.2, "Friends today, who knows tomorrow."},
    {"desmond", "Kingdom of Desmond", "King Cormac", "merchant", "irish",
     "#a3121f", "#f2efe6", {"#a3121f", "plain", "#f2efe6", "stag", "#f2efe6"},
     ST_DESMOND, 1.2, "The south grows rich."},
    {"thomond", "Kingdom of Thomond", "King Domnall", "aggressive", "irish",
     "#a3121f", "#e8c25a", {"#a3121f", "per_pale", "#e8c25a", "lion", "#e8c25a"},
     ST_THOMOND, 1.25, "Strength of arm!"},
    {"free", "Free Lords", "Local Lords", "defensive", "english",
     "#8a8273", "#d8cfb8", {"#8a8273", "plain", "#d8cfb8", "none", "#d8cfb8"},
     {}, 1.0, ""},
    {"danes", "Danish Vikings", "Sweyn Forkbeard", "aggressive", "norse",
     "#262626", "#c3121f", {"#262626", "plain", "#c3121f", "raven", "#c3121f"},
     {}, 1.0, "Pay the Danegeld, or burn."},
    {"french", "French Raiders", "The Admiral of France", "aggressive", "french",
     "#1d3a8c", "#e8c25a", {"#1d3a8c", "plain", "#e8c25a", "fleur", "#e8c25a"},
     {}, 1.0, "Montjoie!"},
    {"outlaws", "Outlaws", "The Hooded Man", "cunning", "outlaw",
     "#2f5a24", "#8a6a3a", {"#2f5a24", "plain", "#c9b48a", "arrow", "#c9b48a"},
     {}, 1.0, "Rob the rich."},
    {"rebels", "Rebels", "The Mob", "aggressive", "rebel",
     "#6b4a2a", "#e07a1f", {"#6b4a2a", "plain", "#e07a1f", "torch", "#e07a1f"},
     {}, 1.0, "Bread and justice!"},
    {"pretender", "The Pretender", "a Pretender", "aggressive", "english",
     "#3b1f4a", "#c9a33a", {"#3b1f4a", "per_bend", "#c9a33a", "crown", "#c9a33a"},
     {}, 1.0, "The crown is mine by right!"},
}};
// clang-format on

const HouseDef* house(std::string_view id) {
    // HOUSES is filled by position, not by field name, so a value put in the wrong place can still
    // compile when its neighbour has the same type, as with the two colours. Six rows have no
    // lands: "free", "danes", "french", "outlaws", "rebels" and "pretender". They are found here
    // like any other, so a row that is not null does not mean a house with regions.
    for (const HouseDef& h : HOUSES)
        if (h.id == id) return &h;
    // Callers have to test for null; required_region_ids does so and passes over an id without a
    // row.
    return nullptr;
}

// The ids are region ids, not house ids. None of these eight regions appears in an ST_ list above,
// so no house starts on one of them, and a new entry should be checked against those lists. The
// text is fixed prose and does not follow the tables: if the lands of neighbouring houses change,
// a line such as "hemmed in by rivals" has to be looked at by hand.
constexpr std::array<StartDef, 8> STARTS{{
    {"cornwall", "The far south-west. Cliffs, tin mines and the sea at your back. A quiet start."},
    {"kent", "The garden of England. Rich farmland - but close to London and the French coast."},
    {"lancashire", "The north-west. Moors and marshes, with the Irish Sea for trade and raids."},
    {"cumberland", "Mountains and lakes on the Scottish border. Hard land for hard folk."},
    {"lindsey", "Lincoln and its cathedral. Fertile wolds, but the Danes love this coast."},
    {"devon", "Exeter and the moors. Rich in tin, with two seas to sail."},
    {"essex", "Forests and marshes east of London. Bold lords aim for the capital early."},
    {"westmorland", "High fells far from the sea. Safe from Vikings - but hemmed in by rivals."},
}};

const StartDef* start(std::string_view id) {
    // Searches STARTS alone, so a region that exists but is not offered as a start, such as
    // "london", gives null.
    for (const StartDef& s : STARTS)
        if (s.id == id) return &s;
    return nullptr;
}

// The sizes of the name lists are part of their types. A name beyond the count fails to compile,
// but a missing one leaves a blank entry at the end without any error, so the count must change
// together with the list. The 60 names here and the 125 in ONLINE_HOUSES allow 60 x 125 = 7500
// different pairs.
constexpr std::array<std::string_view, 60> ONLINE_NAMES_M{
    "Adam",     "Alan",        "Aldous",   "Alfred",  "Ambrose",   "Anselm",  "Arnulf",   "Aubrey",
    "Baldwin",  "Bartholomew", "Benedict", "Bertram", "Corvellan", "Crispin", "Cuthbert", "Drogo",
    "Edgar",    "Edmund",      "Edric",    "Edward",  "Eustace",   "Fulk",    "Geoffrey", "Gervase",
    "Gilbert",  "Godfrey",     "Godric",   "Guy",     "Hamo",      "Harold",  "Henry",    "Herbert",
    "Hubert",   "Hugh",        "Humphrey", "Ivo",     "Jocelyn",   "John",    "Lambert",  "Leofric",
    "Miles",    "Nicholas",    "Nigel",    "Odo",     "Osbert",    "Osric",   "Oswald",   "Piers",
    "Ralph",    "Ranulf",      "Reginald", "Richard", "Robert",    "Roger",   "Simon",    "Stephen",
    "Thurstan", "Walter",      "Warin",    "William"};
// No name stands both here and in ONLINE_NAMES_M, so a first name tells which of the two lists it
// came from. Keep that in mind when adding one that could serve in both.
constexpr std::array<std::string_view, 60> ONLINE_NAMES_F{
    "Adela",      "Adeliza",  "Agnes",      "Alditha",  "Alice",      "Alienor",  "Amabel",     "Amice",
    "Aveline",    "Avice",    "Basilia",    "Beatrice", "Berengaria", "Cecily",   "Christina",  "Clemence",
    "Constance",  "Edith",    "Ela",        "Eleanor",  "Elena",      "Emma",     "Ermengarde", "Ermina",
    "Estrild",    "Eve",      "Felicia",    "Goditha",  "Godiva",     "Gundrada", "Gunnora",    "Hawise",
    "Helewise",   "Idonea",   "Isabel",     "Isolde",   "Joan",       "Juliana",  "Katherine",  "Lettice",
    "Mabel",      "Margery",  "Matilda",    "Maud",     "Millicent",  "Muriel",   "Nesta",      "Nichola",
    "Olive",      "Orabilis", "Petronilla", "Philippa", "Rohese",     "Rosamund", "Sabina",     "Sibyl",
    "Theophania", "Wulfrun",  "Yolande",    "Ysmay"};
// Within this list each name occurs once; a repeated one would come up twice as often in an even
// draw and lower the number of different pairs.
constexpr std::array<std::string_view, 125> ONLINE_HOUSES{
    "Aldwick",     "Ambleside", "Ashby",       "Ashford",   "Barnard",    "Barrow",     "Beckford",
    "Bexley",      "Blackmore", "Bradwell",    "Bramley",   "Brampton",   "Bridgford",  "Brockley",
    "Burford",     "Caldbeck",  "Carlton",     "Chalford",  "Charlwood",  "Chesterton", "Clayhanger",
    "Clifton",     "Colbeck",   "Coldharbour", "Cranbrook", "Crowhurst",  "Dalton",     "Denholm",
    "Dunham",      "Dunmore",   "Elmstead",    "Elsworth",  "Eskdale",    "Everleigh",  "Fairford",
    "Fallowfield", "Farleigh",  "Fenwick",     "Fernhill",  "Fordham",    "Foxley",     "Glenholm",
    "Gorsley",     "Greystoke", "Hadley",      "Halewood",  "Hambleton",  "Harcourt",   "Hartwell",
    "Hawkridge",   "Hazelwood", "Heathfield",  "Highcliff", "Holbrook",   "Holloway",   "Hurstbourne",
    "Ingleby",     "Kelsall",   "Kingsley",    "Kirkby",    "Langley",    "Larkhill",   "Lindhurst",
    "Lockwood",    "Longmead",  "Lynwood",     "Marden",    "Marlow",     "Merriot",    "Middleham",
    "Milbrook",    "Moreton",   "Netherby",    "Newbold",   "Norbury",    "Northwood",  "Oakham",
    "Oakley",      "Ormsby",    "Otterburn",   "Pelham",    "Penhallow",  "Pickering",  "Quarrendon",
    "Radley",      "Ravenscar", "Redmire",     "Ripley",    "Rockingham", "Rothley",    "Saltwood",
    "Sandford",    "Selwood",   "Shelton",     "Sherborne", "Stanhope",   "Stanton",    "Stockbridge",
    "Stowe",       "Sutton",    "Swinford",    "Tamworth",  "Thornbury",  "Thornton",   "Tilbury",
    "Torrington",  "Trentham",  "Tyndale",     "Ufford",    "Upton",      "Wakefield",  "Walden",
    "Wardlow",     "Waverley",  "Wendover",    "Westbury",  "Whitby",     "Whitmore",   "Wickham",
    "Willoughby",  "Winslow",   "Wolverton",   "Woodhall",  "Yarwood",    "Yelverton"};

// The country decides, and the island flag counts for "SCT" alone: a Scottish island is "norse",
// while a Welsh or Irish one keeps its country's culture. The words returned are spelt as in the
// culture column of HOUSES and must stay so to be comparable. They are views of literals, so they
// never expire. "french", "outlaw" and "rebel" belong to houses only and are not returned for a
// region.
std::string_view culture_of_region(std::string_view country, bool island) {
    if (country == "WLS") return "welsh";
    if (country == "SCT") return island ? "norse" : "scottish";
    if (country == "MAN") return "norse";
    if (country == "IRE") return "irish";
    // Also the answer for an unknown country code, so a mistyped code passes as English without
    // any sign of it.
    return "english";
}

// Forwards to the version above, so the rule itself lives in one place; that one can be called
// before a Region exists.
std::string_view culture_of_region(const Region& region) {
    return culture_of_region(region.country, region.island);
}

// Gathers the ids in a fixed order: the lords' lands, then the starts, then the fixed list, each
// id once at its first place. The reference stays valid for the whole run, and later calls return
// the same list without building it again.
const std::vector<std::string_view>& required_region_ids() {
    // A local static is built on the first call, and the language makes that safe when several
    // threads call at once. The vector holds views, not copies, which works because each id comes
    // from a literal; an id from a temporary string would dangle here.
    static const std::vector<std::string_view> ids = [] {
        std::vector<std::string_view> out;
        // Drops repeats with a plain search, which keeps the order that a sorted set would lose.
        // The list is short and built once, so the cost does not matter: 52 regions of houses, 8
        // starts and 3 more from the fixed list make at most 63 entries.
        auto add = [&out](std::string_view id) {
            for (std::string_view have : out)
                if (have == id) return;
            out.push_back(id);
        };
        // Goes by LORD_IDS and not by HOUSES, so a house that is left out of LORD_IDS adds
        // nothing, even if its row has lands. An id without a row is skipped, and a row without
        // lands runs the inner loop zero times.
        for (std::string_view lord : LORD_IDS)
            if (const HouseDef* h = house(lord))
                for (std::string_view rid : h->start)
                    add(rid);
        // Every start is added, not just the one chosen for a game, so the list does not depend on
        // the player.
        for (const StartDef& s : STARTS)
            add(s.id);
        // The crown's seat, the default start, the seat that bounds the French raids, and the
        // shires whose seats place the countries' names on the map.
        for (std::string_view rid :
             {"london", "cornwall", "pembroke", "northamptonshire", "ceredigion", "perth", "offaly"})
            add(rid);
        // The fixed list overlaps what came before: "cornwall" is already in from STARTS and is
        // dropped, while "pembroke", "northamptonshire" and "offaly" stand in no table above and
        // enter only there. Removing an id from a table therefore may not remove it from this
        // result.
        return out;
    }();
    return ids;
}

} // namespace zz::Defs
