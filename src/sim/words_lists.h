/*
 * Holds fixed word lists as string views over literals, with one shared copy however many units
 * include the header. Entries are parted by single spaces, save in the last list, whose entries
 * hold spaces and are parted by bars. ROT13 turns only letters, so separators and underscores
 * stand as written.
 */
#pragma once
// The name filter's word lists, scrambled with ROT13 (written by tools/words/scramble.py).
#include <string_view>

namespace zz::words_lists {

// Where a literal runs on to another line, the space before the closing quote keeps two words from
// joining into one.
inline constexpr std::string_view _STRONG =
    "shpx fuvg phag jnax cvff gjng obyybpx onfgneq ovgpu fyhg juber pbpx qvpx cevpx "
    "nefr pyvg gheq penc ohttre";
inline constexpr std::string_view _PREFIX = "zbgure zbgun qhzo wnpx fzneg ohyy ubefr pyhfgre sng";
inline constexpr std::string_view _SUFFIX =
    "f rf r q re ref vat va rq rl l vr urnq snpr ubyr jvg ont fgnva jnq jvcr ohpxrg "
    "ahttrg fgvpx fhpxre gre";
inline constexpr std::string_view _PLAIN =
    "jnaxre gbffre oryyraq zvatr funt xabo cvyybpx anmv encvfg encr fynt fxnax "
    "fpebgr wvmm fchax abo";
inline constexpr std::string_view _PSUFFIX = "f rf rq re ref vat l";
inline constexpr std::string_view _EXACT =
    "nff gvg gvggl snt snttbg fcnm fcnfgvp ergneq jbt cnxv pbba tbbx xvxr genaal "
    "uvgyre";
inline constexpr std::string_view _EMBED = "shpx phag avttre avttn cnrqb cravf intvan";
inline constexpr std::string_view _EXCL =
    "pencr pbpxre fphagubecr cravfgbar fuvggregba gjngg pyvgurebr pbpxrezbhgu pbpxrq "
    "pbpxvat pbpxl pbpxrery pbpxyr pbpxarl pbpxgnvy pbpxcvg pbpxngbb crnpbpx cevpxrq "
    "cevpxvat cevpxyl cevpxyr avttneq avttneqyl qvpxraf nefrany nefravp fuvvgnxr "
    "fpenc";
inline constexpr std::string_view _VERBS = "shpx fhpx yvpx xvyy funt uhzc";
// The underscore keeps a two-word entry whole when the list is split on spaces.
inline constexpr std::string_view _SELVES =
    "lbhefrys hefrys lbhefryirf zl_qvpx zl_pbpx zl_onyyf zl_nefr zl_nff lbhe_zhz "
    "lbhe_zbz lbhe_zbgure";
inline constexpr std::string_view _PHRASES =
    "xvyy lbhe frys|unat lbhefrys|arpx lbhefrys|ebg va uryy|urvy uvgyre|fvrt "
    "urvy|juvgr cbjre|fba bs n ovgpu|cvrpr bs fuvg|rng fuvg|hc lbhef";

} // namespace zz::words_lists
