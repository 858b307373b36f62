#pragma once
// The dedicated world server's entry: runs on QCoreApplication and never opens a window nor loads
// a display plugin. Both `zizuze --server` and `zizuze-server` start here.
namespace zz {

int run_server(int argc, char** argv);

} // namespace zz
