// The start-up loader over every case it settles, the sheet's signature and the pack's paths.
#include <functional>

#include <openssl/evp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "boot/boot.h"
#include "boot/update_fixture.h"
#include "net/update_sheet.h"

namespace zz {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Sheets made with this value pass the engine check, so a case that should fail there names
// another engine, as "engine" does with 9.9.9.
const std::string ENG = update::engine_version();

// A tar holding one member of the given kind ("file", "link", "dir") under the given name.
fs::path bad_tar(const fs::path& out, const std::string& member, const std::string& kind) {
    // The archive begins with a harmless data/hello.txt, so a refusal must come from the second
    // member. Both arguments are pasted into single-quoted Python strings, so they must hold no
    // quotes or backslashes.
    const std::string py =
        "import tarfile,io\n"
        "t=tarfile.open('" +
        out.string() +
        "','w',format=tarfile.USTAR_FORMAT)\n"
        "i=tarfile.TarInfo('data/hello.txt');b=b'fine';i.size=len(b);t.addfile(i,io.BytesIO(b))\n"
        "i=tarfile.TarInfo('" +
        member +
        "')\n"
        "if '" +
        kind +
        "'=='link': i.type=tarfile.SYMTYPE; i.linkname='/etc'\n"
        "b=b'evil'\n"
        "if '" +
        kind +
        "'=='file': i.size=len(b)\n"
        "t.addfile(i,io.BytesIO(b) if '" +
        kind + "'=='file' else None)\nt.close()\n";
    // This goes before the script runs because spit also creates the folder, which tarfile.open
    // needs to find in place.
    spit(out.parent_path() / "mk.py", py);
    // EXPECT and not ASSERT, as the fatal form returns without a value and does not compile in a
    // function that returns a path.
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + (out.parent_path() / "mk.py").string() + "'").c_str()), 0);
    return out;
}

// One row of the table: set_up fills a fresh bench, then note, was and mounted are compared with
// the record of the start. An empty mounted means that the game runs from the packaged folder.
struct Case {
    std::string name;
    std::function<void(UpdateBench&)> set_up;
    std::string note, was, mounted;
    bool skip = false;
    bool latest_left = false; // "latest.json" still there afterwards
};

