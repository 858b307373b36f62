// The save's MessagePack written straight from the records and read straight back: a save written
// by the former writer (through a value of the whole world) loads whole, the writer's bytes are
// those of the value, the reader loads what the value loader loads, and the bytes check takes
// exactly what the limited parser takes.
#include "zz_paths.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <random>

#include "core/clock.h"
#include "core/packed_file.h"
#include "core/profile.h"
#include "core/safe_parse.h"
#include "core/settlement.h"
#include "fixtures/fixture_map.h"
#include "sim/wilds.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TempDir {
    fs::path p;
    TempDir() {
        std::random_device rd;
        p = fs::temp_directory_path() / ("zz_format_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

// A save of the small map (seed 11) written by the writer that built a value of the whole world:
// three armies, a cart, a scout, three gold veins, a wall repair, relations, a pending
// battle, an offer and a chronicle.
const fs::path kFormerSave = fs::path(ZZ_FIXTURES) / "saves" / "v6_small.dat";

Bytes unpacked(const fs::path& p) {
    const auto bytes = read_file(p);
    return bytes ? zstd_unpack(*bytes).value_or(Bytes{}) : Bytes{};
}

// A record loaded from a value by the value loader, and from its bytes by the reader.
template <class T> std::pair<Var, Var> both_ways(const Bytes& bytes) {
    const auto v = parse_msgpack(bytes);
    EXPECT_TRUE(v.has_value());
    T a{}, b{};
    if (v) load_value(a, *v);
    PackReader r(bytes);
    read_value(r, b);
    EXPECT_FALSE(r.bad());
    EXPECT_EQ(r.pos(), bytes.size()); // one whole value read
    return {to_var(a), to_var(b)};
}

} // namespace

TEST(SaveFormat, ASaveOfTheFormerWriterLoadsWholeAndIsWrittenAgainAsItWas) {
    TempDir dir;
    fs::copy_file(kFormerSave, dir.p / "st_corvellan_save.dat");
    FixedClock clk{1.75e9};
    GameSetup s = fixture::small_map_setup(11);
    s.user_dir = dir.p;
    s.clock = &clk;
    Game g(s);
    ASSERT_TRUE(g.load_game());

    const Bytes former = unpacked(kFormerSave);
    const Var d = parse_msgpack(former).value();
    EXPECT_EQ(g.A.size(), 3u);
    EXPECT_EQ(g.C.size(), 1u);
    EXPECT_EQ(g.SC.size(), 1u);
    EXPECT_EQ(g.veins.size(), 3u);
    EXPECT_TRUE(g.S.at("cornwall").rep.has_value());
    EXPECT_EQ(g.pending_battles, d["pending"]);
    EXPECT_EQ(g.offers(), d["offers"]);
    EXPECT_EQ(save_value(g.S), d["S"]);
    EXPECT_EQ(save_value(g.A), d["A"]);
    EXPECT_EQ(to_var(g.P()), d["P"]);
    EXPECT_EQ(g.clock, d["clock"].get<double>());
    EXPECT_EQ(g.next_id, d["next_id"].get<std::int64_t>());
    // Loading the world and writing it again gives what the former writer wrote: the same values,
    // key for key (the wilds, which kept no state then, now write theirs), in the same encoding.
    const Bytes again = g._save_bytes();
    Var re = parse_msgpack(again).value(), was = d;
    EXPECT_EQ(Var::to_msgpack(re), again);
    ASSERT_TRUE(re.contains("wilds"));
    EXPECT_EQ(was["wilds"], Var::object());
    re.erase("wilds");
    was.erase("wilds");
    // The lords' lies, memory of talk, family news and the state of the human's own letters were
    // not kept then: they are written now with their defaults.
    for (auto& [fid, f] : re["F"].items())
        for (const char* key :
             {"lies", "fibs", "lied", "caught_t", "talk", "talk_t", "fam_t", "quiet_t", "owes", "wrote_t"}) {
            EXPECT_FALSE(was["F"][fid].contains(key)) << fid << " " << key;
            f.erase(key);
        }
    EXPECT_EQ(re, was);

    // And after some play, the bytes are the value's as to_msgpack writes it, field by field.
    for (int i = 0; i < 60; ++i)
        g.advance(2.0);
    const Bytes now = g._save_bytes();
    const Var nd = parse_msgpack(now).value();
    EXPECT_EQ(Var::to_msgpack(nd), now);
    for (const auto& f : WorldRecords::fields()) {
        Var o = Var::object();
        f.save(g, o, f.key);
        EXPECT_EQ(nd[std::string(f.key)], o[std::string(f.key)]) << f.key;
    }
    EXPECT_EQ(nd["P"], to_var(g.P()));
}

TEST(SaveFormat, TheReaderLoadsWhatTheValueLoaderLoads) {
    // Wrong shapes, fractions, non-finite numbers, unknown keys and damaged entries.
    const Var settlement{
        {"owner", 7},
        {"gar", {{"levy", 3.5}, {"archer", 0.2}, {"spearman", kNaN}, {"knight", -4}, {"x", true}}},
        {"keep", 2.6},
        {"walls", "high"},
        {"pop", kNaN},
        {"hap", 1e300},
        {"slots", Var::array({7, {{"b", "farm"}, {"l", 99}}, Var::object(), {{"b", 3}}})},
        {"bq", Var::array({{{"k", "slot"}, {"i", 1.5}, {"b", "farm"}, {"t", "x"}}, "junk"})},
        {"tq", Var::object()},
        {"res", {{"food", 12.5}, {"wood", "x"}, {"gold", kNaN}}},
        {"ally_until", {{"h1", 5}, {"h2", "soon"}}},
        {"rep", nullptr},
        {"dplan", Var::array()},
        {"castle", {{"custom", true}, {"cells", {{"12", 1}}}, {"troops", Var::array()}}},
        {"unknown", {{"deep", Var::array({1, 2, 3})}}},
        {"seat", Var::binary({1, 2, 3})}};
    const Var profile{{"age", "old"}, {"last_seen", -1}, {"rank", 1e20}, {"tiers", {{"a", 2}, {"b", -3.5}}}};
    const Var profile_no_age{{"name", "Ysolde"}};
    struct Case {
        const char* what;
        Var v;
    };
    Var plain_castle = settlement, listed_castle = settlement, empty_plan = settlement;
    plain_castle["castle"] = Var{{"custom", false}, {"cells", {{"12", 1}}}};
    listed_castle["castle"] = Var::array({Var::object()});
    empty_plan["dplan"] = Var::object();
    empty_plan["castle"] = Var::object();
    for (const auto& c :
         {Case{"settlement", settlement}, Case{"castle not custom", plain_castle},
          Case{"castle not a dictionary", listed_castle}, Case{"empty plan and castle", empty_plan},
          Case{"not a record", Var::array({1})}, Case{"a number", 5}}) {
        const auto [a, b] = both_ways<Settlement>(Var::to_msgpack(c.v));
        EXPECT_EQ(a, b) << c.what;
    }
    for (const auto& c : {Case{"profile", profile}, Case{"profile without age", profile_no_age}}) {
        const auto [a, b] = both_ways<Profile>(Var::to_msgpack(c.v));
        EXPECT_EQ(a, b) << c.what;
    }

    // A key given twice (which no value can hold): the last counts, as the limited parser keeps it.
    PackWriter w;
    w.map(4);
    w.str("owner");
    w.str("lord_a");
    w.str("owner");
    w.integer(5); // not a text: the default stands
    w.str("gar");
    w.map(2);
    w.str("levy");
    w.integer(3);
    w.str("levy");
    w.integer(1);
    w.str("keep");
    w.integer(1);
    const auto [a, b] = both_ways<Settlement>(w.bytes());
    EXPECT_EQ(a, b);
    EXPECT_EQ(b["owner"], "free");
    EXPECT_EQ(b["gar"], (Var{{"levy", 1}}));
}

TEST(SaveFormat, TheBytesCheckTakesExactlyWhatTheLimitedParserTakes) {
    const Bytes good = unpacked(kFormerSave);
    ASSERT_FALSE(good.empty());
    ParseLimits tight;
    tight.max_depth = 4;
    tight.max_items = 40;
    tight.max_total = 3000;
    tight.max_string = 24;
    tight.max_key = 8;
    std::mt19937 rng(5);
    int refused = 0, cases = 0;
    auto agree = [&](const Bytes& b, const ParseLimits& lim) {
        const bool parsed = parse_msgpack(b, lim).has_value();
        EXPECT_EQ(check_msgpack(b, lim), parsed) << "case " << cases;
        refused += !parsed;
        ++cases;
    };
    for (const ParseLimits& lim : {ParseLimits{}, tight}) {
        agree(good, lim);
        agree({}, lim);
        for (std::size_t cut : {std::size_t{1}, good.size() / 7, good.size() / 2, good.size() - 1})
            agree(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), lim);
        Bytes trailing = good;
        trailing.push_back(0xc0);
        agree(trailing, lim);
        for (int k = 0; k < 120; ++k) {
            Bytes b = good;
            for (int flips = 1 + k % 3; flips > 0; --flips)
                b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
            agree(b, lim);
        }
    }
    EXPECT_GT(refused, 40); // the cases reach the refusals, not only the good paths
}

