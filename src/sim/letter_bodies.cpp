// The bodies of the lords' letters by kind, whole or in two halves, and the small tables about the
// kinds: tone, the kinds that need no answer, those that wrong the player, what silence costs, and
// the small-talk kinds.
#include <algorithm>

#include "sim/letter_tables.h"

namespace zz::letter_tables {

namespace {

// Each kind: W whole bodies; F first halves (why the lord writes now); S second halves (the matter).

namespace trade {
constexpr std::string_view W[] = {
    "I have {give} lying idle in my stores and would gladly send it to you in exchange for {get}. Say the "
    "word and my carts will set out.",
    "Let us trade as good neighbours do: {give} from me, {get} from you, and both of us the better for it.",
    "My stewards tell me you have {get} to spare, and I have {give} that I can part with. Shall we strike a "
    "bargain?",
    "I propose a fair exchange, {give} for {get}, to be carried from {seat} as soon as you agree.",
    "I offer you {give} for {get}, which I think an honest price. I would be glad of your answer.",
};
constexpr std::string_view F[] = {
    "My storehouses are fuller than they have been in many a season.",
    "Word has reached me that your lands have goods that mine are lacking.",
    "I have been going over my accounts with my steward this week.",
    "Trade between our houses has been too thin of late.",
};
constexpr std::string_view S[] = {
    "I offer you {give} in return for {get}, if you think the bargain fair.",
    "Send me {get} and I will send you {give}, cart for cart.",
    "I would part with {give} for {get}, and gladly.",
    "Let it be {give} from {seat} for {get} from you, and we shall both do well by it.",
};
} // namespace trade

namespace alliance {
constexpr std::string_view W[] = {
    "I would have our two houses stand together, sworn allies against any who threaten either of us. Will "
    "you join hands with me?",
    "I propose an alliance between us: your enemies shall be mine, and mine yours. Think on it, for I mean "
    "it truly.",
    "I would have a sworn friend for {house}, and I can think of none better than you. Let us make an "
    "alliance.",
    "Two houses bound by oath are stronger than two alone. I offer you my alliance and ask for yours.",
};
constexpr std::string_view F[] = {
    "These are dangerous times, and no lord can stand alone for long.",
    "I have watched how you govern, and I like what I see.",
    "My council has urged me to seek friends among my neighbours.",
    "There are those who would gladly see both our houses brought low.",

};
constexpr std::string_view S[] = {
    "I propose that we swear an alliance, each to come to the other's aid.",
    "Let {house} and your house be sworn allies, in war and in peace.",
    "I offer you an alliance, sealed by oath, against all who would harm either of us.",
    "Will you join me in a sworn alliance? I would be proud to call you my ally.",
};
} // namespace alliance

namespace truce {
constexpr std::string_view W[] = {
    "There has been enough ill will between us. I propose a truce, that our people may rest easy.",
    "Let us set our quarrels aside for a time and speak as neighbours again. I offer you a truce.",
    "I would have quiet on our borders. Will you agree to a truce between our houses?",
    "Bad blood between us profits neither house. I propose a truce, to be honoured on both sides.",
};
constexpr std::string_view F[] = {
    "My people would sooner till their fields than watch the border.",
    "The villages along our border have begged me for quiet.",
    "I have thought long on the troubles between us.",
    "Neither of us gains anything by mistrust.",
};
constexpr std::string_view S[] = {
    "I propose a truce between our houses, from this day.",
    "Let us agree to a truce, and keep our swords sheathed a while.",
    "I offer a truce, and I will keep it if you keep it.",
    "Will you accept a truce? My heralds wait on your word.",
};
} // namespace truce

namespace tribute {
constexpr std::string_view W[] = {
    "I demand {amount} gold from you as the price of peace between us. Pay it, and you will not see my "
    "banners.",
    "Send me {amount} gold and I will leave your lands alone. Refuse, and {region} will be the first to "
    "burn.",
    "You will pay me a tribute of {amount} gold. I do not ask twice.",
    "A tribute of {amount} gold is what I require of you. Consider it the cost of my good will.",
};
constexpr std::string_view F[] = {
    "My host is larger than yours, and we both know it.",
    "I have counted your soldiers, and I have counted mine.",
    "My captains grow impatient for work.",
    "I have been patient with you long enough.",
};
constexpr std::string_view S[] = {
    "Pay me {amount} gold and I will keep my men at home.",
    "I demand {amount} gold as tribute, or I shall come for it myself.",
    "Send {amount} gold, and {region} will sleep soundly this year.",
    "{amount} gold will buy you my forbearance, and nothing less will.",
};
} // namespace tribute

namespace war {
constexpr std::string_view W[] = {
    "I declare war upon you. Look to your walls, for my host is already on the march.",
    "Let it be known that from this day there is war between {house} and you. There will be no more letters.",
    "I am done with talking. From this day we are at war, and I will see {region} taken.",
    "Our quarrel can only be settled by the sword. I declare war on you and yours.",
};
constexpr std::string_view F[] = {
    "You have tried me past all bearing.",
    "I have weighed every word you have sent me, and found them wanting.",
    "My banners are raised and my host is ready.",
    "There is nothing more to be said.",

};
constexpr std::string_view S[] = {
    "I declare war on you, and may God judge between us.",
    "From this day {house} and your house are at war.",
    "We are at war, and my first blow will fall on {region}.",
    "I declare war, and I will not rest until you yield.",
};
} // namespace war

namespace gift {
constexpr std::string_view W[] = {
    "I send you {give} as a gift, freely given, with no thought of return.",
    "Please accept {give} from {seat} as a token of my good will.",
    "I send you {give} in the name of {house}, a gift between friends. Use it well.",
    "My carts bring you {give}. It is a gift, and I ask nothing for it.",
};
constexpr std::string_view F[] = {
    "My stores are generous this season, and I would share my good fortune.",
    "I have long wished to show you some token of my regard.",
    "It is not often that I have the chance to be generous.",
    "My old nurse used to say that an open hand is never empty.",

};
constexpr std::string_view S[] = {
    "I send you {give}, with my compliments and no conditions.",
    "Accept {give} as a gift from {house}.",
    "My carts are on the road with {give} for you, freely given.",
    "Here is {give} from {seat}, to do with as you please.",
};
} // namespace gift

namespace help {
constexpr std::string_view W[] = {
    "{enemy} fell upon my lands this month, and I cannot hold them off alone. As a friend, I beg you to make "
    "war on them.",
    "I am hard pressed by {enemy}, whose armies burn my villages. Will you come to my aid and strike at "
    "them?",
    "My people suffer under the attacks of {enemy}. I call on our friendship and ask you to take up arms "
    "against them.",
};
constexpr std::string_view F[] = {
    "My walls are breached and my fields are burning.",
    "I write in haste, with the smoke of my villages in the sky.",
    "My scouts bring me nothing but bad news these days.",
    "I never thought to write such a letter to anyone.",
};
constexpr std::string_view S[] = {
    "{enemy} came upon me this month, and I ask you, as a friend, to make war on them.",
    "I beg you to march against {enemy} and draw them off my lands.",
    "Stand with me against {enemy}, I pray you, before it is too late.",
    "If you are my friend, declare war on {enemy} and help me hold.",
};
} // namespace help

namespace greeting {
constexpr std::string_view W[] = {
    "Allow me to make myself known: I am {me}, and I rule {house} from {seat}. I look forward to knowing you "
    "as a neighbour.",
    "Since you are newly come among us, I write to bid you welcome in the name of {house}.",
    "I hear that a new {ptitle} sits at {pseat}, and I would be the first to bid you welcome.",
    "Welcome to these lands, neighbour. I hope our houses will be good friends.",
};
constexpr std::string_view F[] = {
    "News has reached me of your coming to these parts.",
    "It is the custom of my house to write to each newcomer.",
    "My herald tells me a new banner flies over {pseat}.",
    "It is not every year that a new house comes among us.",

};
constexpr std::string_view S[] = {
    "I am {me} of {house}, and I bid you welcome.",
    "I greet you as a neighbour and hope we shall be friends.",
    "I send you greeting and welcome from {seat}, in the name of {house}.",
    "Welcome, {ptitle}, and may your rule be long and prosperous.",
};
} // namespace greeting

namespace praise {
constexpr std::string_view W[] = {
    "Word has come from {place} of your victory, and I send you my warmest congratulations.",
    "I hear you routed {foe}, and the news from {place} has warmed my heart. Well fought, and well done!",
    "The tidings from {place} are the talk of my hall. Accept my congratulations on your victory.",
    "They say the fight was hard, and the news from {place} does you all the more honour for it.",
};
constexpr std::string_view F[] = {
    "My messengers came in last night, and they could speak of nothing else.",
    "There is no talk in my hall but of your deeds.",
    "I have always admired a captain who can fight.",
    "My herald was not the first to tell me, nor the tenth.",

};
constexpr std::string_view S[] = {
    "I congratulate you on the news from {place}.",
    "The tidings from {place} do you great honour.",
    "You beat {foe}, and when word came from {place} I raised my cup to you.",
    "Your victory will be sung of for years, wherever the tale of {place} is told.",
};
} // namespace praise

namespace rank {
constexpr std::string_view W[] = {
    "I hear you have been raised in rank, and I could not let the news pass without a word. My "
    "congratulations!",
    "So you are {ptitle} now! It is well deserved, and I wish you joy of it.",
    "All the heralds are crying your new honours, {pname}. Accept my warm congratulations.",
};
constexpr std::string_view F[] = {
    "My herald brought me news of your advancement.",
    "The whole country is speaking of you.",
    "I have just heard the heralds cry your name.",
    "It is pleasant to see merit rewarded.",

};
constexpr std::string_view S[] = {
    "I congratulate you on your rise in rank.",
    "Well done, {ptitle}; the title suits you.",
    "I wish you joy of your new rank, {pname}.",
    "May your new honours bring you long life and good fortune.",
};
} // namespace rank

namespace taunt {
constexpr std::string_view W[] = {
    "I hear you were soundly beaten. After the news from {place}, perhaps you should leave war to those who "
    "understand it.",
    "So your men ran, if the tale from {place} is true? I have seen braver sheep.",
    "The news from {place} has given my whole hall a merry evening. I thank you for the entertainment.",
    "Word of your loss came from {place}, and I cannot say I am surprised.",
};
constexpr std::string_view F[] = {
    "I could not let this pass without a word.",
    "I laughed so hard that my steward feared for my health.",
    "My minstrels have already made a song of your defeat.",
    "I had expected more of your soldiers, until now.",

};
constexpr std::string_view S[] = {
    "The tale that came from {place} was a pitiful thing to hear.",
    "They say your men fled from {place} before the dust had settled.",
    "After the tidings from {place}, I can only wish you better luck next time, if there is one.",
    "The news from {place} shows what your army is worth.",

};
} // namespace taunt

namespace jeer {
constexpr std::string_view W[] = {
    "I hear the garrison of {region} could be counted on two hands. Are you keeping it for show?",
    "Your castle at {pseat} is the smallest I have ever seen. Must your servants sleep outside?",
    "You call yourself {ptitle}, with so few soldiers? It is a sight to make a cat laugh.",
    "Your lordship is a very little one. I wonder that you trouble to fly a banner over it.",
};
constexpr std::string_view F[] = {
    "My scouts have been riding past your lands, and they came back laughing.",
    "I have heard much of your lands, and none of it good.",
    "A traveller from your parts has been dining at my table.",
    "I keep hearing stories of your strength, and each one makes me smile.",
};
constexpr std::string_view S[] = {
    "Your garrison at {region} would not frighten a flock of geese.",
    "I am told {pseat} could be taken by a dozen men with a ladder.",
    "For one who bears the title of {ptitle}, you command remarkably few soldiers.",
    "Your lordship is so small that I nearly missed it on my map.",
};
} // namespace jeer

namespace warning {
constexpr std::string_view W[] = {
    "Be on your guard: {enemy} would do you harm, and I have it from their own people.",
    "I have it on good authority that {enemy} will march against you before long. Look to {region}.",
    "Beware of {enemy}. Their words to you are friendly, but their plans are not.",
    "A word in your ear: {enemy} would take your lands, given half a chance.",
};
constexpr std::string_view F[] = {
    "One of my riders came back from the border with troubling news.",
    "I would not have you taken unawares.",
    "My spies have been busy, and they have told me something you should hear.",
    "I heard talk at a neighbour's table that I did not like.",
};
constexpr std::string_view S[] = {
    "{enemy} would do you harm, so be ready.",
    "Watch your borders, for {enemy} would gladly take {region}.",
    "Do not trust {enemy}, who would strike at you given the chance.",
    "Beware of {enemy}, whose soldiers are gathering with your lands in mind.",
};
} // namespace warning

namespace news {
constexpr std::string_view W[] = {
    "I thought you would want to hear the latest news. {fact}",
    "Here is news from {seat} and beyond: {fact}",
    "My messengers bring word from across the land. {fact}",
    "You may not yet have heard this. {fact}",
};
constexpr std::string_view F[] = {
    "A rider came in from the road at first light.",
    "The talk in my hall is all of one thing.",
    "Little reaches {seat} that I do not hear of in the end.",
    "I keep my ears open, as you know.",

};
constexpr std::string_view S[] = {
    "{fact}",
    "Here is what I have heard: {fact}",
    "This is the news: {fact}",
    "For what it is worth, here is the news: {fact}",
};
} // namespace news

namespace request {
constexpr std::string_view W[] = {
    "My stores are running low, and I must ask you for {goods}. I would be grateful for whatever you can "
    "spare.",
    "Could you spare {goods}? We are short at {seat}, and I would not ask if the need were not real.",
    "I find myself short of {goodname} this season. Would you send me {goods}?",
    "I ask you, as a neighbour, for {goods}. My people have need of it.",
};
constexpr std::string_view F[] = {
    "The winter has been hard on my stores.",
    "My steward came to me with a long face today.",
    "We have been unlucky this season.",
    "I do not like to ask favours, but needs must.",

};
constexpr std::string_view S[] = {
    "Could you spare {goods} for my people?",
    "I ask you for {goods}, of which we are sorely short.",
    "Would you send {goods} to {seat}? I would not forget it.",
    "We have nothing left, and {goods} from you would see us through.",

};
} // namespace request

namespace border {
constexpr std::string_view W[] = {
    "Your soldiers have been seen near my border, and my people are uneasy. Tell me they are not meant for "
    "me.",
    "I hear that your men are gathered at {region}, close to my lands. I would have your assurance that they "
    "mean me no harm.",
    "Why are your soldiers so near my border? I ask you plainly to tell me what they are for.",
};
constexpr std::string_view F[] = {
    "My watchmen have brought me news.",
    "I do not care for armed strangers on my marches.",
    "My people have seen your banners from their fields.",
    "I do not like to hear of armed men on my marches.",

};
constexpr std::string_view S[] = {
    "Your soldiers at {region} stand too close to my border, so give me your word they are not meant for me.",
    "I ask your assurance that your men near my border mean me no harm.",
    "Tell me plainly that your soldiers are not gathered against me.",
    "I would know why your men stand so near my border, and I would have your word that they will not cross "
    "it.",
};
} // namespace border

namespace vein {
constexpr std::string_view W[] = {
    "You have claimed {vein}, I hear. It lies so close to my lands that I claim a share of it: {amount} "
    "gold.",
    "They say {vein} is rich. I think {amount} gold would be a fair share for a neighbour.",
    "I claim {amount} gold as my share of {vein}, for the ground there was always disputed.",
    "Gold is being dug at {vein}, and I would have {amount} gold of it, as is only right.",
};
constexpr std::string_view F[] = {
    "News of your good fortune has reached me.",
    "They say the ground near my border has begun to give up gold.",
    "My miners tell me that the hills you dig were once counted as mine.",
    "Such luck as yours ought not to stop at one house.",

};
constexpr std::string_view S[] = {
    "I claim {amount} gold as my share of {vein}.",
    "Send me {amount} gold from {vein}, and I will think no more about it.",
    "I think {amount} gold from {vein} would be a fair share for me.",
    "Pay me {amount} gold of what {vein} yields, and we shall stay friends.",
};
} // namespace vein

namespace feast {
constexpr std::string_view W[] = {
    "I am holding a great feast at {seat}, and I would be honoured if you would come.",
    "There will be roast swan, good wine and music in my hall. Will you come and feast with me?",
    "I invite you to a feast in my hall. Come, eat and drink, and let us be merry together.",
};
constexpr std::string_view F[] = {
    "My cooks have been busy for a week.",
    "It has been too long since my hall was full.",
    "The larders are full and the wine is fresh from the cask.",
    "Every good season deserves a celebration.",

};
constexpr std::string_view S[] = {
    "I invite you to a feast at {seat}, so come and be my guest.",
    "Will you honour my table with your company?",
    "Come and feast with me, and bring your best appetite.",
    "I would have you at my high table on the feast day.",

};
} // namespace feast

namespace tournament {
constexpr std::string_view W[] = {
    "I am holding a tournament at {seat}, with a purse of {amount} gold for the victor. Send your best "
    "champion!",
    "There will be jousting, and a purse of {amount} gold for the winner. Will you send a champion of your "
    "house?",
    "I invite a champion of your house to my tournament, where {amount} gold awaits the best lance.",
};
constexpr std::string_view F[] = {
    "The lists are being built in my meadow.",
    "My knights grow soft with too much peace.",
    "The heralds have already ridden out to every hall.",
    "There is nothing like a day of jousting to lift the spirits.",

};
constexpr std::string_view S[] = {
    "Send a champion to my tournament, where the purse is {amount} gold.",
    "The victor will take {amount} gold, and I should like to see your colours among the riders.",
    "I invite your best champion to ride for a purse of {amount} gold at {seat}.",
    "A purse of {amount} gold awaits the winner; will your house ride for it?",

};
} // namespace tournament

namespace threat {
constexpr std::string_view W[] = {
    "Keep away from my lands and stop your growing, or my host will come and stop it for you.",
    "I have watched you grow too large for my liking. Stay out of my way, or {region} will pay for it.",
    "This is a warning: no closer to my borders, and no more castles. Disobey, and you will meet my army.",
};
constexpr std::string_view F[] = {
    "You have spread too far, too fast.",
    "I do not like the way your banners creep towards my lands.",
    "I have had enough of you.",
    "I have been told of your new castles and your new soldiers.",

};
constexpr std::string_view S[] = {
    "Keep away from my borders, or face my host.",
    "Stop your growing, or I shall stop it for you.",
    "Come no nearer, or I will fall on {region}.",
    "Stay where you are and grow no further, or my army will come.",

};
} // namespace threat

namespace advice {
constexpr std::string_view W[] = {
    "Let an old hand give you a word of counsel: keep your granaries full, for soldiers without bread desert "
    "sooner than they die.",
    "When I was young I marched blind and paid for it. Send your scouts ahead, and know the road before you "
    "take it.",
    "I have seen many houses fall, and most of them fell fighting two wars at once. Make friends where you "
    "can and fight one enemy at a time.",
    "Take it from one who learned the hard way: never march out without leaving men at home, for an empty "
    "castle invites trouble.",
    "My father always said that a wall is only as good as its worst stone. Mend your walls as soon as they "
    "are broken.",
    "A lord who leaves letters unanswered makes enemies without lifting a sword. Answer your neighbours, "
    "however briefly.",
    "Guard your carts on the road, my friend; I have lost more to outlaws than to any army.",
};
constexpr std::string_view F[] = {
    "I am older than you, and I hope you will not mind a word of counsel.",
    "I have made every mistake a lord can make, some of them twice.",
    "Forgive an old hand for offering advice unasked.",
    "Something I learned long ago came back to me today, and I thought of you.",
};
constexpr std::string_view S[] = {"{advice}"};
} // namespace advice

namespace thanks {
constexpr std::string_view W[] = {
    "Thank you for your generous gift. It was received at {seat} with great joy.",
    "Your gift arrived safely, and I thank you with all my heart.",
    "I must thank you for your kindness. Such a gift from {pseat} will not be forgotten.",
};
constexpr std::string_view F[] = {
    "Your carts came in at noon.",
    "My steward could hardly believe his eyes.",
    "It is not every day that a neighbour is so generous.",
    "My stores have just been counted.",

};
constexpr std::string_view S[] = {
    "I thank you for your gift, which was most welcome.",
    "Your gift has gladdened every heart at {seat}.",
    "Thank you for your generosity; I shall repay it when I can.",
    "Accept my warm thanks for your gift from {pseat}.",
};
} // namespace thanks

namespace peace {
constexpr std::string_view W[] = {
    "I have had enough of this war. I offer you {amount} gold and a truce, if you will have them.",
    "Let us end this war. I will pay {amount} gold for a truce between us.",
    "This war has cost us both too much. Take {amount} gold and let there be peace.",
};
constexpr std::string_view F[] = {
    "My people are weary.",
    "I have buried too many good men this year.",
    "I am not too proud to say that this war has gone badly for me.",
    "My treasury is thin, and my heart is heavy.",

};
constexpr std::string_view S[] = {
    "I offer you {amount} gold and a truce to end the war.",
    "Take {amount} gold, and let us make peace.",
    "I will pay {amount} gold for a truce, if you will grant it.",
    "Accept {amount} gold, I beg you, and let the fighting end.",

};
} // namespace peace

namespace sorry {
constexpr std::string_view W[] = {
    "I was sorry to hear the news from {place}. If there is any help I can give, you have only to ask.",
    "The news from {place} grieved me. I stand ready to help you if you need it.",
};
constexpr std::string_view F[] = {
    "A hard-riding messenger reached me last night.",
    "You have been in my thoughts these last days.",
    "It is hard to write such a letter.",
    "Word of your misfortune came to me last night.",

};
constexpr std::string_view S[] = {
    "I grieve at the news from {place}, and I offer you whatever help I can.",
    "The tidings from {place} grieve me, so tell me how I may help.",
    "I heard the news from {place} with regret and would gladly lend you aid.",
    "If you are left in need after the news from {place}, my help is yours.",
};
} // namespace sorry

namespace gossip {
constexpr std::string_view W[] = {
    "I must tell you what I heard at supper: {gossip}",
    "You may not have heard that {gossip}",
    "I ought not to repeat it, but {gossip}",
    "I have had news from over the hills, and they say that {gossip}",
};
constexpr std::string_view F[] = {
    "There is a story going round my hall that I cannot keep to myself.",
    "My reeve came back from market with a tale.",
    "A traveller who stopped at my gate had news of {other}.",
    "I do not usually pass on idle talk, but this is worth the telling.",

};
constexpr std::string_view S[] = {
    "They say that {gossip}",
    "I heard that {gossip}",
    "It seems that {gossip}",
    "The word is that {gossip}",
};
} // namespace gossip

namespace harvest {
constexpr std::string_view W[] = {
    "{harvest} How has it gone with you?",
    "The reaping is done at {seat}. {harvest} How did yours fare?",
    "I write to tell you how we have fared this year. {harvest} How are things at {pseat}?",

};
constexpr std::string_view F[] = {
    "The reapers have finished their work.",
    "The last carts have come in from the fields.",
    "My reeve has brought me his count.",
    "The gleaners have left the fields at {seat}.",
};
constexpr std::string_view S[] = {
    "{harvest} How have things gone with you?",
    "{harvest} I hope the land about {pseat} has been kind to you.",
    "{harvest} That is how mine went; tell me how yours fared.",
    "{harvest} Write and tell me of your own.",

};
} // namespace harvest

namespace weather {
constexpr std::string_view W[] = {
    "I must tell you of our weather. {weather}",
    "{weather} I hope the skies are kinder at {pseat}.",
    "It has been a strange season at {seat}. {weather}",
};
constexpr std::string_view F[] = {
    "There is little to tell here, save the weather.",
    "My steward keeps a book of the weather, and this season it is full.",
    "The weather here has given us all something to talk of.",
    "The old folk here say they have never seen the like.",

};
constexpr std::string_view S[] = {
    "{weather}",
    "{weather} I hope it is fairer at {pseat}.",
    "Here is the news: {weather}",
    "{weather} How is it with you?",
};
} // namespace weather

namespace wedding {
constexpr std::string_view W[] = {
    "{kin} is to be married, and I would be glad to see you at the wedding.",
    "I am pleased to tell you that {kin} is to wed at {seat}. You are invited, of course.",
    "There is to be a wedding in my house: {kin} is to marry. Will you come and drink to their health?",
};
constexpr std::string_view F[] = {
    "There is great joy in my house this week.",
    "The banns have been read in my chapel.",
    "My household has talked of nothing else for a month.",
    "I have happy news, and I would share it with all at {pseat}.",
};
constexpr std::string_view S[] = {
    "{kin} is to be married, and I invite you to the wedding.",
    "I would be honoured to see you at the wedding of {kin}.",
    "Come to {seat} and see {kin} wed.",
    "{kin} is to marry, and the feast would not be complete without you.",
};
} // namespace wedding

namespace birth {
constexpr std::string_view W[] = {
    "I am overjoyed to tell you of the birth of {kin}, and all my house rejoices.",
    "God has blessed {house} with {kin}. The bells of {seat} have rung all day.",
    "{kin} came into the world last week, and all in my house are well and glad.",
};
constexpr std::string_view F[] = {
    "The midwife came running to my chamber before dawn.",
    "No one has slept under my roof for three nights.",
    "The bells of {seat} are ringing as I write.",
    "I have the happiest news there is.",

};
constexpr std::string_view S[] = {
    "My house has been blessed with {kin}.",
    "Heaven has given us {kin}.",
    "There is joy in {house} at the birth of {kin}.",
    "{kin} came into the world this week, and all are well.",
};
} // namespace birth

namespace wager {
constexpr std::string_view W[] = {
    "I will wager you {amount} gold that {wager} Will you take me up on it?",
    "Here is a wager for you, {amount} gold a side, that {wager} Put up your {amount}, and I will put up "
    "mine.",
    "I lay {amount} gold that {wager} What do you say?",
};
constexpr std::string_view F[] = {
    "Let us see whose judgement is the better, yours or mine.",
    "My household has been arguing over a question for days.",
    "There is nothing like a wager to liven up a dull season.",
    "I hear you are fond of a wager, and so am I.",
};
constexpr std::string_view S[] = {
    "I will lay {amount} gold that {wager}",
    "Let us lay {amount} gold on it, for I say that {wager}",
    "I will stake {amount} gold that {wager}",
    "I will put {amount} gold on my word that {wager}",

};
} // namespace wager

namespace joke {
constexpr std::string_view W[] = {
    "I heard a jest the other day that I must pass on. {joke}",
    "My fool told this at supper and I have not stopped laughing: {joke}",
    "Here is something to brighten your day. {joke}",
};
constexpr std::string_view F[] = {
    "My fool has been in fine form this week.",
    "Laughter is good for the soul, my chaplain says.",
    "A pedlar told my steward a jest, and my steward told me.",
    "We have had a merry evening in my hall.",
};
constexpr std::string_view S[] = {
    "{joke}",
    "Here it is: {joke}",
    "Tell me whether you have heard this one. {joke}",
    "I am told this one is new. {joke}",

};
} // namespace joke

namespace riddle {
constexpr std::string_view W[] = {
    "Here is a riddle for you: {riddle} Send me your answer.",
    "My chaplain set this riddle at supper and no one could solve it. {riddle} Can you?",
    "I have a riddle to try the wits of {pseat}. {riddle}",
};
constexpr std::string_view F[] = {
    "The evenings at my fireside are long, and we pass them with riddles.",
    "My children have been plaguing me with riddles all week.",
    "I heard a riddle from a travelling friar that has puzzled me ever since.",
    "I am told you are clever, so I have a test for you.",
};
constexpr std::string_view S[] = {
    "{riddle} Tell me the answer, if you can.",
    "Here it is: {riddle}",
    "Answer me this: {riddle}",
    "{riddle} Let the wise heads of {pseat} puzzle over that.",
};
} // namespace riddle

namespace boast {
constexpr std::string_view W[] = {
    "I cannot help telling you that {boast}",
    "You may not believe it, but {boast}",
    "{boast} I do not say it to boast, of course.",
};
constexpr std::string_view F[] = {
    "You must forgive me a little pride.",
    "My household says I talk of nothing else.",
    "It is not often that I have something to crow about.",
    "I think you should know what kind of neighbour you have.",

};
constexpr std::string_view S[] = {
    "I must tell you that {boast}",
    "The truth is that {boast}",
    "{boast}",
    "It is no idle word: {boast}",
};
} // namespace boast

namespace outlaws {
constexpr std::string_view W[] = {
    "Outlaws are preying on the roads between us, robbing travellers of both our houses. Will you send "
    "{amount} gold towards hunting them down?",
    "I mean to clear the roads between our lands of outlaws. Will you give {amount} gold to the hunt?",
    "The outlaws on our roads grow bolder every week. I ask {amount} gold of you to pay the men who will "
    "hunt "
    "them.",
};
constexpr std::string_view F[] = {
    "Another merchant was robbed on the road last week.",
    "The woods between our lands are full of thieves.",
    "My reeve tells me no cart goes safely to market any more.",
    "Travellers between our lands go in fear of their lives.",

};
constexpr std::string_view S[] = {
    "Send {amount} gold towards a hunt for the outlaws, and I will clear the roads.",
    "I ask {amount} gold to hire men and hunt the outlaws down.",
    "Will you give {amount} gold, that we may rid our roads of the outlaws?",
    "For {amount} gold I can raise men enough to drive the outlaws out.",

};
} // namespace outlaws

namespace passage {
constexpr std::string_view W[] = {
    "My people must travel through your lands to reach the markets. I ask your leave for them to pass.",
    "Will you grant my merchants and carters leave to cross your lands? They will keep to the roads and do "
    "no "
    "harm.",
    "My folk from {seat} would cross your lands near {pseat}. I ask your leave, and promise they will be "
    "orderly.",
};
constexpr std::string_view F[] = {
    "The shortest road to the coast runs across your country.",
    "My merchants have come to me with a request.",
    "The floods have closed the road we used to take.",
    "I would not trespass on a neighbour's goodwill.",

};
constexpr std::string_view S[] = {
    "I ask your leave for my people to cross your lands.",
    "Will you let my carts pass by {pseat}? They will do no harm.",
    "Grant my folk from {seat} safe passage, and I will be in your debt.",
    "May my folk pass through your lands on their way?",

};
} // namespace passage

namespace present {
constexpr std::string_view W[] = {
    "I am sending you {thing}, as a small present between friends.",
    "Please accept {thing} from {house}, with my warmest regards.",
    "{thing} is on its way to {pseat}, a present from me to you.",
};
constexpr std::string_view F[] = {
    "I came across something that made me think of you.",
    "I have been wanting to send you a token of my friendship.",
    "My craftsmen have outdone themselves this season.",
    "It is no feast day, but I felt like giving.",
};
constexpr std::string_view S[] = {
    "I send you {thing} as a present.",
    "Please accept {thing}, with my compliments.",
    "{thing} is yours, a present from {house}.",
    "I hope {thing} will please you.",
};
} // namespace present

namespace opinion {
constexpr std::string_view W[] = {
    "What do you make of {other}? I would value your opinion.",
    "I have been dealing with {other} of late, and I wonder what you think of them.",
    "Tell me honestly: what is your opinion of {other}?",
};
constexpr std::string_view F[] = {
    "I have been turning a question over in my mind.",
    "You know the lords of this land as well as anyone.",
    "I would value another mind on a matter.",
    "My council cannot agree, so I turn to you.",

};
constexpr std::string_view S[] = {
    "What do you think of {other}?",
    "I should like to know your opinion of {other}.",
    "Tell me honestly how you regard {other}.",
    "Can {other} be trusted, in your judgement?",
};
} // namespace opinion

namespace hunt {
constexpr std::string_view W[] = {
    "The deer are fat in my forests. Will you come and hunt with me?",
    "I am riding out to hunt at {seat}, and I would be glad of your company.",
    "Come hunting with me! My hounds are eager and the woods are full of game.",
};
constexpr std::string_view F[] = {
    "My huntsmen tell me there is a great stag in the forest.",
    "The hounds have been restless all week.",
    "The autumn mornings are perfect for the chase.",
    "My falcons need flying, and so do I.",
};
constexpr std::string_view S[] = {
    "Will you come and hunt with me?",
    "Come and ride out with me at {seat}.",
    "I invite you to hunt with me, and we shall see who rides the harder.",
    "Join me for a day of hunting, and bring your best horse.",

};
} // namespace hunt

namespace dare {
constexpr std::string_view W[] = {
    "I dare you: {dare}",
    "Here is a challenge for you. {dare}",
    "If your house has any spirit, {dare}",
};
constexpr std::string_view F[] = {
    "My people say that yours are soft.",
    "There is nothing like a contest to settle a question.",
    "I am in the mood for sport.",
    "My best men are bored and want a rival.",

};
constexpr std::string_view S[] = {
    "I dare you to {dare}",
    "{dare}",
    "My dare is this: {dare}",
    "If you have the courage, {dare}",
};
} // namespace dare

namespace alms {
constexpr std::string_view W[] = {
    "I ask you for {amount} gold for a good cause. {cause}",
    "{cause} Would you give {amount} gold to help?",
    "I am gathering alms for a work of charity. {cause} Even {amount} gold would do much good.",
};
constexpr std::string_view F[] = {
    "I have a charitable matter to lay before you.",
    "My chaplain has come to me with a sad story.",
    "There is suffering near {seat} that I cannot ease alone.",
    "I know you to be generous, so I will come straight to it.",

};
constexpr std::string_view S[] = {
    "{cause} Would you give {amount} gold towards the need?",
    "{cause} I ask you for {amount} gold to help.",
    "Here is the need: {cause} Could you spare {amount} gold?",
    "{cause} Any gift would help, and {amount} gold would help a great deal.",
};
} // namespace alms

namespace fair {
constexpr std::string_view W[] = {
    "I am holding a fair at {seat} and invite your merchants to come and trade.",
    "There will be a great fair in my town this month. Send your merchants, and they will be welcome.",
    "Let the merchants of {pseat} come to my fair. There will be good trade and good cheer.",
};
constexpr std::string_view F[] = {
    "The field below my walls is being cleared and the stalls set up.",
    "My town is filling with pedlars already.",
    "Every year more pedlars and drovers come to my town.",
    "Trade has been good this season, and I mean to celebrate it.",

};
constexpr std::string_view S[] = {
    "I invite your merchants to my fair.",
    "Send your merchants to my fair at {seat}.",
    "Let the traders of {pseat} come and sell at my fair.",
    "Your merchants would be most welcome at my fair.",
};
} // namespace fair

namespace rumour {
constexpr std::string_view W[] = {
    "I have heard that {rumour} Tell me it is not true.",
    "Word reaches me that {rumour} I hope it is mistaken.",
    "A story has reached me that {rumour} Is it true?",

};
constexpr std::string_view F[] = {
    "A story has reached my ears that troubles me.",
    "I do not usually heed idle talk.",
    "One of my household came to me red in the face.",
    "There is talk in my hall that I cannot ignore.",

};
constexpr std::string_view S[] = {
    "I hear it whispered that {rumour} Is it true?",
    "I hear that {rumour} I would have you tell me it is false.",
    "It is put about that {rumour} What have you to say?",
    "It is sworn to me that {rumour} Is there any truth in it?",

};
} // namespace rumour

namespace lost {
constexpr std::string_view W[] = {
    "I have lost {thing}, and my household has turned {seat} upside down. If your people see it, please send "
    "me word.",
    "{thing} went astray from {seat} on Sunday. I would be grateful if your people kept an eye out.",
    "Would you ask your people near {pseat} to look out for {thing}? It has been missing since Sunday.",
};
constexpr std::string_view F[] = {
    "There is a great stir in my house.",
    "My household has been searching high and low.",
    "I hope you will forgive me for troubling you with so small a matter.",
    "Something dear to me has gone missing from {seat}.",

};
constexpr std::string_view S[] = {
    "Please ask your people to look out for {thing}.",
    "If anyone finds {thing}, I will reward them well.",
    "{thing} strayed away last week, and I would be glad of any word.",
    "Would your folk at {pseat} watch for {thing}?",
};
} // namespace lost

namespace tale {
constexpr std::string_view W[] = {
    "Let me tell you a tale of my country. {tale}",
    "Here is a story the old folk tell. {tale}",
    "You may have tales of your own at {pseat}, but here is one of ours. {tale}",
};
constexpr std::string_view F[] = {
    "The evenings are long and the fire is warm.",
    "My old nurse used to tell me this one.",
    "I heard an old story by the fire last night.",
    "Every country has its fireside stories, and mine has more than most.",
};
constexpr std::string_view S[] = {
    "{tale}",
    "Listen, and judge it for yourself. {tale}",
    "Here it is: {tale}",
    "Here is a tale for the amusement of {pseat}. {tale}",
};
} // namespace tale

namespace omen {
constexpr std::string_view W[] = {
    "A strange thing has happened here. {omen} What do you think it means?",
    "{omen} My priest cannot say what it means; can you?",
    "I write to ask your wisdom. {omen} Has anything like it been seen at {pseat}?",
};
constexpr std::string_view F[] = {
    "Something has happened at {seat} that I cannot explain.",
    "My household is in a fright.",
    "I am not one for old wives' fears, but this has shaken me.",
    "The wise women of my lands are all in a flutter.",
};
constexpr std::string_view S[] = {
    "{omen} What do you make of it?",
    "{omen} Is it good luck or ill, do you think?",
    "Here is what was seen: {omen} What can it mean?",
    "{omen} Tell me if you have seen its like.",
};
} // namespace omen

namespace question {
constexpr std::string_view W[] = {
    "I need your counsel on a hard matter. {q} What would you do?",
    "{q} I cannot decide, and I would hear your view.",
    "Help me with a hard case, neighbour. {q} Should I show mercy or be stern?",
};
constexpr std::string_view F[] = {
    "I have a case before me that I cannot settle.",
    "My council is divided.",
    "Being a lord is not always easy.",
    "I would value a neighbour's view.",

};
constexpr std::string_view S[] = {
    "{q} What would you do?",
    "Here is the matter: {q} How would you judge it?",
    "{q} Should I be merciful or stern?",
    "{q} I would hear your counsel.",
};
} // namespace question

namespace apology {
constexpr std::string_view W[] = {
    "I have wronged you, and I am sorry for it. I hope you can forgive me.",
    "I write to apologise for what I did. It was badly done, and I regret it.",
    "I owe you an apology, and I give it freely. Let us put the matter behind us.",
};
constexpr std::string_view F[] = {
    "I have thought long on what passed between us.",
    "My conscience has given me no rest.",
    "I am not good at writing such letters.",
    "My chaplain says I must make amends.",
};
constexpr std::string_view S[] = {
    "I am sorry for the wrong I did you.",
    "I ask your pardon for what I did.",
    "Forgive me, for I was in the wrong.",
    "I regret what I did, and I hope you will accept my apology.",
};
} // namespace apology

namespace condolence {
constexpr std::string_view W[] = {
    "I was grieved by the tidings of {place}. Take heart, for fortune turns.",
    "The news from {place} was bitter. My thoughts are with you and your people.",
    "Many good men fell, the news from {place} tells me, and I am sorry for every one of them.",
};
constexpr std::string_view F[] = {
    "I have thought of little else since I heard.",
    "War is cruel to the best of us.",
    "I have lost battles myself, and I know how it feels.",
    "My chaplain has said a Mass for your fallen.",

};
constexpr std::string_view S[] = {
    "I share your grief at the news from {place}.",
    "You have my sympathy, for the tidings of {place} were hard.",
    "The dead of {place} are in my prayers.",
    "Take heart after the news from {place}, for better days will come.",

};
} // namespace condolence

namespace treasure {
constexpr std::string_view W[] = {
    "There is treasure buried in {shire}, or so an old parchment says. Give me {amount} gold for the "
    "digging, "
    "and you will share in what is found.",
    "My people believe there is a hoard in {shire}. If you put in {amount} gold, I will give you a share of "
    "whatever we dig up.",
    "I am told that treasure lies hidden in {shire}. Will you put {amount} gold towards the dig, for a share "
    "of the find?",
};
constexpr std::string_view F[] = {
    "An old shepherd came to me with a strange story.",
    "I found an old parchment in my chapel's library.",
    "A dying man told my priest a secret.",
    "Old tales of a buried hoard have come to my ears.",

};
constexpr std::string_view S[] = {
    "There is treasure in {shire}, so put in {amount} gold and share the find.",
    "For {amount} gold towards digging up the treasure in {shire}, you shall have a share of it.",
    "Send {amount} gold, and we shall dig in {shire} and split what we find.",
    "If you give {amount} gold, my men will dig in {shire} and you will share the spoils.",

};
} // namespace treasure

namespace secret {
constexpr std::string_view W[] = {
    "I know something about {other} that you would want to know. It is yours for {amount} gold.",
    "For {amount} gold I will tell you what I have learned of {other}. It is worth every coin.",
    "I have learned a secret of {other}. Send me {amount} gold and it is yours.",
};
constexpr std::string_view F[] = {
    "My spies have been busy.",
    "A little bird has told me something interesting.",
    "I have come by some knowledge that may be of use to you.",
    "Not everything I hear is idle gossip.",
};
constexpr std::string_view S[] = {
    "For {amount} gold I will tell you what I know of {other}.",
    "What I know of {other} is yours for {amount} gold.",
    "Send me {amount} gold and I will tell you the secret of {other}.",
    "I will sell you the truth about {other} for {amount} gold.",
};
} // namespace secret

namespace beg {
constexpr std::string_view W[] = {
    "I am in great need and must ask you for a loan of {amount} gold. I will repay it, on my honour.",
    "Hard times have come upon {house}. Could you lend me {amount} gold? I will pay it back in full.",
    "My coffers at {seat} are empty. I ask you for a loan of {amount} gold, to be repaid as soon as I can.",
};
constexpr std::string_view F[] = {
    "It shames me to write this letter.",
    "My treasury is empty and my creditors are at the gate.",
    "Times have been hard for my house.",
    "I would not ask if I had anywhere else to turn.",
};
constexpr std::string_view S[] = {
    "Lend me {amount} gold, I beg you, and I will repay it.",
    "Could you lend {amount} gold to {house}? I will pay it back.",
    "A loan of {amount} gold would save me, and I swear to repay it.",
    "I ask a loan of {amount} gold, to be returned to you from {seat} when I can.",
};
} // namespace beg

namespace gloat {
constexpr std::string_view W[] = {
    "My war with {other} goes just as I meant it to. I thought you would like to know.",
    "You will have heard that my banners ride where they please in the lands of {other}.",
    "{other} thought to test me, and they are learning their lesson.",
};
constexpr std::string_view F[] = {
    "My soldiers are singing in the streets.",
    "It has been a fine week for my banners.",
    "I have good news of the war.",
    "My enemies are learning a hard lesson.",
};
constexpr std::string_view S[] = {
    "{other} could find no answer to my army.",
    "{other} would not dare to meet my host.",
    "My host rides where it pleases in the lands of {other}.",
    "{other} will soon be suing to me for peace.",
};
} // namespace gloat

namespace plea {
constexpr std::string_view W[] = {
    "I am beaten, and I know it. I beg you for mercy and a truce.",
    "Spare {house}, I pray you. Grant me a truce and I will trouble you no more.",
    "My army is broken and {seat} lies open to you. I ask for mercy, and a truce.",
};
constexpr std::string_view F[] = {
    "I have no more soldiers to send.",
    "My walls will not hold much longer.",
    "I write as a beaten lord.",
    "My people are starving and my army is gone.",
};
constexpr std::string_view S[] = {
    "I beg you for mercy and a truce.",
    "Spare {house}, and grant me a truce.",
    "Have mercy on {seat}, I beg you, and let there be a truce.",
    "Grant me a truce, and I will not forget your mercy.",
};
} // namespace plea

namespace grateful {
constexpr std::string_view W[] = {
    "I thank you for {deed}. It will not be forgotten.",
    "In the name of {house}, I thank you for {deed}.",
    "I write only to thank you for {deed}. You have a friend in me.",
};
constexpr std::string_view F[] = {
    "I have not forgotten what you did.",
    "What you did deserves more than a word.",
    "My household speaks of you with warmth.",
    "I wished to write as soon as I heard.",

};
constexpr std::string_view S[] = {
    "I thank you for {deed}.",
    "I am grateful for {deed}.",
    "Let me thank you, warmly, for {deed}.",
    "You have my thanks for {deed}, and my friendship.",
};
} // namespace grateful

namespace silence {
constexpr std::string_view W[] = {
    "You never write to me. Have I offended you somehow?",
    "I have had no letter from {pseat} in a long while. Have you forgotten {house}?",
    "My messengers come back from you empty-handed. Do you not care for our friendship?",
};
constexpr std::string_view F[] = {
    "It has been a long time since I heard from you.",
    "Every morning I ask whether there are letters, and every morning there are none.",
    "Have you forgotten how to hold a pen?",
    "My herald tells me no rider has come from your lands in weeks.",
};
constexpr std::string_view S[] = {
    "I would know why you never write to me.",
    "Is {pseat} so far away that no letter can reach me from it?",
    "Is the friendship of {house} worth so little to you?",
    "I would be glad of a letter, however short.",
};
} // namespace silence

namespace assurance {
constexpr std::string_view W[] = {
    "I write to assure you that I mean you no harm. Whatever you may hear, I am your friend.",
    "Let there be no doubt between us: there is no ill will towards you in {house}.",
    "You have nothing to fear from me. My soldiers will never march on {pseat}.",
    "I give you my word that I intend you no harm, now or ever.",
};
constexpr std::string_view F[] = {
    "There has been idle talk of my intentions.",
    "Rumours fly fast in these uneasy times.",
    "I have heard that you doubt my friendship.",
    "My soldiers have been on the move, and I would not have you misjudge it.",
};
constexpr std::string_view S[] = {
    "I assure you that I mean you no harm.",
    "There is no quarrel between {house} and you, and I want none.",
    "Not one man of mine will ever be turned against {pseat}.",
    "Rest easy, for I intend you nothing but good.",
};
} // namespace assurance

namespace poach {
constexpr std::string_view W[] = {
    "Your people have been poaching in my forests and grazing their beasts on my land. I demand {amount} "
    "gold "
    "in amends.",
    "Men from {pseat} were caught trespassing in my park. Pay {amount} gold, or I will take payment my own "
    "way.",
    "Your folk have trespassed on my lands once too often. I want {amount} gold for the damage.",
};
constexpr std::string_view F[] = {
    "My foresters caught a band of your people in my woods.",
    "I have had complaints from my villages.",
    "Fences have been broken and deer taken.",
    "Your people seem to think my lands are theirs.",
};
constexpr std::string_view S[] = {
    "I demand {amount} gold in amends for the trespass.",
    "Pay {amount} gold for the damage done.",
    "Send {amount} gold, or I will see to the matter myself.",
    "The trespassers came from {pseat}, and I want {amount} gold for it.",

};
} // namespace poach

namespace caught {
constexpr std::string_view W[] = {
    "I must own to a lie. I told you {that}, and I knew better. I am ashamed of it.",
    "I wrote to you {that}, knowing better, and I ask your pardon.",
    "The truth must out: I told you {that}, and I told it knowingly. I am sorry.",
};
constexpr std::string_view F[] = {
    "My conscience will not let me rest.",
    "I have been found out, and rightly so.",
    "I will not pretend any longer.",
    "It is hard to write this letter, but I must.",
};
constexpr std::string_view S[] = {
    "I told you {that}, and I did it knowingly.",
    "I own it freely: I told you {that}, and I should not have.",
    "When I wrote {that}, I meant to mislead you, and I am sorry.",
    "I confess that I told you {that}, and that I meant you to believe it. I ask your pardon.",
};
} // namespace caught

namespace repay {
constexpr std::string_view W[] = {
    "I send you {amount} gold, which I owe you. My thanks for your patience.",
    "Here are the {amount} gold I borrowed, repaid in full.",
    "My carts bring {amount} gold to {pseat}, to settle my debt to you.",
};
constexpr std::string_view F[] = {
    "I do not like to be beholden to anyone.",
    "My coffers are full again, thank heaven.",
    "I have not forgotten what I owe you.",
    "My treasurer has counted out the coin.",

};
constexpr std::string_view S[] = {
    "I send you {amount} gold, and my debt is paid.",
    "Here is {amount} gold, and my account with you is clear.",
    "{amount} gold is on its way to {pseat}, in settlement of my debt.",
    "Please accept {amount} gold in repayment, with my thanks.",

};
} // namespace repay

namespace dug {
constexpr std::string_view W[] = {"{dug}"};
constexpr std::string_view F[] = {
    "We have finished digging in {shire}.",
    "My diggers have come back from {shire}.",
    "The digging is done, and I write with the news.",
    "You will want to know how our venture in {shire} turned out.",
};
constexpr std::string_view S[] = {"{dug}"};
} // namespace dug

namespace back {
constexpr std::string_view W[] = {"{recall} {after}"};
} // namespace back

struct Kind {
    std::string_view kind;
    Texts whole, first, second;
    std::string_view tone;
};

#define KIND(k, tone)                                                                                        \
    Kind {                                                                                                   \
#k, k::W, k::F, k::S, tone                                                                           \
    }

// In key order.
constexpr Kind KINDS[] = {
    KIND(trade, ""),
    KIND(alliance, ""),
    KIND(truce, ""),
    KIND(tribute, "grave"),
    KIND(war, "grave"),
    KIND(gift, "glad"),
    KIND(help, "sad"),
    KIND(greeting, ""),
    KIND(praise, "glad"),
    KIND(rank, "glad"),
    KIND(taunt, "grave"),
    KIND(jeer, "grave"),
    KIND(warning, ""),
    KIND(news, ""),
    KIND(request, ""),
    KIND(border, ""),
    KIND(vein, ""),
    KIND(feast, "glad"),
    KIND(tournament, ""),
    KIND(threat, "grave"),
    KIND(advice, ""),
    KIND(thanks, "glad"),
    KIND(peace, "sad"),
    KIND(sorry, "sad"),
    KIND(gossip, ""),
    KIND(harvest, "plain"),
    KIND(weather, "plain"),
    KIND(wedding, "glad"),
    KIND(birth, "glad"),
    KIND(wager, ""),
    KIND(joke, "glad"),
    KIND(riddle, "glad"),
    KIND(boast, ""),
    KIND(outlaws, ""),
    KIND(passage, ""),
    KIND(present, "glad"),
    KIND(opinion, ""),
    KIND(hunt, "glad"),
    KIND(dare, ""),
    KIND(alms, ""),
    KIND(fair, "glad"),
    KIND(rumour, ""),
    KIND(lost, ""),
    KIND(tale, "glad"),
    KIND(omen, ""),
    KIND(question, ""),
    KIND(apology, "sad"),
    KIND(condolence, "sad"),
    KIND(treasure, ""),
    KIND(secret, ""),
    KIND(beg, "sad"),
    KIND(gloat, "plain"),
    KIND(plea, "sad"),
    KIND(grateful, "glad"),
    KIND(silence, "plain"),
    KIND(assurance, ""),
    KIND(poach, "grave"),
    KIND(caught, "sad"),
    KIND(repay, "plain"),
    KIND(dug, "plain"),
    Kind{"back", back::W, {}, {}, "plain"},
};

#undef KIND

constexpr auto KIND_NAMES = [] {
    std::array<std::string_view, std::size(KINDS)> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = KINDS[i].kind;
    return names;
}();

const Kind* find(std::string_view kind) {
    auto it = std::find_if(std::begin(KINDS), std::end(KINDS), [&](const Kind& k) { return k.kind == kind; });
    return it == std::end(KINDS) ? nullptr : &*it;
}

constexpr std::string_view NO_ANSWER[] = {"war",    "gift",    "rank", "jeer",  "news", "advice",
                                          "thanks", "weather", "tale", "repay", "dug"};

constexpr std::string_view WRONGS[] = {"taunt", "jeer", "threat", "tribute", "poach", "rumour"};

constexpr std::string_view CHAT[] = {"gossip", "harvest", "weather", "wedding", "birth", "wager",   "joke",
                                     "riddle", "boast",   "present", "opinion", "hunt",  "dare",    "alms",
                                     "fair",   "rumour",  "lost",    "tale",    "omen",  "question"};

struct Cost {
    std::string_view kind;
    int points;
};

constexpr Cost UNANSWERED[] = {
    {"silence", -3}, {"plea", -3},       {"poach", -3},   {"wedding", -2}, {"hunt", -2},
    {"lost", -2},    {"beg", -2},        {"passage", -2}, {"birth", -1},   {"question", -1},
    {"alms", -1},    {"outlaws", -1},    {"rumour", -1},  {"dare", -1},    {"apology", -1},
    {"back", -1},    {"condolence", -1}, {"present", -1}, {"fair", -1},
};

constexpr auto UNANSWERED_NAMES = [] {
    std::array<std::string_view, std::size(UNANSWERED)> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = UNANSWERED[i].kind;
    return names;
}();

} // namespace

Texts body_kinds() {
    return KIND_NAMES;
}

Texts body(std::string_view kind) {
    const Kind* k = find(kind);
    return k ? k->whole : Texts{};
}

Halves body2(std::string_view kind) {
    const Kind* k = find(kind);
    return k ? Halves{k->first, k->second} : Halves{};
}

std::string_view tone(std::string_view kind) {
    const Kind* k = find(kind);
    return k ? k->tone : std::string_view{};
}

Texts no_answer() {
    return NO_ANSWER;
}
Texts wrongs() {
    return WRONGS;
}
Texts chat() {
    return CHAT;
}

std::optional<int> unanswered(std::string_view kind) {
    for (const auto& c : UNANSWERED)
        if (c.kind == kind) return c.points;
    return std::nullopt;
}

Texts unanswered_kinds() {
    return UNANSWERED_NAMES;
}

} // namespace zz::letter_tables
