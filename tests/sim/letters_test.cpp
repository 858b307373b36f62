// The letters: temper and mood, the beat single and online, the post and its refusals, composing
// and filling, and a world that runs two game hours of letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"
#include "sim/ai.h"
#include "sim/letter_check.h"
#include "sim/letter_reply_tables.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

using namespace zz;
namespace lt = zz::letter_tables;
namespace lr = zz::LetterReplies;

namespace {

struct World : ::testing::Test {
    Game g{fixture::small_map_setup(7)};
    Letters* L = nullptr;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        L = g.ai->letters.get();
    }
    // The first lord of a personality.
    std::string lord_of(std::string_view pers) const {
        for (const auto id : Defs::LORD_IDS)
            if (g.F.at(std::string(id)).pers == pers) return std::string(id);
        return "";
    }
    Var& last() { return g.offers().back(); }
};

bool ends_sentence(const std::string& s) {
    return !s.empty() && (s.back() == '.' || s.back() == '!' || s.back() == '?');
}

// The entries of a list as the letter of fid would show them (they name only frame placeholders).
std::vector<std::string> filled(Letters& L, const std::string& fid, lt::Texts list) {
    std::vector<std::string> out;
    for (auto t : list)
        out.push_back(L._fill(std::string(t), fid, Var::object()));
    return out;
}

bool holds_any(const std::string& text, const std::vector<std::string>& parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](const std::string& p) { return text.find(p) != std::string::npos; });
}

bool starts_with_any(const std::string& text, const std::vector<std::string>& parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](const std::string& p) { return text.rfind(p, 0) == 0; });
}

// The openings a letter of the tone may take in the band.
std::set<int> opening_lists(std::string_view tone, int band) {
    if (tone == "sad" || tone == "plain") return {};
    if (tone == "grave")
        return band == 0 ? std::set<int>{0} : band == 2 ? std::set<int>{1} : std::set<int>{0, 1};
    if (tone == "glad") return band == 0 ? std::set<int>{1} : std::set<int>{band};
    return {band};
}

} // namespace

// --- temper and mood -------------------------------------------------------------------------------

TEST(LetterMood, WordsAndBandsAtTheirEdges) {
    const std::vector<std::tuple<double, int, std::string_view>> cases{
        {-1.0, 0, "in a black rage"},        {-0.71, 0, "in a black rage"},   {-0.7, 0, "in a foul temper"},
        {-0.36, 0, "in a foul temper"},      {-0.35, 1, "in an even temper"}, {0.0, 1, "in an even temper"},
        {0.35, 1, "in an even temper"},      {0.36, 2, "in good humour"},     {0.7, 2, "in good humour"},
        {0.71, 2, "in the best of spirits"},
    };
    for (const auto& [m, band, words] : cases) {
        EXPECT_EQ(Letters::band_of(m), band) << m;
        EXPECT_EQ(Letters::mood_words(m), words) << m;
    }
}

TEST(LetterMood, NatureTableFallsBackToItsLastRow) {
    EXPECT_DOUBLE_EQ(Letters::LIAR("cunning"), 0.4);
    EXPECT_DOUBLE_EQ(Letters::CHATTY("merchant"), 0.5);
    EXPECT_DOUBLE_EQ(Letters::MUTE("aggressive"), 0.16);
    EXPECT_DOUBLE_EQ(Letters::nature("sulky").temper_base, 0.3);
    EXPECT_DOUBLE_EQ(Letters::LIAR("sulky"), 0.05);
}

TEST_F(World, TemperIsHotForAboutOneLordInFourAndKeptByName) {
    // Over many player names every temper is either hot (base + 0.45) or within 0.1 of the base.
    int hot = 0, all = 0;
    bool defensive_wild = false, pious_hot = false;
    const std::string def = lord_of("defensive"), pious = lord_of("pious");
    for (int n = 0; n < 200; ++n) {
        g.P().name = "Lord " + std::to_string(n);
        for (const auto id : Defs::LORD_IDS) {
            Faction& f = g.F.at(std::string(id));
            f.temper.reset();
            const double base = Letters::nature(f.pers).temper_base;
            const double t = L->temper(std::string(id));
            ASSERT_TRUE(std::abs(t - std::min(1.0, base + 0.45)) < 1e-9 ||
                        (t >= base - 0.1 - 1e-9 && t <= base + 0.1 + 1e-9))
                << id << " " << t;
            ++all;
            if (std::abs(t - std::min(1.0, base + 0.45)) < 1e-9) ++hot;
        }
        if (std::abs(L->temper(def) - 0.7) < 1e-9) {
            EXPECT_TRUE(L->wild(def));
            defensive_wild = true;
        }
        if (std::abs(L->temper(pious) - 0.65) < 1e-9) {
            EXPECT_FALSE(L->wild(pious));
            pious_hot = true;
        }
    }
    EXPECT_TRUE(defensive_wild);
    EXPECT_TRUE(pious_hot);
    EXPECT_NEAR(static_cast<double>(hot) / all, 0.25, 0.05);

    // Made once, then kept; a second game under the same name gives the same temper.
    g.P().name = "Edith";
    g.F.at(def).temper.reset();
    const double t = L->temper(def);
    g.F.at(def).pers = "aggressive";
    EXPECT_EQ(L->temper(def), t);
    Game again{fixture::small_map_setup(99)};
    ASSERT_EQ(again.new_game(Var{{"nosave", true}, {"name", "Edith"}}), "");
    EXPECT_EQ(again.ai->letters->temper(def), t);
    // An id that is no faction has the middling temper and a mood of 0.
    EXPECT_DOUBLE_EQ(L->temper("nobody"), 0.3);
    EXPECT_EQ(L->mood_band("nobody"), 1);
}

TEST_F(World, FirstTickDriftsEveryLivingLordThenEveryTwentyFiveSeconds) {
    g.F.at("scots").alive = false;
    L->tick(0.5);
    EXPECT_DOUBLE_EQ(g.P().mood_t, 25.0);
    EXPECT_EQ(g.F.at("scots").mood, 0.0);
    int moved = 0;
    for (const auto id : Defs::LORD_IDS)
        if (g.F.at(std::string(id)).mood != 0.0) ++moved;
    EXPECT_EQ(moved, 22);

    std::map<std::string, double> before;
    for (const auto id : Defs::LORD_IDS)
        before[std::string(id)] = g.F.at(std::string(id)).mood;
    L->tick(10.0);
    EXPECT_DOUBLE_EQ(g.P().mood_t, 15.0);
    for (const auto& [id, m] : before)
        EXPECT_EQ(g.F.at(id).mood, m);
    // A long step still drifts once; moods stay within bounds however long the run.
    for (int i = 0; i < 2000; ++i)
        L->tick(1000.0);
    for (const auto id : Defs::LORD_IDS) {
        EXPECT_GE(L->mood(std::string(id)), -1.0);
        EXPECT_LE(L->mood(std::string(id)), 1.0);
    }
    EXPECT_DOUBLE_EQ(g.P().mood_t, 25.0);
}

