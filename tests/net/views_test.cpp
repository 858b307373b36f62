// The views of an online world on the small map: head counts and rounding as others see them, the
// public forms of every record holding none of their private fields, the change log's cut, what
// each lord sees of the movers at the edges of every rule, the first picture the same bit for bit
// from the same world, and the per-lord parts of a view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "core/clock.h"
#include "core/game.h"
#include "core/geometry.h"
#include "fixtures/fixture_map.h"
#include "net/proto.h"
#include "net/view_packing.h"
#include "net/views.h"

using namespace zz;

namespace {

// Alys (h1) holds Cornwall and Plymouth, Bryn (h2) Devon and Tavistock, Cai (h3) Salisbury (wiltshire).
struct World {
    FixedClock clock{1.7e9};
    std::unique_ptr<Game> g;
    std::string lord; // a computer lord
    World() {
        GameSetup s = fixture::small_map_setup();
        s.clock = &clock;
        g = std::make_unique<Game>(s);
        EXPECT_EQ(g->new_game(Var{{"nosave", true}}), "");
        g->multi = true;
        g->humans.clear();
        g->online.clear();
        human("h1", "Alys", {"cornwall", "plymouth"});
        human("h2", "Bryn", {"devon", "tavistock"});
        human("h3", "Cai", {"wiltshire"});
        g->world.next_h = 4;
        g->_invalidate();
        g->_reset_perspective("");
        g->running = true;
        for (const auto& [fid, f] : g->F)
            if (f.kind == "lord" && lord.empty()) lord = fid;
    }
    void human(const std::string& h, const std::string& name, const std::vector<std::string>& places) {
        g->PX[h] = std::make_unique<Lordship>();
        Profile& p = g->PX[h]->P;
        p.name = name;
        p.seat = places.front();
        g->humans.push_back(h);
        g->F[h].kind = "player";
        g->F[h].name = name;
        for (const auto& sid : places) {
            Settlement& st = g->S.at(sid);
            st.owner = h;
            st.ruin = false;
            st.gar = Units{{"spearman", 40}};
        }
    }
    Army& army(const std::string& id, const std::string& owner, Point at, const std::string& mode = "move",
               const std::string& target = "") {
        Army& a = g->A[id];
        a.id = id;
        a.owner = owner;
        a.units = Units{{"spearman", 10}};
        a.pts = {at};
        a.legs = {};
        a.mode = mode;
        a.target = target;
        a.from = "bodmin_secret";
        a.for_ = "h9";
        return a;
    }
};

// Changes one plain value so that it reads back different: false when it has no plain part.
bool perturb(Var& v) {
    if (v.is_boolean()) {
        v = !v.get<bool>();
    } else if (v.is_number_integer()) {
        v = v.get<std::int64_t>() + 1;
    } else if (v.is_number_float()) {
        v = v.get<double>() + 7.25;
    } else if (v.is_string()) {
        v = v.get<std::string>() + "x";
    } else if (v.is_array() || v.is_object()) {
        for (auto& e : v)
            if (perturb(e)) return true;
        return false;
    } else {
        return false;
    }
    return true;
}

// Every field of a record, changed one at a time: a field outside `shown` never changes the
// public form. Returns the private fields that could not be changed at all (empty containers).
template <class T>
std::vector<std::string> check_private(const T& rec, const std::set<std::string>& shown,
                                       const std::function<Var(const T&)>& form) {
    const Var base = form(rec);
    const Var saved = save_value(rec);
    std::vector<std::string> untouched;
    for (const auto& f : T::fields()) {
        const std::string key(f.key);
        if (shown.contains(key)) continue;
        Var changed = saved;
        if (!changed.contains(key) || !perturb(changed[key])) {
            untouched.push_back(key);
            continue;
        }
        T other = rec;
        load_value(other, changed);
        if (save_value(other) == saved) {
            untouched.push_back(key);
            continue;
        }
        EXPECT_EQ(form(other), base) << "the private field " << key << " shows in the public form";
    }
    return untouched;
}

} // namespace

