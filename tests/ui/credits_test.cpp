/*
 * Checks the credits text from both ends: how a list of entries is cut into pages, and how that
 * list is built from fixed wording plus licence files read under a given root. The paging tests
 * feed made-up numbered lines, so each expected page length can be worked out by hand. The text
 * tests build their own small folder tree and then read the result back by searching for headings.
 * The last test reads the real source tree instead, so it fails when a listed licence file is
 * absent or blank there.
 */
#include "ui/credits.h"
#include "zz_paths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

using zz::Credits;

namespace {

// A document of n lines "L1" ... "Ln", with the lines of the given numbers (1-based) blank.
std::vector<std::string> doc(int n, std::initializer_list<int> blanks = {}) {
    std::vector<std::string> d;
    // A blank entry is three spaces, not an empty string, so the page cut has to treat whitespace
    // alone as blank.
    for (int i = 1; i <= n; ++i)
        d.push_back(std::find(blanks.begin(), blanks.end(), i) != blanks.end() ? "   "
                                                                               : "L" + std::to_string(i));
    return d;
}

// Counts separators plus one, so a page must not end in a newline of its own. An empty page would
// still count as one line.
int count_lines(const std::string& page) {
    return int(std::count(page.begin(), page.end(), '\n')) + 1;
}

// The process id in the name keeps test processes running side by side apart. Two of these alive
// in one process would share the folder, and the first to go would delete it for both.
struct TempRoot {
    std::filesystem::path dir;
    TempRoot() {
        dir = std::filesystem::temp_directory_path() / ("zz_credits_" + std::to_string(::getpid()));
        // A crashed run with the same process id may have left files here, which would spoil the
        // checks for missing texts.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "fonts");
        std::filesystem::create_directories(dir / "audio");
    }
    ~TempRoot() { std::filesystem::remove_all(dir); }
    void write(const std::string& rel, const std::string& text) const {
        // Binary mode keeps the \r\n endings exactly as given. The temporary stream closes at the
        // end of the statement, so the text can be read back at once.
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
};

} // namespace

TEST(Credits, PageRunsOnToTheFirstBlankLineAtMostFourteenFurther) {
    struct Case {
        int lines;
        std::initializer_list<int> blanks;
        int first_page;
    };
    for (const Case& c : std::initializer_list<Case>{
             {200, {}, 62},       // no blank among lines 48 to 61
             {200, {48}, 48},     // the 48th is blank
             {200, {50, 55}, 50}, // the first blank one ends the page
             {200, {62}, 62},     // the 62nd blank is beyond the reach: the cap ends it there anyway
             {200, {47}, 62},     // a blank before the 48th does not count
             {30, {}, 30},        // a short document is one page
         }) {
        // With 48 lines asked for, the cap is 48 + 14 = 62. Only the first page is measured here.
        const auto pages = Credits::paginate(doc(c.lines, c.blanks), 48);
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(count_lines(pages[0]), c.first_page) << c.lines << " lines";
    }
    EXPECT_EQ(Credits::paginate(doc(30), 48).size(), 1u);
}

TEST(Credits, PagesKeepEveryLineOnceAndSplitEntriesOfSeveralLines) {
    std::vector<std::string> d = doc(100, {20, 70});
    d.insert(d.begin() + 10, "a\nb\nc"); // one entry holding three lines counts as three
    const auto pages = Credits::paginate(d, 20);
    // Joining the pages with one newline restores the whole text only if the cut drops nothing but
    // the newline between two entries; the blank line that ends a page stays on it.
    std::string joined;
    for (const auto& p : pages)
        joined += (joined.empty() ? "" : "\n") + p;
    std::string expect;
    for (const auto& l : d)
        expect += (expect.empty() ? "" : "\n") + l;
    EXPECT_EQ(joined, expect);
    // Ten single lines, three from the inserted entry and ten more up to the blank make 10 + 3 +
    // 10 = 23.
    EXPECT_EQ(count_lines(pages[0]), 23); // the entry of three lines pushes the blank 20th entry to line 23
    for (const auto& p : pages)
        EXPECT_LE(count_lines(p), 34);
}

TEST(Credits, HeadingsAreUnderlinedToTheirLength) {
    TempRoot root;
    const auto lines = Credits::lines("1.9.2", false, root.dir);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ST CORVELLAN'S ZIZUZE - CREDITS AND LICENCES");
    EXPECT_EQ(lines[1], std::string(lines[0].size(), '='));
    int headings = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const auto& u = lines[i + 1];
        // The empty check is needed because find_first_not_of also returns npos for an empty
        // string. The title's '=' rule does not match, so it is not counted.
        if (!u.empty() && u.find_first_not_of('-') == std::string::npos) {
            EXPECT_EQ(u.size(), lines[i].size()) << lines[i];
            ++headings;
        }
    }
    EXPECT_GE(headings, 7);
    const auto has = [&](const std::string& s) {
        return std::find(lines.begin(), lines.end(), s) != lines.end();
    };
    EXPECT_TRUE(has("This game uses " + Credits::engine_name() + ", available under the following license:"));
    EXPECT_EQ(Credits::engine_name().rfind("Qt 6.", 0), 0u);
}