TEST_F(World, MoodOutsideItsBoundsReadsClamped) {
    g.F.at("scots").mood = 3.0;
    EXPECT_DOUBLE_EQ(L->mood("scots"), 1.0);
    EXPECT_EQ(L->mood_name("scots"), "in the best of spirits");
    g.F.at("scots").mood = std::nan("");
    EXPECT_DOUBLE_EQ(L->mood("scots"), 0.0);
}

// --- the beat online -------------------------------------------------------------------------------

struct Online : ::testing::Test {
    Game g{GameSetup{.seed = 5}};
    Letters* L = nullptr;

    void SetUp() override {
        L = g.ai->letters.get();
        g.multi = true;
        g.humans.clear();
        for (const char* h : {"h1", "h2"}) {
            g.PX[h] = std::make_unique<Lordship>();
            g.PX[h]->P.name = std::string("Lord ") + h;
            g.humans.push_back(h);
            g.F[h].kind = "player";
        }
        for (const char* id : {"scots", "mercia"}) {
            g.F[id].kind = "lord";
            g.F[id].name = "Kingdom of Alba";
            g.F[id].ruler = "Queen Gruoch";
            g.F[id].pers = "cunning";
        }
        g._reset_perspective("");
    }
    Profile& pf(const char* h) { return g.PX.at(h)->P; }
};

TEST_F(Online, CatchUpMovesDeferredDeedsByTheGapAndNoMore) {
    g.human_online("h1");
    pf("h1").lv["scots"].due.push_back(Var{{"do", "pay"}, {"at", 500.0}});
    pf("h1").lt_beat = 100.0;
    g.clock = 703.0;
    L->tick(3.0);
    EXPECT_DOUBLE_EQ(pf("h1").lv["scots"].due[0]["at"].get<double>(), 1100.0);
    EXPECT_DOUBLE_EQ(*pf("h1").lt_beat, 703.0);
    // A gap of exactly one second moves nothing.
    g.clock = 707.0;
    L->tick(3.0);
    EXPECT_DOUBLE_EQ(pf("h1").lv["scots"].due[0]["at"].get<double>(), 1100.0);
    // A human who is not connected gets no beat at all.
    EXPECT_FALSE(pf("h2").lt_beat);
    EXPECT_EQ(g.me, "");
}

TEST_F(Online, BeatKeepsThePerspectiveItFoundAndPeekMakesNoView) {
    g.human_online("h1");
    g.see_as("h2");
    L->tick(1.0); // no beat due
    EXPECT_EQ(g.me, "h2");
    L->tick(5.0);
    EXPECT_EQ(g.me, "h2");
    EXPECT_TRUE(pf("h1").lt_beat);
    EXPECT_DOUBLE_EQ(g.WP().mood_t, 25.0 - 5.0);
    EXPECT_FALSE(g.P().lv.contains("scots"));
    EXPECT_FALSE(L->_peek("scots").met);
    EXPECT_FALSE(g.P().lv.contains("scots"));
    // Online another human's house is a rival house, the current one's its own name.
    g.F["h1"].name = "House of Wessex";
    g.F["h2"].name = "House of Kent";
    EXPECT_EQ(L->_name("h1"), "a rival house");
    EXPECT_EQ(L->_name("h2"), "House of Kent");
}

TEST_F(Online, JoinAndRetire) {
    {
        SeeAs as(g, "h1");
        pf("h1").chat_cd = 12.0;
        g.clock = 50.0;
        L->on_join();
    }
    EXPECT_DOUBLE_EQ(*pf("h1").lt_beat, 50.0);
    EXPECT_DOUBLE_EQ(*pf("h1").chat_cd, 12.0);
    {
        SeeAs as(g, "h2");
        L->on_join();
    }
    EXPECT_DOUBLE_EQ(*pf("h2").chat_cd, 240.0);

    pf("h1").lv["scots"].due.push_back(Var{{"do", "pay"}, {"at", 500.0}});
    const Var before = to_var(pf("h1"));
    L->on_retire("stranger");
    EXPECT_EQ(to_var(pf("h1")), before);
    L->on_retire("h1");
    EXPECT_TRUE(pf("h1").lv["scots"].due.empty());
    EXPECT_FALSE(pf("h1").lt_beat);
}

TEST_F(Online, NothingIsPostedInTheWorldsOwnView) {
    EXPECT_EQ(L->send("scots", "joke"), Var::object());
    SeeAs as(g, "h1");
    const Var o = L->send("scots", "joke");
    EXPECT_EQ(o["type"], "joke");
    // Online the lord view is the human's own entry, made by the post.
    EXPECT_TRUE(g.P().lv.at("scots").met);
    EXPECT_FALSE(g.F.at("scots").met);
}

// --- the post --------------------------------------------------------------------------------------

TEST_F(World, RefusedLettersCostWhatSilenceCostsAndThroughKindsArrive) {
    g.P().no_letters = true;
    g.clock = 100.0;
    const Var r = L->send("scots", "feast");
    EXPECT_EQ(r["ignored"], true);
    EXPECT_EQ(r["text"], "");
    EXPECT_TRUE(g.offers().empty());
    EXPECT_DOUBLE_EQ(*g.P().letter_t, 100.0);
    auto mod = [&](const std::string& fid) {
        for (const auto& m : g.F.at(fid).mods)
            if (m.r == "Left our letter unanswered") return m.v;
        return 0.0;
    };
    EXPECT_DOUBLE_EQ(mod("scots"), -1.5);
    L->send("mercia", "wedding");
    EXPECT_DOUBLE_EQ(mod("mercia"), -2.0);
    // A letter that needs no answer costs nothing, but still counts as a letter sent.
    g.clock = 150.0;
    L->send("moray", "rank");
    EXPECT_DOUBLE_EQ(mod("moray"), 0.0);
    EXPECT_DOUBLE_EQ(*g.P().letter_t, 150.0);
    EXPECT_TRUE(g.offers().empty());
    L->send("moray", "threat");
    ASSERT_EQ(g.offers().size(), 1u);
    EXPECT_EQ(last()["type"], "threat");
}

