/*
 * Checks that a struct listing its members in a static fields() table survives to_var and from_var
 * without loss, and that unusable input leaves defaults in place. Inner sits inside Rec both in a
 * list and in a keyed map, so the tables are followed recursively. Loading starts from a default
 * Rec, takes over the values that fit, then applies normalize(). The last two tests cover Units
 * and Goods alone: rounding, dropping, arithmetic and validity.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/fields.h"
#include "core/goods.h"
#include "core/units.h"

using namespace zz;

namespace {

struct Inner {
    int lv = 1;
    std::string name = "keep";
    static const Fields<Inner>& fields() {
        // Built once, on the first call, and shared afterwards; the reference stays valid for the
        // rest of the program.
        static const Fields<Inner> f{ZZ_FIELD(Inner, lv), ZZ_FIELD(Inner, name)};
        return f;
    }
    bool operator==(const Inner&) const = default;
};

struct Rec {
    std::string owner = "free";
    int walls = 0;
    double hap = 50.0;
    bool flag = false;
    Point pos{1.5, -2.0};
    Units gar;
    Goods res;
    std::vector<Inner> q;
    IdMap<Inner> plots;
    std::optional<double> found_t;
    std::string class_ = "x"; // a C++ keyword on disk
    Var extra = Var::object();

    static const Fields<Rec>& fields() {
        static const Fields<Rec> f{ZZ_FIELD(Rec, owner),
                                   ZZ_FIELD(Rec, walls),
                                   ZZ_FIELD(Rec, hap),
                                   ZZ_FIELD(Rec, flag),
                                   ZZ_FIELD(Rec, pos),
                                   ZZ_FIELD(Rec, gar),
                                   ZZ_FIELD(Rec, res),
                                   ZZ_FIELD(Rec, q),
                                   ZZ_FIELD(Rec, plots),
                                   ZZ_FIELD(Rec, found_t),
                                   ZZ_FIELD_AS(Rec, class_, "class"),
                                   ZZ_FIELD(Rec, extra)};
        return f;
    }
    // Runs after the fields are loaded, so a stored 99 ends as 5 and -4 as 0.
    void normalize() { walls = std::clamp(walls, 0, 5); }
};

} // namespace

TEST(Fields, RoundTripThroughMessagePackIsExact) {
    Rec r;
    r.owner = "player";
    r.walls = 3;
    r.hap = 61.25;
    r.flag = true;
    // Neither 0.1 nor 1e-7 has an exact binary form, so any rounding on the way would show in the
    // comparison of pos.
    r.pos = {0.1, 1e-7};
    r.gar.add("spearman", 12);
    r.gar.add("archer", 3);
    r.res.set("food", 15.7);
    r.q = {{2, "farm"}, {3, "mill"}};
    // "p2" goes in before "p1" on purpose: a map that sorted its keys would put "p1" first and
    // fail the order check below.
    r.plots["p2"] = {4, "smithy"};
    r.plots["p1"] = {1, "house"};
    r.found_t = -9999.0;
    r.class_ = "y";
    r.extra = Var{{"b", 1}, {"a", Var::array({1, 2.5})}};

    const Var v = to_var(r);
    EXPECT_TRUE(v["walls"].is_number_integer());
    EXPECT_TRUE(v["hap"].is_number_float());
    EXPECT_TRUE(v.contains("class"));
    const Var back = Var::from_msgpack(Var::to_msgpack(v));
    const Rec r2 = from_var<Rec>(back);
    // Rec has no operator==, so the two records are compared through their Var form.
    EXPECT_EQ(to_var(r2), v);
    EXPECT_EQ(r2.plots.begin()->first, "p2"); // insertion order kept
    EXPECT_EQ(r2.gar.begin()->first, "spearman");
    EXPECT_EQ(r2.pos, r.pos);
}

TEST(Fields, MissingAndWrongKeysTakeDefaults) {
    const Var v = Var{{"owner", 5},
                      {"walls", "three"},
                      {"hap", nullptr},
                      {"flag", 1},
                      {"pos", Var::array({1})},
                      {"q", Var::object()},
                      {"plots", Var{{"p1", "not a plot"}, {"p2", Var{{"lv", 2.5}}}}},
                      {"unknown", 1}};
    const Rec r = from_var<Rec>(v);
    EXPECT_EQ(r.owner, "free");
    EXPECT_EQ(r.walls, 0);
    EXPECT_EQ(r.hap, 50.0);
    // The number 1 is not taken as a boolean; the default false stays.
    EXPECT_FALSE(r.flag);
    // A position needs both coordinates: the one-element array changes neither of them.
    EXPECT_EQ(r.pos, (Point{1.5, -2.0}));
    EXPECT_TRUE(r.q.empty());
    // "p1" holds text instead of an object and is left out of the map, rather than added as a
    // default Inner.
    ASSERT_EQ(r.plots.size(), 1u);
    EXPECT_EQ(r.plots.at("p2").lv, 3); // whole numbers round halves away from zero
    EXPECT_FALSE(r.found_t.has_value());
    EXPECT_FALSE(to_var(r).contains("found_t"));
}

TEST(Fields, NormalizeClampsAfterLoad) {
    EXPECT_EQ(from_var<Rec>(Var{{"walls", 99}}).walls, 5);
    EXPECT_EQ(from_var<Rec>(Var{{"walls", -4}}).walls, 0);
    // 1e300 is far outside the range of int, so the conversion has to limit it before normalize()
    // can bring it to 5.
    EXPECT_EQ(from_var<Rec>(Var{{"walls", 1e300}}).walls, 5);
    // NaN counts as no value, which leaves the default.
    EXPECT_EQ(from_var<Rec>(Var{{"hap", std::nan("")}}).hap, 50.0);
}

TEST(Units, LoadRoundsAndDropsNonPositive) {
    Units u;
    // Amounts are rounded first and then filtered: 2.5 becomes 3 and 0.5 becomes 1, while 0.49
    // becomes 0 and is dropped along with the negatives. Text and booleans are skipped without
    // failing the load, so two entries remain.
    ASSERT_TRUE(load_value(u, Var{{"spearman", 2.5},
                                  {"archer", -0.5},
                                  {"knight", 0.49},
                                  {"pike", 0.5},
                                  {"bad", "x"},
                                  {"flag", true},
                                  {"big", -3}}));
    EXPECT_EQ(u.get("spearman"), 3);
    EXPECT_EQ(u.get("pike"), 1);
    EXPECT_EQ(u.size(), 2u);
    // 3 - 3 = 0, and an entry that reaches zero is removed, leaving the single pike in the total.
    u.add("spearman", -3);
    EXPECT_FALSE(u.has("spearman"));
    EXPECT_EQ(u.total(), 1);
}

TEST(Goods, ArithmeticAndValidity) {
    Goods a;
    a.set("gold", 10);
    a.set("iron", 2.5);
    // Gold is 20 - 10 = 10 and iron 5 - 2.5 = 2.5; these values are exact in binary, so plain
    // equality holds.
    Goods b = a * 2.0 - a;
    EXPECT_EQ(b, a);
    EXPECT_TRUE(a.valid_amount());
    a.set("food", -1);
    EXPECT_FALSE(a.valid_amount());
    a.set("food", std::numeric_limits<double>::infinity());
    EXPECT_FALSE(a.valid_amount());
    // An unknown good has index -1 and reads as zero instead of failing.
    EXPECT_EQ(Goods::index_of("salt"), -1);
    EXPECT_EQ(a.get("salt"), 0.0);
}
