/*
 * Defines the table of random events and the lookup that turns an event id into its row. A row is
 * data only: title and text still carry the {region} and {seat} marks, and an answer's effects are
 * optional fields that somebody else has to apply, so nothing here changes a settlement. The table
 * is constant and lasts for the whole run, and so do the pointers the lookup hands out. The header
 * has to be included before the table, because its extern declaration gives the constexpr array
 * external linkage.
 */
#include "core/defs_events.h"

namespace zz::Defs {

// Labels are written by hand and not built from the effects, so a changed amount has to be changed
// in both places. Some effects go unsaid there: "Close the gates and pray" costs 12 loyalty and a
// share of 0.08, 8 people in 100, and "Pay physicians (-80 gold)" also brings 5 loyalty. An answer
// with a label alone, such as "Too costly", leaves its five effects as nullopt. The designated
// initialisers must keep the order of the struct's fields: res, loyalty, pop, honour, units.
constexpr std::array<EventDef, 12> EVENTS{{
    {.id = "harvest",
     .title = "A Bountiful Harvest",
     .text = "The barns of {region} groan under the finest harvest in living memory. The reeves ask "
             "what is to be done with the surplus.",
     .choices = {{
         {.t = "Store it all (+food)", .res = GoodsList{{"food", 300}}},
         {.t = "Hold a feast (+loyalty)", .res = GoodsList{{"food", 120}}, .loyalty = 15},
     }}},
    {.id = "plague",
     .title = "Sickness in {region}",
     .text = "A fever has come to {seat}. Children cough in the lanes and the priests cannot bury the "
             "dead fast enough.",
     .choices = {{
         {.t = "Pay physicians (-80 gold)", .res = GoodsList{{"gold", -80}}, .loyalty = 5},
         {.t = "Close the gates and pray", .loyalty = -12, .pop = -0.08},
     }}},
    {.id = "merchant",
     .title = "A Foreign Merchant",
     .text = "A merchant from Flanders has come to {seat} with a string of mules laden with good "
             "iron, and names his price.",
     .choices = {{
         {.t = "Buy iron (-120 gold, +80 iron)", .res = GoodsList{{"gold", -120}, {"iron", 80}}},
         {.t = "Send him away"},
     }}},
    {.id = "tournament",
     .title = "A Grand Tournament",
     .text = "Knights from across the realm ask leave to hold a tournament in the meadows below "
             "{seat}, and would have you pay for the lists.",
     .choices = {{
         {.t = "Host it (-150 gold, +60 honour)", .res = GoodsList{{"gold", -150}}, .honour = 60},
         {.t = "Too costly"},
     }}},
    {.id = "fire",
     .title = "Fire in {seat}!",
     .text = "A baker's oven has set the thatch alight, and fire runs from roof to roof through "
             "{seat}.",
     .choices = {{
         {.t = "Fight the fire (-60 wood)", .res = GoodsList{{"wood", -60}}},
         {.t = "Let it burn out", .res = GoodsList{{"food", -60}}, .loyalty = -10, .pop = -0.05},
     }}},
    {.id = "relic",
     .title = "A Holy Relic",
     .text = "Monks have come to {seat} bearing the finger bone of a saint, and beg a shrine worthy "
             "to house it.",
     .choices = {{
         {.t = "Build a shrine (-100 stone, +loyalty, +honour)",
          .res = GoodsList{{"stone", -100}},
          .loyalty = 12,
          .honour = 30},
         {.t = "Ignore the monks", .loyalty = -4},
     }}},
    {.id = "knights",
     .title = "Wandering Knights",
     .text = "A band of landless knights rides into {seat} and offers its swords to any lord who "
             "will pay.",
     .choices = {{
         {.t = "Hire them (-160 gold)",
          .res = GoodsList{{"gold", -160}},
          .units = EventUnits{"man_at_arms", 8}},
         {.t = "Send them on their way"},
     }}},
    {.id = "storm",
     .title = "A Great Storm",
     .text = "A storm off the sea has torn the boats from their moorings at {seat} and flooded the "
             "fishermen's cottages.",
     .choices = {{
         {.t = "Help the families (-60 gold)", .res = GoodsList{{"gold", -60}}, .loyalty = 8},
         {.t = "Nothing can be done", .res = GoodsList{{"food", -80}}, .loyalty = -5},
     }}},
    {.id = "poachers",
     .title = "Poachers in the Forest",
     .text = "Your foresters have caught men of {seat} taking deer from your woods. Their wives "
             "wait at the gate for your judgement.",
     .choices = {{
         {.t = "Pardon them (+loyalty)", .loyalty = 8},
         {.t = "Fine them (+60 gold)", .res = GoodsList{{"gold", 60}}, .loyalty = -6},
     }}},
    {.id = "wool",
     .title = "Wool Merchants",
     .text = "Merchants from the Low Countries are buying up the wool of {region} and offer a "
             "handsome price for this year's clip.",
     .choices = {{
         {.t = "Sell (+180 gold)", .res = GoodsList{{"gold", 180}}, .loyalty = -3},
         {.t = "Keep it for our weavers", .loyalty = 4},
     }}},
    {.id = "smith",
     .title = "A Master Smith",
     .text = "A master smith has come to {seat} and will forge mail and helms for your men, if you "
             "pay him in good coin.",
     .choices = {{
         {.t = "Pay for armour (-100 gold, +60 iron)", .res = GoodsList{{"gold", -100}, {"iron", 60}}},
         {.t = "Not now"},
     }}},
    {.id = "bandits",
     .title = "Bandits on the Road",
     .text = "Bandits lie in wait on the road to {seat}, robbing carters and pedlars in broad "
             "daylight.",
     .choices = {{
         {.t = "Send patrols (-30 food)", .res = GoodsList{{"food", -30}}, .loyalty = 6},
         {.t = "Ignore it", .res = GoodsList{{"gold", -50}}, .loyalty = -4},
     }}},
}};

// Ids match exactly, case included: "plague" finds its row and "Plague" does not. The result
// points into EVENTS, so the caller may keep it but must not free it.
const EventDef* event_def(std::string_view id) {
    // The first match wins, so a second row with the same id could never be reached. The loop
    // variable has to stay a reference, since the address of a copy would dangle after the return.
    for (const EventDef& e : EVENTS)
        if (e.id == id) return &e;
    // Reached only after all twelve rows have been compared; the caller has to test the pointer
    // before reading a title or a choice.
    return nullptr;
}

} // namespace zz::Defs