TEST_F(World, LetterRecordAndLordState) {
    g.clock = 40.0;
    const Var a = L->send("scots", "rank");
    EXPECT_EQ(a["needs_answer"], false); // no answers to choose from
    EXPECT_DOUBLE_EQ(a["exp"].get<double>(), 460.0);
    EXPECT_EQ(a["from"], "scots");
    EXPECT_EQ(a["mood"], L->mood_band("scots"));
    const Var b = L->send("scots", "feast");
    EXPECT_EQ(b["needs_answer"], true);
    EXPECT_DOUBLE_EQ(b["exp"].get<double>(), 940.0);
    EXPECT_EQ(std::stoll(b["id"].get<std::string>().substr(1)),
              std::stoll(a["id"].get<std::string>().substr(1)) + 1);
    EXPECT_EQ(b["id"].get<std::string>()[0], 'o');
    EXPECT_EQ(g.offers().size(), 2u);
    EXPECT_EQ(L->_pending(false), 2);
    EXPECT_EQ(L->_pending(true), 1);
    EXPECT_TRUE(g.F.at("scots").met);
    EXPECT_EQ(g.F.at("scots").last_kind, "feast");

    for (const auto& [kind, wrongs] : std::vector<std::pair<std::string, bool>>{
             {"taunt", true}, {"jeer", true}, {"rumour", true}, {"praise", false}}) {
        g.F.at("mercia").wronged_t = -99999;
        g.clock += 10;
        L->send("mercia", kind);
        EXPECT_EQ(g.F.at("mercia").wronged_t, wrongs ? g.clock : -99999) << kind;
    }
    // A kind the bodies do not know arrives as news that needs no answer.
    const Var n = L->send("moray", "sonnet", Var{{"amount", 5}});
    EXPECT_EQ(n["type"], "news");
    EXPECT_EQ(n["needs_answer"], false);
    EXPECT_FALSE(n.contains("amount"));
    // It carries a piece of news of the realm.
    ASSERT_TRUE(n["fact"].is_string());
    EXPECT_NE(n["text"].get<std::string>().find(n["fact"].get<std::string>()), std::string::npos);
    // A follow-up needs an answer only when the lord was displeased.
    EXPECT_EQ(L->send("moray", "back", Var{{"p", true}})["needs_answer"], false);
    EXPECT_EQ(L->send("moray", "back", Var{{"p", false}, {"key", "joke:groan"}})["needs_answer"], true);
}

TEST_F(World, ArrivalIsHeardAndToldButNotDuringTheCatchUp) {
    fixture::Sounds sounds;
    g.audio = &sounds;
    std::vector<std::pair<std::string, std::string>> toasts;
    Connection c(g.toast, [&](const std::string& t, const std::string& k) { toasts.emplace_back(t, k); });
    L->send("scots", "joke");
    EXPECT_EQ(sounds.played, std::vector<std::string>{"letter"});
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].first, "A letter from " + g.F.at("scots").name);
    EXPECT_EQ(toasts[0].second, "diplo");
    g.offline_mode = true;
    L->send("scots", "boast");
    EXPECT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_EQ(g.offers().size(), 2u);
    g.audio = nullptr;
}

TEST_F(World, WeakestSpotIsTheLargestGarrisonNearTheLord) {
    // The player holds the three settlements of Cornwall, next to a lord's Devon: 14, 30 and 30 men.
    g._change_owner("devon", "ridings", Units{});
    for (const char* sid : {"cornwall", "launceston", "st_ives"})
        if (g.S.at(sid).owner != "player") g._change_owner(sid, "player", Units{});
    std::vector<std::string> order;
    for (const auto& sid : g.settlements_of("player"))
        if (g.SET.at(sid).region == "cornwall") order.push_back(sid);
    ASSERT_EQ(order.size(), 3u);
    const int men[] = {14, 30, 30};
    for (std::size_t i = 0; i < 3; ++i)
        g.place_gar(order[i]) = Units{{"spearman", men[i]}};
    for (const auto& sid : g.settlements_of("player"))
        if (g.SET.at(sid).region != "cornwall") g.place_gar(sid) = Units{};
    EXPECT_EQ(L->_weakest_spot_near("ridings"), order[1]);
    for (const auto& sid : order)
        g.place_gar(sid) = Units{{"spearman", 14}};
    EXPECT_EQ(L->_weakest_spot_near("ridings"), "");
    EXPECT_EQ(L->_weakest_spot_near("orkney"), "");
}

// --- composing -------------------------------------------------------------------------------------

TEST(LetterCompose, TidyTrimsSpacesAndCapitalisesAfterStops) {
    EXPECT_EQ(Letters::_tidy("  well met.   the road is long... and cold. is it? aye! yes"),
              "Well met. The road is long... and cold. Is it? Aye! Yes");
    EXPECT_EQ(Letters::_tidy("   "), "");
    EXPECT_EQ(Letters::_tidy("P.S. the dog ate it."), "P.S. The dog ate it.");
    EXPECT_EQ(Letters::_cap("ábc"), "ábc");
    EXPECT_EQ(Letters::_cap("abc"), "Abc");
}

TEST_F(World, NamesSeatsAndSums) {
    const std::vector<std::pair<std::string, std::string>> names{
        {"Kingdom of Alba", "the Kingdom of Alba"},
        {"House Godwin", "House Godwin"},
        {"The Regency Council", "the Regency Council"},
        {"Ui Neill of the North", "the Ui Neill of the North"},
    };
    for (const auto& [name, want] : names) {
        g.F.at("scots").name = name;
        EXPECT_EQ(L->_name("scots"), want);
    }
    EXPECT_EQ(L->_name("nobody"), "nobody");
    g.F.at("scots").ruler = "Countess Ada";
    EXPECT_TRUE(L->she("scots"));
    EXPECT_EQ(L->his("scots"), "her");
    g.F.at("scots").ruler = "Earl Ada";
    EXPECT_EQ(L->him("scots"), "him");

    g.P().rank = 3;
    EXPECT_EQ(L->_gold(30, 20), 90);
    EXPECT_EQ(L->_gold(25, 0), 20);
    EXPECT_EQ(L->_gold(5, 0), 10);
    // A lord with no settlement writes from its hall.
    for (const auto& sid : std::vector<std::string>(g.settlements_of("orkney")))
        g._change_owner(sid, "free", Units{});
    EXPECT_EQ(L->_seat("orkney"), "my hall");
    EXPECT_EQ(L->_lords_but("scots").size(), 22u);
}