TEST(ViewsRecords, HeadCountsAndFiguresAreRoundedForShow) {
    for (const auto& [n, shown] : std::vector<std::pair<int, int>>{
             {0, 0}, {15, 15}, {16, 20}, {24, 20}, {25, 30}, {105, 110}, {1004, 1000}})
        EXPECT_EQ(Views::approx(n), shown) << n;
    for (const auto& [v, shown] : std::vector<std::pair<double, double>>{
             {994.9, 990}, {995, 1000}, {1049.9, 1000}, {9950, 10000}, {10250, 10500}, {-994.9, -990}})
        EXPECT_EQ(Views::round_sig(v), shown) << v;

    // Hysteresis: the count shown moves only on a change of at least 4 or 15 %.
    World w;
    Views v(*w.g);
    v.refresh(true);
    const auto shown_after = [&](const std::string& sid, int men) {
        w.g->S.at(sid).gar = men ? Units{{"spearman", men}} : Units{};
        v.put("s:" + sid, v.rec_set(sid));
        return v.pub().at("s:" + sid)[7].get<int>();
    };
    struct Step {
        int men, shown;
    };
    for (const auto& [start, steps] :
         std::vector<std::pair<int, std::vector<Step>>>{{20, {{23, 20}, {24, 20}, {25, 30}}},
                                                        {5, {{7, 5}, {9, 9}}},
                                                        {0, {{1, 1}}},
                                                        {3, {{0, 0}}},
                                                        {100, {{86, 100}, {114, 100}, {115, 120}}}}) {
        v.put("s:launceston", nullptr);
        EXPECT_EQ(shown_after("launceston", start), Views::approx(start));
        for (const auto& s : steps)
            EXPECT_EQ(shown_after("launceston", s.men), s.shown) << start << " then " << s.men;
    }
}

TEST(ViewsRecords, PublicFormsHoldNoPrivateField) {
    World w;
    Game& g = *w.g;
    Views v(g);
    v.refresh(true);
    // Every container of the records holds something, so that each private field can be changed.
    Settlement& s = g.S.at("devon");
    s.gar = Units{{"spearman", 3}};
    s.allies["h1"] = Units{{"archer", 2}};
    s.dplan = Var{{"gate", 1}};
    s.bq.push_back(BuildOrder{});
    s.tq.push_back(TrainOrder{"spearman", 2});
    s.rq.push_back(ResearchOrder{});
    s.wounded = Units{{"spearman", 1}};
    s.ally_until["h1"] = 50.0;
    s.ally_home["h1"] = "cornwall";
    s.rep = WallRepair{};
    const auto untouched_s =
        check_private<Settlement>(s,
                                  {"owner", "keep", "walls", "towers", "moat", "pits", "oil", "gar", "slots",
                                   "ruin", "was_spot", "seat", "found_t", "tier"},
                                  [&](const Settlement& x) {
                                      const Settlement keep = g.S.at("devon");
                                      g.S.at("devon") = x;
                                      Var r = v.rec_set("devon");
                                      g.S.at("devon") = keep;
                                      return r;
                                  });
    EXPECT_LE(untouched_s.size(), 1u) << ::testing::PrintToString(untouched_s);

    const std::string oid = g.SITES.begin()->first;
    SiteState& o = g.O[oid];
    o.gar = Units{{"spearman", 3}};
    o.cq.push_back(CampLevelOrder{});
    o.store = Goods{};
    const auto untouched_o = check_private<SiteState>(o, {"owner", "lvl", "gar", "spent", "left", "total"},
                                                      [&](const SiteState& x) {
                                                          const SiteState keep = g.O.at(oid);
                                                          g.O.at(oid) = x;
                                                          Var r = v.rec_site(oid);
                                                          g.O.at(oid) = keep;
                                                          return r;
                                                      });
    EXPECT_LE(untouched_o.size(), 3u) << ::testing::PrintToString(untouched_o);

    // A computer lord: its goods are shown rounded, its plans, regard and timers never.
    Faction& f = g.F.at(w.lord);
    f.aop["x"] = 5.0;
    f.orders.push_back(TimedOrder{});
    f.plot = BetrayalPlot{};
    const auto untouched_f =
        check_private<Faction>(f,
                               {"id", "kind", "name", "ruler", "pers", "cult", "c1", "c2", "arms", "alive",
                                "capital", "dead_t", "temper", "mood", "res"},
                               [&](const Faction& x) {
                                   const Faction keep = g.F.at(w.lord);
                                   g.F.at(w.lord) = x;
                                   Var r = v.rec_fac(w.lord);
                                   g.F.at(w.lord) = keep;
                                   return r;
                               });
    EXPECT_LE(untouched_f.size(), 12u) << ::testing::PrintToString(untouched_f);
    // A human lord's treasury is theirs alone.
    EXPECT_FALSE(v.rec_fac("h1").contains("res"));

    Profile& p = g.PX.at("h1")->P;
    p.allies = {"h2"};
    p.muted = {"h3"};
    p.intel["devon"] = IntelReport{};
    p.reports.push_back(BattleReport{});
    p.hmail.push_back(HumanMail{});
    p.msgs.push_back(PlayerMsg{});
    p.lv[w.lord] = LordView{};
    p.aid_out["devon"] = AidOut{};
    p.tiers["spearman"] = 2;
    p.last_seen = 5.0;
    p.move_t = 3.0;
    p.msg_times = {1.0};
    p.w_demand = Var{{"oid", "x"}};
    const auto untouched_p = check_private<Profile>(p,
                                                    {"name", "house", "female", "arms", "seat", "seat_region",
                                                     "rank", "honour", "retired", "peace_until", "shield_t"},
                                                    [&](const Profile& x) {
                                                        const Profile keep = g.PX.at("h1")->P;
                                                        g.PX.at("h1")->P = x;
                                                        Var r = v.rec_human("h1");
                                                        g.PX.at("h1")->P = keep;
                                                        return r;
                                                    });
    EXPECT_LE(untouched_p.size(), 7u) << ::testing::PrintToString(untouched_p);

    // Movers of another lord: the public keys and the blanks, never their origin, loot or purpose.
    Army& a = w.army("a1", "h2", {0, 0});
    a.loot = Goods{};
    a.wounded = Units{{"spearman", 1}};
    a.watched = true;
    a.feint = "x";
    a.helped = true;
    const auto untouched_a =
        check_private<Army>(a,
                            {"id", "owner", "units", "pts", "legs", "seg", "t", "mode", "sea", "target",
                             "kind", "workers", "chase", "pos", "chase_t"},
                            [&](const Army& x) {
                                g.A.at("a1") = x;
                                return v.mover_rec("h1", "a1");
                            });
    EXPECT_LE(untouched_a.size(), 1u) << ::testing::PrintToString(untouched_a);
    g.A.at("a1") = a;
    const Var ra = v.mover_rec("h1", "a1")["r"];
    EXPECT_EQ(ra["from"], "");
    EXPECT_EQ(ra["for"], "");
    EXPECT_EQ(ra["loot"], Var::object());
    EXPECT_EQ(v.mover_rec("h2", "a1")["r"], save_value(a)) << "the lord's own army comes whole";

    Cart& c = g.C["c1"];
    c.id = "c1";
    c.owner = "h2";
    c.pts = {{0, 0}};
    c.pay = 5.0;
    c.got = Goods{};
    c.hunted = true;
    c.hunt_t = 3.0;
    c.danger_t = 4.0;
    const auto untouched_c = check_private<Cart>(
        c, {"id",     "owner", "from", "to",  "goods", "n",     "pts",  "legs",  "seg",  "t",
            "escort", "back",  "kind", "sea", "find",  "phase", "what", "where", "fpos", "recall"},
        [&](const Cart& x) {
            g.C.at("c1") = x;
            return v.mover_rec("h1", "c1");
        });
    EXPECT_LE(untouched_c.size(), 1u) << ::testing::PrintToString(untouched_c);

    Scout& sc = g.SC["sc1"];
    sc.id = "sc1";
    sc.owner = "h2";
    sc.from = "devon";
    sc.lvl = 2;
    sc.pts = {{0, 0}};
    const auto untouched_sc = check_private<Scout>(
        sc, {"id", "owner", "to", "pts", "legs", "seg", "t", "back", "sea"}, [&](const Scout& x) {
            g.SC.at("sc1") = x;
            return v.mover_rec("h1", "sc1");
        });
    EXPECT_TRUE(untouched_sc.empty()) << ::testing::PrintToString(untouched_sc);
}

