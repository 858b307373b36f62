#pragma once
// What the world needs of the online client node: every order is first offered to it as a deed.
// Offline and on the world server the node is absent and orders run at once.
#include <string_view>

#include "core/var.h"

namespace zz {

class OnlinePort {
public:
    virtual ~OnlinePort() = default;
    // False only when the deed was sent without waiting and must also run on the local world.
    virtual bool deed(std::string_view name, const Var& args) = 0;
    // The outcome of the last deed in the shape of def (a text, a yes/no, a dictionary, ...).
    virtual Var answer(const Var& def) = 0;
};

} // namespace zz
