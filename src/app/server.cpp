#include "app/server.h"

#include <cstdio>

#include <QCoreApplication>

#include "core/defs.h"

namespace zz {

int run_server(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("St Corvellan's Zizuze %s: the world server is not built yet.\n", Defs::VERSION.data());
    return 0;
}

} // namespace zz