TEST(Boot, SettlesEveryCase) {
    // The version goes into the pack's file name, so a latest and a previous pack can lie side by
    // side, and into hello.txt, so the loop below can tell which pack the data came from.
    const auto good = [](UpdateBench& b, const std::string& v, const std::string& as) {
        const auto p = b.pack("p" + v + ".pck", "from " + v);
        b.keep(as, b.sheet(p, v, ENG), p);
    };
    // The trailing flags are skip and latest_left, in that order; a row that leaves them out
    // expects latest.json to be gone after the start.
    const std::vector<Case> cases = {
        {"nothing kept", [](UpdateBench&) {}, "", "", ""},
        {"good", [&](UpdateBench& b) { good(b, "1.9.3", "latest.json"); }, "", "1.9.3", "1.9.3", false, true},
        {"only previous", [&](UpdateBench& b) { good(b, "1.9.3", "previous.json"); }, "", "1.9.3", "1.9.3",
         false, true},
        {"broken", [](UpdateBench& b) { spit(b.dir / "latest.json", "{\"format\":1,"); }, "broken", "", ""},
        {"badsig",
         [](UpdateBench& b) {
             // The sheet is well formed but signed with a second key pair, while the packaged
             // folder holds the bench's own key. No version is expected in was, since nothing in
             // such a sheet is believed. A failed ASSERT leaves just this lambda, not the test.
             const auto p = b.pack("a.pck", "x");
             ASSERT_TRUE(tool("keygen " + q(b.root / "other")));
             b.keep("latest.json", b.sheet(p, "1.9.3", ENG, "", b.root / "other" / "update_key.pem"), p);
         },
         "badsig", "", ""},
        {"stale",
         [&](UpdateBench& b) {
             // An update has to be above the installed 1.9.2, so the same version is as stale as
             // the older 1.9.1. The note and version told are those of latest.json.
             good(b, "1.9.2", "latest.json");
             good(b, "1.9.1", "previous.json");
         },
         "stale", "1.9.2", ""},
        {"engine",
         [](UpdateBench& b) {
             const auto p = b.pack("a.pck", "x");
             b.keep("latest.json", b.sheet(p, "1.9.3", "9.9.9"), p);
         },
         "engine", "1.9.3", ""},
        {"needs_full",
         [](UpdateBench& b) {
             const auto p = b.pack("a.pck", "x");
             // The sheet asks for at least 1.9.5 to be installed, and the bench has 1.9.2.
             b.keep("latest.json", b.sheet(p, "1.9.3", ENG, "--min-installed 1.9.5"), p);
         },
         "needs_full", "1.9.3", ""},
        {"failed, falls back to the previous pack",
         [&](UpdateBench& b) {
             good(b, "1.9.4", "latest.json");
             good(b, "1.9.3", "previous.json");
             // 10904 is the code of 1.9.4, and its three tries are used up. The start gives that
             // pack up and goes on to 1.9.3, yet the note still tells of the failure.
             spit(b.dir / "state.json", R"({"v":1,"code":10904,"tries":3})");
         },
         "failed", "1.9.4", "1.9.3", false, true},
        {"again",
         [&](UpdateBench& b) {
             good(b, "1.9.3", "latest.json");
             // The version stands in the bad list already, so it is turned down with no tries
             // counted against it.
             spit(b.dir / "state.json", R"({"v":1,"code":0,"tries":0,"bad":[10903]})");
         },
         "again", "1.9.3", ""},
        {"missing",
         [&](UpdateBench& b) {
             good(b, "1.9.3", "latest.json");
             fs::remove(b.dir / "p1.9.3.pck");
         },
         "missing", "1.9.3", ""},
        {"damaged",
         [&](UpdateBench& b) {
             good(b, "1.9.3", "latest.json");
             // Opened for reading and writing, because writing alone would empty the file. One
             // byte changes and the length stays the same, so a comparison of sizes would not
             // notice it.
             std::fstream f(b.dir / "p1.9.3.pck", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(600);
             f.put('!');
         },
         "damaged", "1.9.3", ""},
        {"both sheets unusable",
         [&](UpdateBench& b) {
             // This is valid JSON but not an object. The previous sheet fails too, for want of its
             // pack, and the note expected is still the one for latest.json.
             spit(b.dir / "latest.json", "[]");
             good(b, "1.9.3", "previous.json");
             fs::remove(b.dir / "p1.9.3.pck");
         },
         "broken", "", ""},
        {"skipped", [&](UpdateBench& b) { good(b, "1.9.3", "latest.json"); }, "skipped", "1.9.3", "", true,
         true},
        {"uncounted",
         [&](UpdateBench& b) {
             good(b, "1.9.3", "latest.json");
             // A folder with something in it stands where the state file belongs, so the try
             // cannot be written down. The pack is then not mounted, as the limit of three tries
             // could not be kept, but its sheet stays for a later start.
             fs::create_directories(b.dir / "state.json" / "in-the-way");
         },
         "uncounted", "1.9.3", "", false, true},
        {"unreadable: a path leaving the pack's folder",
         [](UpdateBench& b) {
             // The sheet is signed for this very archive, so signature and digest hold and the
             // refusal comes from unpacking.
             const auto p = bad_tar(b.root / "made" / "esc.pck", "../../escaped.txt", "file");
             b.keep("latest.json", b.sheet(p, "1.9.3", ENG), p);
         },
         "unreadable", "1.9.3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bench wipes its folder when made and when destroyed, so the cases can share one name
        // without seeing each other's files.
        UpdateBench b("boot");
        c.set_up(b);
        const BootRecord& r = Boot::start(b.packaged, b.dir, c.skip);
        EXPECT_EQ(r.installed, "1.9.2");
        EXPECT_EQ(r.note, c.note);
        EXPECT_EQ(r.was, c.was);
        EXPECT_EQ(r.mounted, c.mounted);
        // In "only previous" there was no latest.json before the start, so finding one shows that
        // the previous sheet has taken its place.
        EXPECT_EQ(fs::exists(b.dir / "latest.json"), c.latest_left);
        if (c.mounted.empty()) {
            EXPECT_EQ(r.root, b.packaged);
        } else {
            // The game's data now comes from the pack.
            EXPECT_EQ(slurp(r.root / "data" / "hello.txt"), "from " + c.mounted);
            // The try is counted during the start itself, before the game has shown that it runs.
            // After "failed" the count is 1 and not 4, because it now belongs to 1.9.3.
            EXPECT_EQ(update::num(update::read_state(b.dir)["tries"]), 1);
        }
        // From an unpacked folder inside user/updates, "../../" leads to user; the bench's root is
        // looked at as well.
        EXPECT_FALSE(fs::exists(b.root / "escaped.txt"));
        EXPECT_FALSE(fs::exists(b.root / "user" / "escaped.txt"));
        // A pack given up for either reason is remembered by its code: 10904 for "failed", 10903
        // for "unreadable".
        if (c.note == "failed" || c.note == "unreadable") {
            EXPECT_TRUE(update::in_bad(update::read_state(b.dir), 10904) ||
                        update::in_bad(update::read_state(b.dir), 10903));
        }
        if (c.note == "skipped") {
            EXPECT_FALSE(fs::exists(b.dir / "state.json"));
        }
    }
}

TEST(Boot, WithoutAKeyTheFolderIsNotTouched) {
    UpdateBench b("nokey");
    spit(b.dir / "latest.json", "junk");
    // The constructor wrote this key. Without it no sheet can be checked, so even junk that would
    // otherwise be cleared away as broken is left lying.
    fs::remove(b.packaged / "data" / "update_key.txt");
    const BootRecord& r = Boot::start(b.packaged, b.dir, false);
    EXPECT_EQ(r.note, "");
    EXPECT_EQ(r.key, "");
    EXPECT_TRUE(fs::exists(b.dir / "latest.json"));
}

TEST(Boot, APackThatNeverStartsIsTriedThreeTimesThenPutAside) {
    UpdateBench b("tries");
    const auto p = b.pack("a.pck", "new");
    b.keep("latest.json", b.sheet(p, "1.9.3", ENG), p);
    // Nothing reports a good start between the rounds, so the count climbs 1, 2, 3 and the pack is
    // still mounted each time. The fourth start finds 3 and gives up.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Boot::start(b.packaged, b.dir, false).mounted, "1.9.3");
        EXPECT_EQ(update::num(update::read_state(b.dir)["tries"]), i);
    }
    const BootRecord& r = Boot::start(b.packaged, b.dir, false);
    EXPECT_EQ(r.note, "failed");
    EXPECT_EQ(r.mounted, "");
    EXPECT_FALSE(fs::exists(b.dir / "a.pck"));
    // The unpacked copy lies beside the pack under the same name with ".d" added, and has to go
    // with it.
    EXPECT_FALSE(fs::exists(b.dir / "a.pck.d"));
    EXPECT_EQ(update::read_state(b.dir)["bad"], Var::array({10903}));
}

TEST(Boot, TheBadListKeepsTwentyOldEntriesAndTheNewOne) {
    UpdateBench b("badlist");
    Var bad = Var::array({-4, "x"});
    // With the two entries that are no version codes, the list now holds 25: -4, "x" and 10001 to
    // 10023.
    for (int i = 1; i <= 23; ++i)
        bad.push_back(10000 + i);
    update::write_state(b.dir, Var{{"v", 1}, {"code", 10903}, {"tries", 3}, {"bad", bad}});
    BootDecision d;
    d.bad = true;
    d.code = 10005;
    Boot::put_aside(b.dir, d);
    const Var st = update::read_state(b.dir);
    // The junk goes, and 10005 is taken out of its old place. Of the 22 left the first twenty
    // stay, 10001 to 10004 and 10006 to 10021, and 10005 is added at the end, which makes 21.
    ASSERT_EQ(st["bad"].size(), 21u);
    EXPECT_EQ(st["bad"][0], 10001);
    EXPECT_EQ(st["bad"][19], 10021);
    EXPECT_EQ(st["bad"][20], 10005);
    EXPECT_EQ(st["code"], 0);
}

TEST(UpdateSheet, Signatures) {
    UpdateBench ed("sig_ed");
    const auto p = ed.pack("a.pck", "x");
    const std::string text = ed.sheet(p, "1.9.3", ENG);
    EXPECT_TRUE(update::read_sheet_text(text, ed.key()).ok);
    // Another key, an empty key, and one changed byte of the manifest.
    UpdateBench other("sig_other");
    EXPECT_EQ(update::read_sheet_text(text, other.key()).note, "badsig");
    EXPECT_EQ(update::read_sheet_text(text, "").note, "badsig");
    Var v = update::parse(text);
    std::string m = update::b64_decode(v["manifest"].get<std::string>());
    // The version becomes 2.9.3 at the same length, so the manifest still reads well and the
    // signature alone gives the change away.
    m[m.find("1.9.3")] = '2';
    v["manifest"] = [&] {
        // EVP_EncodeBlock writes four characters for each three bytes begun, plus a closing zero
        // byte: 10 bytes need 16 + 1. It returns the length without the zero, which the resize
        // cuts off.
        std::string out(4 * ((m.size() + 2) / 3) + 1, '\0');
        out.resize(
            std::size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(m.data()), int(m.size()))));
        return out;
    }();
    EXPECT_EQ(update::read_sheet_text(v.dump(), ed.key()).note, "badsig");

    UpdateBench rsa("sig_rsa", 2048);
    EXPECT_TRUE(update::read_sheet_text(rsa.sheet(p, "1.9.3", ENG), rsa.key()).ok);
    // A key too short to trust is refused even with a true signature.
    UpdateBench shortkey("sig_short", 1024);
    EXPECT_EQ(update::read_sheet_text(shortkey.sheet(p, "1.9.3", ENG), shortkey.key()).note, "badsig");
}