TEST_F(World, FillingTakesTheDataThenPlainWordsAndNeverReadsNamesAsPlaceholders) {
    const std::string fid = "scots";
    // A region not given, for a human who holds no settlement.
    for (const auto& sid : std::vector<std::string>(g.settlements_of("player")))
        g._change_owner(sid, "free", Units{});
    g.P().seat = "";
    EXPECT_EQ(L->_fill("They mass near {region}.", fid, Var::object()), "They mass near your lands.");
    EXPECT_EQ(L->_fill("{amount} gold from {enemy}, and {goods} for {pseat}.", fid, Var{{"enemy", "nobody"}}),
              "Some gold from another house, and goods for your castle.");
    EXPECT_EQ(
        L->_fill("I want {goods}, chiefly {goodname}.", fid, Var{{"goods", Var{{"iron", 20}, {"food", 5}}}}),
        "I want 5 food, 20 iron, chiefly iron.");
    // Lore that names a placeholder is filled by a later pass.
    EXPECT_EQ(L->_fill("Hear this: {joke}", fid,
                       Var{{"joke", "the friar of {other} lost his mule."}, {"other", "mercia"}}),
              "Hear this: the friar of " + L->_name("mercia") + " lost his mule.");
    // A name with braces in it is shown as it stands.
    g.P().name = "{amount}";
    EXPECT_EQ(L->_fill("To {pname}.", fid, Var{{"amount", 5}}), "To {amount}.");
    // A field that is no text stays a placeholder, and so does one the table does not know.
    EXPECT_EQ(L->_fill("{joke} {nonsense}", fid, Var{{"joke", 7}, {"id", "x"}}), "{joke} {nonsense}");
}

TEST_F(World, PreparingFillsOnlyWhatIsMissingOrMistyped) {
    const Var a = L->_prep("scots", "trade", Var{{"give", "lots"}, {"get", Var{{"iron", 10}}}});
    EXPECT_EQ(a["give"], (Var{{"wood", 80}}));
    EXPECT_EQ(a["get"], (Var{{"iron", 10}}));
    EXPECT_EQ(L->_prep("scots", "trade", a), a);
    const Var p = L->_prep("scots", "praise", Var{{"place", 5}});
    EXPECT_EQ(p["place"], "the field");
    EXPECT_EQ(p["foe"], "your enemy");
    g.P().rank = 2;
    EXPECT_EQ(L->_prep("scots", "tribute", Var::object())["amount"], 140);
    EXPECT_EQ(L->_prep("scots", "tribute", Var{{"amount", 75}})["amount"], 75);
    const Var w = L->_prep("scots", "wedding", Var::object());
    EXPECT_EQ(w["amount"], 60);
    EXPECT_EQ(w["amount2"], 40);
    EXPECT_TRUE(w["kin"].is_string());
    const Var o = L->_prep("scots", "gossip", Var{{"other", "nobody"}});
    EXPECT_TRUE(g.F.contains(o["other"].get<std::string>()));
    EXPECT_NE(o["other"], "scots");
    // A riddle's answers come in a shuffled order; its answer is the first of its row.
    std::set<std::vector<int>> orders;
    for (int i = 0; i < 40; ++i) {
        const Var r = L->_prep("scots", "riddle", Var::object());
        std::vector<int> opts = r["opts"].get<std::vector<int>>();
        orders.insert(opts);
        std::sort(opts.begin(), opts.end());
        EXPECT_EQ(opts, (std::vector<int>{1, 2, 3}));
        const auto row = lt::riddles()[r["rid"].get<std::size_t>()];
        EXPECT_EQ(r["riddle"], std::string(row[0]));
        std::string ans(row[1]);
        ans[0] = static_cast<char>(std::tolower(ans[0]));
        EXPECT_EQ(r["answer"], ans);
    }
    EXPECT_GT(orders.size(), 3u);
    const Var d = L->_prep("scots", "dug", Var{{"out", 9}});
    EXPECT_TRUE(std::find(lt::dug(2).begin(), lt::dug(2).end(), d["dug"].get<std::string>()) !=
                lt::dug(2).end());
    const Var b = L->_prep("scots", "back", Var{{"key", "no such key"}});
    EXPECT_TRUE(b["recall"].is_string());
    EXPECT_TRUE(b["after"].is_string());
}

TEST_F(World, TonesShapeTheFrame) {
    const std::string fid = lord_of("merchant");
    const auto ps_mark = std::string("P.S.");
    auto openings = [&](int list) { return filled(*L, fid, lt::opening(list)); };
    auto asides = filled(*L, fid, lt::aside(lt::PERSONALITIES[2]));
    for (int i = 0; i < 150; ++i) {
        g.F.at(fid).mood = 0.0;
        const std::string plea = L->write(fid, "plea", Var::object());
        EXPECT_EQ(plea.find(ps_mark), std::string::npos);
        EXPECT_FALSE(holds_any(plea, openings(0)) || holds_any(plea, openings(1)) ||
                     holds_any(plea, openings(2)));
        EXPECT_FALSE(holds_any(plea, asides));
        const std::string war = L->write(fid, "war", Var::object());
        EXPECT_EQ(war.find(ps_mark), std::string::npos);
        g.F.at(fid).mood = 0.9;
        const std::string jeer = L->write(fid, "jeer", Var::object());
        EXPECT_FALSE(holds_any(jeer, openings(0)) || holds_any(jeer, openings(2)));
    }
    // A reply to an answer in PLAIN never opens with an exclamation.
    ASSERT_FALSE(lr::PLAIN().empty());
    const std::string key(lr::PLAIN()[0]);
    std::vector<std::string> excl;
    for (int grade = 0; grade < 4; ++grade)
        for (const auto& e : filled(*L, fid, lr::REACT(lt::PERSONALITIES[2], grade)))
            excl.push_back(e);
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(starts_with_any(L->_reply(fid, key, Var::object(), i % 2 == 0), excl));
}

TEST_F(World, CountsOfWordingsAndVariants) {
    for (const auto& [kind, n] : std::vector<std::pair<std::string, std::int64_t>>{
             {"hunt", 19}, {"trade", 21}, {"sorry", 18}, {"advice", 71}, {"harvest", 190}})
        EXPECT_EQ(Letters::_wordings(kind, "honourable"), n) << kind;
    const auto v = L->variants();
    EXPECT_GT(v, 0);
    EXPECT_EQ(L->variants(), v);
    EXPECT_GT(L->reply_variants(), 0);
    const Var pools = Letters::reply_pools("cunning", lr::PLAIN()[0]);
    EXPECT_TRUE(pools["exclaim"].empty());
    EXPECT_FALSE(pools["lines"].empty());
}

