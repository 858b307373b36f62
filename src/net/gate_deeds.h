#pragma once
// The gate's handlers, one per deed: each checks its arguments and calls the order. No Qt.
#include <string>
#include <string_view>

#include "core/var.h"

namespace zz {

class Gate;

using DeedHandler = Var (*)(Gate& gate, const std::string& h, const Var& a);

// The handler of a deed of the table, or nullptr when none is built.
DeedHandler deed_handler(std::string_view deed);

} // namespace zz
