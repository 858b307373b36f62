// Writes a sample of composed letters and replies to a text file, to be read by a person:
//   letter_dump [out.txt] [seed] [count]
// Every personality writes in every mood band; the kinds and reply keys come round in turn. Parts
// that clash (a glad passage beside a sad one, a phrase twice) are marked on a line of their own.
#include "zz_paths.h"
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"
#include "sim/letter_check.h"
#include "sim/letter_reply_tables.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

using namespace zz;
namespace lt = zz::letter_tables;
namespace lr = zz::LetterReplies;

int main(int argc, char** argv) {
    const std::string out_path = argc > 1 ? argv[1] : "letter_dump.txt";
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    GameSetup setup;
    setup.data_dir = ZZ_SOURCE_DIR;
    setup.seed = seed;
    Game g(setup);
    if (const std::string why = g.new_game(Var{{"nosave", true}, {"name", "Aldith"}, {"female", true}});
        !why.empty()) {
        std::cerr << "no world: " << why << "\n";
        return 1;
    }
    Letters& L = *g.ai->letters;
    g.P().rank = 2;

    std::ofstream out(out_path);
    if (!out) {
        std::cerr << "cannot write " << out_path << "\n";
        return 1;
    }
    out << "Letters that can be written: " << L.variants() << "\n";
    out << "Replies that can be put together: " << L.reply_variants() << "\n\n";

    const auto kinds = lt::body_kinds();
    const auto replies = lr::REPLY();
    constexpr double MOODS[] = {-0.8, 0.0, 0.8};
    const int count = argc > 3 ? std::atoi(argv[3]) : 200;
    for (int i = 0; i < count; ++i) {
        const auto pers = lt::PERSONALITIES[static_cast<std::size_t>(i) % lt::PERSONALITIES.size()];
        std::string fid;
        for (const auto id : Defs::LORD_IDS)
            if (g.F.at(std::string(id)).pers == pers) {
                fid = std::string(id);
                break;
            }
        const int band = (i / 6) % 3;
        g.F.at(fid).mood = MOODS[band];
        const std::string kind(kinds[static_cast<std::size_t>(i * 7) % kinds.size()]);
        const auto& row = replies[static_cast<std::size_t>(i * 13) % replies.size()];
        // A lord is displeased by the answers that sour it, pleased by any other.
        const bool pleased = !lr::holds(lr::SOUR(), row.key);
        const Var data = L._prep(fid, kind, Var::object());
        out << "#" << i + 1 << " " << kind << " from " << g.F.at(fid).name << " (" << pers << ", "
            << L.mood_name(fid) << ", tone " << (lt::tone(kind).empty() ? "none" : lt::tone(kind)) << ")\n";
        const std::string letter = L.write(fid, kind, data);
        out << letter << "\n";
        for (const auto& c : letter_check::clashes(letter, kind))
            out << "  CLASH: " << c << "\n";
        const std::string reply = L._reply(fid, std::string(row.key),
                                           Var{{"answer", "a candle"},
                                               {"advice", "Keep your granaries full before the winter."},
                                               {"fact", "The realm is quiet, for once."},
                                               {"about", "They are no friends of mine."}},
                                           pleased);
        out << "  reply to " << row.key << (pleased ? " (pleased)" : " (displeased)") << ": " << reply
            << "\n";
        for (const auto& c : letter_check::clashes(reply))
            out << "  CLASH: " << c << "\n";
        out << "\n";
    }
    std::cout << "wrote " << out_path << "\n";
    return 0;
}