// Letters of every kind, from every personality in every band: whole sentences, no placeholder.
TEST_F(World, SampledLettersAndRepliesLeaveNothingUnfilled) {
    const std::vector<double> moods{-0.8, 0.0, 0.8};
    int n = 0;
    for (const auto pers : lt::PERSONALITIES) {
        const std::string fid = lord_of(pers);
        ASSERT_FALSE(fid.empty()) << pers;
        const auto closings = filled(*L, fid, lt::closing(pers));
        for (double m : moods) {
            g.F.at(fid).mood = m;
            for (const auto kind : lt::body_kinds())
                for (int i = 0; i < 4; ++i) {
                    const std::string text = L->write(fid, std::string(kind), Var::object());
                    ++n;
                    ASSERT_EQ(text.find_first_of("{}"), std::string::npos) << kind << ": " << text;
                    EXPECT_TRUE(ends_sentence(text)) << text;
                    EXPECT_EQ(text.find("  "), std::string::npos) << text;
                    // It ends with the lord's closing, or with a postscript right after it.
                    const auto ps = text.rfind(" P.S. ");
                    const std::string body = ps == std::string::npos ? text : text.substr(0, ps);
                    EXPECT_TRUE(std::any_of(closings.begin(), closings.end(), [&](const std::string& c) {
                        return body.size() >= c.size() &&
                               body.compare(body.size() - c.size(), c.size(), c) == 0;
                    })) << text;
                }
            for (const auto& row : lr::REPLY()) {
                const std::string r = L->_reply(fid, std::string(row.key),
                                                Var{{"answer", "a candle"},
                                                    {"advice", "Trust no ferryman."},
                                                    {"fact", "The realm is quiet, for once."},
                                                    {"about", "They are friends of mine."}},
                                                n % 2 == 0);
                ++n;
                ASSERT_EQ(r.find_first_of("{}"), std::string::npos) << row.key << ": " << r;
                EXPECT_TRUE(ends_sentence(r)) << r;
            }
        }
    }
    EXPECT_GT(n, 1000);
}

// Letters as the player reads them: every kind from every personality in every band, at war and at
// peace, with the data's defaults and with a battle's own place, and replies to every key; none with
// a default that reads wrong, capitalised goods, a lower-case sentence start, a house without its
// article, modern idiom or a body at odds with what sends it.
TEST_F(World, ComposedLettersReadRight) {
    const std::vector<double> moods{-0.8, 0.0, 0.8};
    const std::string town = g.S.begin()->second.seat;
    std::vector<std::string> faults;
    int n = 0;
    for (const auto pers : lt::PERSONALITIES) {
        const std::string fid = lord_of(pers);
        for (const std::string rel : {"peace", "war"}) {
            g.set_rel(g.me, fid, rel);
            for (double m : moods) {
                g.F.at(fid).mood = m;
                for (const auto kind : lt::body_kinds())
                    for (const Var& data :
                         {Var::object(), Var{{"place", "the field"}, {"foe", "your enemy"}},
                          Var{{"place", town}, {"goods", Var{{"iron", 20}, {"food", 5}}}}}) {
                        const std::string text = L->write(fid, std::string(kind), data);
                        ++n;
                        for (const auto& f : letter_check::composed_faults(text, kind))
                            faults.push_back(std::string(kind) + ": " + f + "\n    " + text);
                    }
                for (const auto& row : lr::REPLY())
                    for (const bool pleased : {true, false}) {
                        const std::string r = L->_reply(fid, std::string(row.key),
                                                        Var{{"answer", "a candle"},
                                                            {"advice", "Trust no ferryman."},
                                                            {"fact", "The realm is quiet, for once."},
                                                            {"about", "They are friends of mine."}},
                                                        pleased);
                        ++n;
                        for (const auto& f : letter_check::composed_faults(r))
                            faults.push_back(std::string(row.key) + ": " + f + "\n    " + r);
                    }
            }
        }
    }
    EXPECT_GT(n, 5000);
    std::string shown;
    for (std::size_t i = 0; i < faults.size() && i < 40; ++i)
        shown += faults[i] + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first:\n" << shown;
}

// The parts of a letter agree with one another: every kind from every personality in every mood,
// and the reply to every answer in every mood, pleased as the answer leaves the lord; no glad
// opening, aside or exclamation beside a grieving or cross one, no phrase twice, no insult in a
// letter of friendship.
TEST_F(World, PartsOfALetterAgree) {
    const std::vector<double> moods{-0.8, 0.0, 0.8};
    std::vector<std::string> found;
    int letters = 0;
    int replies = 0;
    for (const auto pers : lt::PERSONALITIES) {
        const std::string fid = lord_of(pers);
        for (double m : moods) {
            g.F.at(fid).mood = m;
            for (const auto kind : lt::body_kinds())
                for (int i = 0; i < 2; ++i) {
                    const std::string text = L->write(fid, std::string(kind), Var::object());
                    ++letters;
                    for (const auto& f : letter_check::clashes(text, kind))
                        found.push_back(std::string(kind) + ": " + f + "\n    " + text);
                }
            for (const auto& row : lr::REPLY()) {
                const bool pleased = !lr::holds(lr::SOUR(), row.key);
                const std::string r = L->_reply(fid, std::string(row.key),
                                                Var{{"answer", "a candle"},
                                                    {"advice", "Trust no ferryman."},
                                                    {"fact", "The realm is quiet, for once."},
                                                    {"about", "They are friends of mine."}},
                                                pleased);
                ++replies;
                for (const auto& f : letter_check::clashes(r))
                    found.push_back(std::string(row.key) + ": " + f + "\n    " + r);
            }
        }
    }
    EXPECT_GE(letters, 2000);
    EXPECT_GE(replies, 2000);
    std::string shown;
    for (std::size_t i = 0; i < found.size() && i < 40; ++i)
        shown += found[i] + "\n";
    EXPECT_TRUE(found.empty()) << found.size() << " clashes, the first:\n" << shown;
}

