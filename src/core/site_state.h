#pragma once
// The changing state of one resource site.
#include <string>

#include "core/fields.h"
#include "core/goods.h"
#include "core/units.h"

namespace zz {

struct SiteState {
    std::string owner;
    int workers = 0;
    Units gar;
    Goods store;
    int level = 1;

    static const Fields<SiteState>& fields();
};

} // namespace zz
