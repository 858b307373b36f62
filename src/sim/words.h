#pragma once
// The filter for names and short texts that players choose online: rude words however they are
// disguised (look-alike letters, digits and signs for letters, stretched, spaced, starred or run
// together) and contact details (addresses, handles, numbers, postcodes, numbers spelled out). Every
// stretch found is replaced by "******". Works on code points; every regular expression is RE2, so
// no input can make a match take more than linear time. No Qt.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/var.h"

namespace zz {

struct WorldMap;
struct WorldRecords;

class Words {
public:
    static constexpr std::string_view BLANK = "******";
    static constexpr std::size_t MAX_LEN = 240;
    static constexpr std::size_t MAX_IN = 600;
    static constexpr int _MAX_STARRED = 40;
    enum Kind { K_SEP = 0, K_LET = 1, K_DIG = 2, K_LEET = 3, K_WILD = 4, K_MARK = 5 };
    static constexpr std::string_view _DIG_LEET = "oi_easgtbg";
    static constexpr std::string_view _NUMWORDS =
        "zero oh o nought nil one two three four five six seven eight nine double triple";
    static constexpr std::string_view _DIGITWORDS =
        "zero nought nil one two three four five six seven eight nine";

    // Lower-case words never to be blanked as words.
    using Allow = std::unordered_set<std::string>;
    struct Result {
        std::string text;
        int blanked = 0;
    };

    static Result clean(std::string_view text, const Allow& allow = {});
    // A value that is not a string is filtered as "".
    static Result clean(const Var& text, const Allow& allow = {});
    // Nothing blanked, and the tidied input given back as it stood (a text cut short is not clean).
    static bool is_clean(std::string_view text, const Allow& allow = {});
    static bool is_clean(const Var& text, const Allow& allow = {});
    // The words of the world's names: places, regions, factions and their rulers, the online names.
    static Allow allow_from(const WorldMap& map, const WorldRecords& records);

    // The pieces, for tests and the bench.
    static std::u32string _tidy(std::string_view text);
    static std::u32string _cut(const std::u32string& t);
    static std::string _rot13(std::string_view s);
    static std::vector<std::string> _dec(std::string_view s);
    static std::string _pat(std::string_view word);
    static std::string _squeeze(std::string_view s);
    static char _letter(char32_t c); // 'a'..'z', '#' for a letter of another script, 0 for none
    static int _kind(char32_t c);
    static bool _bad(const std::string& w);
    static bool _ip6_ok(std::string_view m);
    static bool _date_like(std::string_view m);
};

} // namespace zz
