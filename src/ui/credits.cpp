/*
 * Builds the credits and licences text from constant tables and from files under the packaged
 * data's root. lines() puts the document together section by section: wrap() breaks the running
 * prose, read_text() loads the licence bodies, and the tables supply the notices. The result is a
 * list of entries in which one entry may hold a whole licence with its newlines. pieces() takes
 * the in-game form of that list and hands it to paginate(), which flattens the entries to single
 * lines and cuts them into pages. No state is kept between calls, so the packaged files are read
 * afresh each time.
 */
#include "ui/credits.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QtGlobal>

#include "media/res.h"

namespace zz {

// lines() does not print this text or FONTS: its own sections on sounds and fonts are worded
// separately. A change in the facts has to be made in both places.
const std::string_view Credits::SOUNDS =
    "Every sound and all the music of the game were made for it by its developers: none is a "
    "recording, and no samples from anywhere else went into them. Each is synthesised from code by "
    "the game's own sound generator - strings, pipes, horns and bells built from their partials, drums "
    "from the modes of a skin, crowds, metal, wood and fire from shaped noise. We dedicate them to the "
    "public domain under CC0 1.0 Universal.";

const std::string_view Credits::FONTS =
    "The lettering is set in three fonts, each under the SIL Open Font License 1.1: Cinzel, copyright "
    "2020 The Cinzel Project Authors; Cinzel Decorative, copyright 2012 Natanael Gama, with Reserved "
    "Font Name 'Cinzel'; and EB Garamond, copyright 2017 The EB Garamond Project Authors. The font "
    "files are shipped unmodified.";

// Printed by lines() as one bulleted item per entry. This vector is filled during static
// initialisation, unlike the function-local lists below, so code running in another file's static
// initialiser could find it still empty.
const std::vector<std::string_view> Credits::PLACES{
    "GeoNames (www.geonames.org), the open gazetteer: the names and positions of the towns and "
    "villages. Contains place names and positions from GeoNames (www.geonames.org), licensed under "
    "CC BY 4.0; selected, renamed in places and moved.",
    "Natural Earth (naturalearthdata.com), the public-domain map data: the coasts and the counties "
    "and unitary areas from which the shires were drawn, by merging some and splitting others. Made "
    "with Natural Earth. Free vector and raster map data @ naturalearthdata.com.",
    "GSHHG, the Global Self-consistent, Hierarchical, High-resolution Geography Database (P. Wessel "
    "and W. H. F. Smith, J. Geophys. Res. 101, 8741-8743, 1996), under the LGPL-3.0: the shores of "
    "the great loughs, lochs and meres.",
    "The shires themselves, their seats, roads, harbours and the land around them were laid out by "
    "the game's own map tool from those two sources; the old borders are our reading of history, not "
    "a survey.",
};

// The views point at string literals and the list is built on the first call, so references to it
// stay valid until the program ends. A part's licence is plain text that nothing checks against
// licences(): a new licence name needs its own entry there, or the document names it without
// giving its text.
const std::vector<Credits::Component>& Credits::components() {
    static const std::vector<Component> list{
        {"Qt",
         {{"Qt Base (Core, Gui, Widgets, OpenGL, OpenGL Widgets, Network)",
           {"The Qt Company Ltd. and other contributors"},
           "LGPL-3.0"},
          {"Qt WebSockets", {"The Qt Company Ltd. and other contributors"}, "LGPL-3.0"},
          {"Qt Multimedia", {"The Qt Company Ltd. and other contributors"}, "LGPL-3.0"},
          {"Qt SVG", {"The Qt Company Ltd. and other contributors"}, "LGPL-3.0"}}},
        {"JSON for Modern C++ (nlohmann-json)",
         {{"", {"2013-2022 Niels Lohmann", "2009 Florian Loitsch", "2008-2009 Bjoern Hoehrmann"}, "MIT"}}},
        {"Zstandard (zstd)",
         {{"",
           {"Meta Platforms, Inc. and affiliates", "Yann Collet, Przemyslaw Skibinski, Martin Liska, SUSE"},
           "BSD-3-Clause"}}},
        {"OpenSSL",
         {{"",
           {"1995-2020 The OpenSSL Project Authors", "1995-1998 Eric A. Young, Tim J. Hudson"},
           "Apache-2.0"}}},
        {"RE2",
         {{"", {"2002-2020 Google Inc.", "2014 Samsung Electronics"}, "BSD-3-Clause"},
          {"utf.h and rune.cc", {"2002 Lucent Technologies"}, "The Lucent notice"}}},
        {"SQLite", {{"", {"D. Richard Hipp, who dedicated SQLite to the public domain"}, "Public domain"}}},
        {"libsodium",
         {{"", {"2013-2017 Frank Denis"}, "ISC"},
          {"scrypt and SHA-2 code",
           {"2005-2009 Colin Percival", "2012-2013 Alexander Peslyak"},
           "BSD-2-Clause"}}},
        {"Ogg (libogg)", {{"", {"1994-2020 the Xiph.Org Foundation"}, "BSD-3-Clause"}}},
        {"Vorbis (libvorbis, libvorbisfile)", {{"", {"2002-2020 Xiph.org Foundation"}, "BSD-3-Clause"}}},
        {"PCG random number generators (pcg-cpp)",
         {{"", {"2014 Melissa O'Neill"}, "Apache-2.0 or MIT, at your choice"}}},
        {"ordered-map (tsl)", {{"", {"2017 Thibaut Goetghebuer-Planchon"}, "MIT"}}},
    };
    return list;
}

const std::vector<Credits::LicenceText>& Credits::licences() {
    // GPL-3.0 is named by no component. It is here because the engine section of lines() says its
    // text is set out with the others, the LGPL-3.0 being built on it. An empty file name makes
    // lines() use the notice compiled in below.
    static const std::vector<LicenceText> list{
        {"Apache-2.0", "licences/Apache-2.0.txt"},
        {"BSD-2-Clause", "licences/BSD-2-Clause.txt"},
        {"BSD-3-Clause", "licences/BSD-3-Clause.txt"},
        {"GPL-3.0", "licences/GPL-3.0.txt"},
        {"ISC", "licences/ISC.txt"},
        {"LGPL-3.0", "licences/LGPL-3.0.txt"},
        {"MIT", "licences/MIT.txt"},
        {"The Lucent notice", ""},
    };
    return list;
}

// These are the texts that the sounds and fonts sections call "further down" in the in-game form.
// They are printed in this order, each name becoming an underlined heading.
const std::vector<Credits::LicenceText>& Credits::packaged() {
    static const std::vector<LicenceText> list{
        {"THE FONT CINZEL", "fonts/OFL-Cinzel.txt"},
        {"THE FONT CINZEL DECORATIVE", "fonts/OFL-CinzelDecorative.txt"},
        {"THE FONT EB GARAMOND", "fonts/OFL-EBGaramond.txt"},
        {"THE SOUNDS AND MUSIC", "audio/CREDITS.txt"},
        {"CC0 1.0 UNIVERSAL (the sounds and music)", "audio/licences/CC0-1.0.txt"},
    };
    return list;
}

namespace {

// RE2's two files from Plan 9 carry their own short notice.
constexpr std::string_view LUCENT =
    "Permission to use, copy, modify, and distribute this software for any purpose without fee is\n"
    "hereby granted, provided that this entire notice is included in all copies of any software which\n"
    "is or includes a copy or modification of this software and in all copies of the supporting\n"
    "documentation for such software.\n"
    "\n"
    "THIS SOFTWARE IS BEING PROVIDED \"AS IS\", WITHOUT ANY EXPRESS OR IMPLIED WARRANTY. IN PARTICULAR,\n"
    "NEITHER THE AUTHORS NOR LUCENT TECHNOLOGIES MAKE ANY REPRESENTATION OR WARRANTY OF ANY KIND\n"
    "CONCERNING THE MERCHANTABILITY OF THIS SOFTWARE OR ITS FITNESS FOR ANY PARTICULAR PURPOSE.";

// Measured in characters, indent included. Only para() and the PLACES loop wrap to it; lines
// written out as literals and the licence bodies go in as they stand.
constexpr int WIDTH = 96;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. An e with an
// acute accent is the bytes C3 A9 and counts as 1, so underlines and wrapping are not thrown out
// by accented letters.
std::size_t glyphs(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// An empty line counts as blank, since all_of holds for an empty range. A newline is not looked
// for because paginate() has already split at them.
bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// The second emplace_back builds a string of that many copies of the underline character, so "THE
// GAME" gets eight dashes.
void heading(std::vector<std::string>& out, std::string_view h, char under = '-') {
    out.emplace_back(h);
    out.emplace_back(glyphs(h), under);
}

void para(std::vector<std::string>& out, std::string_view text) {
    for (auto& l : Credits::wrap(text, WIDTH))
        out.push_back(std::move(l));
}

} // namespace

// Greedy fill: a word joins the line while the line, one space and the word fit in width. At width
// 10, "aa bbb cccc" breaks before "cccc", because 6 + 1 + 4 is 11. Runs of blanks and newlines in
// the text collapse to single spaces, and a text without words gives no lines, not even the
// indent.
std::vector<std::string> Credits::wrap(std::string_view text, int width, std::string_view first_indent,
                                       std::string_view indent) {
    std::vector<std::string> out;
    std::string line(first_indent);
    // True while the line holds nothing but its indent. This keeps a space from being added after
    // the indent, and lets a word longer than width stand uncut on its own line instead of pushing
    // out an indent-only line first.
    bool empty = true;
    std::istringstream words{std::string(text)};
    std::string w;
    while (words >> w) {
        if (!empty && glyphs(line) + 1 + glyphs(w) > static_cast<std::size_t>(width)) {
            out.push_back(line);
            line = std::string(indent);
            empty = true;
        }
        if (!empty) line += ' ';
        line += w;
        empty = false;
    }
    if (!empty) out.push_back(line);
    return out;
}

std::string Credits::read_text(const std::filesystem::path& file, bool keep_indent) {
    // Binary mode keeps the bytes as they are on every platform, so the loop below is the one
    // place where line endings are changed.
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string t = ss.str();
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Drops a '\r' only when a '\n' follows; a lone one is kept.
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
        out += t[i];
    }
    const auto ws = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    auto b = std::find_if_not(out.begin(), out.end(), ws);
    // base() turns the reverse iterator into the position just past the last non-blank character.
    // When the text is all blanks, b is the end and e the beginning, which the next test catches
    // before the string is built from them.
    const auto e = std::find_if_not(out.rbegin(), out.rend(), ws).base();
    if (b >= e) return {};
    // For "\n\n   Title" b stands at the T and steps back over the three spaces, stopping at the
    // newline. The blank lines above are still cut.
    if (keep_indent) // back to the start of the first line that is not blank
        while (b != out.begin() && (*(b - 1) == ' ' || *(b - 1) == '\t'))
            --b;
    return std::string(b, e);
}

// qVersion() gives the version of the Qt library loaded at run time, not the one compiled against.
// The two can differ, as Qt is linked dynamically and may be replaced.
std::string Credits::engine_name() {
    return std::string("Qt ") + qVersion();
}

std::vector<std::string> Credits::lines(const std::string& version, bool beside) {
    return lines(version, beside, Res::root());
}

// The empty entries between sections are more than spacing: paginate() looks for blank lines to
// end its pages on.
std::vector<std::string> Credits::lines(const std::string& version, bool beside,
                                        const std::filesystem::path& root) {
    std::vector<std::string> out;
    heading(out, "ST CORVELLAN'S ZIZUZE - CREDITS AND LICENCES", '=');
    out.emplace_back();

    heading(out, "THE GAME");
    out.push_back("St Corvellan's Zizuze, version " + version + ". Its rules, pictures, models, sounds and");
    out.emplace_back("music were made for this game.");
    out.emplace_back();

    heading(out, "SOUNDS AND MUSIC");
    out.emplace_back(
        "The sounds and music were made for this game: none is a recording, and no samples from");
    out.emplace_back("anywhere else went into them. Each is synthesised from code by the game's own sound");
    out.emplace_back("generator, and all are dedicated to the public domain under CC0 1.0 Universal.");
    // This wording and the fonts one below must agree with the !beside test at the end, which
    // decides whether the packaged texts are appended.
    out.emplace_back(
        beside ? "The details and the CC0 text are in the \"Licences\" folder beside this file, under "
                 "\"Sounds and music\"."
               : "The details and the CC0 text are set out further down.");
    out.emplace_back();

    heading(out, "FONTS");
    out.emplace_back("The fonts Cinzel, Cinzel Decorative and EB Garamond are each under the SIL Open Font");
    out.emplace_back(beside ? "License 1.1. The three licences, with the names of their makers, are in the "
                              "\"Licences\" folder beside this file."
                            : "License 1.1. The three licences, with the names of their makers, are set out "
                              "further down.");
    out.emplace_back();

    heading(out, "PLACE NAMES AND POSITIONS");
    out.emplace_back(
        "The towns and villages of the map are real places. Their names and positions come from:");
    // The two-space indent lines up the following lines with the text after the "- ".
    for (auto p : PLACES)
        for (auto& l : wrap(p, WIDTH, "- ", "  "))
            out.push_back(std::move(l));
    out.emplace_back();

    heading(out, "THE ENGINE");
    out.push_back("This game uses " + engine_name() + ", available under the following license:");
    out.emplace_back();
    para(out,
         "Qt is free software: you can redistribute it and/or modify it under the terms of the GNU Lesser "
         "General Public License version 3 (LGPL-3.0) as published by the Free Software Foundation. The "
         "game links the Qt libraries dynamically and does not change them, so they can be replaced by "
         "another build of the same version. Qt's source code is available from the Qt Project at "
         "download.qt.io. The LGPL-3.0 and the GNU General Public License version 3 (GPL-3.0) it builds "
         "on are set out with the other licences below.");
    out.emplace_back();

    heading(out, "LIBRARIES BUILT INTO THE GAME");
    out.emplace_back(
        "The game includes the work of the projects below. Their notices follow, and the full text of");
    out.emplace_back("each licence named is at the end.");
    out.emplace_back();
    // RE2, for example, gives "- RE2", its two notices and its licence with no part heading, as
    // the first part's name is empty. Then "utf.h and rune.cc:" heads the second part with its own
    // notice and licence.
    for (const auto& c : components()) {
        out.push_back("- " + std::string(c.name));
        for (const auto& part : c.parts) {
            if (!part.name.empty()) out.push_back("    " + std::string(part.name) + ":");
            for (auto n : part.notices)
                out.push_back("    (c) " + std::string(n));
            out.push_back("    Licence: " + std::string(part.licence));
        }
        out.emplace_back();
    }

    heading(out, "THE LICENCES NAMED ABOVE");
    // A copy, because the shared list is const and cannot be sorted in place. The order is by byte
    // value, so capitals come before small letters.
    auto texts = licences();
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& l : texts) {
        out.emplace_back();
        out.push_back("=== " + std::string(l.name) + " ===");
        out.emplace_back();
        std::string body = l.file.empty() ? std::string(LUCENT) : read_text(root / l.file, true);
        // A licence whose file is missing or blank still gets its heading, with a pointer to the
        // published text in place of the body.
        if (body.empty())
            body = "The text of this licence is published at spdx.org/licenses/" + std::string(l.name) +
                   ".html.";
        out.push_back(std::move(body));
    }

