// The table of orders: both ends read the same flags, arguments are packed by their kinds, and an
// order run from packed arguments refuses a wrong count or kind before it acts.
#include <gtest/gtest.h>

#include "core/online_port.h"
#include "core/orders.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

// Stands in for the net: each order's name and packed arguments are copied into sent in call
// order, so a test can look at them after the calls return.
struct Recorder : OnlinePort {
    std::vector<std::pair<std::string, Var>> sent;
    bool deed(std::string_view name, const Var& args) override {
        sent.emplace_back(std::string(name), args);
        return true;
    }
    Var answer(const Var& def) override { return def; }
};

} // namespace

TEST(OrderTable, TableFlagsAndAliases) {
    int online = 0, local = 0;
    // The flags add up as 0 or 1 and may overlap: since a local order must also be online, 71
    // online with 33 local means 38 online only, and 13 of the 84 neither.
    for (const auto& o : order_table()) {
        online += o.online;
        local += o.local;
        EXPECT_TRUE(o.online || !o.local) << o.name;
    }
    EXPECT_EQ(order_table().size(), 84u);
    EXPECT_EQ(online, 71);
    EXPECT_EQ(local, 33);
    ASSERT_NE(find_order("send_gather"), nullptr);
    EXPECT_EQ(find_order("send_gather")->name, "gather");
    EXPECT_EQ(find_order("no_such_order"), nullptr);
    const OrderDef* train = find_order("train");
    ASSERT_NE(train, nullptr);
    EXPECT_EQ(train->args, (std::vector<ArgKind>{ArgKind::text, ArgKind::text, ArgKind::number}));
}

TEST(OrderTable, SentPacksWholeNumbersAsIntegers) {
    Game g = fixture::small_map_game();
    Recorder net;
    g.net = &net;
    g.train("cornwall", "spearman", 12.0);
    g.sell_goods("cornwall", "wood", 2.5);
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[0].first, "train");
    EXPECT_EQ(net.sent[0].second, Var::array({"cornwall", "spearman", 12}));
    // The caller passed the double 12.0, so the stored type is checked as well as the value; 2.5
    // has a fraction and stays a real.
    EXPECT_TRUE(net.sent[0].second[2].is_number_integer());
    EXPECT_EQ(net.sent[1].second, Var::array({"cornwall", "wood", 2.5}));
}

TEST(OrderTable, RunFromPackedArgumentsChecksCountAndKinds) {
    Game g = fixture::small_map_game();
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    // Counted before any order runs, to show later that training fills the queue and adds nobody
    // to the garrison at once.
    const int men = g.S.at("cornwall").gar.total();
    struct Case {
        const char* name;
        Var args;
    };
    // In turn: too few arguments, a number for a text, a text for a number, too many, an object
    // instead of an array, a short list for another order, and an unknown name.
    for (const Case& c :
         {Case{"train", Var::array({"cornwall", "spearman"})}, Case{"train", Var::array({"cornwall", 5, 3})},
          Case{"train", Var::array({"cornwall", "spearman", "3"})},
          Case{"train", Var::array({"cornwall", "spearman", 3, 4})}, Case{"train", Var::object()},
          Case{"send_army", Var::array({"cornwall"})}, Case{"no_such_order", Var::array()}}) {
        const OrderRun r = run_order(g, c.name, c.args);
        EXPECT_FALSE(r.ran) << c.name << " " << c.args.dump();
        EXPECT_EQ(r.err, "That cannot be done.");
    }
    // The five refused train orders must leave nothing queued, or the size of 1 expected below
    // would not hold.
    EXPECT_TRUE(g.S.at("cornwall").tq.empty());
    const OrderRun ok = run_order(g, "train", Var::array({"cornwall", "spearman", 2}));
    EXPECT_TRUE(ok.ran);
    EXPECT_EQ(ok.ret, "");
    EXPECT_EQ(g.S.at("cornwall").tq.size(), 1u);
    EXPECT_EQ(g.S.at("cornwall").gar.total(), men);
    EXPECT_TRUE(run_order(g, "set_tax", Var::array({2})).ran);
    // ret carries the order's own result: an empty text from train, null from set_tax, so ran is
    // what tells that an order was carried out.
    EXPECT_TRUE(run_order(g, "set_tax", Var::array({2})).ret.is_null());
}
