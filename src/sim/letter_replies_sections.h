#pragma once
// Keyed text tables written as one flat list: an entry "@name" opens a section, and the entries
// up to the next marker are its lines. Shared by the reply tables' translation units only.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sim/letter_reply_tables.h"

namespace zz::LetterReplies::detail {

struct Sections {
    std::vector<Keyed> list; // in the order written
    std::unordered_map<std::string_view, Lines> by_name;

    explicit Sections(std::span<const std::string_view> flat);
    Lines find(std::string_view name) const;
};

// Lines of the section "pers:index" of a table by personality, with the fallbacks of the header.
Lines by_personality(const Sections& s, std::string_view pers, int index, int lists);
// Entry i of a table of n lists, with the index held within the table.
int clamp_list(int index, int lists);

} // namespace zz::LetterReplies::detail
