// zizuze-server: the world server alone, built without the game's screens; with --bots=N it runs
// scripted players against a server instead.
#include "app/bots.h"
#include "app/server.h"
#include "app/user_args.h"

int main(int argc, char** argv) {
    if (zz::UserArgs::from_main(argc, argv).has("bots")) return zz::run_bots(argc, argv);
    return zz::run_server(argc, argv);
}
