// The phrases that frame a lord's letter: salutations, openings, asides, closings and postscripts.
#include <algorithm>

#include "sim/letter_tables.h"

namespace zz::letter_tables {

namespace {

struct ByPers {
    std::string_view pers;
    Texts list;
};

Texts find(std::span<const ByPers> table, std::string_view pers) {
    auto it = std::find_if(table.begin(), table.end(), [&](const ByPers& e) { return e.pers == pers; });
    return it == table.end() ? Texts{} : it->list;
}

// Salutations.

constexpr std::string_view SALUTE_HONOURABLE[] = {
    "To {player}, greeting in all honesty.",
    "Honoured {player}, I write to you plainly, as one honest neighbour to another.",
    "Good {player}, peace and fair dealing to you and all your house.",
    "To the worthy {ptitle} of {pseat}, greeting from a friend who means every word.",
    "{player}, I greet you as I would be greeted, honestly and without flattery.",
    "My good neighbour {player}, I trust this finds you well.",
    "To {player}, from {me}, who holds an honest word dearer than gold.",
    "Worthy {player}, good will to you from {house}.",
    "{player}, greeting from {seat}, where your name is spoken with respect.",
    "Honest greeting to you, {player}, and may your word always be as good as your seal.",
    "To {player}, with the respect that one who keeps faith owes another.",
    "Fair {player}, I take up my pen gladly, for I have nothing to hide from you.",
};

constexpr std::string_view SALUTE_AGGRESSIVE[] = {
    "{player}. Read this and mark it well.",
    "{player}, {me} has little time for letters, so hear me.",
    "To {player}. I waste no ink on compliments.",
    "{player}, I write between musters, so be as quick in the reading as I am in the writing.",
    "{player}: a word from a soldier, and you will get no other.",
    "{player}, greeting, and a short one.",
    "To {player} at {pseat}, from a soldier's hand.",
    "{pname}. You know who writes, and you know what I am.",
    "Hear me, {pname}.",
    "{pname}, I will be short with you.",
    "To whoever sits at {pseat} and calls {pself} its lord.",
    "{me} writes. Attend.",
};

constexpr std::string_view SALUTE_MERCHANT[] = {
    "My dear, dear {player}, a thousand good wishes, and not one of them charged to your account!",
    "Greetings, {player}, my most valued friend and neighbour!",
    "Most excellent {player}, good day, good trade and good fortune to you!",
    "To {player}, warm regards, and a cask of my best, could I but fold it into this letter.",
    "Ah, {player}! Good day to you, and a better one to your purse.",
    "Dearest {player}, I write with a full heart and, thank heaven, a steady hand.",
    "Worthy {player}, greetings from a friend whose ledger keeps your name in the best column.",
    "My friend {player}, how do you fare? Well, I hope, and buying!",
    "{player}, greetings to you and to every counting-house at {pseat}!",
    "To the generous {player}, from {me}, your friend in fair weather and at fair prices.",
    "Good {player}, a hearty greeting, given freely, which is more than I say of most things.",
    "Most honoured {player}, may your scales be true and your coffers heavy.",
};

constexpr std::string_view SALUTE_CUNNING[] = {
    "My dear {player}, how pleasant to have a reason to write to you.",
    "{player}, a quiet word, just between ourselves.",
    "Greetings, {player}. I hear a great deal, and so much of it concerns you.",
    "To the most interesting {player}, greeting.",
    "Dear {player}, I do hope this letter reaches you and no one else.",
    "{player}, a friend who watches over your fortunes sends greeting.",
    "Most charming {player}, forgive a letter from one who knows rather more than it says.",
    "Well met in ink, {player}.",
    "To the {ptitle} of {pseat}, whose windows, I am told, face east.",
    "{player}, greeting, and my compliments on your discretion, so far.",
    "Dearest {player}, a letter, a seal, and a secret or two between friends.",
    "Gentle {player}, I trust you are well; my little birds tell me you are.",
};

constexpr std::string_view SALUTE_PIOUS[] = {
    "Grace and peace to you, {player}, in the name of all the saints.",
    "Beloved {player}, the grace of heaven upon you and your house.",
    "To {player}, greeting, and may the good saints keep you.",
    "{player}, I greet you after Matins, with a prayer for you still warm upon my lips.",
    "Peace be with you, {player}, and with all who serve you.",
    "To the {ptitle} of {pseat}, whose chapel I pray is never empty, blessings.",
    "Dear {player}, God's greeting to you from a humble sinner.",
    "{player}, may the bells of every church you pass ring for your good.",
    "In the name of the Father, greeting to you, {player}.",
    "Blessed {player}, I hold you in my prayers morning and evening.",
    "Good {player}, the peace of heaven to you, and charity to all at your gate.",
    "{player}, dear friend in the faith, grace be with you.",
};

constexpr std::string_view SALUTE_DEFENSIVE[] = {
    "{player}, greeting, sent by a trusted rider.",
    "To {player}, greeting, from behind good strong walls.",
    "Careful greetings to you, {player}.",
    "{player}, I write this with the gate barred and the watch doubled, as is my habit.",
    "Dear {player}, I hope this finds you well and your gates well kept.",
    "To {player}, greeting; I trust the seal was unbroken when this came to you.",
    "{player}, greetings from {seat}, where all is quiet, for now.",
    "Good {player}, I send greeting, having first looked twice over my shoulder.",
    "{player}, peace to you, and may no harm come near your walls.",
    "Worthy {player}, forgive my caution, but I greet you by letter and not in person.",
    "To {player}, with greeting, and with my hope that the roads between us are kept safe.",
    "{player}, I greet you, and I pray you greet me in the same spirit.",
};

constexpr ByPers SALUTE[] = {
    {"honourable", SALUTE_HONOURABLE}, {"aggressive", SALUTE_AGGRESSIVE}, {"merchant", SALUTE_MERCHANT},
    {"cunning", SALUTE_CUNNING},       {"pious", SALUTE_PIOUS},           {"defensive", SALUTE_DEFENSIVE},
};

// Openings by band: dark, plain, cheerful.

constexpr std::string_view OPENING_DARK[] = {
    "I have slept badly, my back aches and my patience is thin, so I come to the point.",
    "The rain has come through the roof of my hall again, and I am in no mood for pleasantries.",
    "My cook burned the bread this morning and I have eaten nothing worth the name, so forgive my temper.",
    "A cold wind has blown through {seat} for three days together, and I am sick to death of it.",
    "My hounds kept me awake half the night howling at nothing, and I write with a sore head.",
    "The steward has lost the keys to the cellar again, and I am out of sorts.",
    "My tooth aches like the very devil, so I shall not waste words.",
    "It has been a wretched week at {seat}, and this letter will not mend it.",
    "My horse cast a shoe on the road and I walked two miles in the mud, so you find me short of patience.",
    "My servants have quarrelled all morning and left me no peace to write in.",
    "The chimney smokes, the ale is sour, and my temper is worse than both.",
    "I am vexed beyond words today, so I will use as few of them as I can.",
    "A fever has kept me abed these three days, and I rise from it in a foul humour.",
    "My clerk has spilled ink across half my accounts, and I have little patience left for anything.",
};

constexpr std::string_view OPENING_PLAIN[] = {
    "I write to you on a matter that will not wait.",
    "I will not keep you long from your affairs.",
    "There is a thing I would put before you.",
    "Let me come straight to the business of this letter.",
    "I have had a matter on my mind these few days, and it concerns you.",
    "My clerk has the pen and I have the matter, so let us begin.",
    "I have considered this carefully before writing.",
    "Word travels slowly between our halls, so I send this by my own rider.",
    "I have been giving thought to our affairs at {seat} of late.",
    "Forgive the plainness of this letter, for the matter is plain enough.",
    "Here is my business, set down as clearly as I can manage.",
    "I take up my pen with one purpose only.",
    "The day is young and I have much to do, so to the matter.",
    "I have weighed this long, and now I set it before you.",
};

constexpr std::string_view OPENING_CHEERFUL[] = {
    "The sun is shining on {seat} today, and I write to you in good health.",
    "My garden is full of roses, and I have taken my pen out among them.",
    "I have slept well and risen early, and I write while the house is still quiet.",
    "The swallows are back at {seat}, and the days are growing longer.",
    "My falcon took a heron at her first flight this morning, so the day is well begun.",
    "The new ale is the best we have brewed in years, and I write with a cup of it beside me.",
    "I have had a good ride this morning, and I write with a clear head.",
    "It is a fair morning at {seat}, with not a cloud in the sky.",
    "My hall is warm and my household in good order, so I have leisure to write.",
    "I walked the walls at dawn, and the country looked fair from them.",
    "I rode out at dawn through the orchards, and came home with a mind to write to you.",
    "The bells of {seat} rang out this morning, and I write while they still sound.",
    "My physician says I have never been in better health, and for once I believe him.",
    "A minstrel played in my hall last night, and I have risen well rested.",
};

constexpr Texts OPENING[] = {OPENING_DARK, OPENING_PLAIN, OPENING_CHEERFUL};

// Asides.

constexpr std::string_view ASIDE_HONOURABLE[] = {
    "I have always found that a plain word serves better than a clever one.",
    "My father taught me that a lord's word is worth more than his seal, and I have never found him wrong.",
    "I have never broken an oath, and I do not mean to begin with you.",
    "Say what you mean and mean what you say; that is the whole of my statecraft.",
    "I would rather lose a fair fight than win a foul one.",
    "I hold that mercy shown to a beaten man is never wasted.",
    "My people know that I pay my debts on the day they fall due.",
    "I have been called simple for my honesty, but never twice by the same man.",
    "There is no lock on my door that a true friend cannot open.",
    "I judge every neighbour by whether the deeds match the letters.",
    "Fair dealing has kept my house standing longer than any wall.",
    "I do not flatter, and I give no thanks to those who flatter me.",
    "When I give my hand on a bargain, I leave it there.",
    "I sleep soundly, for I owe no man an apology.",
};

constexpr std::string_view ASIDE_AGGRESSIVE[] = {
    "I have no patience for long letters.",
    "My soldiers grow restless when there is no work for them.",
    "I have taken castles that men swore could never fall.",
    "My blade is sharper than my pen.",
    "Peace bores me.",
    "I count my friends by the spears they bring.",
    "My sergeants drill the men at dawn, and so do I.",
    "I keep a map on my wall, and I do not look at it idly.",
    "The creak of a siege engine is the only music I care for.",
    "I have never lost a war I chose.",
    "I have never yet turned back from a march.",
    "Talk is for clerks; I prefer to act.",
    "My men would follow me into the sea, and they may yet have to.",
    "I sleep in my mail more nights than not.",
};

constexpr std::string_view ASIDE_MERCHANT[] = {
    "I could never resist a good bargain, nor a bad one if the wine was good!",
    "My ledgers are the finest reading in the land, and I read them every night.",
    "Buy cheap, sell dear and never lend to a man who laughs too loudly: that is my whole creed!",
    "There is no quarrel in the world that a fair price cannot mend.",
    "My clerks at {seat} are busy with honest trade, praise be!",
    "I have a bolt of Flemish cloth that would make a bishop envious, should you ever want one.",
    "A penny saved is a penny that can be lent out at interest, as my old master used to say.",
    "I weigh my friends as I weigh my wool: fairly, and often!",
    "Nothing cheers me like the sound of a full purse set down upon my table.",
    "I have never met a man I could not sell something to, and I do not mean to begin now.",
    "My counting-house never sleeps, and some nights neither do I.",
    "Prices rise and fall, my friend, and a wise man is ready for both!",
    "I keep a cask of good Gascon wine for my friends, and another, less good, for my customers.",
    "Every coin has two sides, and I like to see both before I spend it.",
};

constexpr std::string_view ASIDE_CUNNING[] = {
    "I make it my business to know things, and you would be surprised at what I know.",
    "A favour done is a favour remembered, and I forget nothing.",
    "I have friends in many halls, some of them in yours.",
    "I find it wise never to say all that I know.",
    "Walls have ears, my friend, and some of them are mine.",
    "There is so much one hears, if one only keeps quiet.",
    "I collect secrets as other lords collect hounds, and I feed mine better.",
    "I do so enjoy a letter that says one thing and means another.",
    "Trust is a fine thing, but a watchful eye is finer.",
    "Every servant has a price, and every price finds its servant.",
    "I am always glad to be owed, and seldom in a hurry to be paid.",
    "My little birds fly far and come home full of songs.",
    "I have learned more at my neighbours' tables than from any book.",
    "A smile costs nothing, and it hides much.",
};

constexpr std::string_view ASIDE_PIOUS[] = {
    "I have given a tenth of all I have to the poor this year, and I am the richer for it.",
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

constexpr std::string_view ASIDE_DEFENSIVE[] = {
    "I have had the walls looked over twice this month, and I may do it again.",
    "I never open my gate after dark, whoever knocks.",
    "My watchmen change every three hours, so that none of them nods at his post.",
    "The moat at {seat} has been dredged and deepened, which lets me sleep a little better.",
    "I taste nothing at table until my steward has tasted it first.",
    "One cannot be too careful, I always say, and I find I am always right.",
    "I keep three locks on my treasury door and the keys in three different places.",
    "Visitors make me uneasy, however fair their faces.",
    "I had the postern gate walled up last winter, and I do not miss it.",
    "I count the arrows in my armoury every Sunday after Mass.",
    "A good wall is the best friend a lord can have.",
    "I sleep with a candle lit and a sword by the bed, and I commend the habit to you.",
    "Every road into my lands is watched, for my peace of mind.",
    "I have a horn hung at every gate, and every watchman knows how to blow it.",
};

constexpr ByPers ASIDE[] = {
    {"honourable", ASIDE_HONOURABLE}, {"aggressive", ASIDE_AGGRESSIVE}, {"merchant", ASIDE_MERCHANT},
    {"cunning", ASIDE_CUNNING},       {"pious", ASIDE_PIOUS},           {"defensive", ASIDE_DEFENSIVE},
};

// Closings: a farewell, then the signature.

constexpr std::string_view CLOSING_HONOURABLE[] = {
    "I remain, in good faith, your friend, {me}.",
    "With honest regard, {me}.",
    "Written in plain truth and sealed with my own hand, {me}.",
    "Fare you well, and deal fairly, as I shall. {me}.",
    "Given under the seal of {house}, by {me}.",
    "For the honour of {house}, and in all good faith, {me}.",
    "Farewell, and may we always deal honestly with one another, {me}.",
    "Your servant in every just cause, {me}.",
    "God keep you, and keep us both true to our word. {me}.",
    "My hand on it, {me}.",
    "With respect, and with a word that will be kept, {me}.",
    "I commend myself to you as an honest neighbour, {me}.",
};

constexpr std::string_view CLOSING_AGGRESSIVE[] = {
    "Enough. {me}.",
    "Think on it. {me}.",
    "Do not make me write again. {me}.",
    "That is all. {me}.",
    "Answer quickly, {me}.",
    "My patience is short, and so is this letter. {me}.",
    "From my camp, {me}.",
    "Written with a sword at my side, {me}.",
    "Until we meet, for good or ill, {me}.",
    "Farewell, while it is still a fair one. {me}.",
    "No more ink. {me}.",
    "Mark my words. {me}.",
};

constexpr std::string_view CLOSING_MERCHANT[] = {
    "Yours in friendship and in fair trade, {me}.",
    "With a thousand blessings and a very reasonable discount, {me}.",
    "Ever your friend, and ever at your service at the best of prices, {me}.",
    "Farewell, my friend, and may your coffers overflow! {me}.",
    "Yours most warmly, and most reasonably, {me}.",
    "Written at my counting-table, with affection, {me}.",
    "Good health and good profit to you! {me}.",
    "Your devoted friend and partner in trade, {me}.",
    "Until our next bargain, {me}.",
    "With the warmest of wishes, free of any charge, {me}.",
    "Fare you well, and buy well! {me}.",
    "Your friend in every market, {me}.",
};

constexpr std::string_view CLOSING_CUNNING[] = {
    "Your friend, whatever they may tell you, {me}.",
    "Burn this letter when you have read it. {me}.",
    "Until we speak again, quietly, {me}.",
    "Yours, more than you know, {me}.",
    "With a knowing smile, {me}.",
    "I remain your watchful friend, {me}.",
    "Do keep this between ourselves. {me}.",
    "Your most discreet servant, {me}.",
    "Ever attentive to your affairs, {me}.",
    "With affection, and a long memory, {me}.",
    "Farewell, and do mind who reads your letters. {me}.",
    "Yours in confidence, {me}.",
};

constexpr std::string_view CLOSING_PIOUS[] = {
    "God keep you, {me}.",
    "Yours in Christ, {me}.",
    "May the saints watch over you, {me}.",
    "In peace and in prayer, {me}.",
    "Pray for me, as I pray for you. {me}.",
    "With the blessing of heaven, {me}.",
    "Your humble servant before God, {me}.",
    "Go with God, {me}.",
    "Written after Vespers, with a blessing, {me}.",
    "May grace attend you always, {me}.",
    "In the love of all the saints, {me}.",
    "Peace be upon your house, {me}.",
};

constexpr std::string_view CLOSING_DEFENSIVE[] = {
    "Yours, with caution, {me}.",
    "Keep your gates barred, my friend, as I keep mine. {me}.",
    "Sealed twice, for safety, {me}.",
    "Sent by the safest road I know, {me}.",
    "From behind my walls, {me}.",
    "With care, and with my seal, which you will know, {me}.",
    "Farewell, and watch the roads. {me}.",
    "Yours, if the roads allow, {me}.",
    "For {house}, ever watchful, {me}.",
    "Keep well, and keep your gates barred. {me}.",
    "Written by candlelight behind locked doors, {me}.",
    "Mind the dark, {me}.",
};

constexpr ByPers CLOSING[] = {
    {"honourable", CLOSING_HONOURABLE}, {"aggressive", CLOSING_AGGRESSIVE}, {"merchant", CLOSING_MERCHANT},
    {"cunning", CLOSING_CUNNING},       {"pious", CLOSING_PIOUS},           {"defensive", CLOSING_DEFENSIVE},
};

// Postscripts.

constexpr std::string_view POSTSCRIPT_HONOURABLE[] = {
    "P.S. My old hound has learned to open the kitchen door, and I have not the heart to punish him.",
    "P.S. The apples at {seat} are ripe early this year. I will send you a basket.",
    "P.S. My youngest has taken to wearing my helm about the hall. It comes down to his knees.",
    "P.S. I lost a game of chess to my steward last night, fairly, and I have told everyone.",
    "P.S. The swallows have nested above my door again. I count it good luck.",
    "P.S. My horse threw me into the river last week. He is sorry, and so am I.",
    "P.S. My cook swears his pies are the best in the land. I have told him he must prove it to you one day.",
    "P.S. Forgive the smudge on the seal; the cat walked across it.",
};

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

constexpr std::string_view POSTSCRIPT_MERCHANT[] = {
    "P.S. My parrot from Genoa has learned to haggle, or at least to squawk at every price he hears!",
    "P.S. I ate so much at the Michaelmas feast that my belt wanted a new hole, at no small cost!",
    "P.S. My cat caught eleven rats in the warehouse this week. I am thinking of paying her wages.",
    "P.S. The geese at {seat} are fat and loud, and so, my steward says, am I!",
    "P.S. I bought a goat at market for a song, and she has since eaten my best hat.",
    "P.S. My daughter counts faster than my clerk already. She will ruin me with her bargaining!",
    "P.S. A pedlar sold me a cure for baldness. I shall let you know whether it works.",
    "P.S. My mule will not cross any bridge that charges a toll. A merchant's beast indeed!",
};

constexpr std::string_view POSTSCRIPT_CUNNING[] = {
    "P.S. My cat sits at the window all day watching the road. We understand each other.",
    "P.S. I have a new falcon who brings back more than she is sent for. A clever creature.",
    "P.S. Do tell your cook that his sauces are much admired. I know, because I asked.",
    "P.S. My fool told a jest at supper that only I understood. I have kept him on.",
    "P.S. The ravens on my tower have been noisy of late. I like to think they gossip.",
    "P.S. A little bird tells me you keep a fine cellar. I should like to taste it one day.",
    "P.S. My chess set is missing a bishop. I suspect no one, and everyone.",
    "P.S. I taught my hound to bark at liars. The hall has been very loud ever since.",
};

constexpr std::string_view POSTSCRIPT_PIOUS[] = {
    "P.S. The abbey bees have given more honey than ever. The monks say it is the new hymns.",
    "P.S. My chaplain fell asleep during his own sermon on Sunday. We let him rest.",
    "P.S. A robin has made her nest in the chapel font, so we christen elsewhere until the chicks fly.",
    "P.S. I pray each night for fair weather at {pseat}. Tell me whether it helps.",
    "P.S. The sisters of the priory sent me a cheese so strong that it cleared the hall. God bless them.",
    "P.S. My little one asked whether the saints have horses. I said they walk, for humility.",
    "P.S. Our bell-ringer has taken to ringing a tune of his own. The village is divided.",
    "P.S. I gave my best cloak to a beggar, and my steward has not forgiven me.",
};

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

constexpr ByPers POSTSCRIPT[] = {
    {"honourable", POSTSCRIPT_HONOURABLE}, {"aggressive", POSTSCRIPT_AGGRESSIVE},
    {"merchant", POSTSCRIPT_MERCHANT},     {"cunning", POSTSCRIPT_CUNNING},
    {"pious", POSTSCRIPT_PIOUS},           {"defensive", POSTSCRIPT_DEFENSIVE},
};

} // namespace

Texts salute(std::string_view pers) {
    return find(SALUTE, pers);
}
Texts aside(std::string_view pers) {
    return find(ASIDE, pers);
}
Texts closing(std::string_view pers) {
    return find(CLOSING, pers);
}
Texts postscript(std::string_view pers) {
    return find(POSTSCRIPT, pers);
}

Texts opening(int band) {
    return band >= 0 && band < 3 ? OPENING[band] : Texts{};
}

} // namespace zz::letter_tables