TEST(UpdateSheet, ReadingRules) {
    // The code is major * 10000 + minor * 100 + patch, so 1.9.2 gives 10000 + 900 + 2.
    EXPECT_EQ(update::code_of("1.9.2"), 10902);
    EXPECT_EQ(update::code_of("1.09.2"), 10902);
    // Zero stands for no version. A part of 100 would run into the next one: 1.100.0 would come to
    // 20000, the same as 2.0.0.
    for (const char* v : {"1.100.0", "1.9", "1.9.x", "", "1..2", "1.9.2.1", "-1.9.2"})
        EXPECT_EQ(update::code_of(v), 0) << v;
    for (const char* n : {"x.pck", "game-1.9.3_win.pck"})
        EXPECT_TRUE(update::good_name(n)) << n;
    for (const char* n : {".a.pck", "a b.pck", "dir/a.pck", "a.zip", "..pck", "a\\b.pck"})
        EXPECT_FALSE(update::good_name(n)) << n;
    // Fractions are cut off, not rounded. Text gives 0, and so does 1e19, which is beyond a signed
    // 64-bit integer.
    EXPECT_EQ(update::num(Var(10902.9)), 10902);
    EXPECT_EQ(update::num(Var("3")), 0);
    EXPECT_EQ(update::num(Var(1e19)), 0);
    // A wrapped base64 text is no sheet at all, signed or not.
    EXPECT_EQ(update::read_sheet_text(R"({"format":1,"manifest":"QUJD\nREVG","sig":"QUJD"})", "k").note,
              "broken");
    EXPECT_EQ(update::read_sheet_text(std::string(65537, ' '), "k").note, "broken");
    // Nesting deep enough to hurt a recursive reader is refused, not followed.
    EXPECT_EQ(update::read_sheet_text(std::string(60000, '[') + std::string(60000, ']'), "k").note, "broken");
}

TEST(UpdateSheet, PackPathsStayInsideTheirFolder) {
    UpdateBench b("paths");
    for (const auto& [member, kind] :
         std::vector<std::pair<std::string, std::string>>{{"../escaped.txt", "file"},
                                                          {"data/../../escaped.txt", "file"},
                                                          {"/tmp/zz_escaped_abs.txt", "file"},
                                                          {"data/link", "link"}}) {
        SCOPED_TRACE(member);
        const auto p = bad_tar(b.root / "t.pck", member, kind);
        std::string why;
        EXPECT_FALSE(update::unpack(p, b.dir / "out", &why));
        EXPECT_FALSE(why.empty());
        // The harmless first member must be gone too: a refused pack leaves no half-filled folder
        // behind.
        EXPECT_FALSE(fs::exists(b.dir / "out"));
        EXPECT_FALSE(fs::exists(b.dir / "escaped.txt"));
        EXPECT_FALSE(fs::exists("/tmp/zz_escaped_abs.txt"));
    }
    const auto good = b.pack("g.pck", "fine");
    EXPECT_TRUE(update::unpack(good, b.dir / "out"));
    EXPECT_EQ(slurp(b.dir / "out" / "data" / "hello.txt"), "fine");
}

} // namespace
} // namespace zz
