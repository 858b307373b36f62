#pragma once
// The letters between the computer lords and the human lords: the lords' temper and mood, the
// letter beat, the composing of letters and replies, and the post. Owned by the computer lords'
// object. It keeps no saved state: temper and mood live on the faction records, the timers on the
// profiles, a lord's letter state in its lord view and the letters in the human's letter list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game_signals.h"
#include "core/goods.h"
#include "core/var.h"

namespace zz {

class Game;
struct LordView;
struct Lie;
struct TalkEntry;

class Letters {
public:
    explicit Letters(Game& g);

    // --- constants ------------------------------------------------------------------------------
    // How long a letter that needs no answer, and a reply note, stays in the letter list.
    static constexpr double NOTE_LIFE = 420.0;
    // Game seconds between two beats, and between two drifts of the moods.
    static constexpr double BEAT = 3.0;
    static constexpr double DRIFT = 25.0;
    // How long a letter that waits for an answer stays.
    static constexpr double ANSWER_LIFE = 900.0;
    // Events a lord's letters may remember at once; older ones are forgotten.
    static constexpr std::size_t EVENTS_KEPT = 10;
    // Letters one human holds at most. A letter beyond it pushes out the oldest that needs no
    // answer; when every letter held waits for an answer, the new one is not posted.
    static constexpr std::size_t LETTERS_MAX = 30;
    // The clause of a false assurance.
    static constexpr std::string_view ASSURED = "that you had nothing to fear from that house";

    // The tables by personality; an unknown personality takes the last row.
    struct Nature {
        std::string_view pers;
        double temper_base; // where the lord's temper lies
        double liar;        // base chance to lie when there is occasion
        double chatty;      // base chance that an exchange is followed up
        double mute;        // chance that a reply allowed to come late never comes
    };
    static const Nature& nature(std::string_view pers);
    static double LIAR(std::string_view pers) { return nature(pers).liar; }
    static double CHATTY(std::string_view pers) { return nature(pers).chatty; }
    static double MUTE(std::string_view pers) { return nature(pers).mute; }

    // Kinds that reach the human even while letters are refused.
    static std::span<const std::string_view> THROUGH();
    // Kinds the computer lords expire; every other kind runs out through the letters.
    static std::span<const std::string_view> OLD_KINDS();
    // Kinds whose answer a wild lord may take the wrong way.
    static std::span<const std::string_view> TWISTY();
    // The gold sum of a kind when the writer names none: {base, per rank}.
    struct Sum {
        int base = 0, per_rank = 0;
    };
    static std::optional<Sum> SUMS(std::string_view kind);
    static bool listed(std::span<const std::string_view> list, std::string_view kind);

    // --- temper and mood --------------------------------------------------------------------------
    // The lord's temper 0.05..1, made on the first call and kept on its faction record; 0.3 for an
    // id that is no faction.
    double temper(const std::string& fid);
    // A temper of 0.7 or more.
    bool wild(const std::string& fid);
    // The mood clamped to -1..1; 0 for an id that is no faction.
    double mood(const std::string& fid) const;
    int mood_band(const std::string& fid) const;
    std::string mood_name(const std::string& fid) const;
    static int band_of(double mood);
    static std::string_view mood_words(double mood);

    // --- the beat -------------------------------------------------------------------------------
    // Once per advance of the world, from the computer lords' tick: the mood drift on every call,
    // the beat every BEAT game seconds (online one per connected human).
    void tick(double dt);
    // Online: a human joins or settles again (under that human's perspective).
    void on_join();
    // Online: a human retires or moves; that human's deferred deeds are dropped.
    void on_retire(const std::string& h);
    // The lord view of the current human without making one: offline the lord's faction record,
    // online the profile's entry or a shared empty view.
    const LordView& _peek(const std::string& fid) const;
    // Connects the handler of intelligence once.
    void _hook();

    // --- the post -------------------------------------------------------------------------------
    // Makes, stores and announces one letter of the lord to the current human. Returns the letter
    // record; the refusal record when the human refuses letters; an empty record when nothing
    // was sent (the world's own perspective, a writer that is no computer lord, a full list).
    Var send(const std::string& fid, const std::string& kind, const Var& data = Var::object(),
             bool needs_answer = true);
    void _announce(const std::string& fid);
    // Letters held; with answer_only, those that wait for an answer.
    int _pending(bool answer_only) const;
    // The human's settlement near the lord with the largest garrison above 14 men; "" for none.
    std::string _weakest_spot_near(const std::string& fid) const;
    // Whether a letter of the kind has answers to choose from.
    static bool _has_menu(std::string_view kind, const Var& data);