// A house is named with a verb that agrees with its name: "the Ostmen of Dublin are", "the Kingdom of
// Scots is", in the bodies that name another house or the writer's own, in claims and in hearsay.
TEST_F(World, VerbsAgreeWithPluralAndSingularHouses) {
    struct House {
        std::string id;
        std::vector<std::string_view> wrong; // verbs that cannot follow its name
    };
    const std::vector<House> houses{
        {"dublin",
         {"is", "was", "has", "does", "means", "keeps", "covets", "dares", "seeks", "sends", "greets",
          "rejoices", "thanks", "bears", "holds", "speaks", "guards", "wants"}},
        {"scots", {"are", "were", "have", "do", "keep", "mean", "hold", "speak", "guard", "want"}},
    };
    std::vector<std::string> found;
    auto check = [&](const House& h, const std::string& text) {
        const std::string name = L->_name(h.id);
        for (const std::string& n : {name, L->_cap(name)})
            for (std::size_t at = text.find(n); at != std::string::npos; at = text.find(n, at + 1)) {
                // "what I know of the Ostmen of Dublin is" has another subject.
                if (at >= 3 && text.compare(at - 3, 3, "of ") == 0) continue;
                const std::size_t from = at + n.size() + 1;
                if (from >= text.size() || text[from - 1] != ' ') continue;
                const std::string word = text.substr(from, text.find_first_of(" ,.;!?", from) - from);
                if (std::find(h.wrong.begin(), h.wrong.end(), word) != h.wrong.end())
                    found.push_back(n + " " + word + ": " + text);
            }
    };
    for (const House& h : houses) {
        ASSERT_TRUE(g.F.contains(h.id)) << h.id;
        for (const auto kind : lt::body_kinds())
            for (int i = 0; i < 12; ++i)
                check(h, L->write(h.id, std::string(kind), Var{{"other", h.id}, {"enemy", h.id}}));
        for (const char* k : {"top", "low", "vein_dug", "ill", "well", "plot"}) {
            const Var c{{"k", k}, {"who", h.id}, {"n", 3}, {"rid", "x"}};
            check(h, L->_say(c));
            check(h, L->_that(c));
        }
        for (int stance = 0; stance < 4; ++stance)
            for (const auto line : lr::ABOUT(stance))
                check(h, L->_fill(std::string(line), "mercia", Var{{"other", h.id}}));
        for (const auto line : lr::UNMASK_WORD())
            check(h, L->_fill(std::string(line), "mercia", Var{{"other", h.id}}));
        for (const auto line : lr::reply("help:yes"))
            check(h, L->_fill(std::string(line), "mercia", Var{{"enemy", h.id}}));
    }
    std::string shown;
    for (std::size_t i = 0; i < found.size() && i < 20; ++i)
        shown += found[i] + "\n";
    EXPECT_TRUE(found.empty()) << found.size() << " verbs that do not agree, the first:\n" << shown;
}

// A remark on the lord's humour stands only beside a reply it agrees with: never good cheer in a
// displeased reply, never a sour temper in a pleased one.
TEST_F(World, MoodRemarksAgreeWithTheReply) {
    const std::string fid = lord_of("merchant");
    struct Case {
        double mood;
        bool pleased;
        int wrong_list;
    };
    for (const Case c : {Case{0.8, false, 1}, Case{-0.8, true, 0}}) {
        g.F.at(fid).mood = c.mood;
        int shown = 0;
        for (int i = 0; i < 60; ++i)
            for (const auto& row : lr::REPLY()) {
                if (lr::holds(lr::SOUR(), row.key) == c.pleased) continue;
                const std::string r = L->_reply(fid, std::string(row.key), Var::object(), c.pleased);
                for (const auto remark : lr::HUMOUR(c.wrong_list)) {
                    const std::string filled = L->_fill(std::string(remark), fid, Var::object());
                    if (r.find(filled) != std::string::npos && shown++ < 5)
                        ADD_FAILURE() << (c.pleased ? "pleased: " : "displeased: ") << r;
                }
            }
        EXPECT_EQ(shown, 0);
    }
    // The agreeing remark still comes now and then.
    g.F.at(fid).mood = 0.8;
    int cheer = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string r = L->_reply(fid, "trade:yes", Var::object(), true);
        for (const auto remark : lr::HUMOUR(1))
            cheer += r.find(L->_fill(std::string(remark), fid, Var::object())) != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(cheer, 20);
}

// A reply on the player's loss or hunger opens with no exclamation of the lord's humour: no
// "Good. No dithering." before "I am sorry for your loss".
TEST_F(World, NoExclamationCheersAtAGrief) {
    for (const char* pers : {"aggressive", "merchant", "cunning"}) {
        const std::string fid = lord_of(pers);
        for (const char* key : {"condolence:thanks", "condolence:ask", "harvest:poor", "harvest:gift"})
            for (int i = 0; i < 40; ++i) {
                const std::string r = L->_reply(fid, key, Var::object(), true);
                for (int grade = 0; grade < 4; ++grade)
                    for (const auto cry : lr::REACT(pers, grade))
                        EXPECT_NE(r.rfind(std::string(cry), 0), 0U) << key << ": " << r;
            }
    }
}

// The frame of a letter never names the writer's seat or the player's seat a second time: a salutation
// "from York" is not followed by an opening "a fair morning at York" or a body "sent from York".
TEST(Letters, EachSeatIsNamedOnceInALetter) {
    // The whole map, where every lord holds a seat of its own.
    Game g{fixture::full_map_setup(11)};
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    Letters& L = *g.ai->letters;
    // Kinds whose lore may name the writer's seat inside a body that names it too are left out.
    const std::set<std::string_view> lore_seat{"tale", "weather", "wager",  "boast",
                                               "dare", "alms",    "rumour", "omen"};
    std::vector<std::string> found;
    int lords = 0;
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    for (const auto pers : lt::PERSONALITIES) {
        std::string fid;
        for (const auto id : Defs::LORD_IDS)
            if (g.F.at(std::string(id)).pers == pers && L._seat(std::string(id)) != "my hall") {
                fid = std::string(id);
                break;
            }
        if (fid.empty()) continue;
        ++lords;
        const std::string seat = L._seat(fid);
        const std::string pseat = L._fill("{pseat}", fid, Var::object());
        for (const double mood : {-0.8, 0.0, 0.8}) {
            g.F.at(fid).mood = mood;
            for (const auto kind : lt::body_kinds()) {
                if (lore_seat.contains(kind)) continue;
                for (int i = 0; i < 8; ++i) {
                    const std::string text = L.write(fid, std::string(kind), Var::object());
                    if (count(text, seat) > 1 || count(text, pseat) > 1)
                        found.push_back(std::string(kind) + ": " + text);
                }
            }
        }
    }
    EXPECT_EQ(lords, 6);
    std::string shown;
    for (std::size_t i = 0; i < found.size() && i < 10; ++i)
        shown += found[i] + "\n";
    EXPECT_TRUE(found.empty()) << found.size() << " letters name a seat twice, the first:\n" << shown;
}

