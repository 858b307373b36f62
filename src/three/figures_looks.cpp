// The looks of every unit kind and of the townsfolk, the kit each tier adds, and the cached
// meshes, batches and materials that the scenes draw figures with.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/defs.h"
#include "core/log.h"
#include "three/figures.h"

namespace zz {

using namespace std::string_literals;

namespace {

// Turns the fixed fields of a unit definition into the loose key and value form that the rest of
// the drawing code reads. Empty shields and horses, and flags that are off, leave no key at all,
// so a test for presence and a test for truth agree on what comes out of here.
Look from_base(const Defs::UnitLook& b) {
    // An engine has no wearer, so its look holds this single key and every field for a man is left
    // out. Code that gets a look has to test for the key before it assumes a helm or a body.
    if (b.is_engine()) return Look{{"engine", std::string(b.engine)}};
    Look L{{"helm", std::string(b.helm)}, {"body", std::string(b.body)}, {"weapon", std::string(b.weapon)}};
    if (!b.shield.empty()) L["shield"] = std::string(b.shield);
    if (!b.horse.empty()) L["horse"] = std::string(b.horse);
    // The cloak goes in here as a plain true, while the rows in LOOKS give it a colour name.
    // look_of has to clear that difference up.
    for (auto [k, on] : {std::pair<const char*, bool>{"mounted", b.mounted},
                         {"caparison", b.caparison},
                         {"templar", b.templar},
                         {"royal", b.royal},
                         {"cloak", b.cloak},
                         {"merc", b.merc}})
        if (on) L[k] = true;
    return L;
}

// Lets a table row give a fixed opaque colour where other rows use a colour name such as "team" or
// "spun2".
FCol col3(float r, float g, float b) {
    return {r, g, b, 1.0f};
}

} // namespace

// Rows are keyed by unit kind and laid over the base look by look_of, key by key, so a row needs
// only what differs from or adds to the definition. The s suffix matters: a bare literal is a
// pointer, which can convert to bool, and the value type of a Look also holds bools. A key set to
// false, like aventail, is still present and differs from one that is missing.
const std::map<std::string, Look>& Figures::LOOKS() {
    static const std::map<std::string, Look> T = {
        {"levy",
         {{"body", "peasant"s},
          {"legc", "spun2"s},
          {"mantle", "t1d"s},
          {"helm", "straw"s},
          {"beard", "stubble"s},
          {"weapon", "pitchfork"s},
          {"knife", true}}},
        {"spearman",
         {{"body", "gambeson"s},
          {"coat", "tabard"s},
          {"legc", "spun2"s},
          {"helm", "kettle"s},
          {"under", "coif"s},
          {"shield", "kite"s},
          {"shield_dev", "pale"s},
          {"weapon", "spear"s},
          {"knife", true}}},
        {"archer",
         {{"body", "tunic"s},
          {"hem", 0.62},
          {"legc", "spun2"s},
          {"mantle", "t2d"s},
          {"helm", "hood"s},
          {"helmc", "t2d"s},
          {"weapon", "bow"s},
          {"quiver", "belt"s},
          {"bracer", true},
          {"knife", true}}},
        {"hobelar",
         {{"body", "gambeson"s},
          {"cloth", "spun3"s},
          {"legs", "boots"s},
          {"legc", "spun2"s},
          {"feet", "boots"s},
          {"sash", "team"s},
          {"helm", "cap"s},
          {"helmc", "steel"s},
          {"shield", "round"s},
          {"shield_dev", "quarter"s},
          {"weapon", "spear"s},
          {"saddlec", "t2"s},
          {"saddlec2", "t1"s}}},
        {"man_at_arms",
         {{"body", "mail"s},
          {"coat", "surcoat"s},
          {"device", "cross"s},
          {"legs", "mail"s},
          {"gloves", "mail"s},
          {"helm", "nasal"s},
          {"under", "mail"s},
          {"shield", "kite"s},
          {"shield_dev", "cross"s},
          {"weapon", "sword"s},
          {"scabbard", true}}},
        {"crossbow",
         {{"body", "gambeson"s},
          {"cloth", "spun3"s},
          {"coat", "tabard"s},
          {"device", "pale"s},
          {"legc", "spun2"s},
          {"helm", "kettle"s},
          {"under", "coif"s},
          {"weapon", "crossbow"s},
          {"quiver", "bolts"s},
          {"scabbard", true},
          {"sidearm", true}}},
        {"pikeman",
         {{"body", "mail"s},
          {"short_mail", true},
          {"underskirt", "quilt"s},
          {"coat", "tabard"s},
          {"device", "cross"s},
          {"coat_hem", 0.74},
          {"legs", "greaves"s},
          {"legc", "spun2"s},
          {"helm", "kettle"s},
          {"under", "mail"s},
          {"weapon", "pike"s},
          {"scabbard", true},
          {"sidearm", true}}},
        {"sergeant",
         {{"body", "mail"s},
          {"coat", "surcoat"s},
          {"device", "fess"s},
          {"legs", "mail"s},
          {"gloves", "mail"s},
          {"helm", "nasal"s},
          {"under", "mail"s},
          {"shield", "kite"s},
          {"shield_dev", "halves"s},
          {"weapon", "lance"s},
          {"pennon", "t2"s},
          {"pennon2", "t1"s}}},
        {"longbow",
         {{"body", "jack"s},
          {"halves", true},
          {"hem", 0.7},
          {"legc", "spun2"s},
          {"helm", "bascinet"s},
          {"aventail", false},
          {"weapon", "longbow"s},
          {"quiver", "belt"s},
          {"bracer", true},
          {"scabbard", true},
          {"sidearm", true},
          {"buckler_hip", true}}},
        {"billman",
         {{"body", "brigandine"s},
          {"legs", "greaves"s},
          {"legc", "t2d"s},
          {"collar", "mail"s},
          {"helm", "sallet"s},
          {"weapon", "bill"s},
          {"scabbard", true},
          {"sidearm", true}}},
        {"knight",
         {{"body", "plate"s},
          {"coat", "jupon"s},
          {"device", "chevron"s},
          {"legs", "plate"s},
          {"helm", "sugarloaf"s},
          {"torse", true},
          {"crest", "team"s},
          {"shield", "heater"s},
          {"shield_dev", "chevron"s},
          {"weapon", "lance"s},
          {"vamplate", true},
          {"pennon", "team"s},
          {"pennon2", "t2"s}}},
        {"templar",
         {{"body", "mail"s},
          {"coat", "surcoat"s},
          {"coatc", "white"s},
          {"device", "redcross"s},
          {"legs", "mail"s},
          {"gloves", "mail"s},
          {"cloak", "white"s},
          {"cloak_hem", 0.75},
          {"helm", "greathelm"s},
          {"shield", "heater"s},
          {"shieldc", "white"s},
          {"shield_dev", "redcross"s},
          {"weapon", "lance"s},
          {"pennon", "team"s},
          {"pennon2", "white"s}}},
        {"royal_guard",
         {{"body", "plate"s},
          {"coat", "tabard"s},
          {"device", "quarter"s},
          {"coat_hem", 0.7},
          {"legs", "plate"s},
          {"helm", "armet"s},
          {"crown", true},
          {"crown_y", 1.77},
          {"plume", "red"s},
          {"plume_y", 1.8},
          {"shield", ""s},
          {"weapon", "poleaxe"s},
          {"scabbard", true},
          {"sidearm", true}}},
        {"swordsman",
         {{"body", "gambeson"s},
          {"cloth", "team"s},
          {"legc", "spun2"s},
          {"helm", "spangen"s},
          {"under", "arming"s},
          {"shield", "round"s},
          {"shieldc", "t2"s},
          {"shieldc2", "team"s},
          {"shield_dev", "cross"s},
          {"weapon", "sword"s},
          {"scabbard", true}}},
        {"halberdier",
         {{"body", "breastplate"s},
          {"sleeves", "quilt"s},
          {"sleevec", "team"s},
          {"legs", "greaves"s},
          {"legc", "t2d"s},
          {"gloves", "steel"s},
          {"helm", "visor"s},
          {"weapon", "halberd"s},
          {"scabbard", true},
          {"sidearm", true}}},
        {"arbalest",
         {{"body", "brigandine"s},
          {"cloth", "t2d"s},
          {"legs", "greaves"s},
          {"legc", "spun2"s},
          {"helm", "kettle"s},
          {"under", "mail"s},
          {"shield", "pavise"s},
          {"shield_dev", "pale"s},
          {"weapon", "arbalest"s},
          {"quiver", "bolts"s}}},
        {"horse_archer",
         {{"body", "gambeson"s},
          {"legs", "boots"s},
          {"legc", "spun2"s},
          {"feet", "boots"s},
          {"sash", "team"s},
          {"helm", "cap"s},
          {"helmc", "fur"s},
          {"weapon", "bow"s},
          {"quiver", "back"s},
          {"bracer", true}}},
        {"sellsword",
         {{"body", "brigandine"s},
          {"cloth", "wine"s},
          {"legs", "hose"s},
          {"legc", "black"s},
          {"legc2", "ochre"s},
          {"sash", "team"s},
          {"helm", "barbute"s},
          {"plume", "team"s},
          {"plume_y", 1.81},
          {"shield", "round"s},
          {"shieldc", "dsteel"s},
          {"shieldc2", "team"s},
          {"shield_dev", "ring"s},
          {"weapon", "axe"s},
          {"scabbard", true},
          {"sidearm", true}}},
        {"merc_xbow",
         {{"body", "gambeson"s},
          {"cloth", "white"s},
          {"device", "redcross"s},
          {"legc", "red"s},
          {"legc2", "white"s},
          {"helm", "kettle"s},
          {"under", "mail"s},
          {"shield", "pavise"s},
          {"shield_dev", "chief"s},
          {"weapon", "crossbow"s},
          {"quiver", "bolts"s},
          {"scabbard", true},
          {"sidearm", true}}},
        {"welsh_spear",
         {{"body", "peasant"s},
          {"cloth", "russet"s},
          {"legs", "bare"s},
          {"feet", "onebare"s},
          {"cloak", "team"s},
          {"cloak_hem", 0.7},
          {"helm", "none"s},
          {"hair", "shaggy"s},
          {"beard", "full"s},
          {"shield", "round"s},
          {"shield_dev", "ring"s},
          {"weapon", "spear"s},
          {"knife", true}}},
        {"welsh_bow",
         {{"body", "peasant"s},
          {"cloth", "spun"s},
          {"legs", "bare"s},
          {"feet", "onebare"s},
          {"sash", "team"s},
          {"sash_w", 0.16},
          {"helm", "none"s},
          {"hair", "shaggy"s},
          {"beard", "stubble"s},
          {"weapon", "longbow"s},
          {"bowc", "brown"s},
          {"quiver", "belt"s},
          {"bracer", true},
          {"knife", true}}},
        {"highlander",
         {{"body", "leine"s},
          {"legs", "bare"s},
          {"cloak", "t1d"s},
          {"cloak_hem", 0.8},
          {"sash", "team"s},
          {"sash_w", 0.24},
          {"plaid", true},
          {"helm", "bonnet"s},
          {"hair", "long"s},
          {"beard", "full"s},
          {"shield", "targe"s},
          {"shield_back", true},
          {"weapon", "claymore"s},
          {"knife", true}}},
        {"schiltron",
         {{"body", "gambeson"s},
          {"cloth", "spun3"s},
          {"coat", "tabard"s},
          {"device", "saltire"s},
          {"legc", "spun2"s},
          {"helm", "bascinet"s},
          {"aventail", false},
          {"shield", "targe"s},
          {"shield_back", true},
          {"weapon", "pike"s},
          {"knife", true}}},
        {"kern",
         {{"body", "leine"s},
          {"sleeves", "wide"s},
          {"legs", "bare"s},
          {"feet", "bare"s},
          {"sash", "team"s},
          {"sash_w", 0.18},
          {"helm", "none"s},
          {"hair", "shaggy"s},
          {"beard", "moustache"s},
          {"weapon", "javelin"s},
          {"knife", true}}},
        {"gallowglass",
         {{"body", "mail"s},
          {"underskirt", "saffron"s},
          {"hem", 0.42},
          {"legs", "bare"s},
          {"feet", "shoes"s},
          {"sash", "team"s},
          {"sash_w", 0.1},
          {"helm", "conical"s},
          {"beard", "moustache"s},
          {"weapon", "sparth"s},
          {"scabbard", true},
          {"sidearm", true}}},
        {"viking",
         {{"body", "tunic"s},
          {"legs", "wraps"s},
          {"legc", "spun2"s},
          {"collar", "t2"s},
          {"helm", "spangen"s},
          {"hair", "long"s},
          {"hairc", col3(0.78f, 0.6f, 0.3f)},
          {"beard", "braided"s},
          {"shield", "round"s},
          {"shield_dev", "quarter"s},
          {"weapon", "axe"s},
          {"knife", true}}},
        {"huscarl",
         {{"body", "mail"s},
          {"short_mail", true},
          {"underskirt", "team"s},
          {"legs", "wraps"s},
          {"legc", "spun2"s},
          {"fur", true},
          {"helm", "spectacle"s},
          {"hair", "long"s},
          {"hairc", col3(0.62f, 0.3f, 0.14f)},
          {"beard", "braided"s},
          {"shield", "round"s},
          {"shield_dev", "quarter"s},
          {"shield_back", true},
          {"weapon", "daneaxe"s}}},
        {"brigand",
         {{"body", "peasant"s},
          {"cloth", "spun3"s},
          {"legc", "spun2"s},
          {"mantle", col3(0.22f, 0.2f, 0.18f)},
          {"sash", "team"s},
          {"helm", "hood"s},
          {"helmc", col3(0.22f, 0.2f, 0.18f)},
          {"beard", "stubble"s},
          {"shield", "buckler"s},
          {"weapon", "club"s},
          {"knife", true}}},
        {"outlaw_archer",
         {{"body", "tunic"s},
          {"cloth", "brown"s},
          {"legs", "boots"s},
          {"legc", "spun2"s},
          {"mantle", "green"s},
          {"sash", "team"s},
          {"sash_w", 0.05},
          {"helm", "hood"s},
          {"helmc", "green"s},
          {"weapon", "bow"s},
          {"quiver", "back"s},
          {"bracer", true}}},
        {"rebel",
         {{"body", "peasant"s},
          {"sleeves", "bare"s},
          {"legc", "spun2"s},
          {"helm", "band"s},
          {"helmc", "team"s},
          {"hair", "short"s},
          {"beard", "full"s},
          {"weapon", "torch"s},
          {"knife", true}}},
    };
    return T;
}

// The place of a row is its variant number, so reordering rows changes who each number draws.
// folk_mesh, folk_scale and folk_material wrap their variant by a literal 12, the length of this
// list; a row added or removed means changing all three.
const std::vector<Look>& Figures::FOLK() {
    static const std::vector<Look> T = {
        {{"name", "townsman"s},
         {"body", "tunic"s},
         {"cloth", "spun"s},
         {"helm", "none"s},
         {"legc", "spun2"s},
         {"pouch", true}},
        {{"name", "farmer"s},
         {"body", "peasant"s},
         {"helm", "straw"s},
         {"weapon", "hoe"s},
         {"legc", "spun2"s},
         {"beard", "stubble"s}},
        {{"name", "porter"s}, {"body", "peasant"s}, {"helm", "coif"s}, {"legc", "spun3"s}, {"sack", true}},
        {{"name", "woodsman"s},
         {"body", "tunic"s},
         {"cloth", "spun"s},
         {"helm", "hood"s},
         {"mantle", "spun3"s},
         {"weapon", "felling_axe"s},
         {"legc", "spun2"s},
         {"beard", "full"s}},
        {{"name", "goodwife"s},
         {"body", "dress"s},
         {"cloth", "spun"s},
         {"helm", "wimple"s},
         {"apron", true},
         {"belt", false}},
        {{"name", "maid"s},
         {"body", "dress"s},
         {"cloth", "spun4"s},
         {"helm", "scarf"s},
         {"hair", "long"s},
         {"basket", true},
         {"belt", false}},
        {{"name", "monk"s},
         {"body", "robe"s},
         {"helm", "none"s},
         {"hair", "tonsure"s},
         {"beltc", "linen"s},
         {"mantle", col3(0.3f, 0.24f, 0.2f)},
         {"pray", true}},
        {{"name", "merchant"s},
         {"body", "robe"s},
         {"cloth", "team"s},
         {"helm", "chaperon"s},
         {"helmc", "t2"s},
         {"hem", 0.3},
         {"fur_trim", true},
         {"pouch", true},
         {"beard", "full"s},
         {"legc", "t2d"s}},
        {{"name", "child"s},
         {"body", "tunic"s},
         {"cloth", "spun4"s},
         {"helm", "none"s},
         {"legc", "spun2"s},
         {"small", true},
         {"hem", 0.66}},
        {{"name", "smith"s},
         {"body", "peasant"s},
         {"cloth", "spun3"s},
         {"helm", "coif"s},
         {"weapon", "hammer"s},
         {"apron_leather", true},
         {"sleeves", "bare"s},
         {"legc", "spun2"s},
         {"beard", "full"s}},
        {{"name", "dairymaid"s},
         {"body", "dress"s},
         {"cloth", "spun2"s},
         {"helm", "straw"s},
         {"hair", "long"s},
         {"apron", true},
         {"pail", true},
         {"belt", false}},
        {{"name", "elder"s},
         {"body", "robe"s},
         {"cloth", "spun3"s},
         {"helm", "hood"s},
         {"helmc", "spun3"s},
         {"mantle", "spun3"s},
         {"weapon", "staff"s},
         {"beard", "long"s},
         {"hairc", col3(0.72f, 0.7f, 0.66f)},
         {"hem", 0.2}},
    };
    return T;
}

// Heights of the helm tops, in the same units as the figure. The table does a second job:
// tier_look takes a helm to be steel exactly when it is listed here. Listing a new helm therefore
// gives it plumes and a crest at high tiers, and leaving it out gives it feathers.
const std::map<std::string, float>& Figures::HELM_TOP() {
    static const std::map<std::string, float> T = {
        {"kettle", 1.838f},    {"nasal", 1.878f},    {"spangen", 1.85f},   {"spectacle", 1.855f},
        {"conical", 1.92f},    {"bascinet", 1.875f}, {"greathelm", 1.82f}, {"crowned", 1.82f},
        {"sugarloaf", 1.918f}, {"sallet", 1.807f},   {"visor", 1.807f},    {"barbute", 1.825f},
        {"armet", 1.8f}};
    return T;
}

// Merges the definition with the row in LOOKS and returns a fresh copy that callers may change. An
// unknown kind with no row yields an empty look, so readers fall back on the defaults they pass,
// such as "tunic" for the body.
Look Figures::look_of(const std::string& u) {
    const Defs::UnitDef* d = Defs::unit(u);
    Look L = d ? from_base(d->look) : Look{};
    // Drops the bare true from from_base, since it names no colour and would make tier_look
    // believe that the unit already wears a cloak. This must come before the merge: the templar
    // row then puts its "white" cloak in place.
    if (auto it = L.find("cloak"); it != L.end() && std::holds_alternative<bool>(it->second)) L.erase(it);
    // The row wins over the definition wherever both have a key.
    if (auto row = LOOKS().find(u); row != LOOKS().end())
        for (const auto& [k, val] : row->second)
            L[k] = val;
    return L;
}

// Folds tiers into five grades of three: tiers 1 to 3 give 0, 4 to 6 give 1, and 13 to 15 give 4.
// Higher tiers stay at 4, and tier 0 also gives 0 because the division rounds towards zero.
int Figures::grade_of(int tier) {
    return std::clamp((tier - 1) / 3, 0, 4);
}

// Builds the look of a tier by adding to the base look in steps. The tests are all "at least", so
// tier 9 carries what tiers 2 to 8 brought, and a later step may read or replace what an earlier
// one set. That makes the order of the blocks part of the result.
Look Figures::tier_look(const std::string& u, int tier) {
    Look L = look_of(u);
    // Engines leave here unchanged; unit_mesh shows their tiers by passing a grade to engine()
    // instead.
    if (tier <= 1 || has(L, "engine")) return L;
    const bool rider = flag(L, "mounted");
    const std::string body = str(L, "body", "tunic");
    const std::string sl = str(L, "sleeves");
    // Sleeves, when named, decide over the body. The halberdier has a breastplate but "quilt"
    // sleeves, so the arms do not count as plate and can still gain gloves; the knight names no
    // sleeves, so the plate body decides.
    const bool plate_arms = sl == "plate" || (sl.empty() && (body == "plate" || body == "breastplate"));
    // Taken now because tier 10 adds a cloak of its own. Tiers 10 and 15 need to know whether the
    // unit started with one.
    const bool had_cloak = has(L, "cloak");
    const auto& tops = HELM_TOP();
    // Looks the helm up afresh on each call, not once at the start, because tier 13 may swap it.
    auto steel = [&]() { return tops.count(str(L, "helm", "none")) > 0; };
    // The lookup with at() throws for a helm that is not in the table, so call this only where
    // steel() has just returned true.
    auto top = [&]() { return double(tops.at(str(L, "helm", "none"))); };
    if (tier >= 2) L["pouch"] = true;
    // Gives the first small item that the unit lacks. The sergeant has no knife and gets one, the
    // levy has a knife and gets a bracer, and the archer has both and gets an armband.
    if (tier >= 3) {
        if (!flag(L, "knife"))
            L["knife"] = true;
        else if (!flag(L, "bracer"))
            L["bracer"] = true;
        else
            L["armband"] = "t2"s;
    }
    // The sash goes to units without one, in "t2" over a coat or tunic and in "team" otherwise.
    // The kern already wears a sash, so it gets a collar instead.
    if (tier >= 4) {
        if (!has(L, "sash")) {
            L["sash"] = (!str(L, "coat").empty() || body == "tunic") ? "t2"s : "team"s;
            L["sash_w"] = 0.085;
        } else if (!has(L, "collar")) {
            L["collar"] = "t2"s;
        } else {
            L["sash2"] = "t2"s;
        }
    }
    // Plate arms and hands already covered get an armband in place of leather gloves. For the
    // man_at_arms, whose gloves are "mail", that means an armband here.
    if (tier >= 5) {
        if (!plate_arms && str(L, "gloves").empty())
            L["gloves"] = "leather"s;
        else
            L["armband"] = "t2"s;
    }
    // Depends on tiers 3 and 5 having run: a unit that took an armband there gets the second one
    // now, and the others get their first. The levy had a bracer and then gloves, so this is its
    // first.
    if (tier >= 6) {
        if (has(L, "armband"))
            L["armband2"] = true;
        else
            L["armband"] = "t2"s;
    }
    // Stands ahead of tier 7 on purpose of order: the plume, feather and crest steps below ask
    // what the helm is, and must see the new one. A levy at tier 12 has a straw hat and a feather;
    // at tier 13 the hat becomes a kettle and it gets a plume. The bonnet is exempt and keeps its
    // feathers.
    if (tier >= 13) {
        const std::string h = str(L, "helm", "none");
        if (!tops.count(h) && h != "bonnet") {
            const std::string nh = (h == "none" || h == "band" || h == "mailcoif") ? "nasal" : "kettle";
            L["helm"] = nh;
            // This colour belonged to the old headgear, such as the green of the outlaw_archer's
            // hood, and would otherwise tint the steel.
            L.erase("helmc");
            if (nh == "kettle" && !has(L, "under")) L["under"] = "coif"s;
        }
    }
    // A unit that has a plume, like the sellsword, keeps its colour and height and gains a second
    // colour. Headgear outside HELM_TOP has no known top to fix a plume to, so it takes a feather.
    if (tier >= 7) {
        if (steel()) {
            if (has(L, "plume")) {
                L["plume2"] = "t2"s;
            } else {
                L["plume"] = "team"s;
                // Sinks the root slightly below the top of the helm so that no gap shows. For a
                // kettle this gives 1.838 - 0.018 = 1.82.
                L["plume_y"] = top() - 0.018;
            }
        } else {
            L["feather"] = "team"s;
        }
    }
    // Plate arms are steel already, so they take brass to make the tier visible.
    if (tier >= 8) L["spaulders"] = plate_arms ? BRASS : STEEL;
    if (tier >= 9) {
        const std::string legs = str(L, "legs", "hose");
        if (legs == "hose" || legs == "boots" || legs == "wraps" || legs == "bare") {
            // Greaves go on over bare legs here, so both leg colours are set to skin; without this
            // the legs would take whatever colour applies when none is given.
            if (legs == "bare") L["legc"] = SKIN, L["legc2"] = SKIN;
            L["legs"] = "greaves"s;
        } else {
            L["kneec"] = BRASS;
        }
    }
    // The first branch hangs a new cloak at 0.7. The second works on a cloak the unit started
    // with.
    if (tier >= 10) {
        if (!had_cloak) {
            L["cloak"] = "t1d"s;
            L["cloak_hem"] = 0.7;
        } else {
            // The minimum means that a hem can only move down: the templar goes from 0.75 to 0.52,
            // and a cloak with no stated hem goes from 0.55 to 0.52.
            L["cloak_hem"] = std::min(num(L, "cloak_hem", 0.55), 0.52);
            L["fur_trim"] = true;
        }
    }
    // Units whose hands or arms are steel already, such as the halberdier and the knight, get
    // brass elbows in place of the gloves.
    if (tier >= 11) {
        if (!plate_arms && str(L, "gloves") != "steel")
            L["gloves"] = "steel"s;
        else
            L["elbowc"] = BRASS;
    }
    // Riders without a caparison get one. Foot units, and riders already covered, get a trim on
    // the cloak, which tier 10 made sure they have.
    if (tier >= 12) {
        if (rider && !flag(L, "caparison"))
            L["caparison"] = true;
        else
            L["cloak_trim"] = "t2"s;
    }
    // Brass goes on the helm if it is steel. A unit still without one, like the highlander in his
    // bonnet, has the steel spaulders of tier 8 replaced by brass.
    if (tier >= 13) {
        if (steel())
            L["helmc"] = BRASS;
        else
            L["spaulders"] = BRASS;
    }
    // The knight starts with a crest, so the second colour of its plume turns white instead.
    // Others in steel get a crest set 0.02 below the helm top, which for a kettle is 1.818.
    if (tier >= 14) {
        if (!steel())
            L["feather3"] = true;
        else if (has(L, "crest"))
            L["plume2"] = "white"s;
        else {
            L["crest"] = "team"s;
            L["crest_y"] = top() - 0.02;
        }
    }
    // Runs last because it overrides earlier steps: gold replaces the "t2" trim of tier 12, and
    // the hem drops to 0.47 or stays lower. The cloak added at tier 10 changes from "t1d" to
    // "team", while one worn from the start keeps its own colour.
    if (tier >= 15) {
        L["chain"] = true;
        L["cloak_trim"] = GOLD;
        L["cloak_hem"] = std::min(num(L, "cloak_hem", 0.55), 0.47);
        if (!had_cloak) L["cloak"] = "team"s;
    }
    return L;
}

// One map serves every mesh built here, kept apart by key: "u_" for units, "f_" for folk, "h_" for
// horses, and the plain words "banner" and "cow". A new kind of mesh needs a prefix that cannot
// collide. There is no lock, so calls must not overlap between threads.
std::map<std::string, gl::MeshPtr>& Figures::_cache() {
    static std::map<std::string, gl::MeshPtr> c;
    return c;
}

// Keys of the cached unit meshes above tier 1, oldest first. unit_mesh keeps it in step with the
// cache: a key enters on a miss and leaves together with its mesh, so it is never queued twice.
std::deque<std::string>& Figures::_tier_keys() {
    static std::deque<std::string> k;
    return k;
}

std::map<std::string, gl::MatPtr>& Figures::_mat_cache() {
    static std::map<std::string, gl::MatPtr> c;
    return c;
}

// Returns the cached mesh for a kind, tier and level of coarseness, or builds it. Out of range
// tiers and levels are clamped before the key is made, so they share the entry of the nearest
// valid one.
gl::MeshPtr Figures::unit_mesh(const std::string& u, int tier, int coarse) {
    coarse = std::clamp(coarse, 0, 3);
    tier = std::clamp(tier, 1, MAX_TIER_LOOK);
    // Comes before the cache lookup, so an unknown kind is logged on every call and not just when
    // its mesh is built.
    if (!Defs::unit(u)) log_line("warning", "Figures: no unit kind " + u + ", drawn as a plain man");
    const Look base = look_of(u);
    const bool eng = has(base, "engine");
    // Rounds an engine's tier down to the first of its grade, so that tiers which look the same
    // share one mesh. Tier 5 has grade 1 and becomes 4; grade_of(4) is again 1, so the later call
    // still gives the right grade.
    if (eng) tier = 1 + 3 * grade_of(tier);
    // Tier 1 and level 0 add nothing to the key. A knight gives "u_knight" at first and
    // "u_knight_7_coarse2" at tier 7 and level 2.
    const std::string key = (tier == 1 ? "u_" + u : "u_" + u + "_" + std::to_string(tier)) +
                            (coarse ? "_coarse" + std::to_string(coarse) : "");
    auto& cache = _cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Tier 1 meshes are never queued, so they stay for good and only the many tiered ones are
    // limited.
    if (tier > 1) {
        auto& keys = _tier_keys();
        keys.push_back(key);
        // Drops the oldest built, not the least used, since a cache hit does not move a key.
        // Dropping several at once avoids an eviction on every later miss. TIER_CACHE_DROP must
        // not exceed TIER_CACHE_MAX, or the loop would also take the key just queued.
        if (int(keys.size()) > TIER_CACHE_MAX) {
            for (int i = 0; i < TIER_CACHE_DROP; ++i) {
                cache.erase(keys.front());
                keys.pop_front();
            }
        }
    }
    const Look L = tier_look(u, tier);
    Figures f = _new();
    f.coarse = coarse;
    if (eng) {
        f.engine(str(L, "engine"), grade_of(tier));
    } else if (flag(L, "mounted")) {
        f.horse(L);
        // Set after the horse and before the person, so that the rider alone is raised to the
        // saddle.
        f.lift = {0, 0.72f, 0};
        f.person(L, 0, true);
        f.lift = {};
    } else {
        f.person(L);
    }
    auto m = f.mesh();
    cache[key] = m;
    return m;
}

// Folk have one look each and no tiers, so their meshes are not queued for eviction; at most 12
// variants at three levels are ever held. The coarsest level is 2 here, against 3 for units.
gl::MeshPtr Figures::folk_mesh(int variant, int coarse) {
    coarse = std::clamp(coarse, 0, 2);
    // Wraps any number, negative ones included, since the remainder keeps the sign in C++: -1
    // gives -1, then 11, then 11, and 13 gives 1.
    const int idx = ((variant % 12) + 12) % 12;
    const std::string key = "f_" + std::to_string(idx) + (coarse ? "_coarse" + std::to_string(coarse) : "");
    auto& cache = _cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Figures f = _new();
    f.coarse = coarse;
    f.person(FOLK()[size_t(idx)]);
    return cache[key] = f.mesh();
}

// Must wrap the variant just as folk_mesh does, or the size would go with the wrong figure. The
// child, variant 8, is the one row marked small.
float Figures::folk_scale(int variant) {
    const int idx = ((variant % 12) + 12) % 12;
    return flag(FOLK()[size_t(idx)], "small") ? FOLK_SMALL : 1.0f;
}

// Only "brown" horses get tack. The colour goes into the key unchecked and these entries are not
// evicted, so callers should keep to a small set of names.
gl::MeshPtr Figures::horse_mesh(const std::string& colour) {
    const std::string key = "h_" + colour;
    auto& cache = _cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Figures f = _new();
    f.horse({{"horse", colour}, {"tack", colour == "brown"}});
    return cache[key] = f.mesh();
}

gl::MeshPtr Figures::banner_mesh() {
    auto& cache = _cache();
    if (auto it = cache.find("banner"); it != cache.end()) return it->second;
    Figures f = _new();
    f.hat(0, 0);
    f.tube({-0.35f, 0, -0.15f}, {-0.35f, 3.3f, -0.15f}, 0.028f, 0.022f, ASH, 6, 1);
    f.ball({-0.35f, 3.34f, -0.15f}, {0.05f, 0.07f, 0.05f}, GOLD, 8, 5);
    f.hat(11, 0);
    // Gives a point of the cloth: i runs 0 to 9 away from the pole, j runs 0 to 4 from the lower
    // edge to the upper. The height shrinks with distance, from 1.7 * 0.5 = 0.85 at the pole to
    // 1.7 * 0.3 = 0.51 at the tip.
    auto pt = [](int i, int j) {
        const float fr = float(i) / 9, g = float(j) / 4, h = 0.5f - 0.2f * fr;
        float y = 2.775f + (g - 0.5f) * 1.7f * h;
        // Spreads the inner rows over the last quarter of the length. The last factor is 0 on both
        // edges, so the outline stays put. The middle row counts as upper and rises by 0.9 * 0.25
        // * 0.5 = 0.1125 at the tip.
        if (fr > 0.75f) y += (g < 0.5f ? -1.0f : 1.0f) * 0.9f * (fr - 0.75f) * (0.5f - std::abs(g - 0.5f));
        return QVector3D(-0.35f, y, -0.15f - 1.15f * fr);
    };
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 4; ++j) {
            // The outer rows form a border around the inner field. The next line must follow this
            // one, as it paints the whole strip at the pole, border included.
            FCol col = (j == 0 || j == 3) ? t1() : t2();
            if (i == 0) col = t2(0.9f);
            if ((j == 1 || j == 2) && (i == 2 || i == 6)) col = t1();
            const QVector3D a = pt(i, j), b = pt(i + 1, j), cc = pt(i + 1, j + 1), d = pt(i, j + 1);
            // Both faces: the cloth is seen from either side of the pole.
            for (float s : {1.0f, -1.0f}) {
                const QVector3D nn(s, 0, 0);
                f.tri_s(a, b, cc, nn, nn, nn, col, col, col);
                f.tri_s(a, cc, d, nn, nn, nn, col, col, col);
            }
        }
    return cache["banner"] = f.mesh();
}

