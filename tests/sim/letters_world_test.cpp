// The letters in a running single-player world on the small map, hours at a time.
// - A player who answers every letter with the first answer the menu allows and writes to a lord
//   every ten minutes: notes and follow-ups arrive, deferred deeds fall due, debts are paid or
//   written off; the same seed gives the same chronicle, and a save half way gives back all that
//   the letters hold, from which the loaded world goes on.
// - A player who answers nothing keeps receiving letters for eight hours, the old ones lapsing with
//   their penalty, on several seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "sim/letters.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

// Devon and its towns go to three lords, so that the player has neighbours who write.
void neighbours(Game& g) {
    const auto give = [&](const std::string& sid, const std::string& fid, int men) {
        g.S.at(sid).owner = fid;
        g.S.at(sid).gar = Units{{"spearman", men}};
    };
    give("devon", "ridings", 160);
    give("plymouth", "weald", 220);
    give("tavistock", "anglia", 40);
    g._invalidate();
}

struct Tally {
    std::vector<std::string> chronicle;
    std::map<std::string, int> kinds; // letters and notes first seen, by kind
    int notes = 0, late = 0, follow_ups = 0, answered = 0, written = 0, refused_writing = 0;
    int lapsed = 0;            // letters wanting an answer that ran out
    double last_letter = -1.0; // game time of the newest letter of a lord that wanted an answer
    int debts_written_off = 0;
};

// The player of the first kind: every ten seconds answers what waits, every ten minutes writes.
struct Player {
    Game& g;
    Tally& t;
    std::set<std::string> seen;
    std::size_t tone = 0, lord = 0;
    bool answers = true;

    void look() {
        for (const Var& o : g.offers()) {
            const std::string id = o.value("id", "");
            if (!seen.insert(id).second) continue;
            const std::string kind = o.value("type", "");
            ++t.kinds[kind];
            if (kind == "note") {
                ++t.notes;
                if (!o.value("sent", false) && o.value("you", "") != "" &&
                    o.value("text", "").find("\n") != std::string::npos)
                    ++t.late;
            }
            if (o.value("turn", 0) >= 1) ++t.follow_ups;
            if (o.value("needs_answer", false)) t.last_letter = g.clock;
        }
    }
    void answer() {
        Letters& L = *g.ai->letters;
        for (bool again = true; again;) {
            again = false;
            for (const Var& o : g.offers()) {
                if (!o.value("needs_answer", false)) continue;
                const Var menu = L.choices(o);
                for (const Var& c : menu) {
                    if (!c.value("ok", false)) continue;
                    const std::string r = L.answer(o.value("id", ""), c.value("id", ""));
                    EXPECT_NE(r.rfind('!', 0), 0u)
                        << o.value("type", "") << ":" << c.value("id", "") << " " << r;
                    ++t.answered;
                    again = true;
                    break;
                }
                if (again) break;
            }
        }
    }
    void write() {
        Letters& L = *g.ai->letters;
        const auto tones = Letters::TONES();
        for (std::size_t n = 0; n < Defs::LORD_IDS.size(); ++n) {
            const std::string fid(Defs::LORD_IDS[(lord + n) % Defs::LORD_IDS.size()]);
            if (!g.F.at(fid).alive) continue;
            lord += n + 1;
            const Var r = L.player_writes(fid, std::string(tones[tone++ % tones.size()].id));
            EXPECT_FALSE(r.value("text", "").empty());
            if (r.value("done", false))
                ++t.written;
            else
                ++t.refused_writing;
            return;
        }
    }
    void second(int s) {
        g.advance(1.0);
        g._resolve_pending_battles();
        if (s % 10 == 0) {
            look();
            if (answers) answer();
            look();
        }
        if (answers && s % 600 == 300) write();
    }
};

void record(Game& g, Tally& t) {
    g.log_added.connect([&g, &t](const ChronEntry& e) {
        t.chronicle.push_back(std::to_string(static_cast<long long>(g.clock)) + " " + e.text);
        if (e.text.find("could not pay all that was owed to you") != std::string::npos) ++t.debts_written_off;
    });
}