    if (!beside) {
        for (const auto& t : packaged()) {
            std::string body = read_text(root / t.file);
            // Tested before the heading is written, so a packaged text that cannot be read leaves
            // no empty section behind. The licences above are treated differently and keep their
            // place.
            if (body.empty()) continue;
            out.emplace_back();
            out.emplace_back();
            heading(out, t.name);
            out.emplace_back();
            out.push_back(std::move(body));
        }
    }
    return out;
}

// Passing false for beside picks the in-game form, with the packaged texts included.
std::vector<std::string> Credits::pieces(const std::string& version, int per_page) {
    return paginate(lines(version, false), per_page);
}

// No line is dropped or reordered: the pages joined with newlines give the whole document again.
// An empty document gives no pages.
std::vector<std::string> Credits::paginate(const std::vector<std::string>& doc, int per_page) {
    std::vector<std::string> all;
    for (const auto& entry : doc) {
        std::size_t at = 0;
        // "a\n\nb" becomes "a", "" and "b". An empty entry still yields one empty line, because
        // the push comes before the test for the end.
        while (true) {
            const std::size_t nl = entry.find('\n', at);
            all.push_back(entry.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
            if (nl == std::string::npos) break;
            at = nl + 1;
        }
    }
    // At least one line a page. With zero, the first page would look at all[-1] below, and a
    // negative number would turn into a huge one in the cast.
    const std::size_t p = static_cast<std::size_t>(std::max(1, per_page));
    std::vector<std::string> pages;
    std::size_t i = 0;
    while (i < all.size()) {
        std::size_t end = std::min(all.size(), i + p);
        for (int more = 0; more < 14 && end < all.size() && !blank(all[end - 1]); ++more)
            ++end;
        std::string page;
        for (std::size_t k = i; k < end; ++k) {
            if (k > i) page += '\n';
            page += all[k];
        }
        pages.push_back(std::move(page));
        i = end;
    }
    return pages;
}

} // namespace zz
