// zizuze-accounts: the account service of a world, on the loopback beside the world server.
#include "net/account_service.h"

int main(int argc, char** argv) {
    return zz::run_account_service(argc, argv);
}