TEST(SaveFormat, PlotsAreWrittenAndReadStraightAsTheirValuesAre) {
    // A free plot, a built one, levels past the building's top or the table's, unknown buildings,
    // wrong shapes and a key given twice (the last counts).
    auto bytes_of = [](auto&& write) {
        PackWriter w;
        write(w);
        return w.bytes();
    };
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"free", Var::to_msgpack(Var::object())},
        {"built", Var::to_msgpack(Var{{"b", "farm"}, {"l", 2}})},
        {"past the top", Var::to_msgpack(Var{{"b", "farm"}, {"l", 99}})},
        {"unknown building", Var::to_msgpack(Var{{"b", "folly"}, {"l", 40}})},
        {"level without a building", Var::to_msgpack(Var{{"l", 3}, {"x", Var::array({1})}})},
        {"wrong shapes", Var::to_msgpack(Var{{"b", 3}, {"l", "high"}})},
        {"fraction", Var::to_msgpack(Var{{"l", 2.6}, {"b", "farm"}})},
        {"not a map", Var::to_msgpack(Var::array({1, 2}))},
        {"a number", Var::to_msgpack(7)},
        {"key twice", bytes_of([](PackWriter& w) {
             w.map(4);
             w.str("b");
             w.str("farm");
             w.str("l");
             w.integer(2);
             w.str("b");
             w.integer(1); // not a text: the plot is free
             w.str("l");
             w.integer(1);
         })},
        {"level twice", bytes_of([](PackWriter& w) {
             w.map(3);
             w.str("l");
             w.integer(1);
             w.str("b");
             w.str("farm");
             w.str("l");
             w.str("x"); // not a number: level 0
         })}};
    for (const auto& [what, b] : cases) {
        Plot a{"stale", 5}, c{"stale", 5};
        load_value(a, parse_msgpack(b).value());
        PackReader r(b);
        read_value(r, c);
        EXPECT_EQ(a, c) << what;
        EXPECT_EQ(r.pos(), b.size()) << what;
        PackWriter w;
        write_value(w, c);
        EXPECT_EQ(w.bytes(), Var::to_msgpack(save_value(c))) << what;
    }
}