TEST(ViewsRecords, TheChangeLogIsCutAndALateViewGetsEveryRecord) {
    World w;
    Views v(*w.g);
    v.hello("h1");
    const std::int64_t before = v.seq();
    for (int i = 0; i < int(Views::LOG_MAX) + 1; ++i)
        v.put("o:test", Var::array({"", i, 0, Var::object()}));
    w.g->clock += 1.0;
    v.refresh(false);
    EXPECT_EQ(v.log_size(), Views::LOG_MAX / 2);
    EXPECT_EQ(v.log_first(), v.seq() - std::int64_t(Views::LOG_MAX / 2) + 1);
    EXPECT_GT(v.log_first() - 1, before);

    // The view of h1 is older than the log: it holds every public record but h1's own.
    const Var view = v.tick("h1");
    const Var* pub = nullptr;
    for (const auto& m : view)
        if (m["k"] == "pub") pub = &m;
    ASSERT_NE(pub, nullptr);
    const Var& p = (*pub)["p"];
    EXPECT_TRUE(p.contains("s:devon") && p.contains("f:h2") && p.contains("h:h3") && p.contains("o:test"));
    EXPECT_FALSE(p.contains("s:cornwall") || p.contains("s:plymouth") || p.contains("f:h1") ||
                 p.contains("h:h1"));
    EXPECT_EQ(p.size() + 4, v.pub().size());
    // The next view is caught up again.
    for (const auto& m : v.tick("h1"))
        EXPECT_NE(m["k"], "pub");
}

