// Painting coats of arms: 1,000 shields at the shield control's 36 x 42 into one image, with light,
// shade and a 2-pixel outline as the widget kit draws them, and as the map's army banners draw them.
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "art/heraldry.h"
#include "core/defs.h"

using namespace zz;

namespace {

constexpr int N = 1000, COLS = 40, SW = 36, SH = 42;

// Every division with every charge, the lords' charges included, in turn through the colours.
std::vector<std::vector<std::string>> many_arms() {
    std::vector<std::string> charges(Defs::ARMS_CHARGES.begin(), Defs::ARMS_CHARGES.end());
    charges.insert(charges.end(), Defs::LORD_ONLY_CHARGES.begin(), Defs::LORD_ONLY_CHARGES.end());
    const auto& C = Defs::ARMS_COLOURS;
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < N; ++i) {
        const auto& div = Defs::ARMS_DIVISIONS[i % Defs::ARMS_DIVISIONS.size()];
        const auto& ch = charges[(i / Defs::ARMS_DIVISIONS.size()) % charges.size()];
        out.push_back({std::string(C[i % C.size()]), std::string(div), std::string(C[(i + 3) % C.size()]),
                       std::string(ch), std::string(C[(i + 5) % C.size()])});
    }
    return out;
}

void paint_all(benchmark::State& st, double outline, bool shade) {
    const auto arms = many_arms();
    QImage img(COLS * SW, (N / COLS) * SH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        for (int i = 0; i < N; ++i)
            Heraldry::draw_shield(p, QRectF((i % COLS) * SW, (i / COLS) * SH, SW, SH), arms[i], outline,
                                  shade);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    st.SetItemsProcessed(st.iterations() * N);
}

void BM_Shields36x42(benchmark::State& st) {
    paint_all(st, 2.0, true);
}
void BM_ArmyBanners36x42(benchmark::State& st) {
    paint_all(st, 1.0, false);
}

} // namespace

BENCHMARK(BM_Shields36x42)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArmyBanners36x42)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
