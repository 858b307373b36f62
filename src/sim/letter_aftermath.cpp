// The key sets that steer a reply and the texts that follow an answer: what the player did and how
// it is recalled, follow-up letters, late replies, counsel results, waiting notes and hearsay.
#include "sim/letter_replies_sections.h"
#include "sim/letter_reply_tables.h"

#include <algorithm>

namespace zz::LetterReplies {

namespace {

// Remarks on the lord's humour: 0 excuses a short temper, 1 tells of good cheer.
constexpr std::string_view HUMOUR_T[] = {
    "@0",
    "Forgive a curt hand; the week has been a trying one.",
    "I am not myself today, so bear with me.",
    "My humour is sour of late, and you must pardon it.",
    "If I seem sharp, put it down to a bad night.",
    "Pardon my bluntness, for nothing has gone right this month.",
    "My gout is at me again, so forgive the curt hand.",
    "@1",
    "I write in good health this morning, thank heaven.",
    "I write from the garden at {seat}, which is in flower.",
    "The sun is out, and I write by an open window.",
    "I slept well last night, which is rare for me.",
    "Forgive my hasty hand; the hounds are waiting for me.",
    "My hawk flew well this morning; the day is well begun.",
};

// Keys whose reply counts as displeased.
constexpr std::string_view SOUR_T[] = {
    "trade:no",
    "alliance:no",
    "truce:no",
    "tribute:no",
    "help:no",
    "greeting:cold",
    "praise:boast",
    "taunt:ignore",
    "taunt:insult",
    "taunt:laughed",
    "warning:doubt",
    "request:sellno",
    "request:no",
    "border:firm",
    "vein:no",
    "feast:no",
    "tournament:lose",
    "tournament:no",
    "threat:defy",
    "peace:moreno",
    "peace:no",
    "gossip:scold",
    "wedding:no",
    "birth:no",
    "wager:no",
    "joke:hurt",
    "joke:old",
    "boast:stung",
    "boast:outbad",
    "outlaws:shrug",
    "passage:tollno",
    "passage:refuse",
    "present:refuse",
    "opinion:differ",
    "opinion:mum",
    "hunt:no",
    "apology:amendsno",
    "apology:cold",
    "condolence:stiffbad",
    "condolence:askno",
    "dare:decline",
    "dare:mock",
    "treasure:alone",
    "treasure:scoff",
    "secret:haggleno",
    "secret:no",
    "beg:no",
    "gloat:shrug",
    "gloat:warn",
    "plea:no",
    "grateful:payno",
    "silence:busy",
    "assurance:waryhurt",
    "alms:no",
    "fair:no",
    "rumour:denyno",
    "rumour:laughbad",
    "rumour:own",
    "lost:keepbad",
    "lost:no",
    "omen:nonbad",
    "poach:deny",
    "caught:amendsno",
    "caught:shame",
    "back:standbad",
    "write:greet:c",
    "write:flatter:c",
    "write:flatter:again",
    "write:news:c",
    "write:insult:c",
    "write:advice:c",
    "write:about:c",
    "write:thanks:c",
    "write:boast:c",
    "write:joke:c",
    "write:wager:no",
    "write:outlaws:c",
    "write:favour:c",
    "write:sorry:c",
    "write:threat:c",
    "write:accuse:shrug",
    "write:accuse:angry",
    "write:accuse:none",
};
// Keys that draw the angriest exclamation of a displeased reply.
constexpr std::string_view HOT_T[] = {
    "tribute:no",     "help:no",
    "taunt:insult",   "vein:no",
    "threat:defy",    "boast:stung",
    "present:refuse", "dare:mock",
    "plea:no",        "rumour:own",
    "caught:shame",   "write:insult:c",
    "write:threat:c", "write:accuse:angry",
};
// Keys that draw the warmest exclamation of a pleased reply.
constexpr std::string_view GLAD_T[] = {
    "alliance:yes",   "help:yes",       "greeting:gift",   "request:give", "border:pay", "harvest:share",
    "wedding:attend", "present:return", "apology:forgive", "beg:give",     "plea:mercy", "silence:gift",
    "alms:give",      "lost:found",     "caught:forgive",  "back:gift",
};
// Keys whose reply never opens with an exclamation.
constexpr std::string_view PLAIN_T[] = {
    "taunt:ignore",      "taunt:threat",     "taunt:laughed",    "request:sellno",   "vein:sell",
    "feast:gift",        "feast:no",         "tournament:win",   "tournament:lose",  "tournament:no",
    "peace:yes",         "peace:more",       "peace:moreno",     "peace:no",         "sorry:help",
    "sorry:proud",       "harvest:gift",     "wager:won",        "wager:owes",       "wager:lost",
    "riddle:right",      "riddle:wrong",     "riddle:pass",      "dare:won",         "dare:lost",
    "secret:buy",        "secret:haggle",    "lost:found",       "lost:tried",       "write:about:w",
    "write:wager:won",   "write:wager:owes", "write:wager:lost", "write:sorry:none", "write:accuse:pay",
    "write:accuse:none",
};
// Keys whose reply may come late or never.
constexpr std::string_view SLOW_T[] = {
    "greeting:warm",    "greeting:cold",
    "praise:thanks",    "praise:boast",
    "taunt:ignore",     "taunt:insult",
    "warning:thanks",   "warning:doubt",
    "request:no",       "border:sorry",
    "border:firm",      "feast:gift",
    "feast:no",         "tournament:no",
    "threat:yield",     "threat:defy",
    "sorry:proud",      "gossip:thanks",
    "gossip:scold",     "harvest:well",
    "harvest:poor",     "wedding:wishes",
    "wedding:no",       "birth:wishes",
    "birth:no",         "wager:no",
    "joke:laugh",       "joke:groan",
    "joke:hurt",        "joke:back",
    "joke:old",         "boast:admire",
    "boast:tease",      "boast:stung",
    "boast:outdo",      "boast:outbad",
    "outlaws:patrol",   "outlaws:shrug",
    "passage:grant",    "passage:refuse",
    "present:accept",   "present:refuse",
    "opinion:agree",    "opinion:differ",
    "opinion:mum",      "hunt:send",
    "hunt:no",          "apology:forgive",
    "apology:cold",     "condolence:thanks",
    "condolence:stiff", "condolence:stiffbad",
    "dare:decline",     "dare:mock",
    "treasure:alone",   "treasure:scoff",
    "secret:no",        "beg:no",
    "gloat:cheer",      "gloat:shrug",
    "gloat:warn",       "gloat:warned",
    "grateful:modest",  "grateful:favour",
    "silence:sorry",    "silence:busy",
    "silence:busyok",   "assurance:thanks",
    "assurance:wary",   "assurance:waryhurt",
    "alms:small",       "alms:no",
    "fair:no",          "rumour:deny",
    "rumour:denyno",    "rumour:laugh",
    "rumour:laughbad",  "rumour:own",
    "lost:keep",        "lost:keepbad",
    "lost:no",          "omen:good",
    "omen:ill",         "omen:non",
    "omen:nonbad",      "poach:sorry",
    "poach:deny",       "caught:forgive",
    "caught:shame",     "write:greet:w",
    "write:greet:c",    "write:flatter:w",
    "write:flatter:c",  "write:flatter:again",
    "write:news:c",     "write:insult:w",
    "write:insult:c",   "write:advice:c",
    "write:about:c",    "write:thanks:w",
    "write:thanks:c",   "write:boast:w",
    "write:boast:c",    "write:joke:w",
    "write:joke:c",     "write:outlaws:c",
    "write:sorry:w",    "write:sorry:c",
    "write:sorry:none", "write:threat:w",
    "write:threat:c",
};

// What the player did, as a clause that follows "you". Pairs of keys for one deed share a phrase.
constexpr Phrase DID_T[] = {
    {"trade:yes", "took up my offer of trade"},
    {"trade:no", "turned down my offer of trade"},
    {"alliance:yes", "swore alliance with my house"},
    {"alliance:no", "refused my hand in alliance"},
    {"truce:no", "refused the truce I offered"},
    {"tribute:yes", "paid the tribute I asked"},
    {"tribute:no", "refused me my tribute"},
    {"help:yes", "joined my war when I called"},
    {"help:no", "left me to fight alone"},
    {"greeting:warm", "answered my first letter warmly"},
    {"greeting:gift", "sent gold with your first greeting"},
    {"greeting:cold", "answered my greeting coldly"},
    {"praise:thanks", "took my praise with grace"},
    {"praise:boast", "crowed over the victory I praised"},
    {"taunt:ignore", "let my taunt pass in silence"},
    {"taunt:insult", "answered my taunt with insults"},
    {"warning:thanks", "heeded my warning"},
    {"warning:doubt", "doubted my warning"},
    {"warning:check", "sent a rider to test my warning"},
    {"request:give", "sent me what I asked as a gift"},
    {"request:sell", "sold me what I needed"},
    {"request:sellno", "asked a price I could not pay"},
    {"request:no", "refused me in my need"},
    {"border:sorry", "gave me your word about the border"},
    {"border:firm", "kept your soldiers on my border"},
    {"border:pay", "paid to ease my fears about the border"},
    {"vein:share", "shared your gold vein with me"},
    {"vein:no", "kept all the gold of your vein from me"},
    {"feast:attend", "came to my feast"},
    {"feast:gift", "sent gold when you could not feast with me"},
    {"feast:no", "declined my feast"},
    {"tournament:win", "sent a champion who won my tournament"},
    {"tournament:lose", "sent a champion to my lists"},
    {"tournament:no", "sent no champion to my tournament"},
    {"threat:yield", "gave way to my warning"},
    {"threat:defy", "defied me"},
    {"sorry:help", "let me help you after your defeat"},
    {"sorry:proud", "declined my help with thanks"},
    {"gossip:thanks", "thanked me for my news"},
    {"gossip:scold", "chided me for my gossip"},
    {"gossip:check", "sent a rider to test my gossip"},
    {"harvest:well", "told me your barns were full"},
    {"harvest:gift", "told me your harvest was thin"},
    {"harvest:poor", "told me your harvest was thin"},
    {"harvest:share", "sent food to my people"},
    {"wedding:attend", "danced at the wedding in my house"},
    {"wedding:gift", "sent a gift for the wedding"},
    {"wedding:wishes", "sent good wishes for the wedding"},
    {"wedding:no", "sent nothing for the wedding"},
    {"birth:gift", "sent a gift for my child's cradle"},
    {"birth:wishes", "wished my child well"},
    {"birth:no", "had no word for my child"},
    {"wager:won", "won a wager off me"},
    {"wager:lost", "lost a wager to me"},
    {"wager:no", "would not take my wager"},
    {"joke:laugh", "laughed at my jest"},
    {"joke:groan", "groaned at my jest"},
    {"joke:hurt", "scorned my jest"},
    {"joke:back", "sent me a better jest"},
    {"joke:old", "sent me a jest older than my hall"},
    {"riddle:right", "answered my riddle rightly"},
    {"riddle:wrong", "guessed wrong at my riddle"},
    {"riddle:pass", "gave up my riddle"},
    {"boast:admire", "admired my boast"},
    {"boast:tease", "teased me about my boast"},
    {"boast:stung", "mocked my boast"},
    {"boast:outdo", "answered my boast with a bigger one"},
    {"boast:outbad", "answered my boast with a bigger one"},
    {"outlaws:join", "paid your share of my outlaw hunt"},
    {"outlaws:patrol", "sent patrols against the outlaws"},
    {"outlaws:shrug", "left me to deal with the outlaws"},
    {"passage:grant", "let my people use your roads"},
    {"passage:toll", "charged my people a toll"},
    {"passage:tollno", "asked a toll of me for a courtesy"},
    {"passage:refuse", "shut your roads to my people"},
    {"present:accept", "accepted my present"},
    {"present:return", "sent a present back to me"},
    {"present:refuse", "sent back my present"},
    {"opinion:agree", "agreed with me about another house"},
    {"opinion:differ", "differed with me about another house"},
    {"opinion:mum", "kept your opinion from me"},
    {"hunt:go", "rode to my hunt"},
    {"hunt:send", "sent your huntsman to my hunt"},
    {"hunt:no", "would not hunt with me"},
    {"apology:forgive", "forgave me when I begged pardon"},
    {"apology:amends", "took amends from me"},
    {"apology:amendsno", "asked gold for your forgiveness"},
    {"apology:cold", "would not forgive me"},
    {"condolence:thanks", "took my sympathy kindly"},
    {"condolence:stiff", "said you needed no pity of mine"},
    {"condolence:stiffbad", "said you needed no pity of mine"},
    {"condolence:ask", "asked me for food after your defeat"},
    {"dare:won", "beat my champion at a dare"},
    {"dare:lost", "took my dare and lost"},
    {"dare:decline", "declined my dare"},
    {"dare:mock", "said my dares were for squires"},
    {"treasure:alone", "wished me luck with my treasure"},
    {"treasure:scoff", "scoffed at my treasure"},
    {"secret:buy", "bought a secret from me"},
    {"secret:haggle", "haggled for my secret"},
    {"secret:haggleno", "haggled too hard for my secret"},
    {"secret:no", "refused to buy my secret"},
    {"beg:give", "gave me gold when I begged"},
    {"beg:no", "refused me gold when I begged"},
    {"gloat:cheer", "cheered my victory"},
    {"gloat:shrug", "shrugged at my victory"},
    {"gloat:warn", "lectured me on pride"},
    {"gloat:warned", "warned me kindly against pride"},
    {"plea:mercy", "showed me mercy"},
    {"plea:terms", "took my stores as the price of peace"},
    {"grateful:modest", "said your kindness to me was nothing"},
    {"grateful:favour", "made me owe you a favour"},
    {"grateful:pay", "asked me for a reward"},
    {"grateful:payno", "asked payment for a kindness to me"},
    {"silence:sorry", "wrote me a long and friendly letter"},
    {"silence:gift", "sent gold with your apologies"},
    {"silence:busy", "said you had been too busy to write"},
    {"silence:busyok", "said you had been too busy to write"},
    {"assurance:thanks", "took me at my word"},
    {"assurance:wary", "kept your guard up against me"},
    {"assurance:waryhurt", "kept your guard up against me"},
    {"assurance:dodge", "asked me to sign a truce"},
    {"alms:give", "gave to my good cause"},
    {"alms:small", "sent a few coins for my cause"},
    {"alms:no", "gave nothing to the poor I spoke for"},
    {"fair:send", "sent your merchants to my fair"},
    {"fair:prize", "gave a prize at my fair"},
    {"fair:no", "stayed away from my fair"},
    {"rumour:deny", "denied the rumour I asked about"},
    {"rumour:denyno", "denied the rumour I asked about"},
    {"rumour:laugh", "laughed at the rumour I asked about"},
    {"rumour:laughbad", "laughed at the rumour I asked about"},
    {"rumour:own", "owned the rumour was true"},
    {"lost:found", "found what I had lost"},
    {"lost:tried", "searched for what I had lost"},
    {"lost:keep", "jested about what I had lost"},
    {"lost:keepbad", "jested about what I had lost"},
    {"lost:no", "said you had seen nothing of my loss"},
    {"omen:good", "called my omen a good sign"},
    {"omen:ill", "said my omen boded ill"},
    {"omen:non", "said my omen meant nothing"},
    {"omen:nonbad", "said my omen meant nothing"},
    {"question:mercy", "counselled me to mercy"},
    {"question:stern", "counselled me to a firm hand"},
    {"question:coin", "counselled me to let gold settle it"},
    {"poach:pay", "paid for the poaching in my woods"},
    {"poach:sorry", "promised to curb your poachers"},
    {"poach:deny", "denied the poaching in my woods"},
    {"caught:forgive", "forgave me my lie"},
    {"caught:amends", "fined me for my lie"},
    {"caught:amendsno", "asked a fine of me for my lie"},
    {"caught:shame", "shamed me before the whole realm"},
    {"back:mend", "wrote to set things right between us"},
    {"back:gift", "sent gold with a kind word"},
    {"back:stand", "stood by your words to me"},
    {"back:standbad", "stood by your words to me"},
    {"write:greet:w", "sent me your greetings"},
    {"write:greet:c", "sent me your greetings"},
    {"write:flatter:w", "flattered me"},
    {"write:flatter:c", "tried to flatter me"},
    {"write:flatter:again", "flattered me twice in a week"},
    {"write:news:w", "asked me for the news"},
    {"write:news:c", "asked me for the news"},
    {"write:insult:w", "insulted me"},
    {"write:insult:c", "insulted me"},
    {"write:advice:w", "asked my counsel"},
    {"write:advice:c", "asked my counsel"},
    {"write:about:w", "asked my view of another house"},
    {"write:about:c", "asked me to speak of another house"},
    {"write:thanks:w", "thanked me for my kindness"},
    {"write:thanks:c", "thanked me for nothing at all"},
    {"write:boast:w", "boasted to me of your deeds"},
    {"write:boast:c", "wearied me with your boasting"},
    {"write:joke:w", "sent me a jest"},
    {"write:joke:c", "sent me a jest"},
    {"write:wager:won", "won a wager you put to me"},
    {"write:wager:lost", "lost a wager you put to me"},
    {"write:wager:no", "proposed a wager I declined"},
    {"write:outlaws:w", "asked my help against the outlaws"},
    {"write:outlaws:c", "asked my help against the outlaws"},
    {"write:favour:w", "called in the favour I owed"},
    {"write:favour:c", "called in a favour I did not owe"},
    {"write:sorry:w", "begged my pardon"},
    {"write:sorry:c", "begged my pardon"},
    {"write:threat:w", "threatened me"},
    {"write:threat:c", "threatened me"},
    {"write:accuse:pay", "caught me in a lie"},
    {"write:accuse:shrug", "called me a liar"},
    {"write:accuse:angry", "called me a liar"},
    {"write:accuse:none", "called me a liar without cause"},
};

// Lines that open a follow-up by recalling the deed: 0 a pleasing one, 1 one that displeased.
constexpr std::string_view RECALL_T[] = {
    "@0",
    "I have not forgotten that you {did}.",
    "You {did}, and I remember it gladly.",
    "I think of it still: you {did}.",
    "I think often of how you {did}.",
    "You {did}. That was well done.",
    "My house remembers that you {did}.",
    "@1",
    "It still rankles that you {did}.",
    "You {did}, and I have not forgotten.",
    "I cannot put from my mind that you {did}.",
    "You {did}. That sat ill with me.",
    "It troubles me yet that you {did}.",
    "My house has marked that you {did}.",
};

// What the lord makes of the deed: 0 warm, 1 cool and asking it be mended or explained.
constexpr std::string_view TURN_T[] = {
    "@honourable:0",
    "Such a deed is not forgotten at {seat}, and I hold you in honour for it.",
    "It was the act of a true friend, and I shall repay it in kind.",
    "I count it to your honour, and I wished you to know it.",
    "Good faith like yours deserves a word of thanks, and here it is.",
    "I mean to keep faith with you as you kept faith with me.",
    "@honourable:1",
    "It sits ill with my honour. I would have you explain it plainly.",
    "I had thought better of you. Mend it, if you value our friendship.",
    "A word of explanation would go far to set this right.",
    "It weighs on me still. Tell me it was not meant as it seemed.",
    "Honour asks that you make it good. Will you?",
    "@aggressive:0",
    "That was boldly done, and I respect boldness above all.",
    "I like a neighbour who does such things. Long may it last.",
    "Deeds like that earn the respect of my sword.",
    "It showed spine, and I have not forgotten it.",
    "Good. A soldier remembers who stood firm.",
    "@aggressive:1",
    "It galls me. Make it right, or answer for it.",
    "I do not forget such things. Explain yourself, and quickly.",
    "It sticks in my throat. Mend it before my patience runs out.",
    "Soldiers have died for less. What have you to say?",
    "I want an answer for it, and a good one.",
    "@merchant:0",
    "I have written it in my ledger on the credit side, where it belongs.",
    "It was good business for us both, and I thank you.",
    "Such dealing is worth more than gold to me.",
    "Your account with me stands the better for it.",
    "It paid handsomely in goodwill, and I mean to repay the debt.",
    "@merchant:1",
    "It sits on the debit side of my ledger still. Shall we balance it?",
    "It cost me, and I would have you make it good.",
    "Bad dealing, I call it. Will you settle the account?",
    "I have not written it off yet. Explain it, and I may.",
    "My ledger shows a loss against your name. Mend it, I pray you.",
    "@cunning:0",
    "I keep a little note of such kindnesses, and yours is written in gold.",
    "It was clever of you, and I do so admire cleverness.",
    "I have put it away among my fondest memories.",
    "Such things bind friends together, do they not?",
    "I have made a little note of it. I make notes of everything, you know.",
    "@cunning:1",
    "I have a note of it, and notes have a way of being read. Shall we talk?",
    "It would be wise to explain it to me. Quietly, between ourselves.",
    "I have not let it go. Perhaps you would care to make amends?",
    "It lingers, like a bad taste. You could sweeten it, if you chose.",
    "Some say such things are best mended early. I agree with them.",
    "@pious:0",
    "Heaven smiled on it, and so did I. I pray for you daily.",
    "It was a Christian deed, and I thank God for you.",
    "I lit a candle for you in thanks for it.",
    "Such kindness is a blessing, and I count it so.",
    "The saints surely marked it, as I did.",
    "@pious:1",
    "It weighs on my heart. I pray you, mend it.",
    "I have prayed over it, and still it grieves me. Will you not explain?",
    "Forgiveness is easier when it is asked. Will you ask it?",
    "It troubles my conscience and, I hope, yours. Let us make peace.",
    "I cannot put it from my prayers. Set it right, for both our sakes.",
    "@defensive:0",
    "It eased my mind, and I have slept better since.",
    "I felt safer for it, and I have not forgotten.",
    "It was a comfort to me in uneasy times.",
    "My walls seemed higher for it. I thank you still.",
    "A deed like that makes a border feel safe.",
    "@defensive:1",
    "It troubles my sleep. Tell me I have nothing to fear.",
    "It has made me uneasy. Will you set my mind at rest?",
    "I have doubled my watch since. Give me a reason to stand them down.",
    "I cannot feel safe until it is explained.",
    "It keeps me wakeful at night. Mend it, I beg you.",
};

// Letter kinds a lord may write next after a pleased answer with the key.
constexpr std::string_view THREAD_T[] = {
    "@feast:attend",
    "hunt",
    "wager",
    "@hunt:go",
    "feast",
    "wager",
    "@joke:laugh",
    "joke",
    "riddle",
    "@joke:back",
    "joke",
    "@riddle:right",
    "riddle",
    "@riddle:wrong",
    "riddle",
    "@wager:lost",
    "wager",
    "@wager:won",
    "wager",
    "@gossip:thanks",
    "gossip",
    "secret",
    "@opinion:agree",
    "gossip",
    "secret",
    "@present:accept",
    "hunt",
    "feast",
    "@boast:outdo",
    "dare",
    "@boast:admire",
    "boast",
    "@dare:won",
    "dare",
    "wager",
    "@dare:lost",
    "dare",
    "@alms:give",
    "tale",
    "@greeting:warm",
    "gossip",
    "harvest",
    "hunt",
    "@greeting:gift",
    "present",
    "feast",
    "@request:give",
    "present",
    "@lost:found",
    "present",
    "@wedding:attend",
    "feast",
    "@omen:good",
    "tale",
    "@write:joke:w",
    "joke",
    "@write:greet:w",
    "harvest",
    "weather",
    "gossip",
    "@write:flatter:w",
    "boast",
    "@write:advice:w",
    "question",
    "@write:boast:w",
    "dare",
    "@write:wager:won",
    "wager",
    "@write:wager:lost",
    "wager",
    "@write:news:w",
    "gossip",
    "@write:thanks:w",
    "tale",
};

// A warm follow-up that carries gold; {give} is the gift.
constexpr std::string_view WITH_GIFT_T[] = {
    "{give} comes with this letter, as a token of friendship.",
    "I send {give} with this letter, and my goodwill.",
    "Take {give} with this, and think kindly of me.",
    "This letter carries {give}, a small token of my regard.",
};

// A warm follow-up that promises a present to come.
constexpr std::string_view WITH_PROMISE_T[] = {
    "A present is on its way to you, or will be very soon.",
    "I mean to send you a gift before long, as a token of friendship.",
    "When the carts next leave {seat}, one of them will carry a present for you.",
    "Look for a present from me shortly, for I have something fine in mind.",
};

// Excuses that open a reply that comes late.
constexpr std::string_view LATE_T[] = {
    "Forgive me for answering so late; the roads have been foul.",
    "Your letter lay too long unanswered, and I beg your pardon.",
    "My clerk fell sick, so this answer comes late.",
    "I have been much abroad, hence my slow reply.",
    "Pardon the delay, for my messenger lost his horse on the way.",
    "This comes later than I meant, for affairs have kept me busy.",
};

// How the player's counsel turned out: 0 well, 1 badly.
constexpr std::string_view RESULT_T[] = {
    "@0",
    "I followed your counsel, and it turned out very well.",
    "Your advice was sound. The matter is happily settled.",
    "It went as you said it would, and I thank you.",
    "All is well again, thanks to your wise counsel.",
    "@1",
    "I followed your counsel, and it went badly for me.",
    "Your advice proved poor. The matter is worse than before.",
    "It did not go as you said. I regret listening.",
    "Things went ill, and I blame your counsel for it.",
};

// The note that stands while a reply to the player's answer is awaited; {seat} is the lord's seat.
constexpr std::string_view SENT_T[] = {
    "Your answer has gone to {seat}. No reply has come back yet.",
    "Your messenger rode for {seat} with your answer. You wait for word in return.",
    "Your letter is delivered at {seat}. As yet there is no answer from there.",
};

// What the player is told when a reply to the player's own letter comes later or never.
constexpr std::string_view WROTE_T[] = {
    "Your letter is on its way to {seat}. An answer may come in time, or not at all.",
    "A rider carries your letter to {seat}. Whether a reply will follow, none can say.",
    "Your messenger has set out for {seat}. Perhaps an answer will come back with him, perhaps not.",
};

// A lord's view of another house by stance: 0 at war, 1 friends, 2 ill will, 3 indifferent.
constexpr std::string_view ABOUT_T[] = {
    "@0",
    "{other} will have no peace from me until they are humbled.",
    "We are at war with {other}, and I will not pretend otherwise.",
    "I trust {other} as far as I could throw their keep.",
    "@1",
    "{other} stood by me once, and I will hear nothing against them.",
    "I think well of {other}. They have never played me false.",
    "You will find no better neighbours than {other}, in my view.",
    "@2",
    "{other} cannot be trusted, to my mind.",
    "I have little love for {other}, and they have less for me.",
    "Keep {other} at arm's length. I do.",
    "@3",
    "{other} went their way long ago, and I went mine.",
    "I have no quarrel with {other}, nor any great friendship.",
    "Of {other} I know little, good or ill.",
};

// What the other house says of the player: 0 ill, 1 well.
constexpr std::string_view ABOUT_YOU_T[] = {
    "@0",
    "They speak ill of you at their table, I hear.",
    "I am told they curse your name over their cups.",
    "They have no kind word for you, by all accounts.",
    "@1",
    "They speak warmly of you, which is more than most do.",
    "I hear they think highly of you.",
    "They have said kind things of you in my hearing.",
};

// Something the other house told the player is false; {that} is its claim.
constexpr std::string_view UNMASK_T[] = {
    "If they told you {that}, they lied. It is not so.",
    "I hear they told you {that}. Do not believe a word of it.",
    "They assured you {that}. It was a lie, and I know it.",
};

// The other house's sworn word is not to be leaned on.
constexpr std::string_view UNMASK_WORD_T[] = {
    "Do not lean on any promise of {other}, for their word has failed before and will again.",
    "I would not trust the sworn word of {other} further than I could see it from my walls.",
    "Whatever they have sworn to you, I would lean on it no more than on a rotten stair.",
};

// News that contradicts another lord's lie; {that} is the lie's claim.
constexpr std::string_view CONTRA_T[] = {
    "Someone may have told you {that}. Whoever said it was mistaken.",
    "You may have heard {that}. It is not true, whatever was said.",
    "If you were told {that}, you were told wrongly. I have it on good authority.",
    "Perhaps some letter told you {that}. It was wrong, and I can prove it.",
};

// The table is split into sections on the first call and kept for the rest of the program. Later
// calls return the same object, so references to it and to its lists stay good. Initialisation of
// a local static is also guarded by the language if two threads arrive at once. The other section
// accessors below work in the same way.
const detail::Sections& humour() {
    static const detail::Sections s(HUMOUR_T);
    return s;
}
// Sections here are reached by position through numbered, so "@0" must stay ahead of "@1" in
// RECALL_T. Swapping the two blocks would make pleased lords sound resentful, though the marker
// names would still look right.
const detail::Sections& recall() {
    static const detail::Sections s(RECALL_T);
    return s;
}
// Unlike its neighbours, this table names sections by personality and list, as in "@merchant:1",
// so it is read through by_personality and not through numbered. There are six personalities with
// two sections each, twelve in all.
const detail::Sections& turn() {
    static const detail::Sections s(TURN_T);
    return s;
}
// The section names are reply keys such as "feast:attend", and the lines under them are letter
// kinds, not text for the player to read. A key contains a colon itself, so only the leading @
// sets a section name apart from a letter kind.
const detail::Sections& thread_sections() {
    static const detail::Sections s(THREAD_T);
    return s;
}
// Two sections, good outcome first. Neither has a placeholder, so the lines can be shown as they
// stand.
const detail::Sections& result() {
    static const detail::Sections s(RESULT_T);
    return s;
}
// Four sections, one for each stance, in the order 0 to 3. A new stance must be added at the end,
// or the numbers that callers pass will point at the wrong mood.
const detail::Sections& about() {
    static const detail::Sections s(ABOUT_T);
    return s;
}
// The unfavourable section comes first here, the reverse of RECALL_T, TURN_T and RESULT_T, where 0
// is the favourable one. An index worked out for one of those tables can't be reused for this one
// without turning it round.
const detail::Sections& about_you() {
    static const detail::Sections s(ABOUT_YOU_T);
    return s;
}

// Section i of a table whose sections are named by their index.
Lines numbered(const detail::Sections& s, int i) {
    // The index is a position in the list, and the section's name is not looked at, so the markers
    // must run 0, 1, 2 and so on without gaps. The bound is applied while the number is still a
    // signed int: a negative value cast straight to size_t would become a huge index, and
    // operator[] does not check its range. An empty list would have no valid position at all, so
    // each table read this way needs at least one section.
    return s.list[static_cast<std::size_t>(detail::clamp_list(i, static_cast<int>(s.list.size())))].lines;
}

} // namespace

// List 0 is the bad mood and list 1 the good one, with six lines in each. One line of list 1
// speaks of the garden at {seat}, so text taken from here must go through the same placeholder
// filling as the other tables, even though the remaining lines don't need it.
Lines HUMOUR(int list) {
    return numbered(humour(), list);
}
// Several keys come in twins that share a clause in DID_T and differ only in how the lord took the
// deed. Both "boast:outdo" and "boast:outbad" read "answered my boast with a bigger one", but only
// the second is in this set. When a twin is added, put the displeased one here, or the lord will
// recall the slight as a kindness.
Lines SOUR() {
    return SOUR_T;
}
// Each of these fourteen keys is also in SOUR_T, which makes this the sharper part of that set. A
// key added here should be added there too, since the anger is a degree of displeasure and not a
// separate mood.
Lines HOT() {
    return HOT_T;
}
// None of these keys is in SOUR_T, so a key cannot call for the warmest and the angriest
// exclamation at once. Keep the two apart when adding keys. A pleased key that is missing here,
// such as "trade:yes", is still a pleased one; it just does not earn the warmest words.
Lines GLAD() {
    return GLAD_T;
}
// The set cuts across moods: "tournament:win" is here as well as "tournament:lose", and
// "peace:yes" as well as "peace:no". It shares no key with HOT_T, but it does share "lost:found"
// with GLAD_T. For that key the rule of no exclamation holds only if this set is asked before the
// warm one.
Lines PLAIN() {
    return PLAIN_T;
}
// Being slow is independent of mood, so pleased and displeased keys stand side by side.
// "apology:forgive" is both here and in GLAD_T, while "trade:no" is displeased and not here. For
// the player's own letters the ending matters: "write:news:c" is in the set and "write:news:w" is
// not, so a cool lord may leave a request for news waiting.
Lines SLOW() {
    return SLOW_T;
}
// Walks the set from the front and compares whole keys, so letter case counts and a prefix does
// not match: "trade:no" is found in SOUR_T, but "trade" is not. An empty set gives false. The cost
// grows with the length of the set, which suits tables of this size, and the tables need not be
// sorted.
bool holds(Lines set, std::string_view key) {
    return std::find(set.begin(), set.end(), key) != set.end();
}

// A view over the whole table in the order it is written, for callers that need to walk every
// pair. It owns nothing, and since the table lives as long as the program, the view can be kept.
std::span<const Phrase> DID() {
    return DID_T;
}
// Returns the clause for one key, or an empty view when the key has none. Keys without a clause do
// occur: "wager:owes", "vein:sell" and the "peace:" keys are used in the sets above but are
// missing from DID_T. Test for empty before filling {did}, or a line would come out as "It still
// rankles that you ." The clauses have no capital and no full stop, because the surrounding line
// supplies both.
std::string_view did(std::string_view key) {
    // Takes the first match, so if a key were entered twice, the later phrase would never be seen.
    const auto it =
        std::find_if(std::begin(DID_T), std::end(DID_T), [&](const Phrase& p) { return p.key == key; });
    return it == std::end(DID_T) ? std::string_view{} : it->phrase;
}
Lines RECALL(int list) {
    return numbered(recall(), list);
}
// The 2 is the number of lists each personality has in TURN_T, and it must change if a third list
// is ever added. With "merchant" and list 1 the wanted section is "@merchant:1", where the lord
// talks of debts in his ledger. Each section has five lines, written to follow a recalled deed, so
// they say "it" or "that" and make little sense on their own. The first line of "@honourable:0"
// also needs {seat}.
Lines TURN(std::string_view pers, int list) {
    return detail::by_personality(turn(), pers, list, 2);
}
// Exposes each key together with its letter kinds, for callers that walk the whole table and don't
// look up one key. The span points into the static sections, which are not changed after they are
// built, so it stays valid.
std::span<const Keyed> THREAD() {
    return thread_sections().list;
}
// Looks up the letter kinds that may continue one exchange: "greeting:warm" leads to gossip,
// harvest or hunt, and "joke:back" only to another joke. Many keys have no section, among them
// "trade:yes", so a caller has to be ready for a key that leads nowhere. No key in THREAD_T is in
// SOUR_T, which keeps these friendly letters from following a slight.
Lines thread(std::string_view key) {
    return thread_sections().find(key);
}

// Each of the four lines needs {give}. One of them opens with it and the others have it in the
// middle, so the inserted text must read well in both places. Use these only when gold really goes
// with the letter, because they say that it is enclosed; WITH_PROMISE is for a gift still to come.
Lines WITH_GIFT() {
    return WITH_GIFT_T;
}
// No line names an amount or a kind of gift, so nothing has to be decided when the letter is
// written. The lines do tell the player to expect something soon, which makes them a promise the
// game should honour. Only the third line uses {seat}.
Lines WITH_PROMISE() {
    return WITH_PROMISE_T;
}
// Six excuses without placeholders, fit to stand in front of any reply whatever its mood. They
// belong with replies that really were delayed, which by the tables here means keys in SLOW_T; an
// excuse on a prompt answer would puzzle the player.
Lines LATE() {
    return LATE_T;
}
// Four lines in each list, and the order is the favourable one first: 0 when the counsel worked, 1
// when it failed. The lines don't say what the counsel was, so they fit the merciful, stern and
// paid answers to a question alike.
Lines RESULT(int list) {
    return numbered(result(), list);
}
// These are spoken by the game to the player and not by a lord, hence "your answer" and no first
// person. Each line needs {seat} and says that no reply has come yet, so the note turns false as
// soon as one arrives and has to be replaced then.
Lines SENT() {
    return SENT_T;
}
// The counterpart of SENT for letters that the player began. Each line warns that an answer may
// never come, which is the promise SLOW_T needs: a key in that set may go unanswered, and the
// player has been told so beforehand. Here too each line needs {seat}.
Lines WROTE() {
    return WROTE_T;
}
// Each stance has three lines, and every line needs {other}, the name of the house spoken about.
// One line in each stance opens with the name, so it must be fit to start a sentence. The wording
// treats the house as many people ("they", "them"), so a name that reads as a single person would
// jar. The stance is the lord's own feeling towards that house and has nothing to do with the
// player.
Lines ABOUT(int stance) {
    return numbered(about(), stance);
}
// Pass 0 for ill words and 1 for kind ones. The lines say only "they" and hold no placeholder, so
// they need a line before them that names the house, such as one from ABOUT; placed first in a
// letter they would leave the player guessing who is meant.
Lines ABOUT_YOU(int list) {
    return numbered(about_you(), list);
}
// Each line needs {that}, the false claim, written as a clause that can follow "told you" or
// "assured you" and without a closing stop, since the sentence goes on or ends after it. The liar
// is only "they", so the house must already have been named. These lines call the claim a plain
// lie, so they fit only a claim that is false.
Lines UNMASK() {
    return UNMASK_T;
}
// For a sworn promise there is no claim to quote, so {that} does not appear here. The first two
// lines need {other} and the third says "they", which means the third relies on the house having
// been named earlier in the letter.
Lines UNMASK_WORD() {
    return UNMASK_WORD_T;
}
// Takes the same {that} clause as UNMASK but never says who told the lie: the source is "someone"
// or "some letter". That lets a lord correct a falsehood without accusing a house, and without the
// letter giving away to the player which of the earlier ones was false by name. The lines need no
// other placeholder.
Lines CONTRA() {
    return CONTRA_T;
}

} // namespace zz::LetterReplies
