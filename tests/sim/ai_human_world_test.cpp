// Eight game hours of lords dealing with a passive player on the small map, with a fixed seed: news
// arrives, lords lie, an honourable lord declares war with fair warning, a lord in a truce breaks it
// behind a false assurance that is then found out, and a league rises once the player is strong.
// The same seed gives the same chronicle.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "sim/letters.h"

using namespace zz;

namespace {

struct HumanRun {
    std::vector<std::string> chronicle;
    std::map<std::string, int> news_kinds; // letter kind -> letters seen
    std::map<std::string, int> found;      // how -> lies found out
    int lies = 0;
};

// Devon borders the player's Cornwall: Exeter goes to an honourable lord with an old grudge,
// Plymouth to a cunning one sworn to a long truce, Tavistock to a merchant. The player grows in
// rank after an hour and takes Wiltshire after five; the player reads and puts away every letter.
HumanRun eight_hours(std::uint64_t seed) {
    Game g{fixture::small_map_setup(seed)};
    EXPECT_EQ(g.new_game(Var{{"nosave", true}}), "");
    const auto give = [&](const std::string& sid, const std::string& fid, int men) {
        g.S.at(sid).owner = fid;
        g.S.at(sid).gar = Units{{"spearman", men}};
        g._invalidate();
    };
    give("devon", "ridings", 160);
    give("plymouth", "weald", 220);
    give("tavistock", "anglia", 40);
    g.add_mod("ridings", "An old grudge", -50.0, 0.0);
    g.set_rel("player", "weald", "truce", Var{{"until", 99999.0}});
    HumanRun run;
    g.log_added.connect([&](const ChronEntry& e) {
        run.chronicle.push_back(std::to_string(static_cast<int>(g.clock)) + " " + e.text);
    });
    IdMap<bool> seen;
    for (int t = 0; t < 8 * 3600; ++t) {
        g.advance(1.0);
        g._resolve_pending_battles();
        if (t == 3600) g.P().rank = 3;
        if (t == 5 * 3600) {
            g.P().rank = 6;
            for (const char* sid : {"wiltshire", "marlborough", "old_sarum"})
                give(sid, "player", 200);
        }
        if (t % 60 == 0) {
            Var& list = g.offers();
            for (const Var& o : list) {
                const std::string id = o.value("id", "");
                if (!seen.contains(id)) {
                    seen[id] = true;
                    ++run.news_kinds[o.value("type", "")];
                }
            }
            list = Var::array();
        }
    }
    for (const auto id : Defs::LORD_IDS) {
        const Faction& f = g.F.at(std::string(id));
        run.lies += f.fibs;
        for (const Lie& l : f.lies)
            if (l.found) ++run.found[l.how];
    }
    return run;
}

int lines_with(const HumanRun& r, const std::string& part) {
    return static_cast<int>(std::count_if(r.chronicle.begin(), r.chronicle.end(), [&](const std::string& s) {
        return s.find(part) != std::string::npos;
    }));
}

} // namespace

TEST(AiHumanWorld, EightHoursOfLordsAgainstThePlayer) {
    const HumanRun run = eight_hours(9);
    EXPECT_GT(run.news_kinds.count("news") ? run.news_kinds.at("news") : 0, 0);
    // Small talk flows between the letters of state.
    int talk = 0;
    for (const auto& c : Letters::CHAT_W())
        if (c.kind != "news" && c.kind != "advice" && run.news_kinds.count(std::string(c.kind)))
            talk += run.news_kinds.at(std::string(c.kind));
    EXPECT_GT(talk, 10);
    EXPECT_GT(run.lies, 0);
    EXPECT_GT(lines_with(run, "as an honourable lord, gives you five minutes' fair warning"), 0);
    EXPECT_GT(lines_with(run, "- and has broken faith with you: broke its truce with you and marched on"), 0);
    EXPECT_GT(lines_with(run, "A league of lords has risen against your growing power"), 0);
    // The betrayal shows the assurance a lie; word from other lords and the watch on assurances
    // find lies out too, but a passive player's eight hours bring too few lies for every cause in
    // one run (their own tests show them).
    EXPECT_GT(run.found.count("deed") ? run.found.at("deed") : 0, 0);
    EXPECT_EQ(eight_hours(9).chronicle, run.chronicle);
}
