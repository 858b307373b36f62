// The phrases that frame a lord's letter: salutations, openings, asides, closings and postscripts.
#include <algorithm>

#include "sim/letter_tables.h"

namespace zz::letter_tables {

namespace {

// One row in each of the four tables that depend on the writer's character: SALUTE, ASIDE, CLOSING
// and POSTSCRIPT. Sharing the row type lets find() serve all four. The openings do without it,
// since they are chosen by a number.
struct ByPers {
    // The character as a lower-case word, matched in full by find(). The same six words must
    // appear in every table: a spelling that differs in one of them would leave that character
    // without, say, a closing, while the salutation still worked.
    std::string_view pers;
    // The phrases for this character. Within a table the six lists are of equal length at present,
    // twelve salutations or eight postscripts for example, but nothing in the lookup needs that,
    // so one character can be given more lines than another.
    Texts list;
};

// The common lookup behind salute(), aside(), closing() and postscript(). The table arrives as a
// span, which carries its own length, so a table may gain rows without a change here. There is no
// fallback character: an unknown word gives an empty list, and the public functions pass that
// straight on to their callers.
Texts find(std::span<const ByPers> table, std::string_view pers) {
    // Goes through the rows in order and stops at the first match, so a character entered twice
    // would only ever use its upper row. With six rows a plain scan is enough and the tables need
    // no sorting.
    auto it = std::find_if(table.begin(), table.end(), [&](const ByPers& e) { return e.pers == pers; });
    // The end iterator marks a failed search and must not be followed, hence the test first. For
    // "pious" in SALUTE the search stops at the fifth row and returns SALUTE_PIOUS; for "Pious" it
    // runs off the end and returns the empty list.
    return it == table.end() ? Texts{} : it->list;
}

// Salutations.

constexpr std::string_view SALUTE_HONOURABLE[] = {
    "To {player}, greeting in all honesty.",
    "Honoured {player}, I write to you plainly, as I write to every neighbour.",
    "{player}, this letter says what it means, as every letter of mine does.",
    "To the {ptitle} of {pseat}, greeting, in plain words.",
    "{player}, I greet you as I would be greeted, honestly and without flattery.",
    "{player}, I write to you openly, as one who has nothing to hide.",
    "To {player}, from {me}, with nothing written between the lines.",
    "Worthy {player}, greeting from {house}.",
    "{player}, greeting from {seat}, where plain dealing is the custom.",
    "To {player}, greeting; what follows is meant exactly as it is written.",
    "To {player}, with the regard that one who keeps faith owes another.",
    "Good {player}, I give you greeting, and with it the truth as I see it.",
};

// This list uses marks that the other salutations do not: {pname}, and {pself} in the line about
// reading the letter in person, where the grammar calls for a word such as "himself". {me} also
// opens a sentence here, in "{me} writes. Attend.", so its value has to begin with a capital.
// Whoever fills the marks must know all of these, or the braces would show in the letter.
constexpr std::string_view SALUTE_AGGRESSIVE[] = {
    "{player}. Read this, and read it well.",
    "{player}, {me} has little time for letters, so hear me.",
    "To {player}. I waste no ink on compliments.",
    "{player}, I write between musters, with my captains waiting at the door.",
    "{player}: a word from a soldier, and a short one.",
    "{player}, greeting, and mark what follows.",
    "To {player} at {pseat}, from a soldier's hand.",
    "{pname}. You know who writes, and you know what I am.",
    "Listen, {pname}.",
    "{pname}, I am no clerk, so take this as it comes.",
    "To the ruler of {pseat}, who will read this {pself} and not leave it to a clerk.",
    "{me} writes. Attend.",
};

// {player} occurs in every line, sometimes at the very start and sometimes after "To", "Worthy" or
// "Most honoured". Its value must therefore read well in both places: it needs a capital, and it
// should not bring a greeting word or closing comma of its own.
constexpr std::string_view SALUTE_MERCHANT[] = {
    "{player}, greeting from my counting-house.",
    "To {player}, from a house that keeps honest books.",
    "{player}, I write between two ledgers, so forgive the ink on my fingers.",
    "Worthy {player}, greeting from one who weighs every word as carefully as every coin.",
    "{player}, greeting, written at the table where I weigh my silver.",
    "To {player}, greeting, by the hand that signs my bills of sale.",
    "{player}, I greet you as I close my books tonight, with care and in full.",
    "To {player}, greeting from one whose scales are true.",
    "{player}, greeting to you and to every counting-house at {pseat}.",
    "To {player}, from {me}, who has done business in half the ports of the realm.",
    "{player}, greeting; my clerks are at their sums, and I am at my letters.",
    "Most honoured {player}, greeting from the warehouse floor, where I write among the bales.",
};

// One line addresses the reader as "the {ptitle} of {pseat}" and leaves out {player}, so code that
// looks for the player's name in a finished salutation can't count on finding it. The value of
// {player} also comes right before a full stop in "Well met in ink, {player}.", and so must not
// end in one.
constexpr std::string_view SALUTE_CUNNING[] = {
    "{player}, a quiet word, for your eyes before any other's.",
    "Greetings, {player}, from one who has followed your fortunes with interest.",
    "To the most interesting {player}, greeting.",
    "Dear {player}, I do hope this letter reaches you and no one else.",
    "{player}, greeting from one who keeps a careful watch on the world.",
    "{player}, forgive a letter from one who knows rather more than it says.",
    "Well met in ink, {player}.",
    "To the {ptitle} of {pseat}, whose windows, I am told, face east.",
    "{player}, greeting, and my compliments on your discretion, so far.",
    "{player}, a letter, a seal, and nothing written that need not be.",
    "Gentle {player}, my little birds have flown to you often of late; this time I send a letter.",
    "{player}, greeting under a plain seal, for such seals are the least remarked.",
};

// Again one of the twelve lines has {ptitle} and {pseat} in place of {player}. Most of the lines
// mention prayer, God or the chapel, which ties them to this character; moved to another list they
// would give the letter a voice that its asides and closing do not share.
constexpr std::string_view SALUTE_PIOUS[] = {
    "To {player}, greeting, from a house of prayer.",
    "{player}, may heaven grant you wisdom in all you do.",
    "To {player}, greeting, and God's grace upon your house.",
    "{player}, I write to you after Matins, with the candles still lit in the chapel.",
    "{player}, greeting, with the psalter open beside me.",
    "To the {ptitle} of {pseat}, whose chapel I hope is never empty, greeting.",
    "{player}, God's greeting to you from a humble sinner.",
    "{player}, I write to you from my prayer-desk.",
    "In the name of the Father, greeting to you, {player}.",
    "{player}, greeting; God reads every letter before we do, and so I write with care.",
    "Good {player}, greeting, and God's mercy upon all who serve you.",
    "{player}, I greet you in charity, as the Gospel bids.",
};

// {seat} and {pseat} are easy to confuse. The line "greeting from {seat}" names the writer's own
// place, whereas {pseat} belongs to the reader, as in "the {ptitle} of {pseat}" elsewhere.
// Exchanging them would have the lord write from the player's home.
constexpr std::string_view SALUTE_DEFENSIVE[] = {
    "{player}, greeting, sent by a trusted rider.",
    "To {player}, greeting, from behind good strong walls.",
    "Careful greetings to you, {player}.",
    "{player}, I write this with the shutters fastened, as is my habit.",
    "To {player}, greeting; I trust the seal was unbroken when this came to you.",
    "{player}, greeting from {seat}, by a rider I have known for twenty years.",
    "Good {player}, I send greeting, having first looked twice over my shoulder.",
    "Worthy {player}, forgive my caution, but I greet you by letter and not in person.",
    "To {player}, greeting, by the safest road my riders know.",
    "{player}, I greet you from my tower, where I can see every road.",
    "{player}, greeting; this letter has passed three of my gates on its way to you.",
    "To {player}, greeting, with the shutters closed and the lamp turned low.",
};

// Joins each character to its salutations. The word and the array name are paired by hand, and a
// wrong pairing compiles without complaint, so a new row needs a look at both halves. A new
// character needs a row in ASIDE, CLOSING and POSTSCRIPT too, or those parts of its letters come
// back empty.
constexpr ByPers SALUTE[] = {
    {"honourable", SALUTE_HONOURABLE}, {"aggressive", SALUTE_AGGRESSIVE}, {"merchant", SALUTE_MERCHANT},
    {"cunning", SALUTE_CUNNING},       {"pious", SALUTE_PIOUS},           {"defensive", SALUTE_DEFENSIVE},
};

// Openings by band: dark, plain, cheerful.

constexpr std::string_view OPENING_DARK[] = {
    "I have had a bad night, my back aches and my patience is thin, so I come to the point.",
    "The rain has come through the roof of my hall again, and I write with a bucket at my elbow.",
    "My cook burned the bread this morning and I have eaten nothing worth the name, so forgive my temper.",
    "A cold wind has blown through {seat} for three days together, and I am sick to death of it.",
    "My hounds kept me awake half the night howling at the moon, and I write with a sore head.",
    "The steward has lost the keys to the cellar again, and I am out of sorts.",
    "My tooth aches like the very devil, and the barber is nowhere to be found.",
    "It has been a wretched week at {seat}, with mud to the knees and smoke in every room.",
    "My horse cast a shoe on the road and I walked two miles in the mud, so you find me short of patience.",
    "My servants have quarrelled all morning and left me no peace to write in.",
    "The chimney smokes, the ale is sour, and my temper is worse than both.",
    "I am vexed beyond words today, and the whole household knows it.",
    "A fever has kept me abed these three days, and I rise from it in a foul humour.",
    "My clerk has blotted half my accounts, and I am out of temper with the whole household.",
};

// The middle band, for a writer in no particular mood. Openings are shared by all characters, so a
// line here must suit the soldier as well as the monk and should not lean on the traits that the
// salutation and the aside bring in. The only mark used is {seat}.
constexpr std::string_view OPENING_PLAIN[] = {
    "I will not keep you long from your affairs.",
    "Let me set this down plainly.",
    "I write this at my own table, with the supper cleared away.",
    "My clerk is away, so you have this in my own hand.",
    "The man who carries this leaves within the hour, so I write quickly.",
    "Our halls lie far apart, so I send this by my own man.",
    "I write from {seat} now that the household is abed.",
    "Excuse the plainness of this letter; I was never one for ornament.",
    "I have little skill with a pen, so bear with me.",
    "I take up my pen before breakfast.",
    "I have set aside my accounts for an hour to write this.",
    "I write this myself, for it is not a thing for a clerk.",
    "The day is young, so I write before it fills up.",
    "Here is my letter, set down as clearly as I can manage.",
};

// The brightest band. These lines tell of the writer's own good day and do not thank or praise the
// reader, so they can stand before a body of any content, even an unfriendly one. Four of the
// fourteen need {seat} filled.
constexpr std::string_view OPENING_CHEERFUL[] = {
    "The sun is shining on {seat} today, and every window stands open.",
    "My garden is full of roses, and I have taken my pen out among them.",
    "I rose early, and I write while the house is still quiet.",
    "The swallows are back under the eaves at {seat}.",
    "My falcon took a heron at her first flight, so the day is well begun.",
    "I have had a good ride along the river, and I write with a clear head.",
    "It is a bright morning at {seat}, with not a cloud in the sky.",
    "The fire is lit and the dogs are asleep at my feet, so I have leisure to write.",
    "I rode out at dawn through the orchards, and came home with a mind to write to you.",
    "The bells of {seat} rang out at dawn, and I write while they still sound.",
    "My physician says I have never been in better health, and for once I believe him.",
    "A minstrel played for us last night, and I have risen well rested.",
    "The new mill wheel has turned for the first time, and the whole village came to watch.",
    "My cook has made the first cheese of the year, and a good one.",
};

// Ordered from the worst mood to the best, so that the position is the band: 0 dark, 1 plain, 2
// cheerful. opening() relies on there being exactly three; with fewer lists here its fixed limit
// would let it read past the end, and with more the extra ones would never be used.
constexpr Texts OPENING[] = {OPENING_DARK, OPENING_PLAIN, OPENING_CHEERFUL};

// Asides.

constexpr std::string_view ASIDE_HONOURABLE[] = {
    "I have always found that a plain word serves better than a clever one.",
    "My father taught me that a lord's word is worth more than his gold, and I have never found him wrong.",
    "I have never broken an oath, and I do not mean to begin now.",
    "Say what you mean and mean what you say; that is the whole of my statecraft.",
    "I would rather lose a fair fight than win a foul one.",
    "I keep the same face at court as in my own hall.",
    "My people know that I pay my debts on the day they fall due.",
    "I have been called simple for my honesty, but never twice by the same man.",
    "I keep no secret ledger and no second face.",
    "I judge a lord by whether the deeds match the letters.",
    "Fair dealing has kept my house standing longer than any wall.",
    "I do not flatter, and I give no thanks to those who flatter me.",
    "When I strike a bargain, I keep to it.",
    "I sleep soundly, for I owe no man an apology.",
};

// An aside is a remark that stands by itself: a complete sentence that refers to nothing before or
// after it. That lets it be placed next to whatever the body says. These lines hold no marks at
// all, and their short form matches the salutations and closings of the same character.
constexpr std::string_view ASIDE_AGGRESSIVE[] = {
    "I have little use for fine manners.",
    "I eat what my soldiers eat, and sleep where they sleep.",
    "I have taken castles that men swore could never fall.",
    "My blade is sharper than my pen.",
    "I have worn out three swords and two horses this year.",
    "I count my friends by the spears they bring.",
    "My sergeants drill the men at dawn, and so do I.",
    "My hall has more spears in it than chairs.",
    "I trust a sharp blade more than a fine speech.",
    "I have never lost a war I chose.",
    "I have never yet turned back from a march.",
    "Talk is for clerks; I prefer to act.",
    "I rise before my sergeants, and they know it.",
    "I sleep in my mail more nights than not.",
};

// Only the line about the clerks holds a mark, {seat}. Since the other lines would pass unharmed
// through code that forgets to fill asides, such a slip would show in just one of fourteen and is
// easy to miss when testing by hand.
constexpr std::string_view ASIDE_MERCHANT[] = {
    "I could never resist a good bargain, nor a bad one if the wine was good.",
    "My ledgers are the finest reading in the land, and I read them every night.",
    "Buy cheap, sell dear and never lend to a man who laughs too loudly: that is my whole creed.",
    "There is no quarrel in the world that a fair price cannot mend.",
    "My clerks at {seat} work by candlelight, and the candles are charged to the business.",
    "I have a bolt of Flemish cloth that would make a bishop envious, should you ever want one.",
    "A penny saved is a penny that can be lent out at interest, as my old master used to say.",
    "I weigh my friends as I weigh my wool: fairly, and often.",
    "I know the price of pepper in three ports, and the price of silence in four.",
    "I have never met a man I could not sell something to, and I do not mean to begin now.",
    "My counting-house never sleeps, and some nights neither do I.",
    "Prices rise and fall, and a wise merchant is ready for both.",
    "I keep a cask of good Gascon wine for my friends, and another, less good, for my customers.",
    "Every coin has two sides, and I like to see both before I spend it.",
};

// Some of these speak to the reader directly, as in "some of them in yours", and hint at knowledge
// of the player's court. They are fixed texts and rest on nothing the game has found out, so they
// must stay vague: a definite claim here could be untrue in a given game.
constexpr std::string_view ASIDE_CUNNING[] = {
    "I make it my business to know things, and you would be surprised at what I know.",
    "A favour done is a favour remembered, and I forget nothing.",
    "I have friends in many halls, some of them in yours.",
    "I find it wise never to say all that I know.",
    "Walls have ears, and some of them are mine.",
    "There is so much one hears, if one only keeps quiet.",
    "I collect secrets as other lords collect hounds, and I feed mine better.",
    "I read every letter twice: once for what it says, and once for what it leaves out.",
    "Trust is a fine thing, but a watchful eye is finer.",
    "Every servant has a price, and every price finds its servant.",
    "I am always glad to be owed, and seldom in a hurry to be paid.",
    "My little birds fly far and come home full of songs.",
    "I have learned more at my neighbours' tables than from any book.",
    "A smile costs nothing, and it hides much.",
};

// Two lines carry {seat}, the bells and the new chapel. The others speak of an abbey, a hermit and
// a patron saint as settled facts about the writer. Any lord of this character can draw any line,
// so none of them should depend on a particular lord or place.
constexpr std::string_view ASIDE_PIOUS[] = {
    "I keep a tithe-barn for the poor, and the monks keep its key.",
    "The bells of {seat} call me to prayer seven times a day, and I go gladly.",
    "I am only a poor sinner, but I try to keep the saints' days as I ought.",
    "The good monks of my abbey pray for all my neighbours by name, and yours is among them.",
    "Humility is the hardest of the virtues, and I am very proud of mine.",
    "I rise for Matins every night, though my knees complain of it.",
    "I have built a new chapel at {seat}, and the monks keep the hours there.",
    "Charity at the gate is the surest road to heaven's gate.",
    "I fast on Fridays and feast on saints' days, and so the year goes round.",
    "Saint Cuthbert is my patron, and he has never failed me yet.",
    "I light a candle for every soul that passes my gate.",
    "My chaplain says I pray too long; I tell him heaven is never in a hurry.",
    "I keep a hermit in the wood behind my hall, and he prays for us all.",
    "Every bell I hear reminds me how short our days are, and how much good is still to be done.",
};

// The remarks describe habits and buildings as talk only. Nothing in the lookup ties a line about
// a deepened moat or a walled-up postern to the real state of the writer's castle, so a reader of
// the code should not take them as a report of game data.
constexpr std::string_view ASIDE_DEFENSIVE[] = {
    "I have had the walls surveyed this month, and I may do it again.",
    "I never open my gate after sunset, whoever knocks.",
    "My watchmen change every three hours, so that none of them nods at his post.",
    "The moat at {seat} has been dredged and deepened, which lets me sleep a little better.",
    "I taste nothing at table until my steward has tasted it first.",
    "One cannot be too careful, I always say, and I find I am always right.",
    "I keep three locks on my treasury door and the keys in three different places.",
    "Visitors make me uneasy, however fair their faces.",
    "I had the postern gate walled up last winter, and I do not miss it.",
    "I count the arrows in my armoury every Sunday after Mass.",
    "I have had every key in my hall copied and hidden.",
    "I sleep with a candle lit and a sword by the bed, and I commend the habit to you.",
    "Every road into my lands is watched, for my peace of mind.",
    "I have a horn hung at every gate, and every watchman knows how to blow it.",
};

// The same six words as in SALUTE, here with fourteen lines each. aside() searches this table, so
// the character word that fetched the salutation can be used again unchanged and the letter keeps
// one voice throughout.
constexpr ByPers ASIDE[] = {
    {"honourable", ASIDE_HONOURABLE}, {"aggressive", ASIDE_AGGRESSIVE}, {"merchant", ASIDE_MERCHANT},
    {"cunning", ASIDE_CUNNING},       {"pious", ASIDE_PIOUS},           {"defensive", ASIDE_DEFENSIVE},
};

// Closings: a farewell, then the signature.

constexpr std::string_view CLOSING_HONOURABLE[] = {
    "Courteously, {me}.",
    "Respectfully, {me}.",
    "Written at my own table, {me}.",
    "Fare you well, and deal fairly, as I shall. {me}.",
    "Given under the seal of {house}, by {me}.",
    "For the honour of {house}, {me}.",
    "I will stand by every line of this. {me}.",
    "Farewell, {me}.",
    "God be with you, {me}.",
    "My hand on it, {me}.",
    "With my respects, {me}.",
    "Set down truly, {me}.",
};

// A closing carries the signature inside it: every entry ends in "{me}.", so the caller must not
// add the name again. The mark before {me} follows the sense. A phrase that leads into the name
// takes a comma, as in "From my camp, {me}."; one that is complete takes a full stop, as in
// "Enough. {me}."
constexpr std::string_view CLOSING_AGGRESSIVE[] = {
    "Enough. {me}.",
    "That is all. {me}.",
    "From my camp, {me}.",
    "Written with a sword at my side, {me}.",
    "No more ink. {me}.",
    "From my tent, {me}.",
    "Sealed in haste, {me}.",
    "Written in the saddle, {me}.",
    "From the practice-yard, {me}.",
    "By torchlight, {me}.",
    "I have said what I had to say. {me}.",
    "Until we meet, {me}.",
};

// Every line here leads into the name with a comma. Because the full stop after {me} is part of
// the text, the value put there must not end with one, or the letter would close with two.
constexpr std::string_view CLOSING_MERCHANT[] = {
    "Signed and sealed, {me}.",
    "Entered in my letter-book this day, {me}.",
    "With my merchant's mark, {me}.",
    "Given at my warehouse, {me}.",
    "Every figure checked twice, {me}.",
    "Reckoned and signed, {me}.",
    "With my seal, which every banker knows, {me}.",
    "Until our accounts are next opened, {me}.",
    "Weighed, measured and signed, {me}.",
    "Written in haste, for the tide will not wait, {me}.",
    "From a careful trader, {me}.",
    "Sent with the next carrier, {me}.",
};

// The list is set in two columns, so it reads across: twelve entries in six rows. Three of them
// are commands complete in themselves and end in a full stop before the name, as "Keep this to
// yourself. {me}." does; a new entry of that kind should do the same.
constexpr std::string_view CLOSING_CUNNING[] = {
    "Until we speak again, quietly, {me}.",  "Burn this letter when you have read it. {me}.",
    "Written by a discreet hand, {me}.",     "Written by my own hand, and no clerk's, {me}.",
    "Do mind who reads your letters. {me}.", "With a long memory, {me}.",
    "Ever attentive to your affairs, {me}.", "Keep this to yourself. {me}.",
    "Every line of this was weighed, {me}.", "Until the next whisper, {me}.",
    "With one eye on the door, {me}.",       "In confidence, {me}.",
};

// Only "Remember me in your prayers." stands as a separate sentence before the signature; the
// others run on to the name. {me} is the one mark used, so these closings can be filled knowing
// nothing but the writer.
constexpr std::string_view CLOSING_PIOUS[] = {
    "God keep you, {me}.",
    "In Christ, {me}.",
    "May the saints watch over you, {me}.",
    "Remember me in your prayers. {me}.",
    "Go with God, {me}.",
    "A servant of God, {me}.",
    "With a blessing, {me}.",
    "Under God's eye, {me}.",
    "In the sight of all the saints, {me}.",
    "May God guide us both, {me}.",
    "In all humility, {me}.",
    "From the cloister, {me}.",
};

// One line needs {house} besides {me}: "For {house}, ever watchful, {me}." Code that fills
// closings must therefore replace both marks, although most lines in this list would look right
// with the name alone.
constexpr std::string_view CLOSING_DEFENSIVE[] = {
    "Warily, {me}.",
    "Keep your own counsel, as I keep mine. {me}.",
    "Sent under guard, {me}.",
    "Farewell, and trust few. {me}.",
    "In haste, and in secret, {me}.",
    "With care, {me}.",
    "Farewell, and look to your walls. {me}.",
    "Sent as the roads allow, {me}.",
    "For {house}, ever watchful, {me}.",
    "Written by candlelight behind locked doors, {me}.",
    "Mind the dark, {me}.",
    "From the gatehouse, where I write by the watch-fire, {me}.",
};

// Used by closing(). An empty result matters more here than in the other tables, since the
// signature exists only inside these texts: a character missing from this table would send letters
// that nobody has signed.
constexpr ByPers CLOSING[] = {
    {"honourable", CLOSING_HONOURABLE}, {"aggressive", CLOSING_AGGRESSIVE}, {"merchant", CLOSING_MERCHANT},
    {"cunning", CLOSING_CUNNING},       {"pious", CLOSING_PIOUS},           {"defensive", CLOSING_DEFENSIVE},
};

// Postscripts.

constexpr std::string_view POSTSCRIPT_HONOURABLE[] = {
    "P.S. My old hound has learned to open the kitchen door, and I have not the heart to punish him.",
    "P.S. The old yew at {seat} has stood another winter. My grandfather planted it.",
    "P.S. My youngest has taken to wearing my helm about the hall. It comes down to his knees.",
    "P.S. I lost a game of chess to my steward last night, fairly, and I have told everyone.",
    "P.S. The swallows have nested above my door again. I count it good luck.",
    "P.S. My horse threw me into the river last week. He is sorry, and so am I.",
    "P.S. My cook swears his pies are the best in the land. No one at my table dares say otherwise.",
    "P.S. Forgive the smudge on the seal; the cat walked across it.",
};

// A postscript brings its own "P.S. " at the front, so the caller appends the text as it is and
// must not write the letters again. It may hold several short sentences, as "Rain all week. The
// men are sulking." does, and still counts as a single entry.
constexpr std::string_view POSTSCRIPT_AGGRESSIVE[] = {
    "P.S. My war-horse bit the farrier again. Good horse.",
    "P.S. The dogs ate my supper. I let them.",
    "P.S. My sergeant lost a wager to a goat. Do not ask.",
    "P.S. Rain all week. The men are sulking.",
    "P.S. I broke a lance at practice this morning. And a man's pride.",
    "P.S. My cook fears me. The food is better for it.",
    "P.S. The new hound is a coward. I am training it.",
    "P.S. My squire is learning his letters. This is not his hand.",
};

// The line about the geese holds {seat}, so postscripts have to go through the same filling of
// marks as the rest of the letter, even though they come last and nearly all of them are plain
// text.
constexpr std::string_view POSTSCRIPT_MERCHANT[] = {
    "P.S. My parrot from Genoa has learned to haggle, or at least to squawk at every price he hears.",
    "P.S. My belt wants a new hole, and the saddler charges me double for making it.",
    "P.S. My cat caught eleven rats in the warehouse this week. I am thinking of paying her wages.",
    "P.S. The geese at {seat} have learned to chase my clerks. I have not told them to stop.",
    "P.S. I bought a goat at market for a song, and she has since eaten my best hat.",
    "P.S. My daughter counts faster than my clerk already. She will ruin me with her bargaining.",
    "P.S. A pedlar sold me a cure for baldness. So far it has cured me only of the money.",
    "P.S. My mule will not cross any bridge that charges a toll. A merchant's beast indeed.",
};

// These lines hold no marks. The remark that the player keeps a fine cellar is a pleasantry, not
// something looked up, and so it has to be harmless whatever the player really owns.
constexpr std::string_view POSTSCRIPT_CUNNING[] = {
    "P.S. My cat sits at the window all day watching the road. We understand each other.",
    "P.S. I have a new falcon who will not come back to the glove. We are still discussing it.",
    "P.S. Do tell your cook that his sauces are much admired. I know, because I asked.",
    "P.S. My fool told a jest at supper that only I understood. I have kept him on.",
    "P.S. My steward has taken up the lute. We are all very patient.",
    "P.S. A little bird tells me you keep a fine cellar. I should like to taste it one day.",
    "P.S. My chess set is missing a bishop. I suspect no one, and everyone.",
    "P.S. I taught my hound to bark at liars. The hall has been very loud ever since.",
};

// One line uses {pseat}, the reader's place, where the merchant's and the honourable lord's
// postscripts use {seat}. The caller thus needs the details of both the writer and the reader at
// hand, right down to the last line of the letter.
constexpr std::string_view POSTSCRIPT_PIOUS[] = {
    "P.S. The abbey bees swarmed into the bell-tower, and the bell-ringer has not forgiven them.",
    "P.S. My chaplain fell asleep during his own sermon on Sunday. We let him rest.",
    "P.S. A robin has made her nest in the chapel font, so we christen elsewhere until the chicks fly.",
    "P.S. I pray each night for fair weather at {pseat}. I hope heaven hears me.",
    "P.S. The sisters of the priory sent me a cheese so strong that it cleared the hall. God bless them.",
    "P.S. My little one asked whether the saints have horses. I said they walk, for humility.",
    "P.S. Our bell-ringer has taken to ringing a tune of his own. The village is divided.",
    "P.S. I gave my best cloak to a beggar, and my steward has not forgiven me.",
};

// Plain text throughout, eight entries like the other five lists. With so few, a lord who writes
// often will soon repeat himself; the lists keep no record of what was used, so avoiding repeats
// is left to the caller.
constexpr std::string_view POSTSCRIPT_DEFENSIVE[] = {
    "P.S. A goose got into the gatehouse last week and roused the whole garrison. We now watch the geese.",
    "P.S. My hound growls at every stranger, which is why I love him.",
    "P.S. I had the well covered after a cat fell in. The cat is well; I am still shaken.",
    "P.S. The new watchman sneezes so loudly that the whole wall hears him. Most reassuring.",
    "P.S. I have a new lock on my bedchamber door. I have also lost the key.",
    "P.S. My cook has orders to count the spoons every night. He says I worry too much.",
    "P.S. A crow has sat on my gate these three days. I do not like the look of it.",
    "P.S. I keep a lantern in every window all winter. It is costly, but I sleep.",
};

// Used by postscript(). The rows break differently from those of the other tables because the
// names are longer, but they hold the same six words in the same order, which makes a missing
// character easy to spot by comparing the tables.
constexpr ByPers POSTSCRIPT[] = {
    {"honourable", POSTSCRIPT_HONOURABLE}, {"aggressive", POSTSCRIPT_AGGRESSIVE},
    {"merchant", POSTSCRIPT_MERCHANT},     {"cunning", POSTSCRIPT_CUNNING},
    {"pious", POSTSCRIPT_PIOUS},           {"defensive", POSTSCRIPT_DEFENSIVE},
};

} // namespace

// Gives every salutation for a character, and the choice among them falls to the caller, so
// nothing random happens here and equal input gives an equal result. An unknown character gives an
// empty list, which must be tested for before an entry is taken.
Texts salute(std::string_view pers) {
    // The table becomes a span of its six rows on the way into find(). salute("merchant") matches
    // the third row and returns twelve lines.
    return find(SALUTE, pers);
}
// Takes the same character word as salute(). The two calls are independent, with no state between
// them, so the parts of a letter can be fetched in any order, or fetched again, with the same
// outcome.
Texts aside(std::string_view pers) {
    // ASIDE is the only thing that sets this call apart from its three fellows; passing the wrong
    // table would compile, since all four have the same row type, and would put salutations or
    // signatures into the middle of a letter.
    return find(ASIDE, pers);
}
// Returns lines that already include the signature mark, ready to end a letter once {me} and, in
// some of them, {house} have been replaced.
Texts closing(std::string_view pers) {
    // An empty list from find() goes back to the caller as it is; no neutral farewell is put in
    // its place.
    return find(CLOSING, pers);
}
// Returns the eight postscripts of a character. Whether a letter gets one at all is not decided
// here, so a caller that wants none simply does not ask.
Texts postscript(std::string_view pers) {
    // Since the texts are literals that last for the whole run, an entry taken from the result
    // stays readable after the list itself has been dropped.
    return find(POSTSCRIPT, pers);
}

// The one part of the frame that follows mood and not character: it takes a band from 0 to 2,
// which the caller has to work out beforehand. A raw mood score must not be passed in, because 40,
// for instance, is out of range and yields no opening.
Texts opening(int band) {
    // The lower limit is needed as much as the upper one, since band is signed and a negative
    // index would read before the array. A value out of range is not pulled to the nearest band: 3
    // gives an empty list and not the cheerful lines.
    return band >= 0 && band < 3 ? OPENING[band] : Texts{};
}

} // namespace zz::letter_tables