// The parts around a letter's body and a reply's line never say again what it or one another said:
// no word of weight stands in two of them.
TEST_F(World, PartsNeverRepeatAWordOfOneAnother) {
    std::vector<std::string> found;
    // Names come in through placeholders, which the parts may share: houses, rulers, seats, titles,
    // and the "my hall" of a lord without a seat.
    std::set<std::string> names{"hall", "house", "lord"};
    auto add_names = [&](const std::string& text) {
        const auto w = Letters::_weighty(text);
        names.insert(w.begin(), w.end());
    };
    for (const auto& [id, f] : g.F)
        add_names(f.name + " " + f.ruler + " " + L->_seat(id));
    add_names(L->_fill("{player} {pseat}", lord_of("honourable"), Var::object()));
    auto pieces_in = [&](const std::string& text, const std::string& fid, std::vector<lt::Texts> lists) {
        std::vector<std::string> pieces;
        for (const auto list : lists)
            for (const auto entry : list) {
                const std::string filled = L->_fill(std::string(entry), fid, Var::object());
                if (!filled.empty() && text.find(filled) != std::string::npos) {
                    pieces.push_back(filled);
                    break;
                }
            }
        return pieces;
    };
    auto check = [&](const std::string& text, std::vector<std::string> pieces, const std::string& what) {
        std::string rest = text; // the body or the reply line, with the chosen parts cut out
        for (const auto& p : pieces)
            if (const auto at = rest.find(p); at != std::string::npos) rest.erase(at, p.size());
        pieces.push_back(rest);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                const auto a = Letters::_weighty(pieces[i]);
                for (const auto& w : Letters::_weighty(pieces[j]))
                    if (a.contains(w) && !names.contains(w)) {
                        found.push_back(what + " \"" + w + "\": " + text);
                        return;
                    }
            }
    };
    for (const auto pers : lt::PERSONALITIES) {
        const std::string fid = lord_of(pers);
        for (const double mood : {-0.8, 0.8}) {
            g.F.at(fid).mood = mood;
            for (const auto kind : lt::body_kinds()) {
                const std::string text = L->write(fid, std::string(kind), Var::object());
                check(text,
                      pieces_in(text, fid,
                                {lt::salute(pers), lt::opening(0), lt::opening(1), lt::opening(2),
                                 lt::aside(pers), lt::closing(pers), lt::postscript(pers)}),
                      std::string(kind));
            }
            for (const auto& row : lr::REPLY()) {
                const bool pleased = !lr::holds(lr::SOUR(), row.key);
                const std::string r = L->_reply(fid, std::string(row.key), Var::object(), pleased);
                std::vector<lt::Texts> lists;
                for (int grade = 0; grade < 4; ++grade)
                    lists.push_back(lr::REACT(pers, grade));
                for (int l = 0; l < 2; ++l) {
                    lists.push_back(lr::VOICE(pers, l));
                    lists.push_back(lr::SIGN(pers, l));
                    lists.push_back(lr::HUMOUR(l));
                }
                check(r, pieces_in(r, fid, lists), std::string(row.key));
            }
        }
    }
    std::string shown;
    for (std::size_t i = 0; i < found.size() && i < 20; ++i)
        shown += found[i] + "\n";
    EXPECT_TRUE(found.empty()) << found.size() << " letters or replies say a word twice, the first:\n"
                               << shown;
}

// The clash check finds each fault it is meant for, and passes a letter whose parts agree.
TEST(LetterCheck, ClashesFound) {
    using letter_check::clashes;
    EXPECT_FALSE(clashes("The sun is shining today and I am in the best of humours. There is great sorrow "
                         "in my house this week.")
                     .empty());
    EXPECT_FALSE(clashes("I breathe easier. I grieve to hear it.").empty());
    EXPECT_FALSE(clashes("I am vexed beyond words today. Prices are up, and so are my spirits!").empty());
    EXPECT_FALSE(clashes("Your men stand near my border. I do not like armed men near my border.").empty());
    EXPECT_FALSE(clashes("To whoever sits at York and thinks so well of herself. Help me.", "beg").empty());
    EXPECT_TRUE(clashes("To whoever sits at York and thinks so well of herself. Yield.", "threat").empty());
    EXPECT_TRUE(
        clashes("Good Countess, I write with a light heart. My daughter is to be wed.", "wedding").empty());
}

// A lord offers a tournament's purse only when its treasury holds it.
TEST_F(World, NoTournamentForAPurseTheLordCannotPay) {
    const std::string fid = lord_of("honourable");
    g.add_mod(fid, "Old friends", 20.0, 3.0); // well enough disposed to invite the player
    std::map<std::string, int> kinds;
    for (const double gold : {5000.0, 13.0}) {
        int tournaments = 0;
        for (int i = 0; i < 400; ++i) {
            Purse::of(g.F.at(fid).res).gold() = gold;
            L->pick_and_send(fid);
            for (const auto& o : g.offers()) {
                tournaments += o.value("type", "") == "tournament" ? 1 : 0;
                ++kinds[o.value("type", "")];
            }
            g.offers().clear();
        }
        if (gold > 1000.0)
            EXPECT_GT(tournaments, 0) << "a rich lord holds tournaments too";
        else
            EXPECT_EQ(tournaments, 0) << "a purse the lord does not have";
    }
    EXPECT_GT(kinds.size(), 3u);
}

// --- bad input -------------------------------------------------------------------------------------

TEST_F(World, UnknownPersonalityWritesInTheFirstManner) {
    Faction& f = g.F.at("scots");
    f.pers = "sulky";
    f.temper.reset();
    const double t = L->temper("scots");
    EXPECT_TRUE(std::abs(t - 0.75) < 1e-9 || (t >= 0.2 - 1e-9 && t <= 0.4 + 1e-9)) << t;
    const auto salutes = filled(*L, "scots", lt::salute("honourable"));
    for (int i = 0; i < 20; ++i) {
        const Var o = L->send("scots", "joke");
        const std::string text = o["text"].get<std::string>();
        EXPECT_TRUE(starts_with_any(text, salutes)) << text;
        EXPECT_EQ(text.find('{'), std::string::npos);
        g.offers().clear();
    }
}

