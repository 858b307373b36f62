#include "app/server.h"

#include <cstdio>

#include <QCoreApplication>

#include "core/defs.h"

namespace zz {

int run_server(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "St Corvellan's Zizuze %s: the world server is not built yet.\n",
                 Defs::VERSION.data());
    // No world is served: a script or a service manager must not take this for a clean run.
    return 1;
}

} // namespace zz
