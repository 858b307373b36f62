// Gold veins: placing and registering them, the limit of live veins, working them out, their
// removal once nobody is bound for them, the discovery timer, and a vein through save and load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

// A new game on the small map starts with two veins, gv1 in devon and gv2 in cornwall.
struct Veins_ : ::testing::Test {
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;
    std::vector<std::string> toasts;
    int changed = 0;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        g.sites_changed.connect([this] { ++changed; });
        ASSERT_TRUE(g.is_vein("gv1"));
        ASSERT_TRUE(g.is_vein("gv2"));
    }
    bool in_tables(const std::string& id) const {
        auto has = [&](const std::vector<std::string>& v) {
            return std::find(v.begin(), v.end(), id) != v.end();
        };
        const auto info = g.SITES.find(id);
        const bool in_grid = info != g.SITES.end() && has(g.places_near(info->second.pos, 0.5));
        return info != g.SITES.end() && g.O.contains(id) && has(g.site_ids) &&
               has(g.MAP.at(info->second.region).sites) && in_grid;
    }
    std::string last_log() const { return g.chronicle().empty() ? "" : g.chronicle().back().text; }
};

struct TempDir {
    fs::path p;
    TempDir() {
        std::random_device rd;
        p = fs::temp_directory_path() / ("zz_veins_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

} // namespace

TEST_F(Veins_, APlacedVeinStandsInEveryTable) {
    for (const char* id : {"gv1", "gv2"}) {
        EXPECT_TRUE(in_tables(id)) << id;
        const SiteInfo& v = g.SITES.at(id);
        EXPECT_EQ(v.kind, "gold");
        EXPECT_GE(v.rich, 0.8);
        EXPECT_LE(v.rich, 1.4);
        EXPECT_EQ(g.place_region(id), v.region);
        EXPECT_EQ(g.region_at(v.pos), v.region);
        EXPECT_NE(v.name.find(" Gold Vein"), std::string::npos);
        const SiteState& o = g.O.at(id);
        EXPECT_EQ(o.left, o.total);
        EXPECT_EQ(std::fmod(o.left, 10.0), 0.0);
        EXPECT_GE(o.left, std::floor(550.0 * v.rich / 10.0) * 10.0);
        EXPECT_LE(o.left, 1300.0 * v.rich);
        EXPECT_EQ(g.vein_left(id), o.left);
        EXPECT_FALSE(g.vein_spent(id));
    }
    // Ids come from the shared counter, which moves on.
    const std::int64_t next = g.next_id;
    const std::string id = g.spawn_vein("", true);
    if (!id.empty()) {
        EXPECT_EQ(id, "gv" + std::to_string(next));
        EXPECT_EQ(g.next_id, next + 1);
    }
    EXPECT_FALSE(g.is_vein("haldon"));
    EXPECT_EQ(g.vein_left("nowhere"), 0.0);
}

TEST_F(Veins_, AtMostFourLiveVeinsAndOneARegion) {
    for (int i = 0; i < 200 && g.veins.size() < 4; ++i)
        g.spawn_vein("", true);
    ASSERT_EQ(g.veins.size(), 4u);
    EXPECT_EQ(g.spawn_vein("", true), "");
    std::vector<std::string> regions;
    for (const auto& [id, v] : g.veins)
        regions.push_back(g.SITES.at(id).region);
    std::sort(regions.begin(), regions.end());
    EXPECT_EQ(std::unique(regions.begin(), regions.end()), regions.end());
    // A spent vein no longer counts, but its region still shows it.
    g.O.at("gv1").spent = g.clock;
    std::string more;
    for (int i = 0; i < 200 && more.empty(); ++i)
        more = g.spawn_vein("", true);
    ASSERT_FALSE(more.empty());
    EXPECT_NE(g.SITES.at(more).region, g.SITES.at("gv1").region);
    EXPECT_EQ(g.spawn_vein("", true), "");
}

TEST_F(Veins_, UnclaimedVeinIsWorkedOutAndRemovedOnceNobodyIsBound) {
    g.P().intel.insert_or_assign("gv1", IntelReport{});
    g.O.at("gv1").found_t = g.clock - 7200.0;
    g._veins_tick(1);
    ASSERT_FALSE(g.vein_spent("gv1")); // not yet past 7200 seconds
    g.clock += 1.0;
    g._veins_tick(1);
    ASSERT_TRUE(g.vein_spent("gv1"));
    EXPECT_EQ(g.vein_left("gv1"), 0.0);
    EXPECT_GE(changed, 1);
    // A claim party on its way keeps it on the map, and finds it worked out.
    Army a;
    a.id = "a950";
    a.owner = "player";
    a.from = "cornwall";
    a.target = "gv1";
    a.mode = "claim";
    a.workers = 10;
    g.A.insert_or_assign(a.id, a);
    g.clock += 25.0;
    g._veins_tick(1);
    EXPECT_TRUE(in_tables("gv1"));
    g._arrive_site(a.id);
    EXPECT_EQ(last_log(),
              "Exeter Gold Vein was worked out before your people arrived. They are coming home.");
    ASSERT_EQ(g.A.size(), 1u);
    EXPECT_EQ(g.A.begin()->second.mode, "home");
    EXPECT_EQ(g.A.begin()->second.workers, 10);
    g._veins_tick(1); // the party has left it
    EXPECT_FALSE(g.is_vein("gv1"));
    EXPECT_FALSE(g.SITES.contains("gv1"));
    EXPECT_FALSE(g.O.contains("gv1"));
    EXPECT_EQ(std::count(g.site_ids.begin(), g.site_ids.end(), "gv1"), 0);
    EXPECT_TRUE(g.places_near({200.64, 160.47}, 1.0).empty());
    EXPECT_FALSE(g.P().intel.contains("gv1"));
    EXPECT_TRUE(g._audit_caches().empty());
}

TEST_F(Veins_, ClaimedVeinRunsDryOnlyWhenItsCartIsHome) {
    g._take_site("gv2", "player", Units{{"spearman", 2}}, 12, "cornwall");
    SiteState& o = g.O.at("gv2");
    o.left = 0.005;
    o.store.set("gold", 30);
    o.out = 1;
    o.carts = 1;
    g._sites(1);
    EXPECT_FALSE(g.vein_spent("gv2"));
    EXPECT_NEAR(g.O.at("gv2").left, 0.0, 1e-9); // the last crumbs are dug
    g.O.at("gv2").out = 0;
    g.O.at("gv2").carts = 0;
    const double gold = g.F.at("player").res.gold();
    const double dug = g.O.at("gv2").store.gold();
    g._sites(1);
    EXPECT_TRUE(g.vein_spent("gv2"));
    EXPECT_EQ(g.O.at("gv2").owner, "");
    EXPECT_NEAR(g.F.at("player").res.gold() - gold, dug, 1e-9);
    ASSERT_EQ(g.A.size(), 1u);
    EXPECT_EQ(g.A.begin()->second.workers, 12);
    EXPECT_EQ(g.A.begin()->second.units, (Units{{"spearman", 2}}));
    EXPECT_EQ(last_log(),
              "Bodmin Gold Vein is worked out. Your miners are coming home with the last of the gold.");
    EXPECT_EQ(toasts.back(), "Bodmin Gold Vein is worked out.");
}

TEST_F(Veins_, DiscoveryTimer) {
    g.P().vein_t = 1.0;
    const std::size_t before = g.veins.size();
    g._veins_tick(2);
    EXPECT_GE(g.P().vein_t, 2400.0);
    EXPECT_LE(g.P().vein_t, 4200.0);
    if (g.veins.size() > before) {
        EXPECT_EQ(last_log().rfind("Gold! A vein has been found in ", 0), 0u);
        EXPECT_EQ(toasts.back().rfind("Gold has been found in ", 0), 0u);
        EXPECT_EQ(sounds.played.back(), "coins");
    }
}

// A save made while a vein is worked keeps the vein and its workers; the loaded vein runs dry and
// vanishes like any other.
TEST(VeinsSave, AVeinAndItsWorkersSurviveTheSave) {
    TempDir dir;
    GameSetup setup = fixture::small_map_setup(7);
    setup.user_dir = dir.p;
    Game g(setup);
    ASSERT_EQ(g.new_game(), "");
    ASSERT_TRUE(g.is_vein("gv2"));
    g._take_site("gv2", "player", Units{{"archer", 3}}, 14, "cornwall");
    g.O.at("gv2").store.set("gold", 12.5);
    const Var saved_form = g._veins_saved();
    EXPECT_EQ(saved_form["gv2"]["name"], "Bodmin Gold Vein");
    EXPECT_EQ(saved_form["gv2"].size(), 4u); // region, name, pos, rich
    ASSERT_TRUE(g.save_game());

    Game h(setup);
    ASSERT_TRUE(h.load_game());
    ASSERT_TRUE(h.is_vein("gv2"));
    EXPECT_EQ(h.SITES.at("gv2").pos, g.SITES.at("gv2").pos);
    EXPECT_EQ(h.SITES.at("gv2").kind, "gold");
    EXPECT_EQ(h.SITES.at("gv2").rich, g.SITES.at("gv2").rich);
    EXPECT_EQ(to_var(h.O.at("gv2")), to_var(g.O.at("gv2")));
    EXPECT_EQ(h.O.at("gv2").workers, 14);
    EXPECT_EQ(h.sites_of("player"), std::vector<std::string>{"gv2"});
    EXPECT_EQ(h._veins_saved(), saved_form);
    const auto near = h.places_near(h.SITES.at("gv2").pos, 0.5);
    EXPECT_NE(std::find(near.begin(), near.end(), "gv2"), near.end());
    const auto& list = h.MAP.at("cornwall").sites;
    EXPECT_EQ(std::count(list.begin(), list.end(), "gv2"), 1);
    // Loading again into the same world registers nothing twice.
    ASSERT_TRUE(h.load_game());
    EXPECT_EQ(std::count(h.site_ids.begin(), h.site_ids.end(), "gv2"), 1);
    EXPECT_EQ(std::count(h.MAP.at("cornwall").sites.begin(), h.MAP.at("cornwall").sites.end(), "gv2"), 1);

    // Worked out and gone.
    h.O.at("gv2").left = 0.0;
    h._sites(1);
    ASSERT_TRUE(h.vein_spent("gv2"));
    h.A.clear();
    h.clock += 30.0;
    h._veins_tick(1);
    EXPECT_FALSE(h.is_vein("gv2"));
    EXPECT_TRUE(h._audit_caches().empty());
}

// The settlements kept near a place are those a walk of the place grid meets, in its order, and
// stay so while veins are filed and taken out around them.
TEST_F(Veins_, SettlementsNearAPlaceStandAsVeinsComeAndGo) {
    const Point at = g.SITES.at("gv1").pos;
    const auto towns_now = [&](const Point& p) {
        std::vector<std::string> out;
        for (const auto& id : g.places_near(p, 130.0))
            if (g.SET.contains(id)) out.push_back(id);
        return out;
    };
    const std::vector<std::string> before = towns_now(at);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(g._towns_near(g, "gv1", at, 130.0), before);
    g._grid_add("gv9", {at[0] + 3.0, at[1] - 2.0});
    g._grid_remove("gv1", at);
    EXPECT_EQ(g._towns_near(g, "gv1", at, 130.0), before);
    EXPECT_EQ(towns_now(at), before);
    EXPECT_TRUE(g._audit_caches().empty());
    const Point far{at[0] + 400.0, at[1]};
    EXPECT_EQ(g._towns_near(g, "gv1", far, 130.0), towns_now(far));
    EXPECT_TRUE(g._towns_near(g, "gv1", {NAN, 0.0}, 130.0).empty());
}
