// zizuze-server: the world server alone, built without the game's screens.
#include "app/server.h"

int main(int argc, char** argv) {
    return zz::run_server(argc, argv);
}
