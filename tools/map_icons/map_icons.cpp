// map_icons: writes the world map's icon images and their indexes into the packaged data folder.
//   <root>/art/map/<name>.png   every name of MapIcons::names(), drawn at 128 pixels
//   <root>/art/map/icons.json   base sizes of the settlement, site, ruin, spot and tree icons
//   <root>/art/map/wilds.json   base sizes of the outlaw camps and finds
// Usage: map_icons [root]   (default: the current folder). Two runs write the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QGuiApplication>
#include <QImage>

#include "art/map_icons.h"

using namespace zz;

namespace {

constexpr int PX = 128;

bool write_index(const std::filesystem::path& path, bool wild) {
    std::string text = "{\n";
    bool first = true;
    for (const auto& n : MapIcons::names()) {
        if (MapIcons::is_wild(n) != wild) continue;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s  \"%s\": {\"ortho\": %g}", first ? "" : ",\n", n.c_str(),
                      MapIcons::base_size(n));
        text += buf;
        first = false;
    }
    text += "\n}\n";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::filesystem::path root = argc > 1 ? argv[1] : ".";
    const auto dir = root / "art" / "map";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "map_icons: cannot make %s\n", dir.string().c_str());
        return 1;
    }
    int n = 0;
    for (const auto& name : MapIcons::names()) {
        const QImage img = MapIcons::draw(name, PX);
        const auto path = dir / (name + ".png");
        if (img.isNull() || !img.save(QString::fromStdString(path.string()), "PNG")) {
            std::fprintf(stderr, "map_icons: cannot write %s\n", path.string().c_str());
            return 1;
        }
        ++n;
    }
    if (!write_index(dir / "icons.json", false) || !write_index(dir / "wilds.json", true)) {
        std::fprintf(stderr, "map_icons: cannot write the indexes in %s\n", dir.string().c_str());
        return 1;
    }
    std::printf("map_icons: %d icons and 2 indexes in %s\n", n, dir.string().c_str());
    return 0;
}