TEST(SaveFormat, TheWildsAreWrittenAsTheirValueAndReadBackStraight) {
    FixedClock clk{1.75e9};
    GameSetup s = fixture::small_map_setup(11);
    s.clock = &clk;
    Game g(s);
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    for (int i = 0; i < 200; ++i)
        g.advance(5.0);
    Wilds& w = *g.wilds;
    w._note_gone("wf1", "Old Find", "devon", Point{1, 2});
    ASSERT_FALSE(w.finds.empty());
    ASSERT_FALSE(w.camps.empty());

    // The value the records make, key for key.
    Var camps = Var::object(), finds = Var::object(), gone = Var::object();
    for (const auto& [id, c] : w.camps)
        camps[id] = Var{{"region", c.region}, {"name", c.name}, {"pos", save_value(c.pos)}, {"near", c.near}};
    for (const auto& [id, f] : w.finds)
        finds[id] = save_value(f);
    for (const auto& [id, e] : w.gone)
        gone[id] = save_value(e);
    const Var value{{"v", 2},
                    {"finds", finds},
                    {"camps", camps},
                    {"gone", gone},
                    {"timers", Var{{"find", w._find_t},
                                   {"near", w._near_t},
                                   {"exp", w._exp_t},
                                   {"lord", w._lord_t},
                                   {"way", w._way_t},
                                   {"camp", w._camp_t},
                                   {"clear", w._clear_t}}}};
    PackWriter out;
    w.write_state(out);
    const Bytes bytes = out.bytes();
    EXPECT_EQ(bytes, Var::to_msgpack(value));

    // Read straight back into the emptied wilds, with the camps' states where the loader puts them.
    const auto sites = g.O;
    w.clear();
    g.O = sites;
    w.read_state(PackReader(bytes));
    PackWriter again;
    w.write_state(again);
    EXPECT_EQ(again.bytes(), bytes);

    // A state of the former format, its timers an array in a fixed order, loads to the same wilds.
    Var former = value;
    former["v"] = 1;
    former.erase("timers");
    former["t"] = Var::array();
    for (const char* k : {"find", "near", "exp", "lord", "way", "camp", "clear"})
        former["t"].push_back(value["timers"][k]);
    w.clear();
    g.O = sites;
    w._find_t = w._clear_t = 1.0;
    w.load_state(former);
    PackWriter from_former;
    w.write_state(from_former);
    EXPECT_EQ(from_former.bytes(), bytes);

    // Ids and keys given twice (which no value can hold).
    const auto& [fid, f] = *w.finds.begin();
    PackWriter dup;
    dup.map(3);
    dup.str("finds");
    dup.map(3);
    dup.str(fid);
    dup.integer(5); // replaced below, in this place
    dup.str("wf_other");
    write_value(dup, f);
    dup.str(fid);
    const Var fv = save_value(f);
    dup.map(fv.size() + 1);
    dup.str("kind");
    dup.str("dragon"); // unknown, but the key's second value counts
    for (const auto& [k, v] : fv.items()) {
        dup.str(k);
        dup.value(v);
    }
    dup.str("t");
    dup.array(7);
    for (int k = 0; k < 7; ++k)
        dup.real(k + 0.5);
    dup.str("t");
    dup.array(7);
    dup.str("x");
    for (int k = 1; k < 7; ++k)
        dup.real(100.0 + k);
    auto state_after = [&](auto&& load) {
        w.clear();
        g.O = sites;
        load();
        PackWriter o;
        w.write_state(o);
        return o.bytes();
    };
    // As every record's table reads them: the last value of a key counts, and an id whose last
    // value is a find stands (the limited parser keeps it in its first place, the table after
    // the entries before its last value).
    auto finds_by_id = [](const Bytes& b) {
        std::map<std::string, Var> by_id;
        const Var state = parse_msgpack(b).value();
        for (const auto& [id, f] : state["finds"].items())
            by_id[id] = f;
        return by_id;
    };
    const Bytes straight = state_after([&] { w.read_state(PackReader(dup.bytes())); });
    EXPECT_EQ(w._near_t, 101.0);
    ASSERT_EQ(w.finds.size(), 2u);
    EXPECT_TRUE(w.is_find(fid) && w.is_find("wf_other"));
    const Bytes through_value = state_after([&] { w.load_state(parse_msgpack(dup.bytes()).value()); });
    EXPECT_EQ(finds_by_id(straight), finds_by_id(through_value));
    EXPECT_EQ(parse_msgpack(straight).value()["timers"], parse_msgpack(through_value).value()["timers"]);
}