    // The lord writes one letter of its choosing to the current human; false when it had nothing
    // to write or may not write now.
    bool pick_and_send(const std::string& fid);
    // One lord choosing its letter, with the candidates of each group of rows.
    struct Picking;
    // The index in the profile's events of the newest fresh event of the kinds that this lord has
    // not told of and that is not about itself; -1 for none.
    int _event(const std::string& fid, std::initializer_list<std::string_view> kinds) const;

    // --- small talk -------------------------------------------------------------------------------
    // The small-talk kinds with their base weights, in the order they are weighed.
    struct ChatKind {
        std::string_view kind;
        double w;
    };
    static std::span<const ChatKind> CHAT_W();
    // How a nature takes to a kind of small talk: 1.6 liked, 0.35 disliked, else 1.
    static double chat_like(std::string_view pers, std::string_view kind);
    // One beat of small talk; step is the game time since the last beat.
    void _chatter(double step);
    // The lord writes one small-talk letter to the current human; false when no kind fits.
    bool chat(const std::string& fid);
    // Whether the lord may write a letter of this kind now (never while at war with the human).
    bool _chat_ok(const std::string& fid, const std::string& kind);
    // Posts a small-talk letter of the kind with extra as its starting data: what `send` returns.
    Var _send_chat(const std::string& fid, const std::string& kind, const Var& extra = Var::object());

    // --- composing --------------------------------------------------------------------------------
    // The whole letter of the lord for the kind and its data.
    std::string write(const std::string& fid, const std::string& kind, const Var& data);
    // A completed copy of the data: only fields that are absent (or not of their type) are filled.
    Var _prep(const std::string& fid, const std::string& kind, const Var& data);
    // One body of the kind, whole or a pair of halves.
    std::string _matter(std::string_view kind);
    // Fills the placeholders (three passes at most) and tidies. The placeholders of the names,
    // sums and goods always find a value (a plain word when the data lacks one); any other left
    // without a value stays in the text, and `send` then posts nothing.
    std::string _fill(const std::string& text, const std::string& fid, const Var& data) const;
    // Single spaces, no spaces at the ends, capitals at the start and after each stop.
    static std::string _tidy(std::string_view text);
    // The lord's reply to an answer of the human (or to the human's own letter).
    std::string _reply(const std::string& fid, const std::string& key, const Var& data, bool pleased);
    // The reaction grade 0 angry .. 3 delighted.
    int _tone(const std::string& fid, std::string_view key, bool pleased);
    // A sentence recalling what the human did.
    std::string _recall(std::string_view key, bool pleased);
    // How many letters and replies can be put together; counted once.
    std::int64_t variants();
    std::int64_t reply_variants();
    static std::int64_t _wordings(std::string_view kind, std::string_view pers);
    // The lists a reply may draw from: "exclaim", "lines", "humour", "voice", "sign".
    static Var reply_pools(std::string_view pers, std::string_view key);

    // --- naming ---------------------------------------------------------------------------------
    std::string _name(const std::string& fid) const;
    std::string _seat(const std::string& fid) const;
    static std::string _cap(std::string_view text);
    // The words of weight of a text, lower-cased, placeholders and the small words every sentence
    // shares left out: two parts of one letter or reply that share one say a thing twice.
    static std::set<std::string> _weighty(std::string_view text);
    bool she(const std::string& fid) const;
    std::string he(const std::string& fid) const { return she(fid) ? "she" : "he"; }
    std::string him(const std::string& fid) const { return she(fid) ? "her" : "him"; }
    std::string his(const std::string& fid) const { return she(fid) ? "her" : "his"; }
    int _gold(int base, int per_rank) const;
    std::vector<std::string> _lords_but(const std::string& fid) const;
    std::string _other_lord(const std::string& fid);
    std::string _shire_near_player();
    bool _near_player(const std::string& fid) const;
    // The lord's personality, "honourable" for one that is unknown.
    std::string_view _pers(const std::string& fid) const;