// Built along z with the head at the positive end and the hooves standing at y = 0. The parts
// overlap on purpose, so joints are hidden inside the body.
gl::MeshPtr Figures::cow_mesh() {
    auto& cache = _cache();
    if (auto it = cache.find("cow"); it != cache.end()) return it->second;
    const FCol W = col3(0.9f, 0.87f, 0.8f), D = col3(0.2f, 0.15f, 0.12f), PINK = col3(0.85f, 0.63f, 0.62f);
    Figures f = _new();
    f.hat(7, 0);
    StackOpt o;
    o.axis = {0, 0, 1};
    o.front = {0, 1, 0};
    o.cap0 = o.cap1 = true;
    // Scatters dark patches in a fixed pattern, the same for every cow. At i = 1, j = 2 the sum is
    // 5 and 5 % 5 = 0, so the patch is dark; at j = 1 it is 3, and the colour passed in is kept.
    o.paint = [D](int i, int j, FCol c) { return (j >= 1 && j <= 3 && (i + 2 * j) % 5 < 2) ? D : c; };
    auto zr = [](float y, float z, float hw, float hh, FCol col) { return Ring{{0, y, z}, hw, hh, col}; };
    f.stack({zr(0.95f, -0.72f, 0.12f, 0.16f, W), zr(0.95f, -0.6f, 0.27f, 0.3f, W),
             zr(0.9f, -0.2f, 0.31f, 0.33f, W), zr(0.9f, 0.25f, 0.3f, 0.32f, W),
             zr(0.95f, 0.55f, 0.24f, 0.27f, W), zr(1.0f, 0.68f, 0.14f, 0.18f, W)},
            10, o);
    // The head starts at z = 0.62, inside the body, which ends at 0.68. Its rear opening is
    // therefore hidden and only the muzzle end needs a cap.
    StackOpt h;
    h.axis = QVector3D(0, -0.4f, 1).normalized();
    h.front = {0, 1, 0};
    h.cap1 = true;
    f.stack({zr(1.02f, 0.62f, 0.13f, 0.16f, W), zr(1.0f, 0.82f, 0.13f, 0.15f, W),
             zr(0.9f, 1.0f, 0.095f, 0.1f, W), zr(0.86f, 1.08f, 0.08f, 0.075f, PINK)},
            10, h);
    for (float s : {1.0f, -1.0f}) {
        f.tube({s * 0.1f, 1.13f, 0.78f}, {s * 0.22f, 1.24f, 0.82f}, 0.025f, 0.006f, col3(0.85f, 0.8f, 0.68f),
               5);
        f.ball({s * 0.16f, 1.06f, 0.76f}, {0.05f, 0.025f, 0.035f}, D, 6, 3);
        f.ball({s * 0.105f, 1.0f, 0.92f}, {0.015f, 0.018f, 0.018f}, DARK, 5, 3);
    }
    f.ball({0, 0.6f, -0.3f}, {0.13f, 0.1f, 0.15f}, col3(0.88f, 0.68f, 0.66f), 8, 4);
    for (float z : {0.42f, -0.45f})
        for (float s : {1.0f, -1.0f}) {
            // Called anew for each leg, ahead of its tubes, because the front and hind pairs take
            // different numbers and their own z.
            f.hat(z > 0 ? 5 : 6, 0.66f, 0, z);
            // The top at 0.72 lies above the underside of the belly, so the leg grows out of the
            // body without a gap.
            f.tube({s * 0.17f, 0.72f, z}, {s * 0.17f, 0.08f, z}, 0.075f, 0.042f, W, 7);
            f.tube({s * 0.17f, 0.08f, z}, {s * 0.17f, 0, z}, 0.048f, 0.055f, D, 7, 2);
        }
    f.hat(23, 1.05f, 0, -0.72f);
    f.tube({0, 1.08f, -0.72f}, {0, 0.45f, -0.8f}, 0.022f, 0.014f, W, 5);
    f.ball({0, 0.4f, -0.8f}, {0.04f, 0.06f, 0.04f}, D, 6, 4);
    return cache["cow"] = f.mesh();
}

