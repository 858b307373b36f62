#pragma once
// Credits: the game's acknowledgements and its whole credits-and-licences document, read by the
// handbook's last page. Constants and static functions only.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class Credits {
public:
    // Where the sounds and music come from.
    static const std::string_view SOUNDS;
    // The three fonts, their notice holders and their licence.
    static const std::string_view FONTS;
    // One paragraph per source of the map's place names, positions and shapes.
    static const std::vector<std::string_view> PLACES;

    // One library the game is built with, as the document lists it.
    struct Part {
        std::string_view name;                 // empty: the component's own name
        std::vector<std::string_view> notices; // each shown as "(c) ..."
        std::string_view licence;              // a name of LICENCES, or one without a text
    };
    struct Component {
        std::string_view name;
        std::vector<Part> parts;
    };
    // Every library linked into the game, the engine's modules first.
    static const std::vector<Component>& components();
    // The licence texts named by the components: licence name and packaged file.
    struct LicenceText {
        std::string_view name;
        std::string_view file;
    };
    static const std::vector<LicenceText>& licences();
    // The packaged texts appended to the in-game form: heading and file.
    static const std::vector<LicenceText>& packaged();

    // "Qt 6.4.2": the engine's name and the version it runs on.
    static std::string engine_name();

    // The document, one entry a line (an entry may hold several lines: licence and packaged texts).
    // beside: worded for a text file that has a "Licences" folder beside it; the packaged texts are
    // then not appended. Packaged files are read from root (the packaged data's folder).
    static std::vector<std::string> lines(const std::string& version, bool beside,
                                          const std::filesystem::path& root);
    static std::vector<std::string> lines(const std::string& version, bool beside = false);
    // The document as pages of about per_page lines each (see paginate).
    static std::vector<std::string> pieces(const std::string& version, int per_page = 48);
    // Splits the lines (and the lines inside them) into pages: each takes per_page lines, then runs
    // on to the first blank line, at most 14 lines further.
    static std::vector<std::string> paginate(const std::vector<std::string>& lines, int per_page = 48);

    // A packaged text with "\r\n" as "\n" and blanks and blank lines cut from both ends; empty when
    // the file is missing, unreadable or empty. keep_indent keeps the first line's indentation.
    static std::string read_text(const std::filesystem::path& file, bool keep_indent = false);
    // Words of text wrapped to lines of at most width characters, each prefixed by indent (the
    // first by first_indent).
    static std::vector<std::string> wrap(std::string_view text, int width, std::string_view first_indent = "",
                                         std::string_view indent = "");
};

} // namespace zz
