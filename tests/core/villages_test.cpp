// Founding villages: the checks, the settlers' march and the founding itself, the ruins settled on
// their own, and the growth and building of the free settlements.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"
#include "sim/ai.h"

using namespace zz;

namespace {

// The small map: tintagel is a ruin in cornwall (the player's shire), old_sarum one in wiltshire.
struct Villages_ : ::testing::Test {
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;
    std::vector<std::string> toasts;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
        g.S.at("cornwall").seat = "Bodmin"; // messages name the seat as it is called now
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        ASSERT_TRUE(g.is_ruin("tintagel"));
        ASSERT_TRUE(g.is_ruin("old_sarum"));
    }
    std::string last_log() const { return g.chronicle().empty() ? "" : g.chronicle().back().text; }
    void march_until_gone(const std::string& aid, double max = 5000.0) {
        for (double t = 0; t < max && g.A.contains(aid); t += 1.0)
            g._armies(1.0);
    }
};

} // namespace

TEST_F(Villages_, FoundingRefusals) {
    const Goods before = g.have_at("cornwall");
    struct Case {
        std::string src, sid, want;
    };
    const Case cases[] = {
        {"cornwall", "launceston", "Someone already lives there."},
        {"cornwall", "nowhere", "That cannot be done."},
        {"devon", "tintagel", "Not your town."},
        {"tintagel", "tintagel", "Not your town."},
        {"cornwall", "old_sarum", "Too far away. Found villages near your own towns."},
        {"cornwall", "tintagel", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.found_check(c.src, c.sid), c.want) << c.sid;
    EXPECT_EQ(g.found_village("cornwall", "tintagel", Var{{"spearman", -1}}), "That cannot be done.");
    EXPECT_EQ(g.found_village("cornwall", "tintagel", Var{{"unicorn", 1}}), "That cannot be done.");
    g.S.at("cornwall").pop = 21;
    EXPECT_EQ(g.found_check("cornwall", "tintagel"), "Bodmin needs at least 22 people to send settlers.");
    g.S.at("cornwall").pop = 30;
    Purse::of(g.S.at("cornwall").res).set("wood", 100);
    EXPECT_EQ(g.found_village("cornwall", "tintagel", Var::object()),
              "Not enough resources here (80 gold, 80 food, 120 wood).");
    EXPECT_TRUE(g.A.empty());
    EXPECT_EQ(g.S.at("cornwall").pop, 30);
    Purse::of(g.S.at("cornwall").res).set("wood", before.get("wood"));
    EXPECT_EQ(g.have_at("cornwall"), before);
    ASSERT_EQ(g.found_village("cornwall", "tintagel", Var::object()), "");
    EXPECT_EQ(g.found_check("cornwall", "tintagel"), "Your settlers are already on the way.");
}

TEST_F(Villages_, SettlersFoundAVillage) {
    g.S.at("cornwall").pop = 22;
    const Goods before = g.have_at("cornwall");
    ASSERT_EQ(g.found_village("cornwall", "tintagel", Var{{"spearman", 3}}), "");
    EXPECT_EQ(g.S.at("cornwall").pop, 10);
    EXPECT_EQ(before - g.have_at("cornwall"), (Goods{{80, 80, 120, 0, 0, 0}}));
    ASSERT_EQ(g.A.size(), 1u);
    const std::string aid = g.A.begin()->first;
    EXPECT_EQ(g.A.at(aid).mode, "settle");
    EXPECT_EQ(g.A.at(aid).workers, 12);
    const double honour = g.P().honour;
    march_until_gone(aid);
    const Settlement& s = g.S.at("tintagel");
    EXPECT_FALSE(s.ruin);
    EXPECT_EQ(s.owner, "player");
    EXPECT_EQ(s.pop, 12);
    EXPECT_EQ(s.hap, 65);
    EXPECT_EQ(s.gar, (Units{{"spearman", 3}}));
    EXPECT_EQ(s.res.goods(), (Goods{{0, 80, 80, 20, 0, 0}}));
    ASSERT_GE(s.slots.size(), 2u);
    EXPECT_EQ(s.slots[0], (Plot{"house", 1}));
    EXPECT_EQ(s.slots[1], (Plot{"farm", 1}));
    EXPECT_TRUE(std::all_of(s.slots.begin() + 2, s.slots.end(), [](const Plot& p) { return p.free(); }));
    EXPECT_EQ(g.P().stats.founded, 1);
    EXPECT_NEAR(g.P().honour - honour, 15.0, 1e-9);
    EXPECT_EQ(last_log(), "Your settlers have founded the village of Tintagel!");
    EXPECT_EQ(toasts.back(), "New village: Tintagel");
    const auto& mine = g.settlements_of("player");
    EXPECT_NE(std::find(mine.begin(), mine.end(), "tintagel"), mine.end());
}

TEST_F(Villages_, RuinsSettleThemselvesOneASecond) {
    // Both ruins are due; an army bound for one puts it off.
    g.S.at("tintagel").found_t = 0.0;
    g.S.at("old_sarum").found_t = 0.0;
    Army a;
    a.id = "a960";
    a.owner = "severn";
    a.target = "tintagel";
    g.A.insert_or_assign(a.id, a);
    g._auto_found();
    EXPECT_TRUE(g.is_ruin("tintagel"));
    EXPECT_EQ(g.S.at("tintagel").found_t, g.clock + 300.0);
    EXPECT_FALSE(g.is_ruin("old_sarum"));
    EXPECT_EQ(g.S.at("old_sarum").owner, "free");
    EXPECT_GE(g.S.at("old_sarum").pop, 12);
    EXPECT_LE(g.S.at("old_sarum").pop, 18);
    const int men = Game::men(g.S.at("old_sarum").gar);
    EXPECT_GE(men, 5);
    EXPECT_LE(men, 12);

    // The shire's lord settles a ruin of a shire whose seat it holds; free folk do when a human
    // lord holds the seat, and the lord of the shire hears of it.
    g.A.clear();
    g.S.at("tintagel").found_t = 0.0;
    g._auto_found();
    EXPECT_EQ(g.S.at("tintagel").owner, "free");
    EXPECT_EQ(last_log(), "Free folk have founded a new village at Tintagel.");

    g._make_ruin("old_sarum", false);
    g.S.at("old_sarum").found_t = 0.0;
    g._change_owner("wiltshire", "severn", Units{});
    g._auto_found();
    EXPECT_EQ(g.S.at("old_sarum").owner, "severn");
}

TEST_F(Villages_, FreeGarrisonsGrowTowardTheirTarget) {
    // Exeter (devon) is a free town of 25 men: it grows to 26 at the start of the game.
    for (int i = 0; i < 200; ++i)
        g._free_tick("devon", 45.0);
    EXPECT_EQ(Game::men(g.S.at("devon").gar), 26);
    g.clock = 14400.0;
    for (int i = 0; i < 400; ++i)
        g._free_tick("devon", 45.0);
    EXPECT_EQ(Game::men(g.S.at("devon").gar), 78);
    // People grow 0.6 a minute up to the settlement's room.
    const int cap = g.pop_cap("devon");
    g.S.at("devon").pop = cap - 10.0;
    g._free_tick("devon", 0.0);
    EXPECT_EQ(g.S.at("devon").pop, cap - 10.0);
    g.S.at("devon").pop = cap - 0.005;
    g._free_tick("devon", 1.0);
    EXPECT_EQ(g.S.at("devon").pop, cap);
}

TEST_F(Villages_, FreeBuildingKeepsToItsCaps) {
    auto bare = [&](const std::string& sid, int keep) {
        Settlement& s = g.S.at(sid);
        s.keep = keep;
        s.walls = s.towers = 0;
        for (auto& p : s.slots)
            p = Plot{};
        g._ensure_slots(sid);
        g._dirty(sid);
    };
    // A village with no keep raises nothing above level 1 and at most one wall before the third era.
    bare("launceston", 0);
    for (int i = 0; i < 600; ++i)
        g._free_build("launceston");
    const Settlement& v = g.S.at("launceston");
    EXPECT_LE(v.walls, 1);
    EXPECT_EQ(v.keep, 0);
    EXPECT_LE(v.towers, 2);
    for (const auto& p : v.slots)
        EXPECT_LE(p.l, 1) << p.b;
    // A capital of keep 3 in the fifth era raises buildings up to level 6, walls up to 3.
    g.P().rank = 6;
    g.P().age = 10800.0;
    ASSERT_EQ(g.ai->era_level(), 5);
    g._change_owner("london", "free", Units{});
    bare("london", 3);
    for (int i = 0; i < 3000; ++i)
        g._free_build("london");
    const Settlement& c = g.S.at("london");
    EXPECT_EQ(c.walls, 3);
    EXPECT_EQ(c.keep, 3);
    int top = 0;
    for (const auto& p : c.slots)
        top = std::max(top, p.l);
    EXPECT_EQ(top, 6);
}

TEST_F(Villages_, TheFreeWalkGrowsAnEighthAtATime) {
    // Thirteen settlements: two visits a step, so every free one is grown within seven steps.
    const double before = g.S.at("launceston").pop;
    for (int i = 0; i < 7; ++i)
        g._free_villages(60.0);
    EXPECT_GT(g.S.at("launceston").pop, before);
}