// The frames a view is sent in, the shared records, the wilds and the movers' public forms copied as
// they were written, say what the view's messages say: after ordinary changes, a lost place, a
// change of the wilds and of the human lords, movers coming, ending and moving, and for a view older
// than the log; and so do the frames of a first picture.
TEST(ViewsRecords, FramesOfAViewHoldItsMessages) {
    World w;
    Game& g = *w.g;
    // c's frames are left for its caller to pack, and packed on other threads: the same bytes.
    Views a(g), b(g), c(g);
    FramePacker packer(2);
    std::size_t left_raw = 0;
    const Var first = a.hello("h1");
    const auto first_frames = b.hello_frames("h1");
    c.hello_frames("h1");
    g.see_as("");
    ASSERT_EQ(first_frames.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(Proto::decode_server(first_frames[i]).value_or(Var()), first[i]) << "first picture " << i;
    const auto same = [&](const char* when) {
        const Var want = a.tick("h1");
        const auto frames = b.tick_frames("h1");
        ASSERT_EQ(frames.size(), want.size()) << when;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto got = Proto::decode_server(frames[i]);
            ASSERT_TRUE(got.has_value()) << when << " frame " << i;
            EXPECT_EQ(*got, want[i]) << when << " " << Var::diff(*got, want[i]).dump();
        }
        auto packed = c.tick_frames_unpacked("h1");
        for (auto& f : packed) {
            left_raw += FramePacker::wants_packing(f) ? 1 : 0;
            packer.pack_later(f);
        }
        packer.wait();
        EXPECT_TRUE(packed == frames) << when;
    };
    g.clock += 1.0;
    same("at rest");
    g.S.at("devon").gar = Units{{"spearman", 90}};
    g.S.at("plymouth").owner = "h2";
    g._invalidate();
    g.region_changed.emit("devon");
    w.army("foe", w.lord, g.SET.at("cornwall").pos, "attack", "cornwall");
    // A new vein: the shared "wild" message in the next slow view.
    g.veins["v_test"] =
        Var{{"region", "devon"}, {"name", "Test"}, {"pos", Var::array({1.0, 2.0})}, {"rich", true}};
    // A lord more in the list of human lords: the "world" message in the next slow view.
    g.humans.push_back("h4");
    g.clock += Views::SLOW + 1.0;
    same("changes, a lost place, the wilds and the lords");
    // Movers: the lord's own army off its path, others' armies in sight (ids whose order as text is
    // not their order as numbers), then one placed between two rebuilds of the index, one ended,
    // and the full position update.
    const Point home = g.SET.at("cornwall").pos;
    w.army("a10", "h1", home).pos = Point{home[0] + 3.0, home[1]};
    w.army("a9", w.lord, {home[0] + 5.0, home[1]});
    w.army("a100", "h2", {home[0], home[1] + 5.0});
    g.clock += 1.0;
    same("movers seen");
    g.clock += Views::MOVER_T / 4.0;
    w.army("a11", w.lord, {home[0] - 5.0, home[1]});
    g.A.erase("a9");
    same("a mover placed since the rebuild, one ended");
    g.clock += Views::POS_T;
    same("the full position update");
    for (int i = 0; i < int(Views::LOG_MAX) + 1; ++i) {
        for (Views* x : {&a, &b, &c})
            x->put("o:test", Var::array({"", i, 0, Var::object()}));
    }
    g.clock += 1.0;
    same("older than the log");
    g.clock += 1.0;
    same("caught up");
    EXPECT_GT(left_raw, 0u);
}