// Makes a batch whose instances all start alike, with a white colour; the caller then fills in
// each one.
gl::MultiPtr Figures::make_mm(const gl::MeshPtr& mesh, int count) {
    auto mm = std::make_shared<gl::MultiMesh>();
    mm->mesh = mesh;
    mm->custom_data = true;
    gl::Instance in;
    in.color = {1, 1, 1, 1};
    in.custom = {-1, -1, 0, 0};
    // A negative count becomes an empty batch. Cast directly to size_t it would turn into a huge
    // number.
    mm->instances.assign(size_t(std::max(count, 0)), in);
    return mm;
}

// Boils a look down to the few values that the figure material needs.
Figures::Anim Figures::anim_of(const Look& L) {
    Anim a;
    // 2 for an engine, 1 for a rider and 0 for a man on foot. The engine test comes first because
    // it settles the matter whatever else the look holds.
    a.mounted = has(L, "engine") ? 2.0f : flag(L, "mounted") ? 1.0f : 0.0f;
    a.style = style_of(L);
    a.grip = grip_of(L);
    const std::string s = str(L, "shield");
    // Only these four kinds, held in the hand, count as a guard. A pavise or buckler does not, nor
    // does a shield slung on the back, so the huscarl has none despite his round shield.
    a.guard = (s == "kite" || s == "heater" || s == "round" || s == "targe") && !flag(L, "shield_back");
    return a;
}