    // --- events -----------------------------------------------------------------------------------
    // Remembers an event of kind ("vein", "rank", "took", "won", "lost") for the letters of the
    // current lord: a copy of data with k, t (the game clock) and an empty `used`. Nothing in the
    // online world's own perspective; data that is not a dictionary counts as an empty one.
    void note_event(const std::string& kind, const Var& data);

    // --- facts, news, gossip and claims -----------------------------------------------------------
    // A claim is a small dictionary with the kind "k" and the fields of its kind; it can be said
    // as a sentence, as a clause beginning "that", and tested against the world at any time.
    std::vector<Var> _true_claims(const std::string& fid);
    std::vector<Var> _false_claims(const std::string& fid, const std::string& about = "");
    std::string _say(const Var& c) const;
    std::string _that(const Var& c) const;
    bool _holds(const Var& c) const;
    std::string _shire(const std::string& rid) const;
    // One true piece of news as a sentence.
    std::string fact(const std::string& fid);
    // News that may be a lie or give the lie to another lord's: {"fact", "lie", "c", "that",
    // "contra"}.
    Var _news(const std::string& fid, double weight = 1.0);
    Var _gossip(const std::string& fid, const std::string& other);
    Var _secret(const std::string& fid, const std::string& other);
    Var _about(const std::string& fid, const std::string& other);

    // --- lies and memory --------------------------------------------------------------------------
    static constexpr std::size_t LIES_KEPT = 8;
    static constexpr std::size_t TALK_KEPT = 8;
    static constexpr std::size_t DUE_KEPT = 10;
    // How long a false assurance is watched for the war that shows it false.
    static constexpr double ASSURANCE_WATCH = 5400.0;
    double lie_chance(const std::string& fid);
    // Whether the lord lies this time; force_lie, when set, decides instead.
    bool _lies_now(const std::string& fid, double weight = 1.0);
    int lied(const std::string& fid) const;
    std::string lied_text(const std::string& fid) const;
    Lie& _lie(const std::string& fid, const std::string& kind, const std::string& that,
              const Var& c = Var::object());
    const Lie* _lie_by_id(const std::string& fid, std::int64_t id) const;
    // Registers what a letter or answer tells: the id of the lie it carries, if any.
    std::optional<std::int64_t> _tell(const std::string& fid, const std::string& kind, const Var& info);
    // A lie of another lord that the teller can give the lie to: {"liar", "lie"}, or empty.
    Var _contradiction(const std::string& teller) const;
    void _expose(const std::string& fid, std::int64_t lie_id, const std::string& how,
                 const std::string& by = "");
    Var assure(const std::string& fid);
    void betrayed(const std::string& fid, const std::string& what = "");
    bool _player_began_war(const std::string& fid, double since) const;
    // On every beat: false assurances of lords now at war with the human.
    void _watch_lies();
    // New intelligence of a place: false garrison counts about it are found out.
    void _on_intel(const std::string& place);
    void _remember(const std::string& fid, const std::string& key, bool pleased);
    int _recent(const std::string& fid, std::string_view prefix, double within) const;
    const std::vector<TalkEntry>& memory(const std::string& fid) const;
    // Books a deferred deed for the lord; past DUE_KEPT the earliest booked is dropped.
    void _due(const std::string& fid, const Var& deed);

    // --- answers ---------------------------------------------------------------------------------
    // The five older offers, answered through the computer lords' offers.
    static constexpr std::array<std::string_view, 5> OLD_ANSWERED{"trade", "alliance", "truce", "tribute",
                                                                  "help"};
    // The letters of state, answered here by their own tables.
    static constexpr std::array<std::string_view, 12> STATE_KINDS{
        "greeting", "praise", "taunt",  "warning",    "request", "border",
        "vein",     "feast",  "threat", "tournament", "peace",   "sorry"};
    // The menu of a letter: {"id", "text", "tip", "ok", "cost"} per answer in the table's order,
    // and "why", a plain reason, on each answer that cannot be chosen now.
    Var choices(const Var& o) const;
    // Carries out an answer: "" (or the offer's message) when done, "!" and the reason when not.
    std::string answer(const std::string& oid, const std::string& choice);
    static int _goods_price(const Goods& goods);
    int _vein_price(const Var& o) const;
    static int _half(double a);
    static int _quarter(double a);
    // The position of the letter among the current human's letters, or -1.
    int _find(const std::string& oid) const;
    bool _war_chance(const std::string& fid, double base);
    void _like(const std::string& fid, const std::string& why, double v, double decay = 2.0);
    void _cheer(const std::string& fid, double dv);
    void _pay_to(const std::string& fid, double gold);
    double _take_from(const std::string& fid, double gold);
    Goods _goods_to_player(const std::string& fid, const Goods& goods);
    double _champion_chance() const;
    std::string _sweep(double strength, bool thin = true);
    // "lost", "won" or "owes".
    std::string _wager(const std::string& fid, double stake);
    void _send_rider(const std::string& fid, const Var& o);