fs::path temp_dir() {
    const fs::path dir =
        fs::temp_directory_path() / ("zz_letters_world_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

} // namespace

// Six game hours of a player who answers everything, twice for the same seed, and once more from a
// save made half way.
TEST(LettersWorld, SixHoursOfAnsweringAndWriting) {
    const fs::path dir = temp_dir();
    GameSetup setup = fixture::small_map_setup(2);
    setup.user_dir = dir;
    // With save_half_way, a save is made at three hours and loaded into a second world, which then
    // plays on beside the first.
    const auto run = [&](bool save_half_way) {
        Game g(setup);
        EXPECT_EQ(g.new_game(Var{{"nosave", true}}), "");
        neighbours(g);
        Tally t, u;
        record(g, t);
        Player p{g, t};
        std::unique_ptr<Game> h;
        std::unique_ptr<Player> q;
        for (int s = 0; s < 6 * 3600; ++s) {
            p.second(s);
            if (q) q->second(s);
            if (save_half_way && s == 3 * 3600) {
                // Everything the letters hold comes back from the save as it was, and the loaded
                // world goes on answering and writing without a refusal to the end.
                EXPECT_TRUE(g.save_game());
                h = std::make_unique<Game>(setup);
                EXPECT_TRUE(h->load_game());
                EXPECT_EQ(h->offers(), g.offers());
                EXPECT_EQ(save_value(h->P()), save_value(g.P()));
                for (const auto id : Defs::LORD_IDS)
                    EXPECT_EQ(save_value(h->F.at(std::string(id))), save_value(g.F.at(std::string(id))))
                        << id;
                record(*h, u);
                q = std::make_unique<Player>(Player{*h, u, p.seen, p.tone, p.lord});
            }
        }
        EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
        if (h) {
            EXPECT_GT(u.answered, 5);
            EXPECT_GT(u.notes, 5);
            EXPECT_EQ(h->_audit_caches(), std::vector<std::string>{});
        }
        return t;
    };
    const Tally a = run(false);
    EXPECT_GT(a.answered, 20);
    EXPECT_GT(a.written, 20);
    EXPECT_GT(a.notes, 30);
    EXPECT_GT(a.late, 0) << "late replies come";
    EXPECT_GT(a.follow_ups, 0) << "exchanges are followed up";
    EXPECT_GT(a.kinds.count("repay") + a.debts_written_off, 0u) << "debts are paid or written off";
    // The same seed, with a save made on the way, gives the same chronicle.
    EXPECT_EQ(run(true).chronicle, a.chronicle);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A player who answers nothing: the lords write to the end of eight hours, and what waits for an
// answer lapses with the lords' displeasure instead of piling up.
class LettersKeepComing : public ::testing::TestWithParam<int> {};

TEST_P(LettersKeepComing, EightHoursOfUnansweredLetters) {
    Game g{fixture::small_map_setup(static_cast<std::uint64_t>(GetParam()))};
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    neighbours(g);
    Tally t;
    record(g, t);
    Player p{g, t};
    p.answers = false;
    std::map<int, int> per_hour;
    for (int s = 0; s < 8 * 3600; ++s) {
        const double before = t.last_letter;
        p.second(s);
        if (t.last_letter != before) ++per_hour[s / 3600];
    }
    int unanswered = 0;
    for (const auto id : Defs::LORD_IDS)
        for (const TalkEntry& e : g.ai->letters->memory(std::string(id)))
            unanswered += e.k.find(":unanswered") != std::string::npos;
    for (int h = 2; h < 8; ++h)
        EXPECT_GT(per_hour[h], 0) << "no letter wanting an answer came in hour " << h + 1;
    EXPECT_GE(t.last_letter, 7 * 3600.0);
    EXPECT_GT(unanswered, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LettersKeepComing, ::testing::Values(1, 2, 3));

// Eight game hours of a curious player: riders sent to test every warning and piece of gossip,
// every secret bought and the place it names scouted, and every ten minutes a letter asking a lord
// about another house or calling it a liar. Lies are found out by the rider, by asking and by the
// scout, as well as by the lords' own doings.
TEST(LettersWorld, LiesFoundOutByRiderAskingAndScout) {
    Game g{fixture::small_map_setup(6)};
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    neighbours(g);
    Letters& L = *g.ai->letters;
    // Every lord lies whenever it has occasion, so that eight hours bring lies enough for each way
    // of finding them out.
    L.force_lie = 1;
    std::map<std::int64_t, std::string> found; // lie id -> how it was found out, as it happens
    std::map<std::int64_t, double> scouted;    // lie id -> when a scout last went to its place
    std::size_t n = 0;
    const auto lords = [&] {
        std::vector<std::string> out;
        for (const auto id : Defs::LORD_IDS)
            if (g.F.at(std::string(id)).alive) out.emplace_back(id);
        return out;
    };
    for (int s = 0; s < 8 * 3600; ++s) {
        g.advance(1.0);
        g._resolve_pending_battles();
        if (s % 10 == 0) {
            Purse::of(g.F.at("player").res).set("gold", std::max(g.F.at("player").res.gold(), 800.0));
            for (bool again = true; again;) {
                again = false;
                for (const Var& o : g.offers()) {
                    if (!o.value("needs_answer", false)) continue;
                    std::string pick;
                    for (const char* want : {"check", "buy"})
                        for (const Var& c : L.choices(o))
                            if (pick.empty() && c.value("id", "") == want && c.value("ok", false))
                                pick = want;
                    for (const Var& c : L.choices(o))
                        if (pick.empty() && c.value("ok", false)) pick = c.value("id", "");
                    if (pick.empty()) continue;
                    EXPECT_NE(L.answer(o.value("id", ""), pick).rfind('!', 0), 0u);
                    again = true;
                    break;
                }
            }
            // The garrison a bought secret named is scouted, again every ten minutes while no scout
            // has brought word of it.
            for (const std::string& fid : lords())
                for (const Lie& l : g.F.at(fid).lies)
                    if (l.k == "secret" && !l.found && l.c.value("sid", "") != "" &&
                        (!scouted.contains(l.id) || g.clock - scouted[l.id] > 600.0)) {
                        scouted[l.id] = g.clock;
                        EXPECT_EQ(g.send_scout("cornwall", l.c.value("sid", "")), "") << l.c.dump();
                    }
            // A lord keeps only its last lies, so they are counted as they are found out.
            for (const std::string& fid : lords())
                for (const Lie& l : g.F.at(fid).lies)
                    if (l.found) found.emplace(l.id, l.how);
            while (g.offers().size() > 20)
                g.offers().erase(0);
        }
        if (s % 600 == 300) {
            const auto who = lords();
            const std::string fid = who[n % who.size()], other = who[(n + 1) % who.size()];
            L.player_writes(fid, n % 4 == 3 ? "accuse" : "about", n % 4 == 3 ? "" : other);
            ++n;
        }
    }
    std::map<std::string, int> by;
    for (const auto& [id, how] : found)
        ++by[how];
    for (const char* how : {"rider", "asked", "scout"})
        EXPECT_GT(by[how], 0) << "no lie found out by " << how;
}
