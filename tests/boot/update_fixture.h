#pragma once
// Update packs, keys and signed sheets for the tests, made by the game's own signing tool.
#include "zz_paths.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace zz::test {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spit(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline bool tool(const std::string& args) {
    const std::string cmd = std::string("/usr/bin/python3 ") + ZZ_SOURCE_DIR +
                            "/tools/update_pack/make_update.py " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline std::string q(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A scratch folder holding keys, a packaged data folder that trusts `keys/update_key.txt`, and the
// updates folder.
struct UpdateBench {
    fs::path root, keys, packaged, dir;

    explicit UpdateBench(const std::string& name, int rsa_bits = 0) {
        root = fs::temp_directory_path() / ("zz_upd_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        keys = root / "keys";
        packaged = root / "packaged";
        dir = root / "user" / "updates";
        fs::create_directories(dir);
        EXPECT_TRUE(tool("keygen " + q(keys) + (rsa_bits ? " --rsa " + std::to_string(rsa_bits) : "")));
        spit(packaged / "data" / "update_key.txt", slurp(keys / "update_key.txt"));
        spit(packaged / "data" / "hello.txt", "packaged");
    }
    ~UpdateBench() { fs::remove_all(root); }
    std::string key() const { return slurp(keys / "update_key.txt"); }

    // A pack of a data folder whose hello.txt says `hello`, at `out`.
    fs::path pack(const std::string& name, const std::string& hello) const {
        const fs::path src = root / ("src_" + name);
        spit(src / "data" / "hello.txt", hello);
        const fs::path out = root / "made" / name;
        fs::create_directories(out.parent_path());
        EXPECT_TRUE(tool("pack " + q(src) + " " + q(out)));
        return out;
    }
    // The sheet for a pack, as text.
    std::string sheet(const fs::path& pack, const std::string& version, const std::string& engine,
                      const std::string& extra = "", const fs::path& key_pem = {}) const {
        const fs::path out = root / "made" / (version + ".json");
        fs::create_directories(out.parent_path());
        const fs::path k = key_pem.empty() ? keys / "update_key.pem" : key_pem;
        EXPECT_TRUE(tool("sheet " + q(k) + " " + q(pack) + " " + version + " " + engine + " " + q(out) + " " +
                         extra));
        return slurp(out);
    }
    // Puts a sheet and its pack into the updates folder under the given name.
    void keep(const std::string& as, const std::string& sheet_text, const fs::path& pack) const {
        spit(dir / as, sheet_text);
        fs::copy_file(pack, dir / pack.filename(), fs::copy_options::overwrite_existing);
    }
};

} // namespace zz::test