    // --- reply notes, follow-ups, deferred deeds ---------------------------------------------------
    void _note(const std::string& fid, const Var& o, const std::string& key, const std::string& label,
               bool pleased);
    Var _put_note(const std::string& fid, const std::string& text, const std::string& label, bool pleased);
    static Var _slim(const Var& d);
    void _maybe_follow(const std::string& fid, const std::string& key, bool pleased, int turn);
    void _follow(const std::string& fid, const Var& d);
    void _do(const std::string& fid, const Var& d);
    void _rider_back(const std::string& fid, const Var& d);

    // --- letters the human writes -----------------------------------------------------------------
    struct Tone {
        std::string_view id, text, tip;
    };
    // The fourteen tones in the order of their buttons; "about" has no row.
    static std::span<const Tone> TONES();
    // The human writes to a lord: {"ok" (warmly taken), "done" (false only for a refusal), "text"
    // (the reply, the refusal or the notice that the letter has gone), "later" (the reply comes
    // later, if at all)}.
    Var player_writes(const std::string& fid, const std::string& tone, const std::string& about = "");
    int wager_stake() const;
    static std::string _tone_label(std::string_view tone);
    bool _recent_good(const std::string& fid, double within) const;
    bool _has_grievance(const std::string& fid) const;
    void _soften(const std::string& fid, double frac);
    // One letter the human writes, with a handler for each tone.
    struct Writing;

    // Overrides only a scripted test run sets.
    std::string force_reply;
    int force_lie = -1;
    int force_follow = -1;

private:
    void _drift(double dt, double& mood_t);
    void _tick_world(double dt);
    void _catch_up(double step);
    // The work of one beat for the current human.
    void _beat(double step, bool away);
    // Letters that wait for an answer from a writer that is no longer a living lord.
    void _drop_orphans();
    // Removes the expired letters of the current human, with the lords' displeasure.
    void _expire(bool away);
    // Carries out the deferred deeds that have fallen due, for every lord.
    void _dues(double step, bool away);
    bool _living(const std::string& fid) const;
    bool _at_war_with_me(const std::string& fid) const;
    int _shires(const std::string& fid) const;
    int _towns(const std::string& fid) const;
    double _gold_of(const std::string& fid) const;
    // Makes room in a full letter list; false when there is none to make.
    bool _make_room();
    double _normal(double sd);
    double _player_gold() const;
    // What an answer set off: the answer key and whether the lord liked it.
    struct Reaction {
        std::string key;
        bool pleased = true;
    };
    // The lord's liking changes (`_like`) and the answer has the key and the pleased flag given.
    Reaction _liked(const std::string& fid, std::string key, const std::string& why, double v, double decay,
                    bool pleased) {
        _like(fid, why, v, decay);
        return {std::move(key), pleased};
    }
    Reaction _answer_state(const std::string& fid, const Var& o, const std::string& a);
    Reaction _answer_new(const std::string& fid, const Var& o, const std::string& a);
    // One answer of `_answer_new` being carried out, with a handler for each letter kind.
    struct NewAnswer;
    void _make_peace(const std::string& fid, double sum);
    void _sell_vein(const std::string& fid, const Var& o);

    Game& g_;
    double acc_ = 0.0;
    bool hooked_ = false;
    Connection intel_;
    std::int64_t variants_ = -1;
    std::int64_t reply_variants_ = -1;
    // Whether the last filling left a placeholder without a value.
    mutable bool unfilled_ = false;
    // The news a bought secret told, for the reply note of that answer.
    std::string secret_fact_;
};

} // namespace zz
