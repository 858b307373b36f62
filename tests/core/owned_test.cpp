#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

struct Realm {
    Game g = fixture::small_map_game();
    Realm() {
        // Each record copied from one blank: GCC 12 mistakes the moved-from temporary of an
        // inline `Settlement{}` for one whose castle cells may be destroyed uninitialised.
        static const Settlement blank;
        for (const auto& sid : g.settlement_ids)
            g.S.insert_or_assign(sid, blank);
        g.F["player"].kind = "player";
        g.F["scots"].kind = "lord";
    }
};

} // namespace

TEST(Owned, CacheFollowsChangesOfOwnerAndRuins) {
    Realm r;
    Game& g = r.g;
    g.S.at("cornwall").owner = "player";
    g.S.at("launceston").owner = "player";
    EXPECT_EQ(g.settlements_of("player"), (std::vector<std::string>{"cornwall", "launceston"}));
    EXPECT_TRUE(g.settlements_of("nobody").empty());

    g.S.at("devon").owner = "player";
    g._move_owned("devon", "free", "player");
    EXPECT_EQ(g.settlements_of("player").back(), "devon"); // kept in place, gained last

    g.S.at("launceston").ruin = true;
    g._move_owned("launceston", "player", "free");
    EXPECT_EQ(g.settlements_of("player"), (std::vector<std::string>{"cornwall", "devon"}));
    EXPECT_EQ(std::count(g.settlements_of("free").begin(), g.settlements_of("free").end(), "launceston"), 0);

    g.S.at("cornwall").owner = "scots";
    g._move_owned("cornwall", "player", "scots");
    g.S.at("devon").owner = "scots";
    g._move_owned("devon", "player", "scots");
    EXPECT_TRUE(g.settlements_of("player").empty());
    EXPECT_EQ(g.regions_of("scots"), (std::vector<std::string>{"cornwall", "devon"}));
}

// The lists a change of sites leaves in place, or drops and takes back, read as a fresh build would
// make them: in map order, whatever is gained, lost or ruined meanwhile the ways the game changes
// hands, and an owner written over directly once every cache is dropped.
TEST(Owned, ListsKeptOrTakenBackMatchAFreshBuild) {
    Realm r;
    Game& g = r.g;
    const auto walk = [&](const std::string& fid) {
        std::vector<std::string> out;
        for (const auto& [sid, s] : g.S)
            if (!s.ruin && s.owner == fid) out.push_back(sid);
        return out;
    };
    const std::string first = g.settlement_ids.front(), last = g.settlement_ids.back();
    g.S.at(last).owner = "player";
    ASSERT_EQ(g.settlements_of("player"), walk("player"));
    g.S.at(first).owner = "player";
    g._move_owned(first, "free", "player");
    ASSERT_EQ(g.settlements_of("player").back(), first); // gained last, out of map order

    const auto hands = [&](const std::string& sid, const std::string& to) {
        const std::string was = g.S.at(sid).owner;
        g.S.at(sid).owner = to;
        g._move_owned(sid, was, to);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing changed", [] {}},
        {"a town gained", [&] { hands(g.settlement_ids[1], "player"); }},
        {"a town lost", [&] { hands(first, "scots"); }},
        {"a town ruined", [&] { g._make_ruin(last, false); }},
        {"the last town of a lord lost", [&] { hands(first, "free"); }},
        {"a town gained in map order", [&] { hands(g.settlement_ids[3], "scots"); }},
        {"an owner written over, every cache dropped",
         [&] {
             g.S.at(g.settlement_ids[2]).owner = "scots";
             g._invalidate();
         }},
    };
    for (const auto& step : steps) {
        g._sites_changed();
        step.change();
        for (const char* fid : {"player", "scots", "free"})
            EXPECT_EQ(g.settlements_of(fid), walk(fid)) << step.what << ", " << fid;
        EXPECT_EQ(g._owned.contains("scots"), !walk("scots").empty()) << step.what;
        EXPECT_EQ(g._audit_caches(), std::vector<std::string>{}) << step.what;
    }
}