TEST_F(World, BadDataNeverShowsAPlaceholder) {
    // Wrong types are replaced by the defaults; a lore text naming an unknown placeholder is not posted.
    const Var a = L->send("scots", "trade", Var{{"give", 5}, {"get", "all"}});
    EXPECT_EQ(a["give"], (Var{{"wood", 80}}));
    EXPECT_EQ(a["text"].get<std::string>().find('{'), std::string::npos);
    EXPECT_EQ(L->send("scots", "joke", Var{{"joke", 12}})["text"].get<std::string>().find('{'),
              std::string::npos);
    const std::size_t held = g.offers().size();
    EXPECT_EQ(L->send("scots", "joke", Var{{"joke", "Why did {villain} cross the road?"}}), Var::object());
    EXPECT_EQ(g.offers().size(), held);
    EXPECT_EQ(L->send("scots", "joke", "not a dictionary")["type"], "joke");
    // A writer that is no computer lord sends nothing.
    EXPECT_EQ(L->send("nobody", "joke"), Var::object());
    EXPECT_EQ(L->send("danes", "joke"), Var::object());
}

TEST_F(World, FullLetterListPushesOutTheOldestThatNeedsNoAnswer) {
    for (std::size_t i = 0; i < Letters::LETTERS_MAX; ++i)
        ASSERT_TRUE(L->send("scots", i == 3 ? "weather" : "joke").contains("id"));
    ASSERT_EQ(g.offers().size(), Letters::LETTERS_MAX);
    const Var weather = g.offers()[3];
    const Var o = L->send("mercia", "riddle");
    EXPECT_EQ(o["type"], "riddle");
    EXPECT_EQ(g.offers().size(), Letters::LETTERS_MAX);
    EXPECT_EQ(std::count(g.offers().begin(), g.offers().end(), weather), 0);
    // Every letter held waits for an answer: the new one is not posted and nothing else changes.
    const auto id = g.next_id;
    EXPECT_EQ(L->send("moray", "boast"), Var::object());
    EXPECT_EQ(g.offers().size(), Letters::LETTERS_MAX);
    EXPECT_EQ(g.next_id, id);
    EXPECT_FALSE(g.F.at("moray").met);
}

TEST_F(World, LetterOfAFallenLordThatWaitsIsDroppedOnTheBeat) {
    L->send("scots", "joke");
    L->send("scots", "weather");
    L->send("mercia", "joke");
    g.F.at("scots").alive = false;
    g.offers().push_back("not a letter");
    int changed = 0;
    Connection c(g.offers_changed, [&] { ++changed; });
    L->tick(3.0);
    ASSERT_EQ(g.offers().size(), 3u);
    EXPECT_EQ(g.offers()[0]["type"], "weather");
    EXPECT_EQ(g.offers()[1]["from"], "mercia");
    EXPECT_EQ(changed, 1);
    // A lord whose record is gone altogether.
    g.F.erase("mercia");
    L->tick(3.0);
    EXPECT_EQ(g.offers().size(), 2u);
    EXPECT_EQ(L->mood_name("mercia"), "in an even temper");
    EXPECT_EQ(L->_seat("mercia"), "my hall");
    EXPECT_EQ(L->send("mercia", "joke"), Var::object());
}

// --- a world at play -------------------------------------------------------------------------------

namespace {

// Two game hours of a world on the small map: every game second the beat, every two minutes a
// letter of the next kind from the next lord (as the lords' own letters will come), and the player
// putting away letters whose time has run out.
std::vector<Var> two_hours(std::uint64_t seed) {
    Game g{fixture::small_map_setup(seed)};
    EXPECT_EQ(g.new_game(Var{{"nosave", true}}), "");
    Letters& L = *g.ai->letters;
    const auto kinds = lt::body_kinds();
    std::vector<Var> got;
    std::size_t k = 0;
    for (int s = 1; s <= 7200; ++s) {
        g.clock += 1.0;
        L.tick(1.0);
        if (s % 120 == 0) {
            const std::string fid(Defs::LORD_IDS[(s / 120) % Defs::LORD_IDS.size()]);
            const Var o = L.send(fid, std::string(kinds[k++ % kinds.size()]));
            if (o.contains("text")) got.push_back(o);
        }
        Var& list = g.offers();
        for (std::size_t i = list.size(); i-- > 0;)
            if (list[i]["exp"].get<double>() < g.clock) list.erase(i);
    }
    return got;
}

} // namespace

TEST(LetterWorld, TwoHoursOfLettersReadAsTheirLordsAndTheSameSeedGivesTheSame) {
    Game g{fixture::small_map_setup(3)};
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    Letters& L = *g.ai->letters;
    const auto got = two_hours(3);
    ASSERT_EQ(got.size(), 60u);
    std::set<std::string> texts;
    std::set<int> bands;
    for (const auto& o : got) {
        const std::string fid = o["from"].get<std::string>();
        const std::string text = o["text"].get<std::string>();
        texts.insert(text);
        const int band = o["mood"].get<int>();
        bands.insert(band);
        EXPECT_EQ(text.find_first_of("{}"), std::string::npos) << text;
        // In the manner of the lord's personality: its salutation and its closing.
        const std::string_view pers = L._pers(fid);
        EXPECT_TRUE(starts_with_any(text, filled(L, fid, lt::salute(pers)))) << fid << ": " << text;
        EXPECT_TRUE(holds_any(text, filled(L, fid, lt::closing(pers)))) << fid << ": " << text;
        // In its mood: an opening, if any, from the list its band and the tone allow.
        const std::set<int> allowed = opening_lists(lt::tone(o["type"].get<std::string>()), band);
        for (int list = 0; list < 3; ++list)
            if (!allowed.contains(list)) {
                EXPECT_FALSE(holds_any(text, filled(L, fid, lt::opening(list)))) << band << ": " << text;
            }
    }
    EXPECT_EQ(texts.size(), got.size());
    EXPECT_GE(bands.size(), 2u);

    const auto again = two_hours(3);
    ASSERT_EQ(again.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(again[i]["text"], got[i]["text"]);
    const auto other = two_hours(4);
    EXPECT_NE(other.front()["text"], got.front()["text"]);
}

// A lord already at war answers a threat with words of the war he is in, never with a war to come.
TEST_F(World, AColdAnswerToAThreatFitsTheStanding) {
    const std::string lord(Defs::LORD_IDS[0]);
    const std::vector<std::string> war_lines = filled(*L, lord, lr::THREAT_AT_WAR());
    ASSERT_FALSE(war_lines.empty());
    g.set_rel(lord, g.me, "war");
    int of_war = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string text = L->_reply(lord, "write:threat:c", Var::object(), false);
        EXPECT_EQ(text.find("it is war"), std::string::npos) << text;
        if (holds_any(text, war_lines)) ++of_war;
    }
    EXPECT_EQ(of_war, 40);
}
