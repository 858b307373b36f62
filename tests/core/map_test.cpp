#include "zz_paths.h"
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/defs_houses.h"
#include "core/game.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/map_file.h"
#include "core/safe_parse.h"
#include "fixtures/fixture_map.h"
#include "fixtures/map_dump.h"

using namespace zz;
using Ids = std::vector<std::string>;

namespace {

// Collects log lines while alive.
struct LogCapture {
    std::vector<std::string> lines;
    LogSink old;
    LogCapture() {
        old = set_log_sink([this](std::string_view kind, std::string_view text) {
            lines.push_back(std::string(kind) + ": " + std::string(text));
        });
    }
    ~LogCapture() { set_log_sink(std::move(old)); }
};

std::string fixture_text() {
    std::ifstream in(fixture::small_map_dir() / "data" / "regions.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::filesystem::path write_map(const std::string& name, const std::string& text) {
    const auto dir =
        std::filesystem::path(testing::TempDir()) / ("zz_map_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "regions.json";
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

Var& region_of(Var& doc, const std::string& rid) {
    for (auto& r : doc["regions"])
        if (r["id"] == rid) return r;
    throw std::runtime_error("no region " + rid);
}

} // namespace

TEST(MapLoad, FixtureFillsTablesInMapOrder) {
    Game g = fixture::small_map_game();
    ASSERT_TRUE(g.map_ok);
    EXPECT_EQ(g.region_ids, (Ids{"cornwall", "devon", "wiltshire", "london", "wight", "glamorgan"}));
    EXPECT_EQ(g.settlement_ids,
              (Ids{"cornwall", "launceston", "st_ives", "tintagel", "devon", "plymouth", "tavistock",
                   "wiltshire", "marlborough", "old_sarum", "london", "wight", "glamorgan"}));
    EXPECT_EQ(g.site_ids, (Ids{"carn_brea", "bodmin_moor", "dartmoor", "haldon", "avebury", "rhondda"}));

    const Region& corn = g.MAP.at("cornwall");
    EXPECT_EQ(corn.sets, (Ids{"cornwall", "launceston", "st_ives", "tintagel"}));
    EXPECT_EQ(corn.sites, (Ids{"carn_brea", "bodmin_moor"}));
    EXPECT_EQ(corn.seat, "Bodmin");
    EXPECT_EQ((std::array{corn.bbox.x, corn.bbox.y, corn.bbox.w, corn.bbox.h}),
              (std::array{10.0, 100.0, 110.0, 90.0}));
    EXPECT_EQ(corn.culture, "english");
    EXPECT_EQ(g.MAP.at("glamorgan").culture, "welsh");
    EXPECT_EQ(corn.deco.size(), 2u);
    EXPECT_EQ(corn.deco[0].name, "hills");
    EXPECT_EQ(corn.idx, (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(g.MAP.at("wiltshire").port_pos, (Point{0, 0})); // null in the file
    EXPECT_EQ(g.MAP.at("london").sea_pos, (Point{366, 128}));

    EXPECT_EQ(g.map_borders.size(), 3u);
    EXPECT_EQ(g.map_labels[4]["text"], "ISLE OF WIGHT");
    EXPECT_EQ((std::array{g.map_bounds.x, g.map_bounds.y, g.map_bounds.w, g.map_bounds.h}),
              (std::array{0.0, 0.0, 400.0, 240.0}));
    // Segment k is points 2k and 2k+1; the road grid files the first point's index by the midpoint.
    ASSERT_EQ(g.map_roads.size(), 6u);
    EXPECT_EQ(g.map_roads[4], (Point{280, 160}));
    ASSERT_NE(g.road_grid.at(Game::_cell({315, 144})), nullptr);
    EXPECT_EQ(*g.road_grid.at(Game::_cell({315, 144})), (std::vector<int>{4}));
    // The last, incomplete triple of trees is dropped.
    EXPECT_EQ(g.map_trees, (std::vector<Point>{{60, 130}, {200, 120}, {300, 140}}));
    EXPECT_EQ(g.map_tree_kind, (std::vector<std::uint8_t>{0, 1, 2}));
}

TEST(MapLoad, SettlementRecordsByKind) {
    Game g = fixture::small_map_game();
    struct Row {
        const char* sid;
        const char* name;
        bool main, spot, coastal;
        const char *tier, *tier0, *size;
        std::optional<std::string> was;
    };
    const Row rows[] = {
        {"cornwall", "Bodmin", true, false, true, "town", "town", "town", std::nullopt},
        // A map "village" seat is a town, and its size defaults to that.
        {"wight", "Newport", true, false, true, "town", "town", "town", std::nullopt},
        {"devon", "Exeter", true, false, true, "city", "city", "town", std::nullopt},
        {"plymouth", "Plymouth", false, false, true, "village", "village", "town", ""},
        {"launceston", "Launceston", false, false, false, "village", "village", "village", "Dunheved"},
        // Coastal only when the region is coastal too.
        {"marlborough", "Marlborough", false, false, false, "village", "village", "village", ""},
        {"tintagel", "Tintagel", false, true, true, "village", "village", "village", "Trevena"},
        {"old_sarum", "Old Sarum", false, true, false, "village", "village", "village", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.sid);
        const SettlementInfo& s = g.SET.at(r.sid);
        EXPECT_EQ(s.id, r.sid);
        EXPECT_EQ(s.name, r.name);
        EXPECT_EQ(s.main, r.main);
        EXPECT_EQ(s.spot, r.spot);
        EXPECT_EQ(s.coastal, r.coastal);
        EXPECT_EQ(s.tier, r.tier);
        EXPECT_EQ(s.tier0, r.tier0);
        EXPECT_EQ(s.size, r.size);
        EXPECT_EQ(s.was, r.was);
        EXPECT_EQ(s.culture, "english");
    }
    EXPECT_EQ(g.SET.at("tintagel").pos, (Point{55, 112}));
    EXPECT_EQ(g.SET.at("tintagel").region, "cornwall");
    const SiteInfo& mine = g.SITES.at("carn_brea");
    EXPECT_EQ(mine.kind, "iron");
    EXPECT_EQ(mine.region, "cornwall");
    EXPECT_DOUBLE_EQ(mine.rich, 1.2);
}

TEST(MapLookups, RegionAt) {
    Game g = fixture::small_map_game();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<Point, const char*> cases[] = {
        {{70, 145}, "cornwall"},
        {{120, 150}, "cornwall"}, // on the shared border: the first region in map order
        {{260, 211.5}, "wight"},  // on the island's shore, 21 from its seat
        {{240, 215}, "wight"},    // a corner of the shore
        {{280, 231}, "wight"},    // at sea, 13 from the island's seat
        {{280, 233}, ""},         // at sea, 15 from it
        {{360, 128}, "london"},   // outside a small region, 10 from its seat
        {{365, 128}, ""},         // 15 from it
        {{100, 85}, ""},          // open sea between the coasts
        {{9, 150}, ""},           // just off a large region, inside its grown box
        {{nan, 10}, ""},
    };
    for (const auto& [p, rid] : cases)
        EXPECT_EQ(g.region_at(p), rid) << p[0] << "," << p[1];
}

TEST(MapLookups, PlacesInRectAndNear) {
    Game g = fixture::small_map_game();
    // One cell: carn_brea lies outside the rectangle but in its cell; settlements come before sites.
    EXPECT_EQ(g.places_in_rect({20, 145, 10, 10}), (Ids{"st_ives", "carn_brea"}));
    // Cells (1,2) to (2,3), column by column.
    EXPECT_EQ(g.places_in_rect({50, 100, 90, 50}),
              (Ids{"tintagel", "bodmin_moor", "cornwall", "launceston", "tavistock"}));

    EXPECT_EQ(g.places_near({70, 145}, 30), (Ids{"bodmin_moor", "cornwall"}));
    EXPECT_EQ(g.places_near({70, 145}, 25), (Ids{"bodmin_moor", "cornwall"})); // exactly 25 away
    EXPECT_EQ(g.places_near({70, 145}, 24.9), (Ids{"cornwall"}));
    EXPECT_EQ(g.places_near({395, 5}, 10), Ids{});
    EXPECT_EQ(g.places_near({0, 0}, std::numeric_limits<double>::infinity()).size(), 19u);
    EXPECT_EQ(g.places_near({0, 0}, 1e300).size(), 19u);
    EXPECT_EQ(g.places_near({0, 0}, -1), Ids{});
    EXPECT_EQ(g.places_near({std::nan(""), 0}, 10), Ids{});

    // The walk in place visits the same places in the same order, and stops when told.
    const Ids all = g.places_near({0, 0}, 1e300);
    Ids seen;
    g.each_place_near({0, 0}, 1e300, [&](const std::string& id) {
        seen.push_back(id);
        return true;
    });
    EXPECT_EQ(seen, all);
    seen.clear();
    g.each_place_near({0, 0}, 1e300, [&](const std::string& id) {
        seen.push_back(id);
        return seen.size() < 3;
    });
    EXPECT_EQ(seen, Ids(all.begin(), all.begin() + 3));
}

TEST(MapLookups, VeinsJoinAndLeaveTheGridCampsNeverDo) {
    Game g = fixture::small_map_game();
    // An outlaw camp is a site but is never filed in the grid.
    g.SITES.insert({"wc9", SiteInfo{"wc9", "cornwall", "camp", "Outlaw Camp", {72, 147}, 1.0}});
    g.site_ids.push_back("wc9");
    EXPECT_EQ(g.places_near({72, 147}, 5), (Ids{"cornwall"}));

    g._grid_add("gv3", {73, 148});
    g._grid_add("gv3", {73, 148});
    EXPECT_EQ(g.places_near({72, 147}, 5), (Ids{"cornwall", "gv3"}));
    EXPECT_EQ(g.settlement_at({73, 148}, 5), "cornwall"); // a vein is no settlement
    g._grid_remove("gv3", {73, 148});
    EXPECT_EQ(g.places_near({72, 147}, 5), (Ids{"cornwall"}));
}

TEST(MapLookups, SettlementAtIsStrictlyCloser) {
    Game g = fixture::small_map_game();
    const std::tuple<Point, double, const char*> cases[] = {
        {{80, 145}, 10, ""}, // Bodmin exactly 10 away
        {{80, 145}, 10.5, "cornwall"},
        {{84, 126}, 30, "cornwall"},   // the quarry beside it is a site, not a settlement
        {{90, 137.5}, 30, "cornwall"}, // as far from Launceston: the first found wins
        {{70, 145}, 0, ""},
        {{395, 5}, 20, ""},
    };
    for (const auto& [p, d, sid] : cases)
        EXPECT_EQ(g.settlement_at(p, d), sid) << p[0] << "," << p[1] << " d " << d;
}

TEST(MapNames, CurrentAndRealNames) {
    Game g = fixture::small_map_game();
    g.S["cornwall"].seat = "St Corvellan's Zizuze";
    g.S["st_ives"].seat = "St Ives";
    g.S["launceston"].seat = "Dunheved"; // an old save's name of an older map
    g.S["tintagel"].seat = "Tintagel Keep";
    g.S["plymouth"].seat = "";
    g.S["nowhere"].seat = "Nowhere";

    EXPECT_EQ(g.sname("cornwall"), "St Corvellan's Zizuze");
    EXPECT_EQ(g.real_name("cornwall"), "Bodmin");
    EXPECT_EQ(g.real_name("st_ives"), "");
    EXPECT_EQ(g.sname("devon"), "Exeter"); // no record in S
    EXPECT_EQ(g.real_name("devon"), "");
    EXPECT_EQ(g.real_name("nowhere"), "");
    EXPECT_EQ(g.sname("atlantis"), "");

    g._real_names_for_old_save();
    EXPECT_EQ(g.S["launceston"].seat, "Launceston");
    EXPECT_EQ(g.S["tintagel"].seat, "Tintagel Keep"); // a name of the player's own stays
    EXPECT_EQ(g.S["plymouth"].seat, "");              // no old name to match
    EXPECT_EQ(g.S["cornwall"].seat, "St Corvellan's Zizuze");
}

TEST(MapNames, ApplySizes) {
    Game g = fixture::small_map_game();
    g._apply_sizes(true);
    EXPECT_EQ(g.SET.at("devon").tier, "town");
    EXPECT_EQ(g.SET.at("plymouth").tier, "town");
    EXPECT_EQ(g.SET.at("wight").tier, "town");
    EXPECT_EQ(g.SET.at("london").tier, "capital");

    g.S["devon"].tier = "city";
    g.S["plymouth"].tier = "metropolis";
    g.S["london"].tier = "village";
    g._apply_sizes(false);
    EXPECT_EQ(g.SET.at("devon").tier, "city");
    EXPECT_EQ(g.SET.at("plymouth").tier, "village"); // not a tier: the map's own
    EXPECT_EQ(g.SET.at("london").tier, "village");
    EXPECT_EQ(g.SET.at("wight").tier, "town"); // no record: the map's own
}

TEST(MapLoad, BrokenFilesAreRefusedWithOneClearLine) {
    using Edit = std::function<void(Var&)>;
    struct Case {
        const char* name;
        Edit edit;        // applied to the parsed fixture; null to use text as it stands
        std::string text; // the file's text when edit is null
        const char* says; // part of the log line
    };
    const std::string good = fixture_text();
    // Cornwall's tier given twice, the last one bad.
    std::string twice_tier = good;
    twice_tier.insert(twice_tier.find("\"tier\": \"town\",") + 15, " \"tier\": \"hamlet\",");
    const Case cases[] = {
        {"missing_key", [](Var& d) { region_of(d, "devon").erase("seat_pos"); }, "",
         "region \"devon\": missing \"seat_pos\""},
        {"missing_top_key", [](Var& d) { d.erase("labels"); }, "", "the file: missing \"labels\""},
        {"wrong_type", [](Var& d) { region_of(d, "cornwall")["island"] = "no"; }, "",
         "region \"cornwall\": \"island\" must be true or false"},
        {"bad_point", [](Var& d) { region_of(d, "cornwall")["villages"][1]["pos"] = Var::array({25}); }, "",
         "village \"st_ives\" of region \"cornwall\": \"pos\" must be a point"},
        {"bad_tier", [](Var& d) { region_of(d, "london")["tier"] = "hamlet"; }, "",
         "region \"london\": \"tier\""},
        {"bad_site_kind", [](Var& d) { region_of(d, "glamorgan")["sites"][0]["kind"] = "camp"; }, "",
         "site \"rhondda\" of region \"glamorgan\": \"kind\""},
        {"one_sided_neighbour", [](Var& d) { region_of(d, "cornwall")["neighbors"] = Var::array(); }, "",
         "region \"devon\": neighbour \"cornwall\" does not list \"devon\" back"},
        {"unknown_neighbour", [](Var& d) { region_of(d, "wight")["neighbors"] = Var::array({"kent"}); }, "",
         "region \"wight\": \"neighbors\" names \"kent\", which is no region"},
        {"duplicate_site_id", [](Var& d) { region_of(d, "devon")["sites"][1]["id"] = "st_ives"; }, "",
         "site \"st_ives\" of region \"devon\": \"id\" \"st_ives\" is used twice"},
        {"duplicate_region_id", [](Var& d) { region_of(d, "glamorgan")["id"] = "plymouth"; }, "",
         "region \"plymouth\": \"id\" \"plymouth\" is used twice"},
        {"index_out_of_range", [](Var& d) { region_of(d, "wiltshire")["idx"][4] = 4; }, "",
         "region \"wiltshire\": \"idx\" entry 4 (4) is out of range of 4 vertices"},
        {"foreign_index_out_of_range", [](Var& d) { d["foreign"][0]["idx"][0] = -1; }, "",
         "foreign land 0: \"idx\" entry 0 (-1) is out of range"},
        {"border_of_no_region", [](Var& d) { d["borders"][1]["b"] = "kent"; }, "",
         "border 1: \"b\" names \"kent\""},
        {"tree_kind", [](Var& d) { d["trees"][5] = 300; }, "", "tree 1: must have a kind from 0 to 255"},
        {"lake_without_shore",
         [](Var& d) {
             d["lakes"] = Var::array({Var{{"name", "Mere"}}});
         },
         "", "lake 0: missing \"poly\""},
        {"lake_isles_not_rings",
         [](Var& d) {
             d["lakes"] = Var::array(
                 {Var{{"name", "Mere"},
                      {"poly", Var::array({Var::array({1, 1}), Var::array({2, 1}), Var::array({2, 2})})},
                      {"isles", 3}}});
         },
         "", "lake 0: \"isles\" must be a list of point lists"},
        {"truncated", nullptr, good.substr(0, good.size() / 2), "not valid JSON"},
        {"not_an_object", nullptr, "[1, 2]", "the file: must hold one JSON object"},
        {"optional_key_of_wrong_type", [](Var& d) { region_of(d, "devon")["villages"][0]["size"] = 3; }, "",
         "village \"plymouth\" of region \"devon\": \"size\" must be a text"},
        // Places far outside the bounds would stretch every grid walk over the whole map.
        {"far_site",
         [](Var& d) {
             region_of(d, "glamorgan")["sites"][0]["pos"] = Var::array({1e10, 5});
         },
         "", "site \"rhondda\": lies far outside the map's bounds"},
        {"far_village",
         [](Var& d) {
             region_of(d, "devon")["villages"][0]["pos"] = Var::array({5, -1e10});
         },
         "", "settlement \"plymouth\": lies far outside the map's bounds"},
        {"far_road", [](Var& d) { d["roads"][0][2] = 1e10; }, "",
         "road 0: lies far outside the map's bounds"},
        // The limits of the parse, and a key given twice (the last counts), hold for either parser.
        {"long_text", [](Var& d) { d["note"] = std::string(5000, 'x'); }, "",
         "not valid JSON (string too long)"},
        {"deep", [](Var& d) { d["note"] = Var::parse(std::string(20, '[') + std::string(20, ']')); }, "",
         "not valid JSON (nested too deep)"},
        {"key_twice", nullptr, twice_tier, "region \"cornwall\": \"tier\" must be village, town"},
        // Entries are named by number until their id is read, inside the entry that holds them.
        {"village_not_object", [](Var& d) { region_of(d, "cornwall")["villages"][1] = 5; }, "",
         "map: regions.json: village 1 of region \"cornwall\": must be an object"},
        {"site_without_id", [](Var& d) { region_of(d, "glamorgan")["sites"][0].erase("id"); }, "",
         "map: regions.json: site 0 of region \"glamorgan\": missing \"id\""},
        {"region_without_id", [](Var& d) { d["regions"][2].erase("id"); }, "",
         "map: regions.json: region 2: missing \"id\""},
        {"spot_empty_id", [](Var& d) { region_of(d, "wiltshire")["spots"][0]["id"] = ""; }, "",
         "map: regions.json: spot 0 of region \"wiltshire\": \"id\" must not be empty"},
        {"ripple_not_object", [](Var& d) { d["ripples"][0] = Var::array(); }, "",
         "map: regions.json: ripple 0: must be an object"},
        {"inverted_bounds",
         [](Var& d) {
             d["bounds"] = Var::array({400, 0, 0, 240});
         },
         "", "the file: \"bounds\" must be [x0, y0, x1, y1]"},
    };

    Game loaded = fixture::small_map_game();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        if (c.edit) {
            Var doc = Var::parse(good);
            c.edit(doc);
            text = doc.dump();
        }
        const auto file = write_map(c.name, text);

        Game fresh(GameSetup{.seed = 1});
        {
            LogCapture log;
            EXPECT_FALSE(fresh._load_map(file));
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].find(c.says), std::string::npos) << log.lines[0];
            EXPECT_EQ(log.lines[0].rfind("map: regions.json: ", 0), 0u) << log.lines[0];
        }
        EXPECT_TRUE(fresh.MAP.empty() && fresh.SET.empty() && fresh.SITES.empty() &&
                    fresh.region_ids.empty() && fresh.place_grid.empty() && fresh.map_roads.empty() &&
                    fresh.map_trees.empty());
        EXPECT_TRUE(fresh.map_borders.empty());

        // A world that had a map keeps it whole.
        LogCapture quiet;
        EXPECT_FALSE(loaded._load_map(file));
        EXPECT_EQ(loaded.region_ids.size(), 6u);
        EXPECT_EQ(loaded.settlement_ids.size(), 13u);
        EXPECT_EQ(loaded.map_trees.size(), 3u);
        EXPECT_EQ(loaded.places_near({70, 145}, 30), (Ids{"bodmin_moor", "cornwall"}));
    }
}

// Files simdjson refuses but the limited parser takes (a byte-order mark, a number past 64-bit
// whole numbers in a key nobody reads) load into the same tables as the plain file.
TEST(MapLoad, FilesOnlyTheLimitedParserTakesLoadAlike) {
    const std::string good = fixture_text();
    Game plain(GameSetup{.seed = 1});
    ASSERT_TRUE(plain._load_map(write_map("plain", good)));
    for (const std::string& text :
         {"\xEF\xBB\xBF" + good,
          good.substr(0, good.rfind('}')) + ", \"note\": 123456789012345678901234567890}"}) {
        Game g(GameSetup{.seed = 1});
        ASSERT_TRUE(g._load_map(write_map("odd", text)));
        EXPECT_EQ(g.region_ids, plain.region_ids);
        EXPECT_EQ(g.settlement_ids, plain.settlement_ids);
        EXPECT_EQ(g.site_ids, plain.site_ids);
        for (const auto& sid : g.settlement_ids)
            EXPECT_EQ(g.SET.at(sid).pos, plain.SET.at(sid).pos) << sid;
        EXPECT_EQ(g.MAP.at("devon").polys, plain.MAP.at("devon").polys);
        EXPECT_EQ(g.MAP.at("devon").idx, plain.MAP.at("devon").idx);
        EXPECT_EQ(g.map_borders, plain.map_borders);
        EXPECT_EQ(g.map_labels, plain.map_labels);
        EXPECT_EQ(g.map_trees, plain.map_trees);
        EXPECT_EQ(g.map_roads, plain.map_roads);
    }
}

TEST(MapLoad, MissingFile) {
    LogCapture log;
    Game g(GameSetup{.data_dir = std::filesystem::path(testing::TempDir()) / "zz_no_such_map", .seed = 1});
    EXPECT_FALSE(g.map_ok);
    EXPECT_TRUE(g.MAP.empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("map: regions.json missing", 0), 0u) << log.lines[0];
}

// The packaged map passes the loader, and every place lies in its own region by the game's geometry.
TEST(MapLoad, PackagedMap) {
    const auto dir = std::filesystem::path(ZZ_SOURCE_DIR);
    if (!std::filesystem::exists(dir / "data" / "regions.json")) GTEST_SKIP() << "no packaged map yet";
    Game g(GameSetup{.data_dir = dir, .seed = 1});
    ASSERT_TRUE(g.map_ok);
    for (const auto& [sid, s] : g.SET)
        EXPECT_EQ(g.region_at(s.pos), s.region) << sid;
    for (const auto& [oid, s] : g.SITES)
        EXPECT_EQ(g.region_at(s.pos), s.region) << oid;
    for (const auto& [rid, r] : g.MAP)
        EXPECT_EQ(g.region_at(r.seat_pos), rid) << rid;
    for (std::string_view rid : Defs::required_region_ids())
        EXPECT_TRUE(g.MAP.contains(std::string(rid))) << rid;
}

// The great lakes are water: each is on the map, and no place, site or road stands on it.
TEST(MapLoad, PackagedMapLakesAreWater) {
    const auto dir = std::filesystem::path(ZZ_SOURCE_DIR);
    if (!std::filesystem::exists(dir / "data" / "regions.json")) GTEST_SKIP() << "no packaged map yet";
    Game g(GameSetup{.data_dir = dir, .seed = 1});
    ASSERT_TRUE(g.map_ok);
    auto ring_of = [](const Var& pts) {
        std::vector<Point> ring;
        for (const auto& p : pts)
            ring.push_back({p[0].get<double>(), p[1].get<double>()});
        return ring;
    };
    struct Lake {
        std::vector<Point> shore;
        std::vector<std::vector<Point>> isles;
    };
    std::map<std::string, Lake> lakes;
    for (const auto& l : g.map_lakes) {
        Lake& lake = lakes[l["name"].get<std::string>()];
        lake.shore = ring_of(l["poly"]);
        if (l.contains("isles"))
            for (const auto& i : l["isles"])
                lake.isles.push_back(ring_of(i));
    }
    for (const char* name :
         {"Lough Neagh", "Lower Lough Erne", "Upper Lough Erne", "Lough Corrib", "Lough Mask", "Lough Ree",
          "Lough Derg",  "Lough Allen",      "Lough Conn",       "Loch Lomond",  "Loch Ness",  "Loch Awe",
          "Loch Tay",    "Loch Earn",        "Loch Rannoch",     "Loch Maree",   "Windermere", "Derwentwater",
          "Ullswater",   "Coniston Water",   "Bassenthwaite",    "Haweswater",   "Wastwater",  "Llyn Tegid"})
        EXPECT_TRUE(lakes.contains(name)) << name;
    auto wet = [&](const Point& p) {
        for (const auto& [name, lake] : lakes)
            if (geo::in_polygon(p, lake.shore) &&
                std::none_of(lake.isles.begin(), lake.isles.end(),
                             [&](const auto& isle) { return geo::in_polygon(p, isle); }))
                return name;
        return std::string();
    };
    for (const auto& [sid, s] : g.SET)
        EXPECT_EQ(wet(s.pos), "") << sid;
    for (const auto& [oid, s] : g.SITES)
        EXPECT_EQ(wet(s.pos), "") << oid;
    // A road may graze a shore by the hair the file's 0.1 grid and the map maker leave (0.2 units,
    // 100 m), never run out over the water.
    auto shore_dist = [&](const Point& p) {
        double d = std::numeric_limits<double>::infinity();
        for (const auto& [name, lake] : lakes)
            for (std::size_t i = 0, n = lake.shore.size(); i < n; ++i)
                d = std::min(d, geo::seg_dist(p, lake.shore[i], lake.shore[(i + 1) % n]));
        return d;
    };
    int crossing = 0;
    for (std::size_t k = 0; k + 1 < g.map_roads.size(); k += 2)
        for (double t : {0.25, 0.5, 0.75}) {
            const Point& a = g.map_roads[k];
            const Point& b = g.map_roads[k + 1];
            const Point p{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t};
            if (!wet(p).empty() && shore_dist(p) > 0.2) ++crossing;
        }
    EXPECT_EQ(crossing, 0);
}

// A world made without its map (read elsewhere, as the game does at start-up) takes it in when a
// new game, the title's summary or a load first needs it, and only once.
TEST(MapLoad, AMapReadElsewhereIsPutInPlaceWhenFirstNeeded) {
    const auto dir =
        std::filesystem::path(testing::TempDir()) / ("zz_map_later_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    GameSetup s = fixture::small_map_setup();
    s.user_dir = dir;
    s.map_later = true;
    int reads = 0;
    auto later = [&](Game& g) {
        EXPECT_FALSE(g.map_ok);
        EXPECT_TRUE(g.region_ids.empty());
        g.await_map = [&g, &reads] {
            ++reads;
            WorldMap m;
            m.map_ok = m._load_map(fixture::small_map_dir() / "data" / "regions.json");
            static_cast<WorldMap&>(g) = std::move(m);
        };
    };
    {
        Game g(s);
        later(g);
        ASSERT_EQ(g.new_game(), "");
        EXPECT_TRUE(g.map_ok);
        EXPECT_EQ(g.region_ids.size(), 6u);
        EXPECT_FALSE(g.await_map);
        ASSERT_TRUE(g.save_game());
    }
    for (const bool by_peek : {true, false}) {
        std::filesystem::remove(dir / "st_corvellan_peek.json"); // the summary is read from the save
        Game g(s);
        later(g);
        if (by_peek) {
            EXPECT_FALSE(g.peek_save().empty());
        }
        EXPECT_TRUE(g.load_game());
        EXPECT_EQ(g.settlement_ids.size(), 13u);
    }
    EXPECT_EQ(reads, 3);
    std::filesystem::remove_all(dir);
}

// Either parser fills the same tables from the same file: the packaged map read as it stands
// (simdjson) and behind a byte-order mark (which only the limited parser takes).
TEST(MapLoad, BothParsersFillTheSameTables) {
    std::vector<std::filesystem::path> files{fixture::small_map_dir() / "data" / "regions.json"};
    const auto packaged = std::filesystem::path(ZZ_SOURCE_DIR) / "data" / "regions.json";
    if (std::filesystem::exists(packaged)) files.push_back(packaged);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string bom = "\xEF\xBB\xBF" + text.str();
        EXPECT_TRUE(map_text_direct(text.str()));
        EXPECT_FALSE(map_text_direct(bom));
        WorldMap direct, limited;
        ASSERT_TRUE(direct._load_map(file));
        ASSERT_TRUE(limited._load_map(write_map("bom", bom)));
        const std::string dump = fixture::map_dump(direct);
        EXPECT_EQ(dump, fixture::map_dump(limited));
        // Read again into a world that has a map: the same tables, nothing kept from before.
        ASSERT_TRUE(direct._load_map(file));
        EXPECT_EQ(fixture::map_dump(direct), dump);
    }
}

// simdjson's parse is used only for texts the limited parser takes too (else that parser reads the
// file again and names the fault): each limit, just within and just past.
TEST(MapLoad, TheFastParseKeepsTheLimitedParsersLimits) {
    ParseLimits lim;
    lim.max_depth = 16;
    lim.max_string = 4096;
    lim.max_key = 64;
    auto nested = [](int n) { return "{\"a\": " + std::string(n - 1, '[') + std::string(n - 1, ']') + "}"; };
    auto text = [](std::size_t n) { return "{\"a\": [1, \"" + std::string(n, 'x') + "\", null]}"; };
    auto key = [](std::size_t n) { return "{\"a\": {\"b\": 1, \"" + std::string(n, 'k') + "\": true}}"; };
    const struct {
        std::string text;
        bool takes;
    } cases[] = {
        {nested(16), true},
        {nested(17), false},
        {text(4096), true},
        {text(4097), false},
        {key(64), true},
        {key(65), false},
        {"\"x\"", true},
        {"[1, 2.5, -3, true, false, null]", true},
        {"[" + text(10) + ", " + key(10) + "]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(map_text_direct(c.text), c.takes);
        EXPECT_EQ(parse_json(c.text, lim).has_value(), c.takes);
    }
}