// Takes no tier. The steps in tier_look leave the shield, mounted and engine keys alone, so the
// base look serves for the whole range and a unit does not need a material per tier.
gl::MatPtr Figures::unit_material(const std::string& u, const QColor& c1, const QColor& c2) {
    const Anim a = anim_of(look_of(u));
    return _material(c1, c2, a.mounted, a.style, a.guard, 1.0f, a.grip);
}

// Folk share the figure shader with units but pass 0 for mounted, guard and gait, where units pass
// a gait of 1.
gl::MatPtr Figures::folk_material(int variant, const QColor& c1, const QColor& c2) {
    const Anim a = anim_of(FOLK()[size_t(((variant % 12) + 12) % 12)]);
    return _material(c1, c2, 0.0f, a.style, false, 0.0f, a.grip);
}

// For figures that are not tied to a unit kind: it offers just two styles, no guard and a fixed
// grip.
gl::MatPtr Figures::material(const QColor& c1, const QColor& c2, bool mounted, bool thrust) {
    return _material(c1, c2, mounted ? 1.0f : 0.0f, thrust ? 1 : 0, false, 1.0f, -0.34f);
}

// Finds or builds the one material for a set of values. Callers with equal values get the same
// object, so changing a returned material changes it for all of them. Entries are never dropped.
gl::MatPtr Figures::_material(const QColor& c1, const QColor& c2, float mounted, int style, bool guard,
                              float gait, float grip) {
    char key[160];
    // Every argument must be in the key, or two different materials would be confused. Shifting
    // Qt's alpha, red, green, blue value by 8 pushes alpha out at the top and the code puts it
    // back at the bottom, so opaque red reads ff0000ff. Grip is rounded to two decimals: 0.341 and
    // 0.344 share whichever material was made first.
    std::snprintf(key, sizeof key, "%08x_%08x_%.0f_%d_%s_%.1f_%.2f",
                  unsigned(c1.rgba()) << 8 | unsigned(c1.alpha()),
                  unsigned(c2.rgba()) << 8 | unsigned(c2.alpha()), double(mounted), style,
                  guard ? "true" : "false", double(gait), double(grip));
    auto& cache = _mat_cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto m = std::make_shared<gl::Material>();
    m->shader = "figure";
    m->set_color("c1", c1);
    m->set_color("c2", c2);
    m->set("mounted", mounted);
    m->set("style", float(style));
    m->set("guard", guard ? 1.0f : 0.0f);
    // The figure program built for these three: they choose among its many poses.
    char fixed[128];
    // The values are written with a decimal point so that the shader reads them as floats: style 1
    // becomes 1.0. They repeat what was just set on the material and must agree with it. Gait and
    // grip are left out, so they can differ without needing another program.
    std::snprintf(fixed, sizeof fixed, "#define F_MOUNTED %.1f\n#define F_STYLE %d.0\n#define F_GUARD %s\n",
                  double(mounted), style, guard ? "1.0" : "0.0");
    m->defines = fixed;
    m->set("gait", gait);
    m->set("grip", grip);
    m->own_shadow = true;
    m->fallback = gl::linear(c1);
    return cache[key] = m;
}

// Gives each index a repeatable number from 0 up to 1 by keeping the fraction of a multiple of the
// golden ratio's. Neighbours land far apart and no generator state is needed: 0, 1, 2 and 3 give
// about 0.137, 0.755, 0.373 and 0.991.
float Figures::fall_h(int i) {
    const double h = 0.618034 * double(i) + 0.137;
    return float(h - std::floor(h));
}

} // namespace zz
