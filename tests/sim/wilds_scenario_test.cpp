// Two game hours of the wilds in a running single-player world: finds come and go within their
// cap, gather carts fetch one, a camp pitched near the player robs a cart, makes a demand, raids
// when refused and is stormed; a save and load half way gives back the same wilds.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "core/orders.h"
#include "fixtures/fixture_map.h"
#include "sim/wilds.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path p;
    TempDir() {
        std::random_device rd;
        p = fs::temp_directory_path() / ("zz_wilds_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

bool logged(const Game& g, const std::string& start) {
    for (const auto& e : g.chronicle())
        if (e.text.rfind(start, 0) == 0) return true;
    return false;
}

} // namespace

TEST(WildsScenario, TwoHoursOfFindsCartsAndACamp) {
    TempDir dir;
    GameSetup setup = fixture::small_map_setup(11);
    setup.user_dir = dir.p;
    Game g(setup);
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    Wilds& w = *g.wilds;
    ASSERT_TRUE(w._seeded);
    g.P().age = 3000.0; // old enough to be robbed, asked and raided
    g.S.at("cornwall").slots[0] = Plot{"market", 3};
    g._invalidate();

    std::vector<Var> demands;
    w.demand_made.connect([&](const Var& d) { demands.push_back(d); });

    std::map<std::string, double> seen_exp; // every find seen, with the clock it may expire from
    std::set<std::string> fetched;          // finds some gather convoy was sent for
    int expired = 0, appeared = 0;
    std::string camp, camp_name, cleared_name, sent_for, robbed_cart;
    bool refused = false, stormed = false, saved = false;
    double camp_at = -1.0;

    for (int s = 0; s < 7200; ++s) {
        g.advance(1.0);
        g._resolve_pending_battles();
        if (s % 30 == 0) {
            ASSERT_EQ(g._audit_caches(), std::vector<std::string>{}) << "at " << g.clock;
        }

        // Finds: within the cap; one gone before its time was carted off.
        ASSERT_LE(static_cast<int>(w.finds.size()), w._find_max());
        for (const auto& [cid, c] : g.C)
            if (c.kind == "gather" && c.find) fetched.insert(*c.find);
        for (const auto& [id, f] : w.finds)
            if (seen_exp.emplace(id, f.exp).second && s > 0) ++appeared;
        for (auto it = seen_exp.begin(); it != seen_exp.end();) {
            if (w.is_find(it->first)) {
                ++it;
                continue;
            }
            if (g.clock >= it->second)
                ++expired;
            else
                EXPECT_TRUE(fetched.contains(it->first)) << it->first << " went before its time";
            it = seen_exp.erase(it);
        }

        // The player sends carts for the nearest find they can reach.
        if (sent_for.empty()) {
            for (const auto& id : w._ids)
                if (const auto src = w.gather_sources(id); !src.empty() && w.finds.at(id).np) {
                    ASSERT_EQ(g.send_gather(src[0], id, 2, Var::object()), "");
                    sent_for = id;
                    break;
                }
        }

        // A camp near the player, once the first carts are out.
        if (camp.empty() && !sent_for.empty() && s > 60) {
            camp = w.spawn_camp(true);
            if (camp.empty())
                camp = w.spawn_camp(false, false,
                                    Point{g.place_pos("cornwall")[0] + 40, g.place_pos("cornwall")[1] + 12});
            ASSERT_FALSE(camp.empty());
            camp_at = g.clock;
            camp_name = g.place_name(camp);
            SiteState& o = g.O.at(camp);
            o.gar = Units{{"brigand", 9}, {"outlaw_archer", 6}};
            Wilds::_set_lvl(o);
        }
        // Goods for the outlaws to rob: carts loaded right beside the camp.
        if (!camp.empty() && w.camp_live(camp) && robbed_cart.empty() && s % 30 == 0) {
            const Point at = g.place_pos(camp);
            const std::string near = w.spawn_find(false, true, "deer", Point{at[0] + 4, at[1]});
            if (!near.empty()) w._start_gather("player", "cornwall", near, 1, Units{});
        }
        if (robbed_cart.empty() && logged(g, "Outlaws from ")) robbed_cart = "yes";

        // The demand is refused: the outlaws march.
        if (!demands.empty() && !refused && !w.demand().empty()) {
            g.refuse_demand();
            refused = true;
            const std::string aid = g.O.at(camp).raid_aid;
            if (!aid.empty()) {
                ASSERT_TRUE(g.A.contains(aid));
                EXPECT_EQ(g.A.at(aid).mode, "raid");
                EXPECT_EQ(g.A.at(aid).target, demands[0]["town"]);
            }
        }

        // Half way: a save and a load give back the same wilds.
        if (!saved && s == 3600) {
            ASSERT_TRUE(g.save_game());
            Game h(setup);
            ASSERT_TRUE(h.load_game());
            EXPECT_EQ(h.wilds->save_state(), w.save_state());
            for (const auto& [id, c] : w.camps) {
                ASSERT_TRUE(h.wilds->is_camp(id));
                // A camp loaded back waits at least 180 seconds before it asks again.
                SiteState want = g.O.at(id);
                want.ask_t = std::max(want.ask_t, 180.0);
                EXPECT_EQ(save_value(h.O.at(id)), save_value(want));
                EXPECT_EQ(h.SITES.at(id).name, g.SITES.at(id).name);
            }
            for (const auto& [cid, c] : g.C)
                if (c.kind == "gather") {
                    EXPECT_EQ(save_value(h.C.at(cid)), save_value(c));
                }
            saved = true;
        }

        // The cleared camp is named as it was, as ashes or remembered once gone (the memory of
        // places gone is bounded, so it is read when the camp goes).
        if (stormed && cleared_name.empty() && !w.camp_live(camp)) cleared_name = g.place_name(camp);

        // Late on, the player storms the camp with a host of knights.
        if (!stormed && refused && !robbed_cart.empty() && s > 4000 && w.camp_live(camp)) {
            g.S.at("cornwall").gar.add("knight", 200);
            const std::string aid =
                g.send_army("player", "cornwall", camp, Var{{"knight", 200}}, false, "attack");
            ASSERT_FALSE(aid.empty());
            stormed = true;
        }
    }

    EXPECT_GT(appeared, 0);
    EXPECT_GT(expired, 0);
    EXPECT_TRUE(logged(g, "Your carts are home at ")) << "a gather convoy fetched a find";
    EXPECT_GE(g.P().stats.carts, 1);
    ASSERT_FALSE(camp.empty());
    EXPECT_GE(camp_at, 0.0);
    EXPECT_FALSE(robbed_cart.empty()) << "the camp robbed a cart";
    ASSERT_FALSE(demands.empty()) << "the camp made a demand";
    EXPECT_TRUE(refused);
    EXPECT_TRUE(logged(g, "You refused the outlaws of ")) << "the refusal was answered";
    EXPECT_TRUE(stormed);
    EXPECT_EQ(g.P().stats.camps, 1) << "the camp was cleared";
    EXPECT_FALSE(w.camp_live(camp));
    EXPECT_EQ(cleared_name, camp_name);
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
}
