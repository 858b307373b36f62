#pragma once
// The packaged fonts and the theme, as the game shows them, for the span of one screenshot test.
#include "zz_paths.h"
#include <string>

#include <QApplication>

#include "media/res.h"
#include "ui/kit.h"

namespace zz::testing {

struct PackagedLook {
    std::string old = Res::root();
    PackagedLook() {
        Res::set_root(ZZ_SOURCE_DIR);
        K::reset_caches();
        K::apply_theme();
    }
    ~PackagedLook() {
        qApp->setStyleSheet({});
        Res::set_root(old);
        K::reset_caches();
    }
};

} // namespace zz::testing
