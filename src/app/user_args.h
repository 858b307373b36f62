#pragma once
// The user arguments: each "--key=value", a key alone counting as "1". The two leading hyphens
// are optional. The value is everything after the first "=", so an address holding "=" survives
// whole. A later argument with the same key replaces an earlier one.
#include <map>
#include <string>
#include <vector>

namespace zz {

class UserArgs {
public:
    UserArgs() = default;
    explicit UserArgs(const std::vector<std::string>& argv);
    static UserArgs from_main(int argc, char** argv);

    bool has(const std::string& key) const { return kv_.count(key) != 0; }
    std::string get(const std::string& key, const std::string& def = "") const;
    const std::map<std::string, std::string>& all() const { return kv_; }

private:
    std::map<std::string, std::string> kv_;
};

} // namespace zz