TEST(ViewsMovers, SightEndsAtTheEdgeOfEveryEye) {
    World w;
    Game& g = *w.g;
    Views v(g);
    Settlement& bodmin = g.S.at("cornwall");
    bodmin.towers = 3;
    bodmin.keep = 2;
    const Point home = g.SET.at("cornwall").pos;
    const double r = g.vision_of("cornwall");
    EXPECT_EQ(r, 102.0);
    // The farthest point at distance r exactly, and one a little beyond.
    Point edge{home[0], home[1] + r};
    while (geo::dist(edge, home) > r)
        edge[1] = std::nextafter(edge[1], home[1]);
    w.army("edge", w.lord, edge);
    w.army("beyond", w.lord, {home[0], home[1] + r + 0.01});
    // An army of h1's far from any place sees 70; a site of h1 sees 45.
    w.army("mine", "h1", {5000, 5000});
    w.army("at70", w.lord, {5070, 5000});
    w.army("past70", w.lord, {5070.01, 5000});
    const std::string oid = "avebury";
    g.O[oid].owner = "h1";
    g._invalidate();
    const Point sp = g.SITES.at(oid).pos;
    Point at45{sp[0] + 45.0, sp[1]};
    while (geo::dist(at45, sp) > 45.0)
        at45[0] = std::nextafter(at45[0], sp[0]);
    w.army("at45", w.lord, at45);
    w.army("past45", w.lord, {sp[0] + 45.01, sp[1]});
    // A ruin gives no sight.
    Settlement& ruin = g.S.at("glamorgan");
    const Point pp = g.SET.at("glamorgan").pos;
    w.army("by_ruin", w.lord, {pp[0] + 10, pp[1]});
    ruin.owner = "h1";
    ruin.ruin = true;
    g._invalidate();
    v.refresh(true);
    const auto vis = v.visible("h1");
    for (const char* id : {"edge", "mine", "at70", "at45"})
        EXPECT_TRUE(vis.contains(id)) << id;
    for (const char* id : {"beyond", "past70", "past45", "by_ruin"})
        EXPECT_FALSE(vis.contains(id)) << id;
    EXPECT_FALSE(v.visible("h2").contains("mine"));

    // A mover that ended is not reported, though the index still holds it.
    g.A.erase("at70");
    EXPECT_FALSE(v.visible("h1").contains("at70"));
}

TEST(ViewsMovers, ArmiesAimedAtALordOrAtAnActiveAlly) {
    World w;
    Game& g = *w.g;
    Views v(g);
    const Point far{-9000, -9000};
    w.army("on_me", w.lord, far, "attack", "cornwall");
    w.army("raid_ally", w.lord, far, "raid", "devon");
    w.army("aid_ally", w.lord, far, "aid", "devon");
    w.army("raid_other", w.lord, far, "raid", "wiltshire");
    w.army("ally_goes", "h2", far, "attack", g.settlements_of(w.lord).front());
    Cart& c = g.C["to_me"];
    c.id = "to_me";
    c.owner = "h3";
    c.to = "plymouth";
    c.pts = {far};
    Scout& s = g.SC["scout_me"];
    s.id = "scout_me";
    s.owner = "h3";
    s.to = "plymouth";
    s.pts = {far};
    const auto seen = [&](const std::string& h) {
        v.refresh(true);
        return v.visible(h);
    };
    auto vis = seen("h1");
    EXPECT_TRUE(vis.contains("on_me") && vis.contains("to_me"));
    EXPECT_FALSE(vis.contains("scout_me")) << "a scout bound for the lord is seen only in sight";
    EXPECT_FALSE(vis.contains("raid_ally")) << "no alliance yet";

    g.PX.at("h1")->P.allies = {"h2"};
    g.PX.at("h2")->P.allies = {"h1"};
    g.set_rel("h1", "h2", "alliance");
    g.see_as("");
    vis = seen("h1");
    EXPECT_TRUE(vis.contains("raid_ally"));
    for (const char* id : {"aid_ally", "raid_other", "ally_goes"})
        EXPECT_FALSE(vis.contains(id)) << id;
    // An ally who retired is no longer watched over.
    g.PX.at("h2")->P.retired = true;
    EXPECT_FALSE(seen("h1").contains("raid_ally"));
}

TEST(ViewsMovers, MoversComeGoAndMoveInTheView) {
    World w;
    Game& g = *w.g;
    Views v(g);
    Army& a = w.army("foe", w.lord, {-9000, -9000}, "attack", "cornwall");
    a.pts = {{-9000, -9000}, {0, 0}};
    a.legs = {100.0};
    v.hello("h1");
    const auto mov_of = [](const Var& view) {
        for (const auto& m : view)
            if (m["k"] == "mov") return m;
        return Var();
    };
    // Advancing along the path alone sends nothing until the full position update.
    g.clock += 1.0;
    g.A.at("foe").t = 1.0;
    EXPECT_TRUE(mov_of(v.tick("h1")).is_null());
    g.clock += Views::POS_T;
    g.A.at("foe").t = 2.0;
    Var m = mov_of(v.tick("h1"));
    ASSERT_FALSE(m.is_null());
    EXPECT_EQ(m["pos"]["foe"], Var::array({0, 2.0, nullptr}));
    EXPECT_TRUE(m["m"].empty());
    // A change of errand resends it; its end reports it gone.
    g.clock += 1.0;
    g.A.at("foe").mode = "raze";
    m = mov_of(v.tick("h1"));
    EXPECT_EQ(m["m"]["foe"]["r"]["mode"], "raze");
    // So does a new route, or the same points timed anew.
    g.clock += 1.0;
    g.A.at("foe").pts = {{-9000, -9000}, {10, 0}};
    EXPECT_EQ(mov_of(v.tick("h1"))["m"]["foe"]["r"]["pts"],
              Var::array({Var::array({-9000, -9000}), Var::array({10, 0})}));
    g.clock += 1.0;
    g.A.at("foe").legs = {120.0};
    EXPECT_TRUE(mov_of(v.tick("h1"))["m"].contains("foe"));
    g.clock += 1.0;
    g.A.erase("foe");
    m = mov_of(v.tick("h1"));
    EXPECT_EQ(m["gone"], Var::array({"foe"}));
}