TEST(Credits, PackagedTextsAreReadCleanAndMissingOnesLeftOutWithTheirHeading) {
    TempRoot root;
    root.write("fonts/OFL-Cinzel.txt", "\r\n\r\n  Cinzel licence\r\nsecond line  \r\n\r\n");
    root.write("fonts/OFL-EBGaramond.txt", "   \n\n");
    const auto lines = Credits::lines("1.9.2", false, root.dir);
    const auto at = std::find(lines.begin(), lines.end(), "THE FONT CINZEL");
    ASSERT_NE(at, lines.end());
    // "THE FONT CINZEL" has 15 characters.
    EXPECT_EQ(*(at + 1), std::string(15, '-'));
    EXPECT_EQ(*(at + 3), "Cinzel licence\nsecond line");
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "THE FONT EB GARAMOND"), lines.end()); // empty
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "THE SOUNDS AND MUSIC"), lines.end()); // missing

    root.write("fonts/OFL-EBGaramond.txt", "Garamond\r\nline\r\n");
    root.write("audio/CREDITS.txt", "Garamond\nline\n");
    EXPECT_EQ(Credits::read_text(root.dir / "fonts/OFL-EBGaramond.txt"),
              Credits::read_text(root.dir / "audio/CREDITS.txt"));

    // The file-beside form points to the Licences folder and appends nothing.
    const auto beside = Credits::lines("1.9.2", true, root.dir);
    EXPECT_EQ(std::find(beside.begin(), beside.end(), "THE FONT CINZEL"), beside.end());
    bool points = false;
    for (const auto& l : beside)
        points = points || l.find("\"Licences\" folder") != std::string::npos;
    EXPECT_TRUE(points);
}

TEST(Credits, EveryLicenceNamedHasItsShippedText) {
    const std::filesystem::path root = ZZ_SOURCE_DIR;
    std::set<std::string> texts;
    for (const auto& l : Credits::licences()) {
        texts.insert(std::string(l.name));
        // Joining an empty name to the root would give the folder itself, so a licence without a
        // file is only recorded as known.
        if (!l.file.empty()) {
            EXPECT_FALSE(Credits::read_text(root / l.file).empty()) << l.file;
        }
    }
    for (const auto& c : Credits::components()) {
        for (const auto& p : c.parts) {
            std::string lic(p.licence);
            if (lic == "Public domain") continue;
            if (lic.rfind("Apache-2.0 or", 0) == 0) lic = "Apache-2.0"; // a choice: the first one named
            EXPECT_TRUE(texts.count(lic)) << c.name << ": " << p.licence;
        }
    }
    // Building the credits leaves out a missing text without an error, so its absence has to be
    // caught here.
    for (const auto& t : Credits::packaged()) {
        EXPECT_FALSE(Credits::read_text(root / t.file).empty()) << t.file;
    }
}
