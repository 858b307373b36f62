/*
 * Sorts command-line arguments into a map from key to value, which later lookups read.
 */
#include "app/user_args.h"

namespace zz {

UserArgs::UserArgs(const std::vector<std::string>& argv) {
    for (const auto& a : argv) {
        const std::string body = a.compare(0, 2, "--") == 0 ? a.substr(2) : a;
        // A bare "--" leaves nothing to store, and "=x" below has no key, so both are skipped.
        if (body.empty()) continue;
        const auto eq = body.find('=');
        if (eq == 0) continue;
        if (eq == std::string::npos)
            kv_[body] = "1";
        else
            kv_[body.substr(0, eq)] = body.substr(eq + 1);
    }
}

UserArgs UserArgs::from_main(int argc, char** argv) {
    std::vector<std::string> v;
    // argv[0] is the program itself.
    for (int i = 1; i < argc; ++i)
        v.emplace_back(argv[i]);
    return UserArgs(v);
}

std::string UserArgs::get(const std::string& key, const std::string& def) const {
    auto it = kv_.find(key);
    return it == kv_.end() ? def : it->second;
}

} // namespace zz