// A village founded on a ruin takes its place in its lord's list in map order while the lists keep
// that order; a list already out of it is rebuilt, so either way it reads as a fresh build.
TEST(Owned, FoundingKeepsTheListsAsAFreshBuild) {
    for (const bool gained_late : {false, true}) {
        Realm r;
        Game& g = r.g;
        const auto& ids = g.settlement_ids;
        const auto walk = [&](const std::string& fid) {
            std::vector<std::string> out;
            for (const auto& [sid, s] : g.S)
                if (!s.ruin && s.owner == fid) out.push_back(sid);
            return out;
        };
        g.S.at(ids[0]).owner = "scots";
        g.S.at(ids[4]).owner = "scots";
        g.S.at(ids[2]).ruin = true;
        ASSERT_EQ(g.settlements_of("scots"), (std::vector<std::string>{ids[0], ids[4]}));
        if (gained_late) {
            const std::string was = g.S.at(ids[1]).owner;
            g.S.at(ids[1]).owner = "scots";
            g._move_owned(ids[1], was, "scots");
            ASSERT_EQ(g.settlements_of("scots").back(), ids[1]);
        }
        g._found(ids[2], "scots", 12, Units{{"spearman", 4}});
        EXPECT_EQ(g.settlements_of("scots"), walk("scots")) << gained_late;
        EXPECT_EQ(g._audit_caches(), std::vector<std::string>{}) << gained_late;
    }
    // A list said to be in map order is audited in that order.
    Realm r;
    Game& g = r.g;
    g.S.at(g.settlement_ids[0]).owner = "scots";
    g.S.at(g.settlement_ids[1]).owner = "scots";
    g.settlements_of("scots");
    std::swap(g._owned.at("scots")[0], g._owned.at("scots")[1]);
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{"settlements of scots"});
}

// The best smithy and the storehouses of each settlement are kept between reads: a plot changed and
// dirtied is read again, so the free villages' smithy bonus and a lord's room for goods follow it.
TEST(Owned, SmithyAndRoomFollowDirtiedPlots) {
    Realm r;
    Game& g = r.g;
    const std::string a = g.settlement_ids[0], b = g.settlement_ids[1];
    g.S.at(a).slots = {Plot{"smithy", 2}, Plot{"storehouse", 1}};
    g._dirty(a);
    EXPECT_DOUBLE_EQ(g.smithy_bonus("free"), 0.04);
    const double room = g.pool_cap("free");

    g.S.at(a).slots[1].l = 3; // a storehouse raised
    g._dirty(a);
    EXPECT_DOUBLE_EQ(g.pool_cap("free"), room + 400.0);

    g.S.at(b).slots = {Plot{"smithy", 3}};
    g._dirty(b);
    g.S.at(a).slots[0] = Plot{};
    g._dirty(a);
    g._smithy.clear(); // as the economy tick drops the values read
    EXPECT_DOUBLE_EQ(g.smithy_bonus("free"), 0.06);

    g.S.at(b).owner = "scots";
    g._move_owned(b, "free", "scots");
    g._smithy.clear();
    EXPECT_DOUBLE_EQ(g.smithy_bonus("free"), 0.0);
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
}

TEST(Owned, PlaceTierVisionAndBuildingLevels) {
    Realm r;
    Game& g = r.g;
    Settlement& s = g.S.at("cornwall");
    EXPECT_EQ(g.place_tier("cornwall"), 0);
    const std::pair<int, int> scores[] = {{10, 4}, {185, 18}, {186, 19}, {999, 19}};
    for (const auto& [score, tier] : scores) {
        s.slots = {{"farm", score}};
        EXPECT_EQ(g.place_tier("cornwall"), tier) << score;
    }
    s.slots.clear();
    s.towers = 3;
    s.keep = 2;
    EXPECT_EQ(g.vision_of("cornwall"), 102);
    EXPECT_EQ(g.vision_of("dartmoor"), 45);

    s.slots = {{"barracks", 3}, {"barracks", 2}, {"range", 0}};
    g._dirty("cornwall");
    EXPECT_EQ(g.lvl("cornwall", "barracks"), 3);
    EXPECT_EQ(g.sum_lvl("cornwall", "barracks"), 5);
    EXPECT_DOUBLE_EQ(g.train_speed("cornwall", "barracks"), 1.3);
    EXPECT_EQ(g.lvl("cornwall", "keep"), 2);
    EXPECT_EQ(g.sum_lvl("cornwall", "keep"), 0);
    // A plot whose first level is queued counts but adds no level.
    EXPECT_EQ(g.lvl("cornwall", "range"), 0);
    EXPECT_EQ(g.count_of("cornwall", "range"), 1);
    BuildOrder job;
    job.i = 2;
    job.b = "range";
    s.bq.push_back(job); // the same plot: still one
    job.i = 5;
    s.bq.push_back(job);
    EXPECT_EQ(g.count_of("cornwall", "range"), 2);
}

TEST(Owned, UnknownPlaces) {
    Realm r;
    Game& g = r.g;
    EXPECT_EQ(g.place_name("nowhere"), "a place now gone");
    EXPECT_EQ(g.place_owner("nowhere"), "");
    EXPECT_TRUE(g.place_gar("nowhere").empty());
    g.place_gar("nowhere").add("levy", 5); // a scratch answer, never stored
    EXPECT_TRUE(g.place_gar("nowhere").empty());
    EXPECT_EQ(g.lvl("nowhere", "farm"), 0);
    EXPECT_FALSE(g.is_ruin("nowhere"));
}
