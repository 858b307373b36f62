// The small things the lords write about in their small talk: jokes, riddles, tales, weather and the
// rest. Each entry fits into a sentence of the letter body that names it.
#include <algorithm>

#include "sim/letter_tables.h"

namespace zz::letter_tables {

namespace {

// A question, then its punch line.
constexpr std::string_view JOKES[] = {
    "Why could the herald not cry the king's news? He had ridden so far that he was hoarse.",
    "Why do knights so seldom write letters? They are covered in mail already.",
    "Why did the lord make his bull a knight? It never once failed to charge.",
    "Why does the miller win every quarrel? He always has grounds.",
    "Why do blacksmiths make such poor witnesses? Every tale they tell is forged.",
    "Why is the cellar the merriest room in the castle? It is full of good spirits.",
    "Why did the baker go on crusade? He meant to rise in the world.",
    "Why will my steward never lend to a duck? It always hands him the bill.",
    "Why does the monk never doubt the chapel bell? It has always tolled him true.",
    "Why are my hens so proud? Every one of them lays claim to something.",
    "Why was the tailor sent for at the siege? The walls had a breach, and someone had to mend it.",
    "How does a shepherd settle a quarrel? He gets to the crook of the matter.",
    "Why would the plough horse not pull? He said the field was furrow beneath him.",
    "Why did the knight's horse never win a race? It was forever stalling.",
    "Why is a drawbridge like a poor friend? It is always letting you down.",
    "Why do barons make such poor gardeners? Their lands are always barren.",
    "Why does the earl rise before the cock crows? He cannot help being earl-y.",
    "Why did the friar open a stall on fish day? He was already a famous fryer.",
    "Why does the king's page never go astray? He always knows where he is bound.",
    "Why did the king stand out in the thunderstorm? He was hoping for a long reign.",
    "Why did the barber pull the king's tooth? So that he could fit him a new crown.",
    "Why did the young knight sleep through the morning? He had been up all knight.",
    "What fish does a knight choose on a fast day? The swordfish, to keep his hand in.",
    "Why will my cow give no milk on a Sunday? It is her day of udder rest.",
    "Why is the chandler such a cheerful fellow? He makes light of all his work.",
    "Why did the archer's sweetheart leave him? He had too many strings to his bow.",
    "Why did the mason fly into a rage? Somebody took him for granite.",
    "Why did the hedgehog win the tourney? He was the only one who never missed the point.",
};

// Question, right answer, two wrong answers.
constexpr Riddle RIDDLES[] = {
    {"What runs all day and all night through your lands, yet never leaves its bed?", "A river", "A road",
     "A hound"},
    {"What grows the bigger the more you take away from it?", "A hole", "A debt", "A beard"},
    {"What has a full set of teeth, yet never bites?", "A comb", "A wolf", "A pike"},
    {"The more of it there is, the less you see. What is it?", "Darkness", "Gold", "A crowd"},
    {"What has a neck but no head, and two arms but no hands?", "A shirt", "A bottle", "A swan"},
    {"What can you catch, yet never throw?", "A cold", "A ball", "A fish"},
    {"What goes up the hill and down the hill, yet never stirs from its place?", "A road", "A cart",
     "A shepherd"},
    {"What is full of holes, and still holds water?", "A sponge", "A sieve", "A net"},
    {"What has one eye, yet cannot see a thing?", "A needle", "A hawk", "A lantern"},
    {"What breaks the moment you speak its name?", "Silence", "Glass", "An oath"},
    {"What can fill the greatest hall, yet takes up no room at all?", "Light", "A crowd", "A feast"},
    {"The maker sells it, the buyer never wants it, and the one who lies in it never sees it. What is it?",
     "A coffin", "A bed", "A cradle"},
    {"What grows wetter the more it dries?", "A towel", "A cloak", "A bucket"},
    {"I am lighter than a feather, yet the strongest knight cannot hold me for long. What am I?", "Breath",
     "A feather", "A sparrow"},
    {"What has a head and a tail, but no body?", "A coin", "A snake", "A comet"},
    {"What is yours alone, yet others use it far more than you do?", "Your name", "Your horse", "Your gold"},
    {"What stands on one leg in the field and keeps its heart in its head?", "A cabbage", "A heron",
     "A scarecrow"},
    {"What do men throw out when they want it, and take in when they do not?", "An anchor", "A net",
     "A stone"},
    {"What is always coming, yet never arrives?", "Tomorrow", "The post", "Spring"},
    {"What has feathers but cannot fly, and is loved most at night?", "A pillow", "A goose", "A hat"},
    {"What carries a thousand needles, yet cannot sew a stitch?", "A hedgehog", "A tailor", "A wasp"},
    {"What is black when you buy it, red when you use it and grey when you throw it away?", "Charcoal",
     "A cherry", "A blacksmith"},
    {"What has no feet, yet leaves its tracks across every page?", "A quill", "A cat", "A candle"},
    {"What can you hold in your right hand, but never in your left?", "Your left elbow", "A sword", "A pen"},
    {"The poor have it, the rich want it, and whoever eats it will die. What is it?", "Nothing", "Bread",
     "Salt"},
    {"What comes down and down, yet never goes up?", "Rain", "Smoke", "A ladder"},
};

// Legends of the lord's country, told as hearsay.
constexpr std::string_view TALES[] = {
    "They say a giant once slept on the hill above {seat} and left the hollow where the sheep now graze. The "
    "shepherds swear he still snores on stormy nights, though I think it is only the wind.",
    "The old wives here tell of a bell that sank in the mere when the chapel fell. On a still evening you "
    "may "
    "hear it ringing under the water, and always, they say, a little out of tune.",
    "It is said that a hermit of these parts taught a fox to say grace before meat. The fox, they add, kept "
    "it "
    "very short.",
    "Men say a knight once rode into the great wood here to slay a dragon and came out seven years later "
    "with "
    "a wife and no dragon. He would never say which of the two had won.",
    "There is a stone in the river below {seat} that no team of oxen can shift. The ferryman says it is a "
    "drowned miller's millstone, and that he still grinds on it on feast days.",
    "The folk hereabouts say the fair folk hold a market on the moor at midsummer. Whoever buys there gets a "
    "rare bargain, but the coins turn to leaves by morning, so it all comes out even.",
    "They tell of a saint who crossed the estuary on his cloak when the ferry would not take him. The "
    "ferrymen have charged every holy man double ever since, out of spite.",
    "An old tale says the first lord of these lands won them from a giant at a game of riddles. The giant, "
    "they say, is still thinking over the last one.",
    "It is told that a hare once outran the king's own hounds across this country and was never caught. The "
    "huntsmen swear she runs the same course every autumn, only to shame them.",
    "The children here are told that a great black dog walks the old road at night and guards honest "
    "travellers. The dishonest ones, it is said, he merely follows home.",
    "The fishermen tell of a seal who came ashore every Michaelmas to hear Mass. The priest gave her a pew "
    "of "
    "her own, and she never once fell asleep in it.",
    "They say an old woman of the hills kept a cauldron that was never empty. When she died the village ate "
    "from it for a year, and the last spoonful held a ring that no one will own to.",
    "There is a well in the valley where, they say, a wish comes true if you drop in a silver penny. The "
    "priest who keeps the well has grown very comfortable.",
    "Our old folk swear the cuckoo is never heard in this valley before the first cowslip, because the two "
    "of "
    "them agreed long ago to take turns.",
};

// An entry is a whole sentence with its own capital and full stop. Long ones are written as
// several literals, which the language joins when no comma stands between them: "before they knew
// it was " and "ice." make one entry. A comma lost between two entries would run them together
// without an error, and one added inside an entry would cut it in two. The space at the end of a
// piece keeps the words apart at the join. The {seat} marks leave here unfilled, so the caller
// must replace them.
constexpr std::string_view WEATHER[] = {
    "The wind blew so hard at {seat} last week that it carried off my steward's hat, and a good deal of his "
    "dignity with it.",
    "We have had such rain that the ducks have moved into the chapel porch and will not be moved out.",
    "A hard frost came so early this year that the geese were skating on the pond before they knew it was "
    "ice.",
    "The snow lay so deep at {seat} that the porter dug his way to the gate and then forgot which way he had "
    "come.",
    "The swallows have gone south three weeks early, and my old shepherd says that means a long winter and "
    "no arguing with it.",
    "The sun has shone for twenty days together, and my cellarer fears for the ale.",
    "A thick fog sat on the valley for three days, and two of my men-at-arms spent a whole morning guarding "
    "a "
    "cow.",
    "There was thunder over {seat} so loud on Sunday that the priest cut his sermon short, for the first "
    "time "
    "in living memory.",
    "The hawthorn is in flower a fortnight before its time, which the old women say means good luck and the "
    "young ones say means a wedding.",
    "It has been so hot that the pigs lie in the moat all day, and the moat is much the worse for it.",
    "A hailstorm passed over us on Tuesday with stones the size of hazelnuts, and my cook gathered them up "
    "to "
    "cool the butter.",
    "The first snowdrops are up by the chapel wall, and the whole household has been out to look at them as "
    "though they had never seen a flower.",
};

// Reached through harvest(0), not through lore(). These lines hold no brace marks, so they can go
// into a letter as they are. Each one must speak of plenty, because the index alone tells the
// caller whether the harvest was good; a gloomy line added here would contradict the letter around
// it.
constexpr std::string_view HARVEST_GOOD[] = {
    "The wheat stood so thick this year that the reapers grumbled at the labour, and then at the feasting.",
    "Every barn I have is full to the roof, and I have had to borrow two more from the abbey.",
    "The barley came in golden and heavy, and my brewer has not stopped smiling since Lammas.",
    "We have had the best harvest in twenty years, with apples, pears and corn enough for two winters.",
    "The oats are in, the hay is dry and stacked, and my granaries have never been so full.",
};

// The counterpart of HARVEST_GOOD, returned by harvest(1). It also has five entries, but nothing
// relies on the two lists being equally long, so either can grow alone as long as the caller picks
// by the size of the list it was given.
constexpr std::string_view HARVEST_POOR[] = {
    "The rain beat down the wheat before it was ripe, and what we gathered is thin and poor.",
    "Blight took half the barley, and the rest is hardly worth the threshing.",
    "A late frost killed the blossom, so there are few apples, and the corn is short besides.",
    "The crows and the weather between them have left my barns half empty this year.",
    "The harvest was so meagre that my reeve wept when he counted it, and he is not a man given to weeping.",
};

// The position is the code that harvest() takes: 0 is the good year and 1 the poor one. Swapping
// the two would turn every report round without any error. The range check in harvest() is a plain
// 2 and not the size of this array, so a third list added here stays out of reach until that
// number is raised as well.
constexpr Texts HARVEST[] = {HARVEST_GOOD, HARVEST_POOR};

// Who is to marry. Noun phrases stand inside a sentence of the body, so they hold no commas.
constexpr std::string_view WED[] = {
    "my eldest daughter",      "my nephew Walter",      "my steward's son Hugh",
    "my youngest sister",      "my cousin Alys",        "my widowed master of horse",
    "my second son Robert",    "my young ward Margery", "my old nurse's granddaughter",
    "my brother's eldest boy",
};

// Who is born.
constexpr std::string_view BORN[] = {
    "a healthy son with a voice like a trumpet",
    "a little daughter with red hair",
    "twin boys as alike as two peas",
    "a son and heir",
    "a small but very loud daughter",
    "a bonny grandson",
    "a fine boy with his grandfather's chin",
    "twin girls with hair like gold",
};

// What a wager is laid on, after "that".
constexpr std::string_view WAGERS[] = {
    "my grey mare will beat the best horse of {pseat} over three miles at the {seat} races.",
    "my falconer's tiercel will take more partridges in a day than any bird of yours.",
    "it will snow before Martinmas.",
    "my archers can outshoot yours at a hundred paces.",
    "my cook can bake a bigger pie than any that comes out of your kitchens.",
    "the river will flood the lower meadows at {seat} before the month is out.",
    "my champion can throw your strongest man three falls out of five.",
    "the cuckoo will be heard here before it is heard with you.",
    "my old hound will find a hare sooner than any dog in your kennels.",
    "the first frost will come before the last apples are picked.",
    "I can drink your steward under the table and still say grace after.",
    "my piper can play from noon till dusk without once playing the same tune twice.",
};

// What the lord is proud of.
constexpr std::string_view BOASTS[] = {
    "my new warhorse stands seventeen hands and fears nothing but my cook.",
    "I have not lost a game of chess since Candlemas.",
    "my hounds are the swiftest in the land and bring down a stag before the horn is blown.",
    "the new tower at {seat} can be seen from three shires away.",
    "my cellar holds more good wine than the king's.",
    "my archers split a willow wand at sixty paces when last they shot at the butts.",
    "my daughter reads Latin better than the bishop.",
    "I once rode from dawn to dusk without dismounting, and could have ridden on.",
    "my orchard gave more apples this year than any orchard within a day's ride.",
    "my falcon is the finest bird in the kingdom, and she knows it.",
    "my harper has played before three kings, and two of them wept.",
    "my bull took the prize at the great fair and then tried to eat it.",
};

// The contests the player is dared to.
constexpr std::string_view DARES[] = {
    "send your best archer to shoot against mine at {seat} on Midsummer Day.",
    "send your strongest man to wrestle my smith, and let the loser buy the ale.",
    "send a rider to race mine from your gate to mine, and may the better horse win.",
    "send your champion to break a lance with mine at {seat} before the month is out.",
    "send your cleverest clerk to play chess with my chaplain, who has never been beaten.",
    "send your boldest squire to swim the river at {seat} while the ice is still on it.",
    "send your hungriest man to out-eat my porter at the Michaelmas feast.",
    "send your sweetest singer to sing against my minstrel before the whole hall.",
};

// Good works that want money.
constexpr std::string_view CAUSES[] = {
    "The roof of the almshouse at {seat} has fallen in, and the old folk sleep under sailcloth.",
    "A fire in the lower town of {seat} has left a score of families without a roof.",
    "The bridge over the river at {seat} is so rotten that the market folk fear to cross it.",
    "The nuns at {seat} would feed the poor through the winter, but their granary is bare.",
    "The hospital of Saint Giles needs new beds for the sick and a warm hearth for the winter.",
    "The widows and orphans of the men who fell in the last war have nothing to keep them until spring.",
};

// What the player is said to have said or done.
constexpr std::string_view RUMOURS[] = {
    "you called my wine thin and my cook a poisoner before your whole hall.",
    "you have been telling your knights that I cannot sit a horse.",
    "your men have been laughing at the banners of my house at every fair.",
    "you said the walls of {seat} would not keep out a flock of sheep.",
    "you have been paying my miller to tell you how much grain I keep.",
    "you told a bishop that I sing out of tune at Mass.",
};

// These are noun phrases, not sentences: they begin with a small "a", hold no comma and have no
// full stop, because the sentence around them supplies the rest. They are worded from giver to
// receiver, as in "from my own kennel" and "engraved with your arms", so they read rightly only
// when the writer of the letter is the one who gives.
constexpr std::string_view PRESENTS[] = {
    "a cask of the best Gascon wine",
    "a pair of hunting hounds from my own kennel",
    "a trained falcon with a hood of red leather",
    "a bolt of fine Flemish cloth",
    "a silver cup engraved with your arms",
    "a book of hours with gilded letters",
    "a young grey palfrey of gentle temper",
    "a sword of good steel with a hilt of bone and silver",
    "a great round cheese from my dairies",
    "a chessboard of ivory and ebony",
    "a cloak lined with marten fur",
    "a chest of spices from beyond the sea",
};

// Beasts the lord has lost.
constexpr std::string_view LOST[] = {
    "my old grey hound Bran",         "my daughter's white pony Snowdrop", "a peregrine falcon called Swift",
    "my best ram Old Nick",           "our fat kitchen cat Mouser",        "my tame raven Corbie",
    "a brindled milk cow named Bess", "a pair of swans from the moat",
};

// Whole sentences again, so commas inside them do no harm, unlike in the noun phrases of WED or
// PRESENTS. Two of the eight carry {seat}, the ford and the red light; the rest need no filling,
// so a caller must cope with both kinds from the same list.
constexpr std::string_view OMENS[] = {
    "A white stag was seen drinking at the ford below {seat} three mornings together.",
    "The chapel bell rang once at midnight, and no one was near the rope.",
    "A flock of ravens circled the keep for an hour and then flew off all together to the west.",
    "Every hen in the castle laid two eggs on the same morning.",
    "A red light hung over the hills above {seat} for three nights running.",
    "The well water turned as sweet as honey for one whole day.",
    "An owl has taken to sitting in the high seat of my hall whenever it stands empty.",
    "The river ran backwards for the space of an Ave Maria, or so the miller swears.",
};

// Dilemmas of lordship.
constexpr std::string_view QUESTIONS[] = {
    "A poacher was caught in my deer park with a fat buck on his back, but he says his children were "
    "starving.",
    "Two of my knights claim the same mill by the river, and each swears his father had it from mine.",
    "My reeve has kept back part of the rents for years, yet he has served my house faithfully in every "
    "other "
    "thing.",
    "A young squire of mine struck a priest in a quarrel over a horse, and the bishop demands that he be "
    "punished.",
    "The villages of my lower valley cannot pay their dues after the floods, and my steward would take their "
    "cattle instead.",
    "A boy stole bread from my kitchens, and my cook wants him whipped, though he is only nine years old.",
};

// Harmless gossip about another court.
constexpr std::string_view SILLY[] = {
    "the cook of {other} put salt in the Easter cakes instead of sugar, and the whole court ate them and "
    "praised them for fear of giving offence.",
    "the steward of {other} fell asleep in the buttery and missed a whole feast.",
    "the jester of {other} was made a knight by mistake, and no one dares to tell him.",
    "a goat got loose in the great hall of {other} during a banquet and ate the bishop's hat.",
    "the whole court of {other} has taken to wearing shoes with points so long that they trip on the stairs.",
    "the chaplain of {other} preached for three hours on gluttony and then ate two suppers.",
    "the best hawk of {other} flew off with a ham from the high table and was never seen again.",
    "the ruler of {other} dreamed of a golden fish and has had every pond in the land dragged for it.",
    "the minstrels of {other} know only one song, and the court has heard it every night since Lent.",
    "the hounds of {other} chased a hare into the chapel during Mass, and the priest blessed all three.",
};

// Outcomes of a dig: found, nothing and the stake back, nothing at all.
constexpr std::string_view DUG_FOUND[] = {
    "My diggers struck an old chest full of silver coin, and your share comes to {amount} gold, which I send "
    "with this letter.",
    "We found a hoard of old rings and brooches under a cairn, and I send you {amount} gold as your share of "
    "it.",
    "The treasure was there after all, a pot of ancient coin, and {amount} gold of it is yours with my "
    "thanks.",
};

constexpr std::string_view DUG_EMPTY[] = {
    "We dug for a week and found nothing but stones and a very old boot, so I return your {amount} gold.",
    "The treasure was only a tale after all; my men found roots and rabbits, and I send back your {amount} "
    "gold.",
    "There was nothing under the hill but clay, so here are your {amount} gold again, with my apologies.",
};

// No entry here has an {amount}, since nothing is paid in this outcome. A line that named a sum
// would promise the player gold that the outcome does not give.
constexpr std::string_view DUG_LOST[] = {
    "We dug and dug and found nothing at all, and the diggers' wages have eaten every penny.",
    "The hoard had been found long before us, it seems, and the digging cost all that we had gathered.",
    "My men found only an empty hole where the treasure had lain, and there is nothing left to share.",
};

// Indexed by the outcome passed to dug(): 0 for a find, 1 for the stake returned, 2 for all lost.
// The order is the only link between the number and the wording, so it must stay in step with the
// callers. The limit of 3 in dug() has to change together with the number of lists here.
constexpr Texts DUG[] = {DUG_FOUND, DUG_EMPTY, DUG_LOST};

// Counsel of an older lord, one topic each.
constexpr std::string_view ADVICE[] = {
    "Keep your granaries full, for an army without bread will leave you before the enemy ever does.",
    "Send scouts ahead before you march; the lord who knows the road has half won the battle before it "
    "starts.",
    "Keep your towns content, for unhappy townsfolk work poorly and pay their dues worse.",
    "Make friends of your neighbours and fight only one war at a time. Two wars at once have broken greater "
    "houses than yours.",
    "Never fall on a town until your scouts have told you how many men hold it, or you may find its walls "
    "far "
    "fuller than you thought.",
    "Leave a garrison at home when you march out, for an empty castle is an open invitation.",
    "Match your soldiers to the foe: spearmen stand firm against horsemen, and only engines will bring down "
    "a "
    "stout wall.",
    "Claim every gold vein you find and guard it well, for your neighbours will covet it the moment they "
    "hear "
    "of it.",
    "Mend your walls as soon as they are breached, for a broken wall is the first thing an enemy looks for.",
    "A great army eats a great deal. See that your stores can feed it before you raise it.",
    "Gold lying idle in your treasury wins you nothing; put it to work in buildings, soldiers or trade.",
    "Build a Medical Tent, and your wounded will mend the faster and stand in the ranks again the sooner.",
    "Answer the letters of your neighbours, for a lord who is ignored soon becomes a lord who is offended.",
    "Not every lord tells the truth. When a tale comes too conveniently, ask another lord whether it is so.",
    "Guard your carts on the road, for outlaws and hungry neighbours alike love an unguarded wagon.",
    "Win honour and rise in rank, for a higher title opens the way to greater buildings and better soldiers.",
};

// One row of the table that lore() searches. It ties a list to the text by which a caller asks for
// it, so callers can choose a list by name without seeing the arrays, which are private to this
// source file.
struct Named {
    // Compared whole and with regard to case, so "JOKES" is found while "jokes" and "JOKE" are
    // not. It is typed by hand beside the array in LISTS, and the compiler does not notice if the
    // two drift apart.
    std::string_view name;
    // One type has to cover lists of very different length, from six entries in CAUSES to
    // twenty-eight in JOKES. A caller must ask the list for its size and not assume a common one.
    Texts list;
};

// The only register of lists that can be fetched by name: an array left out of it cannot be
// reached through lore(), nor does it show up in lore_lists(). The riddles, harvests and digs are
// missing on purpose of shape, since they are fetched without a name or by number, and
// lore("HARVEST") gives an empty result. Names must be unique: the search stops at the first
// match, so a second row of the same name would never be returned, though its name would be listed
// twice.
constexpr Named LISTS[] = {
    {"JOKES", JOKES},   {"TALES", TALES},         {"WEATHER", WEATHER},   {"WED", WED},
    {"BORN", BORN},     {"WAGERS", WAGERS},       {"BOASTS", BOASTS},     {"DARES", DARES},
    {"CAUSES", CAUSES}, {"RUMOURS", RUMOURS},     {"PRESENTS", PRESENTS}, {"LOST", LOST},
    {"OMENS", OMENS},   {"QUESTIONS", QUESTIONS}, {"SILLY", SILLY},       {"ADVICE", ADVICE},
};

// The names are copied out of LISTS by a lambda that is called on the spot, while compiling. That
// leaves one table to maintain: a new row in LISTS appears here by itself, in the same position.
// The separate array is needed because lore_lists() must hand out a plain run of names, whereas in
// LISTS each name sits beside its list.
constexpr auto LIST_NAMES = [] {
    // The length comes from LISTS, sixteen rows at present, so it can't fall out of step when rows
    // are added or removed. The braces start every name as an empty view, and the loop then
    // overwrites each one.
    std::array<std::string_view, std::size(LISTS)> names{};
    // names was sized from LISTS, so the one bound is valid for both arrays. The first pass stores
    // "JOKES" at 0 and the last stores "ADVICE" at 15.
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = LISTS[i].name;
    // A std::array can be returned by value, which a built-in array can't; that is why names is
    // one. LIST_NAMES thus holds the views itself and does not depend on the lambda's local
    // variable.
    return names;
}();

} // namespace

// Finds a list by its exact name, walking LISTS from the top. lore("WED") passes JOKES, TALES and
// WEATHER, stops at the fourth row and returns its ten phrases. An unknown name is not an error
// but gives an empty list, so a caller must test for that before picking an entry: an index taken
// modulo the size would divide by zero. The texts come back with marks such as {seat}, {other} or
// {pseat} still in them.
Texts lore(std::string_view list) {
    // The lambda takes the wanted name by reference, which is sound because find_if calls it only
    // during this statement. string_view compares contents, not addresses, so the caller's name
    // may live in any buffer.
    auto it =
        std::find_if(std::begin(LISTS), std::end(LISTS), [&](const Named& n) { return n.name == list; });
    // The end of the table is not a row and must not be read, so the test comes before the access.
    // Only the chosen branch of the conditional is evaluated.
    return it == std::end(LISTS) ? Texts{} : it->list;
}

// Gives the names that lore() accepts, in table order, so that a caller can go through every named
// list, for instance to check its texts. Each name returned here leads to a list that is not
// empty. Riddles, harvests and digs have to be visited separately through their own functions.
Texts lore_lists() {
    // LIST_NAMES lives as long as the program, so the result stays valid however long the caller
    // keeps it. Returning an array local to this function would not give that assurance.
    return LIST_NAMES;
}

// Riddles have their own function because an entry is a record of four texts and does not fit a
// list of single ones. The right answer stands first of the three in every record, so a caller
// that offers them in stored order gives it away; it must mix them and remember where the right
// one went.
std::span<const Riddle> riddles() {
    // The built-in array turns into a span that knows its length, twenty-six at present. The span
    // does not own the riddles, but they are constants that last for the whole run, so it can't be
    // left dangling.
    return RIDDLES;
}

// Returns the lines for a good year on 0 and for a poor year on 1. Other numbers give an empty
// list, so a caller with a wrong code sees no text at all and must be ready for that.
Texts harvest(int list) {
    // Both limits are tested before the array is read, because list is signed: -1 would pass a
    // test against 2 alone and read in front of the array. So 1 gives HARVEST_POOR, while 2 and -1
    // give the empty list.
    return list >= 0 && list < 2 ? HARVEST[list] : Texts{};
}

// Picks the wording for a dig that has already been decided; nothing is drawn or paid here. The
// caller must pass the same outcome by which it settles the gold, or the letter and the treasury
// will disagree.
Texts dug(int outcome) {
    // The check runs before the access, so an outcome of 3 or -1 ends in an empty list and not in
    // a read outside DUG. An outcome of 2 is the last valid one and gives DUG_LOST.
    return outcome >= 0 && outcome < 3 ? DUG[outcome] : Texts{};
}

} // namespace zz::letter_tables
