#pragma once
// The one table of orders: every deed by name with whether it is allowed online and whether it is
// local (also run at once on the client's copy), the kinds of its arguments and how to call it.
// `_sent` packs arguments from it; the online client and the server's gate read the same table.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/var.h"

namespace zz {

class Game;

// text: a string; number: a finite number; flag: true or false; value: any plain value (a dictionary
// of counts, a piece of a castle), checked by the order itself.
enum class ArgKind : std::uint8_t { text, number, flag, value };

struct OrderDef {
    std::string_view name;
    bool online = false; // allowed in an online world
    bool local = false;  // sent without waiting and run at once on the local copy as well
    // The kinds of the arguments and the call that runs the order on unpacked arguments (its return
    // value as a plain value; null for an order that returns nothing). Both empty for an order
    // with no call of its own.
    std::vector<ArgKind> args;
    Var (*run)(Game&, const Var& args) = nullptr;
};

// Every deed, in the table's order.
std::span<const OrderDef> order_table();
// A deed by its name or by the name of the function that offers it; nullptr when unknown.
const OrderDef* find_order(std::string_view name);

// The outcome of running an order from packed arguments.
struct OrderRun {
    bool ran = false;
    Var ret;         // what the order returned, when it ran
    std::string err; // why it did not run
};

// Checks the arguments against the table (count and kinds) and runs the order; an unknown order,
// one not built, or arguments of the wrong count or kind are refused with "That cannot be done.".
OrderRun run_order(Game& g, std::string_view name, const Var& args);

} // namespace zz