TEST(ViewsFirstPicture, TheSameWorldGivesTheSameBytes) {
    World w;
    const auto dir =
        std::filesystem::temp_directory_path() / ("zz_views_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    w.g->world.notices.push_back({"h1", "h2", 50.0});
    w.g->world.notices.push_back({"h2", "h3", 60.0});
    w.army("foe", w.lord, w.g->SET.at("wiltshire").pos, "attack", "cornwall");
    ASSERT_TRUE(w.g->world_save(dir / "w.dat"));
    GameSetup s = fixture::small_map_setup();
    s.clock = &w.clock;
    Game other(s);
    ASSERT_TRUE(other.world_load(dir / "w.dat"));
    other.see_as("");
    w.g->see_as("");
    std::filesystem::remove_all(dir);
    Views a(*w.g), b(other);
    const Var pa = a.hello("h1"), pb = b.hello("h1");
    ASSERT_EQ(pa.size(), pb.size());
    for (std::size_t i = 0; i < pa.size(); ++i)
        EXPECT_EQ(Proto::encode(pa[i], true), Proto::encode(pb[i], true))
            << "message " << i << " " << Var::diff(pa[i], pb[i]).dump();
    // Its shape: begin, the batches, a whole view, ready; the notices of others left out.
    EXPECT_EQ(pa.front()["k"], "begin");
    EXPECT_EQ(pa.front()["world"]["notices"], Var::array({Var::array({"h1", "h2", 50.0})}));
    EXPECT_FALSE(pa.front()["world"].contains("roll"));
    EXPECT_EQ(pa.back()["k"], "ready");
    std::set<std::string> kinds;
    for (const auto& m : pa)
        kinds.insert(m["k"].get<std::string>());
    for (const char* k : {"clock", "pub", "own", "me", "dmg", "rel", "theirs", "wild", "world", "mov"})
        EXPECT_TRUE(kinds.contains(k)) << k;
    EXPECT_FALSE(kinds.contains("fast"));
}

TEST(ViewsHuman, LostPlacesLooksSignalsAndTheChronicle) {
    World w;
    Game& g = *w.g;
    Views v(g);
    // Without a view state: nothing to send, a look answers none with an empty id.
    EXPECT_TRUE(v.tick("h1").empty());
    EXPECT_EQ(v.look("h1", "devon"), (Var{{"t", "v"}, {"k", "look"}, {"id", ""}, {"none", true}}));
    v.hello("h1");
    EXPECT_EQ(v.look("h1", std::string(65, 'x'))["id"], "");
    EXPECT_EQ(v.look("h1", "nowhere"), (Var{{"t", "v"}, {"k", "look"}, {"id", "nowhere"}, {"none", true}}));
    // Between the server's passes a look reads the public records as the last refresh left them,
    // however the world has moved on; the next refresh brings them up to date.
    {
        g.S.at("devon").walls += 1;
        g.region_changed.emit("devon");
        g.clock += 0.05;
        const std::int64_t seq = v.seq();
        const Var before = v.pub().at("s:devon");
        EXPECT_EQ(v.look("h1", "devon")["pub"], before);
        EXPECT_EQ(v.seq(), seq);
        v.refresh();
        EXPECT_GT(v.seq(), seq);
        EXPECT_NE(v.look("h1", "devon")["pub"], before);
    }
    EXPECT_TRUE(v.look("h1", "devon")["pub"].is_array());
    EXPECT_EQ(v.look("h1", "cornwall")["own_s"]["owner"], "h1");
    const auto kind = [](const Var& view, const char* k) {
        for (const auto& m : view)
            if (m["k"] == k) return m;
        return Var();
    };
    // A look at the lord's own place is not sent again; its fast fields travel in the next view.
    g.clock += 0.5;
    g.S.at("cornwall").pop += 10;
    Var view = v.tick("h1");
    EXPECT_TRUE(kind(view, "own").is_null());
    EXPECT_EQ(kind(view, "fast")["s"]["cornwall"]["pop"], g.S.at("cornwall").pop);

    // Plymouth falls to Bryn: it comes as its public record and is no longer the lord's own.
    g.S.at("plymouth").owner = "h2";
    g._invalidate();
    g.clock += 0.5;
    view = v.tick("h1");
    EXPECT_EQ(kind(view, "pub")["p"]["s:plymouth"][0], "h2");
    g.S.at("devon").owner = "h1";
    g._invalidate();
    g.clock += 0.5;
    EXPECT_TRUE(kind(v.tick("h1"), "own")["s"].contains("devon"));

    // Signals: only for the lord whose perspective is current, at most sixty waiting.
    g.toast.emit("nobody", "info");
    {
        SeeAs as(g, "h1");
        for (int i = 0; i < 61; ++i)
            g.toast.emit("hello " + std::to_string(i), "info");
    }
    g.clock += 0.5;
    view = v.tick("h1");
    int sigs = 0;
    for (const auto& m : view)
        if (m["k"] == "sig") ++sigs;
    EXPECT_EQ(sigs, 60);
    EXPECT_EQ(view.back(),
              (Var{{"t", "v"}, {"k", "sig"}, {"n", "toast"}, {"a", Var::array({"hello 59", "info"})}}));

    // The chronicle: new entries are added; one cut away resets to the newest 150.
    auto& chron = g.PX.at("h1")->chronicle;
    chron.clear();
    for (int i = 0; i < 3; ++i)
        chron.push_back(ChronEntry{double(i), "line " + std::to_string(i)});
    g.clock += 0.5;
    EXPECT_EQ(kind(v.tick("h1"), "chron")["reset"], true);
    chron.push_back(ChronEntry{9.0, "line 9"});
    g.clock += 0.5;
    Var ch = kind(v.tick("h1"), "chron");
    EXPECT_EQ(ch["reset"], false);
    EXPECT_EQ(ch["add"].size(), 1u);
    chron.clear();
    for (int i = 0; i < 200; ++i)
        chron.push_back(ChronEntry{100.0 + i, "new " + std::to_string(i)});
    g.clock += 0.5;
    ch = kind(v.tick("h1"), "chron");
    EXPECT_EQ(ch["reset"], true);
    EXPECT_EQ(ch["add"].size(), Views::CHRON_TAIL);
    chron.clear();
    g.clock += 0.5;
    EXPECT_EQ(kind(v.tick("h1"), "chron"),
              (Var{{"t", "v"}, {"k", "chron"}, {"reset", true}, {"add", Var::array()}}));

    // A change of gold alone comes as "Fres", anything else of the faction as "F".
    g.clock += 0.5;
    Purse::of(g.F.at("h1").res).set("gold", 1234);
    Var me = kind(v.tick("h1"), "me");
    EXPECT_TRUE(me.contains("Fres") && !me.contains("F"));
    g.F.at("h1").name = "Alys the Bold";
    g.clock += 0.5;
    me = kind(v.tick("h1"), "me");
    EXPECT_TRUE(me.contains("F") && !me.contains("Fres"));

    v.drop("h1");
    EXPECT_TRUE(v.tick("h1").empty());
}

// The relations between human lords as a lord's view gives them while the table grows and has
// entries dropped: each time the same as a fresh view of the same world.
TEST(ViewsHuman, RelationsBetweenLordsFollowTheTable) {
    World w;
    Views a(*w.g);
    a.hello("h1");
    const auto rel_of = [](const Var& view) {
        for (const auto& m : view)
            if (m["k"] == "rel") return m["rel"];
        return Var();
    };
    const auto same_as_fresh = [&](const char* when) {
        Views fresh(*w.g);
        EXPECT_EQ(rel_of(a.tick("h1", true)), rel_of(fresh.hello("h1"))) << when;
    };
    w.g->rel[Game::rel_key("h1", "h2")] = Relation{"war", 1.0};
    same_as_fresh("one pair");
    w.g->rel[Game::rel_key("h3", "h1")] = Relation{"notice", 2.0};
    w.g->rel[Game::rel_key("h2", "h3")] = Relation{"peace", 3.0};
    same_as_fresh("two more");
    w.g->rel.erase(Game::rel_key("h1", "h2"));
    same_as_fresh("one dropped");
    // A change that leaves the table as long as it was is found at the next slow cycle.
    w.g->rel.erase(Game::rel_key("h2", "h3"));
    w.g->rel[Game::rel_key("h1", "h2")] = Relation{"alliance", 4.0};
    w.g->clock += Views::SLOW;
    same_as_fresh("one dropped and one made");
}

// Lords at different points of the change log, their views made while nothing changes, in either
// order: each gets the records changed since its own last view, newest first, each once.
TEST(ViewsRecords, ViewsMadeTogetherShareTheLogAndStopEachAtItsOwnPoint) {
    World w;
    Views v(*w.g);
    v.hello("h1");
    v.hello("h2");
    const auto tests_in = [](const Var& view) {
        std::vector<std::string> keys;
        for (const auto& m : view)
            if (m["k"] == "pub")
                for (const auto& [k, rec] : m["p"].items())
                    if (k.rfind("o:t", 0) == 0) keys.push_back(k);
        return keys;
    };
    const auto put = [&](const char* key, int n) { v.put(key, Var::array({"", n, 0, Var::object()})); };
    using Keys = std::vector<std::string>;
    put("o:t1", 1);
    EXPECT_EQ(tests_in(v.tick("h1")), Keys({"o:t1"}));
    put("o:t2", 2);
    put("o:t1", 3);
    // The lord nearer the end first, then the one further back.
    EXPECT_EQ(tests_in(v.tick("h1")), Keys({"o:t1", "o:t2"}));
    EXPECT_EQ(tests_in(v.tick("h2")), Keys({"o:t1", "o:t2"}));
    put("o:t3", 4);
    EXPECT_EQ(tests_in(v.tick("h1")), Keys({"o:t3"}));
    put("o:t4", 5);
    put("o:t2", 6);
    // The one further back first, then the nearer one.
    EXPECT_EQ(tests_in(v.tick("h2")), Keys({"o:t2", "o:t4", "o:t3"}));
    EXPECT_EQ(tests_in(v.tick("h1")), Keys({"o:t2", "o:t4"}));
    EXPECT_EQ(tests_in(v.tick("h1")), Keys{});
}

// Lords whose last views were made at the same point are sent one "pub" frame, the very same
// bytes, unless a record of their own changed: that lord's frame leaves it out, whichever of them
// is served first. Every frame still says what the view's messages say.
TEST(ViewsRecords, LordsAtOnePointShareThePublicFrameButNotTheirOwnRecords) {
    World w;
    Game& g = *w.g;
    Views a(g), b(g);
    for (const char* h : {"h1", "h2", "h3"}) {
        a.hello(h);
        b.hello_frames(h);
        g.see_as("");
    }
    const auto pub_of = [&](const std::string& h) {
        const Var want = a.tick(h);
        const auto frames = b.tick_frames(h);
        g.see_as("");
        EXPECT_EQ(frames.size(), want.size()) << h;
        std::vector<std::uint8_t> pub;
        for (std::size_t i = 0; i < std::min(frames.size(), want.size()); ++i) {
            const auto got = Proto::decode_server(frames[i]);
            EXPECT_EQ(got.value_or(Var()), want[i]) << h << " frame " << i;
            if (want[i]["k"] == "pub") pub = frames[i];
        }
        return std::make_pair(pub, want);
    };
    const auto holds = [](const Var& view, const char* key) {
        for (const auto& m : view)
            if (m["k"] == "pub" && m["p"].contains(key)) return true;
        return false;
    };
    // Many records, so that the frame is packed.
    const auto busy = [&](int round) {
        for (int k = 0; k < 100; ++k) {
            Var rec = Var::array({"", round, k, Var::object({{"left", round * 100 + k}})});
            a.put("o:busy" + std::to_string(k), rec);
            b.put("o:busy" + std::to_string(k), rec);
        }
    };
    for (const bool own_first : {true, false}) {
        g.clock += 1.0;
        busy(own_first ? 1 : 2);
        // Bryn's Devon changes: his own, everyone else's public record.
        g.S.at("devon").gar = Units{{"spearman", own_first ? 90 : 150}};
        g.region_changed.emit("devon");
        std::vector<std::string> order{"h1", "h2", "h3"};
        if (own_first) order = {"h2", "h1", "h3"};
        std::map<std::string, std::pair<std::vector<std::uint8_t>, Var>> got;
        for (const auto& h : order)
            got[h] = pub_of(h);
        EXPECT_FALSE(got["h1"].first.empty());
        EXPECT_EQ(got["h1"].first, got["h3"].first);
        EXPECT_NE(got["h1"].first, got["h2"].first);
        EXPECT_TRUE(holds(got["h1"].second, "s:devon") && holds(got["h1"].second, "o:busy7"));
        EXPECT_TRUE(!holds(got["h2"].second, "s:devon") && holds(got["h2"].second, "o:busy7"));
        EXPECT_EQ(got["h1"].first[0], Proto::PACKED);
    }
}
